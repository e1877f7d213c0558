// The engine's frame on a 512 x 512 viewport: a full redraw of the stock
// against a frame that only checks its blocks, the same full redraw in
// deviation colouring with the target comparison done inside Draw, and the
// pick behind Select, from the depth read to the surface point of the views.
#include "bench/qvvBenchPixelView.h"
#include "platform/qvGL.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvSurfaceSelection.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace bench_verifier_drawing
{

namespace
{

constexpr int kViewport = 512;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A stock of 400 x 400 cells (three views for model 3) in a pixel view, with
// a target 0.2 below its top; made while the view's context is current.
struct Scene
{
    explicit Scene(qvVeskanVerifier::WorkpieceRepresentation model)
    {
        engine.ForceDataModel(model);
        engine.SetPrecision(1.0f);
        engine.SetStockCube(56, 56, -10, 456, 456, 10);
        engine.SetTarget(qvvtest::MakeBoxMesh(cadcam::qvTPoint3d<float>(106, 106, -10),
                                              cadcam::qvTPoint3d<float>(406, 406, 9.8f)),
                         false, false);
        engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
        Frame();
    }

    void Frame()
    {
        platform::gl::SystemApi().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        engine.Draw();
    }

    Verifier::qvvEngine engine;
};

// Each frame after a colour change triangulates the whole stock again.
void DrawFullRedraw(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(state.range(0)));
    bool even = false;
    for (auto _ : state)
    {
        even = !even;
        scene.engine.SetMeshColor(even ? 0.5f : 0.6f, 0.5f, 0.5f, 1.0f);
        scene.Frame();
    }
}
BENCHMARK(DrawFullRedraw)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// A frame without changes draws the blocks' lists as they are.
void DrawUnchanged(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(state.range(0)));
    for (auto _ : state)
        scene.Frame();
}
BENCHMARK(DrawUnchanged)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Leaving chunk colouring invalidates the comparer: the next frame computes
// every deviation again, then redraws in full.
void DrawWithDeviations(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(state.range(0)));
    scene.engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    scene.Frame();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.engine.SetDrawMode(qvVeskanVerifier::WDM_CHUNKS);
        scene.engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
        state.ResumeTiming();
        scene.Frame();
    }
}
BENCHMARK(DrawWithDeviations)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// One Select a click: the depth read, the unprojection, the surface point.
void SelectOnePixel(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(state.range(0)));
    scene.engine.SetSectionMode(qvVeskanVerifier::SM_NO_SELECTION);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pixel(100, 400);
    cadcam::qvTPoint3d<float> vertex;
    float deviation = 0.0f;
    float moveId = 0.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.engine.Select(pixel(random), pixel(random), vertex,
                                                     deviation, moveId, kIdentity));
}
BENCHMARK(SelectOnePixel)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The surface search alone, for points spread over and around the stock.
void SurfaceSearch(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kViewport);
    if (!view)
        return;
    Scene scene(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(state.range(0)));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(40.0f, 470.0f);
    std::uniform_real_distribution<float> height(-20.0f, 20.0f);
    std::vector<cadcam::qvTPoint3d<float>> points(4096);
    for (cadcam::qvTPoint3d<float>& point : points)
        point = cadcam::qvTPoint3d<float>(coordinate(random), coordinate(random), height(random));
    Verifier::qvvWorkpiece& stock = *scene.engine.GetActiveWorkpiece();
    const Verifier::qvvTurningSpindleState noTurning;
    Verifier::qvvSurfaceSelection::Result result;
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Verifier::qvvSurfaceSelection::SelectClosestPoint(
            stock, noTurning, qvVeskanVerifier::TRA_X, points[next], result));
        next = (next + 1) % points.size();
    }
}
BENCHMARK(SurfaceSearch)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kNanosecond);

} // namespace

} // namespace bench_verifier_drawing
