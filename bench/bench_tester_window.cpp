// The key tester window over the main window and the shipped settings, on
// the emulated keyboard:
//  - the processor time of one tick with no key down, and of one that names a
//    key and paints the grid (Google Benchmark);
//  - with --idle-seconds=N, the share of a core the program takes over N
//    seconds each (process CPU time / wall time): the main window alone; the
//    tester open and idle, fed by key events as in the program (its timer
//    rests while nothing happens); and the tester ticking every 10 ms all
//    the time (a source not fed by key events).
// Run:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_tester_window
//   QT_QPA_PLATFORM=offscreen build/bin/bench_tester_window --idle-seconds=10
#include "tester/keystate.h"
#include "testsupport/cputime.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace vextrel;

struct TesterSetup : benchmarks::WindowBench
{
    KeyStates keys;
    KeyEventFilter filter {keys};
    std::unique_ptr<frmVirKey> tester;

    void openTester(bool fedByKeyEvents = true)
    {
        tester = std::make_unique<frmVirKey>(tables, link, dialogs, keys, window->keyGrid(),
                                             window.get());
        if (fedByKeyEvents)
            tester->setKeyEventFilter(&filter);
        tester->show();
        QCoreApplication::processEvents(); // the opening
    }

    void closeTester()
    {
        tester->close();
        tester.reset();
    }
};

TesterSetup *setup = nullptr;

void BM_IdleTick(benchmark::State &state)
{
    setup->openTester();
    frmVirKey &tester = *setup->tester;
    for (auto _ : state)
        tester.tick();
    setup->closeTester();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// "a" and "b" in turn, so every tick repaints the keys it lights.
void BM_KeyTick(benchmark::State &state)
{
    setup->openTester();
    frmVirKey &tester = *setup->tester;
    bool b = false;
    for (auto _ : state) {
        const int code = b ? 'B' : 'A';
        setup->keys.press(code);
        setup->keys.release(code);
        tester.tick();
        b = !b;
    }
    setup->closeTester();
}
BENCHMARK(BM_KeyTick)->Unit(benchmark::kMicrosecond);

struct IdleShare
{
    double wall = 0;
    double cpu = 0;
};

IdleShare runIdle(int seconds)
{
    QElapsedTimer wall;
    const double cpuBefore = test::cpuSeconds();
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return {static_cast<double>(wall.nsecsElapsed()) / 1e9, test::cpuSeconds() - cpuBefore};
}

IdleShare testerIdle(int seconds, bool fedByKeyEvents, int &ticks)
{
    setup->openTester(fedByKeyEvents);
    ticks = 0;
    QObject::connect(setup->tester->findChild<QTimer *>(QStringLiteral("Timer1")), &QTimer::timeout,
                     [&ticks] { ++ticks; });
    const IdleShare share = runIdle(seconds);
    setup->closeTester();
    return share;
}

void printShare(const char *what, const IdleShare &share, int ticks)
{
    std::printf("%s: %.3f s CPU in %.3f s: %.3f%% of a core", what, share.cpu, share.wall,
                100.0 * share.cpu / share.wall);
    if (ticks >= 0)
        std::printf("; %d ticks", ticks);
    std::printf("\n");
}

int idleShare(int seconds)
{
    setup->window->show();
    QCoreApplication::processEvents();
    const IdleShare alone = runIdle(seconds);
    int restingTicks = 0;
    const IdleShare resting = testerIdle(seconds, true, restingTicks);
    int tickingTicks = 0;
    const IdleShare ticking = testerIdle(seconds, false, tickingTicks);

    printShare("main window alone", alone, -1);
    printShare("tester open, idle, fed by key events", resting, restingTicks);
    printShare("tester open, idle, ticking every 10 ms", ticking, tickingTicks);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int idleSeconds = 0;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--idle-seconds=", 15) == 0) {
            idleSeconds = std::atoi(argv[k] + 15);
            for (int j = k; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --k;
        }
    }
    std::unique_ptr<TesterSetup> tester;
    return benchmarks::runWindowBenchmarks(argc, argv,
                                           {[&]() -> std::optional<int> {
                                                tester = std::make_unique<TesterSetup>();
                                                if (!tester->load())
                                                    return 1;
                                                setup = tester.get();
                                                if (idleSeconds > 0)
                                                    return idleShare(idleSeconds);
                                                return std::nullopt;
                                            },
                                            [&] {
                                                tester.reset();
                                            }});
}
