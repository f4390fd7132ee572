#include "app/cli.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef VEXTREL_WITH_GUI
namespace vextrel {
int runGui(int argc, char **argv);
}
#endif

namespace {

void printUsage(std::FILE *out)
{
    std::fputs("usage:\n"
               "  vextrel                        open the main window\n"
               "  vextrel check FILE             validate a settings file\n"
               "  vextrel report FILE OUT|-      write the settings report of FILE to OUT\n"
               "                                 (- for standard output)\n"
               "  vextrel program FILE [--port sim|hw] [--trace OUT|-] [--fast] [--show]\n"
               "                                 program every position\n"
               "  vextrel delay VALUE [--port sim|hw] [--trace OUT|-] [--fast]\n"
               "                                 send the key delay command (0 to 255)\n",
               out);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vextrel::cli;
    if (argc >= 2) {
        const std::string command = argv[1];
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (command == "check")
            return runCheck(args);
        if (command == "report")
            return runReport(args);
        if (command == "program")
            return runProgram(args);
        if (command == "delay")
            return runDelay(args);
        if (command == "--help" || command == "-h" || command == "help") {
            printUsage(stdout);
            return ExitOk;
        }
        // Anything else (Qt's own options such as -platform) goes to the GUI.
        if (command.empty() || command[0] != '-') {
            std::fprintf(stderr, "vextrel: unknown command '%s'\n", command.c_str());
            printUsage(stderr);
            return ExitUsage;
        }
    }
#ifdef VEXTREL_WITH_GUI
    return vextrel::runGui(argc, argv);
#else
    printUsage(stderr);
    return ExitUsage;
#endif
}
