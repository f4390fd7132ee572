#pragma once

#include <string>
#include <string_view>

namespace vextrel {

// Outcome of an operation on a file or the keyboard. A failure names the file
// and, where it applies, the 1-based line number, so that messages read
// "FILE:LINE: message". Checked one way everywhere: if (!status). An outcome
// nobody looks at is a compile-time warning.
class [[nodiscard]] Status
{
public:
    Status() = default; // success

    static Status success() { return {}; }
    static Status failure(std::string file, int line, std::string message)
    {
        Status status;
        status.m_ok = false;
        status.file = std::move(file);
        status.line = line;
        status.message = std::move(message);
        return status;
    }
    static Status failure(std::string file, std::string message)
    {
        return failure(std::move(file), 0, std::move(message));
    }

    // True on success.
    explicit operator bool() const { return m_ok; }

    // "FILE:LINE: message", "FILE: message" or just "message"; the file name
    // with its control bytes escaped (printableBytes).
    std::string describe() const;

    std::string file;
    int line = 0; // 0: the failure concerns the whole file
    std::string message;

private:
    bool m_ok = true;
};

// Bytes of a file made safe to quote in a message: control bytes (and DEL)
// become C-style escapes ("\t", "\r", "\x1B", "\x00"), a backslash becomes
// "\\", so that a file cannot drive the terminal or cut the message short and
// the escapes stay unambiguous. Bytes 0x80 to 0xFF are the user's 8-bit text
// and stay as they are.
std::string printableBytes(std::string_view bytes);

} // namespace vextrel
