#pragma once

#include "platform/qvWindowHandle.h"

// Anchors child windows to the edges of their parent's client area; bars,
// dialogs and the wrappers handed to other modules lay out through it.
class qvVeskGuiLayoutManager
{
public:
    virtual void AddControl(HWND window, int mode) = 0;
    virtual void RemoveControl(HWND window) = 0;
    // The parent's new client size.
    virtual void Resize(int width, int height) = 0;
    virtual ~qvVeskGuiLayoutManager() = default;
};
