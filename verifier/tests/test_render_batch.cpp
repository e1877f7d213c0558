/*
 * Tests a batch triangulation of grid cells over a small box stock, with the healing of views that
 * disagree. A stock fixture builds workpiece, render instance and workers, damages chosen nails,
 * runs one batch and exposes counters, nail heights and triangles for comparison. The instance
 * counters and the running triangle count add up over the batches of one stock, so tests either
 * build a new stock or compare with values read before. Debug settings and log capture are scoped
 * objects that must be alive while the batch runs, since several checks read the logged lines.
 */
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/render/qvvTriangulationWorkers.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvWorkerTriangles.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvOpenMPParams.h"
#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace test_render_batch
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef qvvTriangulationWorkers Workers;

// Cell edge length in nodes. The render instance, the sub-volume setting and the nail-to-cell
// division all have to use this one value, and the expected log texts spell it out as "size:4", so
// a change here needs those strings changed too.
const int32_t kS = 4;
const P3 kBoxLo(1.1f, 1.2f, 1.3f);
const P3 kBoxHi(3.6f, 3.3f, 2.9f);

// A three-view box stock, its render instance and the workers.
class BatchStock
{
public:
    BatchStock()
    {
        m_workpiece.SetThreeViews(true);
        m_workpiece.SetPrecision(0.25f);
        qvvGeometry geometry;
        geometry.SetBox(kBoxLo, kBoxHi);
        m_workpiece.SetGeometry(geometry);
        m_schemes = misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes());
        m_workpiece.SetColorSchemes(m_schemes);
        m_instance.reset(new RenderInstance(&m_workpiece, kS));
        // Single cubes everywhere: every defect of a nail is met.
        m_settings.m_subVolumeSize = kS;
        m_settings.m_noRefinement = 1;
        // With buffers in use even a cell marked untouched is triangulated, which the tests that
        // expect every cell to be counted build on.
        m_settings.m_buffersInUse = true;
    }

    // Gives the node scaling along x, y or z for a = 0, 1 or 2. Each view is asked for its own X
    // scaling, and the view names start with X, Y and Z in turn, so the three views together cover
    // the three axes. Other values of a would read past the table.
    const qvVeskanVerifier::FieldCoordinateScaling& Axis(int a) const
    {
        static const qvvExtFieldWorkpiece::ViewIndex views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                                 qvvExtFieldWorkpiece::VIEW_YZX,
                                                                 qvvExtFieldWorkpiece::VIEW_ZXY};
        return m_workpiece.GetView(views[a]).GetXScaling();
    }
    int32_t CellCount() const { return int32_t(m_instance->GetGrid().GetCellCount()); }
    // Integer division maps a node to the cell that starts at or below it: nail (5, 7) falls in
    // cell column (1, 1), nail (9, 1) in (2, 0).
    int32_t CellOfNail(int32_t i, int32_t j, int32_t k) const
    {
        return int32_t(m_instance->GetGrid().Index(i / kS, j / kS, k / kS));
    }
    // The z node just below the box top.
    int32_t TopNode() const
    {
        int32_t k = 0;
        // Steps up while the next node is still strictly below the top. With an origin of 1.0 and
        // a step of 0.25, for instance, node 7 lies at 2.75 and node 8 at 3.0, so a top of 2.9
        // gives 7.
        while (Axis(2).m_origin + float(k + 1) * Axis(2).m_step < kBoxHi.z)
            ++k;
        return k;
    }
    // The top of XYZ nail (i, j) moved to `below` under the z node the
    // crossing nails see inside: the views disagree there. A shift within
    // the workpiece tolerance (0.0025) the local heal mends, a larger one
    // only the long heal.
    void LowerTop(int32_t i, int32_t j, float below)
    {
        qvvListSurface& view = m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
        ASSERT_NE(nullptr, nail);
        // An uncut box nail holds exactly two elements, bottom and top, so back() is the top. A
        // failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(2u, nail->size());
        const float node = Axis(2).m_origin + float(TopNode()) * Axis(2).m_step;
        // Heights are stored relative to the view origin, so the origin is taken off the world
        // position. With a node at 2.75, an origin of 1.0 and a shift of 0.05, the stored height
        // is 1.7, which is 2.7 in world terms and just under the node.
        nail->back().m_height = node - below - view.GetOrigin()[2];
    }
    // Every XYZ nail, for comparing what the heals did.
    std::vector<std::vector<float>> XyzNails() const
    {
        std::vector<std::vector<float>> all;
        const qvvListSurface& view = m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        for (int j = 0; j < view.GetYScaling().m_count; ++j)
            for (int i = 0; i < view.GetXScaling().m_count; ++i)
            {
                // A vector is added before the elements are read, so a nail without elements still
                // keeps its place and two results compare nail by nail.
                all.emplace_back();
                for (const qvvSurfaceElement& e : *view.GetNail(i, j))
                    all.back().push_back(e.m_height);
            }
        return all;
    }

    // The batch of the given cells (-1 padding).
    int32_t Run(const std::vector<int32_t>& cells, bool report = false)
    {
        int32_t batch[Workers::kBatchSize];
        // Cells past kBatchSize are dropped, so running the whole stock in one batch needs a grid
        // of at most kBatchSize cells. The checks against CellCount() would show a grid that has
        // grown too large.
        for (int i = 0; i < Workers::kBatchSize; ++i)
            batch[i] = i < int(cells.size()) ? cells[size_t(i)] : -1;
        // Returns the number of cells that still fail at the end. m_running is passed on from call
        // to call and therefore accumulates.
        return m_workers.TriangulateBatch(*m_instance, m_settings, batch, m_running, report);
    }
    std::vector<int32_t> AllCells() const
    {
        std::vector<int32_t> cells;
        for (int32_t c = 0; c < CellCount(); ++c)
            cells.push_back(c);
        return cells;
    }
    // Corner positions of every worker's triangles.
    std::vector<std::vector<float>> WorkerTriangles()
    {
        return qvvtest::WorkerTriangles(m_workers);
    }
    // The order is fixed, as tests index it: 0 triangulated cells, 1 local heals, 2 long heals, 3
    // failed heals, 4 running triangle count.
    std::array<int32_t, 5> Counters() const
    {
        return {m_instance->m_cellsTriangulated, m_instance->m_localHeals, m_instance->m_longHeals,
                m_instance->m_failedHeals, m_running};
    }

    // Declared before m_instance, which is given a pointer to it: members are destroyed in reverse
    // order, so the instance goes first.
    qvvExtFieldWorkpiece m_workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_schemes;
    std::unique_ptr<RenderInstance> m_instance;
    Workers m_workers;
    Workers::Settings m_settings;
    int32_t m_running = 0;
};

