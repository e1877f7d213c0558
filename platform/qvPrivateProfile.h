#pragma once

#include <cstddef>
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

} // namespace platform
