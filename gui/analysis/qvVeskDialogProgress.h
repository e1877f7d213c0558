#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "platform/qvWindowHandle.h"

// The progress window of a long task on the GUI thread. The window appears
// only when the task is going to take noticeable time; while it is shown the
// main frame is disabled and the window keeps the GUI responsive. The core's
// render lock is held from construction until End, so the view is not drawn
// while the task changes what it shows.
class QVGUI_API qvVeskDialogProgress : public qvIProgressHandler
{
public:
    // Milliseconds on a steady clock.
    typedef std::function<int64_t()> Clock;

    // Option bits.
    static constexpr int kNoSystemMenu = 1;
    static constexpr int kNoProgressBar = 2;
    static constexpr int kNoElapsedTime = 4;
    static constexpr int kNoRemainingTime = 8;

    // Control identifiers of the window.
    static constexpr int kIdStepText = 2052;
    static constexpr int kIdElapsedValue = 2053;
    static constexpr int kIdRemainingValue = 2054;
    static constexpr int kIdProgressBar = 2055;
    static constexpr int kIdElapsedLabel = 2273;
    static constexpr int kIdRemainingLabel = 2274;

    // Private messages the window answers (1 each).
    static constexpr unsigned kMsgClose = 1125;
    static constexpr unsigned kMsgAddPosition = 1126; // wParam added
    static constexpr unsigned kMsgSetPosition = 1127; // lParam taken

    // The parent is the main frame (may be null); the module state is the GUI
    // library's, as the frame keeps it. The kit has no per-library state to
    // switch to, so it is only accepted. The core of the GUI's one facade,
    // when there is one, is render-locked. An empty clock reads the steady
    // clock.
    qvVeskDialogProgress(HWND parent, void* moduleState, Clock clock = Clock());
    ~qvVeskDialogProgress() override;
    qvVeskDialogProgress(const qvVeskDialogProgress&) = delete;
    qvVeskDialogProgress& operator=(const qvVeskDialogProgress&) = delete;

    bool IsCanceled() override;
    void SetRange(unsigned int range) override;
    uint32_t SetPosition(unsigned int position) override;
    // A negative step stops at 0.
    uint32_t Step(int steps) override;
    void SetStepText(const char* text) override;
    void SetCaption(const char* caption) override;
    // Show: the window over the disabled main frame.
    void Begin() override;
    // Finish: closes the window, releases the render lock and tells the frame.
    void End() override;
    void SetOptions(int options) override;

    // The window, or null while none is shown.
    HWND GetWindowHandle() const;
    int64_t GetRange() const;
    int64_t GetPosition() const;

    // "%D:%H:%M:%S": days, then hours, minutes and seconds of two digits.
    static std::string FormatDuration(int64_t seconds);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
