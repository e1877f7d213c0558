/*
 * Checks how a grid of nails is divided into groups, and how the group field answers whether a box
 * may touch material. Random grids are queried through MayTouchMaterial and compared with a slow
 * scan of their cells in one direction: "clear" has to be true, "may touch" is merely counted. The
 * field reads cells that stay in the test's own grid, so a test changes a cell, marks its group
 * and then queries again. The remaining tests pin down group sizes, row arithmetic, stale
 * summaries, refused arguments and logged memory with small numbers worked out by hand.
 */
#include "verifier/workpiece/qvvNailGroupField.h"

#include "foundation/misc/qvRangeException.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test_nail_groups
{

using Verifier::ComputeGroupLayout;
using Verifier::GroupSize;
using Verifier::qvvFloatBox;
using Verifier::qvvInterleavedFieldScaling;
using Verifier::qvvNailGroupField;
using Verifier::qvvNailGroupLayout;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;

namespace
{

using qvvtest::MakeBox;
using qvvtest::MakeScaling;
using qvvtest::Scaling;

// A clean nail from (entry, exit) pairs.
void SetSegments(qvvSurfaceElementList& nail, const std::vector<std::pair<float, float>>& segments)
{
    // Expects the pairs in ascending order and without overlap, since nothing here sorts them. The
    // pairs {0, 3} and {7, 10} become the boundaries 0, 3, 7, 10: even indices are entries and odd
    // ones exits, which NailGrid::Touches relies on.
    nail.clear();
    for (const auto& s : segments)
    {
        // The -1 and 1 tell entry from exit. The last argument 0 leaves the pending flag unset,
        // unlike the boundaries that UncleanNailsMayTouch appends with 1.
        nail.push_back(qvvSurfaceElement(s.first, 0.0f, 0.0f, -1.0f, 0));
        nail.push_back(qvvSurfaceElement(s.second, 0.0f, 0.0f, 1.0f, 0));
    }
    // The top height has to agree with the last boundary for the nail to count as clean. An empty
    // nail has no last boundary, so it gets a huge value instead and back() is not called on an
    // empty list.
    nail.SetTopHeight(nail.empty() ? 3e38f : nail.back().m_height);
}

// Material is "clearly there" when it overlaps the box by more than this.
const double kOracleSlack = 1e-4;

// Indices of the cells a box reaches on one axis, read both as nodes at
// origin + i * step and as cells covering [origin + i * step, + step): the
// widest set a cutter may scan, shrunk by a hair so that rounding at exact
// borders does not count.
void OracleRange(const Scaling& s, float lo, float hi, int& first, int& last)
{
    // Starts as an empty range, so the callers' loops from first to last do not run for a box that
    // misses the grid.
    first = s.m_count;
    last = -1;
    const double shrink = 1e-4 * s.m_step;
    for (int i = 0; i < s.m_count; ++i)
    {
        const double p = double(s.m_origin) + double(i) * double(s.m_step);
        // With origin 0, step 1 and a box from 1.5 to 2.5, cell 1 (1 to 2) and cell 2 (2 to 3)
        // pass, cell 0 ends too early and cell 3 starts too late: the range is 1 to 2. A box of no
        // width at exactly 2 reaches no cell, because both neighbours meet it at a border.
        if (p <= double(hi) - shrink && p + s.m_step > double(lo) + shrink)
        {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    }
}

// A random list-surface-like grid of clean nails.
struct NailGrid
{
    Scaling m_x;
    Scaling m_y;
    // Owns the nails. m_cells lists the same nails in the same order as plain pointers, the form
    // in which the field takes them; they stay valid while this vector grows because each nail is
    // an allocation of its own.
    std::vector<std::unique_ptr<qvvSurfaceElementList>> m_storage;
    std::vector<qvvSurfaceElementList*> m_cells;

    NailGrid(const Scaling& x, const Scaling& y) : m_x(x), m_y(y)
    {
        for (int i = 0; i < x.m_count * y.m_count; ++i)
        {
            m_storage.emplace_back(new qvvSurfaceElementList());
            m_cells.push_back(m_storage.back().get());
        }
    }

    // Cells lie row by row: with 23 columns, cell (2, 3) has index 2 + 3 * 23 = 71. Both indices
    // have to be inside the grid, as the vector access does not check them.
    qvvSurfaceElementList& Nail(int x, int y) { return *m_cells[x + y * m_x.m_count]; }

    void Randomize(int x, int y, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> height(0.0f, 40.0f);
        std::uniform_int_distribution<int> segments(0, 3);
        int n = segments(rng);
        // Adds empty nails to those that the draw of 0 to 3 segments gives anyway: 0.3 + 0.7 / 4
        // makes about 47 percent of them empty. Without enough empty nails, hardly a group would
        // have free space for a "clear" answer.
        if (std::uniform_int_distribution<int>(0, 9)(rng) < 3)
        {
            n = 0;
        }
        std::vector<float> h;
        for (int i = 0; i < 2 * n; ++i)
        {
            h.push_back(height(rng));
        }
        // Sorting turns independent heights into a valid nail. The draws 12, 3, 30, 7 become 3, 7,
        // 12, 30 and then the segments 3 to 7 and 12 to 30, ascending and without overlap.
        std::sort(h.begin(), h.end());
        std::vector<std::pair<float, float>> s;
        for (int i = 0; i + 1 < static_cast<int>(h.size()); i += 2)
        {
            s.emplace_back(h[i], h[i + 1]);
        }
        SetSegments(Nail(x, y), s);
    }

    // Material of thread k of n clearly inside the box.
    bool Touches(const qvvFloatBox& box, int n, int k)
    {
        int i0, i1, j0, j1;
        OracleRange(m_x, box.m_min.x, box.m_max.x, i0, i1);
        OracleRange(m_y, box.m_min.y, box.m_max.y, j0, j1);
        for (int j = j0; j <= j1; ++j)
        {
            // Full row j belongs to thread j modulo n, so thread 1 of 4 looks at rows 1, 5, 9 and
            // so on. Material in the rows of other threads must not count, as the field under test
            // does not cover it.
            if (j % n != k)
            {
                continue;
            }
            for (int i = i0; i <= i1; ++i)
            {
                const qvvSurfaceElementList& nail = Nail(i, j);
                for (size_t e = 0; e + 1 < nail.size(); e += 2)
                {
                    // The overlap has to exceed the slack at both ends. A nail from 0 to 5 under a
                    // box from 5 to 6 does not touch, while a flat box at 3 inside a segment from
                    // 1 to 5 does.
                    if (nail[e].m_height < box.m_max.z - kOracleSlack &&
                        nail[e + 1].m_height > box.m_min.z + kOracleSlack)
                    {
                        return true;
                    }
                }
            }
        }
        return false;
    }
};

// A height-field node grid (x + y * countX).
struct NodeGrid
{
    Scaling m_x;
    Scaling m_y;
    // Holds the records themselves, where NailGrid hands out pointers to lists. This is the other
    // form of cells that the field accepts.
    qvvNailVector m_nodes;

    NodeGrid(const Scaling& x, const Scaling& y)
        : m_x(x), m_y(y), m_nodes(static_cast<size_t>(x.m_count * y.m_count))
    {
    }

    qvvSurfaceElement& Node(int x, int y) { return m_nodes[x + y * m_x.m_count]; }

    void Randomize(int x, int y, std::mt19937& rng)
    {
        // One node in ten gets the lowest value, two get 0 and seven a random top. The lowest
        // value lies far under the boxes of RandomBox, which start at -5 or higher, so the oracle
        // finds no material there.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        // Never set, no material, or material up to a random top.
        Node(x, y).m_height = kind == 0  ? -2147483648.0f
                              : kind < 3 ? 0.0f
                                         : std::uniform_real_distribution<float>(0.0f, 40.0f)(rng);
    }

    // A node has material from its top downwards without end, so the bottom of the box alone
    // decides and its upper z is not looked at.
    bool Touches(const qvvFloatBox& box, int n, int k)
    {
        int i0, i1, j0, j1;
        OracleRange(m_x, box.m_min.x, box.m_max.x, i0, i1);
        OracleRange(m_y, box.m_min.y, box.m_max.y, j0, j1);
        for (int j = j0; j <= j1; ++j)
        {
            // The row test sits in the loop condition: a row of another thread ends the inner loop
            // before its first node.
            for (int i = i0; i <= i1 && j % n == k; ++i)
            {
                if (Node(i, j).m_height > box.m_min.z + kOracleSlack)
                {
                    return true;
                }
            }
        }
        return false;
    }
};

// Makes boxes that lie inside the grid, across its border or wholly outside, some of them flat in
// one or more directions. Each draw is sequenced before the next one, so the order in which the
// generator's numbers are used does not depend on the compiler.
qvvFloatBox RandomBox(const Scaling& x, const Scaling& y, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Starts between two steps before the origin and two steps past the grid: with 23 columns the
    // factor runs from -2 to 25.
    const float x0 = x.m_origin + (unit(rng) * (x.m_count + 4) - 2) * x.m_step;
    const float y0 = y.m_origin + (unit(rng) * (y.m_count + 4) - 2) * y.m_step;
    const float w = unit(rng) < 0.2f ? 0.0f : unit(rng) * 6.0f * x.m_step;
    const float d = unit(rng) < 0.2f ? 0.0f : unit(rng) * 6.0f * y.m_step;
    const float z0 = -5.0f + 50.0f * unit(rng);
    // The bottom lies between -5 and 45 while material lies between 0 and 40, so boxes below and
    // above it occur too. About three in ten have no height; the others are at least 0.01 high,
    // well above the oracle's slack.
    const float h = unit(rng) < 0.3f ? 0.0f : 0.01f + 10.0f * unit(rng);
    return MakeBox(x0, y0, z0, x0 + w, y0 + d, z0 + h);
}

// Compares in one direction: a "clear" answer that the oracle contradicts is an error, a needless
// "may touch" is allowed. The counters are added to and not reset, so callers can sum over many
// fields. A failed assertion leaves this function only; the caller goes on with its next field.
template <class TGrid>
void CheckAgainstOracle(TGrid& grid, qvvNailGroupField& field, int n, int k, int boxes,
                        std::mt19937& rng, int& clear, int& touched)
{
    for (int b = 0; b < boxes; ++b)
    {
        const qvvFloatBox box = RandomBox(grid.m_x, grid.m_y, rng);
        const bool may = field.MayTouchMaterial(box);
        if (!may)
        {
            ++clear;
            ASSERT_FALSE(grid.Touches(box, n, k))
                << "box (" << box.m_min.x << ", " << box.m_min.y << ", " << box.m_min.z << ") - ("
                << box.m_max.x << ", " << box.m_max.y << ", " << box.m_max.z << ")";
        }
        else
        {
            ++touched;
        }
    }
}

// A random grid checked against the oracle by every thread of every
// division into up to 16 threads.
template <class TGrid, class TRecords>
void CheckEveryInterleaving(TGrid& grid, const TRecords& records, std::mt19937& rng, int& clear,
                            int& touched)
{
    // The grid is filled before the first field exists and not changed afterwards, so no group has
    // to be marked here.
    for (int y = 0; y < grid.m_y.m_count; ++y)
    {
        for (int x = 0; x < grid.m_x.m_count; ++x)
        {
            grid.Randomize(x, y, rng);
        }
    }
    // That makes 1 + 2 + ... + 16 = 136 threads with 200 boxes each, 27200 answers in all. The
    // lower limits of 2000 in the two callers are to be read against this total.
    for (int n = 1; n <= 16; ++n)
    {
        for (int k = 0; k < n; ++k)
        {
            SCOPED_TRACE(testing::Message() << "thread " << k << " of " << n);
            const FieldInterleaving il(n, k);
            // Columns are not divided among threads and use the undivided group size; rows use the
            // thread's share. With four threads and the default of 10, a group is 10 columns by 2
            // interleaved rows, which span 8 full rows.
            const qvvNailGroupLayout layout = ComputeGroupLayout(
                grid.m_x, grid.m_y, GroupSize(FieldInterleaving()), GroupSize(il), il);
            qvvNailGroupField field(layout, records, 0.0f);
            CheckAgainstOracle(grid, field, n, k, 200, rng, clear, touched);
        }
    }
}

} // namespace

// An interleaved scaling describes one thread's rows as a grid of its own. For k = 2 these are the
// full rows 2 and 6: the origin is 2 + 2 * 0.5 = 3, the step 4 * 0.5 = 2, the length 2 * 2 = 4 and
// the last base index 2 + 4 * 1 = 6.
TEST(NailGroupLayout, InterleavedScalingSplitsTheRows)
{
    // Ten rows among four threads: 3, 3, 2, 2.
    const Scaling y = MakeScaling(10, 0.5f, 2.0f);
    const int counts[4] = {3, 3, 2, 2};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const qvvInterleavedFieldScaling s(y, FieldInterleaving(4, k));
        EXPECT_EQ(counts[k], s.m_count);
        EXPECT_FLOAT_EQ(2.0f, s.m_step);
        EXPECT_FLOAT_EQ(2.0f * counts[k], s.m_length);
        EXPECT_FLOAT_EQ(2.0f + 0.5f * k, s.m_origin);
        EXPECT_EQ(4, s.m_divisionCount);
        EXPECT_EQ(k, s.m_divisionNumber);
        EXPECT_EQ(10, s.m_baseScaling.m_count);
        // Interleaved row r is full row r * 4 + k, every one inside the grid.
        EXPECT_EQ(k + 4 * (counts[k] - 1), s.ToBaseIndex(counts[k] - 1));
        EXPECT_LT(s.ToBaseIndex(counts[k] - 1), 10);
    }
    // A default FieldInterleaving is thread 0 of 1, so the scaling comes out unchanged.
    const qvvInterleavedFieldScaling whole(y, FieldInterleaving());
    EXPECT_EQ(10, whole.m_count);
    EXPECT_FLOAT_EQ(0.5f, whole.m_step);
    EXPECT_FLOAT_EQ(2.0f, whole.m_origin);
}

TEST(NailGroupLayout, FieldInterleavingRefusesBadDivisions)
{
    EXPECT_NO_THROW(FieldInterleaving(3, 2));
    EXPECT_EQ(FieldInterleaving(1, 0), FieldInterleaving());
    EXPECT_NE(FieldInterleaving(3, 1), FieldInterleaving(3, 2));
    // The limits themselves are tested: a number equal to the count is refused already, though the
    // text says "bigger". The pair 0, 0 breaks the rule for the count and the one for the number,
    // and the text shows that the count is reported.
    const struct
    {
        int32_t count, number;
        const char* text;
    } cases[] = {
        {3, 3, "Division-number bigger than DivisionCount in FieldInterleaving!"},
        {0, 0, "Division-count smaller 1 in FieldInterleaving!"},
        {2, -1, "Division-number smaller than 0 in FieldInterleaving!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            const FieldInterleaving il(c.count, c.number);
            // Reached when the constructor accepts the pair. FAIL returns from the test, so the
            // cases after it are not run.
            FAIL() << "no exception for " << il.GetDivisionNumber();
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ(c.text, e.GetErrorMessage());
        }
    }
}

// The share is 10 / n in whole numbers but at least 1: three threads get 3, four get 2, and from
// eleven on 10 / n would be 0. Entry 0 of the table is a filler so that n can be the index.
TEST(NailGroupLayout, GroupSizeSharesTheDefaultAmongThreads)
{
    // "GroupSize" is 10 without a settings file.
    const int expected[17] = {0, 10, 5, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int n = 1; n <= 16; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(expected[n], GroupSize(FieldInterleaving(n, n - 1)));
    }
}

// 25 columns in groups of 10 need three groups, the last one partly filled. The group length is
// therefore 3 * 2.5 = 7.5, more than the 6.25 of the columns. Thread 2 of 4 owns the full rows 2
// and 6, starting at 2 + 2 * 0.5 = 3; one group of two rows with a step of 2 each spans 4.
TEST(NailGroupLayout, GroupedAxesCoverTheGrid)
{
    const Scaling x = MakeScaling(25, 0.25f, -1.0f);
    const Scaling y = MakeScaling(10, 0.5f, 2.0f);
    const qvvNailGroupLayout layout = ComputeGroupLayout(x, y, 10, 2, FieldInterleaving(4, 2));
    EXPECT_EQ(25, layout.m_x.m_count);
    EXPECT_EQ(10, layout.m_x.m_groupSize);
    EXPECT_EQ(3, layout.m_x.m_groupCount);
    EXPECT_FLOAT_EQ(2.5f, layout.m_x.m_groupStep);
    EXPECT_FLOAT_EQ(7.5f, layout.m_x.m_groupLength);
    EXPECT_EQ(2, layout.m_y.m_count);
    EXPECT_FLOAT_EQ(3.0f, layout.m_y.m_origin);
    EXPECT_EQ(1, layout.m_y.m_groupCount);
    EXPECT_FLOAT_EQ(4.0f, layout.m_y.m_groupStep);
}

TEST(NailGroupLayout, ListSurfaceLayoutUsesItsScalings)
{
    Verifier::qvvListSurface surface(2);
    const float extent[3] = {10.0f, 4.0f, 5.0f};
    const float origin[3] = {1.0f, -2.0f, 0.5f};
    surface.Initialize(extent, origin, 0.5f, 0.25f);
    const qvvNailGroupLayout layout = ComputeGroupLayout(surface, 10, 3, FieldInterleaving(2, 1));
    EXPECT_EQ(surface.GetXScaling().m_count, layout.m_x.m_count);
    EXPECT_EQ(surface.GetXScaling().m_origin, layout.m_x.m_origin);
    // Thread 1 of 2 owns the odd rows, and whole-number division gives their count for even and
    // odd totals alike: nine rows leave 1, 3, 5 and 7, which are four.
    EXPECT_EQ(surface.GetYScaling().m_count / 2, layout.m_y.m_count);
    EXPECT_FLOAT_EQ(surface.GetYScaling().m_origin + surface.GetYScaling().m_step,
                    layout.m_y.m_origin);
    // The field reads the surface's cells.
    qvvNailGroupField field(layout, surface, origin[2]);
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(0.0f, -3.0f, -1.0f, 12.0f, 3.0f, 6.0f)));
    // Heights in the surface's frame: the material lies at 0.5 .. 2.5.
    surface.FillWithDefaultNail(1.0f, 3.0f);
    // The query above has already summarised the empty surface. Without this call the field could
    // go on answering from those summaries and miss the new material.
    field.MarkAllDirty();
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(0.0f, -3.0f, 1.0f, 12.0f, 3.0f, 2.0f)));
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(0.0f, -3.0f, 2.6f, 12.0f, 3.0f, 5.0f)));
}

