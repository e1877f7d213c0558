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
    // The path of a new empty file folder/prefix + six random characters,
    // which no other caller gets; an empty folder is the system's temporary
    // folder. Failure throws misc::qvException (code 0) saying why.
    static std::string CreateTempFileName(const std::string& folder = std::string(),
                                          const std::string& prefix = "qv");
};

// The 16-bit forms the launcher uses. Names reach the file system as UTF-8.

// The folder, lower-cased when the flag is set, with a separator appended
// to a non-empty text that ends in neither '\\' nor '/'.
std::u16string NormalizeFolderName(const std::u16string& folder, bool lowerCase);
// qvFileSystem::DirectoryExists of the path.
bool FolderExists(const std::u16string& path);
// qvFileSystem::CreateUniqueFileName of the folder, extension and prefix.
// The folder keeps its case: Linux names are case-sensitive.
std::u16string GetUniqueFileName(const std::u16string& folder, const std::u16string& extension,
                                 const std::u16string& prefix);

} // namespace misc
