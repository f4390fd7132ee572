#include "app/cli.h"

#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "core/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vextrel::cli {

namespace {

bool loadProgramTables(KeyTables &tables)
{
    const Status status = LoadTables(tables, programDirectory());
    if (!status) {
        std::fprintf(stderr, "vextrel: %s\n", status.describe().c_str());
        return false;
    }
    return true;
}

bool readSettings(KeyTables &tables, const std::string &file)
{
    const Status status = ReadSettingsFile(tables, file);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.describe().c_str());
        return false;
    }
    return true;
}

// The report on standard output ("-"), as the trace can be.
bool writeToStandardOutput(const std::string &text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return true;
    std::fprintf(stderr, "vextrel: cannot write the report to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

} // namespace

bool outputOverwritesInput(const std::string &input, const std::string &output, const char *what)
{
    if (output.empty() || output == "-" || !isSameFile(input, output))
        return false;
    std::fprintf(stderr,
                 "vextrel: %s is the settings file %s itself; the %s would overwrite it, "
                 "choose another file\n",
                 output.c_str(), input.c_str(), what);
    return true;
}

int runCheck(const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        std::fputs("usage: vextrel check FILE\n", stderr);
        return ExitUsage;
    }
    KeyTables tables;
    if (!loadProgramTables(tables))
        return ExitUserError;
    const std::string &file = args[0];
    if (!readSettings(tables, file))
        return ExitUserError;
    const auto warnings = checkIndices(tables);
    for (const auto &warning : warnings)
        std::fprintf(stderr, "%s:%d: warning: %s\n", file.c_str(), warning.line,
                     warning.message.c_str());
    std::printf("%s: ok, %d keys and %d key-lock positions", file.c_str(), KeyCount, LockCount);
    if (!warnings.empty())
        std::printf(", %zu warning%s", warnings.size(), warnings.size() == 1 ? "" : "s");
    std::printf("\n");
    return ExitOk;
}

int runReport(const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        std::fputs("usage: vextrel report FILE OUT|-\n", stderr);
        return ExitUsage;
    }
    if (outputOverwritesInput(args[0], args[1], "report"))
        return ExitUserError;
    KeyTables tables;
    if (!loadProgramTables(tables) || !readSettings(tables, args[0]))
        return ExitUserError;
    if (args[1] == "-")
        return writeToStandardOutput(formatSettingsReport(tables)) ? ExitOk : ExitUserError;
    const Status status = WriteSettingsReport(tables, args[1]);
    if (!status) {
        std::fprintf(stderr, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace vextrel::cli
