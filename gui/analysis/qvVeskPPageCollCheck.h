#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvIVeskAnalysisWindows.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class wxMenu;
class qvVeskDialogCollCheckGroup;

// The two object lists of a collision check side by side, group 0 on the
// left, group 1 on the right.
class qvVeskPPageCollCheck : public wxPanel, public qvVeskGuiControl
{
public:
    static constexpr int kTemplateId = 611;
    // The add menu and its placeholder; the candidates take the commands
    // from kFirstCandidate on, at most kMaxCandidates of them.
    static constexpr int kMenuId = 621;
    static constexpr int kPlaceholder = qvIVeskAnalysisWindows::kCollisionPlaceholder;
    static constexpr int kFirstCandidate = qvIVeskAnalysisWindows::kFirstCollisionCandidate;
    static constexpr int kMaxCandidates = qvIVeskAnalysisWindows::kMaxCollisionCandidates;

    explicit qvVeskPPageCollCheck(wxWindow* parent);
    ~qvVeskPPageCollCheck() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    // Makes the two panes, each half the page wide.
    void CreatePanes();
    qvVeskDialogCollCheckGroup* GetPane(int groupIndex) const;

    // The add menu: the machine's geometries and head adapters that neither
    // list holds, in the machine's order, one item each.
    void FillCandidateMenu(wxMenu* popup);
    // The candidate of the command of the menu just shown goes to the pane
    // of the group; any other command does nothing.
    void AddCandidate(int command, int groupIndex);
    const std::vector<std::string>& GetCandidates() const { return m_candidates; }

private:
    void OnSize(wxSizeEvent& event);
    void PlacePanes(int width, int height);

    qvVeskDialogCollCheckGroup* m_panes[2] = {nullptr, nullptr};
    std::vector<std::string> m_candidates;
};
