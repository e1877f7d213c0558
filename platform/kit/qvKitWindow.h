#pragma once

#include "platform/qvWindowHandle.h"

#include <wx/window.h>

namespace platform
{
namespace kit
{

// The window behind a handle, and the handle of a window.
inline wxWindow* ToWindow(HWND handle)
{
    return static_cast<wxWindow*>(handle);
}

inline HWND ToHandle(wxWindow* window)
{
    return static_cast<HWND>(window);
}

} // namespace kit
} // namespace platform
