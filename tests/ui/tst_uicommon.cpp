// The event-loop wait of the GUI and the centring routine.
#include "ui/common/centerform.h"
#include "ui/main/eventloopwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace vextrel;

class TestUiCommon : public QObject
{
    Q_OBJECT

private slots:
    void waitsAtLeastTheInterval_data();
    void waitsAtLeastTheInterval();
    void eventsFlowDuringTheWait();
    void zeroWaitStillProcessesEvents();
    void strategyForTheLink();

    void centerForm_data();
    void centerForm();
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

void TestUiCommon::waitsAtLeastTheInterval()
{
    QFETCH(int, ms);
    QElapsedTimer clock;
    clock.start();
    eventLoopWait(ms);
    QVERIFY2(clock.elapsed() >= ms, qPrintable(QString::number(clock.elapsed())));
}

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

void TestUiCommon::strategyForTheLink()
{
    const WaitStrategy wait = makeEventLoopWait();
    QVERIFY(bool(wait));
    bool queued = false;
    QMetaObject::invokeMethod(
        this, [&queued] { queued = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    wait(5);
    QVERIFY(clock.elapsed() >= 5);
    QVERIFY(queued);
}

void TestUiCommon::centerForm_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("main window") << QSize(794, 600);
    QTest::newRow("key delay dialog") << QSize(320, 154);
    QTest::newRow("odd sizes") << QSize(201, 99);
}

void TestUiCommon::centerForm()
{
    QFETCH(QSize, size);
    QWidget window;
    window.setFixedSize(size);
    CenterForm(&window);
    const QRect area = window.screen()->availableGeometry();
    QCOMPARE(window.pos(),
             QPoint(area.x() + (area.width() - size.width()) / 2,
                    area.y() + (area.height() - size.height()) / 2));
    // The same after it is shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CenterForm(&window);
    QCOMPARE(window.frameGeometry().center().x() - area.center().x() <= 1, true);
}

QTEST_MAIN(TestUiCommon)
#include "tst_uicommon.moc"
