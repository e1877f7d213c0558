#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_post
{

namespace
{

constexpr int kAngles = 4096;

// Every posted move of a list has its angles fitted into the axis limits.
void BM_FitAngleToLimits(benchmark::State& state)
{
    std::vector<double> angles(kAngles);
    for (int i = 0; i < kAngles; ++i)
        angles[i] = -1000.0 + 2000.0 * i / kAngles;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double angle : angles)
            sum += post::FitAngleToLimits(angle, -120.0, 120.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
}
BENCHMARK(BM_FitAngleToLimits);

// A limit error with an earlier error in its history, as the post kernel
// builds it, and the text it shows.
void BM_PostExceptionText(benchmark::State& state)
{
    const post::qvPostException cause(5021);
    post::qvPostLimitType limits;
    limits[post::qvPostLimitType::Z_MAX] = {512.0, true};
    for (auto _ : state)
    {
        const post::qvPostException e(5008, &cause, limits);
        std::string text = e.GetCompleteErrorMessage();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PostExceptionText);

} // namespace

} // namespace bench_post
