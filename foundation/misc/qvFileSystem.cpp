/*
 * Answers whether files and directories exist and makes names for new ones, on top of the platform
 * layer. The main work is done on 8-bit paths; FolderExists and GetUniqueFileName convert their
 * UTF-16 text to UTF-8 and call the qvFileSystem methods. CreateUniqueFileName only probes for a
 * free name and creates nothing, while CreateTempFileName has the platform create the file and
 * throws when that fails.
 */
#include "foundation/misc/qvFileSystem.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"

#include <cstdint>
#include <ctime>

namespace misc
{
namespace
{

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsTaken(const std::string& path)
{
    return platform::IsExistingFile(path) || platform::IsExistingDirectory(path);
}

} // namespace

bool qvFileSystem::FileExists(const std::string& path)
{
    return platform::IsExistingFile(path);
}

bool qvFileSystem::DirectoryExists(const std::string& path)
{
    if (path.empty())
        return false;
    // Only one separator is taken off: "logs/" is looked up as "logs", but "logs//" as "logs/".
    std::string lookup = path;
    // The root "/" stays as it is.
    if (lookup.size() > 1 && IsSeparator(lookup.back()))
        lookup.pop_back();
    return platform::IsExistingDirectory(lookup);
}

std::string qvFileSystem::CreateUniqueFileName(const std::string& directory,
                                               const std::string& extension,
                                               const std::string& prefix)
{
    // The directory keeps its case: the name is opened, not only compared.
    std::string base = directory;
    if (!base.empty() && !IsSeparator(base.back()))
        base += '/';
    std::string suffix;
    // The extension may come with or without its dot: "txt" and ".txt" both give ".txt", and an
    // empty one adds no dot.
    if (!extension.empty())
        suffix = extension[0] == '.' ? extension : "." + extension;
    base += prefix + from_value(static_cast<int64_t>(std::time(nullptr)));

    std::string candidate = base + suffix;
    // The counter follows the seconds directly. With prefix "log" at second 1000 and extension
    // "txt", the names tried are log1000.txt, log10000.txt, log10001.txt and so on.
    for (uint64_t counter = 0; IsTaken(candidate); ++counter)
        candidate = base + from_value(counter) + suffix;
    return candidate;
}

std::string qvFileSystem::CreateTempFileName(const std::string& folder, const std::string& prefix)
{
    std::string path;
    std::string reason;
    if (!platform::CreateTempFile(folder, prefix, path, reason))
    {
        const std::string where = folder.empty() ? "the temporary folder" : "\"" + folder + "\"";
        throw qvException(0, "A temporary file could not be created in " + where + ": " + reason,
                          nullptr);
    }
    return path;
}

std::u16string NormalizeFolderName(const std::u16string& folder, bool lowerCase)
{
    std::u16string result = ToLowerIf(folder, lowerCase);
    // An empty folder has to stay empty, since a lone separator would name the root.
    if (!result.empty() && result.back() != u'\\' && result.back() != u'/')
        result += u'/';
    return result;
}

bool FolderExists(const std::u16string& path)
{
    std::string name;
    // A text that is not UTF-16 names nothing on a UTF-8 file system.
    return Utf16ToUtf8(path, name) && qvFileSystem::DirectoryExists(name);
}

std::u16string GetUniqueFileName(const std::u16string& folder, const std::u16string& extension,
                                 const std::u16string& prefix)
{
    std::u16string result;
    Utf8ToUtf16(qvFileSystem::CreateUniqueFileName(Utf16ToUtf8(folder), Utf16ToUtf8(extension),
                                                   Utf16ToUtf8(prefix)),
                result);
    return result;
}

} // namespace misc
