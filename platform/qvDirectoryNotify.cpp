/*
 * Watches folders through inotify and turns its events into a queue of completions, each marked
 * with the caller's key. Listen places the watches, one for each folder of a sub-tree. Wait does
 * the reading: it hands out what is queued, otherwise polls, converts the events that arrived and
 * looks at the queue again. Post and Close queue completions of their own and wake a waiter
 * through an eventfd. The watches, keys and queue are shared between threads under one mutex. A
 * failure in the constructor is kept, and Post, Listen and Wait then refuse to work.
 */
#include "platform/qvDirectoryNotify.h"

#include "platform/qvDebugOutput.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

// A rename is queued as a moved-from and a moved-to event; when a read ends
// on a moved-from, its partner is looked for this long before the move
// counts as a removal.
constexpr int kRenamePartnerGraceMs = 20;
// Caps the extra reads, so that a steady stream of renames cannot put off the conversion forever:
// 4 waits of 20 ms, about 80 ms if no signal restarts them.
constexpr int kMaxPartnerReads = 4;
constexpr size_t kReadBufferBytes = 64 * 1024;

constexpr uint32_t kNameBits = kNotifyChangeFileName | kNotifyChangeDirName;
constexpr uint32_t kWriteBits = kNotifyChangeSize | kNotifyChangeLastWrite;
constexpr uint32_t kAttributeBits = kNotifyChangeAttributes | kNotifyChangeSecurity;

// The mask may ask for more than the filter does, and keys sharing a watch add up their masks. The
// event handlers therefore test the key's filter again before they report anything.
uint32_t InotifyMask(uint32_t filter, bool subtree)
{
    // Asked for whatever the filter says, as the loss of the root folder ends the listening and
    // must be noticed.
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & kNameBits)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & kAttributeBits)
        mask |= IN_ATTRIB;
    // Editors save by renaming a new file over the old one: the moved-to
    // event is that file's modification.
    if (filter & kWriteBits)
        mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
    if (filter & kNotifyChangeLastAccess)
        mask |= IN_ACCESS;
    // New and renamed sub-folders must be followed whatever is reported.
    if (subtree)
        mask |= IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO;
    return mask;
}

// A failure that ends a tree walk; anything else only skips the folder.
bool IsResourceError(int error)
{
    // ENOSPC is also what inotify gives when the user's limit of watches is reached; further
    // folders would fail the same way.
    return error == ENOSPC || error == ENOMEM || error == EMFILE || error == ENFILE;
}

// The slash test keeps siblings apart: "ab/c" is below "ab", while "abc" and "ab" itself are not.
bool IsBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// An empty part adds no slash, so the root's own relative name can be joined like any other; "/"
// and "x" give "/x".
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An inotify event copied out of the read buffer, so that later reads can reuse the buffer while
// earlier events wait for their rename partner. The cookie is equal in the two halves of one
// rename.
struct RawEvent
{
    int wd;
    uint32_t mask;
    uint32_t cookie;
    std::string name;
};

// One key's use of an inotify watch: the folder relative to the key's root.
struct Entry
{
    uint64_t key;
    // Empty for the root itself, otherwise a path without a leading slash, such as "a/b".
    std::string relative;
};

// What Listen was asked for and how the key stands. Once failed is set, events no longer produce
// changes for the key until Listen sets it up anew.
struct KeyInfo
{
    std::string root;
    uint32_t filter = 0;
    bool subtree = false;
    uint32_t mask = 0;
    int rootWd = -1;
    bool failed = false;
};

} // namespace

// The folders, the keys and the queue are guarded by the mutex. Functions here that touch them
// expect the caller to hold it; only ReadAndConvert takes it itself.
struct qvDirectoryNotify::Impl
{
    int inotifyFd = -1;
    int wakeFd = -1;
    // Set only in the constructor, so it is read without the lock.
    uint32_t error = 0;

    std::mutex mutex;
    // Watches are per inode: keys watching the same folder share one.
    std::unordered_map<int, std::vector<Entry>> folders;
    std::map<uint64_t, KeyInfo> keys;
    std::deque<qvNotifyCompletion> queue;

    std::unique_ptr<uint64_t[]> buffer{new uint64_t[kReadBufferBytes / sizeof(uint64_t)]};

