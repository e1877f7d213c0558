/*
 * Checks polygon cycles made of reference-counted vertices, from the single vertex up to the
 * collection that merges neighbouring cycles. The helpers at the top build cycles from plain point
 * lists and reduce a cycle to its undirected sides, so results can be compared without depending
 * on start vertex or direction. The collection tests add cycles first, which copies them and welds
 * vertices of equal position into one object, and then call MergeCycles, which joins cycles across
 * a common side. Ownership matters throughout: copying a cycle makes a new cycle object but shares
 * its vertices, so many checks compare pointers rather than values.
 */
#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblCycleCollection.h"
#include "verifier/collision/kblEdgeVertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace test_kit_cycles
{

namespace
{

using Korbel::AABoundingBox;
using Korbel::Cycle;
using Korbel::CycleCollection;
using Korbel::CycleList;
using Korbel::EdgeKey;
using Korbel::EdgeVertex;
using Korbel::kNoCubeEdge;
using V3 = Korbel::Vector<float, 3>;
using VertexPtr = ReferencePtr<EdgeVertex>;

// The normal, colour, attributes and inside flag are the same for every vertex made here, so tests
// differ only in position and edge. The default edge 0 counts as a cube edge, so cycles built
// without an explicit edge can be merged; kNoCubeEdge keeps the sides starting at the vertex out
// of merging.
VertexPtr MakeVertex(float x, float y, float z, uint16_t edge = 0)
{
    return VertexPtr(
        new EdgeVertex(edge, V3(x, y, z), V3(0, 0, 1), EdgeVertex::Color{1, 2, 3, 4}, 5, 6, 7, 1));
}

// A cycle through the points, with the box of the points.
ReferencePtr<Cycle> MakeCycle(const std::vector<V3>& points, uint16_t edge = 0)
{
    AABoundingBox<float, 3> box;
    for (const V3& p : points)
    {
        box.Extend(p);
    }
    // Every point gets a vertex object of its own, even when two cycles pass through the same
    // position. Shared objects arise only later, when a collection welds them.
    ReferencePtr<Cycle> cycle(new Cycle(box));
    for (const V3& p : points)
    {
        cycle->push_back(MakeVertex(p[0], p[1], p[2], edge));
    }
    return cycle;
}

// The unit square [x, x + 1] x [y, y + 1] in z = 0, counter-clockwise or not.
std::vector<V3> Square(float x, float y, bool counterClockwise = true)
{
    std::vector<V3> points = {V3(x, y, 0), V3(x + 1, y, 0), V3(x + 1, y + 1, 0), V3(x, y + 1, 0)};
    if (!counterClockwise)
    {
        // Reversing also moves the start: Square(0, 0, false) begins at (0, 1, 0) and ends at (0,
        // 0, 0).
        std::reverse(points.begin(), points.end());
    }
    return points;
}

using Position = std::tuple<float, float, float>;
using Side = std::pair<Position, Position>;

// A tuple brings lexicographic ordering by x, y, z, which the side map and the sorting of side
// ends rely on. Two different vertex objects at one position give equal results.
Position PositionOf(const EdgeVertex& v)
{
    return Position(v.m_position[0], v.m_position[1], v.m_position[2]);
}

// The undirected sides of a cycle by position, with multiplicity.
std::map<Side, int> SidesOf(const Cycle& cycle)
{
    std::vector<Position> points;
    for (const VertexPtr& v : cycle)
    {
        points.push_back(PositionOf(*v));
    }
    std::map<Side, int> sides;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        Position a = points[i];
        // The modulo closes the cycle: with four points, i = 3 pairs the last point with point 0.
        Position b = points[(i + 1) % points.size()];
        // Putting the smaller end first makes the key independent of walking direction: (1, 1, 0)
        // to (1, 0, 0) is counted under the same key as (1, 0, 0) to (1, 1, 0).
        if (b < a)
        {
            std::swap(a, b);
        }
        ++sides[Side(a, b)];
    }
    return sides;
}

TEST(KitEdgeVertex, ConstructionCopyAndOrder)
{
    const EdgeVertex plain;
    EXPECT_EQ(plain.m_edge, 99);
    EXPECT_EQ(plain.m_inside, 0);
    EXPECT_EQ(plain.m_position, V3());
    EXPECT_EQ(plain.m_normal, V3());
    EXPECT_EQ(plain.m_color, (EdgeVertex::Color{0, 0, 0, 255}));
    EXPECT_EQ(plain.m_attributes, (EdgeVertex::Attributes{0, 0, 0}));

    ReferencePtr<EdgeVertex> full(new EdgeVertex(7, V3(1, 2, 3), V3(0, 1, 0),
                                                 EdgeVertex::Color{10, 20, 30, 40}, -1, 2, 99, 1));
    EXPECT_EQ(full->m_edge, 7);
    EXPECT_EQ(full->m_inside, 1);
    EXPECT_EQ(full->m_position, V3(1, 2, 3));
    EXPECT_EQ(full->m_normal, V3(0, 1, 0));
    EXPECT_EQ(full->m_color, (EdgeVertex::Color{10, 20, 30, 40}));
    EXPECT_EQ(full->m_attributes, (EdgeVertex::Attributes{-1, 2, 99}));
    const EdgeVertex copy(*full);
    // The count belongs to the object, not to its value. A copy that took over the count of 1 held
    // by the original would claim an owner it doesn't have.
    EXPECT_EQ(copy.GetReferenceCount(), 0);
    EXPECT_EQ(copy.m_attributes, full->m_attributes);
    EXPECT_EQ(copy.m_color, full->m_color);

    struct Case
    {
        uint16_t edgeA;
        V3 a;
        uint16_t edgeB;
        V3 b;
        bool less;
    };
    // The rows pin down a strict order: the edge number decides first, whatever the positions,
    // then x, y and z in turn. In the first row 1 < 2 wins although (9, 9, 9) is the larger
    // position. Two equal vertices must give false, as sorted containers require.
    const Case cases[] = {
        {1, V3(9, 9, 9), 2, V3(0, 0, 0), true},  {2, V3(0, 0, 0), 1, V3(9, 9, 9), false},
        {3, V3(1, 5, 5), 3, V3(2, 0, 0), true},  {3, V3(1, 1, 5), 3, V3(1, 2, 0), true},
        {3, V3(1, 2, 3), 3, V3(1, 2, 4), true},  {3, V3(1, 2, 4), 3, V3(1, 2, 3), false},
        {3, V3(1, 2, 3), 3, V3(1, 2, 3), false}, {99, V3(0, 0, 0), 11, V3(5, 5, 5), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.edgeA << " vs " << c.edgeB);
        EdgeVertex a;
        a.m_edge = c.edgeA;
        a.m_position = c.a;
        EdgeVertex b;
        b.m_edge = c.edgeB;
        b.m_position = c.b;
        EXPECT_EQ(EdgeVertex::Less(a, b), c.less);
    }
}

TEST(KitEdgeKey, FirstIsTheSmallerAndSameSideMeansSameObjects)
{
    // Both vertices lie at the same position, so the edge numbers 1 and 2 alone decide which is
    // smaller.
    const VertexPtr low = MakeVertex(0, 0, 0, 1);
    const VertexPtr high = MakeVertex(0, 0, 0, 2);
    const EdgeKey forward(low, high);
    const EdgeKey backward(high, low);
    EXPECT_EQ(forward.First(), low);
    EXPECT_EQ(backward.First(), low);
    EXPECT_TRUE(forward.IsSameSide(backward));
    // Neither key is less than the other, so an ordered map treats both walking directions as one
    // entry.
    EXPECT_FALSE(forward < backward);
    EXPECT_FALSE(backward < forward);

    // Equal by the order: the second argument becomes first.
    const VertexPtr twin = MakeVertex(0, 0, 0, 1);
    const EdgeKey tie(low, twin);
    EXPECT_EQ(tie.First(), twin);
    const EdgeKey other(twin, high);
    // The twin has the same edge and position as low, yet the sides differ, because identity of
    // the objects counts and not their values. Sides of separate cycles therefore match only after
    // their vertices have been welded.
    EXPECT_FALSE(forward.IsSameSide(other));

    // Same first object: ordered by the second.
    const VertexPtr higher = MakeVertex(0, 0, 0, 3);
    EXPECT_TRUE(EdgeKey(low, high) < EdgeKey(low, higher));
    EXPECT_FALSE(EdgeKey(low, higher) < EdgeKey(low, high));
    // The first vertices differ here and decide the order before the equal second ones are looked
    // at.
    EXPECT_TRUE(EdgeKey(low, higher) < EdgeKey(high, higher));
}

TEST(KitCycle, AppendCopyReverseAndCopies)
{
    // Declared outside the inner block because the destructor of Counting writes to it while that
    // block is being left.
    int destroyed = 0;
    // Counts destructions of this derived type only. Since AppendCopy builds a plain EdgeVertex,
    // the copy leaves the counter alone, and the final value of 1 stands for the outside vertex.
    struct Counting : EdgeVertex
    {
        explicit Counting(int* d) : m_d(d) {}
        ~Counting() override { ++*m_d; }
        int* m_d;
    };
    {
        ReferencePtr<Cycle> cycle = MakeCycle({V3(0, 0, 0), V3(1, 0, 0)});
        const VertexPtr outside(new Counting(&destroyed));
        outside->m_position = V3(5, 5, 5);
        cycle->AppendCopy(*outside);
        ASSERT_EQ(cycle->size(), 3u);
        EXPECT_NE(cycle->back().Get(), outside.Get());
        EXPECT_EQ(cycle->back()->m_position, V3(5, 5, 5));
        // The cycle is the sole owner of the copy it appended.
        EXPECT_EQ(cycle->back()->GetReferenceCount(), 1);

        cycle->Reverse();
        // The order was (0, 0, 0), (1, 0, 0), (5, 5, 5), so reversing brings the appended vertex
        // to the front.
        EXPECT_EQ(cycle->front()->m_position, V3(5, 5, 5));
        EXPECT_EQ(cycle->back()->m_position, V3(0, 0, 0));

        const Cycle copy(*cycle);
        EXPECT_EQ(copy.GetReferenceCount(), 0);
        EXPECT_EQ(copy.front(), cycle->front()); // vertices shared
        EXPECT_EQ(copy.m_box.GetMax(), cycle->m_box.GetMax());
        // One reference comes from each of the two cycles that now hold this vertex.
        EXPECT_EQ(cycle->front()->GetReferenceCount(), 2);
    }
    EXPECT_EQ(destroyed, 1); // the outside vertex only; copies are plain vertices
}

TEST(KitCycleList, CopyMakesNewCyclesSharingVerticesAndSkipsNulls)
{
    CycleList list;
    list.push_back(MakeCycle(Square(0, 0)));
    list.push_back(ReferencePtr<Cycle>());
    list.push_back(MakeCycle(Square(3, 0)));
    // Round 0 goes through the copy constructor. Round 1 assigns over a list that already has a
    // cycle, which must be replaced: keeping the old square would give three entries instead of
    // two.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "copy construction" : "copy assignment");
        CycleList copy;
        if (round == 0)
        {
            copy = CycleList(list);
        }
        else
        {
            copy.push_back(MakeCycle(Square(9, 9)));
            copy = list;
        }
        ASSERT_EQ(copy.size(), 2u);
        EXPECT_NE(copy.front().Get(), list.front().Get());
        EXPECT_EQ(copy.front()->front(), list.front()->front());
        EXPECT_EQ(copy.back()->front(), list.back()->front());
        // The new cycle is held by the copied list alone, while its vertices are also held by the
        // source list.
        EXPECT_EQ(copy.front()->GetReferenceCount(), 1);
    }
}

