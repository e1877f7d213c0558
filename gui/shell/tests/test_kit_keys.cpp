/*
 * Checks the translation of wx key codes and modifier flags into Windows virtual keys and hot key
 * bits, one table row or call per key. The functions under test take plain numbers, so no window
 * or event is needed.
 */
#include "platform/kit/qvKitKeys.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace test_kit_keys
{
namespace
{

using namespace platform::kit;

TEST(KitKeys, WxKeysGiveTheWindowsVirtualKeys)
{
    // Letters give the same key in either case: 'z' (0x7A) becomes 0x5A. Keypad digits keep codes
    // of their own, while the keypad's arrows, Enter and Delete share those of the main keys. A
    // key without a translation gives 0.
    const struct
    {
        int wxKey;
        uint32_t virtualKey;
    } rows[] = {
        {'A', 0x41},
        {'z', 0x5A},
        {'0', 0x30},
        {'9', 0x39},
        {WXK_NUMPAD0, 0x60},
        {WXK_NUMPAD9, 0x69},
        {WXK_F1, 0x70},
        {WXK_F24, 0x87},
        {WXK_SPACE, 0x20},
        {WXK_NUMPAD_SPACE, 0x20},
        {WXK_RETURN, 0x0D},
        {WXK_NUMPAD_ENTER, 0x0D},
        {WXK_ESCAPE, 0x1B},
        {WXK_TAB, 0x09},
        {WXK_BACK, 0x08},
        {WXK_PAGEUP, 0x21},
        {WXK_NUMPAD_PAGEDOWN, 0x22},
        {WXK_END, 0x23},
        {WXK_HOME, 0x24},
        {WXK_LEFT, 0x25},
        {WXK_NUMPAD_UP, 0x26},
        {WXK_RIGHT, 0x27},
        {WXK_DOWN, 0x28},
        {WXK_INSERT, 0x2D},
        {WXK_DELETE, 0x2E},
        {WXK_NUMPAD_DELETE, 0x2E},
        // The keypad's plus and minus, then the main keyboard's.
        {WXK_NUMPAD_ADD, 0x6B},
        {WXK_ADD, 0x6B},
        {WXK_NUMPAD_SUBTRACT, 0x6D},
        {'+', 0xBB},
        {'=', 0xBB},
        {'-', 0xBD},
        {'_', 0xBD},
        // Keys the bindings have no name for.
        {',', 0},
        {WXK_NUMPAD_MULTIPLY, 0},
        {WXK_SHIFT, 0},
        {WXK_CAPITAL, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.wxKey);
        EXPECT_EQ(ToVirtualKey(row.wxKey), row.virtualKey);
    }
}

TEST(KitKeys, ModifiersGiveTheHotKeyBits)
{
    // The bits add up: Shift 1, Control 2 and Alt 4 make 7, and Meta contributes nothing.
    EXPECT_EQ(ToHotKeyModifiers(wxMOD_NONE), 0);
    EXPECT_EQ(ToHotKeyModifiers(wxMOD_SHIFT), 1);
    EXPECT_EQ(ToHotKeyModifiers(wxMOD_CONTROL), 2);
    EXPECT_EQ(ToHotKeyModifiers(wxMOD_ALT), 4);
    EXPECT_EQ(ToHotKeyModifiers(wxMOD_SHIFT | wxMOD_CONTROL | wxMOD_ALT | wxMOD_META), 7);
    EXPECT_TRUE(IsModifierKey(WXK_CONTROL));
    EXPECT_TRUE(IsModifierKey(WXK_SHIFT));
    EXPECT_TRUE(IsModifierKey(WXK_ALT));
    EXPECT_FALSE(IsModifierKey('B'));
}

} // namespace
} // namespace test_kit_keys
