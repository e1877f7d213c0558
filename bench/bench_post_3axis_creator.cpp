#include "bench/qvBenchFigures.h"
#include "post/kernel/qvPosted3axTPCreator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace bench_post_3axis_creator
{

namespace
{

using P = cadcam::qvTPoint3d<double>;
using measures::qvUnitsFactory;

using qvbench::ReportPostingRun;
using qvbench::ResetPeakResident;
using qvbench::StatusKilobytes;

// A zig-zag of moves one unit apart (below the linear step: no insertions),
// along the spindle, in one contour. Built once per size.
const cadcam::qvToolPath& ZigZag(int64_t count)
{
    return qvbench::OneContourPath(
        count,
        [](const cadcam::qvTPSectionFitPointer& fit, int64_t count)
        {
            for (int64_t i = 0; i < count; ++i)
            {
                const double row = static_cast<double>(i / 200);
                const double column = static_cast<double>(i % 200);
                const double x = static_cast<int64_t>(row) % 2 == 0 ? column : 199.0 - column;
                fit->push_back(misc::qvAutoPointer<cadcam::qvCNCMove>(
                    new cadcam::qv3axMove(P(x - 100.0, row - 2500.0, std::sin(0.01 * i)),
                                          P(0, 0, 1), 500.0, false, 0, 0.0)));
            }
        });
}

// Posts the zig-zag on a fresh creator; range 1 set: through an align
// matrix (a turn about the spindle), which copies every move.
void BM_Post3axis(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const bool align = state.range(1) != 0;
    const cadcam::qvToolPath& path = ZigZag(count);
    const post::qv3axMachDef machine(qvUnitsFactory::METRIC, P(0, 0, 1), P(-1e4, -1e4, -1e4),
                                     P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                                     post::qvMachDef::MatrixPointer(),
                                     post::qvMachDef::MatrixPointer(), true);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    qvPostedTPCreator::MatrixPointer matrix;
    if (align)
    {
        matrix = qvPostedTPCreator::MatrixPointer(new qvPostedTPCreator::Matrix());
        matrix->SetIdentity();
        const double c = std::cos(0.5), s = std::sin(0.5);
        (*matrix)(0, 0) = c, (*matrix)(0, 1) = -s, (*matrix)(1, 0) = s, (*matrix)(1, 1) = c;
        (*matrix)(0, 3) = 10.0;
    }
    const int64_t residentBefore = StatusKilobytes("VmRSS");
    ResetPeakResident();
    uint32_t posted = 0;
    for (auto _ : state)
    {
        qvPosted3axTPCreator creator(machine, post::qv5axControlDef(), parameters, P(1, 2, 3),
                                     100.0, post::qvMachDynamics());
        creator.SetAlignMatrix(matrix);
        posted = creator.Post(path, true)->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    ReportPostingRun(state, posted, count, residentBefore);
}
// Timed after a warm-up: the 1e5 and 1e6 runs are both
// measured on memory the process has touched before, so their ratio shows the
// cost per move and not the system's first touch of fresh pages (which at 1e6
// costs as much again on a virtual machine). Each run resets the peak before
// it starts, so the peak figures are the run's own.
BENCHMARK(BM_Post3axis)
    ->ArgNames({"moves", "align"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Post3axis)
    ->ArgNames({"moves", "align"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->MinWarmUpTime(3.0)
    ->MinTime(4.0)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_post_3axis_creator
