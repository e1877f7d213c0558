/*
 * Hands numbered messages and menu commands to wx windows. The public functions take a handle,
 * check it with IsWindowAlive and only then turn it into a window for RunCommand or the detail
 * functions. Most numbers travel as a qvKitMessageEvent through the window's event handler, and
 * the handler's answer comes back in that event. The idle-update and command numbers are carried
 * out here instead and never reach a window as such an event.
 */
#include "platform/kit/qvKitMessages.h"

#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitInternal.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/app.h>
#include <wx/toplevel.h>

namespace platform
{
namespace kit
{

wxDEFINE_EVENT(QV_EVT_KIT_MESSAGE, qvKitMessageEvent);

qvKitMessageEvent::qvKitMessageEvent(unsigned number, uintptr_t wParam, intptr_t lParam)
    : wxEvent(wxID_ANY, QV_EVT_KIT_MESSAGE), m_number(number), m_wParam(wParam), m_lParam(lParam)
{
}

namespace
{

// Only the address of wanted is compared, so it may belong to a window already deleted; root is
// dereferenced and must exist.
bool IsInTree(const wxWindow* root, const wxWindow* wanted)
{
    if (root == wanted)
        return true;
    for (const wxWindow* child : root->GetChildren())
    {
        if (IsInTree(child, wanted))
            return true;
    }
    return false;
}

bool RunCommand(wxWindow* window, int command)
{
    const int id = GetWxCommandId(command);
    // A command whose state says disabled does not run, as from its menu.
    wxUpdateUIEvent state(id);
    state.SetEventObject(window);
    // Only a handler that set the enabled state to false stops the command; without an update
    // handler it goes on.
    if (window->GetEventHandler()->ProcessEvent(state) && state.GetSetEnabled() &&
        !state.GetEnabled())
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

namespace detail
{

intptr_t DeliverMessage(wxWindow* window, unsigned number, uintptr_t wParam, intptr_t lParam)
{
    if (number == kMsgIdleUpdateCmdUI)
    {
        // As idle time does it: toolbars refresh their tools only then.
        window->UpdateWindowUI(wxUPDATE_UI_RECURSE | wxUPDATE_UI_FROMIDLE);
        return 0;
    }
    // The high half of wParam is dropped: 0x00018003 runs command 0x8003.
    if (number == kMsgCommand)
        return RunCommand(window, static_cast<int>(wParam & 0xFFFFu)) ? 1 : 0;
    qvKitMessageEvent event(number, wParam, lParam);
    return DeliverMessageEvent(window, event);
}

// The answer is read from the event, not from ProcessEvent, so a message nobody answers returns
// the result it came with, 0 by default.
intptr_t DeliverMessageEvent(wxWindow* window, qvKitMessageEvent& message)
{
    message.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(message);
    return message.GetResult();
}

} // namespace detail

bool IsWindowAlive(HWND handle)
{
    const wxWindow* window = ToWindow(handle);
    if (window == nullptr || wxTheApp == nullptr)
        return false;
    // A handle may outlive its window, so it is looked up, never dereferenced first.
    for (const wxWindow* top : wxTopLevelWindows)
    {
        if (!IsInTree(top, window))
            continue;
        if (window->IsBeingDeleted())
            return false;
        // Destroying a parent destroys its children too, so one ancestor scheduled for destruction
        // makes the window count as gone.
        for (const wxWindow* w = window; w != nullptr; w = w->GetParent())
        {
            if (wxTheApp->IsScheduledForDestruction(const_cast<wxWindow*>(w)))
                return false;
        }
        return true;
    }
    return false;
}

bool PostWindowMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (!IsWindowAlive(window))
        return false;
    return detail::QueueMessage(ToWindow(window), message, wParam, lParam);
}

intptr_t SendMessageEvent(HWND window, qvKitMessageEvent& message)
{
    if (!IsWindowAlive(window))
        return 0;
    return detail::DeliverMessageEvent(ToWindow(window), message);
}

bool RunWindowCommand(HWND window, int command)
{
    return IsWindowAlive(window) && RunCommand(ToWindow(window), command);
}

intptr_t SendWindowMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (!IsWindowAlive(window))
        return 0;
    return detail::DeliverMessage(ToWindow(window), message, wParam, lParam);
}

} // namespace kit
} // namespace platform
