/*
 * Gives the 3d view's keyboard actions their built-in keys and compares two sets of bindings. The
 * defaults are written as key names and resolved to codes when LoadHardcodedMap runs, while the
 * comparison is generated from the action list macro, so an action added to that list is compared
 * at once but needs a line of its own to get a default.
 */
#include "outside/veskan/core/qvVeskanKeyboardBindings.h"

namespace
{

misc::qvActionKeyBinding Key(const char* name, uint16_t modifier = 0)
{
    return misc::qvActionKeyBinding(misc::qvActionKeyBinding::GetKeyCode(name), modifier);
}

const uint16_t kCtrl = misc::qvActionKeyBinding::kCtrl;

} // namespace

// Assigns each of the 26 actions, so nothing of an earlier map survives the call.
void qvVeskanKeyboardBindings::LoadHardcodedMap()
{
    m_ZoomInBinding = Key("NumPlus");
    m_ZoomOutBinding = Key("NumMinus");
    m_PositionZoomInBinding = Key("NumPlus", kCtrl);
    m_PositionZoomOutBinding = Key("NumMinus", kCtrl);
    m_FitToScreenBinding = Key("F");
    m_PaneUpBinding = Key("Up");
    m_PaneDownBinding = Key("Down");
    m_PaneLeftBinding = Key("Left");
    m_PaneRightBinding = Key("Right");
    m_CenterRotateLeftBinding = Key("Left", kCtrl);
    m_CenterRotateRightBinding = Key("Right", kCtrl);
    m_CenterRotateUpBinding = Key("Up", kCtrl);
    m_CenterRotateDownBinding = Key("Down", kCtrl);
    m_CenterRotateCWBinding = Key("E");
    m_CenterRotateCCWBinding = Key("Q");
    // The keypad as a map of the views: front 1, right 3, top 7, iso 0;
    // with Ctrl the opposite side.
    m_ViewFrontBinding = Key("Num1");
    m_ViewBackBinding = Key("Num1", kCtrl);
    m_ViewLeftBinding = Key("Num3", kCtrl);
    m_ViewRightBinding = Key("Num3");
    m_ViewTopBinding = Key("Num7");
    m_ViewBottomBinding = Key("Num7", kCtrl);
    m_ViewIsoBinding = Key("Num0");
    m_CenterRotateLeft90Binding = Key("Num4");
    m_CenterRotateRight90Binding = Key("Num6");
    m_CenterRotateUp90Binding = Key("Num8");
    m_CenterRotateDown90Binding = Key("Num2");
}

bool qvVeskanKeyboardBindings::operator==(const qvVeskanKeyboardBindings& other) const
{
#define QV_VESKAN_KEYBOARD_EQUAL(Member, name)                                                     \
    if (m_##Member != other.m_##Member)                                                            \
        return false;
    // Expands to one early return per action; the stored name is passed in too but plays no part
    // in the comparison.
    QV_VESKAN_KEYBOARD_ACTIONS(QV_VESKAN_KEYBOARD_EQUAL)
#undef QV_VESKAN_KEYBOARD_EQUAL
    return true;
}
