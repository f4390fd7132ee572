// Renders the pictures of the program's windows for the README:
//
//   scripts/screenshots.sh              (builds, then writes docs/images/)
//   QT_QPA_PLATFORM=offscreen build/bin/vextrel_screenshots OUTDIR
//
// The program starts exactly as `vextrel` does (runGuiWith: the shipped
// tables, the emulated keyboard with its real pacing, the real message boxes
// and popup menus), and each window is reached the way a user reaches it: a
// press on a grid button opens its popup, the item is chosen in the menu,
// the editor's on-screen keys are clicked; TestKey and the key delay command
// run as from the menu. Every picture is QWidget::grab of the real window.
#include "ui/app/guimain.h"
#include "ui/editors/editorwindow.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/main/form7.h"
#include "ui/tester/frmvirkey.h"
#include "ui/widgets/keybutton.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace vextrel;

namespace {

QString g_outDir;
int g_failures = 0;

void fail(const char *what)
{
    std::fprintf(stderr, "vextrel_screenshots: %s\n", what);
    ++g_failures;
}

void save(const QPixmap &picture, const char *name)
{
    const QString path = QDir(g_outDir).filePath(QString::fromLatin1(name));
    if (picture.isNull() || !picture.save(path, "PNG"))
        fail(name);
    else
        std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

// Runs check every 20 ms until it returns true (or gives up after 10 s).
void whenReady(const std::function<bool()> &check, int triesLeft = 500)
{
    QTimer::singleShot(20, qApp, [check, triesLeft] {
        if (!check() && triesLeft > 0)
            whenReady(check, triesLeft - 1);
        else if (triesLeft == 0)
            fail("a window did not come up in time");
    });
}

// Chooses the item named item in the popup menu that is about to open, the
// way a user does: the item highlighted, then Return.
void chooseInNextPopup(const QString &item)
{
    whenReady([item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == item) {
                menu->setActiveAction(action);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &press);
                return true;
            }
        }
        fail("a popup item is missing");
        menu->close();
        return true;
    });
}

// A left press on a grid or key-lock button, with its popup item chosen.
void pressAndChoose(KeyButton *button, const QString &item)
{
    chooseInNextPopup(item);
    emit button->pressedWith(Qt::LeftButton, button->mapToGlobal(button->rect().center()));
}

// Clicks in an editor's on-screen keyboard: a modifier by its name, or the
// key whose caption is caption.
void click(EditorWindow *editor, const QString &what)
{
    auto *keyboard = editor->findChild<OnScreenKeyboard *>();
    if (auto *modifier = keyboard->findChild<LatchButton *>(what)) {
        modifier->click();
        return;
    }
    for (int i = 0; i <= 104; ++i) {
        ScreenKey *key = keyboard->Command1(i);
        if (key && key->isEnabled() && key->text() == what) {
            key->click();
            return;
        }
    }
    fail("an on-screen key is missing");
}

// The main window and the tester where they stand on the screen, as a user
// sees the two (the tester keeps its own place, which may lie outside the
// main window).
QPixmap screenOf(QWidget *under, QWidget *over)
{
    const QRect underRect(under->mapToGlobal(QPoint(0, 0)), under->size());
    const QRect overRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    const QRect screen = underRect.united(overRect).adjusted(-8, -8, 8, 8);
    QPixmap picture(screen.size());
    picture.fill(QColor(0x5a, 0x6b, 0x7d)); // a plain desktop
    QPainter painter(&picture);
    painter.drawPixmap(underRect.topLeft() - screen.topLeft(), under->grab());
    painter.drawPixmap(overRect.topLeft() - screen.topLeft(), over->grab());
    return picture;
}

void describeUnderPointer(KeyButton *button)
{
    const QPoint centre = button->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(button->mapToGlobal(centre)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
}

void shoot(Form7 &window)
{
    // The main window, the pointer over key 40: its description in the line
    // at the foot.
    describeUnderPointer(window.Command2(40));
    QApplication::processEvents();
    save(window.grab(), "main-window.png");

    // The single key editor for key 27: Ctrl(L) latched, then "a(A)".
    pressAndChoose(window.Command2(27), QStringLiteral("SingleKeydefine2"));
    if (KeyBoardSingle *single = window.singleKeyEditor()) {
        click(single, QStringLiteral("CtrlL"));
        click(single, QStringLiteral("a(A)"));
        QApplication::processEvents();
        save(single->grab(), "single-key-editor.png");
        single->cancel();
    } else {
        fail("the single key editor did not open");
    }

    // The string key editor for key 28: Shift(L), A, Shift(L) released, B.
    pressAndChoose(window.Command2(28), QStringLiteral("StringKeydefine2"));
    if (KeyBoardString *string = window.stringKeyEditor()) {
        for (const char *key : {"shiftL", "a(A)", "shiftL", "b(B)"})
            click(string, QString::fromLatin1(key));
        QApplication::processEvents();
        save(string->grab(), "string-key-editor.png");
        string->cancel();
    } else {
        fail("the string key editor did not open");
    }

    // The key lock editor for position 3: Alt(L) latched, then F1.
    pressAndChoose(window.Cmd3(3), QStringLiteral("KeyLockDefine2"));
    if (KeyBoardLock *lock = window.keyLockEditor()) {
        click(lock, QStringLiteral("AltL"));
        click(lock, QStringLiteral("F1"));
        QApplication::processEvents();
        save(lock->grab(), "key-lock-editor.png");
        lock->cancel();
    } else {
        fail("the key lock editor did not open");
    }

    // The key delay dialog, grabbed once it shows, then closed.
    whenReady([] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return false;
        save(dialog->grab(), "key-delay.png");
        dialog->close();
        return true;
    });
    window.openKeyDelay();

    // The key tester over the grid, once it has sent its key delay: "a"
    // typed and lit on the grid.
    whenReady([&window] {
        frmVirKey *tester = window.keyTester();
        if (!tester || !tester->isVisible() || tester->isSending())
            return false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(tester, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(tester, &release);
        QTimer::singleShot(300, tester, [&window, tester] {
            save(screenOf(&window, tester), "key-tester.png");
            tester->close();
        });
        return true;
    });
    window.testKey();

    QCoreApplication::exit(g_failures == 0 ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: vextrel_screenshots OUTDIR\n", stderr);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_outDir)) {
        std::fprintf(stderr, "vextrel_screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    int qtArgc = 1;
    return runGuiWith(qtArgc, argv, GuiOptions {}, [](Form7 &window) { shoot(window); });
}
