#pragma once

#include "foundation/misc/qvSyncObjects.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform
{
class GatedThread;
} // namespace platform

namespace misc
{

// A thread of its own that runs the derived class's Run once. The thread is
// created held back and starts only on Resume. Not itself thread-safe: one
// owner creates, resumes, waits for and destroys it.
class qvThreadUnsafe
{
public:
    // Creates the held-back thread. When the system cannot create it the
    // object has no thread (HasThread is false) and Resume throws.
    qvThreadUnsafe();
    // Never kills the thread: one that was never resumed is let go without
    // running Run; a running one is waited for. A derived class whose Run
    // uses its own members must end the thread in its own destructor.
    virtual ~qvThreadUnsafe();
    qvThreadUnsafe(const qvThreadUnsafe&) = delete;
    qvThreadUnsafe& operator=(const qvThreadUnsafe&) = delete;

    // Starts the thread: the previous suspend count, 1 the first time and 0
    // afterwards. Throws misc::qvException 0 "Thread could not be created"
    // when there is no thread, so that the failure reaches the owner.
    int32_t Resume();
    // True until Run has returned; a thread that was never resumed counts
    // as running. False when there is no thread.
    bool IsRunning() const;
    // Waits for Run to end; true when it has (or never will run).
    bool Wait(uint32_t timeoutMs = QV_INFINITE);

    bool HasThread() const;
    uint32_t GetThreadId() const { return m_threadId; }
    // The value Run returned; 0 until then.
    int32_t GetRunResult() const { return m_runResult.load(); }

protected:
    virtual int32_t Run() = 0;

private:
    void ThreadMain();

    uint32_t m_threadId;
    std::unique_ptr<platform::GatedThread> m_thread;
    std::atomic<int32_t> m_runResult;
};

} // namespace misc
