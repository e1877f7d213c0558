// A jump to the end of a 3-axis job of 10^5 moves in material mode: the
// core cuts every move the stock lacks in one batch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvTempFolder.h"

namespace bench_core_jump
{
namespace
{

HWND const kWindow = reinterpret_cast<HWND>(0x7d);
// Rows of short feed moves across a 100 x 100 field, 1.5 below the top the
// moves themselves set: a finishing raster.
constexpr int kRows = 100;
constexpr int kMovesPerRow = 1000;
constexpr double kField = 100.0;
constexpr double kToolDiameter = 6.0;

void BM_CoreJumpToTheEndCutsTheJob(benchmark::State& state)
{
    qvVeskanFacade::Destroy();
    qvVeskanFacade* core = nullptr;
    {
        const qvtest::ScopedEnvironment library("QV_VERIFIER_LIBRARY", QV_VERIFIER_PATH);
        core = qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
    }
    core->LoadMachineDefinition(std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml", nullptr);
    // In the machine's axes: the workpiece stands at (200, 150, -350), the
    // spindle 100 above the tip.
    std::vector<core_fixtures::Move> moves;
    moves.reserve(kRows * kMovesPerRow + 1);
    const auto add = [&](double x, double y, double z, bool rapid) {
        moves.push_back({{float(x + 200), float(y + 150), float(z - 250)}, rapid, 1.0f, ""});
    };
    add(0, 0, 20, true);
    for (int row = 0; row < kRows; ++row)
    {
        const double y = kField * row / (kRows - 1);
        for (int k = 0; k < kMovesPerRow; ++k)
        {
            const double t = double(k) / (kMovesPerRow - 1);
            const double x = kField * (row % 2 ? 1.0 - t : t);
            // A gentle wave, so that every move cuts.
            add(x, y, 8.5 + 0.5 * std::sin(x / 7.0) * std::cos(y / 9.0), false);
        }
    }
    core_fixtures::OperationList list;
    list.push_back(core_fixtures::Operation(
        1, "", moves, {core_fixtures::EndMill(1, kToolDiameter, "")}, {"X", "Y", "Z"}));
    core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    core->EnableVerification(true, true);
    double removed = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        core->StopSimulation(true);
        state.ResumeTiming();
        core->GoNStepsFw(static_cast<int>(moves.size()) + 1);
        state.PauseTiming();
        core->GetRemovedVolume(removed);
        state.ResumeTiming();
    }
    state.counters["moves"] = static_cast<double>(moves.size());
    state.counters["removed_mm3"] = removed;
    qvVeskanFacade::Destroy();
}
BENCHMARK(BM_CoreJumpToTheEndCutsTheJob)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace bench_core_jump
