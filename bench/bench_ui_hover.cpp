// A pointer move over the grid that changes the description line.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_hover
// Every move onto another key describes it: a single key in Text1, a string
// as coloured token text in rtb2. The goal is well under 1 ms a move, so the
// line follows the pointer without lag. Each iteration moves onto the other
// of two keys, so every move draws; "AndPaint" also processes the repaint
// that the move asked for.
#include "ui/widgets/keybutton.h"
#include "windowbench.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace vextrel;

// Two single keys and two strings of 16 codes, each pair different.
constexpr int SingleA = 10;
constexpr int SingleB = 11;
constexpr int StringA = 20;
constexpr int StringB = 21;

struct Bench : benchmarks::WindowBench
{
    bool load() override
    {
        if (!loadTables())
            return false;
        auto single = [&](int n, const char *name, int attr) {
            KeyDef &def = tables.KeyTable[std::size_t(n)];
            def = KeyDef {};
            def.CodeIndex = FindCodeIndex(tables, name);
            def.AttrIndex = static_cast<std::int16_t>(attr);
        };
        single(SingleA, "a", 2);
        single(SingleB, "Enter(pad)", 8);
        // Modifiers, shifted characters and display forms in every string.
        const char *const a[] = {"Shift(L)",       "a",         "1",           "shift break",
                                 "Ctrl(L)",        "c",         "ctrl  break", "Back space",
                                 "Win95 Function", "pad Enter", "F1",          "b",
                                 "Shift(R)",       "'",         "shift break", "Space"};
        const char *const b[] = {"alt   make  (right)",
                                 "x",
                                 "alt   break (right)",
                                 "Tab",
                                 "q",
                                 "w",
                                 "e",
                                 "r",
                                 "t",
                                 "y",
                                 "Shift(L)",
                                 "u",
                                 "shift break",
                                 "Caps",
                                 "ESC",
                                 "Pause"};
        for (int key : {StringA, StringB}) {
            KeyDef &def = tables.KeyTable[std::size_t(key)];
            def = KeyDef {};
            def.IsString = true;
            for (int s = 1; s <= StringSlots; ++s)
                def.Codes[std::size_t(s)] = FindCodeIndex(tables, (key == StringA ? a : b)[s - 1]);
        }
        makeWindow().show();
        QCoreApplication::processEvents();
        return true;
    }

    void moveOnto(int n)
    {
        KeyButton *button = window->Command2(n);
        const QPointF local(10, 10);
        QMouseEvent move(QEvent::MouseMove, local, button->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void hover(benchmark::State &state, int first, int second, bool paint)
{
    Bench &b = bench();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        b.moveOnto(flip ? first : second);
        if (paint)
            QCoreApplication::processEvents();
    }
}

void BM_HoverSingleKey(benchmark::State &state)
{
    hover(state, SingleA, SingleB, false);
}
BENCHMARK(BM_HoverSingleKey)->Unit(benchmark::kMicrosecond);

void BM_HoverStringKey(benchmark::State &state)
{
    hover(state, StringA, StringB, false);
}
BENCHMARK(BM_HoverStringKey)->Unit(benchmark::kMicrosecond);

void BM_HoverSingleKeyAndPaint(benchmark::State &state)
{
    hover(state, SingleA, SingleB, true);
}
BENCHMARK(BM_HoverSingleKeyAndPaint)->Unit(benchmark::kMicrosecond);

void BM_HoverStringKeyAndPaint(benchmark::State &state)
{
    hover(state, StringA, StringB, true);
}
BENCHMARK(BM_HoverStringKeyAndPaint)->Unit(benchmark::kMicrosecond);

// From a string to a single key and back: rtb2 shown and hidden each time.
void BM_HoverStringThenSingleAndPaint(benchmark::State &state)
{
    hover(state, StringA, SingleA, true);
}
BENCHMARK(BM_HoverStringThenSingleAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmarks::runWindowBenchmarks(argc, argv, bench());
}
