// Opens the string key editor over the shipped tables, on the emulated
// keyboard with real pacing and real message boxes, and prints what each
// closing left in the table. For looking at the editor and clicking through
// it:
//
//   string_harness 27
//
// The editor opens again after each closing; end the program with its window
// manager or a signal.
//
// With --time N it measures instead, without waiting for anyone: N times
// building the editor, showing it and drawing it once, then N times opening,
// drawing and closing the same editor again, and prints the median and the
// slowest:
//
//   QT_QPA_PLATFORM=offscreen string_harness 1 --time 200
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/editors/keyboardstring.h"
#include "ui/main/eventloopwait.h"
#include "ui/main/userdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vextrel;

namespace {

class PrintTrace : public TraceSink
{
public:
    void event(const std::string &line) override
    {
        std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    }
};

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, slowest %.2f ms (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

int measure(int position, int runs, KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs)
{
    std::vector<double> fresh;
    std::vector<double> again;
    QElapsedTimer clock;
    for (int k = 0; k < runs; ++k) {
        clock.start();
        auto editor = std::make_unique<KeyBoardString>(tables, link, dialogs);
        editor->openFor(position);
        editor->grab(); // draws every key once
        fresh.push_back(clock.nsecsElapsed() / 1e6);
        editor->cancel();
    }
    KeyBoardString editor(tables, link, dialogs);
    for (int k = 0; k < runs; ++k) {
        clock.start();
        editor.openFor(position);
        editor.grab();
        editor.cancel();
        QCoreApplication::processEvents();
        again.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("build, open and draw", fresh);
    report("open, draw and close again", again);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const int position = args.size() > 1 ? args.at(1).toInt() : 1;
    const qsizetype timeAt = args.indexOf(QLatin1String("--time"));
    const int runs = timeAt > 0 && timeAt + 1 < args.size() ? args.at(timeAt + 1).toInt() : 0;

    KeyTables &tables = appTables();
    if (const Status loaded = LoadTables(tables, VEXTREL_DATA_DIR); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.describe().c_str());
        return 1;
    }
    EmulatedKeyboard keyboard;
    PrintTrace trace;
    KeyboardLink link(keyboard);
    link.setTrace(&trace);
    link.setWaitStrategy(makeEventLoopWait());
    QtUserDialogs dialogs;

    if (runs > 0)
        return measure(position, runs, tables, link, dialogs);

    KeyBoardString editor(tables, link, dialogs);
    if (!editor.openFor(position)) {
        std::fprintf(stderr, "no key position %d\n", position);
        return 2;
    }
    QObject::connect(&editor, &KeyBoardString::closed, &editor, [&](bool stored) {
        const KeyDef &def = tables.KeyTable[std::size_t(position)];
        std::printf("closed, stored=%d: position %d string=%d codes", stored, position,
                    def.IsString);
        for (int s = 1; s <= StringSlots; ++s)
            std::printf(" %d", def.Codes[std::size_t(s)]);
        std::printf("\n  tokens \"%s\"\n", stringTokenText(tables, def).c_str());
        std::fflush(stdout);
        QTimer::singleShot(500, &editor, [&] { editor.openFor(position); });
    });
    return QApplication::exec();
}
