#include "core/tablefile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <array>

namespace vextrel {
namespace {

struct LineCase
{
    const char *line;
    int index; // -1: not an entry
    const char *value;
};

class TableLineRule : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TableLineRule, CutsIndexAndValue)
{
    const LineCase &c = GetParam();
    const auto entry = parseTableLine(c.line, 200);
    if (c.index < 0) {
        EXPECT_FALSE(entry.has_value()) << c.line;
        return;
    }
    ASSERT_TRUE(entry.has_value()) << c.line;
    EXPECT_EQ(entry->index, c.index);
    EXPECT_EQ(entry->value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TableLineRule,
    ::testing::Values(
        LineCase {R"#(MakeCodeTable(55) = "Shift(L)")#", 55, "Shift(L)"},
        LineCase {R"#(x(5) = " ")#", 5, " "}, // one blank stays one blank
        LineCase {R"#(x(6) = "")#", 6, ""}, // empty quotes: empty value
        LineCase {R"#(x(7) = "ab" )#", 7, "ab\""}, // only the last character is dropped
        LineCase {R"#(x( 7 ) = "ab")#", 7, "ab"}, // blanks around the index
        LineCase {R"#(x(7.5) = "ab")#", 8, "ab"}, // halves go to the even neighbour
        LineCase {R"#(x(6.5) = "ab")#", 6, "ab"}, LineCase {R"#(x(2.4) = "ab")#", 2, "ab"},
        LineCase {R"#(x(name) = "ab")#", -1, ""}, // a word is not an index
        LineCase {R"#(x = "ab")#", -1, ""}, // no parentheses
        LineCase {R"#(x)3( = "ab")#", -1, ""}, // closing before opening
        LineCase {R"#(x() = "ab")#", -1, ""}, // nothing between them
        LineCase {R"#(x(0x10) = "ab")#", -1, ""}, // no hexadecimal indices
        LineCase {R"#(x(201) = "ab")#", -1, ""}, // outside 0..200
        LineCase {R"#(x(-1) = "ab")#", -1, ""}, LineCase {"", -1, ""},
        LineCase {R"#(x(9) = "a"b")#", 9, "a\"b"}, // inner quotes are kept
        LineCase {R"#(x(9) = ")#", 9, ""}, // quote is the last character
        LineCase {"x(9) = noquote", 9, "x(9) = noquot"}, // no quote: the line but its end
        LineCase {R"#(7) = "ab")#", 7, "ab"} // no "(": the index starts at the line start
        ));

TEST(LoadTableFile, FillsNamedEntriesKeepsOthersAndLaterLineWins)
{
    test::TempDir dir;
    const auto file
        = dir.write("t.txt",
                    test::crlf({R"#(T(1) = "one")#", "garbage line", "", R"#(T(2) = "first")#",
                                R"#(T(2) = "second")#", R"#(T(31) = "too far")#"}));
    std::array<std::string, 31> table {};
    table[3] = "kept";
    ASSERT_TRUE(LoadTableFile(file, table).ok);
    EXPECT_EQ(table[1], "one");
    EXPECT_EQ(table[2], "second");
    EXPECT_EQ(table[3], "kept");
    EXPECT_EQ(table[0], "");
}

TEST(LoadTableFile, ReadsBareLineFeedsAndALastLineWithoutEnd)
{
    test::TempDir dir;
    const auto file = dir.write("t.txt", "T(1) = \"one\"\nT(2) = \"two\"");
    std::array<std::string, 5> table {};
    ASSERT_TRUE(LoadTableFile(file, table).ok);
    EXPECT_EQ(table[1], "one");
    EXPECT_EQ(table[2], "two");
}

TEST(LoadTableFile, MissingFileIsNamedInTheError)
{
    test::TempDir dir;
    std::array<std::string, 5> table {};
    const Status status = LoadTableFile(dir.path() / "attr.txt", table);
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.describe().find("attr.txt"), std::string::npos) << status.describe();
}

} // namespace
} // namespace vextrel
