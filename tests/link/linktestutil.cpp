/*
 * Builds the table fixtures and expected traces that the link tests compare against. It wires
 * LinkHarness so each wait adds to a virtual clock and each confirmation is stored before the
 * test's hooks run. frameTrace gives the port lines of one whole command frame, and
 * linesStartingWith filters a trace by prefix.
 */
#include "linktestutil.h"

#include <cstdio>

namespace vextrel::test {

KeyTables exampleTables()
{
    KeyTables tables;
    tables.MatrixTable[1] = "18";
    tables.MatrixTable[27] = "1a";
    tables.MatrixTable[78] = "7d";
    tables.MakeCodeTable[43] = "a";
    tables.MakeCodeKeyTable[43] = "1C";
    tables.MakeCodeTable[55] = "Shift(L)";
    tables.MakeCodeKeyTable[55] = "12";
    tables.MakeCodeTable[106] = "F10";
    tables.MakeCodeKeyTable[106] = "99";
    tables.AttrTable[0] = "Normal State";
    tables.AttrKeyTable[0] = "00";
    tables.AttrTable[2] = "Shift State";
    tables.AttrKeyTable[2] = "02";
    return tables;
}

KeyTables uniformRunTables()
{
    KeyTables tables = exampleTables();
    for (int key = 1; key <= KeyCount; ++key) {
        char matrix[4];
        // Two uppercase hex digits plus the terminator fill the buffer; key 1 gives "11".
        std::snprintf(matrix, sizeof matrix, "%02X", 0x10 + key);
        tables.MatrixTable[static_cast<std::size_t>(key)] = matrix;
        tables.KeyTable[static_cast<std::size_t>(key)].CodeIndex = 43;
    }
    for (int lock = 1; lock <= LockCount; ++lock)
        tables.LockTable[static_cast<std::size_t>(lock)].CodeIndex = 106;
    return tables;
}

LinkHarness::LinkHarness()
{
    link.setTrace(&trace);
    link.setWaitStrategy([this](int ms) {
        // The clock is updated first, so onWait sees waitedMs already including the current wait.
        waitedMs += ms;
        if (onWait)
            onWait(ms);
    });
    link.setConfirmCallback([this](const std::string &message) {
        confirmations.push_back(message);
        if (onConfirm)
            onConfirm();
    });
}

std::string portLine(const char *verb, unsigned port, unsigned value)
{
    char line[32];
    std::snprintf(line, sizeof line, "%s %02X %02X", verb, port, value);
    return line;
}

std::vector<std::string> frameTrace(std::uint8_t mask, const std::vector<std::uint8_t> &bytes)
{
    // Bit 0x02 is set for the frame. Each data byte is followed by a 100 ms wait, and the closing
    // F4 by none. The read before the restore expects the masked value, so a trace matches only
    // when nothing else changed the register.
    const unsigned masked = mask | 0x02u;
    std::vector<std::string> lines {portLine("in", 0x21, mask), portLine("out", 0x21, masked)};
    for (const auto byte : bytes) {
        lines.push_back(portLine("out", 0x60, byte));
        lines.push_back("wait 100");
    }
    lines.push_back("out 60 F4");
    lines.push_back(portLine("in", 0x21, masked));
    lines.push_back(portLine("out", 0x21, mask));
    return lines;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string> &lines,
                                           const std::string &prefix)
{
    std::vector<std::string> found;
    for (const auto &line : lines) {
        // rfind starting at position 0 can match only at the start, so this is a prefix test.
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

} // namespace vextrel::test
