#pragma once

#include "verifier/intersection/qvvSolidIntersector.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qvvtest
{

typedef cadcam::qvTPoint3d<float> P3f;
typedef std::vector<std::vector<double>> Path;

// A named polyline of tool tips cut as one chain.
struct PathCase
{
    const char* name;
    Path tips;
};

// A height field over [0, size] x [0, size] with the given cell size, every
// node at height top. Nail heights are compared with tool z directly (the
// base plane is z = 0).
struct FlatStock
{
    Verifier::qvvFieldWorkpiece workpiece;

    // A column-tile width divides the grid by tiles of columns instead of rows.
    FlatStock(float size, float cell, float top, int32_t divisions = 1, bool nailGroups = false,
              int32_t columnTileWidth = 0)
    {
        Verifier::qvvGeometry geometry;
        geometry.SetBox(P3f(0.0f, 0.0f, 0.0f), P3f(size, size, top));
        workpiece.SetPrecision(cell);
        workpiece.SetGeometry(geometry);
        for (Verifier::qvvSurfaceElement& e : workpiece.GetGrid().GetElements())
            e.m_height = top;
        if (divisions > 1)
            workpiece.SetInterleaving(FieldInterleaving(divisions, 0, columnTileWidth), nailGroups);
        else
            workpiece.SetSingleCore(nailGroups);
    }

    Verifier::qvvHeightFieldGrid& Grid() { return workpiece.GetGrid(); }
    int32_t Nx() { return Grid().GetScalingX().m_count; }
    int32_t Ny() { return Grid().GetScalingY().m_count; }
    double X(int32_t i)
    {
        return Grid().GetScalingX().m_origin + i * double(Grid().GetScalingX().m_step);
    }
    double Y(int32_t j)
    {
        return Grid().GetScalingY().m_origin + j * double(Grid().GetScalingY().m_step);
    }
    float& H(int32_t i, int32_t j) { return Grid().GetElement(i, j).m_height; }
    std::vector<float> Heights()
    {
        std::vector<float> h;
        for (const Verifier::qvvSurfaceElement& e : Grid().GetElements())
            h.push_back(e.m_height);
        return h;
    }
    // Sum of (before - now) times the cell area.
    double RemovedVolume(const std::vector<float>& before)
    {
        const double area =
            double(Grid().GetScalingX().m_step) * double(Grid().GetScalingY().m_step);
        double v = 0.0;
        const Verifier::qvvNailVector& e = Grid().GetElements();
        for (size_t k = 0; k < e.size(); ++k)
            v += (double(before[k]) - double(e[k].m_height)) * area;
        return v;
    }
};

// The interval of t in [0, 1] where the centre path a + t (b - a) passes
// within r of (x, y) in the plane; false when it never does.
inline bool PathWithin(const double a[3], const double b[3], double r, double x, double y,
                       double& t0, double& t1)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double px = a[0] - x, py = a[1] - y;
    const double A = dx * dx + dy * dy, B = 2 * (px * dx + py * dy), C = px * px + py * py - r * r;
    if (A < 1e-18)
    {
        if (C > 0)
            return false;
        t0 = 0, t1 = 1;
        return true;
    }
    const double disc = B * B - 4 * A * C;
    if (disc < 0)
        return false;
    const double s = std::sqrt(disc);
    t0 = std::max(0.0, (-B - s) / (2 * A));
    t1 = std::min(1.0, (-B + s) / (2 * A));
    return t0 <= t1;
}

// Lowest point of a flat-bottomed cylinder of radius r whose tip moves from
// a to b, over (x, y): z is linear in t, so the lowest z lies at an end of the
// covered t interval.
inline bool FlatEnvelope(const double a[3], const double b[3], double r, double x, double y,
                         double& z)
{
    double t0, t1;
    if (!PathWithin(a, b, r, x, y, t0, t1))
        return false;
    z = std::min(a[2] + t0 * (b[2] - a[2]), a[2] + t1 * (b[2] - a[2]));
    return true;
}

