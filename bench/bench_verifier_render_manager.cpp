// The dexel block's render manager on 500 x 500 x 200 nails with cells of 32:
// one update after a ball-end groove (only the cells along the groove are
// built again) and one after everything was invalidated, into display lists
// of an offscreen context, sequential and on the OpenMP team.
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "platform/qvOffscreenGL.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace bench_verifier_render_manager
{

namespace
{

using namespace Verifier;

const float kSize[3] = {500.0f, 500.0f, 200.0f};
// The groove: a ball of radius kRadius swept along x at (kGrooveY, kGrooveZ).
const float kRadius = 8.0f;
// With the radius the groove spans x from 52 to 448, so both ends close inside the block.
const float kGrooveStart = 60.0f;
const float kGrooveEnd = 440.0f;
const float kGrooveY = 250.0f;
// The ball reaches from z = 188 to 204, past the block's top at 200, so the groove is open
// upwards. At the top face it is 2 * sqrt(64 - 16), about 13.9, wide.
const float kGrooveZ = 196.0f;

// The material of the swept ball along a nail line: [lo, hi] along world
// axis w of the line through (p[u], p[v]); false when the line misses it.
bool GrooveInterval(int u, float pu, int v, float pv, int w, float& lo, float& hi)
{
    float p[3] = {0, 0, 0};
    p[u] = pu;
    p[v] = pv;
    // Along x the line runs parallel to the path, so its distance to the path is constant and the
    // interval is the path lengthened by h at both ends. On the path itself h = 8, giving [52,
    // 448].
    if (w == 0)
    {
        const float d2 =
            (p[1] - kGrooveY) * (p[1] - kGrooveY) + (p[2] - kGrooveZ) * (p[2] - kGrooveZ);
        // A line that only touches the surface counts as a miss, so no interval of zero length
        // comes out.
        if (d2 >= kRadius * kRadius)
            return false;
        const float h = std::sqrt(kRadius * kRadius - d2);
        lo = kGrooveStart - h;
        hi = kGrooveEnd + h;
        return true;
    }
    // Across x the nearest ball centre has the line's own x, clamped to the path. For a line along
    // z at x = 100, y = 254: d2 = 16, h is about 6.93, and the interval is about [189.07, 202.93].
    const float t = std::min(kGrooveEnd, std::max(kGrooveStart, p[0]));
    const float centre[3] = {t, kGrooveY, kGrooveZ};
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k)
        if (k != w)
            d2 += (p[k] - centre[k]) * (p[k] - centre[k]);
    if (d2 >= kRadius * kRadius)
        return false;
    const float h = std::sqrt(kRadius * kRadius - d2);
    lo = centre[w] - h;
    hi = centre[w] + h;
    return true;
}

// The normal of the groove wall at a world point: towards the ball's path,
// out of the material.
void GrooveNormal(const float p[3], float n[3])
{
    const float t = std::min(kGrooveEnd, std::max(kGrooveStart, p[0]));
    const float centre[3] = {t, kGrooveY, kGrooveZ};
    // Dividing by the radius gives unit length only for points on the groove's surface, which the
    // ends of a GrooveInterval are. On the floor at (100, 250, 188) the result is (0, 0, 1).
    for (int k = 0; k < 3; ++k)
        n[k] = (centre[k] - p[k]) / kRadius;
}

// Cuts the groove out of every view's nails.
void CutGroove(qvvExtFieldWorkpiece& w)
{
    // For each view the world axes of grid index i, grid index j and nail height. The rows are
    // cyclic shifts, so each keeps the same handedness.
    static const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int view = 0; view < 3; ++view)
    {
        const int* a = axes[view];
        qvvListSurface& surface = w.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        const qvvListSurfaceView grid(surface);
        // Records hold heights relative to this offset. It is added before comparing with the
        // world interval and subtracted again in boundary.
        const float offset = grid.GetZOffset();
        for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
            for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
            {
                const float pu = float(i) * grid.GetXScaling().m_step + grid.GetXScaling().m_origin;
                const float pv = float(j) * grid.GetYScaling().m_step + grid.GetYScaling().m_origin;
                float lo = 0.0f;
                float hi = 0.0f;
                if (!GrooveInterval(a[0], pu, a[1], pv, a[2], lo, hi))
                    continue;
                const qvvSurfaceElementList* shared = grid.GetNail(i, j);
                if (shared == nullptr || shared->empty())
                    continue;
                // Write access is asked for only once the nail is known to be hit and not empty,
                // so nails beside the groove stay as they are.
                qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
                // The result is collected apart because the loop still reads the old records of
                // the nail.
                qvvSurfaceElementList cut;
                const auto boundary = [&](float height)
                {
                    float p[3];
                    p[a[0]] = pu;
                    p[a[1]] = pv;
                    p[a[2]] = height;
                    float n[3];
                    GrooveNormal(p, n);
                    // The world normal is reordered into the view's own axes, as the record
                    // expects it.
                    return qvvSurfaceElement(height - offset, n[a[0]], n[a[1]], n[a[2]], 0);
                };
                // Records come in pairs of entry and exit, one pair per segment of material.
                for (size_t k = 0; k + 1 < nail->size(); k += 2)
                {
                    const qvvSurfaceElement entry = (*nail)[k];
                    const qvvSurfaceElement exit = (*nail)[k + 1];
                    const float e0 = entry.m_height + offset;
                    const float e1 = exit.m_height + offset;
                    // A segment that merely touches the interval is kept whole.
                    if (e1 <= lo || e0 >= hi)
                    {
                        cut.push_back(entry);
                        cut.push_back(exit);
                        continue;
                    }
                    // This test and the next are independent. A segment [0, 500] cut by [52, 448]
                    // passes both and becomes two, [0, 200] cut by [189.07, 202.93] keeps only its
                    // lower part, and one lying inside the interval disappears.
                    if (e0 < lo)
                    {
                        cut.push_back(entry);
                        cut.push_back(boundary(lo));
                    }
                    if (e1 > hi)
                    {
                        cut.push_back(boundary(hi));
                        cut.push_back(exit);
                    }
                }
                // Only the records are replaced through the base reference, so the top height must
                // be brought up to date right after.
                static_cast<qvvNailVector&>(*nail) = cut;
                nail->UpdateTopHeight();
            }
    }
}