    // Makes wakeFd readable, which ends the poll in Wait. Several wakes add up in the counter and
    // are taken by one read, so a wake only means that the queue is worth a look.
    void Wake()
    {
        const uint64_t one = 1;
        if (write(wakeFd, &one, sizeof one) < 0)
        {
            // The counter is saturated: the waiter is awake anyway.
        }
    }

    // Output, under the lock.
    void AddChange(uint64_t key, uint32_t action, const std::string& name)
    {
        // Only the last completion is extended, which keeps the order between keys and statuses:
        // changes for key 1, then key 2, then key 1 again make three completions.
        if (!queue.empty() && queue.back().kind == qvNotifyCompletion::Changes &&
            queue.back().key == key)
        {
            std::vector<qvDirectoryChange>& changes = queue.back().changes;
            // One write is often several modify events in a row.
            if (action == kActionModified && !changes.empty() &&
                changes.back().action == kActionModified && changes.back().name == name)
                return;
            changes.push_back(qvDirectoryChange{action, name});
            return;
        }
        qvNotifyCompletion completion;
        completion.kind = qvNotifyCompletion::Changes;
        completion.key = key;
        completion.changes.push_back(qvDirectoryChange{action, name});
        queue.push_back(std::move(completion));
    }

    // Opens a new completion each time, so changes that follow a status are queued behind it and
    // not merged into the ones before.
    void AddStatus(uint64_t key, qvNotifyCompletion::Kind kind, uint32_t code)
    {
        qvNotifyCompletion completion;
        completion.kind = kind;
        completion.key = key;
        completion.error = code;
        queue.push_back(std::move(completion));
    }

    // A key reports its failure once. Its entry in keys stays, so a later Close still finds it
    // listening and can report the cancel.
    void Fail(uint64_t key, KeyInfo& info, uint32_t code)
    {
        if (info.failed)
            return;
        info.failed = true;
        AddStatus(key, qvNotifyCompletion::WatchFailed, code);
    }

