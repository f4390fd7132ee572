/*
 * Gives the tests two ways to run the program. runCli calls cli::run inside the test's own process
 * and captures its output and error in memory streams. Child starts the built executable with
 * posix_spawn, giving it a controlled environment, controlled signal dispositions and redirected
 * output. runProcess wraps Child to collect a whole run through two files. A Child must be waited
 * on or destroyed; its destructor kills and reaps a process still running.
 */
#include "clitest.h"

#include "app/cli.h"
#include "link/cancellation.h"
#include "testsupport/shippedtables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vextrel::test {

namespace {

// An in-memory stream whose bytes can be taken once it is closed.
class CapturedStream
{
public:
    // open_memstream keeps m_buffer and m_size up to date only after a flush or close, which is
    // why take() closes before reading them.
    CapturedStream() { m_file = open_memstream(&m_buffer, &m_size); }
    ~CapturedStream()
    {
        close();
        // The buffer belongs to this object once the stream is closed, so it is freed here whether
        // or not take() copied it.
        std::free(m_buffer);
    }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::FILE *file() const { return m_file; }
    std::string take()
    {
        // Closing first makes m_buffer and m_size hold every byte written. A second take() returns
        // the same bytes, because close() then does nothing.
        close();
        return std::string(m_buffer, m_size);
    }

private:
    void close()
    {
        // Guarded, and reset below, so the destructor after take() does not close the stream
        // twice.
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE *m_file = nullptr;
};

} // namespace

CliRun runCli(const Lines &args, const char *portVariable)
{
    CapturedStream out;
    CapturedStream err;
    Cancellation cancel;
    cli::Context context;
    context.out = out.file();
    context.err = err.file();
    context.dataDir = VEXTREL_DATA_DIR;
    context.portVariable = portVariable;
    context.cancel = &cancel;
    CliRun run;
    // The streams are taken only after cli::run has returned, because take() closes the FILE
    // pointers handed to the context.
    run.status = cli::run(args, context);
    run.out = out.take();
    run.err = err.take();
    return run;
}

std::filesystem::path defaultSettings()
{
    return std::filesystem::path(VEXTREL_DATA_DIR) / "default.txt";
}

KeyTables shippedTables()
{
    const auto loaded = loadShippedTables();
    EXPECT_TRUE(loaded->status) << loaded->status.describe();
    return loaded->tables;
}

const Lines &defaultRunTrace()
{
    // Read once, on the first call; later calls share the same lines.
    static const Lines trace = splitLines(readAll(VEXTREL_APP_TEST_DATA "/default-run.trace"));
    return trace;
}

Child::Child(const Lines &args, const Options &options)
{
    // argv[0] is the executable's own path. The char pointers taken from words stay valid because
    // words is not changed after this.
    std::vector<std::string> words {VEXTREL_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string port;
    std::vector<char *> envp;
    // The names options.environment sets or removes.
    auto overridden = [&options](const char *entry) {
        // A change is matched by its name up to '=', so "NAME=value" and a bare "NAME" both drop
        // an inherited NAME. The check for '=' right after the name keeps "DISPLAY" from also
        // dropping "DISPLAY_X".
        for (const std::string &change : options.environment) {
            const std::string name = change.substr(0, change.find('='));
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
                return true;
        }
        return false;
    };
    // An inherited VEXTREL_PORT is always dropped, so only options.portVariable can set it.
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "VEXTREL_PORT=", 13) != 0 && !overridden(*entry))
            envp.push_back(*entry);
    }
    // Copied so that the data() pointers stay valid until the spawn. Entries without '=' only
    // remove a variable and are not added.
    std::vector<std::string> changes = options.environment;
    for (std::string &change : changes) {
        if (change.find('=') != std::string::npos)
            envp.push_back(change.data());
    }
    if (options.portVariable) {
        port = std::string("VEXTREL_PORT=") + options.portVariable;
        envp.push_back(port.data());
    }
    envp.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!options.out.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        // O_CLOEXEC closes both original pipe ends at exec. The copy made on descriptor 1 does not
        // carry the flag, so the child keeps only its standard output.
        EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signalNumber);
    sigset_t none;
    sigemptyset(&none);
    // The four signals start at their default handling and nothing is blocked, even if the test
    // runner ignores or blocks them.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, VEXTREL_EXE, &actions, &attributes, argv.data(), envp.data()), 0);
    m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent closes its write end so that reading the pipe reaches end of file once the
    // child's output closes.
    if (options.out.empty()) {
        close(pipeEnds[1]);
        m_out = pipeEnds[0];
    }
}

Child::~Child()
{
    closeOutput();
    // After wait() m_pid is -1 and this is skipped; otherwise the child is killed and reaped.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

void Child::signal(int signalNumber)
{
    ASSERT_EQ(kill(m_pid, signalNumber), 0);
}

bool Child::readUntil(const std::string &line)
{
    std::string text;
    char c = 0;
    // Reads one byte at a time so nothing past the wanted line is consumed and lost to a later
    // call. It returns false at end of file or on a read error, and an unfinished last line never
    // matches.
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

void Child::closeOutput()
{
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
}

int Child::wait()
{
    int status = 0;
    EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
    m_pid = -1;
    // For example, exit(2) gives 2, while a process ended by SIGKILL gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliRun runProcess(const Lines &args, const std::filesystem::path &workingDir,
                  const Lines &environment)
{
    TempDir folder;
    Child::Options options;
    options.err = folder / "err";
    options.out = folder / "out";
    options.workingDir = workingDir;
    options.environment = environment;
    Child child(args, options);
    CliRun run;
    run.status = child.wait();
    run.out = readAll(folder / "out");
    run.err = readAll(folder / "err");
    return run;
}

bool waitForText(const std::filesystem::path &file, const std::string &text)
{
    // Polls every 2 ms and reads the whole file again each time.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (readAll(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace vextrel::test
