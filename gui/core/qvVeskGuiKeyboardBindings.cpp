/*
 * Gives the GUI's actions their default keys and moves bindings between memory and the settings
 * store. The member functions handle the GUI's own actions, while the static overloads do the same
 * for the core's keyboard and mouse objects through their getters and setters. Macro lists pair
 * each action with its value name, and both directions end in SaveBindingValue or
 * LoadBindingValue, which share one 10-byte format. Construction sets the defaults first, so a
 * later load has a binding to fall back on for each value it cannot read.
 */
#include "gui/core/qvVeskGuiKeyboardBindings.h"

#include <cstring>

#include "outside/veskan/core/qvVeskanKeyboardBindings.h"
#include "outside/veskan/core/qvVeskanMouseBindings.h"
#include "platform/qvSettingsStore.h"

namespace
{

// Looks the key up by name and gives it modifier 0, meaning the key pressed alone.
misc::qvActionKeyBinding DefaultBinding(const char* keyName)
{
    return misc::qvActionKeyBinding(misc::qvActionKeyBinding::GetKeyCode(keyName), 0);
}

// A stored binding: the kit's two-word array with its 16-bit count.
const uint32_t kBindingValueSize = 10;
// Both constants describe one layout: 2 bytes of count plus 2 words of 4 bytes make the 10 bytes
// above, so they have to change together.
const uint16_t kBindingWordCount = 2;

} // namespace

qvVeskGuiKeyboardBindings::qvVeskGuiKeyboardBindings()
{
    // A virtual call from a constructor runs this class's version, so an override in a derived
    // class has no effect at this point.
    LoadHardcodedMap();
}

qvVeskGuiKeyboardBindings::~qvVeskGuiKeyboardBindings() = default;

// Overwrites all eighteen bindings, so it also serves to go back to the defaults after a load or
// an edit.
void qvVeskGuiKeyboardBindings::LoadHardcodedMap()
{
    m_ToolPathBackplotMode = DefaultBinding("B");
    m_MaterialVerificationMode = DefaultBinding("V");
    m_MachineKinematicMode = DefaultBinding("K");
    m_ToolFocus = DefaultBinding("T");
    m_WorkpieceFocus = DefaultBinding("W");
    m_MachineFocus = DefaultBinding("M");
    m_StepForward = DefaultBinding("PgDn");
    m_StepBackwards = DefaultBinding("PgUp");
    m_Run = DefaultBinding("R");
    m_Stop = DefaultBinding("S");
    m_Pause = DefaultBinding("P");
    m_PreviousOpertaion = DefaultBinding("Back");
    m_NextOperation = DefaultBinding("Enter");
    m_Restart = DefaultBinding("Home");
    m_Loop = DefaultBinding("L");
    m_FastRun = DefaultBinding("Space");
    m_SpeedUp = DefaultBinding("+");
    m_SpeedDown = DefaultBinding("-");
}

// Compares member by member; a new action has to be added here as well as to the defaults and the
// value list, or two sets that differ in it would count as equal.
bool qvVeskGuiKeyboardBindings::operator==(const qvVeskGuiKeyboardBindings& other) const
{
    return m_ToolPathBackplotMode == other.m_ToolPathBackplotMode &&
           m_MaterialVerificationMode == other.m_MaterialVerificationMode &&
           m_MachineKinematicMode == other.m_MachineKinematicMode &&
           m_ToolFocus == other.m_ToolFocus && m_WorkpieceFocus == other.m_WorkpieceFocus &&
           m_MachineFocus == other.m_MachineFocus && m_StepForward == other.m_StepForward &&
           m_StepBackwards == other.m_StepBackwards && m_Run == other.m_Run &&
           m_Stop == other.m_Stop && m_Pause == other.m_Pause &&
           m_PreviousOpertaion == other.m_PreviousOpertaion &&
           m_NextOperation == other.m_NextOperation && m_Restart == other.m_Restart &&
           m_Loop == other.m_Loop && m_FastRun == other.m_FastRun && m_SpeedUp == other.m_SpeedUp &&
           m_SpeedDown == other.m_SpeedDown;
}

