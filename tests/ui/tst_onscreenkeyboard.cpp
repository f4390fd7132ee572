// The on-screen keyboard the key editors share: its keys, arrangements and
// the latching modifier buttons.
#include "testsupport/uifixture.h"
#include "ui/common/twips.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace vextrel;
using namespace vextrel::test;

using Arrangement = OnScreenKeyboard::Arrangement;
// Registering the two enums lets QTest data columns and QFETCH carry them, and lets the
// modifierLatched and modifierReleased spies read their arguments back with value<Modifier>().
Q_DECLARE_METATYPE(Arrangement)
Q_DECLARE_METATYPE(Modifier)

namespace {

// All six modifiers, walked after each latch or release to check that only the one clicked changed
// and only its opposite was disabled.
const Modifier AllModifiers[] = {Modifier::ShiftL, Modifier::ShiftR, Modifier::CtrlL,
                                 Modifier::CtrlR,  Modifier::AltL,   Modifier::AltR};

// Gives the short prefix that modifiersLieOverTheirKeys_data puts in front of each generated row
// name, e.g. "lock" for KeyLock; a value outside the three cases falls out of the switch and
// yields an empty QString.
QString arrangementName(Arrangement a)
{
    switch (a) {
    case Arrangement::SingleKey:
        return QStringLiteral("single");
    case Arrangement::KeyLock:
        return QStringLiteral("lock");
    case Arrangement::StringKey:
        return QStringLiteral("string");
    }
    return {};
}

} // namespace

// Each test builds its own OnScreenKeyboard from the tables loaded once in initTestCase, so no
// keyboard state carries from one test to the next.
class TestOnScreenKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keysSitWhereTheArrangementPutsThem_data();
    void keysSitWhereTheArrangementPutsThem();
    void everyKeyHasItsOwnPlace_data();
    void everyKeyHasItsOwnPlace();
    void modifiersLieOverTheirKeys_data();
    void modifiersLieOverTheirKeys();
    void captionsAndTypeSizes();
    void onlyTheKeysUnderTheModifiersAreDisabled();
    void keyClicksReportTheirIndex();
    void latchingDisablesTheOppositeButton_data();
    void latchingDisablesTheOppositeButton();
    void releasingFromCodeIsSilent();
    void prepareReleasesAndEnablesEverything();
    void shiftedNames_data();
    void shiftedNames();

private:
    // Loaded once and shared read-only by every test; each keyboard is built from its tables.
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestOnScreenKeyboard::initTestCase()
{
    // Tests show and drop keyboard windows; without this the application could quit when the last
    // one closes.
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    // A failed load stops the whole test case, with the load status described as the message.
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestOnScreenKeyboard::keysSitWhereTheArrangementPutsThem_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("designed"); // twips, width before the 70 taken off

    const auto single = Arrangement::SingleKey;
    const auto lock = Arrangement::KeyLock;
    const auto string = Arrangement::StringKey;
    // The expected key is the designed rectangle with 70 twips taken off its width, e.g. ESC at
    // 360,1320 sized 650x500 must sit at twipsRect(360, 1320, 580, 500).
    QTest::newRow("single Print Screen") << single << 103 << QRect(9240, 600, 885, 495);
    QTest::newRow("single ESC") << single << 1 << QRect(360, 1320, 650, 500);
    QTest::newRow("single F12") << single << 13 << QRect(7560, 1320, 650, 500);
    QTest::newRow("single 7(&&)") << single << 22 << QRect(4200, 2040, 765, 500);
    QTest::newRow("single a") << single << 43 << QRect(1200, 3360, 650, 500);
    QTest::newRow("single Space") << single << 70 << QRect(2640, 4680, 2685, 500);
    QTest::newRow("single keypad +") << single << 80 << QRect(11280, 1560, 650, 1455);
    QTest::newRow("single NULL") << single << 0 << QRect(11160, 4920, 765, 975);
    QTest::newRow("single RIGHT") << single << 98 << QRect(11040, 6360, 885, 500);
    // Key lock rows sit 120 twips higher than single key rows: Print Screen 600 to 480, Space 4680
    // to 4560, NULL 4920 to 4800; key 22 also shrinks from 765 to 645.
    QTest::newRow("lock Print Screen") << lock << 103 << QRect(9240, 480, 885, 495);
    QTest::newRow("lock 7(&&) narrower") << lock << 22 << QRect(4200, 1920, 645, 500);
    QTest::newRow("lock Space") << lock << 70 << QRect(2640, 4560, 2685, 500);
    QTest::newRow("lock NULL") << lock << 0 << QRect(11160, 4800, 765, 975);
    // The string key arrangement has a layout of its own, not a fixed shift: 7(&&) sits 240 twips
    // above its single key place, and keypad 0 and UP are far wider.
    QTest::newRow("string F7") << string << 8 << QRect(4560, 1080, 645, 500);
    QTest::newRow("string 7(&&)") << string << 22 << QRect(4200, 1800, 645, 500);
    QTest::newRow("string e(E)") << string << 33 << QRect(3240, 2520, 645, 495);
    QTest::newRow("string Win95(R)") << string << 100 << QRect(6120, 4440, 1125, 500);
    QTest::newRow("string keypad 0") << string << 84 << QRect(9120, 4440, 1485, 500);
    QTest::newRow("string NULL") << string << 0 << QRect(11040, 5040, 885, 975);
    QTest::newRow("string UP") << string << 95 << QRect(9120, 6000, 2805, 500);
}

