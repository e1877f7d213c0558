#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Layout files: one settings key with its values and sub-keys, serialised
// little-endian without header. A key is a u32 value count, the values (name,
// u32 type, u32 size, the data bytes), a u32 sub-key count and the sub-keys
// (name, then the key). A name is a length prefix and single-byte characters:
// one byte below 255; else 0xFF and a u16 below 0xFFFE; else 0xFF, 0xFFFF and
// a u32. Key paths are relative to the user's settings, levels separated by
// '\' or '/'. Errors are misc::qvException with code 0.
namespace qvVeskGuiLayout
{

// Largest layout file LoadLayoutFile reads.
const uint64_t kMaxLayoutFileSize = 64ull * 1024 * 1024;
// Deepest nesting of keys an import accepts, the registry's own limit.
const size_t kMaxLayoutKeyDepth = 512;

// Appends a name in the layout file's string encoding.
void AppendLayoutString(std::vector<uint8_t>& bytes, const std::string& text);

// The encoding of the key at keyPath, values and sub-keys in the store's
// order; empty when the key does not exist. A key whose contents cannot be
// listed is written as an empty key.
std::vector<uint8_t> WriteLayoutKey(const std::string& keyPath);

// Merges an encoded key into the key at targetPath (created when missing):
// values and keys the bytes do not mention stay. The bytes are checked in
// full before the first change; a failing write is undone, so on any error
// the target is as it was.
void ReadLayoutKey(const std::vector<uint8_t>& bytes, const std::string& targetPath);

// Writes the key at keyPath into the file through a temporary file and a
// rename, so that a failure leaves an existing file as it was.
void SaveLayoutFile(const std::string& keyPath, const std::string& path);

// Reads the file (at most kMaxLayoutFileSize bytes) and merges it into the
// key at targetKeyPath as ReadLayoutKey does.
void LoadLayoutFile(const std::string& path, const std::string& targetKeyPath);

} // namespace qvVeskGuiLayout