// Create also makes a key that does not exist yet, so the first save needs no preparation.
void qvVeskGuiKeyboardBindings::SaveBindingValue(const std::string& registryKey,
                                                 const std::string& valueName,
                                                 const misc::qvActionKeyBinding& binding)
{
    platform::SettingsKey key;
    if (key.Create(registryKey) != platform::kSettingsSuccess)
        return;
    uint8_t data[kBindingValueSize];
    const uint32_t boundKey = binding.GetBoundKey();
    const uint32_t modifier = binding.GetKeyModifier();
    // Bytes are placed by shifting, low byte first, so the stored form does not depend on the
    // machine's byte order. The count 2 becomes 02 00.
    data[0] = static_cast<uint8_t>(kBindingWordCount & 0xFF);
    data[1] = static_cast<uint8_t>(kBindingWordCount >> 8);
    for (int i = 0; i < 4; ++i)
    {
        // The key fills bytes 2 to 5 and the modifier bytes 6 to 9. A key code of 0x0125, for
        // example, is stored as 25 01 00 00.
        data[2 + i] = static_cast<uint8_t>(boundKey >> (8 * i));
        data[6 + i] = static_cast<uint8_t>(modifier >> (8 * i));
    }
    key.SetValue(valueName, platform::kSettingsTypeBinary, data, kBindingValueSize);
}

// Leaves the binding untouched on each early return, which is what lets callers pass in a default
// and keep it.
void qvVeskGuiKeyboardBindings::LoadBindingValue(const std::string& registryKey,
                                                 const std::string& valueName,
                                                 misc::qvActionKeyBinding& binding)
{
    // Create would make a missing key, so this test keeps a mere load from adding an empty key to
    // the store.
    if (!platform::SettingsKey::Exists(registryKey))
        return;
    platform::SettingsKey key;
    if (key.Create(registryKey) != platform::kSettingsSuccess)
        return;
    uint8_t data[kBindingValueSize];
    // Goes in as the room in the buffer and comes back as the size of the stored value, which must
    // be exactly 10. The value's type is not asked for.
    uint32_t size = kBindingValueSize;
    if (key.QueryValue(valueName, nullptr, data, &size) != platform::kSettingsSuccess ||
        size != kBindingValueSize)
        return;
    // Rebuilt from two bytes, low byte first: 02 00 gives 2, and any other count is refused.
    const uint16_t count = static_cast<uint16_t>(data[0] | (data[1] << 8));
    if (count != kBindingWordCount)
        return;
    uint32_t boundKey = 0;
    uint32_t modifier = 0;
    for (int i = 0; i < 4; ++i)
    {
        boundKey |= static_cast<uint32_t>(data[2 + i]) << (8 * i);
        modifier |= static_cast<uint32_t>(data[6 + i]) << (8 * i);
    }
    // Both parts are set after the last check, so a binding is never left with a new key and an
    // old modifier.
    binding.SetBoundKey(boundKey);
    // The modifier is stored in 32 bits but set as 16, so the upper half is dropped: 0x00010002
    // would load as 2.
    binding.SetKeyModifier(static_cast<uint16_t>(modifier));
}