void TestOnScreenKeyboard::keysSitWhereTheArrangementPutsThem()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(int, index);
    QFETCH(QRect, designed);
    OnScreenKeyboard keyboard(m_shipped->tables, arrangement);
    // Keys are looked up by index and named "Command1_<index>", which the next comparison checks.
    ScreenKey *key = keyboard.Command1(index);
    QVERIFY(key);
    QCOMPARE(key->objectName(), QStringLiteral("Command1_%1").arg(index));
    // twipsRect converts the corrected designed rectangle to pixels so it compares directly with
    // the widget geometry.
    QCOMPARE(key->geometry(),
             twipsRect(designed.x(), designed.y(), designed.width() - 70, designed.height()));
}

void TestOnScreenKeyboard::everyKeyHasItsOwnPlace_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QSize>("window"); // client area of the editor, twips
    QTest::addColumn<QStringList>("overlaps"); // keys drawn partly over one another
    // Shift(L)'s key reaches under "z(Z)" (both lie under the shiftL button);
    // in the single key arrangement "7(&&)" reaches under "8(*)", which the
    // key lock arrangement avoids with its narrower key 22.
    QTest::newRow("single") << Arrangement::SingleKey << QSize(11880, 6990)
                            << QStringList {"22/23", "55/56"};
    // Only the height differs per arrangement: 6990 twips single, 6945 key lock, 7065 string key,
    // all 11880 wide.
    QTest::newRow("lock") << Arrangement::KeyLock << QSize(11880, 6945) << QStringList {"55/56"};
    QTest::newRow("string") << Arrangement::StringKey << QSize(11880, 7065)
                            << QStringList {"55/56"};
}

