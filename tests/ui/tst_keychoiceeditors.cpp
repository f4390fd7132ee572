// The single key editor and the key lock editor: what a sequence of clicks
// chooses and stores, Set on the emulated keyboard, closing, and what the
// host redraws afterwards.
#include "core/programallscope.h"
#include "core/tables.h"
#include "testsupport/editorfixture.h"
#include "testsupport/uifixture.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/screenkey.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// How a modifier button's caption is drawn, inside its two-pixel bevel: dark
// pixels of a black caption, white ones of an engraved (disabled) one.
struct CaptionInk
{
    // Counts pixels whose grey level is under 100; the caption check in the run-state test expects
    // zero of these on an engraved caption and more than zero on a black one.
    int dark = 0;
    int white = 0;
};

// Grabs the button as an image and scans only the pixels at least three in from every edge, so the
// two-pixel bevel and one pixel beside it never count. Pixels with grey levels from 100 to 250
// count as neither dark nor white. For a 20 by 10 button, x runs from 3 to 16 and y from 3 to 6,
// which gives 56 pixels.
CaptionInk captionInk(QWidget *button)
{
    const QImage image = button->grab().toImage();
    CaptionInk ink;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 3; x < image.width() - 3; ++x) {
            const int grey = qGray(image.pixel(x, y));
            ink.dark += grey < 100;
            ink.white += grey > 250;
        }
    }
    return ink;
}

// Chooses which of the two editors a data row drives and, through entry(), which table it reads
// and writes.
enum class Kind { Single, Lock };

// Both editors are built from the same rig parts and handed back through their common base, so one
// test body covers both of them.
std::unique_ptr<KeyChoiceEditor> makeEditor(Kind kind, Rig &rig)
{
    if (kind == Kind::Single)
        return std::make_unique<KeyBoardSingle>(rig.tables, rig.link, rig.dialogs);
    return std::make_unique<KeyBoardLock>(rig.tables, rig.link, rig.dialogs);
}

// Returns a reference, so a test can seed an entry before the editor opens and read what OK or Set
// stored in it afterwards. The position is used as the index just as it is given.
KeyDef &entry(Kind kind, Rig &rig, int position)
{
    auto p = static_cast<std::size_t>(position);
    return kind == Kind::Single ? rig.tables.KeyTable[p] : rig.tables.LockTable[p];
}

// Gives the prefix of the generated row names, for example "single: plain key".
const char *kindName(Kind kind)
{
    return kind == Kind::Single ? "single" : "lock";
}

// The helpers closeBy() and destroyInsideSet() receive these object names and find the editor's
// buttons through them, so their order must stay as the trailing note gives it.
const CommandNames Commands = {"Command3", "Command2", "Command4"}; // OK, Set, Cancel

// "k43" clicks on-screen key 43, a modifier's name ("shiftL") clicks that
// button, latching or releasing it.
void act(KeyChoiceEditor &editor, const QString &action)
{
    // Every click in the tests passes through here, so the action strings share one spelling: "k"
    // followed by the screen-key index, or a modifier's name.
    clickOnKeyboard(editor, action);
}

// Puts the host's side of the confirmation in place, as the program's
// start-up does: the link's text goes to a message box without an icon.
void confirmThroughDialogs(Rig &rig)
{
    // The lambda captures the rig by reference, so the rig must outlive every confirmation the
    // link sends. The text is converted by messageBoxText(), and that makes the line-break rules
    // tested in confirmationLineBreaks apply to what the dialog records.
    rig.link.setConfirmCallback([&rig](const std::string &message) {
        rig.dialogs.message(nullptr, programTitle(), messageBoxText(message));
    });
}

// Each field holds a distinctive value, so any field that OK changes shows up. After OK the
// expected entry takes the new code and attribute, sets IsString to false and sets KeyNo to the
// position, while Codes and Text keep these values.
KeyDef untouchedDefinition()
{
    KeyDef def;
    def.KeyNo = 0;
    def.CodeIndex = 1;
    def.AttrIndex = 5;
    def.IsString = true;
    def.Codes[1] = 43;
    def.Codes[2] = -1;
    def.Text = "kept";
    return def;
}

} // namespace

// Registers Kind with the meta-type system, because QTest data columns can only hold registered
// types.
Q_DECLARE_METATYPE(Kind)

class TestKeyChoiceEditors : public EditorTestCase
{
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void lockKeysShowTheirOwnPointer();

    void clicksAndLatchesChooseCodeAndAttribute_data();
    void clicksAndLatchesChooseCodeAndAttribute();
    void altRightLatchLabel_data();
    void altRightLatchLabel();
    void ampersandLabelShowsOneAmpersand();
    void everyOpeningStartsAfresh_data();
    void everyOpeningStartsAfresh();
    void everyWayOfClosingSaysClosedOnce_data();
    void everyWayOfClosingSaysClosedOnce();
    void positionsOutsideTheTableAreRefused_data();
    void positionsOutsideTheTableAreRefused();
    void lockTakesANewPositionWhileOpen();

    void keyCaptionsAfterTheSingleKeyEditor();
    void lockCaptionsAfterTheLockEditor();

    void confirmationLineBreaks_data();
    void confirmationLineBreaks();
    void setProgramsThePosition_data();
    void setProgramsThePosition();
    void setWithNothingChosenSendsNothing_data();
    void setWithNothingChosenSendsNothing();
    void setWithAccessRefused_data();
    void setWithAccessRefused();
    void setWhileAnotherCommandRuns();
    void nothingClosesOrStartsDuringSet_data();
    void nothingClosesOrStartsDuringSet();
    void destroyedDuringSet_data();
    void destroyedDuringSet();
    void applicationEndsDuringSet();
    void lockIsOffDuringAWholeRun();
};

