// Program All as the main window runs it, on the emulated keyboard with
// waits that return at once.
#include "core/programallscope.h"
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "testsupport/uifixture.h"
#include "ui/app/eventloopwait.h"
#include "ui/app/guimain.h"
#include "ui/main/form7.h"
#include "ui/main/programallrunner.h"
#include "ui/widgets/keybutton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>

using namespace vextrel;
using namespace vextrel::test;

Q_DECLARE_METATYPE(vextrel::test::ScriptedAnswer)

namespace {

// The controls that must not start anything while the keyboard is programmed.
const char *const RunActions[]
    = {"readf", "writef", "PrintToFile", "KeyDelaytime", "TestKey", "ProgramAll", "exitme"};
const char *const RunMenus[] = {"filef", "Kdefine", "KeyLockDefine"};

struct ControlState
{
    int enabledButtons = 0;
    QStringList enabledActions;
    QStringList enabledMenus;
};

using Lines = std::vector<std::string>;

ControlState controlState(Form7 &window)
{
    ControlState state;
    for (int n = 1; n <= KeyCount; ++n)
        state.enabledButtons += window.Command2(n)->isEnabled();
    for (int i = 1; i <= LockCount; ++i)
        state.enabledButtons += window.Cmd3(i)->isEnabled();
    for (const char *name : RunActions) {
        if (window.findChild<QAction *>(name)->isEnabled())
            state.enabledActions << name;
    }
    for (const char *name : RunMenus) {
        if (window.findChild<QMenu *>(name)->isEnabled())
            state.enabledMenus << name;
    }
    return state;
}

// The emulated keyboard answering as the kernel port does: every byte
// acknowledged, and a keyboard that a killed run may have left detached.
class AnsweringKeyboard : public EmulatedKeyboard
{
public:
    std::string leftoverText;
    std::string releaseError;
    int releases = 0;

    bool readsReplies() const override { return true; }
    std::vector<std::uint8_t> readReplies(int, std::optional<std::uint8_t>) override
    {
        std::vector<std::uint8_t> replies;
        replies.swap(m_pending);
        return replies;
    }
    void SetPortVal(std::uint16_t port, std::uint8_t value) override
    {
        if (port == DataPort)
            m_pending.push_back(0xFA);
        EmulatedKeyboard::SetPortVal(port, value);
    }
    std::string leftover() override { return leftoverText; }
    std::string releaseLeftover() override
    {
        ++releases;
        if (releaseError.empty())
            leftoverText.clear();
        return releaseError;
    }

private:
    std::vector<std::uint8_t> m_pending;
};

} // namespace

