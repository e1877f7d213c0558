/*
 * Watches directories with one worker thread that reads a completion queue, where each watch has
 * its own key. Watch and Unwatch do not start or stop listening themselves: they set the watch's
 * run state, post its key and wait on its event while the worker acts on that state. Changes go
 * from the worker through the watch's delayed handler to the user's handler. The keyed list holds
 * a watch from before its start, so that the worker can find it; the other list holds watches that
 * have started. One lock guards the lists, and each watch has another for its state.
 */
#include "foundation/misc/qvDirectoryChangeWatcher.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvDelayedDirectoryChangeHandler.h"
#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvDirectoryNotify.h"
#include "platform/qvFiles.h"
#include "platform/qvLastError.h"
#include "platform/qvThreadTasks.h"

#include <algorithm>
#include <exception>
#include <new>

namespace misc
{
namespace
{

// The key of the packet that ends the worker.
constexpr uint64_t kQuitKey = 0;

bool EndsWithSeparator(const std::string& name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// "C:/data" and "C:/data/" with "a.txt" both give "C:/data/a.txt", which agrees with the length
// SetPartialPathOffset counts.
std::string FullPath(const std::string& directoryName, const std::string& name)
{
    return EndsWithSeparator(directoryName) ? directoryName + name : directoryName + "/" + name;
}

// Used to compare directory names without regard to case. Separators are left alone, so the same
// directory written with the other slash counts as a different name.
std::string Lowered(const std::string& name)
{
    std::string lowered = name;
    ToLower(lowered);
    return lowered;
}

// Keeps a handler alive for the length of a call that may drop its last
// watch reference.
class HandlerReference
{
public:
    // The handler must not be null.
    explicit HandlerReference(CDirectoryChangeHandler* handler) : m_handler(handler)
    {
        m_handler->AddRef();
    }
    ~HandlerReference() { m_handler->Release(); }
    // A copy would release the handler a second time without having added a reference.
    HandlerReference(const HandlerReference&) = delete;
    HandlerReference& operator=(const HandlerReference&) = delete;

private:
    CDirectoryChangeHandler* m_handler;
};

// Rethrows the current exception to find its type, so it may be called only inside a catch block.
void LogException(const char* where)
{
    try
    {
        throw;
    }
    catch (const qvException& e)
    {
        platform::OutputDebugString(std::string(where) + ": " + e.GetCompleteErrorMessage());
    }
    catch (const std::exception& e)
    {
        platform::OutputDebugString(std::string(where) + ": " + e.what());
    }
    catch (...)
    {
        platform::OutputDebugString(std::string(where) + ": unknown exception");
    }
}

} // namespace

// ---------------------------------------------------------------------------

CDirectoryChangeHandler::CDirectoryChangeHandler()
    : m_refCount(1), m_watcher(nullptr), m_watchCount(0)
{
}

// The lock is released before Unwatch is called, since Unwatch comes back to DetachWatcher, which
// takes it again. The delayed handlers are not attached to a watcher and skip this.
CDirectoryChangeHandler::~CDirectoryChangeHandler()
{
    if (CDirectoryChangeWatcher* watcher = GetWatcher())
        watcher->Unwatch(this);
}

int32_t CDirectoryChangeHandler::AddRef()
{
    return ++m_refCount;
}

// The count starts at 1 for the creator, so the creator must call this once too. It is copied to a
// local because the object may be gone by the return; callers must not use the handler afterwards
// without another reference.
int32_t CDirectoryChangeHandler::Release()
{
    const int32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void CDirectoryChangeHandler::On_Added(const std::string&) {}

void CDirectoryChangeHandler::On_Removed(const std::string&) {}

void CDirectoryChangeHandler::On_Renamed(const std::string&, const std::string&) {}

void CDirectoryChangeHandler::On_Modified(const std::string&) {}

// A handler that does not override this throws on the delivering thread, where
// DispatchNotification catches and logs it.
void CDirectoryChangeHandler::On_ReadDirectoryChangesErorr(uint32_t, const std::string&)
{
    throw qvException(0,
                      "dralek::CDirectoryChangeHandler::On_ReadDirectoryChangesErorr. You should "
                      "override this function no matter what. An error will occur someday.",
                      nullptr);
}

void CDirectoryChangeHandler::On_WatchOpened(uint32_t, const std::string&) {}

void CDirectoryChangeHandler::On_WatchClosed(const std::string&) {}

// Lets each change through, so filtering rests on the patterns alone unless this is overridden.
bool CDirectoryChangeHandler::On_Filter(uint32_t, const std::string&, const std::string&)
{
    return true;
}

std::string CDirectoryChangeHandler::GetChangedDirectoryName() const
{
    qvSyncLock lock(&m_lock, true);
    return m_changedDirectoryName;
}

// The worker sets this when it queues a batch, not when the batch is delivered. With several
// directories, a callback may therefore already read the name of a later batch; the path it is
// given is the reliable one.
void CDirectoryChangeHandler::SetChangedDirectoryName(const std::string& directoryName)
{
    qvSyncLock lock(&m_lock, true);
    m_changedDirectoryName = directoryName;
}

// Ties the handler to one watcher at a time and counts its watches there: two directories watched
// with the same handler give a count of 2, and two detaches end the tie. Moving to another watcher
// first stops the watches at the old one.
void CDirectoryChangeHandler::AttachWatcher(CDirectoryChangeWatcher* watcher)
{
    // The other watcher's lock is not taken under this one's: that watcher
    // takes them the other way round when it stops a watch.
    CDirectoryChangeWatcher* other = GetWatcher();
    if (other != nullptr && other != watcher)
        other->Unwatch(this);
    qvSyncLock lock(&m_lock, true);
    if (m_watcher == watcher)
        ++m_watchCount;
    else
    {
        m_watcher = watcher;
        m_watchCount = 1;
    }
}

// A call from a watcher that is no longer the current one is ignored, so a late detach cannot cut
// the tie to the new watcher.
void CDirectoryChangeHandler::DetachWatcher(CDirectoryChangeWatcher* watcher)
{
    qvSyncLock lock(&m_lock, true);
    if (m_watcher != watcher)
        return;
    if (--m_watchCount < 1)
    {
        m_watcher = nullptr;
        m_watchCount = 0;
    }
}

CDirectoryChangeWatcher* CDirectoryChangeHandler::GetWatcher() const
{
    qvSyncLock lock(&m_lock, true);
    return m_watcher;
}

// ---------------------------------------------------------------------------

qvDirectoryChangeThread::qvDirectoryChangeThread(CDirectoryChangeWatcher* watcher)
    : m_watcher(watcher)
{
}

qvDirectoryChangeThread::~qvDirectoryChangeThread()
{
    // The watcher ends the loop before it lets the thread go; a thread that
    // never ran is let go by the base.
}

int32_t qvDirectoryChangeThread::Run()
{
    m_watcher->RunWorker();
    return 0;
}

// ---------------------------------------------------------------------------

qvDirectoryWatch::qvDirectoryWatch(CDirectoryChangeWatcher* watcher,
                                   CDirectoryChangeHandler* handler, uint64_t key,
                                   const std::string& directoryName, uint32_t notifyFilter,
                                   bool watchSubtree, bool appHasGUI, uint32_t filterFlags,
                                   const std::string& includeFilter,
                                   const std::string& excludeFilter)
    : m_watcher(watcher), m_pUserHandler(handler), m_pStoppingHandler(nullptr), m_key(key),
      m_listening(false), m_notifyFilter(notifyFilter), m_watchSubtree(watchSubtree),
      m_directoryName(directoryName), m_systemName(directoryName), m_error(0),
      m_startStopEvent(false, true), m_runState(kMade), m_destroyed(false)
{
    // Only the name for the system gets forward slashes; the caller's spelling is kept for the
    // callbacks and for finding the watch again.
    std::replace(m_systemName.begin(), m_systemName.end(), '\\', '/');
    // It has to be made as a shared_ptr, because its posts call shared_from_this.
    m_pDelayedHandler = std::make_shared<CDelayedDirectoryChangeHandler>(
        handler, appHasGUI, includeFilter, excludeFilter, filterFlags);
    m_pDelayedHandler->SetPartialPathOffset(directoryName);
    // The watch's own reference, besides the one the delayed handler takes. It comes last, so that
    // a throw above leaves no reference behind.
    m_pUserHandler->AddRef();
}

qvDirectoryWatch::~qvDirectoryWatch()
{
    Destroy(true);
}

// Ends the watch once; whoever comes first does the work and later calls, the destructor's among
// them, return. With dropPending, queued records no longer reach the user's handler. Without it,
// those records keep the delayed handler alive and are still delivered.
void qvDirectoryWatch::Destroy(bool dropPending)
{
    std::shared_ptr<CDelayedDirectoryChangeHandler> delayed;
    CDirectoryChangeHandler* user = nullptr;
    {
        qvSyncLock lock(&m_stateLock, true);
        if (m_destroyed)
            return;
        m_destroyed = true;
        // A watch that the worker has already closed must not be closed again.
        if (m_listening)
        {
            m_listening = false;
            m_watcher->m_notify->Close(m_key, false);
        }
        delayed.swap(m_pDelayedHandler);
        std::swap(user, m_pUserHandler);
    }
    // Releasing may delete the user's handler, whose destructor comes back
    // to the watcher: no lock of the watch is held for it.
    if (dropPending)
    {
        // Both pointers are set by the constructor and emptied only above, so the first caller
        // finds them filled.
        delayed->ForgetUserHandler();
        delayed->DeleteNotifier();
    }
    delayed.reset();
    user->Release();
}

// ---------------------------------------------------------------------------

CDirectoryChangeWatcher::CDirectoryChangeWatcher(bool appHasGUI, uint32_t filterFlags)
    : m_appHasGUI(appHasGUI), m_filterFlags(filterFlags == 0 ? kFilterDefault : filterFlags),
      m_threadId(0), m_nextKey(1)
{
}

// UnwatchAll returns early when no worker exists, but a queue may remain if its worker could not
// be started, so it is dropped here.
CDirectoryChangeWatcher::~CDirectoryChangeWatcher()
{
    UnwatchAll();
    m_notify.reset();
    m_thread = qvAutoPointer<qvDirectoryChangeThread>();
}

// Checks the arguments, replaces a watch of the same name, enters the new watch under a key, then
// has the worker start it and waits for the outcome. It returns 0 or an error code and also sets
// that code as the last error.
uint32_t CDirectoryChangeWatcher::Watch(const std::string& directoryName, uint32_t notifyFilter,
                                        CDirectoryChangeHandler* handler, bool watchSubtree,
                                        const std::string& includeFilter,
                                        const std::string& excludeFilter)
{
    uint32_t result = 0;
    if (directoryName.empty() || notifyFilter == 0 || handler == nullptr)
        result = kErrorInvalidParameter;
    else
    {
        std::string systemName = directoryName;
        std::replace(systemName.begin(), systemName.end(), '\\', '/');
        if (!platform::IsExistingDirectory(systemName))
            result = kErrorBadPathName;
    }
    if (result != 0)
    {
        platform::SetLastError(result);
        return result;
    }

    // Replacing an old watch may drop the handler's last other reference.
    HandlerReference keepHandler(handler);
    // One name has one watch: the old one is fully stopped before the new one is made, also when
    // it belongs to a different handler.
    if (IsWatching(directoryName))
        Unwatch(directoryName);

    WatchPointer watch;
    {
        // Held over all the setup, so that two threads that call Watch at once share one queue and
        // one worker and get different keys.
        qvSyncLock lock(&m_listLock, true);
        try
        {
            // Keys count up from 1, so none equals the quit key 0, and a late completion of a
            // watch that has gone does not find a newer one.
            watch = WatchPointer(new qvDirectoryWatch(this, handler, m_nextKey++, directoryName,
                                                      notifyFilter, watchSubtree, m_appHasGUI,
                                                      m_filterFlags, includeFilter, excludeFilter));
        }
        catch (...)
        {
            LogException("Watch");
            // Whatever the constructor threw, also a notification thread that would not start, is
            // reported under this code; the log has the real cause.
            result = kErrorOutOfMemory;
        }
        if (result == 0 && !m_notify)
        {
            // Made for the first watch and again after UnwatchAll. It is kept only when it works,
            // so the next call can try afresh.
            std::unique_ptr<platform::qvDirectoryNotify> notify(new platform::qvDirectoryNotify());
            result = notify->GetError();
            if (result == 0)
                m_notify = std::move(notify);
        }
        if (result == 0)
            result = StartWorker();
        // It must be listed before its key is posted, as the worker drops completions whose key it
        // cannot find.
        if (result == 0)
            m_keyedWatches.push_back(watch);
    }
    if (result != 0)
    {
        // The pointer is null when the constructor itself threw.
        if (!watch.IsNull())
            watch->Destroy(true);
        platform::SetLastError(result);
        return result;
    }

    {
        // State and post go together under the lock, so the worker cannot act on the key before it
        // can see the start request.
        qvSyncLock lock(&watch->m_stateLock, true);
        watch->m_runState = qvDirectoryWatch::kStartRequested;
        if (!m_notify->Post(watch->m_key))
            result = platform::qvDirectoryNotify::kErrorGenFailure;
    }
    if (result == 0)
    {
        if (watch->m_startStopEvent.Lock(kStartTimeoutMs))
        {
            // The same event later reports the end of a stop, so the start's signal must not
            // remain.
            watch->m_startStopEvent.Reset();
            qvSyncLock lock(&watch->m_stateLock, true);
            result = watch->m_error;
        }
        else
        {
            platform::OutputDebugString("The watch of " + directoryName + " did not start in time");
            result = kErrorTimeout;
        }
    }
    if (result == 0)
    {
        // Attached before it is listed: once it is in the list, another thread may stop it and
        // detach the handler, which has to find this watch counted.
        handler->AttachWatcher(this);
        qvSyncLock lock(&m_listLock, true);
        // The worker takes a failed watch out of the keyed list, so its absence means that
        // listening ended after the start was reported.
        const bool known =
            std::find(m_keyedWatches.begin(), m_keyedWatches.end(), watch) != m_keyedWatches.end();
        if (known)
        {
            // Stopped watches leave an empty slot, which is used again before the list grows.
            auto slot = std::find(m_watches.begin(), m_watches.end(), WatchPointer());
            if (slot != m_watches.end())
                *slot = watch;
            else
                m_watches.push_back(watch);
        }
        else
        {
            // Its directory went between the start and now.
            handler->DetachWatcher(this);
            result = watch->m_error != 0 ? watch->m_error
                                         : platform::qvDirectoryNotify::kErrorPathNotFound;
        }
    }
    else
    {
        // The key goes first, so that a completion arriving late finds no watch.
        ForgetStartingWatch(watch->m_key);
        watch->Destroy(true);
    }
    platform::SetLastError(result);
    return result;
}

// Called with the list lock held and with the queue already in place, since the worker reads from
// it at once. Does nothing while a worker is running.
uint32_t CDirectoryChangeWatcher::StartWorker()
{
    if (!m_thread.IsNull() && m_thread->IsRunning())
        return 0;
    // A worker that ended on its own is replaced.
    m_thread = qvAutoPointer<qvDirectoryChangeThread>();
    qvAutoPointer<qvDirectoryChangeThread> thread;
    try
    {
        thread = qvAutoPointer<qvDirectoryChangeThread>(new qvDirectoryChangeThread(this));
    }
    catch (const std::bad_alloc&)
    {
        return kErrorOutOfMemory;
    }
    if (!thread->HasThread())
        return kErrorNoMoreThreads;
    // The thread is kept only once it is known to exist, and it is resumed last, so the pointer
    // and the id are in place before the worker runs.
    m_thread = thread;
    m_threadId = thread->GetThreadId();
    m_thread->Resume();
    return 0;
}

void CDirectoryChangeWatcher::ForgetStartingWatch(uint64_t key)
{
    qvSyncLock lock(&m_listLock, true);
    m_keyedWatches.erase(std::remove_if(m_keyedWatches.begin(), m_keyedWatches.end(),
                                        [key](const WatchPointer& watch)
                                        { return watch->m_key == key; }),
                         m_keyedWatches.end());
}

// Takes the watch out under the list lock but stops it after releasing that lock, because the
// worker needs it to look up the key that the stop posts. True means a watch was found, not that
// its stop went smoothly.
bool CDirectoryChangeWatcher::Unwatch(const std::string& directoryName)
{
    const std::string wanted = Lowered(directoryName);
    std::vector<WatchPointer> stopped;
    {
        qvSyncLock lock(&m_listLock, true);
        for (WatchPointer& slot : m_watches)
            if (!slot.IsNull() && Lowered(slot->m_directoryName) == wanted)
            {
                TakeWatch(slot, stopped);
                break;
            }
    }
    StopWatches(stopped);
    return !stopped.empty();
}

// Stops every listed watch of the handler, whereas the overload for a name ends at the first
// match.
bool CDirectoryChangeWatcher::Unwatch(CDirectoryChangeHandler* handler)
{
    if (handler == nullptr)
        return false;
    std::vector<WatchPointer> stopped;
    {
        qvSyncLock lock(&m_listLock, true);
        for (WatchPointer& slot : m_watches)
            if (!slot.IsNull() && slot->m_pUserHandler == handler)
                TakeWatch(slot, stopped);
    }
    StopWatches(stopped);
    return !stopped.empty();
}

// Stops the watches while the worker can still serve them, then ends the worker and only then
// clears what it was using. It must not be called on the worker, which would wait for its own end.
// Watch can be called again afterwards.
bool CDirectoryChangeWatcher::UnwatchAll()
{
    if (m_thread.IsNull())
        return false;
    std::vector<WatchPointer> stopped;
    {
        qvSyncLock lock(&m_listLock, true);
        for (WatchPointer& slot : m_watches)
            if (!slot.IsNull())
                TakeWatch(slot, stopped);
        m_watches.clear();
    }
    StopWatches(stopped);
    m_notify->Post(kQuitKey);
    m_thread->Wait(QV_INFINITE);
    m_thread = qvAutoPointer<qvDirectoryChangeThread>();
    m_threadId = 0;
    qvSyncLock lock(&m_listLock, true);
    // Cleared before the queue goes: a watch destroyed here that is still listening closes its key
    // through that queue.
    m_keyedWatches.clear();
    m_notify.reset();
    return true;
}

bool CDirectoryChangeWatcher::IsWatching(const std::string& directoryName) const
{
    const std::string wanted = Lowered(directoryName);
    qvSyncLock lock(&m_listLock, true);
    for (const WatchPointer& slot : m_watches)
        if (!slot.IsNull() && Lowered(slot->m_directoryName) == wanted)
            return true;
    return false;
}

// The caller holds the list lock. The slot is emptied rather than erased, so the callers' loops
// over the list stay valid.
void CDirectoryChangeWatcher::TakeWatch(WatchPointer& slot, std::vector<WatchPointer>& taken)
{
    // A listed watch has not been destroyed, so its handler is there. The
    // reference keeps it alive until it has been detached, whoever destroys
    // the watch.
    slot->m_pUserHandler->AddRef();
    // Kept apart because Destroy empties m_pUserHandler, and StopWatches still needs the handler
    // afterwards.
    slot->m_pStoppingHandler = slot->m_pUserHandler;
    taken.push_back(slot);
    slot = WatchPointer();
}

// Must be called without the list lock. An error in one stop is logged and the remaining watches
// are still stopped.
void CDirectoryChangeWatcher::StopWatches(const std::vector<WatchPointer>& watches)
{
    for (const WatchPointer& watch : watches)
    {
        CDirectoryChangeHandler* handler = watch->m_pStoppingHandler;
        try
        {
            StopWatch(watch);
        }
        catch (...)
        {
            LogException("Stopping a watch");
        }
        // Detaching comes before the release, which may delete the handler.
        handler->DetachWatcher(this);
        watch->Destroy(true);
        handler->Release();
    }
}

// Asks the worker to close the watch and waits until it has done so. A watch that was already
// destroyed, for instance after a failure, needs nothing more.
void CDirectoryChangeWatcher::StopWatch(const WatchPointer& watch)
{
    bool posted = false;
    {
        qvSyncLock lock(&watch->m_stateLock, true);
        if (watch->m_destroyed)
            return;
        watch->m_runState = qvDirectoryWatch::kStopRequested;
        posted = m_notify->Post(watch->m_key);
    }
    // If the post failed, the worker will not answer, so there is nothing to wait for.
    if (posted)
    {
        // Records delivered through this thread's tasks keep flowing, among
        // them the watch-closed record that the worker waits for.
        while (!platform::WaitWhilePumping(
            [&watch](uint32_t ms) { return watch->m_startStopEvent.Lock(ms); }, kStopSliceMs))
        {
            // A worker that has ended cannot set the event, and without this test the loop would
            // not finish.
            if (m_thread.IsNull() || !m_thread->IsRunning())
            {
                platform::OutputDebugString("The watcher's worker has ended; stopping " +
                                            watch->m_directoryName + " without it");
                break;
            }
            platform::OutputDebugString("Still waiting for the watch of " + watch->m_directoryName +
                                        " to stop");
        }
        watch->m_startStopEvent.Reset();
    }
    // Only now, because the worker needs the key twice: for the stop request and for the cancelled
    // read that completes after it.
    ForgetStartingWatch(watch->m_key);
}

// Returns a counted pointer, which keeps the watch alive while the worker uses it, even if the
// lists drop it meanwhile.
CDirectoryChangeWatcher::WatchPointer CDirectoryChangeWatcher::FindByKey(uint64_t key) const
{
    qvSyncLock lock(&m_listLock, true);
    for (const WatchPointer& watch : m_keyedWatches)
        if (watch->m_key == key)
            return watch;
    return WatchPointer();
}

// Runs until the quit key arrives or the queue fails. An exception from one completion is logged
// and the loop goes on, so one watch cannot end the others.
void CDirectoryChangeWatcher::RunWorker()
{
    On_ThreadBegin();
    for (;;)
    {
        platform::qvNotifyCompletion completion;
        if (!m_notify->Wait(completion, QV_INFINITE))
        {
            platform::OutputDebugString("The watcher's change queue failed; its worker ends");
            break;
        }
        if (completion.kind == platform::qvNotifyCompletion::Posted && completion.key == kQuitKey)
            break;
        // Completions of watches that have gone are dropped.
        WatchPointer watch = FindByKey(completion.key);
        if (watch.IsNull())
            continue;
        try
        {
            ProcessCompletion(*watch, completion);
        }
        catch (...)
        {
            LogException("Directory watch worker");
        }
    }
    On_ThreadEnd();
}

// The run state decides what a completion means. A normal life goes from start requested to
// listening, stop requested and stopped; a failed read goes from listening straight to stopped.
void CDirectoryChangeWatcher::ProcessCompletion(qvDirectoryWatch& watch,
                                                const platform::qvNotifyCompletion& completion)
{
    typedef platform::qvNotifyCompletion Completion;
    bool failed = false;
    {
        qvSyncLock lock(&watch.m_stateLock, true);
        // The watch may have been destroyed between the lookup and this lock, and its delayed
        // handler is then gone.
        if (watch.m_destroyed)
            return;
        CDelayedDirectoryChangeHandler& delayed = *watch.m_pDelayedHandler;
        switch (watch.m_runState)
        {
        case qvDirectoryWatch::kStartRequested:
        {
            const uint32_t error = m_notify->Listen(watch.m_key, watch.m_systemName,
                                                    watch.m_notifyFilter, watch.m_watchSubtree);
            // Watch reads this once the event is set. After an error the state stays as it was,
            // and Watch removes the entry.
            watch.m_error = error;
            if (error == 0)
            {
                watch.m_runState = qvDirectoryWatch::kListening;
                watch.m_listening = true;
            }
            try
            {
                delayed.On_WatchOpened(error, watch.m_directoryName);
            }
            catch (...)
            {
                LogException("Watch opened");
            }
            // Set on success and on failure alike, and after an exception from the notice, or
            // Watch would wait until its timeout.
            watch.m_startStopEvent.Set();
            break;
        }
        case qvDirectoryWatch::kStopRequested:
        {
            // Nothing is open, so no cancelled read will follow and the stopping thread can go on
            // at once.
            if (!watch.m_listening)
            {
                watch.m_startStopEvent.Set();
                break;
            }
            watch.m_listening = false;
            // The cancelled read comes back as a completion of its own.
            const bool cancelQueued = m_notify->Close(watch.m_key, true);
            watch.m_runState = qvDirectoryWatch::kStopped;
            try
            {
                // Waits for the closed notice to be delivered or given up, so the event that frees
                // the stopping thread comes after it.
                delayed.On_WatchClosed(watch.m_directoryName);
            }
            catch (...)
            {
                LogException("Watch closed");
            }
            // When the cancellation was queued, its completion arrives under the same key, finds
            // the state stopped and sets the event there.
            if (!cancelQueued)
                watch.m_startStopEvent.Set();
            break;
        }
        case qvDirectoryWatch::kStopped:
            if (!watch.m_listening)
                watch.m_startStopEvent.Set();
            else
            {
                watch.m_listening = false;
                m_notify->Close(watch.m_key, false);
            }
            break;
        case qvDirectoryWatch::kListening:
            switch (completion.kind)
            {
            case Completion::Changes:
                DispatchChanges(watch, completion);
                watch.m_error = 0;
                break;
            case Completion::ChangesLost:
                // The watch goes on; its handler learns that it missed changes.
                delayed.On_ReadDirectoryChangesErorr(completion.error, watch.m_directoryName);
                break;
            case Completion::WatchFailed:
                // Kept for Watch, which returns it when the failure comes between the start and
                // the listing.
                watch.m_error = completion.error;
                watch.m_listening = false;
                watch.m_runState = qvDirectoryWatch::kStopped;
                m_notify->Close(watch.m_key, false);
                try
                {
                    delayed.On_ReadDirectoryChangesErorr(completion.error, watch.m_directoryName);
                }
                catch (...)
                {
                    LogException("Read error");
                }
                // Removal waits until the state lock is released, because RemoveFailedWatch takes
                // the list lock and then the state lock itself.
                failed = true;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    if (failed)
        RemoveFailedWatch(watch);
}

// Called under the state lock for a watch that is not destroyed, so both handlers are there. The
// changes are posted in the order in which they came.
void CDirectoryChangeWatcher::DispatchChanges(qvDirectoryWatch& watch,
                                              const platform::qvNotifyCompletion& completion)
{
    CDelayedDirectoryChangeHandler& delayed = *watch.m_pDelayedHandler;
    delayed.SetChangedDirectoryName(watch.m_directoryName);
    watch.m_pUserHandler->SetChangedDirectoryName(watch.m_directoryName);
    const std::vector<platform::qvDirectoryChange>& changes = completion.changes;
    for (size_t i = 0; i < changes.size(); ++i)
    {
        const std::string path = FullPath(watch.m_directoryName, changes[i].name);
        switch (changes[i].action)
        {
        case platform::kActionAdded:
            delayed.On_Added(path);
            break;
        case platform::kActionRemoved:
            delayed.On_Removed(path);
            break;
        case platform::kActionModified:
            delayed.On_Modified(path);
            break;
        case platform::kActionRenamedOldName:
            // The two halves of a rename stand next to each other: old "a" followed by new "b"
            // becomes one On_Renamed, and the index skips the second entry. An old name on its
            // own, also at the end of the batch, is reported as removed.
            if (i + 1 < changes.size() && changes[i + 1].action == platform::kActionRenamedNewName)
            {
                delayed.On_Renamed(path, FullPath(watch.m_directoryName, changes[i + 1].name));
                ++i;
            }
            else
                delayed.On_Removed(path);
            break;
        default:
            break;
        }
    }
}

// Runs on the worker after a read has failed and decides under the list lock who ends the watch:
// if Unwatch or Watch has already taken it from the keyed list, nothing is done here.
void CDirectoryChangeWatcher::RemoveFailedWatch(qvDirectoryWatch& watch)
{
    bool known = false;
    bool listed = false;
    // Holds a reference while both lists let go of theirs.
    WatchPointer keep;
    {
        qvSyncLock lock(&m_listLock, true);
        for (auto item = m_keyedWatches.begin(); item != m_keyedWatches.end(); ++item)
            if (item->GetPointer() == &watch)
            {
                keep = *item;
                m_keyedWatches.erase(item);
                known = true;
                break;
            }
        for (WatchPointer& slot : m_watches)
            if (slot.GetPointer() == &watch)
            {
                slot = WatchPointer();
                listed = true;
            }
    }
    // Whoever took it out of the lists first ends it.
    if (!known)
        return;
    try
    {
        CDirectoryChangeHandler* handler = nullptr;
        {
            qvSyncLock lock(&watch.m_stateLock, true);
            handler = watch.m_pUserHandler;
        }
        // A watch not yet listed is still inside Watch, which finds it missing from the keyed list
        // and detaches the handler itself; detaching here as well would count it twice.
        if (listed && handler != nullptr)
            handler->DetachWatcher(this);
        // Its read error and the changes before it are still delivered.
        watch.Destroy(false);
        // A stop that raced with the failure waits for this.
        watch.m_startStopEvent.Set();
    }
    catch (...)
    {
        LogException("Removing a failed watch");
    }
}

} // namespace misc
