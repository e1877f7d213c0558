// The engine's frame on a 512 x 512 viewport: a full redraw of the stock
// against a frame that only checks its blocks, the same full redraw in
// deviation colouring with the target comparison done inside Draw, and the
// pick behind Select, from the depth read to the surface point of the views.
// A cut stock of 5 M triangles fills a 1024 x 1024 view at one nail a pixel:
// redrawn unchanged and after a colour change. The extended field of the
// window's first-run job (100 x 80 x 40 at 0.2) after a ball raster: drawn
// after a colour change at two picture sizes against the triangulation of
// the same surface.
#include "bench/qvvBenchPixelView.h"
#include "foundation/tools/qvMills.h"
#include "platform/qvGL.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvSurfaceSelection.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvTriangulator.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

// 400 x 400 at 0.25: 1601 x 1601 nails, 5.1 M triangles, all of them cut by
// a ball raster along a wave, seen from above as the window's host lights
// it (one light, both sides lit). Made once: the cut takes seconds.
constexpr int kLargeViewport = 1024;
constexpr float kLargeSize = 400.0f;

cadcam::qvConstToolPtr BallMill(double diameter)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        diameter, cadcam::qvHolderDefinition<double>(30, 20, metric), 40, 15,
        cadcam::qvArborDefinition<double>(10, 10, metric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, 15, metric), metric)));
}

// A ball raster along x over [x0, x1] x [y0, y1], its height on a wave.
void CutWave(Verifier::qvvEngine& engine, float x0, float x1, float y0, float y1, float base,
             float stepOver, float moveLength)
{
    const auto wave = [&](float x, float y)
    { return base + 2.0f * std::sin(x / 23.0f) * std::cos(y / 31.0f); };
    const auto at = [&](float x, float y)
    {
        return MATH::Frame<float>(cadcam::qvTPoint3d<float>(x, y, wave(x, y)),
                                  MATH::Quaternion<float>());
    };
    qvVeskanVerifier::VerificationResultVector results;
    for (float y = y0; y <= y1; y += stepOver)
    {
        for (float x = x0; x < x1; x += moveLength)
            engine.BufferedCut(at(x, y), at(x + moveLength, y));
        results.clear();
        engine.SimulateBufferedCuts(results);
    }
}

struct LargeStock
{
    LargeStock()
    {
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
        engine.SetPrecision(0.25f);
        engine.SetStockCube(0, 0, -10, kLargeSize, kLargeSize, 10);
        engine.SetTool(BallMill(4.0), 1);
        CutWave(engine, -2.0f, kLargeSize + 2.0f, -1.0f, kLargeSize + 1.0f, 7.0f, 1.5f, 4.0f);
        engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
    }

    Verifier::qvvEngine engine;
};

void LargeStockView(const platform::gl::GLApi& gl)
{
    gl.Viewport(0, 0, kLargeViewport, kLargeViewport);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(-2, kLargeSize + 2, -2, kLargeSize + 2, -100, 100);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
    const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    gl.Enable(GL_NORMALIZE);
    gl.Enable(GL_LIGHT0);
    gl.Enable(GL_DEPTH_TEST);
}

