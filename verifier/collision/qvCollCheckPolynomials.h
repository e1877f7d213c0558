#pragma once

#include "foundation/geometry/qvTPoint3d.h"

// Small fixed-size polynomials in the motion parameter t, and 3-vectors of
// them, from which the closed-form checks build their contact equations.
// Nothing here allocates.

namespace cc
{

// Tolerances of the closed-form checks of cylinder and sphere.
constexpr double kCheckZero = 1e-12;       // comparisons and root acceptance
constexpr double kCheckSnap = 1e-11;       // interval ends snapped to 0 and 1
constexpr double kCheckSextic = 1e-10;     // negligible edge sextic and edge directions
constexpr double kCheckCapParallel = 1e-8; // a cap parallel to the triangle's plane
constexpr double kCheckNoRotation = 1e-24; // |W|^2 of a motion that does not turn
constexpr double kCheckZeroEdge = 1e-12;   // squared length of a skipped edge
constexpr double kCheckUnitUpper = 1.000000000001;

typedef cadcam::qvTPoint3d<double> qvCollVec;

// c[0] + c[1] t + ... + c[6] t^6.
struct qvCollPolynomial
{
    static constexpr int kMaxDegree = 6;

    qvCollPolynomial() = default;
    // c0 + c1 t.
    qvCollPolynomial(double c0, double c1 = 0.0)
    {
        c[0] = c0;
        c[1] = c1;
    }

    double operator()(double t) const
    {
        double v = c[kMaxDegree];
        for (int i = kMaxDegree - 1; i >= 0; --i)
            v = v * t + c[i];
        return v;
    }

    friend qvCollPolynomial operator+(const qvCollPolynomial& a, const qvCollPolynomial& b)
    {
        qvCollPolynomial r;
        for (int i = 0; i <= kMaxDegree; ++i)
            r.c[i] = a.c[i] + b.c[i];
        return r;
    }
    friend qvCollPolynomial operator-(const qvCollPolynomial& a, const qvCollPolynomial& b)
    {
        qvCollPolynomial r;
        for (int i = 0; i <= kMaxDegree; ++i)
            r.c[i] = a.c[i] - b.c[i];
        return r;
    }
    friend qvCollPolynomial operator*(double s, const qvCollPolynomial& a)
    {
        qvCollPolynomial r;
        for (int i = 0; i <= kMaxDegree; ++i)
            r.c[i] = s * a.c[i];
        return r;
    }
    // Terms beyond degree 6 never arise in the checks; they are dropped.
    friend qvCollPolynomial operator*(const qvCollPolynomial& a, const qvCollPolynomial& b)
    {
        qvCollPolynomial r;
        for (int i = 0; i <= kMaxDegree; ++i)
        {
            if (a.c[i] == 0.0)
                continue;
            for (int j = 0; i + j <= kMaxDegree; ++j)
                r.c[i + j] += a.c[i] * b.c[j];
        }
        return r;
    }

    double c[kMaxDegree + 1] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// A vector whose components are polynomials in t.
struct qvCollPolyVec
{
    qvCollPolyVec() = default;
    // v0 + v1 t.
    qvCollPolyVec(const qvCollVec& v0, const qvCollVec& v1)
        : x(v0.x, v1.x), y(v0.y, v1.y), z(v0.z, v1.z)
    {
    }
    explicit qvCollPolyVec(const qvCollVec& v0) : x(v0.x), y(v0.y), z(v0.z) {}

    qvCollVec operator()(double t) const { return qvCollVec(x(t), y(t), z(t)); }

    friend qvCollPolyVec operator+(const qvCollPolyVec& a, const qvCollPolyVec& b)
    {
        qvCollPolyVec r;
        r.x = a.x + b.x;
        r.y = a.y + b.y;
        r.z = a.z + b.z;
        return r;
    }
    friend qvCollPolyVec operator-(const qvCollPolyVec& a, const qvCollPolyVec& b)
    {
        qvCollPolyVec r;
        r.x = a.x - b.x;
        r.y = a.y - b.y;
        r.z = a.z - b.z;
        return r;
    }
    friend qvCollPolyVec operator*(const qvCollPolynomial& s, const qvCollPolyVec& a)
    {
        qvCollPolyVec r;
        r.x = s * a.x;
        r.y = s * a.y;
        r.z = s * a.z;
        return r;
    }

    qvCollPolynomial x;
    qvCollPolynomial y;
    qvCollPolynomial z;
};

inline qvCollPolynomial Dot(const qvCollPolyVec& a, const qvCollPolyVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline qvCollPolyVec Cross(const qvCollPolyVec& a, const qvCollPolyVec& b)
{
    qvCollPolyVec r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = a.z * b.x - a.x * b.z;
    r.z = a.x * b.y - a.y * b.x;
    return r;
}

// The roots in [0, 1] of p (degree up to 6) through the root finders of the
// degree that p really has; roots[1..n] are written, n returned (roots needs
// room for 7 values).
int RootsInUnitInterval(const qvCollPolynomial& p, double* roots, double tolerance = 1e-12);

} // namespace cc
