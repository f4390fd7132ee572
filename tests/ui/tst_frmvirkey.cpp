// The key tester window: keys named and the grid lit across ticks, its key
// delay commands, closing, the keys it takes and losing the focus.
#include "link/cancellation.h"
#include "scriptedkeys.h"
#include "testsupport/uifixture.h"
#include "ui/app/eventloopwait.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/widgets/keybutton.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <map>

using namespace vextrel;
using namespace vextrel::test;

namespace {

const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

// A scripted keyboard that can also change while a tick runs: a frame played
// as the scan starts (after the detection passes), and a hook before every
// reading.
class TesterKeys : public ScriptedKeySource
{
public:
    KeyFrame duringScan;
    std::function<void(int code)> beforeReading;

    std::int16_t GetAsyncKeyState(int code) override
    {
        if (beforeReading)
            beforeReading(code);
        // The scan reads its first code, 33, then Ctrl; nothing else does.
        if (m_previous == vk::PageUp && code == vk::Ctrl && !duringScan.empty()) {
            apply(duringScan);
            duringScan.clear();
        }
        m_previous = code;
        return ScriptedKeySource::GetAsyncKeyState(code);
    }

private:
    int m_previous = 0;
};

// The shipped settings (1 "ESC", 40 "a", 49 ";", 51 "Enter", 54 "x",
// 57 "b", 71 "5(pad)", 78 "Enter(pad)" in attribute 8, all others in
// attribute 0), with the F-key positions 2..13 and the string keys 64 and
// 65 redefined as the cases need.
struct Definition
{
    int position;
    const char *name;
    int attr;
};
const Definition Extra[] = {
    {2, "a", 2}, // shows "A"
    {3, "7", 2}, // shows "&"
    {4, "x", 11}, // Ctrl + Alt
    {5, "x", 14}, // Ctrl + Alt(R)
    {6, "Page Up", 3},   {7, "Win95 Function", 0},
    {8, "Insert", 0},    {9, "Enter(pad)", 0}, // on two lines
    {10, ";", 2}, // shows ":"
    {11, "Pause", 7},    {12, "a", 1},
    {13, "Shift(L)", 2}, {64, "Shift(R)", 0},
    {65, "Num", 0},
};

KeyTables testerTables(const KeyTables &shipped)
{
    KeyTables tables = shipped;
    for (const Definition &definition : Extra) {
        KeyDef &key = tables.KeyTable[static_cast<std::size_t>(definition.position)];
        key.CodeIndex = FindCodeIndex(tables, definition.name);
        key.AttrIndex = static_cast<std::int16_t>(definition.attr);
        key.IsString = false;
    }
    return tables;
}

// A key of a script: a character stands for its own key, or one of these.
int codeOf(const QString &name)
{
    static const std::map<QString, int> named {
        {QStringLiteral("LShift"), vk::LShift}, {QStringLiteral("RShift"), vk::RShift},
        {QStringLiteral("LCtrl"), vk::LCtrl},   {QStringLiteral("RCtrl"), vk::RCtrl},
        {QStringLiteral("LAlt"), vk::LAlt},     {QStringLiteral("Shift"), vk::Shift},
        {QStringLiteral("PgUp"), vk::PageUp},   {QStringLiteral("Apps"), vk::Apps},
        {QStringLiteral("Pad5"), vk::Pad0 + 5}, {QStringLiteral("Enter"), vk::Enter},
        {QStringLiteral("Ins"), vk::Insert},    {QStringLiteral("Esc"), vk::Esc},
        {QStringLiteral("F13"), vk::F1 + 12},   {QStringLiteral("Pause"), vk::Pause},
        {QStringLiteral("Num"), vk::NumLock},   {QStringLiteral("Semicolon"), 186},
    };
    if (name.size() == 1)
        return name.at(0).toLatin1();
    const auto found = named.find(name);
    return found == named.end() ? -1 : found->second;
}

// One tick's actions: "+K" press, "-K" release, "*K" tap (down and up before
// the tick), "!K" tap while the tick runs, between its detection passes and
// its scan.
bool parseTick(const QString &text, KeyFrame &before, KeyFrame &during)
{
    const QStringList actions = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &action : actions) {
        const int code = codeOf(action.mid(1));
        if (code < 0)
            return false;
        switch (action.at(0).toLatin1()) {
        case '+':
            before.push_back(pressKey(code));
            break;
        case '-':
            before.push_back(releaseKey(code));
            break;
        case '*':
            before.push_back(tapKey(code));
            break;
        case '!':
            during.push_back(tapKey(code));
            break;
        default:
            return false;
        }
    }
    return true;
}

