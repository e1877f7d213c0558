#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"
#include "foundation/geometry/qvTArcCircle.h"
#include "foundation/geometry/qvTHelix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/tools/qvTPSectionFit.h"

namespace cadcam
{

// Moves that follow one helix. Its own insertions and removals are refused
// when the moves would no longer follow the helix within the tolerances.
class qvTPHelixFit : public qvTPSectionFit
{
public:
    typedef geoDef::qvTHelix<double, geoDef::qvTAbstractCoordSystem3d<double>> Helix;
    typedef misc::qvAutoPointer<Helix> HelixPointer;
    typedef geoDef::qvTArcCircle<double, geoDef::qvTAbstractCoordSystem3d<double>> Arc;

    // The start move is where the helix begins; it is not one of the moves of
    // the fit. The axis is expected to be of unit length.
    qvTPHelixFit(const qvMovePointer& startMove, const qvTPoint3d<double>& axisDirection,
                 double bulge, double distanceTolerance, double angleToleranceDegrees,
                 qvMoveList::const_iterator first, qvMoveList::const_iterator last);
    // Moves from the start move to the end move along the helix over the arc,
    // which begins at the start position. The tolerance bounds the chord
    // error, the step (degrees) the turn of the tool axis between two moves.
    // Defined beside the move generator, which stands above the tools.
    qvTPHelixFit(const qvMovePointer& startMove, const qvMovePointer& endMove, const Arc& arc,
                 double tolerance, double maxOrientationStepDegrees);
    qvTPHelixFit(const qvTPHelixFit& other) = default;
    qvTPHelixFit& operator=(const qvTPHelixFit& other) = default;
    ~qvTPHelixFit() override;

    // Tested insertion before the last move, which stays last.
    void PushBack(const qvMovePointer& move) override;
    // Tested insertion before the second move, so the first one stays first.
    void PushFront(const qvMovePointer& move) override;
    void AcceptVisitor(qvTPSFitVisitor& visitor) const override;
    // Refuses to remove the first or the last move, or a range whose removal
    // leaves the moves off the helix.
    iterator Erase(const_iterator first, const_iterator last) override;

    // The signed rise of q above the plane through p perpendicular to the
    // axis, divided by s. The axis is used as it is, not normalised.
    double GetPitchFraction(const qvTPoint3d<double>& p, const qvTPoint3d<double>& q,
                            double s) const;

    // The helix through the start move and the current last move.
    Helix BuildHelix() const;
    // Takes the axis and the bulge from the arc and gives the helix on it
    // that rises along the axis from the start move to the end move's height.
    // The axis is the plane normal about which the arc turns forward, so the
    // bulge is never negative and rebuilding from axis and bulge gives the
    // same arc.
    HelixPointer BuildHelix(const qvMovePointer& startMove, const qvMovePointer& endMove,
                            const Arc& arc);

    const qvMovePointer& GetStartMove() const { return m_startMove; }
    const qvTPoint3d<double>& GetAxisDirection() const { return m_axisDirection; }
    double GetBulge() const { return m_bulge; }
    double GetDistanceTolerance() const { return m_distanceTolerance; }
    double GetAngleTolerance() const { return m_angleTolerance; }

private:
    Helix BuildHelix(const qvMovePointer& lastMove) const;
    iterator TestedInsert(const_iterator position, const qvMovePointer& move);

    qvMovePointer m_startMove;
    qvTPoint3d<double> m_axisDirection;
    double m_bulge;
    double m_distanceTolerance;
    double m_angleTolerance;
};

} // namespace cadcam
