// The main window from the keyboard and through a screen reader: the
// description line follows the focused key as it follows the pointer, a
// paste made from the keyboard leaves no stale description, the popups
// opened from the keyboard start on their first item, and the description
// line and the buttons say what they are.
#include "core/tables.h"
#include "testsupport/uifixture.h"
#include "ui/main/form7.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/rtbsyntax.h"
#include "ui/widgets/userdialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace vextrel;
using namespace vextrel::test;

class TestKeyboardAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tabAndArrowsDescribeTheFocusedButton();
    void thePointerWinsWhileItMoves();
    void aPasteFromTheKeyboardRedrawsTheDescription();
    void keyboardPopupsStartOnTheirFirstItem();
    void theRealMenuKeepsTheItemMadeCurrent();
    void descriptionLineAndButtonsAreNamed();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestKeyboardAccess::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestKeyboardAccess::tabAndArrowsDescribeTheFocusedButton()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[27] = singleKey(rig.tables, "a", 0);
    rig.tables.KeyTable[40] = singleKey(rig.tables, "b", 0);
    rig.tables.KeyTable[26] = singleKey(rig.tables, "c", 0);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    QCOMPARE(text1(window)->text(), QString()); // nothing described on opening

    window.Command2(26)->setFocus(Qt::MouseFocusReason); // as a click gives it
    QCOMPARE(text1(window)->text(), QString());

    QTest::keyClick(window.Command2(26), Qt::Key_Tab);
    QVERIFY(window.Command2(27)->hasFocus());
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));

    // Down goes to the key below, not to the next one.
    QTest::keyClick(window.Command2(27), Qt::Key_Down);
    QVERIFY(window.Command2(40)->hasFocus());
    QCOMPARE(text1(window)->text(), QStringLiteral("[b](Normal State)"));

    QTest::keyClick(window.Command2(40), Qt::Key_Up);
    QTest::keyClick(window.Command2(27), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(window.Command2(26)->hasFocus());
    QCOMPARE(text1(window)->text(), QStringLiteral("[c](Normal State)"));

    // A key-lock button reads as the pointer over it reads.
    rig.tables.LockTable[6] = singleKey(rig.tables, "Enter(pad)", 8);
    QTest::mouseMove(window.Cmd3(6), QPoint(5, 5));
    const QString lockText = text1(window)->text();
    QVERIFY(!lockText.isEmpty());
    QTest::mouseMove(window.Command2(40), QPoint(5, 5));
    QCOMPARE(text1(window)->text(), QStringLiteral("[b](Normal State)"));
    window.Command2(13)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.Command2(13), Qt::Key_Up);
    QVERIFY(window.Cmd3(6)->hasFocus());
    QCOMPARE(text1(window)->text(), lockText);

    // Program All switching the buttons off moves the focus on from button
    // to button; none of those moves describes anything.
    QTest::keyClick(window.Cmd3(6), Qt::Key_Down);
    QVERIFY(window.Command2(13)->hasFocus());
    const QString before = text1(window)->text();
    window.keyGrid().setButtonsEnabled(false);
    QCOMPARE(text1(window)->text(), before);
    window.keyGrid().setButtonsEnabled(true);
    QCOMPARE(text1(window)->text(), before);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// A focus change describes the focused key; the pointer's next move, even
// within the key it described before, describes the key under it again.
void TestKeyboardAccess::thePointerWinsWhileItMoves()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[10] = singleKey(rig.tables, "a", 0);
    rig.tables.KeyTable[31] = singleKey(rig.tables, "b", 0);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));

    QTest::mouseMove(window.Command2(10), QPoint(5, 5));
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));
    window.Command2(30)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.Command2(30), Qt::Key_Right);
    QVERIFY(window.Command2(31)->hasFocus());
    QCOMPARE(text1(window)->text(), QStringLiteral("[b](Normal State)"));

    QTest::mouseMove(window.Command2(10), QPoint(9, 9));
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));
    QCOMPARE(window.HoverKey(), 10);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// Copy on one key and paste on another, all from the keyboard: the pasted
// key's description is the new one at once, with the pointer elsewhere.
void TestKeyboardAccess::aPasteFromTheKeyboardRedrawsTheDescription()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[5] = singleKey(rig.tables, "a", 0);
    rig.tables.KeyTable[9] = singleKey(rig.tables, "b", 0);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));

    window.Command2(5)->setFocus(Qt::TabFocusReason);
    rig.dialogs.popupChoices = {QStringLiteral("CopySetting"), QStringLiteral("PasteSetting")};
    QTest::keyClick(window.Command2(5), Qt::Key_F10, Qt::ShiftModifier);
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(window.Command2(9)->hasFocus());
    QCOMPARE(text1(window)->text(), QStringLiteral("[b](Normal State)"));

    QTest::keyClick(window.Command2(9), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(rig.tables.KeyTable[9].CodeIndex, rig.tables.KeyTable[5].CodeIndex);
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));
    QCOMPARE(window.Command2(9)->accessibleDescription(),
             QStringLiteral("Key 9: [a](Normal State)"));

    // Ctrl+V, the shortcut, on the key selected last (its popup dismissed)
    // does the same.
    rig.tables.KeyTable[5] = singleKey(rig.tables, "c", 0);
    rig.dialogs.popupChoices = {QStringLiteral("CopySetting"), QString()};
    window.Command2(5)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.Command2(5), Qt::Key_F10, Qt::ShiftModifier);
    window.Command2(9)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.Command2(9), Qt::Key_Space);
    QCOMPARE(text1(window)->text(), QStringLiteral("[a](Normal State)"));
    QTest::keySequence(&window, QKeySequence::Paste);
    QCOMPARE(text1(window)->text(), QStringLiteral("[c](Normal State)"));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// The first item that can be chosen is current when a popup opens from the
