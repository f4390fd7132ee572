/*
 * Finds the running program's path through /proc/self/exe; an empty path means the link could not
 * be read.
 */
#include "core/programfile.h"

#include <system_error>

namespace vextrel {

std::filesystem::path programFile()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe;
}

} // namespace vextrel
