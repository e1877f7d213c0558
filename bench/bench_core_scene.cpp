// Redraws of the core's view of the 5-axis table-table machine with its
// parts, the tool, the tool path and the stock cut at the verifier's finest
// precision, offscreen with Mesa's software renderer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowSurface.h"
#include "testing/qvTempFolder.h"

namespace
{

HWND const kWindow = reinterpret_cast<HWND>(0x7c);
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The stock's longest side: 500 cells of 0.1 mm.
constexpr float kStockX = 50.0f;
constexpr float kStockY = 40.0f;
constexpr float kStockZ = 30.0f;
// Added to the Z of the moves below. A cutting height of 27 becomes 27 - 720 + 160 = -533 on the
// machine's axis.
constexpr double kSpindle = 160.0;
// Must stay above 1: the spacing of the passes divides by kPasses - 1.
constexpr int kPasses = 8;

// Stands in for a window on top of an offscreen context. It keeps a reference, so the context has
// to outlive it. There is nothing to present, so a swap waits for GL to finish instead, and a
// redraw that ends in a swap is timed with its drawing done.
class Surface : public platform::gl::qvWindowSurface
{
public:
    explicit Surface(platform::gl::OffscreenContext& context) : m_context(context) {}
    bool MakeCurrent() override { return m_context.MakeCurrent(); }
    void SwapBuffers() override { platform::gl::Api().Finish(); }
    int Width() const override { return m_context.Width(); }
    int Height() const override { return m_context.Height(); }
    platform::gl::OffscreenContext& m_context;
};

// A binary STL box standing on the frame's origin.
void WriteBox(const std::string& path, float x, float y, float z)
{
    // Corners 0 to 3 lie on z = 0 and corner i + 4 is straight above corner i; the faces below
    // rely on that numbering.
    const float p[8][3] = {{-x / 2, -y / 2, 0}, {x / 2, -y / 2, 0},  {x / 2, y / 2, 0},
                           {-x / 2, y / 2, 0},  {-x / 2, -y / 2, z}, {x / 2, -y / 2, z},
                           {x / 2, y / 2, z},   {-x / 2, y / 2, z}};
    // Corners run counterclockwise seen from outside, so the bottom is listed 0, 3, 2, 1 and the
    // top 4, 5, 6, 7. Changing the order would turn a face inward.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    FILE* file = std::fopen(path.c_str(), "wb");
    // The rest of the 80 bytes is zero. The text must not begin with "solid", which marks an ASCII
    // STL.
    char header[80] = "box";
    std::fwrite(header, 1, sizeof header, file);
    // Six faces of two triangles; it has to match what the loop writes.
    const uint32_t count = 12;
    std::fwrite(&count, sizeof count, 1, file);
    for (const auto& q : quads)
    {
        // Splits the quad along its first diagonal and keeps its winding: 0, 3, 2, 1 gives 0, 3, 2
        // and 0, 2, 1.
        const int tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris)
        {
            const float normal[3] = {0, 0, 0};
            std::fwrite(normal, sizeof(float), 3, file);
            for (int corner : t)
                std::fwrite(p[corner], sizeof(float), 3, file);
            // A triangle's record is 12 floats and these 2 bytes, 50 in all, with no padding.
            // Writing field by field keeps it so, and the file comes to 80 + 4 + 12 * 50 = 684
            // bytes.
            const uint16_t attribute = 0;
            std::fwrite(&attribute, sizeof attribute, 1, file);
        }
    }
    std::fclose(file);
}

