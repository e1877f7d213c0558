// Batches whose untouched cells leave few cells to mesh: whether or not the
// team is started for them, the parallel order gives the sequential result.
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/render/qvvTriangulationWorkers.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvWorkerTriangles.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvOpenMPParams.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace test_render_batch_team
{

using namespace Verifier;

namespace
{

typedef qvvTriangulationWorkers Workers;

// Nodes per cell edge. The render instance, the settings and the nail-to-cell divisions in
// CellOfTopNail all take this number, so they must keep sharing it.
const int32_t kS = 4;

// A three-view box stock drawn through display lists (untouched cells are
// left to the stock box), its render instance and the workers.
struct TeamStock
{
    // Two stocks built with different arguments differ only in m_sequential, so a difference
    // between their results comes from the order of the work and not from the input.
    explicit TeamStock(bool sequential)
    {
        workpiece.SetThreeViews(true);
        workpiece.SetPrecision(0.25f);
        qvvGeometry geometry;
        geometry.SetBox(cadcam::qvTPoint3d<float>(1.1f, 1.2f, 1.3f),
                        cadcam::qvTPoint3d<float>(3.6f, 3.3f, 2.9f));
        workpiece.SetGeometry(geometry);
        workpiece.SetColorSchemes(
            misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
        instance.reset(new RenderInstance(&workpiece, kS));
        settings.m_subVolumeSize = kS;
        settings.m_noRefinement = 1;
        settings.m_buffersInUse = false;
        settings.m_sequential = sequential ? 1 : 0;
    }

    const qvVeskanVerifier::FieldCoordinateScaling& ZAxis() const
    {
        return workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling();
    }
    // The z node just below the box top.
    int32_t TopNode() const
    {
        // The largest k whose node lies strictly below the box top; 2.9 repeats the upper z given
        // to SetBox and must change with it. With an origin of 1.0 and a step of 0.25, for
        // instance, k stops at 7, because 2.75 is below 2.9 and 3.0 is not.
        int32_t k = 0;
        while (ZAxis().m_origin + float(k + 1) * ZAxis().m_step < 2.9f)
            ++k;
        return k;
    }
    // Integer division takes nodes to cells: nail (4, 4) falls in column (1, 1), nail (8, 4) in
    // column (2, 1), and a top node of 7 in layer 1.
    int32_t CellOfTopNail(int32_t i, int32_t j) const
    {
        return int32_t(instance->GetGrid().Index(i / kS, j / kS, TopNode() / kS));
    }
    // The top of XYZ nail (i, j) moved below the node the crossing nails
    // see: the views disagree there and the cell needs a heal.
    void LowerTop(int32_t i, int32_t j, float below)
    {
        qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
        // A failed ASSERT returns from this function only; the calling test goes on.
        ASSERT_NE(nullptr, nail);
        ASSERT_EQ(2u, nail->size());
        const float node = ZAxis().m_origin + float(TopNode()) * ZAxis().m_step;
        // Heights are stored relative to the view's z origin, hence the subtraction. The last
        // element of the two is the top one; the bottom stays as it was.
        nail->back().m_height = node - below - view.GetOrigin()[2];
    }
    // Heights of each XYZ nail, row by row, copied out so that two stocks can be compared after
    // their runs.
    std::vector<std::vector<float>> XyzNails() const
    {
        std::vector<std::vector<float>> all;
        const qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        for (int j = 0; j < view.GetYScaling().m_count; ++j)
            for (int i = 0; i < view.GetXScaling().m_count; ++i)
            {
                all.emplace_back();
                for (const qvvSurfaceElement& e : *view.GetNail(i, j))
                    all.back().push_back(e.m_height);
            }
        return all;
    }
    std::vector<std::vector<float>> WorkerTriangles() { return qvvtest::WorkerTriangles(workers); }
    // Meshes one batch and returns the failure count followed by the instance's counters: index 1
    // holds the meshed cells, 2 the local heals and 3 the long ones.
    std::array<int32_t, 6> Run(const std::vector<int32_t>& cells)
    {
        int32_t batch[Workers::kBatchSize];
        // The batch has a fixed length, so unused slots are filled with -1. Cells beyond
        // kBatchSize would be dropped silently, which is why the test checks the size first.
        for (int i = 0; i < Workers::kBatchSize; ++i)
            batch[i] = i < int(cells.size()) ? cells[size_t(i)] : -1;
        const int32_t failed = workers.TriangulateBatch(*instance, settings, batch, running, false);
        return {failed,
                instance->m_cellsTriangulated,
                instance->m_localHeals,
                instance->m_longHeals,
                instance->m_failedHeals,
                running};
    }

    // Declared before the instance, which is built on a pointer to it, so that the workpiece is
    // destroyed after the instance.
    qvvExtFieldWorkpiece workpiece;
    std::unique_ptr<RenderInstance> instance;
    Workers workers;
    Workers::Settings settings;
    int32_t running = 0;
};

TEST(RenderBatchTeam, UntouchedCellsLeaveTheParallelResultEqualToTheSequentialOne)
{
    qvOpenMPParams::initialize();
    qvvtest::ScopedDebugSettings debug("[DebugEngine]\nHeal=1\n");
    struct Case
    {
        const char* name;
        // Cells left untouched: all but the first meshed one, or every
        // other one.
        bool onlyOneMeshed;
    };
    const Case cases[] = {{"one meshed cell", true}, {"every other cell untouched", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh stocks for each case, since lowered nails, untouched flags and counters would
        // otherwise carry over.
        TeamStock sequential(true);
        TeamStock parallel(false);
        for (TeamStock* stock : {&sequential, &parallel})
        {
            // Two defects of different depth in neighbouring cell columns, applied alike to both
            // stocks.
            stock->LowerTop(4, 4, 0.0005f);
            stock->LowerTop(8, 4, 0.05f);
        }
        // Both stocks share one geometry, so the index found in one holds for the other.
        const int32_t meshed = sequential.CellOfTopNail(4, 4);
        std::vector<int32_t> cells;
        for (int32_t cell = 0; cell < int32_t(sequential.instance->GetGrid().GetCellCount());
             ++cell)
            cells.push_back(cell);
        ASSERT_LE(cells.size(), size_t(Workers::kBatchSize));
        for (TeamStock* stock : {&sequential, &parallel})
            for (size_t k = 0; k < cells.size(); ++k)
            {
                // The list runs from 0 without gaps, so k is also the cell index: the second case
                // leaves the odd cells untouched.
                const bool untouched = c.onlyOneMeshed ? cells[k] != meshed : k % 2 == 1;
                stock->instance->GetGrid().GetCells()[size_t(cells[k])].m_untouched =
                    untouched ? 1 : 0;
            }

        // Both runs must be finished before the triangles and nails are compared below.
        const std::array<int32_t, 6> expected = sequential.Run(cells);
        EXPECT_EQ(expected, parallel.Run(cells));
        EXPECT_EQ(sequential.WorkerTriangles(), parallel.WorkerTriangles());
        EXPECT_EQ(sequential.XyzNails(), parallel.XyzNails());
        // The defect's cell was meshed and healed.
        EXPECT_GT(expected[1], 0);
        // Either kind of heal will do, so the two counters are added.
        EXPECT_GT(expected[2] + expected[3], 0);
        if (c.onlyOneMeshed)
        {
            EXPECT_EQ(1, expected[1]);
        }
    }
}

} // namespace

} // namespace test_render_batch_team
