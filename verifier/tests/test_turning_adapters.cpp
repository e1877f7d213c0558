/*
 * Checks that the two nail adapters cut the right nail of a list surface and keep their records
 * straight. A fixture builds a small surface and its nail groups, and the tests subtract height
 * intervals through an adapter that sees just the interleaved rows. Each test then reads the
 * outcome back from the surface's nails, the groups' dirty marks, the adapter's counters or the
 * cutting results. The adapters work directly on the fixture's surface and groups, so those must
 * exist before an adapter is built and outlive it. Calls that remove nothing, calls outside the
 * grid and calls from parallel workers are covered too.
 */
#include "foundation/misc/qvRangeException.h"
#include "verifier/simulation/qvvTListSurface_NailSetAdapter.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test_turning_adapters
{

namespace
{

using Verifier::qvvListSurface;
using Verifier::qvvListSurfaceNailSetAdapter;
using Verifier::qvvListSurfaceNailSetAdapterExchanged;
using Verifier::qvvNailElementData;
using Verifier::qvvNailGroupField;
using Verifier::qvvSurfaceElementList;
typedef cadcam::qvTPoint3d<float> Vec;

// A 5 x 8 grid of full nails from z = -5 to 5 (heights 0 .. 10 over the
// nail origin -5), cut by interleaving 1 of 3 (rows 1, 4, 7), groups of
// 2 columns by 1 interleaved row.
class TurningAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a step of 1 the nodes include both ends, so an extent of 4 gives 5 columns and an
        // extent of 7 gives 8 rows.
        const float extent[3] = {4.0f, 7.0f, 10.0f};
        const float origin[3] = {-2.0f, -3.0f, -5.0f};
        m_surface.reset(new qvvListSurface(2));
        m_surface->Initialize(extent, origin, 1.0f, 1.0f);
        m_surface->FillWithDefaultNail(-5.0f, 5.0f);
        // Interleaved row k stands for global row 1 + 3 * k. The same object shapes the group
        // layout and the adapter grid below; if the two differed, a cut would mark a group that
        // does not cover its row.
        const FieldInterleaving interleaving(3, 1);
        m_groups.reset(new qvvNailGroupField(
            Verifier::ComputeGroupLayout(*m_surface, 2, 1, interleaving), *m_surface, 0.0f));
        // Cleared so that MarkedGroups reports just the marks set by a test's own cuts, whatever
        // state the groups were constructed in.
        for (auto& group : m_groups->GetIntervalGroups())
            group.m_dirty = 0;
        // Columns keep the surface's full scaling and only the rows are thinned out, so valid
        // cells are columns 0 to 4 and rows 0 to 2.
        m_grid.m_x = m_surface->GetXScaling();
        m_grid.m_y =
            Verifier::qvvListSurfaceInterleavedScaling(m_surface->GetYScaling(), interleaving);
    }

    // Group marks as (group column + group row * group columns).
    std::vector<int> MarkedGroups() const
    {
        // Indices are collected in ascending order, so a test can compare the result directly with
        // a sorted list.
        std::vector<int> marked;
        const auto& groups = m_groups->GetIntervalGroups();
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].m_dirty)
                marked.push_back(static_cast<int>(g));
        return marked;
    }

    // Every nail but (x, y) still the shared full nail.
    void ExpectOnlyNailWritten(int x, int y) const
    {
        // Relies on uncut nails pointing at a shared full nail, with a nail getting its own list
        // once it is written. Passing (-1, -1) matches no cell and so demands that the whole
        // surface is untouched.
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 5; ++i)
            {
                SCOPED_TRACE(testing::Message() << "nail " << i << ", " << j);
                const qvvSurfaceElementList* nail = m_surface->GetNail(i, j);
                EXPECT_EQ(i == x && j == y, !m_surface->IsSharedNail(nail));
            }
    }

    // Declared before m_groups, which is built from it, so that the groups are destroyed first.
    std::unique_ptr<qvvListSurface> m_surface;
    std::unique_ptr<qvvNailGroupField> m_groups;
    Verifier::qvvListSurfaceGridXY m_grid;
};

