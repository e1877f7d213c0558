#include "platform/kit/qvBcgFrame.h"

#include "platform/kit/qvBcgBar.h"
#include "platform/kit/qvBcgToolbar.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvSettingsStore.h"

#include <wx/menu.h>

#include <algorithm>

namespace platform
{
namespace kit
{
namespace
{

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

bool WriteString(SettingsKey& key, const std::string& name, const wxString& value)
{
    const wxScopedCharBuffer bytes = value.utf8_str();
    return key.SetValue(name, kSettingsTypeString, bytes.data(),
                        static_cast<uint32_t>(bytes.length())) == kSettingsSuccess;
}

bool ReadString(const SettingsKey& key, const std::string& name, wxString& value)
{
    uint32_t size = 0;
    if (key.QueryValue(name, nullptr, nullptr, &size) != kSettingsSuccess)
        return false;
    std::string bytes(size, '\0');
    if (key.QueryValue(name, nullptr, size > 0 ? &bytes[0] : nullptr, &size) != kSettingsSuccess)
        return false;
    bytes.resize(size);
    value = wxString::FromUTF8(bytes.data(), bytes.size());
    return true;
}

int ToCommand(int wxId)
{
    const int command = GetCommandOfWxId(wxId);
    return command >= 0 ? command : wxId;
}

template <typename T> void EraseFirst(std::vector<T>& items, const T& item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end())
        items.erase(found);
}

// Toolbar bars keep no state of their own in the workspace.
bool KeepsState(wxWindow* window)
{
    const qvBcgToolbar* toolbar = dynamic_cast<const qvBcgToolbar*>(window);
    return toolbar == nullptr || toolbar->KeepsStateInWorkspace();
}

} // namespace

const char* const qvBcgFrame::kPerspectiveValue = "Perspective";

qvBcgFrame::qvBcgFrame()
{
    Bind(wxEVT_MENU_OPEN, &qvBcgFrame::OnMenuOpen, this);
    Bind(wxEVT_MENU_HIGHLIGHT, &qvBcgFrame::OnMenuHighlight, this);
    Bind(wxEVT_MENU_CLOSE, &qvBcgFrame::OnMenuClose, this);
}

qvBcgFrame::~qvBcgFrame()
{
    // No command reaches a target once the window goes.
    m_commandTargets.clear();
    m_commandTargets.shrink_to_fit();
    // The manager lets go of the frame before its panes are destroyed.
    m_dockManager.UnInit();
}

bool qvBcgFrame::Create(wxWindow* parent, const wxString& title, const wxPoint& position,
                        const wxSize& size, long style)
{
    if (!wxFrame::Create(parent, wxID_ANY, title, position, size, style))
        return false;
    m_dockManager.SetManagedWindow(this);
    return true;
}

bool qvBcgFrame::AddPane(wxWindow* window, const std::string& name, const std::string& caption,
                         int direction)
{
    if (window == nullptr || HasPane(name))
        return false;
    wxAuiPaneInfo pane;
    pane.Name(ToWx(name)).Caption(ToWx(caption)).Direction(direction);
    if (direction == wxAUI_DOCK_CENTRE)
        pane.CenterPane();
    return m_dockManager.AddPane(window, pane);
}

wxAuiToolBar* qvBcgFrame::AddToolbarPane(const std::string& name, const std::string& caption)
{
    if (HasPane(name))
        return nullptr;
    auto* toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_OVERFLOW);
    toolbar->SetOverflowVisible(false);
    toolbar->Realize();
    if (!AddToolbarPane(toolbar, name, caption))
    {
        toolbar->Destroy();
        return nullptr;
    }
    return toolbar;
}

bool qvBcgFrame::AddToolbarPane(wxAuiToolBar* toolbar, const std::string& name,
                                const std::string& caption)
{
    if (toolbar == nullptr || HasPane(name))
        return false;
    toolbar->SetName(ToWx(name));
    // Toolbars stand side by side in the top row, in the order they are added.
    wxAuiPaneInfo pane;
    pane.Name(ToWx(name))
        .Caption(ToWx(caption))
        .ToolbarPane()
        .Top()
        .Row(0)
        .Position(static_cast<int>(m_toolbarNames.size()));
    if (!m_dockManager.AddPane(toolbar, pane))
        return false;
    m_toolbarNames.push_back(name);
    return true;
}

