#include "testutil.h"

#include <gtest/gtest.h>

namespace vextrel::test {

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
