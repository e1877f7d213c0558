/*
 * Measures writing a large 5-axis run together with its tool and reading it back, once through
 * memory streams and once through a named file. MakeRun builds the tool path and the posted moves
 * before any timing starts, and each pass then writes the same run and reads it again. The
 * resident size is noted and the peak reset between that set-up and the loop, so the memory
 * counters show growth over a process that already holds the run.
 */
#include "bench/qvBenchFigures.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/tools/qvMills.h"
#include "post/kernel/qvLTXJobFile.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qv5axMachDef.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvPostToolPaths.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_job_file
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef misc::qvAutoPointer<qvPostedTPCreator> CreatorPointer;
using measures::qvUnitsFactory;

// A 5-axis run of n moves: the tool path and the creator holding one posted
// move per path move.
struct Run
{
    // Path and creator describe the same n moves in the same order: posted move i carries input
    // move index i. A change to one has to be made in the other too.
    misc::qvAutoPointer<cadcam::qvToolPath> path;
    CreatorPointer creator;
};

// The moves climb a helix of radius 300 by 0.001 radians and 1e-4 in z each. For n = 1000000 the
// last turn is near 1000 radians, about 159 rounds, and z ends near 100.
Run MakeRun(int64_t n)
{
    std::vector<cadcam::qvMovePointer> moves;
    moves.reserve(static_cast<size_t>(n));
    // The node size is taken from a list over qvPosted5axMove, the type appended below, so both
    // have to change together.
    misc::qvAutoPointer<misc::qvMemoryPool> pool(new misc::qvMemoryPool(
        misc::qvMemoryPoolList<post::qvPosted5axMove>::GetNodeSize(), 1 << 20));
    post::qvPosted5axListPointer list(new post::qvPosted5axList(pool));
    for (int64_t i = 0; i < n; ++i)
    {
        const double turn = 1e-3 * static_cast<double>(i);
        const Point position(300.0 * std::cos(turn), 300.0 * std::sin(turn), 1e-4 * i);
        // A unit vector, since the squares of sine and cosine add up to 1, tilted by 0.3 radians
        // from z towards negative y. It is the same for all moves; only position and first angle
        // vary.
        const Point orientation(0.0, -std::sin(0.3), std::cos(0.3));
        moves.push_back(qvtest::Move5ax(position, orientation, 1000.0));
        post::qvPosted5axMove posted;
        posted.SetPartPosition(position);
        posted.SetMachinePosition(position + Point(0, 0, 100));
        posted.SetToolOrientation(orientation);
        posted.SetAngle(turn, 0);
        posted.SetAngle(17.0, 1);
        // The index is narrowed to 32 bits, which the largest registered run of 1000000 moves fits
        // easily.
        posted.SetInputMoveIndex(static_cast<int32_t>(i));
        list->Append(posted);
    }
    Run run;
    run.path = qvtest::PostToolPathBuilder().Pass().Slice().Contour().Lines(moves).Get();
    const misc::qvAutoPointer<post::qvMachDef> definition(new post::qv5axMachDef(
        1, qvUnitsFactory::METRIC, Point(0, 0, 1), Point(0, 0, 1), Point(1, 0, 0), Point(), Point(),
        -360.0, -100.0, 360.0, 100.0, Point(-1000, -1000, -1000), Point(1000, 1000, 1000),
        Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true));
    run.creator = CreatorPointer(new qvPosted5axTPCreator(definition, post::qv5axControlDef(),
                                                          post::qvLTXParam(qvUnitsFactory::METRIC),
                                                          Point(), 100.0, post::qvMachDynamics()));
    // The creator is held by its general pointer type, so the cast is needed to hand it the 5-axis
    // list.
    qvPostedTPCreatorCaster::SafeCast5ax(run.creator)->SetPostedList(list);
    return run;
}

cadcam::qvEndMill Tool()
{
    return cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, qvUnitsFactory::METRIC), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, qvUnitsFactory::METRIC),
        qvUnitsFactory::METRIC);
}

// Writes the job record into memory and reads it back.
void BM_JobFileStream(benchmark::State& state)
{
    const Run run = MakeRun(state.range(0));
    // Read after MakeRun and before the peak is reset: taken any earlier, the run's own memory
    // would count as growth.
    const int64_t before = qvbench::StatusKilobytes("VmRSS");
    qvbench::ResetPeakResident();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A new output on every pass, so each record starts empty and the size noted below is that
        // of one record.
        qvtest::MemoryOutput out;
        qvLTXOutput(out, run.creator, *run.path, Tool());
        bytes = out.Bytes().size();
        qvtest::MemoryInput in(out.Bytes());
        const qvLTXInput input(in);
        benchmark::DoNotOptimize(input.GetPostedTPCreator().GetPointer());
    }
    // One item is one move written and read back, which makes the rates of the two run lengths
    // comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["record_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["run_peak_mb"] =
        static_cast<double>(qvbench::StatusKilobytes("VmHWM") - before) / 1024.0;
}
BENCHMARK(BM_JobFileStream)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The packed job file written by name and read back.
void BM_JobFilePacked(benchmark::State& state)
{
    const Run run = MakeRun(state.range(0));
    const qvtest::TempFolder folder;
    const std::string file = folder.File("run.ltx");
    const int64_t before = qvbench::StatusKilobytes("VmRSS");
    qvbench::ResetPeakResident();
    for (auto _ : state)
    {
        qvLTXOutput(file, run.creator, *run.path, Tool());
        // Reading starts once the writing call has returned, and the input is gone at the end of
        // the pass, before the next one writes to the same name.
        const qvLTXInput input(file);
        benchmark::DoNotOptimize(input.GetPostedTPCreator().GetPointer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    uint64_t size = qvtest::ReadFileBytes(file).size();
    state.counters["file_mb"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["run_peak_mb"] =
        static_cast<double>(qvbench::StatusKilobytes("VmHWM") - before) / 1024.0;
}
BENCHMARK(BM_JobFilePacked)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_job_file
