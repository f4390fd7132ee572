#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vextrel::test {

// A fresh folder under the system's temporary folder, removed with the
// object (also when a test took its permissions away).
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }
    // Writes bytes to the file name in the folder and gives its path.
    std::filesystem::path write(const std::string &name, const std::string &bytes) const;

private:
    std::filesystem::path m_path;
};

// The whole file as bytes; empty when it cannot be read.
std::string readAll(const std::filesystem::path &path);
// Replaces the file with bytes; false when it cannot be written.
bool writeAll(const std::filesystem::path &path, const std::string &bytes);

// The lines of text, each without its LF; a last line without one counts.
std::vector<std::string> splitLines(const std::string &text);

} // namespace vextrel::test
