#pragma once

#include "verifier/collision/qvCollCheckPolynomials.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"

// The closed-form contacts of the cylinder primitive. At rest the static
// cylinder record is used; moving, the precalculated values: base centre
// P(t) = B0 + t dB, top centre T(t) = T0 + t dT and the unnormalised axis
// D(t) = D0 + t dD.

namespace cc
{

// p, taken to lie in the triangle's plane, is inside the triangle (margin
// 1e-12 times the bounding radius). A degenerate triangle (zero normal) has
// no inside.
bool IsPointInTriangle(const qvCollTriangle& triangle, const qvCollVec& p);

bool IsPointInFiniteCylinder(const qvStaticCylinder& cylinder, const qvCollVec& x);

// The segment S + s E, s in [0, 1], touches the cylinder at rest.
bool CheckStaticSegment(const qvStaticCylinder& cylinder, const qvCollVec& S, const qvCollVec& E);

// The triangle at rest: (flag, 0, 1).
qvCheckRes CheckStaticTriangle(const qvStaticCylinder& cylinder, const qvCollTriangle& triangle);

// The cylinder of the motion at t, as a static record.
qvStaticCylinder CylinderAt(const qvPreCalcCylinder& cylinder, double t);

// The equations of one moving point x.
struct qvCollCylinderPointEquations
{
    qvCollCylinderPointEquations(const qvPreCalcCylinder& cylinder, const qvCollVec& x);

    qvCollPolynomial m_radial; // |(x - P) x D|^2, quartic
    qvCollPolynomial m_height; // (x - P).D, quadratic
    qvCollPolynomial m_DD;     // |D|^2
    double m_radius;
    double m_height0;
};

// The equations of one edge from S with direction E (or one segment).
struct qvCollEdgeEquations
{
    qvCollEdgeEquations(const qvPreCalcCylinder& cylinder, const qvCollVec& S, const qvCollVec& E);

    // Height of the edge point S + s E above the base plane and the top plane at t.
    double BaseHeight(double s, double t) const;
    double TopHeight(double s, double t) const;

    qvCollVec m_start;
    qvCollVec m_direction;
    qvCollPolynomial m_NN;     // |N|^2, N = E x D
    qvCollPolynomial m_twoKN;  // 2 K.N, K = (S - P) x D
    qvCollPolynomial m_KK;     // |K|^2 - R^2 |D|^2
    qvCollPolynomial m_sextic; // (2K.N)^2 - 4 |N|^2 (|K|^2 - R^2 |D|^2)
    qvCollPolynomial m_ED;     // E.D
    qvCollPolynomial m_baseSD; // (S - P).D
    qvCollPolynomial m_topSD;  // (S - T).D
};

// One vertex, the point S + s E of an edge record.
struct qvCollVertexEquations
{
    qvCollVertexEquations(const qvCollEdgeEquations& edge, double s);

    qvCollPolynomial m_base;   // height above the base plane
    qvCollPolynomial m_top;    // height above the top plane
    qvCollPolynomial m_radial; // |K + s N|^2 - R^2 |D|^2
};

// A cap circle (base or top) against the triangle's plane.
struct qvCollCapEquations
{
    qvCollCapEquations(const qvPreCalcCylinder& cylinder, const qvCollTriangle& triangle, bool top);

    // The point where the circle at t is nearest the plane, and whether it
    // lies on the plane inside the triangle.
    bool TouchesInside(const qvPreCalcCylinder& cylinder, const qvCollTriangle& triangle,
                       double t) const;

    qvCollPolyVec m_centre;
    qvCollPolynomial m_sextic;
    bool m_linear; // no rotation and a plane normal to the axis: n.(X1 - C) = 0
};

// A cap circle against the line S + s E of one edge.
struct qvCollCapEdgeEquations
{
    qvCollCapEdgeEquations(const qvPreCalcCylinder& cylinder, const qvCollVec& S,
                           const qvCollVec& E, bool top);

    bool Touches(const qvPreCalcCylinder& cylinder, double t) const;

    qvCollPolyVec m_centre;
    qvCollVec m_start;
    qvCollVec m_direction;
    qvCollPolynomial m_quartic;
    qvCollPolynomial m_ED; // E.D
    qvCollPolynomial m_CS; // (C - S).D
    bool m_normalEdge;     // edge normal to an axis that does not turn
};

// The contact interval of a moving point (after the quick rejection); a
// single touching instant is (true, t, t).
qvCheckRes CheckMovingPoint(const qvPreCalcCylinder& cylinder, const qvCollVec& x);

// The contact interval of a moving triangle (after the quick rejection). A
// zero-length edge is skipped; its vertices are still tested.
qvCheckRes CheckMovingTriangle(const qvPreCalcCylinder& cylinder, const qvCollTriangle& triangle);

// The contact interval of the moving segment S + s E.
qvCheckRes CheckMovingSegment(const qvPreCalcCylinder& cylinder, const qvCollVec& S,
                              const qvCollVec& E);

} // namespace cc