// Each row gives the expected window and two anchors: the label's top left inside Frame1, and the
// Set button's top left inside the window. For the single editor the Set anchor (3240, 6120) is
// the frame origin (1080, 5400) plus (2160, 720). The lock row writes the same kind of sum out in
// full.
void TestKeyChoiceEditors::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<ExpectedWindow>("window");
    QTest::addColumn<QPoint>("label1At"); // in the frame
    QTest::addColumn<QPoint>("setAt"); // in the window
    QTest::newRow("single") << Kind::Single
                            << ExpectedWindow {"KeyBoardSingle",
                                               "KeyBoardSingle",
                                               {11880, 6990},
                                               Qt::ApplicationModal,
                                               "KeyBoard SingleKey Define",
                                               {2160, 480},
                                               "Setting Key",
                                               {1080, 5400, 6735, 1455}}
                            << QPoint(2160, 240) << QPoint(3240, 6120);
    QTest::newRow("lock")
        << Kind::Lock << ExpectedWindow {"KeyBoardLock", "KeyBoardLock",           {11880, 6945},
                                         Qt::NonModal,   "KeyBoard Lock  Define ", {2160, 360},
                                         "Setting Key",  {1080, 5160, 6735, 1575}}
        << QPoint(2400, 360) << QPoint(1080 + 2400, 5160 + 840);
}

// Opens each editor at position 1 and checks the window, then the placement and style of the label
// and the three command buttons, all measured in twips.
void TestKeyChoiceEditors::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(Kind, kind);
    QFETCH(ExpectedWindow, window);
    QFETCH(QPoint, label1At);
    QFETCH(QPoint, setAt);
    Rig rig(shipped());
    auto editor = makeEditor(kind, rig);
    QVERIFY(editor->openFor(1));
    verifyWindow(*editor, window);
    // Stops after a window mismatch, because the child lookups below would only add failures that
    // come from the first one.
    if (QTest::currentTestFailed())
        return;

    auto *frame1 = editor->findChild<QGroupBox *>("Frame1");
    QLabel *label1 = editor->Label1();
    QCOMPARE(label1->parentWidget(), frame1);
    // The label is 2655 by 375 twips in both editors; only its top left corner differs.
    QCOMPARE(label1->geometry(), twipsRect(label1At.x(), label1At.y(), 2655, 375));
    QCOMPARE(label1->alignment(), Qt::AlignCenter);
    QVERIFY(label1->font().bold());
    QCOMPARE(label1->font().pointSizeF(), 13.5);
    QVERIFY(label1->autoFillBackground());
    QCOMPARE(label1->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(label1->palette().color(QPalette::WindowText), QColor(0, 255, 0));

    // Set, OK and Cancel side by side, 960 twips apart.
    const struct
    {
        const char *name;
        const char *text;
        const char *tip;
    } buttons[] = {{"Command2", "Set", "Set It Immediately"},
                   {"Command3", "OK", "When Program All Will Set It"},
                   {"Command4", "Cancel", "Exit"}};
    // Button k sits 960 twips to the right of Set. For the single editor that puts Set at x 3240,
    // OK at 4200 and Cancel at 5160, and each is 735 wide, which leaves 225 twips between
    // neighbours.
    for (int k = 0; k < 3; ++k) {
        QToolButton *button = command(*editor, buttons[k].name);
        QVERIFY(button);
        QCOMPARE(button->text(), QString::fromLatin1(buttons[k].text));
        QCOMPARE(button->toolTip(), QString::fromLatin1(buttons[k].tip));
        // Mapping the origin to the editor gives window coordinates whichever frame the button
        // sits in, so the expected rectangle can be written from setAt alone.
        QCOMPARE(QRect(button->mapTo(editor.get(), QPoint(0, 0)), button->size()),
                 twipsRect(setAt.x() + 960 * k, setAt.y(), 735, 615));
        QVERIFY(button->isVisible());
    }

    // The keyboard lies under everything else.
    QCOMPARE(editor->childAt(label1->mapTo(editor.get(), label1->rect().center())),
             static_cast<QWidget *>(label1));
}

// The lock editor puts a pointing-hand cursor on the keys of its main block; the single editor
// puts one on none of its keys.
void TestKeyChoiceEditors::lockKeysShowTheirOwnPointer()
{
    Rig rig(shipped());
    KeyBoardLock lock(rig.tables, rig.link, rig.dialogs);
    KeyBoardSingle single(rig.tables, rig.link, rig.dialogs);
    // Indices 1 to 13, 15 to 70, 86, 87 and 99 to 101 make 13 + 56 + 2 + 3 = 74 keys; index 0,
    // index 14 and the other gaps keep the default cursor.
    const auto mainBlock = [](int i) {
        return (i >= 1 && i <= 13) || (i >= 15 && i <= 70) || i == 86 || i == 87
            || (i >= 99 && i <= 101);
    };
    for (int i = 0; i < ScreenKeyCount; ++i) {
        ScreenKey *key = lock.keyboard()->Command1(i);
        // Qt sets WA_SetCursor only when a cursor was set on the widget itself, so this line
        // checks both that the in-block keys have one and that the others do not.
        QCOMPARE(key->testAttribute(Qt::WA_SetCursor), mainBlock(i));
        if (mainBlock(i))
            QCOMPARE(key->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!single.keyboard()->Command1(i)->testAttribute(Qt::WA_SetCursor));
    }
}

