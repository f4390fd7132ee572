// Redrawing the grid captions (Refreshkb) and painting the key grid.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_refreshkb
// Refreshkb runs after every file read and editor, and the key tester
// repaints keys many times a second, so both must stay cheap.
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "testsupport/scripteddialogs.h"
#include "ui/main/form7.h"
#include "ui/main/keybutton.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace vextrel;

// The shipped tables, a main window over them, and a second set of
// definitions whose captions differ at almost every position.
struct Bench
{
    KeyTables tables;
    decltype(KeyTables::KeyTable) shipped {};
    decltype(KeyTables::KeyTable) reversed {};
    EmulatedKeyboard keyboard;
    KeyboardLink link {keyboard};
    test::ScriptedDialogs dialogs;
    std::unique_ptr<Form7> window;
    QWidget *grid = nullptr;

    bool load()
    {
        if (!LoadTables(tables, VEXTREL_DATA_DIR))
            return false;
        shipped = tables.KeyTable;
        reversed = tables.KeyTable;
        for (int n = 1; n <= KeyCount; ++n)
            reversed[n] = shipped[KeyCount + 1 - n];
        window = std::make_unique<Form7>(tables, link, dialogs);
        grid = window->findChild<QWidget *>(QStringLiteral("Frame1"));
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
    QApplication app(argc, argv);
    if (!bench().load()) {
        std::fprintf(stderr, "cannot load the tables from %s\n", VEXTREL_DATA_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench().window.reset();
    return 0;
}
