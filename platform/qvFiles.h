#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform
{

// Existence tests; false on any failure.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);

// The path with every '\' turned into '/', the separator the system takes.
std::string ToSystemPath(const std::string& path);

// The size in bytes of an existing entry; false when it cannot be queried.
bool GetFileSize(const std::string& path, uint64_t& size);

// Removes a file (never a folder); false when it is not removed.
bool RemoveFile(const std::string& path);

// Renames a file, replacing a file at the new path in one step; false when
// it is not renamed.
bool RenameFile(const std::string& from, const std::string& to);

// Renames a file or folder as rename(2) does: 0, or the system's error number.
int RenamePath(const std::string& from, const std::string& to);

// Swaps two existing entries of one file system in one step: 0, or the
// system's error number (ENOSYS or EINVAL where the system or the file
// system cannot do it).
int ExchangePaths(const std::string& first, const std::string& second);

// The id of the file system that holds the entry (links followed); false
// when it cannot be queried.
bool GetFileSystemId(const std::string& path, uint64_t& id);

// Creates one folder whose parent exists; false when it cannot be created,
// also when something of that name exists already.
bool CreateFolder(const std::string& path);

// Creates one folder whose parent exists with the mode (less the umask): 0
// when it was made by this call, else the system's error number (EEXIST when
// anything of that name, a dangling link too, is there already).
int MakeFolder(const std::string& path, unsigned mode);

// True when the path itself names a regular file; a link is not followed.
bool IsRegularFileNotLink(const std::string& path);

// Lets whoever may read the regular file (not through a link) also run it;
// false when its mode cannot be changed.
bool MakeExecutable(const std::string& path);

// Copies a file's bytes. An existing target is replaced only when overwrite
// is set; false on any failure.
bool CopyFile(const std::string& source, const std::string& target, bool overwrite);

// True when both paths name the same existing file (after links); false
// when either is missing.
bool IsSameFile(const std::string& first, const std::string& second);

// The path under which an existing file (or folder) of this name is found:
// the path itself when it names one, otherwise the first entry (in byte
// order) of the same folder whose name matches the last component regardless
// of case (Windows-1252 case rules). Empty when there is none. The folder part
// is taken as it is given; a folder's trailing separators are dropped.
std::string FindExistingFile(const std::string& path);
std::string FindExistingFolder(const std::string& path);

// FindExistingFile for many paths of one folder that the caller fills: the
// folder is listed once, not once for every name not found as given. Files
// others make in the folder meanwhile are found only under their exact name.
class FolderFiles
{
public:
    // The folder as FindExistingFile sees it: a path's text up to and with
    // its last '/'.
    explicit FolderFiles(const std::string& folder);

    // FindExistingFile(path); a path of another folder is looked up anew.
    std::string FindExistingFile(const std::string& path);
    // Notes a file the caller has made (or replaced) at the path.
    void Add(const std::string& path);

private:
    // The name of a path of this folder; false for another folder.
    bool NameIn(const std::string& path, std::string& name) const;

    std::string m_folder;
    bool m_listed;
    // Names of the folder's entries by their lower-case form.
    std::map<std::string, std::set<std::string>> m_names;
};

// The path with each of its components, from the front, replaced by an
// existing entry whose name matches regardless of case: folders for the
// inner components, a file for the last. From the first component that is
// not found on, the rest is kept as given, so that a file still to be
// written lands in the existing folder. Backslashes are turned into '/'.
std::string ResolvePathCase(const std::string& path);

// The system's temporary folder: $TMPDIR when it is set and not empty, else
// /tmp; without a trailing separator unless it is the root.
std::string GetTempFolder();

// True when the path itself names a symbolic link (which is not followed).
bool IsSymbolicLink(const std::string& path);

// One entry of a folder as the system lists it. A symbolic link is never a
// folder here, whatever it points to, so that walking a tree never leaves it.
struct FolderEntry
{
    std::string name;
    bool isFolder;
    uint64_t size;
};

// The entries of a folder, "." and ".." included, in the system's order;
// false when the folder cannot be listed. A symbolic link as the folder
// itself is not listed.
bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries);

// Removes an empty folder; false when it is not removed.
bool RemoveFolder(const std::string& path);

// Creates a new empty file named folder + "/" + prefix + six random
// characters, readable and writable by the user only (mkstemp). An empty
// folder is the system's temporary folder ($TMPDIR, else /tmp). On failure
// false, with errorText saying why.
bool CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path,
                    std::string& errorText);

// The process's current folder, without a trailing separator.
std::string GetCurrentFolder();

// The full path of the running program's executable; empty when it cannot be
// found.
std::string GetExecutablePath();

} // namespace platform
