#pragma once

#include <wx/app.h>

// The launcher's application: it shows the one dialog and ends with it.
class CPandrelApp : public wxApp
{
public:
    // Runs the dialog to its end and returns false, so that no main loop
    // follows.
    bool OnInit() override;

    // The dialog's run: 0 when every step succeeded, else 1.
    int GetExitStatus() const { return m_exitStatus; }

private:
    int m_exitStatus = 1;
};

wxDECLARE_APP(CPandrelApp);
