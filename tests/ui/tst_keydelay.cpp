// The key delay dialog.
#include "link/cancellation.h"
#include "testsupport/uifixture.h"
#include "ui/app/eventloopwait.h"
#include "ui/main/keydelay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace vextrel;
using namespace vextrel::test;

// Each private slot is a Qt Test function, run in declaration order. A slot ending in _data
// supplies the rows for the test slot of the same name. Every test builds its own Rig and dialog
// from the tables loaded once in initTestCase.
class TestKeyDelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutAndStart();
    void sliderSetsValueAndSpeed_data();
    void sliderSetsValueAndSpeed();
    void animationCycles();
    void setDelaySendsTheShownValue_data();
    void setDelaySendsTheShownValue();
    void closeBoxSendsNothing();
    void refusedAccessIsReported();
    void cannotCloseOrResendWhileSending();
    void valueBoxIsReadableButNotEditable();

    void quittingMidCommandFinishesItWithItsPacing();
    void secondRequestCutsTheCommandShort();
    void requestBeforeTheClickSendsNothing();

private:
    // Loaded once in initTestCase and owned here; each test copies nothing from it but hands
    // m_shipped->tables to a fresh Rig.
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestKeyDelay::initTestCase()
{
    // Keeps the application running when a tested dialog closes inside a running event loop, so
    // only the explicit exit in the quitting test ends QCoreApplication::exec.
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    // If the shipped tables fail to load, initTestCase fails with the status description, and Qt
    // Test then runs none of the tests that depend on them.
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestKeyDelay::layoutAndStart()
{
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("keydelay"));
    // At 15 twips per pixel, 4800 / 15 = 320 and 2310 / 15 = 154.
    QCOMPARE(dialog.size(), QSize(320, 154)); // 4800 x 2310 twips
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    auto *label = dialog.findChild<QLabel *>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Delay Time"));
    QCOMPARE(label->pos(), QPoint(32, 24));
    QVERIFY(label->geometry().right() < 128); // clear of Text1 in any font
    auto *text1 = dialog.findChild<QLineEdit *>("Text1");
    QVERIFY(text1);
    QCOMPARE(text1->text(), QStringLiteral("1"));
    QVERIFY(text1->isReadOnly());
    QCOMPARE(text1->geometry(), QRect(128, 24, 81, 27));
    auto *slider = dialog.findChild<QSlider *>("Slider1");
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 255);
    QCOMPARE(slider->geometry(), QRect(48, 80, 217, 25));
    auto *button = dialog.findChild<QPushButton *>("Button1");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Set Delay"));
    QCOMPARE(button->geometry(), QRect(240, 128, 65, 17));
    QVERIFY(button->isFlat());

    // Image1 has valid indexes 2 to 8 only, and all seven images share one rectangle, so they
    // stack on top of each other and the animation shows one of them at a time.
    for (int index = 2; index <= 8; ++index) {
        QLabel *image = dialog.Image1(index);
        QVERIFY(image);
        QCOMPARE(image->objectName(), QStringLiteral("Image1_%1").arg(index));
        QCOMPARE(image->geometry(), QRect(256, 24, 32, 32));
        QVERIFY(!image->pixmap().isNull());
    }
    // An index outside 2 to 8 gives a null pointer rather than a widget.
    QVERIFY(!dialog.Image1(1) && !dialog.Image1(9));

    auto *timer = dialog.findChild<QTimer *>("Timer1");
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10);
    // The animation starts on the first valid image index.
    QCOMPARE(dialog.AnimFrame(), 2);
}

void TestKeyDelay::sliderSetsValueAndSpeed_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");
    // The timer interval follows the slider position in milliseconds, except that position 0 gives
    // an interval of 1 rather than 0, while Text1 still shows "0".
    QTest::newRow("40") << 40 << "40" << 40;
    QTest::newRow("0 steps every millisecond") << 0 << "0" << 1;
    QTest::newRow("255") << 255 << "255" << 255;
    QTest::newRow("7") << 7 << "7" << 7;
}

