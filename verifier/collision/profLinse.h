#pragma once

#include "verifier/collision/profWerkzeug.h"

// The lens pieces. A lens is bounded by two equal arcs that meet in a sharp
// rim at mid height: the upper arc about the meridian point (f, zu) below the
// middle, the lower arc about (f, zl) above it, both of radius R. The flat
// lens closes the arcs with a top and a bottom disc of radius f; the plain
// lens (f = 0) is the intersection of two balls. Either solid is the
// intersection of the two sets within R of the discs of radius f at the
// centre heights, so it is convex.

namespace prof
{

// The wedge rule for a point on the middle plane between the arcs, whose
// normals form the fan (0, cos u, sin u) with tan u in [-abs(x), abs(x)].
// Wedge vectors are in the point's meridian frame.
bool FanWedgeTest(double x, const double* wedgeLow, int* sideLow, const double* wedgeHigh,
                  int* sideHigh);
// Its one-vector form for the line queries.
bool FanEdgeTest(const double* wedge, const double* faceNormal);

class Linse_flach : public Werkzeug
{
public:
    // Throws Werkzeugfehler for h < 1e-9, f < -1e-9 and D < h + 2f - 1e-9 (a
    // cap more than a hemisphere).
    Linse_flach(double h, double D, double f, double z0);

    // The queries of every piece (profWerkzeug.h).
    PROF_PIECE_QUERIES

    // The point query at a line point; d is not used.
    bool LinePointDistance(const double X[3], const double d[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist) const;
    bool LinePointContact(const double X[3], const double d[3], const double* wedge,
                          const double* faceNormal, double normal[3], double* dist);

    double m_height;
    double m_diameter;
    double m_flatRadius;
    double m_zBottom;
    double m_zMid;
    double m_zTop;
    double m_zUpperCentre;
    double m_zLowerCentre;
    double m_arcRadius;
    // (a, b, e) of a z + b rho + e = 0 through the arc centre and the rim
    // point; both lines are positive in the wedge beyond the rim.
    double m_upperRimLine[3];
    double m_lowerRimLine[3];
};

class Linse : public Werkzeug
{
public:
    // Throws Werkzeugfehler for h > D and h < 1e-9.
    Linse(double h, double D, double z0);

    // The queries of every piece (profWerkzeug.h).
    PROF_PIECE_QUERIES

    bool LinePointDistance(const double X[3], const double d[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist) const;
    bool LinePointContact(const double X[3], const double d[3], const double* wedge,
                          const double* faceNormal, double normal[3], double* dist);

    double m_height;
    double m_diameter;
    double m_zBottom;
    double m_zMid;
    double m_zTop;
    double m_zUpperCentre;
    double m_zLowerCentre;
    double m_arcRadius;
    double m_upperRimLine[3];
    double m_lowerRimLine[3];
};

} // namespace prof