// The expected label is read before OK. The code and attribute are the values OK stores, and a
// code of -1 means OK finds nothing chosen.
void TestKeyChoiceEditors::clicksAndLatchesChooseCodeAndAttribute_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("label"); // as shown before OK
    QTest::addColumn<int>("code"); // stored by OK; -1: nothing stored, "No input"
    QTest::addColumn<int>("attr");

    struct Case
    {
        const char *name;
        QStringList actions;
        const char *label;
        int code;
        int attr;
    };
    // A few rows show how a choice is derived. Shift(L) then key 43 shows "A" and stores code 43
    // with attribute 2. Alt(L) then Print Screen stores code 114 rather than the key's own 103. A
    // modifier clicked alone is itself a choice: Ctrl(R) alone stores 87 with attribute 8.
    // Clicking a latched modifier again releases it; that leaves a "break" label and no code.
    const Case cases[] = {
        {"plain key", {"k43"}, "a", 43, 0},
        {"Shift + letter", {"shiftL", "k43"}, "A", 43, 2},
        {"Shift + ;", {"shiftR", "k52"}, ":", 52, 2},
        {"Shift + 7 shows one ampersand", {"shiftL", "k22"}, "&", 22, 2},
        {"Shift + apostrophe shows two quotes", {"shiftL", "k53"}, "\"\"", 53, 2},
        {"Ctrl + letter", {"CtrlR", "k43"}, "a", 43, 1},
        {"Alt(L) + letter", {"AltL", "k43"}, "a", 43, 3},
        {"Alt(R) + letter", {"AltR", "k43"}, "a", 43, 4},
        {"Print Screen", {"k103"}, "Print Screen", 103, 6},
        {"Alt + Print Screen", {"AltL", "k103"}, "Print Screen", 114, 6},
        {"Pause", {"k104"}, "Pause", 104, 7},
        {"Ctrl + Pause", {"CtrlL", "k104"}, "Pause", 104, 6},
        {"Alt(R) + Pause", {"AltR", "k104"}, "Pause", 104, 6},
        {"keypad Enter", {"k88"}, "Enter(pad)", 88, 8},
        {"Shift + keypad / keeps its own state", {"shiftL", "k102"}, "/(pad)", 102, 8},
        {"NULL", {"k0"}, "NULL", 0, 9},
        {"Ctrl(R) alone", {"CtrlR"}, "Ctrl(R)", 87, 8},
        {"Ctrl(L) alone", {"CtrlL"}, "Ctrl(L)", 68, 0},
        {"Shift(L) alone", {"shiftL"}, "Shift(L)", 55, 0},
        {"Shift(L) then Ctrl(L)", {"shiftL", "CtrlL"}, "Ctrl(L)", 68, 10},
        {"Ctrl(L) + Shift(R) + Insert", {"CtrlL", "shiftR", "k89"}, "Insert", 89, 10},
        {"Ctrl + Alt(L) + key", {"CtrlL", "AltL", "k43"}, "a", 43, 11},
        {"Shift + Alt(L) + key", {"shiftR", "AltL", "k16"}, "!", 16, 12},
        {"Shift + Ctrl + Alt(L) + key", {"shiftL", "CtrlL", "AltL", "k43"}, "A", 43, 13},
        {"Ctrl + Alt(R) + key", {"CtrlR", "AltR", "k43"}, "a", 43, 14},
        {"Shift + Alt(R) + key", {"shiftL", "AltR", "k43"}, "A", 43, 15},
        {"Shift + Ctrl + Alt(R) + NULL", {"shiftL", "CtrlR", "AltR", "k0"}, "NULL", 0, 16},
        {"release, then a key", {"shiftL", "shiftL", "k43"}, "a", 43, 0},
        {"Shift released", {"shiftL", "shiftL"}, "shift break", -1, 0},
        {"Ctrl released", {"CtrlR", "CtrlR"}, "ctrl  break", -1, 0},
        {"Alt(L) released", {"AltL", "AltL"}, "alt   break (left)", -1, 0},
        {"Alt(R) released", {"AltR", "AltR"}, "alt   break (right)", -1, 0},
        {"key, then its modifier released", {"shiftL", "k43", "shiftL"}, "shift break", -1, 0},
        {"nothing chosen", {}, "", -1, 0},
    };
    // Each of the 34 cases is added once for each editor, which gives 68 rows named "kind: case".
    for (Kind kind : {Kind::Single, Kind::Lock}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", kindName(kind), c.name)
                << kind << c.actions << QString::fromLatin1(c.label) << c.code << c.attr;
        }
    }
}

void TestKeyChoiceEditors::clicksAndLatchesChooseCodeAndAttribute()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, actions);
    QFETCH(QString, label);
    QFETCH(int, code);
    QFETCH(int, attr);
    Rig rig(shipped());
    const int position = 5;
    // Seeds the target entry with the untouched definition, so the comparison after OK can tell
    // which fields OK wrote.
    entry(kind, rig, position) = untouchedDefinition();
    // A full copy of both tables taken before the editor exists; later comparisons use it to show
    // which entries changed.
    const KeyTables before = rig.tables;
    auto editor = makeEditor(kind, rig);
    // The spies are attached before openFor, so any emission made while the editor opens would be
    // counted as well.
    QSignalSpy stored(editor.get(), &KeyChoiceEditor::definitionStored);
    QSignalSpy closed(editor.get(), &KeyChoiceEditor::closed);
    QVERIFY(editor->openFor(position));

    for (const QString &action : actions)
        act(*editor, action);
    QCOMPARE(editor->Label1()->text(), label);
    // A real mouse click on OK, so the button's own connection is exercised rather than the slot
    // being called directly.
    QTest::mouseClick(command(*editor, "Command3"), Qt::LeftButton);

    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.size(), 1);
    // OK only writes the table and closes; the trace of sent lines stays empty in both the stored
    // and the refused outcome.
    QVERIFY(rig.trace.lines.empty()); // OK sends nothing
    // With nothing chosen, OK shows one "No input" message under the program title, stores
    // nothing, emits no definitionStored and reports closed(false).
    if (code < 0) {
        QCOMPARE(rig.dialogs.textsOf(DialogCall::Message), QStringList {"No input"});
        QCOMPARE(rig.dialogs.calls[0].title, QStringLiteral("VEXTREL  VER1.2"));
        QVERIFY(rig.tables.KeyTable == before.KeyTable);
        QVERIFY(rig.tables.LockTable == before.LockTable);
        QCOMPARE(stored.size(), 0);
        QCOMPARE(closed[0][0].toBool(), false);
        return;
    }
    QCOMPARE(rig.dialogs.calls.size(), 0);
    KeyDef expected = untouchedDefinition(); // Codes and Text stay
    expected.CodeIndex = std::int16_t(code);
    expected.AttrIndex = std::int16_t(attr);
    // OK stores a chosen key, never a string, so IsString goes from true to false.
    expected.IsString = false;
    expected.KeyNo = position;
    QCOMPARE(entry(kind, rig, position), expected);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][0].toInt(), position);
    QCOMPARE(closed[0][0].toBool(), true);
    // Only the one entry of the editor's own table changed.
    KeyTables after = rig.tables;
    if (kind == Kind::Single)
        after.KeyTable[position] = before.KeyTable[position];
    else
        after.LockTable[position] = before.LockTable[position];
    QVERIFY(after.KeyTable == before.KeyTable);
    QVERIFY(after.LockTable == before.LockTable);
    // Closing leaves nothing chosen and nothing latched.
    QVERIFY(editor->SelectedCode().isEmpty());
    QVERIFY(editor->Label1()->text().isEmpty());
    QVERIFY(!editor->keyboard()->shiftLatched() && !editor->keyboard()->ctrlLatched());
    QVERIFY(!editor->keyboard()->AltLLatched() && !editor->keyboard()->AltRLatched());
}

