// The main window's grid as the user works it: presses and their popup
// menus, the editors opened from them and what the window does when they
// store and close, the key lock editor beside the window, the description
// line under the pointer, and copy and paste.
#include "core/programallscope.h"
#include "core/tables.h"
#include "testsupport/uifixture.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/main/form7.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/rtbsyntax.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vextrel;
using namespace vextrel::test;

namespace {

enum class Target { Key, Lock };

// Key targets resolve through Command2 and lock targets through Cmd3 with the same position
// number, so a data row can name either row of buttons and the test body stays the same.
KeyButton *buttonOf(Form7 &window, Target target, int position)
{
    return target == Target::Key ? window.Command2(position) : window.Cmd3(position);
}

// The editor open (visible) in the window, by name, or null.
QDialog *openEditor(Form7 &window)
{
    // Checks the single, string and lock editors in that order and returns the first visible one.
    // An accessor that gives null is skipped. An editor that exists but is hidden counts as none,
    // which is how the tests tell that an editor has closed.
    for (QDialog *editor : std::initializer_list<QDialog *> {
             window.singleKeyEditor(), window.stringKeyEditor(), window.keyLockEditor()}) {
        if (editor && editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Reads the position an editor was opened for. Any dialog that is neither a KeyChoiceEditor (or
// derived from one) nor a KeyBoardString gives -1, which matches no position the data rows use, so
// the comparison then fails.
int setKeyOf(QDialog *editor)
{
    if (auto *choice = qobject_cast<KeyChoiceEditor *>(editor))
        return choice->SetKey();
    if (auto *string = qobject_cast<KeyBoardString *>(editor))
        return string->SetKey();
    return -1;
}

// Searches every descendant of the editor for a tool button with this object name; the finish
// buttons differ per editor, so callers pass the name taken from the data row.
QToolButton *command(QWidget *editor, const char *name)
{
    return editor->findChild<QToolButton *>(QLatin1String(name));
}

// A click on on-screen key i, or on a modifier button by name.
void clickKey(QWidget *editor, int i)
{
    // A QVERIFY failure in this void helper returns only from the helper; QTest still records the
    // failure against the running test.
    OnScreenKeyboard *keyboard = editor->findChild<OnScreenKeyboard *>();
    QVERIFY(keyboard);
    // Keys are indexed by the same numbers the tables store: a click on key 43 later shows up as
    // CodeIndex 43, and key 60 as 60.
    QTest::mouseClick(keyboard->Command1(i), Qt::LeftButton);
}

void clickModifier(QWidget *editor, const char *name)
{
    // Modifier buttons are found by object name, such as "shiftL" or "AltR"; the name becomes the
    // failure message when one is missing.
    auto *button = editor->findChild<LatchButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A string key of the named codes; "#n" stands for code index n itself.
KeyDef stringKey(const KeyTables &tables, const QStringList &names)
{
    KeyDef def;
    def.IsString = true;
    def.CodeIndex = 7; // a string's own code index is never shown
    // Every slot starts at -1 and slot 0 is never written, so the codes fill slots 1 onward in the
    // order given and the rest stay -1.
    def.Codes.fill(-1);
    int slot = 1;
    for (const QString &name : names) {
        // Only "#" followed by something counts as a raw number, so "#-1" stores -1 and "#0"
        // stores 0; any other name, a lone "#" included, goes through codeOf.
        const int code = name.startsWith(QLatin1Char('#')) && name.size() > 1
            ? name.mid(1).toInt()
            : codeOf(tables, name.toLatin1().constData());
        // The code is narrowed to the table's 16-bit type, and the slot advances once per name, so
        // {"a", "b"} fills slots 1 and 2.
        def.Codes[static_cast<std::size_t>(slot++)] = static_cast<std::int16_t>(code);
    }
    return def;
}

// A point of the window's client area that no frame or control covers.
QPoint backgroundPoint(Form7 &window)
{
    // Only the fixed point (6, 6) is tried. If any child widget lies there, the result is a null
    // QPoint, which callers can test with isNull before moving the pointer.
    QWidget *client = window.centralWidget();
    const QPoint point(6, 6);
    return client->childAt(point) ? QPoint() : point;
}

// Looked up by object name on each call; the result is null when the window holds no such child.
rtbSyntax *rtb2(Form7 &window)
{
    return window.findChild<rtbSyntax *>(QStringLiteral("rtb2"));
}

} // namespace

// Registering these types lets addColumn and QFETCH carry them as data-row columns.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestKeySelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pressOpensItsPopupAndTheItemItsEditor_data();
    void pressOpensItsPopupAndTheItemItsEditor();
    void keyboardOpensTheSamePopups_data();
    void keyboardOpensTheSamePopups();
    void aKeyEditorNeverGetsALockOrNoPosition();

    void storingClearsSavedAndClosingRedraws_data();
    void storingClearsSavedAndClosingRedraws();
    void editAfterSaveAsksOnClosing();

    void lockEditorTakesANewPositionWhileOpen();
    void lockEditorIsOffDuringProgramAll();
    void closingTheWindowCancelsTheLockEditor();
    void noClosingAndNoNewPositionWhileTheLockEditorSends();

    void descriptions_data();
    void descriptions();
    void aKeyIsDescribedOnceUntilThePointerLeavesIt();

    void copyAndPasteThroughThePopups();
    void pasteWithNothingCopied();
    void shortcutsCopyAndPasteTheSelectedKey();
    void noPasteDuringProgramAll();

private:
    // Set once in initTestCase and kept for the whole run; each test builds its Rig from these
    // tables.
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestKeySelection::initTestCase()
{
    // Several tests close the main window, and with this setting that does not end the application
    // and so the run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    // A failed load stops the run here, with the loader's own description as the message.
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestKeySelection::pressOpensItsPopupAndTheItemItsEditor_data()
{
    QTest::addColumn<int>("keyBefore"); // a key pressed (popup dismissed) first; 0 none
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("position");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("editor"); // objectName of the editor shown, "" none
    // True for the key editors, false for the lock editor, which stays open beside a window that
    // remains usable.
    QTest::addColumn<bool>("modal");

    QTest::newRow("left on key 12, SingleKeydefine")
        << 0 << Target::Key << 12 << Qt::LeftButton << "SingleKeydefine2"
        << "Kdefine"
        << "KeyBoardSingle" << true;
    QTest::newRow("left on key 78, StringKeydefine")
        << 0 << Target::Key << 78 << Qt::LeftButton << "StringKeydefine2"
        << "Kdefine"
        << "KeyBoardString" << true;
    QTest::newRow("middle on key 1 is any other button")
        << 0 << Target::Key << 1 << Qt::MiddleButton << "SingleKeydefine2"
        << "Kdefine"
        << "KeyBoardSingle" << true;
    QTest::newRow("right on key 5 offers copy and paste")
        << 0 << Target::Key << 5 << Qt::RightButton << ""
        << "cp"
        << "" << false;
    // Key 40 is pressed first, so this row shows a lock press replacing a key selection:
    // CurrentKey becomes 3 and currentIsLock turns true.
    QTest::newRow("left on lock 3 right after a key")
        << 40 << Target::Lock << 3 << Qt::LeftButton << "KeyLockDefine2"
        << "KeyLockDefine"
        << "KeyBoardLock" << false;
    // On a lock the right button opens the same popup as the left, unlike on a key, where it opens
    // the menu titled "cp".
    QTest::newRow("right on lock 6, the same popup")
        << 0 << Target::Lock << 6 << Qt::RightButton << "KeyLockDefine2"
        << "KeyLockDefine"
        << "KeyBoardLock" << false;
    // An empty item means the scripted popup returns no choice, so the press still selects key 30
    // but no editor opens.
    QTest::newRow("popup dismissed opens nothing") << 0 << Target::Key << 30 << Qt::LeftButton << ""
                                                   << "Kdefine"
                                                   << "" << false;
}

void TestKeySelection::pressOpensItsPopupAndTheItemItsEditor()
{
    QFETCH(int, keyBefore);
    QFETCH(Target, target);
    QFETCH(int, position);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, item);
    QFETCH(QString, menu);
    QFETCH(QString, editor);
    QFETCH(bool, modal);

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    // Pressed with an empty choice, so it only selects the key; the calls it caused are cleared
    // next, so the checks count only the press under test.
    if (keyBefore)
        pressAndChoose(rig, window.Command2(keyBefore), Qt::LeftButton, QString());
    rig.dialogs.calls.clear();

    KeyButton *pressed = buttonOf(window, target, position);
    const QPoint at(7, 30); // not the centre: the popup opens at the pointer
    // The scripted popup answers with this item; an empty item dismisses it.
    rig.dialogs.popupChoices = {item};
    QTest::mouseClick(pressed, button, {}, at);
    if (button == Qt::RightButton) {
        // What the desktop adds to a right press: a context menu request from
        // the mouse, which must not open a second popup.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, pressed->mapToGlobal(at));
        QApplication::sendEvent(pressed, &request);
    }

    // Exactly one dialog call is expected: the popup, titled with the row's menu and placed at the
    // pointer's global position. A second popup from the context menu request would make the count
    // 2.
    QCOMPARE(rig.dialogs.unexpected(), 0);
    QCOMPARE(window.CurrentKey(), position);
    QCOMPARE(window.currentIsLock(), target == Target::Lock);
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Popup);
    QCOMPARE(rig.dialogs.calls[0].title, menu);
    QCOMPARE(rig.dialogs.calls[0].position, pressed->mapToGlobal(at));

    // The open editor must match the row's name, be set to the pressed position and have the row's
    // modality; it is closed before the test ends.
    QDialog *shown = openEditor(window);
    QCOMPARE(shown ? shown->objectName() : QString(), editor);
    if (shown) {
        QCOMPARE(setKeyOf(shown), position);
        QCOMPARE(shown->windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
        shown->close();
    }
    // Neither the popup nor the editor adds any line to rig.trace.
    QVERIFY(rig.trace.lines.empty());
}

void TestKeySelection::keyboardOpensTheSamePopups_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("keys"); // "Space", "Enter", "Return", "Shift+F10", "Menu"
    QTest::addColumn<QString>("menu");

    // Space, Return and keypad Enter open a key's define popup, and Shift+F10 or Menu open its
    // other popup, while on a lock every one of them opens the lock popup.
    QTest::newRow("Space on a key") << Target::Key << "Space"
                                    << "Kdefine";
    QTest::newRow("Return on a key") << Target::Key << "Return"
                                     << "Kdefine";
    QTest::newRow("keypad Enter on a key") << Target::Key << "Enter"
                                           << "Kdefine";
    QTest::newRow("Shift+F10 on a key") << Target::Key << "Shift+F10"
                                        << "cp";
    QTest::newRow("Menu key on a key") << Target::Key << "Menu"
                                       << "cp";
    QTest::newRow("Space on a lock") << Target::Lock << "Space"
                                     << "KeyLockDefine";
    QTest::newRow("Shift+F10 on a lock") << Target::Lock << "Shift+F10"
                                         << "KeyLockDefine";
    QTest::newRow("Menu key on a lock") << Target::Lock << "Menu"
                                        << "KeyLockDefine";
}

void TestKeySelection::keyboardOpensTheSamePopups()
{
    QFETCH(Target, target);
    QFETCH(QString, keys);
    QFETCH(QString, menu);

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    // Position 27 for a key and 2 for a lock; showActive comes first so the button can take focus.
    const int position = target == Target::Key ? 27 : 2;
    KeyButton *button = buttonOf(window, target, position);
    button->setFocus();
    QVERIFY(button->hasFocus());

    // The popup is scripted to be dismissed, so no editor may open afterwards.
    rig.dialogs.popupChoices = {QString()};
    if (keys == QLatin1String("Space"))
        QTest::keyClick(button, Qt::Key_Space);
    else if (keys == QLatin1String("Return"))
        QTest::keyClick(button, Qt::Key_Return);
    else if (keys == QLatin1String("Enter"))
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    else if (keys == QLatin1String("Shift+F10"))
        QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
    else {
        // What the desktop sends for the Menu key: the key itself, and a
        // context menu request from the keyboard to the focused widget.
        QTest::keyClick(button, Qt::Key_Menu);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                  button->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(button, &request);
    }

    QCOMPARE(rig.dialogs.unexpected(), 0);
    QCOMPARE(rig.dialogs.count(DialogCall::Popup), 1); // once, also for the Menu key
    QCOMPARE(rig.dialogs.calls[0].title, menu);
    // A popup opened from the keyboard appears at the button's centre in global coordinates, not
    // at a pointer position as a mouse press does.
    QCOMPARE(rig.dialogs.calls[0].position, button->mapToGlobal(button->rect().center()));
    QCOMPARE(window.CurrentKey(), position);
    QCOMPARE(window.currentIsLock(), target == Target::Lock);
    QVERIFY(!openEditor(window));
}

void TestKeySelection::aKeyEditorNeverGetsALockOrNoPosition()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    // The actions are triggered directly, without a popup, to show that each one checks the
    // current selection itself.
    auto *single = window.findChild<QAction *>("SingleKeydefine2");
    auto *string = window.findChild<QAction *>("StringKeydefine2");
    auto *lock = window.findChild<QAction *>("KeyLockDefine2");

    // Nothing selected yet.
    QCOMPARE(window.CurrentKey(), 0);
    // With no selection (CurrentKey 0), none of the three opens an editor.
    single->trigger();
    string->trigger();
    lock->trigger();
    QVERIFY(!openEditor(window));

    // A key-lock position is not a key position, nor the other way round.
    pressAndChoose(rig, window.Cmd3(3), Qt::LeftButton, QString());
    single->trigger();
    string->trigger();
    QVERIFY(!openEditor(window));
    // The reverse case: with key 3 selected, the lock action opens nothing.
    pressAndChoose(rig, window.Command2(3), Qt::LeftButton, QString());
    lock->trigger();
    QVERIFY(!openEditor(window));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::storingClearsSavedAndClosingRedraws_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("finish"); // the editor button that ends the edit
    // False for Cancel, which must leave SettingsSaved set and the caption as it was.
    QTest::addColumn<bool>("stores");

    // Button names differ per editor: the single and lock editors use Command3 for OK, Command2
    // for Set and Command4 for Cancel, while the string editor uses Command4 for OK and Command5
    // for Cancel.
    QTest::newRow("single key OK") << "SingleKeydefine2"
                                   << "Command3" << true;
    QTest::newRow("single key Set") << "SingleKeydefine2"
                                    << "Command2" << true;
    QTest::newRow("single key Cancel") << "SingleKeydefine2"
                                       << "Command4" << false;
    QTest::newRow("string OK") << "StringKeydefine2"
                               << "Command4" << true;
    QTest::newRow("string Set") << "StringKeydefine2"
                                << "Command2" << true;
    QTest::newRow("string Cancel") << "StringKeydefine2"
                                   << "Command5" << false;
    QTest::newRow("key lock OK") << "KeyLockDefine2"
                                 << "Command3" << true;
    QTest::newRow("key lock Set") << "KeyLockDefine2"
                                  << "Command2" << true;
    QTest::newRow("key lock Cancel") << "KeyLockDefine2"
                                     << "Command4" << false;
}

// Each editor as the window hooks it up: what it stores marks the settings
// unsaved, and closing redraws the captions that editor's rule names.
void TestKeySelection::storingClearsSavedAndClosingRedraws()
{
    QFETCH(QString, item);
    QFETCH(QString, finish);
    QFETCH(bool, stores);

    Rig rig(m_shipped->tables);
    // Key 20 and lock 1 show something the editors' own rules draw
    // differently from the start-up rule (a string without "String" on its
    // button, a lock name split at "r(" that the start-up rule leaves whole).
    rig.tables.KeyTable[20] = stringKey(rig.tables, {"a"});
    rig.tables.LockTable[1] = singleKey(rig.tables, "Enter(pad)", 8);
    Form7 &window = rig.window();
    window.show();
    // A caption the table does not hold: the single key rule's redraw replaces it with "String",
    // while the lock rule leaves it.
    window.Command2(20)->setText(QStringLiteral("stale"));
    // Set by hand to show that no redraw touches tooltips.
    window.Command2(7)->setToolTip(QStringLiteral("tip kept"));
    const QString lock1 = window.Cmd3(1)->text();
    QCOMPARE(lock1, QStringLiteral("Enter(pad)"));

    const bool lockEditor = item == QLatin1String("KeyLockDefine2");
    // Lock 4 or key 9, both away from key 20 and lock 1, so their own captions can be told apart
    // from the redraw of the others.
    const int position = lockEditor ? 4 : 9;
    const QString before = (lockEditor ? window.Cmd3(position) : window.Command2(position))->text();
    pressAndChoose(rig, lockEditor ? window.Cmd3(position) : window.Command2(position),
                   Qt::LeftButton, item);
    QDialog *editor = openEditor(window);
    QVERIFY(editor);
    // Saved while the editor is open (possible beside the lock editor): only
    // a stored definition may clear it again.
    window.setSettingsSaved(true);
    // The key editors reset HoverKey to -1 when they close, whether or not they store, so the next
    // hover describes the key afresh; the lock branch does not check this.
    window.setHoverKey(position);

    // Shift latched, then key 43, which a stored single key or lock caption later shows as "A".
    clickModifier(editor, "shiftL");
    clickKey(editor, 43); // a
    QTest::mouseClick(command(editor, finish.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(!editor->isVisible());

    // Cancel keeps the flag set; any storing finish clears it, even though it was set while the
    // editor was already open.
    QCOMPARE(window.SettingsSaved(), !stores);
    QCOMPARE(rig.dialogs.unexpected(), 0);
    QCOMPARE(window.Command2(7)->toolTip(), QStringLiteral("tip kept"));
    if (lockEditor) {
        // The lock editor's own rule: split at "r(", keys untouched.
        QCOMPARE(window.Cmd3(1)->text(), QStringLiteral("Enter\n(pad)"));
        // Only the edited lock gets "A"; Cancel leaves its earlier caption.
        QCOMPARE(window.Cmd3(position)->text(), stores ? QStringLiteral("A") : before);
        QCOMPARE(window.Command2(20)->text(), QStringLiteral("stale"));
        if (stores)
            QCOMPARE(rig.tables.LockTable[position].CodeIndex, std::int16_t(43));
    } else if (item == QLatin1String("SingleKeydefine2")) {
        // Every key caption from the table, the lock captions untouched.
        QCOMPARE(window.Command2(20)->text(), QStringLiteral("String"));
        QCOMPARE(window.Command2(position)->text(), stores ? QStringLiteral("A") : before);
        QCOMPARE(window.Cmd3(1)->text(), lock1);
        QCOMPARE(window.HoverKey(), -1);
    } else {
        // "String" on the string keys, nothing else.
        QCOMPARE(window.Command2(20)->text(), QStringLiteral("String"));
        // A stored string shows only "String" on its button, not its codes.
        QCOMPARE(window.Command2(position)->text(), stores ? QStringLiteral("String") : before);
        QCOMPARE(window.Cmd3(1)->text(), lock1);
        QCOMPARE(window.HoverKey(), -1);
    }
}

void TestKeySelection::editAfterSaveAsksOnClosing()
{
    // The settings file goes into a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    // The file dialog is scripted to return this path, so writeFile completes and marks the
    // settings saved.
    rig.dialogs.fileNames = {dir.filePath("saved.txt")};
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
    QVERIFY(window.SettingsSaved());

    // An edit after the save: OK stores code 60 at key 33, which clears SettingsSaved again.
    pressAndChoose(rig, window.Command2(33), Qt::LeftButton, QStringLiteral("SingleKeydefine2"));
    clickKey(window.singleKeyEditor(), 60); // b
    QTest::mouseClick(command(window.singleKeyEditor(), "Command3"), Qt::LeftButton);
    QCOMPARE(rig.tables.KeyTable[33].CodeIndex, std::int16_t(60));

    // Because the settings are unsaved, close asks exactly one question, and the answer No lets
    // the window close without writing.
    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::lockEditorTakesANewPositionWhileOpen()
{
    Rig rig(m_shipped->tables);
    const KeyDef lock2 = rig.tables.LockTable[2];
    Form7 &window = rig.window();
    window.show();
    pressAndChoose(rig, window.Cmd3(2), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    KeyBoardLock *editor = window.keyLockEditor();
    QVERIFY(editor && editor->isVisible());
    // Counts emissions of closed, which must not fire when the editor is merely moved to another
    // position.
    QSignalSpy closed(editor, &KeyChoiceEditor::closed);
    clickModifier(editor, "AltR");
    // The latched AltR choice made here is what OK later stores at position 5.
    QCOMPARE(editor->Label1()->text(), QStringLiteral("alt   make  (right)"));

    // The window stays usable: the same editor takes position 5 and keeps
    // its choice.
    pressAndChoose(rig, window.Cmd3(5), Qt::RightButton, QStringLiteral("KeyLockDefine2"));
    QCOMPARE(window.keyLockEditor(), editor);
    QVERIFY(editor->isVisible());
    // The editor now reports position 5, and no closed signal has fired.
    QCOMPARE(editor->SetKey(), 5);
    QCOMPARE(closed.size(), 0);
    QTest::mouseClick(command(editor, "Command3"), Qt::LeftButton);

    // OK stores the choice at position 5 only, lock 2 keeps the definition it had before the
    // editor opened, and closed fires exactly once.
    QCOMPARE(rig.tables.LockTable[5].CodeIndex, std::int16_t(86));
    QCOMPARE(rig.tables.LockTable[5].AttrIndex, std::int16_t(8));
    QCOMPARE(rig.tables.LockTable[2], lock2);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::lockEditorIsOffDuringProgramAll()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    pressAndChoose(rig, window.Cmd3(2), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    KeyBoardLock *editor = window.keyLockEditor();
    // A choice is made before the run so its survival can be checked afterwards.
    clickKey(editor, 43);
    const KeyDef before = rig.tables.LockTable[2];

    int waitsSeen = 0;
    bool offThroughout = true;
    // Called on each wait of the programming run; records whether the editor's keyboard and its
    // Set and OK buttons stayed disabled at every one.
    rig.onWait = [&](int) {
        ++waitsSeen;
        offThroughout = offThroughout && !editor->keyboard()->isEnabled()
            && !command(editor, "Command2")->isEnabled()
            && !command(editor, "Command3")->isEnabled();
        if (waitsSeen == 3) // OK and Set in the middle of the run do nothing
            QTest::mouseClick(command(editor, "Command3"), Qt::LeftButton);
    };
    rig.dialogs.onCall = [&](const DialogCall &call) {
        // Still off while "Process ok!" is shown, the end of the run.
        if (call.kind == DialogCall::Information)
            offThroughout = offThroughout && !editor->keyboard()->isEnabled();
    };
    QVERIFY(window.programAll());
    // More than 100 waits shows the check ran many times; lock 2 unchanged shows that the click
    // during the run stored nothing, and the editor is still open.
    QVERIFY(waitsSeen > 100);
    QVERIFY(offThroughout);
    QCOMPARE(rig.tables.LockTable[2], before);
    QVERIFY(editor->isVisible());

    // Afterwards it works again, with its choice.
    QVERIFY(editor->keyboard()->isEnabled());
    QVERIFY(command(editor, "Command3")->isEnabled());
    QTest::mouseClick(command(editor, "Command3"), Qt::LeftButton);
    // The key 43 chosen before the run is what OK stores now.
    QCOMPARE(rig.tables.LockTable[2].CodeIndex, std::int16_t(43));
}

void TestKeySelection::closingTheWindowCancelsTheLockEditor()
{
    Rig rig(m_shipped->tables);
    const KeyDef before = rig.tables.LockTable[4];
    Form7 &window = rig.window();
    window.show();
    pressAndChoose(rig, window.Cmd3(4), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    KeyBoardLock *editor = window.keyLockEditor();
    QSignalSpy closed(editor, &KeyChoiceEditor::closed);
    clickKey(editor, 60);

    // The save question dismissed: both stay.
    rig.dialogs.answers = {ScriptedAnswer::escape()};
    // Dismissing the question makes close return false, so neither the window nor the editor goes,
    // and closed has not fired.
    QVERIFY(!window.close());
    QVERIFY(editor->isVisible());
    QCOMPARE(closed.size(), 0);

    // Answering No lets the window close, and the open lock editor closes with it.
    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
    QVERIFY(!editor->isVisible());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), false); // as Cancel: nothing stored
    QCOMPARE(rig.tables.LockTable[4], before);
    // rig.trace stays empty.
    QVERIFY(rig.trace.lines.empty());
}

void TestKeySelection::noClosingAndNoNewPositionWhileTheLockEditorSends()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    pressAndChoose(rig, window.Cmd3(2), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    KeyBoardLock *editor = window.keyLockEditor();
    clickKey(editor, 43);

    // Starts true, so the assertion below fails if the hook never reaches its close attempt.
    bool closedDuringSend = true;
    QString warning;
    rig.onWait = [&](int) {
        // Acts only once rig.waits holds two entries, while Set is still sending position 2, as
        // the warning below confirms.
        if (rig.waits.size() != 2)
            return;
        // The window refuses to go while the bytes are on their way ...
        rig.dialogs.answers = {QMessageBox::No};
        closedDuringSend = window.close();
        // ... and the editor keeps its position.
        pressAndChoose(rig, window.Cmd3(5), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    };
    // Set starts sending position 2, and the hook above runs inside this click.
    QTest::mouseClick(command(editor, "Command2"), Qt::LeftButton);
    // Cleared so the hook cannot run again after this point.
    rig.onWait = nullptr;

    QVERIFY(!closedDuringSend);
    QVERIFY(window.isVisible());
    QCOMPARE(rig.dialogs.count(DialogCall::Question), 0); // not even asked
    const QStringList warnings = rig.dialogs.textsOf(DialogCall::Warning);
    // Exactly one warning, naming the position that is still being sent.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("still sending position 2")),
             qPrintable(warnings[0]));
    // Position 2 was programmed, nothing went to 5.
    QCOMPARE(rig.keyboard.locks().at(2).code, 0x1C);
    QVERIFY(!rig.keyboard.locks().contains(5));
    QVERIFY(!editor->isVisible()); // Set closes the editor when it has returned
    QCOMPARE(rig.tables.LockTable[2].CodeIndex, std::int16_t(43));

    // Once the command has returned the window closes as usual.
    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

namespace {

// One hover: the positions the pointer passes over ("k12", "l3", "bg"), in
// order; what the description line shows after the last.
struct HoverCase
{
    // Tokens are "k<n>" for key n, "l<n>" for lock n and "bg" for the background point, walked in
    // order.
    QStringList path;
    // The expected Text1 content after the last step.
    QString text1;
    // Whether rtb2 should be visible at the end; its text is checked only when true.
    bool rtb2Visible;
    QString rtb2Text; // trailing part; checked with its length
    // The total length of rtb2's text: shorter texts are padded with leading spaces to 100, so the
    // 16-character example gets 84 spaces in front.
    int rtb2Length;
};

} // namespace

// Registered so HoverCase can be a data-row column.
Q_DECLARE_METATYPE(HoverCase)

void TestKeySelection::descriptions_data()
{
    QTest::addColumn<HoverCase>("hover");

    // Sixteen characters long; the rows expecting it check a length of 100.
    const QString example = QStringLiteral("ShiftL{ <A> } b ");
    const QString blank100(100, QLatin1Char(' '));
    // Thirty-five characters, so three of them make 105, which is over 100; that is why that row
    // expects 105 with no padding.
    const QString longName = QStringLiteral("PAGE DOWN key ( not numeric part ) ");

    QTest::newRow("single key, normal state")
        << HoverCase {{"k10"}, "[a](Normal State)", false, {}, 0};
    QTest::newRow("single key, shift state shows the shifted name")
        << HoverCase {{"k11"}, "[A](Shift State)", false, {}, 0};
    QTest::newRow("single key without a code shows nothing")
        << HoverCase {{"k12"}, "", false, {}, 0};
    QTest::newRow("a string: display forms, <A> while Shift is down, padded to 100")
        << HoverCase {{"k20"}, example, true, example, 100};
    QTest::newRow("a string with NULL in a slot, -1 slots left out")
        << HoverCase {{"k21"}, "NULL Back W95F ", true, "NULL Back W95F ", 100};
    QTest::newRow("a string of 100 characters or more is not padded")
        << HoverCase {{"k22"}, longName.repeated(3), true, longName.repeated(3), 105};
    // The 100 blanks trim to nothing, so both the length check and the trimmed comparison pass for
    // the emptied box.
    QTest::newRow("no code after a string: the token box stays, blank")
        << HoverCase {{"k20", "k12"}, "", true, blank100, 100};
    QTest::newRow("a lock") << HoverCase {{"l3"}, "[A](Shift State)", false, {}, 0};
    QTest::newRow("a lock after a string shows the lock")
        << HoverCase {{"k20", "l3"}, "[A](Shift State)", false, {}, 0};
    QTest::newRow("a string after a lock, the Shift latch starts released")
        << HoverCase {{"k23", "l3", "k24"}, "a ", true, "a ", 100};
    // The background empties Text1, but rtb2 keeps the string's description.
    QTest::newRow("the background empties Text1 only")
        << HoverCase {{"k20", "bg"}, "", true, example, 100};
}

void TestKeySelection::descriptions()
{
    QFETCH(HoverCase, hover);
    Rig rig(m_shipped->tables);
    KeyTables &t = rig.tables;
    // The third singleKey argument picks the state: 0 gives "Normal State" and 2 gives "Shift
    // State" in the expected lines.
    t.KeyTable[10] = singleKey(t, "a", 0);
    t.KeyTable[11] = singleKey(t, "a", 2);
    t.KeyTable[12] = singleKey(t, "NULL", 0);
    t.KeyTable[20] = stringKey(t, {"Shift(L)", "a", "shift break", "b"});
    // Raw codes: #0 appears as NULL, while the -1 and -5 slots produce no token in the expected
    // line.
    t.KeyTable[21] = stringKey(t, {"#0", "#-1", "Back space", "#-5", "Win95 Function"});
    t.KeyTable[22]
        = stringKey(t,
                    {"PAGE DOWN key ( not numeric part )", "PAGE DOWN key ( not numeric part )",
                     "PAGE DOWN key ( not numeric part )"});
    t.KeyTable[23] = stringKey(t, {"Shift(L)", "a"}); // leaves Shift down
    t.KeyTable[24] = stringKey(t, {"a"});
    // Lock 3 holds the same definition as key 11, so its line matches that row.
    t.LockTable[3] = singleKey(t, "a", 2);
    Form7 &window = rig.window();
    window.show();

    // Walks the row's path; with no point given, each move goes to the centre of the button.
    for (const QString &step : hover.path) {
        if (step == QLatin1String("bg")) {
            const QPoint point = backgroundPoint(window);
            QVERIFY(!point.isNull());
            QTest::mouseMove(window.centralWidget(), point);
        } else {
            const Target target = step.startsWith(QLatin1Char('k')) ? Target::Key : Target::Lock;
            QTest::mouseMove(buttonOf(window, target, step.mid(1).toInt()));
        }
    }

    QCOMPARE(text1(window)->text(), hover.text1);
    QCOMPARE(rtb2(window)->isVisible(), hover.rtb2Visible);
    if (hover.rtb2Visible) {
        const QString shown = rtb2(window)->toPlainText();
        QCOMPARE(shown.size(), hover.rtb2Length);
        QVERIFY2(shown.endsWith(hover.rtb2Text), qPrintable(shown));
        QCOMPARE(shown.trimmed(), hover.rtb2Text.trimmed());
    }
    // Hovering opens no dialog of any kind.
    QVERIFY(rig.dialogs.calls.isEmpty());
}

void TestKeySelection::aKeyIsDescribedOnceUntilThePointerLeavesIt()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[10] = singleKey(rig.tables, "a", 0);
    Form7 &window = rig.window();
    window.show();
    KeyButton *key = window.Command2(10);

    // The first move onto the key draws its description and records it as the hovered key.
    QTest::mouseMove(key, QPoint(5, 5));
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));
    QCOMPARE(window.HoverKey(), 10);

    // Moves within the key draw nothing new, even when the table changed.
    rig.tables.KeyTable[10] = singleKey(rig.tables, "b", 0);
    QTest::mouseMove(key, QPoint(20, 20));
    QTest::mouseMove(key, QPoint(30, 10));
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));

    // The background empties the line; back over the key draws it afresh.
    QTest::mouseMove(window.centralWidget(), backgroundPoint(window));
    QCOMPARE(text1(window)->text(), QString());
    QCOMPARE(window.HoverKey(), -1);
    QTest::mouseMove(key, QPoint(20, 20));
    QCOMPARE(text1(window)->text(), QStringLiteral("[b](Normal State)"));

    // So does a pass over a lock button (every move there draws the lock).
    rig.tables.KeyTable[10] = singleKey(rig.tables, "c", 0);
    // A move over a lock also resets HoverKey, so the key is described again from its new table
    // entry.
    QTest::mouseMove(window.Cmd3(1), QPoint(5, 5));
    QCOMPARE(window.HoverKey(), -1);
    QTest::mouseMove(key, QPoint(10, 10));
    QCOMPARE(text1(window)->text(), QStringLiteral("[c](Normal State)"));

    // Reading a settings file changes the table under the pointer too.
    QTemporaryDir dir;
    rig.tables.KeyTable[10] = singleKey(rig.tables, "d", 0);
    // Two scripted file names: the first for writeFile, the second for readFile.
    rig.dialogs.fileNames = {dir.filePath("d.txt"), dir.filePath("d.txt")};
    // The file holds "d"; the table is then set back to "c", so only reading the file can bring
    // "d" back.
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
    rig.tables.KeyTable[10] = singleKey(rig.tables, "c", 0);
    // Still the same hovered key, so nothing is redrawn; the line keeps the "c" drawn earlier.
    QTest::mouseMove(key, QPoint(12, 12));
    QCOMPARE(text1(window)->text(), QStringLiteral("[c](Normal State)"));
    // Reading replaces the table, and the next move inside the same key draws "d", so reading must
    // also reset the hovered key.
    QCOMPARE(window.readFile(), Form7::FileOutcome::Done);
    QTest::mouseMove(key, QPoint(14, 14));
    QCOMPARE(text1(window)->text(), QStringLiteral("[d](Normal State)"));

    // A move over a frame between the buttons is not the background.
    QWidget *frame = window.findChild<QWidget *>(QStringLiteral("Frame1"));
    // Three pixels above the frame's bottom edge, inside the frame rather than on the background.
    QTest::mouseMove(frame, QPoint(3, frame->height() - 3));
    QCOMPARE(text1(window)->text(), QStringLiteral("[d](Normal State)"));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::copyAndPasteThroughThePopups()
{
    Rig rig(m_shipped->tables);
    // Besides the code, the source carries a KeyNo, a text and extra code slots; all of them
    // except KeyNo must travel with the paste.
    KeyDef source = singleKey(rig.tables, "Enter(pad)", 8);
    source.KeyNo = 5;
    source.Text = "kept text";
    source.Codes[3] = 44;
    source.Codes[16] = 7;
    rig.tables.KeyTable[5] = source;
    rig.tables.KeyTable[9].KeyNo = 9;
    rig.tables.KeyTable[11].KeyNo = 11;
    Form7 &window = rig.window();
    window.show();
    const QString caption = window.Command2(5)->text();
    // Keys are drawn split at "r(" at start-up, unlike the lock row.
    QCOMPARE(caption, QStringLiteral("Enter\n(pad)"));
    const QString tooltip9 = window.Command2(9)->toolTip();

    pressAndChoose(rig, window.Command2(5), Qt::RightButton, QStringLiteral("CopySetting"));
    // Copy takes the shown caption and the definition, and the buffer's KeyNo is zeroed.
    QCOMPARE(window.CopyCaption(), caption);
    QCOMPARE(window.CopyBuffer().KeyNo, std::int16_t(0)); // KeyNo is not copied

    // One copy, pasted twice; each keeps its own KeyNo and takes the caption
    // as it was shown.
    for (int target : {9, 11}) {
        window.setSettingsSaved(true);
        // HoverKey is set to the target so the check below shows that the paste resets it.
        window.setHoverKey(target);
        pressAndChoose(rig, window.Command2(target), Qt::RightButton,
                       QStringLiteral("PasteSetting"));
        // The press alone clears SettingsSaved; the paste itself must too.
        KeyDef expected = source;
        expected.KeyNo = static_cast<std::int16_t>(target);
        QCOMPARE(rig.tables.KeyTable[target], expected);
        QCOMPARE(window.Command2(target)->text(), caption);
        QVERIFY(!window.SettingsSaved());
        QCOMPARE(window.HoverKey(), -1);
    }
    // Pasting changes captions but not tooltips.
    QCOMPARE(window.Command2(9)->toolTip(), tooltip9);
    // Copying leaves the source key untouched.
    QCOMPARE(rig.tables.KeyTable[5], source);
    QVERIFY(rig.trace.lines.empty()); // nothing sent
    QCOMPARE(rig.dialogs.messageBoxCount(), 0);
    QCOMPARE(rig.dialogs.unexpected(), 0);

    // Pasting (not the press) marks the settings unsaved.
    window.setSettingsSaved(true);
    // pasteSetting called with no press before it still clears the flag.
    window.pasteSetting();
    QVERIFY(!window.SettingsSaved());

    // A caption with a doubled ampersand is pasted exactly as it stood.
    window.Command2(5)->setText(QStringLiteral("&&"));
    pressAndChoose(rig, window.Command2(5), Qt::RightButton, QStringLiteral("CopySetting"));
    pressAndChoose(rig, window.Command2(9), Qt::RightButton, QStringLiteral("PasteSetting"));
    QCOMPARE(window.Command2(9)->text(), QStringLiteral("&&"));
    // text keeps the doubled ampersand, while shownText gives the single "&" it stands for.
    QCOMPARE(window.Command2(9)->shownText(), QStringLiteral("&"));
}

void TestKeySelection::pasteWithNothingCopied()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    const KeyDef before = rig.tables.KeyTable[9];
    const QString caption = window.Command2(9)->text();
    // Nothing has been copied in this fresh Rig, so the paste only warns.
    pressAndChoose(rig, window.Command2(9), Qt::RightButton, QStringLiteral("PasteSetting"));

    const QList<DialogCall> warnings = rig.dialogs.callsOf(DialogCall::Warning);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0].text, QStringLiteral("No Data To Paste!"));
    QCOMPARE(warnings[0].title, QStringLiteral("VEXTREL  VER1.2"));
    // The key's table entry and caption stay as they were.
    QCOMPARE(rig.tables.KeyTable[9], before);
    QCOMPARE(window.Command2(9)->text(), caption);

    // A key whose button shows no caption copies nothing either.
    window.Command2(3)->setText(QString());
    // Copying from a key with an empty caption leaves nothing to paste, so the next paste warns
    // again, making two warnings in all.
    pressAndChoose(rig, window.Command2(3), Qt::RightButton, QStringLiteral("CopySetting"));
    pressAndChoose(rig, window.Command2(9), Qt::RightButton, QStringLiteral("PasteSetting"));
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Warning),
             (QStringList {"No Data To Paste!", "No Data To Paste!"}));
    QCOMPARE(rig.tables.KeyTable[9], before);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::shortcutsCopyAndPasteTheSelectedKey()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[5] = singleKey(rig.tables, "a", 2);
    const KeyDef lockPositionKey = rig.tables.KeyTable[3];
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    // The actions use the standard Copy and Paste sequences, so QTest::keySequence reaches them
    // through the window.
    QCOMPARE(window.findChild<QAction *>("CopySetting")->shortcut(),
             QKeySequence(QKeySequence::Copy));
    QCOMPARE(window.findChild<QAction *>("PasteSetting")->shortcut(),
             QKeySequence(QKeySequence::Paste));

    // A left press with an empty choice only selects key 5; the shortcut then copies it.
    pressAndChoose(rig, window.Command2(5), Qt::LeftButton, QString());
    QTest::keySequence(&window, QKeySequence::Copy);
    QCOMPARE(window.CopyCaption(), QStringLiteral("A"));
    pressAndChoose(rig, window.Command2(9), Qt::LeftButton, QString());
    QTest::keySequence(&window, QKeySequence::Paste);
    // Key 5's code and its caption "A" both arrive at key 9.
    QCOMPARE(rig.tables.KeyTable[9].CodeIndex, std::int16_t(43));
    QCOMPARE(window.Command2(9)->text(), QStringLiteral("A"));

    // Never on a key-lock position: lock 3 is not key 3.
    pressAndChoose(rig, window.Cmd3(3), Qt::LeftButton, QString());
    QTest::keySequence(&window, QKeySequence::Paste);
    QTest::keySequence(&window, QKeySequence::Copy);
    QCOMPARE(rig.tables.KeyTable[3], lockPositionKey);
    QCOMPARE(window.CopyCaption(), QStringLiteral("A"));
    QCOMPARE(rig.dialogs.messageBoxCount(), 0);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestKeySelection::noPasteDuringProgramAll()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[5] = singleKey(rig.tables, "a", 2);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    // Copy from key 5, then select key 9, so a paste would have something to put there.
    pressAndChoose(rig, window.Command2(5), Qt::RightButton, QStringLiteral("CopySetting"));
    pressAndChoose(rig, window.Command2(9), Qt::LeftButton, QString());
    const KeyDef before = rig.tables.KeyTable[9];

    bool tried = false;
    // Runs on the first wait of the run only. Both actions must be disabled, and the paste is
    // tried three ways: by shortcut, by triggering the action and by calling pasteSetting
    // directly.
    rig.onWait = [&](int) {
        if (tried)
            return;
        tried = true;
        QVERIFY(!window.findChild<QAction *>("PasteSetting")->isEnabled());
        QVERIFY(!window.findChild<QAction *>("CopySetting")->isEnabled());
        QTest::keySequence(&window, QKeySequence::Paste);
        window.findChild<QAction *>("PasteSetting")->trigger();
        window.pasteSetting();
    };
    // None of the three attempts changed key 9, and Paste is enabled again afterwards. The only
    // message is the closing "Process ok!", so the direct call does not warn either.
    QVERIFY(window.programAll());
    QVERIFY(tried);
    QCOMPARE(rig.tables.KeyTable[9], before);
    QVERIFY(window.findChild<QAction *>("PasteSetting")->isEnabled());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Information), QStringList {"Process ok!"});
    QCOMPARE(rig.dialogs.count(DialogCall::Warning), 0);
}

// Builds the QApplication the widgets need and runs every private slot of the class as a test.
QTEST_MAIN(TestKeySelection)
#include "tst_keyselection.moc"
