#pragma once

#include "verifier/collision/qvTolerance.h"

// The pose, motion and check-distance records shared by the collision
// primitives.

namespace cc
{

// A point and a unit direction: the tool tip and the axis into the tool.
struct qvCollPose
{
    double m_point[3] = {0.0, 0.0, 0.0};
    double m_direction[3] = {0.0, 0.0, 1.0};
};

// The poses at the start and the end of a move.
struct qvCollMotion
{
    double m_startPoint[3] = {0.0, 0.0, 0.0};
    double m_endPoint[3] = {0.0, 0.0, 0.0};
    double m_startDirection[3] = {0.0, 0.0, 1.0};
    double m_endDirection[3] = {0.0, 0.0, 1.0};
};

// The check distance derived from a tolerance: a quarter of it, never more
// than 0.01 / 4 mm (0.01 / 100 in inch units, with the factor 25).
struct qvCheckTolerance
{
    explicit qvCheckTolerance(const qvTolerance& tolerance);

    // Length of the current move; a move longer than 1 divides the check
    // distance by its length, shorter ones keep the previous value.
    void SetLength(double x);
    double GetRelativeCheckDistance() const { return m_relativeCheckDistance; }
    // checkDistance / 4^k (times 4^-k for negative k).
    double GetDistanceTolerance(int k) const;

    double m_tolerance;
    double m_length;
    double m_checkDistance;
    double m_relativeCheckDistance;
    double m_unitsFactor;
    double m_maxCheckDistance;
};

} // namespace cc
