// The key grid on its own: which captions each redraw touches, lighting and
// switching the buttons, and the positions its signals report.
#include "core/tables.h"
#include "testsupport/shippedtables.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>

#include <QApplication>

#include <cstdlib>
#include <memory>

using namespace vextrel;

// Registers GridPosition with the meta-type system, so QSignalSpy arguments can be read with
// value<GridPosition>() and data columns can hold it.
Q_DECLARE_METATYPE(vextrel::GridPosition)

namespace {

// Chooses which of the grid's four redraw methods a data row calls.
enum class Redraw { All, Keys, Locks, Strings };

// What a redraw leaves on key 3 (made a string key), key 9 (made "1(End)"),
// its tooltip, key-lock position 2 (made "Enter(pad)") and key-lock position
// 4 (made a string), after every caption and tooltip was set to "old".
struct Expected
{
    QString key3, key9, tooltip9, lock2, lock4;
};

} // namespace

// Needed so Redraw can be a QTest data column.
Q_DECLARE_METATYPE(Redraw)

class TestKeyGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void redrawsTouchOnlyTheirOwnCaptions_data();
    void redrawsTouchOnlyTheirOwnCaptions();
    void lightingAndSwitchingCoverEveryButton();
    void signalsNameThePosition();
    void arrowsMoveByPlace_data();
    void arrowsMoveByPlace();
    void theRowsAndColumnsAreThePicture();
    void keyboardFocusIsReported();

private:
    // Loaded once and shared. Tests that edit tables work on a copy.
    std::unique_ptr<test::LoadedTables> m_shipped;
};

