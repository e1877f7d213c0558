/*
 * Builds the outlines of ten kinds of milling tool as 2D contours, with x as the radius and y as
 * the height. Each constructor passes the tool and both tolerances to the base class and then runs
 * its own BuildProfile, so the contour is complete when construction ends. BuildProfile works
 * outwards from the axis and then up: bottom, corner and flank, then Side or a direct line, and
 * Finish last. The pieces are appended in order, each starting where the one before ended. A
 * failed check throws out of the constructor, so no half-built approximation is left behind.
 */
#include "foundation/tools/qvMillApproximations.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

// These texts go to the radius checks, and the first one also to the arcsine in the qvLolMill
// profile.
const char* const kToolRadiusText = "profile tolerance larger than toolRadius";
const char* const kToolOrCornerRadiusText =
    "profile tolerance larger than toolRadius or cornerRadius";

double Radians(double degrees)
{
    return degrees * kApproximationRadiansPerDegree;
}

} // namespace

template <class T>
qvEndMillApproximation<T>::qvEndMillApproximation(const qvEndMill& tool, const T& chordTolerance,
                                                  const T& profileTolerance)
    : qvTypedToolApproximation<T, qvEndMill>(tool, chordTolerance, profileTolerance)
{
    // The base constructor must come first, because BuildProfile reads the tool and the tolerances
    // through it.
    BuildProfile();
}

template <class T> void qvEndMillApproximation<T>::BuildProfile()
{
    // The base class depends on T, so its members are found only through this->, here and in all
    // the profiles below.
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt, tol);
    // The bottom lies at height tol instead of 0, which lifts the outline by the profile
    // tolerance.
    this->Line(profile, this->Point(0, tol), p1);
    this->Side(profile, p1);
    this->Finish(profile);
}

template <class T>
qvBullMillApproximation<T>::qvBullMillApproximation(const qvBullMill& tool, const T& chordTolerance,
                                                    const T& profileTolerance)
    : qvTypedToolApproximation<T, qvBullMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvBullMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const T cr = static_cast<T>(this->m_tool.GetCornerRadius());
    // cr places the centre of the corner and rc is its radius. The arc meets the bottom line only
    // if cr - rc equals tol.
    const T rc = this->ReducedCorner(cr);
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - rc, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvBullMill>::PointPointer end;
    // A corner radius within the tolerance is too small for an arc, so the bottom line simply runs
    // on to the full radius.
    if (rc > kApproximationTolerance)
    {
        // Angles are in degrees, and 270 points straight down. With rt = 9.9, cr = 2, rc = 1.9 and
        // tol = 0.1 the centre is (8, 2), and the arc runs from (8, 0.1) to (9.9, 2), where Side
        // takes over.
        this->Arc(profile, rt - rc, cr, rc, 270, 90);
        end = this->Point(rt, cr);
    }
    else
    {
        end = this->Point(rt, tol);
        this->Line(profile, p1, end);
    }
    this->Side(profile, end);
    this->Finish(profile);
}

template <class T>
qvSpherMillApproximation<T>::qvSpherMillApproximation(const qvSpherMill& tool,
                                                      const T& chordTolerance,
                                                      const T& profileTolerance)
    : qvTypedToolApproximation<T, qvSpherMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvSpherMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolOrCornerRadiusText);
    const T r = static_cast<T>(this->m_tool.GetRadius());
    qv2dContour<T> profile;
    // The centre stays at the full radius r while the arc uses the checked radius rt, so the ball
    // keeps its centre height. With r = 5 and rt = 4.9 it runs from (0, 0.1) to (4.9, 5). There is
    // no bottom line, since the arc itself starts on the axis.
    this->Arc(profile, 0, r, rt, 270, 90);
    this->Side(profile, this->Point(rt, r));
    this->Finish(profile);
}

