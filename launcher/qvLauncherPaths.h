#pragma once

#include <string>

namespace misc
{

// The system's temporary folder ($TMPDIR, else /tmp) ending in '/'. Linux
// names are case-sensitive, so the lower-case flag changes nothing here.
// "Cannot get temp folder" (misc::qvException) when there is none.
std::u16string GetTempFolder(bool lowerCase);

// A name in the temporary folder not taken by a file or a folder: the folder,
// the seconds since 1970 in decimal, a counter when needed, the extension.
std::u16string GetUniqueTempFileName(const std::u16string& extension);

} // namespace misc

// Deletes the folder and everything in it; true when all of it went. It stops
// at the first entry it cannot delete. A symbolic link inside is deleted as
// a link, never followed; a path that is itself a link is not deleted.
bool DeleteFolderRecursive(const std::u16string& folder);
