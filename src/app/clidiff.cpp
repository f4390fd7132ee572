#include "app/cli.h"
#include "clitables.h"

#include "core/numbers.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/commandbytes.h"

#include <cstdio>

namespace vextrel::cli {

namespace {

// A position's definition as the main window's description line shows it:
// a single key or key-lock position as "[name](attribute name)", a string
// as "string" and the token text of the codes it sends, in quotes.
std::string definitionText(const KeyTables &tables, int step)
{
    if (step > KeyCount)
        return singleKeyText(tables, tables.LockTable[static_cast<std::size_t>(step - KeyCount)]);
    const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(step)];
    if (!def.IsString)
        return singleKeyText(tables, def);
    // Slots of 0 hold no code and are not sent; the description line would
    // show them as "NULL".
    KeyDef sent = def;
    for (std::int16_t &code : sent.Codes)
        code = code > 0 ? code : std::int16_t {-1};
    std::string tokens = stringTokenText(tables, sent);
    while (!tokens.empty() && tokens.back() == ' ')
        tokens.pop_back();
    return "string \"" + tokens + "\"";
}

// The definition of a position in either file, by step.
const KeyDef &definition(const KeyTables &tables, int step)
{
    return step <= KeyCount ? tables.KeyTable[static_cast<std::size_t>(step)]
                            : tables.LockTable[static_cast<std::size_t>(step - KeyCount)];
}

} // namespace

int runDiff(const std::vector<std::string> &args, const Context &context)
{
    if (args.size() != 2) {
        std::fputs(commandUsage("diff").c_str(), context.err);
        return ExitDiffTrouble;
    }
    KeyTables before;
    if (!loadProgramTables(before, context))
        return ExitDiffTrouble;
    KeyTables after = before;
    if (!readSettings(before, args[0], context) || !readSettings(after, args[1], context))
        return ExitDiffTrouble;

    std::string lines;
    int textOnly = 0; // positions whose definitions differ, but not their bytes
    bool anyDiffers = false;
    for (int step = 1; step <= RunPositions; ++step) {
        if (!runStepDiffers(before, after, step)) {
            KeyDef a = definition(before, step);
            KeyDef b = definition(after, step);
            a.KeyNo = b.KeyNo = 0;
            textOnly += a == b ? 0 : 1;
            continue;
        }
        anyDiffers = true;
        std::string from = definitionText(before, step);
        std::string to = definitionText(after, step);
        std::string line = runStepName(step) + ": " + from + " -> " + to;
        // Two names can stand for different bytes ("Pause" is two codes).
        if (from == to)
            line += " (" + upperHexList(runStepBytes(before, step)) + " -> "
                + upperHexList(runStepBytes(after, step)) + ")";
        lines += printableBytes(line) + "\n";
    }
    if (!writeStandardOutput(lines, "the differences", context))
        return ExitDiffTrouble;
    if (textOnly > 0)
        std::fprintf(context.err,
                     "vextrel: %d more position%s differ%s only in what the keyboard does not "
                     "hold (free text, or entries its kind of definition does not send)\n",
                     textOnly, textOnly == 1 ? "" : "s", textOnly == 1 ? "s" : "");
    return anyDiffers ? ExitDiffer : ExitSame;
}

} // namespace vextrel::cli
