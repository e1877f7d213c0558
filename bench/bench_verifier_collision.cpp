/*
 * Times two parts of the collision code: the distance from a triangle to a ball over a sequence of
 * poses, and the cubic and quartic root solvers. For the distance, a scene of poses and triangles
 * is built once, and the ball is wrapped in a forwarding piece whose counter shows how many
 * queries a distance call needed. For the solvers, polynomials are built from chosen real roots,
 * and the worst residual is measured before the timed loop starts. The random generators have
 * fixed seeds, so repeated runs work on the same input.
 */
#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profKugel.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench_verifier_collision
{

namespace
{

// Forwards to a piece and counts the queries, for the warm-start hit rate.
class CountingPiece : public prof::Werkzeug
{
public:
    // Keeps a reference, so the wrapped piece must outlive this object. The reach is a plain field
    // that cannot be forwarded; it is copied once here, and a later change to the piece's reach
    // would not show.
    explicit CountingPiece(prof::Werkzeug& piece) : m_piece(piece) { m_reach = piece.m_reach; }

    bool PointDistance(const double P[3], const double* wl, int* sl, const double* wh, int* sh,
                       double n[3], double* d) const override
    {
        ++m_calls;
        return m_piece.PointDistance(P, wl, sl, wh, sh, n, d);
    }
    bool LineDistance(const double Q[3], const double dir[3], const double* w, const double* f,
                      double n[3], double* d) const override
    {
        ++m_calls;
        return m_piece.LineDistance(Q, dir, w, f, n, d);
    }
    double PlaneDistance(const double Q[3], const double u[3], double n[3]) const override
    {
        ++m_calls;
        return m_piece.PlaneDistance(Q, u, n);
    }
    // Goes through this class's own PointDistance, so a contact query is counted once and ends in
    // the piece's distance query. LineContact and PlaneContact work the same way.
    bool PointContact(const double P[3], const double* wl, int* sl, const double* wh, int* sh,
                      double n[3], double* d) override
    {
        return PointDistance(P, wl, sl, wh, sh, n, d);
    }
    bool LineContact(const double Q[3], const double dir[3], const double* w, const double* f,
                     double n[3], double* d) override
    {
        return LineDistance(Q, dir, w, f, n, d);
    }
    double PlaneContact(const double Q[3], const double u[3], double n[3]) override
    {
        return PlaneDistance(Q, u, n);
    }
    // Not counted, like PlaneSectionPoint, SupportFeatures and NormalSide: m_calls covers the
    // distance and sweep queries.
    double RadiusAt(double z) const override { return m_piece.RadiusAt(z); }
    int PointSweep(const prof::Punkt* P, const double dir[3], double t[2]) const override
    {
        ++m_calls;
        return m_piece.PointSweep(P, dir, t);
    }
    int PlaneSectionPoint(const double n[3], double offset, double out[3]) const override
    {
        return m_piece.PlaneSectionPoint(n, offset, out);
    }
    void SupportFeatures(const double dir[3], double offset, prof::SupportFeature* maxSide,
                         prof::SupportFeature* minSide) const override
    {
        m_piece.SupportFeatures(dir, offset, maxSide, minSide);
    }
    int NormalSide(const double S[3], const double d[3], const double* motion,
                   int sense) const override
    {
        return m_piece.NormalSide(S, d, motion, sense);
    }
    void EdgeSweep(const prof::Kante* edge, const double e[3], const double n[3], double a,
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, int startResult,
                   const double* startInterval, int endResult, const double* endInterval,
                   const double* sectionPoint) const override
    {
        ++m_calls;
        m_piece.EdgeSweep(edge, e, n, a, m, b, tEin, skipEin, uEin, tAus, skipAus, uAus,
                          startResult, startInterval, endResult, endInterval, sectionPoint);
    }

    prof::Werkzeug& m_piece;
    // Mutable because the counted queries are const. It is not reset between calls, so a caller
    // takes the difference around a call.
    mutable long m_calls = 0;
};

struct Scene
{
    std::vector<prof::Tippunkt> poses;
    std::vector<prof::Dreieck> triangles;
};

// A ball swinging past random triangles: the poses a contact search visits.
Scene MakeScene()
{
    Scene s;
    const double P0[3] = {-3, 0, 0}, P1[3] = {3, 0.5, 0};
    const double A0[3] = {0, 0, 1};
    // Keeps the end axis at unit length: 0.04 + 0.96 = 1.
    const double A1[3] = {0.2, 0, std::sqrt(1 - 0.04)};
    const prof::Bewegung motion(P0, A0, P1, A1);
    // Dividing by 255 puts the first of the 256 poses at parameter 0 and the last at exactly 1.
    for (int i = 0; i < 256; ++i)
    {
        prof::Tippunkt pose;
        motion.PoseAt(i / 255.0, &pose);
        s.poses.push_back(pose);
    }
    std::mt19937 random(1);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    // A degenerate triangle is drawn again, so the scene ends with exactly 64 usable ones. The
    // shift of every third coordinate puts z between -3 and 5.
    while (s.triangles.size() < 64)
    {
        double v[9];
        for (int k = 0; k < 9; ++k)
            v[k] = u(random) + (k % 3 == 2 ? 1.0 : 0.0);
        if (!prof::Dreieck::IsDegenerate(v, v + 3, v + 6))
            s.triangles.emplace_back(v, v + 3, v + 6);
    }
    return s;
}

void BM_DreieckDistance(benchmark::State& state)
{
    Scene scene = MakeScene();
    prof::Kugel ball(1.0, 0.0);
    CountingPiece piece(ball);
    double n[3];
    long calls = 0;
    long hits = 0;
    size_t t = 0, p = 0;
    for (auto _ : state)
    {
        const long before = piece.m_calls;
        benchmark::DoNotOptimize(scene.triangles[t].Distance(&scene.poses[p], &piece, n));
        // A hit is a call that needed exactly one counted query. Four calls with 1, 3, 1 and 1
        // queries give a hit_rate of 0.75 and 1.5 queries_per_call.
        hits += piece.m_calls - before == 1;
        ++calls;
        // One triangle through many successive poses, as in a contact search.
        if (++p == scene.poses.size())
        {
            p = 0;
            t = (t + 1) % scene.triangles.size();
        }
    }
    state.counters["hit_rate"] = double(hits) / double(std::max(1L, calls));
    state.counters["queries_per_call"] = double(piece.m_calls) / double(std::max(1L, calls));
}
BENCHMARK(BM_DreieckDistance);

// Relative residual |p(x)| / sum |a_k x^k| in long double.
long double Residual(const std::vector<double>& c, double x)
{
    long double p = 0, s = 0, power = 1;
    // The highest power is stored first, so the loop starts at the back with the constant term.
    // For c = {1, -3, 2} and x = 3, p = 2 - 9 + 9 = 2 and s = 20, which gives 0.1.
    for (size_t k = c.size(); k-- > 0;)
    {
        p += c[k] * power;
        s += std::fabs(c[k] * power);
        power *= x;
    }
    return s > 0 ? std::fabs(p) / s : 0;
}

// Polynomials from real roots, every second one with a near-double root.
std::vector<std::vector<double>> MakePolynomials(int degree)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    std::vector<std::vector<double>> out;
    for (int i = 0; i < 512; ++i)
    {
        std::vector<long double> roots;
        for (int k = 0; k < degree; ++k)
            roots.push_back(u(random));
        // The two roots end up at most 5e-7 apart. This needs a degree of at least 2.
        if (i % 2)
            roots[1] = roots[0] + 1e-7L * u(random);
        std::vector<long double> c{1};
        for (long double r : roots)
        {
            c.push_back(0);
            // Multiplies the polynomial by (x - r) in place. k runs downwards because c[k - 1]
            // must still hold its old value. The roots 1 and 2 take c from {1} to {1, -1} and then
            // to {1, -3, 2}.
            for (size_t k = c.size() - 1; k > 0; --k)
                c[k] -= r * c[k - 1];
        }
        // Rounds to double only here, after all products were formed in long double.
        out.emplace_back(c.begin(), c.end());
    }
    return out;
}

// Expects Degree + 1 coefficients, highest power first. The caller takes the result as the number
// of roots written to x.
template <int Degree> int SolveOne(const std::vector<double>& c, double x[4])
{
    return Degree == 3 ? prof::kubsolve(c[0], c[1], c[2], c[3], x)
                       : prof::quartsolve(c[0], c[1], c[2], c[3], c[4], x);
}

template <int Degree> void BM_Solve(benchmark::State& state)
{
    const auto polys = MakePolynomials(Degree);
    // The residuals once, outside the timing.
    long double worst = 0;
    double x[4];
    for (const auto& c : polys)
    {
        const int n = SolveOne<Degree>(c, x);
        for (int k = 0; k < n; ++k)
            worst = std::max(worst, Residual(c, x[k]));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SolveOne<Degree>(polys[i], x));
        benchmark::DoNotOptimize(x);
        i = (i + 1) % polys.size();
    }
    state.counters["worst_relative_residual"] = double(worst);
}
BENCHMARK_TEMPLATE(BM_Solve, 3)->Name("BM_kubsolve");
BENCHMARK_TEMPLATE(BM_Solve, 4)->Name("BM_quartsolve");

} // namespace

} // namespace bench_verifier_collision
