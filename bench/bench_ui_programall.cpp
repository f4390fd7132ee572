// Program All from the main window on the emulated keyboard with the GUI's
// real event-loop waits: processor time of the run, and how well the window
// keeps up meanwhile (a 16 ms timer's worst gap, repaints of the progress bar).
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_programall [scale]
// scale > 1 divides every wait (a quick look; the processor share then grows
// by about that factor). The full run lasts a little over a minute.
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "testsupport/cputime.h"
#include "testsupport/scripteddialogs.h"
#include "ui/app/eventloopwait.h"
#include "ui/main/form7.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    vextrel::KeyTables tables;
    const vextrel::Status loaded = vextrel::LoadTables(tables, VEXTREL_DATA_DIR);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.describe().c_str());
        return 1;
    }
    vextrel::EmulatedKeyboard keyboard;
    vextrel::KeyboardLink link(keyboard);
    link.setWaitStrategy([scale](int ms) { vextrel::eventLoopWait(ms / scale); });
    // Every message is printed as it comes; nothing is asked.
    vextrel::test::ScriptedDialogs dialogs;
    dialogs.onCall = [](const vextrel::test::DialogCall &call) {
        std::printf("%s\n", qPrintable(call.text));
    };
    vextrel::Form7 window(tables, link, dialogs);
    window.show();

    PaintCounter counter;
    window.findChild<QProgressBar *>("ProgressBar1")->installEventFilter(&counter);

    // A 16 ms heartbeat: its worst gap is how long the window could not react.
    QElapsedTimer beat;
    qint64 worstGap = 0;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (beats++ > 0)
            worstGap = std::max(worstGap, beat.elapsed());
        beat.restart();
    });

    int status = 0;
    QTimer::singleShot(0, [&] {
        heartbeat.start(16);
        beat.start();
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = vextrel::test::cpuSeconds();
        const bool ok = window.programAll();
        const double cpu = vextrel::test::cpuSeconds() - cpuBefore;
        const double seconds = wall.nsecsElapsed() / 1e9;
        heartbeat.stop();
        std::printf("run %s in %.2f s (waits divided by %d)\n", ok ? "done" : "FAILED", seconds,
                    scale);
        std::printf("cpu: %.3f s = %.2f %% of a core\n", cpu, 100.0 * cpu / seconds);
        std::printf("heartbeat: %d beats of 16 ms, worst gap %lld ms\n", beats,
                    static_cast<long long>(worstGap));
        std::printf("progress bar repaints: %d\n", counter.paints);
        std::printf("positions on the keyboard: %zu keys, %zu locks\n", keyboard.keys().size(),
                    keyboard.locks().size());
        status = ok ? 0 : 1;
        window.setSettingsSaved(true); // close without the save question
        QCoreApplication::quit();
    });
    QApplication::exec();
    return status;
}