// Smallest value of a convex f over [t0, t1]: a ternary search, then the
// ends too.
template <class F> double ConvexMinimum(const F& f, double t0, double t1, int iterations)
{
    double lo = t0, hi = t1;
    for (int i = 0; i < iterations; ++i)
    {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) < f(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::min({f(0.5 * (lo + hi)), f(t0), f(t1)});
}

// Lowest point of a ball of radius r whose tip (lowest point) moves from a to
// b: zc(t) - sqrt(r^2 - d(t)^2) is convex in t, so a ternary search over the
// covered interval finds its minimum.
inline bool BallEnvelope(const double a[3], const double b[3], double r, double x, double y,
                         double& z)
{
    double t0, t1;
    if (!PathWithin(a, b, r, x, y, t0, t1))
        return false;
    auto f = [&](double t)
    {
        const double cx = a[0] + t * (b[0] - a[0]) - x;
        const double cy = a[1] + t * (b[1] - a[1]) - y;
        const double zc = a[2] + r + t * (b[2] - a[2]);
        return zc - std::sqrt(std::max(0.0, r * r - cx * cx - cy * cy));
    };
    z = ConvexMinimum(f, t0, t1, 200);
    return true;
}

// Height of the bottom of a bull-nose tool (radius R, corner r) above its tip
// at distance rho from the axis: flat within R - r, the lower quarter of the
// corner circle beyond.
inline double BullMillBottomAbove(double rho, double R, double r)
{
    const double t = rho - (R - r);
    if (t <= 0.0)
        return 0.0;
    return r - std::sqrt(std::max(0.0, r * r - t * t));
}

// Lowest point of the upright bull-nose tool (radius R, corner r) whose tip
// moves from a to b, over (x, y). The bottom height is convex and
// non-decreasing in rho, rho is convex along the path and z linear, so a
// ternary search over the covered interval finds the minimum. A radius slack
// moves the rim, the corner keeps its size.
inline bool BullMillEnvelope(const double a[3], const double b[3], double R, double r, double x,
                             double y, double& z)
{
    double t0, t1;
    if (!PathWithin(a, b, R, x, y, t0, t1))
        return false;
    auto f = [&](double t)
    {
        const double cx = a[0] + t * (b[0] - a[0]) - x;
        const double cy = a[1] + t * (b[1] - a[1]) - y;
        const double rho = std::min(R, std::sqrt(cx * cx + cy * cy));
        return a[2] + t * (b[2] - a[2]) + BullMillBottomAbove(rho, R, r);
    };
    z = ConvexMinimum(f, t0, t1, 100);
    return true;
}

typedef bool (*Envelope)(const double a[3], const double b[3], double r, double x, double y,
                         double& z);

// Checks every nail against the union of the moves' envelopes: each nail
// lies between the envelope of a tool radiusSlack larger (the lowest a
// single-precision cut may reach) less below and that of one radiusSlack
// smaller plus above, never above its old height; nails out of reach stay
// unchanged. The slack covers the rounding of coordinates near a rim, where a
// sphere's height changes fastest. Returns the number of nails the envelope
// lowers.
inline int CompareNailsWithin(FlatStock& stock, const std::vector<float>& before, const Path& tips,
                              double r, Envelope envelope, double below, double above,
                              double radiusSlack = 2e-5)
{
    int covered = 0;
    int failures = 0;
    for (int32_t j = 0; j < stock.Ny(); ++j)
        for (int32_t i = 0; i < stock.Nx(); ++i)
        {
            const double x = stock.X(i), y = stock.Y(j);
            const double old = before[size_t(i) + size_t(j) * size_t(stock.Nx())];
            const double now = stock.H(i, j);
            double expected = old, lowest = old, highest = old;
            for (size_t m = 0; m + 1 < tips.size(); ++m)
            {
                const double* a = tips[m].data();
                const double* b = tips[m + 1].data();
                double z;
                if (envelope(a, b, r, x, y, z))
                    expected = std::min(expected, z);
                if (envelope(a, b, r + radiusSlack, x, y, z))
                    lowest = std::min(lowest, z);
                if (envelope(a, b, r - radiusSlack, x, y, z))
                    highest = std::min(highest, z);
            }
            if (expected < old)
                ++covered;
            const bool ok = now <= old && now >= lowest - below && now <= highest + above;
            if (!ok && ++failures <= 20)
                ADD_FAILURE() << "nail " << i << "," << j << " (" << x << ", " << y << "): " << now
                              << ", expected " << expected << " in [" << lowest << ", " << highest
                              << "], old " << old;
        }
    EXPECT_EQ(failures, 0);
    return covered;
}

// The same with one tolerance both ways.
inline int CompareNails(FlatStock& stock, const std::vector<float>& before, const Path& tips,
                        double r, Envelope envelope, double tolerance, double radiusSlack = 2e-5)
{
    return CompareNailsWithin(stock, before, tips, r, envelope, tolerance, tolerance, radiusSlack);
}

inline Verifier::qvvRevolvedLinearToolTrace Move(const std::vector<double>& a,
                                                 const std::vector<double>& b)
{
    return Verifier::qvvRevolvedLinearToolTrace(
        P3f(float(a[0]), float(a[1]), float(a[2])), P3f(0.0f, 0.0f, 1.0f),
        P3f(float(b[0]), float(b[1]), float(b[2])), P3f(0.0f, 0.0f, 1.0f));
}

// Cuts the polyline of tip points as one chain (marker m + 1 for move m)
// with the given options and flushes; returns the number of cutting records
// after each move.
inline std::vector<size_t> CutPathWith(Verifier::qvvSolidIntersector& intersector, const Path& tips,
                                       Verifier::qvvSolidIntersectorSubtractionOptions& options)
{
    std::vector<size_t> recordsAfterMove;
    const std::vector<Verifier::qvvCuttingResultRecord>* records =
        options.m_cuttingResult.m_results;
    for (size_t m = 0; m + 1 < tips.size(); ++m)
    {
        Verifier::qvvCutMarker marker;
        marker.m_value = float(m + 1);
        Verifier::qvvSolidIntersectionResult result;
        intersector.Intersect(result, Move(tips[m], tips[m + 1]), &marker, options);
        recordsAfterMove.push_back(records != nullptr ? records->size() : 0u);
    }
    intersector.Flush();
    return recordsAfterMove;
}

// Cuts the polyline of tip points as one chain and flushes.
inline void CutPath(Verifier::qvvSolidIntersector& intersector, const Path& tips,
                    bool immediately = false)
{
    Verifier::qvvSolidIntersectorSubtractionOptions options;
    options.m_applyImmediately = immediately ? 1u : 0u;
    CutPathWith(intersector, tips, options);
}

// How often each nail (column, row) was written.
inline std::map<std::pair<int32_t, int32_t>, int>
WriteCounts(const std::vector<Verifier::qvvCuttingResultRecord>& records)
{
    std::map<std::pair<int32_t, int32_t>, int> writes;
    for (const Verifier::qvvCuttingResultRecord& r : records)
        ++writes[{r.m_column, r.m_row}];
    return writes;
}

} // namespace qvvtest
