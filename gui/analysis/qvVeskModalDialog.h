#pragma once

#include <functional>

#include <wx/dialog.h>

// The playback dialogs' base: built in code, run modally by DoModal. A
// driver set for tests runs once the dialog is up, in place of the user; the
// dialog then ends with Cancel unless the driver ended it.
class qvVeskModalDialog : public wxDialog
{
public:
    typedef std::function<void(qvVeskModalDialog& dialog)> Driver;

    qvVeskModalDialog(wxWindow* parent, const wxString& title);
    ~qvVeskModalDialog() override;

    // wxID_OK or wxID_CANCEL.
    int DoModal();
    // Returns the driver it replaces; an empty one lets the user answer.
    static Driver SetDriver(Driver driver);

    // What the OK button does: store the controls, then end with OK.
    void PressOk();

protected:
    // Runs before the dialog is shown, once its controls exist.
    virtual void OnInitDialog() {}

private:
    void OnOk(wxCommandEvent& event);
};
