/*
 * Checks the plain-text settings report: one block per key in position order, then one per key
 * lock, with every line ending in CR LF. A single key or a key lock takes four lines (number, key
 * name, attribute name, text) and a string key takes three (number, its codes as names in angle
 * brackets, text). The tests count lines to find each block and compare whole lines, and also
 * check that WriteSettingsReport replaces a file and fails with a message.
 */
#include "core/report.h"

#include "testutil.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

// Splits the report at CR LF; a report whose last line lacks CR LF fails the expectation inside
// the loop.
std::vector<std::string> reportLines(const KeyTables &tables)
{
    const std::string text = formatSettingsReport(tables);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// With every key a single key, each key block is four lines, so key p starts at line (p - 1) * 4.
KeyTables singleKeysOnly()
{
    KeyTables tables = test::loadShippedTables()->tables;
    for (int p = 1; p <= KeyCount; ++p)
        tables.KeyTable[p].IsString = false;
    return tables;
}

TEST(SettingsReport, BlocksOfSingleKeysStringsAndLocks)
{
    KeyTables tables = singleKeysOnly();
    KeyDef &single = tables.KeyTable[5];
    single.KeyNo = 5;
    single.CodeIndex = 43;
    single.AttrIndex = 2;
    single.Text = " note \xE4 ";
    KeyDef &string = tables.KeyTable[6];
    string.KeyNo = 6;
    string.IsString = true;
    string.Codes = {};
    string.Codes[1] = 55;
    string.Codes[2] = -1; // taken back: leaves no trace
    string.Codes[3] = 43;
    string.Codes[5] = 106;
    string.Text = "text";
    tables.LockTable[2].KeyNo = 2;
    tables.LockTable[2].CodeIndex = 2;
    tables.LockTable[2].AttrIndex = 1;
    tables.LockTable[2].Text = "lock two";

    const auto lines = reportLines(tables);
    // 78 keys and 6 locks of four lines each, less one for the single string key: 78 * 4 + 6 * 4 -
    // 1 = 335.
    ASSERT_EQ(lines.size(), 78u * 4 + 6 * 4 - 1);
    const std::vector<std::string> key5(lines.begin() + 16, lines.begin() + 20);
    EXPECT_EQ(key5,
              (std::vector<std::string> {"Key Number:5 (Single Key)", "Key=a",
                                         "Attribute=Shift State", " note \xE4 "}));
    // Slots holding 0 or -1 add nothing, and each other slot adds its table name in angle
    // brackets.
    const std::vector<std::string> key6(lines.begin() + 20, lines.begin() + 23);
    EXPECT_EQ(key6,
              (std::vector<std::string> {"Key Number:6 (String Key)",
                                         "String= <Shift(L)><a><shift break>", "text"}));
    EXPECT_EQ(lines[23], "Key Number:7 (Single Key)");
    const std::size_t lock2 = 78 * 4 - 1 + 4;
    const std::vector<std::string> lockBlock(lines.begin() + lock2, lines.begin() + lock2 + 4);
    EXPECT_EQ(lockBlock,
              (std::vector<std::string> {"Key Number:2 (KeyLock)", "Key=F1", "Attribute=Ctrl State",
                                         "lock two"}));
}

TEST(SettingsReport, EmptyStringAndOutOfRangeIndicesReadAsEmptyEntries)
{
    KeyTables tables = singleKeysOnly();
    tables.KeyTable[1].IsString = true;
    tables.KeyTable[1].Codes = {};
    tables.KeyTable[1].Codes[3] = -1;
    tables.KeyTable[2].CodeIndex = 999;
    tables.KeyTable[2].AttrIndex = -5;
    tables.KeyTable[3].IsString = true;
    tables.KeyTable[3].Codes = {};
    tables.KeyTable[3].Codes[1] = 300;
    tables.KeyTable[3].Codes[2] = 1;
    const auto lines = reportLines(tables);
    // Key 1 is a string key with no codes, so its line keeps the blank after "String=".
    EXPECT_EQ(lines[1], "String= ");
    EXPECT_EQ(lines[4], "Key=");
    EXPECT_EQ(lines[5], "Attribute=");
    EXPECT_EQ(lines[8], "String= <><ESC>");
    EXPECT_EQ(lines.size(), 78u * 4 + 6 * 4 - 2);
}

TEST(SettingsReport, ShowsKeyNumbersAsStoredInPositionOrder)
{
    KeyTables tables = singleKeysOnly();
    for (int p = 1; p <= KeyCount; ++p)
        tables.KeyTable[p].KeyNo = static_cast<std::int16_t>(100 - p);
    tables.KeyTable[1].KeyNo = -7;
    const auto lines = reportLines(tables);
    EXPECT_EQ(lines[0], "Key Number:-7 (Single Key)");
    EXPECT_EQ(lines[4], "Key Number:98 (Single Key)");
    EXPECT_EQ(lines[77 * 4], "Key Number:22 (Single Key)");
}

TEST(SettingsReport, WriteReplacesTheFileAndFailsCleanly)
{
    test::TempDir dir;
    const KeyTables tables = test::loadShippedTables()->tables;
    const auto file = dir.write("report.txt", "old");
    ASSERT_TRUE(WriteSettingsReport(tables, file));
    EXPECT_EQ(test::readAll(file), formatSettingsReport(tables));
    // A missing folder makes the write fail, and the message must name the file.
    const Status status = WriteSettingsReport(tables, dir.path() / "missing" / "r.txt");
    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("r.txt"), std::string::npos);
}

} // namespace
} // namespace vextrel