// Rows are counted in groups from the thread's origin at y = 1, one group being 2 * 3 = 6 long.
// For y = 10 this is (10 - 1) / 6 = 1.5, so floor 1 and ceiling 2. For y = -7.5 it is about -1.42,
// giving -2 and -1: the result is rounded towards minus infinity and not limited to the field.
TEST(NailGroupLayout, GroupRowsBelowAndAbove)
{
    // Thread 1 of 3 owns the full rows 1, 4, 7, 10, ...; two of them per group.
    const qvvNailGroupLayout layout = ComputeGroupLayout(
        MakeScaling(5, 1.0f, 0.0f), MakeScaling(20, 1.0f, 0.0f), 10, 2, FieldInterleaving(3, 1));
    const struct
    {
        float y;
        int32_t floorRow, ceilRow;
    } cases[] = {
        {4.0f, 0, 1},   // on row 4 (interleaved 1)
        {5.5f, 0, 1},   // between rows 4 and 7
        {7.0f, 1, 1},   // on row 7 (interleaved 2)
        {10.0f, 1, 2},  // interleaved 3
        {-7.5f, -2, -1} // below the field
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(c.floorRow, layout.FloorGroupRow(c.y));
        EXPECT_EQ(c.ceilRow, layout.CeilGroupRow(c.y));
    }
}

