// Height groups keep a bound over runs of group columns so that queries step
// over whole runs; every answer must still be the one the nodes give.
#include "verifier/workpiece/qvvNailGroupField.h"

#include "verifier/tests/qvvTestFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <vector>

namespace test_nail_group_runs
{

using Verifier::ComputeGroupLayout;
using Verifier::qvvFloatBox;
using Verifier::qvvNailGroupField;
using Verifier::qvvNailGroupLayout;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;

namespace
{

using qvvtest::MakeBox;
using qvvtest::MakeScaling;
using qvvtest::Scaling;

// The thread's nodes and the group tops worked out from them directly.
struct Nodes
{
    // Declaration order matters here: the layout is computed from the two scalings, so they have
    // to be initialised before it.
    Scaling m_x, m_y;
    FieldInterleaving m_interleaving;
    qvvNailGroupLayout m_layout;
    qvvNailVector m_nodes;

    // The node vector covers the whole surface, nx * ny, while the layout counts only the rows
    // that belong to this interleaving.
    Nodes(int nx, int ny, int gx, int gy, const FieldInterleaving& il)
        : m_x(MakeScaling(nx, 1.0f, 0.0f)), m_y(MakeScaling(ny, 1.0f, 0.0f)), m_interleaving(il),
          m_layout(ComputeGroupLayout(m_x, m_y, gx, gy, il)), m_nodes(static_cast<size_t>(nx * ny))
    {
    }

    // Column x, thread row r.
    qvvSurfaceElement& Node(int x, int r)
    {
        // Thread row r lies on surface row r * count + number. With 4 divisions and number 3,
        // thread row 2 is surface row 11.
        const int y = r * m_interleaving.GetDivisionCount() + m_interleaving.GetDivisionNumber();
        return m_nodes[static_cast<size_t>(x + y * m_x.m_count)];
    }