// The main window over the given tables, a scripted keyboard and the tester
// over both; the keyboard link's waits return at once.
struct TesterRig
{
    explicit TesterRig(const KeyTables &tables)
        : rig(tables)
        , tester(rig.tables, rig.link, rig.dialogs, keys, rig.window().keyGrid(), &rig.window())
    {
    }

    // Shows the tester and lets its opening run.
    bool open()
    {
        tester.show();
        QCoreApplication::processEvents();
        return tester.isTesting() && !tester.isSending();
    }

    QString label() const { return tester.findChild<QLabel *>("lblVirtualKey")->text(); }

    QList<int> lit()
    {
        QList<int> red;
        for (int p = 1; p <= KeyCount; ++p) {
            if (rig.window().Command2(p)->background() == Red)
                red << p;
        }
        return red;
    }

    bool allWhite()
    {
        for (int p = 1; p <= KeyCount; ++p) {
            if (rig.window().Command2(p)->background() != White)
                return false;
        }
        return true;
    }

    Rig rig;
    TesterKeys keys;
    frmVirKey tester;
};

std::vector<std::string> keyDelayFrame(const char *value)
{
    const std::string v = value;
    return {"in 21 B8",  "out 21 BA", "out 60 EA", "wait 100",    "out 60 81",
            "wait 100",  "out 60 E8", "wait 100",  "out 60 " + v, "wait 100",
            "out 60 00", "wait 100",  "out 60 F4", "in 21 BA",    "out 21 B8"};
}

} // namespace

class TestFrmVirKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout();
    void keysNamedAndLit_data();
    void keysNamedAndLit();
    void idleTicksPaintNothing();
    void shiftIsReleasedInTheTableAfterAShiftedKey();
    void modifiersFollowTheSystem();

    void openingAndClosingSendTheKeyDelay();
    void closingMidTickLeavesAllWhite();
    void failedKeyDelayIsReportedOnce_data();
    void failedKeyDelayIsReportedOnce();
    void noClosingWhileAKeyDelayIsSent();

    void escEnterAndTabAreTested();
    void focusLossWarnsOnceAndReleasesKeys();
    void timerRestsWhileNothingHappens();

    // Ends the application's main loop: last.
    void quittingWhileOpeningSendsNothingMore();

private:
    std::unique_ptr<LoadedTables> m_shipped;
    KeyTables m_tables;
};

void TestFrmVirKey::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
    m_tables = testerTables(m_shipped->tables);
}

void TestFrmVirKey::layout()
{
    TesterRig t(m_tables);
    QVERIFY(t.open());
    frmVirKey &tester = t.tester;
    QCOMPARE(tester.windowTitle(), QStringLiteral("Test Virtual key codes"));
    QCOMPARE(tester.size(), QSize(288, 92)); // 4320 twips wide, upper part only
    QCOMPARE(tester.minimumSize(), tester.maximumSize());
    QCOMPARE(tester.pos(), QPoint(7, 7)); // 100, 100 twips
    QVERIFY(tester.isModal());
    QVERIFY(
        !(tester.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(tester.windowFlags() & Qt::WindowCloseButtonHint);

    auto *frame = tester.findChild<QGroupBox *>("fraKeyCode");
    QVERIFY(frame);
    QCOMPARE(frame->title(), QStringLiteral("Key code (Hex) && character")); // shows one "&"
    QCOMPARE(frame->geometry(), QRect(8, 0, 273, 72));

    auto *label = tester.findChild<QLabel *>("lblVirtualKey");
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), frame);
    QCOMPARE(label->geometry(), QRect(16, 16, 241, 35));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 192, 0));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(label->frameShape() != QFrame::NoFrame);
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pointSizeF(), 13.5);
    QCOMPARE(label->textFormat(), Qt::PlainText);

    auto *notice = tester.findChild<QLabel *>("Label1");
    QVERIFY(notice && notice->isHidden());
    for (const char *name : {"Text1", "Text2", "Text3"}) {
        auto *box = tester.findChild<QLineEdit *>(name);
        QVERIFY(box);
        QVERIFY(box->geometry().top() >= tester.height()); // out of view
        QCOMPARE(box->text(), QStringLiteral("0"));
    }
    auto *timer = tester.findChild<QTimer *>("Timer1");
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 10);
    QCOMPARE(tester.state().VersionResult, 1);
}

