#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvSyncObjects.h"
#include "foundation/misc/qvThreadUnsafe.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class qvDirectoryNotify;
struct qvNotifyCompletion;
} // namespace platform

namespace misc
{

class CDirectoryChangeWatcher;
class CDelayedDirectoryChangeHandler;
class qvDirectoryWatch;

// Receives the changes of watched directories. Reference-counted: the
// creator holds the first reference and every watch one more; the last
// Release deletes the handler. A handler that is a member of a larger object
// keeps its creator's reference and so is never deleted by a watcher.
class CDirectoryChangeHandler
{
public:
    CDirectoryChangeHandler();
    // Stops every watch that uses this handler. A derived handler whose
    // callbacks use its own members should stop them in its own destructor.
    virtual ~CDirectoryChangeHandler();
    CDirectoryChangeHandler(const CDirectoryChangeHandler&) = delete;
    CDirectoryChangeHandler& operator=(const CDirectoryChangeHandler&) = delete;

    // Both return the new count.
    int32_t AddRef();
    int32_t Release();

    // Paths are the watched directory's name as given to Watch, a "/" unless
    // it ends in a separator, and the changed entry's relative name.
    virtual void On_Added(const std::string& fullPath);
    virtual void On_Removed(const std::string& fullPath);
    virtual void On_Renamed(const std::string& oldFullPath, const std::string& newFullPath);
    virtual void On_Modified(const std::string& fullPath);
    // Throws: a handler that is used for real must override it.
    virtual void On_ReadDirectoryChangesErorr(uint32_t error, const std::string& directoryName);
    virtual void On_WatchOpened(uint32_t error, const std::string& directoryName);
    virtual void On_WatchClosed(const std::string& directoryName);
    // The change kinds of qvDirectoryChangeNotification; true lets it pass.
    virtual bool On_Filter(uint32_t changeKind, const std::string& firstPath,
                           const std::string& secondPath);

protected:
    // The directory whose changes are being reported.
    std::string GetChangedDirectoryName() const;

private:
    friend class CDirectoryChangeWatcher;
    friend class qvDirectoryWatch;

    void SetChangedDirectoryName(const std::string& directoryName);
    // Counts one more watch of the watcher; a handler of another watcher
    // first has all its watches there stopped.
    void AttachWatcher(CDirectoryChangeWatcher* watcher);
    void DetachWatcher(CDirectoryChangeWatcher* watcher);
    CDirectoryChangeWatcher* GetWatcher() const;

    std::atomic<int32_t> m_refCount;
    std::string m_changedDirectoryName;
    CDirectoryChangeWatcher* m_watcher;
    int32_t m_watchCount;
    mutable qvCriticalSectionEx m_lock;
};

// The watcher's worker thread.
class qvDirectoryChangeThread : public qvThreadUnsafe
{
public:
    explicit qvDirectoryChangeThread(CDirectoryChangeWatcher* watcher);
    ~qvDirectoryChangeThread() override;

protected:
    int32_t Run() override;

private:
    CDirectoryChangeWatcher* m_watcher;
};

// Watches any number of directories on one worker thread and reports their
// changes to handlers, through a delayed handler per watch that delivers them
// on the thread that watches (with a GUI, which must pump its thread tasks)
// or on one shared notification thread.
class CDirectoryChangeWatcher
{
public:
    // Results of Watch besides the system's own codes.
    static constexpr uint32_t kErrorOutOfMemory = 14;
    static constexpr uint32_t kErrorInvalidParameter = 87;
    static constexpr uint32_t kErrorBadPathName = 161;
    static constexpr uint32_t kErrorNoMoreThreads = 164;
    // The worker did not answer a start in time.
    static constexpr uint32_t kErrorTimeout = 1460;

    static constexpr uint32_t kStartTimeoutMs = 10000;
    static constexpr uint32_t kStopSliceMs = 5000;

    // Filter flags 0 mean 8: patterns are matched against file names.
    explicit CDirectoryChangeWatcher(bool appHasGUI, uint32_t filterFlags = 0);
    virtual ~CDirectoryChangeWatcher();
    CDirectoryChangeWatcher(const CDirectoryChangeWatcher&) = delete;
    CDirectoryChangeWatcher& operator=(const CDirectoryChangeWatcher&) = delete;

