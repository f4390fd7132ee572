// The string key editor: what sequences of key clicks, modifier latches and
// releases, BACK and CLS leave in the table and the token box, the refusals,
// closing, Set on the emulated keyboard, and what the host redraws.
#include "core/programallscope.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/cancellation.h"
#include "testsupport/editorfixture.h"
#include "testsupport/uifixture.h"
#include "ui/common/programtitle.h"
#include "ui/common/twips.h"
#include "ui/editors/keyboardstring.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/rtbsyntax.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <optional>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// The six modifiers in the order that latchedModifiers and disabledModifiers report them. Expected
// lists in the data tables must follow this order: three latched buttons come back as {"shiftR",
// "CtrlR", "AltL"}, not in the order they were clicked.
constexpr Modifier AllModifiers[] = {Modifier::ShiftL, Modifier::ShiftR, Modifier::CtrlL,
                                     Modifier::CtrlR,  Modifier::AltL,   Modifier::AltR};

// Passed to closeBy and destroyInsideSet so those helpers can reach the editor's closing buttons
// by object name.
const CommandNames Commands = {"Command4", "Command2", "Command5"}; // OK, Set, Cancel

// "k43" clicks on-screen key 43, a modifier's name ("shiftL") clicks that
// button (latching or releasing it), "back" and "cls" click BACK and CLS,
// "plus" runs the append step of the hidden Command300 on its own.
void act(KeyBoardString &editor, const QString &action)
{
    // Command300 is never shown (controlsSitWhereTheLayoutPutsThem checks this), so it is fired
    // with click() instead of a simulated pointer press. The early return keeps "plus" from also
    // reaching clickOnKeyboard.
    if (action == QLatin1String("plus")) {
        command(editor, "Command300")->click();
        return;
    }
    // BACK and CLS take a real mouse click. Any other action, including a modifier's name, goes
    // unchanged to clickOnKeyboard.
    if (action == QLatin1String("back"))
        QTest::mouseClick(command(editor, "Command200"), Qt::LeftButton);
    else if (action == QLatin1String("cls"))
        QTest::mouseClick(command(editor, "Command3"), Qt::LeftButton);
    else
        clickOnKeyboard(editor, action);
}

// Runs the actions in order with no check between them, so a sequence is judged only by the state
// it leaves at the end.
void actAll(KeyBoardString &editor, const QStringList &actions)
{
    for (const QString &action : actions)
        act(editor, action);
}

// Slots 1..16 as a list, up to the last slot that is not -1.
QList<int> codesOf(const KeyDef &def)
{
    // Slot 0 is left out on purpose. Tests that rebuild a whole entry handle slot 0 separately.
    QList<int> codes;
    for (int s = 1; s <= StringSlots; ++s)
        codes << def.Codes[std::size_t(s)];
    // Only trailing -1s are dropped. For oldString, the -1 in slot 5 stays because slot 6 holds
    // 500, so all sixteen values come back; that is the "16 codes" expected after a restore in
    // everyWayOfClosingKeepsOrRestoresTheCodes. An entry with every slot -1 gives an empty list.
    while (!codes.isEmpty() && codes.last() == -1)
        codes.removeLast();
    return codes;
}

// The names of the latched modifier buttons as the flags say; the buttons
// must show the same.
QStringList latchedModifiers(KeyBoardString &editor)
{
    // Walks AllModifiers, so names come back in that fixed order.
    QStringList names;
    for (Modifier m : AllModifiers) {
        LatchButton *button = editor.keyboard()->modifierButton(m);
        // On a mismatch it returns a one-element list naming the button. Any expected list then
        // fails to compare, and the failure message shows which button disagreed.
        if (editor.keyboard()->latched(m) != button->isChecked())
            return {QStringLiteral("flag and button disagree: ") + button->objectName()};
        if (editor.keyboard()->latched(m))
            names << button->objectName();
    }
    return names;
}

// Reports only whether each modifier button is enabled, in AllModifiers order; latching plays no
// part here.
QStringList disabledModifiers(KeyBoardString &editor)
{
    QStringList names;
    for (Modifier m : AllModifiers) {
        if (!editor.keyboard()->modifierButton(m)->isEnabled())
            names << editor.keyboard()->modifierButton(m)->objectName();
    }
    return names;
}

// One letter per character of the box's first line: B blue, R red, K black,
// ? no colour, * another colour.
QString coloursOf(const rtbSyntax &box)
{
    // Only the first paragraph is read, because the token text is expected to be a single line.
    const QTextBlock block = box.document()->firstBlock();
    // These are the layout's extra format ranges, not the document's own character formats, so
    // only colour applied through the layout is seen.
    const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    QString out;
    // A block's length counts its trailing separator, hence the -1. "ShiftL{ <A> } b " gives
    // sixteen letters.
    for (int i = 0; i < block.length() - 1; ++i) {
        QChar letter = u'?';
        for (const QTextLayout::FormatRange &range : ranges) {
            // Ranges may overlap. Every matching range overwrites the letter, so the last range
            // covering a character decides it.
            if (i < range.start || i >= range.start + range.length)
                continue;
            // Colours are compared exactly, so a near-blue shade shows as '*', not 'B'.
            const QColor c = range.format.foreground().color();
            letter = c == QColor(0, 0, 255) ? u'B'
                : c == QColor(255, 0, 0)    ? u'R'
                : c == QColor(0, 0, 0)      ? u'K'
                                            : u'*';
        }
        out += letter;
    }
    return out;
}

// A string that the editor must put back when it keeps nothing, with indices
// a hand-edited file may hold.
KeyDef oldString()
{
    // KeyNo, CodeIndex, AttrIndex and Text are all set. Tests compare the whole entry, so a
    // restore that changed any field other than Codes would show up.
    KeyDef def;
    def.KeyNo = 9;
    def.CodeIndex = 30;
    def.AttrIndex = 2;
    def.IsString = true;
    // One value per slot 1..16. Slot 0 keeps its default, which is why
    // everyWayOfClosingKeepsOrRestoresTheCodes copies Codes[0] from here instead of writing a
    // number.
    const std::int16_t codes[] = {55, 43, 106, 0, -1, 500, -7, 32767, 113, 1, 2, 3, 4, 5, 6, 7};
    for (int s = 1; s <= StringSlots; ++s)
        def.Codes[std::size_t(s)] = codes[s - 1];
    // Text is not touched by the editor's code slots, yet must come back unchanged when the whole
    // entry is compared.
    def.Text = "old";
    return def;
}

} // namespace

// Each slot builds its own Rig from shipped(), so tables edited in one test never reach the next.
class TestKeyBoardString : public EditorTestCase
{
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutPutsThem();
    void openingTakesTheOldStringOut();

    // QtTest runs each slot that has a _data companion once per row that companion adds, fetching
    // the columns with QFETCH.
    void clicksAndLatchesAppendCodesAndTokens_data();
    void clicksAndLatchesAppendCodesAndTokens();
    void workedExampleColours();
    void refusedStepsAddNothingAndSayWhy_data();
    void refusedStepsAddNothingAndSayWhy();
    void releaseWithItsFlagClearDoesNothing();
    void caretAfterAppendAndBack();
    void tokenBoxIsReadOnly();
    // Rows vary the time between the press that opened the editor and the next press on a key.
    void theOpeningDoubleClicksSecondClickIsDropped_data();
    void theOpeningDoubleClicksSecondClickIsDropped();

    void everyWayOfClosingKeepsOrRestoresTheCodes_data();
    void everyWayOfClosingKeepsOrRestoresTheCodes();
    void okAtOnceMakesAnEmptyStringKey();
    void destroyedWhileOpenPutsTheOldCodesBack();
    void positionsOutsideTheKeysAreRefused();
    void everyOpeningStartsAfresh();
    void offDuringAWholeRun();

