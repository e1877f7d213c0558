#pragma once

#include "verifier/collision/profWerkzeug.h"

namespace prof
{

// A sphere on the tool axis, standing on the height z0.
class Kugel : public Werkzeug
{
public:
    // Throws Werkzeugfehler for r < 1e-9.
    Kugel(double r, double z0);

    // The queries of every piece (profWerkzeug.h).
    // PointSweep: throws Werkzeugfehler for a zero direction.
    // SupportFeatures: dir must be a unit vector.
    PROF_PIECE_QUERIES

    double m_radius;
    double m_bottom;
    double m_top;
    double m_centreHeight;

private:
    // The line's point nearest the centre and its offset from the centre.
    void LineFoot(const double Q[3], const double dir[3], double foot[3], double v[3]) const;
};

} // namespace prof
