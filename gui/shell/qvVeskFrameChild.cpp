#include "gui/shell/qvVeskFrameChild.h"

#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/statusbr.h>
#include <wx/toplevel.h>

using platform::kit::IsWindowAlive;
using platform::kit::ToWindow;

namespace
{

// Border only, no caption; above the host's window and not in the task bar.
// (wx's clip-siblings bit is the caption bit on a top-level window.)
const long kChildStyle =
    wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN;

} // namespace

qvVeskFrameChild::qvVeskFrameChild()
{
    m_endsLoopOnDestroy = false;
}

qvVeskFrameChild::~qvVeskFrameChild()
{
    UnbindHost();
}

void qvVeskFrameChild::UnbindHost()
{
    if (!IsWindowAlive(m_host))
        return;
    wxWindow* host = ToWindow(m_host);
    host->Unbind(wxEVT_SIZE, &qvVeskFrameChild::OnHostGeometry, this);
    host->Unbind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
    wxWindow* top = wxGetTopLevelParent(host);
    if (top != nullptr && top != host)
        top->Unbind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
}

bool qvVeskFrameChild::AttachToHost(HWND host)
{
    if (!IsWindowAlive(host))
        return false;
    wxWindow* hostWindow = ToWindow(host);
    if (GetHandle() == nullptr && !CreateFrameWindow(wxGetTopLevelParent(hostWindow), kChildStyle))
        return false;
    if (host != m_host)
    {
        if (IsWindowAlive(m_host))
        {
            wxWindow* old = ToWindow(m_host);
            old->Unbind(wxEVT_SIZE, &qvVeskFrameChild::OnHostGeometry, this);
            old->Unbind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
            wxWindow* oldTop = wxGetTopLevelParent(old);
            if (oldTop != nullptr && oldTop != old)
                oldTop->Unbind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
        }
        m_host = host;
        // The host's own size and place, and its top-level window's place on screen.
        hostWindow->Bind(wxEVT_SIZE, &qvVeskFrameChild::OnHostGeometry, this);
        hostWindow->Bind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
        wxWindow* top = wxGetTopLevelParent(hostWindow);
        if (top != nullptr && top != hostWindow)
            top->Bind(wxEVT_MOVE, &qvVeskFrameChild::OnHostGeometry, this);
    }
    FitToHost();
    return true;
}

bool qvVeskFrameChild::CreateWithoutHost()
{
    return GetHandle() != nullptr || CreateFrameWindow(nullptr, kChildStyle);
}

void qvVeskFrameChild::FitToHost()
{
    if (GetHandle() == nullptr || !IsWindowAlive(m_host))
        return;
    const wxWindow* host = ToWindow(m_host);
    if (!host->IsShownOnScreen())
        return;
    const wxPoint hostOrigin = host->ClientToScreen(wxPoint(0, 0));
    const wxSize hostClient = host->GetClientSize();
    // The frame's border lies just outside the host's client area.
    // A window not yet shown has no borders of its own.
    const wxPoint border =
        IsShownOnScreen() ? ClientToScreen(wxPoint(0, 0)) - GetScreenPosition() : wxPoint(0, 0);
    wxSize extra = GetSize() - GetClientSize();
    // The status bar lies inside the frame's area, not around it.
    if (GetStatusBar() != nullptr && GetStatusBar()->IsShown())
        extra.y -= GetStatusBar()->GetSize().y;
    SetSize(wxRect(hostOrigin - border, hostClient + extra));
}

void qvVeskFrameChild::Exit()
{
    if (IsWindowAlive(m_host))
    {
        platform::kit::PostWindowMessage(m_host, platform::kit::kMsgChildExit, 0, 0);
        return;
    }
    const std::function<void()> handler = m_hostlessExitHandler;
    if (handler)
        handler();
}

void qvVeskFrameChild::SetHostlessExitHandler(std::function<void()> handler)
{
    m_hostlessExitHandler = std::move(handler);
}

void qvVeskFrameChild::OnHostGeometry(wxEvent& event)
{
    event.Skip();
    FitToHost();
}
