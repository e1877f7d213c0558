#pragma once

#include <cstdint>
#include <string>

namespace misc
{

// A key (or mouse button) bound to an action, with its modifier keys. For
// keys the bound key is a Windows virtual-key code, for mouse actions a
// button code (256 left, 512 right, 768 left and right, 1024 middle, 2048
// wheel, 4096 left double click); 0 binds nothing.
class qvActionKeyBinding
{
public:
    // Modifier bits, as the hot-key control gives them.
    static constexpr uint16_t kShift = 1;
    static constexpr uint16_t kCtrl = 2;
    static constexpr uint16_t kAlt = 4;
    static constexpr uint16_t kExtended = 8;

    qvActionKeyBinding() = default;
    explicit qvActionKeyBinding(uint32_t key, uint16_t modifier = 0);

    uint32_t GetBoundKey() const { return m_key; }
    uint16_t GetKeyModifier() const { return m_modifier; }
    void SetBoundKey(uint32_t key) { m_key = key; }
    void SetKeyModifier(uint16_t modifier) { m_modifier = modifier; }

    bool operator==(const qvActionKeyBinding& other) const;
    bool operator!=(const qvActionKeyBinding& other) const;

    // The code of a key name: "A".."Z", "0".."9", "F1".."F24", "Num0".."Num9",
    // "Space", "Enter", "Escape", "Tab", "Backspace", "Insert", "Delete",
    // "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up", "Down",
    // "Plus" and "Minus" (main keyboard), "NumPlus" and "NumMinus" (keypad),
    // the mouse buttons "LeftButton", "RightButton", "LeftRightButton",
    // "MiddleButton", "Wheel" and "LeftDoubleClick"; also the short forms
    // "PgUp", "PgDn", "Back", "+" and "-". Names match exactly; 0 for any
    // other name.
    static uint32_t GetKeyCode(const std::string& keyName);
    // The name of a code (the long form); empty for a code without one.
    static std::string GetKeyName(uint32_t keyCode);

private:
    uint32_t m_key = 0;
    uint16_t m_modifier = 0;
};

} // namespace misc

// For a bindings class that keeps one binding per action of its action list
// (apply(Member, "name")): the pair Get<Member>/Set<Member>, and the member.
#define QV_ACTION_BINDING_ACCESSORS(Member, name)                                                  \
    const misc::qvActionKeyBinding& Get##Member() const                                            \
    {                                                                                              \
        return m_##Member;                                                                         \
    }                                                                                              \
    void Set##Member(const misc::qvActionKeyBinding& binding)                                      \
    {                                                                                              \
        m_##Member = binding;                                                                      \
    }
#define QV_ACTION_BINDING_MEMBER(Member, name) misc::qvActionKeyBinding m_##Member;