// Neither 23 columns nor 37 rows are a multiple of the group size 10, so partly filled groups at
// the far border are covered. With 16 threads, five own three rows and the others two.
TEST(NailGroupField, IntervalGroupsNeverMissMaterial)
{
    std::mt19937 rng(7);
    NailGrid grid(MakeScaling(23, 0.7f, -3.0f), MakeScaling(37, 0.4f, 5.0f));
    int clear = 0;
    int touched = 0;
    CheckEveryInterleaving(grid, grid.m_cells, rng, clear, touched);
    // Both answers occur: the index neither says "clear" nor "touch" always.
    EXPECT_GT(clear, 2000);
    EXPECT_GT(touched, 2000);
}

// The same check for nodes with a single height each. The field is built from the node vector
// itself, and the type of the cells selects this kind of summary.
TEST(NailGroupField, HeightGroupsNeverMissMaterial)
{
    std::mt19937 rng(11);
    NodeGrid grid(MakeScaling(31, 0.5f, 2.0f), MakeScaling(29, 0.3f, -4.0f));
    int clear = 0;
    int touched = 0;
    CheckEveryInterleaving(grid, grid.m_nodes, rng, clear, touched);
    EXPECT_GT(clear, 2000);
    EXPECT_GT(touched, 2000);
}

