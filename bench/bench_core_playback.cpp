// Playback on the core's clock. A fast run to the end of a 3-axis job of
// 10^5 moves in material mode, cut and drawn offscreen each tick: the window
// loop's timer ticks every 50 ms, so a tick costs at least that; "to_end_s"
// is the real time the run takes that way. And one tick of playback by time
// on a job of 10^6 moves, the clock moving 50 ms per tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowSurface.h"
#include "testing/qvTempFolder.h"

namespace bench_core_playback
{
namespace
{

HWND const kWindow = reinterpret_cast<HWND>(0x7e);
constexpr double kTickPeriod = 0.05;
// A run that would take longer than this is measured this far and its end
// extrapolated from the moves played.
constexpr double kLongestMeasuredRun = 120.0;

class Surface : public platform::gl::qvWindowSurface
{
public:
    explicit Surface(platform::gl::OffscreenContext& context) : m_context(context) {}
    bool MakeCurrent() override { return m_context.MakeCurrent(); }
    void SwapBuffers() override { platform::gl::Api().Finish(); }
    int Width() const override { return m_context.Width(); }
    int Height() const override { return m_context.Height(); }

private:
    platform::gl::OffscreenContext& m_context;
};

// Rows of short feed moves across a 100 x 100 field in the machine's axes
// (the workpiece of mill3x_small stands at (200, 150, -350)), on a gentle
// wave so that every move cuts.
core_fixtures::OperationList Raster(int rows, int movesPerRow, std::vector<double>* times = nullptr)
{
    constexpr double kField = 100.0;
    std::vector<core_fixtures::Move> moves;
    moves.reserve(size_t(rows) * size_t(movesPerRow) + 1);
    const auto add = [&](double x, double y, double z, bool rapid)
    {
        // Feed 600 per minute over the move's length.
        double time = 0.0;
        if (!moves.empty())
        {
            const std::vector<float>& p = moves.back().values;
            time = std::hypot(x + 200 - p[0], y + 150 - p[1], z - 250 - p[2]) / 10.0;
        }
        moves.push_back({{float(x + 200), float(y + 150), float(z - 250)}, rapid, float(time), ""});
        if (times != nullptr)
            times->push_back(time);
    };
    add(0, 0, 20, true);
    for (int row = 0; row < rows; ++row)
    {
        const double y = kField * row / std::max(1, rows - 1);
        for (int k = 0; k < movesPerRow; ++k)
        {
            const double t = double(k) / (movesPerRow - 1);
            const double x = kField * (row % 2 ? 1.0 - t : t);
            add(x, y, 8.5 + 0.5 * std::sin(x / 7.0) * std::cos(y / 9.0), false);
        }
    }
    core_fixtures::OperationList list;
    list.push_back(core_fixtures::Operation(1, "", moves, {core_fixtures::EndMill(1, 6.0, "")},
                                            {"X", "Y", "Z"}));
    return list;
}

// Hears everything and does nothing, as a client's handler for moves
// without events.
class Listener : public qvVeskanPluginNotificationHandler
{
};

qvVeskanFacade* MakeCore()
{
    qvVeskanFacade::Destroy();
    qvVeskanFacade::ReplaceClockForTests(true);
    const qvtest::ScopedEnvironment library("QV_VERIFIER_LIBRARY", QV_VERIFIER_PATH);
    qvVeskanFacade* core =
        qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
    core->LoadMachineDefinition(std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml", nullptr);
    core->RegisterNotificationHandler(misc::qvAutoPointer<Listener>(new Listener));
    return core;
}

void BM_CoreFastRunToTheEndInMaterialMode(benchmark::State& state)
{
    platform::gl::OffscreenContext context(800, 600);
    Surface surface(context);
    platform::gl::RegisterWindowSurface(kWindow, &surface);
    qvVeskanFacade* core = MakeCore();
    core_fixtures::OperationList list = Raster(100, 1000);
    core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    const double total = core->GetOperations().GetNumberOfMoves();
    core->EnableVerification(true, true);
    core->GetViewService()->EnableStock(true, false);
    double ticks = 0.0;
    double toEnd = 0.0;
    double removed = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        core->StopSimulation(true);
        // As the controller starts a fast run.
        core->SetAutomaticRenderingScene(false);
        core->SetSimulationSpeed(qvVeskanFacade::kMaxSimulationSpeed);
        state.ResumeTiming();
        core->RunSimulation();
        ticks = 0.0;
        double played = 0.0;
        while (core->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Running &&
               played < kLongestMeasuredRun)
        {
            const auto start = std::chrono::steady_clock::now();
            core->Advance(1);
            core->GetViewService()->RenderScene();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            played += std::max(spent.count(), kTickPeriod);
            ticks += 1.0;
        }
        double completion = 0.0;
        const double done = core->GetCurrentMove(completion).GetNciNr() + completion;
        toEnd = played * total / std::max(1.0, done);
        state.PauseTiming();
        core->GetRemovedVolume(removed);
        core->SetAutomaticRenderingScene(true);
        state.ResumeTiming();
    }
    state.counters["moves"] = total;
    state.counters["ticks"] = ticks;
    state.counters["to_end_s"] = toEnd;
    state.counters["removed_mm3"] = removed;
    qvVeskanFacade::Destroy();
    platform::gl::UnregisterWindowSurface(kWindow, &surface);
}
BENCHMARK(BM_CoreFastRunToTheEndInMaterialMode)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The argument is the speed.
void BM_CoreTimeBasedTickOnAMillionMoves(benchmark::State& state)
{
    qvVeskanFacade* core = MakeCore();
    core_fixtures::OperationList list = Raster(1000, 1000);
    core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    double now = 0.0;
    core->SetPlaybackClock([&now] { return now; });
    core->SetSimulationMetrics(2);
    core->SetSimulationSpeed(static_cast<short>(state.range(0)));
    core->RunSimulation();
    for (auto _ : state)
    {
        if (core->GetSimulationStatus().GetState() != qvVeskanSimulationStatus::Running)
        {
            state.PauseTiming();
            core->StopSimulation(true);
            core->RunSimulation();
            state.ResumeTiming();
        }
        now += kTickPeriod;
        core->Advance(1);
    }
    state.counters["moves"] = core->GetOperations().GetNumberOfMoves();
    qvVeskanFacade::Destroy();
}
BENCHMARK(BM_CoreTimeBasedTickOnAMillionMoves)
    ->Arg(0)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace bench_core_playback