    // Rows pair a string with the exact bytes the link must trace and with what the emulated
    // keyboard then holds for the key.
    void setProgramsTheString_data();
    void setProgramsTheString();
    void setFailureKeepsTheString_data();
    void setFailureKeepsTheString();
    void theCountFollowsEveryEdit_data();
    void theCountFollowsEveryEdit();
    void aHeldModifierIsWarnedAboutAndStoredAnyway_data();
    void aHeldModifierIsWarnedAboutAndStoredAnyway();
    void nothingClosesOrStartsDuringSet();
    void destroyedDuringSet();
    void applicationEndsDuringSet();
};

// Geometry is given in twips and converted through twipsRect, the same conversion the expectations
// use, so the checks hold on any screen.
void TestKeyBoardString::controlsSitWhereTheLayoutPutsThem()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QVERIFY(editor.openFor(1));
    // The window-level checks come first; the widgets below are looked up only if they pass.
    verifyWindow(editor,
                 {"KeyBoardString",
                  "SetKeyBoardString",
                  {11880, 7065},
                  Qt::ApplicationModal,
                  "KeyBoard String Define ",
                  {1800, 240},
                  "Setting Key String",
                  {120, 5040, 8895, 1935}});
    // verifyWindow reports failures through QTest without leaving this function, so returning here
    // avoids a cascade of follow-on failures from a window that is already wrong.
    if (QTest::currentTestFailed())
        return;

    // If Frame1 is missing, this is null and the parentWidget comparisons below fail instead of
    // crashing.
    auto *frame1 = editor.findChild<QGroupBox *>("Frame1");

    rtbSyntax *rtb1 = editor.rtb1();
    QCOMPARE(rtb1->objectName(), QStringLiteral("rtb1"));
    QCOMPARE(rtb1->parentWidget(), frame1);
    // A fixed-pitch font with no wrapping keeps the token text on one line; coloursOf reads only
    // the first line.
    QCOMPARE(rtb1->geometry(), twipsRect(240, 240, 8535, 735));
    QCOMPARE(rtb1->font().families().value(0), QStringLiteral("Courier New"));
    QCOMPARE(rtb1->font().pointSizeF(), 9.75);
    QCOMPARE(rtb1->lineWrapMode(), QTextEdit::NoWrap);
    QVERIFY(rtb1->isVisible());

    // Held but never shown: the token text, the pending token and the
    // append step's button.
    QCOMPARE(editor.Text1()->objectName(), QStringLiteral("Text1"));
    // Text1 and Label1 have geometry but stay hidden. The tests read their text through
    // tokenText() and Label1() instead of looking at the screen.
    QCOMPARE(editor.Text1()->geometry(), twipsRect(240, 240, 5775, 495));
    QVERIFY(!editor.Text1()->isVisible());
    QCOMPARE(editor.Label1()->geometry(), twipsRect(1800, 120, 3615, 375));
    QVERIFY(!editor.Label1()->isVisible());
    // The append button's caption is checked although it is hidden, because "plus" in act() clicks
    // it directly.
    QCOMPARE(command(editor, "Command300")->text(), QStringLiteral("+"));
    QVERIFY(!command(editor, "Command300")->isVisible());

    // A null tip means the tooltip is not checked for that button; only OK and Set have fixed
    // tooltips.
    const struct
    {
        const char *name;
        const char *text;
        const char *tip; // null: not fixed
        int left;
    } buttons[] = {{"Command200", "BACK", nullptr, 2040},
                   {"Command3", "CLS", nullptr, 3000},
                   {"Command4", "OK", "When Program All Will Set It", 3960},
                   {"Command2", "Set", "Set It Immediately", 4920},
                   {"Command5", "Cancel", "Not Do Anything", 5880}};
    // Every button shares the top, width and height; the lefts step by 960 twips from BACK to
    // Cancel.
    for (const auto &b : buttons) {
        QToolButton *button = command(editor, b.name);
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), QString::fromLatin1(b.text));
        if (b.tip)
            QCOMPARE(button->toolTip(), QString::fromLatin1(b.tip));
        QCOMPARE(button->parentWidget(), frame1);
        QCOMPARE(button->geometry(), twipsRect(b.left, 1080, 735, 615));
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
    }

    // The keyboard lies under everything else; the NULL key and the keys
    // under the modifier buttons are off.
    QCOMPARE(editor.childAt(rtb1->mapTo(&editor, rtb1->rect().center())), rtb1->viewport());
    // Key 0 and the keys under the six modifier buttons must be disabled. Clicking them would add
    // codes the modifier buttons are meant to supply.
    for (int i : {0, 55, 66, 68, 69, 86, 87})
        QVERIFY2(!editor.keyboard()->Command1(i)->isEnabled(), qPrintable(QString::number(i)));
    // Key 43 is the key most tests click, so it must stay enabled.
    QVERIFY(editor.keyboard()->Command1(43)->isEnabled());
}

void TestKeyBoardString::openingTakesTheOldStringOut()
{
    Rig rig(shipped());
    rig.tables.KeyTable[9] = oldString();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    // Opening takes the codes out of the table at once, before any key is clicked.
    QVERIFY(editor.openFor(9));

    const KeyDef &def = rig.tables.KeyTable[9];
    // Every slot is emptied to -1. SavedCodes keeps the old value as decimal text, including the
    // negative and very large ones.
    for (int s = 1; s <= StringSlots; ++s) {
        QCOMPARE(def.Codes[std::size_t(s)], std::int16_t(-1));
        QCOMPARE(editor.SavedCodes(s), QString::number(oldString().Codes[std::size_t(s)]));
    }
    // Only Codes changes; the rest of the entry waits for OK or Set.
    KeyDef rest = def;
    rest.Codes = oldString().Codes;
    QCOMPARE(rest, oldString());
    // NextSlot is the first free slot, so 1 means the string is empty.
    QCOMPARE(editor.NextSlot(), 1);
    QVERIFY(!editor.Stored());
    QVERIFY(editor.tokenText().isEmpty());
    QVERIFY(editor.rtb1()->toPlainText().isEmpty());
    QVERIFY(editor.Label1()->text().isEmpty());
    QVERIFY(latchedModifiers(editor).isEmpty());
    QVERIFY(disabledModifiers(editor).isEmpty());
    // An empty trace shows that opening sends nothing over the link.
    QVERIFY(rig.trace.lines.empty());
}

