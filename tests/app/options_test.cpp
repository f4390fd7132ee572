// Reading the command line: the options of the keyboard commands, the port of
// the main window, decimal values, the progress line, and the one usage text
// that the README and the docs repeat.
#include "app/cli.h"
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"
#include "clitest.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

using Lines = std::vector<std::string>;

// A command line and what is read from it. A row names only what it is
// about; the rest are the defaults.
struct OptionCase
{
    // Used only as the test's name, so it must be unique and made only of letters, digits or
    // underscores, because the name generator below passes it to gtest unchanged.
    const char *name;
    Lines args;
    // nullptr stands for an unset VEXTREL_PORT, while "" is set but empty, which the
    // EmptyEnvironmentIgnored row expects to be treated like unset.
    const char *environment = nullptr; // VEXTREL_PORT
    // Read from the line:
    const char *port = "sim";
    const char *trace = "";
    bool fast = false;
    bool show = false;
    bool ackCheck = true;
    // The fields from port to here describe a successful read. Rows leave out what matches these
    // defaults, and designated initializers have to keep this declaration order.
    Lines operands = {};
    // Or refused, with this in the message:
    const char *error = nullptr;
};

// Test names show the case, not its bytes.
void PrintTo(const OptionCase &c, std::ostream *out)
{
    *out << c.name;
}

class LinkOptionsTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(LinkOptionsTest, ReadsTheCommandLine)
{
    const OptionCase &c = GetParam();
    std::string error;
    // On failure the result is empty and error holds the message. Rows that expect an error only
    // check that the message contains their fragment.
    const auto options = cli::parseLinkOptions(c.args, c.environment, error);
    if (c.error) {
        ASSERT_FALSE(options);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, c.port);
    EXPECT_EQ(options->trace, c.trace);
    EXPECT_EQ(options->fast, c.fast);
    EXPECT_EQ(options->show, c.show);
    EXPECT_EQ(options->ackCheck, c.ackCheck);
    EXPECT_EQ(options->operands, c.operands);
}

// The rows expect the port to come from --port first, then from VEXTREL_PORT, then to default to
// sim. They also expect --fast to be refused for hw and ioport whether the port comes from the
// option or from the environment, --show to be refused for ioport, and --no-ack-check to be
// accepted only with hw.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, LinkOptionsTest,
    ::testing::Values(
        OptionCase {.name = "Defaults", .args = {"f.txt"}, .operands = {"f.txt"}},
        OptionCase {.name = "Everything",
                    .args = {"--port", "sim", "f.txt", "--trace", "-", "--fast", "--show"},
                    .trace = "-",
                    .fast = true,
                    .show = true,
                    .operands = {"f.txt"}},
        OptionCase {.name = "EqualsForms",
                    .args = {"--port=hw", "--trace=out.txt", "f"},
                    .port = "hw",
                    .trace = "out.txt",
                    .operands = {"f"}},
        OptionCase {.name = "EnvironmentPort",
                    .args = {"f"},
                    .environment = "hw",
                    .port = "hw",
                    .operands = {"f"}},
        OptionCase {.name = "OptionBeatsEnvironment",
                    .args = {"--port", "sim", "f"},
                    .environment = "hw",
                    .operands = {"f"}},
        OptionCase {
            .name = "EmptyEnvironmentIgnored", .args = {"f"}, .environment = "", .operands = {"f"}},
        OptionCase {.name = "NegativeNumberIsAnOperand", .args = {"-5"}, .operands = {"-5"}},
        OptionCase {
            .name = "UnknownPort", .args = {"--port", "com1", "f"}, .error = "unknown port 'com1'"},
        OptionCase {.name = "UnknownEnvironmentPort",
                    .args = {"f"},
                    .environment = "lpt",
                    .error = "in VEXTREL_PORT"},
        OptionCase {
            .name = "MissingValue", .args = {"f", "--trace"}, .error = "--trace needs a value"},
        OptionCase {.name = "EmptyTrace", .args = {"f", "--trace="}, .error = "--trace needs"},
        OptionCase {
            .name = "UnknownOption", .args = {"f", "--slow"}, .error = "unknown option '--slow'"},
        OptionCase {.name = "FastNeverOnHardware",
                    .args = {"f", "--fast", "--port=hw"},
                    .error = "only with the emulated keyboard"},
        OptionCase {.name = "FastNeverOnHardwareFromEnvironment",
                    .args = {"f", "--fast"},
                    .environment = "hw",
                    .error = "only with the emulated keyboard"},
        OptionCase {.name = "ShowNeedsAPortThatReadsBack",
                    .args = {"f", "--show", "--port", "ioport"},
                    .error = "--show"},
        // The kernel port sums up what the keyboard answered.
        OptionCase {.name = "ShowOnTheKernelPort",
                    .args = {"f", "--show", "--port", "hw"},
                    .port = "hw",
                    .show = true,
                    .operands = {"f"}},
        OptionCase {.name = "RawIoPorts",
                    .args = {"--port=ioport", "f"},
                    .port = "ioport",
                    .operands = {"f"}},
        OptionCase {.name = "FastNeverOnRawIoPorts",
                    .args = {"f", "--fast", "--port=ioport"},
                    .error = "only with the emulated keyboard"},
        OptionCase {.name = "AcknowledgeCheckOff",
                    .args = {"f", "--no-ack-check", "--port=hw"},
                    .port = "hw",
                    .ackCheck = false,
                    .operands = {"f"}},
        OptionCase {.name = "AcknowledgeCheckOnlyWhereRepliesAreRead",
                    .args = {"f", "--no-ack-check"},
                    .error = "--no-ack-check works only with --port hw"}),
    [](const auto &info) { return std::string(info.param.name); });

