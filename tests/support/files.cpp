/*
 * Test file helpers: TempDir builds a directory name under the system temp path from two random
 * numbers and, on destruction, removes the directory with everything inside it; readAll, writeAll
 * and splitLines handle whole files as bytes.
 */
#include "testsupport/files.h"

#include <fstream>
#include <random>
#include <sstream>

namespace vextrel::test {

TempDir::TempDir()
{
    std::random_device random;
    m_path = std::filesystem::temp_directory_path()
        / ("vextrel-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner permissions are restored first, so contents a test made unreadable can still be
    // deleted; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string &name, const std::string &bytes) const
{
    const auto file = m_path / name;
    writeAll(file, bytes);
    return file;
}

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeAll(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // The stream is checked after close(), so a failed flush also yields false.
    return !out.fail();
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace vextrel::test
