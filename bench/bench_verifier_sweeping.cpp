// The sweeping road of the solid intersection on a 3-view extended field:
// a ball mill on a raster of short moves, with a fixed (3-axis) and a turning
// (5-axis) tool axis, grouped by the undercut checker or applied after every
// move.
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"
#include "verifier/intersection/qvvToolPartContourToSISweepers.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_verifier_sweeping
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

// Lengths are in millimetres. The stock is a cube, so the three views can share one extent and
// origin although their axes are permuted.
const float kCube = 20.0f;
const int kMoves = 2000;
const double kRadius = 1.0;
const double kLength = 10.0;

cadcam::qv2dContour<double> BallMill()
{
    typedef misc::qvAutoPointer<cadcam::qv2dGeometry<double>> Element;
    cadcam::qv2dContour<double> c;
    // The half profile has the radius first and the height second. The arc about (0, 1) leaves the
    // tip (0, 0) at 270 degrees; a quarter turn later, at (1, 1), the line takes over and follows
    // the shank up to (1, 10).
    c.PushBack(Element(new cadcam::qv2dArc<double>(
        misc::qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(0, kRadius)),
        kRadius, 270, 90)));
    c.PushBack(Element(new cadcam::qv2dLine<double>(cadcam::qv2dPoint<double>(kRadius, kRadius),
                                                    cadcam::qv2dPoint<double>(kRadius, kLength))));
    return c;
}

// A zig-zag raster along x of 0.5 mm moves, 0.8 mm apart, 1 mm below the
// top; the 5-axis path tilts the axis by up to 10 degrees about y and back.
std::vector<Verifier::qvvRevolvedLinearToolTrace> RasterPath(bool turning)
{
    std::vector<Verifier::qvvRevolvedLinearToolTrace> moves;
    // With the tip at 19 the ball's centre lies level with the top face at 20, so an upright tool
    // cuts with its whole lower half.
    const float z = kCube - 1.0f;
    float x = 2.0f, y = 2.0f;
    int direction = 1;
    auto axisAt = [turning](int m)
    {
        if (!turning)
            return P3(0, 0, 1);
        // Sine and cosine of the same angle keep the axis at unit length. A move ends with
        // axisAt(m + 1), which is the start axis of the next one, so the tilt has no jumps between
        // moves.
        const double a = (10.0 * M_PI / 180.0) * std::sin(m * 0.3);
        return P3(float(std::sin(a)), 0.0f, float(std::cos(a)));
    };
    // Each pass adds exactly one move, either along the row or across to the next, so m is also
    // the index of the move being added.
    for (int m = 0; static_cast<int>(moves.size()) < kMoves; ++m)
    {
        const float next = x + static_cast<float>(direction) * 0.5f;
        // A row runs from 2 to 18 in 32 moves; the 33rd would reach 18.5 and becomes the step to
        // the next row instead. When another row would pass 18, y restarts at 2, so 2000 moves go
        // over the raster more than once and later passes meet material already cut.
        if (next > kCube - 2.0f || next < 2.0f)
        {
            moves.emplace_back(P3(x, y, z), axisAt(m), P3(x, y + 0.8f, z), axisAt(m + 1));
            y = y + 0.8f > kCube - 2.0f ? 2.0f : y + 0.8f;
            direction = -direction;
            continue;
        }
        moves.emplace_back(P3(x, y, z), axisAt(m), P3(next, y, z), axisAt(m + 1));
        x = next;
    }
    return moves;
}

P3 InView(const P3& p, int v)
{
    // The coordinates are rotated cyclically, which keeps the frame right-handed: (1, 2, 3)
    // becomes (2, 3, 1) in view 1 and (3, 1, 2) in view 2. Points and axis directions have to go
    // through the same rotation.
    if (v == 1)
        return P3(p.y, p.z, p.x);
    if (v == 2)
        return P3(p.z, p.x, p.y);
    return p;
}

