// How the key tester names a key and which grid buttons it lights.
#include "scriptedkeys.h"
#include "tester/keynaming.h"

#include <QTest>

#include <algorithm>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// Turns Latin-1 bytes into a QString one byte per character. The explicit size keeps the whole
// string, even with embedded nulls.
QString text(const std::string &bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytes(const QString &text)
{
    return text.toLatin1().toStdString();
}

// The lambda holds source by reference, so the source must outlive every use of the returned
// reader.
ReadKeyState readerOf(KeyStateSource &source)
{
    return [&source](int code) {
        return source.GetAsyncKeyState(code);
    };
}

// "C S A lc rc ls rs la ra": the flags that are set.
ModifierSeen seenOf(const QString &flags)
{
    // All nine flags are assigned below, so the result does not depend on how ModifierSeen starts.
    // Names that are not in the list are ignored.
    ModifierSeen seen;
    // SkipEmptyParts makes "" and repeated blanks give no names, so every flag becomes false.
    const auto names = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    seen.CtrlSeen = names.contains(QStringLiteral("C"));
    seen.ShiftSeen = names.contains(QStringLiteral("S"));
    seen.AltSeen = names.contains(QStringLiteral("A"));
    seen.LCtrlSeen = names.contains(QStringLiteral("lc"));
    seen.RCtrlSeen = names.contains(QStringLiteral("rc"));
    seen.LShiftSeen = names.contains(QStringLiteral("ls"));
    seen.RShiftSeen = names.contains(QStringLiteral("rs"));
    seen.LAltSeen = names.contains(QStringLiteral("la"));
    seen.RAltSeen = names.contains(QStringLiteral("ra"));
    return seen;
}

} // namespace

// Pure naming functions, tested without widgets. readerOf and seenOf turn the scripted key source
// and flag strings into the reader and ModifierSeen that the functions take.
class TestKeyNaming : public QObject
{
    Q_OBJECT

private slots:
    void specialKeyRows_data();
    void specialKeyRows();
    void specialKeySearch_data();
    void specialKeySearch();
    void scannedKeyTexts_data();
    void scannedKeyTexts();
    void keyNames_data();
    void keyNames();
    void modifierTextAndAttributes_data();
    void modifierTextAndAttributes();
    void sampledModifiersStaySeen();
    void keysToLight_data();
    void keysToLight();
};

void TestKeyNaming::specialKeyRows_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    // order is the 1-based row position in the table. Rows with a bracketed name carry the code in
    // hexadecimal, while rows such as "5(pad)" carry no hex prefix.
    QTest::newRow("Backspace") << 1 << 8 << "8     [Back space]";
    QTest::newRow("Print Screen") << 2 << 44 << "2C     [Print Screen]";
    QTest::newRow("Enter") << 4 << 13 << "0D     [Enter]";
    QTest::newRow("Esc") << 7 << 27 << "1B     [ESC]";
    QTest::newRow("Page Up") << 9 << 33 << "21     [Page Up]";
    QTest::newRow("Applications") << 21 << 93 << "Win95(Function)";
    QTest::newRow("keypad 5") << 27 << 101 << "5(pad)";
    QTest::newRow("keypad -") << 34 << 109 << "-(pad)";
    QTest::newRow("keypad .") << 35 << 110 << ".(Del)";
    QTest::newRow("F11") << 47 << 122 << "7A     [F11]";
    QTest::newRow("Num Lock") << 49 << 144 << "90     [Num]";
    QTest::newRow("Scroll Lock") << 50 << 145 << "91     [Scroll]";
}

void TestKeyNaming::specialKeyRows()
{
    QFETCH(int, order);
    QFETCH(int, code);
    QFETCH(QString, expected);
    const auto table = specialKeyTable();
    // The table has exactly 50 rows, so order 50 is the last row.
    QCOMPARE(table.size(), 50u);
    QCOMPARE(table[static_cast<std::size_t>(order - 1)].code, code);
    QCOMPARE(QString::fromLatin1(table[static_cast<std::size_t>(order - 1)].text), expected);

    // Every text with a code: the code in hexadecimal, five blanks, the name.
    for (const SpecialKey &row : table) {
        const QString rowText = QString::fromLatin1(row.text);
        const auto open = rowText.indexOf(QLatin1Char('['));
        // Rows without '[', such as "5(pad)", have no hex prefix to check.
        if (open < 0)
            continue;
        // For "2C     [Print Screen]", '[' is at 7, the five characters from 2 are blanks,
        // character 1 is 'C', and the prefix "2C" reads as 0x2C = 44.
        QVERIFY2(open > 5 && rowText.mid(open - 5, 5) == QLatin1StringView("     ")
                     && rowText.at(open - 6) != QLatin1Char(' '),
                 row.text);
        QCOMPARE(rowText.left(open - 5).toInt(nullptr, 16), row.code);
    }
}