TEST(KitCycleCollection, AddCycleWeldsByExactPosition)
{
    CycleCollection collection;
    const ReferencePtr<Cycle> first = MakeCycle({V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0)});
    collection.AddCycle(*first);
    // The next float above 1, so this position differs from (1, 1, 0) by the smallest possible
    // step. Any tolerance in the welding would make the two vertices one.
    const float nearOne = std::nextafter(1.0f, 2.0f);
    const ReferencePtr<Cycle> second =
        MakeCycle({V3(5, 5, 5), V3(1, 0, 0), V3(nearOne, 1, 0), V3(5, 5, 5)});
    collection.AddCycle(*second);
    collection.AddCycle(Cycle(AABoundingBox<float, 3>())); // empty: ignored

    const CycleList& cycles = collection.GetCycles();
    ASSERT_EQ(cycles.size(), 2u);
    const std::vector<VertexPtr> a(cycles.front()->begin(), cycles.front()->end());
    const std::vector<VertexPtr> b(cycles.back()->begin(), cycles.back()->end());
    ASSERT_EQ(b.size(), 4u);
    // Copies, never the caller's objects.
    EXPECT_NE(a[0].Get(), first->front().Get());
    EXPECT_EQ(a[0]->m_attributes, first->front()->m_attributes);
    // Same position: the earlier object; the last bit differs: a new one.
    EXPECT_EQ(b[1], a[1]);
    EXPECT_NE(b[2], a[2]);
    // Welding within one cycle as well.
    EXPECT_EQ(b[3], b[0]);
    // Seven vertices were added and two were welded: (1, 0, 0) across the cycles and the repeated
    // (5, 5, 5) within the second. That leaves 3 + 2 = 5 objects.
    EXPECT_EQ(collection.GetVertices().size(), 5u);
    EXPECT_EQ(cycles.back()->m_box.GetMax(), second->m_box.GetMax());

    collection.Clear();
    EXPECT_TRUE(collection.GetCycles().empty());
    EXPECT_TRUE(collection.GetVertices().empty());
}

