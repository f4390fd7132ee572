#include "ui/app/eventloopwait.h"

#include "link/cancellation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace vextrel {

bool eventLoopWait(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        fired = true;
        loop.quit();
    });
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        fired = false;
        // Round up: a precise timer may still come a fraction of a
        // millisecond early, and the promise is "at least ms".
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        timer.start(static_cast<int>(remaining));
        loop.exec(QEventLoop::AllEvents);
        if (!fired) {
            // Anything but our timer ending the loop means the application
            // is quitting: from now on every event loop returns at once.
            timer.stop();
            while (Clock::now() < deadline)
                std::this_thread::sleep_until(deadline);
            return true;
        }
    }
    return false;
}

WaitStrategy makeEventLoopWait(Cancellation *cancel)
{
    return [cancel](int ms) {
        if (eventLoopWait(ms) && cancel)
            cancel->requestStop();
    };
}

} // namespace vextrel