// Sequential through the flag; parallel is the default.
void SetSequential(BatchStock& stock, bool sequential)
{
    stock.m_settings.m_sequential = sequential ? 1 : 0;
}

// The parameter is true for sequential and false for parallel, so every test of this suite must
// hold in both modes.
class RenderBatch : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { qvOpenMPParams::initialize(); }
};

TEST_P(RenderBatch, AnIntactStockNeedsNoHeal)
{
    BatchStock stock;
    SetSequential(stock, GetParam());
    EXPECT_EQ(0, stock.Run(stock.AllCells()));
    const std::array<int32_t, 5> c = stock.Counters();
    EXPECT_EQ(stock.CellCount(), c[0]);
    EXPECT_EQ(0, c[1] + c[2] + c[3]);
    EXPECT_GT(c[4], 0);
    int32_t sum = 0;
    for (int w = 0; w < Workers::kBatchSize; ++w)
        sum += int32_t(stock.m_workers.GetWorker(w).GetCollector().GetTriangleCount());
    EXPECT_EQ(sum, c[4]) << "the running count holds every worker's triangles once";
}

TEST_P(RenderBatch, ALocalHealThatSucceedsIsCountedOnce)
{
    BatchStock stock;
    SetSequential(stock, GetParam());
    const int32_t i = 5, j = 5, k = stock.TopNode();
    stock.LowerTop(i, j, 0.0005f);
    EXPECT_EQ(0, stock.Run(stock.AllCells()));
    const std::array<int32_t, 5> c = stock.Counters();
    EXPECT_EQ(stock.CellCount(), c[0]) << "each cell once";
    EXPECT_EQ(1, c[1]) << "one local heal";
    EXPECT_EQ(0, c[2]) << "no long heal";
    EXPECT_EQ(0, c[3]);
    // The nail now agrees again: the heal moved it back above the node.
    const qvvListSurface& view = stock.m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const float node = stock.Axis(2).m_origin + float(k) * stock.Axis(2).m_step;
    // The stored height is relative to the origin, which is added back before the comparison with
    // the node's world position.
    EXPECT_GE(view.GetNail(i, j)->back().m_height + view.GetOrigin()[2], node);
}