// ticks: one script per tick (see parseTick); labels: the label after each
// tick; lit: the red key positions after the last tick. Until the label
// shows something, no key is red.
void TestFrmVirKey::keysNamedAndLit_data()
{
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("lit");

    const QString none;
    const QString a = QStringLiteral("61(ASCII)     a");
    QTest::newRow("a held, then let go")
        << QStringList {"+A", "-A"} << QStringList {a, a} << QList<int> {40};
    QTest::newRow("a tapped between two ticks")
        << QStringList {"*A"} << QStringList {a} << QList<int> {40};
    QTest::newRow("Shift + a, shown when Shift is let go")
        << QStringList {"+LShift *A", "-LShift"} << QStringList {none, "41     A"}
        << QList<int> {2};
    QTest::newRow("after a shifted key, b is named without Shift")
        << QStringList {"+LShift *A", "-LShift", "*B"}
        << QStringList {none, "41     A", "62(ASCII)     b"} << QList<int> {57};
    QTest::newRow("Shift + 7 lights the key shown as &")
        << QStringList {"+RShift *7", "-RShift"} << QStringList {none, "26(ASCII)     &"}
        << QList<int> {3};
    QTest::newRow("left Shift alone")
        << QStringList {"+LShift", "-LShift"} << QStringList {none, "Shift(L)"} << QList<int> {13};
    QTest::newRow("left Shift held across ticks")
        << QStringList {"+LShift", "", "", "", "", "-LShift"}
        << QStringList {none, none, none, none, none, "Shift(L)"} << QList<int> {13};
    QTest::newRow("Shift of no known side lights both")
        << QStringList {"+Shift", "-Shift"} << QStringList {none, "SHIFT"} << QList<int> {13, 64};
    QTest::newRow("right Ctrl tapped")
        << QStringList {"*RCtrl"} << QStringList {"Ctrl(R)"} << QList<int> {};
    QTest::newRow("Page Up, any attribute")
        << QStringList {"*PgUp"} << QStringList {"21     [Page Up]"} << QList<int> {6};
    QTest::newRow("Applications key")
        << QStringList {"*Apps"} << QStringList {"Win95(Function)"} << QList<int> {7};
    QTest::newRow("keypad 5") << QStringList {"*Pad5"} << QStringList {"5(pad)"} << QList<int> {71};
    QTest::newRow("keypad Enter lights Enter and Enter(pad)")
        << QStringList {"*Enter"} << QStringList {"0D     [Enter]"} << QList<int> {9, 51, 78};
    QTest::newRow("Ctrl + left Alt + x")
        << QStringList {"+LCtrl +LAlt *X", "-LAlt", "-LCtrl"}
        << QStringList {none, none, "78(ASCII)     x"} << QList<int> {4, 5};
    QTest::newRow("; without Shift")
        << QStringList {"*Semicolon"} << QStringList {"3B(ASCII)     ;"} << QList<int> {49};
    QTest::newRow("; with Shift") << QStringList {"+RShift *Semicolon", "-RShift"}
                                  << QStringList {none, "BA     :"} << QList<int> {10};
    QTest::newRow("Insert found by the scan, named by its row")
        << QStringList {"!Ins"} << QStringList {"2D     [Insert]"} << QList<int> {8};
    QTest::newRow("a key without a name changes nothing")
        << QStringList {"*A", "*F13", "!F13"} << QStringList {a, a, a} << QList<int> {40};
    QTest::newRow("Shift tapped while a tick scans paints nothing")
        << QStringList {"*A", "!Shift", ""} << QStringList {a, a, a} << QList<int> {40};
    QTest::newRow("Esc") << QStringList {"*Esc"} << QStringList {"1B     [ESC]"} << QList<int> {1};
    QTest::newRow("Pause lights at any attribute")
        << QStringList {"*Pause"} << QStringList {"13     [Pause]"} << QList<int> {11};
    QTest::newRow("Num Lock") << QStringList {"*Num"} << QStringList {"90     [Num]"}
                              << QList<int> {65};
}

