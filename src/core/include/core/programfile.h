#pragma once

#include <filesystem>

namespace vextrel {

// The running program's own file, as the system names it (/proc/self/exe);
// empty when the system does not tell.
std::filesystem::path programFile();

} // namespace vextrel
