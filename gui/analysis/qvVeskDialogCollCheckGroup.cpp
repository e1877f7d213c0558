/*
 * Shows a list of names in a panel and edits it in step with the vector behind it. SetNames binds
 * the vector; AddName and RemoveSelected change the list box and the vector together and then let
 * the machine property view commit the node. The toolbar's two commands arrive as menu events at
 * the panel, and their enabling is asked from the core on each UI update. Create must have
 * succeeded before the names are touched, as it makes the list box.
 */
#include "gui/analysis/qvVeskDialogCollCheckGroup.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"

#include <wx/listbox.h>

namespace
{

const wxSize kGroupTemplateSize(100, 100);

} // namespace

qvVeskDialogCollCheckGroup::qvVeskDialogCollCheckGroup(int groupIndex, wxWindow* parent)
    : m_groupIndex(groupIndex)
{
    // The result of Create is dropped here; a caller that has to know it passes no parent and
    // calls Create itself.
    if (parent != nullptr)
        Create(parent);
}

qvVeskDialogCollCheckGroup::~qvVeskDialogCollCheckGroup() = default;

bool qvVeskDialogCollCheckGroup::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN))
        return false;
    SetSize(ConvertDialogToPixels(kGroupTemplateSize));
    // The strip is given in dialog units, so it grows with the font. The list box takes what is
    // left below it, and never a negative height.
    const int strip = ConvertDialogToPixels(wxSize(0, kToolbarStrip)).y;
    const wxSize client = GetClientSize();
    // Made without wxLB_SORT, so an entry's index in the box is also its index in the bound
    // vector; RemoveSelected relies on that.
    m_list = new wxListBox(this, kListId, wxPoint(0, strip),
                           wxSize(client.x, std::max(0, client.y - strip)));
    const int resource = qvVeskGuiFlags::GetLargeIcons() ? kToolbarLarge : kToolbarSmall;
    CreateToolbar(m_toolbar, this, resource, resource);
    // Neither gripper nor borders: the toolbar is part of the pane.
    m_toolbar.SetWindowStyleFlag(m_toolbar.GetWindowStyleFlag() & ~wxAUI_TB_GRIPPER);
    m_toolbar.SetWindowStyleFlag(m_toolbar.GetWindowStyleFlag() | wxBORDER_NONE);
    m_toolbar.SetSize(0, 0, client.x, m_toolbar.GetBestSize().y);
    TranslateToolbarButtons(m_toolbar, false);
    Attach(this);
    AddControl(&m_toolbar, kWidth);
    AddControl(m_list, kWidthHeight);
    // The toolbar is a child of this panel, so its command events climb to these handlers; both
    // commands share them.
    for (int command : {kCommandAdd, kCommandRemove})
    {
        Bind(wxEVT_MENU, &qvVeskDialogCollCheckGroup::OnCommand, this, GetItemIdOfCommand(command));
        Bind(wxEVT_UPDATE_UI, &qvVeskDialogCollCheckGroup::OnUpdateCommand, this,
             GetItemIdOfCommand(command));
    }
    Bind(wxEVT_SIZE, &qvVeskDialogCollCheckGroup::OnSize, this);
    return true;
}

void qvVeskDialogCollCheckGroup::SetNames(std::vector<std::string>* names)
{
    // A null pointer empties the box and unbinds the old vector. A bound vector must outlive its
    // use here, since only its address is stored.
    m_list->Clear();
    if (names != nullptr)
        for (const std::string& name : *names)
            m_list->Append(platform::kit::FromAnsi(name));
    if (m_list->GetCount() > 0)
        m_list->SetSelection(0);
    m_names = names;
}

std::vector<std::string> qvVeskDialogCollCheckGroup::GetListedNames() const
{
    // Read from the box, not from the vector, so this works without a bound vector too.
    std::vector<std::string> names;
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        names.push_back(platform::kit::ToAnsi(m_list->GetString(i)));
    return names;
}

void qvVeskDialogCollCheckGroup::AddName(const std::string& name)
{
    // Without a node's list there is nothing the name could go to.
    if (m_names == nullptr)
        return;
    m_list->SetSelection(m_list->Append(platform::kit::FromAnsi(name)));
    // The vector has to hold the name before CommitNode runs.
    m_names->push_back(name);
    CommitNode();
}

void qvVeskDialogCollCheckGroup::RemoveSelected()
{
    const int selected = m_list->GetSelection();
    if (m_names == nullptr || selected == wxNOT_FOUND ||
        selected >= static_cast<int>(m_list->GetCount()))
        return;
    m_list->Delete(static_cast<unsigned>(selected));
    if (static_cast<size_t>(selected) < m_names->size())
        m_names->erase(m_names->begin() + selected);
    const int count = static_cast<int>(m_list->GetCount());
    // Of three entries, removing index 1 selects index 1 again, the former third; removing index 2
    // leaves two entries and selects index 1.
    if (count > 0)
        m_list->SetSelection(selected < count ? selected : count - 1);
    CommitNode();
}

void qvVeskDialogCollCheckGroup::CommitNode()
{
    // Without a controller, frame, machine view or property view nothing is committed; the box and
    // the vector keep their change.
    qvVeskGuiController* controller = GetGuiController();
    qvVeskFrame* frame = controller != nullptr ? controller->GetFrame() : nullptr;
    qvVeskViewMachine* bar = frame != nullptr ? frame->GetViewMachine() : nullptr;
    if (bar != nullptr && bar->GetPropertyView() != nullptr)
        bar->GetPropertyView()->CommitNode();
}

bool qvVeskDialogCollCheckGroup::AreCommandsEnabled() const
{
    const qvVeskGuiController* controller = GetGuiController();
    const qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    return core != nullptr && !core->GetDisableMachineConfig() && core->IsMachineInEditMode();
}

void qvVeskDialogCollCheckGroup::ShowAddMenu()
{
    qvVeskGuiController* controller = GetGuiController();
    qvVeskFrame* frame = controller != nullptr ? controller->GetFrame() : nullptr;
    // The menu opens at the panel's lower left corner in screen coordinates; the index tells the
    // frame which group asked.
    if (frame != nullptr)
        frame->ShowCollisionGroupMenu(GetScreenRect().GetBottomLeft(), m_groupIndex);
}

void qvVeskDialogCollCheckGroup::OnCommand(wxCommandEvent& event)
{
    // Handled here alone: the commands go neither to the page nor to the frame.
    if (GetCommandOfItemId(event.GetId()) == kCommandAdd)
        ShowAddMenu();
    else
        RemoveSelected();
}

void qvVeskDialogCollCheckGroup::OnUpdateCommand(wxUpdateUIEvent& event)
{
    event.Enable(AreCommandsEnabled());
}

void qvVeskDialogCollCheckGroup::OnSize(wxSizeEvent& event)
{
    // Skip lets the panel's own size handling run as well.
    event.Skip();
    Resize(event.GetSize().x, event.GetSize().y);
    Refresh(true);
    // Repaints at once instead of waiting for the next paint event.
    Update();
}