TEST_P(RenderBatch, ALargerDefectNeedsTheLongHeal)
{
    BatchStock stock;
    SetSequential(stock, GetParam());
    stock.LowerTop(5, 5, 0.05f);
    EXPECT_EQ(0, stock.Run(stock.AllCells()));
    const std::array<int32_t, 5> c = stock.Counters();
    EXPECT_EQ(stock.CellCount(), c[0]);
    // The local heal is tried first and counted although it cannot mend a shift of 0.05, so both
    // counters are expected to be 1.
    EXPECT_EQ(1, c[1]);
    EXPECT_EQ(1, c[2]);
    EXPECT_EQ(0, c[3]) << "the retry after the long heal succeeded";
}

TEST_P(RenderBatch, WithoutHealingAFailingCellIsCountedAndLogged)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nHeal=0\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    BatchStock stock;
    SetSequential(stock, GetParam());
    stock.LowerTop(5, 5, 0.05f);
    const int32_t cell = stock.CellOfNail(5, 5, stock.TopNode());
    EXPECT_EQ(1, stock.Run(stock.AllCells()));
    const std::array<int32_t, 5> c = stock.Counters();
    EXPECT_EQ(0, c[1]) << "no local heal with Heal off";
    EXPECT_EQ(1, c[2]) << "the long heal is still asked for";
    EXPECT_EQ(1, c[3]);
    int32_t x = 0, y = 0, z = 0;
    stock.m_instance->GetGrid().Coordinates(size_t(cell), x, y, z);
    // Grid coordinates times kS give the cell's first node, so cell column (1, 1) is logged as
    // "(4,4,".
    const std::string text = "Warning: Render after heal failed! (" + std::to_string(x * kS) + "," +
                             std::to_string(y * kS) + "," + std::to_string(z * kS) + ", size:4)\n";
    size_t found = 0;
    for (const std::string& line : capture.Lines())
        if (line.find(":\t " + text) != std::string::npos && line.rfind("ORIBEL: ", 0) == 0)
            ++found;
    EXPECT_EQ(1u, found);
}

// A suite of its own, because here the parameter switches healing on or off instead of choosing
// the mode.
class RenderBatchEquality : public RenderBatch
{
};

