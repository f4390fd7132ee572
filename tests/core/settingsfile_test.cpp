/*
 * Checks the settings file, 504 lines ending in CR LF: six lines for each of the 78 keys, then six
 * for each of the 6 key locks. Each record holds the key number, the string flag as True or False,
 * the code index, the attribute index, the 16 code slots and the text, and a lock's codes line is
 * written empty and ignored when read. A read either fills the tables or fails naming file and
 * line and leaves them as they were, and a failed write leaves the old file in place. checkIndices
 * warns about indices that cannot go out as meant, and listWarnings shortens a list of warnings
 * for a message box.
 */
#include "core/settingsfile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/resource.h>

namespace vextrel {
namespace {

// Every field different from its neighbour's, with the awkward values the
// format has to carry: negative slots, padded text, 8-bit bytes, 16-bit limits.
KeyTables variedTables()
{
    // Starts from the shipped tables so that fields not set below still hold values.
    KeyTables tables = test::loadShippedTables()->tables;
    for (int p = 1; p <= KeyCount; ++p) {
        KeyDef &def = tables.KeyTable[p];
        // Gives negative numbers for the first keys, for example -97 for key 1, and positive ones
        // from key 34 on.
        def.KeyNo = static_cast<std::int16_t>(p * 3 - 100);
        def.CodeIndex = static_cast<std::int16_t>(p + 20);
        def.AttrIndex = static_cast<std::int16_t>(p % 17);
        def.IsString = p % 2 == 0;
        for (int slot = 1; slot <= StringSlots; ++slot)
            def.Codes[slot] = static_cast<std::int16_t>((p * slot) % 7 == 0 ? -1 : p + slot);
        // Blanks at both ends, a tab and bytes above 127 must all come back unchanged.
        def.Text = "  key " + std::to_string(p) + " \xE9\xFF\x80\t ";
    }
    // The 16-bit limits, in a code slot and in a key number.
    tables.KeyTable[5].Codes[1] = -32768;
    tables.KeyTable[5].Codes[16] = 32767;
    tables.KeyTable[6].KeyNo = -32768;
    tables.KeyTable[7].Text = "";
    for (int i = 1; i <= LockCount; ++i) {
        KeyDef &def = tables.LockTable[i];
        def.KeyNo = static_cast<std::int16_t>(i);
        def.CodeIndex = static_cast<std::int16_t>(i * 11);
        def.AttrIndex = static_cast<std::int16_t>(i);
        // Locks carry 8-bit text too, with a trailing blank.
        def.Text = "lock \xA7" + std::to_string(i) + " ";
    }
    return tables;
}

TEST(SettingsFile, RoundTripKeepsEveryField)
{
    test::TempDir dir;
    const KeyTables written = variedTables();
    const auto file = dir.path() / "s.txt";
    ASSERT_TRUE(WriteSettingsFile(written, file));

    // The read goes into the shipped tables, not an empty set, so every field compared must have
    // come from the file.
    KeyTables read = test::loadShippedTables()->tables;
    const Status status = ReadSettingsFile(read, file);
    ASSERT_TRUE(status) << status.describe();
    for (int p = 1; p <= KeyCount; ++p)
        EXPECT_EQ(read.KeyTable[p], written.KeyTable[p]) << "key " << p;
    for (int i = 1; i <= LockCount; ++i) {
        KeyDef expected = written.LockTable[i];
        // The file has no codes for key locks, so the expected lock takes whatever the read left
        // in its slots.
        expected.Codes = read.LockTable[i].Codes; // key-lock codes are not carried
        EXPECT_EQ(read.LockTable[i], expected) << "lock " << i;
    }
    // Writing again gives the same bytes.
    EXPECT_EQ(formatSettings(read), test::readAll(file));
}

TEST(SettingsFile, WritesTheExactFormat)
{
    // A default KeyTables, so every field not set here is written as zero or False.
    KeyTables tables;
    KeyDef &key = tables.KeyTable[1];
    key.KeyNo = 27;
    key.CodeIndex = 43;
    key.AttrIndex = 2;
    key.Codes[1] = 55;
    key.Codes[2] = -1;
    key.Codes[3] = 43;
    key.Text = " padded ";
    tables.KeyTable[2].IsString = true;
    tables.LockTable[1].KeyNo = -1;
    tables.LockTable[1].Codes[1] = 9; // never written for a key lock
    tables.LockTable[1].Text = "lock";

    const std::string text = formatSettings(tables);
    const std::string firstRecord = test::crlf(
        {" 27 ", "False", " 43 ", " 2 ", "55 -1 43 0 0 0 0 0 0 0 0 0 0 0 0 0", " padded "});
    EXPECT_EQ(text.substr(0, firstRecord.size()), firstRecord);
    // The second record starts with key number 0 and then True: " 0 " and "True", each with CR LF,
    // 11 characters.
    EXPECT_EQ(text.substr(firstRecord.size(), 11), " 0 \r\nTrue\r\n");
    // A negative number has no leading blank, and a lock's codes line is empty even though its
    // slots hold a code.
    const std::string lockRecord = test::crlf({"-1 ", "False", " 0 ", " 0 ", "", "lock"});
    const std::string tail = test::crlf({" 0 ", "False", " 0 ", " 0 ", "", ""});
    // Locks 2 to 6 are untouched and so all equal to tail; counting back five of those and one
    // lock record from the end finds lock 1.
    const std::size_t lockStart = text.size() - 5 * tail.size() - lockRecord.size();
    EXPECT_EQ(text.substr(lockStart, lockRecord.size()), lockRecord);

    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // 84 records of six lines, each line ending in a line feed.
    EXPECT_EQ(lines, 504u);
    // The first line feed is preceded by a carriage return.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1); // CR LF throughout
}

// A well-formed file as lines, so that a test can break one line of it.
std::vector<std::string> defaultLines()
{
    // Splits the shipped tables' formatted text at CR LF into its 504 lines.
    std::vector<std::string> lines;
    const std::string text = formatSettings(test::loadShippedTables()->tables);
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Ends every line, the last included, with the given line end.
std::string join(const std::vector<std::string> &lines, const char *end = "\r\n")
{
    std::string out;
    for (const auto &line : lines)
        out += line + end;
    return out;
}

TEST(SettingsFile, AcceptsLenientNumbersBooleansAndLineFeeds)
{
    auto lines = defaultLines();
    // Lines are 0-based here: 0 to 5 are key 1's record, so 7 and 13 are the string flags of keys
    // 2 and 3.
    lines[0] = "  9\t"; // key 1's KeyNo, blanks around it
    lines[1] = "tRUe";
    // A minus zero reads as 0.
    lines[2] = "-0";
    lines[4] = "55 -1 43 0 0 0 0 0 0 0 0 0 0 0 0 -32768";
    lines[7] = "7"; // a number as a Boolean: true
    lines[13] = "0"; // and false
    lines[5] = " text with \xFE bytes ";
    test::TempDir dir;
    // Every line ends in a bare line feed, which must read like CR LF.
    const auto file = dir.write("s.txt", join(lines, "\n")); // bare line feeds

    KeyTables tables = test::loadShippedTables()->tables;
    const Status status = ReadSettingsFile(tables, file);
    ASSERT_TRUE(status) << status.describe();
    const KeyDef &key = tables.KeyTable[1];
    // The number stored is the one read, but the record still fills position 1: records go by
    // their order in the file.
    EXPECT_EQ(key.KeyNo, 9); // stored as read; still position 1
    EXPECT_TRUE(key.IsString);
    EXPECT_EQ(key.CodeIndex, 0);
    EXPECT_EQ(key.Codes[1], 55);
    EXPECT_EQ(key.Codes[2], -1);
    EXPECT_EQ(key.Codes[16], -32768);
    EXPECT_EQ(key.Text, " text with \xFE bytes ");
    EXPECT_TRUE(tables.KeyTable[2].IsString);
    EXPECT_FALSE(tables.KeyTable[3].IsString);
}

TEST(SettingsFile, IgnoresTheCodesLineOfKeyLocksAndLinesAfterTheLast)
{
    auto lines = defaultLines();
    // 0-based index 78 * 6 + 4 is key lock 1's codes line, which the reader skips.
    lines[78 * 6 + 4] = "anything at all";
    lines.push_back("trailing");
    test::TempDir dir;
    KeyTables tables = test::loadShippedTables()->tables;
    EXPECT_TRUE(ReadSettingsFile(tables, dir.write("s.txt", join(lines))));
}

// One broken file: a line replaced or the file cut short, the text the message must contain, and
// the line it must report.
struct BrokenCase
{
    const char *name;
    int line; // 1-based line to replace, 0: truncate the file instead
    const char *text; // the new line, or for truncation the number of lines kept
    const char *reason; // part of the expected message
    int reportedLine;
};

// Test names show the case, not its bytes.
void PrintTo(const BrokenCase &c, std::ostream *out)
{
    *out << c.name;
}

class BrokenSettings : public ::testing::TestWithParam<BrokenCase>
{
};

// The tables start from varied values unlike the shipped ones, so any record stored before the
// fault was found would show up below.
TEST_P(BrokenSettings, NameFileAndLineAndLeaveTablesAlone)
{
    const BrokenCase &c = GetParam();
    auto lines = defaultLines();
    // Truncating keeps only the first stoi(text) lines.
    if (c.line == 0)
        lines.resize(static_cast<std::size_t>(std::stoi(c.text)));
    else
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    test::TempDir dir;
    const auto file = dir.write("broken.txt", join(lines));

    KeyTables tables = variedTables();
    const KeyTables before = tables;
    const Status status = ReadSettingsFile(tables, file);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.line, c.reportedLine);
    const std::string text = status.describe();
    // The message starts with the file name, then the line and a colon when there is one; a fault
    // with no line, such as an empty file, names the file alone.
    const std::string where = c.reportedLine > 0
        ? "broken.txt:" + std::to_string(c.reportedLine) + ": "
        : std::string("broken.txt: ");
    EXPECT_NE(text.find(where), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    for (int p = 1; p <= KeyCount; ++p)
        ASSERT_EQ(tables.KeyTable[p], before.KeyTable[p]) << p;
    for (int i = 1; i <= LockCount; ++i)
        ASSERT_EQ(tables.LockTable[i], before.LockTable[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenSettings,
    ::testing::Values(
        BrokenCase {"OneLineShort", 0, "503", "503 lines; 504 are needed", 503},
        BrokenCase {"Empty", 0, "0", "0 lines", 0},
        BrokenCase {"EndsInTheKeys", 0, "100", "100 lines", 100},
        BrokenCase {"KeyNumberNotANumber", 1, "x12", "expected a key number", 1},
        BrokenCase {"CodeIndexEmpty", 3, "", "expected a code index", 3},
        BrokenCase {"AttributeIndexAFraction", 4, "2.5", "expected an attribute index", 4},
        BrokenCase {"NumberOutside16Bits", 9, "40000", "outside -32768 to 32767", 9},
        // However long: the same message as for any other large number.
        BrokenCase {"NineteenDigits", 1, " 1234567890123456789 ", "outside -32768 to 32767", 1},
        BrokenCase {"FortyOneDigitsNegative", 3, "-99999999999999999999999999999999999999999",
                    "outside -32768 to 32767", 3},
        BrokenCase {"StringFlagNotABoolean", 8, "yes", "expected True or False", 8},
        BrokenCase {"ThreeCodeSlots", 5, "1 2 3", "found 3 in", 5},
        BrokenCase {"SeventeenCodeSlots", 5, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "found more", 5},
        BrokenCase {"DoubleBlankBetweenSlots", 5, "0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0", "code slot 8",
                    5},
        BrokenCase {"LastSlotNotANumber", 11, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x", "code slot 16",
                    11},
        BrokenCase {"LastSlotOutside16Bits", 11, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99999",
                    "code slot 16", 11},
        BrokenCase {"LockCodeIndexAWord", 78 * 6 + 3, "lock", "expected a code index", 78 * 6 + 3}),
    [](const auto &info) { return std::string(info.param.name); });

// The reader's messages quote the offending line in double quotes, writing control bytes as \xNN,
// tab and carriage return as \t and \r, and a backslash twice, while bytes above 127 stay as they
// are.
TEST(SettingsFile, MessagesQuoteTheFileWithControlBytesEscaped)
{
    const struct
    {
        std::string line;
        std::string shown;
    } cases[] = {
        // Clears the screen and retitles the terminal when printed raw.
        {"\x1B[2J\x1B]0;owned\x07", R"("\x1B[2J\x1B]0;owned\x07")"},
        // A NUL cuts nothing short.
        {"12" + std::string(1, '\0') + "34", R"("12\x0034")"},
        {"a\tb\rc\x7F", R"("a\tb\rc\x7F")"},
        // A backslash is doubled so that escapes stay unambiguous; 8-bit text stays.
        {"C:\\x1B \xE9\xFF", "\"C:\\\\x1B \xE9\xFF\""},
    };
    for (const auto &c : cases) {
        auto lines = defaultLines();
        lines[0] = c.line;
        KeyTables tables = test::loadShippedTables()->tables;
        // parseSettings reads text already in memory and takes the file name only for its
        // messages.
        const Status status = parseSettings(tables, join(lines), "bad.txt");
        ASSERT_FALSE(status);
        // The first line is key 1's number, so each case fails there with the same message apart
        // from the quoted text.
        EXPECT_EQ(status.describe(), "bad.txt:1: expected a key number, found " + c.shown);
    }
}

TEST(SettingsFile, LinesAfterTheLastRecordAreNotRead)
{
    // A settings file followed by a great many blank lines reads at once;
    // what follows the 504th line is never looked at, not even for its bytes.
    std::string bytes = join(defaultLines()) + std::string(1 << 20, '\n') + "\x1B\0junk";
    KeyTables tables = test::loadShippedTables()->tables;
    EXPECT_TRUE(parseSettings(tables, bytes, "long.txt"));
}

TEST(SettingsFile, MissingFileIsAnError)
{
    test::TempDir dir;
    KeyTables tables;
    // Reading a file that does not exist fails, and the message must name it.
    const Status status = ReadSettingsFile(tables, dir.path() / "none.txt");
    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("none.txt"), std::string::npos);
}

TEST(SettingsFile, FailedWriteKeepsTheOldFile)
{
    // A file size limit makes the write fail half-way, even for root.
    test::TempDir dir;
    const auto file = dir.write("keep.txt", "old contents");
    struct rlimit old
    {
    };
    // The current limit is saved so it can be put back before any check runs.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 100 bytes is far short of the 504-line file, so the write must fail part-way.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status status = WriteSettingsFile(test::loadShippedTables()->tables, file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are both restored before the checks, so later tests and gtest's
    // own output are not held to 100 bytes.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("keep.txt"), std::string::npos) << status.describe();
    // The old contents survive, and the folder holds nothing but this file, so no temporary file
    // is left behind.
    EXPECT_EQ(test::readAll(file), "old contents");
    // The temporary file is gone too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SettingsFile, WriteIntoAMissingFolderFailsWithAMessage)
{
    test::TempDir dir;
    // The write cannot create its file in a folder that does not exist, and the message must name
    // the file.
    const Status status
        = WriteSettingsFile(test::loadShippedTables()->tables, dir.path() / "no" / "s.txt");
    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("s.txt"), std::string::npos);
}

TEST(SettingsFile, WriteOverAFolderFailsAndLeavesItAlone)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    // The target path is a folder; the write fails and the folder must still be there afterwards.
    EXPECT_FALSE(WriteSettingsFile(test::loadShippedTables()->tables, dir.path() / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CheckIndices, ReportsIndicesOutsideTheirTablesWithTheirLines)
{
    // The shipped tables give no warnings, so each warning below comes from one change.
    KeyTables tables = test::loadShippedTables()->tables;
    EXPECT_TRUE(checkIndices(tables).empty());
    tables.KeyTable[1].CodeIndex = 250;
    tables.KeyTable[2].AttrIndex = -1;
    tables.KeyTable[3].Codes[4] = 201;
    tables.KeyTable[3].Codes[5] = -1; // a taken-back slot is fine
    tables.LockTable[6].AttrIndex = 31;
    const auto warnings = checkIndices(tables);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].line, 3);
    EXPECT_NE(warnings[0].message.find("code index 250"), std::string::npos);
    EXPECT_EQ(warnings[1].line, 10);
    EXPECT_EQ(warnings[2].line, 17);
    EXPECT_NE(warnings[2].message.find("slot 4"), std::string::npos);
    EXPECT_EQ(warnings[3].line, 83 * 6 + 4);
}

// One change to otherwise sound tables, with the one warning it must cause, or none.
struct EntryCase
{
    const char *name;
    std::function<void(KeyTables &)> change;
    int line; // 0: no warning
    const char *message;
};

void PrintTo(const EntryCase &c, std::ostream *out)
{
    *out << c.name;
}

class CheckEntries : public ::testing::TestWithParam<EntryCase>
{
};

// Indices inside their tables that name entries the keyboard cannot be sent
// as meant: shipped tables leave codes 124-200 and attributes 17-30 empty.
TEST_P(CheckEntries, WarnsAboutWhatGoesOutAsAnotherByte)
{
    const EntryCase &c = GetParam();
    KeyTables tables = test::loadShippedTables()->tables;
    // With no string keys every key's slots go unchecked, so the unchanged tables give no warning
    // and any warning comes from the change.
    for (int p = 1; p <= KeyCount; ++p)
        tables.KeyTable[p].IsString = false;
    c.change(tables);
    const auto warnings = checkIndices(tables);
    if (c.line == 0) {
        // The message is streamed only when the expectation fails, that is when the vector is not
        // empty, so front() is never called on an empty vector.
        EXPECT_TRUE(warnings.empty()) << warnings.front().message;
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, c.line);
    EXPECT_EQ(warnings[0].message, c.message);
}

// The first line of a lock's record: locks follow the 78 keys, so lock 3 starts at (78 + 2) * 6 +
// 1 = 481; its code index is two lines further, its attribute three.
constexpr int LockLine(int lock)
{
    return (KeyCount + lock - 1) * SettingsRecordLines + 1;
}

// An entry that is empty or holds only blanks goes out as 0x00, and in a string slot that also
// ends the string. An entry that is not exactly two hex digits is named in the message, escaped,
// together with the byte that does go out. A code index of 0, blanks and lower case around a byte,
// a string key's own indices, a single key's slots and a taken-back slot give no warning.
INSTANTIATE_TEST_SUITE_P(
    Entries, CheckEntries,
    ::testing::Values(
        EntryCase {"EmptyCode", [](KeyTables &t) { t.KeyTable[1].CodeIndex = 150; }, 3,
                   "key 1: code index 150 names an empty entry in makecodekey.txt; it goes out "
                   "as 0x00"},
        EntryCase {"EmptyAttribute", [](KeyTables &t) { t.KeyTable[2].AttrIndex = 20; }, 10,
                   "key 2: attribute index 20 names an empty entry in attrkey.txt; it goes out "
                   "as 0x00"},
        EntryCase {"LockCode", [](KeyTables &t) { t.LockTable[3].CodeIndex = 150; },
                   LockLine(3) + 2,
                   "key lock 3: code index 150 names an empty entry in makecodekey.txt; it goes "
                   "out as 0x00"},
        EntryCase {"LockAttribute", [](KeyTables &t) { t.LockTable[6].AttrIndex = 20; },
                   LockLine(6) + 3,
                   "key lock 6: attribute index 20 names an empty entry in attrkey.txt; it goes "
                   "out as 0x00"},
        EntryCase {"StringSlot",
                   [](KeyTables &t) {
                       t.KeyTable[5].IsString = true;
                       t.KeyTable[5].Codes = {};
                       t.KeyTable[5].Codes[1] = 43;
                       t.KeyTable[5].Codes[3] = 150;
                   },
                   29,
                   "key 5: code slot 3 holds code 150 names an empty entry in makecodekey.txt; it "
                   "goes out as 0x00, which ends the string there"},
        EntryCase {"BlankEntry",
                   [](KeyTables &t) {
                       t.AttrKeyTable[5] = " ";
                       t.KeyTable[7].AttrIndex = 5;
                   },
                   40,
                   "key 7: attribute index 5 names an empty entry in attrkey.txt; it goes out as "
                   "0x00"},
        EntryCase {"NotHexadecimal",
                   [](KeyTables &t) {
                       t.MakeCodeKeyTable[130] = "1C\"";
                       t.KeyTable[1].CodeIndex = 130;
                   },
                   3,
                   "key 1: code index 130 names \"1C\"\", not a two-digit hexadecimal byte, in "
                   "makecodekey.txt; it goes out as 0x1C"},
        EntryCase {"ThreeDigits",
                   [](KeyTables &t) {
                       t.MakeCodeKeyTable[130] = std::string("\x1B") + "123";
                       t.LockTable[1].CodeIndex = 130;
                   },
                   LockLine(1) + 2,
                   "key lock 1: code index 130 names \"\\x1B123\", not a two-digit hexadecimal "
                   "byte, in makecodekey.txt; it goes out as 0x00"},
        // What is not sent is not checked, and sound entries pass.
        EntryCase {"NullCodeIsSound", [](KeyTables &t) { t.KeyTable[1].CodeIndex = 0; }, 0, ""},
        EntryCase {"BlanksAroundAByte",
                   [](KeyTables &t) {
                       t.MakeCodeKeyTable[43] = " 1c ";
                       t.KeyTable[1].CodeIndex = 43;
                   },
                   0, ""},
        EntryCase {"StringKeyCodeIndexUnused",
                   [](KeyTables &t) {
                       t.KeyTable[1].IsString = true;
                       t.KeyTable[1].Codes = {};
                       t.KeyTable[1].CodeIndex = 150;
                       t.KeyTable[1].AttrIndex = 20;
                   },
                   0, ""},
        EntryCase {"SingleKeySlotsUnused", [](KeyTables &t) { t.KeyTable[1].Codes[2] = 150; }, 0,
                   ""},
        EntryCase {"TakenBackSlot",
                   [](KeyTables &t) {
                       t.KeyTable[1].IsString = true;
                       t.KeyTable[1].Codes = {};
                       t.KeyTable[1].Codes[1] = -1;
                   },
                   0, ""}));

// listWarnings joins the messages with line feeds, showing at most the given number; for 12
// warnings with 3 shown, the first three are followed by "and 9 more".
TEST(CheckIndices, ListForAMessageBoxStopsAfterTheFirstFew)
{
    std::vector<SettingsWarning> warnings;
    for (int i = 1; i <= 12; ++i)
        warnings.push_back({i, "problem " + std::to_string(i)});
    const struct
    {
        std::size_t count;
        std::size_t shown;
        std::string text;
    } cases[] = {
        {0, 10, ""},
        {2, 10, "problem 1\nproblem 2"},
        {3, 3, "problem 1\nproblem 2\nproblem 3"},
        {12, 3, "problem 1\nproblem 2\nproblem 3\nand 9 more"},
    };
    for (const auto &c : cases) {
        // The count is cast to a signed type so it can be added to the iterator.
        const std::vector<SettingsWarning> some(warnings.begin(),
                                                warnings.begin() + static_cast<long>(c.count));
        EXPECT_EQ(listWarnings(some, c.shown), c.text);
    }
}

} // namespace
} // namespace vextrel
