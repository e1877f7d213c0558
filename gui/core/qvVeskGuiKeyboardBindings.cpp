#include "gui/core/qvVeskGuiKeyboardBindings.h"

namespace
{

misc::qvActionKeyBinding DefaultBinding(const char* keyName)
{
    return misc::qvActionKeyBinding(misc::qvActionKeyBinding::GetKeyCode(keyName), 0);
}

} // namespace

qvVeskGuiKeyboardBindings::qvVeskGuiKeyboardBindings()
{
    LoadHardcodedMap();
}

qvVeskGuiKeyboardBindings::~qvVeskGuiKeyboardBindings() = default;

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
           m_Loop == other.m_Loop && m_FastRun == other.m_FastRun &&
           m_SpeedUp == other.m_SpeedUp && m_SpeedDown == other.m_SpeedDown;
}
