/*
 * Tests for the key tables: FindCodeIndex, what LoadTables puts into each table from the shipped
 * data files, the rule behind the matrix entries, the captions built in regardless of the files,
 * the paired shifted and unshifted characters, the naming of whichever file is missing, and the
 * entryByte and entryAt helpers. Most tests start from test::loadShippedTables and copy its
 * tables, so no test sees another's changes; others build a KeyTables by hand or load from a
 * temporary folder.
 */
#include "core/captions.h"
#include "core/tables.h"

#include "testutil.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

// Only MakeCodeTable is searched and only exact matches count: the lowest matching index wins, and
// no match gives -1.
TEST(FindCodeIndex, FirstExactMatchOrMinusOne)
{
    const KeyTables tables = test::loadShippedTables()->tables;
    const std::pair<const char *, int> cases[] = {
        {"Pause", 104}, // also at 113: the lower index wins
        {"Enter(pad)", 88}, {"Enter", 54}, {"NULL", 0},
        {"Shift(L)", 55},   {"pause", -1}, // letter case counts
        {"Enter ", -1}, // so do blanks
        {"", 124}, // the first empty entry
    };
    for (const auto &[name, index] : cases)
        EXPECT_EQ(FindCodeIndex(tables, name), index) << name;
}

// Every entry but 200 holds "x", so the match can only come from the last index: the search covers
// 0 to 200 inclusive.
TEST(FindCodeIndex, FindsTheLastEntry)
{
    KeyTables tables;
    tables.MakeCodeTable.fill("x");
    tables.MakeCodeTable[200] = "only here";
    EXPECT_EQ(FindCodeIndex(tables, "only here"), 200);
}

TEST(LoadTables, ShippedFilesHoldTheVocabularyTheEditorsRelyOn)
{
    const KeyTables tables = test::loadShippedTables()->tables;
    // Each row pairs a name in MakeCodeTable with the text at the same index in MakeCodeKeyTable;
    // both are compared as stored text, with the files' own spacing and letter case ("7c" next to
    // "77").
    const std::tuple<int, const char *, const char *> codes[] = {
        {0, "NULL", "00"},
        {1, "ESC", "76"},
        {22, "7", "3D"},
        {43, "a", "1C"},
        {53, "'", "52"},
        {55, "Shift(L)", "12"},
        {66, "Shift(R)", "59"},
        {67, "\\", "5D"},
        {68, "Ctrl(L)", "14"},
        {69, "Alt(L)", "11"},
        {81, "1(End)", "69"},
        {86, "Alt(R)", "11"},
        {87, "Ctrl(R)", "14"},
        {102, "/(pad)", "4A"},
        {103, "Print Screen", "7c"},
        {104, "Pause", "77"},
        {106, "shift break", "99"},
        {109, "alt   make  (right)", "A0"},
        {113, "Pause", "9E"},
        {123, "PAGE UP key   ( not numeric part )", "98"},
    };
    for (const auto &[index, name, code] : codes) {
        EXPECT_EQ(tables.MakeCodeTable[index], name) << index;
        EXPECT_EQ(tables.MakeCodeKeyTable[index], code) << index;
    }
    EXPECT_EQ(tables.MakeCodeTable[124], "");

    // AttrTable and AttrKeyTable are paired by index the same way; entry 5 is a single blank, not
    // empty.
    const std::tuple<int, const char *, const char *> attrs[] = {
        {0, "Normal State", "00"},
        {2, "Shift State", "02"},
        {5, " ", "10"},
        {9, "NULL key", "81"},
        {10, "Ctrl+Shift State", "03"},
        {16, "Ctrl+Shift+Alt State(right)", "0B"},
    };
    for (const auto &[index, name, code] : attrs) {
        EXPECT_EQ(tables.AttrTable[index], name) << index;
        EXPECT_EQ(tables.AttrKeyTable[index], code) << index;
    }
}

// The fixed entries show both letter cases survive loading; the loop checks every key from 1 to
// KeyCount against the rule computed from keyColumn and keyRow.
TEST(LoadTables, MatrixBytesFollowRowAndColumn)
{
    const KeyTables tables = test::loadShippedTables()->tables;
    EXPECT_EQ(tables.MatrixTable[1], "18");
    EXPECT_EQ(tables.MatrixTable[2], "20");
    EXPECT_EQ(tables.MatrixTable[13], "78");
    EXPECT_EQ(tables.MatrixTable[14], "19");
    EXPECT_EQ(tables.MatrixTable[27], "1a");
    EXPECT_EQ(tables.MatrixTable[78], "7d");
    // Base 16 in stoi accepts "1a" and "78" alike, so the rule is checked on the number, not on
    // the letter case.
    for (int p = 1; p <= KeyCount; ++p)
        EXPECT_EQ(std::stoi(tables.MatrixTable[p], nullptr, 16), (keyColumn(p) + 3) * 8 + keyRow(p))
            << p;
}

// The five table files are empty and only the default settings file is real, yet LoadTables
// succeeds with captions 0 to 123 filled and 124 to 200 empty, while MakeCodeTable, which the
// files would fill, stays empty.
TEST(LoadTables, CaptionsAreBuiltInWhateverTheFilesHold)
{
    test::TempDir dir;
    for (const char *name : {AttrFile, AttrKeyFile, MatrixFile, MakeCodeFile, MakeCodeKeyFile})
        dir.write(name, "");
    std::filesystem::copy_file(std::filesystem::path(VEXTREL_DATA_DIR) / DefaultSettingsFile,
                               dir.path() / DefaultSettingsFile);
    KeyTables tables;
    ASSERT_TRUE(LoadTables(tables, dir.path()));
    EXPECT_EQ(tables.KeyCaptions[0], "NULL");
    EXPECT_EQ(tables.KeyCaptions[22], "7(&&)");
    EXPECT_EQ(tables.KeyCaptions[53], "'(\")");
    EXPECT_EQ(tables.KeyCaptions[67], "\\(|)");
    EXPECT_EQ(tables.KeyCaptions[75], "  8     Up");
    EXPECT_EQ(tables.KeyCaptions[81], " 1     End");
    EXPECT_EQ(tables.KeyCaptions[123], "PAGE UP key   ( not numeric part )");
    for (int i = 124; i <= 200; ++i)
        EXPECT_EQ(tables.KeyCaptions[i], "") << i;
    EXPECT_EQ(tables.MakeCodeTable[1], "");
}

