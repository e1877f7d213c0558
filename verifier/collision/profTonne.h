#pragma once

#include "verifier/collision/profWerkzeug.h"

namespace prof
{

// A barrel: the solid of revolution between the discs z0 and z1 = z0 + h whose
// side is a circular arc of radius R bulging away from the axis; the arc
// centre (zc, rhoc) may lie beyond the axis (rhoc < 0). Inside, the nearest
// boundary is decided by the two bisectors of the discs and the arc, which
// meet the axis (tall) or each other in a mid-plane disc (flat).
class AsyTonne : public Werkzeug_irreg
{
public:
    // The queries of every piece (profWerkzeug.h).
    PROF_PIECE_QUERIES

    // Steps taken by the root searches of the line queries and of EdgeSweep
    // on this thread since the last reset; for tests and benchmarks.
    static long long SearchSteps();
    static void ResetSearchSteps();

    // The point cases at a chosen line point X; no sides are written.
    bool LinePointDistance(const double X[3], const double dir[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist) const;
    bool LinePointContact(const double X[3], const double dir[3], const double* wedge,
                          const double* faceNormal, double normal[3], double* dist);

    // Radius of the bisector at height z; rhoc where it does not exist.
    double UpperBisectorRadius(double z) const;
    double LowerBisectorRadius(double z) const;
    // Heights, ascending, where the meridian line rho = w + k (z - zm) meets a
    // bisector; returns how many were written.
    int LowerBisectorCrossings(double k, double w, double z[2]) const;
    int UpperBisectorCrossings(double k, double w, double z[2]) const;
    // Where that line meets the bisector of the bottom disc (its upper
    // crossing) or of the top disc (its lower one); Werkzeugfehler if nowhere.
    double NearBisectorCrossing(bool bottom, double k, double w) const;

    double m_bottomRadius;
    double m_topRadius;
    double m_arcRadius;
    double m_zBottom;
    double m_zMid;
    double m_zTop;
    // Tall class: where the bisectors meet the axis; 0 for the flat class.
    double m_axisLow = 0.0;
    double m_axisHigh = 0.0;
    // Flat class: radius of the mid-plane medial disc; 0 for the tall class.
    double m_discRadius = 0.0;
    double m_centreZ;
    double m_centreRho;
    double m_bottomAngle;
    double m_topAngle;
    // Meridian vectors are (z, rho).
    double m_topLineNormal[2];
    double m_bottomLineNormal[2];
    double m_topLineOffset;
    double m_bottomLineOffset;

protected:
    // Throws Werkzeugfehler when the values do not describe a barrel of the
    // class (tall: the lower bisector misses mid height; flat: it reaches it).
    AsyTonne(double bottomRadius, double topRadius, double height, double arcRadius, double zBottom,
             bool flat);

private:
    bool InSector(double z, double rho) const;
    // The extreme point of the piece along n (|n.xy| >= eps).
    void SupportPoint(const double n[3], double out[3]) const;
    // The outward arc normal at the surface point S.
    void ArcNormal(const double S[3], double out[3]) const;
    bool Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
               int* sideHigh, double normal[3], double* dist, double* contact) const;
    bool LinePoint(const double X[3], const double dir[3], const double* wedge,
                   const double* faceNormal, double normal[3], double* dist, double* contact) const;
    bool Line(const double Q[3], const double dir[3], const double* wedge, const double* faceNormal,
              double normal[3], double* dist, double* contact) const;
    double Plane(const double Q[3], const double unitNormal[3], double normal[3],
                 double* contact) const;

    bool m_flat;
};

class AsyTonne_hoch : public AsyTonne
{
public:
    AsyTonne_hoch(double bottomRadius, double topRadius, double height, double arcRadius,
                  double zBottom);
};

class AsyTonne_flach : public AsyTonne
{
public:
    AsyTonne_flach(double bottomRadius, double topRadius, double height, double arcRadius,
                   double zBottom);
};

} // namespace prof
