#pragma once

// Shared by the fuzz targets: a check that stays on in optimised builds, the
// tables every target starts from, and the line rule the readers follow.

#include "core/tables.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

// A property that must hold for every input. A failure aborts, which
// libFuzzer reports as a crash and keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,        \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace vextrel::fuzz {

// The tables as the program starts with them: the shipped table files and
// default.txt, read once. VEXTREL_DATA_DIR in the environment overrides the
// source tree's data folder.
inline const KeyTables &shippedTables()
{
    static const KeyTables tables = [] {
        KeyTables loaded;
        const char *dir = std::getenv("VEXTREL_DATA_DIR");
        const Status status = LoadTables(loaded, dir && *dir ? dir : VEXTREL_DATA_DIR);
        if (!status) {
            std::fprintf(stderr, "cannot load the tables: %s\n", status.describe().c_str());
            std::abort();
        }
        return loaded;
    }();
    return tables;
}

// Every member of the program state.
inline bool sameTables(const KeyTables &a, const KeyTables &b)
{
    return a.KeyTable == b.KeyTable && a.LockTable == b.LockTable
        && a.MakeCodeTable == b.MakeCodeTable && a.MakeCodeKeyTable == b.MakeCodeKeyTable
        && a.AttrTable == b.AttrTable && a.AttrKeyTable == b.AttrKeyTable
        && a.MatrixTable == b.MatrixTable && a.KeyCaptions == b.KeyCaptions
        && a.UnshiftedChars == b.UnshiftedChars && a.ShiftedChars == b.ShiftedChars
        && a.ProgramAllRunning == b.ProgramAllRunning;
}

// The lines of a text file as the readers take them: cut at each LF, a CR
// right before the LF dropped; a last line without LF counts as it stands.
// Written out here rather than borrowed from the readers, so that a change in
// how they walk lines shows up as a difference.
inline std::vector<std::string_view> textLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(bytes);
            break;
        }
        auto line = bytes.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

} // namespace vextrel::fuzz
