/*
 * Builds arcs and helices in space from a few defining values. CreateArcCircleGeometry turns two
 * points, a plane normal and a bulge into a radius, a signed sweep and a frame whose i points at
 * the start, using BuildOrthogonalVector to find j. CreateHelixGeometry takes the frame, radius
 * and sweep of such an arc and adds a pitch. Input that defines no unique arc or direction throws.
 */
#include "foundation/geometry/qvGeometryDefinitions.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace geoDef
{
namespace
{

typedef mathdef::qvTVector3<double> Vector;

constexpr double kPi = 3.14159265358979323846;

} // namespace

Vector BuildOrthogonalVector(const Vector& base, const Vector& x)
{
    const Vector unitBase = base.Normalized();
    const Vector unitX = x.Normalized();
    const double d = unitBase.Dot(unitX);
    // Parallel or opposite vectors leave no perpendicular remainder, so there would be no
    // direction to normalise.
    if (std::fabs(std::fabs(d) - 1.0) <= cadcam::kZeroLength)
        throw misc::qvException(0, "Can not build orthogonal vector on base", nullptr);
    if (std::fabs(d) <= cadcam::kZeroLength)
        return unitX;
    // Subtracts the part of x along base: base (1,0,0) and x (1,1,0) leave (0,1,0).
    return (x - unitBase * x.Dot(unitBase)).Normalized();
}

qvTArcCircle<double, qvCoordSystem3d>
CreateArcCircleGeometry(const Vector& start, const Vector& end, const Vector& normalToPlane,
                        double bulge, const qvParentLocationPointer& parent)
{
    // The dot product is the height of one point over the other along the normal, a true length
    // only when the normal is a unit vector.
    if (std::fabs(normalToPlane.Dot(start - end)) > cadcam::kZeroLength)
        throw misc::qvException(
            0, "start and end point must be in the same plane defined by normalToPlane", nullptr);
    const double magnitude = std::fabs(bulge);
    if (magnitude <= cadcam::kZeroLength)
        throw misc::qvException(0, "Zero bulge factor not allowed", nullptr);

    const double chord = (start - end).Length();
    // The bulge is the tangent of a quarter of the sweep. Chord 2 with bulge 1 gives radius 1, a
    // half circle; with bulge 0.5 it gives 1.25.
    const double radius = chord * (1.0 + bulge * bulge) / (4.0 * magnitude);
    const bool positive = std::fabs(magnitude - bulge) <= cadcam::kZeroLength;
    // A negative bulge takes the rest of the full turn backwards: -1 gives pi - 2 pi = -pi.
    const double sweep =
        positive ? 4.0 * std::atan(magnitude) : 4.0 * std::atan(magnitude) - 2 * kPi;

    const Vector u = (end - start).Normalized();
    const Vector v = normalToPlane.Cross(u).Normalized();
    const double along = (end - start).Dot(u);
    const Vector middle = start + u * (along / 2);
    // Signed distance of the centre from the chord's middle along v. Chord 2 and magnitude 0.5
    // give 0.75, which fits radius 1.25; above magnitude 1 it turns negative and the centre
    // changes sides.
    const double offset = along * (1.0 / magnitude - magnitude) / 4.0;
    const Vector centre = middle + v * offset;
    // The middle of the arc. It stands in for the end in the half-turn cases, where end - centre
    // is opposite to i and BuildOrthogonalVector would throw.
    const Vector halfway = middle + v * (positive ? offset - radius : offset + radius);

    const Vector i = (start - centre).Normalized();
    Vector j;
    if (sweep >= -kPi - cadcam::kZeroLength && sweep < 0)
    {
        // Bulge -1 or less: the clockwise arc of less than half a turn. The
        // orthogonal part of end - centre points against the frame's j there.
        j = std::fabs(sweep + kPi) <= cadcam::kZeroLength
                ? -BuildOrthogonalVector(i, halfway - centre)
                : -BuildOrthogonalVector(i, end - centre);
    }
    else if (std::fabs(sweep - kPi) <= cadcam::kZeroLength)
        j = BuildOrthogonalVector(i, halfway - centre);
    else
    {
        // The part of end - centre across i has the sign of sin(sweep) along j. It is positive up
        // to pi and for sweeps below -pi, but negative past pi, hence the flip: bulge 2 sweeps
        // about 4.43.
        j = BuildOrthogonalVector(i, end - centre);
        if (sweep > kPi)
            j = -j;
    }
    const misc::qvAutoPointer<qvCoordSystem3d> frame(new qvTijCoordSystem3d<double>(centre, i, j));
    return qvTArcCircle<double, qvCoordSystem3d>(qvTArcCircleBase<double>(radius, 0.0, sweep),
                                                 *frame, parent);
}

qvTHelix<double, qvCoordSystem3d>
CreateHelixGeometry(const qvTArcCircle<double, qvCoordSystem3d>& arc, double pitch,
                    const qvParentLocationPointer& parent)
{
    const misc::qvAutoPointer<qvCoordSystem3d>& system = arc.GetCoordSystem();
    qvTCSijkGetter<double> getter;
    // The arc holds only the abstract coordinate system, so a visitor reads out its origin and
    // axes.
    system->Accept(getter);
    const qvTArcCircleBase<double>& base = arc.GetBaseGeometry2d();
    const qvTijkCoordSystem3d<double> frame(getter.GetOrigin(), getter.GetI(), getter.GetJ(),
                                            getter.GetK());
    return qvTHelix<double, qvCoordSystem3d>(
        qvTHelixBase<double>(base.GetRadius(), base.GetSweepAngle(), pitch), frame, parent);
}

} // namespace geoDef
