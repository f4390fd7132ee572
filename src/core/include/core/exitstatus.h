#pragma once

namespace vextrel {

// The program's exit statuses, the same for the command line and the windows.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUserError = 1; // a bad file or value, hardware refused, interrupted
inline constexpr int ExitUsage = 2; // a command line that cannot be used

// diff answers as diff(1) does, so that a script can tell "they differ" from
// "it could not compare": 0 the same, 1 they differ, 2 trouble (bad usage, a
// file that does not read, the tables missing).
inline constexpr int ExitSame = 0;
inline constexpr int ExitDiffer = 1;
inline constexpr int ExitDiffTrouble = 2;

} // namespace vextrel
