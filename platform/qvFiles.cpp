/*
 * Wraps POSIX and std::filesystem calls in small functions that report failure as false, an empty
 * string or an errno value. Apart from FolderFiles, nothing is remembered between calls, so each
 * answer reflects the disk at that moment. Names in another case are found by FindEntry, which
 * takes the kind test as a function pointer and so serves files and folders alike. ResolvePathCase
 * feeds a path to it one component at a time, each step building on the folder found before.
 * FolderFiles does the same match from a listing it keeps, and the caller must Add the files it
 * makes to keep that current.
 */
#include "platform/qvFiles.h"

#include "platform/qvAnsiCodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform
{

bool IsExistingFile(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    // Anything but a folder counts, a device or pipe too. stat follows links, so a link is judged
    // by its target and a dangling one is missing.
    return !S_ISDIR(info.st_mode);
}

bool IsExistingDirectory(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

std::string ToSystemPath(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool GetFileSize(const std::string& path, uint64_t& size)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool RemoveFile(const std::string& path)
{
    // unlink refuses folders, as the Windows call does.
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

int RenamePath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return EINVAL;
    // errno means something only after a failed call, so it is read on that branch alone.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int ExchangePaths(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return EINVAL;
#ifdef RENAME_EXCHANGE
    // AT_FDCWD makes relative paths start at the current folder, as rename does. The macro only
    // shows that the headers know the flag; the kernel or file system may still refuse it, and
    // then errno is returned.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
#else
    return ENOSYS;
#endif
}

bool GetFileSystemId(const std::string& path, uint64_t& id)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    id = static_cast<uint64_t>(info.st_dev);
    return true;
}

bool CreateFolder(const std::string& path)
{
    // The umask is taken off 0777: with 022 the folder gets 0755.
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

int MakeFolder(const std::string& path, unsigned mode)
{
    if (path.empty())
        return ENOENT;
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

bool IsRegularFileNotLink(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool MakeExecutable(const std::string& path)
{
    // Opened without following a link, so that only the file itself changes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool changed = false;
    // Type and mode are read from the open descriptor, so they belong to the file that fchmod
    // changes even if the path is replaced meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    {
        // 07777 drops the type bits but keeps set-id and sticky. For 0640, the read bits 0440
        // shifted by two give 0110, and the new mode is 0750.
        const mode_t mode = status.st_mode & 07777;
        // Each read bit brings its execute bit (0400 -> 0100, and so on).
        changed = ::fchmod(fd, mode | ((mode & 0444) >> 2)) == 0;
    }
    ::close(fd);
    return changed;
}

bool CopyFile(const std::string& source, const std::string& target, bool overwrite)
{
    if (!IsExistingFile(source))
        return false;
    std::error_code error;
    const auto options = overwrite ? std::filesystem::copy_options::overwrite_existing
                                   : std::filesystem::copy_options::none;
    // Without overwrite, an existing target makes copy_file set the error, so the result is false
    // and the target stays.
    return std::filesystem::copy_file(source, target, options, error) && !error;
}

bool IsSameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 ||
        ::stat(second.c_str(), &b) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must agree. Two hard links to one
    // file count as the same.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace
{

// Keys of FolderFiles::m_names are made here, so the folding must stay the same as in
// EqualIgnoringCase. The cast to unsigned char keeps bytes from 0x80 up from turning negative
// where char is signed.
std::string LowerCase(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
    return lower;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (AnsiToLower(static_cast<unsigned char>(a[i])) !=
            AnsiToLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Windows names are case-insensitive; Linux names are not, so a name given in
// another case is looked for among the folder's entries.
std::string FindEntry(const std::string& path, bool (*isKind)(const std::string&))
{
    // The exact name wins, even when a sibling in another case sorts earlier.
    if (isKind(path))
        return path;
    const size_t separator = path.rfind('/');
    // The folder part keeps its '/', so entry names can be appended directly: "a/B.txt" splits
    // into "a/" and "B.txt", and "B.txt" into "" and "B.txt".
    const std::string folder =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string name = path.substr(folder.size());
    if (name.empty())
        return std::string();

    // The first match in byte order, so that the answer does not depend on the
    // order in which the system lists the folder.
    std::string match;
    std::error_code error;
    // With the error argument a missing or unreadable folder ends the loop instead of throwing.
    std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    {
        const std::string candidate = entry->path().filename().string();
        // The name is compared first, which spares a stat for each unrelated entry. For "readme"
        // beside "Readme" and "README", the latter wins, as 'E' (0x45) sorts before 'e' (0x65).
        if (EqualIgnoringCase(candidate, name) && isKind(folder + candidate) &&
            (match.empty() || candidate < match))
            match = candidate;
    }
    return match.empty() ? std::string() : folder + match;
}

} // namespace

std::string FindExistingFile(const std::string& path)
{
    return FindEntry(path, IsExistingFile);
}

FolderFiles::FolderFiles(const std::string& folder) : m_folder(folder), m_listed(false) {}

bool FolderFiles::NameIn(const std::string& path, std::string& name) const
{
    const size_t separator = path.rfind('/');
    const size_t length = separator == std::string::npos ? 0 : separator + 1;
    // The comparison is of text only: with folder "a/", "a/x" belongs to it, but "./a/x" and
    // "a/b/x" do not.
    if (length != m_folder.size() || path.compare(0, length, m_folder) != 0)
        return false;
    name = path.substr(length);
    return !name.empty();
}

std::string FolderFiles::FindExistingFile(const std::string& path)
{
    std::string name;
    if (!NameIn(path, name))
        return platform::FindExistingFile(path);
    if (IsExistingFile(path))
        return path;
    // Listing happens at the first name not found as given, and once only, even if it fails. Names
    // added earlier stay, and the sets absorb duplicates.
    if (!m_listed)
    {
        std::error_code error;
        std::filesystem::directory_iterator entry(m_folder.empty() ? "." : m_folder, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
        {
            const std::string candidate = entry->path().filename().string();
            m_names[LowerCase(candidate)].insert(candidate);
        }
        m_listed = true;
    }
    // As FindEntry: the first match in byte order that is a file.
    const auto found = m_names.find(LowerCase(name));
    // Candidates are tested again on each lookup, since a listed name may be a folder or may have
    // been removed since.
    if (found != m_names.end())
        for (const std::string& candidate : found->second)
            if (IsExistingFile(m_folder + candidate))
                return m_folder + candidate;
    return std::string();
}

void FolderFiles::Add(const std::string& path)
{
    std::string name;
    if (NameIn(path, name))
        m_names[LowerCase(name)].insert(name);
}

std::string FindExistingFolder(const std::string& path)
{
    // A folder may come with trailing separators; the root keeps its one.
    std::string folder = path;
    // Without this, "a/b/" would give FindEntry an empty last component and could not match in
    // another case.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return FindEntry(folder, IsExistingDirectory);
}

std::string ResolvePathCase(const std::string& path)
{
    const std::string given = ToSystemPath(path);
    // The common case: the path is right as it is.
    if (IsExistingFile(given))
        return given;
    // Holds the part resolved so far. With "/data/sub" on disk, "/Data/Sub/new.txt" takes it
    // through "/", "/data", "/data/" and "/data/sub/".
    std::string built = !given.empty() && given[0] == '/' ? "/" : "";
    size_t start = built.size();
    while (start < given.size())
    {
        const size_t end = given.find('/', start);
        const bool last = end == std::string::npos;
        const std::string part = given.substr(start, last ? std::string::npos : end - start);
        // Doubled separators give an empty part, which is not looked up; the '/' is still appended
        // below.
        if (!part.empty())
        {
            const std::string candidate = built + part;
            const std::string existing =
                last ? FindExistingFile(candidate) : FindExistingFolder(candidate);
            // The rest starts at its '/', so if "/data" has no match for "Sub", "/Data/Sub/x"
            // becomes "/data/Sub" plus "/x".
            if (existing.empty())
                return candidate + (last ? std::string() : given.substr(end));
            built = existing;
        }
        if (last)
            break;
        built += '/';
        start = end + 1;
    }
    return built;
}

std::string GetTempFolder()
{
    const char* const tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns the descriptor and closedir closes it; only after a failure must
    // it be closed here.
    DIR* const listing = ::fdopendir(fd);
    if (listing == nullptr)
    {
        ::close(fd);
        return false;
    }
    // An entry that vanishes between being listed and being queried is left out, and the listing
    // goes on.
    while (const dirent* entry = ::readdir(listing))
    {
        struct stat info;
        // Relative to the listed folder and without following a link, so the
        // answer is about the entry itself.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back(
            {entry->d_name, S_ISDIR(info.st_mode), static_cast<uint64_t>(info.st_size)});
    }
    ::closedir(listing);
    return true;
}

bool RemoveFolder(const std::string& path)
{
    return !path.empty() && ::rmdir(path.c_str()) == 0;
}

bool CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path,
                    std::string& errorText)
{
    std::string base = ToSystemPath(folder);
    if (base.empty())
        base = GetTempFolder();
    // The base has at least one character here, because GetTempFolder never returns an empty
    // string; back() relies on that.
    if (base.back() != '/')
        base += '/';
    // mkstemp writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(base.begin(), base.end());
    name.insert(name.end(), prefix.begin(), prefix.end());
    const std::string pattern = "XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
    {
        errorText = std::system_category().message(errno);
        return false;
    }
    ::close(fd);
    // The file remains after its descriptor is closed, which keeps the name taken; removing it is
    // up to the caller.
    path = name.data();
    return true;
}

std::string GetCurrentFolder()
{
    // No length limit: grow the buffer until the name fits.
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        // ERANGE alone means the buffer is too small, and it doubles to 512, 1024 and so on. Other
        // errors, such as a deleted current folder, would not go away with more room.
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    // The root keeps its only separator.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GetExecutablePath()
{
    std::error_code error;
    // The link's text is itself the path wanted, so it is read and not followed.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace platform