TEST(KitCycleCollection, TwoCyclesSharingOneSideMergeWhateverTheirOrientation)
{
    // The two bits choose the directions independently: bit 0 set makes the square
    // counter-clockwise, bit 1 set reverses the pentagon. The four values cover all pairs,
    // including those where both cycles walk the shared side the same way and one has to be turned
    // to fit.
    for (int orientation = 0; orientation < 4; ++orientation)
    {
        SCOPED_TRACE(orientation);
        CycleCollection collection;
        const ReferencePtr<Cycle> a = MakeCycle(Square(0, 0, orientation & 1));
        // Pentagon on the right, sharing the side x = 1.
        std::vector<V3> pentagon = {V3(1, 0, 0), V3(2, 0, 0), V3(2.5f, 0.5f, 0), V3(2, 1, 0),
                                    V3(1, 1, 0)};
        if (orientation & 2)
        {
            std::reverse(pentagon.begin(), pentagon.end());
        }
        const ReferencePtr<Cycle> b = MakeCycle(pentagon);
        collection.AddCycle(*a);
        collection.AddCycle(*b);
        collection.MergeCycles();

        ASSERT_EQ(collection.GetCycles().size(), 1u);
        const Cycle& merged = *collection.GetCycles().front();
        // The two ends of the shared side occur in both cycles but only once in the result, hence
        // 4 + 5 - 2 = 7.
        EXPECT_EQ(merged.size(), 4u + 5u - 2u);
        // The sides of the union: all sides of both minus the shared one.
        std::map<Side, int> expected = SidesOf(*a);
        // The source cycles can still be read after the merge because the collection works on its
        // own copies.
        for (const auto& side : SidesOf(*b))
        {
            expected[side.first] += side.second;
        }
        const Side shared(Position(1, 0, 0), Position(1, 1, 0));
        // Makes sure the shapes really have this side in common before it is removed. The key is
        // written with the smaller end first, as SidesOf stores it.
        ASSERT_EQ(expected[shared], 2);
        expected.erase(shared);
        EXPECT_EQ(SidesOf(merged), expected);
        EXPECT_EQ(merged.m_box.GetMin(), V3(0, 0, 0));
        EXPECT_EQ(merged.m_box.GetMax(), V3(2.5f, 1, 0));
        // Every vertex once.
        std::set<const EdgeVertex*> distinct;
        // Compares objects rather than positions. A vertex visited twice would make the set
        // smaller than the cycle.
        for (const VertexPtr& v : merged)
        {
            distinct.insert(v.Get());
        }
        EXPECT_EQ(distinct.size(), merged.size());
    }
}

