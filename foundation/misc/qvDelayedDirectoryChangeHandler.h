#pragma once

#include "foundation/misc/qvDirectoryChangeWatcher.h"
#include "foundation/misc/qvSyncObjects.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace misc
{

// Filter flags of the delayed handlers.
// Patterns are not tested.
constexpr uint32_t kFilterSkipPatterns = 0x01;
// Patterns are matched against the path below the watched directory.
constexpr uint32_t kFilterPartialPath = 0x04;
// Patterns are matched against the file name only.
constexpr uint32_t kFilterFileNameOnly = 0x08;
// The user's On_Filter is asked before the patterns.
constexpr uint32_t kFilterHandlerFirst = 0x10;
// The user's On_Filter is never asked.
constexpr uint32_t kFilterNoHandlerFilter = 0x20;
constexpr uint32_t kFilterNoWatchOpened = 0x40;
constexpr uint32_t kFilterNoWatchClosed = 0x80;
constexpr uint32_t kFilterDefault = kFilterFileNameOnly;

// One change on its way from the worker to the delivering thread.
struct qvDirectoryChangeNotification
{
    enum Kind : uint32_t
    {
        kAdded = 1,
        kRemoved = 2,
        kModified = 3,
        kRenamed = 4,
        kReadError = 5,
        kWatchOpened = 6,
        kWatchClosed = 7
    };

    // Kept alive by the record, so that a record still queued when its watch
    // has gone never meets a freed handler.
    std::shared_ptr<CDelayedDirectoryChangeHandler> handler;
    uint32_t changeKind = 0;
    // The path; the old path of a rename; the directory for kinds 5 to 7.
    std::string firstName;
    // The new path of a rename.
    std::string secondName;
    uint32_t error = 0;
    uint32_t partialPathOffset = 0;
};

// Hands records to the thread that delivers them.
class CDelayedNotifier
{
public:
    CDelayedNotifier() = default;
    virtual ~CDelayedNotifier();
    CDelayedNotifier(const CDelayedNotifier&) = delete;
    CDelayedNotifier& operator=(const CDelayedNotifier&) = delete;

    // False when it could not be posted; the record is then lost.
    virtual bool PostNotification(const qvDirectoryChangeNotification& record) = 0;
};

// Delivers on the thread that made the first of these notifiers, when that
// thread pumps its tasks. All of them share that thread while one exists.
class CDelayedNotificationWindow : public CDelayedNotifier
{
public:
    CDelayedNotificationWindow();
    ~CDelayedNotificationWindow() override;
    bool PostNotification(const qvDirectoryChangeNotification& record) override;
};

// Delivers on one notification thread shared by all of these notifiers,
// which runs while one of them exists.
class CDelayedNotificationThread : public CDelayedNotifier
{
public:
    // Throws misc::qvException when the thread cannot be started.
    CDelayedNotificationThread();
    ~CDelayedNotificationThread() override;
    bool PostNotification(const qvDirectoryChangeNotification& record) override;

private:
    friend struct NotificationThreadStart;
    qvEvent m_startupEvent;
};

// The handler between a watch's worker and the user's handler: its
// callbacks, called on the worker, only post records; the records are
// filtered and given to the user's handler on the notifier's thread.
class CDelayedDirectoryChangeHandler
    : public CDirectoryChangeHandler,
      public std::enable_shared_from_this<CDelayedDirectoryChangeHandler>
{
public:
    // Slices of the wait for the watch-closed record to be delivered, and
    // how many of them before giving up.
    static constexpr uint32_t kDeliveryWaitSliceMs = 5000;
    static constexpr uint32_t kDeliveryWaitSlices = 12;

    // Takes a reference on the user's handler until it is forgotten.
    CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* userHandler, bool appHasGUI,
                                   const std::string& includeFilter,
                                   const std::string& excludeFilter, uint32_t filterFlags);
    ~CDelayedDirectoryChangeHandler() override;

    void SetPartialPathOffset(const std::string& directoryName);
    uint32_t GetPartialPathOffset() const { return m_partialPathOffset; }

    // Records delivered from now on reach no one; the reference on the
    // user's handler is given back.
    void ForgetUserHandler();
    // Gives back the notifier now rather than with the last record.
    void DeleteNotifier();

    void On_Added(const std::string& fullPath) override;
    void On_Removed(const std::string& fullPath) override;
    void On_Renamed(const std::string& oldFullPath, const std::string& newFullPath) override;
    void On_Modified(const std::string& fullPath) override;
    void On_ReadDirectoryChangesErorr(uint32_t error, const std::string& directoryName) override;
    void On_WatchOpened(uint32_t error, const std::string& directoryName) override;
    // Waits until the record has been delivered, so that every change of
    // the watch has reached the user's handler when it returns.
    void On_WatchClosed(const std::string& directoryName) override;

    // Runs on the delivering thread.
    static void DispatchNotification(const qvDirectoryChangeNotification& record);

    // Byte by byte, case-sensitive; "?" is any one character, "*" any run.
    static bool WildcardMatch(const char* name, const char* pattern);

private:
    void Post(uint32_t kind, const std::string& first, const std::string& second, uint32_t error);
    bool PassesFilter(const qvDirectoryChangeNotification& record,
                      CDirectoryChangeHandler& userHandler) const;
    bool MatchesPatterns(const char* path) const;
    bool WaitForDelivery();
    // The user's handler with a reference for the caller, or none.
    CDirectoryChangeHandler* AcquireUserHandler();

    std::mutex m_notifierLock;
    std::unique_ptr<CDelayedNotifier> m_notifier;
    std::mutex m_userLock;
    CDirectoryChangeHandler* m_pUserHandler;
    bool m_appHasGUI;
    uint32_t m_filterFlags;
    uint32_t m_partialPathOffset;
    qvEvent m_deliveredEvent;
    std::vector<std::string> m_includePatterns;
    std::vector<std::string> m_excludePatterns;
};

} // namespace misc
