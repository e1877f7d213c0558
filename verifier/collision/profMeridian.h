#pragma once

// Routines of the meridian half-plane of a piece (coordinates height z and
// radius rho >= 0). A meridian point is (z, rho). Wedge vectors are given in
// the meridian frame of the query point: y radial, z axial.

namespace prof
{

// The meridian of a line turned about the axis: rho(z)^2 = A (z - zm)^2 + c^2.
struct Hyperbola
{
    double m_A;
    // Height of the line's closest approach to the axis.
    double m_zm;
    // The line's smallest distance from the axis.
    double m_c;
};

// The hyperbola of the line Q + t d; d.z must not vanish.
void HyperbolaOfLine(const double Q[3], const double d[3], Hyperbola* h);

double HyperbolaRadius(const Hyperbola* h, double z);
// Zero where the segment from q to the curve point at height z is
// perpendicular to the curve.
double HyperbolaFootCondition(const double q[2], const Hyperbola* h, double z);
// Heights where the curve meets rho = s z + f with rho >= 0, ascending; throws
// Werkzeugfehler when the equation degenerates completely.
int HyperbolaLineIntersections(const Hyperbola* h, double s, double f, double z[2]);
// Distance from the axis point (z, 0) to the curve; zFoot is the foot height.
double AxisPointHyperbolaDistance(const Hyperbola* h, double z, double* zFoot);
// Distance from q to the curve; zFoot is the foot height. Throws
// Werkzeugfehler when the start values do not bracket the foot, and for A <= 0
// when q lies outside the waist.
double MeridianPointHyperbolaDistance(const double q[2], const Hyperbola* h, double* zFoot);

// Wedge classifications against a profile slope x where a piece has no single
// outward normal. The point argument is not used.
bool SlopeWedgeUpper(double x, const double* point, const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh);
bool SlopeWedgeLower(double x, const double* point, const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh);
bool ConeWedgeUp(double x, const double* point, const double* wedgeLow, int* sideLow,
                 const double* wedgeHigh, int* sideHigh);
bool ConeWedgeDown(double x, const double* point, const double* wedgeLow, int* sideLow,
                   const double* wedgeHigh, int* sideHigh);
// The line-distance wedge tests of the cone and barrel pieces.
bool TiltTestNegative(double x, const double* point, const double* lineDir, const double* wedge,
                      const double* faceNormal);
bool TiltTestPositive(double x, const double* point, const double* lineDir, const double* wedge,
                      const double* faceNormal);
bool RadialSideTest(const double* point, const double* wedge, const double* faceNormal);

} // namespace prof
