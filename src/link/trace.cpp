/*
 * Formats the trace lines for port reads and writes, replies and waits. It also parses "out 60 XX"
 * lines back into bytes for TraceRecorder. FileTraceSink writes each line to a file, a named pipe
 * or standard output, in the order open, then event per line, then close; the destructor also
 * closes. The first failure is kept in m_error, which drops every later line and asks the
 * Cancellation to stop; errorText turns it into words.
 */
#include "link/trace.h"

#include "core/numbers.h"
#include "core/textfile.h"
#include "link/cancellation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vextrel {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Writes the low byte of value as two upper-case digits, e.g. 0xEA gives "EA".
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
    // Requires exactly "out 60 " plus two characters, nine in all, so "out 61 EA" and "out 60 EA0"
    // are refused.
    if (line.size() != prefix.size() + 2 || line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const int high = hexDigitValue(line[prefix.size()]);
    const int low = hexDigitValue(line[prefix.size() + 1]);
    if (high < 0 || low < 0)
        return false;
    // Trace lines write their digits in upper case, and nothing else is one.
    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
    // Re-encoding the byte and comparing the result refuses a lower-case line such as "out 60 ea".
    if (line.compare(prefix.size(), 2, upperHex(byte)) != 0)
        return false;
    // On any refusal, value is left as the caller passed it.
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

FileTraceSink::FileTraceSink(Cancellation *cancel)
    : m_cancel(cancel)
{
}

FileTraceSink::~FileTraceSink()
{
    close();
}

bool FileTraceSink::open(const std::string &target, std::FILE *standardOutput)
{
    m_error = 0;
    // A target of "-" means the given standard output stream.
    if (target == "-") {
        m_name = "standard output";
        // When the stream has a descriptor, lines go straight to it; it is not owned, so close
        // leaves it open. Without one, lines go through the stream itself.
        const int fd = standardOutput ? fileno(standardOutput) : -1;
        if (fd >= 0) {
            // Whatever was written through the stream goes first.
            std::fflush(standardOutput);
            m_fd = fd;
            m_ownsFd = false;
        } else {
            m_stream = standardOutput;
        }
        return isOpen();
    }
    m_name = target;
    // O_NONBLOCK: a named pipe without a reader fails with ENXIO instead of
    // waiting for one; the writes wait for a slow reader in writeAllOrStop.
    m_fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                  0666);
    if (m_fd < 0) {
        // errno is saved at once, before any other call can change it.
        m_error = errno;
        return false;
    }
    m_ownsFd = true;
    return true;
}

void FileTraceSink::event(const std::string &line)
{
    // After the first failure, every later line is dropped.
    if (m_error || !isOpen())
        return;
    const std::string text = line + '\n';
    if (m_stream) {
        // errno is cleared so that a failure which sets none is recorded as -1, which errorText
        // reports as "write error".
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size()
            || std::fflush(m_stream) != 0)
            fail(errno ? errno : -1);
        return;
    }
    if (const int error = writeAllOrStop(m_fd, text); error != 0)
        fail(error);
}

bool FileTraceSink::close()
{
    // Only an owned descriptor is closed. Its error is recorded only when no earlier one exists
    // and it is not EINTR. The reset that follows makes a second close harmless.
    if (m_fd >= 0 && m_ownsFd && ::close(m_fd) != 0 && !m_error && errno != EINTR)
        fail(errno);
    m_fd = -1;
    m_stream = nullptr;
    return m_error == 0;
}

void FileTraceSink::fail(int error)
{
    m_error = error;
    if (m_cancel)
        m_cancel->requestStop();
}

std::string FileTraceSink::errorText() const
{
    // ENXIO comes from the non-blocking open of a named pipe that has no reader.
    if (m_error == ENXIO)
        return "no program reads it";
    if (m_error == ECANCELED)
        return "stopped while waiting for its reader";
    if (m_error > 0)
        return std::strerror(m_error);
    return "write error";
}

} // namespace vextrel
