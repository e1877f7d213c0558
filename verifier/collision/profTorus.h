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

    bool PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                       const double* wedgeHigh, int* sideHigh, double normal[3],
                       double* dist) const override;
    // faceNormal is not needed.
    bool LineDistance(const double Q[3], const double dir[3], const double* wedge,
                      const double* faceNormal, double normal[3], double* dist) const override;
    double PlaneDistance(const double Q[3], const double unitNormal[3],
                         double normal[3]) const override;
    bool PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                      const double* wedgeHigh, int* sideHigh, double normal[3],
                      double* dist) override;
    bool LineContact(const double Q[3], const double dir[3], const double* wedge,
                     const double* faceNormal, double normal[3], double* dist) override;
    double PlaneContact(const double Q[3], const double unitNormal[3], double normal[3]) override;
    double RadiusAt(double z) const override;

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
};

} // namespace prof
