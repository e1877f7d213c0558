/*
 * Times three parts of cutter compensation on made-up paths: the search for a loop in a list of
 * moves, the splitting of a polyline at its loops, and the compensation of a whole stretch.
 * MakePath supplies the points for both the moves and the polylines, so all three work on the same
 * geometry. The first argument is the number of points, and a second argument other than zero
 * picks the circle instead of the zig-zag.
 */
#include "foundation/opbuilder/qvCutterCompensation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_compensation
{

namespace
{

typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

// Points of an open circle (350 degrees, nothing meets) or of a zig-zag whose
// teeth stand 1 apart: no self-contact, so every pair of segments is tested.
std::vector<cadcam::qvTPoint3d<double>> MakePath(int64_t count, bool circle)
{
    std::vector<cadcam::qvTPoint3d<double>> points;
    for (int64_t i = 0; i < count; ++i)
    {
        if (circle)
        {
            // i / count stays below 1, so the angle stays below 6.1, short of the full turn at
            // about 6.283, and the ends stay apart. With 1000 points the step is 0.0061 radians,
            // about 0.3 along the radius of 50. A count of zero never gets to this division.
            const double a = 6.1 * double(i) / double(count);
            points.emplace_back(50.0 * std::cos(a), 50.0 * std::sin(a), 0.0);
        }
        else
            points.emplace_back(double(i), (i % 2) ? 10.0 : 0.0, 0.0);
    }
    return points;
}

cadcam::qvCompensationMoves MakeMoves(int64_t count, bool circle)
{
    cadcam::qvCompensationMoves moves;
    for (const auto& p : MakePath(count, circle))
    {
        misc::qvAutoPointer<cadcam::qvCNCMove> move(new cadcam::qv3axMove());
        move->SetPosition(p);
        move->SetMoveType(cadcam::kCompensationProfile);
        moves.push_back(move);
    }
    return moves;
}

// Dropping z loses nothing, as MakePath sets it to zero at every point.
cadcam::qv2dPolyLine<double> MakePolyline(int64_t count, bool circle)
{
    cadcam::qv2dPolyLine<double> polyline;
    for (const auto& p : MakePath(count, circle))
        polyline.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(p.x, p.y)));
    return polyline;
}

void BM_FindCompensationLoop(benchmark::State& state)
{
    const cadcam::qvCompensationMoves moves = MakeMoves(state.range(0), state.range(1) != 0);
    for (auto _ : state)
    {
        int first = 0;
        int second = 0;
        benchmark::DoNotOptimize(cadcam::FindCompensationLoop(moves, first, second));
        // The indices are consumed too, so the compiler cannot drop the work of setting them.
        benchmark::DoNotOptimize(first + second);
    }
}
BENCHMARK(BM_FindCompensationLoop)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->ArgNames({"moves", "circle"})
    ->Unit(benchmark::kMillisecond);

void BM_SplitPolylineAtLoops(benchmark::State& state)
{
    const cadcam::qv2dPolyLine<double> polyline = MakePolyline(state.range(0), state.range(1) != 0);
    for (auto _ : state)
    {
        // Empty at the start of each iteration, so pieces from earlier splits do not pile up.
        std::vector<cadcam::qv2dPolyLine<double>> pieces;
        cadcam::SplitPolylineAtLoops(polyline, pieces, 1e-5);
        benchmark::DoNotOptimize(pieces.size());
    }
}
BENCHMARK(BM_SplitPolylineAtLoops)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->ArgNames({"moves", "circle"})
    ->Unit(benchmark::kMillisecond);

// A whole stretch: split, offset and rebuilt.
void BM_CompensateMovePart(benchmark::State& state)
{
    const cadcam::qvCompensationMoves source = MakeMoves(state.range(0), state.range(1) != 0);
    for (auto _ : state)
    {
        // The call takes the list and the state as changeable arguments, so both are set afresh
        // for each iteration. Copying the list is therefore part of the measured time.
        cadcam::qvCompensationMoves part = source;
        int compensationState = 1;
        cadcam::CompensateMovePart(part, 1, 1, 2.0, 0.01, compensationState);
        benchmark::DoNotOptimize(part.size());
    }
}
BENCHMARK(BM_CompensateMovePart)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->ArgNames({"moves", "circle"})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_compensation