    // The pointer leads into the folder's entry list and holds only until that list changes.
    const Entry* FindEntry(int wd, uint64_t key) const
    {
        auto found = folders.find(wd);
        if (found == folders.end())
            return nullptr;
        for (const Entry& entry : found->second)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

    // Watches one folder for the key; errno or 0. `added` tells whether the
    // key did not watch it yet.
    int AddFolder(uint64_t key, KeyInfo& info, const std::string& relative, bool& added)
    {
        added = false;
        const std::string path = relative.empty() ? info.root : Join(info.root, relative);
        // IN_MASK_ADD keeps the bits another key needs on the same inode; without it the latest
        // caller's mask would replace them. IN_ONLYDIR makes a plain file fail with ENOTDIR.
        uint32_t flags = info.mask | IN_MASK_ADD | IN_ONLYDIR;
        // Links below the root are not followed, as their targets may lie
        // anywhere.
        if (!relative.empty())
            flags |= IN_DONT_FOLLOW;
        const int wd = inotify_add_watch(inotifyFd, path.c_str(), flags);
        if (wd < 0)
            return errno;
        if (relative.empty())
            info.rootWd = wd;
        // An inode already watched gives the same descriptor again, as when an overflow makes the
        // tree be walked anew. The key must not get a second entry then, or each event would be
        // reported twice.
        if (FindEntry(wd, key) == nullptr)
        {
            folders[wd].push_back(Entry{key, relative});
            added = true;
        }
        return 0;
    }

    // Watches the folder and everything below it. With `report`, every entry
    // found below it is reported as added (it came before the watch did).
    // Returns the errno of a failure that stopped the walk, else 0.
    int AddTree(uint64_t key, KeyInfo& info, const std::string& relative, bool report)
    {
        bool added = false;
        // The watch comes before the listing. An entry made in between is then seen by the
        // listing, by an event or by both; the other way round it could be missed.
        const int error = AddFolder(key, info, relative, added);
        if (error != 0)
        {
            // The root has to be watchable, so any error there goes back to the caller. A
            // sub-folder that vanished or is closed to us is only skipped.
            if (IsResourceError(error) || relative.empty())
                return error;
            OutputDebugString("Folder not watched (" + std::string(std::strerror(error)) +
                              "): " + Join(info.root, relative));
            return 0;
        }
        const std::string path = relative.empty() ? info.root : Join(info.root, relative);
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr)
            return IsResourceError(errno) ? errno : 0;
        int failure = 0;
        while (dirent* item = readdir(dir))
        {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            bool isDir = item->d_type == DT_DIR;
            // Some file systems do not tell the type. lstat does not follow links, so a link to a
            // folder counts as a file here too.
            if (item->d_type == DT_UNKNOWN)
            {
                struct stat status;
                isDir = lstat(Join(path, name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            }
            const std::string child = Join(relative, name);
            if (report && (info.filter & (isDir ? kNotifyChangeDirName : kNotifyChangeFileName)))
                AddChange(key, kActionAdded, child);
            if (isDir)
            {
                // Runs after the child itself was reported, so "a" comes before "a/b" in the
                // changes.
                failure = AddTree(key, info, child, report);
                if (failure != 0)
                    break;
            }
        }
        closedir(dir);
        return failure;
    }

    // Adds a sub-tree that appeared while listening; a failure there loses
    // its changes, which is reported.
    void FollowTree(uint64_t key, KeyInfo& info, const std::string& relative, bool report)
    {
        // For a sub-folder only a shortage of resources arrives here, as AddTree skips other
        // errors. HandleOverflow passes the root, whose every error counts.
        const int error = AddTree(key, info, relative, report);
        if (error != 0)
            AddStatus(key, qvNotifyCompletion::ChangesLost, ErrorFromErrno(error));
    }

    // Drops the key's watches of a folder and everything below it (all of
    // them for an empty name).
    void DropTree(uint64_t key, const std::string& relative, bool all)
    {
        // Watches are stored by descriptor and not by path, so the whole table is searched.
        for (auto folder = folders.begin(); folder != folders.end();)
        {
            std::vector<Entry>& entries = folder->second;
            for (auto entry = entries.begin(); entry != entries.end();)
            {
                if (entry->key == key &&
                    (all || entry->relative == relative || IsBelow(entry->relative, relative)))
                    entry = entries.erase(entry);
                else
                    ++entry;
            }
            if (entries.empty())
            {
                // No key uses the watch any more. The kernel still sends a last IN_IGNORED for it,
                // which HandleEvent drops because the descriptor is no longer in the table.
                inotify_rm_watch(inotifyFd, folder->first);
                folder = folders.erase(folder);
            }
            else
                ++folder;
        }
    }

    // A watch follows the inode through a rename, so only the stored names need changing. From "a"
    // to "b/c", the entry "a/x" keeps its tail "/x" and becomes "b/c/x".
    void RenameTree(uint64_t key, const std::string& from, const std::string& to)
    {
        for (auto& folder : folders)
            for (Entry& entry : folder.second)
                if (entry.key == key && (entry.relative == from || IsBelow(entry.relative, from)))
                    entry.relative = to + entry.relative.substr(from.size());
    }

    // Also takes back changes, losses and failures not yet fetched, so that after Close or a new
    // Listen the queue holds no reports about the former folder.
    void RemoveKey(uint64_t key)
    {
        DropTree(key, std::string(), true);
        keys.erase(key);
        for (auto item = queue.begin(); item != queue.end();)
        {
            // Posted packets and cancels belong to the caller's handshake.
            if (item->key == key && item->kind != qvNotifyCompletion::Posted &&
                item->kind != qvNotifyCompletion::Cancelled)
                item = queue.erase(item);
            else
                ++item;
        }
    }

    // Reads what is available; false when nothing could be read.
    bool ReadEvents(std::vector<RawEvent>& events)
    {
        char* bytes = reinterpret_cast<char*>(buffer.get());
        // The descriptor does not block: with nothing to read this returns -1 at once and the list
        // stays as it was.
        const ssize_t count = read(inotifyFd, bytes, kReadBufferBytes);
        if (count <= 0)
            return false;
        ssize_t offset = 0;
        while (offset + static_cast<ssize_t>(sizeof(inotify_event)) <= count)
        {
            inotify_event header;
            std::memcpy(&header, bytes + offset, sizeof header);
            const char* name = bytes + offset + sizeof(inotify_event);
            // The length counts the zero bytes that pad the name: "ab" may come with a length of
            // 16. The text is cut at the first zero, while the offset moves on by the full length.
            RawEvent event{header.wd, header.mask, header.cookie,
                           std::string(name, strnlen(name, header.len))};
            events.push_back(std::move(event));
            offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
        }
        return true;
    }

    // The kernel's queue was full and events were dropped without telling which folders they
    // concerned, so every key still working is told of the loss.
    void HandleOverflow()
    {
        for (auto& item : keys)
        {
            if (item.second.failed)
                continue;
            AddStatus(item.first, qvNotifyCompletion::ChangesLost, kErrorNotifyEnumDir);
            // Sub-folders made meanwhile went unseen: watch them now.
            if (item.second.subtree)
                FollowTree(item.first, item.second, std::string(), false);
        }
    }

    // The moved folder lives on elsewhere with its watches. Unless they are dropped, changes there
    // would still be reported under the old name.
    void MovedOut(uint64_t key, KeyInfo& info, const std::string& name, bool isDir)
    {
        if (info.filter & (isDir ? kNotifyChangeDirName : kNotifyChangeFileName))
            AddChange(key, kActionRemoved, name);
        if (isDir && info.subtree)
            DropTree(key, name, false);
    }

    void MovedIn(uint64_t key, KeyInfo& info, const std::string& name, bool isDir)
    {
        if (info.filter & (isDir ? kNotifyChangeDirName : kNotifyChangeFileName))
            AddChange(key, kActionAdded, name);
        if (!isDir && (info.filter & kWriteBits))
            AddChange(key, kActionModified, name);
        // Only the folder itself is reported here, not what it brought along. A newly created
        // folder is different: HandleEvent has its early contents reported.
        if (isDir && info.subtree)
            FollowTree(key, info, name, false);
    }

    // One rename can mean something else to each key. A key watching both folders gets the old and
    // the new name, one watching only the source sees a removal, and one watching only the target
    // an addition. Moving "a/f" to "b/f" gives a key on the whole tree both names, and a key on
    // "a" alone the removal of "f".
    void HandleRename(const RawEvent& from, const RawEvent& to)
    {
        const bool isDir = (from.mask & IN_ISDIR) != 0;
        // Copies, because following, dropping or renaming trees changes the table during the
        // loops. The count checks keep the lookup from adding empty entries.
        std::vector<Entry> fromEntries;
        std::vector<Entry> toEntries;
        if (folders.count(from.wd))
            fromEntries = folders[from.wd];
        if (folders.count(to.wd))
            toEntries = folders[to.wd];
        for (const Entry& source : fromEntries)
        {
            auto info = keys.find(source.key);
            if (info == keys.end() || info->second.failed)
                continue;
            const std::string oldName = Join(source.relative, from.name);
            const Entry* target = nullptr;
            for (const Entry& candidate : toEntries)
                if (candidate.key == source.key)
                    target = &candidate;
            if (target == nullptr)
            {
                MovedOut(source.key, info->second, oldName, isDir);
                continue;
            }
            const std::string newName = Join(target->relative, to.name);
            if (info->second.filter & (isDir ? kNotifyChangeDirName : kNotifyChangeFileName))
            {
                // Queued back to back under the lock, so both names land in the same completion,
                // the old one first.
                AddChange(source.key, kActionRenamedOldName, oldName);
                AddChange(source.key, kActionRenamedNewName, newName);
            }
            if (!isDir && (info->second.filter & kWriteBits))
                AddChange(source.key, kActionModified, newName);
            if (isDir && info->second.subtree)
                RenameTree(source.key, oldName, newName);
        }
        // The keys that watch the source folder were served above; this pass is for those that
        // know only the target.
        for (const Entry& target : toEntries)
        {
            bool paired = false;
            for (const Entry& source : fromEntries)
                paired = paired || source.key == target.key;
            auto info = keys.find(target.key);
            if (paired || info == keys.end() || info->second.failed)
                continue;
            MovedIn(target.key, info->second, Join(target.relative, to.name), isDir);
        }
    }

    void HandleEvent(const RawEvent& event)
    {
        auto folder = folders.find(event.wd);
        // Events already on their way when a watch was removed still arrive and are dropped here.
        if (folder == folders.end())
            return;
        // Handling may change the entries.
        const std::vector<Entry> entries = folder->second;
        const bool isDir = (event.mask & IN_ISDIR) != 0;
        for (const Entry& entry : entries)
        {
            auto found = keys.find(entry.key);
            if (found == keys.end() || found->second.failed)
                continue;
            KeyInfo& info = found->second;
            // The descriptor is compared as well, so only the watch that currently stands for the
            // root can end the key.
            const bool isRoot = entry.relative.empty() && info.rootWd == event.wd;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
            {
                // A sub-folder's own end is reported through its parent.
                if (isRoot)
                    Fail(entry.key, info, kErrorPathNotFound);
                continue;
            }
            // Events of a watched folder itself are not changes in it.
            if (event.name.empty())
                continue;
            // Names are reported relative to the key's root: the event "f" in the entry "a"
            // becomes "a/f".
            const std::string name = Join(entry.relative, event.name);
            const uint32_t nameBit = isDir ? kNotifyChangeDirName : kNotifyChangeFileName;
            if (event.mask & IN_CREATE)
            {
                if (info.filter & nameBit)
                    AddChange(entry.key, kActionAdded, name);
                if (isDir && info.subtree)
                    FollowTree(entry.key, info, name, true);
            }
            else if (event.mask & IN_DELETE)
            {
                if (info.filter & nameBit)
                    AddChange(entry.key, kActionRemoved, name);
            }
            else if (event.mask & IN_MOVED_FROM)
                MovedOut(entry.key, info, name, isDir);
            else if (event.mask & IN_MOVED_TO)
                MovedIn(entry.key, info, name, isDir);
            else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE))
            {
                if (info.filter & kWriteBits)
                    AddChange(entry.key, kActionModified, name);
            }
            else if (event.mask & IN_ATTRIB)
            {
                if (info.filter & kAttributeBits)
                    AddChange(entry.key, kActionModified, name);
            }
            else if (event.mask & IN_ACCESS)
            {
                if (info.filter & kNotifyChangeLastAccess)
                    AddChange(entry.key, kActionModified, name);
            }
        }
        // The kernel has already given up this watch, so the record goes without a call to
        // inotify_rm_watch.
        if (event.mask & IN_IGNORED)
            folders.erase(event.wd);
    }