void TestKeyBoardString::clicksAndLatchesAppendCodesAndTokens_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("codes"); // slots 1.. up to the last code
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("latched");
    QTest::addColumn<QStringList>("disabled");

    struct Case
    {
        const char *name;
        QStringList actions;
        QList<int> codes;
        const char *text;
        QStringList latched;
        QStringList disabled;
    };
    // Each row gives the clicks, the expected codes in slots 1.. (trailing -1s dropped), the token
    // text, and the latched and disabled modifier buttons afterwards.
    const Case cases[] = {
        {"worked example",
         {"shiftL", "k43", "shiftL", "k60"},
         {55, 43, 106, 60},
         "ShiftL{ <A> } b ",
         {},
         {}},
        {"Shift + 1", {"shiftL", "k16"}, {55, 16}, "ShiftL{ <!> ", {"shiftL"}, {"shiftR"}},
        {"1 without Shift", {"k16"}, {16}, "1 ", {}, {}},
        {"Shift(R) + apostrophe",
         {"shiftR", "k53"},
         {66, 53},
         "ShiftR{ <\"> ",
         {"shiftR"},
         {"shiftL"}},
        {"Shift + a long name", {"shiftL", "k2"}, {55, 2}, "ShiftL{ F1 ", {"shiftL"}, {"shiftR"}},
        {"Pause stores its own code", {"k104"}, {113}, "Pause ", {}, {}},
        {"Print Screen", {"k103"}, {112}, "PrtSc ", {}, {}},
        {"Insert", {"k89"}, {117}, "INS  key   ( not numeric part ) ", {}, {}},
        {"UP", {"k95"}, {121}, "UP key     ( not numeric part ) ", {}, {}},
        {"Back space and Win95(L)", {"k28", "k99"}, {28, 99}, "Back W95L ", {}, {}},
        {"AltR make and break", {"AltR", "k43", "AltR"}, {109, 43, 110}, "AltR{ a } ", {}, {}},
        {"AltL", {"AltL", "AltL"}, {69, 108}, "AltL{ } ", {}, {}},
        {"CtrlL and CtrlR release alike",
         {"CtrlL", "CtrlL", "CtrlR", "CtrlR"},
         {68, 107, 87, 107},
         "CtrlL{ } CtrlR{ } ",
         {},
         {}},
        {"Shift(R) releases as shift break", {"shiftR", "shiftR"}, {66, 106}, "ShiftR{ } ", {}, {}},
        {"three modifiers latched",
         {"CtrlR", "AltL", "shiftR", "k30"},
         {87, 69, 66, 30},
         "CtrlR{ AltL{ ShiftR{ <Q> ",
         {"shiftR", "CtrlR", "AltL"},
         {"shiftL", "CtrlL", "AltR"}},
        {"BACK after a latch", {"k43", "shiftL", "back"}, {43}, "a ", {}, {}},
        {"BACK after a release",
         {"shiftL", "k43", "shiftL", "back"},
         {55, 43},
         "ShiftL{ <A> ",
         {},
         {}},
        {"BACK over a release, then over its key",
         {"CtrlL", "k43", "CtrlL", "back", "back"},
         {68},
         "CtrlL{ ",
         {},
         {}},
        {"BACK down to the make code", {"AltR", "k43", "back", "back"}, {}, "", {}, {}},
        {"BACK on an empty string", {"back"}, {}, "", {}, {}},
        {"BACK, then more", {"k43", "back", "k44"}, {44}, "s ", {}, {}},
        {"CLS", {"shiftL", "k43", "CtrlR", "AltL", "k44", "cls"}, {}, "", {}, {}},
        {"CLS, then more", {"shiftL", "cls", "k16"}, {16}, "1 ", {}, {}},
    };
    // Each row's name becomes the QtTest row tag, so a failure names the case.
    for (const Case &c : cases) {
        QTest::newRow(c.name) << c.actions << c.codes << QString::fromLatin1(c.text) << c.latched
                              << c.disabled;
    }
}

// What a sequence leaves: the codes in the table, the token text in Text1 and
// rtb1, NextSlot and SavedTexts, the latches; and no message.
void TestKeyBoardString::clicksAndLatchesAppendCodesAndTokens()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, codes);
    QFETCH(QString, text);
    QFETCH(QStringList, latched);
    QFETCH(QStringList, disabled);
    Rig rig(shipped());
    rig.tables.KeyTable[9] = oldString();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QVERIFY(editor.openFor(9));

    // The editor is opened on oldString, so every row also shows that the old codes are gone
    // before the first click.
    actAll(editor, actions);

    QCOMPARE(codesOf(rig.tables.KeyTable[9]), codes);
    // NextSlot stays one past the last stored code: the worked example's four codes leave it at 5,
    // and an emptied string leaves it at 1.
    QCOMPARE(editor.NextSlot(), int(codes.size()) + 1);
    QCOMPARE(editor.tokenText(), text);
    QCOMPARE(editor.rtb1()->toPlainText(), text);
    // SavedTexts(0) is the text before any step, so BACK to an empty string restores an empty
    // text.
    QCOMPARE(editor.SavedTexts(0), QString());
    // SavedTexts hold each step before its display forms.
    if (!codes.isEmpty()) {
        // The text goes through Latin-1 because applyDisplayForms takes a std::string. Applying it
        // to the last step's saved text must give exactly the shown text.
        const QByteArray saved = editor.SavedTexts(int(codes.size())).toLatin1();
        QCOMPARE(QString::fromLatin1(applyDisplayForms(saved.toStdString())), text);
    }
    QCOMPARE(latchedModifiers(editor), latched);
    QCOMPARE(disabledModifiers(editor), disabled);
    // No dialog of any kind: none of these sequences is refused.
    QCOMPARE(rig.dialogs.calls.size(), 0);
    // An empty trace means nothing was sent to the keyboard before OK or Set.
    QVERIFY(rig.trace.lines.empty());
    // Nothing is kept before OK or Set.
    QVERIFY(!editor.Stored());
    // KeyNo is still the old one, another sign that only Codes has changed so far.
    QCOMPARE(rig.tables.KeyTable[9].KeyNo, oldString().KeyNo);
}

// The worked example: four codes, sixteen characters, coloured red, blue,
// red and black with black blanks.
void TestKeyBoardString::workedExampleColours()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    // The result of openFor is not checked here; key 1 opens in controlsSitWhereTheLayoutPutsThem.
    editor.openFor(1);
    actAll(editor, {"shiftL", "k43", "shiftL", "k60"});
    QCOMPARE(editor.rtb1()->toPlainText(), QStringLiteral("ShiftL{ <A> } b "));
    // One letter per character of "ShiftL{ <A> } b ": sixteen letters, with the blanks between
    // tokens in black.
    QCOMPARE(coloursOf(*editor.rtb1()), QStringLiteral("RRRRRRRKBBBKRKKK"));
    // The saved texts show each step's raw form; the shown text is what applyDisplayForms makes of
    // the last one.
    QCOMPARE(editor.SavedTexts(1), QStringLiteral("Shift(L) "));
    QCOMPARE(editor.SavedTexts(2), QStringLiteral("ShiftL{ <A> "));
    QCOMPARE(editor.SavedTexts(3), QStringLiteral("ShiftL{ <A> shift break "));
    QCOMPARE(editor.SavedTexts(4), QStringLiteral("ShiftL{ <A> } b "));
    // Label1 keeps the token of the last key clicked, here "b" for key 60.
    QCOMPARE(editor.Label1()->text(), QStringLiteral("b"));
}

void TestKeyBoardString::refusedStepsAddNothingAndSayWhy_data()
{
    QTest::addColumn<QStringList>("before"); // after 16 codes when full
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("emptyName"); // a code index whose name is made empty, or -1
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("latched");
    QTest::addColumn<QStringList>("disabled");

    // "full" fills all sixteen slots with key 43 first, so any further code is the seventeenth.
    QTest::newRow("17th key") << QStringList() << true << -1 << QStringList {"k44"}
                              << QStringList {"Over 16 keys"} << QStringList() << QStringList();
    // The latch and its opposite's state stand although the code is refused;
    // the release is refused the same way and clears the flag.
    QTest::newRow("17th code a modifier latch")
        << QStringList() << true << -1 << QStringList {"shiftL"} << QStringList {"Over 16 keys"}
        << QStringList {"shiftL"} << QStringList {"shiftR"};
    // Both the latch and its release hit the full string, so two messages come back, and the flag
    // ends cleared.
    QTest::newRow("17th code a modifier latch, then its release")
        << QStringList() << true << -1 << QStringList {"AltR", "AltR"}
        << QStringList {"Over 16 keys", "Over 16 keys"} << QStringList() << QStringList();
    // The name of code 44 is emptied, so clicking key 44 is refused after one good code.
    QTest::newRow("a key with an empty name")
        << QStringList {"k43"} << false << 44 << QStringList {"k44"} << QStringList {"error input"}
        << QStringList() << QStringList();
    QTest::newRow("an empty name under Shift")
        << QStringList {"shiftL"} << false << 44 << QStringList {"k44"}
        << QStringList {"error input"} << QStringList {"shiftL"} << QStringList {"shiftR"};
    // Key 104 stores code 113 ("Pause stores its own code" above), so emptying name 113 refuses
    // key 104, although key 104's own index is untouched.
    QTest::newRow("a remapped key with an empty name")
        << QStringList() << false << 113 << QStringList {"k104"} << QStringList {"error input"}
        << QStringList() << QStringList();
    // The second CtrlL would store 107, as the row "CtrlL and CtrlR release alike" shows, so
    // emptying that name refuses the release.
    QTest::newRow("a break name missing from the table")
        << QStringList {"CtrlL"} << false << 107 << QStringList {"CtrlL"}
        << QStringList {"error input"} << QStringList() << QStringList();
    // Nothing is pending on a freshly opened editor, so the append step alone has no token to add.
    QTest::newRow("the append step with no pending token")
        << QStringList() << false << -1 << QStringList {"plus"} << QStringList {"error input"}
        << QStringList() << QStringList();
    // With both conditions present, only the full-string message appears, so that check comes
    // first.
    QTest::newRow("Over 16 keys wins over error input")
        << QStringList() << true << 44 << QStringList {"k44"} << QStringList {"Over 16 keys"}
        << QStringList() << QStringList();
}

