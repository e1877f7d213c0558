#include "verifier/engine/qvvThreadManager.h"

#include "platform/qvThreads.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace Verifier
{

namespace
{

// The first handle is waited on in slices this long; the others are looked
// at between slices.
constexpr uint32_t kWaitSliceMs = 10;
constexpr int32_t kWaitTimedOut = -1;

// The index of a signalled handle, the first one preferred, or kWaitTimedOut
// once the time-out has passed.
int32_t WaitForAnyHandle(const std::vector<qvvThreadManager::WaitHandle>& handles,
                         uint32_t timeoutMs)
{
    typedef std::chrono::steady_clock Clock;
    const bool forever = timeoutMs == misc::QV_INFINITE;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;)
    {
        uint32_t slice = kWaitSliceMs;
        if (!forever)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            slice = static_cast<uint32_t>(
                std::max<long long>(0, std::min<long long>(left, kWaitSliceMs)));
        }
        if (handles[0]->Wait(slice))
            return 0;
        for (size_t i = 1; i < handles.size(); ++i)
            if (handles[i]->Wait(0))
                return static_cast<int32_t>(i);
        if (!forever && Clock::now() >= end)
            return kWaitTimedOut;
    }
}

} // namespace

qvvThreadManager::qvvThreadManager() : m_event(false, false) {}

qvvThreadManager::~qvvThreadManager() = default;

void qvvThreadManager::Add(const misc::qvAutoPointer<qvvThread>& thread)
{
    misc::qvSyncLock lock(&m_lock, true);
    m_queue.push_back(thread);
    m_event.Set();
}

uint32_t qvvThreadManager::GetWaitHandles(std::vector<WaitHandle>& handles)
{
    misc::qvSyncLock lock(&m_lock, true);
    std::vector<WaitHandle> collected;
    collected.reserve(m_queue.size() + 1);
    for (const misc::qvAutoPointer<qvvThread>& thread : m_queue)
        collected.push_back(thread->GetHandle());
    collected.push_back(m_event.GetHandle());
    handles.swap(collected);
    return static_cast<uint32_t>(handles.size());
}

void qvvThreadManager::StartAll()
{
    ThreadQueue copy;
    {
        misc::qvSyncLock lock(&m_lock, true);
        copy = m_queue;
    }
    for (const misc::qvAutoPointer<qvvThread>& thread : copy)
    {
        // One the system could not create would fail every later wait; its
        // owner was told when it first tried to start it.
        if (thread->HasThread())
            thread->Start();
    }
}

bool qvvThreadManager::IsEmpty()
{
    misc::qvSyncLock lock(&m_lock, true);
    return m_queue.empty();
}

misc::qvAutoPointer<misc::qvException> qvvThreadManager::Reap(bool& emptied)
{
    misc::qvAutoPointer<misc::qvException> failure;
    ThreadQueue finished;
    {
        misc::qvSyncLock lock(&m_lock, true);
        ThreadQueue copy = m_queue;
        ThreadQueue kept;
        for (ThreadQueue::iterator it = copy.begin(); it != copy.end(); ++it)
        {
            if ((*it)->IsRunning())
            {
                kept.push_back(*it);
                continue;
            }
            finished.push_back(*it);
            failure = (*it)->GetException();
            if (!failure.IsNull())
            {
                kept.splice(kept.end(), copy, std::next(it), copy.end());
                break;
            }
        }
        m_queue.swap(kept);
        emptied = m_queue.empty();
    }
    return failure;
}

void qvvThreadManager::WaitAll(HandlerCallback idle, HandlerCallback onException,
                               qvThreadHandlerInterface* handler, uint32_t milliseconds)
{
    if (qvvThread::IsInsideWorker() || IsEmpty())
        return;
    for (;;)
    {
        // Every pass, so that work added during the wait runs as well.
        StartAll();
        if (handler != nullptr && idle != nullptr)
            (handler->*idle)();

        std::vector<WaitHandle> handles;
        // Only the event left: a wait inside the idle handler emptied the
        // queue, and nothing would end this wait but new work.
        if (GetWaitHandles(handles) > 1 && WaitForAnyHandle(handles, milliseconds) != 0)
            continue;
        handles.clear();

        bool emptied = false;
        const misc::qvAutoPointer<misc::qvException> failure = Reap(emptied);
        if (!failure.IsNull())
        {
            if (handler != nullptr && onException != nullptr)
                (handler->*onException)();
            failure->Throw();
        }
        if (emptied)
            return;
    }
}

} // namespace Verifier
