/*
 * Runs a derived class's Run on a gated thread: Resume opens the gate, and ThreadMain then stores
 * Run's result where the owner can read it.
 */
#include "foundation/misc/qvThreadUnsafe.h"

#include "foundation/misc/qvException.h"
#include "platform/qvThreads.h"

namespace misc
{

// The gate keeps ThreadMain waiting until Resume, by which time m_runResult is initialised and the
// derived class is constructed.
qvThreadUnsafe::qvThreadUnsafe()
    : m_threadId(0), m_thread(new platform::GatedThread([this] { ThreadMain(); })), m_runResult(0)
{
    m_threadId = m_thread->GetThreadId();
}

qvThreadUnsafe::~qvThreadUnsafe()
{
    // Releases a held thread without running Run, or waits for a running one.
    m_thread.reset();
}

int32_t qvThreadUnsafe::Resume()
{
    if (!m_thread->HasThread())
        throw qvException(0, "Thread could not be created", nullptr);
    return m_thread->Open();
}

bool qvThreadUnsafe::IsRunning() const
{
    return m_thread->IsActive();
}

bool qvThreadUnsafe::Wait(uint32_t timeoutMs)
{
    return m_thread->Wait(timeoutMs);
}

bool qvThreadUnsafe::HasThread() const
{
    return m_thread->HasThread();
}

void qvThreadUnsafe::ThreadMain()
{
    m_runResult.store(Run());
}

} // namespace misc
