// The key tester's view of the keyboard: key states by virtual key code, the
// program's own keyboard state table, and the filter that keeps them from
// the application's key events.
#include "scriptedkeys.h"
#include "tester/keystate.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/tester/virtualkey.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// Looks up the Qt::Key enumerator named "Key_" plus the given name through Qt's meta-object data,
// so "NumLock" yields Qt::Key_NumLock. A name with no such enumerator, such as "unknown", gives
// -1. KeyTarget::send() treats -1 as a bad token, while qtKeyCodes() passes it on unchanged.
int keyOfName(const QString &name)
{
    bool ok = false;
    const int key
        = QMetaEnum::fromType<Qt::Key>().keyToValue(("Key_" + name.toLatin1()).constData(), &ok);
    return ok ? key : -1;
}

// "16?8001": reading code 16 gives 0x8001. "T144?01": entry 144 of the
// keyboard state table is 0x01. "none": every code reads 0. "*": every code
// is read once, which consumes the presses not yet read.
// Returns an empty string when the check holds, else what was wrong.
QString check(KeyStateSource &states, const QString &token)
{
    // Each reading is thrown away. The only effect is that every code's "pressed since last read"
    // bit is consumed, so later checks start from a clean state.
    if (token == QLatin1StringView("*")) {
        for (int code = 0; code < 256; ++code)
            states.GetAsyncKeyState(code);
        return {};
    }
    if (token == QLatin1StringView("none")) {
        // The mask turns the 16-bit reading into its unsigned bit pattern for the message. For
        // example, 0x8001 held as a signed 16-bit value prints as 8001 rather than as a negative
        // number.
        for (int code = 0; code < 256; ++code) {
            if (const int reading = states.GetAsyncKeyState(code))
                return QStringLiteral("code %1 reads %2").arg(code).arg(reading & 0xFFFF, 0, 16);
        }
        return {};
    }
    // Example: "T144?01" gives table = true and parts {"144", "01"}, so code is 144 and expected
    // is 0x01. "65?8001" gives table = false, code 65 and expected 0x8001.
    const bool table = token.startsWith(QLatin1Char('T'));
    const auto parts = token.mid(table ? 1 : 0).split(QLatin1Char('?'));
    const int code = parts.at(0).toInt();
    // The expected value is always written in hex, without a 0x prefix.
    const int expected = parts.at(1).toInt(nullptr, 16);
    // A table check only indexes the copied table and does not call GetAsyncKeyState, so unlike an
    // async check it consumes no press. The async reading is masked to 16 bits so that 0x8001
    // compares equal to the parsed hex value.
    const int got = table ? states.GetKeyboardState().at(static_cast<std::size_t>(code))
                          : states.GetAsyncKeyState(code) & 0xFFFF;
    if (got == expected)
        return {};
    return QStringLiteral("%1: got %2").arg(token).arg(got, 0, 16);
}

// A widget that ignores keys, two levels down in widgets that ignore them
// too, so every key event travels from the window to the child and on to
// both parents: a key counted more than once would toggle an even number of
// times.
struct KeyTarget
{
    // middle and child are owned by top through Qt's parent chain, so destroying top deletes them.
    QWidget top;
    QWidget *middle = new QWidget(&top);
    QWidget *child = new QWidget(middle);

    // show() creates the native window that send() targets through windowHandle(). The StrongFocus
    // policy lets the child accept focus, so events sent to the window are delivered to the child
    // first.
    KeyTarget()
    {
        child->setFocusPolicy(Qt::StrongFocus);
        top.resize(100, 100);
        top.show();
        child->setFocus();
    }

