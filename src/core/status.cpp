/*
 * Turns a Status into text for the user and escapes raw bytes, so that file names and file
 * contents cannot pass control bytes to the terminal.
 */
#include "core/status.h"

namespace vextrel {

std::string Status::describe() const
{
    if (m_ok)
        return "ok";
    std::string text;
    if (!file.empty()) {
        // A file name is the user's bytes: quoted as file bytes are.
        text += printableBytes(file);
        // The line is added only when positive, e.g. "keys.txt:12: message"; a status with no file
        // is just its message.
        if (line > 0)
            text += ':' + std::to_string(line);
        text += ": ";
    }
    return text + message;
}

// Backslash is doubled, so every escape stays unambiguous; bytes from 0x80 up pass through
// unchanged.
std::string printableBytes(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace vextrel
