/*
 * Tests the search for the cells of a nail field that a box may reach, which works on whole groups
 * of cells. A fixture builds a height field with its group field and view; random boxes are
 * compared with a plain search over the groups, and fixed cases cover the tolerance, clamping,
 * inverted intervals and interleaved rows. The last test uses nails that are lists of surface
 * elements, where a box can also lie in free space. The group field learns of changed heights
 * through dirty marks, so a change to a node must be marked before the next query.
 */
#include "verifier/intersection/qvvNailGroupFieldView.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace test_si_view
{

using namespace Verifier;
using qvvtest::MakeBox;
using qvvtest::MakeScaling;
using qvvtest::Scaling;

namespace
{

// A height field of nodes x + g * nx, with the group field and view of one
// thread of an interleaving.
struct HeightFixture
{
    Scaling m_x, m_y;
    int32_t m_gx, m_gy;
    FieldInterleaving m_interleaving;
    // The order of these members matters: the field is built from the nodes and the view from the
    // field's address. Destruction runs the other way, so neither outlives what it refers to.
    qvvNailVector m_nodes;
    std::unique_ptr<qvvNailGroupField> m_field;
    std::unique_ptr<qvvNailGroupFieldView> m_view;

    // The nodes cover all global rows, including those of other threads; only the group field is
    // limited to the rows of this interleaving. The heights are filled in before the field is
    // built from them.
    HeightFixture(const Scaling& x, const Scaling& y, int32_t gx, int32_t gy,
                  const FieldInterleaving& interleaving, float height)
        : m_x(x), m_y(y), m_gx(gx), m_gy(gy), m_interleaving(interleaving),
          m_nodes(static_cast<size_t>(x.m_count * y.m_count))
    {
        for (qvvSurfaceElement& n : m_nodes)
            n.m_height = height;
        m_field.reset(
            new qvvNailGroupField(ComputeGroupLayout(x, y, gx, gy, interleaving), m_nodes, 0.0f));
        m_view.reset(new qvvNailGroupFieldView(m_field.get()));
    }

    int32_t K() const { return m_interleaving.GetDivisionCount(); }
    int32_t I() const { return m_interleaving.GetDivisionNumber(); }
    // The thread owns the global rows i, i + k, i + 2k and so on. For 9 rows and k = 2, thread 0
    // has 4 + 1 = 5 of them and thread 1 has 4.
    int32_t LocalRows() const { return m_y.m_count / K() + (I() < m_y.m_count % K() ? 1 : 0); }
    // Gives write access without marking the group. Who changes a height through it has to call
    // MarkAllDirty or MarkGroupDirty afterwards, or use SetHeight.
    float& Height(int32_t column, int32_t globalRow)
    {
        return m_nodes[size_t(column + globalRow * m_x.m_count)].m_height;
    }
    // Changes a node the way a cut does: the height, then the group mark.
    void SetHeight(int32_t column, int32_t localRow, float h)
    {
        Height(column, localRow * K() + I()) = h;
        m_field->MarkGroupDirty(column, localRow);
    }
};

// Rounds down for negative values too, where integer division rounds towards zero: -1 by 4 gives
// -1 and not 0. Otherwise a box that ends left of the field would seem to touch group 0.
int32_t FloorDivide(int32_t a, int32_t b)
{
    return int32_t(std::floor(double(a) / double(b)));
}

// The cells of all groups in the box's group rectangle that hold a node above
// z + 1e-6, found group by group.
qvvCellRange BruteForceRange(HeightFixture& f, const qvvFloatBox& box)
{
    // Rounded up, so that a partly filled last group counts: 23 columns in groups of 4 make 6
    // groups.
    const int32_t columns = (f.m_x.m_count + f.m_gx - 1) / f.m_gx;
    const int32_t rows = (f.LocalRows() + f.m_gy - 1) / f.m_gy;
    const int32_t c0 =
        FloorDivide(int32_t(std::floor((box.m_min.x - f.m_x.m_origin) / f.m_x.m_step)), f.m_gx);
    const int32_t c1 =
        FloorDivide(int32_t(std::floor((box.m_max.x - f.m_x.m_origin) / f.m_x.m_step)), f.m_gx);
    auto groupRow = [&](float y)
    {
        const int32_t g = int32_t(std::floor((y - f.m_y.m_origin) / f.m_y.m_step));
        // From the global row to the thread's nearest own row at or below it, then to the group
        // row. With k = 2, i = 1 and groups of 2, global row 4 gives local row 1 and group row 0.
        return FloorDivide(FloorDivide(g - f.I(), f.K()), f.m_gy);
    };
    const int32_t r0 = groupRow(box.m_min.y);
    const int32_t r1 = groupRow(box.m_max.y);
    // Inverted start values let the first hit set all four bounds. If yMin is still INT32_MAX at
    // the end, no group was reachable.
    int32_t xMin = INT32_MAX, xMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN;
    for (int32_t gr = std::max(r0, 0); gr <= std::min(r1, rows - 1); ++gr)
    {
        for (int32_t gc = std::max(c0, 0); gc <= std::min(c1, columns - 1); ++gc)
        {
            bool reachable = false;
            for (int32_t r = gr * f.m_gy; r < std::min((gr + 1) * f.m_gy, f.LocalRows()); ++r)
                for (int32_t c = gc * f.m_gx; c < std::min((gc + 1) * f.m_gx, f.m_x.m_count); ++c)
                    reachable = reachable || f.Height(c, r * f.K() + f.I()) > box.m_min.z + 1e-6f;
            // One high node is enough to take in all cells of its group. The last group in each
            // direction is cut off at the edge of the field.
            if (reachable)
            {
                xMin = std::min(xMin, gc * f.m_gx);
                xMax = std::max(xMax, std::min((gc + 1) * f.m_gx, f.m_x.m_count) - 1);
                yMin = std::min(yMin, gr * f.m_gy);
                yMax = std::max(yMax, std::min((gr + 1) * f.m_gy, f.LocalRows()) - 1);
            }
        }
    }
    if (yMin == INT32_MAX)
        return qvvCellRange();
    return qvvCellRange{xMin, xMax, yMin, yMax};
}

void ExpectRange(const qvvCellRange& expected, const qvvCellRange& actual)
{
    // The bounds are compared only if both ranges hold something, since an empty range can be
    // expressed by many pairs of bounds.
    EXPECT_EQ(expected.IsEmpty(), actual.IsEmpty());
    if (!expected.IsEmpty() && !actual.IsEmpty())
    {
        EXPECT_EQ(expected.m_firstColumn, actual.m_firstColumn);
        EXPECT_EQ(expected.m_lastColumn, actual.m_lastColumn);
        EXPECT_EQ(expected.m_firstRow, actual.m_firstRow);
        EXPECT_EQ(expected.m_lastRow, actual.m_lastRow);
    }
}

} // namespace

TEST(SiView, RandomBoxesMatchTheGroupByGroupRange)
{
    struct Case
    {
        int32_t nx, ny, gx, gy, k, i;
    };
    // The sizes mostly do not divide evenly by group or thread count, which leaves partial groups
    // at the edges. In the last case a single group of 10 x 10 is larger than the whole field.
    const Case cases[] = {
        {23, 17, 4, 3, 1, 0}, {23, 17, 5, 2, 2, 1}, {16, 30, 3, 4, 3, 2}, {9, 9, 10, 10, 1, 0}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " k " << c.k << " i " << c.i);
        HeightFixture f(MakeScaling(c.nx, 0.5f, -3.0f), MakeScaling(c.ny, 0.25f, 2.0f), c.gx, c.gy,
                        FieldInterleaving(c.k, c.i), 0.0f);
        // About 30 percent of the nodes stay at 0.5 and the others reach up to 10.5, so that
        // groups differ in their tops.
        for (int32_t g = 0; g < c.ny; ++g)
            for (int32_t x = 0; x < c.nx; ++x)
                f.Height(x, g) = unit(rng) < 0.7f ? 0.5f + 10.0f * unit(rng) : 0.5f;
        // The heights were written past the marks, so all groups have to be refreshed before the
        // first query.
        f.m_field->MarkAllDirty();
        for (int b = 0; b < 300; ++b)
        {
            // The lower corner lies between 3 cells before the field and 3 cells behind it, so
            // some boxes miss the field or overlap only its edge. z0 runs from -1 to 11, from
            // below all nodes to above them.
            const float x0 = -3.0f + (unit(rng) * (c.nx + 6) - 3) * 0.5f;
            const float y0 = 2.0f + (unit(rng) * (c.ny + 6) - 3) * 0.25f;
            const float z0 = 12.0f * unit(rng) - 1.0f;
            const qvvFloatBox box =
                MakeBox(x0, y0, z0, x0 + 4.0f * unit(rng), y0 + 2.0f * unit(rng), z0 + 1.0f);
            SCOPED_TRACE(b);
            f.m_view->FindRowsForBox(box);
            ExpectRange(BruteForceRange(f, box), f.m_view->GetCellRange());
            if (b % 50 == 0)
            {
                // Cuts between queries: the lazy refresh sees them.
                const int32_t x = int32_t(unit(rng) * c.nx) % c.nx;
                // The remainder keeps the index in range even if the product rounds up to the
                // number of rows.
                const int32_t r = int32_t(unit(rng) * f.LocalRows()) % f.LocalRows();
                f.SetHeight(x, r, 0.5f + 10.0f * unit(rng));
            }
        }
    }
}

