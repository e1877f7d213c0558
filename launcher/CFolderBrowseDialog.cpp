#include "launcher/CFolderBrowseDialog.h"

#include <wx/dirdlg.h>

CFolderBrowseDialog::CFolderBrowseDialog(wxWindow* owner, const wxString& prompt,
                                         const wxString& folder, const wxString& caption,
                                         const wxString& cancelText, const wxString& okText)
    : m_owner(owner), m_prompt(prompt), m_folder(folder), m_caption(caption),
      m_cancelText(cancelText), m_okText(okText)
{
}

bool CFolderBrowseDialog::Browse()
{
    // The native chooser shows its message as its title and keeps its own
    // button texts; the prompt says more than the caption.
    wxDirDialog dialog(m_owner, m_prompt.empty() ? m_caption : m_prompt, m_folder,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    m_folder = dialog.GetPath();
    return true;
}
