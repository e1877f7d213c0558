#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Change-notification filter bits as callers give them.
constexpr uint32_t kNotifyChangeFileName = 0x1;
constexpr uint32_t kNotifyChangeDirName = 0x2;
constexpr uint32_t kNotifyChangeAttributes = 0x4;
constexpr uint32_t kNotifyChangeSize = 0x8;
constexpr uint32_t kNotifyChangeLastWrite = 0x10;
constexpr uint32_t kNotifyChangeLastAccess = 0x20;
constexpr uint32_t kNotifyChangeCreation = 0x40;
constexpr uint32_t kNotifyChangeSecurity = 0x100;

// Actions of change records.
constexpr uint32_t kActionAdded = 1;
constexpr uint32_t kActionRemoved = 2;
constexpr uint32_t kActionModified = 3;
constexpr uint32_t kActionRenamedOldName = 4;
constexpr uint32_t kActionRenamedNewName = 5;

// One change. A rename inside a watch is two adjacent records, the old name
// and then the new name; a move into or out of the watch is an addition or a
// removal.
struct qvDirectoryChange
{
    uint32_t action;
    // Relative to the watched folder, with "/" between sub-folders.
    std::string name;
};

// What a wait hands back; `key` is the one given with the watch or the post.
struct qvNotifyCompletion
{
    enum Kind
    {
        // Posted by Post.
        Posted,
        // A batch of changes.
        Changes,
        // The watch was closed while it listened.
        Cancelled,
        // Changes were lost (queue overflow, a sub-folder that could not be
        // watched); the watch goes on. `error` says why.
        ChangesLost,
        // The watched folder itself went (deleted, moved, unmounted); the
        // watch cannot go on. `error` says why.
        WatchFailed
    };

    Kind kind = Posted;
    uint64_t key = 0;
    uint32_t error = 0;
    std::vector<qvDirectoryChange> changes;
};

// A completion queue for folder watches: any number of folders, each under a
// key, and packets posted by other threads. One thread waits on it.
class qvDirectoryNotify
{
public:
    // System error codes it reports.
    static constexpr uint32_t kErrorPathNotFound = 3;
    static constexpr uint32_t kErrorTooManyOpenFiles = 4;
    static constexpr uint32_t kErrorAccessDenied = 5;
    static constexpr uint32_t kErrorNotEnoughMemory = 8;
    static constexpr uint32_t kErrorGenFailure = 31;
    static constexpr uint32_t kErrorDirectory = 267;
    static constexpr uint32_t kErrorNotifyEnumDir = 1022;
    static constexpr uint32_t kErrorNoSystemResources = 1450;

    qvDirectoryNotify();
    ~qvDirectoryNotify();
    qvDirectoryNotify(const qvDirectoryNotify&) = delete;
    qvDirectoryNotify& operator=(const qvDirectoryNotify&) = delete;

    // 0 when the queue could be made, else the system's error.
    uint32_t GetError() const;

    // Queues a Posted completion with the key and wakes the waiter.
    bool Post(uint64_t key);

    // Starts reporting the changes of the folder (and of all its sub-folders
    // with `subtree`) that the filter asks for. 0 or a system error code; on
    // an error nothing is left listening.
    uint32_t Listen(uint64_t key, const std::string& folder, uint32_t notifyFilter, bool subtree);

    // Stops listening and drops the key's completions not yet taken. With
    // `reportCancel`, a Cancelled completion follows when the key was
    // listening; returns whether one was queued.
    bool Close(uint64_t key, bool reportCancel);

    // The next completion, waiting at most the time-out (milliseconds,
    // 0xFFFFFFFF for none). False on time-out or failure.
    bool Wait(qvNotifyCompletion& completion, uint32_t timeoutMs);

    // The system error code of an errno value.
    static uint32_t ErrorFromErrno(int error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
