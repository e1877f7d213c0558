#pragma once

#include <string>

namespace veskan
{

// The path of a file of the machine folder: an existing file whose name
// differs only in case, else the folder text followed by the name. Writing
// there keeps a folder free of names that a case-insensitive lookup confuses.
std::string MachineFileInFolder(const std::string& folder, const std::string& fileName);

// Copies a file into the machine folder under the name, replacing the file
// MachineFileInFolder finds; nothing happens when both are the same file. The
// source must be a full path, as the reader resolves them: a relative one
// throws misc::qvException 0 "Source file has no full path: " path, a missing
// one "Source file not found: " path; a failed copy throws
// qvFileAccessException(destination, 1).
void CopyMachineFile(const std::string& source, const std::string& folder,
                     const std::string& fileName);

} // namespace veskan
