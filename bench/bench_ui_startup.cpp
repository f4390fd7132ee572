// Start-up of the program's GUI up to the main window shown, then exit.
// Run it under hyperfine next to bench_bare_window:
//   QT_QPA_PLATFORM=offscreen hyperfine -w 5 build/bin/bench_ui_startup build/bin/bench_bare_window
// Peak memory: QT_QPA_PLATFORM=offscreen /usr/bin/time -v build/bin/bench_ui_startup
#include "ui/app/guimain.h"
#include "ui/main/form7.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Same path as the program itself: backend, tables, window, centred,
    // shown; the hook runs from the event loop once the window is up. exit()
    // rather than quit(): quit() closes the windows, and the main window
    // would ask whether to save.
    return vextrel::runGuiWith(argc, argv, {}, [](vextrel::Form7 &) { QCoreApplication::exit(0); });
}