    // 0 or an error code, also left as the thread's last error. The handler
    // is not copied; include and exclude are ";" lists of wildcard patterns.
    uint32_t Watch(const std::string& directoryName, uint32_t notifyFilter,
                   CDirectoryChangeHandler* handler, bool watchSubtree,
                   const std::string& includeFilter = std::string(),
                   const std::string& excludeFilter = std::string());
    // Names are compared without regard to letter case.
    bool Unwatch(const std::string& directoryName);
    bool Unwatch(CDirectoryChangeHandler* handler);
    // Stops every watch and ends the worker; false when there was none.
    bool UnwatchAll();
    bool IsWatching(const std::string& directoryName) const;

protected:
    // Called on the worker thread at its start and just before it ends. A
    // derived class that overrides them calls UnwatchAll in its destructor.
    virtual void On_ThreadBegin() {}
    virtual void On_ThreadEnd() {}

private:
    friend class qvDirectoryChangeThread;
    friend class qvDirectoryWatch;

    typedef qvAutoPointer<qvDirectoryWatch> WatchPointer;

    void RunWorker();
    void ProcessCompletion(qvDirectoryWatch& watch, const platform::qvNotifyCompletion& completion);
    void DispatchChanges(qvDirectoryWatch& watch, const platform::qvNotifyCompletion& completion);
    WatchPointer FindByKey(uint64_t key) const;
    // Takes a watch whose reads failed out of the lists and destroys it.
    void RemoveFailedWatch(qvDirectoryWatch& watch);
    // Empties a slot for StopWatches.
    void TakeWatch(WatchPointer& slot, std::vector<WatchPointer>& taken);
    // The stop handshake, then each watch is destroyed.
    void StopWatches(const std::vector<WatchPointer>& watches);
    void StopWatch(const WatchPointer& watch);
    void ForgetStartingWatch(uint64_t key);
    uint32_t StartWorker();

    std::unique_ptr<platform::qvDirectoryNotify> m_notify;
    // Empty slots are reused.
    std::vector<WatchPointer> m_watches;
    // Every watch the worker may meet, by key, from its start on.
    std::vector<WatchPointer> m_keyedWatches;
    mutable qvCriticalSectionEx m_listLock;
    bool m_appHasGUI;
    uint32_t m_filterFlags;
    qvAutoPointer<qvDirectoryChangeThread> m_thread;
    uint32_t m_threadId;
    uint64_t m_nextKey;
};

// One watched directory.
class qvDirectoryWatch
{
public:
    enum RunState : uint32_t
    {
        kMade = 0,
        kStartRequested = 1,
        kStopRequested = 2,
        kStopped = 3,
        kListening = 5
    };

    // Makes the delayed handler and takes a reference on the user's handler.
    qvDirectoryWatch(CDirectoryChangeWatcher* watcher, CDirectoryChangeHandler* handler,
                     uint64_t key, const std::string& directoryName, uint32_t notifyFilter,
                     bool watchSubtree, bool appHasGUI, uint32_t filterFlags,
                     const std::string& includeFilter, const std::string& excludeFilter);
    ~qvDirectoryWatch();
    qvDirectoryWatch(const qvDirectoryWatch&) = delete;
    qvDirectoryWatch& operator=(const qvDirectoryWatch&) = delete;

    // Stops listening and lets the handlers go. With `dropPending` the
    // records not yet delivered are dropped; otherwise they are still
    // delivered, the last of them letting the delayed handler go.
    void Destroy(bool dropPending);

    CDirectoryChangeWatcher* m_watcher;
    CDirectoryChangeHandler* m_pUserHandler;
    // Held with a reference by the one who stops the watch.
    CDirectoryChangeHandler* m_pStoppingHandler;
    std::shared_ptr<CDelayedDirectoryChangeHandler> m_pDelayedHandler;
    uint64_t m_key;
    // The system listens to the directory.
    bool m_listening;
    uint32_t m_notifyFilter;
    bool m_watchSubtree;
    std::string m_directoryName;
    // The name as handed to the system.
    std::string m_systemName;
    uint32_t m_error;
    qvCriticalSectionEx m_stateLock;
    qvEvent m_startStopEvent;
    uint32_t m_runState;
    bool m_destroyed;
};

} // namespace misc
