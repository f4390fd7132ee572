#include "app/cli.h"

#include <system_error>

namespace vextrel::cli {

std::filesystem::path programDirectory()
{
    // VEXTREL_DATA_DIR lets a developer point at another set of table files.
    if (const char *dir = std::getenv("VEXTREL_DATA_DIR"); dir && *dir)
        return dir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace vextrel::cli
