#include "app/cliprogress.h"

#include "link/commandbytes.h"

#include <numeric>
#include <string>

namespace vextrel::cli {

namespace {

constexpr int BarWidth = 20;

} // namespace

ProgressMeter::ProgressMeter(std::FILE *out, std::vector<int> planMs, bool interactive, bool paced)
    : m_out(out)
    , m_planMs(std::move(planMs))
    , m_interactive(interactive)
    , m_paced(paced)
    , m_start(std::chrono::steady_clock::now())
{
}

int ProgressMeter::positionsDone(int value)
{
    // 79 only marks the end of the keys; the key-lock positions follow as 80..85.
    const int keys = 78;
    if (value <= keys)
        return value < 0 ? 0 : value;
    return value - 1;
}

std::string ProgressMeter::line(int done, double secondsLeft) const
{
    const int total = static_cast<int>(m_planMs.size());
    const int percent = total > 0 ? done * 100 / total : 100;
    const int filled = total > 0 ? done * BarWidth / total : BarWidth;
    // Appended, not "[" + std::string(...): GCC 12 warns of an overlapping
    // copy there in the hardened release build (a -Wrestrict false positive).
    std::string text(1, '[');
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(BarWidth - filled), '.');
    text += "] ";
    char tail[96];
    std::snprintf(tail, sizeof tail, "%3d%%  %d/%d positions  %.0f s left", percent, done, total,
                  secondsLeft < 0 ? 0.0 : secondsLeft);
    return text + tail;
}

void ProgressMeter::update(int value)
{
    const int total = static_cast<int>(m_planMs.size());
    int done = positionsDone(value);
    if (done > total)
        done = total;
    auto plannedDone = std::accumulate(m_planMs.begin(), m_planMs.begin() + done, 0LL);
    auto plannedLeft = std::accumulate(m_planMs.begin() + done, m_planMs.end(), 0LL);
    // A position reports itself done before the wait that follows it.
    if (done > 0 && done < total) {
        plannedDone -= PositionDelayMs;
        plannedLeft += PositionDelayMs;
    }
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Scale the plan by the pace so far: a run without waits shows no time left.
    const double pace = !m_paced ? 0.0 : plannedDone > 0 ? elapsed / (plannedDone / 1000.0) : 1.0;
    const double secondsLeft = plannedLeft / 1000.0 * pace;

    if (m_interactive) {
        std::fprintf(m_out, "\r%s", line(done, secondsLeft).c_str());
        std::fflush(m_out);
        m_drawn = true;
        return;
    }
    const int tenth = total > 0 ? done * 10 / total : 10;
    if (tenth != m_lastTenth) {
        m_lastTenth = tenth;
        std::fprintf(m_out, "%s\n", line(done, secondsLeft).c_str());
    }
}

void ProgressMeter::finish()
{
    if (m_interactive && m_drawn) {
        std::fputc('\n', m_out);
        m_drawn = false;
    }
}

} // namespace vextrel::cli
