/*
 * Checks ProgramAllScope, a guard that sets the ProgramAllRunning flag of a KeyTables while it
 * lives and clears it when the scope ends, with nested guards leaving the flag set until the
 * outermost one ends.
 */
#include "core/programallscope.h"

#include "core/tables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vextrel {
namespace {

TEST(ProgramAllScope, SetsTheFlagForItsLifetime)
{
    KeyTables tables;
    EXPECT_FALSE(ProgramAllScope::running(tables));
    {
        const ProgramAllScope run(tables);
        EXPECT_TRUE(ProgramAllScope::running(tables));
        EXPECT_TRUE(tables.ProgramAllRunning);
    }
    EXPECT_FALSE(ProgramAllScope::running(tables));
    EXPECT_FALSE(tables.ProgramAllRunning);
}

TEST(ProgramAllScope, AnInnerScopeLeavesTheFlagToTheOuterOne)
{
    KeyTables tables;
    {
        const ProgramAllScope window(tables);
        {
            // When this inner guard ends, the outer one still holds the flag, so it stays set.
            const ProgramAllScope link(tables);
            EXPECT_TRUE(ProgramAllScope::running(tables));
        }
        EXPECT_TRUE(ProgramAllScope::running(tables));
    }
    EXPECT_FALSE(ProgramAllScope::running(tables));
}

TEST(ProgramAllScope, ClearsTheFlagWhenLeftByAnException)
{
    KeyTables tables;
    // The guard is destroyed while the exception unwinds the stack, and that alone must clear the
    // flag.
    EXPECT_THROW(
        {
            const ProgramAllScope run(tables);
            throw std::runtime_error("a wait gave up");
        },
        std::runtime_error);
    EXPECT_FALSE(ProgramAllScope::running(tables));
}

} // namespace
} // namespace vextrel
