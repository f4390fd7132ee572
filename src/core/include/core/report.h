#pragma once

#include "core/status.h"
#include "core/tables.h"

#include <filesystem>
#include <string>

namespace vextrel {

// The readable settings report: one block per key position, then one per
// key-lock position, with names instead of indices. CR LF line ends.
std::string formatSettingsReport(const KeyTables &tables);

// Writes the report, replacing the file the way FileReplacement does (the
// old file survives a failure).
Status WriteSettingsReport(const KeyTables &tables, const std::filesystem::path &path);

} // namespace vextrel
