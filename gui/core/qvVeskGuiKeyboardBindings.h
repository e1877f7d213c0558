#pragma once

#include <string>

#include "gui/core/qvVeskGuiApi.h"
#include "outside/qvsimutil/qvActionKeyBinding.h"

class qvVeskanKeyboardBindings;
class qvVeskanMouseBindings;

// The key bindings of the GUI's own eighteen actions.
class QVGUI_API qvVeskGuiKeyboardBindings
{
public:
    qvVeskGuiKeyboardBindings();
    qvVeskGuiKeyboardBindings(const qvVeskGuiKeyboardBindings&) = default;
    qvVeskGuiKeyboardBindings& operator=(const qvVeskGuiKeyboardBindings&) = default;
    virtual ~qvVeskGuiKeyboardBindings();

#define QV_GUI_BINDING(Name)                                                                       \
    virtual void Set##Name(const misc::qvActionKeyBinding& binding)                                \
    {                                                                                              \
        m_##Name = binding;                                                                        \
    }                                                                                              \
    virtual const misc::qvActionKeyBinding& Get##Name() const                                      \
    {                                                                                              \
        return m_##Name;                                                                           \
    }
    QV_GUI_BINDING(ToolPathBackplotMode)
    QV_GUI_BINDING(MaterialVerificationMode)
    QV_GUI_BINDING(MachineKinematicMode)
    QV_GUI_BINDING(ToolFocus)
    QV_GUI_BINDING(WorkpieceFocus)
    QV_GUI_BINDING(MachineFocus)
    QV_GUI_BINDING(StepForward)
    QV_GUI_BINDING(StepBackwards)
    QV_GUI_BINDING(Run)
    QV_GUI_BINDING(Stop)
    QV_GUI_BINDING(Pause)
    QV_GUI_BINDING(PreviousOpertaion)
    QV_GUI_BINDING(NextOperation)
    QV_GUI_BINDING(Restart)
    QV_GUI_BINDING(Loop)
    QV_GUI_BINDING(FastRun)
    QV_GUI_BINDING(SpeedUp)
    QV_GUI_BINDING(SpeedDown)
#undef QV_GUI_BINDING

    // Every binding to its default key, without modifier.
    virtual void LoadHardcodedMap();
    // The eighteen values under a key of the settings store; a missing or
    // malformed value keeps the binding held.
    virtual void SaveToRegistry(const char* registryKey);
    virtual void LoadFromRegistry(const char* registryKey);

    // The core view's 26 keyboard and 14 mouse values under the same key.
    // Loading goes action by action: a stored value replaces the binding the
    // object holds for its action, every other binding stays.
    static void SaveToRegistry(const char* registryKey, const qvVeskanKeyboardBindings& bindings);
    static void SaveToRegistry(const char* registryKey, const qvVeskanMouseBindings& bindings);
    static void LoadFromRegistry(const char* registryKey, qvVeskanKeyboardBindings& bindings);
    static void LoadFromRegistry(const char* registryKey, qvVeskanMouseBindings& bindings);

    // One stored binding: 10 bytes, a 16-bit count 2, the key and the
    // modifier as 32-bit words. Failures are silent.
    static void SaveBindingValue(const std::string& registryKey, const std::string& valueName,
                                 const misc::qvActionKeyBinding& binding);
    static void LoadBindingValue(const std::string& registryKey, const std::string& valueName,
                                 misc::qvActionKeyBinding& binding);

    bool operator==(const qvVeskGuiKeyboardBindings& other) const;
    bool operator!=(const qvVeskGuiKeyboardBindings& other) const
    {
        return !(*this == other);
    }

private:
    misc::qvActionKeyBinding m_ToolPathBackplotMode;
    misc::qvActionKeyBinding m_MaterialVerificationMode;
    misc::qvActionKeyBinding m_MachineKinematicMode;
    misc::qvActionKeyBinding m_ToolFocus;
    misc::qvActionKeyBinding m_WorkpieceFocus;
    misc::qvActionKeyBinding m_MachineFocus;
    misc::qvActionKeyBinding m_StepForward;
    misc::qvActionKeyBinding m_StepBackwards;
    misc::qvActionKeyBinding m_Run;
    misc::qvActionKeyBinding m_Stop;
    misc::qvActionKeyBinding m_Pause;
    misc::qvActionKeyBinding m_PreviousOpertaion;
    misc::qvActionKeyBinding m_NextOperation;
    misc::qvActionKeyBinding m_Restart;
    misc::qvActionKeyBinding m_Loop;
    misc::qvActionKeyBinding m_FastRun;
    misc::qvActionKeyBinding m_SpeedUp;
    misc::qvActionKeyBinding m_SpeedDown;
};