// A slip in a layout table shows as a key left at 0,0, two keys on one
// place, or a key outside the window.
void TestOnScreenKeyboard::everyKeyHasItsOwnPlace()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QSize, window);
    QFETCH(QStringList, overlaps);
    OnScreenKeyboard keyboard(m_shipped->tables, arrangement);
    // Command1 returns null just outside the key range, at -1 and at 105.
    QVERIFY(!keyboard.Command1(-1) && !keyboard.Command1(105));
    // The client area in pixels, anchored at 0,0; both the keyboard and every key must lie inside
    // it.
    const QRect client(QPoint(0, 0), twipsSize(window.width(), window.height()));
    QVERIFY(client.contains(keyboard.geometry()));
    QStringList found;
    for (int i = 0; i < ScreenKeyCount; ++i) {
        const QRect place = keyboard.Command1(i)->geometry();
        // A key whose geometry was never set keeps a tiny size, so each key must be over 20 pixels
        // in both directions; the message names the failing index.
        QVERIFY2(place.width() > 20 && place.height() > 20, qPrintable(QString::number(i)));
        QVERIFY2(client.contains(place), qPrintable(QString::number(i)));
        // Each pair is tested once, j after i.
        for (int j = i + 1; j < ScreenKeyCount; ++j) {
            // Tall keypad keys may touch the key under them by a pixel row.
            const QRect both = place & keyboard.Command1(j)->geometry();
            // An intersection only one pixel thick in either direction is ignored; any thicker
            // overlap is recorded as "i/j".
            if (!both.isEmpty() && both.height() > 1 && both.width() > 1)
                found << QStringLiteral("%1/%2").arg(qMin(i, j)).arg(qMax(i, j));
        }
    }
    // Sorted so the result does not depend on discovery order; the expected lists are written
    // sorted.
    found.sort();
    QCOMPARE(found, overlaps);
}

void TestOnScreenKeyboard::modifiersLieOverTheirKeys_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<Modifier>("modifier");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place"); // twips
    QTest::addColumn<int>("key");

    // Expected data for one modifier button: its object name, caption, place in twips (height is
    // always 495) and the index of the key it covers.
    struct Row
    {
        Modifier m;
        const char *name;
        const char *caption;
        int left, top, width;
        int key;
    };
    const Row single[] = {
        {Modifier::ShiftL, "shiftL", "Shift(L)", 0, 4080, 1575, 55},
        {Modifier::ShiftR, "shiftR", "Shift(R)", 7560, 4080, 1455, 66},
        {Modifier::CtrlL, "CtrlL", "Ctrl(L)", 0, 4680, 855, 68},
        {Modifier::CtrlR, "CtrlR", "Ctrl(R)", 8160, 4680, 855, 87},
        {Modifier::AltL, "AltL", "Alt(L)", 1800, 4680, 855, 69},
        {Modifier::AltR, "AltR", "Alt(R)", 5280, 4680, 855, 86},
    };
    // raise is how many twips an arrangement lifts the buttons, e.g. shiftL's top goes from 4080
    // in single key to 3960 in key lock.
    const struct
    {
        Arrangement arrangement;
        int raise;
    } arrangements[] = {{Arrangement::SingleKey, 0}, {Arrangement::KeyLock, 120}};
    for (const auto &a : arrangements) {
        for (const Row &r : single) {
            // Row names combine the arrangement prefix and the button name, such as "lock AltR".
            QTest::addRow("%s %s", qPrintable(arrangementName(a.arrangement)), r.name)
                << a.arrangement << r.m << r.name << r.caption
                << QRect(r.left, r.top - a.raise, r.width, 495) << r.key;
        }
    }
    // The string key arrangement is spot-checked with two buttons; shiftL sits at 3840, 240 twips
    // above its single key place.
    QTest::newRow("string shiftL") << Arrangement::StringKey << Modifier::ShiftL << "shiftL"
                                   << "Shift(L)" << QRect(0, 3840, 1575, 495) << 55;
    QTest::newRow("string CtrlR") << Arrangement::StringKey << Modifier::CtrlR << "CtrlR"
                                  << "Ctrl(R)" << QRect(8160, 4440, 855, 495) << 87;
}

void TestOnScreenKeyboard::modifiersLieOverTheirKeys()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(Modifier, modifier);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(int, key);
    OnScreenKeyboard keyboard(m_shipped->tables, arrangement);
    LatchButton *button = keyboard.modifierButton(modifier);
    QCOMPARE(button->objectName(), name);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), twipsRect(place.x(), place.y(), place.width(), place.height()));
    // modifierCode gives the index of the key under the button; these are the same six indices
    // that prepare disables.
    QCOMPARE(OnScreenKeyboard::modifierCode(modifier), key);
    QVERIFY(button->isCheckable());
    // Every modifier button uses 9 points, a 192 grey button face and black text.
    QCOMPARE(button->font().pointSizeF(), 9.0);
    QCOMPARE(button->palette().color(QPalette::Button), QColor(192, 192, 192));
    QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Wherever the button and its key overlap, the button is on top.
    const QRect both = button->geometry() & keyboard.Command1(key)->geometry();
    QVERIFY(!both.isEmpty());
    // childAt returns the topmost child at a point, so the button must be stacked above its key
    // where they overlap.
    QCOMPARE(keyboard.childAt(both.center()), static_cast<QWidget *>(button));
}