bool qvBcgFrame::HasPane(const std::string& name) const
{
    return const_cast<wxAuiManager&>(m_dockManager).GetPane(ToWx(name)).IsOk();
}

wxWindow* qvBcgFrame::GetPaneWindow(const std::string& name) const
{
    const wxAuiPaneInfo& pane = const_cast<wxAuiManager&>(m_dockManager).GetPane(ToWx(name));
    return pane.IsOk() ? pane.window : nullptr;
}

wxAuiToolBar* qvBcgFrame::FindToolbar(const std::string& name) const
{
    for (const std::string& toolbar : m_toolbarNames)
    {
        if (toolbar == name)
            return dynamic_cast<wxAuiToolBar*>(GetPaneWindow(name));
    }
    return nullptr;
}

bool qvBcgFrame::ShowPane(const std::string& name, bool show)
{
    wxAuiPaneInfo& pane = m_dockManager.GetPane(ToWx(name));
    if (!pane.IsOk())
        return false;
    pane.Show(show);
    m_dockManager.Update();
    return true;
}

bool qvBcgFrame::IsPaneShown(const std::string& name) const
{
    const wxAuiPaneInfo& pane = const_cast<wxAuiManager&>(m_dockManager).GetPane(ToWx(name));
    return pane.IsOk() && pane.IsShown();
}

void qvBcgFrame::RecalcLayout()
{
    m_dockManager.Update();
}

std::string qvBcgFrame::GetToolbarValueName(const std::string& toolbarName)
{
    return "Toolbar-" + toolbarName;
}

bool qvBcgFrame::SaveWorkspace(const std::string& settingsKeyPath)
{
    SettingsKey key;
    if (key.Create(settingsKeyPath) != kSettingsSuccess)
        return false;
    bool written = WriteString(key, kPerspectiveValue, m_dockManager.SavePerspective());
    for (const std::string& name : m_toolbarNames)
    {
        wxAuiPaneInfo& pane = m_dockManager.GetPane(ToWx(name));
        if (pane.IsOk() && KeepsState(pane.window))
            written =
                WriteString(key, GetToolbarValueName(name), m_dockManager.SavePaneInfo(pane)) &&
                written;
    }
    return written;
}

bool qvBcgFrame::LoadWorkspace(const std::string& settingsKeyPath)
{
    // Asking must not leave an empty key behind.
    if (!SettingsKey::Exists(settingsKeyPath))
        return false;
    SettingsKey key;
    wxString perspective;
    if (key.Create(settingsKeyPath) != kSettingsSuccess ||
        !ReadString(key, kPerspectiveValue, perspective))
        return false;
    if (!m_dockManager.LoadPerspective(perspective, false))
        return false;
    // Each toolbar then takes its own record.
    for (const std::string& name : m_toolbarNames)
    {
        wxString info;
        wxAuiPaneInfo& pane = m_dockManager.GetPane(ToWx(name));
        if (pane.IsOk() && KeepsState(pane.window) &&
            ReadString(key, GetToolbarValueName(name), info))
            m_dockManager.LoadPaneInfo(info, pane);
    }
    m_dockManager.Update();
    return true;
}

void qvBcgFrame::AddCommandTarget(wxWindow* target)
{
    m_commandTargets.push_back(target);
}

void qvBcgFrame::RemoveCommandTarget(wxWindow* target)
{
    EraseFirst(m_commandTargets, target);
}

void qvBcgFrame::AddView(qvBcgView* view, unsigned command)
{
    m_views.push_back(view);
    m_viewCommands.push_back(command);
}

void qvBcgFrame::RemoveView(qvBcgView* view)
{
    const auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    m_viewCommands.erase(m_viewCommands.begin() + (found - m_views.begin()));
    m_views.erase(found);
}

void qvBcgFrame::AddPromptCallback(qvBcgPromptCallback callback)
{
    m_promptCallbacks.push_back(callback);
}

