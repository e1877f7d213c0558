/*
 * Lays out two object lists side by side and offers the machine's unlisted objects for them in a
 * menu. FillCandidateMenu records the offered names in m_candidates, and AddCandidate turns a
 * chosen command back into a name through that list, so the menu must be filled before each
 * choice. The panes exist only after CreatePanes; the other methods accept that they are missing.
 */
#include "gui/analysis/qvVeskPPageCollCheck.h"

#include "gui/analysis/qvVeskDialogCollCheckGroup.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"

#include <wx/menu.h>

#include <algorithm>

qvVeskPPageCollCheck::qvVeskPPageCollCheck(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
    Bind(wxEVT_SIZE, &qvVeskPPageCollCheck::OnSize, this);
}

qvVeskPPageCollCheck::~qvVeskPPageCollCheck() = default;

void qvVeskPPageCollCheck::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    for (qvVeskDialogCollCheckGroup* pane : m_panes)
        if (pane != nullptr)
            pane->SetGuiController(controller);
}

void qvVeskPPageCollCheck::CreatePanes()
{
    // A second call keeps the existing panes and only places and shows them again.
    for (int group = 0; group < 2; ++group)
        if (m_panes[group] == nullptr)
        {
            m_panes[group] = new qvVeskDialogCollCheckGroup(group, this);
            m_panes[group]->SetGuiController(GetGuiController());
        }
    const wxSize client = GetClientSize();
    PlacePanes(client.x, client.y);
    for (qvVeskDialogCollCheckGroup* pane : m_panes)
        pane->Show();
}

qvVeskDialogCollCheckGroup* qvVeskPPageCollCheck::GetPane(int groupIndex) const
{
    return groupIndex == 0 || groupIndex == 1 ? m_panes[groupIndex] : nullptr;
}

void qvVeskPPageCollCheck::PlacePanes(int width, int height)
{
    if (m_panes[0] == nullptr || m_panes[1] == nullptr)
        return;
    // An odd width leaves the last column to the page.
    m_panes[0]->SetSize(0, 0, width / 2, height);
    // With a width of 101 the panes start at 0 and 50, each 50 wide, and column 100 stays free.
    m_panes[1]->SetSize(width / 2, 0, width / 2, height);
}

void qvVeskPPageCollCheck::OnSize(wxSizeEvent& event)
{
    event.Skip();
    PlacePanes(event.GetSize().x, event.GetSize().y);
}

void qvVeskPPageCollCheck::FillCandidateMenu(wxMenu* popup)
{
    if (popup == nullptr)
        return;
    while (popup->GetMenuItemCount() > 0)
        popup->Destroy(popup->FindItemByPosition(0));
    // Cleared before the early return, so that without a machine a command from an earlier menu
    // finds no name.
    m_candidates.clear();
    const qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    if (core == nullptr || core->GetMDef() == nullptr)
        return;
    const qvVeskanMDef& mdef = *core->GetMDef();
    m_candidates = mdef.GetGeometries();
    const std::vector<std::string> adapters = mdef.GetHeadAdapters();
    m_candidates.insert(m_candidates.end(), adapters.begin(), adapters.end());
    // A name listed in either pane is dropped, whichever group the menu is opened for.
    for (const qvVeskDialogCollCheckGroup* pane : m_panes)
        if (pane != nullptr)
            for (const std::string& listed : pane->GetListedNames())
                m_candidates.erase(std::remove(m_candidates.begin(), m_candidates.end(), listed),
                                   m_candidates.end());
    // The menu's commands end where the next command range begins.
    if (m_candidates.size() > static_cast<size_t>(kMaxCandidates))
        m_candidates.resize(kMaxCandidates);
    // Item i carries command kFirstCandidate + i, the sum that AddCandidate undoes.
    for (size_t i = 0; i < m_candidates.size(); ++i)
        popup->Append(GetItemIdOfCommand(kFirstCandidate + static_cast<int>(i)),
                      platform::kit::FromAnsi(m_candidates[i]));
}

void qvVeskPPageCollCheck::AddCandidate(int command, int groupIndex)
{
    const int index = command - kFirstCandidate;
    if (index < 0 || index >= static_cast<int>(m_candidates.size()))
        return;
    // A copy, because the list it comes from is emptied next.
    const std::string name = m_candidates[static_cast<size_t>(index)];
    // The commands name the menu just shown, and only it.
    m_candidates.clear();
    // An index other than 1 means the left pane.
    qvVeskDialogCollCheckGroup* pane = m_panes[groupIndex == 1 ? 1 : 0];
    if (pane != nullptr)
        pane->AddName(name);
}