TEST_P(RenderBatchEquality, ParallelEqualsSequential)
{
    // Defects next to each other and on cell borders, so that a heal of one
    // cell changes nails its neighbours in the batch read.
    struct Defect
    {
        int32_t i, j;
        float below;
    };
    // Shifts below 0.0025 are within reach of the local heal, 0.05 and 0.2 are not. With four
    // nodes per cell, nails (4, 4) and (6, 7) share cell column (1, 1), while (3, 5) and (8, 4)
    // lie in the columns on either side.
    const std::vector<Defect> defects = {
        {4, 4, 0.0005f}, {3, 5, 0.002f}, {8, 4, 0.05f}, {1, 1, 0.0001f}, {6, 7, 0.2f}};
    const bool healOn = GetParam();
    const std::string ini = healOn ? "[DebugEngine]\nHeal=1\n" : "[DebugEngine]\nHeal=0\n";
    qvvtest::ScopedDebugSettings settings(ini);
    // Two separate stocks with equal defects, since a run changes the nails and the second run
    // would otherwise start from healed data.
    BatchStock sequential;
    BatchStock parallel;
    SetSequential(sequential, true);
    SetSequential(parallel, false);
    for (const Defect& d : defects)
    {
        sequential.LowerTop(d.i, d.j, d.below);
        parallel.LowerTop(d.i, d.j, d.below);
    }
    // Reversed, so that batch order is not index order.
    std::vector<int32_t> cells = sequential.AllCells();
    std::reverse(cells.begin(), cells.end());
    const int32_t failedSequential = sequential.Run(cells);
    const int32_t failedParallel = parallel.Run(cells);
    EXPECT_EQ(failedSequential, failedParallel);
    EXPECT_EQ(sequential.Counters(), parallel.Counters());
    // Triangles are compared worker by worker and without a tolerance, so both modes must give
    // each cell to the same worker and heal in the same order.
    EXPECT_EQ(sequential.WorkerTriangles(), parallel.WorkerTriangles());
    EXPECT_EQ(sequential.XyzNails(), parallel.XyzNails());
    if (healOn)
    {
        // Makes sure heals, or failures in the other branch, really took place; otherwise the
        // equalities above could hold without testing anything.
        EXPECT_GT(sequential.Counters()[1], 0);
        EXPECT_GT(sequential.Counters()[2], 0);
    }
    else
    {
        EXPECT_GT(failedSequential, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Order, RenderBatch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "sequential" : "parallel"); });
INSTANTIATE_TEST_SUITE_P(Heal, RenderBatchEquality, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "on" : "off"); });

TEST(RenderBatchOrder, DeferredRetriesRunInBatchOrder)
{
    qvOpenMPParams::initialize();
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nHeal=0\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    BatchStock stock;
    SetSequential(stock, false);
    // Three failing cells, far apart, given in an order unlike their indices.
    stock.LowerTop(1, 1, 0.05f);
    stock.LowerTop(9, 1, 0.05f);
    stock.LowerTop(5, 7, 0.05f);
    const int32_t k = stock.TopNode();
    // The cells start at nodes (8, 0), (0, 0) and (4, 4) in x and y, so a log sorted by index
    // would differ from this order.
    const std::vector<int32_t> order = {stock.CellOfNail(9, 1, k), stock.CellOfNail(1, 1, k),
                                        stock.CellOfNail(5, 7, k)};
    std::vector<int32_t> cells = order;
    // The remaining cells follow the failing ones, so each cell of the grid is in the batch
    // exactly once.
    for (int32_t c = 0; c < stock.CellCount(); ++c)
        if (std::find(order.begin(), order.end(), c) == order.end())
            cells.push_back(c);
    EXPECT_EQ(3, stock.Run(cells));
    std::vector<std::string> logged;
    for (const std::string& line : capture.Lines())
    {
        const size_t at = line.find("Render after heal failed! (");
        // Cuts off whatever precedes the message, so that the remaining text can be compared
        // exactly.
        if (at != std::string::npos)
            logged.push_back(line.substr(at));
    }
    std::vector<std::string> expected;
    for (int32_t cell : order)
    {
        int32_t x = 0, y = 0, z = 0;
        stock.m_instance->GetGrid().Coordinates(size_t(cell), x, y, z);
        expected.push_back("Render after heal failed! (" + std::to_string(x * kS) + "," +
                           std::to_string(y * kS) + "," + std::to_string(z * kS) + ", size:4)\n");
    }
    EXPECT_EQ(expected, logged);
}

