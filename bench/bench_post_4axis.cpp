// Posting of whole 4-axis tool paths by the 4-axis creator.
#include "bench/qvBenchFigures.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPosted4axTPCreator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace bench_post_4axis
{

namespace
{

using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using MatrixPointer = post::qvMachDef::MatrixPointer;

const double kDegree = 3.14159265358979323846 / 180.0;

using qvbench::ReportPostingRun;
using qvbench::ResetPeakResident;
using qvbench::StatusKilobytes;

void AddMove(cadcam::qvToolPath& path, const P& position, const P& orientation)
{
    cadcam::qv3axMove* move = new cadcam::qv3axMove();
    move->SetPosition(position);
    move->SetOrientation(orientation);
    move->SetValue2(1000.0);
    path.PushBack(misc::qvAutoPointer<cadcam::qvCNCMove>(move));
}

// A wavy line along x, back and forth, whose tool swings about x by up to
// 60 degrees; steps of 0.5 mm and at most about 1.5 degrees, so no
// intermediate moves.
const cadcam::qvToolPath& SwingingPath(int64_t count)
{
    static std::map<int64_t, misc::qvAutoPointer<cadcam::qvToolPath>> paths;
    misc::qvAutoPointer<cadcam::qvToolPath>& path = paths[count];
    if (!path.IsNull())
        return *path;
    path = misc::qvAutoPointer<cadcam::qvToolPath>(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t k = i % 4000;
        const double s = 0.5 * static_cast<double>(k < 2000 ? k : 4000 - k);
        const double angle = 60.0 * std::sin(s / 20.0) * kDegree;
        AddMove(*path, P(s, 20.0 * std::sin(s / 50.0), 1e-4 * static_cast<double>(i)),
                P(0.0, std::sin(angle), std::cos(angle)));
    }
    return *path;
}

post::qv4axMachDef TableAboutX()
{
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, P(0, 0, 1),
                              P(1, 0, 0), P(10, -20, 30), -360.0, 360.0, P(-1e4, -1e4, -1e4),
                              P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(),
                              MatrixPointer(), true);
}

MatrixPointer AlignMatrix()
{
    MatrixPointer m(new cadcam::qvMatrix<double, 4, 4>());
    m->SetIdentity();
    const double c = std::cos(20.0 * kDegree), s = std::sin(20.0 * kDegree);
    (*m)(1, 1) = c;
    (*m)(1, 2) = -s;
    (*m)(2, 1) = s;
    (*m)(2, 2) = c;
    (*m)(0, 3) = 5.0;
    (*m)(1, 3) = -3.0;
    (*m)(2, 3) = 2.0;
    return m;
}

// A whole run of the creator, which owns its posted list: a fresh creator
// each time, so every iteration posts into an empty list.
void BM_Post4axToolPath(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const bool align = state.range(1) != 0;
    const cadcam::qvToolPath& path = SwingingPath(count);
    const post::qv4axMachDef definition = TableAboutX();
    const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    const int64_t residentBefore = StatusKilobytes("VmRSS");
    ResetPeakResident();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        qvPosted4axTPCreator creator(definition, post::qv5axControlDef(), parameters, P(), 100.0,
                                     post::qvMachDynamics());
        if (align)
            creator.SetAlignMatrix(AlignMatrix());
        creator.PostRun(path, false, true);
        posted = creator.GetPostedList()->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    ReportPostingRun(state, posted, count, residentBefore);
}
// Warmed up as the 3-axis runs, so both sizes are measured on memory the
// process has touched before.
BENCHMARK(BM_Post4axToolPath)
    ->ArgNames({"moves", "align"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->MinWarmUpTime(3.0)
    ->MinTime(4.0)
    ->Unit(benchmark::kMillisecond);

// The worst table rotation: every move near the table axis but the last,
// which fits only on the last half axis, so the whole path is posted four
// times. With range(1) = 0 the limits are open and one posting is enough.
void BM_Post4axTableRotation(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const bool limited = state.range(1) != 0;
    misc::qvAutoPointer<cadcam::qvToolPath> path(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    for (int64_t i = 0; i + 1 < count; ++i)
    {
        const double a = 0.001 * static_cast<double>(i);
        AddMove(*path, P(0.5 * std::cos(a), 0.5 * std::sin(a), -1e-4 * static_cast<double>(i)),
                P(0, 0, 1));
    }
    AddMove(*path, P(50.0, 0.0, -20.0), P(0, 0, 1));
    const double reach = limited ? 1.0 : 1e4;
    const post::qv4axMachDef definition(
        post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1), P(), -1e5,
        1e5, P(-reach, -100, -100), P(reach, reach, 100), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
        MatrixPointer(), MatrixPointer(), true);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(4);
    parameters.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    parameters.SetUseLinearStep(false);
    parameters.SetAngleStep(0.0);
    uint32_t posted = 0;
    for (auto _ : state)
    {
        qvPosted4axTPCreator creator(definition, post::qv5axControlDef(), parameters, P(), 0.0,
                                     post::qvMachDynamics());
        creator.PostRun(*path, false, true);
        posted = creator.GetPostedList()->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["posted"] = static_cast<double>(posted);
}
BENCHMARK(BM_Post4axTableRotation)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_post_4axis