class TestProgramAll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void wholeRunProgramsEveryPositionThenSaysProcessOk();
    void controlsAreOffDuringTheRun();
    void closingIsRefusedDuringTheRun();
    void everyCommandAndTheRunnersSignalsFollowTheRun();
    void progressRisesTo85ThenFillsTo100();
    void refusedAccessIsReported_data();
    void refusedAccessIsReported();
    void notStartedWhileAnotherCommandRuns();
    void emptyEntriesAreShownBeforeTheRun_data();
    void emptyEntriesAreShownBeforeTheRun();

    void quittingMidRunSendsNothingUnpacedAndStopsAfterTheSequence();
    void waitsKeepTheirLengthOnceTheApplicationQuits();
    void refusedAccessSaysOnlyThatNothingWasSent();
    void signalWhileIdleClosesTheWindowTheNormalWay();
    void signalDuringTheRunStopsItThenClosesTheWindow();

    void detachedKeyboardIsSaidOnTheStatusLineDuringTheRun();
    void theStatusLineSaysThePositionAndTheTimeLeft_data();
    void theStatusLineSaysThePositionAndTheTimeLeft();
    void thePositionIsClearedWhenTheRunStops();
    void leftoverKeyboardIsOfferedBack_data();
    void leftoverKeyboardIsOfferedBack();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestProgramAll::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestProgramAll::wholeRunProgramsEveryPositionThenSaysProcessOk()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    auto *bar = window.findChild<QProgressBar *>("ProgressBar1");

    bool runningAtMessage = false;
    int barAtMessage = -1;
    bool barShownAtMessage = false;
    rig.dialogs.onCall = [&](const DialogCall &) {
        runningAtMessage = ProgramAllScope::running(rig.tables);
        barAtMessage = bar->value();
        barShownAtMessage = bar->isVisible();
    };

    QVERIFY(window.programAll());

    // One message, at the very end, while the bar stands at 100 and the run
    // still counts as running.
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Information);
    QCOMPARE(rig.dialogs.calls[0].text, QStringLiteral("Process ok!"));
    QCOMPARE(rig.dialogs.calls[0].title, QStringLiteral("VEXTREL  VER1.2"));
    QVERIFY(runningAtMessage);
    QCOMPARE(barAtMessage, 100);
    QVERIFY(barShownAtMessage);

    // Every position reached the keyboard.
    QCOMPARE(rig.keyboard.keys().size(), std::size_t(KeyCount));
    QCOMPARE(rig.keyboard.locks().size(), std::size_t(LockCount));
    QVERIFY(rig.keyboard.protocolErrors().empty());

    // 180 ms before and after each of the 84 positions, 15 steps of 10 ms at the end.
    QCOMPARE(std::count(rig.waits.begin(), rig.waits.end(), 180), 2 * (KeyCount + LockCount));
    QCOMPARE(std::count(rig.waits.begin(), rig.waits.end(), 10), 15);

    // Restored.
    QVERIFY(!ProgramAllScope::running(rig.tables));
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->value(), 0);
    const ControlState after = controlState(window);
    QCOMPARE(after.enabledButtons, KeyCount + LockCount);
    QCOMPARE(after.enabledMenus, (QStringList {"filef", "Kdefine", "KeyLockDefine"}));
    QCOMPARE(after.enabledActions,
             (QStringList {"readf", "writef", "PrintToFile", "KeyDelaytime", "TestKey",
                           "ProgramAll", "exitme"}));
}

void TestProgramAll::controlsAreOffDuringTheRun()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    auto *bar = window.findChild<QProgressBar *>("ProgressBar1");

    int checks = 0;
    bool allOff = true;
    bool barShown = true;
    int dialogsDuring = 0;
    rig.onWait = [&](int) {
        ++checks;
        const ControlState state = controlState(window);
        allOff = allOff && state.enabledButtons == 0 && state.enabledActions.isEmpty()
            && state.enabledMenus.isEmpty();
        barShown = barShown && bar->isVisible();
        if (checks == 50) {
            // The user tries everything at once in the middle of the run.
            QTest::mouseClick(window.Command2(12), Qt::LeftButton);
            QTest::mouseClick(window.Cmd3(2), Qt::LeftButton);
            for (const char *name : RunActions)
                window.findChild<QAction *>(name)->trigger();
            QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(!window.programAll()); // no second run
            dialogsDuring = static_cast<int>(rig.dialogs.calls.size());
        }
    };
    window.setCurrentKey(0);
    QVERIFY(window.programAll());
    QVERIFY(checks > 50);
    QVERIFY(allOff);
    QVERIFY(barShown);
    QCOMPARE(dialogsDuring, 0);
    QCOMPARE(window.CurrentKey(), 0);
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Information), QStringList {"Process ok!"});
    QCOMPARE(rig.dialogs.calls.size(), 1);
}

void TestProgramAll::closingIsRefusedDuringTheRun()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    int attempts = 0;
    int refused = 0;
    rig.onWait = [&](int ms) {
        // Now and then during the keys and lock positions, and at every step
        // of the closing fill of the bar.
        if (rig.waits.size() % 100 == 10 || ms == 10) {
            ++attempts;
            refused += !window.close();
        }
    };
    // Also at the closing message: the run has not ended before it is acknowledged.
    rig.dialogs.onCall = [&](const DialogCall &) {
        ++attempts;
        refused += !window.close();
    };
    QVERIFY(window.programAll());
    QVERIFY(attempts >= 18);
    QCOMPARE(refused, attempts);
    QVERIFY(window.isVisible());
    // Nothing was asked; the status line says why the window stays.
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].text, QStringLiteral("Process ok!"));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Programming the keyboard; the window can close when Program All "
                            "has finished."));

    // Afterwards the window closes as usual.
    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
}

