/*
 * Builds half profiles, from the axis outwards and up to the shoulder, for drills, countersinks,
 * taps, reamers, counterbores and boring bars. The constructors defined here run BuildProfile once
 * the base holds the tool and tolerances. It checks the radius, then the tip cone where there is
 * one, lays out points from the tip upwards and hands the contour to Finish. Profiles begin at (0,
 * tol), and the radii and corners used are the ones the base class returns.
 */
#include "foundation/tools/qvHoleToolApproximations.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

namespace
{

const char* const kToolRadiusText = "profile tolerance larger than toolRadius";
const char* const kToolOrCornerRadiusText =
    "profile tolerance larger than toolRadius or cornerRadius";
const double kTwoThirds = 0.6666666666666666;

// Angle of the tip cone above the horizontal.
double TipSlope(double tipAngle)
{
    // A tip angle of 118 degrees gives 90 - 59 = 31 degrees, returned in radians; a flat 180 gives
    // 0.
    return (90.0 - tipAngle / 2.0) * kApproximationRadiansPerDegree;
}

// The tool's own rule, run again because default tools skip it: a
// cone higher than the shoulder folds the profile back over itself.
void CheckTipCone(const qvTypedRevolvedTool& tool, double tipAngle)
{
    // Diameter 10 and a tip angle of 90 degrees give 5 / tan(45) = 5, so a shoulder length of 4 is
    // refused, while one of 5 passes.
    const double height =
        (tool.GetDiameter() / 2.0) / std::tan(tipAngle / 2.0 * kApproximationRadiansPerDegree);
    if (tool.GetShoulderLength() + kDrillTipConeTolerance < height)
        throw qvcadcamException(qvcadcamException::TIP_SHOULDER_NO_INTERSECTION);
}

} // namespace

// The listed classes differ in name and tool type alone. BuildProfile runs in the constructor body
// because it reads the tool and tolerances stored by the base.
#define QV_APPROXIMATION_CONSTRUCTOR(Name, Tool)                                                   \
    template <class T>                                                                             \
    Name<T>::Name(const Tool& tool, const T& chordTolerance, const T& profileTolerance)            \
        : qvTypedToolApproximation<T, Tool>(tool, chordTolerance, profileTolerance)                \
    {                                                                                              \
        BuildProfile();                                                                            \
    }

QV_APPROXIMATION_CONSTRUCTOR(qvDrillApproximation, qvDrill)
QV_APPROXIMATION_CONSTRUCTOR(qvSpotDrillApproximation, qvSpotDrill)
QV_APPROXIMATION_CONSTRUCTOR(qvCtrDrillApproximation, qvCtrDrill)
QV_APPROXIMATION_CONSTRUCTOR(qvReamerApproximation, qvReamer)
QV_APPROXIMATION_CONSTRUCTOR(qvCntrBoreApproximation, qvCntrBore)
QV_APPROXIMATION_CONSTRUCTOR(qvBoreBarApproximation, qvBoreBar)

template <class T> void qvDrillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    CheckTipCone(this->m_tool, this->m_tool.GetTipAngle());
    const T tol = this->Tolerance();
    const T b = TipSlope(this->m_tool.GetTipAngle());
    qv2dContour<T> profile;
    // Both ends of the cone line are raised by tol, which keeps its slope at b: radius 5, b = 45
    // degrees and tol 0.1 run from (0, 0.1) to (5, 5.1).
    const auto p1 = this->Point(rt, rt * std::tan(b) + tol);
    this->Line(profile, this->Point(0, tol), p1);
    // The side is kept even when the tip reaches the shoulder.
    profile.PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(
        new qv2dLine<T>(p1, this->Point(rt, static_cast<T>(this->m_tool.GetShoulderLength())))));
    this->Finish(profile);
}

