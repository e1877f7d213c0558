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
#include "verifier/render/qvvSimpleTriangulator.h"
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

// A cut job, made once for all benchmarks: it takes seconds.
template <class CutJob> Verifier::qvvEngine& CutStock()
{
    static std::unique_ptr<Verifier::qvvEngine> engine;
    if (engine)
        return *engine;
    qvOpenMPParams::initialize();
    engine.reset(new Verifier::qvvEngine());
    engine->ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
    engine->SetPrecision(kPrecision);
    engine->SetStockCube(0, 0, 0, float(CutJob::kX), float(CutJob::kY), float(CutJob::kZ));
    engine->SetTool(qvvbench::JobTool<CutJob>(), 1);
    qvvbench::CutJobPoints(*engine, CutJob::Points());
    return *engine;
}

Verifier::qvvEngine& ReliefStock()
{
    return CutStock<Job>();
}

// Argument: threads, 0 for the library's own count. Each export starts from
// a triangulator of its own, as the first export after a cut does.
void ExportStock(benchmark::State& state, Verifier::qvvEngine& engine)
{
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
}

void BM_ReliefStockExport(benchmark::State& state)
{
    ExportStock(state, ReliefStock());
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
template <class CutJob> void SetUpView(const platform::gl::GLApi& gl)
{
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.Enable(GL_DEPTH_TEST);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    const double half = 0.5 * CutJob::kY * 1.1;
    const double cx = 0.5 * CutJob::kX;
    const double cy = 0.5 * CutJob::kY;
    gl.Ortho(cx - half * kWidth / kHeight, cx + half * kWidth / kHeight, cy - half, cy + half,
             -2 * CutJob::kZ - 10, CutJob::kZ + 10);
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

// Argument rebuild 1: every frame changes the mesh colour, so every block is
// built and uploaded again; 0: the frames draw the unchanged stock. Argument
// stride: the largest nail stride the picture may use, 1 the full grid.
template <class CutJob> void StockDraw(benchmark::State& state)
{
    if (View(state) == nullptr)
        return;
    Verifier::qvvEngine& engine = CutStock<CutJob>();
    Verifier::qvvSimpleTriangulator* renderer = dynamic_cast<Verifier::qvvSimpleTriangulator*>(
        engine.GetActiveWorkpiece()->GetRenderer().GetPointer());
    if (renderer == nullptr)
    {
        state.SkipWithError("no height-field renderer");
        return;
    }
    renderer->SetNailStrideLimit(static_cast<int>(state.range(1)));
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    SetUpView<CutJob>(gl);
    engine.SetWorkpieceVisibility(true);
    engine.SetTargetVisibility(false);
    engine.SetToolVisibility(false);
    engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
    const bool rebuild = state.range(0) != 0;
    bool even = false;
    engine.SetMeshColor(0.55f, 0.5f, 0.5f, 1.0f);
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
    state.counters["stride"] = renderer->GetNailStride();
}

void BM_ReliefStockDraw(benchmark::State& state)
{
    StockDraw<Job>(state);
}
BENCHMARK(BM_ReliefStockDraw)
    ->ArgNames({"rebuild", "stride"})
    ->Args({1, 16})
    ->Args({0, 16})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Job A: the flat-mill pocket, drawn and exported as job B.
void BM_RoughingStockDraw(benchmark::State& state)
{
    StockDraw<qvvbench::RoughingJob>(state);
}
BENCHMARK(BM_RoughingStockDraw)
    ->ArgNames({"rebuild", "stride"})
    ->Args({1, 16})
    ->Args({0, 16})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_RoughingStockExport(benchmark::State& state)
{
    ExportStock(state, CutStock<qvvbench::RoughingJob>());
}
BENCHMARK(BM_RoughingStockExport)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

} // namespace bench_verifier_relief_stock