// The commands go off as one group: the File menu's entry in the menu bar
// and the copy and paste shortcuts with the rest, and all of them come back;
// the runner says when the run begins and ends and reports the bar's
// progress.
void TestProgramAll::everyCommandAndTheRunnersSignalsFollowTheRun()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    auto *file = window.findChild<QMenu *>("filef");
    const QStringList commands {"readf",  "writef",      "PrintToFile",  "KeyDelaytime", "TestKey",
                                "exitme", "CopySetting", "PasteSetting", "ProgramAll"};
    QSignalSpy running(&window.programAllRunner(), &ProgramAllRunner::runningChanged);
    QSignalSpy progress(&window.programAllRunner(), &ProgramAllRunner::progress);
    QStringList onDuring;
    bool fileEntryOn = false;
    rig.onWait = [&](int) {
        for (const QString &name : commands) {
            if (window.findChild<QAction *>(name)->isEnabled() && !onDuring.contains(name))
                onDuring << name;
        }
        fileEntryOn = fileEntryOn || file->menuAction()->isEnabled();
    };
    QVERIFY(window.programAll());

    QCOMPARE(onDuring, QStringList());
    QVERIFY(!fileEntryOn);
    for (const QString &name : commands)
        QVERIFY2(window.findChild<QAction *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(file->menuAction()->isEnabled());
    QCOMPARE(running.size(), 2);
    QCOMPARE(running[0][0].toBool(), true);
    QCOMPARE(running[1][0].toBool(), false);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first()[0].toInt(), 0);
    QCOMPARE(progress.last()[0].toInt(), 100);
}

void TestProgramAll::progressRisesTo85ThenFillsTo100()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    auto *bar = window.findChild<QProgressBar *>("ProgressBar1");
    QList<int> values;
    connect(bar, &QProgressBar::valueChanged, this, [&values](int v) { values << v; });
    int barAtFirstWait = -1;
    rig.onWait = [&](int) {
        if (barAtFirstWait < 0)
            barAtFirstWait = bar->value();
    };
    QVERIFY(window.programAll());

    QCOMPARE(barAtFirstWait, 0);
    // 1..78 after the keys, 79, 80..85 after the lock positions, then up
    // to 100 in steps of one, then back to 0 when hidden.
    QList<int> expected;
    for (int v = 1; v <= 100; ++v)
        expected << v;
    expected << 0;
    QCOMPARE(values, expected);
}

void TestProgramAll::refusedAccessIsReported_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("with a reason") << "no permission for the keyboard controller ports";
    QTest::newRow("without a reason") << "";
}

void TestProgramAll::refusedAccessIsReported()
{
    QFETCH(QString, reason);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    auto *bar = window.findChild<QProgressBar *>("ProgressBar1");
    rig.keyboard.setAccessDenied(true, reason.toStdString());

    QVERIFY(!window.programAll());
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0); // never "Process ok!"
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    if (!reason.isEmpty())
        QVERIFY2(errors[0].contains(reason), qPrintable(errors[0]));
    QVERIFY(rig.keyboard.keys().empty());
    QVERIFY(rig.trace.dataBytes().empty());

    QVERIFY(!ProgramAllScope::running(rig.tables));
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(controlState(window).enabledButtons, KeyCount + LockCount);
    QVERIFY(window.findChild<QAction *>("ProgramAll")->isEnabled());
}

void TestProgramAll::notStartedWhileAnotherCommandRuns()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    bool started = true;
    rig.onWait = [&](int) {
        if (rig.waits.size() == 1)
            started = window.programAll();
    };
    QVERIFY(rig.link.sendKeyDelay(30));
    QVERIFY(!started);
    QCOMPARE(rig.dialogs.count(DialogCall::Warning), 1);
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0);
    QCOMPARE(rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(30));
    QVERIFY(rig.keyboard.keys().empty());
    QVERIFY(!ProgramAllScope::running(rig.tables));
}

