#pragma once

// Vectors are three doubles (x, y, z), matrices nine doubles row by row. No
// checks for zero lengths: the callers know their vectors.

namespace prof
{

double Length2(const double v[3]);
double Length(const double v[3]);
double Dot2(const double a[2], const double b[2]);
double Dot(const double a[3], const double b[3]);
void Cross(const double a[3], const double b[3], double out[3]);
void MatVec(const double M[9], const double v[3], double out[3]);
void MatMul(const double A[9], const double B[9], double out[9]);
void Combine(double a, const double u[3], double b, const double v[3], double out[3]);
// Divides x and y by their length; z is left as it is.
void Normalize2(double v[3]);
void Normalize(double v[3]);

} // namespace prof
