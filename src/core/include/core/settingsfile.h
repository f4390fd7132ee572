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

// Something in the definitions that the keyboard would not receive as meant,
// with the settings file line that holds it: an index outside the table it
// indexes (it reads as an empty entry everywhere), or an index of what goes
// out to the keyboard (the code and attribute of a single key or key-lock
// position, the codes of a string key) whose byte entry is empty or not a
// two-digit hexadecimal byte. Code index 0, byte "00", is a sound entry.
struct SettingsWarning
{
    int line = 0;
    std::string message;
};
std::vector<SettingsWarning> checkIndices(const KeyTables &tables);

// The string keys that leave a modifier held (see heldModifiers), one
// warning per modifier on the line of the key's codes. Unlike checkIndices
// these are sent as meant, so they never keep a file from being programmed.
std::vector<SettingsWarning> checkHeldModifiers(const KeyTables &tables);

// The warnings' messages, one per line, for a message box: at most shown of
// them, then a line "and N more".
std::string listWarnings(const std::vector<SettingsWarning> &warnings, std::size_t shown);

} // namespace vextrel