void TestProgramAll::emptyEntriesAreShownBeforeTheRun_data()
{
    QTest::addColumn<int>("keys"); // keys 1..keys name an empty code entry
    QTest::addColumn<int>("linesShown");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("runs");
    const QString second = QStringLiteral(
        "key 2: code index 150 names an empty entry in makecodekey.txt; it goes out as 0x00");
    QTest::newRow("two, OK runs") << 2 << 2 << second << ScriptedAnswer(QMessageBox::Ok) << true;
    QTest::newRow("twelve, OK runs")
        << 12 << 11 << "and 2 more" << ScriptedAnswer(QMessageBox::Ok) << true;
    // Bytes known to be wrong go out only on an explicit OK.
    QTest::newRow("two, Cancel sends nothing")
        << 2 << 2 << second << ScriptedAnswer(QMessageBox::Cancel) << false;
    QTest::newRow("two, Esc sends nothing")
        << 2 << 2 << second << ScriptedAnswer::escape() << false;
    QTest::newRow("two, close box sends nothing")
        << 2 << 2 << second << ScriptedAnswer::closeBox() << false;
}

void TestProgramAll::emptyEntriesAreShownBeforeTheRun()
{
    QFETCH(int, keys);
    QFETCH(int, linesShown);
    QFETCH(QString, lastLine);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, runs);
    Rig rig(m_shipped->tables);
    for (int p = 1; p <= keys; ++p) {
        rig.tables.KeyTable[p].IsString = false;
        rig.tables.KeyTable[p].CodeIndex = 150;
    }
    Form7 &window = rig.window();
    rig.dialogs.answers = {answer};
    std::size_t bytesAtWarning = 1;
    bool runningAtWarning = true;
    rig.dialogs.onCall = [&](const DialogCall &call) {
        if (call.kind == DialogCall::Warning) {
            bytesAtWarning = rig.trace.dataBytes().size();
            runningAtWarning = ProgramAllScope::running(rig.tables);
        }
    };

    QCOMPARE(window.programAll(), runs);

    // One warning, before anything is sent, listing the problems; Cancel is
    // what Enter and Esc choose.
    QVERIFY(rig.dialogs.calls.size() >= 1);
    QCOMPARE(rig.dialogs.unexpected(), 0);
    const DialogCall warning = rig.dialogs.calls[0];
    QCOMPARE(warning.kind, DialogCall::Warning);
    QCOMPARE(rig.dialogs.count(DialogCall::Warning), 1);
    QCOMPARE(warning.title, QStringLiteral("VEXTREL  VER1.2"));
    QCOMPARE(warning.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(warning.defaultButton, QMessageBox::Cancel);
    QCOMPARE(warning.escapeButton, QMessageBox::Cancel);
    QCOMPARE(bytesAtWarning, std::size_t(0));
    QVERIFY(!runningAtWarning);
    const QStringList lines = warning.text.split('\n');
    // A heading and a blank line first; a blank line and the choice last.
    QCOMPARE(lines.size(), 2 + linesShown + 2);
    QCOMPARE(lines[2],
             QStringLiteral("key 1: code index 150 names an empty entry in makecodekey.txt; it "
                            "goes out as 0x00"));
    QCOMPARE(lines[lines.size() - 3], lastLine);
    QCOMPARE(lines.last(),
             QStringLiteral("OK programs the keyboard anyway; Cancel sends nothing."));

    const auto bytes = rig.trace.dataBytes();
    if (runs) {
        // Then the run goes on over every position.
        QCOMPARE(std::count(bytes.begin(), bytes.end(), std::uint8_t(0xF4)),
                 std::ptrdiff_t(KeyCount + LockCount));
        QCOMPARE(rig.dialogs.calls.size(), 2);
    } else {
        // Not a byte, not a wait, no other box; the window works as before.
        QVERIFY(rig.trace.lines.empty());
        QCOMPARE(rig.dialogs.calls.size(), 1);
        QVERIFY(window.findChild<QAction *>("ProgramAll")->isEnabled());
        QVERIFY(window.Command2(1)->isEnabled());
    }
    QVERIFY(!ProgramAllScope::running(rig.tables));
}

