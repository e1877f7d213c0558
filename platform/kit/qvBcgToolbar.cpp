/*
 * Supplies tool tips at the moment the pointer moves over a button, and swaps tools for controls.
 * OnMotion asks GetToolTipText for the tip and writes it into the tool's short help, from where
 * the base toolbar shows it. The help it overwrites is kept in m_ownHelp for later fallback.
 */
#include "platform/kit/qvBcgToolbar.h"

#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

namespace platform
{
namespace kit
{

qvBcgToolbar::qvBcgToolbar()
{
    // Runs before the toolbar's own motion handling, which shows the tip.
    Bind(wxEVT_MOTION, &qvBcgToolbar::OnMotion, this);
}

qvBcgToolbar::qvBcgToolbar(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                           long style)
    : qvBcgToolbar()
{
    Create(parent, id, position, size, style);
}

qvBcgToolbar::~qvBcgToolbar() = default;

std::string qvBcgToolbar::GetButtonText(unsigned command)
{
    return std::to_string(command);
}

wxString qvBcgToolbar::GetToolTipText(int toolId)
{
    const wxAuiToolBarItem* tool = FindTool(toolId);
    if (tool == nullptr)
        return wxString();
    // A tool id that stands for no command is passed to GetButtonText as it is.
    const int command = GetCommandOfWxId(toolId);
    const std::string text = GetButtonText(static_cast<unsigned>(command >= 0 ? command : toolId));
    if (!text.empty())
        return FromAnsi(text);
    const auto own = m_ownHelp.find(toolId);
    const wxString help = own != m_ownHelp.end() ? own->second : tool->GetShortHelp();
    return help.empty() ? tool->GetLabel() : help;
}

void qvBcgToolbar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxAuiToolBarItem* tool = FindToolByPosition(event.GetX(), event.GetY());
    if (tool == nullptr || tool->GetId() == wxID_ANY)
        return;
    const int id = tool->GetId();
    // Saved once, before the first replacement; later the tool's short help may already be the
    // replaced tip.
    if (m_ownHelp.find(id) == m_ownHelp.end())
        m_ownHelp[id] = GetToolShortHelp(id);
    const wxString tip = GetToolTipText(id);
    if (tip != GetToolShortHelp(id))
        SetToolShortHelp(id, tip);
}

void qvBcgToolbar::UpdateButtons()
{
    SendWindowMessage(ToHandle(this), kMsgIdleUpdateCmdUI, 1, 0);
}

void qvBcgToolbar::ReplaceToolWithControl(int toolId, wxControl* control)
{
    int index = GetToolIndex(toolId);
    if (index != wxNOT_FOUND)
        DeleteByIndex(index);
    else
        index = static_cast<int>(GetToolCount());
    AddControl(control, control->GetLabel());
    // Moved from the end into the place of the tool it replaces.
    const size_t last = m_items.GetCount() - 1;
    // Copied before the removal destroys it. Replacing B in A, B, C gives A, C after the deletion,
    // A, C, X after AddControl, and A, X, C after the move.
    wxAuiToolBarItem item = m_items[last];
    m_items.RemoveAt(last);
    m_items.Insert(item, static_cast<size_t>(index));
    Realize();
}

} // namespace kit
} // namespace platform
