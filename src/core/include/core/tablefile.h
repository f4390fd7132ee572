#pragma once

#include "core/status.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

// One entry line of a table file, as cut by the line rule: text, "(", index,
// ")", text, '"', value, one last character (normally the closing quote).
struct TableLine
{
    int index = 0;
    std::string value;
};

// Applies the line rule to one line (without its line end). Empty when the
// line is not an entry or its index lies outside 0..lastIndex.
std::optional<TableLine> parseTableLine(std::string_view line, int lastIndex);

// Reads the table file at path into table. Lines that are not entries are
// skipped; entries that no line names keep their value; a later line wins.
// Fails only when the file cannot be read (the status names it).
Status LoadTableFile(const std::filesystem::path &path, std::span<std::string> table);

// The same for the bytes of a table file already in memory.
void parseTableFile(std::string_view bytes, std::span<std::string> table);

} // namespace vextrel