void TestFrmVirKey::keysNamedAndLit()
{
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, lit);
    QCOMPARE(labels.size(), ticks.size());

    TesterRig t(m_tables);
    QVERIFY(t.open());
    for (qsizetype k = 0; k < ticks.size(); ++k) {
        KeyFrame before;
        QVERIFY2(parseTick(ticks[k], before, t.keys.duringScan), qPrintable(ticks[k]));
        t.keys.apply(before);
        t.tester.tick();
        QVERIFY2(t.keys.duringScan.empty(), "the tick never scanned");
        QCOMPARE(t.label(), labels[k]);
        if (labels[k].isEmpty())
            QVERIFY(t.allWhite());
    }
    QCOMPARE(t.lit(), lit);
    QCOMPARE(t.rig.dialogs.calls.size(), 0);
}

// A tick that finds nothing leaves the label and the buttons as they are,
// and shows the scan's readings once, not per code.
void TestFrmVirKey::idleTicksPaintNothing()
{
    TesterRig t(m_tables);
    QVERIFY(t.open());
    t.keys.apply({tapKey('A')});
    t.tester.tick();
    QCOMPARE(t.lit(), QList<int> {40});
    t.rig.window().Command2(30)->setBackground(Red); // as if left from earlier

    auto *shiftBox = t.tester.findChild<QLineEdit *>("Text2");
    int boxChanges = 0;
    connect(shiftBox, &QLineEdit::textChanged, this, [&] { ++boxChanges; });
    for (int tick = 0; tick < 3; ++tick)
        t.tester.tick();
    QCOMPARE(t.lit(), (QList<int> {30, 40}));
    QCOMPARE(t.label(), QStringLiteral("61(ASCII)     a"));
    QCOMPARE(boxChanges, 0);

    // Shift held through a whole scan: its reading is shown once.
    t.keys.apply({pressKey(vk::LShift)});
    t.tester.tick();
    QCOMPARE(shiftBox->text(), QString::number(std::int16_t(KeyDownNow)));
    QCOMPARE(boxChanges, 1);
    QCOMPARE(t.lit(), (QList<int> {30, 40}));
}

// The table shows Shift released and Num Lock on once a key was named with
// Shift, so later keys are named by Shift's down bit alone.
void TestFrmVirKey::shiftIsReleasedInTheTableAfterAShiftedKey()
{
    TesterRig t(m_tables);
    QVERIFY(t.open());
    t.keys.apply({pressKey(vk::LShift), tapKey('A')});
    t.tester.tick();
    t.keys.apply({releaseKey(vk::LShift)});
    t.tester.tick();
    QVERIFY(t.tester.state().ShiftUsed);
    const KeyboardState table = t.keys.GetKeyboardState();
    QCOMPARE(table[vk::Shift], KeyStateToggled);
    QCOMPARE(table[vk::NumLock], KeyStateToggled);
    QVERIFY(t.tester.KeyStatus(vk::Shift)); // not 0, yet not down
}

// A modifier whose release never arrived (let go in another program) is let
// go on the next tick, after being shown once.
void TestFrmVirKey::modifiersFollowTheSystem()
{
    TesterRig t(m_tables);
    QVERIFY(t.open());
    QCOMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    t.keys.followSystemModifiers = true;
    t.keys.apply({pressKey(vk::LShift)});
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("Shift(L)"));
    QVERIFY(!t.keys.isDown(vk::Shift));
    QVERIFY(!t.keys.isDown(vk::LShift));
    t.keys.apply({tapKey('A')});
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("61(ASCII)     a"));
}

