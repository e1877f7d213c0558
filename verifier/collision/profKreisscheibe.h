#pragma once

#include "verifier/collision/profWerkzeug.h"

namespace prof
{

// A flat horizontal disc of radius R at height h on the tool axis. It has no
// inside: its distances are >= 0, 0 when touching or cutting.
class Kreisscheibe : public Werkzeug
{
public:
    Kreisscheibe(double R, double h);

    // The queries of every piece (profWerkzeug.h).
    // RadiusAt: throws Werkzeugfehler: a disc has no height range.
    // PointSweep: throws Werkzeugfehler for a zero direction.
    // SupportFeatures: dir must be a unit vector.
    // NormalSide: motion is required: the side of a flat disc depends on how it moves.
    PROF_PIECE_QUERIES

    double m_radius;
    double m_height;

private:
    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist, double* contact) const;
    bool Line(const double Q[3], const double dir[3], const double* wedge, double normal[3],
              double* dist, double* contact) const;
    double Plane(const double Q[3], const double unitNormal[3], double normal[3],
                 double* contact) const;
};

} // namespace prof
