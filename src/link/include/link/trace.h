#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vextrel {

// Receives one line per port event or paced wait, e.g. "in 21 B8",
// "out 60 EA", "wait 100" (upper-case two-digit hexadecimal), and, from a
// keyboard that answers, one per byte it sent back: "reply FA".
class TraceSink
{
public:
    virtual ~TraceSink() = default;
    virtual void event(const std::string &line) = 0;
};

// Keeps every line in memory; what tests compare against.
class TraceRecorder : public TraceSink
{
public:
    void event(const std::string &line) override { lines.push_back(line); }
    // Only the "out 60 XX" bytes, in order.
    std::vector<std::uint8_t> dataBytes() const;
    std::vector<std::string> lines;
};

// Writes each line, LF-terminated, to an open stream as it happens, so a run
// that fails half way still leaves the lines up to the failure.
class StreamTraceSink : public TraceSink
{
public:
    explicit StreamTraceSink(std::FILE *out)
        : m_out(out)
    {
    }
    void event(const std::string &line) override;
    bool failed() const { return m_failed; } // a write did not succeed

private:
    std::FILE *m_out;
    bool m_failed = false;
};

std::string traceIn(std::uint16_t port, std::uint8_t value);
std::string traceOut(std::uint16_t port, std::uint8_t value);
std::string traceWait(int ms);
// A byte the keyboard sent back: "reply FA".
std::string traceReply(std::uint8_t value);

// The byte of an "out 60 XX" line; false for any other line.
bool parseDataOut(const std::string &line, std::uint8_t &value);

} // namespace vextrel
