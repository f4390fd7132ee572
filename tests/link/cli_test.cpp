// The program and delay commands, run as a user would run them. Every run
// uses the emulated keyboard; VEXTREL_PORT is cleared so that a developer's
// environment can never send a test's bytes to real hardware.
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/keyboardlink.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Tests the vextrel command line at two levels: option parsing, number parsing and the progress
// line are called in-process, while whole runs start the built executable and inspect its exit
// status, standard output, standard error and trace file. Shell runs go through vextrel(), which
// captures both streams in a temporary folder. Signal tests use Child, which spawns the program
// directly so the test can send signals and close its output pipe. Expected traces are not stored;
// they are rebuilt in-process from the same tables with the link's test harness, and
// defaultRunTrace() caches the shipped file's trace for every signal test.
extern char **environ;

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// --- options ---------------------------------------------------------------

struct OptionCase
{
    // Only names the case: PrintTo and the instantiation's name generator both use it, so it must
    // be unique and a valid test-name identifier.
    const char *name;
    Lines args;
    const char *environment; // VEXTREL_PORT, or null
    const char *port; // expected, or null when the line is refused
    // Expected trace destination; an empty string means no trace was asked for.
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

// A null expected port marks a refused command line, and then only the error text is checked; the
// other expected fields are ignored.
TEST_P(LinkOptionsTest, ReadsTheCommandLine)
{
    const OptionCase &c = GetParam();
    std::string error;
    const auto options = cli::parseLinkOptions(c.args, c.environment, error);
    if (!c.port) {
        ASSERT_FALSE(options);
        // A substring match, so a case only pins the part of the message that identifies the
        // fault.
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

// Among the cases: "-5" must stay an operand rather than being read as an option, an empty
// VEXTREL_PORT counts as unset so the default "sim" applies, and --fast or --show are refused
// whether the hardware port comes from an option or from the environment.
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

// Bounds are inclusive and leading zeros are accepted ("007" gives 7), but signs, surrounding
// spaces, fractions, hex, words and a value far beyond any integer range are all refused instead
// of being trimmed or wrapped.
TEST(ParseDecimal, AcceptsOnlyPlainNumbersInRange)
{
    EXPECT_EQ(cli::parseDecimal("0", 0, 255), 0);
    EXPECT_EQ(cli::parseDecimal("255", 0, 255), 255);
    EXPECT_EQ(cli::parseDecimal("007", 0, 255), 7);
    for (const char *bad :
         {"", "256", "-1", "+1", " 1", "1 ", "1.0", "0x10", "ten", "99999999999999999999"})
        EXPECT_FALSE(cli::parseDecimal(bad, 0, 255)) << bad;
}

// positionsDone returns its argument up to 78 and one less from 79 on: 79 gives 78, 80 gives 79
// and 85 gives 84.
TEST(ProgressMeter, CountsPositionsAndDrawsTheBar)
{
    EXPECT_EQ(cli::ProgressMeter::positionsDone(1), 1);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(78), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(79), 78);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(80), 79);
    EXPECT_EQ(cli::ProgressMeter::positionsDone(85), 84);
    // With 84 positions, line(42, 36.1) is half done, so the 20-character bar has 10 '#', the
    // percentage is 50 and 36.1 seconds is printed as 36.
    const cli::ProgressMeter meter(stderr, std::vector<int>(84, 860), false, true);
    EXPECT_EQ(meter.line(42, 36.1), "[##########..........]  50%  42/84 positions  36 s left");
    EXPECT_EQ(meter.line(84, 0), "[####################] 100%  84/84 positions  0 s left");
}

// --- the program itself --------------------------------------------------------

class TempFolder
{
public:
    // Two random_device draws in the name keep concurrently running tests from sharing a folder.
    TempFolder()
    {
        std::random_device random;
        m_path = fs::temp_directory_path()
            / ("vextrel-cli-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_path);
    }
    // The error_code overload keeps removal failures from throwing out of the destructor.
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string &name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, which the
// exit-status tests rely on when a stream stayed empty.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on '\n' only, so a final newline adds no empty line and any '\r' stays in the line.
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
    // Stays -1 when the shell did not exit normally, for instance when a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Single-quotes a word for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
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
    // A fresh folder per run holds the captured streams; it is removed when this function returns,
    // after both files are read.
    TempFolder folder;
    // env -u drops any inherited VEXTREL_PORT; environment is inserted unquoted, so it must be one
    // shell word such as VEXTREL_PORT=sim.
    std::string command = "env -u VEXTREL_PORT " + environment + " " + quoted(VEXTREL_EXE);
    for (const auto &arg : args)
        command += " " + quoted(arg);
    command += " >" + quoted((folder / "out").string()) + " 2>" + quoted((folder / "err").string());
    const int status = std::system(command.c_str());
    ProcessResult run;
    // Any ending other than a normal exit, such as death by a signal, is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(folder / "out");
    run.err = readFile(folder / "err");
    return run;
}

// The tables the program works with: the table files beside it, then file.
KeyTables programTables(const fs::path &file)
{
    // The table files beside the executable are loaded first and the settings file is read over
    // them, matching what the program itself works with; EXPECT lets a failure be recorded while
    // the tables are still returned.
    KeyTables tables;
    EXPECT_TRUE(LoadTables(tables, fs::path(VEXTREL_EXE).parent_path()));
    EXPECT_TRUE(ReadSettingsFile(tables, file));
    return tables;
}

// What a whole run over tables writes to its trace, made here with the link.
Lines expectedRunTrace(KeyTables tables)
{
    // Runs the same tables through the link in-process, so the test's expectation comes from the
    // library, not from stored text.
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
    // Per run position, the bytes runStepBytes gives for that step followed by 0xF4, which is the
    // shape dataBytes extracts from each frame of the trace.
    std::vector<std::uint8_t> expected;
    for (int step = 1; step <= RunPositions; ++step) {
        for (const auto byte : runStepBytes(tables, step))
            expected.push_back(byte);
        expected.push_back(0xF4);
    }
    // Reuses the recorder only to pull the data bytes out of the captured trace lines.
    TraceRecorder recorded;
    recorded.lines = trace;
    EXPECT_EQ(recorded.dataBytes(), expected);
    // The progress meter writes to standard error and must reach the full 84 positions.
    EXPECT_NE(run.err.find("84/84 positions"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Process ok!"), std::string::npos) << run.err;
}

TEST(CliProgram, StringKeyFromAFileAndShowingWhatTheKeyboardHolds)
{
    TempFolder folder;
    KeyTables tables;
    ASSERT_TRUE(LoadTables(tables, fs::path(VEXTREL_EXE).parent_path()));
    // Key 1 becomes a string key whose codes are set here, with -1 at index 2, then written out
    // through the settings file format the program reads.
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

    // No --port is given, so the default emulated port applies.
    const ProcessResult run
        = vextrel({"program", file.string(), "--fast", "--show", "--trace", traceFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines trace = splitLines(readFile(traceFile));
    // One line before the first frame plus the frame's 29 lines.
    ASSERT_GE(trace.size(), 30u);
    Lines firstFrame(trace.begin() + 1, trace.begin() + 1 + 29);
    EXPECT_EQ(firstFrame,
              test::frameTrace(
                  0xB8, {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x1C, 0x99, 0x00}));
    EXPECT_NE(run.out.find("key  1 [18] string 12 1C 99 (Shift(L) a shift break)"),
              std::string::npos)
        << run.out;
    // The --show listing must report no position as unprogrammed.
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
    // rfind from position 0 checks that the message begins with "path:2: ", naming the bad line.
    EXPECT_EQ(run.err.rfind((folder / "bad.txt").string() + ":2: ", 0), 0u) << run.err;
    // No trace file means the settings were rejected before anything was opened or sent.
    EXPECT_FALSE(fs::exists(traceFile));
    EXPECT_EQ(run.err.find("Process ok!"), std::string::npos);
}

// Usage and option errors exit with 2; a missing settings file, an unwritable trace and an
// out-of-range delay exit with 1; a good run exits with 0.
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
        // The command word identifies the failing case in the output.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failing run writes nothing on standard output.
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
    }
}

TEST(CliDelay, SendsTheKeyDelayCommand)
{
    // Key delay 1 with the trace on standard output; the --show text follows the frame there.
    const ProcessResult run = vextrel({"delay", "1", "--fast", "--trace", "-", "--show"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Lines expected = test::frameTrace(0xB8, {0xEA, 0x81, 0xE8, 0x01, 0x00});
    const Lines out = splitLines(run.out);
    ASSERT_GE(out.size(), expected.size());
    // Only the frame prefix is compared, since the --show report comes after it.
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_NE(run.out.find("key delay: 1\n"), std::string::npos);
}

TEST(CliProgram, TraceIsNeverWrittenOverTheSettingsFile)
{
    TempFolder folder;
    // The trace target is tried as the file itself, a relative symlink, a hard link and a path
    // with a "." component; each must be recognised as the same file.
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
    // The symlink must not have been replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
}

// --- interrupting the program ------------------------------------------------

// vextrel started without a shell: stderr to a file, stdout to a file or to a
// pipe the test reads. VEXTREL_PORT is left out of its environment, and the
// signals under test start at their default dispositions whatever the test
// runner inherited.
class Child
{
public:
    // argv points into words, which stays alive until posix_spawn returns.
    Child(const Lines &args, const fs::path &err, const fs::path *out)
    {
        std::vector<std::string> words {VEXTREL_EXE};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        // Copies the environment except VEXTREL_PORT; 13 is the length of "VEXTREL_PORT=".
        for (char **entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, "VEXTREL_PORT=", 13) != 0)
                envp.push_back(*entry);
        }
        envp.push_back(nullptr);

        int pipeEnds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard error always goes to a truncated file readable only by its owner.
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (out) {
            posix_spawn_file_actions_addopen(&actions, 1, out->c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {
            // O_CLOEXEC keeps the child from inheriting the read end, so closing the test's copy
            // leaves no reader at all; dup2 onto descriptor 1 gives the child a write end that
            // survives exec.
            EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // SIGPIPE is reset too, so a broken pipe tests the program's own handling rather than
        // whatever disposition the runner passed down.
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&defaults, signalNumber);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // An empty mask lets every test signal be delivered.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        EXPECT_EQ(posix_spawn(&m_pid, VEXTREL_EXE, &actions, &attributes, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // Closing the parent's write end lets read see end of file once the child exits, so
        // readUntil then returns false instead of blocking.
        if (!out) {
            close(pipeEnds[1]);
            m_out = pipeEnds[0];
        }
    }
    // A child not yet waited for is killed and reaped, so a failed assertion leaves no process
    // behind.
    ~Child()
    {
        closeOutput();
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void signal(int signalNumber) { ASSERT_EQ(kill(m_pid, signalNumber), 0); }

    // Reads the piped standard output until a line equal to line has come.
    bool readUntil(const std::string &line)
    {
        // Reads one byte at a time so nothing past the wanted line is consumed; a final line
        // without a newline never matches, and end of file or a read error returns false.
        std::string text;
        char c = 0;
        while (read(m_out, &c, 1) == 1) {
            if (c != '\n') {
                text += c;
            } else if (text == line) {
                return true;
            } else {
                text.clear();
            }
        }
        return false;
    }
    // Safe to call more than once because the descriptor is reset to -1.
    void closeOutput()
    {
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
    }

    // Exit status, or -1 when a signal ended the program.
    int wait()
    {
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// Waits until the file holds text; false if the program did not get there.
// The limit only keeps a broken program from hanging the test.
bool waitForText(const fs::path &file, const std::string &text)
{
    // Re-reads the whole file every 2 ms until the text appears.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (readFile(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The trace of a whole run of the shipped settings, nobody interrupting it.
const Lines &defaultRunTrace()
{
    // Built once on first use and then shared by every signal test.
    static const Lines trace = expectedRunTrace(programTables(DefaultFile));
    return trace;
}

// The first n lines of the run's trace.
Lines runPrefix(std::size_t n)
{
    // n must not exceed the trace's length.
    return Lines(defaultRunTrace().begin(), defaultRunTrace().begin() + static_cast<long>(n));
}

// One past the mask restore that ends the run's first sequence.
std::size_t endOfFirstSequence()
{
    // The first "out 60 F4" and the two lines after it end the first sequence; if it is found at
    // index 100, the result is 103.
    const Lines &trace = defaultRunTrace();
    const auto enable = std::find(trace.begin(), trace.end(), "out 60 F4");
    return static_cast<std::size_t>(enable - trace.begin()) + 3;
}

class CliSignalTest : public ::testing::TestWithParam<int>
{
};

// No --fast here, so the run is paced and a signal can land while the first sequence is still
// being sent.
TEST_P(CliSignalTest, FinishesTheSequenceUnderWayThenStops)
{
    // A real paced run; the signal comes once the first sequence has begun.
    const int signalNumber = GetParam();
    const std::string name = SignalRequests::name(signalNumber);
    TempFolder folder;
    const fs::path trace = folder / "trace.txt";
    // Standard output and the --trace argument both point at the trace path.
    Child child({"program", DefaultFile.string(), "--trace", trace.string()}, folder / "err",
                &trace);
    // This line in the trace shows the first sequence has started.
    ASSERT_TRUE(waitForText(trace, "out 21 BA"));
    child.signal(signalNumber);
    // The program must end with status 1 rather than being killed by the signal.
    EXPECT_EQ(child.wait(), 1);

    const std::string err = readFile(folder / "err");
    EXPECT_NE(err.find("vextrel: " + name + ": finishing the sequence under way with its pacing"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("vextrel: interrupted by " + name
                       + "; the run stopped after key 1: key 1 was programmed; keys 2 to 78 and "
                         "key-lock positions 1 to 6 were not."),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Process ok!"), std::string::npos);
    // Byte for byte the uninterrupted run, up to the end of key 1's sequence.
    EXPECT_EQ(splitLines(readFile(trace)), runPrefix(endOfFirstSequence()));
}

// name returns text such as "SIGINT"; skipping three characters gives test names like INT.
INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) { return SignalRequests::name(info.param) + 3; });

TEST(CliSignal, SecondInterruptStopsAtOnceWithTheClosingByte)
{
    TempFolder folder;
    const fs::path trace = folder / "trace.txt";
    const fs::path err = folder / "err";
    Child child({"program", DefaultFile.string(), "--trace", trace.string()}, err, &trace);
    ASSERT_TRUE(waitForText(trace, "out 21 BA"));
    child.signal(SIGINT);
    // The second only once the first has been seen, or the two could merge.
    ASSERT_TRUE(waitForText(err, "interrupt again to stop at once"));
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(), 1);

    const std::string message = readFile(err);
    EXPECT_NE(message.find("vextrel: SIGINT, a second request: stopping at once"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("the run stopped at once inside key 1, after "), std::string::npos)
        << message;
    EXPECT_NE(message.find(HalfSentRunAdvice), std::string::npos) << message;

    // Part of key 1, each byte with its wait, then only 0xF4 and the mask.
    const Lines lines = splitLines(readFile(trace));
    ASSERT_GT(lines.size(), 6u);
    // After an immediate stop the trace ends with exactly these three lines.
    const Lines tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (Lines {"out 60 F4", "in 21 BA", "out 21 B8"}));
    const std::size_t sent = lines.size() - 3;
    // The run stopped before the point where key 1's full sequence would have ended.
    EXPECT_LT(sent, endOfFirstSequence() - 3);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(sent)), runPrefix(sent));
    // The last line before the closing lines is a wait, so the stop came between bytes, never
    // partway through one.
    EXPECT_EQ(lines[sent - 1], "wait 100");
}

TEST(CliSignal, TraceReaderGoingAwayStopsTheRunWithAMessage)
{
    // vextrel program ... --trace - | head: the reader leaves after a few lines.
    TempFolder folder;
    Child child({"program", DefaultFile.string(), "--trace", "-"}, folder / "err", nullptr);
    // Reads until the first sequence shows in the trace, then acts as a reader that quits, like
    // head.
    ASSERT_TRUE(child.readUntil("out 21 BA"));
    // With the only read end closed, the program's next trace write fails with a broken pipe.
    child.closeOutput();
    EXPECT_EQ(child.wait(), 1); // not ended by SIGPIPE

    const std::string err = readFile(folder / "err");
    EXPECT_NE(err.find("vextrel: the trace could not be written to standard output (Broken pipe); "
                       "the run stopped after key 1: key 1 was programmed;"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Process ok!"), std::string::npos);
}

TEST(CliProgram, FailsWhenTheKeyboardWouldMisreadAPosition)
{
    // Key 5 a string whose second code has no table entry: it goes out as
    // 0x00, which ends the string there, and the rest is misread.
    TempFolder folder;
    KeyTables tables;
    ASSERT_TRUE(LoadTables(tables, fs::path(VEXTREL_EXE).parent_path()));
    // The test needs table entry 150 to be empty; otherwise the second code would be sent
    // normally.
    ASSERT_TRUE(tables.MakeCodeKeyTable[150].empty());
    KeyDef &key = tables.KeyTable[5];
    key.IsString = true;
    key.Codes = {};
    key.Codes[1] = 43;
    key.Codes[2] = 150;
    key.Codes[3] = 55;
    const fs::path file = folder / "empty-entry.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, file));

    // Runs on the default emulated port, so the misread is found without hardware.
    const ProcessResult run = vextrel({"program", file.string(), "--fast"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("vextrel: key 5: the keyboard would misread its bytes (byte "),
              std::string::npos)
        << run.err;
    // The message must say that positions before key 5 were programmed and key 5 was misread.
    EXPECT_NE(run.err.find("Keys 1 to 4 were programmed, key 5 misread"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Process ok!"), std::string::npos);
}

} // namespace
} // namespace vextrel
