/*
 * Finds where a file of the machine folder is to be written and copies files there, reusing a name
 * that differs only in case.
 */
#include "post/machine/qvMachineFiles.h"

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"
#include "post/machine/qvFileAccessException.h"

namespace veskan
{

std::string MachineFileInFolder(const std::string& folder, const std::string& fileName,
                                platform::FolderFiles* files)
{
    // Folder and name are joined as they stand, so the folder must end with its separator.
    const std::string path = platform::ToSystemPath(folder + fileName);
    const std::string existing =
        files != nullptr ? files->FindExistingFile(path) : platform::FindExistingFile(path);
    return existing.empty() ? path : existing;
}

void CopyMachineFile(const std::string& source, const std::string& folder,
                     const std::string& fileName, platform::FolderFiles* files)
{
    const std::string sourcePath = platform::ToSystemPath(source);
    // A relative name would be taken from the process's current folder.
    if (sourcePath.empty() || sourcePath[0] != '/')
        throw misc::qvException(0, "Source file has no full path: " + source, nullptr);
    const std::string found = platform::FindExistingFile(sourcePath);
    if (found.empty())
        throw misc::qvException(0, "Source file not found: " + source, nullptr);
    // With Part.STL in the folder, the name part.stl gives Part.STL here, so one file is replaced
    // instead of two lying side by side.
    const std::string destination = MachineFileInFolder(folder, fileName, files);
    // Writing a machine back into its own folder leaves its files as they are.
    if (platform::IsSameFile(found, destination))
        return;
    if (!platform::CopyFile(found, destination, true))
        throw exceptions::qvFileAccessException(destination, 1);
    // The list was taken earlier; without this a later lookup through it could miss the new file.
    if (files != nullptr)
        files->Add(destination);
}

} // namespace veskan
