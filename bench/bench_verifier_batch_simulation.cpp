// Buffered moves simulated in one batch through the engine, serially and on
// 1, 2, 4 and all threads, and the cost of a direct cut next to the bare
// intersection it performs.
//
// Thread argument: 0 is the serial road ("UseParallelSolidIntersection" off),
// -1 all processors, otherwise the "ParallelSolidThreadCount".
#include "bench/qvvBenchJobCut.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench_verifier_batch_simulation
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quat;

const float kSize = 100.0f;
const float kTop = 20.0f;
const double kToolDiameter = 5.0;

// A zig-zag raster along x of moves 0.1 to 1 mm long, 0.15 mm apart in y,
// 0.2 mm deeper on each pass over the stock. The 5-axis form leans the tool
// up to about 14 degrees, changing along the raster.
std::vector<std::pair<Frame, Frame>> RasterPath(int64_t count, bool fiveAxis)
{
    std::vector<std::pair<Frame, Frame>> moves;
    moves.reserve(static_cast<size_t>(count));
    const auto frame = [&](float x, float y, float z)
    {
        if (!fiveAxis)
            return Frame(P3(x, y, z), Quat());
        const float a = 0.25f * std::sin(0.05f * x);
        const float b = 0.15f * std::cos(0.07f * y);
        const float length = std::sqrt(a * a + b * b + 1.0f);
        return Frame(P3(x, y, z),
                     Quat::FromDirection(P3(a / length, b / length, 1.0f / length), 0));
    };
    float x = 5.0f, y = 5.0f, z = kTop - 0.2f;
    int direction = 1;
    for (int64_t m = 0; static_cast<int64_t>(moves.size()) < count; ++m)
    {
        const float length = 0.1f + 0.9f * static_cast<float>((m * 7) % 10) / 9.0f;
        const float next = x + static_cast<float>(direction) * length;
        if (next > 95.0f || next < 5.0f)
        {
            float nextY = y + 0.15f;
            float nextZ = z;
            if (nextY > 95.0f)
            {
                nextY = 5.0f;
                nextZ = z - 0.2f;
            }
            moves.emplace_back(frame(x, y, z), frame(x, nextY, nextZ));
            y = nextY;
            z = nextZ;
            direction = -direction;
            continue;
        }
        moves.emplace_back(frame(x, y, z), frame(next, y, z));
        x = next;
    }
    return moves;
}

std::string Settings(int64_t threads, int64_t packet)
{
    const int64_t count = threads < 0 ? omp_get_num_procs() : threads;
    return "[DebugEngine]\nUseParallelSolidIntersection=" + std::string(threads == 0 ? "0" : "1") +
           "\nParallelSolidThreadCount=" + std::to_string(count) +
           "\nParallelSolidMovePacketSize=" + std::to_string(packet) + "\n";
}

// Arguments: moves, threads (see above), packet size, model (0 height field
// 3-axis, 1 three views 5-axis), precision in micrometres.
void BM_SimulateBufferedCuts(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const bool fiveAxis = state.range(3) != 0;
    const float precision = static_cast<float>(state.range(4)) / 1000.0f;
    qvvtest::ScopedDebugSettings settings(Settings(state.range(1), state.range(2)));
    const std::vector<std::pair<Frame, Frame>> path = RasterPath(count, fiveAxis);
    int64_t cut = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Verifier::qvvEngine> engine(new Verifier::qvvEngine());
        engine->ForceDataModel(fiveAxis ? qvVeskanVerifier::QVV_FM_EXTFIELD
                                        : qvVeskanVerifier::QVV_FM_FIELD);
        engine->SetPrecision(precision);
        engine->SetStockCube(0, 0, 0, kSize, kSize, kTop);
        engine->SetTool(qvvtest::EndMill(kToolDiameter), 1);
        for (const std::pair<Frame, Frame>& move : path)
            engine->BufferedCut(move.first, move.second);
        qvVeskanVerifier::VerificationResultVector results;
        state.ResumeTiming();
        engine->SimulateBufferedCuts(results);
        state.PauseTiming();
        for (const qvVeskanVerifier::VerificationResult& result : results)
            cut += result.m_cut ? 1 : 0;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["cutting_moves"] =
        benchmark::Counter(static_cast<double>(cut), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * count);
}