// The machine with the stock cut, drawn once, in the offscreen window.
class MachineWithStock
{
public:
    // The order matters: the surface is registered before a core is created on its window, the
    // stock file is written and closed before a node names it, and the stock node is in place
    // before the operations are loaded and run.
    MachineWithStock() : m_context(kWidth, kHeight), m_surface(m_context)
    {
        platform::gl::RegisterWindowSurface(kWindow, &m_surface);
        const std::string stockFile = m_folder.File("stock.stl");
        WriteBox(stockFile, kStockX, kStockY, kStockZ);
        qvVeskanFacade::Destroy();
        {
            // The inner block limits the variable to the creation of the core.
            const qvtest::ScopedEnvironment library("QV_VERIFIER_LIBRARY", QV_VERIFIER_PATH);
            m_core = qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
        }
        m_core->LoadMachineDefinition(std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml", nullptr);
        qvVeskanMDef& mdef = *m_core->GetMDef();
        // The parent is described by kind and id, and GetNodeData is called on it before the stock
        // is added under it. Both nodes come from Alloc and are given back with Free once AddNode
        // has returned.
        qvVeskanMDefNode* parent = qvVeskanMDefNode::Alloc();
        parent->m_kind = qvVeskanMDefNode::kTransformation;
        parent->m_id = "workpiece_transform";
        mdef.GetNodeData(*parent);
        qvVeskanMDefNode* stock = qvVeskanMDefNode::Alloc();
        stock->m_kind = qvVeskanMDefNode::kStock;
        stock->m_id = "stock";
        stock->m_geometryFile = stockFile;
        mdef.AddNode(*parent, *stock);
        qvVeskanMDefNode::Free(stock);
        qvVeskanMDefNode::Free(parent);

        // Passes across the stock's top, the table at rest; part to machine as
        // the workpiece's frame places it.
        std::vector<core_fixtures::Move> moves;
        // Takes a point in the stock's frame to machine axes, with part Y running against machine
        // X and part X along machine Y. The first point (-40, -15, 50) becomes (417, 358, -510).
        // The two rotary values stay 0.
        const auto add = [&](double x, double y, double z, bool rapid)
        {
            moves.push_back(
                {{float(402 - y), float(398 + x), float(z - 720 + kSpindle), 0.0f, 0.0f},
                 rapid,
                 1.0f,
                 ""});
        };
        // Starts 20 above the stock's top and 15 beyond its edge at x = -25, so the way down to
        // cutting height is beside the stock.
        add(-40, -15, 50, true);
        for (int pass = 0; pass < kPasses; ++pass)
        {
            // Spreads the passes evenly from -15 to 15: pass 1 lies at about -10.7, pass 7 at 15.
            const double y = -15 + 30.0 * pass / (kPasses - 1);
            // The first move steps over at the end where the last pass stopped, the second crosses
            // the stock 3 below its top. Odd passes run back, so the path zigzags without
            // returning.
            add(pass % 2 ? 40 : -40, y, kStockZ - 3, false);
            add(pass % 2 ? -40 : 40, y, kStockZ - 3, false);
        }
        core_fixtures::OperationList list;
        // Five axis names for the five values of a move, in the same order.
        list.push_back(core_fixtures::Operation(1, "", moves, {core_fixtures::EndMill(1, 6.0, "")},
                                                {"X", "Y", "Z", "A", "C"}));
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        m_core->EnableVerification(true, true);
        View()->EnableStock(true, false);
        m_core->SetSimulationSpeed(qvVeskanFacade::kMaxSimulationSpeed);
        m_core->RunSimulation();
        // Plays the 17 moves, one approach and two for each of 8 passes, in a single large advance
        // at top speed.
        m_core->Advance(1000);
        // Draws once here so that the cost of a first redraw stays out of the timed loops.
        View()->RenderScene();
    }
    // The core goes first, while its window still has a surface. The members, with the GL context,
    // are destroyed after this body.
    ~MachineWithStock()
    {
        qvVeskanFacade::Destroy();
        platform::gl::UnregisterWindowSurface(kWindow);
    }
    MachineWithStock(const MachineWithStock&) = delete;
    MachineWithStock& operator=(const MachineWithStock&) = delete;

    qvIVeskinViewService* View() const { return m_core->GetViewService(); }
    void Count(benchmark::State& state) const
    {
        // The cast is unchecked: it holds as long as the core's view service is a
        // qvVeskanViewService.
        const qvVeskanViewScene& scene = static_cast<qvVeskanViewService*>(View())->GetScene();
        state.counters["parts"] = static_cast<double>(scene.m_parts.size());
        // 1 when the verifier drew the stock as cut.
        state.counters["material"] = scene.m_verifier != nullptr ? 1.0 : 0.0;
    }

private:
    // Declared before m_surface, which binds a reference to it; members are built in this order
    // and destroyed in reverse.
    platform::gl::OffscreenContext m_context;
    Surface m_surface;
    qvtest::TempFolder m_folder;
    // Not deleted here: the facade's static Create and Destroy manage it.
    qvVeskanFacade* m_core = nullptr;
};

void BM_CoreRenderMachineWithStock(benchmark::State& state)
{
    // Asked before the scene is built, since its constructor needs an offscreen context.
    if (!platform::gl::OffscreenContext::DisplayAvailable())
    {
        state.SkipWithError("no EGL display");
        return;
    }
    MachineWithStock scene;
    for (auto _ : state)
        scene.View()->RenderScene();
    scene.Count(state);
}
BENCHMARK(BM_CoreRenderMachineWithStock)->Unit(benchmark::kMillisecond);

// One step of a right drag, which turns the scene, and the redraw it asks
// for: the view's frame while the user rotates.
void BM_CoreRotateStepAndRender(benchmark::State& state)
{
    if (!platform::gl::OffscreenContext::DisplayAvailable())
    {
        state.SkipWithError("no EGL display");
        return;
    }
    MachineWithStock scene;
    qvIVeskinViewService* view = scene.View();
    const int x = kWidth / 2, y = kHeight / 2;
    const uint32_t rightButton = 512;
    // The button stays down for the whole loop, so the timed moves belong to one drag; it is
    // released after the loop.
    view->OnMouseButtonDown(rightButton, 0, x, y);
    int step = 0;
    for (auto _ : state)
    {
        // Back and forth, so that the scene stays in the window.
        ++step;
        // The offsets repeat every four steps: (3, 2), (0, 0), (3, 0), (0, 2). Two steps in a row
        // never share a position, so the pointer really moves before every redraw.
        view->OnMouseMove(x + (step % 2 != 0 ? 3 : 0), y + (step % 4 < 2 ? 2 : 0));
        view->RenderScene();
    }
    view->OnMouseButtonUp(rightButton, x, y);
    scene.Count(state);
}
BENCHMARK(BM_CoreRotateStepAndRender)->Unit(benchmark::kMillisecond);

} // namespace
