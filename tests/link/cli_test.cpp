// The program and delay commands, run as a user would run them. Every run
// uses the emulated keyboard; VEXTREL_PORT is cleared so that a developer's
// environment can never send a test's bytes to real hardware.
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/commandbytes.h"
#include "link/keyboardlink.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// --- options ---------------------------------------------------------------

struct OptionCase
{
    const char *name;
    Lines args;
    const char *environment; // VEXTREL_PORT, or null
    const char *port; // expected, or null when the line is refused
    const char *trace;
    bool fast;
    bool show;
    Lines operands;
    const char *error; // part of the message when refused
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
    const auto options = cli::parseLinkOptions(c.args, c.environment, error);
    if (!c.port) {
        ASSERT_FALSE(options);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, c.port);
    EXPECT_EQ(options->trace, c.trace);
    EXPECT_EQ(options->fast, c.fast);
    EXPECT_EQ(options->show, c.show);
    EXPECT_EQ(options->operands, c.operands);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LinkOptionsTest,
    ::testing::Values(
        OptionCase {"Defaults", {"f.txt"}, nullptr, "sim", "", false, false, {"f.txt"}, ""},
        OptionCase {"Everything",
                    {"--port", "sim", "f.txt", "--trace", "-", "--fast", "--show"},
                    nullptr,
                    "sim",
                    "-",
                    true,
                    true,
                    {"f.txt"},
                    ""},
        OptionCase {"EqualsForms",
                    {"--port=hw", "--trace=out.txt", "f"},
                    nullptr,
                    "hw",
                    "out.txt",
                    false,
                    false,
                    {"f"},
                    ""},
        OptionCase {"EnvironmentPort", {"f"}, "hw", "hw", "", false, false, {"f"}, ""},
        OptionCase {"OptionBeatsEnvironment",
                    {"--port", "sim", "f"},
                    "hw",
                    "sim",
                    "",
                    false,
                    false,
                    {"f"},
                    ""},
        OptionCase {"EmptyEnvironmentIgnored", {"f"}, "", "sim", "", false, false, {"f"}, ""},
        OptionCase {
            "NegativeNumberIsAnOperand", {"-5"}, nullptr, "sim", "", false, false, {"-5"}, ""},
        OptionCase {"UnknownPort",
                    {"--port", "com1", "f"},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "unknown port 'com1'"},
        OptionCase {"UnknownEnvironmentPort",
                    {"f"},
                    "lpt",
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "in VEXTREL_PORT"},
        OptionCase {"MissingValue",
                    {"f", "--trace"},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "--trace needs a value"},
        OptionCase {"EmptyTrace",
                    {"f", "--trace="},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "--trace needs"},
        OptionCase {"UnknownOption",
                    {"f", "--slow"},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "unknown option '--slow'"},
        OptionCase {"FastNeverOnHardware",
                    {"f", "--fast", "--port=hw"},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "only with the emulated keyboard"},
        OptionCase {"FastNeverOnHardwareFromEnvironment",
                    {"f", "--fast"},
                    "hw",
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "only with the emulated keyboard"},
        OptionCase {"ShowNeedsTheEmulator",
                    {"f", "--show", "--port", "hw"},
                    nullptr,
                    nullptr,
                    "",
                    false,
                    false,
                    {},
                    "--show"}),
    [](const auto &info) { return std::string(info.param.name); });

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
    EXPECT_EQ(cli::ProgressMeter::positionsDone(1), 1);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(78), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(79), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(80), 79);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(85), 84);
    const cli::ProgressMeter meter(stderr, std::vector<int>(84, 860), false, true);
    EXPECT_EQ(meter.line(42, 36.1), "[##########..........]  50%  42/84 positions  36 s left");
    EXPECT_EQ(meter.line(84, 0), "[####################] 100%  84/84 positions  0 s left");
}

// --- the program itself --------------------------------------------------------

