// The TestKey command of the main window: the key tester opened modally over
// the grid after its wait, refused while the keyboard is busy, and closed
// with the window.
#include "core/programallscope.h"
#include "link/cancellation.h"
#include "testsupport/uifixture.h"
#include "ui/app/guimain.h"
#include "ui/tester/frmvirkey.h"
#include "ui/widgets/keybutton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vextrel;
using namespace vextrel::test;

namespace {

const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

std::vector<std::string> keyDelayFrame(const char *value)
{
    const std::string v = value;
    return {"in 21 B8",  "out 21 BA", "out 60 EA", "wait 100",    "out 60 81",
            "wait 100",  "out 60 E8", "wait 100",  "out 60 " + v, "wait 100",
            "out 60 00", "wait 100",  "out 60 F4", "in 21 BA",    "out 21 B8"};
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string> &then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

QList<int> litKeys(Form7 &window)
{
    QList<int> red;
    for (int p = 1; p <= KeyCount; ++p) {
        if (window.Command2(p)->background() == Red)
            red << p;
    }
    return red;
}

bool allWhite(Form7 &window)
{
    for (int p = 1; p <= KeyCount; ++p) {
        if (window.Command2(p)->background() != White)
            return false;
    }
    return true;
}

QString labelOf(frmVirKey &tester)
{
    return tester.findChild<QLabel *>(QStringLiteral("lblVirtualKey"))->text();
}

// Runs body from inside the modal loop of the tester that TestKey opens,
// once its opening command has gone out; closes the tester afterwards if
// body left it open, so that the loop always ends. Any further tester is
// counted and closed at once.
class InsideTester : public QObject
{
public:
    InsideTester(Form7 &window, std::function<void(frmVirKey &)> body)
    {
        m_poll.setInterval(0);
        connect(&m_poll, &QTimer::timeout, this, [this, &window, body] {
            frmVirKey *tester = window.keyTester();
            if (!tester || tester == m_last || !tester->isTesting() || tester->isSending())
                return;
            m_last = tester;
            if (++runs == 1)
                body(*tester);
            if (tester->isTesting() && tester->isVisible())
                tester->close();
        });
        m_poll.start();
    }

    int runs = 0; // testers opened

private:
    QTimer m_poll;
    QPointer<frmVirKey> m_last;
};

} // namespace

class TestTestKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void opensTheTesterModallyAfterItsWait_data();
    void opensTheTesterModallyAfterItsWait();
    void refusedWhileTheKeyboardIsBusy_data();
    void refusedWhileTheKeyboardIsBusy();
    void duringTheWait_data();
    void duringTheWait();
    void closingTheWindowClosesTheTester_data();
    void closingTheWindowClosesTheTester();
    void noClosingWhileTheTesterSends();
    void stopRequestClosesTheTesterThenTheWindow();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestTestKey::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestTestKey::opensTheTesterModallyAfterItsWait_data()
{
    QTest::addColumn<bool>("fromPicture");
    QTest::newRow("menu item TestKey") << false;
    QTest::newRow("picture Image4") << true;
}

// The wait comes first, then the tester's opening key delay; the tester is
// the modal window, fed by the application's key events through the main
// window's key state, and lights the main window's keys. Its close box
// closes it (key delay 1, all keys white) and the main window lets it go.
void TestTestKey::opensTheTesterModallyAfterItsWait()
{
    QFETCH(bool, fromPicture);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    bool modal = false;
    std::vector<std::string> traceWhenOpen;
    QString label;
    QList<int> lit;
    InsideTester inside(window, [&](frmVirKey &tester) {
        modal = QApplication::activeModalWidget() == &tester && tester.isModal();
        traceWhenOpen = rig.trace.lines;
        QTest::keyClick(&tester, Qt::Key_A);
        tester.tick();
        label = labelOf(tester);
        lit = litKeys(window);
        rig.trace.lines.clear();
        QVERIFY(tester.close());
    });
    if (fromPicture)
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("Image4")), Qt::LeftButton);
    else
        window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();

    QCOMPARE(inside.runs, 1);
    QVERIFY(modal);
    QCOMPARE(traceWhenOpen, joined({"wait 100"}, keyDelayFrame("5A")));
    QCOMPARE(rig.waits.front(), 100);
    QCOMPARE(label, QStringLiteral("61(ASCII)     a"));
    QCOMPARE(lit, QList<int> {40}); // the shipped "a"

    QCOMPARE(rig.trace.lines, keyDelayFrame("01"));
    QVERIFY(allWhite(window));
    QVERIFY(!window.keyTester());
    QVERIFY(window.findChildren<frmVirKey *>().isEmpty());
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

void TestTestKey::refusedWhileTheKeyboardIsBusy_data()
{
    QTest::addColumn<bool>("programAll");
    QTest::addColumn<QString>("message");
    QTest::newRow("Program All under way")
        << true
        << "The keyboard is being programmed.\nTestKey can start when Program All has finished.";
    QTest::newRow("another command being sent")
        << false
        << "Another command is still being sent to the keyboard.\n"
           "TestKey can start when it has finished.";
}

