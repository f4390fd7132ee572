// Opens the single key or key lock editor over the shipped tables, on the
// emulated keyboard with real pacing and real message boxes, and prints what
// each closing stored. For looking at the editors and clicking through them:
//
//   editor_harness single 27      (or: lock 3)
//
// The editor opens again after each closing; end the program with its
// window manager or a signal.
#include "core/captions.h"
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/common/messagetext.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/main/eventloopwait.h"
#include "ui/main/userdialogs.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vextrel;

namespace {

class PrintTrace : public TraceSink
{
public:
    void event(const std::string &line) override { std::printf("  %s\n", line.c_str()); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const bool lock = args.size() > 1 && args.at(1) == QLatin1String("lock");
    const int position = args.size() > 2 ? args.at(2).toInt() : 1;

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
    link.setConfirmCallback([&dialogs](const std::string &message) {
        dialogs.message(QApplication::activeWindow(), programTitle(), messageBoxText(message));
    });

    std::unique_ptr<KeyChoiceEditor> editor;
    if (lock)
        editor = std::make_unique<KeyBoardLock>(tables, link, dialogs);
    else
        editor = std::make_unique<KeyBoardSingle>(tables, link, dialogs);

    QObject::connect(editor.get(), &KeyChoiceEditor::closed, editor.get(), [&](bool stored) {
        const int p = editor->SetKey();
        const KeyDef &def
            = lock ? tables.LockTable[std::size_t(p)] : tables.KeyTable[std::size_t(p)];
        const std::string caption
            = lock ? lockEditorCaption(tables, p) : keyButtonCaption(tables, p);
        std::printf("closed, stored=%d: position %d code %d attr %d caption \"%s\"\n", stored, p,
                    def.CodeIndex, def.AttrIndex, messageBoxText(caption).toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(500, editor.get(), [&] { editor->openFor(position); });
    });
    editor->openFor(position);
    return QApplication::exec();
}
