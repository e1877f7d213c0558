/*
 * Asks the user where a presentation goes, and returns the path, the caption and the platform
 * choice in one target. Ask builds the dialog and runs it; the constructor declares the extra
 * controls, and the three On handlers set their texts, follow the check box and store the answers.
 * OnFileOk moves the control values into members, and Ask reads those only after OK.
 */
#include "gui/analysis/qvVeskDialogSavePresentation.h"

#include "gui/core/qvVeskGuiResources.h"

namespace
{

const char* const kSavePresentationSection = "qvVeskan";
// A presentation is the launcher program Pandrel with its job packed
// beside it: a Linux program has no extension.
const char* const kExtension = "";
// Goes straight behind the interface text: a text of "Presentation " makes "Presentation
// (Pandrel)|*||", a description, its pattern and the end mark.
const char* const kFilterPatterns = "(Pandrel)|*||";

} // namespace

qvVeskDialogSavePresentation::qvVeskDialogSavePresentation(
    bool open, const std::string& defaultExtension, const std::string& fileName,
    unsigned long flags, const std::string& filter, HWND parent, bool platformOption)
    : qvBcgDialogFile(open, defaultExtension, fileName, flags, filter, parent),
      m_templateId(platformOption ? kTemplatePlatform : kTemplatePlain)
{
    // With the plain template this control does not exist, so the handlers below must expect
    // Find(kIdPlatform) to be null.
    if (m_templateId == kTemplatePlatform)
        AddCheck(kIdPlatform, "Ensure support for all Windows platforms", false);
    AddCheck(kIdSetCaption, "Set caption", false);
    AddEdit(kIdCaption, "", false);
    SetExtension(this);
}

qvVeskDialogSavePresentation::~qvVeskDialogSavePresentation() = default;

void qvVeskDialogSavePresentation::OnInitDialog()
{
    if (Control* platform = Find(kIdPlatform))
    {
        platform->label = GetResourceText(kPlatformText, kSavePresentationSection);
        platform->checked = true;
    }
    // Texts older than this box keep its template's words.
    if (Control* caption = Find(kIdSetCaption))
    {
        // A failed lookup here keeps the label from the constructor; the platform text above has
        // no such fallback, and its exception leaves the function.
        try
        {
            caption->label = GetResourceText(kCaptionText, kSavePresentationSection);
        }
        catch (...)
        {
        }
    }
}

void qvVeskDialogSavePresentation::OnClicked(int id)
{
    if (id == kIdSetCaption)
        Find(kIdCaption)->enabled = Find(kIdSetCaption)->checked;
}

void qvVeskDialogSavePresentation::OnFileOk()
{
    const Control* platform = Find(kIdPlatform);
    m_platformOption = platform != nullptr && platform->checked;
    // Without the tick m_caption stays empty, even if the edit holds text.
    if (Find(kIdSetCaption)->checked)
        m_caption = Find(kIdCaption)->text;
}

bool qvVeskDialogSavePresentation::Ask(HWND parent, bool platformOption,
                                       qvVeskPresentationTarget& target)
{
    const std::string filter =
        GetResourceText(kFilterText, kSavePresentationSection) + kFilterPatterns;
    qvVeskDialogSavePresentation dialog(false, kExtension, "",
                                        kOverwritePrompt | kHideReadOnly | kNoChangeDir, filter,
                                        parent, platformOption);
    // On cancel the target keeps what the caller had in it.
    if (dialog.DoModal() != kOk)
        return false;
    target.path = dialog.GetPathName();
    target.caption = dialog.GetCaption();
    target.platformOption = dialog.GetPlatformOption();
    return true;
}
