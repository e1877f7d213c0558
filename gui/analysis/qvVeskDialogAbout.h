#pragma once

#include <string>

#include "gui/analysis/qvVeskModalDialog.h"

// The About box: the version, the build date and the maker's links.
class qvVeskDialogAbout : public qvVeskModalDialog
{
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIdBuildDate = 2064;
    static constexpr int kIdWebLink = 2065;
    static constexpr int kIdMailLink = 2066;
    static constexpr int kIdVersion = 2271;
    static constexpr int kIdVersionLabel = 2277;
    static constexpr int kIdBuildLabel = 2278;
    static constexpr int kIdWebLabel = 2279;
    static constexpr int kIdMailLabel = 2280;
    static constexpr int kIdNotice = 2281;

    explicit qvVeskDialogAbout(wxWindow* parent);
    ~qvVeskDialogAbout() override;

    // The labels and the caption take the interface texts they find.
    bool TransferDataToWindow() override;

    const std::string& GetBuildDateText() const { return m_buildDate; }
    const std::string& GetVersionText() const { return m_version; }

    // The frame's About command when no host supplies its own box.
    static int Run(wxWindow* parent);

protected:
    void OnInitDialog() override;

private:
    std::string m_buildDate;
    std::string m_version;
};