// keyboard; from the mouse none is, as before.
void TestKeyboardAccess::keyboardPopupsStartOnTheirFirstItem()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    struct Case
    {
        KeyButton *button;
        const char *how; // "Space", "Shift+F10", "left", "right"
        const char *menu;
        const char *current;
    };
    const Case cases[] = {
        {window.Command2(27), "Space", "Kdefine", "SingleKeydefine2"},
        {window.Command2(27), "right", "cp", ""},
        {window.Command2(27), "Shift+F10", "cp", "CopySetting"},
        {window.Command2(27), "left", "Kdefine", ""},
        {window.Cmd3(2), "Space", "KeyLockDefine", "KeyLockDefine2"},
        {window.Cmd3(2), "left", "KeyLockDefine", ""},
    };
    for (const Case &c : cases) {
        rig.dialogs.calls.clear();
        rig.dialogs.popupChoices = {QString()};
        const QString how = QLatin1String(c.how);
        c.button->setFocus(Qt::TabFocusReason);
        if (how == QLatin1String("Space"))
            QTest::keyClick(c.button, Qt::Key_Space);
        else if (how == QLatin1String("Shift+F10"))
            QTest::keyClick(c.button, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::mouseClick(c.button,
                              how == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton);
        QCOMPARE(rig.dialogs.count(DialogCall::Popup), 1);
        QCOMPARE(rig.dialogs.calls[0].title, QLatin1String(c.menu));
        QCOMPARE(rig.dialogs.calls[0].activeItem, QLatin1String(c.current));
    }

    // An item that cannot be chosen is passed over.
    window.findChild<QAction *>(QStringLiteral("CopySetting"))->setEnabled(false);
    rig.dialogs.calls.clear();
    rig.dialogs.popupChoices = {QString()};
    QTest::keyClick(window.Command2(3), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(rig.dialogs.calls.value(0).activeItem, QStringLiteral("PasteSetting"));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// The real popup shows the item made current before it opened as current,
// and forgets it when it closes.
void TestKeyboardAccess::theRealMenuKeepsTheItemMadeCurrent()
{
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("first"));
    menu.addAction(QStringLiteral("second"));
    QtUserDialogs dialogs;
    QAction *currentWhileOpen = nullptr;
    bool wasOpen = false;
    QTimer::singleShot(0, &menu, [&] {
        wasOpen = menu.isVisible();
        currentWhileOpen = menu.activeAction();
        menu.close();
    });
    menu.setActiveAction(first);
    QCOMPARE(dialogs.popupMenu(&menu, QPoint(40, 40)), nullptr);
    QVERIFY(wasOpen);
    QCOMPARE(currentWhileOpen, first);
    QCOMPARE(menu.activeAction(), nullptr);
}

void TestKeyboardAccess::descriptionLineAndButtonsAreNamed()
{
    Rig rig(m_shipped->tables);
    rig.tables.KeyTable[40] = singleKey(rig.tables, "a", 0);
    Form7 &window = rig.window();
    QVERIFY(showActive(window));
    window.Command2(40)->setFocus(Qt::TabFocusReason);

    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(text1(window));
    QVERIFY(line);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Key description"));
    QCOMPARE(line->text(QAccessible::Value), QStringLiteral("[a](Normal State)"));
    QVERIFY(line->textInterface());
    QCOMPARE(line->textInterface()->text(0, line->textInterface()->characterCount()),
             QStringLiteral("[a](Normal State)"));
    QAccessibleInterface *tokens
        = QAccessible::queryAccessibleInterface(window.findChild<rtbSyntax *>("rtb2"));
    QVERIFY(tokens);
    QCOMPARE(tokens->text(QAccessible::Name), QStringLiteral("Key string"));

    // A key button: its caption as the name, its place and definition as
    // the description; a key-lock button likewise.
    QAccessibleInterface *key = QAccessible::queryAccessibleInterface(window.Command2(40));
    QVERIFY(key);
    QCOMPARE(key->text(QAccessible::Name), window.Command2(40)->shownText());
    QCOMPARE(key->text(QAccessible::Description), QStringLiteral("Key 40: [a](Normal State)"));
    QAccessibleInterface *lock = QAccessible::queryAccessibleInterface(window.Cmd3(3));
    QVERIFY(lock);
    QVERIFY(lock->text(QAccessible::Description).startsWith(QStringLiteral("Key lock position 3")));
}

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboardaccess.moc"