void TestKeyDelay::sliderSetsValueAndSpeed()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(int, interval);
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    auto *slider = dialog.findChild<QSlider *>("Slider1");
    // QSlider emits valueChanged only when the value really changes, so an already current value
    // would leave Text1 and Timer1 untouched.
    slider->setValue(position == 0 ? 5 : 0); // move away first, so every row is a move
    slider->setValue(position);
    QCOMPARE(dialog.findChild<QLineEdit *>("Text1")->text(), text);
    QCOMPARE(dialog.findChild<QTimer *>("Timer1")->interval(), interval);
    // Moving the slider only updates the display and the timer and sends nothing over the link.
    QVERIFY(rig.trace.lines.empty());
}

void TestKeyDelay::animationCycles()
{
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QList<int> shown;
    // Nine ticks over seven images. Each animate shows the current frame and then advances it,
    // wrapping from 8 back to 2, so the ninth tick shows 3 and leaves AnimFrame at 4.
    for (int tick = 0; tick < 9; ++tick) {
        // Ticks are driven by hand, and no events are processed in this loop, so Timer1 cannot add
        // a frame in between.
        dialog.animate();
        int visible = 0;
        for (int index = 2; index <= 8; ++index) {
            if (dialog.Image1(index)->isVisible()) {
                QCOMPARE(visible, 0); // one picture at a time
                visible = index;
            }
        }
        shown << visible;
    }
    QCOMPARE(shown, (QList<int> {2, 3, 4, 5, 6, 7, 8, 2, 3}));
    QCOMPARE(dialog.AnimFrame(), 4);
}

void TestKeyDelay::setDelaySendsTheShownValue_data()
{
    QTest::addColumn<int>("position"); // -1: slider left alone
    QTest::addColumn<int>("value");
    // With the slider left alone, the value sent is the 1 that Text1 starts with.
    QTest::newRow("at once: Text1 starts at 1") << -1 << 0x01;
    QTest::newRow("slider at 40") << 40 << 40;
    QTest::newRow("slider at 255") << 255 << 0xFF;
    QTest::newRow("slider at 0") << 0 << 0x00;
}

void TestKeyDelay::setDelaySendsTheShownValue()
{
    QFETCH(int, position);
    QFETCH(int, value);
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The expected value then equals the slider position, for example 40 goes out as 0x28.
    if (position >= 0)
        dialog.findChild<QSlider *>("Slider1")->setValue(position);

    bool shownAtMessage = false;
    // The hook runs when the message is recorded, so shownAtMessage tells whether the dialog was
    // still visible at that moment. This checks that "Set OK!" appears before the dialog closes.
    rig.dialogs.onCall = [&](const DialogCall &) {
        shownAtMessage = dialog.isVisible();
    };
    QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);

    // Only the fourth byte depends on the shown value. The bytes around it are the same in every
    // row.
    const std::vector<std::uint8_t> expected {0xEA, 0x81, 0xE8, std::uint8_t(value), 0x00, 0xF4};
    QCOMPARE(rig.trace.dataBytes(), expected);
    // The simulated keyboard keeps the delay it received, so this checks the value's effect and
    // not only the traffic.
    QCOMPARE(rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(value));
    QCOMPARE(rig.keyboard.maskRegister() & 0x02, 0); // keyboard interrupt unmasked again
    // The rig records every wait the send asks for: five waits of 100 ms for one sequence.
    QCOMPARE(rig.waits, (std::vector<int> {100, 100, 100, 100, 100}));

    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Information);
    QCOMPARE(rig.dialogs.calls[0].text, QStringLiteral("Set OK!"));
    QVERIFY(shownAtMessage);
    QVERIFY(!dialog.isVisible());
    // On success the dialog closes through acceptance, so callers see QDialog::Accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The animation timer is stopped once the dialog has closed.
    QVERIFY(!dialog.findChild<QTimer *>("Timer1")->isActive());
}

