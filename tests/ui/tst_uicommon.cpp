// The event-loop wait of the GUI, the centring routine and the questions of
// the dialog seam, real and scripted.
#include "testsupport/scripteddialogs.h"
#include "ui/app/eventloopwait.h"
#include "ui/common/centerform.h"
#include "ui/widgets/userdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// What the user does with a question.
enum class Reply { Escape, CloseBox, Enter, ClickNo, ClickYes };

} // namespace

// Registering both types lets QTest::addColumn and QFETCH carry a Reply or a ScriptedAnswer as a
// data column; the rows below rely on it.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(vextrel::test::ScriptedAnswer)

class TestUiCommon : public QObject
{
    Q_OBJECT

private slots:
    void waitsAtLeastTheInterval_data();
    void waitsAtLeastTheInterval();
    void eventsFlowDuringTheWait();
    void zeroWaitStillProcessesEvents();
    void waitStrategyForTheLinkProcessesEvents();

    void centerFormPlacesTheWindowMidScreen_data();
    void centerFormPlacesTheWindowMidScreen();

    void questionAnswersAsTheRealMessageBox_data();
    void questionAnswersAsTheRealMessageBox();
    void scriptedImpossibleAnswersAreFlagged_data();
    void scriptedImpossibleAnswersAreFlagged();
};

// This is the one place where a real clock is the subject: the waits are
// short and only their lower bound is checked.
void TestUiCommon::waitsAtLeastTheInterval_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("1 ms") << 1;
    QTest::newRow("15 ms") << 15;
    QTest::newRow("40 ms") << 40;
}

// Only the lower bound is checked, because a busy machine may overshoot; the failure message
// prints the measured milliseconds so an undershoot shows by how much.
void TestUiCommon::waitsAtLeastTheInterval()
{
    QFETCH(int, ms);
    QElapsedTimer clock;
    clock.start();
    eventLoopWait(ms);
    QVERIFY2(clock.elapsed() >= ms, qPrintable(QString::number(clock.elapsed())));
}

// A 2 ms repeating timer and a queued call are both pending when the 30 ms wait starts; both must
// have run by the end, so the wait must turn the event loop rather than sleep. Two ticks is a
// loose floor against a slow machine.
void TestUiCommon::eventsFlowDuringTheWait()
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(2);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();
    bool queued = false;
    QMetaObject::invokeMethod(
        this, [&queued] { queued = true; }, Qt::QueuedConnection);
    eventLoopWait(30);
    QVERIFY(queued);
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
}

// Zero and a negative interval mean no waiting at all, yet a call queued just before must still
// have run, so even these waits give pending events one turn of the loop.
void TestUiCommon::zeroWaitStillProcessesEvents()
{
    for (const int ms : {0, -5}) {
        bool queued = false;
        QMetaObject::invokeMethod(
            this, [&queued] { queued = true; }, Qt::QueuedConnection);
        eventLoopWait(ms);
        QVERIFY(queued);
    }
}

