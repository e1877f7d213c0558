#pragma once

#include "verifier/collision/profWerkzeug.h"

namespace prof
{

// The solid cylinder of radius r about the axis between z0 and z1 = z0 + h.
// Inside, the nearest boundary is decided by the medial axis of the meridian
// rectangle: the two corner bisectors rho = z0 + r - z and rho = z + r - z1,
// joined by an axis segment (tall, h > 2r) or a mid-plane disc (flat,
// h <= 2r), where the closest surface point is not unique.
class Zylinder : public Werkzeug_irreg
{
public:
    // The queries of every piece (profWerkzeug.h).
    // SupportFeatures: along the axis both caps are extreme: maxSide is the bottom circle and
    //   minSide the top one whatever the sign of dir.z; the callers sort them.
    PROF_PIECE_QUERIES

    // The point cases at a chosen line point X (wedge and faceNormal as the
    // line query got them); no sides are written.
    bool LinePointDistance(const double X[3], const double* wedge, const double* faceNormal,
                           double normal[3], double* dist) const;
    bool LinePointContact(const double X[3], const double* wedge, const double* faceNormal,
                          double normal[3], double* dist);

    double m_radius;
    double m_zBottom;
    double m_zMid;
    double m_zTop;
    // Radius of the mid-plane medial disc; 0 for the tall class.
    double m_discRadius;
    double m_lowSlope;
    double m_lowOffset;
    double m_highSlope;
    double m_highOffset;
    double m_axisLow;
    double m_axisHigh;

protected:
    // Throws Werkzeugfehler for h < 1e-9, r < 1e-9, or a shape the class does
    // not cover (tall needs h > 2r, flat h <= 2r).
    Zylinder(double h, double r, double z0, bool flat);

private:
    // The meridian cases both point tests decide alike: beyond a cap, beside
    // the mantle, or past both corner bisectors (n, c and dist in the meridian
    // frame). False leaves the rest of the inside to the caller.
    bool SharedCase(double rho, double z, double u, double v, double n[3], double c[3],
                    double* dist, bool* unique) const;
    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist, double* contact) const;
    bool LinePoint(const double X[3], const double* wedge, const double* faceNormal,
                   double normal[3], double* dist, double* contact) const;
    bool Line(const double Q[3], const double dir[3], const double* wedge, const double* faceNormal,
              double normal[3], double* dist, double* contact) const;
    double Plane(const double Q[3], const double unitNormal[3], double normal[3],
                 double* contact) const;

    bool m_flat;
};

class Zylinder_hoch : public Zylinder
{
public:
    // Needs h > 2r.
    Zylinder_hoch(double h, double r, double z0);
};

class Zylinder_flach : public Zylinder
{
public:
    // Needs h <= 2r.
    Zylinder_flach(double h, double r, double z0);
};

} // namespace prof
