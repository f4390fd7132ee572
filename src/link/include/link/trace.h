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

class Cancellation;

// The trace of a command or of the window written to a file, a named pipe, a
// device or standard output ("-"), each line as it happens. Opening never
// waits: a named pipe that no program reads is refused at once. A line that
// cannot be written (a full disk, a reader that went away, a reader that
// takes nothing until a stop is requested) asks the run to stop after the
// sequence under way (Cancellation::requestStop) and writes no more lines;
// the owner reports errorText() when the command has returned.
class FileTraceSink : public TraceSink
{
public:
    explicit FileTraceSink(Cancellation *cancel = nullptr);
    ~FileTraceSink() override;
    FileTraceSink(const FileTraceSink &) = delete;
    FileTraceSink &operator=(const FileTraceSink &) = delete;

    // target "-" writes to standardOutput, anything else is a file name.
    // False, with errorText(), when it cannot be opened.
    bool open(const std::string &target, std::FILE *standardOutput);
    bool isOpen() const { return m_fd >= 0 || m_stream; }
    // "standard output" or the file name as given.
    const std::string &name() const { return m_name; }

    void event(const std::string &line) override;

    // Flushes and closes; false when any line could not be written.
    bool close();
    bool failed() const { return m_error != 0; }
    // Why it could not be opened or written, e.g. "No such file or
    // directory", "no program reads it".
    std::string errorText() const;

private:
    void fail(int error);

    Cancellation *m_cancel;
    std::string m_name;
    int m_fd = -1;
    bool m_ownsFd = false;
    std::FILE *m_stream = nullptr; // standard output without a descriptor (tests)
    int m_error = 0; // errno, or -1 for an error without one
};

std::string traceIn(std::uint16_t port, std::uint8_t value);
std::string traceOut(std::uint16_t port, std::uint8_t value);
std::string traceWait(int ms);
// A byte the keyboard sent back: "reply FA".
std::string traceReply(std::uint8_t value);

// The byte of an "out 60 XX" line; false for any other line.
bool parseDataOut(const std::string &line, std::uint8_t &value);

} // namespace vextrel