TEST(SiView, RowsAboveHeightEdgeCases)
{
    // 12 x 8 cells in groups of 3 x 2: 4 group columns, 4 group rows.
    HeightFixture f(MakeScaling(12, 1.0f, 0.0f), MakeScaling(8, 1.0f, 0.0f), 3, 2,
                    FieldInterleaving(), 1.0f);
    f.SetHeight(4, 1, 5.0f);  // group (1, 0)
    f.SetHeight(10, 1, 6.0f); // group (3, 0)
    f.SetHeight(7, 6, 4.0f);  // group (2, 3)

    f.m_view->FindRowsAboveHeight(0, 4, 0, 4, 2.0f);
    const std::vector<std::pair<int32_t, int32_t>>& rows = f.m_view->GetRowResults();
    ASSERT_EQ(4u, rows.size());
    // First and last reachable group column, both inclusive. Group (2, 0) between them is low but
    // belongs to the span.
    EXPECT_EQ(std::make_pair(1, 3), rows[0]);
    // Rows whose groups are all lower stay empty and widen nothing.
    EXPECT_LT(rows[1].second, rows[1].first);
    EXPECT_LT(rows[2].second, rows[2].first);
    EXPECT_EQ(std::make_pair(2, 2), rows[3]);
    ExpectRange(qvvCellRange{3, 11, 0, 7}, f.m_view->GetCellRange());

    // A z exactly 1e-6 below a top still skips that group.
    f.m_view->FindRowsAboveHeight(0, 4, 0, 4, 6.0f - 1e-6f);
    EXPECT_TRUE(f.m_view->GetCellRange().IsEmpty());
    // Only nodes more than 1e-6 above z count. With z 1e-5 below the top of 6, group (3, 0) is
    // found: columns 9 to 11, rows 0 to 1.
    f.m_view->FindRowsAboveHeight(0, 4, 0, 4, 6.0f - 1e-5f);
    ExpectRange(qvvCellRange{9, 11, 0, 1}, f.m_view->GetCellRange());

    // Bounds beyond the field are clamped to it.
    f.m_view->FindRowsAboveHeight(-5, 100, -3, 50, 0.0f);
    EXPECT_EQ(0, f.m_view->GetFirstRow());
    ExpectRange(qvvCellRange{0, 11, 0, 7}, f.m_view->GetCellRange());
    // At z = 4.5 the nodes of height 5 and 6 count, but not the 4 in group (2, 3), so the range
    // ends at row 1.
    f.m_view->FindRowsForBox(MakeBox(-50, -50, 4.5f, 1000, 1000, 9));
    ExpectRange(qvvCellRange{3, 11, 0, 1}, f.m_view->GetCellRange());

    // Nothing reachable: an empty row range.
    f.m_view->FindRowsForBox(MakeBox(0, 0, 7, 11, 7, 9));
    EXPECT_TRUE(f.m_view->GetCellRange().IsEmpty());
    EXPECT_LT(f.m_view->GetCellRange().m_lastRow, f.m_view->GetCellRange().m_firstRow);
    // An inverted row interval clears the results.
    f.m_view->FindRowsAboveHeight(0, 4, 3, 1, 0.0f);
    EXPECT_TRUE(f.m_view->GetRowResults().empty());
    EXPECT_TRUE(f.m_view->GetCellRange().IsEmpty());

    // Cell indices are turned into groups by rounding down: cells 4..5, rows 2..3.
    f.m_view->FindRowsForCellRange(4, 5, 2, 3, 0.0f);
    // GetFirstRow is a group row, while the cell range is in cells: group row 1 covers the cell
    // rows 2 to 3.
    EXPECT_EQ(1, f.m_view->GetFirstRow());
    ExpectRange(qvvCellRange{3, 5, 2, 3}, f.m_view->GetCellRange());
}

