#include "app/cli.h"

#include "core/status.h"
#include "link/cancellation.h"

#include <array>
#include <cstdlib>

namespace vextrel::cli {

namespace {

// One way of starting the program: its synopsis and what it does, one or
// two lines.
struct Synopsis
{
    std::string_view command; // "" for the main window
    std::string_view synopsis;
    std::string_view what;
    std::string_view whatMore = {};
};

constexpr std::array<Synopsis, 7> Synopses = {{
    {"", "vextrel [--port sim|hw] [--trace OUT|-]", "open the main window"},
    {"check", "vextrel check FILE", "validate a settings file"},
    {"report", "vextrel report FILE OUT|-", "write the settings report of FILE to OUT",
     "(- for standard output)"},
    {"program", "vextrel program FILE [--port sim|hw] [--trace OUT|-] [--fast] [--show] [--force]",
     "program every position", "(--force: even what check warns about)"},
    {"delay", "vextrel delay VALUE [--port sim|hw] [--trace OUT|-] [--fast] [--show]",
     "send the key delay command (0 to 255)"},
    {"legend", "vextrel legend FILE OUT [--pitch MM] [--page a4|letter]",
     "draw the key cap legends of FILE into OUT", "(.pdf, or .png at 300 dpi)"},
    {"--version", "vextrel --version", "print the version"},
}};

// The descriptions start in this column; a longer synopsis has a line of its own.
constexpr std::size_t WhatColumn = 33;

} // namespace

std::string usageText()
{
    std::string text = "usage:\n";
    const std::string indent(WhatColumn, ' ');
    for (const Synopsis &entry : Synopses) {
        std::string line = "  ";
        line += entry.synopsis;
        if (line.size() < WhatColumn)
            line.resize(WhatColumn, ' ');
        else
            line += "\n" + indent;
        text += line;
        text += entry.what;
        text += '\n';
        if (!entry.whatMore.empty()) {
            text += indent;
            text += entry.whatMore;
            text += '\n';
        }
    }
    return text;
}

std::string commandUsage(std::string_view command)
{
    for (const Synopsis &entry : Synopses) {
        if (entry.command == command)
            return "usage: " + std::string(entry.synopsis) + "\n";
    }
    return usageText();
}

Context processContext()
{
    Context context;
    context.portVariable = std::getenv("VEXTREL_PORT");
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

} // namespace

bool opensMainWindow(const std::vector<std::string> &args)
{
    // Anything else that starts with '-' (Qt's own options such as -platform,
    // or --port) is the window's; windowOptions() checks each word.
    return args.empty()
        || (!args[0].empty() && args[0][0] == '-' && !asksForHelp(args[0])
            && !asksForVersion(args[0]));
}

std::string versionText()
{
    return "vextrel " VEXTREL_VERSION "\n";
}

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
    if (command == "delay")
        return runDelay(rest, context);
    if (command == "legend")
        return runLegend(rest, context);
    if (asksForHelp(command))
        return writeStandardOutput(usageText(), "the usage", context) ? ExitOk : ExitUserError;
    if (asksForVersion(command)) {
        if (!rest.empty()) {
            std::fprintf(context.err, "vextrel: --version takes no operands\n%s",
                         commandUsage("--version").c_str());
            return ExitUsage;
        }
        return writeStandardOutput(versionText(), "the version", context) ? ExitOk : ExitUserError;
    }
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
