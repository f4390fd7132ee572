// The table-file reader on arbitrary bytes, into tables of each size the
// program reads (attributes 31, matrix 81, codes 201 entries).
//
// Properties:
//  - the table read equals the one built line by line with parseTableLine: a
//    later line wins, and an entry no line names keeps what it held;
//  - what parseTableLine takes from a line is in range and cut from that line;
//  - the value an entry gets does not depend on what it held before.

#include "core/tablefile.h"

#include "fuzzcheck.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vextrel;

template<std::size_t N>
void checkTable(std::string_view bytes, const std::vector<std::string_view> &lines)
{
    constexpr int lastIndex = static_cast<int>(N) - 1;

    // No line can produce a value holding an LF, so these marks show every
    // entry that was left alone.
    std::array<std::string, N> filled;
    for (std::size_t i = 0; i < N; ++i)
        filled[i] = "\n" + std::to_string(i);

    std::array<std::string, N> expected = filled;
    std::array<bool, N> named {};
    for (const std::string_view line : lines) {
        const auto entry = parseTableLine(line, lastIndex);
        if (!entry)
            continue;
        FUZZ_CHECK(entry->index >= 0 && entry->index <= lastIndex);
        // An entry needs a ")" (and a "(", if any, before it); its value is
        // shorter than the line and found in it.
        const auto close = line.find(')');
        FUZZ_CHECK(close != std::string_view::npos);
        FUZZ_CHECK(line.find('(') == std::string_view::npos || line.find('(') < close);
        FUZZ_CHECK(entry->value.size() < line.size());
        FUZZ_CHECK(line.find(entry->value) != std::string_view::npos);
        const auto at = static_cast<std::size_t>(entry->index);
        expected[at] = entry->value;
        named[at] = true;
    }

    std::array<std::string, N> read = filled;
    parseTableFile(bytes, read);
    FUZZ_CHECK(read == expected);

    std::array<std::string, N> fromEmpty {};
    parseTableFile(bytes, fromEmpty);
    for (std::size_t i = 0; i < N; ++i)
        FUZZ_CHECK(named[i] ? fromEmpty[i] == expected[i] : fromEmpty[i].empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto lines = fuzz::textLines(bytes);
    checkTable<31>(bytes, lines);
    checkTable<81>(bytes, lines);
    checkTable<201>(bytes, lines);
    return 0;
}
