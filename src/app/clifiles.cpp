/*
 * Shared helpers of the command-line runners, plus the check and report commands. The helpers
 * write to standard output, print settings warnings, load the code tables and a settings file, and
 * refuse an output path that is the input file itself. runCheck and runReport both load the
 * program's tables first and then read the settings file into them, so the file is read against
 * the tables of the data folder or of context.dataDir. Each helper prints its own message on the
 * context's error stream and returns false, leaving the caller only to choose the exit status.
 */
#include "app/cli.h"
#include "clitables.h"

#include "core/datafolder.h"
#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "core/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vextrel::cli {

// True only when all of text reached context.out; what names the text in the failure message.
bool writeStandardOutput(const std::string &text, const char *what, const Context &context)
{
    // Cleared so that a failed flush or fwrite that leaves errno untouched is reported as a plain
    // "write error" and not as an earlier, unrelated error.
    errno = 0;
    int error = 0;
    // Stdio's buffer is flushed first so earlier output stays ahead of this text. writeAllOrStop's
    // result is read as an errno value: 0 when everything was written, ECANCELED when a stop
    // request ended the wait.
    if (const int fd = fileno(context.out); fd >= 0) {
        // Through the descriptor, so that a reader that takes nothing is
        // waited for only until a stop is requested.
        error = std::fflush(context.out) == 0 ? writeAllOrStop(fd, text) : errno;
        if (error == 0)
            return true;
    } else {
        // With no descriptor (fileno gives -1), the text goes through stdio alone.
        if (std::fwrite(text.data(), 1, text.size(), context.out) == text.size()
            && std::fflush(context.out) == 0)
            return true;
        error = errno;
    }
    // Drops the stream's sticky error flag so later writes to it are tried afresh.
    std::clearerr(context.out);
    std::fprintf(context.err, "vextrel: cannot write %s to standard output: %s\n", what,
                 error == ECANCELED ? "stopped while waiting for its reader"
                     : error        ? std::strerror(error)
                                    : "write error");
    return false;
}

// One line per warning in the form "file:line: warning: message", with the file name made
// printable once.
void printWarnings(const std::string &file, const std::vector<SettingsWarning> &warnings,
                   const Context &context)
{
    const std::string name = printableBytes(file);
    for (const auto &warning : warnings)
        std::fprintf(context.err, "%s:%d: warning: %s\n", name.c_str(), warning.line,
                     warning.message.c_str());
}

bool loadProgramTables(KeyTables &tables, const Context &context)
{
    // An empty dataDir means the program's own data folder.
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
    // The status description is printed as it stands, without the "vextrel: " prefix the other
    // messages carry.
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
    // An empty output or "-" (standard output) cannot clash with the input; true only after the
    // reason has been printed.
    if (output.empty() || output == "-" || !isSameFile(input, output))
        return false;
    std::fprintf(context.err,
                 "vextrel: %s is the settings file %s itself; the %s would overwrite it, "
                 "choose another file\n",
                 printableBytes(output).c_str(), printableBytes(input).c_str(), what);
    return true;
}

// A wrong operand count gives ExitUsage and unreadable tables or file give ExitUserError; warnings
// alone leave the exit at ExitOk.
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
    // What would go out as wrong bytes, then the strings that would leave a
    // modifier held: warnings both, in the order of the file's lines.
    auto warnings = checkIndices(tables);
    const auto held = checkHeldModifiers(tables);
    warnings.insert(warnings.end(), held.begin(), held.end());
    // Stable, so on the same line an index warning stays ahead of a held-modifier warning.
    std::stable_sort(
        warnings.begin(), warnings.end(),
        [](const SettingsWarning &a, const SettingsWarning &b) { return a.line < b.line; });
    printWarnings(file, warnings, context);
    std::string summary = printableBytes(file) + ": ok, " + std::to_string(KeyCount) + " keys and "
        + std::to_string(LockCount) + " key-lock positions";
    // Example: one warning adds ", 1 warning" and three add ", 3 warnings"; with none the summary
    // ends at the positions.
    if (!warnings.empty())
        summary += ", " + std::to_string(warnings.size()) + " warning"
            + (warnings.size() == 1 ? "" : "s");
    summary += '\n';
    return writeStandardOutput(summary, "the outcome", context) ? ExitOk : ExitUserError;
}

int runReport(const std::vector<std::string> &args, const Context &context)
{
    if (args.size() != 2) {
        std::fputs(commandUsage("report").c_str(), context.err);
        return ExitUsage;
    }
    // Checked before any table is loaded, so a refused command reads nothing.
    if (outputOverwritesInput(args[0], args[1], "report", context))
        return ExitUserError;
    KeyTables tables;
    if (!loadProgramTables(tables, context) || !readSettings(tables, args[0], context))
        return ExitUserError;
    // "-" sends the formatted report to standard output instead of a file.
    if (args[1] == "-")
        return writeStandardOutput(formatSettingsReport(tables), "the report", context)
            ? ExitOk
            : ExitUserError;
    const Status status = WriteSettingsReport(tables, args[1]);
    if (!status) {
        std::fprintf(context.err, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace vextrel::cli