void TestUiCommon::waitStrategyForTheLinkProcessesEvents()
{
    // makeEventLoopWait hands back a WaitStrategy callable; bool(wait) checks that it is not empty
    // before it is called.
    const WaitStrategy wait = makeEventLoopWait();
    QVERIFY(bool(wait));
    bool queued = false;
    QMetaObject::invokeMethod(
        this, [&queued] { queued = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    // The 5 ms call must both last at least 5 ms and run the queued lambda, like eventLoopWait
    // itself.
    wait(5);
    QVERIFY(clock.elapsed() >= 5);
    QVERIFY(queued);
}

void TestUiCommon::centerFormPlacesTheWindowMidScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("main window") << QSize(794, 600);
    QTest::newRow("key delay dialog") << QSize(320, 154);
    QTest::newRow("odd sizes") << QSize(201, 99);
}

// The expected position is the available area's origin plus half the spare room, with integer
// division. For 201x99 on an area of 1920x1080 at (0,0) that gives (859, 490).
void TestUiCommon::centerFormPlacesTheWindowMidScreen()
{
    QFETCH(QSize, size);
    QWidget window;
    window.setFixedSize(size);
    // Before show the widget has no frame, so its pos must equal the computed corner exactly.
    CenterForm(&window);
    const QRect area = window.screen()->availableGeometry();
    QCOMPARE(window.pos(),
             QPoint(area.x() + (area.width() - size.width()) / 2,
                    area.y() + (area.height() - size.height()) / 2));
    // The same after it is shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Once shown, a window manager frame may widen the window, so only the frame's horizontal
    // centre is checked, against the area's centre.
    CenterForm(&window);
    // Within a pixel either way: the frame may add an odd width.
    QVERIFY(qAbs(window.frameGeometry().center().x() - area.center().x()) <= 1);
}

void TestUiCommon::questionAnswersAsTheRealMessageBox_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
    QTest::addColumn<QMessageBox::StandardButton>("escapeButton");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    using B = QMessageBox;
    const QMessageBox::StandardButtons yesNo = B::Yes | B::No;
    const QMessageBox::StandardButtons yesNoCancel = B::Yes | B::No | B::Cancel;
    // EscapeDismisses passed as the escape button means Esc and the close box give NoButton rather
    // than any shown button, as the first rows expect.
    const B::StandardButton dismiss = UserDialogs::EscapeDismisses;
    // Yes/No without an escape button: QMessageBox alone would answer No.
    QTest::newRow("Yes/No, Esc dismisses")
        << yesNo << B::Yes << dismiss << Reply::Escape << B::NoButton;
    QTest::newRow("Yes/No, close box dismisses")
        << yesNo << B::Yes << dismiss << Reply::CloseBox << B::NoButton;
    QTest::newRow("Yes/No, Enter is the default Yes")
        << yesNo << B::Yes << dismiss << Reply::Enter << B::Yes;
    QTest::newRow("Yes/No, No clicked") << yesNo << B::Yes << dismiss << Reply::ClickNo << B::No;
    QTest::newRow("Yes/No, Yes clicked") << yesNo << B::No << dismiss << Reply::ClickYes << B::Yes;
    QTest::newRow("Yes/No, Enter is the default No")
        << yesNo << B::No << dismiss << Reply::Enter << B::No;
    // An escape button among the buttons is what Esc and the close box press.
    QTest::newRow("Yes/No/Cancel, Esc is Cancel")
        << yesNoCancel << B::Yes << B::Cancel << Reply::Escape << B::Cancel;
    QTest::newRow("Yes/No/Cancel, close box is Cancel")
        << yesNoCancel << B::Yes << B::Cancel << Reply::CloseBox << B::Cancel;
    QTest::newRow("Yes/No/Cancel, Enter is Yes")
        << yesNoCancel << B::Yes << B::Cancel << Reply::Enter << B::Yes;
    // Here No is named as the escape button without a Cancel among the buttons, so Esc answers No.
    QTest::newRow("Yes/No, Esc is No when asked for")
        << yesNo << B::Yes << B::No << Reply::Escape << B::No;
}