void TestOnScreenKeyboard::captionsAndTypeSizes()
{
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::SingleKey);
    // The keyboard's own font size, which keys with short captions inherit.
    const qreal defaultSize = keyboard.font().pointSizeF();
    for (int i = 0; i < ScreenKeyCount; ++i) {
        ScreenKey *key = keyboard.Command1(i);
        const std::string &caption = m_shipped->tables.KeyCaptions[std::size_t(i)];
        // Captions come from the tables' KeyCaptions, read as Latin-1.
        QCOMPARE(key->text(), QString::fromLatin1(caption.c_str()));
        // A caption longer than two characters gets 9 points, e.g. "ESC" has 3 and does, while
        // "F1" has 2 and keeps the default.
        if (caption.size() > 2)
            QCOMPARE(key->font().pointSizeF(), 9.0);
        else
            QCOMPARE(key->font().pointSizeF(), defaultSize);
        // WA_SetFont proves the 9 points were set on the key itself rather than inherited, which
        // would pass the size check if the default were also 9.
        QCOMPARE(key->testAttribute(Qt::WA_SetFont), caption.size() > 2);
    }
    // Spot checks of the rule: "F1", "*" and "5" keep the default type,
    // "ESC", "F10", "1(!)" get 9 points; the doubled ampersand is the
    // button text that shows one.
    QVERIFY(!keyboard.Command1(2)->testAttribute(Qt::WA_SetFont));
    QVERIFY(!keyboard.Command1(72)->testAttribute(Qt::WA_SetFont));
    QVERIFY(!keyboard.Command1(78)->testAttribute(Qt::WA_SetFont));
    QVERIFY(keyboard.Command1(1)->testAttribute(Qt::WA_SetFont));
    QVERIFY(keyboard.Command1(11)->testAttribute(Qt::WA_SetFont));
    QCOMPARE(keyboard.Command1(22)->text(), QStringLiteral("7(&&)"));
    QCOMPARE(keyboard.Command1(53)->text(), QStringLiteral("'(\")"));
    // Caption spacing is kept exactly as in the table.
    QCOMPARE(keyboard.Command1(75)->text(), QStringLiteral("  8     Up"));
}

void TestOnScreenKeyboard::onlyTheKeysUnderTheModifiersAreDisabled()
{
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::KeyLock);
    // prepare disables the keys lying under the six modifier buttons and leaves every other key
    // enabled.
    keyboard.prepare();
    // The indices equal the modifierCode values, one per modifier button.
    const QList<int> covered {55, 66, 68, 69, 86, 87};
    for (int i = 0; i < ScreenKeyCount; ++i)
        QCOMPARE(keyboard.Command1(i)->isEnabled(), !covered.contains(i));
}

void TestOnScreenKeyboard::keyClicksReportTheirIndex()
{
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::SingleKey);
    // The keyboard is shown so that mouse and key events reach its widgets.
    keyboard.show();
    QSignalSpy clicks(&keyboard, &OnScreenKeyboard::keyClicked);
    QTest::mouseClick(keyboard.Command1(43), Qt::LeftButton);
    QTest::mouseClick(keyboard.Command1(0), Qt::LeftButton);
    // The click on key 55 must add no signal, so exactly three are expected below.
    QTest::mouseClick(keyboard.Command1(55), Qt::LeftButton); // disabled
    keyboard.Command1(104)->setFocus();
    // Space on the focused key activates it like a click, so keyboard input reports the index too.
    QTest::keyClick(keyboard.Command1(104), Qt::Key_Space);
    QCOMPARE(clicks.size(), 3);
    // The first signal argument is the key index, in click order.
    QCOMPARE(clicks[0][0].toInt(), 43);
    QCOMPARE(clicks[1][0].toInt(), 0);
    QCOMPARE(clicks[2][0].toInt(), 104);
}