// A refused code changes neither the codes nor the text: the message box
// says why (OK only, no icon, the program's title) and the caret still goes
// to the end.
void TestKeyBoardString::refusedStepsAddNothingAndSayWhy()
{
    QFETCH(QStringList, before);
    QFETCH(bool, full);
    QFETCH(int, emptyName);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, latched);
    QFETCH(QStringList, disabled);
    Rig rig(shipped());
    // The name is cleared in the rig's copy of the tables before the editor is built on them.
    if (emptyName >= 0)
        rig.tables.MakeCodeTable[std::size_t(emptyName)].clear();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(20);
    // Sixteen clicks of key 43 fill slots 1..16, so the row's actions start from a full string.
    if (full) {
        for (int k = 0; k < StringSlots; ++k)
            act(editor, QStringLiteral("k43"));
    }
    actAll(editor, before);
    // Snapshots are taken after the preparatory steps, so only the refused actions are judged.
    const KeyDef stored = rig.tables.KeyTable[20];
    const QString text = editor.tokenText();
    const int nextSlot = editor.NextSlot();
    // Guards the setup itself: a full string leaves NextSlot at 17, otherwise it is one past the
    // preparatory steps.
    QCOMPARE(nextSlot, full ? 17 : int(before.size()) + 1);
    QCOMPARE(rig.dialogs.calls.size(), 0);

    actAll(editor, actions);

    // One message per refused action, in order, and no other dialog.
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Message), messages);
    QCOMPARE(rig.dialogs.calls.size(), messages.size());
    for (const DialogCall &call : rig.dialogs.calls)
        QCOMPARE(call.title, QStringLiteral("VEXTREL  VER1.2"));
    // The whole entry is compared, so a refused step may not touch any field.
    QCOMPARE(rig.tables.KeyTable[20], stored);
    QCOMPARE(editor.NextSlot(), nextSlot);
    QCOMPARE(editor.tokenText(), text);
    QCOMPARE(editor.rtb1()->toPlainText(), text);
    // The caret is moved to the end even though the text did not grow.
    QCOMPARE(editor.rtb1()->selStart(), text.size());
    QCOMPARE(latchedModifiers(editor), latched);
    QCOMPARE(disabledModifiers(editor), disabled);
}

// A Released notification for a button whose flag is already clear (BACK
// released it quietly) adds nothing and says nothing.
void TestKeyBoardString::releaseWithItsFlagClearDoesNothing()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(3);
    // BACK takes out the CtrlR latch code and clears its flag without a release being stored.
    actAll(editor, {"k43", "CtrlR", "back"});
    QVERIFY(!editor.keyboard()->CtrlRLatched());
    // The Released signal is emitted directly, as the button would emit it, without a click that
    // might also toggle its check state.
    emit editor.keyboard()->modifierButton(Modifier::CtrlR)->Released();
    QCOMPARE(codesOf(rig.tables.KeyTable[3]), QList<int> {43});
    QCOMPARE(editor.tokenText(), QStringLiteral("a "));
    QCOMPARE(rig.dialogs.calls.size(), 0);
    // CtrlL is enabled again, so undoing the latch also undid the disabling of its opposite.
    QVERIFY(editor.keyboard()->modifierButton(Modifier::CtrlL)->isEnabled());
}

// Each appended code puts the caret after the last token; BACK leaves it
// where it was, within the shorter text.
void TestKeyBoardString::caretAfterAppendAndBack()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(3);
    rtbSyntax *rtb1 = editor.rtb1();
    actAll(editor, {"k2", "k3", "k4"});
    QCOMPARE(rtb1->toPlainText(), QStringLiteral("F1 F2 F3 "));
    // "F1 F2 F3 " is nine characters, so after appending, the caret sits at 9 with no selection.
    QCOMPARE(rtb1->selStart(), 9);
    QCOMPARE(rtb1->selLength(), 0);

    // A selection is set by hand to show that BACK does not move it while it still fits.
    rtb1->setSelection(1, 2);
    act(editor, QStringLiteral("back"));
    QCOMPARE(rtb1->toPlainText(), QStringLiteral("F1 F2 "));
    QCOMPARE(rtb1->selStart(), 1);
    QCOMPARE(rtb1->selLength(), 2);

    // Caret 6 is past the end of "F1 " once BACK removes F2, so it is pulled back to the new end,
    // 3.
    rtb1->setSelection(6, 0);
    act(editor, QStringLiteral("back"));
    QCOMPARE(rtb1->selStart(), 3);
    QCOMPARE(rtb1->selLength(), 0);
}

