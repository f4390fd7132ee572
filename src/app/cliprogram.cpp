#include "app/cli.h"

#include <cstdio>

namespace vextrel::cli {

int runProgram(const std::vector<std::string> &)
{
    std::fputs("vextrel: program is not built yet\n", stderr);
    return ExitUsage;
}

int runDelay(const std::vector<std::string> &)
{
    std::fputs("vextrel: delay is not built yet\n", stderr);
    return ExitUsage;
}

} // namespace vextrel::cli
