#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvSyncObjects.h"
#include "verifier/api/qvThreadHandlerInterface.h"
#include "verifier/engine/qvvThread.h"

#include <cstdint>
#include <list>
#include <vector>

namespace platform
{
class WaitableObject;
} // namespace platform

namespace Verifier
{

// A queue of worker threads that the host's thread waits for. The lock
// guards only the queue; the event tells a running wait that work came.
class qvvThreadManager
{
public:
    typedef void (qvThreadHandlerInterface::*HandlerCallback)();
    typedef platform::WaitableObject* WaitHandle;

    // How long one wait lasts before the idle handler is called again.
    static constexpr uint32_t kIdleIntervalMs = 200;

    qvvThreadManager();
    // Releases the queue: threads that were started are waited for.
    virtual ~qvvThreadManager();
    qvvThreadManager(const qvvThreadManager&) = delete;
    qvvThreadManager& operator=(const qvvThreadManager&) = delete;

    void Add(const misc::qvAutoPointer<qvvThread>& thread);
    // The end handle of each queued thread in queue order, then the event;
    // answers the count. An empty entry throws "Accessing QV_NULL pointer".
    uint32_t GetWaitHandles(std::vector<WaitHandle>& handles);
    // Starts every queued thread that has a system thread; starting one that
    // already runs or ran is harmless.
    void StartAll();
    // Waits until the queue is empty, calling handler->*idle before each
    // wait of at most `milliseconds`. A finished thread that failed leaves
    // the queue, handler->*onException is called and its exception is thrown
    // again with its own class. Returns at once on a worker thread (a job
    // never waits for itself) and when the queue is empty. A null handler
    // or callback is not called.
    void WaitAll(HandlerCallback idle, HandlerCallback onException,
                 qvThreadHandlerInterface* handler, uint32_t milliseconds);

private:
    typedef std::list<misc::qvAutoPointer<qvvThread>> ThreadQueue;

    bool IsEmpty();
    // Takes the finished threads out of the queue; answers the exception of
    // the first failed one, after which the rest stay queued unseen.
    misc::qvAutoPointer<misc::qvException> Reap(bool& emptied);

    misc::qvCriticalSectionEx m_lock;
    ThreadQueue m_queue;
    misc::qvEvent m_event;
};

} // namespace Verifier
