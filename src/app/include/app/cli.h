#pragma once

#include "core/exitstatus.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

class Cancellation;
struct SettingsWarning;

namespace cli {

// What --help prints: every way of starting the program, one per entry. The
// README and the docs list the same.
std::string usageText();

// Where a command writes, where it finds the table files and what it obeys.
// The program runs its commands in the process's own context; tests run them
// in one of their own.
struct Context
{
    std::FILE *out = stdout; // the report or the trace on "-", --show
    std::FILE *err = stderr; // messages and progress
    // The folder of the table files and default.txt; empty: the one
    // findDataFolder() finds (VEXTREL_DATA_DIR, beside the program, or the
    // installed ../share/vextrel).
    std::filesystem::path dataDir;
    const char *portVariable = nullptr; // VEXTREL_PORT, null when not set
    Cancellation *cancel = nullptr; // the stop requests the keyboard commands obey
};

// Standard output and error, the data folder looked up when a command needs
// it, VEXTREL_PORT, and processCancellation(), which signals raise.
Context processContext();

// True when args (without the program name) open the main window: none at
// all, a first word that is an option other than --help, -h and --version,
// or a first word that is a settings file for the window (windowFile()).
// windowOptions() then reads (and may refuse) them.
bool opensMainWindow(const std::vector<std::string> &args);

// True when word, an operand that is not a command, is a settings file the
// window is to read: a name with a '/' in it (a file manager's "Open with"
// and the desktop entry's %f give full paths), or that of an existing file.
// Other words stay unknown commands, so a mistyped command is still said to
// be one; a file called like a command is given as ./check.
bool windowFile(const std::string &word);

// "vextrel 1.2" and a line end: what --version prints.
std::string versionText();

// What the main window's command line chose.
struct WindowOptions
{
    std::string port; // as windowPort() gives it
    std::string trace; // empty: none; "-": standard output
    bool ackCheck = true; // false with --no-ack-check
    std::string file; // the settings file to read at start; empty: none
};

// Reads the main window's command line: --port NAME and --trace OUT (each
// also as --name=value), --no-ack-check, and the options Qt itself takes (-platform NAME,
// -display NAME, -style NAME, -reverse, ...; with one dash or two), and one
// settings FILE (see windowFile()). Any other word is a usage error: gives
// nothing and sets error ("unknown option '-v'"). Decided before any Qt
// object exists.
std::optional<WindowOptions> windowOptions(const std::vector<std::string> &args,
                                           const char *portFromEnvironment, std::string &error);

// Runs the command args name (check, report, program, diff, delay, legend,
// release, help)
// and gives its exit status; anything else is a usage error.
int run(const std::vector<std::string> &args, const Context &context);

// The commands; args exclude the program name and the subcommand.
int runCheck(const std::vector<std::string> &args, const Context &context);
int runReport(const std::vector<std::string> &args, const Context &context);
int runProgram(const std::vector<std::string> &args, const Context &context);
// Lists the positions whose bytes differ between two settings files; exit
// status as diff(1): ExitSame, ExitDiffer, ExitDiffTrouble.
int runDiff(const std::vector<std::string> &args, const Context &context);
int runDelay(const std::vector<std::string> &args, const Context &context);
// Draws the legend sheet; a build without Qt says it has none.
int runLegend(const std::vector<std::string> &args, const Context &context);
// Gives a PS/2 keyboard port that a killed run left with serio_raw back to
// the system's keyboard driver.
int runRelease(const std::vector<std::string> &args, const Context &context);

// True, with a message on context.err, when writing the output (named by
// what: "report", "trace") would overwrite the input file itself, under
// whatever name. "-" (standard output) and "" (no output) never do.
bool outputOverwritesInput(const std::string &input, const std::string &output, const char *what,
                           const Context &context);

// Writes text to context.out and flushes it. False, with a message naming
// what ("the report", "the usage") and the reason on context.err, when it
// cannot be written (a full device, a closed pipe).
bool writeStandardOutput(const std::string &text, const char *what, const Context &context);

// "FILE:LINE: warning: message" on context.err for each of check's warnings.
void printWarnings(const std::string &file, const std::vector<SettingsWarning> &warnings,
                   const Context &context);

// "usage: " and the synopsis of command ("check", "program", ...), with a
// line end.
std::string commandUsage(std::string_view command);

} // namespace cli
} // namespace vextrel
