#pragma once

#include "gui/core/qvVeskGuiController.h"

// The customer's controller: its frames are always hosted frames, and the
// GUI does not show its frame at the end of creation.
class QVGUI_API zeltVeskGuiController : public qvVeskGuiController
{
public:
    zeltVeskGuiController() = default;
    ~zeltVeskGuiController() override = default;

    void UpdateFrameWindowEx() override;
    qvIVeskFrame* CreateFrame() override;
    qvIVeskFrame* CreateFrameChild(HWND host) override;
};
