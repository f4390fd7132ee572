// Shows the main window over the shipped tables and the key tester over it,
// on the emulated keyboard with real pacing and real message boxes, fed by
// the application's real key events. For trying the tester by hand or with
// xdotool:
//
//   tester_harness [SETTINGS_FILE]
//
// Prints every change of the display label with the key positions lit, and
// the port trace of the key delay commands. F5 on the main window opens the
// tester again; closing the main window ends the program.
#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/common/centerform.h"
#include "ui/main/eventloopwait.h"
#include "ui/main/form7.h"
#include "ui/main/keybutton.h"
#include "ui/main/userdialogs.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/tester/keystate.h"

#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <memory>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    KeyTables tables;
    if (const Status loaded = LoadTables(tables, VEXTREL_DATA_DIR); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.describe().c_str());
        return 1;
    }
    if (argc > 1) {
        if (const Status read = ReadSettingsFile(tables, argv[1]); !read) {
            std::fprintf(stderr, "%s\n", read.describe().c_str());
            return 1;
        }
    }

    EmulatedKeyboard keyboard;
    PrintTrace trace;
    KeyboardLink link(keyboard);
    link.setTrace(&trace);
    link.setWaitStrategy(makeEventLoopWait());
    QtUserDialogs dialogs;
    KeyStates keys;
    KeyEventFilter filter(keys);

    Form7 window(tables, link, dialogs);
    CenterForm(&window);
    window.show();

    TesterButtons buttons {};
    for (int p = 1; p <= KeyCount; ++p)
        buttons[static_cast<std::size_t>(p - 1)] = window.Command2(p);

    // What the user sees, printed when it changes.
    QString lastShown;
    QTimer watch;
    std::unique_ptr<frmVirKey> tester;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!tester)
            return;
        QString shown = tester->findChild<QLabel *>(QStringLiteral("lblVirtualKey"))->text();
        shown += QStringLiteral(" |");
        for (int p = 1; p <= KeyCount; ++p) {
            if (window.Command2(p)->background() != Qt::white)
                shown += QStringLiteral(" %1").arg(p);
        }
        if (shown != lastShown) {
            lastShown = shown;
            std::printf("label \"%s\"\n", shown.toLatin1().constData());
            std::fflush(stdout);
        }
    });
    watch.start(20);

    const auto openTester = [&] {
        if (tester)
            return;
        std::printf("tester opens\n");
        std::fflush(stdout);
        tester = std::make_unique<frmVirKey>(tables, link, dialogs, keys, buttons, &window);
        tester->setKeyEventFilter(&filter);
        tester->exec();
        tester->close();
        tester.reset();
        lastShown.clear();
        std::printf("tester closed\n");
        std::fflush(stdout);
    };
    auto *again = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    QObject::connect(again, &QShortcut::activated, &window, openTester);
    QTimer::singleShot(0, &window, openTester);
    return QApplication::exec();
}