// Cuts between queries: the groups a cut marks are rebuilt, the others keep
// their summaries, and no answer goes stale.
TEST(NailGroupField, MarkedGroupsFollowTheCuts)
{
    std::mt19937 rng(3);
    const int divisions[] = {1, 3, 4, 16};
    for (const int n : divisions)
    {
        for (int k = 0; k < n; ++k)
        {
            SCOPED_TRACE(testing::Message() << "thread " << k << " of " << n);
            NailGrid nails(MakeScaling(19, 0.5f, 0.0f), MakeScaling(33, 0.5f, 0.0f));
            NodeGrid nodes(nails.m_x, nails.m_y);
            for (int y = 0; y < nails.m_y.m_count; ++y)
            {
                for (int x = 0; x < nails.m_x.m_count; ++x)
                {
                    nails.Randomize(x, y, rng);
                    nodes.Randomize(x, y, rng);
                }
            }
            const FieldInterleaving il(n, k);
            // Groups of 4 columns by 3 interleaved rows are smaller than the defaults. The 19
            // columns form five groups, so a few marked cells can leave other groups with the
            // summaries they have.
            const qvvNailGroupLayout layout = ComputeGroupLayout(nails.m_x, nails.m_y, 4, 3, il);
            qvvNailGroupField intervals(layout, nails.m_cells, 0.0f);
            qvvNailGroupField heights(layout, nodes.m_nodes, 0.0f);
            int clear = 0;
            int touched = 0;
            for (int round = 0; round < 20; ++round)
            {
                // Queries come before the changes in each round, so that the changes meet
                // summaries already built, the case in which a forgotten mark would show.
                CheckAgainstOracle(nails, intervals, n, k, 30, rng, clear, touched);
                CheckAgainstOracle(nodes, heights, n, k, 30, rng, clear, touched);
                // Rewrite a few of this thread's cells, with more or less
                // material than before, and mark only their groups.
                for (int c = 0; c < 6; ++c)
                {
                    const int x = std::uniform_int_distribution<int>(0, 18)(rng);
                    const int r =
                        std::uniform_int_distribution<int>(0, layout.m_y.m_count - 1)(rng);
                    // Turns the thread's own row into a full row: row 2 of thread 1 of 4 is 2 * 4
                    // + 1 = 9. The grids are addressed by full rows.
                    nails.Randomize(x, r * n + k, rng);
                    nodes.Randomize(x, r * n + k, rng);
                    // Takes the column of the whole grid but the row as the thread counts it, so r
                    // is passed and not r * n + k. The mark has to be set before the next query.
                    intervals.MarkGroupDirty(x, r);
                    heights.MarkGroupDirty(x, r);
                }
            }
            // Guards against a field that says "may touch" throughout, which would pass the oracle
            // check without proving anything.
            EXPECT_GT(clear, 0);
        }
    }
}