// The two editors label a lone Alt(R) latch differently but store the same code and attribute.
void TestKeyChoiceEditors::altRightLatchLabel_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("label");
    QTest::newRow("single") << Kind::Single << "Alt(R)";
    QTest::newRow("lock") << Kind::Lock << "alt   make  (right)";
}

// The selection is held as two-digit strings ("86", "08"). After OK the entry holds the numbers 86
// and 8, so the stored values are parsed from those strings.
void TestKeyChoiceEditors::altRightLatchLabel()
{
    QFETCH(Kind, kind);
    QFETCH(QString, label);
    Rig rig(shipped());
    auto editor = makeEditor(kind, rig);
    // Position 2 is accepted by both editors, so the return value is not checked here.
    editor->openFor(2);
    act(*editor, QStringLiteral("AltR"));
    QCOMPARE(editor->Label1()->text(), label);
    QCOMPARE(editor->SelectedCode(), QStringLiteral("86"));
    QCOMPARE(editor->SelectedAttr(), QStringLiteral("08"));
    editor->okClicked();
    QCOMPARE(entry(kind, rig, 2).CodeIndex, 86);
    QCOMPARE(entry(kind, rig, 2).AttrIndex, 8);
}

// A Qt label without a buddy shows its text as it stands: one "&" is given
// as one "&".
void TestKeyChoiceEditors::ampersandLabelShowsOneAmpersand()
{
    Rig rig(shipped());
    KeyBoardSingle editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(1);
    act(editor, QStringLiteral("shiftL"));
    act(editor, QStringLiteral("k22"));
    QLabel *label1 = editor.Label1();
    QCOMPARE(label1->text(), QStringLiteral("&"));
    // Without a buddy, and with PlainText format, the label draws "&" as it stands and makes no
    // mnemonic from it.
    QVERIFY(!label1->buddy());
    QCOMPARE(label1->textFormat(), Qt::PlainText);
    // Drawn like a plain label holding one ampersand, not like one holding two.
    QLabel one(QStringLiteral("&"));
    QLabel two(QStringLiteral("&&"));
    one.setFont(label1->font());
    two.setFont(label1->font());
    QVERIFY(one.sizeHint().width() < two.sizeHint().width());
    // A PlainText probe measures the same as the default label holding "&", so the format setting
    // by itself does not change the measured width.
    QLabel probe(QStringLiteral("&"));
    probe.setTextFormat(Qt::PlainText);
    probe.setFont(label1->font());
    QCOMPARE(probe.sizeHint(), one.sizeHint());
}

// Three ways of closing without storing, each tried on both editors, give six rows.
void TestKeyChoiceEditors::everyOpeningStartsAfresh_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("closeBy"); // "closeBox", "escape", "cancel"
    for (Kind kind : {Kind::Single, Kind::Lock}) {
        for (const char *how : {"closeBox", "escape", "cancel"})
            QTest::addRow("%s, %s", kindName(kind), how) << kind << how;
    }
}

// Latches Shift and Ctrl and picks a key, closes without storing, then reopens to check that none
// of that survives.
void TestKeyChoiceEditors::everyOpeningStartsAfresh()
{
    QFETCH(Kind, kind);
    QFETCH(QString, closeBy);
    Rig rig(shipped());
    entry(kind, rig, 3) = untouchedDefinition();
    auto editor = makeEditor(kind, rig);
    editor->openFor(3);
    act(*editor, QStringLiteral("shiftL"));
    act(*editor, QStringLiteral("CtrlR"));
    act(*editor, QStringLiteral("k43"));
    // Latching Shift(L) disables Shift(R). Checking it here shows that latch state really exists
    // before the close, so the checks after reopening are meaningful.
    QVERIFY(!editor->keyboard()->modifierButton(Modifier::ShiftR)->isEnabled());

    if (closeBy == QLatin1String("closeBox"))
        QVERIFY(editor->close());
    else if (closeBy == QLatin1String("escape"))
        QTest::keyClick(editor.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(command(*editor, "Command4"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    QCOMPARE(entry(kind, rig, 3), untouchedDefinition()); // nothing stored
    QVERIFY(!editor->keyboard()->shiftLatched());

    // Reopening the same position still starts empty: no code, no attribute, no label, and all six
    // modifiers unlatched, unchecked and enabled.
    editor->openFor(3);
    QVERIFY(editor->SelectedCode().isEmpty());
    QVERIFY(editor->SelectedAttr().isEmpty());
    QVERIFY(editor->Label1()->text().isEmpty());
    for (Modifier m : {Modifier::ShiftL, Modifier::ShiftR, Modifier::CtrlL, Modifier::CtrlR,
                       Modifier::AltL, Modifier::AltR}) {
        QVERIFY(!editor->keyboard()->latched(m));
        QVERIFY(!editor->keyboard()->modifierButton(m)->isChecked());
        QVERIFY(editor->keyboard()->modifierButton(m)->isEnabled());
    }
    // OK right after reopening reports "No input", which confirms that the key chosen before the
    // close was dropped.
    editor->okClicked();
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Message), QStringList {"No input"});
    QCOMPARE(entry(kind, rig, 3), untouchedDefinition());
}

// closingPaths() gives, for each way of closing, its name, whether it stores and the result the
// editor reports afterwards.
void TestKeyChoiceEditors::everyWayOfClosingSaysClosedOnce_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stores");
    QTest::addColumn<int>("result");
    for (Kind kind : {Kind::Single, Kind::Lock}) {
        for (const ClosingPath &p : closingPaths())
            QTest::addRow("%s, %s", kindName(kind), p.name)
                << kind << p.name << p.stores << p.result;
    }
}

