/*
 * Keeps the settings of one open or save dialog and runs it through RunFileDialog, holding the
 * chosen path for later reads.
 */
#include "platform/kit/qvBcgDialogFile.h"

#include "platform/kit/qvKitDialogs.h"

namespace platform
{
namespace kit
{

qvBcgDialogFile::qvBcgDialogFile(bool open, const std::string& defaultExtension,
                                 const std::string& fileName, unsigned long flags,
                                 const std::string& filter, HWND parent)
    : m_open(open), m_defaultExtension(defaultExtension), m_fileName(fileName), m_flags(flags),
      m_filter(filter), m_parent(parent), m_path(fileName)
{
}

int qvBcgDialogFile::DoModal()
{
    // A copy, so that a cancelled run leaves the earlier path, at first the given file name, in
    // place.
    std::string path = m_path;
    const int result =
        RunFileDialog(m_open, m_defaultExtension, m_fileName, m_filter, path, m_extension);
    if (result == kKitFileOk)
    {
        m_path = path;
        return kOk;
    }
    return kCancel;
}

} // namespace kit
} // namespace platform
