#pragma once

#include "platform/qvWindowHandle.h"

#include <string>

namespace platform
{
namespace kit
{

class qvKitFileDialogExtension;

// The GUI's file dialog: open or save, run through the kit's file dialog
// runner.
class qvBcgDialogFile
{
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // The filter is "description|patterns|...||".
    qvBcgDialogFile(bool open, const std::string& defaultExtension, const std::string& fileName,
                    unsigned long flags, const std::string& filter, HWND parent);

    // kOk with the chosen path, or kCancel.
    int DoModal();

    std::string GetPathName() const { return m_path; }
    unsigned long GetFlags() const { return m_flags; }
    HWND GetParentWindow() const { return m_parent; }

protected:
    // Controls of an extension template below the dialog's own; not owned.
    void SetExtension(qvKitFileDialogExtension* extension) { m_extension = extension; }

private:
    qvKitFileDialogExtension* m_extension = nullptr;
    bool m_open;
    std::string m_defaultExtension;
    std::string m_fileName;
    unsigned long m_flags;
    std::string m_filter;
    HWND m_parent;
    std::string m_path;
};

} // namespace kit
} // namespace platform
