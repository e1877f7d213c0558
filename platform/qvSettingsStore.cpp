/*
 * Keeps each settings key as a folder and its values as one binary file that is read and rewritten
 * whole. SetValue and DeleteValue hand a change to ModifyRecords, which locks the folder, loads
 * the records, applies the change and stores the result; QueryValue and ListValues load without a
 * lock. Create has to succeed before a key can be used, and an open key is only a folder path, so
 * the folder can vanish under it and later operations then report kSettingsKeyDeleted.
 */
#include "platform/qvSettingsStore.h"

#include "platform/qvAtomicFile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace platform
{
namespace
{

// The file of a key's values, and the prefix of the temporary files that replace it.
const char* const kValuesFile = ".values";

// Layout of the values file (little-endian): "QVSK", the format version, then
// records of name length, name, type, data length and data up to the end.
const char kMagic[4] = {'Q', 'V', 'S', 'K'};
// The parser demands this very number, so raising it makes files written before read as corrupt.
const uint32_t kFormatVersion = 1;

// Folders and files of the store are the user's own.
const mode_t kFolderMode = 0700;
const mode_t kFileMode = 0600;
// Left behind only by a write that was interrupted.
const char* const kTempPrefix = ".values.tmp";

// One value of a key. The data is raw bytes and may hold zeros; an empty name is accepted like
// another.
struct Record
{
    std::string name;
    uint32_t type = kSettingsTypeNone;
    std::string data;
};

// Turns a system error into a store status. The fallback covers the errors not listed, such as
// EIO, where only the caller knows whether it was reading or writing.
uint32_t StatusFromErrno(int error, uint32_t fallback)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return kSettingsNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kSettingsAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kSettingsDiskFull;
    case ENAMETOOLONG:
        return kSettingsInvalidParameter;
    default:
        return fallback;
    }
}

