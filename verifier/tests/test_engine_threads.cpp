/*
 * Exercises the engine's worker threads, the manager that queues and waits for them, and the
 * built-in handler that logs their failures. A job is wrapped in a thread that is held back until
 * something starts it, queued in a local manager and waited for through WaitWith, which routes
 * idle and exception callbacks to a handler on the waiting thread. The recording handler keeps
 * these calls as a string of letters, 'i' for idle and 'e' for exception, so order and number can
 * be asserted. Jobs report back through atomics captured by reference, and gates or sleeps decide
 * when they may end.
 */
#include "verifier/engine/CThreadHandlerAdapter.h"
#include "verifier/engine/qvvThread.h"
#include "verifier/engine/qvvThreadManager.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvSyncObjects.h"
#include "platform/qvThreads.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace test_engine_threads
{

namespace
{

using Verifier::CThreadHandlerAdapter;
using Verifier::qvvThread;
using Verifier::qvvThreadManager;
// Shared ownership by reference count. Dropping the last reference destroys the thread, which the
// release and queue tests below depend on.
typedef misc::qvAutoPointer<qvvThread> ThreadPtr;
// Monotonic, so a change of the system time during a test cannot distort the measured intervals.
typedef std::chrono::steady_clock Clock;
using qvvtest::Gate;
using qvvtest::kGenerousMs;
using qvvtest::RecordingHandler;

// An error class of its own, to see that rethrows keep the class.
class JobError : public misc::qvException
{
public:
    // The non-zero code tells this error apart from the code 0 that the cases below expect for
    // exceptions of foreign types.
    explicit JobError(const char* text) : misc::qvException(4711, text, nullptr) {}
    JobError(const JobError&) = default;
    QV_EXCEPTION_CLONE_DECL(JobError)
};
QV_EXCEPTION_CLONE_IMPL(JobError)

ThreadPtr MakeThread(const std::function<void()>& job)
{
    // The new thread is held back: the job runs only after Start, StartAll or a wait on a manager
    // that queues it. Jobs mostly capture locals by reference, so those locals must still exist
    // while the job runs.
    return qvvThread::Create(
        misc::qvAutoPointer<misc::qvExceptionCatcher>(new misc::qvExceptionCatcher(job)));
}

// Waits on the manager with the two static callbacks of the handler interface and the handler
// itself as their context. The handler may be null; a job's error then still comes out of this
// call.
void WaitWith(qvvThreadManager& manager, qvThreadHandlerInterface* handler,
              uint32_t milliseconds = qvvThreadManager::kIdleIntervalMs)
{
    manager.WaitAll(&qvThreadHandlerInterface::IdleHandler,
                    &qvThreadHandlerInterface::ExceptionHandler, handler, milliseconds);
}

// Passes only if the action throws a misc::qvException with this code and text. A missing
// exception is a non-fatal failure, so the calling test goes on; an exception of another type is
// not caught here. The class of the error is not compared.
void ExpectQvError(const std::function<void()>& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

// ---------------------------------------------------------------- threads

TEST(EngineThread, RunAnswersOneWithoutATaskAndZeroAfterRunningIt)
{
    // A null catcher means there is no task: the thread still starts and ends normally, and only
    // the run result 1 tells this from a completed task.
    const ThreadPtr empty = qvvThread::Create(misc::qvAutoPointer<misc::qvExceptionCatcher>());
    empty->Start();
    ASSERT_TRUE(empty->Wait(kGenerousMs));
    EXPECT_EQ(empty->GetRunResult(), 1);
    EXPECT_TRUE(empty->GetException().IsNull());

    std::atomic<bool> ran(false);
    std::atomic<bool> sawWorker(false);
    const ThreadPtr thread = MakeThread(
        [&]
        {
            sawWorker = qvvThread::IsInsideWorker();
            ran = true;
        });
    EXPECT_TRUE(thread->IsRunning()); // held back counts as running
    EXPECT_FALSE(ran);
    thread->Start();
    ASSERT_TRUE(thread->Wait(kGenerousMs));
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->GetRunResult(), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(sawWorker);
    EXPECT_TRUE(thread->GetException().IsNull());
    // The answer depends on the calling thread: the same function gave true inside the job and
    // gives false here on the test's thread.
    EXPECT_FALSE(qvvThread::IsInsideWorker());
    thread->Start(); // again: harmless
}

TEST(EngineThread, AFailedTaskKeepsItsErrorWithItsOwnClass)
{
    const ThreadPtr thread = MakeThread([] { throw JobError("stock is on fire"); });
    thread->Start();
    ASSERT_TRUE(thread->Wait(kGenerousMs));
    const misc::qvAutoPointer<misc::qvException> error = thread->GetException();
    ASSERT_FALSE(error.IsNull());
    // The cast succeeds only if the stored object is still a JobError; a copy made as the base
    // class would keep code and text but fail here.
    EXPECT_NE(dynamic_cast<const JobError*>(error.GetPointer()), nullptr);
    EXPECT_EQ(error->GetErrorCode(), 4711u);
    EXPECT_EQ(error->GetErrorMessage(), "stock is on fire");
}

TEST(EngineThread, ReleasingAStartedThreadWaitsForItsTaskAndAHeldOneNeverRunsIt)
{
    // Declared outside the inner scope because the job writes to it while the thread is being
    // released. If the release did not wait, the job would still be in its 100 ms sleep when the
    // flag is checked.
    std::atomic<bool> finished(false);
    {
        ThreadPtr thread = MakeThread(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                finished = true;
            });
        thread->Start();
    } // the last reference goes while the task still sleeps
    EXPECT_TRUE(finished);

    std::atomic<bool> ran(false);
    {
        // Never started, so there is nothing to wait for: releasing it must return without running
        // the job.
        ThreadPtr held = MakeThread([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

// ---------------------------------------------------------------- manager

TEST(EngineThreadManager, WaitOnAnEmptyQueueReturnsAtOnceWithoutCallbacks)
{
    qvvThreadManager manager;
    RecordingHandler handler;
    WaitWith(manager, &handler);
    EXPECT_EQ(handler.calls, "");
}

TEST(EngineThreadManager, WaitHandlesAreTheQueuedThreadsInOrderThenTheEvent)
{
    qvvThreadManager manager;
    std::vector<qvvThreadManager::WaitHandle> handles;
    EXPECT_EQ(manager.GetWaitHandles(handles), 1u); // the event alone
    ASSERT_EQ(handles.size(), 1u);
    // A timeout of 0 only polls. Nothing has been added yet, so the event is not signalled.
    EXPECT_FALSE(handles[0]->Wait(0));

    std::atomic<int> runs(0);
    const ThreadPtr first = MakeThread([&] { ++runs; });
    const ThreadPtr second = MakeThread([&] { ++runs; });
    manager.Add(first);
    manager.Add(second);
    EXPECT_EQ(manager.GetWaitHandles(handles), 3u);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[0], first->GetHandle());
    EXPECT_EQ(handles[1], second->GetHandle());
    EXPECT_TRUE(handles[2]->Wait(0));  // Add signalled it
    EXPECT_FALSE(handles[2]->Wait(0)); // and the wait reset it
    EXPECT_FALSE(handles[0]->Wait(0)); // held back

    // Add accepts a null thread without complaint; the error comes only when the handles are
    // collected. A completed call would have given four handles, three queue entries and the
    // event, so a size of 3 shows the output was left alone.
    manager.Add(ThreadPtr());
    ExpectQvError([&] { manager.GetWaitHandles(handles); }, 0, "Accessing QV_NULL pointer");
    EXPECT_EQ(handles.size(), 3u); // untouched by the failed call
    EXPECT_EQ(runs, 0);
}

TEST(EngineThreadManager, StartAllStartsEveryQueuedThreadAndAgainIsHarmless)
{
    qvvThreadManager manager;
    std::atomic<int> runs(0);
    const ThreadPtr first = MakeThread([&] { ++runs; });
    const ThreadPtr second = MakeThread([&] { ++runs; });
    manager.Add(first);
    manager.Add(second);
    manager.StartAll();
    // Waits on the threads themselves, not on the manager, so that both are still queued when
    // StartAll is called the second time.
    ASSERT_TRUE(first->Wait(kGenerousMs));
    ASSERT_TRUE(second->Wait(kGenerousMs));
    EXPECT_EQ(runs, 2);
    manager.StartAll();
    EXPECT_EQ(runs, 2);
}

TEST(EngineThreadManager, IdleHandlerIsCalledAtLeastEveryIntervalWhileTheWaitLasts)
{
    // Scheduling slack on a busy machine; the interval itself is the point.
    const auto slack = std::chrono::milliseconds(150);
    const auto interval = std::chrono::milliseconds(qvvThreadManager::kIdleIntervalMs);

    qvvThreadManager manager;
    std::atomic<bool> finished(false);
    const ThreadPtr worker = MakeThread(
        [&]
        {
            // With idle calls about 200 ms apart, a job of 500 ms should see them near 0, 200 and
            // 400 ms, which gives the minimum of three asserted below.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            finished = true;
        });
    manager.Add(worker);
    worker->Start();

    RecordingHandler handler;
    const Clock::time_point begin = Clock::now();
    WaitWith(manager, &handler);
    const Clock::time_point end = Clock::now();

    EXPECT_TRUE(finished);
    EXPECT_EQ(handler.calls.find('e'), std::string::npos);
    ASSERT_GE(handler.idleTimes.size(), 3u); // 500 ms of work, 200 ms apart
    // The first idle call has to come at the start of the wait, not after a first full interval.
    EXPECT_LE(handler.idleTimes.front() - begin, slack);
    for (size_t i = 1; i < handler.idleTimes.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "idle call " << i);
        EXPECT_LE(handler.idleTimes[i] - handler.idleTimes[i - 1], interval + slack);
    }
    // Bounds the tail as well: the wait must notice the end of the worker within one interval of
    // the last idle call.
    EXPECT_LE(end - handler.idleTimes.back(), interval + slack);
    // Callbacks belong on the thread that called the wait, never on the worker.
    for (const std::thread::id& id : handler.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(EngineThreadManager, TheWaitGoesOnUntilTheWorkerHasEnded)
{
    qvvThreadManager manager;
    Gate gate;
    std::atomic<bool> finished(false);
    manager.Add(MakeThread(
        [&]
        {
            gate.Pass();
            finished = true;
        }));

    RecordingHandler handler;
    // The job is blocked at the gate until the fourth idle call opens it, so the flag must be
    // false in calls 1 to 4, and a wait that returned early would leave it false at the end. From
    // the fifth call on the job may have finished, so nothing is checked there.
    handler.onIdle = [&](int call)
    {
        if (call <= 4)
        {
            EXPECT_FALSE(finished);
        }
        if (call == 4)
            gate.Open();
    };
    WaitWith(manager, &handler, 5); // the wait also starts the queued thread
    EXPECT_TRUE(finished);
    EXPECT_GE(handler.calls.size(), 4u);
    EXPECT_EQ(handler.calls.find('e'), std::string::npos);

    handler.calls.clear();
    WaitWith(manager, &handler); // reaped: nothing left
    EXPECT_EQ(handler.calls, "");
}

// One way for a job to fail, together with what the waiting thread must get to see of it.
struct FailureCase
{
    const char* name;
    std::function<void()> job;
    uint32_t code;
    const char* text;
    // Selects the type check: true needs a JobError, false needs exactly the base class and no
    // class derived from it.
    bool ownClass; // else a plain misc::qvException
};

class EngineThreadFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(EngineThreadFailure, OneExceptionCallThenTheErrorOnTheWaitingThreadThenAnEmptyQueue)
{
    const FailureCase& c = GetParam();
    qvvThreadManager manager;
    manager.Add(MakeThread(
        [&]
        {
            // Longer than the 10 ms interval of the wait, so that at least one idle call is
            // recorded before the failure.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            c.job();
        }));

    RecordingHandler handler;
    bool thrown = false;
    // The catch is written out because ExpectQvError does not compare the class of the error.
    try
    {
        WaitWith(manager, &handler, 10);
    }
    catch (const misc::qvException& e)
    {
        thrown = true;
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        if (c.ownClass)
        {
            EXPECT_NE(dynamic_cast<const JobError*>(&e), nullptr);
        }
        else
        {
            EXPECT_EQ(typeid(e), typeid(misc::qvException));
        }
    }
    ASSERT_TRUE(thrown);
    // Must be fatal: the checks below index the string and subtract from its length.
    ASSERT_GE(handler.calls.size(), 2u);
    // For "iiie" the first 'e' is at 3 and the length less one is 3. A second 'e', or an idle call
    // after the first, would make the two differ, and so would no 'e' at all.
    EXPECT_EQ(handler.calls.find('e'), handler.calls.size() - 1); // once, and last
    EXPECT_EQ(handler.calls[0], 'i');
    for (const std::thread::id& id : handler.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // A failed thread leaves the queue along with its error, so a second wait neither reports nor
    // throws it again.
    handler.calls.clear();
    WaitWith(manager, &handler);
    EXPECT_EQ(handler.calls, "");
}

// A JobError passes through with class, code and text. A standard exception keeps its text but
// gets code 0, and a thrown value that is no exception object gets a fixed text. The names become
// part of the test names, so gtest needs them unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Errors, EngineThreadFailure,
    ::testing::Values(FailureCase{"OwnClass", [] { throw JobError("target is not closed"); }, 4711,
                                  "target is not closed", true},
                      FailureCase{"StandardException",
                                  [] { throw std::runtime_error("mesh went away"); }, 0,
                                  "mesh went away", false},
                      FailureCase{"Unknown", [] { throw 42; }, 0, "Unknown exception!", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(EngineThreadManager, AFailureLeavesTheThreadsBehindItQueued)
{
    qvvThreadManager manager;
    Gate gate;
    std::atomic<bool> laterFinished(false);
    // Kept in a local as well, so that the reference count can show later whether the queue still
    // holds the thread.
    const ThreadPtr failing = MakeThread([] { throw JobError("first job failed"); });
    manager.Add(failing);
    manager.Add(MakeThread(
        [&]
        {
            // Blocks the later job through the whole first wait, since no idle callback opens the
            // gate until the second one. That makes the check for an unfinished job independent of
            // timing.
            gate.Pass();
            laterFinished = true;
        }));

    RecordingHandler handler;
    ExpectQvError([&] { WaitWith(manager, &handler, 10); }, 4711, "first job failed");
    EXPECT_FALSE(laterFinished);
    EXPECT_EQ(failing.GetCount(), 1); // the queue let it go

    // The queue is still usable: the next wait waits for the later thread.
    handler.calls.clear();
    // Only an idle call opens the gate, so the later job can finish only if the second wait really
    // waits for it.
    handler.onIdle = [&](int) { gate.Open(); };
    WaitWith(manager, &handler, 10);
    EXPECT_TRUE(laterFinished);
    EXPECT_EQ(handler.calls[0], 'i');
    EXPECT_EQ(handler.calls.find('e'), std::string::npos);
}

TEST(EngineThreadManager, WithoutAHandlerTheWaitStillWaitsAndRethrows)
{
    qvvThreadManager manager;
    std::atomic<bool> finished(false);
    manager.Add(MakeThread(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        }));
    WaitWith(manager, nullptr, 10);
    EXPECT_TRUE(finished);

    // Reuses the manager after a completed wait. With no handler to call, the error must still
    // reach the waiting thread.
    manager.Add(MakeThread([] { throw JobError("no one to tell"); }));
    ExpectQvError([&] { WaitWith(manager, nullptr, 10); }, 4711, "no one to tell");
}

TEST(EngineThreadManager, AJobThatWaitsForItsOwnManagerDoesNotDeadlock)
{
    // As a second target set-up: the host waits for the previous job, then
    // queues and starts the next; each job waits on the manager that holds it.
    qvvThreadManager manager;
    qvvThreadManager otherManager;
    // Any callback on the worker means the worker ran the wait.
    RecordingHandler workerHandler;
    // Throwing here would end the job before it counts itself, and the host's wait would then
    // report the error, so a wait that ran on the worker shows up in several checks.
    workerHandler.onIdle = [](int) { throw std::runtime_error("a job ran a wait"); };
    std::atomic<int> jobsDone(0);
    // The first call waits on the manager that holds this very job; a real wait would last until
    // the job ended and so never return. The second shows that a wait on an unrelated manager
    // returns at once on a worker too.
    const auto job = [&]
    {
        WaitWith(manager, &workerHandler);
        WaitWith(otherManager, &workerHandler);
        ++jobsDone;
    };
    // Gives the other manager something to wait for. With an empty queue the wait would return
    // without callbacks on any thread and prove nothing.
    otherManager.Add(MakeThread([] {})); // never started by the host

    RecordingHandler host;
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(testing::Message() << "job " << round);
        // Finds an empty queue in round 1 and waits for the first job in round 2. The jobs
        // therefore never overlap, and workerHandler is not used by two of them at once.
        WaitWith(manager, &host);
        const ThreadPtr thread = MakeThread(job);
        manager.Add(thread);
        thread->Start();
    }
    // Collects the second job. It has to end before the checks, and before the locals it refers to
    // go out of scope.
    WaitWith(manager, &host);
    EXPECT_EQ(jobsDone, 2);
    EXPECT_EQ(workerHandler.calls, "");
    EXPECT_EQ(host.calls.find('e'), std::string::npos);
    for (const std::thread::id& id : host.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(EngineThreadManager, WorkAddedDuringAWaitRunsAndIsWaitedFor)
{
    qvvThreadManager manager;
    Gate gate;
    std::atomic<bool> firstFinished(false);
    std::atomic<bool> addedFinished(false);
    manager.Add(MakeThread(
        [&]
        {
            gate.Pass();
            firstFinished = true;
        }));

    RecordingHandler handler;
    // Runs on the waiting thread in the middle of the wait. The first job is still blocked at its
    // gate then, so the new one joins a queue with unfinished work, and only the wait itself is
    // there to start it.
    handler.onIdle = [&](int call)
    {
        if (call != 1)
            return;
        // Queued but not started by whoever added it.
        manager.Add(MakeThread([&] { addedFinished = true; }));
        gate.Open();
    };
    WaitWith(manager, &handler, 10);
    EXPECT_TRUE(firstFinished);
    EXPECT_TRUE(addedFinished);
}

TEST(EngineThreadManager, DestroyingTheManagerWaitsForStartedThreads)
{
    // Both flags outlive the manager, because the started job still writes to its flag while the
    // manager is being destroyed.
    std::atomic<bool> finished(false);
    std::atomic<bool> heldRan(false);
    {
        qvvThreadManager manager;
        manager.Add(MakeThread(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                finished = true;
            }));
        // The order matters: StartAll comes before the second Add, so the first thread is running
        // and the second still held back when the manager goes.
        manager.StartAll();
        manager.Add(MakeThread([&] { heldRan = true; }));
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(heldRan);
}

// ---------------------------------------------------------- built-in handler

TEST(EngineThreadHandlerAdapter, ExceptionHandlerWritesItsDebugLineOnlyWithShowDebugMessages)
{
    const std::string text = "CThreadHandlerAdapter::ExceptionHandler() exception thrown";
    // The error must come out of the wait in both rounds; the setting decides only whether the
    // debug line is written.
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "ShowDebugMessages on" : "ShowDebugMessages off");
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nShowDebugMessages=") +
                                              (on ? "1" : "0") + "\n");
        qvvtest::DebugCapture capture;
        CThreadHandlerAdapter& adapter = CThreadHandlerAdapter::GetInstance();
        EXPECT_EQ(&adapter, &CThreadHandlerAdapter::GetInstance());

        qvvThreadManager manager;
        manager.Add(MakeThread([] { throw JobError("target set-up failed"); }));
        ExpectQvError([&] { WaitWith(manager, &adapter, 10); }, 4711, "target set-up failed");

        std::vector<std::string> lines;
        // Other debug output may be captured too, so only lines that mention the adapter are
        // counted.
        for (const std::string& line : capture.Lines())
            if (line.find("CThreadHandlerAdapter") != std::string::npos)
                lines.push_back(line);
        if (!on)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        // Only the start and the end of the line are compared; what stands between the brackets is
        // left open, so the test does not depend on it.
        const std::string prefix = "ORIBEL: CThreadHandlerAdapter.cpp (";
        const std::string suffix = "):\t " + text + "\n";
        EXPECT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
        // Guards the subtraction below: with a line shorter than the suffix the unsigned
        // difference would wrap round and substr would throw.
        ASSERT_GE(lines[0].size(), suffix.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix) << lines[0];
    }
}

} // namespace

} // namespace test_engine_threads