namespace {

// Runs body inside the application's main loop, where QCoreApplication::exit()
// takes effect (test functions otherwise run outside it).
void insideMainLoop(const std::function<void()> &body)
{
    QTimer::singleShot(0, qApp, body);
    QCoreApplication::exec();
}

using Clock = std::chrono::steady_clock;

} // namespace

void TestProgramAll::quittingMidRunSendsNothingUnpacedAndStopsAfterTheSequence()
{
    // The real event-loop wait, every interval divided by Scale. The
    // application is told to quit in the middle of key 1's sequence.
    constexpr int Scale = 20;
    constexpr std::size_t QuitAtWait = 3;
    Rig rig(m_shipped->tables);
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    const WaitStrategy paced = makeEventLoopWait(&cancel);
    struct Wait
    {
        int ms;
        Clock::duration took;
    };
    std::vector<Wait> afterQuit;
    rig.onWait = [&](int ms) {
        if (rig.waits.size() == QuitAtWait)
            QCoreApplication::exit(0);
        const auto start = Clock::now();
        paced(ms / Scale);
        if (rig.waits.size() >= QuitAtWait)
            afterQuit.push_back({ms / Scale, Clock::now() - start});
    };
    bool done = true;
    insideMainLoop([&] { done = rig.window().programAll(); });

    QVERIFY(!done);
    QCOMPARE(cancel.level(), Cancellation::Level::AfterSequence);
    // Every wait from the quit on ran its whole interval.
    QVERIFY(!afterQuit.empty());
    for (const Wait &wait : afterQuit)
        QVERIFY2(wait.took >= std::chrono::milliseconds(wait.ms),
                 qPrintable(QString::number(wait.ms)));

    // Key 1's sequence went out whole, each byte with its wait, and nothing
    // after it.
    // Key 1 of the shipped settings: code 1 ("76") at matrix byte 18.
    const Lines expected
        = {"wait 180", "in 21 B8",  "out 21 BA", "out 60 EA", "wait 100", "out 60 18",
           "wait 100", "out 60 E9", "wait 100",  "out 60 76", "wait 100", "out 60 00",
           "wait 100", "out 60 F4", "in 21 BA",  "out 21 B8"};
    QCOMPARE(rig.trace.lines, expected);
    QCOMPARE(rig.keyboard.maskRegister(), std::uint8_t(0xB8));

    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("The run stopped after key 1: key 1 was programmed; keys 2 to 78 "
                                  "and key-lock positions 1 to 6 were not."),
             qPrintable(errors[0]));
    QVERIFY(!ProgramAllScope::running(rig.tables));
}

void TestProgramAll::waitsKeepTheirLengthOnceTheApplicationQuits()
{
    // The clock itself is under test here: short real waits, lower bound only.
    Cancellation cancel;
    const WaitStrategy paced = makeEventLoopWait(&cancel);
    bool quitting = false;
    Clock::duration took {};
    bool queuedRan = false;
    insideMainLoop([&] {
        QCoreApplication::exit(0);
        QMetaObject::invokeMethod(
            qApp, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
        const auto start = Clock::now();
        quitting = eventLoopWait(30);
        took = Clock::now() - start;
        paced(5);
        paced(5); // noticed again: still one request
    });
    QVERIFY(quitting);
    QVERIFY2(took >= std::chrono::milliseconds(30),
             qPrintable(QString::number(std::chrono::duration<double, std::milli>(took).count())));
    QVERIFY(!queuedRan); // slept, not processing events
    QCOMPARE(cancel.level(), Cancellation::Level::AfterSequence);
    QCoreApplication::processEvents();

    // Outside a quit, nothing is requested.
    Cancellation untouched;
    makeEventLoopWait (&untouched)(1);
    QVERIFY(!untouched.requested());
}

void TestProgramAll::refusedAccessSaysOnlyThatNothingWasSent()
{
    Rig rig(m_shipped->tables);
    rig.keyboard.setAccessDenied(true, "Port access needs the CAP_SYS_RAWIO capability");
    QVERIFY(!rig.window().programAll());
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors,
             QStringList {"Nothing was sent to the keyboard: Port access needs the "
                          "CAP_SYS_RAWIO capability"});
}

