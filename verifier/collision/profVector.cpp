/*
 * Small vector and matrix arithmetic on plain double arrays. The functions keep no state and write
 * only to the array the caller passes, so calls need no set order. The variants ending in 2 ignore
 * z, and the normalizers divide in place by the matching length.
 */
#include "verifier/collision/profVector.h"

#include <cmath>

namespace prof
{

double Length2(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

double Length(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double Dot2(const double a[2], const double b[2])
{
    return a[0] * b[0] + a[1] * b[1];
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double a[3], const double b[3], double out[3])
{
    // Through temporaries: out may alias a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void MatVec(const double M[9], const double v[3], double out[3])
{
    // All three rows are computed before out is written, so a vector can be transformed in place.
    const double x = M[0] * v[0] + M[1] * v[1] + M[2] * v[2];
    const double y = M[3] * v[0] + M[4] * v[1] + M[5] * v[2];
    const double z = M[6] * v[0] + M[7] * v[1] + M[8] * v[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void MatMul(const double A[9], const double B[9], double out[9])
{
    // The product is built in r because each entry needs a full row of A and column of B; out may
    // therefore be A or B.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    for (int k = 0; k < 9; ++k)
        out[k] = r[k];
}

void Combine(double a, const double u[3], double b, const double v[3], double out[3])
{
    // Component i depends only on u[i] and v[i], so out may be u or v itself without temporaries.
    for (int i = 0; i < 3; ++i)
        out[i] = a * u[i] + b * v[i];
}

void Normalize2(double v[3])
{
    // Taken once before x changes; (3, 4, 7) becomes (0.6, 0.8, 7).
    const double l = Length2(v);
    v[0] /= l;
    v[1] /= l;
}

void Normalize(double v[3])
{
    const double l = Length(v);
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
}

} // namespace prof