// Argument 1: every frame changes the mesh colour, so that every block is
// built and uploaded again; 0: the unchanged stock.
void DrawLargeStock(benchmark::State& state)
{
    const auto view = qvvbench::OpenPixelView(state, kLargeViewport);
    if (!view)
        return;
    static std::unique_ptr<LargeStock> stock;
    if (!stock)
        stock.reset(new LargeStock());
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    LargeStockView(gl);
    const bool rebuild = state.range(0) != 0;
    bool even = false;
    stock->engine.SetMeshColor(0.55f, 0.5f, 0.5f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stock->engine.Draw();
    gl.Finish();
    for (auto _ : state)
    {
        if (rebuild)
        {
            even = !even;
            stock->engine.SetMeshColor(even ? 0.5f : 0.6f, 0.5f, 0.5f, 1.0f);
        }
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        stock->engine.Draw();
        gl.Finish();
    }
    const Verifier::qvvSimpleTriangulator* renderer =
        dynamic_cast<const Verifier::qvvSimpleTriangulator*>(
            stock->engine.GetActiveWorkpiece()->GetRenderer().GetPointer());
    if (renderer != nullptr)
    {
        int64_t indices = 0;
        for (int32_t count : renderer->GetBlockBuffers().GetIndexCounts())
            indices += count;
        state.counters["triangles"] = double(indices / 3);
        state.counters["stride"] = renderer->GetNailStride();
    }
}
BENCHMARK(DrawLargeStock)
    ->ArgName("rebuild")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

struct ExtendedStock
{
    ExtendedStock()
    {
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_EXTFIELD);
        engine.SetPrecision(0.2f);
        engine.SetStockCube(-50, -40, 0, 50, 40, 40);
        engine.SetTool(BallMill(6.0), 1);
        CutWave(engine, -52.0f, 52.0f, -42.0f, 42.0f, 36.0f, 2.0f, 4.0f);
        engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
    }

    Verifier::qvvEngine engine;
};

ExtendedStock& Extended()
{
    static std::unique_ptr<ExtendedStock> stock;
    if (!stock)
        stock.reset(new ExtendedStock());
    return *stock;
}

// The stock from above and a little from the front, its width filling the
// picture.
void ExtendedView(const platform::gl::GLApi& gl, int pixels)
{
    gl.Viewport(0, 0, pixels, pixels);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(-55, 55, -55, 55, -200, 200);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Rotatef(-30.0f, 1.0f, 0.0f, 0.0f);
    const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    gl.Enable(GL_LIGHT0);
    gl.Enable(GL_DEPTH_TEST);
}

// Arguments: the picture's size in pixels; rebuild 1: every frame changes
// the mesh colour, so that every block is drawn again, 0: the unchanged
// stock.
void DrawExtendedStock(benchmark::State& state)
{
    const int pixels = static_cast<int>(state.range(0));
    const auto view = qvvbench::OpenPixelView(state, pixels);
    if (!view)
        return;
    ExtendedStock& stock = Extended();
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    ExtendedView(gl, pixels);
    const bool rebuild = state.range(1) != 0;
    bool even = false;
    stock.engine.SetMeshColor(0.55f, 0.5f, 0.5f, 1.0f);
    stock.engine.Draw();
    for (auto _ : state)
    {
        even = !even;
        if (rebuild)
            stock.engine.SetMeshColor(even ? 0.5f : 0.6f, 0.5f, 0.5f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        stock.engine.Draw();
        gl.Finish();
    }
    if (const auto* renderer = dynamic_cast<const Verifier::qvvExtWorkpieceRenderer*>(
            stock.engine.GetActiveWorkpiece()->GetRenderer().GetPointer()))
        state.counters["stride"] = renderer->GetNailStride();
}
BENCHMARK(DrawExtendedStock)
    ->ArgNames({"pixels", "rebuild"})
    ->Args({1024, 1})
    ->Args({256, 1})
    ->Args({1024, 0})
    ->Args({256, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same surface triangulated for export: the whole field at once.
void TriangulateExtendedStock(benchmark::State& state)
{
    ExtendedStock& stock = Extended();
    Verifier::qvvWorkpiece& workpiece = *stock.engine.GetActiveWorkpiece();
    const float origin[3] = {0, 0, 0};
    const float scale[3] = {1, 1, 1};
    size_t triangles = 0;
    for (auto _ : state)
    {
        const Verifier::qvvTriangulationResult* result =
            workpiece.GetTriangulator()->WriteSurface(nullptr, workpiece, origin, scale);
        triangles = result->m_flatVertices.size() / 3;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(TriangulateExtendedStock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
