// The key grid on its own: which captions each redraw touches, lighting and
// switching the buttons, and the positions its signals report.
#include "core/tables.h"
#include "testsupport/shippedtables.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vextrel;

Q_DECLARE_METATYPE(vextrel::GridPosition)

namespace {

enum class Redraw { All, Keys, Locks, Strings };

// What a redraw leaves on key 3 (made a string key), key 9 (made "1(End)"),
// its tooltip, key-lock position 2 (made "Enter(pad)") and key-lock position
// 4 (made a string), after every caption and tooltip was set to "old".
struct Expected
{
    QString key3, key9, tooltip9, lock2, lock4;
};

} // namespace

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

private:
    std::unique_ptr<test::LoadedTables> m_shipped;
};

void TestKeyGrid::initTestCase()
{
    m_shipped = test::loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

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
    QTest::newRow("strings") << Redraw::Strings << "String" << old << old << old << old;
}

void TestKeyGrid::redrawsTouchOnlyTheirOwnCaptions()
{
    QFETCH(Redraw, redraw);
    KeyTables tables = m_shipped->tables;
    QWidget host;
    KeyGrid grid(tables, &host);
    grid.refreshAll();
    const QString old = QStringLiteral("old");
    for (int n = 1; n <= KeyCount; ++n) {
        grid.key(n)->setText(old);
        grid.key(n)->setToolTip(old);
    }
    for (int i = 1; i <= LockCount; ++i)
        grid.lock(i)->setText(old);

    tables.KeyTable[3].IsString = true;
    tables.KeyTable[9] = {};
    tables.KeyTable[9].CodeIndex = FindCodeIndex(tables, "1(End)");
    tables.LockTable[2] = {};
    tables.LockTable[2].CodeIndex = FindCodeIndex(tables, "Enter(pad)");
    tables.LockTable[4] = {};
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
    grid.lightKeys({1, 40, 78});
    for (int n = 1; n <= KeyCount; ++n) {
        const bool lit = n == 1 || n == 40 || n == 78;
        QCOMPARE(grid.key(n)->background(), lit ? KeyGrid::litKeyFace() : KeyGrid::keyFace());
    }
    grid.lightKeys({2});
    QCOMPARE(grid.key(1)->background(), KeyGrid::keyFace());
    QCOMPARE(grid.key(2)->background(), KeyGrid::litKeyFace());
    grid.unlightKeys();
    for (int n = 1; n <= KeyCount; ++n)
        QCOMPARE(grid.key(n)->background(), KeyGrid::keyFace());

    grid.setButtonsEnabled(false);
    for (int n = 1; n <= KeyCount; ++n)
        QVERIFY(!grid.key(n)->isEnabled());
    for (int i = 1; i <= LockCount; ++i)
        QVERIFY(!grid.lock(i)->isEnabled());
    grid.setButtonsEnabled(true);
    QVERIFY(grid.key(78)->isEnabled() && grid.lock(6)->isEnabled());

    QVERIFY(!grid.key(0) && !grid.key(79) && !grid.lock(0) && !grid.lock(7));
    QCOMPARE(grid.shownKeyCaption(79), QString());
}

void TestKeyGrid::signalsNameThePosition()
{
    QWidget host;
    KeyGrid grid(m_shipped->tables, &host);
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
    grid.lock(6)->click();

    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed[0][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Key, 27}));
    QCOMPARE(pressed[0][1].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(pressed[1][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Lock, 5}));
    QVERIFY(!over.isEmpty());
    QCOMPARE(over.last()[0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Key, 78}));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].value<GridPosition>(), (GridPosition {GridPosition::Kind::Lock, 6}));
}

QTEST_MAIN(TestKeyGrid)
#include "tst_keygrid.moc"