void TestKeyNaming::specialKeySearch_data()
{
    QTest::addColumn<QList<int>>("pressed");
    QTest::addColumn<int>("scanVk");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second"); // the next search, ScanVk 0
    // Each pressed code is tapped before the first search. The second search uses scan code 0 and
    // shows what the first one left behind.
    QTest::newRow("nothing") << QList<int> {} << 0 << ""
                             << "";
    QTest::newRow("Page Up") << QList<int> {33} << 0 << "21     [Page Up]"
                             << "";
    // With Tab (9) and Backspace (8) both pressed, the earlier table row, Backspace, wins. The
    // search uses up only that press, so the next search finds Tab.
    QTest::newRow("first row wins, later keeps its press")
        << QList<int> {9, 8} << 0 << "8     [Back space]"
        << "9     [Tab]";
    QTest::newRow("Print Screen before Tab") << QList<int> {9, 44} << 0 << "2C     [Print Screen]"
                                             << "9     [Tab]";
    // A scan code finds its row even with nothing pressed. Without a later press, the next search
    // finds nothing.
    QTest::newRow("found by the scan") << QList<int> {} << 45 << "2D     [Insert]"
                                       << "";
    // A pressed key on an earlier row wins over the scanned code.
    QTest::newRow("an earlier row before the scanned one")
        << QList<int> {8} << 45 << "8     [Back space]"
        << "";
    QTest::newRow("keypad 5") << QList<int> {101} << 0 << "5(pad)"
                              << "";
    QTest::newRow("Num Lock") << QList<int> {144} << 0 << "90     [Num]"
                              << "";
    // Codes with no row in the table, such as a letter or the keypad separator, are never found.
    QTest::newRow("a letter has no row") << QList<int> {65} << 0 << ""
                                         << "";
    QTest::newRow("keypad separator has no row") << QList<int> {108} << 0 << ""
                                                 << "";
}

void TestKeyNaming::specialKeySearch()
{
    QFETCH(QList<int>, pressed);
    QFETCH(int, scanVk);
    QFETCH(QString, first);
    QFETCH(QString, second);
    ScriptedKeySource keys;
    for (const int code : pressed)
        keys.apply({tapKey(code)});
    const auto read = readerOf(keys);
    // The first search may use up the press it finds, so the order of these two calls matters.
    const SpecialKey *found = findSpecialKey(read, scanVk);
    QCOMPARE(found ? QString::fromLatin1(found->text) : QString(), first);
    found = findSpecialKey(read, 0);
    QCOMPARE(found ? QString::fromLatin1(found->text) : QString(), second);
    // A letter is no row's key: the searches leave its press for the scan.
    if (pressed.contains(65))
        QCOMPARE(keys.GetAsyncKeyState(65), KeyNewlyPressed);
}

