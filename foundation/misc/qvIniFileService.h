#pragma once

#include <cstddef>
#include <string>

namespace misc
{

// Ini files read and written with the private-profile rules. A bare file name
// is taken from the current folder.
class qvIniFileService
{
public:
    // The value cut to bufferSize - 1 characters; the default (cut the same
    // way) when the file, the section or the key is missing.
    static std::string GetIniString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName,
                                    unsigned bufferSize);
    // The whole value and the number of its line (from 1), for a reader that
    // names the place of a value it refuses; false when the file, the
    // section or the key is missing.
    static bool FindIniValue(const std::string& section, const std::string& key,
                             const std::string& fileName, std::string& value, size_t& line);
    // The value as an integer, read as Windows reads it (an optional sign,
    // decimal or "0x" hexadecimal, up to the first other character); the
    // default when the file, the section or the key is missing or the value
    // is empty.
    static int GetIniInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName);
    // True for a nonzero integer value (GetIniInt), false for zero and for a
    // text that does not start with a number.
    static bool GetIniBool(const std::string& section, const std::string& key, bool defaultValue,
                           const std::string& fileName);
    // A number setting: the default when the file, the section or the key is
    // missing; any value that is not wholly one decimal number of the type
    // (ReadNumber's rule; an empty value, nan, inf and a value out of range
    // included) throws qvmiscException 2579 "<file name>, line <n>: <key> is
    // not a number: <value>" ("is not a finite number" for nan and inf). For
    // int, unsigned, long, float and double.
    template <class T>
    static T GetIniNumber(const std::string& section, const std::string& key, T defaultValue,
                          const std::string& fileName);
    // True when the value was written.
    static bool WriteIniString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

private:
    static std::string MakeAbsolute(const std::string& fileName);
};

} // namespace misc