// Owns one descriptor, with -1 for none, and closes it when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // False when the close reports an error (it may be a late write error).
    bool Close()
    {
        // The member is cleared before the close, so the destructor cannot close the number a
        // second time after the process has reused it for another file.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// An exclusive flock on a key's folder. It serialises the writers of the key
// across processes; readers need none, as the values file is replaced by rename.
class FolderLock
{
public:
    // Blocks until the lock is held. Closing the descriptor releases it, so the lock lasts as long
    // as this object, which has to outlive the work it guards.
    uint32_t Acquire(const std::string& folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? kSettingsKeyDeleted
                                   : StatusFromErrno(errno, kSettingsReadFault);
        // The descriptor gets its owner before the lock is tried, so that the error returns below
        // close it too.
        m_fd = std::make_unique<FileDescriptor>(fd);
        while (::flock(fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
                return StatusFromErrno(errno, kSettingsAccessDenied);
        }
        // The key may have been deleted while we waited for it.
        struct stat info;
        // The descriptor of a waiter still refers to the removed folder, whose link count is then
        // 0. Going on would use a path that is gone or that names a newer folder.
        if (::fstat(fd, &info) != 0 || info.st_nlink == 0)
            return kSettingsKeyDeleted;
        return kSettingsSuccess;
    }

    int Get() const { return m_fd ? m_fd->Get() : -1; }

private:
    std::unique_ptr<FileDescriptor> m_fd;
};

// Follows symbolic links, so a link to a folder counts here, whereas ListSubKeys looks at the
// entry itself and leaves it out.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool IsSettingsKeyName(const std::string& name)
{
    if (name.empty() || name.size() > kSettingsMaxKeyName)
        return false;
    // The dot names would lead out of the key's place in the tree, and a sub-key called like the
    // values file would collide with that file in its parent.
    if (name == "." || name == ".." || name == kValuesFile)
        return false;
    // The explicit length of 3 brings the zero byte into the set; without it the literal would end
    // there.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

namespace
{

// Lowest byte first whatever the machine's own order: 300 becomes 2C 01 00 00.
void AppendUint32(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads the values file, bounding every length by what is left of it.
class RecordParser
{
public:
    explicit RecordParser(const std::string& bytes) : m_bytes(bytes) {}

    // Appends the records to the vector. After kSettingsCorrupt those read before the damage are
    // still in it, so callers look at the status before they use it.
    uint32_t Parse(std::vector<Record>& records)
    {
        std::string magic;
        uint32_t version = 0;
        if (!Take(sizeof kMagic, magic) || magic != std::string(kMagic, sizeof kMagic) ||
            !TakeUint32(version) || version != kFormatVersion)
            return kSettingsCorrupt;
        std::set<std::string> names;
        while (m_position < m_bytes.size())
        {
            Record record;
            uint32_t nameLength = 0;
            uint32_t dataLength = 0;
            // The conditions run from left to right in the order of the file's fields, each moving
            // the position on. The smallest record is 12 bytes: three numbers, with an empty name
            // and no data.
            if (!TakeUint32(nameLength) || nameLength > kSettingsMaxValueName ||
                !Take(nameLength, record.name) || !TakeUint32(record.type) ||
                !TakeUint32(dataLength) || !Take(dataLength, record.data))
                return kSettingsCorrupt;
            // FindRecord stops at the first match, so a second record of the same name could never
            // be reached.
            if (!names.insert(record.name).second)
                return kSettingsCorrupt;
            records.push_back(std::move(record));
        }
        return kSettingsSuccess;
    }

private:
    // Cannot wrap below zero: the position moves only after a check that enough bytes are left.
    size_t Left() const { return m_bytes.size() - m_position; }

    bool Take(uint64_t count, std::string& out)
    {
        // Compared with the rest instead of added to the position, so a huge length from a damaged
        // file cannot overflow the sum.
        if (count > Left())
            return false;
        out.assign(m_bytes, m_position, static_cast<size_t>(count));
        m_position += static_cast<size_t>(count);
        return true;
    }

    bool TakeUint32(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = 0;
        // The cast to unsigned char comes first because a plain char of 0x80 or more may be
        // negative, and its sign would spread into the higher bytes.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(m_bytes[m_position + i]))
                     << (8 * i);
        m_position += 4;
        return true;
    }

    // Only a reference: the string has to outlive the parser.
    const std::string& m_bytes;
    size_t m_position = 0;
};

// The inverse of RecordParser. One value named "abc" with 4 bytes of data takes 27 bytes: 8 for
// magic and version, then 4 + 3 for the name, 4 for the type and 4 + 4 for the data.
std::string Serialise(const std::vector<Record>& records)
{
    std::string bytes(kMagic, sizeof kMagic);
    AppendUint32(bytes, kFormatVersion);
    for (const Record& record : records)
    {
        AppendUint32(bytes, static_cast<uint32_t>(record.name.size()));
        bytes += record.name;
        AppendUint32(bytes, record.type);
        AppendUint32(bytes, static_cast<uint32_t>(record.data.size()));
        bytes += record.data;
    }
    return bytes;
}

// A key without a values file is an empty key.
uint32_t LoadRecords(const std::string& folder, std::vector<Record>& records)
{
    records.clear();
    const std::string path = folder + "/" + kValuesFile;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
    {
        // ENOENT comes both from a missing values file and from a missing folder; looking at the
        // folder tells an empty key from a deleted one.
        if (errno == ENOENT)
            return IsFolder(folder) ? kSettingsSuccess : kSettingsKeyDeleted;
        return StatusFromErrno(errno, kSettingsReadFault);
    }
    // The size refuses a large file at once; the bounded reading holds for
    // one that grows meanwhile.
    struct stat info;
    if (::fstat(file.Get(), &info) == 0 &&
        static_cast<uint64_t>(info.st_size) > kSettingsMaxValuesFileSize)
        return kSettingsFileTooLarge;
    std::string bytes;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return StatusFromErrno(errno, kSettingsReadFault);
        }
        // Checked before the append, so the string never grows beyond the limit.
        if (bytes.size() + static_cast<size_t>(count) > kSettingsMaxValuesFileSize)
            return kSettingsFileTooLarge;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    return RecordParser(bytes).Parse(records);
}

// Writes the records to a temporary file beside the values file and renames
// it over that file, so that a reader sees either the old or the new values.
uint32_t StoreRecords(const std::string& folder, const FolderLock& lock,
                      const std::vector<Record>& records)
{
    const std::string bytes = Serialise(records);
    // Nothing is written that the store would not read back.
    if (bytes.size() > kSettingsMaxValuesFileSize)
        return kSettingsFileTooLarge;
    const int error = ReplaceFileContent(folder + "/" + kValuesFile, bytes, kFileMode);
    // ENOENT would otherwise map to kSettingsNotFound, which callers read as a missing value; in a
    // write it is taken to mean that the folder has gone.
    if (error != 0)
        return error == ENOENT ? kSettingsKeyDeleted : StatusFromErrno(error, kSettingsWriteFault);
    // Makes the rename itself durable; the values are already in place.
    ::fsync(lock.Get());
    return kSettingsSuccess;
}

// A linear search by exact bytes; end() when there is no such name. The iterator holds only until
// the vector is changed.
std::vector<Record>::iterator FindRecord(std::vector<Record>& records, const std::string& name)
{
    return std::find_if(records.begin(), records.end(),
                        [&name](const Record& record) { return record.name == name; });
}

// Reads, changes and writes back the values of a key under its lock.
template <class Change> uint32_t ModifyRecords(const std::string& folder, Change change)
{
    // Declared first, so the lock is held until the function returns, after the store. Were it
    // released between load and store, two writers could start from the same records and one would
    // undo the other's change.
    FolderLock lock;
    uint32_t status = lock.Acquire(folder);
    std::vector<Record> records;
    if (status == kSettingsSuccess)
        status = LoadRecords(folder, records);
    // Any status but success from the change skips the store and leaves the file as it was.
    if (status == kSettingsSuccess)
        status = change(records);
    if (status == kSettingsSuccess)
        status = StoreRecords(folder, lock, records);
    return status;
}

uint32_t MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), kFolderMode) == 0)
        return kSettingsSuccess;
    // Another process may have created the folder first, which is as good. Something else of that
    // name, such as a plain file, gives kSettingsNotFound.
    if (errno == EEXIST)
        return IsFolder(path) ? kSettingsSuccess : kSettingsNotFound;
    return StatusFromErrno(errno, kSettingsWriteFault);
}

