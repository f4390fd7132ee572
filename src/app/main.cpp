// The program: a subcommand runs on the command line; no arguments, options
// only, or a settings file open the main window.
#include "app/cli.h"
#include "app/clilinkoptions.h"

#ifdef VEXTREL_WITH_GUI
#include "ui/app/guimain.h"
#endif

#include <cstdio>
#include <string>
#include <sys/auxv.h>
#include <vector>

int main(int argc, char **argv)
{
    using namespace vextrel;
    // A set-id program, or one with file capabilities, still loads plugins
    // and reads settings that the user who starts it controls: refuse.
    if (getauxval(AT_SECURE) != 0) {
        std::fputs("vextrel: refusing to run with raised privileges (set-user-ID, set-group-ID "
                   "or file capabilities such as cap_sys_rawio): a program started that way "
                   "still loads plugins and settings that the user controls. Remove them (sudo "
                   "setcap -r on the program, chmod u-s,g-s); the PS/2 keyboard needs only the "
                   "group 'vextrel' (--port hw), the raw I/O ports need sudo.\n",
                   stderr);
        return 1;
    }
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
        options.ackCheck = window->ackCheck;
        options.file = window->file;
        return runGui(argc, argv, options);
    }
#endif
    return cli::run(args, context);
}