TEST_F(TurningAdapterTest, ConstructionTakesNailOriginAndStartsClean)
{
    // The tolerance is nonzero on purpose: the exchanged copy below is expected to report 0, which
    // could not be told from a copied value if this were 0 as well.
    qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.25f);
    EXPECT_FLOAT_EQ(-5.0f, adapter.GetNailOrigin());
    EXPECT_FLOAT_EQ(0.25f, adapter.GetMergeTolerance());
    EXPECT_EQ(0u, adapter.GetCallCount());
    EXPECT_EQ(0u, adapter.GetChangeCount());
    EXPECT_FALSE(adapter.HasChanged());
    EXPECT_FLOAT_EQ(-1.0f, adapter.m_elementValue);
    EXPECT_EQ(0, adapter.m_elementFlag);
    EXPECT_EQ(0, adapter.m_secondFlag);
    EXPECT_EQ(3, adapter.GetContainer().m_y.m_count);

    const qvvListSurfaceNailSetAdapterExchanged exchanged(adapter);
    EXPECT_FLOAT_EQ(0.0f, exchanged.GetMergeTolerance());
    EXPECT_EQ(&adapter.GetListSurface(), &exchanged.GetListSurface());
    EXPECT_EQ(m_groups.get(), exchanged.GetNailGroupField());
    // The axes trade places in the exchanged copy: the 3 interleaved rows, with their division
    // number 1, move to x and the 5 columns move to y.
    EXPECT_EQ(3, exchanged.GetContainer().m_x.m_count);
    EXPECT_EQ(1, exchanged.GetContainer().m_x.m_divisionNumber);
    EXPECT_EQ(5, exchanged.GetContainer().m_y.m_count);
}

// Interleaved row 2 of division 1 of 3 is global row 7; the plain adapter
// takes (column, row), the exchanged copy (row, column), and both reach the
// same nail and the same group.
TEST_F(TurningAdapterTest, InterleavedRowAddressesGlobalRowInBothAxisOrders)
{
    for (int exchangedOrder = 0; exchangedOrder < 2; ++exchangedOrder)
    {
        SCOPED_TRACE(exchangedOrder ? "exchanged" : "plain");
        // Builds a fresh surface and groups for each pass. Both passes cut the same interval of
        // the same nail, so without this the second would find the material already gone and
        // report no change. The adapter has to be created afterwards, because it is bound to the
        // new objects.
        SetUp();
        qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.0f);
        qvvNailElementData lower;
        lower.m_value = 7.0f;
        lower.m_flag = 1;
        qvvNailElementData upper;
        upper.m_value = 8.0f;
        // One normal leans along x and the other along y, so a missing or wrong swap of these two
        // components shows up in the checks below.
        const Vec a(0.6f, 0.0f, 0.8f);
        const Vec b(0.0f, 0.6f, -0.8f);
        bool changed = false;
        if (exchangedOrder)
        {
            qvvListSurfaceNailSetAdapterExchanged exchanged(adapter);
            changed = exchanged.SubtractInterval(2, 3, 4.0f, 6.0f, a, b, lower, upper);
            EXPECT_EQ(1u, exchanged.GetChangeCount());
            EXPECT_TRUE(exchanged.HasChanged());
        }
        else
        {
            changed = adapter.SubtractInterval(3, 2, 4.0f, 6.0f, a, b, lower, upper);
            EXPECT_EQ(1u, adapter.GetChangeCount());
            EXPECT_TRUE(adapter.HasChanged());
        }
        EXPECT_TRUE(changed);
        ExpectOnlyNailWritten(3, 7);
        // Column 3 lies in group column 1 of 3, interleaved row 2 in group row 2.
        EXPECT_EQ(std::vector<int>({1 + 2 * 3}), MarkedGroups());

        const qvvSurfaceElementList& nail = *m_surface->GetNail(3, 7);
        // The full nail holds the two boundaries 0 and 10; cutting 4 to 6 out of it leaves 0, 4,
        // 6, 10. Entry 1 closes the lower piece and takes the lower data, entry 2 opens the upper
        // piece and takes the upper data. The assertion stops the test before entries are read
        // that a shorter list would not have.
        ASSERT_EQ(4u, nail.size());
        EXPECT_FLOAT_EQ(4.0f, nail[1].m_height);
        EXPECT_FLOAT_EQ(6.0f, nail[2].m_height);
        EXPECT_FLOAT_EQ(7.0f, nail[1].m_data.m_value);
        EXPECT_EQ(1, nail[1].m_data.m_flag);
        EXPECT_FLOAT_EQ(8.0f, nail[2].m_data.m_value);
        EXPECT_EQ(0, nail[2].m_data.m_flag);
        EXPECT_FLOAT_EQ(-2147483648.0f, nail[1].m_data.m_marker);
        EXPECT_FLOAT_EQ(-2147483648.0f, nail[2].m_data.m_marker);
        // The exchanged copy gets normals in its own axis order: (a, b, c)
        // is stored as (b, a, c).
        const Vec storedA = exchangedOrder ? Vec(a.y, a.x, a.z) : a;
        // For example, b = (0, 0.6, -0.8) is expected as (0.6, 0, -0.8) after the exchanged call.
        const Vec storedB = exchangedOrder ? Vec(b.y, b.x, b.z) : b;
        EXPECT_FLOAT_EQ(storedA.x, nail[1].m_data.m_normalX);
        EXPECT_FLOAT_EQ(storedA.y, nail[1].m_data.m_normalY);
        EXPECT_FLOAT_EQ(storedA.z, nail[1].m_data.m_normalZ);
        EXPECT_FLOAT_EQ(storedB.x, nail[2].m_data.m_normalX);
        EXPECT_FLOAT_EQ(storedB.y, nail[2].m_data.m_normalY);
        EXPECT_FLOAT_EQ(storedB.z, nail[2].m_data.m_normalZ);
    }
}