void TestKeyGrid::initTestCase()
{
    m_shipped = test::loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

// Each row lists what one redraw leaves behind. "keys" rewrites the key captions but keeps the old
// tooltip; "locks" rewrites only the key-lock captions; "strings" only marks string keys. Only
// "all" also resets key 9's tooltip to its number and leaves the string lock 4 empty.
void TestKeyGrid::redrawsTouchOnlyTheirOwnCaptions_data()
{
    QTest::addColumn<Redraw>("redraw");
    QTest::addColumn<QString>("key3");
    QTest::addColumn<QString>("key9");
    QTest::addColumn<QString>("tooltip9");
    QTest::addColumn<QString>("lock2");
    QTest::addColumn<QString>("lock4");
    const QString old = QStringLiteral("old");
    // A key-lock string has no caption on the window's own redraw and shows
    // "String" after the key lock editor; "Enter(pad)" splits only there.
    QTest::newRow("all") << Redraw::All << "String"
                         << "1\n(End)"
                         << "9"
                         << "Enter(pad)"
                         << "";
    QTest::newRow("keys") << Redraw::Keys << "String"
                          << "1\n(End)" << old << old << old;
    QTest::newRow("locks") << Redraw::Locks << old << old << old << "Enter\n(pad)"
                           << "String";
    // Marking string keys touches key 3 alone. Key 9 keeps "old" even though its code changed.
    QTest::newRow("strings") << Redraw::Strings << "String" << old << old << old << old;
}

void TestKeyGrid::redrawsTouchOnlyTheirOwnCaptions()
{
    QFETCH(Redraw, redraw);
    // A local copy, because the edits below must not leak into m_shipped for later tests. The grid
    // must read this copy at redraw time, since the changes show up only afterwards.
    KeyTables tables = m_shipped->tables;
    QWidget host;
    KeyGrid grid(tables, &host);
    // First bring every caption up to date, so that only the "old" stamps below tell which buttons
    // a redraw skipped.
    grid.refreshAll();
    const QString old = QStringLiteral("old");
    for (int n = 1; n <= KeyCount; ++n) {
        grid.key(n)->setText(old);
        grid.key(n)->setToolTip(old);
    }
    for (int i = 1; i <= LockCount; ++i)
        grid.lock(i)->setText(old);

    tables.KeyTable[3].IsString = true;
    // The entry is reset to its defaults before its code is set, so no earlier flag such as
    // IsString survives.
    tables.KeyTable[9] = {};
    tables.KeyTable[9].CodeIndex = FindCodeIndex(tables, "1(End)");
    tables.LockTable[2] = {};
    tables.LockTable[2].CodeIndex = FindCodeIndex(tables, "Enter(pad)");
    tables.LockTable[4] = {};
    // Lock 4 is given a code and also made a string, so its caption depends on which redraw
    // handles strings.
    tables.LockTable[4].CodeIndex = FindCodeIndex(tables, "A");
    tables.LockTable[4].IsString = true;

    switch (redraw) {
    case Redraw::All:
        grid.refreshAll();
        break;
    case Redraw::Keys:
        grid.redrawKeyCaptions();
        break;
    case Redraw::Locks:
        grid.redrawLockCaptions();
        break;
    case Redraw::Strings:
        grid.markStringKeys();
        break;
    }

    // QTEST compares against the column of that name in the current data row.
    QTEST(grid.key(3)->text(), "key3");
    QTEST(grid.key(9)->text(), "key9");
    QTEST(grid.key(9)->toolTip(), "tooltip9");
    QTEST(grid.lock(2)->text(), "lock2");
    QTEST(grid.lock(4)->text(), "lock4");
}

void TestKeyGrid::lightingAndSwitchingCoverEveryButton()
{
    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
    // Lighting a set of keys changes only those faces. Every other key keeps the plain face.
    grid.lightKeys({1, 40, 78});
    for (int n = 1; n <= KeyCount; ++n) {
        const bool lit = n == 1 || n == 40 || n == 78;
        QCOMPARE(grid.key(n)->background(), lit ? KeyGrid::litKeyFace() : KeyGrid::keyFace());
    }
    // A new call replaces the lit set rather than adding to it: key 1 goes back to the plain face.
    grid.lightKeys({2});
    QCOMPARE(grid.key(1)->background(), KeyGrid::keyFace());
    QCOMPARE(grid.key(2)->background(), KeyGrid::litKeyFace());
    grid.unlightKeys();
    for (int n = 1; n <= KeyCount; ++n)
        QCOMPARE(grid.key(n)->background(), KeyGrid::keyFace());

    // One switch covers both the key buttons and the key-lock buttons.
    grid.setButtonsEnabled(false);
    for (int n = 1; n <= KeyCount; ++n)
        QVERIFY(!grid.key(n)->isEnabled());
    for (int i = 1; i <= LockCount; ++i)
        QVERIFY(!grid.lock(i)->isEnabled());
    grid.setButtonsEnabled(true);
    QVERIFY(grid.key(78)->isEnabled() && grid.lock(6)->isEnabled());

    // Keys run from 1 to 78 and lock positions from 1 to 6. Indexes outside those ranges give
    // null.
    QVERIFY(!grid.key(0) && !grid.key(79) && !grid.lock(0) && !grid.lock(7));
    // An out-of-range key has an empty caption rather than an error.
    QCOMPARE(grid.shownKeyCaption(79), QString());
}

void TestKeyGrid::signalsNameThePosition()
{
    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
    // The host is sized and shown, so the simulated mouse events go to buttons that are laid out
    // on screen.
    host.resize(800, 560);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy pressed(&grid, &KeyGrid::pressedWith);
    QSignalSpy over(&grid, &KeyGrid::pointerOver);
    QSignalSpy clicked(&grid, &KeyGrid::clicked);

    QTest::mousePress(grid.key(27), Qt::RightButton);
    QTest::mouseRelease(grid.key(27), Qt::RightButton);
    QTest::mousePress(grid.lock(5), Qt::LeftButton);
    QTest::mouseRelease(grid.lock(5), Qt::LeftButton);
    QTest::mouseMove(grid.key(78), QPoint(5, 5));
    // A programmatic click() rather than a mouse press.
    grid.lock(6)->click();

    // Only the two mouse presses count. click() on lock 6 adds no pressedWith.
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed[0][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Key, 27}));
    QCOMPARE(pressed[0][1].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(pressed[1][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Lock, 5}));
    QVERIFY(!over.isEmpty());
    QCOMPARE(over.last()[0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Key, 78}));
    // Only the click() on lock 6 reaches clicked. The mouse press and release on key 27 and lock 5
    // do not.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Lock, 6}));
}

namespace {

// Builds the position of key n (1 to 78) for data rows and comparisons.
GridPosition keyAt(int n)
{
    return {GridPosition::Kind::Key, n};
}

// Builds the position of key-lock button i (1 to 6).
GridPosition lockAt(int i)
{
    return {GridPosition::Kind::Lock, i};
}

// Maps a button's centre into host coordinates, so keys and locks, which may have different
// parents, can be compared in one frame.
QPoint centreInHost(KeyButton *button, QWidget *host)
{
    return button->mapTo(host, button->rect().center());
}

} // namespace

