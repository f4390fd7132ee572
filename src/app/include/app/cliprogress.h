#pragma once

#include "link/runprogress.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vextrel::cli {

// The progress line of a run on stderr (a whole run, or the positions of
// program --since, whose plan then holds only those):
//   [##########..........]  50%  42/84 positions  35 s left
// On a terminal the line is redrawn in place; otherwise a line is written at
// every tenth of the run, so logs stay short. Where the run stands and the
// time left are RunProgress's, which the main window's status line shows too.
class ProgressMeter
{
public:
    // paced: the run really waits (without it, no time is left to show).
    ProgressMeter(std::FILE *out, std::vector<int> planMs, bool interactive, bool paced);

    // value as the run reports it: 1..78 after each key, 79, 80..85.
    void update(int value);
    // done positions of the plan have gone out (a run over some positions).
    void show(int done);
    void finish(); // ends an in-place line

    static int positionsDone(int value);
    std::string line(int positionsDone, double secondsLeft) const;

private:
    std::FILE *m_out;
    RunProgress m_progress;
    bool m_interactive;
    int m_lastTenth = -1;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace vextrel::cli
