/*
 * Finds the folder that holds the table files and loads the tables from it. A non-empty
 * environment variable wins outright and is taken as it stands; otherwise each candidate folder is
 * checked in order for all six files, and the first complete one is used. When none is complete,
 * the failure lists every folder tried with the first thing it lacks.
 */
#include "core/datafolder.h"

#include "core/programfile.h"
#include "core/tables.h"

#include <cstdlib>
#include <system_error>

#ifndef VEXTREL_INSTALLED_DATA_FOLDER
// The data folder of an installation, relative to the program's folder; the
// build passes the one its install rules use.
#define VEXTREL_INSTALLED_DATA_FOLDER "../share/vextrel"
#endif

namespace vextrel {

namespace {

// The order decides which missing file a folder's message names.
const char *const DataFiles[]
    = {AttrFile, AttrKeyFile, MatrixFile, MakeCodeFile, MakeCodeKeyFile, DefaultSettingsFile};

// Empty when folder holds every file, else what it lacks, for the message.
std::string whatFolderLacks(const std::filesystem::path &folder)
{
    std::error_code ec;
    // The error_code overloads report trouble as false instead of throwing, so an unreadable
    // folder counts as lacking.
    if (!std::filesystem::is_directory(folder, ec))
        return "no such folder";
    for (const char *name : DataFiles) {
        if (!std::filesystem::is_regular_file(folder / name, ec))
            return std::string("no ") + name;
    }
    return {};
}

} // namespace

std::vector<std::filesystem::path> dataFolderCandidates(const std::filesystem::path &programFolder)
{
    // Normalised lexically, without touching the disk: /usr/bin gives /usr/share/vextrel.
    return {programFolder, (programFolder / VEXTREL_INSTALLED_DATA_FOLDER).lexically_normal()};
}

Status findDataFolder(std::filesystem::path &folder, const std::filesystem::path &programFolder,
                      const char *folderVariable)
{
    if (folderVariable && *folderVariable) {
        folder = folderVariable;
        return Status::success();
    }
    std::string looked;
    for (const auto &candidate : dataFolderCandidates(programFolder)) {
        const std::string lacks = whatFolderLacks(candidate);
        if (lacks.empty()) {
            folder = candidate;
            return Status::success();
        }
        // Two misses read: looked in A (no such folder) and in B (no attr.txt).
        looked += looked.empty() ? "looked in " : " and in ";
        looked += printableBytes(candidate.string()) + " (" + lacks + ")";
    }
    return Status::failure("",
                           "cannot find the table files and default.txt: " + looked
                               + "; install the program again, or set " + DataFolderVariable
                               + " to the folder that holds them");
}

Status findDataFolder(std::filesystem::path &folder)
{
    std::filesystem::path programFolder = programFile().parent_path();
    if (programFolder.empty()) {
        std::error_code ec;
        // On failure ec is set and an empty path comes back, so the candidates are then relative
        // to the working folder.
        programFolder = std::filesystem::current_path(ec);
    }
    return findDataFolder(folder, programFolder, std::getenv(DataFolderVariable));
}

Status loadDataFolderTables(KeyTables &tables)
{
    std::filesystem::path folder;
    if (Status found = findDataFolder(folder); !found)
        return found;
    return LoadTables(tables, folder);
}

} // namespace vextrel
