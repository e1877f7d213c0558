/*
 * Times two geometry steps: meshing default-constructed cutting tools, and simplifying a dense
 * profile polyline. The mesh benchmarks are registered at run time from a table of tool factories,
 * each at two chord values, while the profile benchmark uses the usual macro. Both report the size
 * of their result, triangles or points, next to the time, so a change in speed can be told apart
 * from a change in output.
 */
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSimplifyProfilePolyline.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolMeshCreator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bench_tool_meshes
{

namespace
{

// Storing a factory rather than a tool delays construction until the benchmark runs, so
// registration builds no tools.
typedef std::function<misc::qvAutoPointer<cadcam::qvTool>()> ToolFactory;

template <class Tool> ToolFactory Default()
{
    return [] { return misc::qvAutoPointer<cadcam::qvTool>(new Tool()); };
}

// Time and triangle count of the full mesh (all parts) of a default tool.
void BM_ToolMesh(benchmark::State& state, ToolFactory make, float chord)
{
    const misc::qvAutoPointer<cadcam::qvTool> tool = make();
    // Default tools whose tips outgrow them are refused, not meshed.
    try
    {
        // An untimed trial with the same settings as the loop. A tool that throws qvException here
        // is reported as skipped with the exception's message, and the remaining benchmarks go on.
        cadcam::qvToolMeshCreator<float> creator(chord, 0.0f, 15);
        tool->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(creator));
    }
    catch (const misc::qvException& e)
    {
        state.SkipWithError(e.GetErrorMessage().c_str());
        return;
    }
    size_t triangles = 0;
    for (auto _ : state)
    {
        // A fresh creator per iteration, so no state carries over from the previous mesh.
        // Construction, the visit and GetMesh are all timed; the tool itself is reused.
        cadcam::qvToolMeshCreator<float> creator(chord, 0.0f, 15);
        tool->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(creator));
        const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = creator.GetMesh(false);
        triangles = mesh->GetNumberOfTriangles();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

int RegisterToolMeshBenchmarks()
{
    const std::vector<std::pair<const char*, ToolFactory>> tools = {
        {"EndMill", Default<cadcam::qvEndMill>()},
        {"SpherMill", Default<cadcam::qvSpherMill>()},
        {"BullMill", Default<cadcam::qvBullMill>()},
        {"RadMill", Default<cadcam::qvRadMill>()},
        {"SlotMill", Default<cadcam::qvSlotMill>()},
        {"ConvexTipMill", Default<cadcam::qvConvexTipMill>()},
        {"FaceMill", Default<cadcam::qvFaceMill>()},
        {"LolMill", Default<cadcam::qvLolMill>()},
        {"Drill", Default<cadcam::qvDrill>()},
        {"SpotDrill", Default<cadcam::qvSpotDrill>()},
        {"CtrDrill", Default<cadcam::qvCtrDrill>()},
        {"CSink", Default<cadcam::qvCSink>()},
        {"TapLH", Default<cadcam::qvTapLH>()},
        {"TapRH", Default<cadcam::qvTapRH>()},
        {"Reamer", Default<cadcam::qvReamer>()},
        {"CntrBore", Default<cadcam::qvCntrBore>()},
        {"BoreBar", Default<cadcam::qvBoreBar>()},
        {"BarrelMill", Default<cadcam::qvBarrelMill>()},
        {"TaperMill", Default<cadcam::qvTaperMill>()},
        {"DoveMill", Default<cadcam::qvDoveMill>()},
        {"ChamferMill", Default<cadcam::qvChamferMill>()}};
    // 21 tools at two chords give 42 benchmarks. The chord is printed with six decimals, as in
    // BM_ToolMesh/EndMill/chord:0.010000, which matters when filtering by name.
    for (const auto& tool : tools)
        for (float chord : {0.01f, 0.001f})
            benchmark::RegisterBenchmark(
                ("BM_ToolMesh/" + std::string(tool.first) + "/chord:" + std::to_string(chord))
                    .c_str(),
                BM_ToolMesh, tool.second, chord)
                ->Unit(benchmark::kMillisecond);
    return 0;
}

// Initialising this constant is what triggers the registration, during static initialisation and
// so before the benchmarks are run. The stored 0 carries no information.
const int kRegistered = RegisterToolMeshBenchmarks();

// A densely sampled wavy half circle at the tolerance the collision kit uses.
void BM_SimplifyProfile(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    cadcam::qv2dPolyLine<double> input;
    for (int i = 0; i < n; ++i)
    {
        // Dividing by n - 1 puts samples on both ends, 0 and pi, so n must be at least 2. The
        // radius is 10, and the added ripple of height 0.001 makes 25 full waves along the half
        // circle.
        const double a = M_PI * i / (n - 1);
        input.AppendPoint(
            misc::qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(
                10 * std::cos(a), 10 * std::sin(a) + 0.001 * std::sin(50 * a))));
    }
    size_t points = 0;
    for (auto _ : state)
    {
        // Simplification changes the polyline in place, so each iteration needs an untouched copy;
        // a second pass over the same one would start from already reduced points. The copying is
        // kept out of the timing.
        state.PauseTiming();
        cadcam::qv2dPolyLine<double> profile;
        profile.CopyPoints(input);
        state.ResumeTiming();
        // The tolerance is about 4.8e-7, far below the ripple height of 0.001, so the ripple has
        // to survive and cannot be flattened to a plain arc.
        cadcam::SimplifyProfilePolyline(profile, 1.0 / 2100000);
        points = profile.GetPointCount();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_SimplifyProfile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_tool_meshes
