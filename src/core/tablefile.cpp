#include "core/tablefile.h"

#include "core/numbers.h"
#include "core/textfile.h"

namespace vextrel {

// Positions below are 1-based as the line rule counts them; 0 means "absent".
namespace {

std::size_t position(std::string_view line, char c)
{
    const auto at = line.find(c);
    return at == std::string_view::npos ? 0 : at + 1;
}

} // namespace

std::optional<TableLine> parseTableLine(std::string_view line, int lastIndex)
{
    const std::size_t start = position(line, '(') + 1;
    const std::size_t end = position(line, ')');
    if (end < start)
        return std::nullopt;

    const auto index = parseRoundedNumber(line.substr(start - 1, end - start));
    if (!index || *index < 0 || *index > lastIndex)
        return std::nullopt;

    // The value runs from after the first double quote up to, not including,
    // the line's last character (normally the closing quote). Without a quote
    // it is the whole line but its last character.
    TableLine entry;
    entry.index = static_cast<int>(*index);
    const std::size_t quote = position(line, '"');
    if (line.size() > quote + 1)
        entry.value.assign(line.substr(quote, line.size() - 1 - quote));
    return entry;
}

Status LoadTableFile(const std::filesystem::path &path, std::span<std::string> table)
{
    std::string bytes;
    if (Status status = readFileBytes(path, bytes); !status)
        return status;
    parseTableFile(bytes, table);
    return Status::success();
}

void parseTableFile(std::string_view bytes, std::span<std::string> table)
{
    const int lastIndex = static_cast<int>(table.size()) - 1;
    LineReader lines(bytes);
    for (std::string_view line; lines.next(line);) {
        if (auto entry = parseTableLine(line, lastIndex))
            table[static_cast<std::size_t>(entry->index)] = std::move(entry->value);
    }
}

} // namespace vextrel