void TestKeyNaming::scannedKeyTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("expected");
    // "a" shows the character's own code 0x61 marked (ASCII), while Shift+A shows 0x41 with no
    // mark. Some shifted punctuation, such as ":", "|" and the double quote, shows its key code
    // instead (0xBA, 0xDC, 0xDE). The ampersand is stored doubled.
    QTest::newRow("a") << 65 << false << "61(ASCII)     a";
    QTest::newRow("A") << 65 << true << "41     A";
    QTest::newRow("z") << 90 << false << "7A(ASCII)     z";
    QTest::newRow("1") << 49 << false << "31     1";
    QTest::newRow("!") << 49 << true << "21(ASCII)     !";
    QTest::newRow("&") << 55 << true << "26(ASCII)     &&";
    QTest::newRow(")") << 48 << true << "29(ASCII)     )";
    QTest::newRow(";") << 186 << false << "3B(ASCII)     ;";
    QTest::newRow(":") << 186 << true << "BA     :";
    QTest::newRow("=") << 187 << false << "3D(ASCII)     =";
    QTest::newRow("-") << 189 << false << "2D(ASCII)     -";
    QTest::newRow("`") << 192 << false << "60(ASCII)     `";
    QTest::newRow("[") << 219 << false << "5B(ASCII)     [";
    QTest::newRow("backslash") << 220 << false << "5C(ASCII)     \\";
    QTest::newRow("|") << 220 << true << "DC     |";
    QTest::newRow("'") << 222 << false << "27(ASCII)     '";
    QTest::newRow("double quote") << 222 << true << "DE     \"";
    // Code 255 gives a name without a hex prefix unshifted, and the "FF     [Fn]" form with Shift.
    QTest::newRow("255") << 255 << false << "[Menu]";
    QTest::newRow("255 with Shift") << 255 << true << "FF     [Fn]";
    // Insert and code 193 have no scanned text here: Insert is named by the special-key table.
    QTest::newRow("Insert") << 45 << false << "";
    QTest::newRow("Insert with Shift") << 45 << true << "";
    QTest::newRow("193") << 193 << false << "";
}

void TestKeyNaming::scannedKeyTexts()
{
    QFETCH(int, code);
    QFETCH(bool, shift);
    QFETCH(QString, expected);
    const ScannedKeyText scanned = scannedKeyText(code, shift);
    QCOMPARE(text(scanned.text), expected);
    // ShiftUsed follows the shift argument in every row.
    QCOMPARE(scanned.ShiftUsed, shift);
}

void TestKeyNaming::keyNames_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("expected");
    // KeyName takes the text inside the brackets, or the last character after the blanks. "&&"
    // becomes a single "&", and a "(pad)" or "(Pad)" ending keeps that ending.
    QTest::newRow("bracketed") << "8     [Back space]"
                               << "Back space";
    QTest::newRow("modifier") << "[Ctrl(L)]"
                              << "Ctrl(L)";
    QTest::newRow("Fn") << "FF     [Fn]"
                        << "Fn";
    // A lone "[" at the end is the key's character, not the opening of a bracketed name.
    QTest::newRow("[ key") << "5B(ASCII)     ["
                           << "[";
    QTest::newRow("] key") << "5D(ASCII)     ]"
                           << "]";
    QTest::newRow("ASCII") << "61(ASCII)     a"
                           << "a";
    QTest::newRow("ampersand") << "26(ASCII)     &&"
                               << "&";
    QTest::newRow("keypad") << "5(pad)"
                            << "(pad)";
    QTest::newRow("Pad") << "/(Pad)"
                         << "(Pad)";
    QTest::newRow("last character") << "41     A"
                                    << "A";
    QTest::newRow("shifted punctuation") << "BA     :"
                                         << ":";
    // "7(Home)" has no pad suffix, so the last-character rule gives ")".
    QTest::newRow("keypad navigation") << "7(Home)"
                                       << ")";
    QTest::newRow("empty") << ""
                           << "";
}

void TestKeyNaming::keyNames()
{
    QFETCH(QString, keyText);
    QFETCH(QString, expected);
    QCOMPARE(text(KeyName(bytes(keyText))), expected);
}

