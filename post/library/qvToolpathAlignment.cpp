/*
 * Compares the tool orientations of a path with a machine's spindle or rotary axis and builds the
 * rotation that brings them into line. The 3-axis functions look at the first move alone. The
 * 4-axis ones search the moves for the axis about which the orientations turn, and fall back on
 * the first orientation when there is none. The found flag tells callers which of the two the
 * returned vector is, so it must be tested before the vector is used.
 */
#include "post/library/qvToolpathAlignment.h"

#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "foundation/post/qvTCircle.h"
#include "post/library/qvPostException.h"

#include <cmath>

namespace post
{
namespace
{

typedef cadcam::qvTPoint3d<double> Point;

// Applied to a squared distance, so it stands for a distance of 1e-12 between the two tips.
constexpr double kAlignedTolerance = 1e-24;
constexpr double kParallelTolerance = 1e-12;
constexpr double kAngleTolerance = 1e-12;
constexpr uint32_t kCannotAlign = 5044;

// Works on a copy because the normalization changes its argument in place.
Point Unit(const Point& direction)
{
    Point unit(direction);
    NormalizeMachDefDirection(unit);
    return unit;
}

// The path must hold at least one move, since the first is read straight away;
// FindToolpathRotaryAxis tests the count before it calls this.
Point FirstOrientation(const cadcam::qvToolPath& path)
{
    const cadcam::qvMovePointer& move = *path.Begin();
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    return Unit(move->GetOrientation());
}

// Both directions must have unit length. Opposite ones count as parallel, and the tolerance on the
// cosine admits an angle of roughly 1.4e-6 radians.
bool AreParallel(const Point& a, const Point& b)
{
    return std::fabs(std::fabs(a.Dot(b)) - 1.0) <= kParallelTolerance;
}

bool AreSame(const Point& a, const Point& b)
{
    const Point d = a - b;
    return d.Dot(d) < kAlignedTolerance;
}

} // namespace

qvAlignMatrixPointer NewRotationMatrix(const Point& u, const Point& v)
{
    return qvAlignMatrixPointer(new cadcam::qvMatrix<double, 4, 4>(
        RotationMatrixBetweenVectors(u, v, Point(0.0, 0.0, 0.0))));
}

bool IsToolpathAlignedToSpindle(const cadcam::qvToolPath& path, const qvMachDef& machine)
{
    const Point spindle = Unit(machine.GetSpindleDirection());
    return AreSame(spindle, FirstOrientation(path));
}

qvAlignMatrixPointer Create3axAlignMatrix(const cadcam::qvToolPath& path, const qvMachDef& machine)
{
    const Point spindle = Unit(machine.GetSpindleDirection());
    return NewRotationMatrix(spindle, FirstOrientation(path));
}

Point FindToolpathRotaryAxis(const cadcam::qvToolPath& path, bool& found)
{
    found = false;
    if (path.GetMoveCount() <= 2)
        return Point();
    cadcam::qvToolPath::const_iterator it = path.Begin();
    const Point o1 = FirstOrientation(path);
    Point o2;
    Point o3;
    int seen = 1;
    // For the orientations z, z, x, -z, y the second and fourth are skipped as parallel to o1,
    // which leaves o2 = x and o3 = y.
    for (++it; it != path.End() && seen < 3; ++it)
    {
        const cadcam::qvMovePointer& move = *it;
        if (move.IsNull())
            misc::ThrowNullPointerAccess();
        const Point o = Unit(move->GetOrientation());
        if (AreParallel(o1, o))
            continue;
        if (seen == 1)
        {
            o2 = o;
            seen = 2;
        }
        else if (!AreParallel(o2, o))
        {
            o3 = o;
            seen = 3;
        }
    }
    if (seen < 3)
        return o1;

    found = true;
    // Cannot vanish, because the loop accepted o2 only when it was not parallel to o1.
    const Point n = o1.Cross(o2);
    // Three directions in one plane through the origin turn about its normal.
    if (o3.Dot(n) == 0.0)
        return Unit(n);
    // Unit orientations on a cone have their tips on a circle, and the normal of that circle's
    // plane is the axis of the cone.
    const geoDef::qvTCircle<double> circle = geoDef::CreateCircleThroughPoints(o1, o2, o3);
    geoDef::qvTCSijkGetter<double> frame;
    circle.GetCoordSystem()->Accept(frame);
    return Unit(Point(frame.GetK().x, frame.GetK().y, frame.GetK().z));
}

bool IsToolpathAlignedToRotaryAxis(const cadcam::qvToolPath& path, const qv4axMachDef& machine)
{
    bool found = false;
    const Point v = FindToolpathRotaryAxis(path, found);
    const Point a = machine.GetRotaryAxisDirection();
    const Point unitA = Unit(a);
    // Swapping o1 and o2 flips the normal of the planar case, so the sense of the found axis says
    // nothing about alignment and both are accepted.
    if (found)
        return AreSame(unitA, v) || AreSame(-unitA, v);
    // The rotary axis can then turn the spindle onto the first orientation.
    return std::fabs(a.Dot(v) - a.Dot(machine.GetSpindleDirection())) <= kAngleTolerance;
}

qvAlignMatrixPointer Create4axAlignMatrix(const cadcam::qvToolPath& path,
                                          const qv4axMachDef& machine)
{
    bool found = false;
    const Point v = FindToolpathRotaryAxis(path, found);
    const Point a = Unit(machine.GetRotaryAxisDirection());
    if (found)
        return NewRotationMatrix(a, v);
    if (IsZeroDirection(v))
        throw qvPostException(kCannotAlign);
    return NewRotationMatrix(Unit(machine.GetSpindleDirection()), v);
}

} // namespace post