// The root and the folders above it, created when missing.
uint32_t MakeRoot(const std::string& root)
{
    std::string path;
    // Walks the path by growing prefixes: "/a/b" gives "", which is skipped, then "/a" and "/a/b".
    // After the last one start is one past the size, which ends the loop.
    size_t start = 0;
    while (start <= root.size())
    {
        size_t end = root.find('/', start);
        if (end == std::string::npos)
            end = root.size();
        path = root.substr(0, end);
        if (!path.empty() && !IsFolder(path))
        {
            const uint32_t status = MakeFolder(path);
            if (status != kSettingsSuccess)
                return status;
        }
        start = end + 1;
    }
    return kSettingsSuccess;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    // The strings that entry points to lie in this buffer, so it has to live until pw_dir is
    // copied into the result.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    // The call also returns 0 when the user has no entry; only the null result tells.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr)
        return result->pw_dir;
    return std::string();
}

} // namespace

std::string GetSettingsStatusText(uint32_t status)
{
    switch (status)
    {
    case kSettingsSuccess:
        return "The operation succeeded.";
    case kSettingsNotFound:
        return "The key or value does not exist.";
    case kSettingsAccessDenied:
        return "Access to the settings store is denied.";
    case kSettingsInvalidHandle:
        return "The settings key is not open.";
    case kSettingsWriteFault:
        return "The settings store could not be written.";
    case kSettingsReadFault:
        return "The settings store could not be read.";
    case kSettingsInvalidParameter:
        return "A name or size is not valid for the settings store.";
    case kSettingsDiskFull:
        return "There is not enough space on the disk.";
    case kSettingsFileTooLarge:
        return "The values file of the settings key is larger than 64 MiB.";
    case kSettingsMoreData:
        return "The value is longer than the buffer.";
    case kSettingsCorrupt:
        return "The values file of the settings key is corrupt.";
    case kSettingsKeyDeleted:
        return "The settings key has been deleted.";
    default:
        return "Unknown settings store status " + std::to_string(status) + ".";
    }
}

