#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvThreadUnsafe.h"

#include <cstdint>
#include <memory>

namespace platform
{
class WaitableObject;
} // namespace platform

namespace Verifier
{

// A worker thread for one background job of the engine. The job runs inside
// an exception catcher, so nothing it throws leaves the thread; the waiting
// thread throws the kept exception again.
class qvvThread : public misc::qvThreadUnsafe
{
public:
    // The thread is created held back; the task runs only after Start.
    explicit qvvThread(const misc::qvAutoPointer<misc::qvExceptionCatcher>& task);
    // Waits for a started task to end before the task goes; a thread that
    // was never started is let go without running it.
    ~qvvThread() override;

    // A new held-back thread for the task.
    static misc::qvAutoPointer<qvvThread>
    Create(const misc::qvAutoPointer<misc::qvExceptionCatcher>& task);

    // Resumes the held-back thread; again is harmless. Throws misc::qvException
    // 0 "Thread could not be created" when the system gave no thread.
    void Start();
    using misc::qvThreadUnsafe::IsRunning;
    // What the task kept; empty when it did not fail or there is no task.
    // Read it once the thread has finished.
    misc::qvAutoPointer<misc::qvException> GetException() const;
    // Signalled once the thread has finished; lives as long as the thread.
    platform::WaitableObject* GetHandle() const;

    // True on a thread that is running the task of a qvvThread. Waits for
    // workers are skipped there: a job must never wait for itself.
    static bool IsInsideWorker();

protected:
    // 1 without a task, else runs it and answers 0.
    int32_t Run() override;

private:
    class EndHandle;

    // Start is the only way in, so the destructor knows whether to wait.
    using misc::qvThreadUnsafe::Resume;

    misc::qvAutoPointer<misc::qvExceptionCatcher> m_task;
    std::unique_ptr<EndHandle> m_endHandle;
    bool m_started;
};

} // namespace Verifier
