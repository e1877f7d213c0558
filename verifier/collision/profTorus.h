#pragma once

#include "verifier/collision/profWerkzeug.h"

namespace prof
{

// The filled torus: every point within the tube radius b of the horizontal
// disc of radius R at height zc = z0 + b. Every distance is the distance to
// that disc minus b.
class Torus : public Werkzeug
{
public:
    // Throws Werkzeugfehler for b < 1e-9 and for R < 0 (R = 0 is a sphere).
    Torus(double R, double b, double z0);

    // The queries of every piece (profWerkzeug.h).
    // LineDistance: faceNormal is not needed.
    // PointSweep: A zero direction throws Werkzeugfehler.
    // SupportFeatures: maxSide is extreme along +dir, minSide along -dir; offset is not used.
    // NormalSide: the surface is smooth: one normal everywhere; motion and sense are not used.
    // EdgeSweep: uses the section point and ignores the end points' sweeps.
    PROF_PIECE_QUERIES

    double m_ringRadius;
    double m_tubeRadius;
    double m_zBottom;
    double m_zCentre;
    double m_zTop;

private:
    void DiscPoint(const double P[3], double C[3]) const;
    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist, double* contact) const;
    bool Line(const double Q[3], const double dir[3], const double* wedge, double normal[3],
              double* dist, double* contact) const;
    double Plane(const double Q[3], const double unitNormal[3], double normal[3],
                 double* contact) const;
    int SphereSweep(const double P[3], const double u[3], double t[2]) const;
    // The two section points extreme along +m and -m, each with the half-length
    // of the chord it stands for (0 for a single point).
    void SectionExtremes(const Kante* edge, const double n[3], double a, const double m[3],
                         const double* sectionPoint, double X[2][3], double w[2]) const;
    void RimPoint(const double U[3], double out[3]) const;
};

} // namespace prof