    // Two halves of a rename are paired only when they follow each other directly and carry the
    // same cookie. A half left alone goes to HandleEvent, where it counts as a removal or an
    // addition.
    void Convert(const std::vector<RawEvent>& events)
    {
        for (size_t i = 0; i < events.size(); ++i)
        {
            const RawEvent& event = events[i];
            // Tested first, since this event carries no valid descriptor and HandleEvent would
            // discard it.
            if (event.mask & IN_Q_OVERFLOW)
            {
                HandleOverflow();
                continue;
            }
            if ((event.mask & IN_MOVED_FROM) && i + 1 < events.size() &&
                (events[i + 1].mask & IN_MOVED_TO) && events[i + 1].cookie == event.cookie)
            {
                HandleRename(event, events[i + 1]);
                ++i;
                continue;
            }
            HandleEvent(event);
        }
    }

    // A signal starts the wait over with the full timeout; a timeout or any other error gives
    // false.
    bool WaitReadable(int fd, int timeoutMs)
    {
        pollfd item{fd, POLLIN, 0};
        for (;;)
        {
            const int result = poll(&item, 1, timeoutMs);
            if (result < 0 && errno == EINTR)
                continue;
            return result > 0;
        }
    }

    // Reading and waiting for a rename partner happen without the lock, so Post, Listen and Close
    // are not held up by the grace time. Only the conversion takes it.
    void ReadAndConvert()
    {
        std::vector<RawEvent> events;
        if (!ReadEvents(events))
            return;
        // Each further read appends to the same list, so the partner, if it comes next, stands
        // right behind its moved-from when Convert runs.
        for (int reads = 0;
             reads < kMaxPartnerReads && !events.empty() && (events.back().mask & IN_MOVED_FROM);
             ++reads)
        {
            if (!WaitReadable(inotifyFd, kRenamePartnerGraceMs) || !ReadEvents(events))
                break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        Convert(events);
    }
};

qvDirectoryNotify::qvDirectoryNotify() : m_impl(new Impl())
{
    m_impl->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_impl->inotifyFd < 0)
    {
        m_impl->error = ErrorFromErrno(errno);
        return;
    }
    m_impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_impl->wakeFd < 0)
        m_impl->error = ErrorFromErrno(errno);
}

