// The program's window as the user starts it (runGuiWith on the real
// platform, the paced emulated keyboard, the trace in a file), which starts
// Program All as soon as it is shown, as a click on its picture would. The
// display-loss test takes its X connection away in the middle of the run.
//
//   display_loss_harness TRACE
#include "ui/app/guimain.h"
#include "ui/main/form7.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: display_loss_harness TRACE\n", stderr);
        return 2;
    }
    vextrel::GuiOptions options;
    options.trace = argv[1];
    return vextrel::runGuiWith(argc, argv, options, [](vextrel::Form7 &window) {
        QTimer::singleShot(0, &window, [&window] { window.programAll(); });
    });
}
