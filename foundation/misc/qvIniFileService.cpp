/*
 * Reads and writes ini file settings by passing each request to the platform's private-profile
 * functions. File names are resolved through MakeAbsolute, directly or in the method a call builds
 * on, so a bare name means the current folder for reading and writing alike. GetIniInt and
 * GetIniBool read leniently, whereas GetIniNumber takes the text found by FindIniValue and throws
 * when it is not wholly a number of the requested type.
 */
#include "foundation/misc/qvIniFileService.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvFiles.h"
#include "platform/qvPrivateProfile.h"

#include <cstdint>
#include <limits>

namespace misc
{

std::string qvIniFileService::MakeAbsolute(const std::string& fileName)
{
    // Decided on the lower-cased split, built from the real name: the file
    // is opened, and file names are case-sensitive.
    const qvFileName name(fileName, true);
    // The two differ exactly when the split found a directory, so "cfg/App.ini" is returned as
    // given, while "App.ini" with the current folder "/data" becomes "/data/App.ini".
    if (name.GetFilePath() != name.GetFileName())
        return fileName;
    std::string folder = platform::GetCurrentFolder();
    if (folder.empty())
        return fileName;
    if (folder.back() != '/')
        folder += '/';
    return folder + fileName;
}

std::string qvIniFileService::GetIniString(const std::string& section, const std::string& key,
                                           const std::string& defaultValue,
                                           const std::string& fileName, unsigned bufferSize)
{
    return platform::GetPrivateProfileString(section, key, defaultValue, bufferSize,
                                             MakeAbsolute(fileName));
}

bool qvIniFileService::FindIniValue(const std::string& section, const std::string& key,
                                    const std::string& fileName, std::string& value, size_t& line)
{
    return platform::FindPrivateProfileValue(section, key, MakeAbsolute(fileName), value, line);
}

int qvIniFileService::GetIniInt(const std::string& section, const std::string& key,
                                int defaultValue, const std::string& fileName)
{
    return platform::GetPrivateProfileInt(section, key, defaultValue, MakeAbsolute(fileName));
}

bool qvIniFileService::GetIniBool(const std::string& section, const std::string& key,
                                  bool defaultValue, const std::string& fileName)
{
    // The default travels as 1 or 0, so it also comes back for an empty value. Any nonzero number
    // is true, -1 included.
    return GetIniInt(section, key, defaultValue ? 1 : 0, fileName) != 0;
}

namespace
{

// The code of a text that does not read as a number.
const uint32_t kScanFailed = 2579;

// The one number rule, and for an unsigned value a long within its range.
template <class T> bool ReadSetting(const std::string& text, T& value)
{
    return ReadNumber(text, value);
}

// Has to be declared before GetIniNumber is instantiated for unsigned, which would otherwise use
// the general form without the range check.
template <> bool ReadSetting(const std::string& text, unsigned& value)
{
    long read = 0;
    // Reading into a signed long lets a negative number be seen and refused; the sign test comes
    // before the cast, which would turn -1 into a large positive value. With a 64-bit long and a
    // 32-bit unsigned, 4294967295 passes and 4294967296 is refused.
    if (!ReadNumber(text, read) || read < 0 ||
        static_cast<unsigned long>(read) > std::numeric_limits<unsigned>::max())
        return false;
    value = static_cast<unsigned>(read);
    return true;
}

} // namespace

template <class T>
T qvIniFileService::GetIniNumber(const std::string& section, const std::string& key, T defaultValue,
                                 const std::string& fileName)
{
    std::string text;
    size_t line = 0;
    if (!FindIniValue(section, key, fileName, text, line))
        return defaultValue;
    T value{};
    if (ReadSetting(text, value))
        return value;
    const qvmiscException table(kScanFailed);
    qvmiscException refusal(kScanFailed, &table);
    // The message names the file as the caller gave it, not the path MakeAbsolute resolved.
    refusal.SetErrorMessage(LinePlace(fileName, line) + ": " + NumberRefusal(text, key, text));
    throw refusal;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here; a further type needs its own line.
template int qvIniFileService::GetIniNumber(const std::string&, const std::string&, int,
                                            const std::string&);
template unsigned qvIniFileService::GetIniNumber(const std::string&, const std::string&, unsigned,
                                                 const std::string&);
template long qvIniFileService::GetIniNumber(const std::string&, const std::string&, long,
                                             const std::string&);
template float qvIniFileService::GetIniNumber(const std::string&, const std::string&, float,
                                              const std::string&);
template double qvIniFileService::GetIniNumber(const std::string&, const std::string&, double,
                                               const std::string&);

bool qvIniFileService::WriteIniString(const std::string& section, const std::string& key,
                                      const std::string& value, const std::string& fileName)
{
    // A bare name written here and read back later reaches the same file only while the current
    // folder stays the same.
    return platform::WritePrivateProfileString(section, key, value, MakeAbsolute(fileName));
}

} // namespace misc
