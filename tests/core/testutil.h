#pragma once

#include "core/tables.h"

#include <filesystem>
#include <string>

namespace vextrel::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path write(const std::string &name, const std::string &bytes) const;

private:
    std::filesystem::path m_path;
};

std::string readAll(const std::filesystem::path &path);

// Tables loaded from the shipped data folder.
KeyTables loadedTables();

// Joins lines with CR LF, with a line end after the last one.
std::string crlf(std::initializer_list<std::string> lines);

} // namespace vextrel::test