void TestKeyNaming::modifierTextAndAttributes_data()
{
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("modifierText");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // NoAttrMatch marks a side that must match no key.
    const int none = NoAttrMatch;
    QTest::newRow("nothing") << ""
                             << "" << 0 << 0;
    QTest::newRow("Ctrl") << "C"
                          << "[Ctrl]" << 1 << 1;
    QTest::newRow("left Ctrl") << "C lc"
                               << "[Ctrl(L)]" << 1 << 1;
    QTest::newRow("right Ctrl") << "C rc"
                                << "[Ctrl(R)]" << 1 << 1;
    QTest::newRow("Shift") << "S"
                           << "[SHIFT]" << 2 << 2;
    QTest::newRow("left Shift") << "S ls"
                                << "[Shift(L)]" << 2 << 2;
    QTest::newRow("right Shift") << "S rs"
                                 << "[Shift(R)]" << 2 << 2;
    // With only one Alt side known, the other side's attribute is NoAttrMatch. Left wins when both
    // sides are seen, and an unknown side allows both 3 and 4.
    QTest::newRow("left Alt") << "A la"
                              << "[Alt(L)]" << 3 << none;
    QTest::newRow("right Alt") << "A ra"
                               << "[Alt(R)]" << none << 4;
    QTest::newRow("both Alts") << "A la ra"
                               << "[Alt(L)]" << 3 << none;
    QTest::newRow("Alt, side unknown") << "A"
                                       << "[Alt]" << 3 << 4;
    // Combinations get their own attributes, and the text names the highest of Alt, Shift and
    // Ctrl: Ctrl with right Shift shows "[Shift(R)]" and gives 10, 10.
    QTest::newRow("Ctrl Shift") << "C lc S rs"
                                << "[Shift(R)]" << 10 << 10;
    QTest::newRow("Ctrl Alt") << "C A la"
                              << "[Alt(L)]" << 11 << 14;
    QTest::newRow("Shift Alt") << "S A ra"
                               << "[Alt(R)]" << 12 << 15;
    QTest::newRow("all three") << "C S A"
                               << "[Alt]" << 13 << 16;
}

void TestKeyNaming::modifierTextAndAttributes()
{
    QFETCH(QString, seen);
    QFETCH(QString, modifierText);
    QFETCH(int, a);
    QFETCH(int, b);
    const ModifierSeen flags = seenOf(seen);
    // Qualified because the QFETCH above declared a local QString named modifierText that hides
    // the function.
    const std::string shown = vextrel::modifierText(flags);
    QCOMPARE(text(shown), modifierText);
    QCOMPARE(attrMatchPair(flags), (AttrMatch {a, b}));
    // Each modifier text must name a modifier once passed through KeyName, for example "[Ctrl(L)]"
    // gives "Ctrl(L)".
    if (!shown.empty())
        QVERIFY(isModifierName(KeyName(shown)));
    // "no match" is no attribute a definition can hold, even by hand
    QVERIFY(NoAttrMatch < INT16_MIN || NoAttrMatch > INT16_MAX);
}

void TestKeyNaming::sampledModifiersStaySeen()
{
    // Two scripted steps. The first holds 160 and 163 and taps 165, which the test reads as left
    // Shift, right Ctrl and right Alt. The second releases 160.
    ScriptedKeySource keys {{pressKey(160), tapKey(165), pressKey(163)}, {releaseKey(160)}};
    keys.playNext();
    ModifierSeen seen;
    const auto read = readerOf(keys);
    sampleModifiers(seen, read);
    // One sampling pass reads the key source nine times.
    QCOMPARE(keys.readings(), 9);
    QVERIFY(seen.ShiftSeen && seen.LShiftSeen && !seen.RShiftSeen);
    QVERIFY(seen.CtrlSeen && seen.RCtrlSeen && !seen.LCtrlSeen);
    QVERIFY(seen.AltSeen && seen.RAltSeen && !seen.LAltSeen); // the tap counts once
    keys.playNext();
    ModifierSeen again;
    sampleModifiers(again, read);
    // The fresh sample sees Ctrl still held but no Shift, and the earlier Alt tap no longer shows.
    QVERIFY(!again.ShiftSeen && !again.AltSeen && again.CtrlSeen);
    // Sampling sets flags and never clears them.
    sampleModifiers(seen, read);
    // Resampling into the old flags keeps Shift and Alt set.
    QVERIFY(seen.ShiftSeen && seen.LShiftSeen && seen.AltSeen);
}

