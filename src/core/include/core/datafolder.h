#pragma once

#include "core/status.h"

#include <filesystem>
#include <vector>

namespace vextrel {

struct KeyTables;

// The environment variable that points the program at another folder of
// table files (for trying other tables, and for development).
inline constexpr const char *DataFolderVariable = "VEXTREL_DATA_DIR";

// The folders the program looks in for its five table files and default.txt,
// in order: its own folder (the build folder keeps them beside the program),
// then the installed place relative to it, ../share/vextrel (so
// /usr/bin/vextrel reads /usr/share/vextrel).
std::vector<std::filesystem::path> dataFolderCandidates(const std::filesystem::path &programFolder);

// Where the tables are read from. The folder folderVariable names, when it
// is set and not empty, taken as it stands (a missing file there is named by
// LoadTables). Otherwise the first candidate folder of programFolder that
// holds all six files as regular files; when none does, a failure that names
// every folder looked in and what it lacks.
Status findDataFolder(std::filesystem::path &folder, const std::filesystem::path &programFolder,
                      const char *folderVariable);

// The same for this process: the folder of programFile() (the working folder
// when the system does not tell) and VEXTREL_DATA_DIR from the environment.
Status findDataFolder(std::filesystem::path &folder);

// findDataFolder() then LoadTables from that folder: how the window and the
// commands start.
Status loadDataFolderTables(KeyTables &tables);

} // namespace vextrel
