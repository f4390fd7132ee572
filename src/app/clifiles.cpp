#include "app/cli.h"

#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"

#include <cstdio>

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

} // namespace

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
        std::fputs("usage: vextrel report FILE OUT\n", stderr);
        return ExitUsage;
    }
    KeyTables tables;
    if (!loadProgramTables(tables) || !readSettings(tables, args[0]))
        return ExitUserError;
    const Status status = WriteSettingsReport(tables, args[1]);
    if (!status) {
        std::fprintf(stderr, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace vextrel::cli
