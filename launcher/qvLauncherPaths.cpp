/*
 * Finds the temporary folder, builds unused file names in it and deletes folder trees.
 * DeleteFolderRecursive lists the whole tree with qvFileFinder before it removes anything, then
 * takes the files, the folders from the deepest up and the root last, so that each folder has been
 * emptied when its turn comes.
 */
#include "launcher/qvLauncherPaths.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "launcher/qvFileFinder.h"
#include "platform/qvFiles.h"

namespace misc
{

std::u16string GetTempFolder(bool)
{
    std::u16string folder;
    if (!Utf8ToUtf16(platform::GetTempFolder(), folder) || folder.empty())
        throw qvException(0, "Cannot get temp folder", nullptr);
    return NormalizeFolderName(folder, false);
}

std::u16string GetUniqueTempFileName(const std::u16string& extension)
{
    return GetUniqueFileName(GetTempFolder(false), extension, std::u16string());
}

} // namespace misc

namespace
{

bool ToSystemName(const std::u16string& path, std::string& name)
{
    return misc::Utf16ToUtf8(path, name);
}

} // namespace

bool DeleteFolderRecursive(const std::u16string& folder)
{
    std::string root;
    if (!misc::FolderExists(folder) || !ToSystemName(folder, root))
        return false;
    // This must precede the link test: with a trailing slash the system looks at the link's target
    // instead of the link. A lone "/" stays.
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    // A link to a folder is not the folder: what it points at is not ours.
    if (platform::IsSymbolicLink(root))
        return false;

    misc::qvFileFinder finder(folder);
    // The result is not tested, as it only says whether a file was found; a tree of empty folders
    // still has to go.
    finder.Find(true, misc::qvFileFinder::kOrderByPath);
    std::string name;
    for (const std::u16string& file : finder.GetFiles())
    {
        if (!ToSystemName(file, name) || !platform::RemoveFile(name))
            return false;
    }
    // Reverse order of the sorted list: every folder after those inside it.
    const misc::qvFileFinder::NameList& folders = finder.GetFolders();
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    {
        if (!ToSystemName(*it, name) || !platform::RemoveFolder(name))
            return false;
    }
    return platform::RemoveFolder(root);
}
