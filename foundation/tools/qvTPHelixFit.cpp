/*
 * Keeps a list of moves on one helix, which is rebuilt from the start move, the last move, the
 * axis and the bulge whenever it is needed instead of being stored. The pushes go through
 * TestedInsert, which like Erase builds that helix, asks a qvHelixMoveChecker about the neighbours
 * concerned, and touches the list only after the check has passed. Since neither replaces the last
 * move, the helix stays the same across such edits. The public BuildHelix that takes an arc works
 * the other way round and derives axis and bulge from the arc.
 */
#include "foundation/tools/qvTPHelixFit.h"

#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvHelixMoveChecker.h"

#include <cmath>
#include <iterator>

namespace cadcam
{
namespace
{

const char* const kEmptyFitText =
    "Invalid helix fit parameters, empty list of points is not allowed";
// Also thrown for an insertion at the end position and for pushes into a fit that has too few
// moves.
const char* const kBeforeFirstText = "Moves can not be inserted before the first move of the helix";
const char* const kRemoveEndsText = "first and last moves can not be removed from a helixfit";
const char* const kOffHelixText =
    "Move insertion does not approximate anymore to the helix parameters";
const char* const kZeroBulgeText = "Zero bulge factor not allowed";

mathdef::qvTVector3<double> ToVector(const qvTPoint3d<double>& p)
{
    return mathdef::qvTVector3<double>(p.x, p.y, p.z);
}

[[noreturn]] void Refuse(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

} // namespace

qvTPHelixFit::qvTPHelixFit(const qvMovePointer& startMove, const qvTPoint3d<double>& axisDirection,
                           double bulge, double distanceTolerance, double angleToleranceDegrees,
                           qvMoveList::const_iterator first, qvMoveList::const_iterator last)
    : m_startMove(startMove), m_axisDirection(axisDirection), m_bulge(bulge),
      m_distanceTolerance(distanceTolerance), m_angleTolerance(angleToleranceDegrees)
{
    // Checked first because std::prev on an empty range would be undefined.
    if (first == last)
        Refuse(kEmptyFitText);
    // The result is dropped: the call is made for its failures, so a null start or last move
    // throws before the list is filled.
    BuildHelix(*std::prev(last));
    assign(first, last);
}

qvTPHelixFit::~qvTPHelixFit() = default;

// The rise is the distance from q to its foot on the plane through p, signed by the side q lies
// on. With axis (0,0,1), p at height 2, q at height 5 and s = 1.5, the result is 3 / 1.5 = 2; with
// q at height -1 it is -2. The caller must pass a nonzero s.
double qvTPHelixFit::GetPitchFraction(const qvTPoint3d<double>& p, const qvTPoint3d<double>& q,
                                      double s) const
{
    const qvTPoint3d<double>& a = m_axisDirection;
    const double offset = a.Dot(p);
    const qvTPoint3d<double> foot = ProjectPointOnPlane(q, a, offset);
    const double d = (q - p).Dot(a);
    const double sign = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    return (q - foot).Length() * sign / s;
}

qvTPHelixFit::Helix qvTPHelixFit::BuildHelix() const
{
    if (empty())
        misc::ThrowNullPointerAccess();
    return BuildHelix(back());
}

// Drops the last position along the axis into the plane of the start, builds the flat arc between
// the two from the bulge, then adds the height back as pitch.
qvTPHelixFit::Helix qvTPHelixFit::BuildHelix(const qvMovePointer& lastMove) const
{
    if (m_startMove.IsNull() || lastMove.IsNull())
        misc::ThrowNullPointerAccess();
    const qvTPoint3d<double>& start = m_startMove->GetPosition();
    const qvTPoint3d<double>& last = lastMove->GetPosition();
    const qvTPoint3d<double>& n = m_axisDirection;
    // Needs a unit axis. With n = (0,0,1), start height 2 and last = (5,0,6), the difference 4 is
    // taken off and the projection is (5,0,2).
    const qvTPoint3d<double> projected = last - n * (n.Dot(last) - n.Dot(start));

    const geoDef::qvParentLocationPointer noParent;
    const geoDef::qvTArcCircle<double, geoDef::qvCoordSystem3d> arc =
        geoDef::CreateArcCircleGeometry(ToVector(start), ToVector(projected), ToVector(n), m_bulge,
                                        noParent);
    // Rise per unit of sweep angle, not per full turn; the other BuildHelix divides by the sweep
    // in the same way.
    const double pitch = GetPitchFraction(start, last, arc.GetBaseGeometry2d().GetSweepAngle());
    return geoDef::CreateHelixGeometry(arc, pitch, noParent);
}

// Sets m_axisDirection and m_bulge but leaves m_startMove and the list alone. The null and zero
// sweep refusals come before the first change, so they leave the fit as it was.
qvTPHelixFit::HelixPointer qvTPHelixFit::BuildHelix(const qvMovePointer& startMove,
                                                    const qvMovePointer& endMove, const Arc& arc)
{
    if (startMove.IsNull() || endMove.IsNull())
        misc::ThrowNullPointerAccess();
    geoDef::qvTCSijkGetter<double> getter;
    arc.GetCoordSystem()->Accept(getter);
    const geoDef::qvTArcCircleBase<double>& base = arc.GetBaseGeometry2d();
    const double sweep = base.GetSweepAngle();
    // Without sweep there is no turn to spread the rise over.
    if (sweep == 0.0)
        Refuse(kZeroBulgeText);

    const mathdef::qvTVector3<double> k = getter.GetK().Normalized();
    // A negative sweep is turned into a positive one by flipping the axis. A sweep of -pi about k
    // is stored as axis -k with bulge tan(pi / 4) = 1.
    const double forward = sweep < 0.0 ? -1.0 : 1.0;
    m_axisDirection = qvTPoint3d<double>(k.x * forward, k.y * forward, k.z * forward);
    m_bulge = std::tan(sweep * forward / 4.0);

    // The helix frame turned to the arc's start angle, so that the helix
    // begins where the arc does.
    const double a = base.GetStartAngle();
    const mathdef::qvTVector3<double>& i = getter.GetI();
    const mathdef::qvTVector3<double>& j = getter.GetJ();
    // Both axes turn by the same angle and stay perpendicular: at a = 90 degrees startI is j and
    // startJ is -i.
    const mathdef::qvTVector3<double> startI = i * std::cos(a) + j * std::sin(a);
    const mathdef::qvTVector3<double> startJ = j * std::cos(a) - i * std::sin(a);
    const geoDef::qvTijkCoordSystem3d<double> frame(getter.GetOrigin(), startI, startJ, k);

    const qvTPoint3d<double> kAxis(k.x, k.y, k.z);
    // Measured along the unflipped k, because the returned helix keeps the signed sweep. With
    // sweep -pi and rise 2 the pitch is about -0.64, and pitch times sweep gives 2 again.
    const double rise = (endMove->GetPosition() - startMove->GetPosition()).Dot(kAxis);
    const geoDef::qvParentLocationPointer noParent;
    return HelixPointer(new Helix(
        geoDef::qvTHelixBase<double>(base.GetRadius(), sweep, rise / sweep), frame, noParent));
}

// Inserts between two existing moves only. In an empty fit cbegin() equals cend(), so the first
// test also keeps back() from being called there.
qvTPHelixFit::iterator qvTPHelixFit::TestedInsert(const_iterator position,
                                                  const qvMovePointer& move)
{
    if (position == cbegin() || position == cend())
        Refuse(kBeforeFirstText);
    const qvMovePointer& previous = *std::prev(position);
    const qvMovePointer& next = *position;
    const Helix helix = BuildHelix(back());
    // The checker is given the address of the local helix, so it must not outlive this call.
    const qvHelixMoveChecker checker(&helix, m_startMove, back(), m_distanceTolerance,
                                     m_angleTolerance);
    if (!checker.CheckInsertion(move, previous, next))
        Refuse(kOffHelixText);
    PrepareInsert();
    return insert(position, move);
}

void qvTPHelixFit::PushBack(const qvMovePointer& move)
{
    // An empty fit has no last move to keep last.
    if (empty())
        Refuse(kBeforeFirstText);
    // In a fit of one move this position is cbegin(), so TestedInsert refuses it; a push needs at
    // least two moves.
    TestedInsert(std::prev(cend()), move);
}

void qvTPHelixFit::PushFront(const qvMovePointer& move)
{
    // With a single move there is no second move: the insertion would land
    // before the first one.
    if (size() < 2)
        Refuse(kBeforeFirstText);
    TestedInsert(std::next(cbegin()), move);
}

void qvTPHelixFit::AcceptVisitor(qvTPSFitVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Tests the pair that becomes adjacent once the range is gone. An empty range inside the list goes
// through the same test and then removes nothing.
qvTPHelixFit::iterator qvTPHelixFit::Erase(const_iterator first, const_iterator last)
{
    // Keeping both ends also guarantees that the moves before and after the range exist to be read
    // below.
    if (first == cbegin() || last == cend())
        Refuse(kRemoveEndsText);
    const qvMovePointer& previous = *std::prev(first);
    const qvMovePointer& next = *last;
    const Helix helix = BuildHelix(back());
    const qvHelixMoveChecker checker(&helix, m_startMove, back(), m_distanceTolerance,
                                     m_angleTolerance);
    if (!checker.CheckMoveAndMidpoint(previous, next))
        Refuse(kOffHelixText);
    return erase(first, last);
}

} // namespace cadcam