void TestOnScreenKeyboard::latchingDisablesTheOppositeButton_data()
{
    QTest::addColumn<Modifier>("modifier");
    QTest::addColumn<Modifier>("opposite");
    QTest::newRow("Shift(L)") << Modifier::ShiftL << Modifier::ShiftR;
    QTest::newRow("Shift(R)") << Modifier::ShiftR << Modifier::ShiftL;
    QTest::newRow("Ctrl(L)") << Modifier::CtrlL << Modifier::CtrlR;
    QTest::newRow("Ctrl(R)") << Modifier::CtrlR << Modifier::CtrlL;
    QTest::newRow("Alt(L)") << Modifier::AltL << Modifier::AltR;
    QTest::newRow("Alt(R)") << Modifier::AltR << Modifier::AltL;
}

void TestOnScreenKeyboard::latchingDisablesTheOppositeButton()
{
    QFETCH(Modifier, modifier);
    QFETCH(Modifier, opposite);
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::SingleKey);
    keyboard.show();
    keyboard.prepare();
    // opposite pairs the left and right button of the same modifier.
    QCOMPARE(OnScreenKeyboard::opposite(modifier), opposite);
    QSignalSpy latched(&keyboard, &OnScreenKeyboard::modifierLatched);
    QSignalSpy released(&keyboard, &OnScreenKeyboard::modifierReleased);
    LatchButton *button = keyboard.modifierButton(modifier);

    // A click latches the button: it becomes checked, the keyboard records it and modifierLatched
    // fires once.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(button->LatchState(), LatchButton::Latched);
    for (Modifier m : AllModifiers) {
        QCOMPARE(keyboard.latched(m), m == modifier);
        // Latching disables only the opposite button; the other four stay enabled.
        QCOMPARE(keyboard.modifierButton(m)->isEnabled(), m != opposite);
    }
    QCOMPARE(latched.size(), 1);
    QCOMPARE(latched[0][0].value<Modifier>(), modifier);
    QCOMPARE(released.size(), 0);
    // The disabled opposite cannot be latched.
    QTest::mouseClick(keyboard.modifierButton(opposite), Qt::LeftButton);
    QVERIFY(!keyboard.latched(opposite));

    // A second click releases it, re-enables every button and fires modifierReleased once with no
    // new modifierLatched.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    for (Modifier m : AllModifiers) {
        QVERIFY(!keyboard.latched(m));
        QVERIFY(keyboard.modifierButton(m)->isEnabled());
    }
    QCOMPARE(latched.size(), 1);
    QCOMPARE(released.size(), 1);
    QCOMPARE(released[0][0].value<Modifier>(), modifier);
}

void TestOnScreenKeyboard::releasingFromCodeIsSilent()
{
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::StringKey);
    keyboard.show();
    LatchButton *altL = keyboard.modifierButton(Modifier::AltL);
    // The button's own Released and Click signals are spied on to show that state changes made
    // from code emit neither.
    QSignalSpy buttonReleased(altL, &LatchButton::Released);
    QSignalSpy buttonClick(altL, &LatchButton::Click);
    QSignalSpy released(&keyboard, &OnScreenKeyboard::modifierReleased);

    QTest::mouseClick(altL, Qt::LeftButton);
    QCOMPARE(buttonClick.size(), 1);
    // Unlatching from code unchecks the button without emitting Released.
    altL->setLatchState(LatchButton::Unlatched); // LatchState = 2
    QVERIFY(!altL->isChecked());
    QCOMPARE(buttonReleased.size(), 0);
    // Latching from code emits no Click, so the count stays at the one real click.
    altL->setLatchState(LatchButton::Latched);
    QCOMPARE(buttonClick.size(), 1);

    // releaseQuietly clears the keyboard's record and the button and re-enables AltR, with no
    // signal from the button or the keyboard.
    keyboard.releaseQuietly(Modifier::AltL);
    QVERIFY(!altL->isChecked());
    QVERIFY(!keyboard.AltLLatched());
    QVERIFY(keyboard.modifierButton(Modifier::AltR)->isEnabled());
    QCOMPARE(buttonReleased.size(), 0);
    QCOMPARE(released.size(), 0);
}