    // ">A", "<A": press or release of Qt::Key_A, sent to the window as the
    // platform sends it. Options: "/kp" keypad, "/rep" auto-repeat,
    // "/s=HEX" native scan code, "/v=HEX" native virtual key.
    bool send(const QString &token)
    {
        // Example: ">Shift/s=3E/v=FFE2" splits into {"Shift", "s=3E", "v=FFE2"}. The first part is
        // the key name, and the rest become scan 0x3E and native 0xFFE2.
        const auto parts = token.mid(1).split(QLatin1Char('/'));
        const int key = keyOfName(parts.at(0));
        // Returning false lets the caller report the token instead of sending a meaningless event.
        if (key < 0)
            return false;
        Qt::KeyboardModifiers modifiers;
        bool repeat = false;
        quint32 scan = 0;
        quint32 native = 0;
        // An option outside the four known forms makes the whole token invalid rather than being
        // skipped.
        for (const QString &option : parts.mid(1)) {
            if (option == QLatin1StringView("kp"))
                modifiers |= Qt::KeypadModifier;
            else if (option == QLatin1StringView("rep"))
                repeat = true;
            else if (option.startsWith(QLatin1StringView("s=")))
                scan = option.mid(2).toUInt(nullptr, 16);
            else if (option.startsWith(QLatin1StringView("v=")))
                native = option.mid(2).toUInt(nullptr, 16);
            else
                return false;
        }
        // The direction comes only from the first character: '>' builds a press, and anything else
        // builds a release. Native modifiers are always 0 and the text is always empty.
        QKeyEvent event(token.startsWith(QLatin1Char('>')) ? QEvent::KeyPress : QEvent::KeyRelease,
                        key, modifiers, scan, native, 0, QString(), repeat);
        QCoreApplication::sendEvent(top.windowHandle(), &event);
        return true;
    }
};

} // namespace

// Each test builds its own KeyStates or ScriptedKeySource, and its own filter and windows, so no
// key state carries over between tests.
class TestKeyState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void asyncReadingsFollowPressesAndReleases_data();
    void asyncReadingsFollowPressesAndReleases();
    void filterRecordsKeyEvents_data();
    void filterRecordsKeyEvents();
    void qtKeyCodes_data();
    void qtKeyCodes();
    void testKeyPressesAndReleases();
    void systemModifiersReleaseStuckKeys_data();
    void systemModifiersReleaseStuckKeys();
    void takenKeysReachNoWidgetNorShortcut();
    void removedFilterRecordsNothing();
};

