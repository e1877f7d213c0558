#pragma once

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profTorus.h"
#include "verifier/collision/qvCollRecords.h"

#include <memory>

namespace prof
{

// What the torus primitive keeps for its checks: the torus piece, the motion
// of the current move or the pose at rest, and the sizes. A new checker has
// neither: its motion and pose are refused (Tippunktfehler) until a move or a
// placement has been set, so that no check runs on a placeholder.
class TorusChecker
{
public:
    // R = outerRadius - tubeRadius; the piece's origin lies baseHeight above
    // the primitive's reference point along the axis. Throws Werkzeugfehler
    // for a tube radius below 1e-9 or an outer radius below the tube radius.
    TorusChecker(const double* baseHeight, const double* outerRadius, const double* tubeRadius,
                 const cc::qvTolerance* tolerance);
    TorusChecker(const TorusChecker& other);
    TorusChecker& operator=(const TorusChecker&) = delete;
    ~TorusChecker();

    // At rest: the piece's pose at p.point + baseHeight * p.axis.
    void SetPlacement(const cc::qvCollPose* p);
    // Moving: the motion of the piece's origin during the move.
    void SetMove(const cc::qvCollMotion* move);

    // Throw Tippunktfehler before a move or a placement was set.
    bool IsMoving() const;
    const Bewegung& GetMotion() const;
    const Tippunkt& GetPose() const;

    Werkzeug* GetPiece() const { return m_piece.get(); }
    double GetRingRadius() const { return m_ringRadius; }
    double GetTubeRadius() const { return m_tubeRadius; }
    double GetBaseHeight() const { return m_baseHeight; }
    const cc::qvTolerance& GetTolerance() const { return m_tolerance; }
    const cc::qvCollPose& GetPlacement() const { return m_placement; }
    const cc::qvCollMotion& GetMove() const { return m_move; }
    const cc::qvCheckTolerance& GetStepSize() const { return m_stepSize; }

    // The exact test of the filled torus (tube and the disc it encloses) whose
    // ring centre lies at centre on the unit axis. At rest the primitive passes
    // centre = placement point + (baseHeight + tube radius) * axis.
    bool ContainsPoint(const double centre[3], const double unitAxis[3], const double X[3]) const;

private:
    void CheckSet() const;

    std::unique_ptr<Werkzeug> m_piece;
    std::unique_ptr<Bewegung> m_motion;
    Tippunkt m_pose;
    double m_ringRadius;
    double m_tubeRadius;
    double m_baseHeight;
    cc::qvTolerance m_tolerance;
    cc::qvCollPose m_placement;
    cc::qvCollMotion m_move;
    bool m_moving;
    cc::qvCheckTolerance m_stepSize;
    // False until the first move or placement.
    bool m_set;
};

} // namespace prof
