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

// args exclude the program name and the subcommand.
int runCheck(const std::vector<std::string> &args);
int runReport(const std::vector<std::string> &args);
int runProgram(const std::vector<std::string> &args);
int runDelay(const std::vector<std::string> &args);

} // namespace vextrel::cli
