// Pandrel: unpacks the presentation appended to its own file and starts it.
// Without a display the unattended modes run without the dialog, their
// progress and errors on stderr; the modes that ask cannot.
#include "launcher/CPandrelApp.h"

#include "foundation/misc/qvConversions.h"
#include "launcher/CPandrelDlg.h"
#include "launcher/qvPandrelRun.h"
#include "launcher/qvSolidArchiveProgressHandler.h"
#include "platform/qvFiles.h"
#include "platform/qvMessageBox.h"

#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <iostream>
#include <string>

wxIMPLEMENT_APP_NO_MAIN(CPandrelApp);

namespace
{

std::string Utf8(const std::u16string& text)
{
    std::string result;
    misc::Utf16ToUtf8(text, result);
    return result;
}

std::u16string OwnPath()
{
    std::u16string path;
    misc::Utf8ToUtf16(platform::GetExecutablePath(), path);
    return path;
}

bool HasDisplay()
{
    const char* const x11 = std::getenv("DISPLAY");
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The progress as lines on stderr, one for each entry.
class StreamProgress : public pack::qvSolidArchiveProgressHandler
{
public:
    void SetRun(const pack::qvPandrelRun* run) { m_run = run; }
    void SetRange(int, int) override {}
    void SetPosition(int, const std::u16string& name) override
    {
        if (!name.empty() && m_run != nullptr)
            std::cerr << Utf8(m_run->GetParameters().GetEntryLabel() + name) << '\n';
    }

private:
    const pack::qvPandrelRun* m_run = nullptr;
};

int RunWithoutDisplay()
{
    StreamProgress progress;
    pack::qvPandrelRun run(OwnPath(), &progress);
    progress.SetRun(&run);
    if (!run.Load())
        return 1;
    if (!run.IsUnattended())
    {
        std::cerr << "Pandrel: this presentation asks where to extract it, which needs a display"
                  << std::endl;
        return 1;
    }
    run.RunUnattended();
    return run.GetExitStatus();
}

} // namespace

bool CPandrelApp::OnInit()
{
    platform::SetMessageBoxHandler(
        [](const std::string& caption, const std::string& text, uint32_t style)
        {
            long flags = wxOK | wxCENTRE;
            if ((style & platform::MessageBoxIconError) != 0)
                flags |= wxICON_ERROR;
            wxMessageBox(wxString::FromUTF8(text.c_str()), wxString::FromUTF8(caption.c_str()),
                         flags);
            return platform::MessageBoxAnswerOk;
        });
    {
        CPandrelDlg dialog(OwnPath());
        SetTopWindow(&dialog);
        dialog.ShowModal();
        m_exitStatus = dialog.GetExitStatus();
        SetTopWindow(nullptr);
    }
    platform::SetMessageBoxHandler(platform::MessageBoxHandler());
    return false;
}

int main(int argc, char** argv)
{
    if (!HasDisplay())
        return RunWithoutDisplay();
    // A display that does not answer is no display.
    if (!wxEntryStart(argc, argv))
        return RunWithoutDisplay();
    wxTheApp->CallOnInit();
    const int status = wxGetApp().GetExitStatus();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
