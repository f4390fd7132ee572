#pragma once

#include "core/exitstatus.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

class Cancellation;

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
// all, or options only (Qt's own, or --port) other than --help and -h.
bool opensMainWindow(const std::vector<std::string> &args);

// Runs the command args name (check, report, program, delay, legend, help)
// and gives its exit status; anything else is a usage error.
int run(const std::vector<std::string> &args, const Context &context);

// The commands; args exclude the program name and the subcommand.
int runCheck(const std::vector<std::string> &args, const Context &context);
int runReport(const std::vector<std::string> &args, const Context &context);
int runProgram(const std::vector<std::string> &args, const Context &context);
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

// "usage: " and the synopsis of command ("check", "program", ...), with a
// line end.
std::string commandUsage(std::string_view command);

} // namespace cli
} // namespace vextrel