void TestKeyNaming::keysToLight_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QList<int>>("lit");
    const int none = NoAttrMatch;
    // Key text, attribute pair and the 1-based positions expected to light, using the captions set
    // up in keysToLight. For example "a" with 0, 0 lights only position 1, not position 3 with
    // attribute 1.
    QTest::newRow("a") << "61(ASCII)     a" << 0 << 0 << QList<int> {1};
    QTest::newRow("A with Shift") << "41     A" << 2 << 2 << QList<int> {2};
    QTest::newRow("& with Shift") << "26(ASCII)     &&" << 2 << 2 << QList<int> {4};
    // Rows marked "any attribute" light their button whatever a and b are.
    QTest::newRow("Page Up, any attribute") << "21     [Page Up]" << 0 << 0 << QList<int> {5};
    QTest::newRow("Insert, any attribute") << "2D     [Insert]" << 1 << 1 << QList<int> {23};
    QTest::newRow("left Shift") << "[Shift(L)]" << 2 << 2 << QList<int> {6};
    // A Shift whose side is unknown lights both Shift buttons, 6 and 7.
    QTest::newRow("Shift, side unknown") << "[SHIFT]" << 2 << 2 << QList<int> {6, 7};
    QTest::newRow("left Ctrl") << "[Ctrl(L)]" << 1 << 1 << QList<int> {17};
    QTest::newRow("right Alt") << "[Alt(R)]" << none << 4 << QList<int> {18};
    QTest::newRow("Applications") << "Win95(Function)" << 0 << 0 << QList<int> {8};
    // Position 9's caption "5\r(pad)" still matches "5(pad)" even though it contains a line break.
    QTest::newRow("keypad 5, caption on two lines") << "5(pad)" << 0 << 0 << QList<int> {9};
    QTest::newRow("keypad 7") << "7(Home)" << 1 << 1 << QList<int> {24};
    // Enter lights both the keypad Enter and the main Enter.
    QTest::newRow("Enter") << "0D     [Enter]" << 0 << 0 << QList<int> {10, 11};
    // Ctrl with left Alt gives 11 and 14, matching positions 12 and 13. Left Alt alone (3,
    // NoAttrMatch) lights only 14, never 21 or 22 with their attributes 30 and 40.
    QTest::newRow("Ctrl left Alt x") << "78(ASCII)     x" << 11 << 14 << QList<int> {12, 13};
    QTest::newRow("left Alt x, not 30 or 40") << "78(ASCII)     x" << 3 << none << QList<int> {14};
    QTest::newRow("Print Screen, any attribute")
        << "2C     [Print Screen]" << 0 << 0 << QList<int> {15};
    QTest::newRow("Pause, any attribute") << "13     [Pause]" << 2 << 2 << QList<int> {16};
    QTest::newRow(";") << "3B(ASCII)     ;" << 0 << 0 << QList<int> {19};
    QTest::newRow(": with Shift") << "BA     :" << 2 << 2 << QList<int> {20};
    // Empty key text lights nothing, and so does a name that no button shows, such as ESC.
    QTest::newRow("nothing found") << "" << 0 << 0 << QList<int> {};
    QTest::newRow("no button for Esc") << "1B     [ESC]" << 0 << 0 << QList<int> {};
}

void TestKeyNaming::keysToLight()
{
    QFETCH(QString, keyText);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QList<int>, lit);
    // Captions as the buttons show them; every other key is empty, attribute 0.
    std::vector<ShownKey> keys(78);
    // Positions are 1-based, as on the grid. attrIndex is the attribute each button holds.
    const struct
    {
        int position;
        const char *caption;
        int attrIndex;
    } grid[] = {
        {1, "a", 0},
        {2, "A", 2},
        {3, "a", 1},
        {4, "&", 2}, // "7" in the shift state
        {5, "Page Up", 8},
        {6, "Shift(L)", 0},
        {7, "Shift(R)", 5},
        {8, "Win95 Function", 8},
        {9, "5\r(pad)", 0},
        {10, "Enter\n(pad)", 8},
        {11, "Enter", 0},
        {12, "x", 11},
        {13, "x", 14},
        {14, "x", 3},
        {15, "Print Screen", 6},
        {16, "Pause", 7},
        {17, "Ctrl(L)", 0},
        {18, "Alt(R)", 0},
        {19, ";", 0},
        {20, ":", 2},
        {21, "x", 30}, // hand-edited attributes
        {22, "x", 40},
        {23, "Insert", 0},
        {24, "7\n(Home)", 0},
    };
    // Each caption is copied into the 0-based vector at position - 1.
    for (const auto &key : grid)
        keys[static_cast<std::size_t>(key.position - 1)] = {key.caption, key.attrIndex};

    // The result holds 1-based positions, in the order they are compared.
    const std::vector<int> got = vextrel::keysToLight(keys, bytes(keyText), {a, b});
    QCOMPARE(QList<int>(got.begin(), got.end()), lit);
}

// QTEST_APPLESS_MAIN runs these tests without a QApplication, since none of them creates a widget.
QTEST_APPLESS_MAIN(TestKeyNaming)
#include "tst_keynaming.moc"
