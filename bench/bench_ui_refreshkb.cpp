// Redrawing the grid captions (Refreshkb) and painting the key grid.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_refreshkb
// Refreshkb runs after every file read and editor, and the key tester
// repaints keys many times a second, so both must stay cheap.
#include "ui/widgets/keybutton.h"
#include "windowbench.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

using namespace vextrel;

// The shipped tables, a main window over them, and a second set of
// definitions whose captions differ at almost every position.
struct Bench : benchmarks::WindowBench
{
    decltype(KeyTables::KeyTable) shipped {};
    decltype(KeyTables::KeyTable) reversed {};
    QWidget *grid = nullptr;

    bool load() override
    {
        if (!loadTables())
            return false;
        shipped = tables.KeyTable;
        reversed = tables.KeyTable;
        for (int n = 1; n <= KeyCount; ++n)
            reversed[n] = shipped[KeyCount + 1 - n];
        grid = makeWindow().findChild<QWidget *>(QStringLiteral("Frame1"));
        return grid != nullptr;
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_RefreshkbUnchanged(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        b.window->Refreshkb();
}
BENCHMARK(BM_RefreshkbUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RefreshkbChanged(benchmark::State &state)
{
    Bench &b = bench();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        b.tables.KeyTable = flip ? b.reversed : b.shipped;
        b.window->Refreshkb();
    }
    b.tables.KeyTable = b.shipped;
    b.window->Refreshkb();
}
BENCHMARK(BM_RefreshkbChanged)->Unit(benchmark::kMicrosecond);

// All 78 keys painted, as after the key tester changes their faces.
void BM_PaintGrid(benchmark::State &state)
{
    Bench &b = bench();
    QPixmap target(b.grid->size());
    for (auto _ : state)
        b.grid->render(&target);
}
BENCHMARK(BM_PaintGrid)->Unit(benchmark::kMicrosecond);

// Refreshkb with changed captions followed by the paint that shows them.
void BM_RefreshkbChangedAndPaint(benchmark::State &state)
{
    Bench &b = bench();
    QPixmap target(b.grid->size());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        b.tables.KeyTable = flip ? b.reversed : b.shipped;
        b.window->Refreshkb();
        b.grid->render(&target);
    }
    b.tables.KeyTable = b.shipped;
    b.window->Refreshkb();
}
BENCHMARK(BM_RefreshkbChangedAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmarks::runWindowBenchmarks(argc, argv, bench());
}