std::string GetSettingsRoot()
{
    // The environment is read on each call. A change affects later Create and Exists calls, while
    // a key already open keeps its folder.
    const char* own = std::getenv("QV_SETTINGS_HOME");
    if (own != nullptr && *own != '\0')
        return own;
    // A relative XDG_CONFIG_HOME is invalid and is ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

namespace
{

// Splits a key path into its levels; false when a level is not a valid name.
bool SplitKeyPath(const std::string& path, std::vector<std::string>& levels)
{
    // Either separator ends a level and empty levels are dropped, so "\a//b/" gives "a" and "b".
    // An empty path gives no levels and names the root itself.
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string level = path.substr(start, end - start);
        if (!level.empty())
        {
            if (!IsSettingsKeyName(level))
                return false;
            levels.push_back(level);
        }
        start = end + 1;
    }
    return true;
}

} // namespace

// False also when the user has no settings root; for an empty path it tells whether the root
// folder exists.
bool SettingsKey::Exists(const std::string& path)
{
    std::vector<std::string> levels;
    if (!SplitKeyPath(path, levels))
        return false;
    std::string folder = GetSettingsRoot();
    if (folder.empty())
        return false;
    for (const std::string& level : levels)
        folder += "/" + level;
    return IsFolder(folder);
}

uint32_t SettingsKey::Create(const std::string& path)
{
    // Cleared first, so that a Create that fails leaves the key closed instead of open on its
    // former folder.
    m_folder.clear();
    std::vector<std::string> levels;
    if (!SplitKeyPath(path, levels))
        return kSettingsInvalidParameter;

    std::string folder = GetSettingsRoot();
    if (folder.empty())
        return kSettingsNotFound;
    uint32_t status = MakeRoot(folder);
    // Parents come before children, and the first failure stops the loop. Levels made up to then
    // stay on the disk.
    for (size_t i = 0; i < levels.size() && status == kSettingsSuccess; ++i)
    {
        folder += "/" + levels[i];
        status = MakeFolder(folder);
    }
    if (status == kSettingsSuccess)
        m_folder = folder;
    return status;
}

void SettingsKey::Close()
{
    m_folder.clear();
}

uint32_t SettingsKey::SetValue(const std::string& name, uint32_t type, const void* data,
                               uint32_t size)
{
    if (!IsOpen())
        return kSettingsInvalidHandle;
    // Null data is allowed with size 0, which sets an empty value.
    if (name.size() > kSettingsMaxValueName || (data == nullptr && size > 0))
        return kSettingsInvalidParameter;
    const std::string bytes =
        size > 0 ? std::string(static_cast<const char*>(data), size) : std::string();
    return ModifyRecords(m_folder,
                         [&](std::vector<Record>& records)
                         {
                             // A value that exists keeps its place and a new one goes to the end,
                             // which gives ListValues its order. The insert may move the whole
                             // vector, so the iterator is taken again from its result.
                             auto it = FindRecord(records, name);
                             if (it == records.end())
                                 it = records.insert(records.end(), Record{name, type, ""});
                             it->type = type;
                             it->data = bytes;
                             return kSettingsSuccess;
                         });
}

uint32_t SettingsKey::QueryValue(const std::string& name, uint32_t* type, void* data,
                                 uint32_t* size) const
{
    if (!IsOpen())
        return kSettingsInvalidHandle;
    // Without a size there is no telling how much the buffer holds.
    if (data != nullptr && size == nullptr)
        return kSettingsInvalidParameter;
    std::vector<Record> records;
    // No lock is needed: the values file is replaced by rename, so the open file is wholly the old
    // or wholly the new one.
    const uint32_t status = LoadRecords(m_folder, records);
    if (status != kSettingsSuccess)
        return status;
    const auto it = FindRecord(records, name);
    if (it == records.end())
        return kSettingsNotFound;
    if (type != nullptr)
        *type = it->type;
    const uint32_t length = static_cast<uint32_t>(it->data.size());
    // With a 10-byte value and *size 4, the caller gets kSettingsMoreData and *size 10, and the
    // buffer stays untouched; the type has been filled in by then. With null data the incoming
    // *size is not looked at.
    if (data != nullptr && *size < length)
    {
        *size = length;
        return kSettingsMoreData;
    }
    if (data != nullptr && length > 0)
        std::memcpy(data, it->data.data(), length);
    if (size != nullptr)
        *size = length;
    return kSettingsSuccess;
}