// Typing into the token box would change what it shows and never the table,
// so it takes no typing; focus, selection and copying still work.
void TestKeyBoardString::tokenBoxIsReadOnly()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(3);
    actAll(editor, {"k43", "k44"});
    rtbSyntax *rtb1 = editor.rtb1();
    QVERIFY(rtb1->isReadOnly());
    // Strong focus lets the box be reached by click or Tab, so it can still be selected and
    // copied.
    QCOMPARE(rtb1->focusPolicy(), Qt::StrongFocus);
    // Key events reach the focus widget only in the active window, so the test waits for
    // activation before typing.
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    rtb1->setFocus();
    QVERIFY(rtb1->hasFocus());

    // Typed letters, Backspace, Delete and Tab must all leave both the box and the table
    // unchanged.
    QTest::keyClicks(rtb1, QStringLiteral("xyz"));
    QTest::keyClick(rtb1, Qt::Key_Backspace);
    QTest::keyClick(rtb1, Qt::Key_Delete);
    QTest::keyClick(rtb1, Qt::Key_Tab);
    QCOMPARE(rtb1->toPlainText(), QStringLiteral("a s "));
    QCOMPARE(codesOf(rig.tables.KeyTable[3]), (QList<int> {43, 44}));

    // Two Shift+Left steps from position 4 select the last token, "s ", showing that keyboard
    // selection still works.
    rtb1->setSelection(4, 0);
    QTest::keyClick(rtb1, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(rtb1, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(rtb1->textCursor().selectedText(), QStringLiteral("s "));
}

namespace {

// A pointer event on the middle of widget at time (ms), as the platform
// delivers it (through the application's event filters).
void pointerAt(QWidget *widget, QEvent::Type type, quint64 time)
{
    // The centre is used so that a click lands on the widget itself, not on its edge.
    const QPointF centre = QRectF(widget->rect()).center();
    // A release reports no buttons still held; a press or double click reports the left button
    // held.
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, centre, widget->mapToGlobal(centre), Qt::LeftButton, held,
                      Qt::NoModifier);
    // The timestamp is set by hand so the editor's timing check sees the test's clock, not the
    // real one.
    event.setTimestamp(time);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void TestKeyBoardString::theOpeningDoubleClicksSecondClickIsDropped_data()
{
    QTest::addColumn<int>("after"); // ms from the press that opened the editor
    QTest::addColumn<bool>("doubleClickEvent"); // the platform also sends MouseButtonDblClick
    QTest::addColumn<bool>("dropped");
    // The interval is the platform's own setting, so the rows stay right wherever the test runs.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QTest::newRow("second click of a double click") << interval / 2 << true << true;
    // A press only 1 ms after the opening press is dropped even without a double-click event.
    QTest::newRow("quick press without a double-click event") << 1 << false << true;
    // A press exactly one interval later counts, so the window is shorter than the interval
    // itself.
    QTest::newRow("a press after the double-click interval") << interval << false << false;
    // A double click of its own, well after the opening one, is a normal click.
    QTest::newRow("a later double click of its own") << interval + 500 << true << false;
}

// A double click on the popup item opens the editor under the pointer; its
// second click must not land on a key (a "," added to the string).
void TestKeyBoardString::theOpeningDoubleClicksSecondClickIsDropped()
{
    QFETCH(int, after);
    QFETCH(bool, doubleClickEvent);
    QFETCH(bool, dropped);
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QWidget popupItem;
    // The static clock moves on by 100000 ms per row, so no row's opening press falls within the
    // previous row's double-click window.
    static quint64 clock = 1000000;
    clock += 100000;
    const quint64 opened = clock;
    // A plain widget takes the opening press and release before the editor opens, as the popup
    // item would.
    pointerAt(&popupItem, QEvent::MouseButtonPress, opened);
    pointerAt(&popupItem, QEvent::MouseButtonRelease, opened + 20);
    QVERIFY(editor.openFor(9));

    QWidget *key = editor.keyboard()->Command1(43);
    const quint64 second = opened + quint64(after);
    pointerAt(key, QEvent::MouseButtonPress, second);
    if (doubleClickEvent)
        pointerAt(key, QEvent::MouseButtonDblClick, second);
    pointerAt(key, QEvent::MouseButtonRelease, second + 10);
    // NextSlot stays at 1 when the click was dropped and moves to 2 when it counted.
    QCOMPARE(editor.NextSlot(), dropped ? 1 : 2);

    // Only that one click: the next one counts, whatever its time.
    pointerAt(key, QEvent::MouseButtonPress, second + 30);
    pointerAt(key, QEvent::MouseButtonRelease, second + 40);
    QCOMPARE(editor.NextSlot(), dropped ? 2 : 3);
    // Either way, slot 1 holds key 43's code, so the dropped click left no code behind.
    QCOMPARE(rig.tables.KeyTable[9].Codes[1], std::int16_t(43));
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

void TestKeyBoardString::everyWayOfClosingKeepsOrRestoresTheCodes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stores");
    QTest::addColumn<int>("result");
    // The paths, and whether each stores, come from closingPaths, so every way out is tested in
    // the same way.
    for (const ClosingPath &p : closingPaths())
        QTest::newRow(p.name) << p.name << p.stores << p.result;
}

// Every way out tells the host once that the editor closed. OK and Set keep
// the new string; every other way puts the old codes back, exactly, and
// changes nothing else of the entry. The latches are cleared either way.
void TestKeyBoardString::everyWayOfClosingKeepsOrRestoresTheCodes()
{
    QFETCH(QString, path);
    QFETCH(bool, stores);
    QFETCH(int, result);
    Rig rig(shipped());
    rig.tables.KeyTable[9] = oldString();
    // A copy of all the tables, so a restore can be compared with the state before opening.
    const KeyTables before = rig.tables;
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QStringList events;
    connect(&editor, &KeyBoardString::definitionStored, this,
            [&](int position) { events << QStringLiteral("stored %1").arg(position); });
    connect(&editor, &KeyBoardString::closed, this, [&](bool stored) {
        // The codes are counted at the moment closed is emitted, so the restore must already have
        // happened by then.
        events << QStringLiteral("closed %1 with %2 codes")
                      .arg(stored)
                      .arg(codesOf(rig.tables.KeyTable[9]).size());
    });
    editor.openFor(9);
    actAll(editor, {"shiftL", "k43"});

    // Latched Shift and key 43 are added first, so there is something to keep or to undo.
    QVERIFY(closeBy(editor, path, Commands));

    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), result);
    QVERIFY(latchedModifiers(editor).isEmpty());
    if (stores) {
        // The host hears of the change before it redraws.
        QCOMPARE(events, (QStringList {"stored 9", "closed 1 with 2 codes"}));
        // fill(-1) also clears slot 0, so the next lines set slots 1 and 2 and put back slot 0
        // from oldString.
        KeyDef expected = oldString();
        expected.Codes.fill(-1);
        expected.Codes[1] = 55;
        expected.Codes[2] = 43;
        expected.Codes[0] = oldString().Codes[0];
        expected.KeyNo = 9;
        QCOMPARE(rig.tables.KeyTable[9], expected);
        QVERIFY(editor.Stored());
    } else {
        QCOMPARE(events, QStringList {"closed 0 with 16 codes"});
        // Only the key table is compared, because only it may have been changed by the editor.
        QVERIFY(rig.tables.KeyTable == before.KeyTable);
        QVERIFY(!editor.Stored());
    }
    // OK and Set say once that the string leaves Shift held; nothing else.
    QCOMPARE(rig.dialogs.calls.size(), stores ? 1 : 0);
    QCOMPARE(rig.dialogs.count(DialogCall::Warning), stores ? 1 : 0);
    // Closing a closed editor says nothing more and puts nothing back.
    rig.tables.KeyTable[9].Codes[1] = 70;
    editor.close();
    QCOMPARE(events.size(), stores ? 2 : 1);
    QCOMPARE(rig.tables.KeyTable[9].Codes[1], std::int16_t(70));
}

