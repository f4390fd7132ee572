// A build without Qt has no legend sheet, and says so.
#include "clitest.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

TEST(CliLegend, ABuildWithoutQtSaysItHasNoSheet)
{
    test::TempDir dir;
    const auto run
        = test::runCli({"legend", test::defaultSettings().string(), (dir / "s.pdf").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vextrel: this build has no legend sheet: it was built without Qt\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "s.pdf"));
}

} // namespace
} // namespace vextrel