TEST_F(TurningAdapterTest, SubtractionThatRemovesNothingOnlyCountsTheCall)
{
    qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.0f);
    const qvvNailElementData data;
    // Above the material (heights 0 .. 10), then once more on a hole cut first.
    EXPECT_FALSE(
        adapter.SubtractInterval(1, 0, 11.0f, 12.0f, Vec(0, 0, 1), Vec(0, 0, -1), data, data));
    EXPECT_EQ(1u, adapter.GetCallCount());
    EXPECT_EQ(0u, adapter.GetChangeCount());
    EXPECT_FALSE(adapter.HasChanged());
    EXPECT_TRUE(MarkedGroups().empty());

    EXPECT_TRUE(
        adapter.SubtractInterval(1, 0, 2.0f, 3.0f, Vec(0, 0, 1), Vec(0, 0, -1), data, data));
    // Clears the changed flag but not the counters, which is why one change is still expected at
    // the end while HasChanged is false again.
    adapter.ResetChanged();
    for (auto& group : m_groups->GetIntervalGroups())
        group.m_dirty = 0;
    // 2.2 to 2.8 lies wholly within the hole from 2 to 3, so no boundary moves. It is the third
    // call, but the change count stays at 1.
    EXPECT_FALSE(
        adapter.SubtractInterval(1, 0, 2.2f, 2.8f, Vec(0, 0, 1), Vec(0, 0, -1), data, data));
    EXPECT_EQ(3u, adapter.GetCallCount());
    EXPECT_EQ(1u, adapter.GetChangeCount());
    EXPECT_FALSE(adapter.HasChanged());
    EXPECT_TRUE(MarkedGroups().empty());
}