// OK at once: a string key without codes, captioned "String" by the host;
// only string keys are touched.
void TestKeyBoardString::okAtOnceMakesAnEmptyStringKey()
{
    Rig rig(shipped());
    Form7 &window = rig.window();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    // The grid is redrawn when the editor closes, as the main window would do.
    connect(&editor, &KeyBoardString::closed, &window,
            [&] { editor.redrawGrid(window.keyGrid()); });
    // Entry 5 starts as a non-string key with a stray code in slot 3, which opening must take out.
    rig.tables.KeyTable[5] = {};
    rig.tables.KeyTable[5].CodeIndex = 43;
    rig.tables.KeyTable[5].Codes[3] = 44;
    rig.tables.KeyTable[12].IsString = true;
    // Key 13's table entry changes but is not a string, so its caption must stay as first drawn.
    rig.tables.KeyTable[13].CodeIndex = 44; // not drawn yet
    // A tooltip set by hand on key 7 shows that the redraw does not reset the tooltips of other
    // keys.
    window.Command2(7)->setToolTip(QStringLiteral("seven"));
    const QString thirteen = window.Command2(13)->text();
    const QString lockBefore = window.Cmd3(1)->text();

    QVERIFY(editor.openFor(5));
    QTest::mouseClick(command(editor, "Command4"), Qt::LeftButton);

    const KeyDef &def = rig.tables.KeyTable[5];
    QVERIFY(def.IsString);
    QCOMPARE(def.KeyNo, std::int16_t(5));
    QCOMPARE(def.CodeIndex, std::int16_t(43));
    // OK at once stores no codes at all: every slot stays -1.
    for (int s = 1; s <= StringSlots; ++s)
        QCOMPARE(def.Codes[std::size_t(s)], std::int16_t(-1));
    QCOMPARE(window.Command2(5)->text(), QStringLiteral("String"));
    // Key 12 was already a string key in the table, so the redraw gives it the same caption.
    QCOMPARE(window.Command2(12)->text(), QStringLiteral("String"));
    QCOMPARE(window.Command2(13)->text(), thirteen);
    QCOMPARE(window.Command2(7)->toolTip(), QStringLiteral("seven"));
    QCOMPARE(window.Cmd3(1)->text(), lockBefore);
    QVERIFY(rig.trace.lines.empty());
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

// The table must not be left holding a half-built string because the editor
// went away without closing.
void TestKeyBoardString::destroyedWhileOpenPutsTheOldCodesBack()
{
    Rig rig(shipped());
    rig.tables.KeyTable[9] = oldString();
    {
        // The editor lives only in this block, so its destructor runs while it is still open with
        // two new codes.
        KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
        editor.openFor(9);
        actAll(editor, {"k43", "k44"});
    }
    QCOMPARE(rig.tables.KeyTable[9], oldString());
}

void TestKeyBoardString::positionsOutsideTheKeysAreRefused()
{
    Rig rig(shipped());
    const KeyTables before = rig.tables;
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    // Key 78 opens in setProgramsTheString, so valid positions reach at least 78, and 79 and above
    // are refused, as are 0 and negatives.
    for (int position : {0, -1, 79, 80, 32767}) {
        QVERIFY(!editor.openFor(position));
        QVERIFY(!editor.setSetKey(position));
        QVERIFY(!editor.isVisible());
        // A refused position leaves SetKey at 0, meaning there is no position.
        QCOMPARE(editor.SetKey(), 0);
    }

    // Shown by other means without a position, it offers nothing to store
    // into and stores nothing.
    editor.show();
    QVERIFY(!editor.keyboard()->isEnabled());
    QVERIFY(!command(editor, "Command4")->isEnabled());
    QVERIFY(!command(editor, "Command2")->isEnabled());
    QVERIFY(command(editor, "Command5")->isEnabled());
    // okClicked is called directly, past the disabled button; it reports one error, closes, and
    // stores nothing.
    editor.okClicked();
    QVERIFY(!editor.isVisible());
    QCOMPARE(rig.dialogs.count(DialogCall::Error), 1);
    QVERIFY(rig.tables.KeyTable == before.KeyTable);
    QVERIFY(rig.trace.lines.empty());

    // An open editor keeps its position.
    QVERIFY(editor.openFor(2));
    QVERIFY(!editor.setSetKey(3));
    QVERIFY(!editor.openFor(3));
    QVERIFY(editor.openFor(2));
    QCOMPARE(editor.SetKey(), 2);
}

void TestKeyBoardString::everyOpeningStartsAfresh()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(4);
    actAll(editor, {"shiftL", "k43", "CtrlR", "AltL"});
    // OK stores key 4 with CtrlR and AltL still latched, so the next opening must clear them.
    editor.okClicked();

    rig.tables.KeyTable[6] = oldString();
    QVERIFY(editor.openFor(6));
    QCOMPARE(editor.NextSlot(), 1);
    QVERIFY(editor.tokenText().isEmpty());
    QVERIFY(editor.rtb1()->toPlainText().isEmpty());
    QVERIFY(!editor.Stored());
    QVERIFY(latchedModifiers(editor).isEmpty());
    QVERIFY(disabledModifiers(editor).isEmpty());
    // Key 0 stays disabled after the reset that clears the latches.
    QVERIFY(!editor.keyboard()->Command1(0)->isEnabled());
    act(editor, QStringLiteral("k44"));
    QCOMPARE(editor.tokenText(), QStringLiteral("s "));
    // cancel() returns true once the editor is open; key 6 then gets oldString back, while key 4
    // keeps what OK stored.
    QVERIFY(editor.cancel());
    QCOMPARE(rig.tables.KeyTable[6], oldString());
    QCOMPARE(codesOf(rig.tables.KeyTable[4]), (QList<int> {55, 43, 87, 69}));
}

void TestKeyBoardString::offDuringAWholeRun()
{
    Rig rig(shipped());
    rig.tables.KeyTable[2] = oldString();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(2);
    actAll(editor, {"shiftL", "k43"});

    // The scope is held in an optional so it can end in the middle of the test with reset().
    std::optional<ProgramAllScope> run(std::in_place, rig.tables);
    // The test calls runStateChanged after starting and after ending the run, so the editor
    // refreshes its controls at those two points.
    editor.runStateChanged();
    QVERIFY(editor.runInProgress());
    QVERIFY(!editor.keyboard()->isEnabled());
    for (const char *name : {"Command200", "Command3", "Command4", "Command2"})
        QVERIFY2(!command(editor, name)->isEnabled(), name);
    QVERIFY(command(editor, "Command5")->isEnabled());
    // The handlers are called directly, past their disabled buttons, and must refuse on their own:
    // the editor stays open and the codes unchanged.
    editor.backClicked();
    editor.clsClicked();
    editor.okClicked();
    editor.setClicked();
    QVERIFY(editor.isVisible());
    QCOMPARE(codesOf(rig.tables.KeyTable[2]), (QList<int> {55, 43}));
    QVERIFY(rig.trace.lines.empty());

    run.reset();
    editor.runStateChanged();
    QVERIFY(editor.keyboard()->isEnabled());
    // After the run, the keyboard comes back with key 0 still off and Shift(L) still latched.
    QVERIFY(!editor.keyboard()->Command1(0)->isEnabled());
    QVERIFY(editor.keyboard()->ShiftLLatched());
    QVERIFY(editor.cancel());
    QCOMPARE(rig.tables.KeyTable[2], oldString());
}

void TestKeyBoardString::setProgramsTheString_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codes"); // what the keyboard then holds for the key
    QTest::newRow("worked example at key 1")
        << 1 << QStringList {"shiftL", "k43", "shiftL", "k60"}
        << QByteArray::fromHex("EA18E90001EA01E8121C993200F4") << QByteArray::fromHex("121C9932");
    QTest::newRow("Pause and Print Screen at key 78")
        << 78 << QStringList {"k104", "k103"} << QByteArray::fromHex("EA7DE9004EEA4EE89E9D00F4")
        << QByteArray::fromHex("9E9D");
    // BACK takes key 43 out again, so only Alt(R)'s make and break are sent.
    QTest::newRow("taken back, then Alt(R)")
        << 27 << QStringList {"k43", "back", "AltR", "AltR"}
        << QByteArray::fromHex("EA1AE9001BEA1BE8A0A100F4") << QByteArray::fromHex("A0A1");
    // An empty string still sends a sequence; the keyboard then holds no codes for the key.
    QTest::newRow("empty string") << 2 << QStringList()
                                  << QByteArray::fromHex("EA20E90002EA02E800F4") << QByteArray();
}