// The one list of value names for both saving and loading, so the two cannot drift apart. It names
// members without an object and therefore works only inside a member function. The strings are the
// stored names, "previousOpertaion" included: changing a spelling would make bindings saved
// earlier unreachable.
#define QV_GUI_BINDING_VALUES(apply)                                                               \
    apply("toolPathBackplotMode", m_ToolPathBackplotMode);                                         \
    apply("materialVerificationMode", m_MaterialVerificationMode);                                 \
    apply("machineKinematicMode", m_MachineKinematicMode);                                         \
    apply("toolFocus", m_ToolFocus);                                                               \
    apply("workpieceFocus", m_WorkpieceFocus);                                                     \
    apply("machineFocus", m_MachineFocus);                                                         \
    apply("stepForward", m_StepForward);                                                           \
    apply("stepBackwards", m_StepBackwards);                                                       \
    apply("run", m_Run);                                                                           \
    apply("stop", m_Stop);                                                                         \
    apply("pause", m_Pause);                                                                       \
    apply("previousOpertaion", m_PreviousOpertaion);                                               \
    apply("nextOperation", m_NextOperation);                                                       \
    apply("restart", m_Restart);                                                                   \
    apply("loop", m_Loop);                                                                         \
    apply("fastRun", m_FastRun);                                                                   \
    apply("speedUp", m_SpeedUp);                                                                   \
    apply("speedDown", m_SpeedDown);

// registryKey must not be null, since a std::string is built from it; the same holds for the other
// save and load functions that take it.
void qvVeskGuiKeyboardBindings::SaveToRegistry(const char* registryKey)
{
    const std::string key = registryKey;
    auto save = [&key](const char* name, const misc::qvActionKeyBinding& binding)
    { SaveBindingValue(key, name, binding); };
    // No semicolon is needed, because the list supplies its own after each entry.
    QV_GUI_BINDING_VALUES(save)
}

void qvVeskGuiKeyboardBindings::LoadFromRegistry(const char* registryKey)
{
    const std::string key = registryKey;
    // Takes the binding by non-const reference, so the stored value goes straight into the member.
    auto load = [&key](const char* name, misc::qvActionKeyBinding& binding)
    { LoadBindingValue(key, name, binding); };
    QV_GUI_BINDING_VALUES(load)
}

// The core's bindings: each action's binding is taken from the object, the
// stored value laid over it, and the result set back.
#define QV_GUI_SAVE_CORE_VALUE(Member, name) SaveBindingValue(key, name, bindings.Get##Member());
// Works on a copy and hands it back through the setter, even when nothing was stored; the setter
// then gets the value the getter gave. The macro expects variables called key and bindings where
// it is expanded.
#define QV_GUI_LOAD_CORE_VALUE(Member, name)                                                       \
    {                                                                                              \
        misc::qvActionKeyBinding binding = bindings.Get##Member();                                 \
        LoadBindingValue(key, name, binding);                                                      \
        bindings.Set##Member(binding);                                                             \
    }

// The action list comes from the core's header, which applies the given macro to each action, so
// an action added there is saved and loaded without a change here.
void qvVeskGuiKeyboardBindings::SaveToRegistry(const char* registryKey,
                                               const qvVeskanKeyboardBindings& bindings)
{
    const std::string key = registryKey;
    QV_VESKAN_KEYBOARD_ACTIONS(QV_GUI_SAVE_CORE_VALUE)
}

void qvVeskGuiKeyboardBindings::SaveToRegistry(const char* registryKey,
                                               const qvVeskanMouseBindings& bindings)
{
    const std::string key = registryKey;
    QV_VESKAN_MOUSE_ACTIONS(QV_GUI_SAVE_CORE_VALUE)
}

// Values are laid over the caller's object one at a time, so it should hold its defaults before
// the call.
void qvVeskGuiKeyboardBindings::LoadFromRegistry(const char* registryKey,
                                                 qvVeskanKeyboardBindings& bindings)
{
    const std::string key = registryKey;
    QV_VESKAN_KEYBOARD_ACTIONS(QV_GUI_LOAD_CORE_VALUE)
}

void qvVeskGuiKeyboardBindings::LoadFromRegistry(const char* registryKey,
                                                 qvVeskanMouseBindings& bindings)
{
    const std::string key = registryKey;
    QV_VESKAN_MOUSE_ACTIONS(QV_GUI_LOAD_CORE_VALUE)
}
