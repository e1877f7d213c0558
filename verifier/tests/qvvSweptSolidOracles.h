#pragma once

#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/tests/qvvScanFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace qvvtest
{

// A nail setter that remembers the lowest z offered to every cell.
struct RecordingNailSetter
{
    std::map<std::pair<int32_t, int32_t>, float> offered;
    float normal[3] = {0, 0, 0};

    float* SetNail(int32_t column, int32_t row, float z)
    {
        auto key = std::make_pair(column, row);
        auto it = offered.find(key);
        if (it == offered.end() || z < it->second)
            offered[key] = z;
        return normal;
    }
};

struct V3
{
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(double s, V3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
inline double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 Unit(V3 a)
{
    const double l = std::sqrt(Dot(a, a));
    return (1.0 / l) * a;
}

// The lowest point of a piece over a nail: false when the piece does not
// cover it.
typedef std::function<bool(double x, double y, double& z)> PieceOracle;

// Compares the scan of one outline with the oracle, nail by nail: every nail
// the piece covers (with a margin) got its z; no nail farther than the
// enlargement (plus a margin) from the piece got anything. Where a piece ends
// in a cusp that sampling cannot resolve, `relaxed` (the piece grown a
// little) stands in for it in the second test. Returns the number
// of covered nails, so that a test can see it is not empty.
inline int CompareWithOracle(const RecordingNailSetter& setter,
                             const Verifier::qvvFieldScanContainer& grid, int32_t columns,
                             int32_t rows, const PieceOracle& oracle, double zTolerance = 2e-3,
                             const PieceOracle* relaxed = nullptr)
{
    const double e = grid.m_x.m_enlargement;
    const double margin = 0.02;
    int covered = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const double x = grid.m_x.m_scaling.m_origin + c * double(grid.m_x.m_scaling.m_step);
            const double y = grid.m_y.GetCoordinate(r);
            auto it = setter.offered.find(std::make_pair(c, r));
            double z;
            // Inside: the piece also covers the nail's neighbourhood.
            bool inside = oracle(x, y, z);
            for (int k = 0; inside && k < 8; ++k)
            {
                double dummy;
                const double a = k * M_PI / 4;
                inside = oracle(x + margin * std::cos(a), y + margin * std::sin(a), dummy);
            }
            if (inside)
            {
                ++covered;
                EXPECT_TRUE(it != setter.offered.end()) << "nail " << c << "," << r << " missed";
                if (it != setter.offered.end())
                {
                    EXPECT_NEAR(it->second, z, zTolerance) << "nail " << c << "," << r;
                }
                continue;
            }
            if (it == setter.offered.end())
                continue;
            // Offered although outside: the piece must come within e.
            // Pieces can end in thin slivers (a rim touching the silhouette),
            // so small distances are sampled densely.
            bool near = false;
            const double rings[] = {0.0, 0.0005, 0.001, 0.002, 0.004, 0.008, 0.015, 0.03, 0.05};
            for (double ring : rings)
                for (int k = 0; k < 64 && !near; ++k)
                {
                    const double d = (e + margin) * ring / 0.05;
                    const double a = k * M_PI / 32;
                    double dummy;
                    near = oracle(x + d * std::cos(a), y + d * std::sin(a), dummy) ||
                           (relaxed && (*relaxed)(x + d * std::cos(a), y + d * std::sin(a), dummy));
                }
            EXPECT_TRUE(near) << "nail " << c << "," << r << " offered outside the piece";
        }
    return covered;
}

// The swept rim circle: centre q, unit axis o, radius R, moved along m. The
// lowest crossing of the vertical line with the infinite swept cylinder,
// found by sampling the rim angle; the piece covers the nail when that
// crossing lies within the move (0 <= s <= 1).
inline bool SweptCircleOracle(V3 q, V3 o, double R, V3 m, double x, double y, double& z,
                              double sLow = 0.0, double sHigh = 1.0, V3* radial = nullptr)
{
    V3 e1 = std::fabs(o.z) < 0.9 ? Unit(Cross(o, V3{0, 0, 1})) : Unit(Cross(o, V3{1, 0, 0}));
    V3 e2 = Cross(o, e1);
    const double mxy2 = m.x * m.x + m.y * m.y;
    const int n = 720;
    auto g = [&](double t, V3& p)
    {
        p = q + (R * std::cos(t)) * e1 + (R * std::sin(t)) * e2;
        return m.x * (y - p.y) - m.y * (x - p.x);
    };
    bool found = false;
    double bestZ = 1e300, bestS = 0, bestT = 0;
    V3 p0;
    // Sample angles off the axes of the rim frame, so no crossing falls on one.
    const double offset = 0.1234;
    double g0 = g(offset, p0);
    for (int k = 1; k <= n; ++k)
    {
        V3 p1;
        const double t1 = offset + 2 * M_PI * k / n;
        const double g1 = g(t1, p1);
        if ((g0 <= 0) != (g1 <= 0))
        {
            // Refine by bisection.
            double a = offset + 2 * M_PI * (k - 1) / n, b = t1, ga = g0;
            for (int it = 0; it < 40; ++it)
            {
                const double mid = 0.5 * (a + b);
                V3 pm;
                const double gm = g(mid, pm);
                if ((ga <= 0) == (gm <= 0))
                    a = mid, ga = gm;
                else
                    b = mid;
            }
            V3 p;
            g(0.5 * (a + b), p);
            const double s = ((x - p.x) * m.x + (y - p.y) * m.y) / mxy2;
            const double zz = p.z + s * m.z;
            if (zz < bestZ)
                bestZ = zz, bestS = s, bestT = 0.5 * (a + b), found = true;
        }
        g0 = g1;
    }
    if (!found || bestS < sLow || bestS > sHigh)
        return false;
    z = bestZ;
    if (radial)
        *radial = std::cos(bestT) * e1 + std::sin(bestT) * e2;
    return true;
}

} // namespace qvvtest