// Set keeps the string and sends it at once, with the controls off while it
// waits between bytes; the editor shows nothing of its own afterwards.
void TestKeyBoardString::setProgramsTheString()
{
    QFETCH(int, position);
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codes);
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyBoardString::closed);
    bool lockedWhileSending = true;
    // Called at each wait between bytes. The flag is ANDed, so a single wait with a control
    // enabled, or with the editor hidden, fails the test.
    rig.onWait = [&](int) {
        lockedWhileSending = lockedWhileSending && editor.sending() && editor.isVisible()
            && !editor.keyboard()->isEnabled() && !command(editor, "Command2")->isEnabled()
            && !command(editor, "Command5")->isEnabled();
    };
    editor.openFor(position);
    actAll(editor, actions);
    QTest::mouseClick(command(editor, "Command2"), Qt::LeftButton);

    QCOMPARE(rig.trace.dataBytes(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Without at least one wait, lockedWhileSending would pass without checking anything.
    QVERIFY(!rig.waits.empty());
    QVERIFY(lockedWhileSending);
    QCOMPARE(rig.keyboard.strings().at(std::uint8_t(position)),
             std::vector<std::uint8_t>(codes.begin(), codes.end()));
    // The key's entry, found through the position's matrix byte, must be marked as a string on the
    // keyboard.
    QVERIFY(
        rig.keyboard.keys().at(std::uint8_t(entryByte(rig.tables.MatrixTable[position]))).isString);
    QCOMPARE(rig.keyboard.maskRegister() & 0x02, 0);
    // No protocol errors on the emulated keyboard, so the bytes were accepted as sent.
    QVERIFY(rig.keyboard.protocolErrors().empty());
    const KeyDef &def = rig.tables.KeyTable[std::size_t(position)];
    QVERIFY(def.IsString);
    QCOMPARE(def.KeyNo, std::int16_t(position));
    QCOMPARE(rig.dialogs.calls.size(), 0);
    QVERIFY(!editor.isVisible());
    QVERIFY(!editor.sending());
    // Closed exactly once, with stored true.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
}

void TestKeyBoardString::setFailureKeepsTheString_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // part of the message
    QTest::newRow("port access refused") << "refused"
                                         << "ports are not open to this user";
    QTest::newRow("another command under way") << "busy"
                                               << "another keyboard command";
    // An empty reason is contained in any text, so for a stop only "stored" and "not programmed"
    // are checked.
    QTest::newRow("a stop request") << "stop"
                                    << "";
}

// A Set that sends nothing keeps the string, says why and never claims
// success.
void TestKeyBoardString::setFailureKeepsTheString()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    Rig rig(shipped());
    // The cancellation is attached to the link before the editor is built; the stop case requests
    // it.
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyBoardString::closed);
    editor.openFor(4);
    actAll(editor, {"CtrlL", "k43"});

    if (cause == QLatin1String("refused")) {
        rig.keyboard.setAccessDenied(true, "ports are not open to this user");
        editor.setClicked();
    } else if (cause == QLatin1String("busy")) {
        // Set is clicked during the first wait of another command, which is still holding the
        // link.
        rig.onWait = [&](int) {
            if (rig.waits.size() == 1)
                editor.setClicked();
        };
        // The other command, started first, must still finish normally.
        QVERIFY(rig.link.sendKeyDelay(5));
    } else {
        cancel.request();
        editor.setClicked();
    }

    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    // The string leaves Ctrl held: said first, then the failure.
    QCOMPARE(rig.dialogs.calls.size(), 2);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Warning);
    QCOMPARE(rig.dialogs.calls[1].kind, DialogCall::Error);
    QVERIFY2(errors[0].contains(reason), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QLatin1String("stored")), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QLatin1String("not programmed")), qPrintable(errors[0]));
    // Nothing was programmed for key 4 on the keyboard, yet the table keeps the string.
    QVERIFY(rig.keyboard.strings().count(4) == 0);
    const KeyDef &def = rig.tables.KeyTable[4];
    QCOMPARE(codesOf(def), (QList<int> {68, 43}));
    QVERIFY(def.IsString);
    QCOMPARE(def.KeyNo, std::int16_t(4));
    QVERIFY(!editor.isVisible());
    // Closed once with stored true, because the table holds the string even though sending failed.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
}

// Set waits between the bytes while events go on: nothing the user can reach
// adds, removes, stores, sends or closes until the command has returned.
void TestKeyBoardString::nothingClosesOrStartsDuringSet()
{
    Rig rig(shipped());
    rig.tables.KeyTable[2] = oldString();
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyBoardString::closed);
    QSignalSpy stored(&editor, &KeyBoardString::definitionStored);
    editor.openFor(2);
    actAll(editor, {"shiftL", "k43"});

    InterruptedSet during;
    // At the third wait, every button is tried and BACK and CLS are called directly. interruptSet
    // records whether any of it took effect.
    rig.onWait = [&](int) {
        if (rig.waits.size() != 3)
            return;
        during = interruptSet(editor,
                              {"Command5", "Command200", "Command3", "Command4", "Command2"}, [&] {
                                  editor.backClicked();
                                  editor.clsClicked();
                              });
    };
    editor.setClicked();

    QVERIFY(!during.closeAccepted);
    QVERIFY(!during.cancelAccepted);
    QVERIFY(!during.newPositionTaken);
    QVERIFY(during.visibleAfterwards);
    QVERIFY(!during.anythingEnabled);
    // One sequence, with the string as it stood when Set was clicked, and the
    // table holding the same.
    QCOMPARE(rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x20, 0xE9, 0x00, 0x02, 0xEA, 0x02, 0xE8, 0x12, 0x1C,
                                         0x00, 0xF4}));
    // The table keeps the string as it was when Set was clicked; the BACK and CLS attempts changed
    // nothing.
    QCOMPARE(codesOf(rig.tables.KeyTable[2]), (QList<int> {55, 43}));
    QVERIFY(rig.tables.KeyTable[2].IsString);
    // definitionStored is emitted once, for the single Set.
    QCOMPARE(stored.size(), 1);
    QVERIFY(!editor.isVisible());
    QCOMPARE(closed.size(), 1);
    QVERIFY(latchedModifiers(editor).isEmpty());
    // Only the warning that the string leaves Shift held, before the bytes.
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Warning);
}

void TestKeyBoardString::destroyedDuringSet()
{
    Rig rig(shipped());
    rig.tables.KeyTable[2] = oldString();
    // Made on the heap so that destroyInsideSet can destroy it in the middle of Set; the pointer
    // is not used afterwards.
    auto *editor = new KeyBoardString(rig.tables, rig.link, rig.dialogs);
    editor->openFor(2);
    actAll(*editor, {"k43", "k44"});
    QVERIFY(destroyInsideSet(rig, 2, editor, Commands));
    // Twelve bytes, the length of the two-code sequence checked in nothingClosesOrStartsDuringSet:
    // the sequence ran to its end despite the destruction.
    QCOMPARE(rig.trace.dataBytes().size(), std::size_t(12));
    // The link is free again, so a later command is not blocked.
    QVERIFY(!rig.link.busy());
    // The table holds what the keyboard received.
    QCOMPARE(codesOf(rig.tables.KeyTable[2]), (QList<int> {43, 44}));
    QVERIFY(rig.tables.KeyTable[2].IsString);
    QCOMPARE(rig.tables.KeyTable[2].KeyNo, std::int16_t(2));
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

// The application's event loop ends in the middle of Set: the command
// returns with its sequence complete, and the editor closes.
void TestKeyBoardString::applicationEndsDuringSet()
{
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyBoardString::closed);
    editor.openFor(8);
    actAll(editor, {"k44", "k45"});
    // Set is clicked inside the helper, which ends the event loop while Set waits. The value it
    // returns must be 0.
    QCOMPARE(quitInsideWait(rig, 2, &editor, [&] { command(editor, "Command2")->click(); }), 0);
    QCOMPARE(rig.trace.dataBytes().size(), std::size_t(12));
    QCOMPARE(codesOf(rig.tables.KeyTable[8]), (QList<int> {44, 45}));
    QVERIFY(rig.tables.KeyTable[8].IsString);
    QVERIFY(!editor.isVisible());
    QCOMPARE(closed.size(), 1);
    // Closed once with stored true, as after a normal Set.
    QCOMPARE(closed[0][0].toBool(), true);
    QVERIFY(!rig.link.busy());
}

