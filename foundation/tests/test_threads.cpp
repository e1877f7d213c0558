/*
 * Exercises the synchronisation objects, the thread base class and the exception catcher that
 * carries a worker's error back to its owner. Blocking behaviour is observed from a second thread
 * through atomics: a short pause shows that the thread is still held, and a bounded poll shows
 * that it got through. The worker classes derive from the thread class and start only on Resume;
 * their results are read after Wait has succeeded. The catcher tests run a task, then ask for the
 * kept exception and either inspect it or throw it again on the owner's thread. Floating-point
 * trapping is tried in a child process, because it changes state of the running thread.
 */
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvFloatException.h"
#include "foundation/misc/qvSyncObjects.h"
#include "foundation/misc/qvThreadUnsafe.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace test_threads
{

namespace
{

// Long enough never to fire on a loaded machine; only bounds a broken test.
constexpr uint32_t kGenerousMs = 30000;
// A pause that gives a wrongly released thread the chance to show itself.
constexpr std::chrono::milliseconds kSettle(100);

// Polls a condition until it holds or the generous time-out passes.
bool Eventually(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time must neither cut the wait short
    // nor stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    // The condition is tested before the deadline, so one that already holds succeeds without any
    // sleep.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the action and expects a qvException with code 0 and exactly this text. An exception of
// another type is not caught here and reaches the test framework as a failure.
void ExpectQvError(const std::function<void()>& action, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

// ---------------------------------------------------------------- events

struct EventCase
{
    // Becomes the suffix of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    bool initiallySignalled;
    bool manualReset;
    // 's' Set, 'r' Reset, '1' / '0' Lock(0) expected to succeed / fail.
    const char* script;
};

class EventSemantics : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(EventSemantics, PollsFollowSetResetAndTheResetMode)
{
    const EventCase& c = GetParam();
    misc::qvEvent event(c.initiallySignalled, c.manualReset);
    int step = 0;
    // Runs one operation per character on the same event, so each step starts from the state the
    // earlier ones left.
    for (const char* op = c.script; *op != '\0'; ++op, ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step << " '" << *op << "'");
        switch (*op)
        {
        case 's':
            EXPECT_TRUE(event.Set());
            break;
        case 'r':
            EXPECT_TRUE(event.Reset());
            break;
        default:
            // Any character other than 's' and 'r' is a poll, and only '1' expects it to succeed.
            // On an automatic event a successful poll also takes the signal away.
            EXPECT_EQ(event.Lock(0), *op == '1');
        }
    }
}

// In "0s10ss10" the first poll fails, the set lets one poll through and the next fails. The two
// sets in a row then count as one signal: one poll succeeds and the last fails. With manual reset,
// "0s111r0" keeps succeeding until the explicit reset.
INSTANTIATE_TEST_SUITE_P(Events, EventSemantics,
                         ::testing::Values(EventCase{"AutoUnsignalled", false, false, "0s10ss10"},
                                           EventCase{"AutoSignalled", true, false, "10"},
                                           EventCase{"AutoResetBeforeWait", false, false, "sr0"},
                                           EventCase{"ManualUnsignalled", false, true, "0s111r0"},
                                           EventCase{"ManualSignalled", true, true, "11r0s1"}),
                         [](const ::testing::TestParamInfo<EventCase>& info)
                         { return info.param.name; });

TEST(Event, TimedWaitOnAnUnsignalledEventFailsAndUnlockIsANoOp)
{
    misc::qvEvent event(false, true, "named events are not shared", nullptr);
    EXPECT_FALSE(event.Lock(20));
    EXPECT_TRUE(event.Unlock());
    // An arbitrary start value that shows whether Unlock writes to its output argument; it must
    // still be there afterwards.
    int32_t previous = -7;
    EXPECT_TRUE(event.Unlock(1, &previous));
    EXPECT_EQ(previous, -7);
    EXPECT_FALSE(event.Lock(0)); // neither Unlock signalled it
}

TEST(Event, AutomaticResetReleasesOneWaiterPerSetManualResetReleasesAll)
{
    for (const bool manual : {false, true})
    {
        SCOPED_TRACE(manual ? "manual" : "automatic");
        misc::qvEvent event(false, manual);
        std::atomic<int> released(0);
        // The count rises only after the wait returns, so it tells how many threads have got
        // through. Both lambdas refer to locals of this loop pass, which is why the threads are
        // joined before it ends.
        std::thread a([&] { released += event.Lock(misc::QV_INFINITE) ? 1 : 0; });
        std::thread b([&] { released += event.Lock(misc::QV_INFINITE) ? 1 : 0; });
        // It does not matter whether the threads are already waiting: the event stays signalled
        // until a wait consumes it or, with manual reset, until it is reset.
        event.Set();
        if (manual)
        {
            EXPECT_TRUE(Eventually([&] { return released == 2; }));
        }
        else
        {
            EXPECT_TRUE(Eventually([&] { return released == 1; }));
            // Without this pause a second thread released by mistake might not have counted itself
            // yet, and the check for 1 would pass too early.
            std::this_thread::sleep_for(kSettle);
            EXPECT_EQ(released, 1);
            EXPECT_FALSE(event.Lock(0)); // the released wait reset it
            // The second thread is still blocked with no time limit. Without this set its join
            // would hang.
            event.Set();
            EXPECT_TRUE(Eventually([&] { return released == 2; }));
        }
        a.join();
        b.join();
    }
}

// ------------------------------------------------------ critical section

TEST(CriticalSection, IsRecursiveAndBlocksOthersEvenWithTimeOutZero)
{
    misc::qvCriticalSectionEx section;
    EXPECT_EQ(section.GetHandle(), nullptr);
    ASSERT_TRUE(section.Lock());
    // Entries are counted, so the two successful locks need two unlocks before another thread can
    // enter.
    ASSERT_TRUE(section.Lock(0)); // the owner enters again

    std::atomic<bool> entered(false);
    std::thread other(
        [&]
        {
            // The flag is set only once Lock has returned. A time-out that was honoured would
            // return at once and set it to false, so the final poll for true also proves that the
            // lock was really taken.
            const bool locked = section.Lock(0); // ignores the time-out
            entered = locked;
            section.Unlock();
        });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(section.Unlock());
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(entered); // still held once
    EXPECT_TRUE(section.Unlock());
    EXPECT_TRUE(Eventually([&] { return entered.load(); }));
    other.join();
}

// --------------------------------------------------------------- sync lock

TEST(SyncLock, MisuseIsReportedWithItsText)
{
    ExpectQvError([] { misc::qvSyncLock lock(nullptr); }, "pObject ptr is QV_NULL");
    ExpectQvError([] { misc::qvSyncLock lock(nullptr, true); }, "pObject ptr is QV_NULL");

    misc::qvCriticalSectionEx section;
    // The holder takes the section on construction. The section would let the same thread enter
    // again, but the holder refuses a second Lock with an exception.
    misc::qvSyncLock held(&section, true);
    ExpectQvError([&] { held.Lock(); }, "object is already aquired");
    ExpectQvError([&] { held.Lock(0); }, "object is already aquired");
    // The failed attempts did not take the section a second time.
    EXPECT_TRUE(held.Unlock());
    // The check needs another thread: this one could enter the recursive section even if an entry
    // had been left behind.
    std::atomic<bool> entered(false);
    std::thread other(
        [&]
        {
            misc::qvSyncLock lock(&section, true);
            entered = true;
        });
    EXPECT_TRUE(Eventually([&] { return entered.load(); }));
    other.join();
}

TEST(SyncLock, HolderOwnsFromASuccessfulLockUntilUnlockOrDestruction)
{
    misc::qvCriticalSectionEx section;
    std::atomic<bool> entered(false);
    // Declared outside the block so that it can be joined after the holder's destructor has
    // released the section. Joining inside the block would deadlock.
    std::thread other;
    {
        misc::qvSyncLock lock(&section);
        EXPECT_TRUE(lock.Unlock()); // nothing held yet
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.Unlock());
        // Left locked on purpose for the destructor to release; the thread started next blocks on
        // it until then.
        EXPECT_TRUE(lock.Lock(0));
        other = std::thread(
            [&]
            {
                misc::qvSyncLock inner(&section, true);
                entered = true;
            });
        std::this_thread::sleep_for(kSettle);
        EXPECT_FALSE(entered);
    } // the destructor unlocks
    EXPECT_TRUE(Eventually([&] { return entered.load(); }));
    other.join();
}

TEST(SyncLock, OnAnEventAFailedWaitIsNotOwnedAndMayBeRetried)
{
    misc::qvEvent event(false, false);
    misc::qvSyncLock lock(&event);
    // A wait that times out returns false and leaves the holder without ownership, so calling Lock
    // again is allowed.
    EXPECT_FALSE(lock.Lock(0));
    EXPECT_FALSE(lock.Lock(10)); // not "already aquired": the wait failed
    event.Set();
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(event.Lock(0)); // the holder's wait consumed the signal
}

// ------------------------------------------------------------------ threads

// Run waits for the test's go-ahead and records what it saw.
class GatedWorker : public misc::qvThreadUnsafe
{
public:
    explicit GatedWorker(int32_t result) : m_result(result) {}
    ~GatedWorker() override
    {
        // Run uses members of this class: end the thread before they go.
        m_release.Set();
        Wait();
    }

    std::atomic<int> runs{0};
    std::atomic<uint32_t> idSeen{0};
    // Manual reset keeps the gate open once it has been set, even if that happens before Run
    // reaches its wait.
    misc::qvEvent m_release{false, true};

protected:
    int32_t Run() override
    {
        // Both records are made before the gate, so a test can see that Run has started while it
        // is still held there.
        ++runs;
        idSeen = platform::GetCurrentThreadId();
        m_release.Lock(misc::QV_INFINITE);
        return m_result;
    }

private:
    int32_t m_result;
};

TEST(Thread, RunsOnlyAfterResumeAndKeepsRunsResult)
{
    GatedWorker worker(259); // the exit code that elsewhere means "still active"
    ASSERT_TRUE(worker.HasThread());
    EXPECT_NE(worker.GetThreadId(), 0u);
    EXPECT_NE(worker.GetThreadId(), platform::GetCurrentThreadId());
    EXPECT_TRUE(worker.IsRunning()); // never resumed counts as running
    std::this_thread::sleep_for(kSettle);
    // The pause before this check gives a thread that started without Resume the time to count
    // itself.
    EXPECT_EQ(worker.runs, 0);
    EXPECT_FALSE(worker.Wait(0));

    // The first call returns 1 and starts the thread; the second returns 0 and has no further
    // effect, as the final run count of 1 confirms.
    EXPECT_EQ(worker.Resume(), 1);
    EXPECT_EQ(worker.Resume(), 0);
    EXPECT_TRUE(Eventually([&] { return worker.runs == 1; }));
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.Wait(10));

    worker.m_release.Set();
    EXPECT_TRUE(worker.Wait(kGenerousMs));
    EXPECT_FALSE(worker.IsRunning()); // a result of 259 does not look alive
    EXPECT_EQ(worker.GetRunResult(), 259);
    // Run wrote the id before it returned, and Wait has seen the thread finish, so the value is
    // final here.
    EXPECT_EQ(worker.idSeen.load(), worker.GetThreadId());
    EXPECT_EQ(worker.runs, 1);
}

class CountingWorker : public misc::qvThreadUnsafe
{
public:
    explicit CountingWorker(std::atomic<int>& runs) : m_runs(runs) {}

protected:
    int32_t Run() override
    {
        ++m_runs;
        return 0;
    }

private:
    // Refers to a counter owned by the test, which can therefore still be read after the worker is
    // gone. The counter must outlive the worker.
    std::atomic<int>& m_runs;
};

TEST(Thread, NeverResumedThreadIsLetGoWithoutRunningItsBody)
{
    std::atomic<int> runs(0);
    // Creates and destroys a thread object on each pass without resuming it. Repeating this gives
    // a body that starts during destruction more chances to be noticed.
    for (int i = 0; i < 20; ++i)
    {
        CountingWorker worker(runs);
        EXPECT_TRUE(worker.IsRunning());
    }
    EXPECT_EQ(runs, 0);
}

TEST(Thread, DestroyingAFinishedThreadObjectLeavesTheResult)
{
    std::atomic<int> runs(0);
    {
        CountingWorker worker(runs);
        worker.Resume();
        EXPECT_TRUE(worker.Wait(kGenerousMs));
        EXPECT_TRUE(worker.Wait(0)); // finished stays finished
        EXPECT_EQ(worker.GetRunResult(), 0);
    }
    EXPECT_EQ(runs, 1);
}

// ---------------------------------------------------------------- catcher

class MeasureException : public qvmiscException
{
public:
    // A class defined only in this test, so finding it again after the catcher shows that copying
    // goes through the object's own class and not through a fixed list of types.
    MeasureException(uint32_t code, const misc::qvException* previous)
        : qvmiscException(code, previous)
    {
    }
    QV_EXCEPTION_CLONE_DECL(MeasureException)
};
QV_EXCEPTION_CLONE_IMPL(MeasureException)

struct CatcherCase
{
    const char* name;
    std::function<void()> task;
    // When this is false, the code and text of the case are not looked at.
    bool fails;
    uint32_t code;
    const char* text;
};

class CatcherOutcome : public ::testing::TestWithParam<CatcherCase>
{
};

TEST_P(CatcherOutcome, KeepsWhatTheTaskThrewAsAQvException)
{
    const CatcherCase& c = GetParam();
    misc::qvExceptionCatcher catcher(c.task);
    EXPECT_TRUE(catcher.GetException().IsNull());
    catcher.Run(); // never throws
    const misc::qvAutoPointer<misc::qvException> kept = catcher.GetException();
    // Fatal on a mismatch, so a missing exception is never dereferenced below.
    ASSERT_EQ(!kept.IsNull(), c.fails);
    if (c.fails)
    {
        EXPECT_EQ(kept->GetErrorCode(), c.code);
        EXPECT_EQ(kept->GetErrorMessage(), c.text);
    }
}

// The cases cover each way a throw is translated. Both allocation failures, including the length
// error from reserving one more than max_size, become code 2913. Other standard exceptions keep
// their what() text under code 0, and thrown values that are no exception class get a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Catcher, CatcherOutcome,
    ::testing::Values(
        CatcherCase{"Success", [] {}, false, 0, ""},
        CatcherCase{"QvException", [] { throw misc::qvException(17, "seventeen", nullptr); }, true,
                    17, "seventeen"},
        CatcherCase{"BadAlloc", [] { throw std::bad_alloc(); }, true, 2913, "Error alloc memory."},
        CatcherCase{"LengthError", [] { std::string().reserve(std::string().max_size() + 1); },
                    true, 2913, "Error alloc memory."},
        CatcherCase{"StdException", [] { throw std::runtime_error("disk on fire"); }, true, 0,
                    "disk on fire"},
        CatcherCase{"FloatClassThrownPlainly", [] { throw misc::fe_overflow(); }, true, 0,
                    "Numeric overflow"},
        CatcherCase{"Integer", [] { throw 42; }, true, 0, "Unknown exception!"},
        CatcherCase{"Text", [] { throw "text"; }, true, 0, "Unknown exception!"}),
    [](const ::testing::TestParamInfo<CatcherCase>& info) { return info.param.name; });