// windowPort picks --port out of a command line that also carries Qt's own options. The last
// --port wins, a --port with no value is skipped so VEXTREL_PORT still applies, and the name is
// not checked against the known ports.
TEST(WindowPort, FollowsTheCommandsRuleAmongQtsOwnOptions)
{
    struct Case
    {
        Lines args;
        const char *environment;
        const char *port;
    };
    const Case cases[] = {
        {{}, nullptr, "sim"},
        {{"-platform", "offscreen"}, nullptr, "sim"},
        {{"--port", "hw"}, nullptr, "hw"},
        {{"-platform", "offscreen", "--port=hw"}, nullptr, "hw"},
        {{"-style", "fusion"}, "hw", "hw"},
        {{"--port", "sim"}, "hw", "sim"},
        {{"-platform", "offscreen"}, "", "sim"},
        {{"--port=sim", "--port=hw"}, nullptr, "hw"}, // the last one counts
        {{"--port"}, "hw", "hw"}, // no value: as if not given
        // Not checked here: the window says it knows no such port.
        {{"--port=com1"}, nullptr, "com1"},
    };
    // The environment is printed as "-" when unset, so a failing row shows both inputs.
    for (const Case &c : cases)
        EXPECT_EQ(cli::windowPort(c.args, c.environment), c.port)
            << testing::PrintToString(c.args) << " " << (c.environment ? c.environment : "-");
}

// The window opens for an empty line or one made only of options. --help, -h, --version and any
// leading word that is not a file are handled as commands instead.
TEST(OpensMainWindow, WithNoCommandOrOnlyOptions)
{
    EXPECT_TRUE(cli::opensMainWindow({}));
    EXPECT_TRUE(cli::opensMainWindow({"-platform", "offscreen"}));
    EXPECT_TRUE(cli::opensMainWindow({"--port=hw"}));
    EXPECT_TRUE(cli::opensMainWindow({"--no-ack-check"}));
    EXPECT_FALSE(cli::opensMainWindow({"check", "f"}));
    EXPECT_FALSE(cli::opensMainWindow({"--help"}));
    EXPECT_FALSE(cli::opensMainWindow({"-h"}));
    EXPECT_FALSE(cli::opensMainWindow({"frobnicate"}));
    EXPECT_FALSE(cli::opensMainWindow({"--version"}));
    // Unknown options reach windowOptions, which refuses them.
    EXPECT_TRUE(cli::opensMainWindow({"-v"}));
}

// A settings file opens the window with it read: any name with a '/' (as a
// file manager gives it), or an existing file; other words stay commands,
// unknown ones refused as such.
TEST(OpensMainWindow, WithASettingsFile)
{
    // The rows expect "./check" to open the window because it contains '/', even though "check"
    // alone is a command, and "/no/such/settings.txt" to do so though it does not exist. "report
    // /a/b" stays a command because its first word is taken first.
    const std::string settings = test::defaultSettings().string();
    const struct
    {
        Lines args;
        bool window;
        const char *file; // what windowOptions takes as FILE
    } cases[] = {
        {{settings}, true, settings.c_str()},
        {{"/no/such/settings.txt"}, true, "/no/such/settings.txt"},
        {{"./check"}, true, "./check"},
        {{"--port=hw", settings}, true, settings.c_str()},
        {{settings, "--no-ack-check"}, true, settings.c_str()},
        {{"frobnicate"}, false, ""},
        {{"check", settings}, false, ""},
        {{"help"}, false, ""},
        {{"report", "/a/b"}, false, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cli::opensMainWindow(c.args), c.window) << testing::PrintToString(c.args);
        // windowOptions is only asked about lines that open the window. The others are the command
        // dispatcher's to refuse.
        if (!c.window)
            continue;
        std::string error;
        const auto options = cli::windowOptions(c.args, nullptr, error);
        ASSERT_TRUE(options) << testing::PrintToString(c.args) << ": " << error;
        EXPECT_EQ(options->file, c.file);
    }
    std::string error;
    // Only one settings file is taken: a second operand is refused by name.
    EXPECT_FALSE(cli::windowOptions({settings, "/other/file.txt"}, nullptr, error));
    EXPECT_EQ(error, "unexpected operand '/other/file.txt'");
}