// The grooved block with its GL context, already built once so that the benchmarks measure updates
// and not the first build.
struct Block
{
    Block() : context(64, 64), workpiece(new qvvExtFieldWorkpiece())
    {
        // The context must be current before the update at the end of this constructor creates
        // display lists.
        context.MakeCurrent();
        qvOpenMPParams::initialize();
        workpiece->SetThreeViews(true);
        workpiece->SetPrecision(1.0f);
        misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
        schemes->SetSharpEdgesVisible(false);
        workpiece->SetColorSchemes(schemes);
        qvvGeometry geometry;
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(kSize[0], kSize[1], kSize[2]));
        workpiece->SetGeometry(geometry);
        // Needs the nails that SetGeometry has made, and writes to them directly; the manager
        // therefore has to be told of the changed region by the marks below.
        CutGroove(*workpiece);
        qvvExtFieldRenderManager& manager = workpiece->GetRenderManager();
        manager.MarkChangedSubVolumes2d(Groove());
        manager.MarkChangedSubVolumes3d(Groove());
        manager.UpdateRenderData(nullptr, false, nullptr);
    }

    static cadcam::qv3dBoundingBox<float> Groove()
    {
        // One unit of margin around the swept ball, the same as the precision set above: x 51 to
        // 449, y 241 to 259, z 187 to 205.
        return cadcam::qv3dBoundingBox<float>(
            qvvPoint3f(kGrooveStart - kRadius - 1, kGrooveY - kRadius - 1, kGrooveZ - kRadius - 1),
            qvvPoint3f(kGrooveEnd + kRadius + 1, kGrooveY + kRadius + 1, kGrooveZ + kRadius + 1));
    }

    // Declared before the workpiece, so it is made first and destroyed last, and still exists
    // while the workpiece is torn down.
    platform::gl::OffscreenContext context;
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece;
};

Block& TheBlock()
{
    // Built at the first call and then shared by both benchmarks, so the setup runs once and
    // outside their timed loops.
    static Block block;
    return block;
}

void Report(benchmark::State& state, const RenderInstance& instance, int64_t cells,
            int64_t triangles, const int32_t heals[3], const int32_t before[3])
{
    state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsRate);
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
    // The heal counters are running totals of the instance, hence the subtraction. They cover the
    // whole run, while cells is averaged per iteration.
    state.counters["localHeals"] = double(heals[0] - before[0]);
    state.counters["longHeals"] = double(heals[1] - before[1]);
    state.counters["failed"] = double(heals[2] - before[2]);
    state.counters["threads"] = state.range(0) == 0 ? 1 : double(qvOpenMPParams::GetThreadCount());
    (void)instance;
}

template <class Mark> void RunUpdate(benchmark::State& state, Mark mark)
{
    // Has to come before TheBlock, whose construction already opens an offscreen context.
    if (!platform::gl::OffscreenContext::DisplayAvailable())
    {
        state.SkipWithError("no EGL display");
        return;
    }
    Block& block = TheBlock();
    // Another context may have become current since the block was built.
    block.context.MakeCurrent();
    qvvExtFieldRenderManager& manager = block.workpiece->GetRenderManager();
    manager.SetSequential(state.range(0) == 0 ? 1 : 0);
    // Held by reference, so the counters read after an update show its effect.
    const RenderInstance& instance = manager.GetRenderInstance();
    const int32_t before[3] = {instance.m_localHeals, instance.m_longHeals, instance.m_failedHeals};
    int64_t cells = 0;
    int64_t triangles = 0;
    for (auto _ : state)
    {
        // Marking is timed along with the update.
        mark(manager);
        const int32_t triangulated = instance.m_cellsTriangulated;
        manager.UpdateRenderData(nullptr, false, nullptr);
        // m_cellsTriangulated keeps growing, so the difference is what this update built; the
        // triangle count is of the last update alone and is added as it is.
        cells += instance.m_cellsTriangulated - triangulated;
        triangles += manager.GetLastTriangleCount();
    }
    const int32_t heals[3] = {instance.m_localHeals, instance.m_longHeals, instance.m_failedHeals};
    Report(state, instance, cells, triangles, heals, before);
}

void BM_RenderManagerAfterBallCut(benchmark::State& state)
{
    // The nails are not cut again: marking the same box makes the same cells due in each
    // iteration, which keeps the runs comparable.
    RunUpdate(state,
              [](qvvExtFieldRenderManager& manager)
              {
                  manager.MarkChangedSubVolumes2d(Block::Groove());
                  manager.MarkChangedSubVolumes3d(Block::Groove());
              });
}

void BM_RenderManagerAfterInvalidateAll(benchmark::State& state)
{
    RunUpdate(state, [](qvvExtFieldRenderManager& manager) { manager.InvalidateAll(); });
}

} // namespace

// Argument 0: sequential; 1: the OpenMP team of the registry's thread count.
BENCHMARK(BM_RenderManagerAfterBallCut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderManagerAfterInvalidateAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace bench_verifier_render_manager