TEST(NailGroupField, OnlyMarkedGroupsAreRebuilt)
{
    // Three group columns in one group row.
    NailGrid grid(MakeScaling(30, 1.0f, 0.0f), MakeScaling(10, 1.0f, 0.0f));
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 30; ++x)
        {
            SetSegments(grid.Nail(x, y), {{0.0f, 10.0f}});
        }
    }
    qvvNailGroupField field(ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, FieldInterleaving()),
                            grid.m_cells, 0.0f);
    // The query range reaches one group beyond the box: groups 0 and 1 ...
    const qvvFloatBox left = MakeBox(1.0f, 1.0f, 4.0f, 3.0f, 3.0f, 6.0f);
    // ... and group 2 alone.
    const qvvFloatBox right = MakeBox(25.0f, 1.0f, 4.0f, 26.0f, 3.0f, 6.0f);
    // Summaries of groups 0, 1 and 2 (a query stops at the first group with
    // material).
    EXPECT_TRUE(field.MayTouchMaterial(left));
    // Needed for the summary of group 1: the query with the left box ends at group 0, which has
    // material already.
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(15.0f, 1.0f, 4.0f, 16.0f, 3.0f, 6.0f)));
    EXPECT_TRUE(field.MayTouchMaterial(right));
    // Clear [3, 7] everywhere; groups 0 and 1 are marked, group 2 is not.
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 30; ++x)
        {
            SetSegments(grid.Nail(x, y), {{0.0f, 3.0f}, {7.0f, 10.0f}});
        }
    }
    field.MarkGroupDirty(5, 5);
    EXPECT_TRUE(field.MayTouchMaterial(left));
    // Column 19 lies in group 1 and column 5 in group 0. Both lie in the left box's range, so
    // after the first mark alone the old summary of group 1 still reports material between 4 and
    // 6.
    field.MarkGroupDirty(19, 9);
    EXPECT_FALSE(field.MayTouchMaterial(left));
    // The unmarked group keeps its summary: stale, but on the safe side.
    EXPECT_TRUE(field.MayTouchMaterial(right));
    // The same mode flag marks nothing; a new one marks everything.
    field.SetModeFlag(1);
    EXPECT_TRUE(field.MayTouchMaterial(right));
    // The call with 1 changed nothing, so a new field starts with mode flag 1. Changing to 0 makes
    // group 2 forget its old summary, and the query below sees the gap from 3 to 7.
    field.SetModeFlag(0);
    EXPECT_EQ(0, field.GetModeFlag());
    EXPECT_FALSE(field.MayTouchMaterial(right));
    // MarkAllDirty after material comes back.
    SetSegments(grid.Nail(25, 2), {{0.0f, 10.0f}});
    // Here the stale summary errs the other way: it still calls 4 to 6 free although material is
    // back. Whoever adds material has to mark its group before the next query.
    EXPECT_FALSE(field.MayTouchMaterial(right));
    field.MarkAllDirty();
    EXPECT_TRUE(field.MayTouchMaterial(right));
}

