// Closed-form 3-axis cutting of a height field: a finishing raster of short
// moves with a flat and a ball mill, single-threaded.
#include "verifier/intersection/qvvSolidBallIntersector.h"
#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_verifier_3axis
{

namespace
{

// Times how fast a flat or ball cutter lowers a height field along one fixed raster path. The path
// and workpiece are built once per benchmark run; each iteration then resets the heights, makes a
// new cutter and feeds it every move in order. Only the cutting and the final flush are timed.
typedef cadcam::qvTPoint3d<float> P3;

const float kSize = 100.0f;
const float kTop = 20.0f;
const int kMoves = 100000;

// A zig-zag raster along x of moves 0.1 to 1 mm long, 0.15 mm apart in y,
// 0.2 mm below the top.
std::vector<Verifier::qvvRevolvedLinearToolTrace> RasterPath()
{
    std::vector<Verifier::qvvRevolvedLinearToolTrace> moves;
    moves.reserve(kMoves);
    const P3 axis(0.0f, 0.0f, 1.0f);
    const float z = kTop - 0.2f;
    float x = 5.0f, y = 5.0f;
    int direction = 1;
    for (int m = 0; static_cast<int>(moves.size()) < kMoves; ++m)
    {
        // The step 7 modulo 10 visits all ten lengths in a scattered but repeatable order: m = 0,
        // 1, 2 gives 0.1, 0.8, 0.5 mm.
        const float length = 0.1f + 0.9f * static_cast<float>((m * 7) % 10) / 9.0f;
        float next = x + static_cast<float>(direction) * length;
        // A move that would leave 5 to 95 in x is replaced by a step in y at the current x, so
        // rows end at slightly uneven places.
        if (next > 95.0f || next < 5.0f)
        {
            moves.emplace_back(P3(x, y, z), axis, P3(x, y + 0.15f, z), axis);
            y += 0.15f;
            direction = -direction;
            continue;
        }
        moves.emplace_back(P3(x, y, z), axis, P3(next, y, z), axis);
        x = next;
    }
    return moves;
}

void BM_ThreeAxisRaster(benchmark::State& state)
{
    const bool ball = state.range(0) != 0;
    // Micrometres to millimetres: 50 becomes 0.05.
    const float precision = static_cast<float>(state.range(1)) / 1000.0f;
    Verifier::qvvFieldWorkpiece workpiece;
    Verifier::qvvGeometry geometry;
    geometry.SetBox(P3(0.0f, 0.0f, 0.0f), P3(kSize, kSize, kTop));
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
    workpiece.SetSingleCore(false);
    const std::vector<Verifier::qvvRevolvedLinearToolTrace> path = RasterPath();
    int64_t lowered = 0;
    for (auto _ : state)
    {
        // The iterations share one workpiece, so without this untimed reset later ones would pass
        // over stock already cut.
        state.PauseTiming();
        for (Verifier::qvvSurfaceElement& e : workpiece.GetGrid().GetElements())
            e.m_height = kTop;
        std::unique_ptr<Verifier::qvvSolidIntersector> cutter;
        if (ball)
            cutter.reset(new Verifier::qvvSolidBallIntersector(workpiece, FieldInterleaving(), 2.0f,
                                                               0.0f, 0.0f, 0.0f));
        else
            cutter.reset(new Verifier::qvvSolidCylinderIntersector(workpiece, FieldInterleaving(),
                                                                   2.5f, 0.0f, 10.0f, 0.0f));
        state.ResumeTiming();
        Verifier::qvvSolidIntersectorSubtractionOptions options;
        Verifier::qvvCutMarker marker;
        Verifier::qvvSolidIntersectionResult result;
        for (const Verifier::qvvRevolvedLinearToolTrace& move : path)
        {
            cutter->Intersect(result, move, &marker, options);
            // Gives each move its own marker value.
            marker.m_value += 1.0f;
        }
        // Flushed inside the timed part and before the count is read, so work the cutter may still
        // hold is included in both.
        cutter->Flush();
        lowered += cutter->GetLowered();
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    // The count is summed over all iterations because kIsRate divides it by the total measured
    // time.
    state.counters["nails/s"] =
        benchmark::Counter(static_cast<double>(lowered), benchmark::Counter::kIsRate);
}

} // namespace

// Arguments: ball (0 flat, 1 ball), precision in micrometres.
BENCHMARK(BM_ThreeAxisRaster)
    ->Args({0, 100})
    ->Args({0, 50})
    ->Args({1, 100})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_verifier_3axis
