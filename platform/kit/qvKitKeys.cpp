/*
 * Translates wx key input into Windows virtual-key codes and hot-key modifier bits, and looks up
 * the command a window's accelerator table holds for a key event. The key translation computes
 * contiguous ranges by offset and searches a fixed table for the rest. The functions keep no state
 * between calls and can be called in any order.
 */
#include "platform/kit/qvKitKeys.h"

#include "platform/kit/qvKitCommands.h"

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/window.h>

namespace platform
{
namespace kit
{
namespace
{

// Windows virtual-key codes.
const uint32_t kVkBack = 0x08;
const uint32_t kVkTab = 0x09;
const uint32_t kVkReturn = 0x0D;
const uint32_t kVkEscape = 0x1B;
const uint32_t kVkSpace = 0x20;
const uint32_t kVkPrior = 0x21;
const uint32_t kVkNext = 0x22;
const uint32_t kVkEnd = 0x23;
const uint32_t kVkHome = 0x24;
const uint32_t kVkLeft = 0x25;
const uint32_t kVkUp = 0x26;
const uint32_t kVkRight = 0x27;
const uint32_t kVkDown = 0x28;
const uint32_t kVkInsert = 0x2D;
const uint32_t kVkDelete = 0x2E;
const uint32_t kVk0 = 0x30;
const uint32_t kVkA = 0x41;
const uint32_t kVkNumpad0 = 0x60;
const uint32_t kVkAdd = 0x6B;
const uint32_t kVkSubtract = 0x6D;
const uint32_t kVkF1 = 0x70;
const uint32_t kVkOemPlus = 0xBB;
const uint32_t kVkOemMinus = 0xBD;

// These values differ from wx's own flags, where Alt is 1 and Shift is 4, so the bits have to be
// translated one by one.
const uint16_t kShift = 1;
const uint16_t kCtrl = 2;
const uint16_t kAlt = 4;

struct KeyPair
{
    int wxKey;
    uint32_t virtualKey;
};

// Several wx codes may share one virtual key, so the table cannot be reversed to a single wx key.
// The search takes the first match.
const KeyPair kNamedKeys[] = {
    {WXK_BACK, kVkBack},
    {WXK_TAB, kVkTab},
    {WXK_NUMPAD_TAB, kVkTab},
    {WXK_RETURN, kVkReturn},
    {WXK_NUMPAD_ENTER, kVkReturn},
    {WXK_ESCAPE, kVkEscape},
    {WXK_SPACE, kVkSpace},
    {WXK_NUMPAD_SPACE, kVkSpace},
    {WXK_PAGEUP, kVkPrior},
    {WXK_NUMPAD_PAGEUP, kVkPrior},
    {WXK_PAGEDOWN, kVkNext},
    {WXK_NUMPAD_PAGEDOWN, kVkNext},
    {WXK_END, kVkEnd},
    {WXK_NUMPAD_END, kVkEnd},
    {WXK_HOME, kVkHome},
    {WXK_NUMPAD_HOME, kVkHome},
    {WXK_LEFT, kVkLeft},
    {WXK_NUMPAD_LEFT, kVkLeft},
    {WXK_UP, kVkUp},
    {WXK_NUMPAD_UP, kVkUp},
    {WXK_RIGHT, kVkRight},
    {WXK_NUMPAD_RIGHT, kVkRight},
    {WXK_DOWN, kVkDown},
    {WXK_NUMPAD_DOWN, kVkDown},
    {WXK_INSERT, kVkInsert},
    {WXK_NUMPAD_INSERT, kVkInsert},
    {WXK_DELETE, kVkDelete},
    {WXK_NUMPAD_DELETE, kVkDelete},
    {WXK_ADD, kVkAdd},
    {WXK_NUMPAD_ADD, kVkAdd},
    {WXK_SUBTRACT, kVkSubtract},
    {WXK_NUMPAD_SUBTRACT, kVkSubtract},
    // The main keyboard's plus and minus, shifted or not.
    {'+', kVkOemPlus},
    {'=', kVkOemPlus},
    {'-', kVkOemMinus},
    {'_', kVkOemMinus},
};

} // namespace

// The input must be a wx code: 0x70 passed here is the letter 'p' and gives 0x50, not F1. Both
// letter cases give the same key, so 'c' and 'C' become 0x41 + 2 = 0x43.
uint32_t ToVirtualKey(int wxKeyCode)
{
    if (wxKeyCode >= 'A' && wxKeyCode <= 'Z')
        return kVkA + static_cast<uint32_t>(wxKeyCode - 'A');
    if (wxKeyCode >= 'a' && wxKeyCode <= 'z')
        return kVkA + static_cast<uint32_t>(wxKeyCode - 'a');
    if (wxKeyCode >= '0' && wxKeyCode <= '9')
        return kVk0 + static_cast<uint32_t>(wxKeyCode - '0');
    if (wxKeyCode >= WXK_NUMPAD0 && wxKeyCode <= WXK_NUMPAD9)
        return kVkNumpad0 + static_cast<uint32_t>(wxKeyCode - WXK_NUMPAD0);
    // Relies on both numberings being contiguous: WXK_F5 gives 0x70 + 4 = 0x74.
    if (wxKeyCode >= WXK_F1 && wxKeyCode <= WXK_F24)
        return kVkF1 + static_cast<uint32_t>(wxKeyCode - WXK_F1);
    for (const KeyPair& pair : kNamedKeys)
    {
        if (pair.wxKey == wxKeyCode)
            return pair.virtualKey;
    }
    return 0;
}

// Flags other than these three are dropped; Ctrl with Shift gives 2 | 1 = 3.
uint16_t ToHotKeyModifiers(int wxModifiers)
{
    uint16_t bits = 0;
    if ((wxModifiers & wxMOD_SHIFT) != 0)
        bits |= kShift;
    if ((wxModifiers & wxMOD_CONTROL) != 0)
        bits |= kCtrl;
    if ((wxModifiers & wxMOD_ALT) != 0)
        bits |= kAlt;
    return bits;
}

bool IsModifierKey(int wxKeyCode)
{
    return wxKeyCode == WXK_SHIFT || wxKeyCode == WXK_CONTROL || wxKeyCode == WXK_ALT;
}

int FindAcceleratorCommand(const wxWindow& window, const wxKeyEvent& key)
{
    // The wx getter is not const; the table is only read here.
    const wxAcceleratorTable* table = const_cast<wxWindow&>(window).GetAcceleratorTable();
    if (table == nullptr || !table->IsOk())
        return -1;
    // A miss is returned as it is, so -1 never goes through the id conversion.
    const int id = table->GetCommand(key);
    return id == -1 ? -1 : GetCommandOfWxId(id);
}

} // namespace kit
} // namespace platform
