/*
 * Runs window benchmarks under a QApplication. The constructor makes link waits return at once,
 * load() reads the shipped tables and builds the main window, and runWindowBenchmarks calls
 * set-up, then Google Benchmark, then tear-down before the application goes away.
 */
#include "windowbench.h"

#include "testsupport/shippedtables.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace vextrel::benchmarks {

WindowBench::WindowBench()
{
    // Every wait the link asks for returns immediately, so command pacing adds no time to
    // measurements.
    link.setWaitStrategy([](int) {});
}

WindowBench::~WindowBench() = default;

bool WindowBench::loadTables()
{
    const auto loaded = test::loadShippedTables();
    if (!loaded->status) {
        std::fprintf(stderr, "%s\n", loaded->status.describe().c_str());
        return false;
    }
    tables = loaded->tables;
    return true;
}

Form7 &WindowBench::makeWindow()
{
    // Built on the first call only; later calls return the same window.
    if (!window)
        window = std::make_unique<Form7>(tables, link, dialogs);
    return *window;
}

bool WindowBench::load()
{
    if (!loadTables())
        return false;
    makeWindow();
    return true;
}

int runWindowBenchmarks(int argc, char **argv, WindowBench &bench)
{
    return runWindowBenchmarks(argc, argv,
                               {[&bench]() -> std::optional<int> {
                                    // A failed load ends the program with 1; nullopt lets the
                                    // benchmarks run.
                                    if (!bench.load())
                                        return 1;
                                    return std::nullopt;
                                },
                                [&bench] {
                                    bench.window.reset();
                                }});
}

int runWindowBenchmarks(int argc, char **argv, const WindowBenchSteps &steps)
{
    QApplication app(argc, argv);
    // Closing a window during a benchmark does not quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    if (steps.setUp) {
        if (const std::optional<int> status = steps.setUp())
            return *status;
    }
    benchmark::Initialize(&argc, argv);
    // Leftover unrecognised arguments end the program with 2.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (steps.tearDown)
        steps.tearDown();
    return 0;
}

} // namespace vextrel::benchmarks
