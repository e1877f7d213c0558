/*
 * Builds the 3d view's default mouse map and compares two maps. Each default pairs a button code,
 * looked up by name, with at most one modifier bit. The comparison is generated from the header's
 * action list, so it follows that list without an edit here.
 */
#include "outside/veskan/core/qvVeskanMouseBindings.h"

namespace
{

misc::qvActionKeyBinding Button(const char* name, uint16_t modifier = 0)
{
    return misc::qvActionKeyBinding(misc::qvActionKeyBinding::GetKeyCode(name), modifier);
}

const uint16_t kShift = misc::qvActionKeyBinding::kShift;
const uint16_t kCtrl = misc::qvActionKeyBinding::kCtrl;
const uint16_t kAlt = misc::qvActionKeyBinding::kAlt;

} // namespace

// Assigns every action of the list, so nothing of an earlier map remains afterwards. An action
// added to the list needs its own line here, or it keeps its old binding.
void qvVeskanMouseBindings::LoadHardcodedMap()
{
    m_PaneBinding = Button("MiddleButton");
    m_RotateBinding = Button("RightButton");
    m_RotateSphere = Button("RightButton", kCtrl);
    m_ZoomBinding = Button("LeftRightButton");
    m_PositionZoomBinding = Button("Wheel");
    m_PositionZoomInvertBinding = Button("Wheel", kShift);
    m_PositionZoomInBinding = Button("LeftButton", kCtrl);
    m_PositionZoomOutBinding = Button("LeftButton", kShift);
    m_RotateAroundCursor = Button("RightButton", kShift);
    m_PickStockPoint = Button("LeftDoubleClick");
    m_ToolJump = Button("LeftDoubleClick", kCtrl);
    m_ToolRepositionOnPlaneOrthogonalOnItsOrientation = Button("LeftButton", kAlt);
    m_ToolRepositionAlongItsAxis = Button("RightButton", kAlt);
    m_ToolTeleport = Button("LeftDoubleClick", kAlt);
}

bool qvVeskanMouseBindings::operator==(const qvVeskanMouseBindings& other) const
{
#define QV_VESKAN_MOUSE_EQUAL(Member, name)                                                        \
    if (m_##Member != other.m_##Member)                                                            \
        return false;
    // Expands to one early return per action.
    QV_VESKAN_MOUSE_ACTIONS(QV_VESKAN_MOUSE_EQUAL)
#undef QV_VESKAN_MOUSE_EQUAL
    return true;
}
