/*
 * Turns a revolved tool profile into a chain of sweepers for a one-sided or two-sided intersector.
 * A visitor walks the profile elements in order. Lines go to AddLine, arcs centred on the axis
 * become balls, and other curves are broken into lines that come back through the same visits.
 * AddChained stores each sweeper and decides from the gap to the previous element which end disks
 * are needed, so the visiting order matters. The creator owns the sweepers until HandOver, which
 * runs after the whole profile has been visited, so an exception on the way leaves the intersector
 * untouched.
 */
#include "verifier/intersection/qvvToolPartContourToSISweepers.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSISweepersFactory.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"
#include "verifier/intersection/qvvToolOutlines.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Verifier
{

typedef cadcam::qvTPoint2d<double> ContourPoint2;

namespace
{

// The factory functions of each intersector kind.
template <class Intersector> struct SweeperFactoryCalls;

// The primary template has no body, so using the creator with another intersector kind does not
// compile until that kind gets a specialisation with the same four functions. This kind passes its
// single scan context to the factory.
template <> struct SweeperFactoryCalls<qvvSolidIntersectorOneSide>
{
    static SI::Solid::qvvSweeper* Sphere(const qvvSphereSweeperParams& p,
                                         qvvSolidIntersectorOneSide& i)
    {
        return qvvSISweepersFactory::CreateSphereSweeperOneSide(p, i.GetScanContext());
    }
    static SI::Solid::qvvSweeper* Capsule(const qvvSphereSweeperParams& p,
                                          qvvSolidIntersectorOneSide& i)
    {
        return qvvSISweepersFactory::CreateCapsuleSweeperOneSide(p, i.GetScanContext());
    }
    static SI::Solid::qvvSweeper* Cylinder(const qvvCylinderSweeperParams& p,
                                           qvvSolidIntersectorOneSide& i)
    {
        return qvvSISweepersFactory::CreateCylinderSweeperOneSide(p, i.GetScanContext());
    }
    static SI::Solid::qvvSweeper* Cone(const qvvConeSweeperParams& p, qvvSolidIntersectorOneSide& i)
    {
        return qvvSISweepersFactory::CreateConeSweeperOneSide(p, i.GetScanContext());
    }
};

// The two-sided kind needs two contexts. The low one goes before the high one in all four calls.
template <> struct SweeperFactoryCalls<qvvSolidIntersectorTwoSides>
{
    static SI::Solid::qvvSweeper* Sphere(const qvvSphereSweeperParams& p,
                                         qvvSolidIntersectorTwoSides& i)
    {
        return qvvSISweepersFactory::CreateSphereSweeperTwoSides(p, i.GetLowScanContext(),
                                                                 i.GetHighScanContext());
    }
    static SI::Solid::qvvSweeper* Capsule(const qvvSphereSweeperParams& p,
                                          qvvSolidIntersectorTwoSides& i)
    {
        return qvvSISweepersFactory::CreateCapsuleSweeperTwoSides(p, i.GetLowScanContext(),
                                                                  i.GetHighScanContext());
    }
    static SI::Solid::qvvSweeper* Cylinder(const qvvCylinderSweeperParams& p,
                                           qvvSolidIntersectorTwoSides& i)
    {
        return qvvSISweepersFactory::CreateCylinderSweeperTwoSides(p, i.GetLowScanContext(),
                                                                   i.GetHighScanContext());
    }
    static SI::Solid::qvvSweeper* Cone(const qvvConeSweeperParams& p,
                                       qvvSolidIntersectorTwoSides& i)
    {
        return qvvSISweepersFactory::CreateConeSweeperTwoSides(p, i.GetLowScanContext(),
                                                               i.GetHighScanContext());
    }
};

ContourPoint2 ToPoint(const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& p)
{
    return ContourPoint2(p->GetX(), p->GetY());
}

} // namespace

// The creator lives on the stack. When a visit throws, HandOver is skipped and the creator's
// destructor deletes the sweepers made so far. Calling HandOver before the visit has finished
// would give up this all-or-nothing rule.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::CreateSweepers(
    const cadcam::qv2dGeometry<double>& contour, Intersector& intersector, double tolerance)
{
    SweeperCreator creator(intersector, tolerance);
    contour.AcceptVisitor(creator);
    creator.HandOver();
}

template <class Intersector>
qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::SweeperCreator(
    Intersector& intersector, double tolerance)
    : m_tolerance(tolerance), m_intersector(&intersector)
{
}

// Defined here and not in the header, because the header only forward-declares the sweeper class
// and deleting through unique_ptr needs the complete type.
template <class Intersector>
qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::~SweeperCreator() = default;

