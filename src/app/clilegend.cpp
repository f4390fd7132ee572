/*
 * Reads the legend command line, checks the page, pitch and output name, and writes a key cap
 * legend sheet for a settings file. parseLegendCommand fills a LegendCommand from the words, and
 * parseMillimetres turns the pitch text into a number. runLegend checks each choice in turn before
 * any table is loaded, so a bad command line fails without reading the settings file. A malformed
 * line or unknown page gives ExitUsage with the synopsis; a bad pitch, output name or unreadable
 * file gives ExitUserError.
 */
#include "app/cli.h"
#include "clitables.h"

#include "core/status.h"
#include "core/tables.h"
#include "legend/legendsheet.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vextrel::cli {

namespace {

// What the legend command line asks for.
struct LegendCommand
{
    std::string file;
    std::string out;
    // Kept as text so the error message can show it as typed; when absent, SheetOptions keeps its
    // own pitch.
    std::optional<std::string> pitch;
    // Used when no --page is given.
    std::string page = "a4";
};

// Reads the words after "legend". False when the line is unusable, with
// error saying why (empty: the operands are not FILE OUT).
bool parseLegendCommand(const std::vector<std::string> &args, LegendCommand &command,
                        std::string &error)
{
    // A repeated option simply overwrites the earlier value, so the last one wins.
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        std::string name = word;
        std::optional<std::string> value;
        // Only "--" words are split at the first '='; "--pitch=" gives an empty value rather than
        // taking the next word.
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
        }
        if (name == "--pitch" || name == "--page") {
            if (!value) {
                // An option as the last word has no value to take.
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                // The next word is taken whatever it is, so "--pitch --page" sets the pitch to
                // "--page".
                value = args[++i];
            }
            if (name == "--pitch")
                command.pitch = *value;
            else
                command.page = *value;
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" has size 1 and so is an operand, not an option.
            error = "unknown option '" + printableBytes(word) + "'";
            return false;
        } else {
            operands.push_back(word);
        }
    }
    // error stays empty here, so the caller prints only the synopsis.
    if (operands.size() != 2)
        return false;
    command.file = operands[0];
    command.out = operands[1];
    return true;
}

// Millimetres as a plain decimal number ("19.05", "19"), whatever the locale;
// NaN when the text is not one.
double parseMillimetres(const std::string &text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    // Fixed format accepts "19.05" and "19" but not "1e1". from_chars also refuses a leading '+'
    // or space, and a stop short of the end catches trailing text such as "19mm". "-19" passes
    // here and is left to optionsProblem.
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nan("");
    return value;
}

} // namespace

int runLegend(const std::vector<std::string> &args, const Context &context)
{
    const std::string usage = commandUsage("legend");
    LegendCommand command;
    std::string error;
    if (!parseLegendCommand(args, command, error)) {
        if (!error.empty())
            std::fprintf(context.err, "vextrel: %s\n", error.c_str());
        std::fputs(usage.c_str(), context.err);
        return ExitUsage;
    }
    // An unknown page name is a usage error, like a malformed line.
    const auto paper = legend::paperNamed(command.page);
    if (!paper) {
        std::fprintf(context.err, "vextrel: unknown page '%s' (use a4 or letter)\n%s",
                     printableBytes(command.page).c_str(), usage.c_str());
        return ExitUsage;
    }
    legend::SheetOptions options;
    options.paper = *paper;
    // Without --pitch the default pitch of SheetOptions stays.
    if (command.pitch)
        options.pitchMm = parseMillimetres(*command.pitch);
    // optionsProblem judges the assembled options, a NaN pitch included. The message shows the
    // pitch as typed, and an empty string when none was given.
    if (const std::string problem = legend::optionsProblem(options); !problem.empty()) {
        std::fprintf(context.err, "vextrel: --pitch %s: %s\n",
                     printableBytes(command.pitch.value_or("")).c_str(), problem.c_str());
        return ExitUserError;
    }
    // The format is chosen by the output name alone.
    if (!legend::formatOfFile(command.out)) {
        std::fprintf(context.err,
                     "vextrel: %s: a legend sheet is written as PDF (a name ending in .pdf) or "
                     "as PNG (.png)\n",
                     printableBytes(command.out).c_str());
        return ExitUserError;
    }
    // Checked before the tables are loaded, so a refused run reads no settings.
    if (outputOverwritesInput(command.file, command.out, "legend sheet", context))
        return ExitUserError;

    KeyTables tables;
    if (!loadProgramTables(tables, context) || !readSettings(tables, command.file, context))
        return ExitUserError;
    // The title is the settings file's name without its folders, e.g. "layouts/main.vxs" gives
    // "main.vxs".
    const std::string title = std::filesystem::path(command.file).filename().string();
    if (const Status written = legend::writeLegendSheet(tables, title, options, command.out);
        !written) {
        std::fprintf(context.err, "vextrel: %s\n", written.describe().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace vextrel::cli
