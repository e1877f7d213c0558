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

    bool PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                       const double* wedgeHigh, int* sideHigh, double normal[3],
                       double* dist) const override;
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

    // Throws Werkzeugfehler for a zero direction.
    int PointSweep(const Punkt* P, const double dir[3], double t[2]) const override;
    int PlaneSectionPoint(const double n[3], double offset, double out[3]) const override;
    // dir must be a unit vector.
    void SupportFeatures(const double dir[3], double offset, SupportFeature* maxSide,
                         SupportFeature* minSide) const override;
    int NormalSide(const double S[3], const double d[3], const double* motion,
                   int sense) const override;
    void EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, int startResult,
                   const double* startInterval, int endResult, const double* endInterval,
                   const double* sectionPoint) const override;

    double m_radius;
    double m_bottom;
    double m_top;
    double m_centreHeight;

private:
    // The line's point nearest the centre and its offset from the centre.
    void LineFoot(const double Q[3], const double dir[3], double foot[3], double v[3]) const;
};

} // namespace prof