// Closing the inotify descriptor releases all its watches, so they are not removed one by one. No
// thread may still be in Wait.
qvDirectoryNotify::~qvDirectoryNotify()
{
    if (m_impl->inotifyFd >= 0)
        close(m_impl->inotifyFd);
    if (m_impl->wakeFd >= 0)
        close(m_impl->wakeFd);
}

uint32_t qvDirectoryNotify::GetError() const
{
    return m_impl->error;
}

bool qvDirectoryNotify::Post(uint64_t key)
{
    if (m_impl->error != 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        qvNotifyCompletion completion;
        completion.kind = qvNotifyCompletion::Posted;
        completion.key = key;
        m_impl->queue.push_back(std::move(completion));
    }
    // Woken after the lock is released and the packet is queued, so the waiter finds it without
    // blocking on the mutex.
    m_impl->Wake();
    return true;
}

uint32_t qvDirectoryNotify::Listen(uint64_t key, const std::string& folder, uint32_t notifyFilter,
                                   bool subtree)
{
    if (m_impl->error != 0)
        return m_impl->error;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Listening again with a key replaces its former folder, filter and unread changes.
    m_impl->RemoveKey(key);
    KeyInfo& info = m_impl->keys[key];
    info.root = folder;
    // "dir/" and "dir" are one folder; "/" stays itself.
    while (info.root.size() > 1 && info.root.back() == '/')
        info.root.pop_back();
    info.filter = notifyFilter;
    info.subtree = subtree;
    // Must be set before the folders are added, as AddFolder uses it for each watch.
    info.mask = InotifyMask(notifyFilter, subtree);
    int error = 0;
    if (subtree)
        error = m_impl->AddTree(key, info, std::string(), false);
    else
    {
        bool added = false;
        error = m_impl->AddFolder(key, info, std::string(), added);
    }
    if (error != 0)
    {
        // A walk that stopped halfway has already placed watches; this removes them together with
        // the key.
        m_impl->RemoveKey(key);
        return ErrorFromErrno(error);
    }
    return 0;
}

