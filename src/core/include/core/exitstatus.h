#pragma once

namespace vextrel {

// The program's exit statuses, the same for the command line and the windows.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUserError = 1; // a bad file or value, hardware refused, interrupted
inline constexpr int ExitUsage = 2; // a command line that cannot be used

} // namespace vextrel
