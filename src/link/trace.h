#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vextrel {

// Receives one line per port event or paced wait, e.g. "in 21 B8",
// "out 60 EA", "wait 100" (upper-case two-digit hexadecimal).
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

std::string traceIn(std::uint16_t port, std::uint8_t value);
std::string traceOut(std::uint16_t port, std::uint8_t value);
std::string traceWait(int ms);

} // namespace vextrel
