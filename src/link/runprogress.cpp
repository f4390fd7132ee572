#include "link/runprogress.h"

#include "core/tables.h"
#include "link/commandbytes.h"

#include <cstdio>
#include <numeric>

namespace vextrel {

RunProgress::RunProgress(std::vector<int> planMs, bool paced)
    : m_planMs(std::move(planMs))
    , m_paced(paced)
{
}

int RunProgress::positionsDone(int value)
{
    // 79 only marks the end of the keys; the key-lock positions follow as 80..85.
    if (value <= KeyCount)
        return value < 0 ? 0 : value;
    return value - 1;
}

RunProgress::Point RunProgress::at(int done, double elapsedSeconds) const
{
    const int count = total();
    if (done < 0)
        done = 0;
    if (done > count)
        done = count;
    auto plannedDone = std::accumulate(m_planMs.begin(), m_planMs.begin() + done, 0LL);
    auto plannedLeft = std::accumulate(m_planMs.begin() + done, m_planMs.end(), 0LL);
    // A position reports itself done before the wait that follows it.
    if (done > 0 && done < count) {
        plannedDone -= PositionDelayMs;
        plannedLeft += PositionDelayMs;
    }
    // Scale the plan by the pace so far: a run without waits shows no time left.
    const double pace = !m_paced ? 0.0
        : plannedDone > 0        ? elapsedSeconds / (plannedDone / 1000.0)
                                 : 1.0;
    Point point;
    point.done = done;
    point.total = count;
    point.percent = count > 0 ? done * 100 / count : 100;
    point.secondsLeft = plannedLeft / 1000.0 * pace;
    return point;
}

std::string timeLeftText(double secondsLeft)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.0f s left", secondsLeft < 0 ? 0.0 : secondsLeft);
    return text;
}

} // namespace vextrel
