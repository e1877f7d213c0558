#pragma once

#include "launcher/qvPandrelRun.h"
#include "launcher/qvSolidArchiveProgressHandler.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>

class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

// The launcher's one dialog: in the modes that ask, the folder and OK; in
// the unattended ones only the progress, while a timer runs the steps.
class CPandrelDlg : public wxDialog, public pack::qvSolidArchiveProgressHandler
{
public:
    // The archive is the launcher's own file; its parameters are loaded here.
    explicit CPandrelDlg(const std::u16string& archivePath);
    ~CPandrelDlg() override;

    void SetRange(int low, int high) override;
    void SetPosition(int position, const std::u16string& name) override;

    // 0 when every step of the run succeeded, else 1.
    int GetExitStatus() const { return m_run.GetExitStatus(); }

private:
    enum
    {
        ID_FOLDER = 1000,
        ID_BROWSE = 1001,
        ID_FOLDER_LABEL = 1002,
        ID_ENTRY_LABEL = 1004,
        ID_PROGRESS = 1005,
        ID_OVERALL_LABEL = 1006,
        ID_WAIT_TIMER = 2000
    };

    void CreateControls();
    void EnableControls(bool enable);
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnWaitTimer(wxTimerEvent& event);
    void End();

    pack::qvPandrelRun m_run;
    wxButton* m_ok;
    wxButton* m_cancel;
    wxButton* m_browse;
    wxTextCtrl* m_folder;
    wxStaticText* m_folderLabel;
    wxStaticText* m_entryLabel;
    wxStaticText* m_overallLabel;
    wxGauge* m_progress;
    int m_low;
    wxTimer m_timer;
    wxTimer m_waitTimer;
    // set while the unattended steps run: the window does not close then
    bool m_running;
};