// Qt's options are passed over with their values, whether given as two words ("-display :1") or in
// = form ("-style=fusion"). Flags such as -reverse and --sync take no value, and the one-dash and
// two-dash spellings are both accepted.
TEST(WindowOptions, TakeThePortTheTraceAndQtsOwnOptions)
{
    const struct
    {
        Lines args;
        const char *port;
        const char *trace;
        bool ackCheck = true;
    } cases[] = {
        {{}, "sim", ""},
        {{"--port=ioport"}, "ioport", ""},
        {{"--port", "hw", "--no-ack-check"}, "hw", "", false},
        {{"--trace", "out.txt"}, "sim", "out.txt"},
        {{"--trace=-", "--port=hw"}, "hw", "-"},
        {{"--port", "hw", "--trace", "t"}, "hw", "t"},
        {{"-platform", "offscreen", "--trace", "t"}, "sim", "t"},
        {{"--platform", "xcb", "-display", ":1", "-reverse"}, "sim", ""},
        {{"-style=fusion", "-stylesheet", "s.qss", "-qwindowgeometry", "600x400"}, "sim", ""},
        {{"-name", "x", "-title", "y", "-visual", "33", "--sync"}, "sim", ""},
    };
    for (const auto &c : cases) {
        std::string error;
        const auto options = cli::windowOptions(c.args, nullptr, error);
        ASSERT_TRUE(options) << testing::PrintToString(c.args) << ": " << error;
        EXPECT_EQ(options->port, c.port);
        EXPECT_EQ(options->trace, c.trace);
        EXPECT_EQ(options->ackCheck, c.ackCheck);
    }
}

// Unlike the settings files in the earlier test, "file.txt" has no '/', and the test never creates
// it, so it is refused as an operand. A missing --trace value and an empty one give different
// messages.
TEST(WindowOptions, RefuseAnythingElse)
{
    const struct
    {
        Lines args;
        const char *error;
    } cases[] = {
        {{"-v"}, "unknown option '-v'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--fast"}, "unknown option '--fast'"},
        {{"--port", "sim", "file.txt"}, "unexpected operand 'file.txt'"},
        {{"--trace"}, "--trace needs a value"},
        {{"--trace="}, "--trace needs a file name or -"},
        {{"-display"}, "-display needs a value"},
        {{"-\x1B[2J"}, "unknown option '-\\x1B[2J'"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(cli::windowOptions(c.args, nullptr, error)) << testing::PrintToString(c.args);
        EXPECT_EQ(error, c.error);
    }
}

TEST(Version, IsTheProjectsOwn)
{
    // String-literal concatenation builds the expected text at compile time from the version macro
    // that the build defines.
    EXPECT_EQ(cli::versionText(), "vextrel " VEXTREL_VERSION "\n");
    const auto run = test::runCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, cli::versionText());
}

// Only unsigned decimal digits are accepted, within the inclusive range and with leading zeros
// allowed. A sign, surrounding spaces, a fraction, hex, words or a 20-digit value that overflows
// all give an empty result.
TEST(ParseDecimal, AcceptsOnlyPlainNumbersInRange)
{
    EXPECT_EQ(cli::parseDecimal("0", 0, 255), 0);
    EXPECT_EQ(cli::parseDecimal("255", 0, 255), 255);
    EXPECT_EQ(cli::parseDecimal("007", 0, 255), 7);
    for (const char *bad :
         {"", "256", "-1", "+1", " 1", "1 ", "1.0", "0x10", "ten", "99999999999999999999"})
        EXPECT_FALSE(cli::parseDecimal(bad, 0, 255)) << bad;
}

TEST(ProgressMeter, CountsPositionsAndDrawsTheBar)
{
    // Counts up to 78 come back unchanged, and from 79 on the result is one less: 79 gives 78, 80
    // gives 79 and 85 gives 84.
    EXPECT_EQ(cli::ProgressMeter::positionsDone(1), 1);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(78), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(79), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(80), 79);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(85), 84);
    // The meter is built over 84 equal entries, which is the 84 positions shown on the lines
    // below.
    const cli::ProgressMeter meter(stderr, std::vector<int>(84, 860), false, true);
    // 42 of 84 is 50%, which fills 10 of the 20 bar cells (each cell is 5%). The 36.1 seconds left
    // is shown as 36.
    EXPECT_EQ(meter.line(42, 36.1), "[##########..........]  50%  42/84 positions  36 s left");
    EXPECT_EQ(meter.line(84, 0), "[####################] 100%  84/84 positions  0 s left");
}