void BatchArguments(benchmark::internal::Benchmark* b)
{
    for (int64_t threads : {0, 1, 2, 4, -1})
    {
        for (int64_t moves : {10000, 100000})
            b->Args({moves, threads, 50000, 0, 50});
        b->Args({1000000, threads, 50000, 0, 50});
        for (int64_t moves : {10000, 100000})
            b->Args({moves, threads, 50000, 1, 200});
    }
    // Packet sizes; with more threads than free processors every barrier of
    // a packet may wait for a descheduled thread.
    for (int64_t threads : {4, -1})
        for (int64_t packet : {1000, 10000})
            b->Args({100000, threads, packet, 0, 50});
}
BENCHMARK(BM_SimulateBufferedCuts)
    ->Apply(BatchArguments)
    ->ArgNames({"moves", "threads", "packet", "5x", "precision_um"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A direct cut per move through the engine, on the height field.
void BM_DirectCut(benchmark::State& state)
{
    const int64_t count = state.range(0);
    qvvtest::ScopedDebugSettings settings(Settings(0, 50000));
    const std::vector<std::pair<Frame, Frame>> path = RasterPath(count, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Verifier::qvvEngine> engine(new Verifier::qvvEngine());
        engine->ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
        engine->SetPrecision(0.05f);
        engine->SetStockCube(0, 0, 0, kSize, kSize, kTop);
        engine->SetTool(qvvtest::EndMill(kToolDiameter), 1);
        state.ResumeTiming();
        for (const std::pair<Frame, Frame>& move : path)
            benchmark::DoNotOptimize(engine->Cut(move.first, move.second));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DirectCut)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same moves on the bare flat-end intersector: what a direct cut costs
// without the engine around it.
void BM_DirectCutBareIntersection(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::vector<std::pair<Frame, Frame>> path = RasterPath(count, false);
    std::vector<Verifier::qvvRevolvedLinearToolTrace> traces;
    const P3 axis(0.0f, 0.0f, 1.0f);
    for (const std::pair<Frame, Frame>& move : path)
        traces.emplace_back(move.first.m_position, axis, move.second.m_position, axis);
    Verifier::qvvFieldWorkpiece workpiece;
    Verifier::qvvGeometry geometry;
    geometry.SetBox(P3(0.0f, 0.0f, 0.0f), P3(kSize, kSize, kTop));
    workpiece.SetPrecision(0.05f);
    workpiece.SetGeometry(geometry);
    workpiece.SetSingleCore(false);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (Verifier::qvvSurfaceElement& e : workpiece.GetGrid().GetElements())
            e.m_height = kTop;
        Verifier::qvvSolidCylinderIntersector cutter(workpiece, FieldInterleaving(),
                                                     float(kToolDiameter / 2), 0.0f, 80.0f, 0.0f);
        state.ResumeTiming();
        Verifier::qvvSolidIntersectorSubtractionOptions options;
        Verifier::qvvCutMarker marker;
        Verifier::qvvSolidIntersectionResult result;
        for (const Verifier::qvvRevolvedLinearToolTrace& trace : traces)
        {
            cutter.Intersect(result, trace, &marker, options);
            marker.m_value += 1.0f;
        }
        cutter.Flush();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// Jobs A and B of the speed goals cut through the engine as qvverify cuts
// them: batches of buffered moves (see CutJobPoints), each keeping its rapid
// flag.
// Arguments: job (0 A, 1 B, 2 A run 15 times over: a million moves of which
// all but the first pass cut air), threads (as above), packet size; the
// removed volume shows that every thread count cuts the same.
template <class TJob> void SimulateJob(benchmark::State& state, int repeats)
{
    qvvtest::ScopedDebugSettings settings(Settings(state.range(1), state.range(2)));
    const std::vector<qvvbench::JobPoint> once = TJob::Points();
    std::vector<qvvbench::JobPoint> points;
    for (int r = 0; r < repeats; ++r)
        points.insert(points.end(), once.begin(), once.end());
    const cadcam::qvConstToolPtr tool = qvvbench::JobTool<TJob>();
    double removed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Verifier::qvvEngine> engine(new Verifier::qvvEngine());
        engine->ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
        engine->SetPrecision(0.05f);
        engine->SetStockCube(0, 0, 0, float(TJob::kX), float(TJob::kY), float(TJob::kZ));
        engine->SetTool(tool, 1);
        const double before = engine->ComputeStockVolume();
        state.ResumeTiming();
        qvvbench::CutJobPoints(*engine, points);
        state.PauseTiming();
        removed = before - engine->ComputeStockVolume();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["removed_mm3"] = removed;
    state.SetItemsProcessed(state.iterations() * int64_t(points.size() - 1));
}

void BM_SimulateJob(benchmark::State& state)
{
    if (state.range(0) == 1)
        SimulateJob<qvvbench::ReliefJob>(state, 1);
    else
        SimulateJob<qvvbench::RoughingJob>(state, state.range(0) == 2 ? 15 : 1);
}
BENCHMARK(BM_SimulateJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 4, 8}, {50000}})
    ->Args({0, 8, 1000})
    ->ArgNames({"job", "threads", "packet"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The stock of job A set up on the height field before its first cut: part
// of what a user waits for in the cut, on one thread whatever the count.
void BM_SetStockCube(benchmark::State& state)
{
    typedef qvvbench::RoughingJob Job;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<Verifier::qvvEngine> engine(new Verifier::qvvEngine());
        engine->ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
        engine->SetPrecision(static_cast<float>(state.range(0)) / 1000.0f);
        state.ResumeTiming();
        engine->SetStockCube(0, 0, 0, float(Job::kX), float(Job::kY), float(Job::kZ));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetStockCube)
    ->ArgName("precision_um")
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_DirectCutBareIntersection)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

} // namespace bench_verifier_batch_simulation