TEST(Catcher, CopyKeepsTheDynamicClassAndHistory)
{
    misc::qvExceptionCatcher catcher(
        []
        {
            // This object is gone once the lambda has been left, so its code and text must have
            // been copied into the history of the exception thrown next.
            const misc::qvException cause(5, "cause", nullptr);
            throw MeasureException(2018, &cause);
        });
    catcher.Run();
    const misc::qvAutoPointer<misc::qvException> kept = catcher.GetException();
    ASSERT_FALSE(kept.IsNull());
    EXPECT_NE(dynamic_cast<const MeasureException*>(kept.GetPointer()), nullptr);
    EXPECT_EQ(kept->GetErrorCode(), 2018u);
    ASSERT_EQ(kept->GetExceptionStack().size(), 1u);
    EXPECT_EQ(kept->GetExceptionStack()[0].second, "cause");
}

// The owner's side of subsystem work: the worker's Run runs the catcher.
class CatchingWorker : public misc::qvThreadUnsafe
{
public:
    explicit CatchingWorker(const misc::qvExceptionCatcher::Task& task) : m_catcher(task) {}
    // Waits for the thread before m_catcher is destroyed, since Run uses it. The base destructor
    // would run too late for that.
    ~CatchingWorker() override { Wait(); }

    misc::qvAutoPointer<misc::qvException> GetException() const { return m_catcher.GetException(); }

protected:
    // Returns 0 even when the task failed, because the catcher swallows the error. The owner
    // learns of a failure only through GetException.
    int32_t Run() override
    {
        m_catcher.Run();
        return 0;
    }

private:
    misc::qvExceptionCatcher m_catcher;
};

