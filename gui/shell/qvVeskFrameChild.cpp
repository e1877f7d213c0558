#include "gui/shell/qvVeskFrameChild.h"

#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitKeys.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

using platform::kit::GetWxCommandId;
using platform::kit::IsWindowAlive;
using platform::kit::ToHandle;
using platform::kit::ToWindow;

namespace
{

// Border only, no caption; above the host's window and not in the task bar.
// (wx's clip-siblings bit is the caption bit on a top-level window.)
const long kChildStyle =
    wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN;

const int kCommandAppExit = static_cast<int>(platform::kit::qvBcgFrame::kCommandAppExit);

template <class... Kinds> bool IsAnyOf(const wxWindow* window)
{
    return ((dynamic_cast<const Kinds*>(window) != nullptr) || ...);
}

// Lists, trees, trackbars, buttons, dialogs, scroll bars and list boxes keep
// their keys: the frame's accelerators never take them there.
bool KeepsItsKeys(const wxWindow* window)
{
    // The generic list control takes its keys in a window of its own.
    if (IsAnyOf<wxListCtrl>(window->GetParent()))
        return true;
    return IsAnyOf<wxListCtrl, wxTreeCtrl, wxSlider, platform::kit::qvBcgSlider, wxAnyButton,
                   wxCheckBox, wxRadioButton, wxDialog, wxScrollBar, wxListBox>(window);
}

} // namespace

// The GUI's keys and clicks in windows whose events the frame's own
// handlers never see: the host, not the GUI, owns those windows.
class qvVeskFrameChild::Hook : public wxEventFilter
{
public:
    explicit Hook(qvVeskFrameChild& frame) : m_frame(frame) { wxEvtHandler::AddFilter(this); }
    ~Hook() override { wxEvtHandler::RemoveFilter(this); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (m_frame.IsBeingDeleted())
            return Event_Skip;
        wxWindow* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr)
            return Event_Skip;
        if (type == wxEVT_KEY_DOWN)
            return m_frame.FilterKeyDown(window, static_cast<const wxKeyEvent&>(event))
                       ? Event_Processed
                       : Event_Skip;
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
            m_frame.FilterMouseDown(window);
        return Event_Skip;
    }

private:
    qvVeskFrameChild& m_frame;
};

qvVeskFrameChild::qvVeskFrameChild()
{
    m_endsLoopOnDestroy = false;
}

qvVeskFrameChild::~qvVeskFrameChild()
{
    m_hook.reset();
    if (IsWindowAlive(m_host))
        BindHost(ToWindow(m_host), false);
    SetGuiController(nullptr);
}

void qvVeskFrameChild::BindHost(wxWindow* host, bool bind)
{
    // The host's own size and place, and its top-level window's place on screen.
    const auto follow = [this, bind](wxWindow* window, wxEventType type)
    {
        if (bind)
            window->Bind(type, &qvVeskFrameChild::OnHostGeometry, this);
        else
            window->Unbind(type, &qvVeskFrameChild::OnHostGeometry, this);
    };
    follow(host, wxEVT_SIZE);
    follow(host, wxEVT_MOVE);
    wxWindow* top = wxGetTopLevelParent(host);
    if (top != nullptr && top != host)
        follow(top, wxEVT_MOVE);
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
            BindHost(ToWindow(m_host), false);
        m_host = host;
        BindHost(hostWindow, true);
        SetOwner(wxGetTopLevelParent(hostWindow));
    }
    FitToHost();
    if (!m_hook)
        m_hook = std::make_unique<Hook>(*this);
    return true;
}

bool qvVeskFrameChild::CreateWithoutHost()
{
    return GetHandle() != nullptr || CreateFrameWindow(nullptr, kChildStyle);
}

bool qvVeskFrameChild::CreateStatusBar()
{
    // The host's window has the status bar, if any.
    return true;
}

void qvVeskFrameChild::EnableFullScreenCommand()
{
    const int id = GetWxCommandId(kCommandFullScreen);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ToggleFullScreen(); }, id);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, id);
}

int qvVeskFrameChild::OnCreate()
{
    if (qvVeskFrame::OnCreate() != 0)
        return -1;
    // The frame's Exit: never offered, the host decides when the GUI goes.
    const int exitId = GetWxCommandId(kCommandAppExit);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Exit(); }, exitId);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, exitId);
    return 0;
}

void qvVeskFrameChild::FitToHost()
{
    if (GetHandle() == nullptr || !IsWindowAlive(m_host) || IsFullScreen())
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
    const wxSize extra = GetSize() - GetClientSize();
    SetSize(wxRect(hostOrigin - border, hostClient + extra));
}

void qvVeskFrameChild::SetOwner(wxWindow* owner)
{
    // Only wx's link: GTK keeps the frame above the window it was made for.
    wxWindow* previous = GetParent();
    if (previous == owner)
        return;
    if (previous != nullptr)
        previous->RemoveChild(this);
    if (owner != nullptr)
        owner->AddChild(this);
}

void qvVeskFrameChild::ToggleFullScreen()
{
    if (!IsFullScreen())
    {
        SetOwner(nullptr);
        ShowFullScreen(true);
        return;
    }
    if (IsWindowAlive(m_host))
        SetOwner(wxGetTopLevelParent(ToWindow(m_host)));
    ShowFullScreen(false);
    FitToHost();
}

void qvVeskFrameChild::OnHostGeometry(wxEvent& event)
{
    event.Skip();
    FitToHost();
}

void qvVeskFrameChild::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    if (event.GetNumber() != platform::kit::kMsgFitToHost)
    {
        qvVeskFrame::OnKitMessage(event);
        return;
    }
    FitToHost();
    event.SetResult(0);
}

bool qvVeskFrameChild::FilterKeyDown(wxWindow* window, const wxKeyEvent& key)
{
    // The frame's own windows and the GUI's dialogs translate their keys
    // themselves, the graphics view its bound keys before any accelerator.
    const wxWindow* top = wxGetTopLevelParent(window);
    const bool own = top == this;
    if (key.GetKeyCode() == WXK_F1)
    {
        // Help once: elsewhere no accelerator opens it again.
        platform::kit::PostWindowMessage(ToHandle(this), platform::kit::kMsgHelp, 0, 0);
        return !own;
    }
    if (own || top == nullptr || IsAnyOf<wxDialog>(top) || KeepsItsKeys(window))
        return false;
    const int command = platform::kit::FindAcceleratorCommand(*this, key);
    return command != -1 && platform::kit::RunWindowCommand(ToHandle(this), command);
}

void qvVeskFrameChild::FilterMouseDown(wxWindow* window)
{
    if (wxGetTopLevelParent(window) == this)
        OnMouseActivate();
}

void qvVeskFrameChild::OnMouseActivate()
{
    if (IsActive() || !IsWindowAlive(m_host))
        return;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(ToWindow(m_host)));
    if (top == nullptr || top->IsActive())
        return;
    top->Raise();
    // Without a window manager nothing keeps an owned window above its owner.
    Raise();
}