TEST(SiView, InterleavedRowsAreLocal)
{
    // Thread 1 of 2 owns the odd global rows: local row r is global row 2r + 1.
    HeightFixture f(MakeScaling(6, 1.0f, 0.0f), MakeScaling(9, 1.0f, 0.0f), 2, 2,
                    FieldInterleaving(2, 1), 0.5f);
    // The odd rows 1, 3, 5 and 7 out of 9.
    ASSERT_EQ(4, f.LocalRows());
    // Global row 6 belongs to the other thread and is not seen.
    f.Height(3, 6) = 9.0f;
    f.m_field->MarkAllDirty();
    f.m_view->FindRowsForBox(MakeBox(0, 0, 1, 5, 8, 2));
    EXPECT_TRUE(f.m_view->GetCellRange().IsEmpty());
    // Global row 7 is local row 3 (group row 1).
    f.SetHeight(3, 3, 9.0f);
    f.m_view->FindRowsForBox(MakeBox(0, 0, 1, 5, 8, 2));
    ExpectRange(qvvCellRange{2, 3, 2, 3}, f.m_view->GetCellRange());
    // A box over global rows 0..4 (local rows 0..1) does not reach it.
    f.m_view->FindRowsForBox(MakeBox(0, 0, 1, 5, 4.5f, 2));
    EXPECT_TRUE(f.m_view->GetCellRange().IsEmpty());
}