void TestKeyDelay::closeBoxSendsNothing()
{
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    dialog.findChild<QSlider *>("Slider1")->setValue(99);
    // When no send is running, close() is allowed and returns true. Closing never sends the slider
    // value.
    QVERIFY(dialog.close());
    QVERIFY(rig.trace.lines.empty());
    QVERIFY(!rig.keyboard.heldKeyDelay().has_value());
    QCOMPARE(rig.dialogs.calls.size(), 0);
    QVERIFY(!dialog.findChild<QTimer *>("Timer1")->isActive());
}

void TestKeyDelay::refusedAccessIsReported()
{
    Rig rig(m_shipped->tables);
    // The simulated keyboard refuses port access and carries a reason text, which the error
    // message must pass on.
    rig.keyboard.setAccessDenied(true, "ports are not open to this user");
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0); // never "Set OK!"
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    // The error shows the keyboard's own reason, so the user sees why access failed.
    QVERIFY2(errors[0].contains("ports are not open to this user"), qPrintable(errors[0]));
    // The refusal comes before any byte is written.
    QVERIFY(rig.trace.dataBytes().empty());
    QVERIFY(dialog.isVisible()); // the user can try again or close it
    // After a failure the button is enabled again, so a retry is possible.
    QVERIFY(dialog.findChild<QPushButton *>("Button1")->isEnabled());
}

void TestKeyDelay::cannotCloseOrResendWhileSending()
{
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    auto *button = dialog.findChild<QPushButton *>("Button1");
    // Both flags start true, so if the hook never runs, the assertions below fail instead of
    // passing by default.
    bool closedDuring = true;
    bool buttonOnDuring = true;
    rig.onWait = [&](int) {
        // The hook acts once, when the second wait is recorded, which is in the middle of the
        // sequence.
        if (rig.waits.size() == 2) {
            // Every way of ending the dialog is tried while the send runs: close(), Escape, and a
            // direct second setDelay call.
            closedDuring = dialog.close();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            buttonOnDuring = button->isEnabled();
            dialog.setDelay(); // a second click gets nowhere
        }
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!closedDuring);
    QVERIFY(!buttonOnDuring);
    // Six data bytes make exactly one full sequence, the same length as in
    // setDelaySendsTheShownValue, so the second setDelay added nothing.
    QCOMPARE(rig.trace.dataBytes().size(), std::size_t(6)); // one sequence only
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Information), QStringList {"Set OK!"});
    QCOMPARE(rig.dialogs.count(DialogCall::Error), 0);
}

// Text1 is drawn as an enabled box (legible, not greyed out), but the
// value only ever comes from the slider.
void TestKeyDelay::valueBoxIsReadableButNotEditable()
{
    Rig rig(m_shipped->tables);
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *text1 = dialog.findChild<QLineEdit *>("Text1");
    QVERIFY(text1);
    QVERIFY(text1->isEnabled());
    QVERIFY(text1->isReadOnly());
    // NoFocus keeps both Tab and clicks from ever giving Text1 keyboard focus.
    QCOMPARE(text1->focusPolicy(), Qt::NoFocus);

    // Typing, pasting over or tabbing into it changes nothing.
    QTest::mouseClick(text1, Qt::LeftButton);
    // Any typing would have to reach the read-only box, and it changes nothing.
    QTest::keyClicks(text1, "99");
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QVERIFY(!text1->hasFocus());
    QCOMPARE(text1->text(), QStringLiteral("1"));
    // The slider is the only writer of Text1.
    dialog.findChild<QSlider *>("Slider1")->setValue(42);
    QCOMPARE(text1->text(), QStringLiteral("42"));
    QVERIFY(rig.trace.lines.empty());
}