// Every way out tells the host once that the editor closed, and whether a
// definition was stored; a store is announced before the close.
void TestKeyChoiceEditors::everyWayOfClosingSaysClosedOnce()
{
    QFETCH(Kind, kind);
    QFETCH(QString, path);
    QFETCH(bool, stores);
    QFETCH(int, result);
    Rig rig(shipped());
    const KeyDef before = entry(kind, rig, 4);
    auto editor = makeEditor(kind, rig);
    // Both signal handlers append to one list, so the test sees the order of the emissions as well
    // as their number.
    QStringList events;
    connect(editor.get(), &KeyChoiceEditor::definitionStored, this,
            [&](int position) { events << QStringLiteral("stored %1").arg(position); });
    connect(editor.get(), &KeyChoiceEditor::closed, this,
            [&](bool stored) { events << QStringLiteral("closed %1").arg(stored); });
    editor->openFor(4);
    act(*editor, QStringLiteral("k30"));

    QVERIFY(closeBy(*editor, path, Commands));

    QVERIFY(!editor->isVisible());
    // The value result() reports after closing has to match the path's expected result.
    QCOMPARE(editor->result(), result);
    if (stores) {
        QCOMPARE(events, (QStringList {"stored 4", "closed 1"}));
        QCOMPARE(entry(kind, rig, 4).CodeIndex, 30);
    } else {
        QCOMPARE(events, QStringList {"closed 0"});
        QCOMPARE(entry(kind, rig, 4), before);
    }
    // Closing a closed editor says nothing more.
    editor->close();
    QCOMPARE(events.size(), stores ? 2 : 1);
}

// Positions each editor must refuse. Lock positions 2 to 6 and single positions 1 to 11 and 27 are
// opened successfully elsewhere in this file.
void TestKeyChoiceEditors::positionsOutsideTheTableAreRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("position");
    QTest::newRow("single 0") << Kind::Single << 0;
    QTest::newRow("single -1") << Kind::Single << -1;
    QTest::newRow("single 79") << Kind::Single << 79;
    QTest::newRow("lock 0") << Kind::Lock << 0;
    QTest::newRow("lock 7") << Kind::Lock << 7;
    QTest::newRow("lock 27") << Kind::Lock << 27;
}

// A refused position leaves the editor hidden and SetKey() at 0.
void TestKeyChoiceEditors::positionsOutsideTheTableAreRefused()
{
    QFETCH(Kind, kind);
    QFETCH(int, position);
    Rig rig(shipped());
    const KeyTables before = rig.tables;
    auto editor = makeEditor(kind, rig);
    QVERIFY(!editor->openFor(position));
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->SetKey(), 0);

    // Shown by other means without a position, it still stores nothing.
    editor->show();
    act(*editor, QStringLiteral("k43"));
    editor->okClicked();
    QVERIFY(!editor->isVisible());
    QCOMPARE(rig.dialogs.count(DialogCall::Error), 1);
    QVERIFY(rig.tables.KeyTable == before.KeyTable);
    QVERIFY(rig.tables.LockTable == before.LockTable);

    // An open editor keeps its position when a bad one is offered.
    QVERIFY(editor->openFor(2));
    QVERIFY(!editor->setSetKey(position));
    QCOMPARE(editor->SetKey(), 2);
}

// The lock editor does not block the main window, which may open it again
// for another position: it takes the position and keeps what was chosen.
void TestKeyChoiceEditors::lockTakesANewPositionWhileOpen()
{
    Rig rig(shipped());
    const KeyTables before = rig.tables;
    KeyBoardLock editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyChoiceEditor::closed);
    QVERIFY(editor.openFor(2));
    act(editor, QStringLiteral("shiftL"));
    act(editor, QStringLiteral("k43"));

    // A second openFor while the editor is visible emits no closed signal. It moves the target to
    // 5 and keeps the label, the Shift(L) latch and the disabled Shift(R).
    QVERIFY(editor.openFor(5));
    QVERIFY(editor.isVisible());
    QCOMPARE(closed.size(), 0);
    QCOMPARE(editor.SetKey(), 5);
    QCOMPARE(editor.Label1()->text(), QStringLiteral("A"));
    QVERIFY(editor.keyboard()->ShiftLLatched());
    QVERIFY(editor.keyboard()->modifierButton(Modifier::ShiftL)->isChecked());
    QVERIFY(!editor.keyboard()->modifierButton(Modifier::ShiftR)->isEnabled());

    // OK writes to the new position 5 only; position 2 keeps its original entry.
    editor.okClicked();
    QCOMPARE(rig.tables.LockTable[5].CodeIndex, 43);
    QCOMPARE(rig.tables.LockTable[5].AttrIndex, 2);
    QCOMPARE(rig.tables.LockTable[5].KeyNo, 5);
    QCOMPARE(rig.tables.LockTable[2], before.LockTable[2]);
}

