#pragma once

#include "core/status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

// Reads a whole file as bytes. Fails with a status naming the file.
Status readFileBytes(const std::filesystem::path &path, std::string &bytes);

// Splits bytes into lines at LF, dropping a CR right before each LF. A final
// line without a line end still counts; nothing after the last LF does.
std::vector<std::string_view> splitLines(std::string_view bytes);

// Replaces path with bytes: writes a temporary file beside it and renames it
// over the target, so a failure leaves an existing file untouched.
Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

} // namespace vextrel