// Needed so Qt::Key can be a QTest data column.
Q_DECLARE_METATYPE(Qt::Key)

void TestKeyGrid::arrowsMoveByPlace_data()
{
    QTest::addColumn<GridPosition>("from");
    QTest::addColumn<Qt::Key>("arrow");
    QTest::addColumn<GridPosition>("to");

    // Rows hold 13 keys starting at 1, 14, 27, 40, 53 and 66. Down adds 13 and Up subtracts 13, so
    // 27 goes to 40 and 14. Left and Right stop at a row's ends instead of wrapping to the next
    // row.
    QTest::newRow("27 down: the key below") << keyAt(27) << Qt::Key_Down << keyAt(40);
    QTest::newRow("27 up") << keyAt(27) << Qt::Key_Up << keyAt(14);
    QTest::newRow("27 right") << keyAt(27) << Qt::Key_Right << keyAt(28);
    QTest::newRow("27 left: a row's start stops") << keyAt(27) << Qt::Key_Left << keyAt(27);
    QTest::newRow("41 left") << keyAt(41) << Qt::Key_Left << keyAt(40);
    QTest::newRow("1 left: the row's start stops") << keyAt(1) << Qt::Key_Left << keyAt(1);
    QTest::newRow("13 right: the row's end stops") << keyAt(13) << Qt::Key_Right << keyAt(13);
    QTest::newRow("14 left: no wrap to 13") << keyAt(14) << Qt::Key_Left << keyAt(14);
    QTest::newRow("26 right: no wrap to 27") << keyAt(26) << Qt::Key_Right << keyAt(26);
    QTest::newRow("66 down: the bottom row stops") << keyAt(66) << Qt::Key_Down << keyAt(66);
    QTest::newRow("78 down") << keyAt(78) << Qt::Key_Down << keyAt(78);
    QTest::newRow("78 right") << keyAt(78) << Qt::Key_Right << keyAt(78);
    // 65 + 13 = 78, the last key. From 66 nothing lies below, since 66 + 13 = 79 is past the last
    // key.
    QTest::newRow("65 down") << keyAt(65) << Qt::Key_Down << keyAt(78);
    QTest::newRow("66 up") << keyAt(66) << Qt::Key_Up << keyAt(53);
    // The key lock lies above the top row's right half.
    QTest::newRow("1 up: the first lock position") << keyAt(1) << Qt::Key_Up << lockAt(1);
    // Keys 1 to 8 all go up to lock 1, while keys 9 to 13 map one to one onto locks 2 to 6.
    QTest::newRow("8 up") << keyAt(8) << Qt::Key_Up << lockAt(1);
    QTest::newRow("9 up") << keyAt(9) << Qt::Key_Up << lockAt(2);
    QTest::newRow("10 up") << keyAt(10) << Qt::Key_Up << lockAt(3);
    QTest::newRow("13 up") << keyAt(13) << Qt::Key_Up << lockAt(6);
    // Down from lock i returns to key i + 7, so lock 1 pairs with key 8 and lock 6 with key 13.
    QTest::newRow("lock 1 down") << lockAt(1) << Qt::Key_Down << keyAt(8);
    QTest::newRow("lock 3 down") << lockAt(3) << Qt::Key_Down << keyAt(10);
    QTest::newRow("lock 6 down") << lockAt(6) << Qt::Key_Down << keyAt(13);
    QTest::newRow("lock 3 right") << lockAt(3) << Qt::Key_Right << lockAt(4);
    QTest::newRow("lock 3 left") << lockAt(3) << Qt::Key_Left << lockAt(2);
    QTest::newRow("lock 1 left stops") << lockAt(1) << Qt::Key_Left << lockAt(1);
    QTest::newRow("lock 6 right stops") << lockAt(6) << Qt::Key_Right << lockAt(6);
    // Nothing lies above the key lock, so Up leaves a lock position where it is.
    QTest::newRow("lock 4 up stops") << lockAt(4) << Qt::Key_Up << lockAt(4);
}

// Through real key presses on the focused button, as the user moves.
void TestKeyGrid::arrowsMoveByPlace()
{
    QFETCH(GridPosition, from);
    QFETCH(Qt::Key, arrow);
    QFETCH(GridPosition, to);

    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
    host.resize(800, 560);
    host.show();
    host.activateWindow();
    // Keyboard focus and key clicks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // The pure neighbour lookup is checked first, then the same move through a real key press.
    QCOMPARE(grid.neighbour(from, arrow), to);

    grid.button(from)->setFocus();
    QVERIFY(grid.button(from)->hasFocus());
    QTest::keyClick(grid.button(from), arrow);
    // On failure the message names the widget that has focus instead.
    QVERIFY2(grid.button(to)->hasFocus(),
             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                    : QStringLiteral("nothing focused")));
}

