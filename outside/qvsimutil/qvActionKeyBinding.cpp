/*
 * Translates between the names of keys and mouse buttons and their numeric codes, and compares
 * bindings. One table object, built on first use, holds two maps: name to code and code to name.
 * Its constructor fills both with the long names, then adds the short forms to the first map
 * alone, so two names can lead to one code while a code reads back as one name. The static lookups
 * of the binding class only read this table.
 */
#include "outside/qvsimutil/qvActionKeyBinding.h"

#include <map>
#include <utility>
#include <vector>

namespace misc
{
namespace
{

// Windows virtual-key codes.
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVk0 = 0x30;
constexpr uint32_t kVkA = 0x41;
constexpr uint32_t kVkNumpad0 = 0x60;
constexpr uint32_t kVkAdd = 0x6B;
constexpr uint32_t kVkSubtract = 0x6D;
constexpr uint32_t kVkF1 = 0x70;
constexpr uint32_t kVkOemPlus = 0xBB;
constexpr uint32_t kVkOemMinus = 0xBD;
// F1 is 0x70 and the codes run on without a gap, so F24 gets 0x70 + 23 = 0x87.
constexpr int kFunctionKeys = 24;

// Mouse button codes of the mouse bindings.
constexpr uint32_t kLeftButton = 256;
constexpr uint32_t kRightButton = 512;
// The sum of the left and right codes, 256 + 512, yet looked up as a code of its own: the lookup
// does not split a code into bits.
constexpr uint32_t kLeftRightButton = 768;
constexpr uint32_t kMiddleButton = 1024;
constexpr uint32_t kWheel = 2048;
constexpr uint32_t kLeftDoubleClick = 4096;

class KeyNames
{
public:
    KeyNames()
    {
        for (uint32_t i = 0; i < 26; ++i)
            Add(kVkA + i, std::string(1, static_cast<char>('A' + i)));
        for (uint32_t i = 0; i < 10; ++i)
        {
            Add(kVk0 + i, std::string(1, static_cast<char>('0' + i)));
            Add(kVkNumpad0 + i, "Num" + std::to_string(i));
        }
        for (int i = 0; i < kFunctionKeys; ++i)
            Add(kVkF1 + static_cast<uint32_t>(i), "F" + std::to_string(i + 1));
        const std::pair<uint32_t, const char*> named[] = {
            {kVkSpace, "Space"},
            {kVkReturn, "Enter"},
            {kVkEscape, "Escape"},
            {kVkTab, "Tab"},
            {kVkBack, "Backspace"},
            {kVkInsert, "Insert"},
            {kVkDelete, "Delete"},
            {kVkHome, "Home"},
            {kVkEnd, "End"},
            {kVkPrior, "PageUp"},
            {kVkNext, "PageDown"},
            {kVkLeft, "Left"},
            {kVkRight, "Right"},
            {kVkUp, "Up"},
            {kVkDown, "Down"},
            {kVkOemPlus, "Plus"},
            {kVkOemMinus, "Minus"},
            {kVkAdd, "NumPlus"},
            {kVkSubtract, "NumMinus"},
            {kLeftButton, "LeftButton"},
            {kRightButton, "RightButton"},
            {kLeftRightButton, "LeftRightButton"},
            {kMiddleButton, "MiddleButton"},
            {kWheel, "Wheel"},
            {kLeftDoubleClick, "LeftDoubleClick"},
        };
        for (const auto& entry : named)
            Add(entry.first, entry.second);
        // The short forms of the GUI's default bindings; names only.
        const std::pair<uint32_t, const char*> shortForms[] = {
            {kVkPrior, "PgUp"}, {kVkNext, "PgDn"},  {kVkBack, "Back"},
            {kVkOemPlus, "+"},  {kVkOemMinus, "-"},
        };
        // These go into the name map alone. Through Add they would also replace the long names,
        // and code 0x21 would read back as "PgUp" instead of "PageUp".
        for (const auto& entry : shortForms)
            m_codes[entry.second] = entry.first;
    }

    uint32_t Code(const std::string& name) const
    {
        // No entry has code 0, so 0 can stand for an unknown name.
        const auto found = m_codes.find(name);
        return found != m_codes.end() ? found->second : 0;
    }

    std::string Name(uint32_t code) const
    {
        const auto found = m_names.find(code);
        return found != m_names.end() ? found->second : std::string();
    }

private:
    void Add(uint32_t code, const std::string& name)
    {
        // Both maps overwrite: a code added twice keeps its last name, while both names still lead
        // to it.
        m_codes[name] = code;
        m_names[code] = name;
    }

    std::map<std::string, uint32_t> m_codes;
    std::map<uint32_t, std::string> m_names;
};

const KeyNames& Names()
{
    // Built at the first call and kept until the program ends. C++11 runs this initialisation once
    // even when several threads arrive together, and afterwards the maps are only read.
    static const KeyNames names;
    return names;
}

} // namespace

qvActionKeyBinding::qvActionKeyBinding(uint32_t key, uint16_t modifier)
    : m_key(key), m_modifier(modifier)
{
}

bool qvActionKeyBinding::operator==(const qvActionKeyBinding& other) const
{
    return m_key == other.m_key && m_modifier == other.m_modifier;
}

bool qvActionKeyBinding::operator!=(const qvActionKeyBinding& other) const
{
    return !(*this == other);
}

uint32_t qvActionKeyBinding::GetKeyCode(const std::string& keyName)
{
    return Names().Code(keyName);
}

std::string qvActionKeyBinding::GetKeyName(uint32_t keyCode)
{
    return Names().Name(keyCode);
}

} // namespace misc