// TestKey asked from inside the waits of a run or of another window's
// command: a message, no wait of its own, no tester, nothing sent.
void TestTestKey::refusedWhileTheKeyboardIsBusy()
{
    QFETCH(bool, programAll);
    QFETCH(QString, message);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();

    int asked = 0;
    int testersSeen = 0;
    rig.onWait = [&](int) {
        if (asked++ == 0) {
            // The run turns the action off; its slot refuses all the same.
            if (programAll)
                window.testKey();
            else
                window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();
        }
        testersSeen += static_cast<int>(window.findChildren<frmVirKey *>().size());
    };
    InsideTester inside(window, [](frmVirKey &) {});
    if (programAll) {
        QVERIFY(window.programAll());
    } else {
        QVERIFY(static_cast<bool>(rig.link.sendKeyDelay(7)));
        QCOMPARE(rig.trace.lines, keyDelayFrame("07")); // no "wait 100" of TestKey in it
    }
    rig.onWait = {};

    QCOMPARE(rig.dialogs.textsOf(DialogCall::Warning), QStringList {message});
    QCOMPARE(testersSeen, 0);
    QCOMPARE(inside.runs, 0);
    QVERIFY(!window.keyTester());
    QCOMPARE(rig.keyboard.heldKeyDelay(),
             programAll ? std::nullopt : std::optional<std::uint8_t>(7));
    QVERIFY(allWhite(window));
}

void TestTestKey::duringTheWait_data()
{
    QTest::addColumn<bool>("closeTheWindow");
    QTest::newRow("a second TestKey") << false;
    QTest::newRow("the window closes") << true;
}

// Events flow during TestKey's 100 ms wait. A second TestKey then (menu or
// slot) opens no second tester; a window closed then opens none at all.
void TestTestKey::duringTheWait()
{
    QFETCH(bool, closeTheWindow);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    window.setSettingsSaved(true); // no save question

    bool closed = false;
    rig.onWait = [&](int ms) {
        if (rig.waits.size() != 1 || ms != 100)
            return;
        if (closeTheWindow) {
            closed = window.close();
        } else {
            window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();
            window.testKey();
        }
    };
    InsideTester inside(window, [](frmVirKey &) {});
    window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();

    QCOMPARE(closed, closeTheWindow);
    QCOMPARE(inside.runs, closeTheWindow ? 0 : 1);
    const std::vector<std::string> expected = closeTheWindow
        ? std::vector<std::string> {"wait 100"}
        : joined(joined({"wait 100"}, keyDelayFrame("5A")), keyDelayFrame("01"));
    QCOMPARE(rig.trace.lines, expected);
    QVERIFY(!window.keyTester());
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

void TestTestKey::closingTheWindowClosesTheTester_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No: the tester, then the window") << ScriptedAnswer(QMessageBox::No) << true;
    QTest::newRow("Esc: both stay") << ScriptedAnswer::escape() << false;
}

// The save question comes first, with the tester still open; then the tester
// closes (key delay 1, all keys white), then the window.
void TestTestKey::closingTheWindowClosesTheTester()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, closes);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();

    bool testingAtQuestion = false;
    bool windowClosed = false;
    bool testingAfter = true;
    std::vector<std::string> traceOfClosing;
    QList<int> litAfter;
    InsideTester inside(window, [&](frmVirKey &tester) {
        QTest::keyClick(&tester, Qt::Key_A);
        tester.tick();
        QCOMPARE(litKeys(window), QList<int> {40});
        rig.trace.lines.clear();
        rig.dialogs.answers = {answer};
        rig.dialogs.onCall = [&](const DialogCall &) {
            testingAtQuestion = tester.isTesting();
        };
        windowClosed = window.close();
        testingAfter = tester.isTesting();
        traceOfClosing = rig.trace.lines;
        litAfter = litKeys(window);
    });
    window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();

    QCOMPARE(inside.runs, 1);
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
    QVERIFY(testingAtQuestion);
    QCOMPARE(windowClosed, closes);
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(testingAfter, !closes);
    if (closes) {
        QCOMPARE(traceOfClosing, keyDelayFrame("01"));
        QCOMPARE(litAfter, QList<int> {});
    } else {
        QVERIFY(traceOfClosing.empty());
        QCOMPARE(litAfter, QList<int> {40});
    }
    QVERIFY(!window.keyTester());
    QVERIFY(allWhite(window));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// While the tester sends its opening or its closing key delay, the window
// refuses to close, before asking anything; afterwards it closes as usual.
void TestTestKey::noClosingWhileTheTesterSends()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();

    int refused = 0;
    int accepted = 0;
    rig.onWait = [&](int) {
        if (!window.keyTester())
            return; // TestKey's own wait
        if (window.close())
            ++accepted;
        else
            ++refused;
    };
    InsideTester inside(window, [&](frmVirKey &tester) {
        QCOMPARE(refused, 5);
        QVERIFY(tester.close());
    });
    window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();
    rig.onWait = {};

    QCOMPARE(inside.runs, 1);
    QCOMPARE(refused, 10);
    QCOMPARE(accepted, 0);
    QVERIFY(window.isVisible());
    QCOMPARE(rig.dialogs.calls.size(), 0);
    QCOMPARE(rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4, 0xEA, 0x81, 0xE8, 0x01,
                                         0x00, 0xF4}));

    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
}

// A stop request (a signal) with the tester open closes the window the
// normal way: the save question, then the tester with its key delay 1.
void TestTestKey::stopRequestClosesTheTesterThenTheWindow()
{
    Rig rig(m_shipped->tables);
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    Form7 &window = rig.window();
    window.show();
    CloseOnStopRequest watch(cancel, rig.link, window);

    bool closed = false;
    InsideTester inside(window, [&](frmVirKey &) {
        rig.trace.lines.clear();
        cancel.requestStop();
        rig.dialogs.answers = {QMessageBox::No};
        closed = watch.check();
    });
    window.findChild<QAction *>(QStringLiteral("TestKey"))->trigger();

    QCOMPARE(inside.runs, 1);
    QVERIFY(closed);
    QVERIFY(!window.isVisible());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
    QCOMPARE(rig.trace.lines, keyDelayFrame("01"));
    QVERIFY(!cancel.requested());
    QVERIFY(allWhite(window));
}

QTEST_MAIN(TestTestKey)
#include "tst_testkey.moc"
