// The dynamic zoom box on a 512 x 512 viewport: the engine's one depth
// read-back for all picked pixels, next to picking the same pixels one by
// one with a read each.
#include "bench/qvvBenchPixelView.h"
#include "platform/qvGL.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/render/qvv3DOutput.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_verifier_zoom
{

namespace
{

constexpr int kViewport = 512;

class BenchEngine : public Verifier::qvvEngine
{
public:
    Verifier::qvvZooming& Zoom() { return *m_zooming; }
    Verifier::qvv3DOutput& Output() { return *m_output; }
};

// A stock filling most of a pixel view, drawn once; made while the view's
// context is current.
struct Scene
{
    Scene()
    {
        const platform::gl::GLApi& gl = platform::gl::SystemApi();
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        engine.SetPrecision(1.0f);
        engine.SetStockCube(40, 40, -10, 470, 470, 10);
        engine.Draw();
    }

    BenchEngine engine;
};

void DynamicZoomBox(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.engine.Zoom().ComputeDynamicZoomBox());
}
BENCHMARK(DynamicZoomBox)->Unit(benchmark::kMillisecond);

// The same pixels as the dynamic box picks, each read on its own.
void PixelByPixelDepthReads(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene;
    std::vector<std::pair<int, int>> pixels;
    const int step = (kViewport - 2) / 10;
    for (int column = 1; column <= kViewport - 1; column += step)
        for (int row = 1; row <= kViewport - 1; ++row)
            pixels.emplace_back(column, row);
    for (int row = 1; row <= kViewport - 1; row += step)
        for (int column = 1; column <= kViewport - 1; ++column)
            pixels.emplace_back(column, row);
    Verifier::qvv3DOutput& output = scene.engine.Output();
    for (auto _ : state)
    {
        int hits = 0;
        cadcam::qvTPoint3d<float> point;
        for (const std::pair<int, int>& pixel : pixels)
            hits += output.GetSurfacePoint(pixel.first, pixel.second, point) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(PixelByPixelDepthReads)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_zoom
