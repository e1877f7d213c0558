// The stock of relief job B (3340 x 4160 nails) after its cut, through the
// engine: its export as STL on 1, 2, 4 and 8 threads and on the library's
// own count, a full draw (every block built again) and a draw of the
// unchanged stock, on the offscreen context qvverify draws into.
#include "bench/qvvBenchJobCut.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "foundation/tools/qvMills.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/render/qvvROAMTriangulator.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bench_verifier_relief_stock
{

namespace
{

typedef qvvbench::ReliefJob Job;

constexpr float kPrecision = 0.05f;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The cut job B, made once for all benchmarks: it takes seconds.
Verifier::qvvEngine& ReliefStock()
{
    static std::unique_ptr<Verifier::qvvEngine> engine;
    if (engine)
        return *engine;
    qvOpenMPParams::initialize();
    engine.reset(new Verifier::qvvEngine());
    engine->ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
    engine->SetPrecision(kPrecision);
    engine->SetStockCube(0, 0, 0, float(Job::kX), float(Job::kY), float(Job::kZ));
    engine->SetTool(qvvbench::JobTool<Job>(), 1);
    qvvbench::CutJobPoints(*engine, Job::Points());
    return *engine;
}

// Argument: threads, 0 for the library's own count. Each export starts from
// a triangulator of its own, as the first export after a cut does.
void BM_ReliefStockExport(benchmark::State& state)
{
    Verifier::qvvEngine& engine = ReliefStock();
    Verifier::qvvWorkpiece& stock = *engine.GetActiveWorkpiece();
    const qvtest::TempFolder folder;
    const std::string file = folder.File("stock.stl");
    for (auto _ : state)
    {
        state.PauseTiming();
        stock.SetTriangulator(misc::qvAutoPointer<Verifier::qvvTriangulator>());
        // The memory of the last terrain goes back to the system: each run
        // gets fresh pages, as the one export of a qvverify run does.
        malloc_trim(0);
        Verifier::qvvROAMTriangulator* triangulator = new Verifier::qvvROAMTriangulator();
        triangulator->SetThreadCount(static_cast<int32_t>(state.range(0)));
        stock.SetTriangulator(misc::qvAutoPointer<Verifier::qvvTriangulator>(triangulator));
        state.ResumeTiming();
        engine.GetStockMesh(&file);
    }
    state.counters["threads"] =
        state.range(0) == 0 ? double(qvOpenMPParams::GetThreadCount()) : double(state.range(0));
}
BENCHMARK(BM_ReliefStockExport)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The picture of qvverify: the stock from above, lit, in solid colouring.
void SetUpView(const platform::gl::GLApi& gl)
{
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.Enable(GL_DEPTH_TEST);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    const double half = 0.5 * Job::kY * 1.1;
    const double cx = 0.5 * Job::kX;
    const double cy = 0.5 * Job::kY;
    gl.Ortho(cx - half * kWidth / kHeight, cx + half * kWidth / kHeight, cy - half, cy + half,
             -2 * Job::kZ - 10, Job::kZ + 10);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
    gl.Enable(GL_LIGHT0);
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
}

// One context for every draw: the stock's lists and buffers live in it.
platform::gl::OffscreenContext* View(benchmark::State& state)
{
    static std::unique_ptr<platform::gl::OffscreenContext> context;
    if (!context)
    {
        if (!platform::gl::OffscreenContext::DisplayAvailable())
        {
            state.SkipWithError("no EGL display");
            return nullptr;
        }
        context.reset(new platform::gl::OffscreenContext(kWidth, kHeight));
    }
    if (!context->MakeCurrent())
    {
        state.SkipWithError("no context");
        return nullptr;
    }
    return context.get();
}

// Argument 1: every frame changes the mesh colour, so every block is built
// and uploaded again; 0: the frames draw the unchanged stock.
void BM_ReliefStockDraw(benchmark::State& state)
{
    if (View(state) == nullptr)
        return;
    Verifier::qvvEngine& engine = ReliefStock();
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    SetUpView(gl);
    engine.SetWorkpieceVisibility(true);
    engine.SetTargetVisibility(false);
    engine.SetToolVisibility(false);
    engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
    const bool rebuild = state.range(0) != 0;
    bool even = false;
    engine.Draw();
    for (auto _ : state)
    {
        if (rebuild)
        {
            even = !even;
            engine.SetMeshColor(even ? 0.5f : 0.6f, 0.5f, 0.5f, 1.0f);
        }
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        engine.Draw();
        gl.Finish();
    }
}
BENCHMARK(BM_ReliefStockDraw)
    ->ArgName("rebuild")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

} // namespace bench_verifier_relief_stock