void qvBcgFrame::RemovePromptCallback(qvBcgPromptCallback callback)
{
    EraseFirst(m_promptCallbacks, callback);
}

std::string qvBcgFrame::GetMessageString(unsigned command) const
{
    std::string text;
    for (qvBcgPromptCallback callback : m_promptCallbacks)
    {
        text.clear();
        callback(command, text);
        if (!text.empty())
            return text;
    }
    const wxMenuBar* menuBar = GetMenuBar();
    const wxMenuItem* item =
        menuBar != nullptr ? menuBar->FindItem(GetWxCommandId(static_cast<int>(command))) : nullptr;
    return item != nullptr ? item->GetHelp().utf8_string() : std::string();
}

void qvBcgFrame::OnMenuHighlight(wxMenuEvent& event)
{
    const int id = event.GetMenuId();
    if (id == wxID_SEPARATOR || id == wxID_NONE || id < 0)
    {
        event.Skip();
        return;
    }
    DoGiveHelp(wxString::FromUTF8(GetMessageString(static_cast<unsigned>(ToCommand(id)))), true);
}

void qvBcgFrame::UpdateAfterLayout()
{
    if (m_layoutCallback != nullptr)
        m_layoutCallback(this);
    OnAfterLayout();
}

bool qvBcgFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_MENU || type == wxEVT_UPDATE_UI) && !m_routing &&
        !m_commandTargets.empty() &&
        !(type == wxEVT_MENU && ToCommand(event.GetId()) == static_cast<int>(kCommandAppExit)))
    {
        m_routing = true;
        // A target may add or remove targets while it runs.
        const std::vector<wxWindow*> targets = m_commandTargets;
        for (wxWindow* target : targets)
        {
            if (target == this || !IsWindowAlive(ToHandle(target)))
                continue;
            // The target's own handlers only: the event must not climb back
            // to the frame.
            if (target->GetEventHandler()->ProcessEventLocally(event))
            {
                m_routing = false;
                return true;
            }
        }
        m_routing = false;
    }
    return wxFrame::TryBefore(event);
}

void qvBcgFrame::PrepareWindowMenu(wxMenu* popup)
{
    if (popup == nullptr || m_windowMenuPlaceholder == 0)
        return;
    if (popup == m_windowMenu)
    {
        // Shown before: its view entries are made again.
        for (int id : m_windowMenuItems)
        {
            if (popup->FindChildItem(id) != nullptr)
                popup->Destroy(id);
        }
    }
    else
    {
        const size_t count = popup->GetMenuItemCount();
        if (count == 0)
            return;
        wxMenuItem* last = popup->FindItemByPosition(count - 1);
        if (last->GetId() != GetWxCommandId(static_cast<int>(m_windowMenuPlaceholder)))
            return;
        popup->Destroy(last);
        m_windowMenu = popup;
    }
    m_windowMenuItems.clear();
    for (size_t index = 0; index < m_views.size(); ++index)
    {
        if (m_viewCommands[index] == 0)
            continue;
        const int id = GetWxCommandId(static_cast<int>(m_viewCommands[index]));
        popup->Append(id, m_views[index]->GetLabel());
        m_windowMenuItems.push_back(id);
    }
    // Every item asks for its state now; one that nothing serves is disabled.
    for (wxMenuItem* item : popup->GetMenuItems())
    {
        if (item->IsSeparator() || item->IsSubMenu())
            continue;
        wxUpdateUIEvent state(item->GetId());
        state.SetEventObject(this);
        if (ProcessWindowEvent(state))
        {
            if (state.GetSetEnabled())
                item->Enable(state.GetEnabled());
            if (state.GetSetChecked() && item->IsCheckable())
                item->Check(state.GetChecked());
            if (state.GetSetText())
                item->SetItemLabel(state.GetText());
        }
        else
            item->Enable(false);
    }
}

void qvBcgFrame::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    PrepareWindowMenu(event.GetMenu());
}

void qvBcgFrame::OnMenuClose(wxMenuEvent& event)
{
    event.Skip();
    // What the popup covered is drawn again at once.
    Refresh();
    Update();
}

} // namespace kit
} // namespace platform
