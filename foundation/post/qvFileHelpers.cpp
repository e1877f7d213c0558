#include "foundation/post/qvFileHelpers.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvFileSystem.h"
#include "platform/qvFiles.h"

namespace misc
{

uint64_t GetFileSize(const std::string& path)
{
    uint64_t size = 0;
    if (!platform::GetFileSize(platform::ToSystemPath(path), size))
        return 0;
    return size;
}

bool DeleteFile(const std::string& path)
{
    return platform::RemoveFile(platform::ToSystemPath(path));
}

bool IsFileWritable(const std::string& path)
{
    try
    {
        const std::string systemPath = platform::ToSystemPath(path);
        if (!qvFileSystem::FileExists(systemPath))
            return false;
        // Binary append writes no header and leaves the file as it is.
        qvOFStream stream(systemPath.c_str(), std::ios::out | std::ios::app | std::ios::binary,
                          qvOFStream::ENCODING_ASCII);
        return stream.good();
    }
    catch (...)
    {
        return false;
    }
}

bool CreateDirectoryPath(const std::string& path, bool lowerCase)
{
    std::string folders = platform::ToSystemPath(path);
    if (lowerCase)
        ToLower(folders);
    if (folders.empty() || folders.back() != '/')
        folders += '/';
    if (qvFileSystem::DirectoryExists(folders))
        return true;
    if (platform::IsExistingFile(folders.substr(0, folders.size() - 1)))
        return false;

    // From the front: the root of an absolute path exists; a relative path
    // starts in the current folder.
    std::string built = folders[0] == '/' ? "/" : "";
    size_t start = built.size();
    while (start < folders.size())
    {
        const size_t end = folders.find('/', start);
        const std::string part = folders.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        built += part;
        if (lowerCase)
        {
            // The names compared are lower-cased, the names on disk may not
            // be: an existing entry of any case is used, not duplicated.
            const std::string existing = platform::FindExistingFolder(built);
            if (!existing.empty())
                built = existing;
            else if (!platform::FindExistingFile(built).empty())
                return false;
        }
        if (!platform::IsExistingDirectory(built) && !platform::CreateFolder(built))
            return false;
        built += '/';
    }
    return true;
}

} // namespace misc