// The host's part: after the single key editor closes, every key caption is
// drawn afresh from KeyTable; tooltips and key-lock captions stay as they are.
void TestKeyChoiceEditors::keyCaptionsAfterTheSingleKeyEditor()
{
    Rig rig(shipped());
    Form7 &window = rig.window();
    KeyBoardSingle editor(rig.tables, rig.link, rig.dialogs);
    // The host's reaction is modelled by calling the editor's redrawGrid on the window's key grid
    // each time closed is emitted.
    connect(&editor, &KeyChoiceEditor::closed, &window,
            [&] { editor.redrawGrid(window.keyGrid()); });

    // Changes the window has not drawn yet.
    rig.tables.KeyTable[3].IsString = true;
    rig.tables.KeyTable[9] = {};
    rig.tables.KeyTable[9].CodeIndex = 81; // "1(End)"
    rig.tables.KeyTable[10] = {};
    // An index with no caption gives an empty key caption rather than a failure.
    rig.tables.KeyTable[10].CodeIndex = 500; // a hand-edited index
    rig.tables.LockTable[1].CodeIndex = 88;
    // Snapshots of a lock caption and a key tooltip, so the test can show that the single editor's
    // redraw leaves both alone.
    const QString lockBefore = window.Cmd3(1)->text();
    window.Command2(7)->setToolTip(QStringLiteral("seven"));

    QVERIFY(editor.openFor(5));
    act(editor, QStringLiteral("shiftL"));
    act(editor, QStringLiteral("k43"));
    editor.okClicked();

    QCOMPARE(window.Command2(5)->text(), QStringLiteral("A"));
    QCOMPARE(window.Command2(3)->text(), QStringLiteral("String"));
    // On key buttons, code 81 is split over two lines, while the lock captions keep it on one.
    QCOMPARE(window.Command2(9)->text(), QStringLiteral("1\n(End)"));
    QCOMPARE(window.Command2(10)->text(), QString());
    QCOMPARE(window.Command2(7)->toolTip(), QStringLiteral("seven"));
    QCOMPARE(window.Cmd3(1)->text(), lockBefore);

    // Cancel redraws as well.
    rig.tables.KeyTable[11].CodeIndex = 88;
    editor.openFor(6);
    editor.cancel();
    QCOMPARE(window.Command2(11)->text(), QStringLiteral("Enter\n(pad)"));
}

// After the lock editor closes, the key-lock captions follow their own rule:
// "Enter(pad)" on two lines, "1(End)" on one, a string shows "String"; the
// key buttons stay as they are.
void TestKeyChoiceEditors::lockCaptionsAfterTheLockEditor()
{
    Rig rig(shipped());
    Form7 &window = rig.window();
    KeyBoardLock editor(rig.tables, rig.link, rig.dialogs);
    connect(&editor, &KeyChoiceEditor::closed, &window,
            [&] { editor.redrawGrid(window.keyGrid()); });
    // Entry 4 becomes a string and entry 6 gets code 22 with attribute 2. In the editor that pair
    // shows as one "&" (Shift + 7).
    rig.tables.LockTable[4].IsString = true;
    rig.tables.LockTable[6].CodeIndex = 22;
    rig.tables.LockTable[6].AttrIndex = 2;
    // A key-table change made before the lock editor runs; the key caption has to stay as it was,
    // which shows the lock editor redraws only lock captions.
    rig.tables.KeyTable[1].CodeIndex = 88;
    const QString keyBefore = window.Command2(1)->text();

    // Two separate OK rounds, each emitting closed and so each triggering a redraw.
    editor.openFor(2);
    act(editor, QStringLiteral("k88"));
    editor.okClicked();
    editor.openFor(3);
    act(editor, QStringLiteral("k81"));
    editor.okClicked();

    QCOMPARE(window.Cmd3(2)->text(), QStringLiteral("Enter\n(pad)"));
    QCOMPARE(window.Cmd3(3)->text(), QStringLiteral("1(End)"));
    QCOMPARE(window.Cmd3(4)->text(), QStringLiteral("String"));
    // The lock caption's text holds the ampersand doubled while shownText() returns a single one,
    // so one "&" is what appears.
    QCOMPARE(window.Cmd3(6)->text(), QStringLiteral("&&"));
    QCOMPARE(window.Cmd3(6)->shownText(), QStringLiteral("&"));
    QCOMPARE(window.Command2(1)->text(), keyBefore);
}

// messageBoxText() turns a CR, a CR LF pair or a LF into one LF, keeps a trailing CR as a trailing
// newline, reads each 8-bit byte as one Latin-1 character and maps empty to empty.
void TestKeyChoiceEditors::confirmationLineBreaks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two carriage returns")
        << QByteArray("Set Single Key  OK\r\r[1a=1C00]") << "Set Single Key  OK\n\n[1a=1C00]";
    QTest::newRow("CR LF counts once") << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("LF") << QByteArray("a\nb") << "a\nb";
    QTest::newRow("trailing CR") << QByteArray("a\r") << "a\n";
    QTest::newRow("8-bit text") << QByteArray("caf\xE9") << QString::fromLatin1("caf\xE9");
    QTest::newRow("empty") << QByteArray() << "";
}

void TestKeyChoiceEditors::confirmationLineBreaks()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(messageBoxText(text.toStdString()), shown);
    // Button captions follow the same rule: the CR in "Enter\r(pad)" becomes a LF.
    QCOMPARE(buttonCaptionText("Enter\r(pad)"), QStringLiteral("Enter\n(pad)"));
}

// The expected bytes and confirmation text for each editor. The single editor sends a six-byte
// sequence and the lock editor a five-byte one, and the same lengths are checked in later tests.
void TestKeyChoiceEditors::setProgramsThePosition_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("single key 27") << Kind::Single << 27 << QByteArray::fromHex("EA1AE91C02F4")
                                   << "Set Single Key  OK\n\n[1a=1C02]";
    QTest::newRow("key-lock position 3") << Kind::Lock << 3 << QByteArray::fromHex("EB031C02F4")
                                         << "Set Key Lock Define OK\n\n[3=1C02]";
}

