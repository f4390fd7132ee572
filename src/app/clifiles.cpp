#include "app/cli.h"
#include "clitables.h"

#include "core/datafolder.h"
#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "core/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vextrel::cli {

namespace {

// The report on standard output ("-"), as the trace can be.
bool writeToStandardOutput(const std::string &text, const Context &context)
{
    if (std::fwrite(text.data(), 1, text.size(), context.out) == text.size()
        && std::fflush(context.out) == 0)
        return true;
    std::fprintf(context.err, "vextrel: cannot write the report to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

} // namespace

bool loadProgramTables(KeyTables &tables, const Context &context)
{
    const Status status = context.dataDir.empty() ? loadDataFolderTables(tables)
                                                  : LoadTables(tables, context.dataDir);
    if (!status) {
        std::fprintf(context.err, "vextrel: %s\n", status.describe().c_str());
        return false;
    }
    return true;
}

bool readSettings(KeyTables &tables, const std::string &file, const Context &context)
{
    const Status status = ReadSettingsFile(tables, file);
    if (!status) {
        std::fprintf(context.err, "%s\n", status.describe().c_str());
        return false;
    }
    return true;
}

bool outputOverwritesInput(const std::string &input, const std::string &output, const char *what,
                           const Context &context)
{
    if (output.empty() || output == "-" || !isSameFile(input, output))
        return false;
    std::fprintf(context.err,
                 "vextrel: %s is the settings file %s itself; the %s would overwrite it, "
                 "choose another file\n",
                 output.c_str(), input.c_str(), what);
    return true;
}

int runCheck(const std::vector<std::string> &args, const Context &context)
{
    if (args.size() != 1) {
        std::fputs(commandUsage("check").c_str(), context.err);
        return ExitUsage;
    }
    KeyTables tables;
    if (!loadProgramTables(tables, context))
        return ExitUserError;
    const std::string &file = args[0];
    if (!readSettings(tables, file, context))
        return ExitUserError;
    const auto warnings = checkIndices(tables);
    for (const auto &warning : warnings)
        std::fprintf(context.err, "%s:%d: warning: %s\n", file.c_str(), warning.line,
                     warning.message.c_str());
    std::fprintf(context.out, "%s: ok, %d keys and %d key-lock positions", file.c_str(), KeyCount,
                 LockCount);
    if (!warnings.empty())
        std::fprintf(context.out, ", %zu warning%s", warnings.size(),
                     warnings.size() == 1 ? "" : "s");
    std::fprintf(context.out, "\n");
    return ExitOk;
}

int runReport(const std::vector<std::string> &args, const Context &context)
{
    if (args.size() != 2) {
        std::fputs(commandUsage("report").c_str(), context.err);
        return ExitUsage;
    }
    if (outputOverwritesInput(args[0], args[1], "report", context))
        return ExitUserError;
    KeyTables tables;
    if (!loadProgramTables(tables, context) || !readSettings(tables, args[0], context))
        return ExitUserError;
    if (args[1] == "-")
        return writeToStandardOutput(formatSettingsReport(tables), context) ? ExitOk
                                                                            : ExitUserError;
    const Status status = WriteSettingsReport(tables, args[1]);
    if (!status) {
        std::fprintf(context.err, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace vextrel::cli
