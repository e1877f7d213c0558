#pragma once

// The quadratic a x^2 + b x + c = 0 and the real roots in [0, 1] of
// polynomials of degree 3 to 6. Nothing here allocates or throws: the
// collision checks call these many times per move.

// |x - y| <= eps * max(|x|, |y|).
bool AreRelativelyEqual(double x, double y, double eps);

class SquareEquation
{
public:
    SquareEquation(double a, double b, double c) : m_a(a), m_b(b), m_c(c), m_discriminant(-1.0) {}

    // 0: two roots; 1: none (outputs untouched); 2: one root, in both outputs;
    // 3: every x solves it; 4: no x solves it.
    int Solve(double& root1, double& root2);
    // Newton polish of one root.
    void RefineRoot(double& root) const;
    // Recomputes a root near zero from the other one when that lowers its residual.
    void FixRootsNearZero(double& root1, double& root2) const;
    void RefineRoots(double& root1, double& root2) const;

    // -1 until Solve computed it.
    double GetDiscriminant() const { return m_discriminant; }

private:
    double Residual(double x) const { return x * (m_a * x + m_b) + m_c; }

    double m_a;
    double m_b;
    double m_c;
    double m_discriminant;
};

// True when a real root exists; then smaller <= larger.
bool SolveSquareEquationSorted(double a, double b, double c, double& smaller, double& larger);

// Real roots in [0, 1], coefficients highest degree first. The roots go to
// roots[1..n] and n is returned; roots[0] is left to the caller. The list
// needs room for the degree plus one. A leading coefficient negligible beside
// the others (1e-12 of the largest) drops the degree. Graeffe's candidates
// are confirmed by a sign-change sweep of [0, 1], so roots of equal magnitude
// are not missed; a touching (double) root is listed twice.
int SolveCubic(const double& a3, const double& a2, const double& a1, const double& a0,
               double* roots);
int SolveQuartic(const double& a4, const double& a3, const double& a2, const double& a1,
                 const double& a0, double* roots, double tolerance);
int SolveQuintic(const double& a5, const double& a4, const double& a3, const double& a2,
                 const double& a1, const double& a0, double* roots);
int SolveSextic(const double& a6, const double& a5, const double& a4, const double& a3,
                const double& a2, const double& a1, const double& a0, double* roots);
