/*
 * Builds a modal box showing a notice, a version, a build date and two links. The constructor
 * composes the version and date strings and creates the child windows, leaving the notice and both
 * values blank. OnInitDialog then sets the notice and calls TransferDataToWindow, which fills in
 * the values and replaces English labels with the interface texts it finds. Both steps look the
 * children up by id, so the constructor must have created each one first.
 */
#include "gui/analysis/qvVeskDialogAbout.h"

#include "gui/core/qvVeskGuiResources.h"
#include "platform/kit/qvKitText.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <cstdio>

namespace
{

const char* const kSection = "veskAboutDlg";
const int kProductYear = 2024;
const int kProductMonth = 6;
const char* const kRevision = "r1";
const char* const kNotice = "Quorvin machine simulation. All rights reserved.";
const char* const kWebPage = "https://www.quorvin.example";
const char* const kMailAddress = "support@quorvin.example";

// The labels the interface texts may replace, and the caption.
const struct
{
    // The id of a child window, except that kTemplateId stands for the dialog itself and so for
    // its caption.
    int control;
    int text;
} kTexts[] = {{qvVeskDialogAbout::kIdVersionLabel, 1},
              {qvVeskDialogAbout::kIdBuildLabel, 2},
              {qvVeskDialogAbout::kIdWebLabel, 3},
              {qvVeskDialogAbout::kIdMailLabel, 4},
              {qvVeskDialogAbout::kTemplateId, 5}};

std::string Joined(const char* format, const char* first, const char* second)
{
    // Longer results are cut to 127 characters plus the terminator; a compile date and time need
    // only 20.
    char text[128];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

} // namespace

qvVeskDialogAbout::qvVeskDialogAbout(wxWindow* parent) : qvVeskModalDialog(parent, "About...")
{
    // The preprocessor fixes both parts when this source is compiled, so rebuilding only other
    // sources leaves the shown date as it was.
    m_buildDate = Joined("%s %s", __DATE__, __TIME__);
    // With the constants above this gives "2024.6 - r1 - x86"; the month has no leading zero.
    m_version = std::to_string(kProductYear) + "." + std::to_string(kProductMonth) + " - " +
                kRevision + " - x86";
    SetClientSize(wxSize(380, 170));
    const int left = 10;
    const int right = 170;
    new wxStaticText(this, kIdNotice, "", wxPoint(left, 10));
    new wxStaticText(this, kIdVersionLabel, "Veskan Release Version:", wxPoint(left, 40));
    new wxStaticText(this, kIdVersion, "", wxPoint(right, 40));
    new wxStaticText(this, kIdBuildLabel, "Build on:", wxPoint(left, 62));
    new wxStaticText(this, kIdBuildDate, "", wxPoint(right, 62));
    new wxStaticText(this, kIdWebLabel, "Visit us on:", wxPoint(left, 84));
    new wxHyperlinkCtrl(this, kIdWebLink, kWebPage, kWebPage, wxPoint(right, 84));
    new wxStaticText(this, kIdMailLabel, "Email:", wxPoint(left, 106));
    new wxHyperlinkCtrl(this, kIdMailLink, kMailAddress, std::string("mailto:") + kMailAddress,
                        wxPoint(right, 106));
    new wxButton(this, wxID_OK, "OK", wxPoint(150, 134));
}

qvVeskDialogAbout::~qvVeskDialogAbout() = default;

void qvVeskDialogAbout::OnInitDialog()
{
    FindWindow(kIdNotice)->SetLabel(kNotice);
    TransferDataToWindow();
}

bool qvVeskDialogAbout::TransferDataToWindow()
{
    FindWindow(kIdBuildDate)->SetLabel(platform::kit::FromAnsi(m_buildDate));
    FindWindow(kIdVersion)->SetLabel(platform::kit::FromAnsi(m_version));
    for (const auto& entry : kTexts)
    {
        const std::string text = GetResourceTextOrLabel(entry.text, kSection);
        // The English wording set in the constructor stays when the lookup yields nothing.
        if (text.empty())
            continue;
        if (entry.control == kTemplateId)
            SetTitle(platform::kit::FromAnsi(text));
        else
            FindWindow(entry.control)->SetLabel(platform::kit::FromAnsi(text));
    }
    return true;
}

int qvVeskDialogAbout::Run(wxWindow* parent)
{
    qvVeskDialogAbout dialog(parent);
    return dialog.DoModal();
}
