#include "launcher/CPandrelDlg.h"

#include "foundation/misc/qvConversions.h"
#include "launcher/CFolderBrowseDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{

const char kTemplateTitle[] = "Self extracting executable...";
const int kTimerMilliseconds = 100;

wxString ToWx(const std::u16string& text)
{
    std::string utf8;
    misc::Utf16ToUtf8(text, utf8);
    return wxString::FromUTF8(utf8.c_str());
}

std::u16string FromWx(const wxString& text)
{
    std::u16string result;
    misc::Utf8ToUtf16(std::string(text.utf8_str()), result);
    return result;
}

} // namespace

CPandrelDlg::CPandrelDlg(const std::u16string& archivePath)
    : wxDialog(nullptr, wxID_ANY, kTemplateTitle, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU),
      m_run(archivePath, this), m_ok(nullptr), m_cancel(nullptr), m_browse(nullptr),
      m_folder(nullptr), m_folderLabel(nullptr), m_entryLabel(nullptr), m_overallLabel(nullptr),
      m_progress(nullptr), m_low(0), m_timer(this), m_waitTimer(this, ID_WAIT_TIMER),
      m_running(false)
{
    CreateControls();
    m_run.Load();
    const pack::qvSolidArchiveParameters& parameters = m_run.GetParameters();
    m_folder->SetValue(ToWx(parameters.GetFolder()));
    SetTitle(ToWx(parameters.GetTitle()));
    m_folderLabel->SetLabel(ToWx(parameters.GetFolderLabel()));
    m_overallLabel->SetLabel(ToWx(parameters.GetOverallLabel()));
    m_entryLabel->SetLabel(ToWx(parameters.GetEntryLabel()));
    m_ok->SetLabel(ToWx(parameters.GetOkText()));
    m_cancel->SetLabel(ToWx(parameters.GetCancelText()));
    m_progress->SetRange(100);
    m_progress->SetValue(0);

    Bind(wxEVT_BUTTON, &CPandrelDlg::OnBrowse, this, ID_BROWSE);
    Bind(wxEVT_BUTTON, &CPandrelDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CPandrelDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CPandrelDlg::OnClose, this);
    Bind(wxEVT_TIMER, &CPandrelDlg::OnWaitTimer, this, ID_WAIT_TIMER);

    if (m_run.IsUnattended())
    {
        EnableControls(false);
        m_running = true;
        const int mode = parameters.GetMode();
        m_timer.SetOwner(this, mode);
        Bind(wxEVT_TIMER, &CPandrelDlg::OnTimer, this, mode);
        m_timer.Start(kTimerMilliseconds, wxTIMER_ONE_SHOT);
    }
}

CPandrelDlg::~CPandrelDlg()
{
    m_timer.Stop();
    m_waitTimer.Stop();
}

void CPandrelDlg::CreateControls()
{
    // Dialog 100's places, in dialog units.
    const auto place = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    const auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    SetClientSize(size(282, 121));
    m_ok = new wxButton(this, wxID_OK, "OK", place(166, 100), size(50, 14));
    m_ok->SetDefault();
    m_cancel = new wxButton(this, wxID_CANCEL, "Abbrechen", place(225, 100), size(50, 14));
    m_folderLabel =
        new wxStaticText(this, ID_FOLDER_LABEL, "Extract to:", place(7, 15), size(56, 8));
    m_folder = new wxTextCtrl(this, ID_FOLDER, wxEmptyString, place(68, 12), size(179, 14));
    m_browse = new wxButton(this, ID_BROWSE, "...", place(253, 12), size(22, 14));
    m_entryLabel = new wxStaticText(this, ID_ENTRY_LABEL, "Extracting ...", place(7, 33),
                                    size(268, 23), wxST_NO_AUTORESIZE);
    m_overallLabel = new wxStaticText(this, ID_OVERALL_LABEL, "Overall...", place(7, 61),
                                      size(268, 8), wxST_NO_AUTORESIZE);
    m_progress = new wxGauge(this, ID_PROGRESS, 100, place(18, 75), size(242, 14));
    Centre();
}

void CPandrelDlg::EnableControls(bool enable)
{
    m_ok->Enable(enable);
    m_cancel->Enable(enable);
    m_folder->Enable(enable);
    m_browse->Enable(enable);
}

void CPandrelDlg::SetRange(int low, int high)
{
    m_low = low;
    m_progress->SetRange(high > low ? high - low : 1);
}

void CPandrelDlg::SetPosition(int position, const std::u16string& name)
{
    m_progress->SetValue(std::min(std::max(position - m_low, 0), m_progress->GetRange()));
    m_entryLabel->SetLabel(ToWx(m_run.GetParameters().GetEntryLabel() + name));
    // Extraction does not dispatch events: the labels are drawn now.
    Update();
}

void CPandrelDlg::OnBrowse(wxCommandEvent&)
{
    const pack::qvSolidArchiveParameters& parameters = m_run.GetParameters();
    wxString folder = m_folder->GetValue();
    if (folder.length() >= 3 && (folder.EndsWith("\\") || folder.EndsWith("/")))
        folder.RemoveLast();
    CFolderBrowseDialog browser(this, ToWx(parameters.GetFolderLabel()), folder,
                                ToWx(parameters.GetTitle()), ToWx(parameters.GetCancelText()),
                                ToWx(parameters.GetOkText()));
    if (browser.Browse())
        m_folder->SetValue(browser.GetFolder());
}

void CPandrelDlg::OnOK(wxCommandEvent&)
{
    if (m_run.IsUnattended())
        return;
    EnableControls(false);
    {
        wxBusyCursor wait;
        m_run.Extract(FromWx(m_folder->GetValue()));
    }
    // The dialog closes whether or not the extraction succeeded; the exit
    // status tells which.
    EndModal(wxID_OK);
}

void CPandrelDlg::OnCancel(wxCommandEvent&)
{
    if (m_running)
        return;
    m_run.SetFailed();
    EndModal(wxID_CANCEL);
}

void CPandrelDlg::OnClose(wxCloseEvent& event)
{
    // The unattended run ends by itself, after the folder is gone.
    if (m_running && event.CanVeto())
    {
        event.Veto();
        return;
    }
    if (!m_running)
        m_run.SetFailed();
    EndModal(wxID_CANCEL);
}

void CPandrelDlg::OnTimer(wxTimerEvent&)
{
    m_timer.Stop();
    if (m_run.ChooseFolder())
    {
        m_folder->SetValue(ToWx(m_run.GetFolder()));
        Update();
        wxBusyCursor wait;
        if (m_run.ExtractIntoFolder() && m_run.StartPresentation() && m_run.IsPresentationRunning())
        {
            // The event loop goes on while the program runs: the window
            // repaints and the wait timer polls the program.
            m_waitTimer.Start(pack::qvPandrelRun::kWaitMilliseconds);
            return;
        }
    }
    End();
}

void CPandrelDlg::OnWaitTimer(wxTimerEvent&)
{
    if (m_run.IsPresentationRunning())
        return;
    m_waitTimer.Stop();
    End();
}

void CPandrelDlg::End()
{
    m_run.Finish();
    m_running = false;
    EndModal(wxID_OK);
}