template <class T>
qvRadMillApproximation<T>::qvRadMillApproximation(const qvRadMill& tool, const T& chordTolerance,
                                                  const T& profileTolerance)
    : qvTypedToolApproximation<T, qvRadMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvRadMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const T rc = this->ReducedCorner(static_cast<T>(this->m_tool.GetCornerRadius()));
    qv2dContour<T> profile;
    // Serves both as the end of the bottom and, without a corner, as the foot of the side.
    auto end = this->Point(rt, tol);
    this->Line(profile, this->Point(0, tol), end);
    if (rc > kApproximationTolerance)
    {
        // The concave corner turns clockwise from the bottom up to the side.
        this->Arc(profile, rt + rc, tol, rc, 180, -90);
        // The arc widens the tool: with rt = 5, rc = 2 and tol = 0.1 its centre is (7, 0.1), and
        // it climbs from (5, 0.1) to (7, 2.1). The side must then rise from this wider radius.
        end = this->Point(rt + rc, tol + rc);
    }
    this->Line(profile, end,
               this->Point(end->GetX(), static_cast<T>(this->m_tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T>
qvFaceMillApproximation<T>::qvFaceMillApproximation(const qvFaceMill& tool, const T& chordTolerance,
                                                    const T& profileTolerance)
    : qvTypedToolApproximation<T, qvFaceMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvFaceMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const qvFaceMill& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T ro = static_cast<T>(tool.GetOutsideDiameter() / 2.0) - tol;
    // The taper angle is measured from the tool axis, while t is the slope above the horizontal: a
    // taper of 90 degrees gives a flat cone and one of 60 gives t = 30.
    const T t = Radians(90.0 - tool.GetTaperAngle());
    // The tool's own rule, run again because default tools skip it: an
    // outside radius within the corner turns the taper down across the profile.
    const double c = tool.GetCornerRadius();
    // The first test asks whether the corner rises above the shoulder, the second whether it
    // reaches past the outside radius. With a taper angle of 0, a corner of 3 and a diameter of
    // 16, the corner reaches out to 3 + 8 = 11, which is too far for an outside radius of 10. The
    // full corner radius is used here, not the reduced one.
    if ((1.0 - std::cos(t)) * c > tool.GetShoulderLength() + kMillParameterTolerance ||
        tool.GetOutsideDiameter() / 2.0 + kMillParameterTolerance <
            std::sin(t) * c + tool.GetDiameter() / 2.0)
        throw qvcadcamException(qvcadcamException::TAPER_SHOULDER_NO_INTERSECTION);
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvFaceMill>::PointPointer cornerEnd;
    if (rc > kApproximationTolerance)
    {
        // Here the corner is centred above rt and lies outside the flat bottom, so p1 is not
        // pulled in by rc as it is for qvBullMill.
        this->Arc(profile, rt, cr, rc, 270, static_cast<T>(90.0 - tool.GetTaperAngle()));
        // This is the end point of the arc written out: sin(t) gives the way out and 1 - cos(t)
        // the rise above tol.
        cornerEnd = this->Point(rt + rc * std::sin(t), tol + rc * (1 - std::cos(t)));
    }
    else
    {
        cornerEnd = this->Point(rt, tol);
        this->Line(profile, p1, cornerEnd);
    }
    // Follows the cone from the corner to the outside radius. With the corner ending at (10, 1),
    // ro = 15 and t at 45 degrees, the cone ends at (15, 6).
    const auto coneEnd =
        this->Point(ro, cornerEnd->GetY() + std::tan(t) * (ro - cornerEnd->GetX()));
    this->Line(profile, cornerEnd, coneEnd);
    this->Line(profile, coneEnd, this->Point(ro, static_cast<T>(tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T>
qvSlotMillApproximation<T>::qvSlotMillApproximation(const qvSlotMill& tool, const T& chordTolerance,
                                                    const T& profileTolerance)
    : qvTypedToolApproximation<T, qvSlotMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvSlotMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const T cr = static_cast<T>(this->m_tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T lf = static_cast<T>(this->m_tool.GetFluteLength());
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - rc, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvSlotMill>::PointPointer discEnd;
    if (rc > kApproximationTolerance)
    {
        this->Arc(profile, rt - rc, cr, rc, 270, 90);
        // The straight rim lies between the two corners, so the flute length has to be at least
        // twice cr. With lf = 6 and cr = 2 it runs from height 2 to 4.
        this->Line(profile, this->Point(rt, cr), this->Point(rt, lf - cr));
        // The top corner mirrors the bottom one: it starts at the rim, at angle 0, and turns back
        // inwards to angle 90.
        this->Arc(profile, rt - rc, lf - cr, rc, 0, 90);
        // The step starts where the top corner ends, so the disc stays closed.
        discEnd = this->Point(rt - rc, lf - tol);
    }
    else
    {
        discEnd = this->Point(rt, lf);
        this->Line(profile, p1, discEnd);
    }
    const qv2dPolyLine<T> arbor = this->GetRevolvedSolid(this->m_tool.GetArbor()).GetPolyLine();
    // The first arbor point is read next, so an arbor without points has to be refused here.
    if (arbor.GetPointCount() == 0)
        throw qvtoolapproximationException(2145, nullptr);
    // The radius at which the arbor outline starts is where the top face of the disc ends; the
    // face stays level at the height of discEnd.
    const T ra = arbor.GetPoints().front()->GetX();
    this->Line(profile, discEnd, this->Point(ra, discEnd->GetY()));
    this->Finish(profile);
}

template <class T>
qvChamferMillApproximation<T>::qvChamferMillApproximation(const qvChamferMill& tool,
                                                          const T& chordTolerance,
                                                          const T& profileTolerance)
    : qvTypedToolApproximation<T, qvChamferMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvChamferMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const qvChamferMill& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T t = Radians(90.0 - tool.GetTaperAngle());
    // k is the tangent length of the corner, the distance from the sharp corner at rt to where the
    // rounding begins on either side. For rc = 2 and t at 45 degrees it is about 0.83.
    const T k = std::tan(t / 2) * rc;
    const T ru = static_cast<T>(tool.GetOutsideDiameter() / 2.0) - tol;
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - k, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvChamferMill>::PointPointer cornerEnd;
    if (rc > kApproximationTolerance)
    {
        // The centre is above p1, so the arc leaves the bottom line without a kink and turns
        // through t until it has the slope of the chamfer.
        this->Arc(profile, p1->GetX(), cr, rc, 270, static_cast<T>(90.0 - tool.GetTaperAngle()));
        // Steps k along the chamfer from the sharp corner, which gives the same point as the end
        // of the arc. For rc = 2 and t at 45 degrees both ways yield an offset of about 0.59 in x
        // and in y.
        cornerEnd = this->Point(rt + k * std::cos(t), tol + k * std::sin(t));
    }
    else
    {
        cornerEnd = this->Point(rt, tol);
        this->Line(profile, p1, cornerEnd);
    }
    const auto chamferEnd = this->Point(ru, std::tan(t) * (ru - rt));
    this->Line(profile, cornerEnd, chamferEnd);
    this->Side(profile, chamferEnd);
    this->Finish(profile);
}

template <class T>
qvDoveMillApproximation<T>::qvDoveMillApproximation(const qvDoveMill& tool, const T& chordTolerance,
                                                    const T& profileTolerance)
    : qvTypedToolApproximation<T, qvDoveMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvDoveMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const qvDoveMill& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    // Unlike in the other tapered profiles, the angle is not taken from 90, because this flank
    // leans back over the bottom and g is its angle from the vertical.
    const T g = Radians(tool.GetTaperAngle());
    const T lf = static_cast<T>(tool.GetFluteLength());
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - rc, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvDoveMill>::PointPointer cornerEnd;
    if (rc > kApproximationTolerance)
    {
        // The sweep passes the widest point at 90 degrees and goes on by the taper angle, so the
        // corner ends slightly inside rt.
        this->Arc(profile, rt - rc, cr, rc, 270, static_cast<T>(90.0 + tool.GetTaperAngle()));
        cornerEnd = this->Point(rt - rc * (1 - std::cos(g)), tol + rc * (1 + std::sin(g)));
    }
    else
    {
        cornerEnd = this->Point(rt, tol);
        this->Line(profile, p1, cornerEnd);
    }
    // The radius shrinks by tan(g) for each unit of height above the corner. Without a corner, rt
    // = 10, lf = 6 and a taper of 30 degrees give a top radius of about 6.54.
    const auto flankEnd =
        this->Point(rt - rc * (1 - std::cos(g)) - std::tan(g) * (lf - rc * (1 + std::sin(g))), lf);
    this->Line(profile, cornerEnd, flankEnd);
    this->Side(profile, flankEnd);
    this->Finish(profile);
}

template <class T>
qvTaperMillApproximation<T>::qvTaperMillApproximation(const qvTaperMill& tool,
                                                      const T& chordTolerance,
                                                      const T& profileTolerance)
    : qvTypedToolApproximation<T, qvTaperMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvTaperMillApproximation<T>::BuildProfile()
{
    // A taper mill never refuses its tolerance: the tip just shrinks to a point.
    const T tol = this->Tolerance();
    // The clamp replaces CheckedToolRadius: a radius of 0.05 with a tolerance of 0.1 gives 0, not
    // an exception.
    const T rt = std::max<T>(this->Radius() - tol, 0);
    const qvTaperMill& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T t = Radians(90.0 - tool.GetTaperAngle());
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - rc, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvTaperMill>::PointPointer cornerEnd;
    if (rc > kApproximationTolerance)
    {
        this->Arc(profile, rt - rc, cr, rc, 270, static_cast<T>(90.0 - tool.GetTaperAngle()));
        cornerEnd = this->Point(rt - rc + rc * std::sin(t), tol + rc * (1 - std::cos(t)));
    }
    else
    {
        cornerEnd = this->Point(rt, tol);
        this->Line(profile, p1, cornerEnd);
    }
    // With its own shoulder definition the cone stops at the flute length and leaves the rest to
    // Side; otherwise it runs up to the shoulder length.
    const T top = static_cast<T>(tool.HasOwnShoulderDefinition() ? tool.GetFluteLength()
                                                                 : tool.GetShoulderLength());
    // Dividing by tan(t) turns the remaining height into widening. A taper of 10 degrees gives t =
    // 80, so without a corner a top at 20 widens the tip by about 3.53. A taper angle of 90 would
    // make the divisor zero.
    const auto taperEnd =
        this->Point(cornerEnd->GetX() + (top - rc * (1 - std::cos(t))) / std::tan(t), top);
    this->Line(profile, cornerEnd, taperEnd);
    this->Side(profile, taperEnd);
    this->Finish(profile);
}

template <class T>
qvLolMillApproximation<T>::qvLolMillApproximation(const qvLolMill& tool, const T& chordTolerance,
                                                  const T& profileTolerance)
    : qvTypedToolApproximation<T, qvLolMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvLolMillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const T r = this->Radius();
    const T rn = static_cast<T>(this->m_tool.GetOutsideDiameter() / 2.0) - tol;
    // psi is the angle at the ball centre between the axis and the point where the neck meets the
    // ball. It exists only while the neck radius rn does not exceed rt.
    const T psi = ApproximationAsin(rn / rt, kToolRadiusText);
    // Round the ball past its equator up to the neck.
    const T sweep = (static_cast<T>(M_PI) - psi) * static_cast<T>(kApproximationDegreesPerRadian);
    qv2dContour<T> profile;
    this->Arc(profile, 0, r, rt, 270, sweep);
    this->Side(profile, this->Point(rn, r + rt * std::cos(psi)));
    this->Finish(profile);
}

// Draws the neck as a straight line aimed from start at the base of the shoulder, but cuts it off
// at the flute length. Returns the point from which the outline goes on: the new end, or start
// itself when nothing was added.
template <class T>
typename qvLolMillApproximation<T>::PointPointer
qvLolMillApproximation<T>::ExtendToFluteLength(qv2dContour<T>& contour, const PointPointer& start,
                                               const qvTypedRevolvedTool& tool) const
{
    if (start.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    // The shoulder radius is reduced by the tolerance so that it can be compared with start, which
    // is taken as already reduced.
    const T dx = static_cast<T>(tool.GetShoulderDefinition().GetShoulderDiameter() / 2.0) -
                 this->Tolerance() - start->GetX();
    const T dy =
        static_cast<T>(tool.GetShoulderDefinition().GetShoulderBaseLength()) - start->GetY();
    // The comparison of a length with a height is what stored tools were
    // built with; the shoulder transition draws the neck otherwise.
    if (dy < start->GetY())
        return start;
    const T lf = static_cast<T>(tool.GetFluteLength());
    // Interpolates along the line to the shoulder. From start (3, 9) with dx = 2, dy = 20 and lf =
    // 19 the end is 3 + 10 * 2 / 20 = 4, so the point is (4, 19).
    const PointPointer end = this->Point(start->GetX() + (lf - start->GetY()) * dx / dy, lf);
    this->AppendGeometry(contour, this->MakeLine(start, end));
    return end;
}

// The member definitions are in this source file, so other sources can link only against the types
// instantiated here. A new class or number type needs its own line.
template class qvEndMillApproximation<double>;
template class qvBullMillApproximation<double>;
template class qvSpherMillApproximation<double>;
template class qvRadMillApproximation<double>;
template class qvFaceMillApproximation<double>;
template class qvSlotMillApproximation<double>;
template class qvChamferMillApproximation<double>;
template class qvDoveMillApproximation<double>;
template class qvTaperMillApproximation<double>;
template class qvLolMillApproximation<double>;

} // namespace cadcam