// The moves follow the buttons' places: Down lands straight below, Right
// straight to the right, and the nearest key-lock button is the nearest one
// drawn.
void TestKeyGrid::theRowsAndColumnsAreThePicture()
{
    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
    // For every key, any move Down or Right must land on a button drawn straight below or straight
    // beside it, and the opposite arrow must lead back.
    for (int n = 1; n <= KeyCount; ++n) {
        const QPoint here = centreInHost(grid.key(n), &host);
        const GridPosition down = grid.neighbour(keyAt(n), Qt::Key_Down);
        const GridPosition right = grid.neighbour(keyAt(n), Qt::Key_Right);
        if (down != keyAt(n)) {
            const QPoint below = centreInHost(grid.button(down), &host);
            QCOMPARE(below.x(), here.x());
            QVERIFY(below.y() > here.y());
            QCOMPARE(grid.neighbour(down, Qt::Key_Up), keyAt(n));
        } else {
            // Down stays put only on the bottom row: with 78 keys and 13 columns, that is keys 66
            // to 78.
            QVERIFY(n > KeyCount - GridColumns);
        }
        if (right != keyAt(n)) {
            const QPoint beside = centreInHost(grid.button(right), &host);
            QCOMPARE(beside.y(), here.y());
            QVERIFY(beside.x() > here.x());
            QCOMPARE(grid.neighbour(right, Qt::Key_Left), keyAt(n));
        } else {
            // Right stays put only at a row end, so only on multiples of 13 such as 13, 26 and 78.
            QCOMPARE(n % GridColumns, 0);
        }
    }
    // Every top-row key must go up to the lock button whose centre is horizontally nearest. A tie
    // counts as nearest.
    for (int n = 1; n <= GridColumns; ++n) {
        const GridPosition up = grid.neighbour(keyAt(n), Qt::Key_Up);
        QVERIFY(up.isLock());
        const QPoint here = centreInHost(grid.key(n), &host);
        const QPoint above = centreInHost(grid.button(up), &host);
        QVERIFY(above.y() < here.y());
        for (int i = 1; i <= LockCount; ++i)
            QVERIFY(std::abs(centreInHost(grid.lock(i), &host).x() - here.x())
                    >= std::abs(above.x() - here.x()));
    }
}

// Focus from the keyboard (Tab, arrows) is reported; a mouse press's is not.
void TestKeyGrid::keyboardFocusIsReported()
{
    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
    host.resize(800, 560);
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    QSignalSpy focused(&grid, &KeyGrid::focused);

    // Focus given by the mouse is not reported.
    grid.key(40)->setFocus(Qt::MouseFocusReason);
    QVERIFY(focused.isEmpty());
    // Tab from key 40 reaches key 41, and this is reported.
    QTest::keyClick(grid.key(40), Qt::Key_Tab);
    // Up from 41 moves 13 back, to 28.
    QTest::keyClick(grid.key(41), Qt::Key_Up);
    // Shift+Tab from 28 goes back to 27.
    QTest::keyClick(grid.key(28), Qt::Key_Tab, Qt::ShiftModifier);
    grid.key(78)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(grid.key(78), Qt::Key_Tab); // the last key: on to the key lock
    // A mouse press moves focus to key 5 without a report.
    QTest::mousePress(grid.key(5), Qt::LeftButton);
    QTest::mouseRelease(grid.key(5), Qt::LeftButton);
    QVERIFY(grid.key(5)->hasFocus());

    // Four keyboard moves, four reports. The two mouse-focus steps add none.
    QCOMPARE(focused.size(), 4);
    QCOMPARE(focused[0][0].value<GridPosition>(), keyAt(41));
    QCOMPARE(focused[1][0].value<GridPosition>(), keyAt(28));
    QCOMPARE(focused[2][0].value<GridPosition>(), keyAt(27));
    QCOMPARE(focused[3][0].value<GridPosition>(), lockAt(1));
}

// QTEST_MAIN creates the QApplication the grid widgets need.
QTEST_MAIN(TestKeyGrid)
#include "tst_keygrid.moc"
