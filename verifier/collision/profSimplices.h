#pragma once

#include "verifier/collision/profSimplex.h"
#include "verifier/collision/profWerkzeug.h"

// The point, edge and triangle of a mesh, world coordinates. Distance and
// Contact keep the feature that decided last as a warm start, so one object
// serves one check at a time.

namespace prof
{

class Punkt : public Simplex
{
public:
    explicit Punkt(const double p[3]);

    double Distance(Tippunkt* pose, Werkzeug* piece, double normal[3]) override;
    double Contact(Tippunkt* pose, Werkzeug* piece, double contact[3]) override;
    double DistanceTo(const double X[3]) const override;
    int Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2]) override;

    double m_p[3];
};

class Kante : public Simplex
{
public:
    // Throws Kantenfehler for a degenerate edge (see IsDegenerate).
    Kante(const double p0[3], const double p1[3]);

    double Distance(Tippunkt* pose, Werkzeug* piece, double normal[3]) override;
    double Contact(Tippunkt* pose, Werkzeug* piece, double contact[3]) override;
    double DistanceTo(const double X[3]) const override;
    int Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2]) override;

    // Parameter of the foot of x on the edge line: 0 at m_p0, 1 at m_p1.
    double Parameter(const double x[3]) const;

    // True when the two ends coincide within the rounding of their coordinates;
    // callers skip such edges instead of building them.
    static bool IsDegenerate(const double p0[3], const double p1[3]);

    double m_p0[3];
    double m_p1[3];
    double m_d[3];
    double m_length;
    int m_firstEnd = 0;
};

class Dreieck : public Simplex
{
public:
    // Throws Dreiecksfehler for a degenerate triangle (see IsDegenerate).
    Dreieck(const double A[3], const double B[3], const double C[3]);

    double Distance(Tippunkt* pose, Werkzeug* piece, double normal[3]) override;
    double Contact(Tippunkt* pose, Werkzeug* piece, double contact[3]) override;
    // Throws Dreiecksfehler when the edge planes cannot classify X.
    double DistanceTo(const double X[3]) const override;
    // Sweeps the local copy of the triangle: in its plane when the normal
    // component of dir is below the sign tolerance, across it otherwise.
    int Sweep(Tippunkt* pose, Werkzeug* piece, const double dir[3], double t[2]) override;

    // The two sweeps of a triangle already in the piece's frame. u lies in
    // the plane for SweepInPlane; SweepAcross reads t as a window.
    int SweepInPlane(const Werkzeug* piece, const double u[3], double t[2]) const;
    int SweepAcross(const Werkzeug* piece, const double u[3], double t[2]) const;
    // 1 when a support feature placed in the triangle's plane lies over the
    // triangle (inside all three edge planes), else 0.
    int FeatureInPrism(const SupportFeature& feature) const;

    // True when the corners are (nearly) collinear relative to the triangle's
    // size, or coincide within the rounding of their coordinates; callers skip
    // such triangles instead of building them.
    static bool IsDegenerate(const double A[3], const double B[3], const double C[3]);

    // Edge-plane value of x for edge i, positive on the inner side.
    double EdgePlane(int i, const double x[3]) const;

    double m_v[3][3];
    // Edge i runs from m_v[i] to m_v[(i + 1) % 3].
    double m_e[3][3];
    double m_edgeLength[3];
    double m_n[3];
    double m_offset;
    // Unit in-plane edge normals pointing into the triangle.
    double m_m[3][3];
    double m_mOffset[3];
    int m_firstVertex = 0;
    int m_firstEdge = 0;
};

// Quick tests of the collision primitives.
// 0 when p lies in the slab [base, base + 2 half] along the unit axis a from o,
// 1 below it, 2 above it.
int AxialSlabSide(const double p[3], double half, double base, const double o[3],
                  const double a[3]);
// True when p stays on or below the plane through tip + h * axis, normal axis,
// all along a move from (P0, A0) to (P1, A1) with tip and axis linear in the
// move parameter.
bool StaysBelowMovingPlane(const double p[3], double h, const double P0[3], const double P1[3],
                           const double A0[3], const double A1[3]);

} // namespace prof
