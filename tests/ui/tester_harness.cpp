// Shows the main window over the shipped tables and opens the key tester
// over it with TestKey, on the emulated keyboard with real pacing and real
// message boxes, fed by the application's real key events. For trying the
// tester by hand or with xdotool:
//
//   tester_harness [SETTINGS_FILE]
//
// Prints every change of the display label with the key positions lit, and
// the port trace (TestKey's wait and the key delay commands). TestKey (menu
// or picture) opens the tester again; closing the main window ends the
// program.
#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/app/windowlink.h"
#include "ui/common/centerform.h"
#include "ui/main/form7.h"
#include "ui/tester/frmvirkey.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/userdialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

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
    QtUserDialogs dialogs;
    connectLinkToWindows(link, dialogs);

    Form7 window(tables, link, dialogs);
    CenterForm(&window);
    window.show();

    // What the user sees, printed when it changes.
    QString lastShown;
    bool wasOpen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmVirKey *tester = window.keyTester();
        const bool open = tester && tester->isTesting();
        if (open != wasOpen) {
            wasOpen = open;
            lastShown.clear();
            std::printf(open ? "tester open\n" : "tester closed\n");
            std::fflush(stdout);
        }
        if (!open)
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

    QAction *testKey = window.findChild<QAction *>(QStringLiteral("TestKey"));
    QTimer::singleShot(0, testKey, &QAction::trigger);
    return QApplication::exec();
}
