#pragma once

// Shared by the kit's sources only.

#include <wx/window.h>

#include <cstdint>

namespace platform
{
namespace kit
{

class qvKitMessageEvent;

namespace detail
{

// Hands a message to the window now; the window's result, 0 when none.
intptr_t DeliverMessage(wxWindow* window, unsigned number, uintptr_t wParam, intptr_t lParam);
// The same for a message the caller made.
intptr_t DeliverMessageEvent(wxWindow* window, qvKitMessageEvent& message);

// Puts a message for a live window at the end of the thread's queue.
bool QueueMessage(wxWindow* window, unsigned number, uintptr_t wParam, intptr_t lParam);

// The loop timers run on wx timers from the first AcquireWx to the last
// ReleaseWx; removing stops them.
void InstallTimerProvider();
void RemoveTimerProvider();

} // namespace detail
} // namespace kit
} // namespace platform
