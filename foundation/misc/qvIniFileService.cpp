#include "foundation/misc/qvIniFileService.h"

#include "foundation/misc/qvFileName.h"
#include "platform/qvFiles.h"
#include "platform/qvPrivateProfile.h"

namespace misc
{

std::string qvIniFileService::MakeAbsolute(const std::string& fileName)
{
    // Decided on the lower-cased split, built from the real name: the file
    // is opened, and file names are case-sensitive.
    const qvFileName name(fileName, true);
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

int qvIniFileService::GetIniInt(const std::string& section, const std::string& key,
                                int defaultValue, const std::string& fileName)
{
    return platform::GetPrivateProfileInt(section, key, defaultValue, MakeAbsolute(fileName));
}

bool qvIniFileService::GetIniBool(const std::string& section, const std::string& key,
                                  bool defaultValue, const std::string& fileName)
{
    return GetIniInt(section, key, defaultValue ? 1 : 0, fileName) != 0;
}

bool qvIniFileService::WriteIniString(const std::string& section, const std::string& key,
                                      const std::string& value, const std::string& fileName)
{
    return platform::WritePrivateProfileString(section, key, value, MakeAbsolute(fileName));
}

} // namespace misc