TEST(UsageText, ListsEveryWayOfStartingTheProgram)
{
    // Compared whole, so any change to a command's spelling or to the column alignment must be
    // made here and in the README block checked below.
    EXPECT_EQ(cli::usageText(),
              "usage:\n"
              "  vextrel [--port sim|hw|ioport] [--trace OUT|-] [--no-ack-check] [FILE]\n"
              "                                 open the main window\n"
              "                                 (with the settings of FILE read)\n"
              "  vextrel check FILE             validate a settings file\n"
              "  vextrel report FILE OUT|-      write the settings report of FILE to OUT\n"
              "                                 (- for standard output)\n"
              "  vextrel program FILE [--port sim|hw|ioport] [--trace OUT|-] [--fast] [--show]\n"
              "          [--force] [--no-ack-check] [--since OLD]\n"
              "                                 program every position\n"
              "                                 (--force: even what check warns about;\n"
              "                                 --since: only those that differ from OLD)\n"
              "  vextrel diff OLD NEW           list the positions whose bytes differ\n"
              "                                 (status 0 the same, 1 different, 2 trouble)\n"
              "  vextrel delay VALUE [--port sim|hw|ioport] [--trace OUT|-] [--fast] [--show]\n"
              "          [--no-ack-check]       send the key delay command (0 to 255)\n"
              "  vextrel release                hand the PS/2 keyboard port back to the system\n"
              "                                 (after a run whose program was killed)\n"
              "  vextrel legend FILE OUT [--pitch MM] [--page a4|letter]\n"
              "                                 draw the key cap legends of FILE into OUT\n"
              "                                 (.pdf, or .png at 300 dpi)\n"
              "  vextrel --version              print the version\n"
              "ports (--port, or VEXTREL_PORT):\n"
              "  sim     the emulated keyboard inside the program (the default)\n"
              "  hw      the PS/2 keyboard through the Linux kernel's keyboard port\n"
              "          (members of the group vextrel)\n"
              "  ioport  the keyboard controller's raw I/O ports, as root: it works against\n"
              "          the system's keyboard driver, which can corrupt a command, lets two\n"
              "          programs mix their bytes, and cannot tell whether a keyboard answered\n");
    // commandUsage gives one command's lines from the usage text with "usage: " in front and the
    // right-hand description dropped. A continuation line such as the one holding [--no-ack-check]
    // is kept.
    EXPECT_EQ(
        cli::commandUsage("delay"),
        "usage: vextrel delay VALUE [--port sim|hw|ioport] [--trace OUT|-] [--fast] [--show]\n"
        "          [--no-ack-check]\n");
    EXPECT_EQ(cli::commandUsage("check"), "usage: vextrel check FILE\n");
    EXPECT_EQ(cli::commandUsage("diff"), "usage: vextrel diff OLD NEW\n");
}

// The lines of a document from the first line equal to heading on, up to the
// end of the first block that follows it whose lines all start with indent.
Lines blockAfter(const std::string &document, const std::string &heading, const std::string &indent)
{
    // For example, with heading "## Command line" and indent "    ", it returns the README's
    // indented block under that heading with the four spaces removed. Non-indented lines before
    // the block are skipped. A missing heading gives an empty result.
    const Lines lines = test::splitLines(document);
    Lines block;
    bool inSection = false;
    for (const std::string &line : lines) {
        if (line == heading) {
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        // A starts-with test: only lines that begin with indent join the block, and the first
        // other line after the block has started ends it.
        if (line.rfind(indent, 0) == 0)
            block.push_back(line.substr(indent.size()));
        else if (!block.empty())
            break;
    }
    return block;
}

TEST(UsageText, TheReadmeShowsItWordForWord)
{
    const std::string readme = test::readAll(VEXTREL_SOURCE_DIR "/README.md");
    // Any difference in a single line fails, so the README must be edited whenever the usage text
    // changes.
    EXPECT_EQ(blockAfter(readme, "## Command line", "    "), test::splitLines(cli::usageText()));
}

TEST(UsageText, TheProtocolNotesListTheSameCommands)
{
    const std::string notes = test::readAll(VEXTREL_SOURCE_DIR "/docs/keyboard-protocol.md");
    // Lines starting with "vextrel " are collected with that prefix removed.
    const Lines listed = blockAfter(notes, "## Command line", "vextrel ");
    // Without this check, a missing heading would give an empty list and the loop below would pass
    // with nothing checked.
    ASSERT_FALSE(listed.empty());
    // Each listed line must be a whole line of the usage text, with its padding and description.
    // It is matched between newlines, so "check FILE" on its own would not be found.
    for (const std::string &line : listed)
        EXPECT_NE(cli::usageText().find("\n  vextrel " + line + "\n"), std::string::npos) << line;
}

} // namespace
} // namespace vextrel