void TestOnScreenKeyboard::prepareReleasesAndEnablesEverything()
{
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::SingleKey);
    keyboard.show();
    QSignalSpy released(&keyboard, &OnScreenKeyboard::modifierReleased);
    // One button from each pair, so no click lands on a button disabled by an earlier latch.
    QTest::mouseClick(keyboard.modifierButton(Modifier::ShiftL), Qt::LeftButton);
    QTest::mouseClick(keyboard.modifierButton(Modifier::CtrlR), Qt::LeftButton);
    QTest::mouseClick(keyboard.modifierButton(Modifier::AltR), Qt::LeftButton);
    QVERIFY(keyboard.shiftLatched() && keyboard.ctrlLatched() && keyboard.AltRLatched());

    // prepare releases every latch and re-enables every button without any modifierReleased.
    keyboard.prepare();
    for (Modifier m : AllModifiers) {
        QVERIFY(!keyboard.latched(m));
        QVERIFY(!keyboard.modifierButton(m)->isChecked());
        QVERIFY(keyboard.modifierButton(m)->isEnabled());
    }
    QCOMPARE(released.size(), 0);

    QTest::mouseClick(keyboard.modifierButton(Modifier::CtrlL), Qt::LeftButton);
    // clearLatches also releases silently, with the count still zero.
    keyboard.clearLatches();
    QVERIFY(!keyboard.CtrlLLatched());
    QVERIFY(!keyboard.modifierButton(Modifier::CtrlL)->isChecked());
    QCOMPARE(released.size(), 0);
}

void TestOnScreenKeyboard::shiftedNames_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    // shiftedName gives the name a key shows, taking Shift from a latched ShiftR; without it the
    // plain name comes back.
    QTest::newRow("1") << false << 16 << "1";
    QTest::newRow("Shift 1") << true << 16 << "!";
    QTest::newRow("Shift apostrophe") << true << 53 << "\"";
    QTest::newRow("Shift backslash") << true << 67 << "|";
    QTest::newRow("Shift ;") << true << 52 << ":";
    QTest::newRow("Shift a") << true << 43 << "A";
    QTest::newRow("Shift 7") << true << 22 << "&";
    // Keys without a shifted form, such as keypad / and F1, keep their name under Shift.
    QTest::newRow("Shift keypad / stays") << true << 102 << "/(pad)";
    QTest::newRow("Shift F1 stays") << true << 2 << "F1";
    QTest::newRow("NULL") << false << 0 << "NULL";
    // Indices above or below the table give an empty string rather than failing.
    QTest::newRow("outside the table") << true << 500 << "";
    QTest::newRow("below the table") << false << -1 << "";
}

void TestOnScreenKeyboard::shiftedNames()
{
    QFETCH(bool, shift);
    QFETCH(int, index);
    QFETCH(QString, shown);
    OnScreenKeyboard keyboard(m_shipped->tables, Arrangement::SingleKey);
    keyboard.show();
    // The keyboard was shown above, so this click reaches ShiftR and latches it before the name is
    // asked for.
    if (shift)
        QTest::mouseClick(keyboard.modifierButton(Modifier::ShiftR), Qt::LeftButton);
    // The name comes back as a std::string and is read as Latin-1.
    QCOMPARE(QString::fromLatin1(keyboard.shiftedName(index).c_str()), shown);
}

// QTEST_MAIN supplies main with a QApplication; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestOnScreenKeyboard)
#include "tst_onscreenkeyboard.moc"
