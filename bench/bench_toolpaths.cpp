#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSectionFit.h"
#include "foundation/tools/qvTPSlice.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench_toolpaths
{

namespace
{

constexpr int64_t kMovesPerFit = 100;
constexpr int64_t kFitsPerSection = 10;
constexpr int64_t kSectionsPerSlice = 10;

cadcam::qvMovePointer NewMove(int64_t i)
{
    cadcam::qvMovePointer move(new cadcam::qv3axMove());
    move->SetPosition(cadcam::qvTPoint3d<double>(static_cast<double>(i), 0.0, 0.0));
    move->SetOrientation(cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0));
    return move;
}

// A pass of the given number of moves in fits of 100, sections of 10 fits and
// slices of 10 sections, as a read tool path holds them.
void FillPass(cadcam::qvTPPass& pass, int64_t moves)
{
    int64_t made = 0;
    while (made < moves)
    {
        cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
        for (int64_t s = 0; s < kSectionsPerSlice && made < moves; ++s)
        {
            cadcam::qvTPSectionPointer section(new cadcam::qvTPContour(cadcam::qvTPAttributes()));
            for (int64_t f = 0; f < kFitsPerSection && made < moves; ++f)
            {
                cadcam::qvTPSectionFitPointer fit(new cadcam::qvTPPolyLineFit());
                for (int64_t m = 0; m < kMovesPerFit && made < moves; ++m)
                    fit->PushBack(NewMove(made++));
                section->GetContainers().push_back(fit);
            }
            slice->GetContainers().push_back(section);
        }
        pass.GetContainers().push_back(slice);
    }
}

// A full walk of the pass with the flattening position; it must stay linear
// in the number of moves.
void BM_PassWalk(benchmark::State& state)
{
    cadcam::qvTPPass pass;
    FillPass(pass, state.range(0));
    for (auto _ : state)
    {
        double sum = 0.0;
        const cadcam::qvTPPass::const_iterator end = pass.End();
        for (cadcam::qvTPPass::const_iterator it = pass.Begin(); it != end; ++it)
            sum += (*it)->GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PassWalk)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Appending every move through the pass, which builds the chain down to one
// polyline fit and then appends to it.
void BM_PassPushBack(benchmark::State& state)
{
    for (auto _ : state)
    {
        cadcam::qvTPPass pass;
        for (int64_t i = 0; i < state.range(0); ++i)
            pass.PushBack(NewMove(i));
        benchmark::DoNotOptimize(pass.GetContainers().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PassPushBack)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

} // namespace bench_toolpaths
