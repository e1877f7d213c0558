// Height-field rendering of a 2000 x 2000 field: the block-buffer mesh build
// against the immediate-mode quadtree, each drawing every render block into
// a display list as the output compiles them.
#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace bench_verifier_heightfield_render
{

namespace
{

using namespace Verifier;

// Builds one large synthetic workpiece and times how long its render blocks take to compile into a
// display list by either of two drawing paths. DrawAllBlocks does the work for both benchmarks,
// and its flag decides whether block buffers are created before the loop. It needs an offscreen GL
// context, and without one the benchmark is skipped with a message before the field is built. The
// field is static and shared, so both paths draw the same geometry.
constexpr int kNails = 2000;

// A machined-looking field: stock at 20, a pocket at 5 with a ball-end
// floor, grooves every 100 nails, and one colour per groove.
struct BenchField
{
    BenchField() : schemes(new qvvEngineColorSchemes)
    {
        qvvGeometry geometry;
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(kNails - 1, kNails - 1, 20));
        workpiece.SetPrecision(1.0f);
        workpiece.SetGeometry(geometry);
        schemes->SetScheme(qvvVertexDataVisualizer::kChunkScheme);
        // Four colours, one for each marker value 0 to 3 assigned to the grooves below.
        for (int k = 0; k < 4; ++k)
            schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE)
                .push_back({0.0f, qvvColor(uint8_t(60 * k), uint8_t(200 - 40 * k), uint8_t(90))});
        workpiece.SetColorSchemes(schemes);
        qvvHeightFieldGrid& grid = workpiece.GetGrid();
        for (int j = 0; j < kNails; ++j)
            for (int i = 0; i < kNails; ++i)
            {
                float h = 20.0f;
                float nx = 0.0f;
                if (i > 300 && i < 1700 && j > 300 && j < 1700)
                {
                    // Across the pocket u runs from about -1 to 1, so the floor is 5 at nail 1000
                    // and rises to almost 8 at the sides.
                    const float u = (i - 1000) / 700.0f;
                    h = 5.0f + 3.0f * u * u;
                    // The negated slope of the floor: h changes by 6u/700 per nail, so the normal
                    // leans against the rise.
                    nx = -6.0f * u / 700.0f;
                }
                const bool groove = (i % 100) < 6;
                // Grooves cut stock and pocket alike, leaving 18 outside the pocket and 3 at its
                // lowest point.
                if (groove)
                    h -= 2.0f;
                qvvSurfaceElement nail(h, nx, 0.0f, 1.0f, 0);
                // Nail 503 lies in groove 5 and gets marker 1, so neighbouring grooves differ in
                // colour.
                if (groove)
                    nail.m_data.m_marker = static_cast<float>((i / 100) % 4);
                grid.GetElement(i, j) = nail;
            }
    }

    qvvFieldWorkpiece workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
};

BenchField& Field()
{
    static BenchField field;
    return field;
}

void DrawAllBlocks(benchmark::State& state, bool buffers)
{
    if (!platform::gl::OffscreenContext::DisplayAvailable())
    {
        state.SkipWithError("no EGL display");
        return;
    }
    // Declared before the renderer, so it is destroyed after it and the GL calls made in between
    // have a context.
    platform::gl::OffscreenContext context(64, 64);
    if (!context.MakeCurrent())
    {
        state.SkipWithError("no GL context");
        return;
    }
    BenchField& field = Field();
    const platform::gl::GLApi& gl = platform::gl::Api();
    const int edge = field.workpiece.GetBlockEdge();
    const int blocksX = field.workpiece.GetBlocksX();
    const int blocksY = field.workpiece.GetBlocksY();
    const float origin[3] = {0, 0, 0};
    const float scale[3] = {1, 1, 1};
    qvvSimpleTriangulator renderer;
    if (buffers)
    {
        renderer.SetBlockCount(blocksX * blocksY);
        renderer.CreateBlockBuffers();
        // Stops here rather than report timings under the block-buffer name when buffers are not
        // available.
        if (!renderer.GetBlockBuffers().AreBuffersSupported())
        {
            state.SkipWithError("no vertex buffers");
            return;
        }
    }
    // One list name serves all blocks; each NewList replaces what the previous block recorded.
    const GLuint list = gl.GenLists(1);
    for (auto _ : state)
    {
        for (int by = 0; by < blocksY; ++by)
            for (int bx = 0; bx < blocksX; ++bx)
            {
                // Blocks are numbered row by row, matching the blocksX * blocksY count set above.
                renderer.SetCurrentBlock(bx + by * blocksX);
                gl.NewList(list, GL_COMPILE);
                renderer.DrawBlock(field.workpiece, origin, scale, bx * edge, (bx + 1) * edge,
                                   by * edge, (by + 1) * edge);
                gl.EndList();
            }
        // Waits until GL has completed the commands, so outstanding work is charged to the
        // iteration that caused it.
        gl.Finish();
    }
    gl.DeleteLists(list, 1);
    // Must come while the context is still current, because releasing buffers takes GL calls.
    renderer.ReleaseBlockBuffers();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNails) * kNails);
    state.counters["blocks"] = blocksX * blocksY;
}

void BM_HeightFieldBlockBuffers(benchmark::State& state)
{
    DrawAllBlocks(state, true);
}

void BM_HeightFieldQuadtree(benchmark::State& state)
{
    DrawAllBlocks(state, false);
}

} // namespace

// Three fixed iterations keep the run short, since each one draws all four million nails.
BENCHMARK(BM_HeightFieldBlockBuffers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeightFieldQuadtree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_verifier_heightfield_render
