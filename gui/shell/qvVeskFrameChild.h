#pragma once

#include "gui/shell/qvVeskFrame.h"

#include <memory>

class wxKeyEvent;
class wxEventFilter;

// The main frame inside a host window. A wx frame cannot sit inside another
// window, so it floats, without caption, over the host's top-level window
// (which owns it) and keeps its client area on the host's client area.
class qvVeskFrameChild : public qvVeskFrame
{
public:
    qvVeskFrameChild();
    ~qvVeskFrameChild() override;

    // Creates the window on the first call (it then floats over the host's
    // top-level window), fits it to the host's client area, follows the host
    // from then on and installs the key and mouse hook. False when the host
    // is not a live window or the window cannot be created.
    bool AttachToHost(HWND host);
    // Creates the window with the hosted frame's style but no host: a
    // caption-less frame of its own.
    bool CreateWithoutHost();
    HWND GetHostWindow() const override { return m_host; }

    // Fits the frame to the host's client area; nothing without a live host
    // or in full-screen mode.
    void FitToHost();

    // Full screen leaves the host's top-level window; back, the frame is
    // owned by it and fitted to the host again.
    void ToggleFullScreen();

    // Whether the hook is installed (from the first attachment to the
    // frame's destruction).
    bool IsHookInstalled() const { return m_hook != nullptr; }

    // The hook's work, for every key pressed and mouse button pressed in
    // any window of the thread; true when the event was consumed.
    bool FilterKeyDown(wxWindow* window, const wxKeyEvent& key);
    void FilterMouseDown(wxWindow* window);

    int OnCreate() override;
    bool CreateStatusBar() override;
    void EnableFullScreenCommand() override;

protected:
    void OnKitMessage(platform::kit::qvKitMessageEvent& event) override;

private:
    class Hook;

    void OnHostGeometry(wxEvent& event);
    void BindHost(wxWindow* host, bool bind);
    void SetOwner(wxWindow* owner);
    // A click in the frame while another program is in front brings the
    // host's top-level window forward, the frame above it.
    void OnMouseActivate();

    HWND m_host = nullptr;
    std::unique_ptr<Hook> m_hook;
};