TEST(RenderBatchPositions, EmptyPositionsKeepTheirWorkersTriangles)
{
    BatchStock stock;
    SetSequential(stock, true);
    std::vector<int32_t> cells = stock.AllCells();
    stock.Run(cells);
    const std::vector<std::vector<float>> before = stock.WorkerTriangles();
    // If worker 3 had no triangles to begin with, the later comparison would prove nothing.
    ASSERT_FALSE(before[3].empty());
    const int32_t running = stock.m_running;
    const int32_t triangulated = stock.m_instance->m_cellsTriangulated;
    cells[3] = -1;
    // Leaves cells 0, 1, 2, 4 and 5; Run fills the positions from 6 on with -1.
    cells.resize(6);
    stock.Run(cells);
    const std::vector<std::vector<float>> after = stock.WorkerTriangles();
    EXPECT_EQ(before[3], after[3]);
    EXPECT_EQ(triangulated + 5, stock.m_instance->m_cellsTriangulated);
    int32_t added = 0;
    for (int w = 0; w < 6; ++w)
        if (w != 3)
            added += int32_t(after[size_t(w)].size() / 9);
    EXPECT_EQ(running + added, stock.m_running);
}

TEST(RenderBatchPositions, UntouchedCellsAreLeftToTheStockBoxUnlessReportedOrBuffered)
{
    struct Case
    {
        bool buffers;
        bool report;
        int32_t triangulated;
    };
    // An untouched cell is skipped only when neither buffers nor a report ask for it; either one
    // alone is enough to have it triangulated.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.buffers) + " " + std::to_string(c.report));
        BatchStock stock;
        SetSequential(stock, true);
        stock.m_settings.m_buffersInUse = c.buffers;
        stock.m_instance->GetGrid().GetCells()[0].m_untouched = 1;
        stock.Run({0}, c.report);
        EXPECT_EQ(c.triangulated, stock.m_instance->m_cellsTriangulated);
        // Compares two truth values: the worker must be without triangles exactly when the cell
        // was skipped.
        EXPECT_EQ(c.triangulated == 0,
                  stock.m_workers.GetWorker(0).GetCollector().GetTriangleCount() == 0);
    }
}

// An exception that escaped a worker thread would end the program, so the batch has to carry it
// over to the calling thread. The sequential round expects the same error code.
TEST(RenderBatchErrors, AWorkerExceptionIsThrownAfterTheJoin)
{
    qvOpenMPParams::initialize();
    for (bool sequential : {true, false})
    {
        SCOPED_TRACE(sequential);
        BatchStock stock;
        SetSequential(stock, sequential);
        qvvSurfaceElementList* nail =
            stock.m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(5, 5);
        ASSERT_NE(nullptr, nail);
        // A zero normal has no direction; this top element is what makes the run throw.
        nail->back().m_data.m_normalX = 0.0f;
        nail->back().m_data.m_normalY = 0.0f;
        nail->back().m_data.m_normalZ = 0.0f;
        try
        {
            stock.Run(stock.AllCells());
            // Reached only if Run returns normally, which would mean that the error was lost.
            FAIL() << "no exception";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(2189u, e.GetErrorCode());
        }
    }
}

TEST(RenderBatchStats, TheHealLineHoldsTheInstanceCounters)
{
    struct Case
    {
        const char* ini;
        bool logged;
    };
    // The line needs both flags: the heal statistics must be on and debug messages must be shown.
    const Case cases[] = {{"[DebugEngine]\nShowHealStats=1\nShowDebugMessages=1\n", true},
                          {"[DebugEngine]\nShowHealStats=1\nShowDebugMessages=0\n", false},
                          {"[DebugEngine]\nShowHealStats=0\nShowDebugMessages=1\n", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        qvvtest::ScopedDebugSettings settings(c.ini);
        BatchStock stock;
        // Four different values set by hand, so that swapped counters would show in the text and
        // no batch has to run.
        stock.m_instance->m_localHeals = 3;
        stock.m_instance->m_longHeals = 2;
        stock.m_instance->m_failedHeals = 1;
        stock.m_instance->m_cellsTriangulated = 40;
        qvvtest::DebugCapture capture;
        LogHealStats(*stock.m_instance);
        size_t found = 0;
        for (const std::string& line : capture.Lines())
            if (line.find(":\t Healed Subvolumes: local: 3, long: 2, failed: 1 from 40\n") !=
                std::string::npos)
                ++found;
        EXPECT_EQ(c.logged ? 1u : 0u, found);
    }
}

} // namespace

} // namespace test_render_batch