void TestKeyChoiceEditors::setProgramsThePosition()
{
    QFETCH(Kind, kind);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, confirmation);
    Rig rig(shipped());
    confirmThroughDialogs(rig);
    auto editor = makeEditor(kind, rig);
    QSignalSpy closed(editor.get(), &KeyChoiceEditor::closed);
    bool sendingAtConfirmation = false;
    bool setOffAtConfirmation = false;
    // The dialog hook runs at the moment of the confirmation. It records that the editor is still
    // visible and still sending, and that Set is already disabled.
    rig.dialogs.onCall = [&](const DialogCall &) {
        sendingAtConfirmation = editor->sending() && editor->isVisible();
        setOffAtConfirmation = !command(*editor, "Command2")->isEnabled();
    };
    editor->openFor(position);
    act(*editor, QStringLiteral("shiftL"));
    act(*editor, QStringLiteral("k43"));
    QTest::mouseClick(command(*editor, "Command2"), Qt::LeftButton);

    // Stored first, then the confirmation with its lines, then the bytes.
    QCOMPARE(entry(kind, rig, position).CodeIndex, 43);
    QCOMPARE(entry(kind, rig, position).AttrIndex, 2);
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Message);
    QCOMPARE(rig.dialogs.calls[0].text, confirmation);
    QCOMPARE(rig.dialogs.calls[0].title, QStringLiteral("VEXTREL  VER1.2"));
    QVERIFY(sendingAtConfirmation);
    QVERIFY(setOffAtConfirmation);
    const std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
    QCOMPARE(rig.trace.dataBytes(), expected);
    QCOMPARE(rig.keyboard.maskRegister() & 0x02, 0);
    // The emulated keyboard ends up holding the programmed entry: in keys() for the single editor,
    // in locks() for the lock editor.
    if (kind == Kind::Single) {
        QCOMPARE(rig.keyboard.keys().at(0x1A), (EmulatedKey {false, 0x1C, 0x02, {}}));
    } else {
        QCOMPARE(rig.keyboard.locks().at(0x03), (EmulatedLock {0x1C, 0x02}));
    }
    // Only after the confirmation does the editor hide, clear sending() and report closed(true).
    QVERIFY(!editor->isVisible());
    QVERIFY(!editor->sending());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
}

// Several tests below reuse these two rows by calling this function.
void TestKeyChoiceEditors::setWithNothingChosenSendsNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("single") << Kind::Single;
    QTest::newRow("lock") << Kind::Lock;
}

void TestKeyChoiceEditors::setWithNothingChosenSendsNothing()
{
    QFETCH(Kind, kind);
    Rig rig(shipped());
    confirmThroughDialogs(rig);
    auto editor = makeEditor(kind, rig);
    editor->openFor(1);
    // Latching and then releasing Ctrl(L) leaves a "break" label but no code, so Set finds nothing
    // to send.
    act(*editor, QStringLiteral("CtrlL"));
    act(*editor, QStringLiteral("CtrlL"));
    editor->setClicked();
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Message), QStringList {"No input"});
    QVERIFY(rig.trace.lines.empty());
    QVERIFY(!editor->isVisible());
}

void TestKeyChoiceEditors::setWithAccessRefused_data()
{
    setWithNothingChosenSendsNothing_data();
}

// The definition stays stored; the reason is shown, never the confirmation
// of bytes that did not go out.
void TestKeyChoiceEditors::setWithAccessRefused()
{
    QFETCH(Kind, kind);
    Rig rig(shipped());
    confirmThroughDialogs(rig);
    // The emulated keyboard refuses access and gives a reason. The single error shown must contain
    // that reason and the word "stored".
    rig.keyboard.setAccessDenied(true, "ports are not open to this user");
    auto editor = makeEditor(kind, rig);
    QSignalSpy closed(editor.get(), &KeyChoiceEditor::closed);
    editor->openFor(4);
    act(*editor, QStringLiteral("k54"));
    editor->setClicked();

    // Neither a Message nor an Information dialog appears, so no confirmation is shown for bytes
    // that were never sent.
    QCOMPARE(rig.dialogs.count(DialogCall::Message), 0);
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QLatin1String("ports are not open to this user")),
             qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QLatin1String("stored")), qPrintable(errors[0]));
    QVERIFY(rig.trace.dataBytes().empty());
    // The entry is stored anyway with KeyNo 4, and closed reports true.
    QCOMPARE(entry(kind, rig, 4).CodeIndex, 54);
    QCOMPARE(entry(kind, rig, 4).KeyNo, 4);
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
}

// The lock editor stays usable beside the main window; Set while another
// command is still sending is refused by the link, not mixed in.
void TestKeyChoiceEditors::setWhileAnotherCommandRuns()
{
    Rig rig(shipped());
    confirmThroughDialogs(rig);
    KeyBoardLock editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(6);
    act(editor, QStringLiteral("k43"));
    // onWait runs at each wait inside a send. At the first wait of sendKeyDelay, Set is clicked
    // while that command is still running.
    rig.onWait = [&](int) {
        if (rig.waits.size() == 1)
            editor.setClicked();
    };
    // Only the delay command's six bytes reach the trace; the Set sequence adds nothing to them.
    QVERIFY(rig.link.sendKeyDelay(5));

    QCOMPARE(rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x81, 0xE8, 0x05, 0x00, 0xF4}));
    QCOMPARE(rig.dialogs.count(DialogCall::Message), 0);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QLatin1String("another keyboard command")), qPrintable(errors[0]));
    // Although the link refused the send, the lock entry was stored and the editor closed.
    QCOMPARE(rig.tables.LockTable[6].CodeIndex, 43);
    QVERIFY(!editor.isVisible());
}

void TestKeyChoiceEditors::nothingClosesOrStartsDuringSet_data()
{
    setWithNothingChosenSendsNothing_data();
}

// Set waits between the bytes while events go on: the editor's controls are
// off and every way of closing is refused until the command has returned.
void TestKeyChoiceEditors::nothingClosesOrStartsDuringSet()
{
    QFETCH(Kind, kind);
    Rig rig(shipped());
    auto editor = makeEditor(kind, rig);
    QSignalSpy closed(editor.get(), &KeyChoiceEditor::closed);
    QSignalSpy stored(editor.get(), &KeyChoiceEditor::definitionStored);
    const KeyDef first = entry(kind, rig, 1);
    const KeyDef third = entry(kind, rig, 3);
    editor->openFor(2);
    act(*editor, QStringLiteral("k43"));

    // At the second wait of Set, interruptSet tries every way of closing, Cancel and a new
    // position, and records which of them took effect.
    InterruptedSet during;
    rig.onWait = [&](int) {
        if (rig.waits.size() == 2)
            during = interruptSet(*editor, {"Command4", "Command3", "Command2"});
    };
    editor->setClicked();

    QVERIFY(!during.closeAccepted);
    QVERIFY(!during.cancelAccepted);
    QVERIFY(!during.newPositionTaken);
    QVERIFY(during.visibleAfterwards);
    QVERIFY(!during.anythingEnabled); // Cancel too
    // One sequence, for the position and key chosen before Set.
    const std::size_t length = kind == Kind::Single ? 6 : 5;
    QCOMPARE(rig.trace.dataBytes().size(), length);
    QCOMPARE(entry(kind, rig, 2).CodeIndex, 43);
    QCOMPARE(entry(kind, rig, 1), first);
    QCOMPARE(entry(kind, rig, 3), third);
    QCOMPARE(stored.size(), 1);
    // It closes once the command has returned.
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!editor->keyboard()->AltLLatched());
    // confirmThroughDialogs is not called in this test, and no dialog is recorded.
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

