#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"
#include "foundation/geometry/qvTHelix.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvMovePair.h"

namespace cadcam
{

// Tells whether moves still follow the helix of a helix fit: the move the
// helix predicts at a move's angle is blended from the fit's first and last
// moves, placed on the helix and compared within the tolerances.
class qvHelixMoveChecker
{
public:
    typedef geoDef::qvTHelix<double, geoDef::qvTAbstractCoordSystem3d<double>> Helix;
    typedef misc::qvAutoPointer<qvCNCMove> MovePointer;

    // The helix is not owned: the caller keeps it alive while checking.
    qvHelixMoveChecker(const Helix* helix, const MovePointer& startMove, const MovePointer& endMove,
                       double positionTolerance, double angleToleranceDegrees);

    bool CheckMove(const MovePointer& move) const;
    // The move and the move halfway between it and its neighbour.
    bool CheckMoveAndMidpoint(const MovePointer& move, const MovePointer& neighbour) const;
    // Both segments to the neighbours; the second only when the first holds.
    bool CheckInsertion(const MovePointer& move, const MovePointer& firstNeighbour,
                        const MovePointer& secondNeighbour) const;

    double GetPositionTolerance() const { return m_positionTolerance; }
    double GetOrientationCosine() const { return m_orientationCosine; }

private:
    const Helix* m_helix;
    // Released end move first, then the start move.
    qvMovePair m_moves;
    double m_positionTolerance;
    double m_orientationCosine;
};

} // namespace cadcam