TEST(KitCycleCollection, ChainOfThreeMergesIntoOne)
{
    // The middle cycle's other side must point at the merged cycle after the
    // first merge, or the chain stops at two cycles.
    CycleCollection collection;
    collection.AddCycle(*MakeCycle(Square(0, 0)));
    collection.AddCycle(*MakeCycle(Square(1, 0, false)));
    collection.AddCycle(*MakeCycle(Square(2, 0)));
    collection.MergeCycles();
    ASSERT_EQ(collection.GetCycles().size(), 1u);
    const Cycle& merged = *collection.GetCycles().front();
    // Three squares have 12 vertices, and each of the two merges drops 2, leaving 8. Points in the
    // middle of a straight run, such as (1, 0, 0), stay in the outline.
    EXPECT_EQ(merged.size(), 8u);
    std::map<Side, int> outline;
    for (int i = 0; i < 3; ++i)
    {
        outline[Side(Position(i, 0, 0), Position(i + 1, 0, 0))] = 1;
        outline[Side(Position(i, 1, 0), Position(i + 1, 1, 0))] = 1;
    }
    outline[Side(Position(0, 0, 0), Position(0, 1, 0))] = 1;
    outline[Side(Position(3, 0, 0), Position(3, 1, 0))] = 1;
    EXPECT_EQ(SidesOf(merged), outline);
}