template <class T> void qvSpotDrillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    CheckTipCone(this->m_tool, this->m_tool.GetTipAngle());
    const T tol = this->Tolerance();
    const T b = TipSlope(this->m_tool.GetTipAngle());
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt, rt * std::tan(b));
    this->Line(profile, this->Point(0, tol), p1);
    this->Line(profile, p1,
               this->Point(p1->GetX(), static_cast<T>(this->m_tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T> void qvCtrDrillApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    CheckTipCone(this->m_tool, this->m_tool.GetTipAngle());
    const T tol = this->Tolerance();
    const T b1 = TipSlope(this->m_tool.GetTipAngle());
    const T b2 = TipSlope(this->m_tool.GetShoulderAngle());
    const T pilot = rt * static_cast<T>(kTwoThirds);
    qv2dContour<T> profile;
    // The pilot takes two thirds of the radius and rises to 2 * rt; the cone above covers the
    // remaining third. With rt 6, a tip angle of 120 and a shoulder angle of 90 the points are (4,
    // 2.31), (4, 12) and (6, 14).
    const auto p1 = this->Point(pilot, pilot * std::tan(b1));
    const auto p2 = this->Point(pilot, 2 * rt);
    const auto p3 = this->Point(rt, 2 * rt + rt / 3 * std::tan(b2));
    this->Line(profile, this->Point(0, tol), p1);
    this->Line(profile, p1, p2);
    this->Line(profile, p2, p3);
    this->Line(profile, p3, this->Point(rt, static_cast<T>(this->m_tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T, class Tool> void qvPointedToolApproximation<T, Tool>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    CheckTipCone(this->m_tool, this->m_tool.GetTipAngle());
    const T tol = this->Tolerance();
    const Tool& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T b = TipSlope(tool.GetTipAngle());
    qv2dContour<T> profile;
    auto coneStart = this->Point(0, tol);
    if (rc > kApproximationTolerance)
    {
        // The arc starts at its lowest point, 270 degrees, and sweeps by the cone slope, so it
        // runs into the cone without a kink. Its end is worked out again for the line: rc 2, tol 0
        // and a tip angle of 90 give (1.41, 0.59).
        this->Arc(profile, 0, cr, rc, 270, static_cast<T>(90.0 - tool.GetTipAngle() / 2.0));
        coneStart = this->Point(rc * std::sin(b), tol + rc * (1 - std::cos(b)));
    }
    // From the axis or the arc's end the cone climbs at slope b to the full radius; with rt 5 the
    // example above reaches 0.59 + 3.59, about 4.17.
    const auto coneEnd =
        this->Point(rt, coneStart->GetY() + std::tan(b) * (rt - coneStart->GetX()));
    this->Line(profile, coneStart, coneEnd);
    this->Line(profile, coneEnd, this->Point(rt, static_cast<T>(tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T> void qvReamerApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    qv2dContour<T> profile;
    // A chamfer takes the last sixth of the radius: rt 6 and tol 0 give (5, 0) to (6, 1).
    const auto p1 = this->Point(5 * rt / 6, tol);
    const auto p2 = this->Point(rt, rt / 6);
    this->Line(profile, this->Point(0, tol), p1);
    this->Line(profile, p1, p2);
    this->Line(profile, p2, this->Point(rt, static_cast<T>(this->m_tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T> void qvCntrBoreApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolOrCornerRadiusText);
    const T tol = this->Tolerance();
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt, tol);
    this->Line(profile, this->Point(0, tol), p1);
    this->Line(profile, p1, this->Point(rt, static_cast<T>(this->m_tool.GetShoulderLength())));
    this->Finish(profile);
}

template <class T> void qvBoreBarApproximation<T>::BuildProfile()
{
    const T rt = this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const qvBoreBar& tool = this->m_tool;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = this->ReducedCorner(cr);
    const T g = static_cast<T>(tool.GetTaperAngle() * kApproximationRadiansPerDegree);
    const T lf = static_cast<T>(tool.GetFluteLength());
    qv2dContour<T> profile;
    const auto p1 = this->Point(rt - rc, tol);
    this->Line(profile, this->Point(0, tol), p1);
    typename qvTypedToolApproximation<T, qvBoreBar>::PointPointer cornerEnd;
    if (rc > kApproximationTolerance)
    {
        // The sweep exceeds 90 degrees by the taper, so the arc ends in the direction of the
        // inward-leaning flank. With rt 10, rc 2, tol 0 and a taper of 30 it ends at (9.73, 3).
        this->Arc(profile, rt - rc, cr, rc, 270, static_cast<T>(90.0 + tool.GetTaperAngle()));
        cornerEnd = this->Point(rt - rc * (1 - std::cos(g)), tol + rc * (1 + std::sin(g)));
    }
    else
    {
        // Closes the small gap left when rc is under the tolerance but not zero.
        cornerEnd = this->Point(rt, tol);
        this->Line(profile, p1, cornerEnd);
    }
    // The flank narrows with height: in the example above, a flute length of 13 leaves a radius of
    // 9.73 - 0.577 * 10 = 3.96.
    const auto flankEnd =
        this->Point(cornerEnd->GetX() - std::tan(g) * (lf - cornerEnd->GetY()), lf);
    this->Line(profile, cornerEnd, flankEnd);
    this->Line(profile, flankEnd,
               this->Point(flankEnd->GetX(), static_cast<T>(tool.GetShoulderLength())));
    this->Finish(profile);
}

template class qvDrillApproximation<double>;
template class qvSpotDrillApproximation<double>;
template class qvCtrDrillApproximation<double>;
// Instantiating a class explicitly does not do so for a base class, so the shared pointed builder
// is listed for its three tools.
template class qvPointedToolApproximation<double, qvCSink>;
template class qvPointedToolApproximation<double, qvTapLH>;
template class qvPointedToolApproximation<double, qvTapRH>;
template class qvCSinkApproximation<double>;
template class qvTapLHApproximation<double>;
template class qvTapRHApproximation<double>;
template class qvReamerApproximation<double>;
template class qvCntrBoreApproximation<double>;
template class qvBoreBarApproximation<double>;

} // namespace cadcam
