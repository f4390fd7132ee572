// How much memory reading a file takes. Its own program, because it counts
// every allocation through a replaced global operator new.
#include "core/settingsfile.h"
#include "core/tablefile.h"
#include "core/textfile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> liveBytes {0};
std::atomic<std::size_t> peakBytes {0};

void *allocate(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const std::size_t live = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes;
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) { }
    return p;
}

void release(void *p) noexcept
{
    if (!p)
        return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void *p) noexcept
{
    release(p);
}
void operator delete[](void *p) noexcept
{
    release(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    release(p);
}

namespace vextrel {
namespace {

// Peak of the memory allocated while body runs, beyond what was live before.
template<typename Body> std::size_t peakDuring(Body body)
{
    const std::size_t before = liveBytes;
    peakBytes = before;
    body();
    return peakBytes - before;
}

// The largest file the readers take, all blank lines: the worst case for
// anything that keeps a record per line.
class BlankLines : public ::testing::Test
{
protected:
    void SetUp() override { m_file = m_dir.write("blank.txt", std::string(MaxReadBytes, '\n')); }

    test::TempDir m_dir;
    std::filesystem::path m_file;
};

TEST_F(BlankLines, TableFileTakesLittleMoreThanItsOwnSize)
{
    std::array<std::string, 201> table {};
    Status status;
    const std::size_t peak = peakDuring([&] { status = LoadTableFile(m_file, table); });
    ASSERT_TRUE(status) << status.describe();
    EXPECT_LT(peak, MaxReadBytes + MaxReadBytes / 16) << peak << " bytes at the peak";
}

TEST_F(BlankLines, SettingsFileTakesLittleMoreThanItsOwnSize)
{
    KeyTables tables;
    Status status;
    const std::size_t peak = peakDuring([&] { status = ReadSettingsFile(tables, m_file); });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.line, 1);
    EXPECT_LT(peak, MaxReadBytes + MaxReadBytes / 16) << peak << " bytes at the peak";
}

} // namespace
} // namespace vextrel
