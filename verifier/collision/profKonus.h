#pragma once

#include "verifier/collision/profWerkzeug.h"

#include <memory>

namespace prof
{

// The meridian section of a frustum about the axis from zBottom to zTop: the
// side line, the perpendiculars at its ends and the two rim bisectors that
// split the inside into the regions nearest the bottom, the side and the top.
struct KonusGeometry
{
    KonusGeometry(double h, double bottomRadius, double topRadius, double zBottom);

    double SideDistance(double z, double rho) const
    {
        return m_sideNormal[0] * z + m_sideNormal[1] * rho + m_sideOffset;
    }
    double AlongFromBottom(double z, double rho) const
    {
        return m_sideDir[0] * z + m_sideDir[1] * rho + m_sideStartOffset;
    }
    double AlongFromTop(double z, double rho) const
    {
        return -m_sideDir[0] * z - m_sideDir[1] * rho + m_sideEndOffset;
    }
    double LowBisector(double z) const { return m_lowSlope * z + m_lowOffset; }
    double HighBisector(double z) const { return m_highSlope * z + m_highOffset; }

    double m_height;
    double m_bottomRadius;
    double m_topRadius;
    double m_zBottom;
    double m_zMid;
    double m_zTop;
    double m_slope;
    double m_sideNormal[2];
    double m_sideOffset;
    double m_zApex;
    double m_discRadius;
    double m_sideDir[2];
    double m_sideStartOffset;
    double m_sideDirReversed[2];
    double m_sideEndOffset;
    double m_axisLow;
    double m_axisHigh;
    double m_lowSlope;
    double m_lowOffset;
    double m_highSlope;
    double m_highOffset;
};

// The solid frustum between zBottom and zTop = zBottom + h whose radius runs
// linearly from bottomRadius to topRadius. rechts narrows upward, links widens;
// flach has h <= 2 sqrt(bottomRadius topRadius), so the rim bisectors meet
// off the axis on the mid-plane, hoch has them reach the axis.
class Konus : public Werkzeug_irreg
{
public:
    // The queries of every piece (profWerkzeug.h).
    // SupportFeatures: an axial direction gives the bottom circle as maxSide and the top circle as
    //   minSide whatever its sign; the callers order the features.
    PROF_PIECE_QUERIES

    // The point cases at a chosen line point X, with a one-vector acceptance
    // test; no sides are written.
    bool LinePointDistance(const double X[3], const double D[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist) const;
    bool LinePointContact(const double X[3], const double D[3], const double* wedge,
                          const double* faceNormal, double normal[3], double* dist);

    const KonusGeometry& Geometry() const { return m_geo; }
    bool IsLinks() const { return m_links; }
    bool IsFlach() const { return m_flat; }

protected:
    // Throws Werkzeugfehler for a size below 1e-9 or a shape the class does
    // not cover.
    Konus(double h, double bottomRadius, double topRadius, double zBottom, bool links, bool flat);

private:
    // The cases outside the side line and beyond the ends, alike for points
    // and line points (meridian frame); false inside the band.
    bool Outer(double rho, double z, double l, double n[3], double c[3], double* dist) const;
    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist, double* contact) const;
    bool LinePoint(const double X[3], const double D[3], const double* wedge,
                   const double* faceNormal, double normal[3], double* dist, double* contact) const;
    bool Line(const double Q[3], const double dir[3], const double* wedge, const double* faceNormal,
              double normal[3], double* dist, double* contact) const;
    double Plane(const double Q[3], const double unitNormal[3], double normal[3],
                 double* contact) const;

    KonusGeometry m_geo;
    // The narrowing twin mirrored in z = zMid; the links line queries choose
    // their point on it.
    KonusGeometry m_twin;
    bool m_links;
    bool m_flat;
};

class Konus_rechts_flach : public Konus
{
public:
    Konus_rechts_flach(double h, double bottomRadius, double topRadius, double zBottom);
};

class Konus_rechts_hoch : public Konus
{
public:
    Konus_rechts_hoch(double h, double bottomRadius, double topRadius, double zBottom);
};

class Konus_links_flach : public Konus
{
public:
    Konus_links_flach(double h, double bottomRadius, double topRadius, double zBottom);
};

class Konus_links_hoch : public Konus
{
public:
    Konus_links_hoch(double h, double bottomRadius, double topRadius, double zBottom);
};

} // namespace prof
