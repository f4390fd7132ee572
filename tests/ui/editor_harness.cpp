// Opens a key editor (single key, key lock or string key) over the shipped
// tables, on the emulated keyboard with real pacing and real message boxes,
// and prints what each closing left in the tables. For looking at the
// editors and clicking through them:
//
//   editor_harness single 27      (or: lock 3, string 27)
//
// The editor opens again after each closing; end the program with its
// window manager or a signal.
//
// With --time N it measures instead, without waiting for anyone: N times
// building an editor, showing it and drawing it once, then N times opening,
// drawing and closing the same editor again, and prints the median and the
// slowest:
//
//   QT_QPA_PLATFORM=offscreen editor_harness single 1 --time 200
#include "core/captions.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/app/windowlink.h"
#include "ui/common/textconversion.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/widgets/userdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vextrel;

namespace {

enum class Kind { Single, Lock, String };

class PrintTrace : public TraceSink
{
public:
    void event(const std::string &line) override
    {
        std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    }
};

std::unique_ptr<EditorWindow> makeEditor(Kind kind, KeyTables &tables, KeyboardLink &link,
                                         UserDialogs &dialogs)
{
    if (kind == Kind::String)
        return std::make_unique<KeyBoardString>(tables, link, dialogs);
    if (kind == Kind::Lock)
        return std::make_unique<KeyBoardLock>(tables, link, dialogs);
    return std::make_unique<KeyBoardSingle>(tables, link, dialogs);
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, slowest %.2f ms (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

int measure(Kind kind, int position, int runs, KeyTables &tables, KeyboardLink &link,
            UserDialogs &dialogs)
{
    std::vector<double> fresh;
    std::vector<double> again;
    QElapsedTimer clock;
    for (int k = 0; k < runs; ++k) {
        clock.start();
        const std::unique_ptr<EditorWindow> editor = makeEditor(kind, tables, link, dialogs);
        editor->openFor(position);
        editor->grab(); // draws every key once
        fresh.push_back(clock.nsecsElapsed() / 1e6);
        editor->cancel();
    }
    const std::unique_ptr<EditorWindow> editor = makeEditor(kind, tables, link, dialogs);
    for (int k = 0; k < runs; ++k) {
        clock.start();
        editor->openFor(position);
        editor->grab();
        editor->cancel();
        QCoreApplication::processEvents();
        again.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("build, open and draw", fresh);
    report("open, draw and close again", again);
    return 0;
}

// What a closing left in the tables at position.
void printOutcome(Kind kind, const KeyTables &tables, int position, bool stored)
{
    if (kind == Kind::String) {
        const KeyDef &def = tables.KeyTable[std::size_t(position)];
        std::printf("closed, stored=%d: position %d string=%d codes", stored, position,
                    def.IsString);
        for (int s = 1; s <= StringSlots; ++s)
            std::printf(" %d", def.Codes[std::size_t(s)]);
        std::printf("\n  tokens \"%s\"\n", stringTokenText(tables, def).c_str());
    } else {
        const bool lock = kind == Kind::Lock;
        const KeyDef &def = lock ? tables.LockTable[std::size_t(position)]
                                 : tables.KeyTable[std::size_t(position)];
        const std::string caption
            = lock ? lockEditorCaption(tables, position) : keyButtonCaption(tables, position);
        std::printf("closed, stored=%d: position %d code %d attr %d caption \"%s\"\n", stored,
                    position, def.CodeIndex, def.AttrIndex,
                    messageBoxText(caption).toUtf8().constData());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const QString which = args.size() > 1 ? args.at(1) : QString();
    const Kind kind = which == QLatin1String("lock") ? Kind::Lock
        : which == QLatin1String("string")           ? Kind::String
                                                     : Kind::Single;
    const int position = args.size() > 2 ? args.at(2).toInt() : 1;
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
    QtUserDialogs dialogs;
    connectLinkToWindows(link, dialogs);

    if (runs > 0)
        return measure(kind, position, runs, tables, link, dialogs);

    const std::unique_ptr<EditorWindow> editor = makeEditor(kind, tables, link, dialogs);
    if (!editor->openFor(position)) {
        std::fprintf(stderr, "no position %d for this editor\n", position);
        return 2;
    }
    QObject::connect(editor.get(), &EditorWindow::closed, editor.get(), [&](bool stored) {
        printOutcome(kind, tables, position, stored);
        QTimer::singleShot(500, editor.get(), [&] { editor->openFor(position); });
    });
    return QApplication::exec();
}
