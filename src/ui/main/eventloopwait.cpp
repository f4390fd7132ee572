#include "ui/main/eventloopwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vextrel {

void eventLoopWait(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        fired = true;
        loop.quit();
    });
    qint64 remaining = ms;
    while (remaining > 0) {
        fired = false;
        timer.start(static_cast<int>(remaining));
        loop.exec(QEventLoop::AllEvents);
        // Anything but our timer ending the loop means the application is
        // quitting; running on would only spin, so give the time back.
        if (!fired)
            return;
        // A precise timer may come a fraction of a millisecond early; the
        // promise is "at least ms".
        remaining = ms - clock.elapsed();
    }
}

WaitStrategy makeEventLoopWait()
{
    return [](int ms) {
        eventLoopWait(ms);
    };
}

} // namespace vextrel