void TestFrmVirKey::openingAndClosingSendTheKeyDelay()
{
    TesterRig t(m_tables);
    t.keys.press(vk::LShift); // held as the tester opens
    QCOMPARE(t.keys.GetKeyboardState()[vk::Shift], std::uint8_t(0x81));
    QVERIFY(t.open());
    QCOMPARE(t.rig.trace.lines, keyDelayFrame("5A"));
    QCOMPARE(t.rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(90));
    // Shift shown released in the table, Num Lock on.
    QCOMPARE(t.keys.GetKeyboardState()[vk::Shift], KeyStateToggled);
    QCOMPARE(t.keys.GetKeyboardState()[vk::NumLock], KeyStateToggled);

    t.keys.release(vk::LShift);
    t.keys.apply({tapKey('A')});
    t.tester.tick();
    QCOMPARE(t.lit(), QList<int> {40});

    t.rig.trace.lines.clear();
    QVERIFY(t.tester.close());
    QVERIFY(!t.tester.isVisible());
    QVERIFY(!t.tester.isTesting());
    QVERIFY(t.allWhite());
    QVERIFY(!t.tester.findChild<QTimer *>("Timer1")->isActive());
    QCOMPARE(t.rig.trace.lines, keyDelayFrame("01"));
    QCOMPARE(t.rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(1));
    QCOMPARE(t.rig.dialogs.calls.size(), 0);

    // A tick after closing does nothing.
    t.keys.apply({tapKey('B')});
    t.tester.tick();
    QVERIFY(t.allWhite());
}

// The host closes the tester while a tick is under way (here from inside a
// reading): the tick paints nothing after the closing made all white.
void TestFrmVirKey::closingMidTickLeavesAllWhite()
{
    TesterRig t(m_tables);
    QVERIFY(t.open());
    t.keys.apply({tapKey('A')});
    t.tester.tick();
    QCOMPARE(t.lit(), QList<int> {40});

    bool closed = false;
    t.keys.beforeReading = [&](int code) {
        if (code == 'B' && !closed)
            closed = t.tester.close();
    };
    t.keys.apply({tapKey('B')});
    t.tester.tick();
    QVERIFY(closed);
    QVERIFY(t.allWhite());
    QCOMPARE(t.label(), QStringLiteral("61(ASCII)     a"));
    QCOMPARE(t.rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(1));
}

void TestFrmVirKey::failedKeyDelayIsReportedOnce_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("closingFails");
    QTest::newRow("port access refused") << "refused"
                                         << "ports are not open to this user" << true;
    QTest::newRow("a stop was asked") << "stop"
                                      << "cancelled before it started" << true;
    QTest::newRow("another command under way")
        << "busy"
        << "another keyboard command is still running" << false;
}

void TestFrmVirKey::failedKeyDelayIsReportedOnce()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(bool, closingFails);

    TesterRig t(m_tables);
    Cancellation cancel;
    t.rig.link.setCancellation(&cancel);
    if (cause == QLatin1String("refused"))
        t.rig.keyboard.setAccessDenied(true, "ports are not open to this user");
    if (cause == QLatin1String("stop"))
        cancel.requestStop();
    if (cause == QLatin1String("busy")) {
        // Opened from inside the waits of another window's command.
        bool opened = false;
        t.rig.onWait = [&](int) {
            if (!opened)
                opened = t.open();
        };
        QVERIFY(static_cast<bool>(t.rig.link.sendKeyDelay(7)));
        t.rig.onWait = {};
        QVERIFY(opened);
    } else {
        QVERIFY(t.open());
    }

    QStringList errors = t.rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("The key delay was not set to 90"), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(reason), qPrintable(errors[0]));
    QCOMPARE(t.rig.dialogs.calls[0].title, QStringLiteral("VEXTREL  VER1.2"));

    // The tester works all the same.
    t.keys.apply({tapKey('A')});
    t.tester.tick();
    QCOMPARE(t.lit(), QList<int> {40});

    QVERIFY(t.tester.close());
    QVERIFY(t.allWhite());
    errors = t.rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), closingFails ? 2 : 1);
    if (closingFails) {
        QVERIFY2(errors[1].startsWith("The key delay was not set back to 1"),
                 qPrintable(errors[1]));
        QVERIFY2(errors[1].contains(reason), qPrintable(errors[1]));
    } else {
        QCOMPARE(t.rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(1));
    }
    QVERIFY(std::find(t.rig.trace.lines.begin(), t.rig.trace.lines.end(), "out 60 5A")
            == t.rig.trace.lines.end());
}

