#include "link/trace.h"

#include "core/numbers.h"

namespace vextrel {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

void appendHex2(std::string &text, unsigned value)
{
    text += HexDigits[(value >> 4) & 0xF];
    text += HexDigits[value & 0xF];
}

std::string portLine(const char *verb, std::uint16_t port, std::uint8_t value)
{
    std::string line = verb;
    line += ' ';
    // Ports above 0xFF would not fit two digits; write them whole.
    if (port > 0xFF)
        appendHex2(line, port >> 8);
    appendHex2(line, port & 0xFF);
    line += ' ';
    appendHex2(line, value);
    return line;
}

} // namespace

std::string traceIn(std::uint16_t port, std::uint8_t value)
{
    return portLine("in", port, value);
}

std::string traceOut(std::uint16_t port, std::uint8_t value)
{
    return portLine("out", port, value);
}

std::string traceReply(std::uint8_t value)
{
    return "reply " + upperHex(value);
}

std::string traceWait(int ms)
{
    return "wait " + std::to_string(ms);
}

bool parseDataOut(const std::string &line, std::uint8_t &value)
{
    static const std::string prefix = "out 60 ";
    if (line.size() != prefix.size() + 2 || line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const int high = hexDigitValue(line[prefix.size()]);
    const int low = hexDigitValue(line[prefix.size() + 1]);
    if (high < 0 || low < 0)
        return false;
    // Trace lines write their digits in upper case, and nothing else is one.
    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
    if (line.compare(prefix.size(), 2, upperHex(byte)) != 0)
        return false;
    value = byte;
    return true;
}

std::vector<std::uint8_t> TraceRecorder::dataBytes() const
{
    std::vector<std::uint8_t> bytes;
    for (const auto &line : lines) {
        std::uint8_t value = 0;
        if (parseDataOut(line, value))
            bytes.push_back(value);
    }
    return bytes;
}

void StreamTraceSink::event(const std::string &line)
{
    if (std::fputs(line.c_str(), m_out) < 0 || std::fputc('\n', m_out) == EOF)
        m_failed = true;
}

} // namespace vextrel
