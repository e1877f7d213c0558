#pragma once

#include "gui/shell/qvVeskFrame.h"

// The main frame inside a host window. A wx frame cannot sit inside another
// window, so it floats, without caption, over the host's top-level window
// and keeps its client area on the host's client area.
class qvVeskFrameChild : public qvVeskFrame
{
public:
    qvVeskFrameChild();
    ~qvVeskFrameChild() override;

    // Creates the window on the first call (it then floats over the host's
    // top-level window), fits it to the host's client area and follows the
    // host from then on. False when the host is not a live window or the
    // window cannot be created.
    bool AttachToHost(HWND host);
    // Creates the window with the hosted frame's style but no host: a
    // caption-less frame of its own.
    bool CreateWithoutHost();
    HWND GetHostWindow() const override { return m_host; }

    // Fits the frame to the host's client area; nothing without a live host.
    void FitToHost();

    // The frame's exit: asks the host to close the GUI, or, when the host
    // window no longer exists, runs the hostless exit handler.
    void Exit();
    void SetHostlessExitHandler(std::function<void()> handler);

private:
    void OnHostGeometry(wxEvent& event);
    void UnbindHost();

    HWND m_host = nullptr;
    std::function<void()> m_hostlessExitHandler;
};
