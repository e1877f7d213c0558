/*
 * Times four planar geometry routines over growing inputs: triangulating a closed polygon,
 * splitting a contour into y-monotone parts, cutting a contour at a height and computing a convex
 * hull. The inputs are synthetic, two of them made by the helpers at the top, so a run reads no
 * data. Each benchmark builds its input before the timed loop and reports the size so that the
 * library can fit a complexity curve.
 */
#include "foundation/cadcam/qv2dContourSplit.h"
#include "foundation/cadcam/qv2dGeometryYMonotoneSplitter.h"
#include "foundation/cadcam/qvConvexHull2d.h"
#include "foundation/cadcam/qvWMAdapter.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_wildmagic
{

namespace
{

// A closed star-shaped polygon of n corners with a wavy radius: simple, with
// many reflex corners.
cadcam::qv2dPolyLine<double> Star(int n)
{
    cadcam::qv2dPolyLine<double> polyline;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2 * M_PI * i / n;
        // The radius stays between 7 (10 - 3) and 14.5 (10 + 3 + 1.5), so it never reaches 0; with
        // the angle only growing, the outline cannot cross itself. The 1.5 goes to odd corners
        // alone.
        const double r = 10 + 3 * std::sin(7 * a) + (i % 2 ? 1.5 : 0);
        polyline.AddPoint(cadcam::qv2dPoint<double>(r * std::cos(a), r * std::sin(a)));
    }
    polyline.Close();
    return polyline;
}

// A tool-like profile rising in y with a zig-zag side of n lines and arcs.
cadcam::qv2dContour<double> ZigZagProfile(int n)
{
    cadcam::qv2dContour<double> contour;
    // Each element, line or arc, raises y by exactly 1, so the profile spans 0 to n;
    // BM_SplitContourAtHeight picks its height from that.
    double y = 0;
    for (int i = 0; i < n; ++i)
    {
        // The ends swap between 5 and 6 with the parity of i: i = 0 gives the line (5, 0) to (6,
        // 1), i = 1 the line (6, 1) to (5, 2).
        const double x0 = 5 + (i % 2);
        const double x1 = 5 + ((i + 1) % 2);
        // The first arc comes at i = 3, where x0 is 6 and y is 3: centre (6, 3.5), from 270
        // degrees at (6, 3) through (6.5, 3.5) to (6, 4).
        if (i % 4 == 3)
        {
            // A half circle bulging to the right, from (x0, y) to (x0, y + 1).
            contour.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
                new cadcam::qv2dArc<double>(misc::qvAutoPointer<cadcam::qv2dPoint<double>>(
                                                new cadcam::qv2dPoint<double>(x0, y + 0.5)),
                                            0.5, 270, 180)));
            y += 1;
            continue;
        }
        contour.PushBack(
            misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dLine<double>(
                cadcam::qv2dPoint<double>(x0, y), cadcam::qv2dPoint<double>(x1, y + 1))));
        y += 1;
    }
    return contour;
}

void BM_TriangulatePolyLine(benchmark::State& state)
{
    const cadcam::qv2dPolyLine<double> polyline = Star(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto mesh =
            cadcam::TriangulatePolyLine(polyline, 0, measures::qvUnitsFactory::METRIC, false);
        benchmark::DoNotOptimize(mesh.GetPointer());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulatePolyLine)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_SplitToYMonotone(benchmark::State& state)
{
    const cadcam::qv2dContour<double> contour = ZigZagProfile(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto envelope = cadcam::SplitToYMonotone(contour);
        benchmark::DoNotOptimize(envelope.GetPointer());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplitToYMonotone)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

void BM_SplitContourAtHeight(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const cadcam::qv2dContour<double> contour = ZigZagProfile(n);
    for (auto _ : state)
    {
        // Both halves start empty in each pass, so no pass adds to the result of the one before.
        cadcam::qv2dContour<double> below;
        cadcam::qv2dContour<double> above;
        // The quarter keeps the cut off the element ends, which lie at whole heights: n = 64 cuts
        // at 32.25, inside the line that rises from 32 to 33.
        intersect::SplitContourAtHeight(contour, n / 2 + 0.25, below, above);
        benchmark::DoNotOptimize(below.GetCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SplitContourAtHeight)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

void BM_ConvexHull2d(benchmark::State& state)
{
    std::vector<cadcam::qvTPoint2d<double>> points;
    const int n = static_cast<int>(state.range(0));
    // Point i lies sqrt(i + 1) from the origin, farther out than the points before it, so no two
    // coincide; the squared radius grows by 1 a point, which spreads them evenly over a disc.
    for (int i = 0; i < n; ++i)
        points.push_back(cadcam::qvTPoint2d<double>(std::cos(i * 2.399963) * std::sqrt(i + 1.0),
                                                    std::sin(i * 2.399963) * std::sqrt(i + 1.0)));
    for (auto _ : state)
    {
        cadcam::qv2dPolyLine<double> hull;
        cadcam::ComputeConvexHull2d(points, hull, 0);
        benchmark::DoNotOptimize(hull.GetPointCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ConvexHull2d)->RangeMultiplier(8)->Range(64, 4096)->Complexity();

} // namespace

} // namespace bench_wildmagic
