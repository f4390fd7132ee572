#pragma once

#include "core/status.h"
#include "core/tables.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

inline constexpr int SettingsRecordLines = 6;
inline constexpr int SettingsLineCount = (KeyCount + LockCount) * SettingsRecordLines; // 504

// Reads a settings file into KeyTable 1..78 and LockTable 1..6. The file is
// parsed completely first: on any failure the tables are left exactly as they
// were and the status names the file, the line and what was wrong. Lines
// after the 504th are not read.
Status ReadSettingsFile(KeyTables &tables, const std::filesystem::path &path);

// The same for the bytes of a settings file already in memory; fileName is
// only used to name the file in a failure.
Status parseSettings(KeyTables &tables, std::string_view bytes, const std::string &fileName);

// Writes the tables as a settings file (CR LF), replacing the file the way
// FileReplacement does: a failure leaves any old file untouched.
Status WriteSettingsFile(const KeyTables &tables, const std::filesystem::path &path);

// The settings file text itself.
std::string formatSettings(const KeyTables &tables);

// An index outside the table it indexes, found in the definitions; reads as an
// empty entry everywhere. line is the settings file line that holds it.
struct SettingsWarning
{
    int line = 0;
    std::string message;
};
std::vector<SettingsWarning> checkIndices(const KeyTables &tables);

} // namespace vextrel
