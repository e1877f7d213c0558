#pragma once

#include <cstdint>
#include <string>

// File-system helpers of the post-processor. Paths may separate folders with
// '\' or '/'. Failures are answered by the result, never thrown.
namespace misc
{

// The size of the file in bytes; 0 when it cannot be queried.
uint64_t GetFileSize(const std::string& path);

// True when the file was deleted.
bool DeleteFile(const std::string& path);

// True when an existing file can be opened for appending; nothing is written.
bool IsFileWritable(const std::string& path);

// Creates the folder and every missing folder above it; true when all exist
// afterwards. In lower-case mode the path is lower-cased: folders it creates
// get lower-case names, and existing folders are found whatever their case.
// Folders created before a failing step stay.
bool CreateDirectoryPath(const std::string& path, bool lowerCase);

} // namespace misc