TEST(NailGroupField, UncleanNailsMayTouch)
{
    NailGrid grid(MakeScaling(4, 1.0f, 0.0f), MakeScaling(4, 1.0f, 0.0f));
    SetSegments(grid.Nail(1, 1), {{0.0f, 2.0f}});
    qvvNailGroupField field(ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, FieldInterleaving()),
                            grid.m_cells, 0.0f);
    const qvvFloatBox above = MakeBox(0.0f, 0.0f, 5.0f, 3.0f, 3.0f, 6.0f);
    EXPECT_FALSE(field.MayTouchMaterial(above));

    // Boundaries appended by a rasterisation, not merged yet: they may describe
    // material anywhere.
    qvvSurfaceElementList& nail = grid.Nail(2, 2);
    nail.push_back(qvvSurfaceElement(1.0f, 0.0f, 0.0f, -1.0f, 1));
    nail.push_back(qvvSurfaceElement(8.0f, 0.0f, 0.0f, 1.0f, 1));
    field.MarkGroupDirty(2, 2);
    EXPECT_TRUE(field.MayTouchMaterial(above));
    // The group stays dirty: once the nail is clean the next query sees it
    // without another mark.
    SetSegments(nail, {{1.0f, 4.0f}});
    // The highest material is now at 4, below the box that starts at 5. This query also leaves a
    // finished summary behind, which is why the next change needs its own mark.
    EXPECT_FALSE(field.MayTouchMaterial(above));
    // A top height that is not the last boundary's: appended records without
    // the pending flag.
    nail.push_back(qvvSurfaceElement(5.5f, 0.0f, 0.0f, -1.0f, 0));
    // push_back leaves the top height at the 4 that SetSegments stored, while the last boundary is
    // now at 9. This mismatch alone makes the nail unclean.
    nail.push_back(qvvSurfaceElement(9.0f, 0.0f, 0.0f, 1.0f, 0));
    field.MarkGroupDirty(2, 2);
    EXPECT_TRUE(field.MayTouchMaterial(above));
}