TEST(LoadTables, ShiftedCharsPairWithUnshifted)
{
    // The two strings are parallel: the shifted form of a character sits at the position the plain
    // one has in UnshiftedChars, such as position 35 for the apostrophe and the double quote.
    const KeyTables tables = test::loadShippedTables()->tables;
    ASSERT_EQ(tables.UnshiftedChars.size(), 47u);
    ASSERT_EQ(tables.ShiftedChars.size(), 47u);
    for (const auto &[plain, shifted] :
         {std::pair {'1', '!'}, {'\'', '"'}, {'\\', '|'}, {'`', '~'}, {'7', '&'}, {'a', 'A'}}) {
        const auto at = tables.UnshiftedChars.find(plain);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(tables.ShiftedChars[at], shifted) << plain;
    }
    EXPECT_EQ(tables.UnshiftedChars[35], '\'');
    EXPECT_EQ(tables.ShiftedChars[35], '"');
}

// Each round uses a fresh folder holding every file but one, so the failure can only come from
// that file, and its name must appear in the message.
TEST(LoadTables, AMissingFileIsNamed)
{
    for (const char *missing :
         {AttrFile, AttrKeyFile, MatrixFile, MakeCodeFile, MakeCodeKeyFile, DefaultSettingsFile}) {
        test::TempDir dir;
        for (const char *name : {AttrFile, AttrKeyFile, MatrixFile, MakeCodeFile, MakeCodeKeyFile,
                                 DefaultSettingsFile}) {
            if (std::string(name) != missing)
                std::filesystem::copy_file(std::filesystem::path(VEXTREL_DATA_DIR) / name,
                                           dir.path() / name);
        }
        KeyTables tables;
        const Status status = LoadTables(tables, dir.path());
        EXPECT_FALSE(status) << missing;
        EXPECT_NE(status.describe().find(missing), std::string::npos) << status.describe();
    }
}

// One input text for entryByte and the byte it must give.
struct ByteCase
{
    const char *name;
    const char *text;
    std::uint8_t expected;
};

// Test names show the case, not its bytes.
void PrintTo(const ByteCase &c, std::ostream *out)
{
    *out << c.name;
}

// The one rule by which a byte entry is read, for the keyboard and for the
// settings check alike.
class EntryByteTest : public ::testing::TestWithParam<ByteCase>
{
};

// As the rows show: blanks and tabs before the digits are skipped, hex digits of either case are
// read up to the first other character, only the low eight bits remain ("123" to 0x23, a long run
// ending in 1C to 0x1C), and text with no leading digit gives 0.
TEST_P(EntryByteTest, ReadsTheEntryAsDocumented)
{
    EXPECT_EQ(entryByte(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryByteTest,
    ::testing::Values(
        ByteCase {"UpperCase", "1C", 0x1C}, ByteCase {"LowerCase", "7c", 0x7C},
        ByteCase {"Zero", "00", 0x00}, ByteCase {"FF", "FF", 0xFF},
        ByteCase {"EmptyEntry", "", 0x00}, ByteCase {"OneDigit", "5", 0x05},
        ByteCase {"BlanksAround", " 1C ", 0x1C}, ByteCase {"TabBeforeQuoteAfter", "\t1C\"", 0x1C},
        ByteCase {"OnlyTheLowEightBitsReachThePort", "123", 0x23},
        ByteCase {"LongTextNeverOverflows", "FFFFFFFFFFFFFFFFFFFF1C", 0x1C},
        ByteCase {"StopsAtTheFirstNonDigit", "1G", 0x01}, ByteCase {"NoLeadingDigit", "G1", 0x00},
        ByteCase {"CPrefixIsNoDigit", "0x1C", 0x00}, ByteCase {"MinusIsNoDigit", "-1", 0x00},
        ByteCase {"HighBytes", "\xff\xfe", 0x00}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the view's own characters count: a view of length 1 reads "1", not "1C99", and length 0
// reads nothing.
TEST(EntryByte, NeverReadsPastTheText)
{
    // A view into a longer buffer: the digits after it must not be read.
    const char buffer[] = "1C99";
    EXPECT_EQ(entryByte(std::string_view(buffer, 1)), 0x01);
    EXPECT_EQ(entryByte(std::string_view(buffer, 0)), 0x00);
}

TEST(EntryAt, OutsideTheTableIsEmpty)
{
    const KeyTables tables = test::loadShippedTables()->tables;
    // -1, 201 and 32767 all lie outside MakeCodeTable, whose last index is 200, and give "" rather
    // than an error.
    EXPECT_EQ(entryAt(tables.MakeCodeTable, 1), "ESC");
    EXPECT_EQ(entryAt(tables.MakeCodeTable, -1), "");
    EXPECT_EQ(entryAt(tables.MakeCodeTable, 201), "");
    EXPECT_EQ(entryAt(tables.AttrTable, 31), "");
    EXPECT_EQ(entryAt(tables.MakeCodeTable, 32767), "");
}

} // namespace
} // namespace vextrel