uint32_t SettingsKey::DeleteValue(const std::string& name)
{
    if (!IsOpen())
        return kSettingsInvalidHandle;
    return ModifyRecords(m_folder,
                         [&](std::vector<Record>& records)
                         {
                             const auto it = FindRecord(records, name);
                             // This status makes ModifyRecords skip the store, so deleting a
                             // missing value does not rewrite the file.
                             if (it == records.end())
                                 return kSettingsNotFound;
                             records.erase(it);
                             return kSettingsSuccess;
                         });
}

uint32_t SettingsKey::DeleteSubKey(const std::string& name)
{
    if (!IsOpen())
        return kSettingsInvalidHandle;
    if (!IsSettingsKeyName(name))
        return kSettingsInvalidParameter;
    // Locks are taken from the parent down to the child and held until the return. Keep that
    // order: two deletions that took them the opposite way round could wait for each other.
    FolderLock parentLock;
    uint32_t status = parentLock.Acquire(m_folder);
    if (status != kSettingsSuccess)
        return status;
    const std::string child = m_folder + "/" + name;
    if (!IsFolder(child))
        return kSettingsNotFound;
    // Writers of the sub-key wait here and then find it deleted.
    FolderLock childLock;
    status = childLock.Acquire(child);
    // To the caller kSettingsKeyDeleted would mean that this key is gone, but here it is the
    // sub-key that vanished.
    if (status != kSettingsSuccess)
        return status == kSettingsKeyDeleted ? kSettingsNotFound : status;

    // Files are only gathered here and removed after the whole scan, so a sub-key refused for a
    // folder inside it still has its values.
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(child, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string entry = it->path().filename().string();
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == std::filesystem::file_type::directory)
            return kSettingsAccessDenied;
        // Left-over temporary files have to go too, or rmdir would find the folder not empty.
        if (entry == kValuesFile || entry.compare(0, std::strlen(kTempPrefix), kTempPrefix) == 0)
            files.push_back(child + "/" + entry);
    }
    if (error)
        return StatusFromErrno(error.value(), kSettingsReadFault);
    for (const std::string& file : files)
    {
        // A file that has vanished since the scan is as good as removed.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return StatusFromErrno(errno, kSettingsWriteFault);
    }
    // Create takes no lock, so a sub-key may appear after the scan. The rmdir then fails on the
    // folder that is not empty, as it does for files that were not gathered above, and the status
    // is the same refusal.
    if (::rmdir(child.c_str()) != 0)
        return errno == ENOTEMPTY || errno == EEXIST ? kSettingsAccessDenied
                                                     : StatusFromErrno(errno, kSettingsWriteFault);
    ::fsync(parentLock.Get());
    return kSettingsSuccess;
}

uint32_t SettingsKey::ListSubKeys(std::vector<std::string>& names) const
{
    names.clear();
    if (!IsOpen())
        return kSettingsInvalidHandle;
    // Asked first so that a deleted key gets its own status and not that of a failed read.
    if (!IsFolder(m_folder))
        return kSettingsKeyDeleted;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // The type test leaves out the values file and temporary files, and the name test leaves
        // out folders that Create could not open as a level.
        if (it->symlink_status(typeError).type() == std::filesystem::file_type::directory &&
            IsSettingsKeyName(name))
            names.push_back(name);
    }
    if (error)
    {
        // A listing that broke off is not handed out in part.
        names.clear();
        return StatusFromErrno(error.value(), kSettingsReadFault);
    }
    // The file system returns entries in no particular order.
    std::sort(names.begin(), names.end());
    return kSettingsSuccess;
}

uint32_t SettingsKey::ListValues(std::vector<std::string>& names) const
{
    names.clear();
    if (!IsOpen())
        return kSettingsInvalidHandle;
    std::vector<Record> records;
    const uint32_t status = LoadRecords(m_folder, records);
    if (status != kSettingsSuccess)
        return status;
    // The file's order is the order of first setting, since SetValue appends new names and
    // DeleteValue keeps the order of the rest.
    for (const Record& record : records)
        names.push_back(record.name);
    return kSettingsSuccess;
}

} // namespace platform