struct View
{
    View(float precision, bool always) : surface(2)
    {
        const float extent[3] = {kCube, kCube, kCube}, origin[3] = {0, 0, 0};
        surface.Initialize(extent, origin, precision, precision);
        surface.FillWithDefaultNail(0.0f, kCube);
        pool.reset(
            new Verifier::qvvIntermediateFieldPool(surface, nullptr, FieldInterleaving(1, 0)));
        Verifier::qvvSolidIntersectorStaticOptions options;
        options.m_interleaving = FieldInterleaving(1, 0);
        options.m_stampStepLength = precision;
        options.m_alwaysApplyImmediately = always ? 1 : 0;
        intersector.reset(new Verifier::qvvSolidIntersectorTwoSides(surface, *pool, nullptr,
                                                                    options, float(kLength)));
        // The intersector's constructor got only the tool's length; its shape arrives here as
        // sweepers made from the contour. This has to happen before the first Intersect.
        Verifier::qvvToolPartContourToSISweepers<
            Verifier::qvvSolidIntersectorTwoSides>::CreateSweepers(BallMill(), *intersector,
                                                                   precision * 0.1);
    }

    // The pool is built on the surface and the intersector on both, so the order of these members
    // matters: they are destroyed in reverse, the intersector first.
    Verifier::qvvListSurface surface;
    std::unique_ptr<Verifier::qvvIntermediateFieldPool> pool;
    std::unique_ptr<Verifier::qvvSolidIntersectorTwoSides> intersector;
};

// range(0): 0 for 3-axis, 1 for 5-axis; range(1): precision in micrometres;
// range(2): 1 applies every move.
void BM_SweepingThreeViews(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    const float precision = static_cast<float>(state.range(1)) / 1000.0f;
    const bool always = state.range(2) != 0;
    // Held by pointer so that a View keeps its address when the vector grows, since its pool and
    // intersector were built on its own surface.
    std::vector<std::unique_ptr<View>> views;
    for (int v = 0; v < 3; ++v)
        views.emplace_back(new View(precision, always));
    const std::vector<Verifier::qvvRevolvedLinearToolTrace> path = RasterPath(turning);
    // The moves are rotated into the views ahead of time, which keeps that work out of the timed
    // loop.
    std::vector<std::vector<Verifier::qvvRevolvedLinearToolTrace>> perView(3);
    for (int v = 0; v < 3; ++v)
        for (const Verifier::qvvRevolvedLinearToolTrace& m : path)
            perView[v].emplace_back(InView(m.GetStartPoint(), v), InView(m.GetStartAxis(), v),
                                    InView(m.GetEndPoint(), v), InView(m.GetEndAxis(), v));
    Verifier::qvvCutMarker marker;
    marker.m_value = 1.0f;
    size_t next = 0;
    int64_t moves = 0;
    for (auto _ : state)
    {
        for (int v = 0; v < 3; ++v)
        {
            Verifier::qvvSolidIntersectorTwoSides& i = *views[v]->intersector;
            Verifier::qvvSolidIntersectorSubtractionOptions options(
                i.GetStaticOptions(), false, Verifier::qvvCuttingResultContext(),
                Verifier::qvvExtFieldRenderUpdateProxy());
            Verifier::qvvSolidIntersectionResult result;
            i.Intersect(result, perView[v][next], &marker, options);
        }
        // After the last move the path starts again on the same stock, which is not refilled. Long
        // runs therefore measure more and more moves through space already cleared.
        next = (next + 1) % path.size();
        ++moves;
    }
    int64_t commits = 0, leftOut = 0;
    for (const std::unique_ptr<View>& view : views)
    {
        // Moves may still be waiting in a group when the loop ends. Flushing first brings them
        // into the commit counts read below; its time is not measured.
        view->intersector->Flush();
        commits += view->intersector->GetCommitCount();
        leftOut += view->intersector->GetLeftOutCommitCount();
    }
    state.SetItemsProcessed(moves);
    state.counters["moves/s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
    // The share of commits left out among all of them: 30 left out beside 90 carried out gives 25.
    // With no commits at all the counter is 0 instead of a division by zero.
    state.counters["leftout%"] =
        commits + leftOut > 0 ? 100.0 * double(leftOut) / double(commits + leftOut) : 0.0;
}

// Applying after each move is compared with grouping only for the fixed axis; the turning axis
// runs grouped at both precisions.
BENCHMARK(BM_SweepingThreeViews)
    ->ArgNames({"5axis", "precision_um", "apply_each"})
    ->Args({0, 100, 0})
    ->Args({0, 100, 1})
    ->Args({0, 50, 0})
    ->Args({0, 50, 1})
    ->Args({1, 100, 0})
    ->Args({1, 50, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_verifier_sweeping
