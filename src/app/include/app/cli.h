#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vextrel::cli {

// Exit statuses of the command line.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUserError = 1; // bad file, bad value, hardware refused
inline constexpr int ExitUsage = 2;

// The folder that holds the program and its table files.
std::filesystem::path programDirectory();

// True, with a message on standard error, when writing the output (named
// by what: "report", "trace") would overwrite the input file itself, under
// whatever name. "-" (standard output) and "" (no output) never do.
bool outputOverwritesInput(const std::string &input, const std::string &output, const char *what);

// args exclude the program name and the subcommand.
int runCheck(const std::vector<std::string> &args);
int runReport(const std::vector<std::string> &args);
int runProgram(const std::vector<std::string> &args);
int runDelay(const std::vector<std::string> &args);

} // namespace vextrel::cli
