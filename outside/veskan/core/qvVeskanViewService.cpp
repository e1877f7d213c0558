/*
 * Keeps the state of the view: the scene, the boxes the camera can frame, zoom, pan and the
 * display switches. A new scene rebuilds the fitted bounds when its path, machine box or parts
 * version changed, while the focus calls choose a box of their own and pass it to FrameBox. The
 * client's calls first record their name and then change the state, so the record shows their
 * order. SetScene is not recorded.
 */
#include "outside/veskan/core/qvVeskanViewService.h"

#include <algorithm>
#include <cmath>

namespace
{

// Exact comparison is enough to notice a changed box, since an unchanged scene hands over the same
// numbers.
bool Same(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Grows the box by a point. While any is false, low and high are not read but overwritten by the
// first point, so callers may pass them without starting values.
void Include(const cadcam::qvTPoint3d<float>& point, bool& any, cadcam::qvTPoint3d<float>& low,
             cadcam::qvTPoint3d<float>& high)
{
    if (!any)
    {
        low = high = point;
        any = true;
        return;
    }
    low.Set(std::min(low.x, point.x), std::min(low.y, point.y), std::min(low.z, point.z));
    high.Set(std::max(high.x, point.x), std::max(high.y, point.y), std::max(high.z, point.z));
}

// The matrix is stored by columns, so elements 12 to 14 are the shift: an identity with 5 in
// element 12 takes (1, 2, 3) to (6, 2, 3). The bottom row is ignored, so the matrix must be
// affine.
cadcam::qvTPoint3d<float> Transformed(const qvVeskanViewScene::Matrix& m,
                                      const cadcam::qvTPoint3d<float>& p)
{
    return cadcam::qvTPoint3d<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                     m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                     m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

} // namespace

// With the tool or work area focus on, a new path, box or parts version also resets zoom and pan
// through FrameFocus. With neither on, both stay as they are.
void qvVeskanViewService::SetScene(const qvVeskanViewScene& scene)
{
    // The shared pointers are compared, not the points, so an equal path in a new vector counts as
    // new. All comparisons must come before m_scene is overwritten below.
    const bool newPath = scene.m_toolpath != m_scene.m_toolpath;
    const bool newBox = scene.m_hasMachineBox != m_scene.m_hasMachineBox ||
                        !Same(scene.m_machineMin, m_scene.m_machineMin) ||
                        !Same(scene.m_machineMax, m_scene.m_machineMax);
    const bool newParts = scene.m_partsVersion != m_scene.m_partsVersion;
    const bool newColors = scene.m_toolpathColors != m_scene.m_toolpathColors;
    m_scene = scene;
    // New colours alone raise the version but leave the bounds, as they move no point.
    if (newPath || newColors)
        ++m_toolpathVersion;
    if (!newPath && !newBox && !newParts)
        return;
    // Once per load, not per frame: a path may have a million points. Parts
    // that move later leave the camera where it is.
    m_hasFitBounds = false;
    if (m_scene.m_hasMachineBox)
    {
        // Two opposite corners suffice, as the box lies along the machine axes.
        Include(m_scene.m_machineMin, m_hasFitBounds, m_fitMin, m_fitMax);
        Include(m_scene.m_machineMax, m_hasFitBounds, m_fitMin, m_fitMax);
    }
    for (const qvVeskanViewScene::Part& part : m_scene.m_parts)
        for (const cadcam::qvTPoint3d<float>& point : *part.m_mesh->GetPointList())
            Include(Transformed(part.m_matrix, point), m_hasFitBounds, m_fitMin, m_fitMax);
    if (m_scene.m_toolpath)
        for (const cadcam::qvTPoint3d<float>& point : *m_scene.m_toolpath)
            Include(Transformed(m_scene.m_workpieceFrame, point), m_hasFitBounds, m_fitMin,
                    m_fitMax);
    // A focus asked for before its object was loaded frames it now.
    if (m_toolFocus || m_workAreaFocus)
        FrameFocus();
}

// Without a box, low and high are stored but only the false flag matters, and the camera goes back
// to the fitted bounds.
void qvVeskanViewService::FrameBox(bool hasBox, const cadcam::qvTPoint3d<float>& low,
                                   const cadcam::qvTPoint3d<float>& high)
{
    m_hasFrameBox = hasBox;
    m_frameMin = low;
    m_frameMax = high;
    m_zoom = 1.0f;
    m_pan = cadcam::qvTPoint2d<float>();
}

// When it returns false, low and high are left untouched.
bool qvVeskanViewService::WorkpieceBox(cadcam::qvTPoint3d<float>& low,
                                       cadcam::qvTPoint3d<float>& high) const
{
    bool any = false;
    for (const qvVeskanViewScene::Part& part : m_scene.m_parts)
    {
        // Workpiece, stock and initial stock, where they stand now.
        if (part.m_kind != 6 && part.m_kind != 7 && part.m_kind != 9)
            continue;
        for (const cadcam::qvTPoint3d<float>& point : *part.m_mesh->GetPointList())
            Include(Transformed(part.m_matrix, point), any, low, high);
    }
    // A machine without them shows its work by the tool path.
    if (!any && m_scene.m_toolpath)
        for (const cadcam::qvTPoint3d<float>& point : *m_scene.m_toolpath)
            Include(Transformed(m_scene.m_workpieceFrame, point), any, low, high);
    return any;
}

bool qvVeskanViewService::ToolBox(cadcam::qvTPoint3d<float>& low,
                                  cadcam::qvTPoint3d<float>& high) const
{
    if (!m_scene.m_hasTool)
        return false;
    float length = m_scene.m_toolLength;
    float diameter = m_scene.m_toolDiameter;
    // Shank and holder sit on top of the cutting part, so lengths add up while the widest diameter
    // counts. A tool 50 long and 10 wide with a shank of 30 by 12 and a holder of 40 by 60 gives
    // length 120 and diameter 60. The loop starts at 1 because the cutting part's size is already
    // in.
    if (m_scene.m_hasToolLook)
        for (size_t k = 1; k < m_scene.m_toolParts.size(); ++k)
        {
            length += std::max(m_scene.m_toolParts[k].m_length, 0.0f);
            diameter = std::max(diameter, m_scene.m_toolParts[k].m_diameter);
        }
    const cadcam::qvTPoint3d<float>& axis = m_scene.m_toolAxis;
    const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Dividing by the axis length lets the axis have any length: for length 100 and axis (0, 0, 2)
    // the factor is 50 and the top lies 100 above the tip. A zero axis puts the top on the tip.
    const float along = axisLength > 0.0f ? length / axisLength : 0.0f;
    const cadcam::qvTPoint3d<float>& tip = m_scene.m_toolTip;
    const cadcam::qvTPoint3d<float> top(tip.x + axis.x * along, tip.y + axis.y * along,
                                        tip.z + axis.z * along);
    bool any = false;
    // The frame is rigid: the radius reaches as far in every direction.
    const float radius = diameter / 2.0f;
    // Each end is boxed as a ball of the radius, so the box may reach past the tool: a tip at
    // machine z 0 with radius 5 gives a low z of -5 or less.
    for (const cadcam::qvTPoint3d<float>& end : {tip, top})
    {
        const cadcam::qvTPoint3d<float> p = Transformed(m_scene.m_workpieceFrame, end);
        Include(cadcam::qvTPoint3d<float>(p.x - radius, p.y - radius, p.z - radius), any, low,
                high);
        Include(cadcam::qvTPoint3d<float>(p.x + radius, p.y + radius, p.z + radius), any, low,
                high);
    }
    return any;
}

void qvVeskanViewService::FrameFocus()
{
    cadcam::qvTPoint3d<float> low, high;
    bool has = false;
    // The enabling calls clear the other flag, so at most one focus is on. If its object is
    // missing, or no focus is on, has stays false and the fitted bounds are framed.
    if (m_toolFocus)
        has = ToolBox(low, high);
    else if (m_workAreaFocus)
        has = WorkpieceBox(low, high);
    FrameBox(has, low, high);
}

void qvVeskanViewService::SetSceneSize(int width, int height)
{
    Record("SetSceneSize");
    m_width = width;
    m_height = height;
}

// The focus flags stay as they are, so a focus still on frames its object again at the next load.
void qvVeskanViewService::FitToScreen()
{
    Record("FitToScreen");
    FrameBox(false, m_frameMin, m_frameMax);
}

void qvVeskanViewService::SetZoom(float zoom)
{
    Record("SetZoom");
    m_zoom = zoom;
}

void qvVeskanViewService::SetPan(cadcam::qvTPoint2d<float> pan)
{
    Record("SetPan");
    m_pan = pan;
}

// Only the orientation changes; zoom, pan and the framed box are kept.
void qvVeskanViewService::SetCurrentView(const qvVeskanView& view)
{
    Record("SetCurrentView");
    m_view = view;
}

void qvVeskanViewService::SetManualMode(bool on)
{
    Record("SetManualMode");
    m_manualMode = on;
}

// Hiding an object also drops its transparency: show false with transparent true stores false for
// both, so showing it again must ask for transparency anew.
void qvVeskanViewService::SetVisibility(const char* call, Visibility& object, bool show,
                                        bool transparent)
{
    Record(call);
    object.shown = show;
    // Transparency is a way of showing.
    object.transparent = show && transparent;
}

void qvVeskanViewService::EnableMachineHousing(bool show, bool transparent)
{
    SetVisibility("EnableMachineHousing", m_housing, show, transparent);
}

void qvVeskanViewService::EnableStock(bool show, bool transparent)
{
    SetVisibility("EnableStock", m_stock, show, transparent);
}

void qvVeskanViewService::EnableInitialStock(bool show, bool transparent)
{
    SetVisibility("EnableInitialStock", m_initialStock, show, transparent);
}

void qvVeskanViewService::EnableWorkpiece(bool show, bool transparent)
{
    SetVisibility("EnableWorkpiece", m_workpiece, show, transparent);
}

void qvVeskanViewService::EnableTools(bool show, bool transparent)
{
    SetVisibility("EnableTools", m_tools, show, transparent);
}

void qvVeskanViewService::EnableFixture(bool show, bool transparent)
{
    SetVisibility("EnableFixture", m_fixture, show, transparent);
}

void qvVeskanViewService::EnableToolpath(bool show, bool transparent)
{
    SetVisibility("EnableToolpath", m_toolpath, show, transparent);
}

// Turning the focus off clears only the flag; the framed box, zoom and pan stay. Turning it on
// frames the tool where it is now, and later tool positions do not reframe it.
void qvVeskanViewService::EnableToolFocus(bool on)
{
    Record("EnableToolFocus");
    m_toolFocus = on;
    if (!on)
        return;
    m_workAreaFocus = false;
    FrameFocus();
}

void qvVeskanViewService::EnableWorkAreaFocus(bool on)
{
    Record("EnableWorkAreaFocus");
    m_workAreaFocus = on;
    if (!on)
        return;
    // Must be cleared before FrameFocus, which looks at the tool focus first and would frame the
    // tool instead.
    m_toolFocus = false;
    FrameFocus();
}

void qvVeskanViewService::EnableMachineFocus(bool on)
{
    Record("EnableMachineFocus");
    // The machine is followed when nothing else is; turning that off leaves
    // the camera where it is.
    if (on)
    {
        // With both flags cleared, FrameFocus finds no box and so returns the camera to the fitted
        // bounds.
        m_toolFocus = false;
        m_workAreaFocus = false;
        FrameFocus();
    }
}

// This and the setters below only record the call and store the value; none of them draws or moves
// the camera.
void qvVeskanViewService::SetBgGradientEnabled(bool on)
{
    Record("SetBgGradientEnabled");
    m_gradientEnabled = on;
}

void qvVeskanViewService::SetBGColor(const mmedia::qvColor& color)
{
    Record("SetBGColor");
    m_background = color;
}

// The plain colour and the gradient are kept apart from the switch between them, so switching
// loses neither.
void qvVeskanViewService::SetBgGradientColor(const mmedia::qvColorGradient& gradient)
{
    Record("SetBgGradientColor");
    m_gradient = gradient;
}

void qvVeskanViewService::SetAnimationLength(unsigned length)
{
    Record("SetAnimationLength");
    m_animationLength = length;
}

void qvVeskanViewService::ShowRuler(bool show)
{
    Record("ShowRuler");
    m_ruler = show;
}

void qvVeskanViewService::SetRulerPosition(int position)
{
    Record("SetRulerPosition");
    m_rulerPosition = position;
}

void qvVeskanViewService::ShowGouges(bool show)
{
    Record("ShowGouges");
    m_gouges = show;
}

void qvVeskanViewService::ShowCenterPoint(bool show)
{
    Record("ShowCenterPoint");
    m_centerPoint = show;
}

void qvVeskanViewService::ShowMachineCenterPoint(bool show)
{
    Record("ShowMachineCenterPoint");
    m_machineCenterPoint = show;
}

void qvVeskanViewService::ShowCompass(bool show)
{
    Record("ShowCompass");
    m_compass = show;
}

// The position is kept apart from the compass switch, so it outlasts hiding the compass.
void qvVeskanViewService::SetCoordinateSystemPosition(int position)
{
    Record("SetCoordinateSystemPosition");
    m_compassPosition = position;
}

void qvVeskanViewService::ShowMachineItemsInfo(bool show)
{
    Record("ShowMachineItemsInfo");
    m_machineItemsInfo = show;
}