// Releases each pointer to the intersector in chain order. The vector then holds nulls, so it is
// cleared together with m_last and the remembered ball, which would otherwise refer to sweepers
// this object no longer owns.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::HandOver()
{
    for (std::unique_ptr<SI::Solid::qvvSweeper>& sweeper : m_sweepers)
    {
        m_intersector->AddSweeper(sweeper.release());
    }
    m_sweepers.clear();
    m_last = nullptr;
    m_ball.m_valid = false;
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::VisitElements(
    const cadcam::qv2dContour<double>& contour)
{
    for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& element : contour.GetElements())
    {
        static_cast<const cadcam::qv2dGeometry<double>&>(*element).AcceptVisitor(*this);
    }
}

// Lets the polygonizer fill a local polyline with chords of the geometry and sends these back
// through VisitElements. The chords thus meet the same rules as lines drawn in the contour: some
// may be dropped as too short or flat, and the others join the chain.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Polygonise(
    const cadcam::qv2dGeometry<double>& geometry)
{
    cadcam::qv2dPolyLine<double> polyline;
    cadcam::qv2dGeometryPolygonizer<double> polygonizer(polyline, m_tolerance);
    geometry.AcceptVisitor(polygonizer);
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintIntersectorCreation && debug->ShowDebugMessages)
    {
        // The count is unsigned, so an empty polyline is tested first; 0 - 1 would wrap round to a
        // huge number of lines.
        const size_t points = polyline.GetPointCount();
        std::ostringstream line;
        line << "Polygonized geometry has " << (points > 0 ? points - 1 : 0)
             << " lines. Tolerance used: " << m_tolerance;
        QVV_DEBUG_LOG(line.str());
    }
    VisitElements(polyline);
}

// Makes at most one sweeper from a line, which may run up or down. Pieces that make nothing return
// before AddChained, so m_lastEnd stays at the end of the last real sweeper and the next piece
// measures its gap from there.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::AddLine(const ContourPoint2& s,
                                                                          const ContourPoint2& e)
{
    const float zmin = static_cast<float>(std::min(s.y, e.y));
    const float h = static_cast<float>(std::max(s.y, e.y) - std::min(s.y, e.y));
    const float r1 = static_cast<float>(std::max(s.x, 0.0));
    const float r2 = static_cast<float>(std::max(e.x, 0.0));
    // This is the intersector's tolerance for classifying the line. The creator's m_tolerance is
    // used for splitting curves.
    const float t = m_intersector->GetBaseTolerance();
    // The tests run from the special shapes to the general one. The first match wins, and a cone
    // is built only from what passes all three.
    if (SI::IsTooShort(h, r1, r2, t))
    {
        return;
    }
    if (SI::IsCylinderLike(h, r1, r2, t))
    {
        const float radius = static_cast<float>(std::fabs(s.x));
        if (radius > SI::kDirectionZero)
        {
            // Must come before AddChained: the ball has to be the last sweeper still, and
            // AddChained forgets it.
            UseCapsuleBelow(s, e, radius);
            const qvvCylinderSweeperParams p{radius, zmin, h};
            AddChained(SweeperFactoryCalls<Intersector>::Cylinder(p, *m_intersector), s, e);
        }
        else
        {
            QVV_DEBUG_LOG("Warning: Cylinder with diameter=0 skipped while creating SI-Solids.");
        }
        return;
    }
    if (SI::IsFlatLike(h, r1, r2, t))
    {
        // A flat ring is closed by the disks of its neighbours.
        return;
    }
    // The radii are sorted by height and not by direction. A line from (2, 0) to (5, 3) gives botR
    // 2 and topR 5; drawn from (5, 3) to (2, 0), e.y is below s.y, so the radii swap and the cone
    // is the same. The first parameter is the larger radius, here 5.
    const float botR = e.y >= s.y ? r1 : r2;
    const float topR = e.y >= s.y ? r2 : r1;
    const qvvConeSweeperParams p{std::max(botR, topR), zmin, h, botR, topR};
    AddChained(SweeperFactoryCalls<Intersector>::Cone(p, *m_intersector), s, e);
}

