#pragma once

#include "core/tables.h"
#include "testsupport/files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vextrel::test {

using Lines = std::vector<std::string>;

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// What one run of the command line gave.
struct CliRun
{
    int status = -1; // the exit status; -1 when a signal ended the program
    std::string out;
    std::string err;
};

// Runs the command line in this process over the shipped table files, its
// output and messages captured. VEXTREL_PORT reads as portVariable (never
// the test's own environment, so no test can send to real hardware), and
// the run obeys stop requests of its own.
CliRun runCli(const Lines &args, const char *portVariable = nullptr);

// The shipped settings file, and the trace of a whole run of it as the
// emulated keyboard records it (a recording, kept with the tests).
std::filesystem::path defaultSettings();
// The shipped table files, loaded (a failure to load fails the test).
KeyTables shippedTables();
const Lines &defaultRunTrace();

// The program started as a process without a shell: its standard error goes
// to a file, its standard output to a file or to a pipe the test reads.
// VEXTREL_PORT is left out of its environment (or set to portVariable), and
// SIGINT, SIGTERM, SIGHUP and SIGPIPE start at their default dispositions
// whatever the test runner inherited.
class Child
{
public:
    struct Options
    {
        std::filesystem::path err = {}; // required
        std::filesystem::path out = {}; // empty: a pipe, read with readUntil()
        std::filesystem::path workingDir = {}; // empty: the test's own
        const char *portVariable = nullptr;
        // "NAME=value" sets a variable, a bare "NAME" removes it.
        Lines environment = {};
    };

    Child(const Lines &args, const Options &options);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void signal(int signalNumber);
    // Reads the piped standard output until a line equal to line has come.
    bool readUntil(const std::string &line);
    void closeOutput();
    // The exit status, or -1 when a signal ended the program.
    int wait();

private:
    int m_pid = -1;
    int m_out = -1;
};

// Runs the program to its end as a process (see Child), in workingDir when
// one is given, with the changes of environment (see Child::Options), and
// gives what it wrote.
CliRun runProcess(const Lines &args, const std::filesystem::path &workingDir = {},
                  const Lines &environment = {});

// Waits until the file holds text; false if the program did not get there.
// The limit only keeps a broken program from hanging the test.
bool waitForText(const std::filesystem::path &file, const std::string &text);

} // namespace vextrel::test
