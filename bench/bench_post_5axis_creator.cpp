#include "bench/qvBenchFigures.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSectionFit.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/library/qvPostException.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace bench_post_5axis_creator
{

namespace
{

using P = cadcam::qvTPoint3d<double>;
using measures::qvUnitsFactory;

using qvbench::ReportPostingRun;
using qvbench::ResetPeakResident;
using qvbench::StatusKilobytes;

const double kDegree = 3.14159265358979323846 / 180.0;

// A head-head machine (C, then A on it) whose travel holds every job here.
post::qv5axMachDef HeadHead(double cMin = -1e7, double cMax = 1e7)
{
    return post::qv5axMachDef(
        1, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(3, -5, 150), P(0, 3, -300),
        cMin, -110, cMax, 110, P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0),
        P(0, 0, 1), post::qvMachDef::MatrixPointer(), post::qvMachDef::MatrixPointer(), true);
}

cadcam::qvMovePointer Move(const P& position, double tilt, double turn, bool rapid = false)
{
    const P orientation(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn),
                        std::cos(tilt));
    return cadcam::qvMovePointer(
        new cadcam::qv5axMove(position, orientation, P(), P(), 0, false, 1000.0, rapid, 0, 0.0));
}

misc::qvAutoPointer<cadcam::qvToolPath>
ToolPath(const std::vector<std::pair<cadcam::qvMovePointer, int32_t>>& moves)
{
    misc::qvAutoPointer<cadcam::qvToolPath> path(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
    int32_t current = -2;
    cadcam::qvTPSectionFitPointer fit;
    for (const auto& m : moves)
    {
        if (m.second != current)
        {
            cadcam::qvTPSectionPointer section(
                m.second < 0 ? static_cast<cadcam::qvTPSection*>(
                                   new cadcam::qvTPContour(cadcam::qvTPAttributes()))
                             : new cadcam::qvTPLink(m.second));
            fit = cadcam::qvTPSectionFitPointer(new cadcam::qvTPPolyLineFit());
            section->GetContainers().push_back(fit);
            slice->GetContainers().push_back(section);
            current = m.second;
        }
        static_cast<cadcam::qvTPPolyLineFit&>(*fit).push_back(m.first);
    }
    cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
    pass->GetContainers().push_back(slice);
    path->GetContainers().push_back(pass);
    return path;
}

// A spiral of moves 0.5 apart whose orientation turns about half a degree
// every move (below both steps: nothing is put in between), in one contour.
// Built once per size.
const cadcam::qvToolPath& Spiral(int64_t count)
{
    static std::map<int64_t, misc::qvAutoPointer<cadcam::qvToolPath>> paths;
    misc::qvAutoPointer<cadcam::qvToolPath>& path = paths[count];
    if (path.IsNull())
    {
        std::vector<std::pair<cadcam::qvMovePointer, int32_t>> moves;
        moves.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
        {
            const double s = 0.01 * static_cast<double>(i);
            moves.emplace_back(
                Move(P(50.0 * std::cos(s), 50.0 * std::sin(s), 1e-4 * static_cast<double>(i)),
                     (30.0 + 10.0 * std::sin(3.0 * s)) * kDegree, s),
                -1);
        }
        path = ToolPath(moves);
    }
    return *path;
}

post::qvLTXParam AllLimits()
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::ALL_LIMITS);
    return parameters;
}