// Replaces the half ball at the end of the chain by a capsule when the cylinder about to be added
// covers its upper half. For a ball of radius 5 centred at height 5, a cylinder from (5, 5) to (5,
// 20) is 15 high and qualifies. One ending at (5, 7) is only 2 high, so the upper half would stick
// out and the half ball stays. The cylinder itself is still added afterwards.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::UseCapsuleBelow(
    const ContourPoint2& s, const ContourPoint2& e, float radius)
{
    if (!m_ball.m_valid || m_sweepers.empty() || m_sweepers.back().get() != m_last)
        return;
    // The cylinder must rise from the ball's equator, without a gap, with the
    // ball's radius and at least its radius high: it then holds the upper half.
    const ContourPoint2& low = s.y <= e.y ? s : e;
    const ContourPoint2& high = s.y <= e.y ? e : s;
    const double t = m_intersector->GetBaseTolerance();
    if ((low - m_lastEnd).Length() >= SI::kChainGap || std::fabs(radius - m_ball.m_r) > t ||
        std::fabs(low.x - m_lastEnd.x) > t || high.y - low.y < m_ball.m_r - t)
        return;
    const qvvSphereSweeperParams p{m_ball.m_r, m_ball.m_distToTip, m_ball.m_height,
                                   m_ball.m_centreHeight};
    std::unique_ptr<SI::Solid::qvvSweeper> capsule(
        SweeperFactoryCalls<Intersector>::Capsule(p, *m_intersector));
    // The bottom cap was settled when the ball was chained and has to be copied before the
    // assignment below deletes the ball. The top cap needs no copy, since the AddChained call that
    // follows sets it through m_last.
    capsule->SetBottomCapped(m_last->IsBottomCapped());
    m_sweepers.back() = std::move(capsule);
    m_last = m_sweepers.back().get();
    m_ball.m_valid = false;
}

// Takes ownership of the sweeper for the contour piece from p to q. When p lies closer than
// kChainGap to the previous end, the two solids join and neither gets a disk at the joint;
// otherwise the previous top and the new bottom are both closed. The distance counts radius as
// well as height: after an end at (5, 10), a flat ring out to (8, 10) leaves a gap of 3 for the
// next piece.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::AddChained(
    SI::Solid::qvvSweeper* sweeper, const ContourPoint2& p, const ContourPoint2& q)
{
    // Owned from the first statement, so the sweeper is deleted if growing the vector throws.
    std::unique_ptr<SI::Solid::qvvSweeper> owned(sweeper);
    if (m_last != nullptr)
    {
        const bool gap = (p - m_lastEnd).Length() >= SI::kChainGap;
        sweeper->SetBottomCapped(gap);
        m_last->SetTopCapped(gap);
    }
    else
    {
        sweeper->SetBottomCapped(true);
    }
    // Closed for now, as this may be the last piece. A successor that joins it opens the top
    // again.
    sweeper->SetTopCapped(true);
    m_sweepers.push_back(std::move(owned));
    m_last = sweeper;
    m_lastEnd = q;
    // A remembered ball is valid just while it is the newest sweeper, so callers set m_ball after
    // this call.
    m_ball.m_valid = false;
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dLine<double>& line)
{
    AddLine(ToPoint(line.GetStartPoint()), ToPoint(line.GetEndPoint()));
}

