#include "testutil.h"

#include <gtest/gtest.h>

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
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string &name, const std::string &bytes) const
{
    const auto file = m_path / name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return file;
}

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

KeyTables loadedTables()
{
    KeyTables tables;
    const Status status = LoadTables(tables, VEXTREL_DATA_DIR);
    EXPECT_TRUE(status) << status.describe();
    return tables;
}

std::string crlf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const auto &line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace vextrel::test