TEST(Catcher, WorkerErrorIsThrownOnTheOwnerWithItsOwnClass)
{
    std::atomic<uint32_t> workerId(0);
    CatchingWorker worker(
        [&]
        {
            workerId = platform::GetCurrentThreadId();
            throw qvmiscException(2148);
        });
    worker.Resume();
    // The kept exception is read only after the worker has ended, so the two threads do not touch
    // the catcher at the same time.
    ASSERT_TRUE(worker.Wait(kGenerousMs));
    ASSERT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetRunResult(), 0);
    EXPECT_EQ(workerId.load(), worker.GetThreadId());

    const misc::qvAutoPointer<misc::qvException> kept = worker.GetException();
    ASSERT_FALSE(kept.IsNull());
    try
    {
        kept->Throw();
    }
    catch (const qvmiscException& e)
    {
        // The handler for the derived class must come first; the base handler after it is reached
        // only if the concrete class was lost.
        EXPECT_EQ(e.GetErrorCode(), 2148u);
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected end of input stream!");
        return;
    }
    catch (const misc::qvException&)
    {
        FAIL() << "the class was lost on the way to the owner";
    }
    FAIL() << "Throw returned";
}

class CatcherFloatMask : public ::testing::Test
{
protected:
    // In this style the child process runs the test program afresh up to the death test and does
    // not just continue from a fork, which suits a test that starts threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

double Divide(double a, double b)
{
    // The volatile variables keep the compiler from working out or dropping the division, so it
    // really happens at run time and can trap.
    volatile double x = a;
    volatile double y = b;
    volatile double r = x / y;
    return r;
}

// In a child process: the unmasked exceptions are changed and a trap ends a
// process whose code was not built for it.
void CarryMaskToWorkerAndFail()
{
    // Must come before the catcher is built: the catcher takes over the mask of the thread that
    // creates it and applies it where Run is called.
    misc::EnableFloatExceptions(misc::QV_FE_ZERODIVIDE);
    std::atomic<uint32_t> seenOnWorker(0);
    // Starts at a value that is not expected, so a read that never happened cannot pass for 0.
    std::atomic<uint32_t> afterFailure(99);
    std::unique_ptr<misc::qvExceptionCatcher> catcher(new misc::qvExceptionCatcher(
        [&]
        {
            seenOnWorker = misc::QueryFloatExceptions();
            Divide(1.0, 0.0);
        }));
    std::thread worker(
        [&]
        {
            catcher->Run();
            // Read on the worker itself, right after the failed Run, because the mask belongs to
            // the thread.
            afterFailure = misc::QueryFloatExceptions();
        });
    worker.join();
    const misc::qvAutoPointer<misc::qvException> kept = catcher->GetException();
    // A death test compares its pattern with what the child writes to stderr, so the results are
    // passed on as text. 9999 and "none" mark the case where nothing was kept.
    std::fprintf(stderr, "worker mask %#x, after failure %#x, kept %u \"%s\"\n",
                 seenOnWorker.load(), afterFailure.load(),
                 kept.IsNull() ? 9999u : kept->GetErrorCode(),
                 kept.IsNull() ? "none" : kept->GetErrorMessage().c_str());
    std::exit(0);
}

TEST_F(CatcherFloatMask, WorkerGetsTheCreatorsMaskAndAFaultBecomesItsText)
{
    // The worker sees the creator's mask, 0x8, during the task. After the failure nothing is
    // unmasked; %#x prints a zero without the 0x prefix.
    EXPECT_EXIT(CarryMaskToWorkerAndFail(), ::testing::ExitedWithCode(0),
                "worker mask 0x8, after failure 0, kept 0 \"Division by zero\"");
}

TEST(Catcher, WorkerOfAThreadWithEverythingMaskedStaysMasked)
{
    std::atomic<uint32_t> seen(99);
    std::thread owner(
        [&]
        {
            // The catcher is built on the owner thread, which has enabled no traps, so the task on
            // the worker must read 0. The start value 99 would reveal a task that never ran.
            misc::qvExceptionCatcher catcher([&] { seen = misc::QueryFloatExceptions(); });
            std::thread worker([&] { catcher.Run(); });
            worker.join();
        });
    owner.join();
    EXPECT_EQ(seen, 0u);
}

} // namespace

} // namespace test_threads