// Posts the spiral on a fresh creator: default parameters, limit mode 3,
// compact moves.
void BM_Post5axis(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const cadcam::qvToolPath& path = Spiral(count);
    const post::qv5axMachDef machine = HeadHead();
    const post::qvLTXParam parameters = AllLimits();
    const int64_t residentBefore = StatusKilobytes("VmRSS");
    ResetPeakResident();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        qvPosted5axTPCreator creator(machine, post::qv5axControlDef(), parameters, P(1, 2, 3),
                                     100.0, post::qvMachDynamics());
        posted = creator.Post(path, true)->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    ReportPostingRun(state, posted, count, residentBefore);
    state.SetComplexityN(count);
}
BENCHMARK(BM_Post5axis)
    ->ArgName("moves")
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The spiral with full records (block ids and extras on every move).
void BM_Post5axisFull(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const cadcam::qvToolPath& path = Spiral(count);
    const post::qv5axMachDef machine = HeadHead();
    const post::qvLTXParam parameters = AllLimits();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        qvPosted5axTPCreator creator(machine, post::qv5axControlDef(), parameters, P(1, 2, 3),
                                     100.0, post::qvMachDynamics());
        posted = creator.Post(path, false)->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["posted"] = posted;
}
BENCHMARK(BM_Post5axisFull)->ArgName("moves")->Arg(100000)->Unit(benchmark::kMillisecond);

// Worst case: table placement with a translational check and the last move
// outside the box: three restarts from the start, then post error 5008.
void BM_Post5axisRestarts(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<std::pair<cadcam::qvMovePointer, int32_t>> moves;
    for (int64_t i = 0; i < count; ++i)
    {
        const double s = 0.01 * static_cast<double>(i);
        moves.emplace_back(Move(P(50.0 * std::cos(s), 50.0 * std::sin(s), 0.0),
                                (30.0 + 10.0 * std::sin(3.0 * s)) * kDegree, s),
                           -1);
    }
    moves.back().first->SetPosition(P(2e4, 0, 0));
    const misc::qvAutoPointer<cadcam::qvToolPath> path = ToolPath(moves);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    parameters.SetInterpolationType(4);
    const post::qv5axMachDef machine = HeadHead();
    for (auto _ : state)
    {
        qvPosted5axTPCreator creator(machine, post::qv5axControlDef(), parameters, P(), 100.0,
                                     post::qvMachDynamics());
        try
        {
            creator.Post(*path, true);
            state.SkipWithError("no limit error");
        }
        catch (const post::qvPostException&)
        {
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Post5axisRestarts)->ArgName("moves")->Arg(100000)->Unit(benchmark::kMillisecond);

// Worst case: a link at the start and a contour whose branch leaves the C
// travel at its last move: the loop goes back to the link and posts
// everything again on the other branch.
void BM_Post5axisBacktracking(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<std::pair<cadcam::qvMovePointer, int32_t>> moves;
    const double tilt = 30.0 * kDegree;
    // Tool orientations of the head-head machine at C = turn + 90, A = 30:
    // the first move takes the solution at C + 180 and A -30, whose branch
    // leaves the C travel (-200 .. 120) at nine tenths of the path; then
    // the loop goes back to the link and posts all again at C and A 30.
    moves.emplace_back(Move(P(0, 0, 10), tilt, -246.0 * kDegree, true), 2);
    for (int64_t i = 0; i < count; ++i)
    {
        const double turn = -240.0 + 100.0 * static_cast<double>(i) / static_cast<double>(count);
        moves.emplace_back(Move(P(0.001 * static_cast<double>(i), 0, 0), tilt, turn * kDegree), -1);
    }
    const misc::qvAutoPointer<cadcam::qvToolPath> path = ToolPath(moves);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::ROTARY_LIMITS);
    const post::qv5axMachDef machine = HeadHead(-200, 120);
    uint32_t posted = 0;
    double firstA = 0.0;
    for (auto _ : state)
    {
        qvPosted5axTPCreator creator(machine, post::qv5axControlDef(), parameters, P(), 100.0,
                                     post::qvMachDynamics());
        const qvPosted5axTPCreator::PostedListPointer list = creator.Post(*path, true);
        posted = list->GetCount();
        firstA = list->begin()->GetAngle(1);
        benchmark::DoNotOptimize(posted);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["posted"] = posted;
    // The branch the run ended on: the mirror's A after going back.
    state.counters["first_a"] = firstA;
}
BENCHMARK(BM_Post5axisBacktracking)->ArgName("moves")->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_post_5axis_creator
