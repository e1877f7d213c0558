/*
 * Checks that a gated thread holds its body back until it is opened, that a thread which cannot be
 * created says so and runs nothing, and that an event releases a waiter in another thread. The
 * failed creation is provoked in a child process, because the address-space limit it sets would
 * otherwise stay in force for the tests that follow.
 */
#include "platform/qvThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace test_threads
{

namespace
{

constexpr uint32_t kGenerousMs = 30000;

TEST(GatedThread, OpensOnceAndWaitsForTheBody)
{
    std::atomic<int> runs(0);
    platform::GatedThread thread([&] { ++runs; });
    ASSERT_TRUE(thread.HasThread());
    EXPECT_TRUE(thread.GetCreationError().empty());
    EXPECT_NE(thread.GetThreadId(), platform::GetCurrentThreadId());
    EXPECT_TRUE(thread.IsActive());
    // A zero timeout only polls: the body is still held at the gate, so the thread cannot have
    // ended.
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_EQ(thread.Open(), 1);
    EXPECT_TRUE(thread.Wait(kGenerousMs));
    // The gate is already open, so this returns 0 instead of 1 and the body does not run a second
    // time.
    EXPECT_EQ(thread.Open(), 0);
    EXPECT_FALSE(thread.IsActive());
    EXPECT_EQ(runs, 1);
}

// In a child whose address space cannot take another thread stack.
void CreateWithoutRoom()
{
    // The first number in statm is the process's total mapped size in pages, the same quantity
    // RLIMIT_AS restricts.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // Room for small allocations, not for a stack of several megabytes.
    const rlimit limit{used + (2u << 20), used + (2u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
    {
        std::fprintf(stderr, "setrlimit failed\n");
        std::exit(1);
    }
    int runs = 0;
    platform::GatedThread thread([&] { ++runs; });
    // The parent matches this line. A wait of 1 means that waiting for a thread that was never
    // created succeeds at once.
    std::fprintf(stderr, "has thread %d, error %s, open %d, active %d, wait %d, runs %d\n",
                 thread.HasThread() ? 1 : 0, thread.GetCreationError().empty() ? "none" : "given",
                 thread.Open(), thread.IsActive() ? 1 : 0, thread.Wait(0) ? 1 : 0, runs);
    std::exit(0);
}

TEST(GatedThread, CreationFailureIsVisibleAndNothingRuns)
{
    // This style starts the test program afresh for the child instead of continuing from a bare
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateWithoutRoom(), ::testing::ExitedWithCode(0),
                "has thread 0, error given, open -1, active 0, wait 1, runs 0");
}

TEST(Event, WaitForeverIsReleasedBySetFromAnotherThread)
{
    platform::Event event(false, false);
    std::atomic<bool> released(false);
    std::thread waiter(
        [&]
        {
            event.Wait(platform::WaitForever);
            released = true;
        });
    // May run before the waiter has reached its Wait; the signal then stays until that Wait takes
    // it.
    event.Set();
    waiter.join();
    EXPECT_TRUE(released);
    // The waiter's return used up the signal, so a poll finds none left.
    EXPECT_FALSE(event.Wait(0));
}

} // namespace

} // namespace test_threads