class TempFolder
{
public:
    TempFolder()
    {
        std::random_device random;
        m_path = fs::temp_directory_path()
            / ("vextrel-cli-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string &name) const { return m_path / name; }

private:
    fs::path m_path;
};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Lines splitLines(const std::string &text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ProcessResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string &word)
{
    std::string text = "'";
    for (const char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Runs vextrel with args; environment is "VEXTREL_PORT=..." or empty.
ProcessResult vextrel(const Lines &args, const std::string &environment = {})
{
    TempFolder folder;
    std::string command = "env -u VEXTREL_PORT " + environment + " " + quoted(VEXTREL_EXE);
    for (const auto &arg : args)
        command += " " + quoted(arg);
    command += " >" + quoted((folder / "out").string()) + " 2>" + quoted((folder / "err").string());
    const int status = std::system(command.c_str());
    ProcessResult run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(folder / "out");
    run.err = readFile(folder / "err");
    return run;
}

// The tables the program works with: the table files beside it, then file.
KeyTables programTables(const fs::path &file)
{
    KeyTables tables;
    EXPECT_TRUE(LoadTables(tables, fs::path(VEXTREL_EXE).parent_path()));
    EXPECT_TRUE(ReadSettingsFile(tables, file));
    return tables;
}

// What a whole run over tables writes to its trace, made here with the link.
Lines expectedRunTrace(KeyTables tables)
{
    test::LinkHarness harness;
    EXPECT_TRUE(harness.link.ProgramAll(tables, {}));
    return harness.trace.lines;
}

const fs::path DefaultFile = fs::path(VEXTREL_DATA_DIR) / "default.txt";

TEST(CliProgram, FastRunPrintsTheTraceOfEveryPosition)
{
    const ProcessResult run
        = vextrel({"program", DefaultFile.string(), "--port", "sim", "--fast", "--trace", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines trace = splitLines(run.out);
    EXPECT_EQ(trace, expectedRunTrace(programTables(DefaultFile)));
    // Position by position: each frame carries the bytes its table entries describe.
    const KeyTables tables = programTables(DefaultFile);
    std::vector<std::uint8_t> expected;
    for (int step = 1; step <= RunPositions; ++step) {
        for (const auto byte : runStepBytes(tables, step))
            expected.push_back(byte);
        expected.push_back(0xF4);
    }
    TraceRecorder recorded;
    recorded.lines = trace;
    EXPECT_EQ(recorded.dataBytes(), expected);
    EXPECT_NE(run.err.find("84/84 positions"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Process ok!"), std::string::npos) << run.err;
}

TEST(CliProgram, StringKeyFromAFileAndShowingWhatTheKeyboardHolds)
{
    TempFolder folder;
    KeyTables tables;
    ASSERT_TRUE(LoadTables(tables, fs::path(VEXTREL_EXE).parent_path()));
    KeyDef &key = tables.KeyTable[1];
    key.IsString = true;
    key.Codes = {};
    key.Codes[1] = 55;
    key.Codes[2] = -1;
    key.Codes[3] = 43;
    key.Codes[4] = 106;
    const fs::path file = folder / "string.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, file));
    const fs::path traceFile = folder / "trace.txt";

    const ProcessResult run
        = vextrel({"program", file.string(), "--fast", "--show", "--trace", traceFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines trace = splitLines(readFile(traceFile));
    ASSERT_GE(trace.size(), 30u);
    Lines firstFrame(trace.begin() + 1, trace.begin() + 1 + 29);
    EXPECT_EQ(firstFrame,
              test::frameTrace(
                  0xB8, {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x1C, 0x99, 0x00}));
    EXPECT_NE(run.out.find("key  1 [18] string 12 1C 99 (Shift(L) a shift break)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("not programmed"), std::string::npos) << run.out;
}

TEST(CliProgram, UnreadableSettingsSendNothing)
{
    TempFolder folder;
    std::ofstream(folder / "bad.txt", std::ios::binary) << " 1 \r\nMaybe\r\n";
    const fs::path traceFile = folder / "trace.txt";
    const ProcessResult run = vextrel(
        {"program", (folder / "bad.txt").string(), "--fast", "--trace", traceFile.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind((folder / "bad.txt").string() + ":2: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(traceFile));
    EXPECT_EQ(run.err.find("Process ok!"), std::string::npos);
}

TEST(CliProgram, ExitStatuses)
{
    struct Case
    {
        Lines args;
        std::string environment;
        int exitCode;
        const char *message;
    };
    const std::vector<Case> cases {
        {{"program"}, "", 2, "usage: vextrel program"},
        {{"program", "a", "b"}, "", 2, "usage: vextrel program"},
        {{"program", DefaultFile.string(), "--port", "serial"}, "", 2, "unknown port"},
        {{"program", DefaultFile.string(), "--fast"}, "VEXTREL_PORT=xyz", 2, "VEXTREL_PORT"},
        {{"program", DefaultFile.string(), "--port=hw", "--fast"}, "", 2, "emulated keyboard"},
        {{"program", "/no/such/file.txt", "--fast"}, "", 1, "/no/such/file.txt"},
        {{"program", DefaultFile.string(), "--fast", "--trace", "/no/such/dir/t"},
         "",
         1,
         "cannot write the trace"},
        {{"delay"}, "", 2, "usage: vextrel delay"},
        {{"delay", "256", "--fast"}, "", 1, "0 to 255"},
        {{"delay", "-1", "--fast"}, "", 1, "0 to 255"},
        {{"delay", "1e2", "--fast"}, "", 1, "0 to 255"},
        {{"delay", "5", "--fast"}, "VEXTREL_PORT=sim", 0, "Set OK!"},
    };
    for (const auto &c : cases) {
        const ProcessResult run = vextrel(c.args, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
    }
}

TEST(CliDelay, SendsTheKeyDelayCommand)
{
    const ProcessResult run = vextrel({"delay", "1", "--fast", "--trace", "-", "--show"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Lines expected = test::frameTrace(0xB8, {0xEA, 0x81, 0xE8, 0x01, 0x00});
    const Lines out = splitLines(run.out);
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_NE(run.out.find("key delay: 1\n"), std::string::npos);
}

TEST(CliProgram, TraceIsNeverWrittenOverTheSettingsFile)
{
    TempFolder folder;
    const fs::path file = folder / "settings.txt";
    fs::copy_file(DefaultFile, file);
    fs::create_symlink("settings.txt", folder / "link.txt");
    fs::create_hard_link(file, folder / "hard.txt");
    const std::string original = readFile(file);
    for (const fs::path &trace :
         {file, folder / "link.txt", folder / "hard.txt", folder / "." / "settings.txt"}) {
        const ProcessResult run
            = vextrel({"program", file.string(), "--fast", "--trace", trace.string()});
        EXPECT_EQ(run.exitCode, 1) << trace;
        EXPECT_NE(run.err.find("is the settings file " + file.string() + " itself"),
                  std::string::npos)
            << run.err;
        // Refused before the keyboard was even opened: that one line is all.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readFile(file), original) << trace;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
}

} // namespace
} // namespace vextrel
