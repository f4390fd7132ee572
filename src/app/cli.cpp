/*
 * Holds the command line's table of synopses and builds the usage text from it. It also tells a
 * command line that opens the main window apart from one that runs a command, and hands each
 * command word to its runner. Synopses is the one source for usageText, commandUsage and
 * isCommand, so a new command needs an entry there as well as a branch in run. opensMainWindow
 * decides from the first word alone. run sends help and version text to standard output and
 * reports any other first word that is not a command as unknown.
 */
#include "app/cli.h"

#include "core/status.h"
#include "link/cancellation.h"

#include <array>
#include <cstdlib>
#include <filesystem>

namespace vextrel::cli {

namespace {

// One way of starting the program: its synopsis and what it does, one or
// two lines.
struct Synopsis
{
    // isCommand skips the empty entry, so no word ever counts as the main window's command, while
    // commandUsage("") still finds it.
    std::string_view command; // "" for the main window
    std::string_view synopsis;
    std::string_view what;
    // usageText prints each of these extra lines, when not empty, alone on a line starting at
    // WhatColumn.
    std::string_view whatMore = {};
    // When set, usageText and commandUsage put the synopsis on a line of its own and this text on
    // the next line at MoreColumn.
    std::string_view synopsisMore = {}; // more options, on a line of their own
    std::string_view whatLast = {}; // a third line of what it does
};

// The order here is the order of the usage text, and the 9 has to be raised with each new entry.
constexpr std::array<Synopsis, 9> Synopses = {{
    {"", "vextrel [--port sim|hw|ioport] [--trace OUT|-] [--no-ack-check] [FILE]",
     "open the main window", "(with the settings of FILE read)"},
    {"check", "vextrel check FILE", "validate a settings file"},
    {"report", "vextrel report FILE OUT|-", "write the settings report of FILE to OUT",
     "(- for standard output)"},
    {"program", "vextrel program FILE [--port sim|hw|ioport] [--trace OUT|-] [--fast] [--show]",
     "program every position", "(--force: even what check warns about;",
     "[--force] [--no-ack-check] [--since OLD]", "--since: only those that differ from OLD)"},
    {"diff", "vextrel diff OLD NEW", "list the positions whose bytes differ",
     "(status 0 the same, 1 different, 2 trouble)"},
    {"delay",
     "vextrel delay VALUE [--port sim|hw|ioport] [--trace OUT|-] [--fast] [--show]",
     "send the key delay command (0 to 255)",
     {},
     "[--no-ack-check]"},
    {"release", "vextrel release", "hand the PS/2 keyboard port back to the system",
     "(after a run whose program was killed)"},
    {"legend", "vextrel legend FILE OUT [--pitch MM] [--page a4|letter]",
     "draw the key cap legends of FILE into OUT", "(.pdf, or .png at 300 dpi)"},
    {"--version", "vextrel --version", "print the version"},
}};

// Where the keyboard commands send their bytes, and what each way costs.
constexpr char PortsText[]
    = "ports (--port, or VEXTREL_PORT):\n"
      "  sim     the emulated keyboard inside the program (the default)\n"
      "  hw      the PS/2 keyboard through the Linux kernel's keyboard port\n"
      "          (members of the group vextrel)\n"
      "  ioport  the keyboard controller's raw I/O ports, as root: it works against\n"
      "          the system's keyboard driver, which can corrupt a command, lets two\n"
      "          programs mix their bytes, and cannot tell whether a keyboard answered\n";

// The descriptions start in this column; a longer synopsis has a line of its own.
constexpr std::size_t WhatColumn = 33;
// Where a synopsis's second line starts.
constexpr std::size_t MoreColumn = 10;

} // namespace

// Lays out two columns per entry, the synopsis at two spaces and the description at WhatColumn,
// and closes with the ports text.
std::string usageText()
{
    std::string text = "usage:\n";
    const std::string indent(WhatColumn, ' ');
    for (const Synopsis &entry : Synopses) {
        std::string line = "  ";
        line += entry.synopsis;
        // Example: the delay entry prints its synopsis alone, then "[--no-ack-check]" after 10
        // spaces; that second line is what the description is aligned against.
        if (!entry.synopsisMore.empty()) {
            text += line + "\n";
            line = std::string(MoreColumn, ' ');
            line += entry.synopsisMore;
        }
        // Example: "  vextrel check FILE" is 20 characters, so it is padded to 33 and "validate a
        // settings file" follows on the same line. The main-window synopsis is longer than 33, so
        // its description starts on the next line after 33 spaces.
        if (line.size() < WhatColumn)
            line.resize(WhatColumn, ' ');
        else
            line += "\n" + indent;
        text += line;
        text += entry.what;
        text += '\n';
        // whatMore comes before whatLast, each on its own indented line; the delay entry has
        // neither.
        for (const std::string_view more : {entry.whatMore, entry.whatLast}) {
            if (more.empty())
                continue;
            text += indent;
            text += more;
            text += '\n';
        }
    }
    // Only the full usage ends with the ports list; commandUsage leaves it out.
    return text + PortsText;
}

// Gives only the synopsis lines of the entry whose command equals the word, without its
// description; e.g. "check" gives "usage: vextrel check FILE\n". A word with no entry gets the
// whole usage text.
std::string commandUsage(std::string_view command)
{
    for (const Synopsis &entry : Synopses) {
        if (entry.command == command) {
            std::string text = "usage: " + std::string(entry.synopsis) + "\n";
            if (!entry.synopsisMore.empty())
                text += std::string(MoreColumn, ' ') + std::string(entry.synopsisMore) + "\n";
            return text;
        }
    }
    return usageText();
}

Context processContext()
{
    Context context;
    // getenv gives null when the variable is unset; chosenPort treats null and empty alike.
    context.portVariable = std::getenv("VEXTREL_PORT");
    // The process-wide cancellation, so the link, the trace and the signal messages all see the
    // same stop request.
    context.cancel = &processCancellation();
    return context;
}

namespace {

bool asksForHelp(const std::string &word)
{
    return word == "--help" || word == "-h" || word == "help";
}

bool asksForVersion(const std::string &word)
{
    return word == "--version";
}

// True for the named commands, --version included, and for the help words.
bool isCommand(const std::string &word)
{
    for (const Synopsis &entry : Synopses) {
        if (!entry.command.empty() && entry.command == word)
            return true;
    }
    return asksForHelp(word);
}

} // namespace

// A word names a settings file for the window when it is not an option or a command, and it either
// holds a '/' (existing or not) or names an existing regular file. The error_code overload keeps
// is_regular_file from throwing; a path it cannot examine counts as no file. So a file named
// "check" is still the check command, while "./check" opens the window.
bool windowFile(const std::string &word)
{
    if (word.empty() || word[0] == '-' || isCommand(word))
        return false;
    std::error_code error;
    return word.find('/') != std::string::npos
        || std::filesystem::is_regular_file(std::filesystem::path(word), error);
}

// Example: "-platform offscreen" opens the window, as does an existing "keys.vxs"; "-h",
// "--version" and "check" do not.
bool opensMainWindow(const std::vector<std::string> &args)
{
    // Anything else that starts with '-' (Qt's own options such as -platform,
    // or --port) is the window's; windowOptions() checks each word.
    return args.empty()
        || (!args[0].empty() && args[0][0] == '-' && !asksForHelp(args[0])
            && !asksForVersion(args[0]))
        || windowFile(args[0]);
}

std::string versionText()
{
    return "vextrel " VEXTREL_VERSION "\n";
}

// args exclude the program name; the first word picks the runner, which gets the remaining words.
int run(const std::vector<std::string> &args, const Context &context)
{
    if (args.empty()) {
        std::fputs(usageText().c_str(), context.err);
        return ExitUsage;
    }
    const std::string &command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "check")
        return runCheck(rest, context);
    if (command == "report")
        return runReport(rest, context);
    if (command == "program")
        return runProgram(rest, context);
    if (command == "diff")
        return runDiff(rest, context);
    if (command == "delay")
        return runDelay(rest, context);
    if (command == "legend")
        return runLegend(rest, context);
    if (command == "release")
        return runRelease(rest, context);
    // Help goes to standard output; the exit is 1 only when that write fails.
    if (asksForHelp(command))
        return writeStandardOutput(usageText(), "the usage", context) ? ExitOk : ExitUserError;
    if (asksForVersion(command)) {
        // "--version" followed by anything is a usage error, not a request for the version.
        if (!rest.empty()) {
            std::fprintf(context.err, "vextrel: --version takes no operands\n%s",
                         commandUsage("--version").c_str());
            return ExitUsage;
        }
        return writeStandardOutput(versionText(), "the version", context) ? ExitOk : ExitUserError;
    }
    // A word not starting with '-' is reported as a command, anything else as an option; both are
    // shown through printableBytes.
    if (command.empty() || command[0] != '-')
        std::fprintf(context.err, "vextrel: unknown command '%s'\n",
                     printableBytes(command).c_str());
    else
        std::fprintf(context.err, "vextrel: unknown option '%s'\n",
                     printableBytes(command).c_str());
    std::fputs(usageText().c_str(), context.err);
    return ExitUsage;
}

} // namespace vextrel::cli
