/*
 * Turns a point about a coordinate axis through the origin so that one in-plane coordinate takes a
 * requested value, and reports the signed turn in degrees. The constructor reduces the machine
 * definition once to an axis index and a sign. Place then works on the two in-plane coordinates
 * and rebuilds the point from them, so the axial coordinate stays as it was. Place reads the mode
 * to choose the coordinate and the half plane, so the mode has to be set before the call.
 */
#include "post/library/qvTableRotation.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qv4axKinematics.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// The comparison is exact: a direction such as (0, 0, 0.9999999) matches no axis and leaves the
// record unusable.
bool Is(const Point& p, double x, double y, double z)
{
    return p.x == x && p.y == y && p.z == z;
}

// The in-plane coordinates (a, b) and the axial one of each axis index.
void Split(const Point& p, int index, double& a, double& b)
{
    switch (index)
    {
    case 0:
        a = p.x;
        b = p.y;
        break;
    case 1:
        a = p.x;
        b = p.z;
        break;
    default:
        a = p.y;
        b = p.z;
        break;
    }
}

Point Join(const Point& p, int index, double a, double b)
{
    switch (index)
    {
    case 0:
        return Point(a, b, p.z);
    case 1:
        return Point(a, p.y, b);
    default:
        return Point(p.x, a, b);
    }
}

} // namespace

qvTableRotation::qvTableRotation(const qv4axMachDef& definition)
    : m_mode(0), m_usable(false), m_axisIndex(0), m_sign(0.0, 0.0, 1.0)
{
    m_usable =
        definition.GetConfiguration() == qv4axMachDef::ROTARY_TABLE &&
        IsAxisFrameOrthogonal(definition) &&
        std::fabs(definition.GetRotaryAxisDirection().Dot(definition.GetSpindleDirection())) == 1.0;
    if (!definition.AreAxesIdentity())
        m_axesMatrix = definition.GetInverseAxesMatrix();
    const Point& a = definition.GetRotaryAxisDirection();
    if (Is(a, 0.0, 0.0, 1.0) || Is(a, 0.0, 0.0, -1.0))
    {
        m_axisIndex = 0;
        // Place reads only the z component of m_sign, as a flag for a negative rotary direction,
        // whichever axis was matched.
        if (a.z == -1.0)
            m_sign = -m_sign;
    }
    else if (Is(a, 0.0, 1.0, 0.0) || Is(a, 0.0, -1.0, 0.0))
    {
        m_axisIndex = 1;
        if (a.y == -1.0)
            m_sign = -m_sign;
    }
    else if (Is(a, 1.0, 0.0, 0.0) || Is(a, -1.0, 0.0, 0.0))
    {
        m_axisIndex = 2;
        if (a.x == -1.0)
            m_sign = -m_sign;
    }
    else
        m_usable = false;
}

void qvTableRotation::Place(Point& point, double value, double& angle) const
{
    if (!m_usable)
        return;
    double a = 0.0, b = 0.0;
    Split(point, m_axisIndex, a, b);
    if (a == 0.0 && b == 0.0)
        return;
    const double r = std::sqrt(a * a + b * b);
    // Out of reach: the point keeps its place and the creator tries the next mode.
    if (!(std::fabs(value) <= r))
        return;
    // The reach test above keeps the radicand from going negative. With (3, 4) in the plane, value
    // 3 and mode 0, r is 5 and w is 4, so the point goes to (4, 3), a turn of about -16.26 degrees
    // for a positive z axis.
    const double w = std::sqrt(r * r - value * value);
    double a2 = 0.0, b2 = 0.0;
    switch (m_mode)
    {
    case 0:
        // A zero value uses r itself, which avoids the rounding in w, and also turns -0.0 into a
        // plain zero.
        a2 = value == 0.0 ? r : w;
        b2 = value == 0.0 ? 0.0 : value;
        break;
    case 1:
        a2 = value == 0.0 ? 0.0 : value;
        b2 = value == 0.0 ? r : w;
        break;
    case 2:
        a2 = value == 0.0 ? -r : -w;
        b2 = value == 0.0 ? 0.0 : value;
        break;
    default:
        a2 = value == 0.0 ? 0.0 : value;
        b2 = value == 0.0 ? -r : -w;
        break;
    }
    // The turn measured in space about the signed axis, so that the y table,
    // whose (x, z) plane is left-handed, gets the right-handed angle as well.
    const Point from = Join(Point(), m_axisIndex, a, b);
    const Point to = Join(Point(), m_axisIndex, a2, b2);
    Point axis = m_axisIndex == 0
                     ? Point(0.0, 0.0, 1.0)
                     : (m_axisIndex == 1 ? Point(0.0, 1.0, 0.0) : Point(1.0, 0.0, 0.0));
    if (m_sign.z < 0.0)
        axis = -axis;
    // atan2 gives 0 to 180 degrees here, and the side of the cross product supplies the sign. An
    // exact half turn has a zero cross product and comes out as +180.
    const Point cross = from.Cross(to);
    const double turned = std::atan2(cross.Length(), from.Dot(to)) * kRadToDeg;
    angle = cross.Dot(axis) < 0.0 ? -turned : turned;
    point = Join(point, m_axisIndex, a2, b2);
}

} // namespace post
