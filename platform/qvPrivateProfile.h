#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform
{

// Private-profile ini files with the Windows rules: section and key names
// match case-insensitively, blanks around names and values are trimmed, one
// pair of surrounding quotes is stripped from a value, ';' starts a comment
// line, and the result is cut to bufferSize - 1 characters. A missing file,
// section or key gives the default (cut the same way).
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, size_t bufferSize,
                                    const std::string& fileName);

// The value of the key as GetPrivateProfileString gives it, uncut, and the
// number of its line in the file (from 1), for readers that name the line of
// a value they refuse. False when the file, the section or the key is missing.
bool FindPrivateProfileValue(const std::string& section, const std::string& key,
                             const std::string& fileName, std::string& value, size_t& line);

// The value as an integer, read as Windows reads it: blanks skipped, an
// optional sign, then "0x", "0o" or "0b" for base 16, 8 or 2, else decimal,
// up to the first other character, modulo 2^32. A missing file, section or
// key, and an empty value, give the default.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName);

// Writes key=value into the section, creating the file and the section when
// missing and keeping the rest of the file. True only when the file was written.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

// Collects the writes to one file into a single atomic rewrite. While the
// object lives, every WritePrivateProfileString to that file on this thread
// changes an in-memory copy instead, and GetPrivateProfileString on this
// thread reads the copy; Commit replaces the file once (temporary file and
// rename). Destroyed without Commit, the file is left as it was. A batch of a
// file that already has one on this thread joins it: its Commit hands its
// writes to the outer batch, and without Commit its writes are dropped again.
// File names are compared as absolute paths with links resolved.
struct PrivateProfileBatchState;

class PrivateProfileBatch
{
public:
    explicit PrivateProfileBatch(const std::string& fileName);
    ~PrivateProfileBatch();
    PrivateProfileBatch(const PrivateProfileBatch&) = delete;
    PrivateProfileBatch& operator=(const PrivateProfileBatch&) = delete;

    // Ends the batch. The outer batch writes the file when something was
    // written and returns whether that succeeded (true when nothing was
    // pending); a joined batch returns true. Later writes go on as if the
    // batch had not been there.
    bool Commit();

    // True when this batch joined an outer one.
    bool IsJoined() const { return m_joined; }

private:
    std::shared_ptr<PrivateProfileBatchState> m_state;
    // What the shared copy held when a joined batch began, to drop its writes.
    std::string m_savedContent;
    bool m_savedPresent = false;
    bool m_savedDirty = false;
    bool m_joined = false;
    bool m_open = false;
};

} // namespace platform
