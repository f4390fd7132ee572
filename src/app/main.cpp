// The program: a subcommand runs on the command line; anything else opens
// the main window.
#include "app/cli.h"
#include "app/clilinkoptions.h"

#ifdef VEXTREL_WITH_GUI
#include "ui/main/guimain.h"
#endif

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace vextrel;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::Context context = cli::processContext();
#ifdef VEXTREL_WITH_GUI
    if (cli::opensMainWindow(args)) {
        GuiOptions options;
        options.port = cli::windowPort(args, context.portVariable);
        return runGui(argc, argv, options);
    }
#endif
    return cli::run(args, context);
}
