/*
 * Builds a circular arc from three points in space. ArcThroughThreePoints finds the centre first,
 * which rejects points that define no circle, and then works on the radius vectors from it: their
 * angles give the sweep, their directions the frame.
 */
#include "foundation/post/qvArcThroughPoints.h"

#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace geoDef
{
namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef mathdef::qvTVector3<double> Vector;

constexpr double kPi = 3.14159265358979323846;
constexpr double kAngleTolerance = 1e-12;

Vector ToVector(const Point& p)
{
    return Vector(p.x, p.y, p.z);
}

} // namespace

Point CircleCenterThroughPoints(const Point& p1, const Point& p2, const Point& p3)
{
    const Point a = p2 - p1;
    const Point b = p3 - p2;
    const Point c = p1 - p3;
    const double cb = c.Dot(b);
    // Equals -2 |b x c|^2, which is zero for collinear points. The centre is a weighted mean of
    // the three points: (1, 0), (0, 1) and (-1, 0) give d = -8 and the weights 0.5, 0 and 0.5,
    // hence the origin.
    const double d = -2.0 * (c.Dot(c) * b.Dot(b) - cb * cb);
    if (d == 0.0)
        throw misc::qvException(0, "Passed points does not define an circle.", nullptr);
    const double alpha = c.Dot(a) * b.Dot(b) / d;
    const double beta = b.Dot(a) * c.Dot(c) / d;
    const double gamma = 1.0 - alpha - beta;
    return p1 * alpha + p2 * beta + p3 * gamma;
}

double AngleBetween3d(const Point& a, const Point& b)
{
    const double c = ToVector(a).Normalized().Dot(ToVector(b).Normalized());
    // Rounding can push the cosine just past 1 or -1, where acos returns NaN, so values this close
    // are snapped.
    if (std::fabs(c - 1.0) <= kAngleTolerance)
        return 0.0;
    if (std::fabs(c + 1.0) <= kAngleTolerance)
        return kPi;
    return std::acos(c);
}

double InnerSweepAngle3d(const Point& a, const Point& m, const Point& b)
{
    const double c = AngleBetween3d(a, b);
    if (std::fabs(c - kPi) <= kAngleTolerance)
        return kPi;
    // An inner point on an end would make one part angle 0 and the other c, which does not tell
    // the two arcs apart.
    if ((a - m).Length() <= kAngleTolerance || (b - m).Length() <= kAngleTolerance)
        throw misc::qvException(0, "Inner point is equal with start point or end point.", nullptr);
    if ((a - b).Length() <= kAngleTolerance)
        return 2.0 * kPi;
    const double alpha = AngleBetween3d(a, m);
    const double beta = AngleBetween3d(b, m);
    // The inner point on the shorter arc splits its angle.
    if (std::fabs(c - (alpha + beta)) <= kAngleTolerance)
        return c;
    // With a at 0 and b at 90 degrees, an m at 180 gives parts of 180 and 90, not summing to 90,
    // so the sweep is 270.
    return 2.0 * kPi - c;
}

qvTArcCircle<double> ArcThroughThreePoints(const Point& start, const Point& inner, const Point& end,
                                           const qvParentLocationPointer& parent)
{
    const Point centre = CircleCenterThroughPoints(start, inner, end);
    const Point r = start - centre;
    const Point s = inner - centre;
    const Point e = end - centre;
    const double sweep = InnerSweepAngle3d(r, s, e);
    const double radius = r.Length();

    const Vector i = ToVector(r).Normalized();
    // End and start of a half circle are opposite, so the inner point gives the plane.
    const bool half = std::fabs(sweep - kPi) <= kAngleTolerance;
    Vector j = BuildOrthogonalVector(i, ToVector(half ? s : e));
    // Beyond a half turn the end lies on the negative side of the second axis. Flipping j makes
    // increasing angles run through the inner point first.
    if (sweep > kPi && !half)
        j = -j;
    const misc::qvAutoPointer<qvCoordSystem3d> frame(
        new qvTijCoordSystem3d<double>(ToVector(centre), i, j));
    if (frame.IsNull())
        misc::ThrowNullPointerAccess();
    return qvTArcCircle<double>(qvTArcCircleBase<double>(radius, 0.0, sweep), *frame, parent);
}

} // namespace geoDef