void TestProgramAll::signalWhileIdleClosesTheWindowTheNormalWay()
{
    Rig rig(m_shipped->tables);
    Cancellation &cancel = processCancellation();
    cancel.reset();
    rig.link.setCancellation(&cancel);
    Form7 &window = rig.window();
    window.show();
    CloseOnStopRequest watch(cancel, rig.link, window);
    {
        const SignalRequests requests;
        QVERIFY(!watch.check()); // nothing asked yet
        std::raise(SIGTERM);
        rig.dialogs.answers = {QMessageBox::No};
        QVERIFY(watch.check());
    }
    // Through the save question, as if the user had closed it.
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
    QVERIFY(!window.isVisible());
    QVERIFY(!cancel.requested()); // dealt with: the next command is not refused
    QVERIFY(rig.trace.lines.empty());
}

void TestProgramAll::signalDuringTheRunStopsItThenClosesTheWindow()
{
    Rig rig(m_shipped->tables);
    Cancellation &cancel = processCancellation();
    cancel.reset();
    rig.link.setCancellation(&cancel);
    Form7 &window = rig.window();
    window.show();
    CloseOnStopRequest watch(cancel, rig.link, window);
    const SignalRequests requests;

    // Ctrl+C in key 2's sequence; the watch looks at every wait and at the
    // closing message, and must leave the window alone until both are over.
    bool closedEarly = false;
    rig.onWait = [&](int) {
        if (rig.waits.size() == 10)
            std::raise(SIGINT);
        closedEarly = closedEarly || watch.check();
    };
    rig.dialogs.onCall = [&](const DialogCall &) {
        closedEarly = closedEarly || watch.check();
    };
    QVERIFY(!window.programAll());
    QVERIFY(!closedEarly);
    QVERIFY(window.isVisible());
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("The run stopped after key 2: keys 1 to 2 were programmed;"),
             qPrintable(errors[0]));
    QCOMPARE(std::count(rig.trace.lines.begin(), rig.trace.lines.end(), "out 60 F4"), 2);

    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(watch.check());
    QVERIFY(!window.isVisible());
    QVERIFY(!cancel.requested());
}

// Someone with only the PS/2 keyboard must know why it stopped typing.
void TestProgramAll::detachedKeyboardIsSaidOnTheStatusLineDuringTheRun()
{
    KeyTables tables = m_shipped->tables;
    AnsweringKeyboard keyboard;
    KeyboardLink link(keyboard);
    ScriptedDialogs dialogs;
    Form7 window(tables, link, dialogs);
    window.show();
    QStringList during;
    link.setWaitStrategy([&window, &during](int) {
        const QString message = window.statusBar()->currentMessage();
        if (during.isEmpty() || during.last() != message)
            during << message;
    });
    QVERIFY(window.programAll());
    QCOMPARE(during,
             QStringList {QStringLiteral("The PS/2 keyboard does not type until the run ends")});
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    // The answers were read: at least the 84 closing F4s were acknowledged.
    QVERIFY(link.replies().acknowledgements > 84);
    QCOMPARE(dialogs.textsOf(DialogCall::Information), QStringList {QStringLiteral("Process ok!")});
}

void TestProgramAll::theStatusLineSaysThePositionAndTheTimeLeft_data()
{
    QTest::addColumn<double>("pace"); // clock seconds per second of paced waits
    QTest::newRow("as planned") << 1.0;
    QTest::newRow("twice as slow") << 2.0;
}

