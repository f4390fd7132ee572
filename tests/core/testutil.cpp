#include "testutil.h"

#include <gtest/gtest.h>

namespace vextrel::test {

namespace {

// Every test that starts from the shipped tables fails when they cannot be
// loaded, instead of going on with empty ones.
class ShippedTablesLoad : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const Status status = loadShippedTables()->status;
        ASSERT_TRUE(status) << status.describe();
    }
};

[[maybe_unused]] ::testing::Environment *const shippedTablesLoad
    = ::testing::AddGlobalTestEnvironment(new ShippedTablesLoad);

} // namespace

std::string crlf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const auto &line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace vextrel::test
