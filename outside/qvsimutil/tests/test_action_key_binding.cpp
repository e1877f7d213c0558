/*
 * Checks the key name table and the binding value type through the public interface. A list of
 * long names with literal codes is looked up in both directions; further tests cover the short
 * forms, names and codes that must find nothing, and the comparison of key and modifier. The codes
 * are written out here instead of being taken from the class, so a changed constant there makes a
 * test fail.
 */
#include "outside/qvsimutil/qvActionKeyBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_action_key_binding
{

namespace
{

using misc::qvActionKeyBinding;

struct NamedCode
{
    std::string name;
    uint32_t code;
};

// Every name with its Windows virtual-key (or mouse button) code.
std::vector<NamedCode> AllNames()
{
    std::vector<NamedCode> names;
    for (uint32_t i = 0; i < 26; ++i)
        names.push_back({std::string(1, static_cast<char>('A' + i)), 0x41 + i});
    for (uint32_t i = 0; i < 10; ++i)
    {
        names.push_back({std::string(1, static_cast<char>('0' + i)), 0x30 + i});
        names.push_back({"Num" + std::to_string(i), 0x60 + i});
    }
    // Counts from 1 to match the names: F1 is 0x70 + 1 - 1 = 0x70 and F24 is 0x87.
    for (uint32_t i = 1; i <= 24; ++i)
        names.push_back({"F" + std::to_string(i), 0x70 + i - 1});
    const NamedCode named[] = {
        {"Space", 0x20},
        {"Enter", 0x0D},
        {"Escape", 0x1B},
        {"Tab", 0x09},
        {"Backspace", 0x08},
        {"Insert", 0x2D},
        {"Delete", 0x2E},
        {"Home", 0x24},
        {"End", 0x23},
        {"PageUp", 0x21},
        {"PageDown", 0x22},
        {"Left", 0x25},
        {"Right", 0x27},
        {"Up", 0x26},
        {"Down", 0x28},
        {"Plus", 0xBB},
        {"Minus", 0xBD},
        {"NumPlus", 0x6B},
        {"NumMinus", 0x6D},
        {"LeftButton", 256},
        {"RightButton", 512},
        {"LeftRightButton", 768},
        {"MiddleButton", 1024},
        {"Wheel", 2048},
        {"LeftDoubleClick", 4096},
    };
    names.insert(names.end(), std::begin(named), std::end(named));
    return names;
}

TEST(KeyNames, EveryNameRoundTripsThroughItsCode)
{
    const std::vector<NamedCode> names = AllNames();
    // 26 letters, 10 digits, 10 keypad digits, 24 function keys and 25 named entries make 95. A
    // name added to the list changes this number.
    ASSERT_EQ(95u, names.size());
    for (const NamedCode& n : names)
    {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.code, qvActionKeyBinding::GetKeyCode(n.name));
        // Holds because the list has long names only; a short form would read back as its long
        // one.
        EXPECT_EQ(n.name, qvActionKeyBinding::GetKeyName(n.code));
    }
}

TEST(KeyNames, TheGuiDefaultNamesGiveTheirKeys)
{
    // The names the GUI's default bindings are written with; the short forms
    // name the same keys as the long ones.
    const NamedCode defaults[] = {
        {"B", 0x42},     {"V", 0x56},    {"K", 0x4B}, {"T", 0x54},     {"W", 0x57}, {"M", 0x4D},
        {"PgDn", 0x22},  {"PgUp", 0x21}, {"R", 0x52}, {"S", 0x53},     {"P", 0x50}, {"Back", 0x08},
        {"Enter", 0x0D}, {"Home", 0x24}, {"L", 0x4C}, {"Space", 0x20}, {"+", 0xBB}, {"-", 0xBD},
    };
    for (const NamedCode& d : defaults)
    {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.code, qvActionKeyBinding::GetKeyCode(d.name));
    }
    // The way back gives the long form even though "PgDn", "Back" and "+" were accepted above.
    EXPECT_EQ("PageDown", qvActionKeyBinding::GetKeyName(0x22));
    EXPECT_EQ("Backspace", qvActionKeyBinding::GetKeyName(0x08));
    EXPECT_EQ("Plus", qvActionKeyBinding::GetKeyName(0xBB));
}

TEST(KeyNames, UnknownNamesAndCodes)
{
    // Covers wrong case, numbers just outside F1 to F24 and Num0 to Num9, blanks that are not
    // trimmed, and a modifier, which is no key name.
    for (const std::string name : {"", "a", "space", "F0", "F25", "Num10", " A", "A ", "Ctrl"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(0u, qvActionKeyBinding::GetKeyCode(name));
    }
    // 0x88 lies one past F24, and 257 is the left button's 256 plus 1, which must not be read as
    // that button.
    for (const uint32_t code : {0u, 0x07u, 0x88u, 0x100000u, 257u, 8192u})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ("", qvActionKeyBinding::GetKeyName(code));
    }
}

TEST(Binding, KeyAndModifierAreKeptAndCompared)
{
    const qvActionKeyBinding none;
    EXPECT_EQ(0u, none.GetBoundKey());
    EXPECT_EQ(0u, none.GetKeyModifier());
    EXPECT_EQ(qvActionKeyBinding(0, 0), none);

    const qvActionKeyBinding ctrlB(0x42, qvActionKeyBinding::kCtrl);
    EXPECT_EQ(0x42u, ctrlB.GetBoundKey());
    EXPECT_EQ(2u, ctrlB.GetKeyModifier());
    EXPECT_EQ(0u, qvActionKeyBinding(0x42).GetKeyModifier());

    qvActionKeyBinding edited;
    edited.SetBoundKey(0x42);
    // The keys agree by now, but the modifier is still 0 against 2.
    EXPECT_NE(ctrlB, edited);
    edited.SetKeyModifier(qvActionKeyBinding::kCtrl);
    EXPECT_EQ(ctrlB, edited);
    EXPECT_FALSE(ctrlB != edited);
    // Same modifier, other key.
    EXPECT_NE(qvActionKeyBinding(0x43, qvActionKeyBinding::kCtrl), ctrlB);
    // The whole 16 bits of the modifier count.
    EXPECT_NE(qvActionKeyBinding(0x42, 0x8002), ctrlB);
}

} // namespace

} // namespace test_action_key_binding
