/*
 * Maps part points and tool orientations to machine positions and rotary angles, and back. Going
 * forward, a point is shifted by the part origin, combined with the rotary turn, tool length and
 * holder offset, and only then moved into the machine's axis frame. The angle for that turn comes
 * from Solve4axAngle, and Compute4axPartPoint inverts the same forward map instead of keeping its
 * own formula. Solve4axAngle returns radians and Compute4axToolOrientation takes them; the other
 * angles passed in or returned are degrees. The closing functions reduce a 5-axis definition to a
 * 4-axis table machine and test axis directions.
 */
#include "post/library/qv4axKinematics.h"
#include "post/library/qvPostConstants.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvSafeMath.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostException.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// Below this the snapped angle is 0, above it pi.
constexpr double kSnapQuarterTurn = 1.5707963267948968;
// An axis this close to perpendicular or parallel to the spindle is taken as such.
constexpr double kAxisAngleTolerance = 1e-12;

Point NormalizedAxis(const Point& a)
{
    // Only an exactly zero vector throws; there is no tolerance, so a very short vector is still
    // scaled up to unit length.
    if (a.x == 0.0 && a.y == 0.0 && a.z == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return a * (1.0 / a.Length());
}

// Must be the last forward step, because it changes the coordinates in which the point is
// expressed. With identity axes the point stays untouched and the matrix is not read.
void ToAxisFrame(const qvMachDef& definition, Point& p)
{
    if (!definition.AreAxesIdentity())
        cadcam::Transform(p, *definition.GetInverseAxesMatrix());
}

// The machine position before the axis frame.
Point Kinematic4axPosition(const qv4axMachDef& definition, const Point& partOrigin,
                           double toolLength, const Point& partPoint, double angleDegrees)
{
    const double theta = angleDegrees * kDegToRad;
    const Point k = Get4axKinematicAxis(definition);
    const Point& axisPoint = definition.GetRotaryAxisPoint();
    const Point tool = definition.GetSpindleDirection() * toolLength;
    const Point offset = GetMachineTranslationOffset(definition);
    const Point p = partPoint + partOrigin;
    // A table turns the part alone, so tool and offset are added after the rotation and do not
    // turn with it.
    if (definition.GetConfiguration() != qv4axMachDef::ROTARY_HEAD)
        return RotatePointAroundAxis(p, k, axisPoint, theta) + tool + offset;
    // With a turning head the part keeps its orientation and the angle only adds a translation.
    // The pivot includes tool and offset, and the turned origin is subtracted. At angle 0 the
    // origin stays in place, which leaves p + tool + offset, the same as for a table.
    return p + tool + offset - RotatePointAroundAxis(Point(), k, axisPoint + tool + offset, -theta);
}

double Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

Point Get4axKinematicAxis(const qv4axMachDef& definition)
{
    const Point& a = definition.GetRotaryAxisDirection();
    // The position map, the angle solver and the tool orientation all take their axis from here,
    // so a sign change affects them together.
    return definition.GetConfiguration() == qv4axMachDef::ROTARY_HEAD ? -a : a;
}

Point GetMachineTranslationOffset(const qvMachDef& definition)
{
    const qvMachDef::MatrixPointer& holder = definition.GetHolderTransform();
    if (holder.IsNull())
        return Point();
    // Only the translation column is used, and a rotation in the holder transform has no effect. A
    // translation of (0, 0, 50) gives (0, 0, -50).
    return Point(-(*holder)(0, 3), -(*holder)(1, 3), -(*holder)(2, 3));
}

Point Compute3axMachinePosition(const qv3axMovePoster& poster, const Point& partOrigin,
                                double toolLength, const Point& partPoint)
{
    const qv3axMachDef& definition = poster.GetMachDef();
    // With part origin (10, 0, 0), part point (1, 2, 3), spindle (0, 0, 1), tool length 50 and no
    // holder, the sum is (11, 2, 53) before the axis frame.
    Point m = partPoint + partOrigin + definition.GetSpindleDirection() * toolLength +
              GetMachineTranslationOffset(definition);
    ToAxisFrame(definition, m);
    return m;
}

Point Compute4axMachinePosition(const qv4axMovePoster& poster, const Point& partOrigin,
                                double toolLength, const Point& partPoint, double angleDegrees)
{
    const qv4axMachDef& definition = poster.GetMachDef();
    Point m = Kinematic4axPosition(definition, partOrigin, toolLength, partPoint, angleDegrees);
    ToAxisFrame(definition, m);
    return m;
}

double Compute4axAngle(const qv4axMovePoster& poster, const Point& orientation,
                       double snapAngleDegrees, double tolerance)
{
    const qv4axMachDef& definition = poster.GetMachDef();
    // The orientation is normalized here, while the spindle and rotary axis are passed as stored
    // and so have to be unit vectors already.
    return Solve4axAngle(definition.GetSpindleDirection(), NormalizedAxis(orientation),
                         Get4axKinematicAxis(definition), snapAngleDegrees, tolerance) *
           kRadToDeg;
}

// Projects both directions onto the plane perpendicular to k and returns the signed angle between
// the projections. The dot products are read as cosines, which holds only for unit vectors.
double Solve4axAngle(const Point& s, const Point& o, const Point& k, double snapAngleDegrees,
                     double tolerance)
{
    // The tolerance applies to the difference of these components, not to an angle. With s (0, 0,
    // 1) and k (1, 0, 0), the orientation (0.6, 0, 0.8) has 0.6 against 0 and is refused at a
    // tolerance of 0.01.
    const double u = Dot(s, k);
    // A turn about k keeps the component along k.
    if (std::fabs(u - Dot(o, k)) > tolerance)
        throw qvPostException(5000);
    Point ps, po;
    const double au = std::fabs(u);
    if (au <= kAxisAngleTolerance || std::fabs(au - 1.0) <= kAxisAngleTolerance)
    {
        // An exactly perpendicular axis needs no projection. A spindle exactly along k is not
        // moved by any turn, so 0 is returned. In the near cases one cross product turns both
        // vectors by the same quarter turn about k, which keeps the angle between them.
        if (u == 0.0)
        {
            ps = NormalizedAxis(s);
            po = NormalizedAxis(o);
        }
        else if (au == 1.0)
            return 0.0;
        else
        {
            ps = NormalizedAxis(s.Cross(k));
            po = NormalizedAxis(o.Cross(k));
        }
    }
    else
    {
        // For a unit k the double cross product is the vector minus its component along k.
        ps = NormalizedAxis(k.Cross(s.Cross(k)));
        po = NormalizedAxis(k.Cross(o.Cross(k)));
    }
    const double c = Dot(ps, po);
    const double snap = std::cos(snapAngleDegrees * kDegToRad);
    // This compares squared sines, so it catches angles near 0 and near pi alike. With a snap
    // angle of 1 degree, 0.5 becomes 0 and 179.5 becomes pi.
    if (std::fabs(c * c - 1.0) <= 1.0 - snap * snap)
        return misc::SafeAcos(c) < kSnapQuarterTurn ? 0.0 : kPi;
    const double theta = misc::SafeAcos(c);
    // The arc cosine has no sign, so the cross product supplies it. With s (0, 0, 1) and k (1, 0,
    // 0), orientation (0, 1, 0) gives +90 degrees and (0, -1, 0) gives -90.
    return Dot(po.Cross(ps), k) < 0.0 ? -theta : theta;
}

Point Compute4axToolOrientation(const qv4axMovePoster& poster, double angleRadians)
{
    const qv4axMachDef& definition = poster.GetMachDef();
    // Rotates about the origin because a direction has no position. The negative angle reverses
    // the turn found by Compute4axAngle, whose result must first be converted to radians.
    return NormalizedAxis(RotatePointAroundAxis(
        definition.GetSpindleDirection(), Get4axKinematicAxis(definition), Point(), -angleRadians));
}

Point Compute4axPartPoint(const qv4axMachDef& definition, const Point& partOrigin,
                          double toolLength, const Point& machinePoint, double angleDegrees)
{
    Point world = machinePoint;
    if (!definition.AreAxesIdentity())
        cadcam::Transform(world, mathdef::Invert4x4(*definition.GetInverseAxesMatrix()));
    // The kinematics without the axis frame: a rigid map of the part point.
    const auto image = [&](const Point& x)
    { return Kinematic4axPosition(definition, partOrigin, toolLength, x, angleDegrees); };
    // Subtracting the image of the origin removes every translation, so e1 to e3 are the turned
    // unit vectors. They stay perpendicular and of unit length, which is why dot products are
    // enough to invert the map.
    const Point c = image(Point());
    const Point e1 = image(Point(1.0, 0.0, 0.0)) - c;
    const Point e2 = image(Point(0.0, 1.0, 0.0)) - c;
    const Point e3 = image(Point(0.0, 0.0, 1.0)) - c;
    const Point relative = world - c;
    return Point(Dot(relative, e1), Dot(relative, e2), Dot(relative, e3));
}

qv4axMachDef Convert5axTo4axMachDef(const qv5axMachDef& definition)
{
    const Point& s = definition.GetSpindleDirection();
    // In configuration 2 the first axis is taken without looking at its direction. Otherwise it
    // must be exactly along the spindle, in either sense, or the second axis is used.
    const bool first = definition.GetConfiguration() == 2 ||
                       std::fabs(Dot(s, definition.GetFirstRotaryDirection())) == 1.0;
    return qv4axMachDef(
        qv4axMachDef::ROTARY_TABLE, definition.GetUnits(), s,
        first ? definition.GetFirstRotaryDirection() : definition.GetSecondRotaryDirection(),
        first ? definition.GetFirstRotaryPoint() : definition.GetSecondRotaryPoint(),
        first ? definition.GetFirstMinAngle() : definition.GetSecondMinAngle(),
        first ? definition.GetFirstMaxAngle() : definition.GetSecondMaxAngle(),
        definition.GetMinimum(), definition.GetMaximum(), definition.GetXAxisDirection(),
        definition.GetYAxisDirection(), definition.GetZAxisDirection(),
        definition.GetWorkpieceTransform(), definition.GetHolderTransform(), true);
}

bool HasTableAxisAlongSpindle(const qv5axMachDef& definition)
{
    const Point& s = definition.GetSpindleDirection();
    const bool first = std::fabs(Dot(s, definition.GetFirstRotaryDirection())) == 1.0;
    switch (definition.GetConfiguration())
    {
    case 2:
        return first;
    case 3:
        return first || std::fabs(Dot(s, definition.GetSecondRotaryDirection())) == 1.0;
    default:
        return false;
    }
}

bool IsAxisFrameOrthogonal(const qvMachDef& definition)
{
    if (definition.AreAxesIdentity())
        return true;
    const Point& x = definition.GetXAxisDirection();
    const Point& y = definition.GetYAxisDirection();
    const Point& z = definition.GetZAxisDirection();
    // Exact test: y (0, 1, 0) with z (0, 0.001, 1) already fails. The lengths are not checked.
    return Dot(x, y) == 0.0 && Dot(y, z) == 0.0 && Dot(x, z) == 0.0;
}

} // namespace post
