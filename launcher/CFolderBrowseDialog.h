#pragma once

#include <wx/string.h>

class wxWindow;

// The folder browser of the launcher's dialog.
class CFolderBrowseDialog
{
public:
    // The owner may be null.
    CFolderBrowseDialog(wxWindow* owner, const wxString& prompt, const wxString& folder,
                        const wxString& caption, const wxString& cancelText,
                        const wxString& okText);

    // True, with GetFolder naming it, when the user picked a folder.
    bool Browse();
    const wxString& GetFolder() const { return m_folder; }

private:
    wxWindow* m_owner;
    wxString m_prompt;
    wxString m_folder;
    wxString m_caption;
    wxString m_cancelText;
    wxString m_okText;
};