TEST_F(TurningAdapterTest, CellOutsideTheViewThrowsBeforeAnyWrite)
{
    qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.0f);
    qvvListSurfaceNailSetAdapterExchanged exchanged(adapter);
    const qvvNailElementData data;
    const Vec up(0, 0, 1);
    const Vec down(0, 0, -1);
    // Column 5 would wrap into the next row; interleaved row 3 is global row 10.
    EXPECT_THROW(adapter.SubtractInterval(5, 0, 1.0f, 2.0f, up, down, data, data),
                 misc::qvIdxRangeException<int32_t>);
    EXPECT_THROW(adapter.SubtractInterval(0, 3, 1.0f, 2.0f, up, down, data, data),
                 misc::qvIdxRangeException<int32_t>);
    EXPECT_THROW(adapter.SubtractInterval(-1, 0, 1.0f, 2.0f, up, down, data, data),
                 misc::qvIdxRangeException<int32_t>);
    // Here the first index is the row, so 3 is too large although it would be a valid column for
    // the plain adapter. In the next call the 5 is a column and exceeds 4.
    EXPECT_THROW(exchanged.SubtractInterval(3, 0, 1.0f, 2.0f, up, down, data, data),
                 misc::qvIdxRangeException<int32_t>);
    EXPECT_THROW(exchanged.SubtractInterval(0, 5, 1.0f, 2.0f, up, down, data, data),
                 misc::qvIdxRangeException<int32_t>);
    ExpectOnlyNailWritten(-1, -1);
    EXPECT_EQ(0u, adapter.GetChangeCount());
    EXPECT_TRUE(MarkedGroups().empty());
}

TEST_F(TurningAdapterTest, CuttingResultsReportTheGlobalCell)
{
    qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.0f);
    // The records land in this vector through the pointer in the context, so it has to stay alive
    // for as long as the adapter cuts.
    std::vector<Verifier::qvvCuttingResultRecord> results;
    Verifier::qvvCuttingResultContext record;
    record.m_results = &results;
    adapter.SetCuttingResultContext(record);
    const qvvNailElementData data;
    ASSERT_TRUE(
        adapter.SubtractInterval(4, 1, 2.0f, 3.0f, Vec(0, 0, 1), Vec(0, 0, -1), data, data));
    // Without this check the loop below would pass on an empty list without testing anything.
    ASSERT_FALSE(results.empty());
    for (const auto& r : results)
    {
        // Column 4 passes through unchanged, while interleaved row 1 becomes global row 1 + 3 * 1
        // = 4.
        EXPECT_EQ(4, r.m_column);
        EXPECT_EQ(4, r.m_row);
    }
    // The adapter's own record is left as it was set.
    EXPECT_EQ(0, adapter.GetCuttingResultContext().m_column);
    EXPECT_EQ(0, adapter.GetCuttingResultContext().m_row);
}

// Workers on distinct nails share the counters, the flag and the marks.
TEST_F(TurningAdapterTest, ParallelWorkersCountEveryCallAndChange)
{
    qvvListSurfaceNailSetAdapter adapter(*m_surface, m_groups.get(), m_grid, 0.0f);
    const qvvNailElementData data;
    const int rounds = 200;
    // One worker per nail, as the conversions run.
#pragma omp parallel for schedule(dynamic, 1)
    for (int cell = 0; cell < 15; ++cell)
        for (int k = 0; k < rounds; ++k)
        {
            // Each cut is 0.01 long and starts 0.02 after the one before: 0.005 to 0.015, then
            // 0.025 to 0.035, up to about 3.995. The gaps keep the cuts apart and all lie inside
            // the material, so every call must count as a change.
            const float from = 0.02f * static_cast<float>(k) + 0.005f;
            adapter.SubtractInterval(cell % 5, cell / 5, from, from + 0.01f, Vec(0, 0, 1),
                                     Vec(0, 0, -1), data, data);
        }
    // 15 nails with 200 cuts each give 3000. An increment lost between threads would leave either
    // counter below that.
    EXPECT_EQ(static_cast<uint32_t>(15 * rounds), adapter.GetCallCount());
    EXPECT_EQ(static_cast<uint32_t>(15 * rounds), adapter.GetChangeCount());
    EXPECT_TRUE(adapter.HasChanged());
    // The 5 columns fall into 3 group columns, the last holding column 4 alone, and with 3 group
    // rows that makes 9 groups, each reached by a cut.
    EXPECT_EQ(9u, MarkedGroups().size());
    // Each separate cut adds two boundaries to the original two, giving 402 per nail. Cell 7, for
    // example, is column 2 in interleaved row 1, which is global row 4.
    for (int cell = 0; cell < 15; ++cell)
        EXPECT_EQ(2u + 2u * rounds, m_surface->GetNail(cell % 5, 1 + 3 * (cell / 5))->size());
}

} // namespace

} // namespace test_turning_adapters
