#include "app/cli.h"

#include "core/programfile.h"

namespace vextrel::cli {

std::filesystem::path programDirectory()
{
    // VEXTREL_DATA_DIR lets a developer point at another set of table files.
    if (const char *dir = std::getenv("VEXTREL_DATA_DIR"); dir && *dir)
        return dir;
    const auto exe = programFile();
    if (exe.empty())
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace vextrel::cli