TEST(SiView, ExtendedFieldGroupsWithMaterial)
{
    // 4 x 4 nails in groups of 2 x 2; material [0, 10] everywhere except a
    // pocket [6, 10] free in the nails of group (1, 1).
    const Scaling x = MakeScaling(4, 1.0f, 0.0f);
    const Scaling y = MakeScaling(4, 1.0f, 0.0f);
    // `storage` owns the lists and `nails` holds plain pointers to them. The pointers stay valid
    // while the vector grows, because only the unique_ptrs move, and both vectors outlive the
    // field built below.
    std::vector<std::unique_ptr<qvvSurfaceElementList>> storage;
    std::vector<qvvSurfaceElementList*> nails;
    for (int32_t j = 0; j < 4; ++j)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            storage.emplace_back(new qvvSurfaceElementList());
            qvvSurfaceElementList& nail = *storage.back();
            const float top = (i >= 2 && j >= 2) ? 6.0f : 10.0f;
            // Material is bounded by a pair of elements, the lower with its normal down and the
            // upper with its normal up. The top height is set to that of the upper one.
            nail.push_back(qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 0));
            nail.push_back(qvvSurfaceElement(top, 0.0f, 0.0f, 1.0f, 0));
            nail.SetTopHeight(top);
            nails.push_back(&nail);
        }
    }
    qvvNailGroupField field(ComputeGroupLayout(x, y, 2, 2, FieldInterleaving()), nails, 0.0f);
    qvvNailGroupFieldView view(&field);
    struct Case
    {
        const char* name;
        qvvFloatBox box;
        bool empty;
        qvvCellRange range;
    };
    // Group (1, 1) covers the cells 2 to 3 in both directions. A box from z = 7 lies above its top
    // of 6, but one from 5 does not. The box from cell 1 to 3 touches all four groups; three hold
    // material up to 10, and the rectangle around them takes in the pocket as well. With 9 as
    // lower and 7 as upper height the pocket's group is reported.
    const Case cases[] = {
        {"in the pocket", MakeBox(2, 2, 7, 3, 3, 9), true, qvvCellRange()},
        {"reaching into material", MakeBox(2, 2, 5, 3, 3, 9), false, qvvCellRange{2, 3, 2, 3}},
        {"above the stock", MakeBox(0, 0, 11, 3, 3, 12), true, qvvCellRange()},
        {"pocket height across groups", MakeBox(1, 1, 7, 3, 3, 9), false, qvvCellRange{0, 3, 0, 3}},
        {"flat box in the pocket", MakeBox(2, 2, 8, 3, 3, 8), true, qvvCellRange()},
        {"inverted heights hold nothing", MakeBox(2, 2, 9, 3, 3, 7), false,
         qvvCellRange{2, 3, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view.FindRowsWithMaterialForBox(c.box);
        const qvvCellRange range = view.GetCellRange();
        EXPECT_EQ(c.empty, range.IsEmpty());
        // For empty results the table holds a default range as a filler, which is not compared.
        if (!c.empty)
            ExpectRange(c.range, range);
    }
}

} // namespace test_si_view
