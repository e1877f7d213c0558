#pragma once

#include "platform/qvWindowHandle.h"

#include <wx/event.h>

#include <cstdint>

namespace platform
{
namespace kit
{

// A private window message as it reaches a window: its number and the two
// parameters. A handler that answers sets the result; one that does not
// skips the event.
class qvKitMessageEvent : public wxEvent
{
public:
    qvKitMessageEvent(unsigned number = 0, uintptr_t wParam = 0, intptr_t lParam = 0);

    unsigned GetNumber() const { return m_number; }
    uintptr_t GetWParam() const { return m_wParam; }
    intptr_t GetLParam() const { return m_lParam; }
    intptr_t GetResult() const { return m_result; }
    void SetResult(intptr_t result) { m_result = result; }

    wxEvent* Clone() const override { return new qvKitMessageEvent(*this); }

private:
    unsigned m_number;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    intptr_t m_result = 0;
};

wxDECLARE_EVENT(QV_EVT_KIT_MESSAGE, qvKitMessageEvent);

// Delivers a message the caller made, which may carry more than its two
// parameters, at once, as SendWindowMessage does; the window's result, 0
// when the window is not alive.
intptr_t SendMessageEvent(HWND window, qvKitMessageEvent& message);

} // namespace kit
} // namespace platform