// While the positions go out, an item of its own in the status line names the
// position being sent and the time left: what the paced plan still holds,
// scaled by how fast the run has gone, as the command line's progress line
// computes it. The clock is the waits the run has made, so no real time
// passes.
void TestProgramAll::theStatusLineSaysThePositionAndTheTimeLeft()
{
    QFETCH(double, pace);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    ProgramAllRunner &runner = window.programAllRunner();
    QLabel *item = runner.progressItem();
    QVERIFY(item);
    QCOMPARE(item->objectName(), QStringLiteral("programAllProgress"));
    QCOMPARE(item->parentWidget(), window.statusBar());
    QVERIFY(item->isHidden());
    long long waited = 0;
    rig.onWait = [&](int ms) {
        waited += ms;
    };
    runner.setClock([&] { return pace * static_cast<double>(waited) / 1000.0; });

    QStringList seen; // every text shown, once each, in order
    QStringList backends; // the backend's item meanwhile
    auto *backend = window.findChild<QLabel *>(QStringLiteral("backendStatus"));
    rig.onWait = [&](int ms) {
        waited += ms;
        const QString text = item->isVisible() ? item->text() : QString();
        if (seen.isEmpty() || seen.last() != text)
            seen << text;
        if (!backends.contains(backend->text()))
            backends << backend->text();
    };
    QStringList atMessage;
    rig.dialogs.onCall = [&](const DialogCall &) {
        atMessage << (item->isVisible() ? item->text() : QString());
    };
    QVERIFY(window.programAll());

    // The plan: 2 x 180 ms around each position and 100 ms per byte. A
    // position is reported before the 180 ms after it, so after n positions
    // the clock stands at their plan less 180 ms and the time left is the
    // rest of the plan and those 180 ms, at the pace of the clock.
    const std::vector<int> plan = programAllPlanMs(rig.tables);
    QCOMPARE(plan.size(), std::size_t(84));
    const auto left = [&](int done) {
        long long ms = 0;
        for (std::size_t k = std::size_t(done); k < plan.size(); ++k)
            ms += plan[k];
        if (done > 0)
            ms += PositionDelayMs;
        return pace * static_cast<double>(ms) / 1000.0;
    };
    QStringList positions;
    std::vector<double> seconds;
    // Before the first byte the plan stands as it is, whatever the pace.
    positions << QStringLiteral("Key 1, ");
    seconds.push_back(static_cast<double>(programAllWaitMs(rig.tables)) / 1000.0);
    for (int done = 1; done < KeyCount; ++done) {
        positions << QStringLiteral("Key %1, ").arg(done + 1);
        seconds.push_back(left(done));
    }
    // The mark after the keys sends nothing and changes nothing.
    for (int lock = 1; lock <= LockCount; ++lock) {
        positions << QStringLiteral("Key lock %1, ").arg(lock);
        seconds.push_back(left(KeyCount + lock - 1));
    }
    // Then the item goes, for the closing fill of the bar.
    QCOMPARE(seen.size(), positions.size() + 1);
    QCOMPARE(seen.last(), QString());
    for (qsizetype k = 0; k < positions.size(); ++k) {
        QVERIFY2(seen[k].startsWith(positions[k]) && seen[k].endsWith(QLatin1String(" s left")),
                 qPrintable(seen[k]));
        const QString number = seen[k].mid(positions[k].size()).chopped(7);
        bool whole = false;
        const int shown = number.toInt(&whole);
        QVERIFY2(whole, qPrintable(seen[k]));
        // Whole seconds, rounded.
        QVERIFY2(
            std::abs(shown - seconds[std::size_t(k)]) <= 0.5 + 1e-6,
            qPrintable(
                QStringLiteral("%1, expected %2 s").arg(seen[k]).arg(seconds[std::size_t(k)])));
    }
    // A few points spelled out, for the shipped tables at the planned pace.
    if (pace == 1.0) {
        QCOMPARE(seen[0], QStringLiteral("Key 1, 73 s left"));
        QVERIFY2(seen[40].startsWith(QStringLiteral("Key 41, ")), qPrintable(seen[40]));
        QCOMPARE(seen[83], QStringLiteral("Key lock 6, 1 s left"));
    }
    // Not at "Process ok!", not afterwards; the backend's item stayed.
    QCOMPARE(atMessage, QStringList {QString()});
    QVERIFY(item->isHidden());
    QCOMPARE(item->text(), QString());
    QCOMPARE(backends.size(), 1);
    QVERIFY(backend->isVisible());
}

