// The check and report commands on the shipped file, hand-edited files and
// broken ones, and the report's output: replaced safely, never over its own
// input, written into pipes and devices.
#include "clitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::runCli;

// The shipped settings file with some of its lines (1-based, line end
// included) replaced.
std::string editedDefault(const std::map<int, std::string> &lines)
{
    const std::string bytes = test::readAll(test::defaultSettings());
    std::string edited;
    int number = 1;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // end is one past the next '\n', or the file's end when no '\n' remains. For bytes
        // "a\r\nb", the first line ends at 3; for the second, find gives npos, min(npos, 3) is 3
        // and adding 1 gives 4, which is the size.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
        const auto replaced = lines.find(number);
        // A replacement supplies its own line end. A line number past the end of the file is never
        // reached, so it changes nothing.
        edited += replaced != lines.end() ? replaced->second : bytes.substr(start, end - start);
        start = end;
        ++number;
    }
    return edited;
}

// The first count lines of the shipped settings file.
std::string defaultHead(int count)
{
    const std::string bytes = test::readAll(test::defaultSettings());
    std::size_t end = 0;
    for (int k = 0; k < count; ++k)
        end = bytes.find('\n', end) + 1;
    return bytes.substr(0, end);
}

TEST(CliCheck, AcceptsTheShippedFile)
{
    const auto run = runCli({"check", test::defaultSettings().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              test::defaultSettings().string() + ": ok, 78 keys and 6 key-lock positions\n");
    EXPECT_EQ(run.err, "");
}

TEST(CliCheck, ReadsBareLineFeedsAndLenientSpelling)
{
    test::TempDir dir;
    std::string bytes = editedDefault({{2, "fALSE\r\n"}});
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    const auto file = dir.write("lf.txt", bytes);
    const auto run = runCli({"check", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "ok, 78 keys")) << run.out;
}

// A broken file: exit 1, the file and line named, and what is wrong.
struct BrokenCase
{
    const char *name;
    std::map<int, std::string> lines = {}; // replaced lines of the shipped file
    // A nonzero keep wins over lines when the test builds its file.
    int keep = 0; // else only the first keep lines
    const char *message; // after "FILE:"
};

// Lets googletest print a case by its name rather than by the bytes of the struct.
void PrintTo(const BrokenCase &c, std::ostream *out)
{
    *out << c.name;
}

class CliCheckBroken : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(CliCheckBroken, NamesTheLineAndWhatIsWrong)
{
    const BrokenCase &c = GetParam();
    test::TempDir dir;
    const auto file
        = dir.write("broken.txt", c.keep ? defaultHead(c.keep) : editedDefault(c.lines));
    const auto run = runCli({"check", file.string()});
    EXPECT_EQ(run.status, 1);
    // rfind at position 0 returns 0 only when err starts with the file name, a colon and the
    // message, as in "FILE:300: the file ends after 300 lines".
    EXPECT_EQ(run.err.rfind(file.string() + ":" + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
}

// The last argument names each instance after its name field, so a failure reads as
// Files/CliCheckBroken.Short.
INSTANTIATE_TEST_SUITE_P(
    Files, CliCheckBroken,
    ::testing::Values(
        BrokenCase {.name = "Short", .keep = 300, .message = "300: the file ends after 300 lines"},
        BrokenCase {.name = "BadBoolean",
                    .lines = {{8, "maybe\r\n"}},
                    .message = "8: expected True or False"},
        BrokenCase {.name = "BadCodes",
                    .lines = {{5, "1 2 3\r\n"}},
                    .message = "5: expected 16 code slots"},
        BrokenCase {.name = "SeventeenBitNumber",
                    .lines = {{1, " 70000 \r\n"}},
                    .message = "1: key number \"70000\" is outside -32768 to 32767"},
        BrokenCase {.name = "TwentyThreeDigits",
                    .lines = {{1, " 12345678901234567890123 \r\n"}},
                    .message = "1: key number \"12345678901234567890123\" is outside -32768 to "
                               "32767"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CliCheck, QuotesTheFilesBytesWithControlBytesEscaped)
{
    test::TempDir dir;
    const auto file = dir.write(
        "escape.txt", editedDefault({{1, std::string("\033]0;owned\007\033[2J\000x\r\n", 18)}}));
    const auto run = runCli({"check", file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              file.string()
                  + ":1: expected a key number, found \"\\x1B]0;owned\\x07\\x1B[2J\\x00x\"\n");
    // Nothing but line ends and tabs reaches the terminal.
    for (const char c : run.out + run.err)
        EXPECT_FALSE((c >= 0x01 && c <= 0x08) || (c >= 0x0B && c <= 0x1F) || c == 0x7F) << int(c);
}

TEST(CliCheck, WarnsAboutIndicesOutsideTheirTablesAndEmptyEntries)
{
    test::TempDir dir;
    const auto outside = dir.write("outside.txt", editedDefault({{3, " 999 \r\n"}}));
    const auto run = runCli({"check", outside.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, outside.string() + ":3: warning: key 1: code index 999"))
        << run.err;

    // Indices 150 and 20 lie inside their tables but name empty entries. That gives the two
    // warnings counted in the summary below.
    const auto empty = dir.write("empty.txt", editedDefault({{3, " 150 \r\n"}, {4, " 20 \r\n"}}));
    const auto second = runCli({"check", empty.string()});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(contains(second.err,
                         empty.string()
                             + ":3: warning: key 1: code index 150 names an empty entry in "
                               "makecodekey.txt; it goes out as 0x00"))
        << second.err;
    EXPECT_TRUE(contains(
        second.err,
        empty.string()
            + ":4: warning: key 1: attribute index 20 names an empty entry in attrkey.txt"))
        << second.err;
    EXPECT_TRUE(contains(second.out, "ok, 78 keys and 6 key-lock positions, 2 warnings"))
        << second.out;
}

TEST(CliCheck, RefusesWhatIsNotARegularFileOfASaneSize)
{
    test::TempDir dir;
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path sparse = dir / "sparse.txt";
    {
        // Creates an empty file. resize_file then makes it 17 × 1024 × 1024 = 17825792 bytes
        // without writing any data, which is over the 16 MiB (16777216 bytes) the check accepts.
        std::ofstream(sparse).flush();
    }
    fs::resize_file(sparse, 17 * 1024 * 1024);
    const struct
    {
        fs::path file;
        std::string message;
    } cases[] = {
        {dir / "missing.txt", "missing.txt: cannot open"},
        {pipe, "pipe: is a named pipe, not a regular file"},
        {"/dev/zero", "/dev/zero: is a device"},
        {sparse, "sparse.txt: is 17825792 bytes; files larger than 16 MiB are not read"},
    };
    for (const auto &c : cases) {
        const auto run = runCli({"check", c.file.string()});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    }
}

TEST(CliReport, WritesNamesForIndicesAndReplacesAnOldFile)
{
    test::TempDir dir;
    // The report path already holds "old\n", which the run must replace.
    const auto report = dir.write("report.txt", "old\n");
    const auto run = runCli({"report", test::defaultSettings().string(), report.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readAll(report).rfind("Key Number:1 (Single Key)\r\n", 0), 0u);

    // An index outside its table reads as an empty name.
    const auto outside = dir.write("outside.txt", editedDefault({{3, " 999 \r\n"}}));
    const auto outsideReport = dir / "outside-report.txt";
    EXPECT_EQ(runCli({"report", outside.string(), outsideReport.string()}).status, 0);
    // The entry for index 999 is written as "Key=" with nothing after it.
    EXPECT_TRUE(contains(test::readAll(outsideReport), "\r\nKey=\r\n"));
}

TEST(CliReport, BrokenFileOrUnwritableOutputFails)
{
    test::TempDir dir;
    const auto shortFile = dir.write("short.txt", defaultHead(300));
    const auto run = runCli({"report", shortFile.string(), (dir / "r.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "short.txt:300")) << run.err;
    // When the input is broken, no report file is left behind.
    EXPECT_FALSE(fs::exists(dir / "r.txt"));

    const auto unwritable
        = runCli({"report", test::defaultSettings().string(), (dir / "nofolder/r.txt").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(contains(unwritable.err, "nofolder/r.txt: cannot create")) << unwritable.err;
}

TEST(CliReport, OnStandardOutputTheSameAsInAFile)
{
    test::TempDir dir;
    const auto file = dir / "report.txt";
    ASSERT_EQ(runCli({"report", test::defaultSettings().string(), file.string()}).status, 0);
    const auto run = runCli({"report", test::defaultSettings().string(), "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Key Number:1 (Single Key)", 0), 0u);
    // The report on standard output must match the file's bytes exactly, line ends included.
    EXPECT_EQ(run.out, test::readAll(file));
}

TEST(CliReport, NeverReplacesItsOwnInput)
{
    test::TempDir dir;
    const auto input = dir / "input.txt";
    fs::copy_file(test::defaultSettings(), input);
    fs::create_symlink("input.txt", dir / "input-link.txt");
    fs::create_hard_link(input, dir / "input-hard.txt");
    // Four names for one file: the input itself, a symbolic link, a hard link and a path through
    // ".". The hard link and the "." path differ in text from the input path, yet each must be
    // refused.
    for (const fs::path &out :
         {input, dir / "input-link.txt", dir / "input-hard.txt", dir / "." / "input.txt"}) {
        const auto run = runCli({"report", input.string(), out.string()});
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_TRUE(contains(run.err, "is the settings file " + input.string() + " itself"))
            << run.err;
    }
    // The input keeps its bytes, and the link is still a link rather than a replaced file.
    EXPECT_EQ(test::readAll(input), test::readAll(test::defaultSettings()));
    EXPECT_TRUE(fs::is_symlink(dir / "input-link.txt"));
}

TEST(CliReport, ThroughALinkTheLinkStays)
{
    test::TempDir dir;
    const auto target = dir.write("target.txt", "old\n");
    fs::create_symlink("target.txt", dir / "report-link.txt");
    const auto run
        = runCli({"report", test::defaultSettings().string(), (dir / "report-link.txt").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "report-link.txt"));
    // The report goes into the link's target, with the same bytes as on standard output.
    EXPECT_EQ(test::readAll(target), runCli({"report", test::defaultSettings().string(), "-"}).out);
}

TEST(CliReport, IntoANamedPipeOrADeviceWithoutReplacingIt)
{
    test::TempDir dir;
    // The expected bytes come from standard output, to compare against what arrives through the
    // pipe.
    const std::string expected = runCli({"report", test::defaultSettings().string(), "-"}).out;
    const fs::path pipe = dir / "report-pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // No reader: refused at once, never a wait in open().
    const auto unread = runCli({"report", test::defaultSettings().string(), pipe.string()});
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.err,
              "vextrel: " + pipe.string()
                  + ": no program reads it; a named pipe can only be written while one does\n");
    // A reader there first (the report fits the pipe): written into it.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto run = runCli({"report", test::defaultSettings().string(), pipe.string()});
    std::string piped;
    char buffer[4096];
    // The loop ends when read gives 0, after the writer has closed, or -1 when the pipe is empty
    // in non-blocking mode.
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        piped.append(buffer, static_cast<std::size_t>(got));
    ::close(reader);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(piped, expected);

    // As root, a node of the null device in the test's folder: a fault here
    // must never be able to replace the system's own /dev/null.
    fs::path null = "/dev/null";
    // When the test is not root, or mknod fails, the run falls back to the system's /dev/null.
    if (geteuid() == 0 && mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        null = dir / "null";
    EXPECT_EQ(runCli({"report", test::defaultSettings().string(), null.string()}).status, 0);
    // The target is still a character device after the run, so it was written into and not
    // replaced by a regular file.
    EXPECT_TRUE(fs::is_character_file(null));
}

TEST(CliUsage, WrongWordsGiveTheUsageAndStatusTwo)
{
    const struct
    {
        test::Lines args;
        const char *message;
    } cases[] = {
        {{"check"}, "usage: vextrel check FILE\n"},
        {{"check", "a", "b"}, "usage: vextrel check FILE\n"},
        {{"report", test::defaultSettings().string()}, "usage: vextrel report FILE OUT|-\n"},
        {{"frobnicate"}, "vextrel: unknown command 'frobnicate'\nusage:\n"},
    };
    // Every case must exit with status 2, begin its error with the expected text and write nothing
    // on standard output.
    for (const auto &c : cases) {
        const auto run = runCli(c.args);
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace vextrel
