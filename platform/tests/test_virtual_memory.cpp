/*
 * Exercises page-level memory calls and large blocks through their whole life: reserve, commit,
 * write, release. Each successful block is written up to its last usable byte, so a mapping that
 * is too short faults inside the test. The refusal cases pass sizes and addresses that cannot be
 * served and expect null or false, with any existing reservation left usable.
 */
#include "platform/qvVirtualMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace test_virtual_memory
{

namespace
{

bool IsPageAligned(const void* address)
{
    return reinterpret_cast<uintptr_t>(address) % platform::GetPageSize() == 0;
}

TEST(VirtualMemory, PageSizeIsAPowerOfTwo)
{
    const size_t page = platform::GetPageSize();
    EXPECT_GE(page, 4096u);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6144 & 6143
    // is 4096.
    EXPECT_EQ(page & (page - 1), 0u);
}

TEST(VirtualMemory, CommittedMemoryIsWritableUpToWholePages)
{
    const size_t page = platform::GetPageSize();
    // Sizes on both sides of a page boundary. With 4096-byte pages, 1, 4095 and 4096 round up to
    // one page and 4097 to two.
    for (size_t bytes : {size_t(1), page - 1, page, page + 1, 64 * page})
    {
        SCOPED_TRACE(bytes);
        unsigned char* memory =
            static_cast<unsigned char*>(platform::ReserveAndCommitMemory(bytes));
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(IsPageAligned(memory));
        // Fresh pages read 0, and the rounded-up tail belongs to the block.
        const size_t rounded = (bytes + page - 1) / page * page;
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[rounded - 1], 0);
        // Writes the rounded size, not the requested one, so a tail that was not committed would
        // fault here.
        std::memset(memory, 0xA5, rounded);
        EXPECT_EQ(memory[rounded - 1], 0xA5);
        // Takes the size that was asked for, not the rounded one.
        EXPECT_TRUE(platform::ReleaseMemory(memory, bytes));
    }
}

TEST(VirtualMemory, ReservationIsCommittedPiecewise)
{
    const size_t page = platform::GetPageSize();
    unsigned char* memory = static_cast<unsigned char*>(platform::ReserveMemory(8 * page));
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(IsPageAligned(memory));
    // Commits pages 2, 3 and 4 of the eight. The write below must stay inside them, since the
    // pages around them are only reserved; the last writable byte is at 5 * page - 1.
    ASSERT_TRUE(platform::CommitMemory(memory + 2 * page, 3 * page));
    std::memset(memory + 2 * page, 0x5A, 3 * page);
    EXPECT_EQ(memory[5 * page - 1], 0x5A);
    // One release covers the whole reservation, committed or not.
    EXPECT_TRUE(platform::ReleaseMemory(memory, 8 * page));
}

// Large blocks start on a large-page boundary and hold every byte asked
// for, whatever the size; refusals come back as null.
TEST(VirtualMemory, LargeBlocksAreAlignedAndWholeAndRefusalsAreNull)
{
    const size_t largePage = size_t(2) << 20;
    // One byte, one below a boundary, exactly on it, and five large pages with 17 bytes spilling
    // into a sixth.
    for (size_t bytes : {size_t(1), largePage - 1, largePage, 5 * largePage + 17})
    {
        SCOPED_TRACE(bytes);
        unsigned char* block = static_cast<unsigned char*>(platform::AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % largePage, 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        // Stops at the requested size; unlike the page test, nothing is assumed about bytes beyond
        // it.
        std::memset(block, 0x3C, bytes);
        EXPECT_EQ(block[bytes - 1], 0x3C);
        EXPECT_TRUE(platform::FreeLargeBlock(block, bytes));
    }
    EXPECT_EQ(platform::AllocateLargeBlock(0), nullptr);
    EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(platform::AllocateLargeBlock(size_t(1) << 62), nullptr);
    // Freeing nothing is harmless.
    EXPECT_FALSE(platform::FreeLargeBlock(nullptr, largePage));
}

TEST(VirtualMemory, RefusalsAreReportedNotCrashed)
{
    const size_t page = platform::GetPageSize();
    EXPECT_EQ(platform::ReserveMemory(0), nullptr);
    EXPECT_EQ(platform::ReserveAndCommitMemory(0), nullptr);
    // Rounding to pages would wrap around.
    EXPECT_EQ(platform::ReserveAndCommitMemory(SIZE_MAX), nullptr);
    // With 4096-byte pages the highest page multiple is SIZE_MAX - 4095. This size, SIZE_MAX -
    // 2048, lies above it and has no multiple to round up to.
    EXPECT_EQ(platform::ReserveMemory(SIZE_MAX - page / 2), nullptr);
    // More than any address space.
    EXPECT_EQ(platform::ReserveAndCommitMemory(size_t(1) << 62), nullptr);

    EXPECT_FALSE(platform::ReleaseMemory(nullptr, page));
    EXPECT_FALSE(platform::CommitMemory(nullptr, page));
    unsigned char* memory = static_cast<unsigned char*>(platform::ReserveMemory(2 * page));
    ASSERT_NE(memory, nullptr);
    // An address inside a page is refused, and so is a size of 0 below. Neither may disturb the
    // reservation, because the full release afterwards still has to succeed.
    EXPECT_FALSE(platform::ReleaseMemory(memory + 1, page));
    EXPECT_FALSE(platform::CommitMemory(memory + 1, page));
    EXPECT_FALSE(platform::ReleaseMemory(memory, 0));
    // Asserted, since the check after it means something only once the range is gone.
    ASSERT_TRUE(platform::ReleaseMemory(memory, 2 * page));
    // Nothing is mapped there any more.
    EXPECT_FALSE(platform::CommitMemory(memory, page));
}

} // namespace

} // namespace test_virtual_memory