TEST(NailGroupField, FreeSpaceAndSingleHeights)
{
    NailGrid grid(MakeScaling(6, 1.0f, 0.0f), MakeScaling(6, 1.0f, 0.0f));
    const qvvNailGroupLayout layout =
        ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, FieldInterleaving());
    {
        // No material at all: the whole float range is free.
        qvvNailGroupField field(layout, grid.m_cells, 0.0f);
        EXPECT_FALSE(field.MayTouchMaterial(MakeBox(-10.0f, -10.0f, -1e30f, 10.0f, 10.0f, 1e30f)));
    }
    for (int y = 0; y < 6; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            SetSegments(grid.Nail(x, y), {{1.0f, 5.0f}});
        }
    }
    qvvNailGroupField field(layout, grid.m_cells, 0.0f);
    const struct
    {
        // The material reaches from 1 to 5. A box without height is a point on the z axis and
        // touches inside this range; an inverted box from 2 to 1 counts as touching as well.
        float z0, z1;
        bool touches;
    } cases[] = {
        {0.5f, 0.5f, false}, {3.0f, 3.0f, true},  {5.5f, 5.5f, false}, {0.2f, 0.8f, false},
        {0.2f, 1.2f, true},  {6.0f, 9.0f, false}, {2.0f, 1.0f, true}, // inverted
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.z0 << " .. " << c.z1);
        EXPECT_EQ(c.touches, field.MayTouchMaterial(MakeBox(1.0f, 1.0f, c.z0, 2.0f, 2.0f, c.z1)));
    }
    // A box reaching in from below the field still meets row group 0.
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(1.0f, -50.0f, 2.0f, 2.0f, 0.0f, 3.0f)));
    // The query range reaches one group row beyond the box's, not more.
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(1.0f, -50.0f, 2.0f, 2.0f, -5.0f, 3.0f)));
    // A group row is 10 long here. A box ending at y = -5 is half a group below row group 0 and
    // still meets it; one ending at -15 is one and a half groups below and does not.
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(1.0f, -50.0f, 2.0f, 2.0f, -15.0f, 3.0f)));
    // Nothing is certain about a NaN box.
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(1.0f, 1.0f, std::nanf(""), 2.0f, 2.0f, 9.0f)));
}

TEST(NailGroupField, HeightGroupsAtZero)
{
    NodeGrid grid(MakeScaling(5, 1.0f, 0.0f), MakeScaling(5, 1.0f, 0.0f));
    for (qvvSurfaceElement& node : grid.m_nodes)
    {
        node.m_height = 0.0f;
    }
    qvvNailGroupField field(ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, FieldInterleaving()),
                            grid.m_nodes, 0.0f);
    EXPECT_EQ(qvvNailGroupField::HEIGHT_GROUPS, field.GetKind());
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 1.0f)));
    // The field tolerates a tiny overlap: a bottom 0.5e-6 under the top is still clear, 2e-6 under
    // it is not. The limit lies between these two values.
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(0.0f, 0.0f, -0.5e-6f, 4.0f, 4.0f, 1.0f)));
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(0.0f, 0.0f, -2e-6f, 4.0f, 4.0f, 1.0f)));
    grid.Node(3, 4).m_height = 2.0f;
    field.MarkGroupDirty(3, 4);
    // A box without height at 1 lies under the raised top of 2 and touches. The next box starts
    // exactly at the top and is clear, as the boxes standing on 0 were.
    EXPECT_TRUE(field.MayTouchMaterial(MakeBox(0.0f, 0.0f, 1.0f, 4.0f, 4.0f, 1.0f)));
    EXPECT_FALSE(field.MayTouchMaterial(MakeBox(0.0f, 0.0f, 2.0f, 4.0f, 4.0f, 3.0f)));
}

