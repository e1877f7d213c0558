/*
 * Checks how the text of /proc/meminfo becomes memory figures in bytes and a load in percent, and
 * that the figures of the running machine agree with each other. The ParseMemInfo tests feed fixed
 * text, including missing keys, broken lines and numbers too large for 64 bits; the last test asks
 * the system through GetMemoryStatus.
 */
#include "platform/qvMemoryStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace test_memory_status
{

namespace
{

// The kernel's "kB" stands for 1024 bytes.
const uint64_t kKB = 1024;

TEST(MemoryStatus, MemInfoFiguresBecomeBytes)
{
    // The layout of a real /proc/meminfo, some unrelated keys in between.
    const std::string text = "MemTotal:       16314244 kB\n"
                             "MemFree:         1000000 kB\n"
                             "MemAvailable:    4078562 kB\n"
                             "Buffers:          200000 kB\n"
                             "Cached:          3000000 kB\n"
                             "SwapCached:            0 kB\n"
                             "SwapTotal:       2097148 kB\n"
                             "SwapFree:        1048574 kB\n"
                             "HugePages_Total:       0\n";
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::ParseMemInfo(text, status));
    EXPECT_EQ(status.m_totalPhys, 16314244 * kKB);
    EXPECT_EQ(status.m_availPhys, 4078562 * kKB);
    // The page file figures are memory and swap together: 16314244 + 2097148 = 18411392 kB in
    // total.
    EXPECT_EQ(status.m_totalPageFile, (16314244 + 2097148) * kKB);
    EXPECT_EQ(status.m_availPageFile, (4078562 + 1048574) * kKB);
    // 74.99999...% in use, truncated.
    EXPECT_EQ(status.m_memoryLoad, 74u);
}

TEST(MemoryStatus, OldKernelsWithoutMemAvailable)
{
    const std::string text = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n";
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::ParseMemInfo(text, status));
    // Without MemAvailable the free, buffer and cache figures are added: 100 + 50 + 250 = 400 kB.
    // That leaves 600 of 1000 kB in use, a load of 60.
    EXPECT_EQ(status.m_availPhys, 400 * kKB);
    EXPECT_EQ(status.m_memoryLoad, 60u);
    // Missing swap lines count as no swap.
    EXPECT_EQ(status.m_totalPageFile, 1000 * kKB);
}

TEST(MemoryStatus, BadTextLeavesTheFiguresAlone)
{
    const char* const texts[] = {"", "MemFree: 12 kB\n", "MemTotal: kB\n", "garbage without colon"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        platform::MemoryStatus status;
        // A mark that must survive the failed parse.
        status.m_totalPhys = 77;
        EXPECT_FALSE(platform::ParseMemInfo(text, status));
        EXPECT_EQ(status.m_totalPhys, 77u);
    }
}

TEST(MemoryStatus, HugeValuesSaturate)
{
    // The first number is beyond 64 bits before it is even scaled; the two of 2^54 overflow only
    // when multiplied by 1024.
    const std::string text =
        "MemTotal: 99999999999999999999999 kB\nMemAvailable: 18014398509481984 kB\n"
        "SwapTotal: 18014398509481984 kB\nSwapFree: 5 kB\n";
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::ParseMemInfo(text, status));
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(status.m_totalPhys, max);
    // 2^54 kB is 2^64 bytes: one past the largest value.
    EXPECT_EQ(status.m_availPhys, max);
    EXPECT_EQ(status.m_totalPageFile, max);
    // The sum must saturate as well: adding 5 kB to the largest value would wrap round to 5119
    // bytes.
    EXPECT_EQ(status.m_availPageFile, max);
    EXPECT_LE(status.m_memoryLoad, 100u);
}

TEST(MemoryStatus, AvailableAboveTotalIsNoLoad)
{
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::ParseMemInfo("MemTotal: 10 kB\nMemAvailable: 20 kB\n", status));
    // The figures are unsigned, so 10 - 20 would wrap to a huge amount in use instead of none.
    EXPECT_EQ(status.m_memoryLoad, 0u);
}

TEST(MemoryStatus, TheMachineHasMemory)
{
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::GetMemoryStatus(status));
    EXPECT_GT(status.m_totalPhys, 0u);
    EXPECT_LE(status.m_availPhys, status.m_totalPhys);
    // Swap can only add to the physical memory, so equality means a machine without swap.
    EXPECT_GE(status.m_totalPageFile, status.m_totalPhys);
    EXPECT_LE(status.m_memoryLoad, 100u);
    EXPECT_GT(status.m_totalVirtual, 0u);
    // This process occupies some of its address space.
    EXPECT_LT(status.m_availVirtual, status.m_totalVirtual);
    EXPECT_EQ(status.m_availExtendedVirtual, 0u);
}

} // namespace

} // namespace test_memory_status