// A run that stops (a stop request after key 2) or fails clears the item
// too, before its message.
void TestProgramAll::thePositionIsClearedWhenTheRunStops()
{
    Rig rig(m_shipped->tables);
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    Form7 &window = rig.window();
    window.show();
    QLabel *item = window.programAllRunner().progressItem();
    QString sendingAtStop;
    rig.onWait = [&](int) {
        if (rig.waits.size() == 10) {
            sendingAtStop = item->text();
            cancel.request();
        }
    };
    QStringList atMessage;
    rig.dialogs.onCall = [&](const DialogCall &) {
        atMessage << (item->isVisible() ? item->text() : QString());
    };
    QVERIFY(!window.programAll());
    QVERIFY2(sendingAtStop.startsWith(QStringLiteral("Key 2, ")), qPrintable(sendingAtStop));
    QCOMPARE(rig.dialogs.count(DialogCall::Error), 1);
    QCOMPARE(atMessage, QStringList {QString()});
    QVERIFY(item->isHidden());
    QCOMPARE(item->text(), QString());

    // The next run starts afresh at key 1.
    cancel.reset();
    QString first;
    rig.onWait = [&](int) {
        if (first.isEmpty())
            first = item->text();
    };
    QVERIFY(window.programAll());
    QVERIFY2(first.startsWith(QStringLiteral("Key 1, ")), qPrintable(first));
    QVERIFY(item->isHidden());
}

void TestProgramAll::leftoverKeyboardIsOfferedBack_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("releaseError");
    QTest::addColumn<int>("releases");
    QTest::addColumn<QStringList>("afterwards"); // information and error texts
    const QString left = QStringLiteral("The PS/2 keyboard port serio0 is still handed to "
                                        "serio_raw by a run that did not end, so the keyboard "
                                        "does not type.");
    QTest::newRow("nothing left") << QString() << int(QMessageBox::NoButton) << QString() << 0
                                  << QStringList {};
    QTest::newRow("given back") << left << int(QMessageBox::Yes) << QString() << 1
                                << QStringList {QStringLiteral(
                                       "The PS/2 keyboard port is back with the system's "
                                       "keyboard driver.")};
    QTest::newRow("left alone") << left << int(QMessageBox::No) << QString() << 0 << QStringList {};
    QTest::newRow("cannot be given back")
        << left << int(QMessageBox::Yes) << QStringLiteral("the PS/2 keyboard port is in use") << 1
        << QStringList {QStringLiteral(
               "The keyboard port could not be given back:\n\nthe PS/2 keyboard port is in use")};
}

void TestProgramAll::leftoverKeyboardIsOfferedBack()
{
    QFETCH(QString, leftover);
    QFETCH(int, answer);
    QFETCH(QString, releaseError);
    QFETCH(int, releases);
    QFETCH(QStringList, afterwards);
    AnsweringKeyboard keyboard;
    keyboard.leftoverText = leftover.toStdString();
    keyboard.releaseError = releaseError.toStdString();
    ScriptedDialogs dialogs;
    if (answer != QMessageBox::NoButton)
        dialogs.answers = {static_cast<QMessageBox::StandardButton>(answer)};
    QWidget parent;
    offerLeftoverRelease(&parent, keyboard, dialogs);

    QCOMPARE(dialogs.count(DialogCall::Question), leftover.isEmpty() ? 0 : 1);
    if (!leftover.isEmpty()) {
        const DialogCall question = dialogs.callsOf(DialogCall::Question).first();
        QVERIFY2(question.text.startsWith(leftover), qPrintable(question.text));
        QCOMPARE(question.defaultButton, QMessageBox::Yes);
        QCOMPARE(question.escapeButton, QMessageBox::No);
    }
    QCOMPARE(keyboard.releases, releases);
    QCOMPARE(dialogs.textsOf(DialogCall::Information) + dialogs.textsOf(DialogCall::Error),
             afterwards);
    QCOMPARE(dialogs.unexpected(), 0);
}

QTEST_MAIN(TestProgramAll)
#include "tst_programall.moc"
