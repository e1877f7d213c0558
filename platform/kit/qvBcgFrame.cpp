#include "platform/kit/qvBcgFrame.h"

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

// The Exit command: no bar or pane may take it from the frame.
const int kCommandAppExit = 0xE141;

template <class T> void RemoveFirst(std::vector<T>& items, const T& item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end())
        items.erase(found);
}

} // namespace

const char* const qvBcgFrame::kPerspectiveValue = "Perspective";

qvBcgFrame::qvBcgFrame() = default;

qvBcgFrame::~qvBcgFrame()
{
    // The manager lets go of the frame before its panes are destroyed.
    m_dockManager.UnInit();
}

bool qvBcgFrame::Create(wxWindow* parent, const wxString& title, const wxPoint& position,
                        const wxSize& size, long style)
{
    if (!wxFrame::Create(parent, wxID_ANY, title, position, size, style))
        return false;
    m_dockManager.SetManagedWindow(this);
    Bind(wxEVT_MENU_HIGHLIGHT, &qvBcgFrame::OnMenuHighlight, this);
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
    toolbar->SetName(ToWx(name));
    toolbar->SetOverflowVisible(false);
    toolbar->Realize();
    // Toolbars stand side by side in the top row, in the order they are added.
    wxAuiPaneInfo pane;
    pane.Name(ToWx(name))
        .Caption(ToWx(caption))
        .ToolbarPane()
        .Top()
        .Row(0)
        .Position(static_cast<int>(m_toolbarNames.size()));
    if (!m_dockManager.AddPane(toolbar, pane))
    {
        toolbar->Destroy();
        return nullptr;
    }
    m_toolbarNames.push_back(name);
    return toolbar;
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

void qvBcgFrame::AddCommandTarget(wxWindow* target)
{
    m_commandTargets.push_back(target);
}

void qvBcgFrame::RemoveCommandTarget(wxWindow* target)
{
    RemoveFirst(m_commandTargets, target);
}

bool qvBcgFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_MENU && type != wxEVT_UPDATE_UI)
        return wxFrame::TryBefore(event);
    if (type == wxEVT_MENU && GetCommandOfWxId(event.GetId()) == kCommandAppExit)
        return wxFrame::TryBefore(event);
    for (wxWindow* target : std::vector<wxWindow*>(m_commandTargets))
    {
        // A target may be gone; it is skipped, never touched.
        if (!IsWindowAlive(ToHandle(target)) || target == this)
            continue;
        // Only the target's own handlers: the event must not climb back here.
        if (target->GetEventHandler()->ProcessEventLocally(event))
            return true;
    }
    return wxFrame::TryBefore(event);
}

void qvBcgFrame::AddView(wxWindow* view, int command)
{
    m_views.push_back(view);
    m_viewCommands.push_back(command);
}

void qvBcgFrame::RemoveView(wxWindow* view)
{
    const auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    m_viewCommands.erase(m_viewCommands.begin() + (found - m_views.begin()));
    m_views.erase(found);
}

wxString qvBcgFrame::GetViewCaption(wxWindow* view)
{
    const wxAuiPaneInfo& pane = m_dockManager.GetPane(view);
    return pane.IsOk() ? pane.caption : view->GetLabel();
}

void qvBcgFrame::OnShowPopupMenu(wxMenu* popup)
{
    if (popup == nullptr || m_windowMenuPlaceholder == 0 || popup->GetMenuItemCount() == 0)
        return;
    wxMenuItem* last = popup->FindItemByPosition(popup->GetMenuItemCount() - 1);
    if (GetCommandOfWxId(last->GetId()) != m_windowMenuPlaceholder)
        return;
    popup->Destroy(last);
    for (size_t i = 0; i < m_views.size(); ++i)
    {
        if (m_viewCommands[i] != 0 && IsWindowAlive(ToHandle(m_views[i])))
            popup->Append(GetWxCommandId(m_viewCommands[i]), GetViewCaption(m_views[i]));
    }
    // Items no handler serves show disabled.
    popup->UpdateUI(this);
}

void qvBcgFrame::AddPromptCallback(PromptCallback callback)
{
    m_promptCallbacks.push_back(callback);
}

void qvBcgFrame::RemovePromptCallback(PromptCallback callback)
{
    RemoveFirst(m_promptCallbacks, callback);
}

std::string qvBcgFrame::GetPromptText(int command) const
{
    for (PromptCallback callback : m_promptCallbacks)
    {
        std::string text;
        callback(command, text);
        if (!text.empty())
            return text;
    }
    return std::string();
}

void qvBcgFrame::OnMenuHighlight(wxMenuEvent& event)
{
    const int command = GetCommandOfWxId(event.GetMenuId());
    const std::string text = command == -1 ? std::string() : GetPromptText(command);
    if (text.empty())
    {
        event.Skip();
        return;
    }
    DoGiveHelp(ToWx(text), true);
}

void qvBcgFrame::UpdateAfterLayout()
{
    if (m_layoutCallback != nullptr)
        m_layoutCallback();
    OnAfterLayout();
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
        if (pane.IsOk())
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
        if (pane.IsOk() && ReadString(key, GetToolbarValueName(name), info))
            m_dockManager.LoadPaneInfo(info, pane);
    }
    m_dockManager.Update();
    return true;
}

} // namespace kit
} // namespace platform