// The real message box, offscreen: the reply is given to the modal box from
// a zero timer, as a user would give it once the box is up. Then the scripted
// seam must answer the same for the same question.
void TestUiCommon::questionAnswersAsTheRealMessageBox()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, defaultButton);
    QFETCH(QMessageBox::StandardButton, escapeButton);
    QFETCH(Reply, reply);
    QFETCH(QMessageBox::StandardButton, answer);

    QString seen;
    bool stuck = false;
    // A zero timer fires only once exec() of the message box has started its own loop, so
    // activeModalWidget is then the box that question() opened.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return; // exec() would block: the test times out, rightly
        // The title, text, icon, button flags and number of buttons are joined into one string, so
        // a single QCOMPARE later checks all of them.
        seen = QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(box->windowTitle(), box->text())
                   .arg(int(box->icon()))
                   .arg(int(box->standardButtons()))
                   .arg(box->buttons().size());
        switch (reply) {
        case Reply::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Reply::CloseBox:
            box->close();
            break;
        case Reply::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Reply::ClickNo:
            box->button(QMessageBox::No)->click();
            break;
        case Reply::ClickYes:
            box->button(QMessageBox::Yes)->click();
            break;
        }
        // If the reply did not close the box, exec() would never return; done(-1) ends it and
        // stuck makes the test fail instead of hanging.
        if (box->isVisible()) {
            stuck = true;
            box->done(-1);
        }
    });
    QtUserDialogs real;
    // This call blocks in the box's exec() until the timer above has given the reply.
    const QMessageBox::StandardButton realAnswer
        = real.question(nullptr, QStringLiteral("Title"), QStringLiteral("Sure?"), buttons,
                        defaultButton, escapeButton);
    QVERIFY(!stuck);
    // The expected button count is 3 with Cancel and 2 without, so dismissing by Esc must not add
    // a hidden extra button to the box.
    QCOMPARE(seen,
             QStringLiteral("Title|Sure?|%1|%2|%3")
                 .arg(int(QMessageBox::Question))
                 .arg(int(buttons))
                 .arg(buttons.testFlag(QMessageBox::Cancel) ? 3 : 2));
    QCOMPARE(realAnswer, answer);

    if (reply == Reply::Enter)
        return; // the script names the button instead
    // Each reply is turned into the matching script entry; Enter has already returned, so the
    // default branch only ever meets ClickYes.
    ScriptedDialogs scripted;
    switch (reply) {
    case Reply::Escape:
        scripted.answers = {ScriptedAnswer::escape()};
        break;
    case Reply::CloseBox:
        scripted.answers = {ScriptedAnswer::closeBox()};
        break;
    case Reply::ClickNo:
        scripted.answers = {QMessageBox::No};
        break;
    default:
        scripted.answers = {QMessageBox::Yes};
        break;
    }
    QCOMPARE(scripted.question(nullptr, QStringLiteral("Title"), QStringLiteral("Sure?"), buttons,
                               defaultButton, escapeButton),
             answer);
    // No unexpected answers means the scripted entry was one the real box could give for these
    // buttons.
    QCOMPARE(scripted.unexpected(), 0);
    QCOMPARE(scripted.calls.size(), 1);
    // The seam records each call, so the buttons passed in and the answer given can be checked
    // afterwards.
    QCOMPARE(scripted.calls[0].defaultButton, defaultButton);
    QCOMPARE(scripted.calls[0].escapeButton, escapeButton);
    QCOMPARE(scripted.calls[0].answer, answer);
}

void TestUiCommon::scriptedImpossibleAnswersAreFlagged_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("escapeButton");
    QTest::addColumn<QList<ScriptedAnswer>>("script");
    QTest::addColumn<int>("unexpected");

    using B = QMessageBox;
    const QMessageBox::StandardButtons yesNo = B::Yes | B::No;
    const B::StandardButton dismiss = UserDialogs::EscapeDismisses;
    // Each row expects one flag when the script asks for something the real box could not give: a
    // button not shown, NoButton as a click, an empty script, or an escape button not among the
    // buttons.
    QTest::newRow("a shown button is fine")
        << yesNo << dismiss << QList<ScriptedAnswer> {B::No} << 0;
    QTest::newRow("Cancel is not shown")
        << yesNo << dismiss << QList<ScriptedAnswer> {B::Cancel} << 1;
    QTest::newRow("NoButton is no click")
        << yesNo << dismiss << QList<ScriptedAnswer> {B::NoButton} << 1;
    QTest::newRow("nothing scripted") << yesNo << dismiss << QList<ScriptedAnswer> {} << 1;
    QTest::newRow("escape button not among the buttons")
        << yesNo << B::Cancel << QList<ScriptedAnswer> {ScriptedAnswer::escape()} << 1;
}

void TestUiCommon::scriptedImpossibleAnswersAreFlagged()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, escapeButton);
    QFETCH(QList<ScriptedAnswer>, script);
    QFETCH(int, unexpected);
    ScriptedDialogs scripted;
    scripted.answers = script;
    // ignoreMessage also makes QTest fail if the expected ScriptedDialogs warning is never logged,
    // so the flagged rows must warn.
    if (unexpected > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ScriptedDialogs: "));
    // The answer returned is not the subject here; only the flag counter is compared.
    scripted.question(nullptr, QString(), QStringLiteral("Sure?"), buttons, QMessageBox::Yes,
                      escapeButton);
    QCOMPARE(scripted.unexpected(), unexpected);
}

QTEST_MAIN(TestUiCommon)
#include "tst_uicommon.moc"
