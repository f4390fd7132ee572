/*
 * Tests for reading key tables from text: parseTableLine turns one line into an index and a value,
 * and LoadTableFile applies every line of a file to a fixed-size table. The parameterised LineCase
 * rows fix how the index between the parentheses is read and rounded and how the value after the
 * first quote is cut. The file tests cover CR LF and bare LF line ends, a later line overriding an
 * earlier one, entries the file never names, and a missing file. A last test switches LC_NUMERIC
 * to a locale with a decimal comma, through GermanNumbers and runQuietly, and checks that indexes
 * are still read with a point.
 */
#include "core/tablefile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The spawned program gets this process's environment through it.
extern char **environ;

namespace vextrel {
namespace {

// One row of the line rule: the text of a line and what parseTableLine must make of it.
struct LineCase
{
    // Becomes the test's name and is also what PrintTo shows.
    const char *name;
    const char *line;
    int index; // -1: not an entry
    // Only compared when index is not negative.
    const char *value;
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.name;
}

class TableLineRule : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TableLineRule, CutsIndexAndValue)
{
    const LineCase &c = GetParam();
    // 200 is the highest index accepted: the IndexAboveTheTable row shows 201 rejected with this
    // limit.
    const auto entry = parseTableLine(c.line, 200);
    if (c.index < 0) {
        EXPECT_FALSE(entry.has_value()) << c.line;
        return;
    }
    // ASSERT rather than EXPECT, so that entry is never dereferenced when it holds no value.
    ASSERT_TRUE(entry.has_value()) << c.line;
    EXPECT_EQ(entry->index, c.index);
    EXPECT_EQ(entry->value, c.value);
}

// As the rows show, the value is everything after the first quote minus the line's last character,
// so a trailing blank keeps the closing quote ("ab\"") and a line with no quote gives the whole
// line less its last character; a half in the index rounds to the even neighbour (7.5 to 8, 6.5 to
// 6); an opening parenthesis is not required; words, hexadecimal, negative, empty and out-of-range
// indexes give no entry.
INSTANTIATE_TEST_SUITE_P(
    Lines, TableLineRule,
    ::testing::Values(LineCase {"ShippedForm", R"#(MakeCodeTable(55) = "Shift(L)")#", 55,
                                "Shift(L)"},
                      LineCase {"OneBlankStaysOneBlank", R"#(x(5) = " ")#", 5, " "},
                      LineCase {"EmptyQuotesEmptyValue", R"#(x(6) = "")#", 6, ""},
                      LineCase {"OnlyTheLastCharacterIsDropped", R"#(x(7) = "ab" )#", 7, "ab\""},
                      LineCase {"BlanksAroundTheIndex", R"#(x( 7 ) = "ab")#", 7, "ab"},
                      LineCase {"HalfUpToEven", R"#(x(7.5) = "ab")#", 8, "ab"},
                      LineCase {"HalfDownToEven", R"#(x(6.5) = "ab")#", 6, "ab"},
                      LineCase {"FractionRounded", R"#(x(2.4) = "ab")#", 2, "ab"},
                      LineCase {"WordIsNoIndex", R"#(x(name) = "ab")#", -1, ""},
                      LineCase {"NoParentheses", R"#(x = "ab")#", -1, ""},
                      LineCase {"ClosingBeforeOpening", R"#(x)3( = "ab")#", -1, ""},
                      LineCase {"NothingBetweenParentheses", R"#(x() = "ab")#", -1, ""},
                      LineCase {"NoHexadecimalIndex", R"#(x(0x10) = "ab")#", -1, ""},
                      LineCase {"IndexAboveTheTable", R"#(x(201) = "ab")#", -1, ""},
                      LineCase {"NegativeIndex", R"#(x(-1) = "ab")#", -1, ""},
                      LineCase {"EmptyLine", "", -1, ""},
                      LineCase {"InnerQuotesKept", R"#(x(9) = "a"b")#", 9, "a\"b"},
                      LineCase {"QuoteIsTheLastCharacter", R"#(x(9) = ")#", 9, ""},
                      LineCase {"NoQuoteTheLineButItsEnd", "x(9) = noquote", 9, "x(9) = noquot"},
                      LineCase {"NoOpeningIndexAtTheStart", R"#(7) = "ab")#", 7, "ab"}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines that hold no entry ("garbage line", the empty line) are skipped without failing the load,
// T(2) given twice keeps the later value, and entries the file does not name keep what they held
// before.
TEST(LoadTableFile, FillsNamedEntriesKeepsOthersAndLaterLineWins)
{
    test::TempDir dir;
    const auto file
        = dir.write("t.txt",
                    test::crlf({R"#(T(1) = "one")#", "garbage line", "", R"#(T(2) = "first")#",
                                R"#(T(2) = "second")#", R"#(T(31) = "too far")#"}));
    // The array's size bounds the index: 31 entries hold indexes 0 to 30, so T(31) is dropped.
    std::array<std::string, 31> table {};
    table[3] = "kept";
    ASSERT_TRUE(LoadTableFile(file, table));
    EXPECT_EQ(table[1], "one");
    EXPECT_EQ(table[2], "second");
    EXPECT_EQ(table[3], "kept");
    EXPECT_EQ(table[0], "");
}

// Only LF line ends, and no line end at all after the last entry.
TEST(LoadTableFile, ReadsBareLineFeedsAndALastLineWithoutEnd)
{
    test::TempDir dir;
    const auto file = dir.write("t.txt", "T(1) = \"one\"\nT(2) = \"two\"");
    std::array<std::string, 5> table {};
    ASSERT_TRUE(LoadTableFile(file, table));
    EXPECT_EQ(table[1], "one");
    EXPECT_EQ(table[2], "two");
}

TEST(LoadTableFile, MissingFileIsNamedInTheError)
{
    test::TempDir dir;
    std::array<std::string, 5> table {};
    // The folder is new and empty, so attr.txt cannot exist.
    const Status status = LoadTableFile(dir.path() / "attr.txt", table);
    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("attr.txt"), std::string::npos) << status.describe();
}

// Runs a program found on PATH, its output discarded, without a shell: each
// argument reaches it as it stands, whatever characters a path holds. Its
// exit status; -1 when it could not be started or did not exit.
int runQuietly(std::vector<std::string> args)
{
    // The pointers point into args' own strings, which is why args is taken by value and can be
    // modified: they stay valid until the function returns.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, fd 1 is reopened on /dev/null and fd 2 is then made a copy of it, so both
    // output streams are discarded.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // The p variant searches PATH for argv[0]; its result is an error number, not -1 and errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure gives up with -1.
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal has no exit status and also counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// LC_NUMERIC set to a German locale, whose decimal separator is a comma, for
// the life of the object: the system's own if it has one, else one built with
// localedef into a temporary folder.
class GermanNumbers
{
public:
    GermanNumbers()
    {
        // The first of these names that setlocale accepts is used; nothing is built then and
        // LOCPATH is not touched.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"}) {
            if (std::setlocale(LC_NUMERIC, name))
                return;
        }
        // Built inside m_dir, so the compiled locale disappears with the object.
        const std::string locale = (m_dir.path() / "de_DE.ISO-8859-1").string();
        const int built = runQuietly({"localedef", "-i", "de_DE", "-f", "ISO-8859-1", locale});
        // When localedef is missing or fails, LC_NUMERIC is left as it was, active() is false and
        // the test skips.
        if (built < 0 || built > 1)
            return; // 1: built, with warnings
        ::setenv("LOCPATH", m_dir.path().c_str(), 1);
        std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1");
    }
    ~GermanNumbers()
    {
        // Sets "C" and removes LOCPATH whichever way the constructor ended, including when it
        // changed neither.
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    // Judged by the decimal point actually in effect, not by which step of the constructor
    // succeeded.
    bool active() const { return std::localeconv()->decimal_point == std::string(","); }

private:
    // Constructed before the constructor body runs, so its path is ready for localedef, and
    // destroyed after the destructor body has removed LOCPATH.
    test::TempDir m_dir;
};

TEST(LoadTableFile, NumbersReadTheSameUnderALocaleWithADecimalComma)
{
    const GermanNumbers german;
    if (!german.active())
        GTEST_SKIP() << "no German locale on this machine, and localedef could not build one";
    // The locale is in effect: the C library's own reading now stops at the point.
    ASSERT_EQ(std::strtod("7.5", nullptr), 7.0);

    // An exponent is accepted (1.5e1 to 15), -0.4 rounds to 0 instead of being refused as
    // negative, and a comma is never a decimal separator, even under this locale.
    const std::pair<const char *, int> cases[] = {
        {R"#(x(7.5) = "ab")#", 8},    {R"#(x(6.5) = "ab")#", 6},  {R"#(x(2.4) = "ab")#", 2},
        {R"#(x(1.5e1) = "ab")#", 15}, {R"#(x(-0.4) = "ab")#", 0}, {R"#(x(7,5) = "ab")#", -1},
    };
    for (const auto &[line, index] : cases) {
        const auto entry = parseTableLine(line, 200);
        // -1 stands for "no entry", matching the LineCase convention.
        EXPECT_EQ(entry ? entry->index : -1, index) << line;
    }
}

} // namespace
} // namespace vextrel