TEST(KitCycleCollection, CyclesThatMustNotMerge)
{
    struct Case
    {
        const char* name;
        std::vector<V3> a;
        std::vector<V3> b;
    };
    // Each row breaks one condition for a merge: an axis-parallel side, exactly one side in
    // common, and any common side at all. In the second row the cycles meet along the path (1, 0),
    // (1, 1), (2, 1), (2, 2), whose sides are all axis-parallel, so it is their number that
    // prevents the merge.
    const Case cases[] = {
        // Triangles sharing a diagonal: the side is not axis-parallel.
        {"diagonal side",
         {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0)},
         {V3(0, 0, 0), V3(1, 1, 0), V3(0, 1, 0)}},
        // Two sides shared (an L against a step).
        {"two sides",
         {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(2, 1, 0), V3(2, 2, 0), V3(0, 2, 0)},
         {V3(1, 0, 0), V3(3, 0, 0), V3(3, 2, 0), V3(2, 2, 0), V3(2, 1, 0), V3(1, 1, 0)}},
        {"no common side", Square(0, 0), Square(2, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CycleCollection collection;
        collection.AddCycle(*MakeCycle(c.a));
        collection.AddCycle(*MakeCycle(c.b));
        collection.MergeCycles();
        ASSERT_EQ(collection.GetCycles().size(), 2u);
        // The cycles keep the order in which they were added, so front belongs to a and back to b.
        EXPECT_EQ(collection.GetCycles().front()->size(), c.a.size());
        EXPECT_EQ(collection.GetCycles().back()->size(), c.b.size());
    }
}

TEST(KitCycleCollection, SideStartingAtAVertexOffTheCubeEdgesIsNotEntered)
{
    // A walks the shared side from P to Q, B from Q to P. Only a side whose
    // first vertex in cycle order lies on a cube edge enters the side map,
    // and a merge needs both cycles in the entry.
    struct Case
    {
        uint16_t edgeOfP;
        uint16_t edgeOfQ;
        bool merges;
    };
    // With P off the cube edges, the side isn't entered for A, which starts it at P; with Q off,
    // it isn't entered for B, which starts it at Q. Either way the entry holds a single cycle and
    // no merge follows.
    const Case cases[] = {{3, 3, true}, {kNoCubeEdge, 3, false}, {3, kNoCubeEdge, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.edgeOfP << "," << c.edgeOfQ);
        const V3 p(1, 0, 0);
        const V3 q(1, 1, 0);
        AABoundingBox<float, 3> box(V3(0, 0, 0), V3(2, 1, 0));
        Cycle a(box);
        a.push_back(MakeVertex(0, 0, 0, 1));
        a.push_back(MakeVertex(p[0], p[1], p[2], c.edgeOfP));
        a.push_back(MakeVertex(q[0], q[1], q[2], c.edgeOfQ));
        a.push_back(MakeVertex(0, 1, 0, 1));
        Cycle b(box);
        b.push_back(MakeVertex(2, 0, 0, 1));
        b.push_back(MakeVertex(2, 1, 0, 1));
        b.push_back(MakeVertex(q[0], q[1], q[2], c.edgeOfQ));
        b.push_back(MakeVertex(p[0], p[1], p[2], c.edgeOfP));
        CycleCollection collection;
        collection.AddCycle(a);
        collection.AddCycle(b);
        collection.MergeCycles();
        EXPECT_EQ(collection.GetCycles().size(), c.merges ? 1u : 2u);
    }
}

TEST(KitCycleCollection, MergingStopsAfterFiftyMergesPerCall)
{
    CycleCollection collection;
    // Each pair covers x from 3k to 3k + 2 and the next begins at 3k + 3. The gap of one unit
    // means a square can merge only with its own partner, so 60 merges are possible.
    for (int k = 0; k < 60; ++k)
    {
        collection.AddCycle(*MakeCycle(Square(3.0f * k, 0)));
        collection.AddCycle(*MakeCycle(Square(3.0f * k + 1, 0)));
    }
    collection.MergeCycles();
    // Every merge turns two cycles into one, so 50 merges leave 70 cycles: 50 merged pairs and 20
    // single squares.
    EXPECT_EQ(collection.GetCycles().size(), 120u - 50u);
    std::size_t merged = 0;
    for (const ReferencePtr<Cycle>& cycle : collection.GetCycles())
    {
        // Two squares joined across one side have 4 + 4 - 2 = 6 vertices, while an unmerged square
        // has 4.
        merged += cycle->size() == 6u ? 1 : 0;
    }
    EXPECT_EQ(merged, 50u);
    // The limit applies anew to each call, so the second one handles the 10 remaining pairs. A
    // caller with more than 50 possible merges can't expect a single call to finish them.
    collection.MergeCycles();
    EXPECT_EQ(collection.GetCycles().size(), 60u);
}

TEST(KitCycleCollection, OneCycleIsLeftUntouched)
{
    CycleCollection collection;
    collection.MergeCycles(); // empty: nothing happens
    collection.AddCycle(*MakeCycle(Square(0, 0)));
    const Cycle* before = collection.GetCycles().front().Get();
    // Holds references to the vertices, so they stay alive and the later pointer comparison can't
    // match a new object placed at an old address.
    const std::vector<VertexPtr> order(before->begin(), before->end());
    collection.MergeCycles();
    ASSERT_EQ(collection.GetCycles().size(), 1u);
    EXPECT_EQ(collection.GetCycles().front().Get(), before);
    EXPECT_EQ(std::vector<VertexPtr>(before->begin(), before->end()), order);
}

TEST(KitCycleCollection, CopyAssignmentCopiesCyclesAndSharesVertices)
{
    CycleCollection collection;
    collection.AddCycle(*MakeCycle(Square(0, 0)));
    CycleCollection copy;
    // The vertex set is copied along with the cycles. Both collections then refer to the same four
    // vertex objects, but each has its own cycle object.
    copy = collection;
    ASSERT_EQ(copy.GetCycles().size(), 1u);
    EXPECT_NE(copy.GetCycles().front().Get(), collection.GetCycles().front().Get());
    EXPECT_EQ(copy.GetCycles().front()->front(), collection.GetCycles().front()->front());
    EXPECT_EQ(copy.GetVertices().size(), 4u);
}

} // namespace

} // namespace test_kit_cycles
