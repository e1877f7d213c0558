#pragma once

#include <cstdint>

class wxKeyEvent;
class wxWindow;

namespace platform
{
namespace kit
{

// wx key events as the stored key bindings know them: Windows virtual-key
// codes and the hot-key control's modifier bits (1 Shift, 2 Ctrl, 4 Alt).
// The extended-key bit 8 is never given: wx has codes of their own for the
// keypad's keys, so each key has one code and one binding. Letters,
// digits, F1 to F24, the keypad's digits, plus and minus, the main
// keyboard's plus (also "=") and minus (also "_"), the arrows, the
// navigation and editing keys, Space, Enter, Escape, Tab and Backspace are
// mapped; any other key gives 0.
uint32_t ToVirtualKey(int wxKeyCode);

// The bits of wx's modifier flags (wxKeyEvent::GetModifiers).
uint16_t ToHotKeyModifiers(int wxModifiers);

// Shift, Ctrl or Alt on their own.
bool IsModifierKey(int wxKeyCode);

// The command of the window's own accelerator for the key, as the GUI
// numbers commands; -1 when the window has none for it.
int FindAcceleratorCommand(const wxWindow& window, const wxKeyEvent& key);

} // namespace kit
} // namespace platform
