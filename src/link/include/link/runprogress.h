#pragma once

#include <string>
#include <vector>

namespace vextrel {

// How far a run has come and how long it has left, as the command line's
// progress line and the main window's status line say it. The plan is the
// paced time of each position the run sends (programAllPlanMs, or the part of
// it that a run over some positions sends); the time left is what the plan
// still holds, scaled by how fast the run has gone so far, so that a port
// slower than its waits is accounted for.
class RunProgress
{
public:
    // paced: the run really waits (without it no time is left to show).
    RunProgress(std::vector<int> planMs, bool paced);

    // A whole run's progress value (1..78 after each key, 79 after the
    // keys, 80..85 after each key-lock position) as positions done.
    static int positionsDone(int value);

    struct Point
    {
        int done = 0; // positions sent, 0..total
        int total = 0;
        int percent = 0;
        double secondsLeft = 0;
    };
    // Where the run stands after done positions (clamped into 0..total),
    // elapsedSeconds after it began.
    Point at(int done, double elapsedSeconds) const;

    int total() const { return static_cast<int>(m_planMs.size()); }

private:
    std::vector<int> m_planMs;
    bool m_paced;
};

// "35 s left": the time left in whole seconds (a negative time reads 0).
std::string timeLeftText(double secondsLeft);

} // namespace vextrel