void TestKeyDelay::quittingMidCommandFinishesItWithItsPacing()
{
    // Real event-loop waits, divided by 20; the application quits after the
    // second byte. The command is short: it goes out whole, then nothing.
    Rig rig(m_shipped->tables);
    // One cancellation token is shared by the link and the paced wait.
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    // A wait strategy built on the same token that runs the event loop while it waits. This lets
    // QCoreApplication::exit take effect in the middle of the command.
    const WaitStrategy paced = makeEventLoopWait(&cancel);
    using Clock = std::chrono::steady_clock;
    // Set to false if any wait returns early, for example after the quit.
    bool allWaitsWhole = true;
    rig.onWait = [&](int ms) {
        // Quitting at the second recorded wait puts the exit in the middle of the five-wait
        // command.
        if (rig.waits.size() == 2)
            QCoreApplication::exit(0);
        const auto start = Clock::now();
        paced(ms / 20);
        // Each wait must last its full scaled time even after the quit: 100 ms / 20 = 5 ms real
        // time.
        allWaitsWhole = allWaitsWhole && Clock::now() - start >= std::chrono::milliseconds(ms / 20);
    };
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    // A zero-delay single shot puts off the click until exec has started the loop, so the send
    // runs inside a live event loop that exit can reach.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    });
    QCoreApplication::exec();

    QVERIFY(allWaitsWhole);
    // All five waits took place: the quit did not cut the short command.
    QCOMPARE(rig.waits.size(), std::size_t(5));
    QCOMPARE(rig.trace.dataBytes(),
             (std::vector<std::uint8_t> {0xEA, 0x81, 0xE8, 0x01, 0x00, 0xF4}));
    QCOMPARE(rig.keyboard.heldKeyDelay(), std::optional<std::uint8_t>(1));
    // A stop was requested, yet the command completed and reported success, unlike the case in
    // which a second request is made.
    QVERIFY(cancel.requested());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Information), QStringList {"Set OK!"});
    QVERIFY(!dialog.isVisible());
}

void TestKeyDelay::secondRequestCutsTheCommandShort()
{
    Rig rig(m_shipped->tables);
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    rig.onWait = [&](int) {
        if (rig.waits.size() == 2) {
            // Two requests at the second wait. One request, as in the quitting test, lets the
            // short command finish, while a second one stops it straight away.
            cancel.request();
            cancel.request();
        }
    };
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);

    // Two bytes with their waits, then only the closing byte and the mask.
    QCOMPARE(rig.trace.dataBytes(), (std::vector<std::uint8_t> {0xEA, 0x81, 0xF4}));
    QCOMPARE(rig.keyboard.maskRegister(), std::uint8_t(0xB8));
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    // The error names how far the command got: 2 of its 5 bytes.
    QVERIFY2(errors[0].startsWith("The key delay was not set.\n\nthe command was stopped at once "
                                  "after 2 of its 5 bytes."),
             qPrintable(errors[0]));
    // HalfSentKeyDelayAdvice is compared as Latin-1 text inside the message.
    QVERIFY2(errors[0].contains(QString::fromLatin1(HalfSentKeyDelayAdvice)),
             qPrintable(errors[0]));
    // The dialog is back in the user's hands.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.findChild<QPushButton *>("Button1")->isEnabled());
    // No send is running any more, so the close box works again.
    QVERIFY(dialog.close());
}

void TestKeyDelay::requestBeforeTheClickSendsNothing()
{
    Rig rig(m_shipped->tables);
    Cancellation cancel;
    rig.link.setCancellation(&cancel);
    // The stop is requested before the button is pressed, so the send checks the token before
    // writing its first byte.
    cancel.requestStop();
    keydelay dialog(rig.link, rig.dialogs);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    // Not even a trace line is written, which is stricter than checking the data bytes.
    QVERIFY(rig.trace.lines.empty());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Error),
             QStringList {"The key delay was not set.\n\nnothing was sent to the keyboard: the "
                          "command was cancelled before it started"});
}

// QTEST_MAIN creates the QApplication that the widget tests need and runs every slot.
QTEST_MAIN(TestKeyDelay)
#include "tst_keydelay.moc"
