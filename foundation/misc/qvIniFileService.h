#pragma once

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
    // True when the value was written.
    static bool WriteIniString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

private:
    static std::string MakeAbsolute(const std::string& fileName);
};

} // namespace misc
