/*
 * Checks a loop timer that runs on whichever provider is in force, with a fake provider ticked by
 * hand in place of an event loop. A FakeTimerProvider puts itself in force when made and gives way
 * to the one before when destroyed, so the scopes in each test decide which provider a qvLoopTimer
 * meets.
 */
#include "platform/qvLoopTimer.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/qvFakeTimerProvider.h"

namespace test_loop_timer
{

using platform::qvLoopTimer;
using qvtest::FakeTimerProvider;

TEST(LoopTimer, WithoutAProviderThereIsNoTimer)
{
    // Holds only if the tests run before this one left no provider in force.
    ASSERT_EQ(platform::GetTimerProvider(), nullptr);
    qvLoopTimer timer;
    int ticks = 0;
    EXPECT_FALSE(timer.Start(50, [&] { ++ticks; }));
    EXPECT_FALSE(timer.IsRunning());
    timer.Stop();
    EXPECT_EQ(ticks, 0);
}

TEST(LoopTimer, TicksFromStartToStopAndAStartReplacesTheTimer)
{
    FakeTimerProvider provider;
    EXPECT_EQ(platform::GetTimerProvider(), &provider);
    qvLoopTimer timer;
    // An empty tick makes no timer.
    EXPECT_FALSE(timer.Start(50, nullptr));
    EXPECT_EQ(provider.RunningCount(), 0u);

    std::vector<int> log;
    ASSERT_TRUE(timer.Start(50, [&] { log.push_back(1); }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(provider.Intervals(), std::vector<unsigned>({50u}));
    provider.TickAll();
    provider.TickAll();
    EXPECT_EQ(log, std::vector<int>({1, 1}));

    // Started without a Stop in between: one interval remains, and the next tick logs 2 but no
    // further 1.
    ASSERT_TRUE(timer.Start(20, [&] { log.push_back(2); }));
    EXPECT_EQ(provider.Intervals(), std::vector<unsigned>({20u}));
    provider.TickAll();
    EXPECT_EQ(log, std::vector<int>({1, 1, 2}));

    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(provider.RunningCount(), 0u);
    provider.TickAll();
    EXPECT_EQ(log.size(), 3u);
    // Stopping twice is harmless.
    timer.Stop();
}

TEST(LoopTimer, StopsFromItsOwnTickAndWhenDestroyed)
{
    FakeTimerProvider provider;
    int ticks = 0;
    qvLoopTimer timer;
    ASSERT_TRUE(timer.Start(10,
                            [&]
                            {
                                ++ticks;
                                // The timer is stopped while the provider is still ticking it, so
                                // the second TickAll must find nothing to call.
                                timer.Stop();
                            }));
    provider.TickAll();
    provider.TickAll();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.IsRunning());

    {
        qvLoopTimer scoped;
        ASSERT_TRUE(scoped.Start(10, [&] { ++ticks; }));
        EXPECT_EQ(provider.RunningCount(), 1u);
    }
    // The destructor stopped the timer; otherwise the provider would keep a tick whose timer is
    // gone.
    EXPECT_EQ(provider.RunningCount(), 0u);
}

TEST(LoopTimer, ATimerOfAProviderThatWentStopsNothingOfTheNextOne)
{
    FakeTimerProvider outer;
    qvLoopTimer onOuter;
    ASSERT_TRUE(onOuter.Start(10, [] {}));
    qvLoopTimer onInner;
    {
        FakeTimerProvider inner;
        EXPECT_EQ(platform::GetTimerProvider(), &inner);
        // The same id as the outer provider's timer.
        ASSERT_TRUE(onInner.Start(10, [] {}));
        EXPECT_TRUE(onInner.IsRunning());
    }
    EXPECT_EQ(platform::GetTimerProvider(), &outer);
    // Nobody stopped this timer; it counts as stopped because its provider went.
    EXPECT_FALSE(onInner.IsRunning());
    // Passing the id on to the provider now in force would stop onOuter, which has the same one.
    onInner.Stop();
    EXPECT_TRUE(onOuter.IsRunning());
    EXPECT_EQ(outer.RunningCount(), 1u);
}

TEST(LoopTimer, SettingAProviderReturnsTheOneBefore)
{
    FakeTimerProvider first;
    FakeTimerProvider second;
    EXPECT_EQ(platform::SetTimerProvider(&first), &second);
    // Puts the second provider back in force, so that the two are destroyed in the reverse of the
    // order they took over.
    EXPECT_EQ(platform::SetTimerProvider(&second), &first);
}

} // namespace test_loop_timer
