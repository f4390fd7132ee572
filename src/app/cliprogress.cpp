/*
 * Draws a run's progress bar on a stream. update() turns a run's reported value into positions
 * done, and show() asks RunProgress where the run stands and how much time is left, given the
 * seconds since construction, then writes the line. On a terminal the line is redrawn over itself
 * with a carriage return; otherwise a new line goes out only when the run enters another tenth.
 * Call finish() after the last update to end an in-place line.
 */
#include "app/cliprogress.h"

#include <cstdio>
#include <string>

namespace vextrel::cli {

namespace {

constexpr int BarWidth = 20;

} // namespace

ProgressMeter::ProgressMeter(std::FILE *out, std::vector<int> planMs, bool interactive, bool paced)
    : m_out(out)
    , m_progress(std::move(planMs), paced)
    , m_interactive(interactive)
    , m_start(std::chrono::steady_clock::now())
{
}

int ProgressMeter::positionsDone(int value)
{
    return RunProgress::positionsDone(value);
}

std::string ProgressMeter::line(int done, double secondsLeft) const
{
    const int total = m_progress.total();
    // With total 84 and done 42, this gives 50 percent and 10 of 20 cells filled; a total of 0
    // shows a full bar at 100 percent.
    const int percent = total > 0 ? done * 100 / total : 100;
    const int filled = total > 0 ? done * BarWidth / total : BarWidth;
    // Appended, not "[" + std::string(...): GCC 12 warns of an overlapping
    // copy there in the hardened release build (a -Wrestrict false positive).
    std::string text(1, '[');
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(BarWidth - filled), '.');
    text += "] ";
    char tail[64];
    std::snprintf(tail, sizeof tail, "%3d%%  %d/%d positions  ", percent, done, total);
    text += tail;
    text += timeLeftText(secondsLeft);
    return text;
}

void ProgressMeter::update(int value)
{
    show(positionsDone(value));
}

void ProgressMeter::show(int done)
{
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const RunProgress::Point point = m_progress.at(done, elapsed);

    if (m_interactive) {
        std::fprintf(m_out, "\r%s", line(point.done, point.secondsLeft).c_str());
        std::fflush(m_out);
        m_drawn = true;
        return;
    }
    const int tenth = point.total > 0 ? point.done * 10 / point.total : 10;
    if (tenth != m_lastTenth) {
        m_lastTenth = tenth;
        std::fprintf(m_out, "%s\n", line(point.done, point.secondsLeft).c_str());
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
