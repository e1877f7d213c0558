/*
 * Decides whether a move lies on a fitted helix by comparing it with the move expected at the same
 * angle. The angle comes from the position seen in the helix's own axes, and its share of the
 * sweep sets how far to blend from the start move to the end move. Insertion tests repeat this for
 * points halfway to the neighbours, so a segment is judged as well as its end.
 */
#include "foundation/tools/qvHelixMoveChecker.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/tools/qvMovesCompMethods.h"

#include <cmath>

namespace cadcam
{
namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kFullTurn = 6.283185307179586;

qvTPoint3d<double> ToPoint(const mathdef::qvTVector3<double>& v)
{
    return qvTPoint3d<double>(v.x, v.y, v.z);
}

} // namespace

// The angle limit is kept as a cosine, which falls as the angle grows: 60 degrees becomes 0.5.
qvHelixMoveChecker::qvHelixMoveChecker(const Helix* helix, const MovePointer& startMove,
                                       const MovePointer& endMove, double positionTolerance,
                                       double angleToleranceDegrees)
    : m_helix(helix), m_moves(startMove, endMove), m_positionTolerance(positionTolerance),
      m_orientationCosine(std::cos(angleToleranceDegrees * kRadiansPerDegree))
{
}

bool qvHelixMoveChecker::CheckMove(const MovePointer& move) const
{
    if (m_helix == nullptr || move.IsNull() || m_moves.first.IsNull())
        misc::ThrowNullPointerAccess();
    geoDef::qvTCSijkGetter<double> getter;
    m_helix->GetCoordSystem()->Accept(getter);
    const qvTPoint3d<double> origin = ToPoint(getter.GetOrigin());
    const qvTPoint3d<double> i = ToPoint(getter.GetI());
    const qvTPoint3d<double> j = ToPoint(getter.GetJ());
    const qvTPoint3d<double> k = ToPoint(getter.GetK());

    // Into the plane of the start move, so that the rise does not disturb the angle.
    const double offset = m_moves.first->GetPosition().Dot(k);
    const qvTPoint3d<double> projected = ProjectPointOnPlane(move->GetPosition(), k, offset);
    const qvTPoint3d<double> v = projected - origin;
    const double sweep = m_helix->GetBaseGeometry3d().GetSweepAngle();
    double angle = std::atan2(j.Dot(v), i.Dot(v));
    // A clockwise helix turns through negative angles: measured the other way
    // round, none of its moves would be found on it.
    if (sweep < 0.0)
    {
        // atan2 yields -180 to 180 degrees, so 90 becomes -270 here, and in the other branch -90
        // becomes 270. The tolerance keeps a move just behind the start from jumping a full turn.
        if (angle > kHelixAngleWrapTolerance)
            angle -= kFullTurn;
    }
    else if (angle < -kHelixAngleWrapTolerance)
        angle += kFullTurn;

    const qvTPoint3d<double> onHelix = ToPoint(m_helix->Evaluate(angle));
    // 45 degrees into a sweep of 180 give 0.25, so the start move weighs 0.75 and the end move
    // 0.25. The sweep must not be zero.
    const double fraction = angle / sweep;
    const MovePointer predicted = m_moves.InterpolateMoves(1.0 - fraction, fraction);
    if (predicted.IsNull())
        misc::ThrowNullPointerAccess();
    predicted->SetPosition(onHelix);
    return qvMovesCompMethods::CompareMovesExactly(*move, *predicted, m_positionTolerance,
                                                   m_orientationCosine);
}

bool qvHelixMoveChecker::CheckMoveAndMidpoint(const MovePointer& move,
                                              const MovePointer& neighbour) const
{
    if (!CheckMove(move))
        return false;
    // A move can sit on the helix while the straight segment to it does not: with radius 10 and 60
    // degrees between the moves, the halfway point lies at radius 8.66, 1.34 inside.
    const MovePointer halfway = qvMovePair(neighbour, move).InterpolateMoves(0.5, 0.5);
    return CheckMove(halfway);
}

bool qvHelixMoveChecker::CheckInsertion(const MovePointer& move, const MovePointer& firstNeighbour,
                                        const MovePointer& secondNeighbour) const
{
    return CheckMoveAndMidpoint(move, firstNeighbour) &&
           CheckMoveAndMidpoint(move, secondNeighbour);
}

} // namespace cadcam