void TestKeyChoiceEditors::destroyedDuringSet_data()
{
    setWithNothingChosenSendsNothing_data();
}

void TestKeyChoiceEditors::destroyedDuringSet()
{
    QFETCH(Kind, kind);
    Rig rig(shipped());
    // release() drops the unique_ptr's ownership, so destroyInsideSet is the only code that
    // handles the editor's lifetime.
    KeyChoiceEditor *editor = makeEditor(kind, rig).release();
    editor->openFor(2);
    act(*editor, QStringLiteral("k43"));
    QVERIFY(destroyInsideSet(rig, 2, editor, Commands));
    QCOMPARE(rig.trace.dataBytes().size(), std::size_t(kind == Kind::Single ? 6 : 5));
    // The full sequence was sent, the link is no longer busy and the entry holds code 43.
    QVERIFY(!rig.link.busy());
    QCOMPARE(entry(kind, rig, 2).CodeIndex, 43);
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

// The application's event loop ends in the middle of Set: the command
// returns, the editor closes, and nothing is left half done on our side.
void TestKeyChoiceEditors::applicationEndsDuringSet()
{
    Rig rig(shipped());
    KeyBoardSingle editor(rig.tables, rig.link, rig.dialogs);
    QSignalSpy closed(&editor, &KeyChoiceEditor::closed);
    editor.openFor(8);
    act(editor, QStringLiteral("k44"));
    // quitInsideWait clicks Set and ends the event loop during the second wait; it has to return
    // 0, and the six bytes still go out.
    QCOMPARE(quitInsideWait(rig, 2, &editor, [&] { command(editor, "Command2")->click(); }), 0);
    QCOMPARE(rig.trace.dataBytes().size(), std::size_t(6));
    QCOMPARE(rig.tables.KeyTable[8].CodeIndex, 44);
    QVERIFY(!editor.isVisible());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!rig.link.busy());
}

void TestKeyChoiceEditors::lockIsOffDuringAWholeRun()
{
    Rig rig(shipped());
    const KeyDef before = rig.tables.LockTable[1];
    KeyBoardLock editor(rig.tables, rig.link, rig.dialogs);
    editor.openFor(1);
    act(editor, QStringLiteral("shiftL"));
    act(editor, QStringLiteral("k43"));

    // Off during the run, the six modifiers also look it, as the keys do:
    // their captions are engraved, never black.
    std::optional<ProgramAllScope> run(std::in_place, rig.tables);
    editor.runStateChanged();
    QVERIFY(editor.runInProgress());
    QVERIFY(!editor.keyboard()->isEnabled());
    // Each modifier is disabled during a run, and its caption has no dark pixels and at least one
    // white one.
    for (int k = 0; k < ModifierCount; ++k) {
        LatchButton *modifier = editor.keyboard()->modifierButton(static_cast<Modifier>(k));
        QVERIFY(!modifier->isEnabled());
        const CaptionInk ink = captionInk(modifier);
        QCOMPARE(ink.dark, 0);
        QVERIFY2(ink.white > 0, qPrintable(modifier->objectName()));
    }
    // During a run Set and OK are disabled and Cancel stays enabled.
    QVERIFY(!command(editor, "Command2")->isEnabled());
    QVERIFY(!command(editor, "Command3")->isEnabled());
    QVERIFY(command(editor, "Command4")->isEnabled());
    // Calling the slots directly during a run does nothing either: the editor stays visible, entry
    // 1 is unchanged and nothing is sent.
    editor.okClicked();
    editor.setClicked();
    QVERIFY(editor.isVisible());
    QCOMPARE(rig.tables.LockTable[1], before);
    QVERIFY(rig.trace.lines.empty());

    // Afterwards everything is as it was: the latch, its disabled opposite,
    // the keys under the modifiers, the choice.
    run.reset();
    editor.runStateChanged();
    QVERIFY(editor.keyboard()->isEnabled());
    const CaptionInk shiftL = captionInk(editor.keyboard()->modifierButton(Modifier::ShiftL));
    QVERIFY(shiftL.dark > 0);
    QCOMPARE(shiftL.white, 0);
    QVERIFY(editor.keyboard()->modifierButton(Modifier::ShiftL)->isChecked());
    QVERIFY(!editor.keyboard()->modifierButton(Modifier::ShiftR)->isEnabled());
    // Key 55 is the code a lone Shift(L) selects. It stays disabled while Shift(L) is latched, and
    // key 43 is enabled.
    QVERIFY(!editor.keyboard()->Command1(55)->isEnabled());
    QVERIFY(editor.keyboard()->Command1(43)->isEnabled());
    // The key chosen before the run (43 with Shift, attribute 2) is stored by OK once the run is
    // over.
    editor.okClicked();
    QCOMPARE(rig.tables.LockTable[1].CodeIndex, 43);
    QCOMPARE(rig.tables.LockTable[1].AttrIndex, 2);

    // Cancel stays possible during a run.
    editor.openFor(2);
    run.emplace(rig.tables);
    editor.runStateChanged();
    QVERIFY(editor.cancel());
    QVERIFY(!editor.isVisible());
}

// QTEST_MAIN creates the application and runs each private slot with its data rows. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestKeyChoiceEditors)
#include "tst_keychoiceeditors.moc"
