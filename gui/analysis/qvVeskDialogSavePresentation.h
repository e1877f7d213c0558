#pragma once

#include <string>

#include "platform/kit/qvBcgDialogFile.h"
#include "platform/kit/qvKitDialogs.h"

// Where a presentation goes, and how: what the save dialog returns.
struct qvVeskPresentationTarget
{
    std::string path;
    std::string caption;
    bool platformOption = false;
};

// The save dialog of a presentation, with its extension controls: a check
// box for the other platforms' support (only when the core offers it) and
// a caption of the presentation's own.
class qvVeskDialogSavePresentation : public platform::kit::qvBcgDialogFile,
                                     public platform::kit::qvKitFileDialogExtension
{
public:
    static constexpr int kTemplatePlatform = 169;
    static constexpr int kTemplatePlain = 408;
    static constexpr int kIdPlatform = 1133;
    static constexpr int kIdSetCaption = 2062;
    static constexpr int kIdCaption = 2061;
    static constexpr int kPlatformText = 179;
    static constexpr int kCaptionText = 180;
    static constexpr int kFilterText = 17;
    // The file dialog's flags as the frame gives them.
    static constexpr unsigned long kOverwritePrompt = 0x2;
    static constexpr unsigned long kHideReadOnly = 0x4;
    static constexpr unsigned long kNoChangeDir = 0x8;

    qvVeskDialogSavePresentation(bool open, const std::string& defaultExtension,
                                 const std::string& fileName, unsigned long flags,
                                 const std::string& filter, HWND parent, bool platformOption);
    ~qvVeskDialogSavePresentation() override;

    void OnInitDialog() override;
    void OnClicked(int id) override;
    void OnFileOk() override;

    int GetTemplateId() const { return m_templateId; }
    bool GetPlatformOption() const { return m_platformOption; }
    const std::string& GetCaption() const { return m_caption; }

    // The frame's "Create presentation" dialog: "exe" files, the filter of
    // the interface texts, the platform check box when platformOption is
    // set. False when cancelled; throws when a text cannot be had.
    static bool Ask(HWND parent, bool platformOption, qvVeskPresentationTarget& target);

private:
    int m_templateId;
    std::string m_caption;
    bool m_platformOption = false;
};
