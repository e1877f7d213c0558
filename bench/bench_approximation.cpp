/*
 * Times how revolved tools are turned into approximations of their profiles. Each benchmark hands
 * a creator to a tool through AcceptVisitor and then takes the result from that creator, so the
 * visit has to come before GetApproximation. Two of them time the visit itself, over default-built
 * tools and over one generic tool; the third builds its approximation beforehand and times only
 * the polygonising.
 */
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolProfileContourExtractor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_approximation
{

namespace
{

std::vector<std::shared_ptr<cadcam::qvTool>> DefaultTools()
{
    return {std::make_shared<cadcam::qvEndMill>(),      std::make_shared<cadcam::qvBullMill>(),
            std::make_shared<cadcam::qvSpherMill>(),    std::make_shared<cadcam::qvLolMill>(),
            std::make_shared<cadcam::qvDrill>(),        std::make_shared<cadcam::qvBarrelMill>(),
            std::make_shared<cadcam::qvConvexTipMill>()};
}

// Approximation of typical tools at a positive profile tolerance.
void BM_CreateApproximations(benchmark::State& state)
{
    const auto tools = DefaultTools();
    for (auto _ : state)
    {
        for (const auto& tool : tools)
        {
            // A new creator for each tool keeps the result of one visit apart from the next. Its
            // construction is part of the measured time.
            cadcam::qvRevolvedToolApproximationCreator<double> creator(0.01, 0.01);
            tool->AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(creator));
            benchmark::DoNotOptimize(creator.GetApproximation().GetPointer());
        }
    }
    // One item is one tool, so a single pass over the list counts as seven.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tools.size()));
}
BENCHMARK(BM_CreateApproximations);

// What the tool meshes ask for: the whole profile polygonised at a chord
// tolerance (the argument, in thousandths).
void BM_PolygonizedProfile(benchmark::State& state)
{
    // Arg(10) gives a chord of 0.01 and Arg(1) gives 0.001.
    const double chord = static_cast<double>(state.range(0)) / 1000.0;
    cadcam::qvRevolvedToolApproximationCreator<double> creator(chord, 0.0);
    // The mill is a temporary that is gone after this statement, while the approximation is used
    // in the loop below, so the approximation must not refer back to the tool.
    cadcam::qvBarrelMill().AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(creator));
    const auto approximation = creator.GetApproximation();
    const cadcam::qvProfilePartFlags parts(true, true, true, true);
    size_t points = 0;
    for (auto _ : state)
    {
        const cadcam::qv2dPolyLine<double> polyline =
            approximation->GetPolygonizedProfile(parts, chord);
        // Overwritten in every iteration, so the counter reports the size of one polyline and not
        // a sum.
        points = polyline.GetPointCount();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PolygonizedProfile)->Arg(10)->Arg(1);

// The generic tool offsets every part profile through the polygon offsetter.
void BM_GenericApproximation(benchmark::State& state)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    // The point counts passed below, 3 or 2, are written by hand and must be changed together with
    // these arrays.
    const cadcam::qvTPoint2d<double> cutting[] = {{0, 0}, {5, 0}, {5, 20}};
    const cadcam::qvTPoint2d<double> nonCutting[] = {{0, 0}, {4, 0}, {4, 15}};
    const cadcam::qvTPoint2d<double> arbor[] = {{3, 0}, {4, 10}};
    const cadcam::qvTPoint2d<double> holder[] = {{6, 0}, {23, 0}, {25, 30}};
    const cadcam::qvGenericRevolvedTool tool(
        cadcam::qvHolderDefinition<double>(holder, 3, metric),
        cadcam::qvArborDefinition<double>(arbor, 2, metric),
        cadcam::qvNonCuttingPartDefinition<double>(
            cadcam::CreateProfileSolid<double>(nonCutting, 3, metric)),
        cadcam::qvCuttingPartDefinition<double>(
            cadcam::CreateProfileSolid<double>(cutting, 3, metric)),
        metric);
    for (auto _ : state)
    {
        cadcam::qvRevolvedToolApproximationCreator<double> creator(0.01, 0.05);
        tool.AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(creator));
        benchmark::DoNotOptimize(creator.GetApproximation().GetPointer());
    }
}
BENCHMARK(BM_GenericApproximation);

} // namespace

} // namespace bench_approximation
