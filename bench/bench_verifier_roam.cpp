// ROAM tessellation of a 1000 x 1000 height field: full against partial
// updates, and the nodes and triangles a threshold costs.

#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMPatchSmooth.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bench_verifier_roam
{

using namespace Verifier;
using namespace Verifier::Roam;

namespace
{

// The grid is square with nails one unit apart, so the box set in Field ends at 999, the position
// of the last nail.
constexpr int kNails = 1000;

// A figure of /proc/self/status in KB; 0 when unknown.
long StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        std::istringstream fields(line);
        std::string name;
        long value = 0;
        // A line of interest looks like "VmHWM:   5120 kB": the first word keeps its colon, hence
        // key + ":", and the unit is left unread. Lines whose second word is no number fail the
        // extraction and are passed over.
        if (fields >> name >> value && name == key + ":")
            return value;
    }
    return 0;
}

// Rolling hills with a few pockets, so that the error varies over the field.
struct Field
{
    Field() : schemes(new qvvEngineColorSchemes)
    {
        qvvGeometry geometry;
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(kNails - 1.0f, kNails - 1.0f, 20));
        workpiece.SetPrecision(1.0f);
        workpiece.SetGeometry(geometry);
        workpiece.SetColorSchemes(schemes);
        qvvHeightFieldGrid& grid = workpiece.GetGrid();
        // The heights stay between 7 and 13, well inside the box's 0 to 20. One wave spans about
        // 314 columns and 419 rows, so the field holds several hills in each direction.
        for (int j = 0; j < kNails; ++j)
            for (int i = 0; i < kNails; ++i)
                grid.GetElement(i, j) = qvvSurfaceElement(
                    10.0f + 3.0f * std::sin(i * 0.02f) * std::cos(j * 0.015f), 0, 0, 1, 0);
    }

    // A round pocket of radius r at (cx, cy), as a cut would leave it.
    void Pocket(int cx, int cy, int r, float depth)
    {
        // The indices are not clipped, so the caller has to keep the centre at least r nails from
        // each border. The depth is subtracted from the present height, so pockets that overlap
        // add up.
        for (int j = cy - r; j <= cy + r; ++j)
            for (int i = cx - r; i <= cx + r; ++i)
                if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= r * r)
                    workpiece.GetGrid().GetElement(i, j).m_height -= depth;
    }

    qvvFieldWorkpiece workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
};

Field& SharedField()
{
    // Built on first use and then shared by the benchmarks of this file. What BM_RoamPartialUpdate
    // cuts stays in the field, so a benchmark run after it tessellates a slightly rougher surface
    // than one run alone.
    static Field field;
    return field;
}

uint64_t Triangles(const qvvROAMLandscape& landscape)
{
    // Patches of another type give a null pointer in the cast and add nothing. Three indices make
    // one triangle.
    uint64_t triangles = 0;
    for (size_t k = 0; k < landscape.GetPatchCount(); ++k)
        if (const auto* patch = dynamic_cast<const qvvROAMPatchSmooth*>(&landscape.GetPatch(k)))
            triangles += static_cast<uint64_t>(patch->GetIndexCount() / 3);
    return triangles;
}

void ReportTerrain(benchmark::State& state, const qvvROAMTerrain& terrain)
{
    // Both landscapes are summed. The arena size is taken from the top pool alone, so arena_bytes
    // relies on the bottom pool using the same size. VmHWM is the peak of the whole process and
    // includes whatever ran earlier.
    const qvvROAMTreeNodePool& top = terrain.GetTopLandscape().GetPool();
    const qvvROAMTreeNodePool& bottom = terrain.GetBottomLandscape().GetPool();
    state.counters["nodes"] = static_cast<double>(top.GetUsedNodes() + bottom.GetUsedNodes());
    state.counters["triangles"] = static_cast<double>(Triangles(terrain.GetTopLandscape()) +
                                                      Triangles(terrain.GetBottomLandscape()));
    state.counters["arena_bytes"] = static_cast<double>(
        (top.GetArenaCount() + bottom.GetArenaCount()) * static_cast<size_t>(top.GetArenaSize()));
    state.counters["max_rss_kb"] = static_cast<double>(StatusKilobytes("VmHWM"));
}

void BM_RoamFullUpdate(benchmark::State& state)
{
    Field& field = SharedField();
    qvvROAMTerrain terrain(field.workpiece);
    for (auto _ : state)
    {
        // A new threshold value forces the full rebuild.
        terrain.GetTopLandscape().SetThreshold(0.0f);
        terrain.FullUpdate();
    }
    ReportTerrain(state, terrain);
}
BENCHMARK(BM_RoamFullUpdate)->Unit(benchmark::kMillisecond);

// One pocket of the given radius per iteration, updated over its box.
void BM_RoamPartialUpdate(benchmark::State& state)
{
    Field& field = SharedField();
    const int radius = static_cast<int>(state.range(0));
    qvvROAMTerrain terrain(field.workpiece);
    // The first tessellation is done outside the timed loop, so that the rounds measure only
    // updates of a terrain that already stands.
    terrain.FullUpdate();
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Centres lie between 100 and 899, which keeps even the radius of 60 within nails 40 to
        // 959. Steps 0 and 1 give (100, 100) and (197, 161). As 97 and 61 share no factor with
        // 800, a centre comes back only after 800 steps.
        const int cx = 100 + (step * 97) % 800;
        const int cy = 100 + (step * 61) % 800;
        ++step;
        field.Pocket(cx, cy, radius, 0.001f);
        state.ResumeTiming();
        // The bounds are inclusive and match the loops of Pocket: radius 5 at centre (197, 161)
        // gives columns 192 to 202 and rows 156 to 166. A smaller box would leave changed nails
        // out of the update.
        qvvChangedCellRectangle rectangle;
        rectangle.m_firstColumn = cx - radius;
        rectangle.m_lastColumn = cx + radius;
        rectangle.m_firstRow = cy - radius;
        rectangle.m_lastRow = cy + radius;
        terrain.UpdateRegions({rectangle}, nullptr);
    }
    ReportTerrain(state, terrain);
}
BENCHMARK(BM_RoamPartialUpdate)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// Nodes and triangles against the top threshold (in thousandths).
void BM_RoamNodesAgainstThreshold(benchmark::State& state)
{
    Field& field = SharedField();
    const float threshold = static_cast<float>(state.range(0)) / 1000.0f;
    qvvROAMTerrain terrain(field.workpiece);
    qvvROAMLandscape& top = terrain.GetTopLandscape();
    const qvvROAMGeometry& g = terrain.GetGeometry();
    for (auto _ : state)
    {
        top.SetThreshold(threshold);
        top.Update(0, 0, g.m_lastColumn, g.m_lastRow);
        // The benchmark's argument sets only the top threshold. The bottom keeps its own, yet its
        // nodes and triangles are part of the reported sums.
        terrain.GetBottomLandscape().Update(0, 0, g.m_lastColumn, g.m_lastRow);
        // The next round starts from the roots again.
        top.SetThreshold(threshold + 1.0f);
    }
    ReportTerrain(state, terrain);
}
BENCHMARK(BM_RoamNodesAgainstThreshold)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_roam
