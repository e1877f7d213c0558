#pragma once

#include <string>

namespace platform
{
class FolderFiles;
} // namespace platform

namespace veskan
{

// The path of a file of the machine folder: an existing file whose name
// differs only in case, else the folder text followed by the name. Writing
// there keeps a folder free of names that a case-insensitive lookup confuses.
// The files, when given, are the folder's as listed once; a writer putting
// many files into a folder passes them, the folder being otherwise listed for
// every new name.
std::string MachineFileInFolder(const std::string& folder, const std::string& fileName,
                                platform::FolderFiles* files = nullptr);

// Copies a file into the machine folder under the name, replacing the file
// MachineFileInFolder finds; nothing happens when both are the same file. The
// source must be a full path, as the reader resolves them: a relative one
// throws misc::qvException 0 "Source file has no full path: " path, a missing
// one "Source file not found: " path; a failed copy throws
// qvFileAccessException(destination, 1). Given files learn the copy.
void CopyMachineFile(const std::string& source, const std::string& folder,
                     const std::string& fileName, platform::FolderFiles* files = nullptr);

} // namespace veskan