void TestFrmVirKey::noClosingWhileAKeyDelayIsSent()
{
    TesterRig t(m_tables);
    int stayedOpen = 0;
    int paintedDuring = 0;
    t.rig.onWait = [&](int) {
        // The close box, Esc's reject and the host's close, in every wait of
        // both commands; and a tick, which must not run either.
        t.tester.close();
        t.tester.reject();
        if (t.tester.isVisible())
            ++stayedOpen;
        t.keys.apply({tapKey('A')});
        t.tester.tick();
        if (!t.allWhite())
            ++paintedDuring;
    };
    QVERIFY(t.open());
    QCOMPARE(stayedOpen, 5);
    QVERIFY(t.tester.isVisible());

    QVERIFY(t.tester.close());
    QCOMPARE(stayedOpen, 10);
    QCOMPARE(paintedDuring, 0);
    QVERIFY(!t.tester.isVisible());
    QCOMPARE(t.rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4, 0xEA, 0x81, 0xE8, 0x01,
                                         0x00, 0xF4}));
}

// The application quits while the opening command is under way: that
// command goes out whole with its pacing, then nothing; the refused closing
// command is said once on the way out (no message box can show any more).
void TestFrmVirKey::quittingWhileOpeningSendsNothingMore()
{
    TesterRig t(m_tables);
    Cancellation cancel;
    t.rig.link.setCancellation(&cancel);
    const WaitStrategy paced = makeEventLoopWait(&cancel);
    t.rig.onWait = [&](int ms) {
        if (t.rig.waits.size() == 2)
            QCoreApplication::exit(0);
        paced(ms / 20);
    };
    QTimer::singleShot(0, &t.tester, [&] { t.tester.show(); });
    QCoreApplication::exec();

    QVERIFY(cancel.requested());
    QCOMPARE(t.rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4}));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^The key delay was not set back to 1 "
                                            "(.|\n)*cancelled before it started"));
    QVERIFY(t.tester.close());
    QVERIFY(!t.tester.isTesting());
    QVERIFY(t.allWhite());
    QCOMPARE(t.rig.trace.dataBytes().size(), std::size_t(6));
    QCOMPARE(t.rig.dialogs.calls.size(), 0);
}

// While the tester is the active window its keys end in the key filter: Esc
// does not close it, Enter presses nothing, Tab moves no focus; each is named.
void TestFrmVirKey::escEnterAndTabAreTested()
{
    TesterRig t(m_tables);
    KeyEventFilter filter(t.keys);
    t.tester.setKeyEventFilter(&filter);
    QVERIFY(t.open());
    QApplication::setActiveWindow(&t.tester);
    QVERIFY(t.tester.isActiveWindow());
    QVERIFY(filter.takesKeys());

    const struct
    {
        Qt::Key key;
        const char *label;
    } keys[] = {{Qt::Key_Escape, "1B     [ESC]"},
                {Qt::Key_Return, "0D     [Enter]"},
                {Qt::Key_Tab, "9     [Tab]"},
                {Qt::Key_A, "61(ASCII)     a"}};
    for (const auto &key : keys) {
        QTest::keyClick(&t.tester, key.key);
        t.tester.tick();
        QCOMPARE(t.label(), QString::fromLatin1(key.label));
        QVERIFY(t.tester.isVisible());
    }

    QVERIFY(t.tester.close());
    QVERIFY(!filter.takesKeys());
    // Not recorded any more once the tester has closed.
    QTest::keyClick(t.rig.window().Command2(1), Qt::Key_B);
    QCOMPARE(t.keys.GetAsyncKeyState('B'), std::int16_t(0));
}

