#pragma once

#include <cstdint>
#include <string>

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

// Creates one folder whose parent exists; false when it cannot be created,
// also when something of that name exists already.
bool CreateFolder(const std::string& path);

// Copies a file's bytes. An existing target is replaced only when overwrite
// is set; false on any failure.
bool CopyFile(const std::string& source, const std::string& target, bool overwrite);

// The path under which an existing file (or folder) of this name is found:
// the path itself when it names one, otherwise the first entry (in byte
// order) of the same folder whose name matches the last component regardless
// of case (Windows-1252 case rules). Empty when there is none. The folder part
// is taken as it is given; a folder's trailing separators are dropped.
std::string FindExistingFile(const std::string& path);
std::string FindExistingFolder(const std::string& path);

// The path with each of its components, from the front, replaced by an
// existing entry whose name matches regardless of case: folders for the
// inner components, a file for the last. From the first component that is
// not found on, the rest is kept as given, so that a file still to be
// written lands in the existing folder. Backslashes are turned into '/'.
std::string ResolvePathCase(const std::string& path);

// The process's current folder, without a trailing separator.
std::string GetCurrentFolder();

// The full path of the running program's executable; empty when it cannot be
// found.
std::string GetExecutablePath();

} // namespace platform
