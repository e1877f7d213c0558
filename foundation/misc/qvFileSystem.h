#pragma once

#include <string>

namespace misc
{

class qvFileSystem
{
public:
    // True when the path names an entry that is not a directory.
    static bool FileExists(const std::string& path);
    // True when the path names a directory; one trailing separator is ignored.
    static bool DirectoryExists(const std::string& path);
    // directory + prefix + seconds since 1970 [+ counter] + extension: the
    // first such name under which neither a file nor a directory exists.
    static std::string CreateUniqueFileName(const std::string& directory,
                                            const std::string& extension,
                                            const std::string& prefix);
};

} // namespace misc