    // Scans the group's nodes afresh on each call, so the expected answers never depend on the
    // field's own bounds. The upper limits are clipped because the last group may be partial: 61
    // columns in groups of 2 leave group 30 with column 60 alone.
    float Top(int column, int row)
    {
        float top = FLT_MIN;
        for (int r = row * m_layout.m_y.m_groupSize;
             r < std::min(m_layout.m_y.m_count, (row + 1) * m_layout.m_y.m_groupSize); ++r)
            for (int x = column * m_layout.m_x.m_groupSize;
                 x < std::min(m_layout.m_x.m_count, (column + 1) * m_layout.m_x.m_groupSize); ++x)
                top = std::max(top, Node(x, r).m_height);
        return top;
    }
    // Strict on purpose: a top of 4 is above 3 but not above 4.
    bool Above(int column, int row, float z) { return z < Top(column, row) - 1e-6f; }
};

// Checks the field against plain scans of the nodes. Each round queries first and edits
// afterwards, so later rounds meet bounds that earlier queries and marks have left behind.
TEST(NailGroupRuns, QueriesFollowTheNodesWhileTheyAreLowered)
{
    std::mt19937 rng(7);
    const struct
    {
        // The cases cover partial groups at both edges, a thread that owns 10 of 40 rows, and a
        // single group larger than the surface.
        int nx, ny, gx, gy, n, k;
    } layouts[] = {{61, 13, 2, 3, 1, 0}, {97, 40, 3, 1, 4, 3}, {9, 9, 10, 10, 1, 0}};
    for (const auto& l : layouts)
    {
        SCOPED_TRACE(testing::Message() << l.nx << " x " << l.ny << " in " << l.n);
        Nodes nodes(l.nx, l.ny, l.gx, l.gy, FieldInterleaving(l.n, l.k));
        // Few distinct heights, so that queries land on group tops exactly.
        std::uniform_int_distribution<int> level(0, 8);
        for (qvvSurfaceElement& e : nodes.m_nodes)
            e.m_height = 2.0f * static_cast<float>(level(rng));
        // Marks pass only indices, so the field has to read later heights from this same vector.
        qvvNailGroupField field(nodes.m_layout, nodes.m_nodes, 0.0f);
        const int columns = nodes.m_layout.m_x.m_groupCount;
        const int rows = nodes.m_layout.m_y.m_groupCount;
        std::uniform_int_distribution<int> column(0, columns - 1);
        std::uniform_int_distribution<int> row(0, rows - 1);
        std::uniform_int_distribution<int> cellX(0, nodes.m_layout.m_x.m_count - 1);
        std::uniform_int_distribution<int> cellR(0, nodes.m_layout.m_y.m_count - 1);
        for (int round = 0; round < 60; ++round)
        {
            for (int q = 0; q < 40; ++q)
            {
                const int i = row(rng);
                // The range is half open. Equal draws make it empty, which is tested too: from =
                // to = 5 expects first 5 and last 4.
                int from = column(rng), to = column(rng) + 1;
                if (from > to)
                    std::swap(from, to);
                // Every third query uses an odd height, which falls between the even levels; the
                // others can equal a top.
                const float z = 2.0f * static_cast<float>(level(rng)) - (q % 3 == 0 ? 1.0f : 0.0f);
                int first = from;
                while (first < to && !nodes.Above(first, i, z))
                    ++first;
                int last = to - 1;
                while (last >= from && !nodes.Above(last, i, z))
                    --last;
                ASSERT_EQ(first, field.FindFirstGroupAbove(i, from, to, z)) << i << " " << z;
                ASSERT_EQ(last, field.FindLastGroupAbove(i, from, to, z)) << i << " " << z;

                // Taking min and max with i keeps r0 <= i <= r1, so the row range is never empty,
                // though the column range can be.
                const int r0 = std::min(i, row(rng)), r1 = std::max(i, row(rng));
                bool atOrBelow = true;
                // Rows include r1 but columns stop before to, hence to - 1 in the call. An empty
                // column range leaves the answer true.
                for (int r = r0; r <= r1; ++r)
                    for (int c = from; c < to; ++c)
                        atOrBelow = atOrBelow && nodes.Top(c, r) <= z;
                ASSERT_EQ(atOrBelow, field.AreGroupsAtOrBelow(from, to - 1, r0, r1, z));
            }
            // Cut: lower a patch of nodes and mark each as lowered.
            const int x0 = cellX(rng), r0 = cellR(rng);
            const float depth = 2.0f * static_cast<float>(level(rng));
            for (int r = r0; r < std::min(r0 + 3, nodes.m_layout.m_y.m_count); ++r)
                for (int x = x0; x < std::min(x0 + 5, nodes.m_layout.m_x.m_count); ++x)
                    if (nodes.Node(x, r).m_height > depth)
                    {
                        nodes.Node(x, r).m_height = depth;
                        // Takes the node's column and thread row, not group indices. Only nodes
                        // that really dropped are marked.
                        field.MarkGroupLowered(x, r);
                    }
            // Now and then material comes back, announced as a plain change.
            if (round % 7 == 3)
            {
                // 17 is higher than any starting level, so this can raise a group's top, which a
                // mark for lowering does not announce.
                const int x = cellX(rng), r = cellR(rng);
                nodes.Node(x, r).m_height = 17.0f;
                field.MarkGroupDirty(x, r);
            }
        }
    }
}

// The order is the point: the queries before the raise let the field settle on low bounds, and the
// mark must then undo them.
TEST(NailGroupRuns, RaisedNodesAreSeenAfterARunWasFoundClear)
{
    Nodes nodes(40, 4, 2, 2, FieldInterleaving());
    for (qvvSurfaceElement& e : nodes.m_nodes)
        e.m_height = 1.0f;
    qvvNailGroupField field(nodes.m_layout, nodes.m_nodes, 0.0f);
    const qvvFloatBox box = MakeBox(0.0f, 0.0f, 2.0f, 39.0f, 3.0f, 5.0f);
    // Every run is looked at in full and found below 2.
    EXPECT_EQ(20, field.FindFirstGroupAbove(0, 0, 20, 2.0f));
    EXPECT_FALSE(field.MayTouchMaterial(box));
    // The limit equals the node height, so equality has to count as at or below.
    EXPECT_TRUE(field.AreGroupsAtOrBelow(0, 19, 0, 1, 1.0f));
    nodes.Node(13, 1).m_height = 4.0f;
    field.MarkGroupDirty(13, 1);
    // Node 13 is in group 13 / 2 = 6, the only one above 2, so both search directions must stop
    // there.
    EXPECT_EQ(6, field.FindFirstGroupAbove(0, 0, 20, 2.0f));
    EXPECT_EQ(6, field.FindLastGroupAbove(0, 0, 20, 2.0f));
    EXPECT_TRUE(field.MayTouchMaterial(box));
    EXPECT_FALSE(field.AreGroupsAtOrBelow(0, 19, 0, 1, 1.0f));
    // After everything is marked the same holds for a raise anywhere.
    nodes.Node(13, 1).m_height = 1.0f;
    // No single node is named here, so the old top of 4 must go for the box to be reported clear.
    field.MarkAllDirty();
    EXPECT_FALSE(field.MayTouchMaterial(box));
    // Column 38 falls in group 19, the last one, so the search has to reach the end of the range.
    nodes.Node(38, 0).m_height = 3.0f;
    field.MarkAllDirty();
    EXPECT_EQ(19, field.FindFirstGroupAbove(0, 0, 20, 2.0f));
}

} // namespace

} // namespace test_nail_group_runs