bool qvDirectoryNotify::Close(uint64_t key, bool reportCancel)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Looked up before RemoveKey erases the answer. A key whose watch failed still counts as
        // listening.
        const bool listening = m_impl->keys.count(key) != 0;
        m_impl->RemoveKey(key);
        if (listening && reportCancel)
        {
            m_impl->AddStatus(key, qvNotifyCompletion::Cancelled, 0);
            queued = true;
        }
    }
    if (queued)
        m_impl->Wake();
    return queued;
}

bool qvDirectoryNotify::Wait(qvNotifyCompletion& completion, uint32_t timeoutMs)
{
    if (m_impl->error != 0)
        return false;
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    for (;;)
    {
        {
            // The queue comes before the clock, so a timeout of 0 still delivers what is waiting
            // and returns false without polling if there is nothing.
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            if (!m_impl->queue.empty())
            {
                completion = std::move(m_impl->queue.front());
                m_impl->queue.pop_front();
                return true;
            }
        }
        int timeout = -1;
        // The highest value means no time limit, which poll takes as -1. Otherwise each round
        // waits only for the rest: of 500 ms with 120 gone, 380 remain.
        if (timeoutMs != 0xFFFFFFFFu)
        {
            const long long elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (elapsed >= static_cast<long long>(timeoutMs))
                return false;
            timeout = static_cast<int>(static_cast<long long>(timeoutMs) - elapsed);
        }
        pollfd items[2] = {{m_impl->inotifyFd, POLLIN, 0}, {m_impl->wakeFd, POLLIN, 0}};
        const int result = poll(items, 2, timeout);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The counter has to be read back to zero, or each later poll would return at once.
        if (items[1].revents & POLLIN)
        {
            uint64_t count = 0;
            if (read(m_impl->wakeFd, &count, sizeof count) < 0)
            {
                // Another read took it; the queue is what counts.
            }
        }
        // The events may yield nothing for any key's filter, so the loop goes back to the queue
        // and does not return here.
        if (items[0].revents & POLLIN)
            m_impl->ReadAndConvert();
    }
}

// 0 stays 0, so a result other than 0 means failure. An errno without a counterpart here becomes
// the general failure.
uint32_t qvDirectoryNotify::ErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return 0;
    case ENOENT:
        return kErrorPathNotFound;
    case ENOTDIR:
        return kErrorDirectory;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ENOSPC:
        return kErrorNoSystemResources;
    default:
        return kErrorGenFailure;
    }
}

} // namespace platform
