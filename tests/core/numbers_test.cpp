#include "core/numbers.h"

#include <gtest/gtest.h>

#include <utility>

namespace vextrel {
namespace {

// At least two upper-case digits, and every digit of a larger value: the key
// tester shows a code of 256 as "100", never cut to a byte.
TEST(UpperHex, AtLeastTwoUpperCaseDigits)
{
    const std::pair<unsigned, const char *> rows[] = {
        {0, "00"},    {10, "0A"},    {16, "10"},   {255, "FF"},
        {256, "100"}, {4095, "FFF"}, {0xF4, "F4"}, {static_cast<unsigned>(-1), "FFFFFFFF"},
    };
    for (const auto &[value, digits] : rows)
        EXPECT_EQ(upperHex(value), digits) << value;
}

} // namespace
} // namespace vextrel
