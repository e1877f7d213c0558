#include "bench/qvBenchFigures.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

// What the third axis costs: one path posted by the 5-axis creator on the
// derived definition and by the 6-axis creator with a third head and a third
// table axis.
namespace bench_post_6axis_creator
{

namespace
{

using P = cadcam::qvTPoint3d<double>;
using measures::qvUnitsFactory;
using MatrixPointer = post::qvMachDef::MatrixPointer;

using qvbench::ReportPostingRun;
using qvbench::ResetPeakResident;
using qvbench::StatusKilobytes;

const double kDegree = 3.14159265358979323846 / 180.0;

// A spiral of moves 0.5 mm apart whose tool orientation changes every move,
// tilted 37 to 43 degrees: reachable with the third head axis at 30.
const cadcam::qvToolPath& Spiral(int64_t count)
{
    return qvbench::OneContourPath(
        count,
        [](const cadcam::qvTPSectionFitPointer& fit, int64_t count)
        {
            for (int64_t i = 0; i < count; ++i)
            {
                const double s = 0.01 * static_cast<double>(i);
                const double tilt = (40.0 + 3.0 * std::sin(3.0 * s)) * kDegree;
                const double turn = 0.2 * s;
                const P orientation(std::sin(tilt) * std::cos(turn),
                                    std::sin(tilt) * std::sin(turn), std::cos(tilt));
                fit->push_back(misc::qvAutoPointer<cadcam::qvCNCMove>(new cadcam::qv5axMove(
                    P(50.0 * std::cos(s), 50.0 * std::sin(s), 1e-4 * i), orientation, P(),
                    P(0, 0, 1), 0, false, 800.0, false, 0, 0.0)));
            }
        });
}

// C table, B head and a third axis A about X, 30 degrees, on the head or
// under the part; the box holds the job.
post::qv6axMachDef Machine(int32_t thirdSide, double third)
{
    return post::qv6axMachDef(1, 0, thirdSide, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1),
                              P(0, 1, 0), P(1, 0, 0), P(0, 0, -300), P(0, 0, -150), P(0, 0, -200),
                              -1e4, -120, 1e4, 120, third, P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4),
                              P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(), MatrixPointer(),
                              true);
}

// Range 1: 0 the 5-axis creator on the derived definition (third angle 0),
// 1 the 6-axis creator with the third head axis at 30, 2 with the third
// table axis at 30, 3 the 6-axis creator at third angle 0 (the wrapping
// alone against 0).
void BM_Post6axis(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const int64_t kind = state.range(1);
    const cadcam::qvToolPath& path = Spiral(count);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::ALL_LIMITS);
    const post::qv6axMachDef six = Machine(kind == 2 ? 1 : 0, kind == 0 || kind == 3 ? 0.0 : 30.0);
    const int64_t residentBefore = StatusKilobytes("VmRSS");
    ResetPeakResident();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        if (kind == 0)
        {
            qvPosted5axTPCreator creator(qvPosted6axTPCreator::Get5axMachDef(six),
                                         post::qv5axControlDef(), parameters, P(1, 2, 3), 100.0,
                                         post::qvMachDynamics());
            posted = creator.Post(path, true)->GetCount();
        }
        else
        {
            qvPosted6axTPCreator creator(six, post::qv5axControlDef(), parameters, P(1, 2, 3),
                                         100.0, post::qvMachDynamics());
            posted = creator.Post(path, true)->GetCount();
        }
        benchmark::DoNotOptimize(posted);
    }
    // Refinement may add moves; the figure wants at least one per move.
    ReportPostingRun(state, posted >= count ? static_cast<uint32_t>(count) : posted, count,
                     residentBefore);
    state.counters["posted"] = static_cast<double>(posted);
}
BENCHMARK(BM_Post6axis)
    ->ArgNames({"moves", "kind"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_post_6axis_creator