TEST(NailGroupField, RefusesCellsOutsideItsGrid)
{
    NodeGrid grid(MakeScaling(25, 1.0f, 0.0f), MakeScaling(10, 1.0f, 0.0f));
    // The column is checked against the whole grid and the row against the thread's own rows.
    // Thread 2 of 4 owns the full rows 2 and 6, so its highest row index is 1 although the grid
    // has ten rows.
    const struct
    {
        int n, k, x, r;
        const char* text;
    } cases[] = {
        {1, 0, 25, 0, "Index out of bounds. Max index accepted: 24, index given: 25."},
        {1, 0, -1, 0, "Index out of bounds. Max index accepted: 24, index given: -1."},
        {1, 0, 0, 10, "Index out of bounds. Max index accepted: 9, index given: 10."},
        {1, 0, 0, -1, "Index out of bounds. Max index accepted: 9, index given: -1."},
        // Thread 2 of 4 owns two rows.
        {4, 2, 0, 2, "Index out of bounds. Max index accepted: 1, index given: 2."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const FieldInterleaving il(c.n, c.k);
        qvvNailGroupField field(ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, il), grid.m_nodes,
                                0.0f);
        try
        {
            field.MarkGroupDirty(c.x, c.r);
            FAIL() << "no exception";
        }
        catch (const misc::qvIdxRangeException<int32_t>& e)
        {
            EXPECT_EQ(c.text, e.GetErrorMessage());
        }
    }
    // A cell store smaller than the layout is refused before it is read.
    qvvNailVector few(100);
    // The layout needs 25 * 10 = 250 cells and the vector has 100. The constructor itself throws,
    // and with a 64-bit index type, unlike MarkGroupDirty above.
    EXPECT_THROW(
        qvvNailGroupField(ComputeGroupLayout(grid.m_x, grid.m_y, 10, 10, FieldInterleaving()), few,
                          0.0f),
        misc::qvIdxRangeException<int64_t>);
}

TEST(NailGroupField, LogsItsMemoryWhenAsked)
{
    std::vector<std::string> lines;
    {
        const qvvtest::ScopedDebugSettings settings(
            "[DebugEngine]\nShowDebugMessages=1\nPrintMemorySizes=1\n");
        // The settings watcher may write lines from its own thread meanwhile.
        qvvtest::DebugCapture capture;
        NodeGrid grid(MakeScaling(25, 1.0f, 0.0f), MakeScaling(10, 1.0f, 0.0f));
        {
            qvvNailGroupField heights(
                ComputeGroupLayout(grid.m_x, grid.m_y, 10, 4, FieldInterleaving()), grid.m_nodes,
                0.0f);
            NailGrid nails(grid.m_x, grid.m_y);
            qvvNailGroupField intervals(
                ComputeGroupLayout(grid.m_x, grid.m_y, 10, 5, FieldInterleaving()), nails.m_cells,
                0.0f);
        }
        // Read after the inner block, so that the lines written when the fields are destroyed are
        // included, and before the capture itself ends.
        lines = capture.Lines();
    }

    std::vector<std::string> texts;
    for (const std::string& line : lines)
    {
        // Keeps the lines whose text starts with this source file's prefix; rfind from position 0
        // is a test for the start. Lines from the settings watcher drop out this way.
        if (line.rfind("ORIBEL: qvvNailGroupField.cpp (", 0) == 0)
        {
            texts.push_back(line.substr(line.find("):\t ") + 4));
        }
    }
    // Height groups take 36 / 9 = 4 bytes each and interval groups 192 / 6 = 32. The later field
    // is destroyed first, so its "Freeing" line comes first.
    const std::vector<std::string> expected = {
        "Allocating nailgroup with 3 x 3 groups = 36 bytes\n",
        "Allocating nailgroup with 3 x 2 groups = 192 bytes\n",
        "Freeing nailgroup with 192 bytes\n",
        "Freeing nailgroup with 36 bytes\n",
    };
    EXPECT_EQ(expected, texts);
}

} // namespace test_nail_groups