// Losing the focus to another program releases every key and shows one
// "warning"; the warning taking the focus, or another window of the program
// doing so, shows none.
void TestFrmVirKey::focusLossWarnsOnceAndReleasesKeys()
{
    TesterRig t(m_tables);
    KeyEventFilter filter(t.keys);
    t.tester.setKeyEventFilter(&filter);
    QVERIFY(t.open());
    QApplication::setActiveWindow(&t.tester);
    QVERIFY(filter.takesKeys());
    t.keys.press(vk::LCtrl);
    t.keys.press('Q');

    QWidget box; // stands in for the message box
    box.resize(50, 50);
    box.show();
    // What the system tells the program when another program takes the focus.
    const auto leaveProgram = [] {
        QApplication::setActiveWindow(nullptr);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCoreApplication::processEvents();
    };
    int shown = 0;
    t.rig.dialogs.onCall = [&](const DialogCall &) {
        if (++shown > 1)
            return;
        // The box takes the focus; the user goes to another program and back.
        QApplication::setActiveWindow(&box);
        QCoreApplication::processEvents();
        leaveProgram();
        QApplication::setActiveWindow(&box);
        QCoreApplication::processEvents();
    };

    QApplication::setActiveWindow(nullptr);
    QVERIFY(!filter.takesKeys()); // the box must get its keys
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    QCOMPARE(t.rig.dialogs.textsOf(DialogCall::Warning), QStringList {"warning"});
    QCOMPARE(t.rig.dialogs.calls[0].title, QStringLiteral("VEXTREL  VER1.2"));
    QVERIFY(!t.keys.isDown(vk::Ctrl));
    QVERIFY(!t.keys.isDown('Q'));

    // Focus moving between the program's own windows warns of nothing.
    t.rig.dialogs.onCall = {};
    QApplication::setActiveWindow(&t.tester);
    QVERIFY(filter.takesKeys());
    QApplication::setActiveWindow(&box);
    QCoreApplication::processEvents();
    QCOMPARE(t.rig.dialogs.count(DialogCall::Warning), 1);

    // Leaving the program again, once the warning is gone, warns again.
    QApplication::setActiveWindow(&t.tester);
    leaveProgram();
    QCOMPARE(t.rig.dialogs.count(DialogCall::Warning), 2);

    // A closed tester warns of nothing.
    QVERIFY(t.tester.close());
    QApplication::setActiveWindow(&t.tester);
    leaveProgram();
    QCOMPARE(t.rig.dialogs.count(DialogCall::Warning), 2);
}

// Fed by key events, the tester lets Timer1 rest after a tick that read
// every key and found nothing; the next key event starts it again. A tick
// that found a key may have left other presses unread, and a modifier held
// is still to be shown: the timer runs on.
void TestFrmVirKey::timerRestsWhileNothingHappens()
{
    TesterRig t(m_tables);
    KeyEventFilter filter(t.keys);
    t.tester.setKeyEventFilter(&filter);
    QVERIFY(t.open());
    auto *timer = t.tester.findChild<QTimer *>("Timer1");
    QVERIFY(timer->isActive());
    t.tester.tick();
    QVERIFY(!timer->isActive());

    QTest::keyPress(&t.tester, Qt::Key_A);
    QVERIFY(timer->isActive());
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("61(ASCII)     a"));
    QVERIFY(timer->isActive());
    t.tester.tick();
    QVERIFY(!timer->isActive()); // a held, but nothing new to find
    QTest::keyRelease(&t.tester, Qt::Key_A);
    QVERIFY(timer->isActive());
    t.tester.tick();
    QVERIFY(!timer->isActive());

    // Two keys between two ticks: shown one after the other.
    QTest::keyClick(&t.tester, Qt::Key_PageUp);
    QTest::keyClick(&t.tester, Qt::Key_NumLock);
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("21     [Page Up]"));
    QVERIFY(timer->isActive());
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("90     [Num]"));
    t.tester.tick();
    QVERIFY(!timer->isActive());

    t.keys.apply({pressKey(vk::LShift)});
    for (int tick = 0; tick < 3; ++tick) {
        t.tester.tick();
        QVERIFY(timer->isActive()); // waiting for Shift to be let go
    }
    t.keys.apply({releaseKey(vk::LShift)});
    t.tester.tick();
    QCOMPARE(t.label(), QStringLiteral("Shift(L)"));
    t.tester.tick();
    QVERIFY(!timer->isActive());

    QVERIFY(t.tester.close());
    QTest::keyClick(&t.tester, Qt::Key_B);
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestFrmVirKey)
#include "tst_frmvirkey.moc"
