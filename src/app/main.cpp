// The program: a subcommand runs on the command line; no arguments, or
// options only, open the main window.
#include "app/cli.h"
#include "app/clilinkoptions.h"

#ifdef VEXTREL_WITH_GUI
#include "ui/main/guimain.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace vextrel;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::Context context = cli::processContext();
#ifdef VEXTREL_WITH_GUI
    if (cli::opensMainWindow(args)) {
        // Decided before any Qt object exists: a usage error needs no display.
        std::string error;
        const auto window = cli::windowOptions(args, context.portVariable, error);
        if (!window) {
            std::fprintf(stderr, "vextrel: %s\n%s", error.c_str(), cli::usageText().c_str());
            return ExitUsage;
        }
        GuiOptions options;
        options.port = window->port;
        options.trace = window->trace;
        return runGui(argc, argv, options);
    }
#endif
    return cli::run(args, context);
}