// Only arcs centred on the axis can be balls, and of these only the ones that touch the lowest
// point of their circle. For radius 5 and centre height 5 that point is at height 0: an arc up to
// height 10 is a whole ball, one up to height 5 a half ball, and one that passes the equator is
// split there. Arcs that fit none of these cases become lines.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dArc<double>& arc)
{
    const ContourPoint2 c = ToPoint(arc.GetCenter());
    const double r = arc.GetRadius();
    const double w = arc.GetSweepAngle();
    const ContourPoint2 s = ToPoint(arc.GetStartPoint());
    const ContourPoint2 e = ToPoint(arc.GetEndPoint());
    const double zmin = std::min(s.y, e.y);
    const double zmax = std::max(s.y, e.y);
    const double bottom = c.y - r;
    if (std::fabs(c.x) > SI::kArcCentreOnAxis)
    {
        Polygonise(arc);
        return;
    }
    if (std::fabs(s.y - bottom) <= SI::kArcHeightMatch &&
        std::fabs(e.y - (c.y + r)) <= SI::kArcHeightMatch)
    {
        // A whole ball sweeps a capsule by itself.
        const qvvSphereSweeperParams p{static_cast<float>(r), static_cast<float>(zmin),
                                       static_cast<float>(zmax - zmin), static_cast<float>(c.y)};
        AddChained(SweeperFactoryCalls<Intersector>::Capsule(p, *m_intersector), s, e);
        return;
    }
    if (std::fabs(s.y - bottom) <= SI::kArcHeightMatch && w > SI::kArcBeyondQuarter)
    {
        // Up to the equator as a half sphere, the rest as lines. The height
        // is the radius: the element ends at the equator, so it is no full
        // ball whatever its distance to the tip.
        const qvvSphereSweeperParams p{static_cast<float>(r), static_cast<float>(zmin),
                                       static_cast<float>(r), static_cast<float>(c.y)};
        // The chain end is set to the equator and not to e, so that the first chord of the
        // remaining arc starts without a gap.
        AddChained(SweeperFactoryCalls<Intersector>::Sphere(p, *m_intersector), s,
                   ContourPoint2(c.x + r, c.y));
        m_ball = Ball{true, p.r, p.distToTip, p.height, p.centerheight};
        // The arc started at the lowest point, so the equator is reached after 90 degrees, which
        // is angle 0 of the new arc. A sweep of 120 degrees leaves 30: with radius 10 and centre
        // height 10 the rest climbs from height 10 to 15.
        const cadcam::qv2dArc<double> rest(
            misc::qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(c.x, c.y)),
            r, 0.0, w - 90.0);
        Polygonise(rest);
        return;
    }
    // Works on the lower and upper end heights, so it also takes arcs drawn downwards, which the
    // tests above on s and e do not match.
    if (std::fabs(zmin - bottom) <= SI::kArcHeightMatch &&
        (std::fabs(zmax - c.y) <= SI::kArcHeightMatch ||
         std::fabs(zmax - (c.y + r)) <= SI::kArcHeightMatch))
    {
        const qvvSphereSweeperParams p{static_cast<float>(r), static_cast<float>(zmin),
                                       static_cast<float>(zmax - zmin), static_cast<float>(c.y)};
        // A whole ball sweeps a capsule by itself.
        if (std::fabs(zmax - (c.y + r)) <= SI::kArcHeightMatch)
        {
            AddChained(SweeperFactoryCalls<Intersector>::Capsule(p, *m_intersector), s, e);
            return;
        }
        AddChained(SweeperFactoryCalls<Intersector>::Sphere(p, *m_intersector), s, e);
        // Remembered so that a following cylinder can turn this half ball into a capsule.
        if (!IsFullSphere(p))
            m_ball = Ball{true, p.r, p.distToTip, p.height, p.centerheight};
        return;
    }
    Polygonise(arc);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dPolyLine<double>& polyline)
{
    VisitElements(polyline);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dContour<double>& contour)
{
    VisitElements(contour);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dClosedContour<double>& contour)
{
    VisitElements(contour);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dEllipse<double>& ellipse)
{
    Polygonise(ellipse);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dParabola<double>& parabola)
{
    Polygonise(parabola);
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dCurve<double>& curve)
{
    Polygonise(curve);
}

// Refused and not polygonised. The exception leaves CreateSweepers before anything is handed over.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dSpline<double>&)
{
    throw misc::qvException(0, "Spline-contours not supported in solid-intersection!", nullptr);
}

// A point has no extent, so it adds no sweeper and leaves the chain end where it was.
template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dPoint<double>&)
{
}

template <class Intersector>
void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(
    const cadcam::qv2dGeometry<double>&)
{
    throw misc::qvException(0, "Conversion of 2dgeometry to SI-solid not implemented!", nullptr);
}

// The non-const overloads do what the const ones do.
#define QVV_FORWARD_VISIT(Kind)                                                                    \
    template <class Intersector>                                                                   \
    void qvvToolPartContourToSISweepers<Intersector>::SweeperCreator::Visit(                       \
        cadcam::Kind<double>& element)                                                             \
    {                                                                                              \
        Visit(static_cast<const cadcam::Kind<double>&>(element));                                  \
    }
// The cast to const inside the macro is essential. Without it, overload resolution would pick the
// same non-const overload again and the call would recurse without end.
QVV_FORWARD_VISIT(qv2dCurve)
QVV_FORWARD_VISIT(qv2dPolyLine)
QVV_FORWARD_VISIT(qv2dClosedContour)
QVV_FORWARD_VISIT(qv2dContour)
QVV_FORWARD_VISIT(qv2dSpline)
QVV_FORWARD_VISIT(qv2dEllipse)
QVV_FORWARD_VISIT(qv2dParabola)
QVV_FORWARD_VISIT(qv2dArc)
QVV_FORWARD_VISIT(qv2dLine)
QVV_FORWARD_VISIT(qv2dPoint)
QVV_FORWARD_VISIT(qv2dGeometry)
#undef QVV_FORWARD_VISIT

template class qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>;
// The header declares both instantiations extern, so the member definitions are compiled here. A
// further intersector kind needs its own line here as well as a SweeperFactoryCalls
// specialisation.
template class qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>;

} // namespace Verifier
