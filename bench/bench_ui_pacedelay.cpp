// The GUI's paced wait: how far past the asked interval a wait of 100 ms
// ends, and how much processor time the waiting costs.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_pacedelay [count]
#include "testsupport/cputime.h"
#include "ui/app/eventloopwait.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Takes the count from the first argument, clamped to at least 1 (a non-numeric argument gives
    // 0 and so becomes 1), with 30 as the default; this keeps overshoot non-empty for front, back
    // and the median.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int ms = 100;
    std::vector<double> overshoot;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = vextrel::test::cpuSeconds();
    for (int k = 0; k < count; ++k) {
        QElapsedTimer one;
        one.start();
        vextrel::eventLoopWait(ms);
        // Overshoot is elapsed milliseconds minus 100; for example, a wait lasting 101.5 ms
        // records 1.5.
        overshoot.push_back(one.nsecsElapsed() / 1e6 - ms);
    }
    const double cpu = vextrel::test::cpuSeconds() - cpuBefore;
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::sort(overshoot.begin(), overshoot.end());
    double sum = 0;
    for (double o : overshoot)
        sum += o;
    std::printf("waits of %d ms: %d\n", ms, count);
    // Median is index size/2 of the sorted values: for 30 waits that is index 15, the upper of the
    // two middle values.
    std::printf("overshoot ms: min %.3f  median %.3f  mean %.3f  max %.3f\n", overshoot.front(),
                overshoot[overshoot.size() / 2], sum / count, overshoot.back());
    // Share of a core is CPU time over wall time for the whole loop; for example, 0.03 s CPU over
    // 3.0 s wall prints 1.000 %.
    std::printf("cpu: %.4f s over %.2f s wall = %.3f %% of a core\n", cpu, seconds,
                100.0 * cpu / seconds);
    return 0;
}