void TestKeyBoardString::theCountFollowsEveryEdit_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("counts"); // after each action

    QTest::newRow("keys") << QStringList {"k43", "k44", "k45"}
                          << QStringList {"1/16", "2/16", "3/16"};
    QTest::newRow("a modifier's make and break count")
        << QStringList {"shiftL", "k43", "shiftL"} << QStringList {"1/16", "2/16", "3/16"};
    // The third BACK finds no code and leaves the count at 0.
    QTest::newRow("BACK takes one, never below none")
        << QStringList {"k43", "CtrlL", "back", "back", "back"}
        << QStringList {"1/16", "2/16", "1/16", "0/16", "0/16"};
    QTest::newRow("CLS takes all") << QStringList {"k43", "AltR", "k44", "cls", "k45"}
                                   << QStringList {"1/16", "2/16", "3/16", "0/16", "1/16"};
    // Seventeen clicks of key 30: the count stops at 16/16, and the final BACK takes it to 15/16.
    QStringList seventeen;
    QStringList counts;
    for (int k = 1; k <= 17; ++k) {
        seventeen << QStringLiteral("k30");
        counts << QStringLiteral("%1/16").arg(std::min(k, 16));
    }
    seventeen << QStringLiteral("back");
    counts << QStringLiteral("15/16");
    QTest::newRow("a seventeenth is refused") << seventeen << counts;
}

// The count of codes used, beside rtb1, follows every key, modifier, BACK and
// CLS, and starts at none on every opening.
void TestKeyBoardString::theCountFollowsEveryEdit()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, counts);
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    rig.tables.KeyTable[9] = oldString();
    QVERIFY(editor.openFor(9));
    QLabel *count = editor.codeCount();
    QVERIFY(count);
    QCOMPARE(count->objectName(), QStringLiteral("codeCount"));
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("0/16"));
    // Under rtb1's right end, in the row of the buttons, over none of them.
    QCOMPARE(count->parentWidget(), editor.rtb1()->parentWidget());
    QCOMPARE(count->geometry().right(), editor.rtb1()->geometry().right());
    QVERIFY(count->y() >= editor.rtb1()->geometry().bottom());
    QVERIFY(count->parentWidget()->rect().contains(count->geometry()));
    for (const char *name : {"Command200", "Command3", "Command4", "Command2", "Command5"})
        QVERIFY2(!command(editor, name)->geometry().intersects(count->geometry()), name);

    for (qsizetype k = 0; k < actions.size(); ++k) {
        act(editor, actions[k]);
        QCOMPARE(count->text(), counts[k]);
        // The label always equals NextSlot - 1, the number of codes stored.
        QCOMPARE(count->text(), QStringLiteral("%1/16").arg(editor.NextSlot() - 1));
    }
    // "Over 16 keys" is the only message, for the seventeenth.
    QCOMPARE(rig.dialogs.calls.size(), actions.count(QStringLiteral("k30")) > 16 ? 1 : 0);

    QVERIFY(editor.cancel());
    // The count returns to 0/16 after a cancel and a reopening.
    QVERIFY(editor.openFor(9));
    QCOMPARE(count->text(), QStringLiteral("0/16"));
}

void TestKeyBoardString::aHeldModifierIsWarnedAboutAndStoredAnyway_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("warning"); // empty: none

    // Added to every warning text, after a blank line.
    const QString stored = QStringLiteral("\n\nThe string is stored as it is.");
    const QString ctrl = QStringLiteral(
        "Ctrl(L) in code slot 1 has no ctrl break after it: the keyboard would leave Ctrl held "
        "after playing the string.");
    // Each case is added twice, once for OK and once for Set; the suffix keeps the row names
    // unique.
    for (const char *button : {"Command4", "Command2"}) {
        const QString b = QString::fromLatin1(button);
        const QString on
            = b == QLatin1String("Command4") ? QStringLiteral(" (OK)") : QStringLiteral(" (Set)");
        QTest::newRow(qPrintable(QStringLiteral("plain keys") + on))
            << QStringList {"k43", "k44"} << b << QString();
        QTest::newRow(qPrintable(QStringLiteral("empty string") + on))
            << QStringList() << b << QString();
        QTest::newRow(qPrintable(QStringLiteral("Shift made and broken") + on))
            << QStringList {"shiftL", "k43", "shiftL"} << b << QString();
        QTest::newRow(qPrintable(QStringLiteral("Alt(R) made and broken") + on))
            << QStringList {"AltR", "k43", "AltR", "k44"} << b << QString();
        QTest::newRow(qPrintable(QStringLiteral("Ctrl(L) never broken") + on))
            << QStringList {"CtrlL", "k43"} << b << ctrl + stored;
        // BACK takes the Ctrl break out again, so the make in slot 1 is left unbroken.
        QTest::newRow(qPrintable(QStringLiteral("Ctrl broken, then taken back") + on))
            << QStringList {"CtrlL", "k43", "CtrlL", "back"} << b << ctrl + stored;
        // ShiftR is made and broken in slots 1 and 2; ShiftL, made in slot 4, is never broken.
        QTest::newRow(qPrintable(QStringLiteral("Shift made again after its break") + on))
            << QStringList {"shiftR", "shiftR", "k43", "shiftL"} << b
            << QStringLiteral("Shift(L) in code slot 4 has no shift break after it: the keyboard "
                              "would leave Shift held after playing the string.")
                + stored;
        // With two modifiers left held, one warning lists both, joined by a newline in this order,
        // followed by the stored note.
        QTest::newRow(qPrintable(QStringLiteral("Shift and Alt(R) both held") + on))
            << QStringList {"AltR", "shiftL", "k43"} << b
            << QStringLiteral("Shift(L) in code slot 2 has no shift break after it: the keyboard "
                              "would leave Shift held after playing the string.\n"
                              "alt make (right) in code slot 1 has no alt break (right) after "
                              "it: the keyboard would leave Alt (right) held after playing the "
                              "string.")
                + stored;
    }
}

// OK and Set warn once, in a warning box, when a modifier made in the string
// is never broken after it, and store the string all the same; Set still
// sends it.
void TestKeyBoardString::aHeldModifierIsWarnedAboutAndStoredAnyway()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, button);
    QFETCH(QString, warning);
    Rig rig(shipped());
    KeyBoardString editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy stored(&editor, &KeyBoardString::definitionStored);
    // A position not used elsewhere in this file, opened fresh with no old string.
    const int position = 21;
    QVERIFY(editor.openFor(position));
    actAll(editor, actions);
    // The codes are taken before the click, so any change made by storing would show.
    const QList<int> codes = codesOf(rig.tables.KeyTable[position]);
    // Nothing was sent before the warning was answered.
    bool sentBeforeWarning = false;
    // Records whether anything had been traced when the warning appeared; Set must warn before it
    // sends.
    rig.dialogs.onCall = [&](const DialogCall &call) {
        if (call.kind == DialogCall::Warning)
            sentBeforeWarning = !rig.trace.lines.empty();
    };

    QTest::mouseClick(command(editor, button.toLatin1().constData()), Qt::LeftButton);

    const QList<DialogCall> warnings = rig.dialogs.callsOf(DialogCall::Warning);
    if (warning.isEmpty()) {
        QCOMPARE(warnings.size(), 0);
    } else {
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].text, warning);
        QCOMPARE(warnings[0].title, programTitle());
    }
    // Apart from the warning, no dialog appears.
    QCOMPARE(rig.dialogs.calls.size(), warnings.size());
    QVERIFY(!sentBeforeWarning);
    QCOMPARE(rig.dialogs.unexpected(), 0);
    // Stored whatever the warning said, and the editor closed.
    QCOMPARE(stored.size(), 1);
    const KeyDef &def = rig.tables.KeyTable[position];
    QVERIFY(def.IsString);
    QCOMPARE(codesOf(def), codes);
    QVERIFY(!editor.isVisible());
    // Set sends the string, and the keyboard holds as many codes as the table; OK sends nothing.
    if (button == QLatin1String("Command2")) {
        QVERIFY(!rig.trace.lines.empty());
        QCOMPARE(rig.keyboard.strings().at(std::uint8_t(position)).size(),
                 std::size_t(codes.size()));
    } else {
        QVERIFY(rig.trace.lines.empty());
    }
}

// QTEST_MAIN makes the application and runs every slot. The .moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestKeyBoardString)
#include "tst_keyboardstring.moc"
