// Cost of one barrel line query, which the edges of every triangle near a
// move meet at each pose the motion examines. A line that cuts the piece is
// measured on the medial curves, where a root search along the line's
// meridian hyperbola finds the deepest point; the counter "steps" is the
// number of root-search steps per call.

#include "verifier/collision/profTonne.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace bench_verifier_collision_barrels
{

namespace
{

struct Line
{
    double q[3], d[3];
};

// Piece kinds: 0 tall barrel, 1 flat barrel.
std::unique_ptr<prof::AsyTonne> MakeBarrel(int kind)
{
    if (kind == 0)
        return std::make_unique<prof::AsyTonne_hoch>(1, 1.5, 8, 4.5, 0.5);
    return std::make_unique<prof::AsyTonne_flach>(3, 2, 2, 2.5, -1);
}

// Line kinds: 0 misses (1 to 3 beyond the widest circle), 1 grazes (1e-7
// beyond it), 2 cuts the piece.
std::vector<Line> MakeLines(const prof::AsyTonne& piece, int kind)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_real_distribution<double> fraction(0.1, 0.9);
    const double widest = piece.m_centreRho + piece.m_arcRadius;
    const double zc = piece.m_centreZ;
    std::vector<Line> lines;
    while (lines.size() < 64)
    {
        const double phi = 3.14159265358979 * unit(rng);
        const double c = std::cos(phi), s = std::sin(phi);
        Line l;
        if (kind == 2)
        {
            const double z = piece.m_zBottom + piece.m_height * fraction(rng);
            const double r = piece.RadiusAt(z) * fraction(rng);
            l = Line{{r * c, r * s, z}, {unit(rng), unit(rng), unit(rng)}};
        }
        else
        {
            // Tangent to the circle of radius widest + gap at the widest
            // height, tilted within the tangent plane.
            const double gap = kind == 0 ? 1 + (unit(rng) + 1) : 1e-7;
            const double r = widest + gap;
            const double tilt = 0.5 * unit(rng);
            l = Line{{r * c, r * s, zc}, {-s, c, tilt}};
        }
        lines.push_back(l);
    }
    return lines;
}

void BM_BarrelLineDistance(benchmark::State& state)
{
    const auto piece = MakeBarrel(int(state.range(0)));
    const std::vector<Line> lines = MakeLines(*piece, int(state.range(1)));
    prof::AsyTonne::ResetSearchSteps();
    size_t i = 0;
    for (auto _ : state)
    {
        const Line& l = lines[i++ % lines.size()];
        double normal[3], dist;
        benchmark::DoNotOptimize(piece->LineDistance(l.q, l.d, nullptr, nullptr, normal, &dist));
        benchmark::DoNotOptimize(dist);
    }
    state.counters["steps"] = benchmark::Counter(double(prof::AsyTonne::SearchSteps()),
                                                 benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_BarrelLineDistance)->ArgNames({"piece", "line"})->ArgsProduct({{0, 1}, {0, 1, 2}});

} // namespace bench_verifier_collision_barrels