void TestKeyState::initTestCase()
{
    // Test windows and dialogs are created and destroyed repeatedly. Turning this off keeps the
    // application from quitting when the last of them closes.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestKeyState::asyncReadingsFollowPressesAndReleases_data()
{
    // "+N" press, "-N" release, "tN" tap, "~N" auto-repeat press, "!" release
    // all, "m:" the system holds the modifiers listed (s c a) and no other,
    // "S16=01" write that table entry back; then the checks of check().
    QTest::addColumn<QString>("script");
    // Holding a key reads 0x8001 once and 0x8000 after that. The table entry holds 0x80 while the
    // key is down, plus a 0x01 bit that flips on each press. That is why one press leaves T65 at
    // 0x81 while held and 0x01 after release.
    QTest::newRow("held across readings") << "+65 65?8001 65?8000 65?8000 T65?81 -65 65?0 T65?01";
    QTest::newRow("quick tap reads once") << "t65 65?8001 65?0";
    // Two taps flip the 0x01 table bit twice, back to 0x00, but the async reading still reports
    // only one unread press.
    QTest::newRow("two taps read once") << "t65 t65 65?8001 65?0 T65?00";
    QTest::newRow("a reading clears only its key") << "+65 +66 65?8001 66?8001 65?8000 66?8000";
    QTest::newRow("auto-repeat presses again") << "+65 65?8001 ~65 65?8001 65?8000 T65?81";
    // The scripts treat 16, 160 and 161 as Shift, left Shift and right Shift, as the row names
    // say. A side key being down makes the side-less code read down too.
    QTest::newRow("left Shift holds Shift")
        << "+160 16?8001 160?8001 161?0 16?8000 T16?81 T160?81 -160 16?0 160?0 T16?01";
    QTest::newRow("either side holds it")
        << "+160 +161 -160 16?8001 16?8000 160?8001 160?0 161?8001 -161 16?0";
    QTest::newRow("side-less Shift alone") << "+16 16?8001 160?0 161?0 -16 16?0";
    QTest::newRow("side-less let go, left held") << "+16 +160 -16 16?8001 16?8000 -160 16?0";
    QTest::newRow("Ctrl and Alt sides")
        << "+163 17?8001 163?8001 162?0 +164 18?8001 164?8001 165?0 -163 17?0 18?8000";
    // These codes must never read as down. The final "none" confirms that none of these presses
    // leaked into any code from 0 to 255.
    QTest::newRow("codes outside 0..255") << "+256 +0 +-1 256?0 0?0 -1?0 1000?0 none";
    // For Num Lock the table alone shows the toggle. The tap sets 0x01, the next press flips it
    // off while adding 0x80, and the release leaves 0x00.
    QTest::newRow("Num Lock toggles in the table") << "t144 T144?01 +144 T144?80 -144 T144?00";
    // After writing 0x01 to entry 16, that value stays in the table even once left Shift is
    // released. The async reading still follows the real release and reads 0.
    QTest::newRow("written table keeps the key down")
        << "+160 S16=01 T16?01 16?8001 16?8000 -160 16?0 T16?01";
    // "*" consumes the unread presses first, so after "!" every code reads 0. The table keeps each
    // key's toggle bit.
    QTest::newRow("release all") << "+65 +160 * ! none T65?01 T16?01 T160?01";
    // Without a "*", the press made before "!" is still reported once.
    QTest::newRow("release all keeps unread presses") << "+65 ! 65?8001 65?0";
    // After "*" consumes unread presses, only Ctrl and its right-hand key still read 0x8000. The
    // Shift and Alt keys are released, and the letter key is untouched.
    QTest::newRow("system holds Ctrl only")
        << "+160 +163 +165 +65 * m:c 16?0 160?0 17?8000 163?8000 18?0 165?0 65?8000";
    QTest::newRow("system holds nothing") << "+16 +17 +18 +91 * m: 16?0 17?0 18?0 91?8000";
    QTest::newRow("system holds Shift and Alt")
        << "+161 +162 +164 * m:sa 161?8000 16?8000 17?0 162?0 164?8000";
}

void TestKeyState::asyncReadingsFollowPressesAndReleases()
{
    QFETCH(QString, script);
    ScriptedKeySource states;
    states.followSystemModifiers = true;
    for (const QString &token : script.split(QLatin1Char(' '))) {
        const QChar op = token.at(0);
        // Checks are recognised before the first character is examined. A token like "-1?0" starts
        // with '-' and would otherwise be taken as a release.
        if (token.contains(QLatin1Char('?')) || token == QLatin1StringView("none")
            || token == QLatin1StringView("*")) {
            const QString wrong = check(states, token);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        } else if (op == QLatin1Char('+')) {
            states.press(token.mid(1).toInt());
        } else if (op == QLatin1Char('-')) {
            states.release(token.mid(1).toInt());
        } else if (op == QLatin1Char('t')) {
            states.apply({tapKey(token.mid(1).toInt())});
        } else if (op == QLatin1Char('~')) {
            states.apply({repeatKey(token.mid(1).toInt())});
        } else if (op == QLatin1Char('!')) {
            states.releaseAll();
        } else if (op == QLatin1Char('m')) {
            // Example: "m:sa" leaves "sa", which holds Shift and Alt but not Ctrl. "m:" leaves an
            // empty string, which holds none of them.
            const QString held = token.mid(2);
            states.releaseModifiersUp(held.contains(QLatin1Char('s')),
                                      held.contains(QLatin1Char('c')),
                                      held.contains(QLatin1Char('a')));
        } else if (op == QLatin1Char('S')) {
            const auto parts = token.mid(1).split(QLatin1Char('='));
            // The table is edited on a copy and written back whole through SetKeyboardState.
            KeyboardState table = states.GetKeyboardState();
            table.at(parts.at(0).toUInt())
                = static_cast<std::uint8_t>(parts.at(1).toUInt(nullptr, 16));
            states.SetKeyboardState(table);
        } else {
            // Any token that none of the branches recognise stops the row, so a typo in a script
            // cannot pass silently.
            QFAIL(qPrintable(QStringLiteral("bad token ") + token));
        }
    }
}

void TestKeyState::filterRecordsKeyEvents_data()
{
    // Events as KeyTarget::send() takes them, checks as check() does, and
    // "win" to read native codes as Windows gives them.
    QTest::addColumn<QString>("script");
    // Rows starting with "win" switch to Windows native codes. All other rows keep the keysym
    // setting made in filterRecordsKeyEvents().
    QTest::newRow("letter across readings") << ">A 65?8001 65?8000 <A 65?0";
    QTest::newRow("quick tap") << ">A <A 65?8001 65?0";
    QTest::newRow("one event counted once") << ">NumLock <NumLock T144?01 144?8001 none";
    QTest::newRow("Shift+1, Shift let go first")
        << ">Shift >Exclam 49?8001 16?8001 <Shift 16?0 49?8000 <1 49?0";
    // The slash is pressed under scan 10 and recorded as 191. It is released as Key_7 with the
    // same scan code, and that release still clears 191, so code 55 never reads down. The left
    // Shift, released last, reads once at the end.
    QTest::newRow("released under the code it was pressed with")
        << ">Shift/s=32/v=FFE1 >Slash/s=10/v=2F 191?8001 <Shift/s=32/v=FFE1 <7/s=10/v=37 191?0 "
           "55?0 160?8001 16?8001 none";
    QTest::newRow("right Shift by keysym")
        << ">Shift/s=3E/v=FFE2 161?8001 16?8001 160?0 <Shift/s=3E/v=FFE2 161?0 16?0";
    QTest::newRow("left Alt and right Ctrl by keysym")
        << ">Alt/s=40/v=FFE9 >Control/s=69/v=FFE4 164?8001 18?8001 163?8001 17?8001 162?0 165?0";
    QTest::newRow("AltGr by keysym") << ">AltGr/s=6C/v=FE03 165?8001 18?8001 164?0";
    QTest::newRow("modifiers without native codes")
        << ">Shift >Control >Alt 16?8001 17?8001 18?8001 160?0 161?0 162?0 163?0 164?0 165?0";
    // Keypad 7 maps to 103 whether Qt reports it as 7 or as Home. That is why row 230 can press it
    // under one name and release it under the other.
    QTest::newRow("keypad 7, Num Lock on") << ">7/kp 103?8001 55?0 <7/kp 103?0";
    QTest::newRow("keypad 7, Num Lock off") << ">Home/kp 103?8001 36?0 <Home/kp 103?0";
    QTest::newRow("keypad 7, Num Lock switched while held") << ">7/kp 103?8001 <Home/kp 103?0";
    QTest::newRow("keypad 5, Num Lock off, by keysym")
        << ">Clear/kp/s=54/v=FF9D 101?8001 <Clear/kp/s=54/v=FF9D none";
    // Keypad Enter is recorded under 13, the same code as Return, not a separate keypad code.
    QTest::newRow("keypad Enter") << ">Enter/kp <Enter/kp 13?8001 none";
    QTest::newRow("keypad operators")
        << ">Asterisk/kp <Asterisk/kp >Plus/kp <Plus/kp >Minus/kp <Minus/kp >Slash/kp <Slash/kp "
           ">Period/kp <Period/kp 106?8001 107?8001 109?8001 111?8001 110?8001 none";
    // A release flagged as auto-repeat does not lift the key, which still reads 0x8000. The
    // repeated press re-arms the unread bit, giving 0x8001 again.
    QTest::newRow("auto-repeat") << ">A 65?8001 <A/rep 65?8000 >A/rep 65?8001 65?8000 <A 65?0";
    // A key with no code must record nothing on press or release.
    QTest::newRow("key without a code") << ">Eacute none <Eacute none";
    QTest::newRow("Windows: right Shift")
        << "win >Shift/s=36/v=10 161?8001 16?8001 160?0 <Shift/s=36/v=10 16?0";
    QTest::newRow("Windows: right Ctrl") << "win >Control/s=11D/v=11 163?8001 17?8001 162?0";
    QTest::newRow("Windows: keypad 7, Num Lock off")
        << "win >Home/kp/s=47/v=24 103?8001 36?0 <Home/kp/s=47/v=24 none";
    QTest::newRow("Windows: Shift+1") << "win >Exclam/s=2/v=31 <1/s=2/v=31 49?8001 none";
    // With only the generic native code and no scan code, the side is unknown. Only the side-less
    // code 16 reads down.
    QTest::newRow("Windows: modifier of unknown side") << "win >Shift/v=10 16?8001 160?0 161?0";
}

// The filter is installed before KeyTarget creates its window, so every event the script sends
// passes through it. It starts in keysym mode, and "win" tokens switch it to Windows mode.
void TestKeyState::filterRecordsKeyEvents()
{
    QFETCH(QString, script);
    KeyStates states;
    KeyEventFilter filter(states);
    filter.setNativeKeyCodes(NativeKeyCodes::Keysyms);
    filter.install();
    KeyTarget target;
    for (const QString &token : script.split(QLatin1Char(' '))) {
        if (token == QLatin1StringView("win")) {
            filter.setNativeKeyCodes(NativeKeyCodes::Windows);
        } else if (token.startsWith(QLatin1Char('>')) || token.startsWith(QLatin1Char('<'))) {
            QVERIFY2(target.send(token), qPrintable(QStringLiteral("bad event ") + token));
        } else {
            const QString wrong = check(states, token);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
}

// Each row pairs a Qt key name with a keypad flag and the expected code. Code 0 means the key has
// no code.
void TestKeyState::qtKeyCodes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("code");
    const struct
    {
        const char *key;
        int code;
    } plain[] = {
        {"A", 65},
        {"Z", 90},
        {"0", 48},
        {"9", 57},
        {"ParenRight", 48},
        {"Exclam", 49},
        {"At", 50},
        {"NumberSign", 51},
        {"Dollar", 52},
        {"Percent", 53},
        {"AsciiCircum", 54},
        {"Ampersand", 55},
        {"Asterisk", 56},
        {"ParenLeft", 57},
        {"Semicolon", 186},
        {"Colon", 186},
        {"Equal", 187},
        {"Plus", 187},
        {"Comma", 188},
        {"Less", 188},
        {"Minus", 189},
        {"Underscore", 189},
        {"Period", 190},
        {"Greater", 190},
        {"Slash", 191},
        {"Question", 191},
        {"QuoteLeft", 192},
        {"AsciiTilde", 192},
        {"BracketLeft", 219},
        {"BraceLeft", 219},
        {"Backslash", 220},
        {"Bar", 220},
        {"BracketRight", 221},
        {"BraceRight", 221},
        {"Apostrophe", 222},
        {"QuoteDbl", 222},
        {"Backspace", 8},
        {"Tab", 9},
        {"Backtab", 9},
        {"Return", 13},
        {"Pause", 19},
        {"CapsLock", 20},
        {"Escape", 27},
        {"Space", 32},
        {"PageUp", 33},
        {"Down", 40},
        {"Print", 44},
        {"Insert", 45},
        {"Delete", 46},
        {"Super_L", 91},
        {"Super_R", 92},
        {"Menu", 93},
        {"F1", 112},
        {"F12", 123},
        {"NumLock", 144},
        {"ScrollLock", 145},
        {"AltGr", 165},
        {"Eacute", 0},
        {"unknown", 0},
    };
    // Shifted symbols expect the code of the key that produces them unshifted: ParenRight and 0
    // both give 48, and Colon and Semicolon both give 186. The "unknown" row passes -1 from
    // keyOfName() and expects 0.
    for (const auto &row : plain)
        QTest::addRow("%s", row.key) << QString::fromLatin1(row.key) << false << row.code;
    const struct
    {
        const char *key;
        int code;
    } keypad[] = {
        {"0", 96},        {"9", 105},      {"Insert", 96},    {"End", 97},    {"Down", 98},
        {"PageDown", 99}, {"Left", 100},   {"Clear", 101},    {"Right", 102}, {"Home", 103},
        {"Up", 104},      {"PageUp", 105}, {"Asterisk", 106}, {"Plus", 107},  {"Minus", 109},
        {"Period", 110},  {"Comma", 110},  {"Delete", 110},   {"Slash", 111}, {"Enter", 13},
        {"NumLock", 144},
    };
    // The same names reach different codes with the keypad flag set. For example, plain Down is 40
    // but keypad Down is 98, and keypad Period, Comma and Delete all give 110.
    for (const auto &row : keypad)
        QTest::addRow("keypad %s", row.key) << QString::fromLatin1(row.key) << true << row.code;
}

void TestKeyState::qtKeyCodes()
{
    QFETCH(QString, key);
    QFETCH(bool, keypad);
    QFETCH(int, code);
    QCOMPARE(virtualKeyOfQtKey(keyOfName(key), keypad), code);
}

// These events go straight to the widget and never to the window, so this checks that the filter
// records them along that path as well.
void TestKeyState::testKeyPressesAndReleases()
{
    // Qt Test's own key events, delivered to the widget as Qt Test does.
    KeyStates states;
    KeyEventFilter filter(states);
    filter.install();
    KeyTarget target;
    QWidget *w = target.child;

    QTest::keyClick(w, Qt::Key_A);
    QCOMPARE(states.GetAsyncKeyState('A'), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState('A'), 0);

    // Shift+1 arrives as "!"; Shift goes up before the 1 key.
    QTest::keyPress(w, Qt::Key_Shift);
    QTest::keyPress(w, Qt::Key_Exclam, Qt::ShiftModifier);
    QCOMPARE(states.GetAsyncKeyState(vk::Shift), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState('1'), KeyNewlyPressed);
    QTest::keyRelease(w, Qt::Key_Shift);
    QCOMPARE(states.GetAsyncKeyState(vk::Shift), 0);
    // Shift was released while the 1 key was still down. The 1 key's press has already been read,
    // so it now reads as down without a new press.
    QCOMPARE(states.GetAsyncKeyState('1'), KeyDownNow);
    QTest::keyRelease(w, Qt::Key_1);
    QCOMPARE(states.GetAsyncKeyState('1'), 0);

    // A click with a modifier presses the modifier around the key.
    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(states.GetAsyncKeyState(vk::Ctrl), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState(vk::Alt), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState('X'), KeyNewlyPressed);
    // Qt Test gives modifier events no native codes, so only the side-less codes 17 and 18 are
    // set.
    QCOMPARE(states.GetAsyncKeyState(vk::LAlt), 0); // no native code: side unknown

    QTest::keyClick(w, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(w, Qt::Key_PageUp);
    QCOMPARE(states.GetAsyncKeyState(vk::Pad0 + 5), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState(vk::Enter), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState(vk::PageUp), KeyNewlyPressed);
    // Every key pressed in this test has been released and read once, so a second pass must find
    // every code at 0.
    for (int code = 0; code < 256; ++code)
        QCOMPARE(states.GetAsyncKeyState(code), 0);
}

void TestKeyState::systemModifiersReleaseStuckKeys_data()
{
    // The modifiers are stored as an int because the column takes them as a plain value. The test
    // converts them back with Qt::KeyboardModifiers.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("stillDown");
    QTest::newRow("none") << 0 << QList<int> {'A'};
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << QList<int> {'A', 16, 160};
    QTest::newRow("Ctrl") << int(Qt::ControlModifier) << QList<int> {'A', 17, 163};
    // The Alt modifier keeps both Alt keys, 164 and 165, and their side-less 18. The next row
    // checks that GroupSwitchModifier keeps the same set.
    QTest::newRow("Alt") << int(Qt::AltModifier) << QList<int> {'A', 18, 164, 165};
    QTest::newRow("AltGr counts as Alt")
        << int(Qt::GroupSwitchModifier) << QList<int> {'A', 18, 164, 165};
    QTest::newRow("all") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
                         << QList<int> {'A', 16, 17, 18, 160, 163, 164, 165};
}

void TestKeyState::systemModifiersReleaseStuckKeys()
{
    QFETCH(int, modifiers);
    QFETCH(QList<int>, stillDown);
    KeyStates states;
    // This presses left Shift, right Ctrl, both Alt keys and A, but not 161 or 162. The side-less
    // codes in stillDown are therefore down only because a side key is held.
    for (const int code : {160, 163, 164, 165, int('A')})
        states.press(code);
    releaseModifiersUp(states, Qt::KeyboardModifiers(modifiers));
    // All 256 codes are compared, so a code that stays down without being expected fails just as a
    // missing one does. The failure message is the code number.
    for (int code = 0; code < 256; ++code)
        QVERIFY2(states.isDown(code) == stillDown.contains(code),
                 qPrintable(QString::number(code)));
}

void TestKeyState::takenKeysReachNoWidgetNorShortcut()
{
    // Each pass builds a fresh state, filter and dialog, so taking keys in the second pass cannot
    // affect what the first pass saw.
    for (const bool take : {false, true}) {
        KeyStates states;
        KeyEventFilter filter(states);
        filter.install();
        filter.setTakeKeys(take);
        QDialog dialog;
        auto *action = new QAction(&dialog);
        action->setShortcut(Qt::Key_F5);
        dialog.addAction(action);
        int triggered = 0;
        connect(action, &QAction::triggered, &dialog, [&triggered] { ++triggered; });
        dialog.show();
        // The dialog must be exposed and active before any keys are sent, or the F5 shortcut would
        // not fire in the pass that does not take keys.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        QTest::keyClick(&dialog, Qt::Key_F5);
        QCOMPARE(triggered, take ? 0 : 1);
        // Escape normally rejects and hides a QDialog. The dialog stays visible only when the
        // filter takes the key.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.isVisible(), take);
        // A shortcut takes its key press away unless the filter takes it first.
        QCOMPARE(states.GetAsyncKeyState(vk::F1 + 4), take ? KeyNewlyPressed : std::int16_t {0});
        // Escape is recorded in both passes, because unlike a shortcut the dialog's handling of
        // Escape does not keep it from the filter.
        QCOMPARE(states.GetAsyncKeyState(vk::Esc), KeyNewlyPressed);
    }
}

// The click on NumLock is checked at once. The B, C and D presses are read only at the end, so
// each one shows whether a filter was installed when that key was clicked.
void TestKeyState::removedFilterRecordsNothing()
{
    KeyStates states;
    KeyTarget target;
    {
        KeyEventFilter filter(states);
        filter.install();
        // If the second install() added the filter again, one remove() would leave a copy behind
        // and B would be recorded.
        filter.install(); // once is enough; a second install adds nothing
        QTest::keyClick(target.child, Qt::Key_NumLock);
        // One click toggles Num Lock once, so the table holds the toggle value. Counting the event
        // twice would cancel the toggle.
        QCOMPARE(states.GetKeyboardState().at(vk::NumLock), KeyStateToggled);
        filter.remove();
        QTest::keyClick(target.child, Qt::Key_B);
        filter.install();
        QTest::keyClick(target.child, Qt::Key_C);
    } // the filter's end removes it
    QTest::keyClick(target.child, Qt::Key_D);
    QCOMPARE(states.GetAsyncKeyState('B'), 0);
    QCOMPARE(states.GetAsyncKeyState('C'), KeyNewlyPressed);
    QCOMPARE(states.GetAsyncKeyState('D'), 0);
}

QTEST_MAIN(TestKeyState)
#include "tst_keystate.moc"
