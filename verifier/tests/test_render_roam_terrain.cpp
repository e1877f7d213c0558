/*
 * Checks the terrain mesh of a field workpiece, from the store of tree nodes up to the finished
 * triangle trees. The pool tests work on bare nodes, and the size and variance tree tests on plain
 * parameters, so neither needs a workpiece. For the rest, Field builds a grid of nails, the
 * terrain reads those nails in place, and FullUpdate or Update turns them into patch trees.
 * LeavesOf reads such trees back as triangles, so that cover and depth can be checked by geometry.
 * Many expected numbers follow from patches of 33 points, or 32 cells, and change with that size.
 */
#include "foundation/misc/qvException.h"
#include "verifier/render/qvvException.h"
#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMPatchBase.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvROAMTreeNodePool.h"
#include "verifier/render/qvvROAMVarianceTree.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_render_roam_terrain
{

using namespace Verifier;
using namespace Verifier::Roam;

namespace
{

// Compared word for word with the message of the exception, so the two texts have to change
// together.
const char* const kForeignFree =
    "qvvROAMTreeNodePool::Free: Node not allocated by one of our arenas";

// The landscapes' pool settings.
constexpr int32_t kArenaSize = 2097152;
constexpr int32_t kNodeLimit = 10485760;

// Finds the arena by address, asking each in order of creation. The result -1 means that no arena
// holds the node, which a test cannot mistake for arena 0.
int32_t ArenaOf(const qvvROAMTreeNodePool& pool, const qvvROAMTreeNode* node)
{
    for (size_t k = 0; k < pool.GetArenaCount(); ++k)
        if (pool.GetArena(k).Contains(node))
            return static_cast<int32_t>(k);
    return -1;
}

// A pool of `arenas` arenas of `nodes` nodes each.
qvvROAMTreeNodePool SmallPool(int32_t nodes, int32_t arenas)
{
    // The size is given in bytes, so multiplying by the node size yields the same node count for
    // each pointer width. The limit is a whole number of arenas: SmallPool(5, 3) has a limit of 15
    // nodes, and (15 + 4) / 5 gives 3 arenas.
    const int32_t size = nodes * static_cast<int32_t>(sizeof(qvvROAMTreeNode));
    return qvvROAMTreeNodePool(size, nodes * arenas);
}

} // namespace

// The node holds five links and two 16-bit words: 24 bytes with 32-bit
// pointers, 48 with 64-bit ones. The arena figures follow from the size;
// with 64-bit pointers one 2 MiB arena holds 43,690 nodes (21,845 pairs,
// nothing left over) and the 10,485,760-node limit needs 241 arenas.
TEST(RoamTreeNodePool, FiguresFollowTheNodeSize)
{
    const qvvROAMTreeNodePool pool(kArenaSize, kNodeLimit);
    const int32_t nodeSize = static_cast<int32_t>(sizeof(qvvROAMTreeNode));
    EXPECT_EQ(nodeSize, 4 * 2 + static_cast<int32_t>(5 * sizeof(void*)));
    EXPECT_EQ(pool.GetNodesPerArena(), kArenaSize / nodeSize);
    // The arena limit is rounded up. With 43,690 nodes per arena, 240 arenas hold 10,485,600
    // nodes, 160 short of the limit, so a 241st is needed.
    EXPECT_EQ(pool.GetArenaLimit(),
              (kNodeLimit + pool.GetNodesPerArena() - 1) / pool.GetNodesPerArena());
    if (sizeof(void*) == 8)
    {
        EXPECT_EQ(pool.GetNodesPerArena(), 43690);
        EXPECT_EQ(pool.GetArenaLimit(), 241);
    }
    else
    {
        EXPECT_EQ(pool.GetNodesPerArena(), 87381);
        EXPECT_EQ(pool.GetArenaLimit(), 121);
    }
    // A new pool owns no arena; the first one is made when the first pair is asked for.
    EXPECT_EQ(pool.GetArenaCount(), 0u);
    EXPECT_EQ(pool.GetCurrentArena(), nullptr);
}

TEST(RoamTreeNodePool, NextPairAfterAFullArenaOpensTheSecond)
{
    qvvROAMTreeNodePool pool(kArenaSize, kNodeLimit);
    const int32_t pairs = pool.GetNodesPerArena() / 2;
    // AllocatePair stores its two nodes in the child links of the parent it is given, so each
    // request needs a parent of its own. One parent more than an arena has pairs forces a second
    // arena.
    std::vector<qvvROAMTreeNode> parents(static_cast<size_t>(pairs) + 1);
    ASSERT_TRUE(pool.AllocatePair(parents[0]));
    EXPECT_EQ(pool.GetArenaCount(), 1u);
    for (int32_t k = 1; k < pairs; ++k)
        ASSERT_TRUE(pool.AllocatePair(parents[static_cast<size_t>(k)]));
    // Taking the very last pair must not open the next arena early; that waits for the request
    // that no longer fits.
    EXPECT_EQ(pool.GetArenaCount(), 1u);
    EXPECT_EQ(pool.GetArena(0).GetUsed(), static_cast<uint32_t>(2 * pairs));
    ASSERT_TRUE(pool.AllocatePair(parents.back()));
    EXPECT_EQ(pool.GetArenaCount(), 2u);
    EXPECT_EQ(ArenaOf(pool, parents.back().m_leftChild), 1);
    EXPECT_EQ(ArenaOf(pool, parents.back().m_rightChild), 1);
    EXPECT_EQ(pool.GetCurrentArena(), &pool.GetArena(1));
    // Every node handed out is distinct.
    std::set<const qvvROAMTreeNode*> seen;
    // A set refuses a second insert of the same pointer, so a node handed out twice would show
    // here as a false result.
    for (const qvvROAMTreeNode& parent : parents)
    {
        EXPECT_TRUE(seen.insert(parent.m_leftChild).second);
        EXPECT_TRUE(seen.insert(parent.m_rightChild).second);
    }
}

// Arenas of five nodes: two pairs and one node that cannot serve a pair.
TEST(RoamTreeNodePool, CurrentArenaServesFirstAndFreedNodesWaitTheirTurn)
{
    qvvROAMTreeNodePool pool = SmallPool(5, 3);
    ASSERT_EQ(pool.GetNodesPerArena(), 5);
    ASSERT_EQ(pool.GetArenaLimit(), 3);
    qvvROAMTreeNode a, b, c, d, e;
    ASSERT_TRUE(pool.AllocatePair(a));
    ASSERT_TRUE(pool.AllocatePair(b));
    // Arena 0 has one node left after two pairs. Both children have to come from the same arena,
    // so this pair opens arena 1 and arena 0 stays at 4 used nodes.
    ASSERT_TRUE(pool.AllocatePair(c));
    EXPECT_EQ(ArenaOf(pool, c.m_leftChild), 1);
    EXPECT_EQ(pool.GetArena(0).GetUsed(), 4u);

    // The address is kept so that the test can recognise this very node when the pool hands it out
    // again.
    qvvROAMTreeNode* freed = a.m_leftChild;
    pool.Free(freed);
    // Three of five nodes are used now, so arena 0 has two free ones: the node given back and the
    // fifth, which was never handed out.
    EXPECT_EQ(pool.GetArena(0).GetUsed(), 3u);
    // Arena 0 could serve a pair again, but the current arena comes first.
    ASSERT_TRUE(pool.AllocatePair(d));
    EXPECT_EQ(ArenaOf(pool, d.m_leftChild), 1);
    EXPECT_EQ(ArenaOf(pool, d.m_rightChild), 1);
    // Arena 1 has one node left: the search takes arena 0 and the freed node.
    ASSERT_TRUE(pool.AllocatePair(e));
    // Arena 1 holds the pairs of c and d, so four of its five nodes are taken. The limit would
    // allow a third arena, yet the pool looks through the arenas it has before it makes a new one.
    EXPECT_EQ(ArenaOf(pool, e.m_leftChild), 0);
    // The node given back is reused ahead of the one never handed out, and it becomes the left
    // child.
    EXPECT_EQ(e.m_leftChild, freed);
    // The arena that served the request becomes the current one, even if it is an older arena.
    EXPECT_EQ(pool.GetCurrentArena(), &pool.GetArena(0));
    EXPECT_EQ(pool.GetArenaCount(), 2u);
}

TEST(RoamTreeNodePool, ExhaustionGivesFalseAndThePoolStaysUsable)
{
    // Two arenas of four nodes hold exactly four pairs, so the loop below uses up the whole pool.
    qvvROAMTreeNodePool pool = SmallPool(4, 2);
    std::vector<qvvROAMTreeNode> parents(4);
    for (qvvROAMTreeNode& parent : parents)
        ASSERT_TRUE(pool.AllocatePair(parent));
    EXPECT_EQ(pool.GetArenaCount(), 2u);

    qvvROAMTreeNode refused;
    // Running out is reported by the return value and not by an exception, and the parent keeps
    // its null links. A caller can therefore go on treating it as a leaf.
    EXPECT_FALSE(pool.AllocatePair(refused));
    EXPECT_EQ(refused.m_leftChild, nullptr);
    EXPECT_EQ(refused.m_rightChild, nullptr);
    EXPECT_EQ(pool.GetArenaCount(), 2u);

    // Free still works, and the freed pair serves the next request.
    pool.Free(parents[1].m_leftChild);
    pool.Free(parents[1].m_rightChild);
    // Eight nodes were out and two came back. Children are freed one at a time, although they are
    // handed out in pairs.
    EXPECT_EQ(pool.GetUsedNodes(), 6u);
    ASSERT_TRUE(pool.AllocatePair(refused));
    // The pairs of parents 0 and 1 filled arena 0, so the freed pair lies there and the search has
    // to go back to it from arena 1.
    EXPECT_EQ(ArenaOf(pool, refused.m_leftChild), 0);

    // Reset drops the arenas while nodes are still handed out. The child links in the parents
    // above must not be followed after this call.
    pool.Reset();
    EXPECT_EQ(pool.GetArenaCount(), 0u);
    EXPECT_EQ(pool.GetCurrentArena(), nullptr);
    qvvROAMTreeNode fresh;
    EXPECT_TRUE(pool.AllocatePair(fresh));
    EXPECT_EQ(pool.GetArenaCount(), 1u);
}

// Arenas made ahead on several threads serve in turn, as if made on
// demand, the limit caps them, and those no pair came from go again.
TEST(RoamTreeNodePool, ReservedArenasServeInTurnUpToTheLimit)
{
    // One reservation: the nodes asked for, the threads that make the arenas, and the arenas that
    // should exist afterwards.
    struct Case
    {
        const char* name;
        uint64_t nodes;
        int32_t threads;
        size_t arenas;
    };
    // The node count is rounded up to whole arenas of four: 3 nodes need 1 arena and 12 need 3.
    // 100 nodes would need 25 but stop at the limit of 5, where there are also more threads than
    // arenas to make.
    const Case cases[] = {{"none", 0, 4, 0},
                          {"part of an arena", 3, 1, 1},
                          {"three arenas", 12, 4, 3},
                          {"beyond the limit", 100, 8, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvROAMTreeNodePool pool = SmallPool(4, 5);
        pool.Reserve(c.nodes, c.threads);
        ASSERT_EQ(pool.GetArenaCount(), c.arenas);
        // Reserving makes arenas but hands out nothing, so the count of used nodes stays at zero.
        EXPECT_EQ(pool.GetUsedNodes(), 0u);
        // Five pairs: two arenas full, a third begun.
        std::vector<qvvROAMTreeNode> parents(5);
        for (size_t k = 0; k < parents.size(); ++k)
        {
            ASSERT_TRUE(pool.AllocatePair(parents[k]));
            // An arena of four nodes serves two pairs, so pairs 0 and 1 come from arena 0, pairs 2
            // and 3 from arena 1 and pair 4 from arena 2. This order must not depend on which
            // thread finished first.
            EXPECT_EQ(ArenaOf(pool, parents[k].m_leftChild), static_cast<int32_t>(k / 2));
            EXPECT_EQ(ArenaOf(pool, parents[k].m_rightChild), static_cast<int32_t>(k / 2));
        }
        // Five pairs need three arenas. With 0 or 1 reserved the pool grows to 3 on demand, while
        // the capped case keeps its 5 until the unused ones are released.
        EXPECT_EQ(pool.GetArenaCount(), std::max<size_t>(c.arenas, 3));
        pool.ReleaseUnusedArenas();
        // Only the capped case loses arenas here, going from 5 to 3. An arena with a single pair
        // in use has to stay, since its nodes are linked from a parent.
        EXPECT_EQ(pool.GetArenaCount(), 3u);
        EXPECT_EQ(pool.GetUsedNodes(), 10u);
        // The current arena must still be the third one after the release, because it has room for
        // one more pair.
        EXPECT_EQ(pool.GetCurrentArena(), &pool.GetArena(2));
    }
}

TEST(RoamTreeNodePool, ForeignFreeThrowsAndReturnsNothing)
{
    // Both pools have the same shape, so nothing but the address of a node tells whose it is.
    qvvROAMTreeNodePool pool = SmallPool(4, 2);
    qvvROAMTreeNodePool other = SmallPool(4, 2);
    qvvROAMTreeNode mine, theirs, onTheStack;
    ASSERT_TRUE(pool.AllocatePair(mine));
    ASSERT_TRUE(other.AllocatePair(theirs));

    // Three kinds of node the pool must refuse: one from another pool, one that no pool made, and
    // null.
    qvvROAMTreeNode* const foreign[] = {theirs.m_leftChild, &onTheStack, nullptr};
    for (qvvROAMTreeNode* node : foreign)
    {
        SCOPED_TRACE(node == nullptr ? "null" : "foreign");
        try
        {
            pool.Free(node);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvvException& error)
        {
            EXPECT_EQ(error.GetErrorCode(), 0u);
            EXPECT_EQ(error.GetErrorMessage(), kForeignFree);
        }
        // The refusal has to come before any bookkeeping: both nodes of the pair still count as
        // used after each failed call.
        EXPECT_EQ(pool.GetUsedNodes(), 2u);
    }
    // The verifier's class is a foundation exception and keeps its class in
    // copies.
    try
    {
        // No failure is added for a missing exception here, because the loop above already proves
        // that this node makes Free throw.
        pool.Free(&onTheStack);
    }
    catch (const misc::qvException& error)
    {
        // The exception is caught as its base class, so the copy has to be made through a virtual
        // call. If it were copied as the base, the cast below would give null and Throw would
        // raise the wrong class.
        const misc::qvAutoPointer<misc::qvException> copy = error.GetCopy();
        EXPECT_NE(dynamic_cast<const qvvException*>(copy.GetPointer()), nullptr);
        EXPECT_THROW(copy->Throw(), qvvException);
    }
    // The pool's own node is still accepted after the refused ones, which shows that they left the
    // pool in working order.
    pool.Free(mine.m_leftChild);
    EXPECT_EQ(pool.GetUsedNodes(), 1u);
}

TEST(RoamTreeNodePool, HandedOutNodesAreInitialised)
{
    qvvROAMTreeNodePool pool = SmallPool(4, 1);
    qvvROAMTreeNode parent, other;
    ASSERT_TRUE(pool.AllocatePair(parent));
    // Dirty the children, give them back, and take them again.
    qvvROAMTreeNode* left = parent.m_leftChild;
    qvvROAMTreeNode* right = parent.m_rightChild;
    // Writes something into the fields that a fresh node must have cleared. The values have no
    // meaning beyond not being null or zero.
    for (qvvROAMTreeNode* node : {left, right})
    {
        node->m_baseNeighbor = &other;
        node->m_leftNeighbor = &other;
        node->m_rightNeighbor = &other;
        node->m_rootId = 77;
        node->SetHeapAndLevel(100, 7);
    }
    pool.Free(left);
    pool.Free(right);
    qvvROAMTreeNode again;
    // The pool prefers nodes given back, so this request is meant to meet the dirty ones. Stale
    // neighbour links would tie a new triangle to nodes of an earlier tree.
    ASSERT_TRUE(pool.AllocatePair(again));
    for (const qvvROAMTreeNode* node : {again.m_leftChild, again.m_rightChild})
    {
        EXPECT_EQ(node->m_leftChild, nullptr);
        EXPECT_EQ(node->m_rightChild, nullptr);
        EXPECT_EQ(node->m_baseNeighbor, nullptr);
        EXPECT_EQ(node->m_leftNeighbor, nullptr);
        EXPECT_EQ(node->m_rightNeighbor, nullptr);
        EXPECT_EQ(node->m_rootId, 0);
        EXPECT_EQ(node->m_heapAndLevel, 0);
        EXPECT_TRUE(qvvROAMTreeNodePool::IsValidNode(node));
    }
}

TEST(RoamTreeNodePool, FillPatternMakesANodeInvalid)
{
    EXPECT_FALSE(qvvROAMTreeNodePool::IsValidNode(nullptr));
    qvvROAMTreeNode node;
    // Null links are valid, since a new leaf has nothing else in its five links. A null node
    // pointer is not.
    EXPECT_TRUE(qvvROAMTreeNodePool::IsValidNode(&node));
    // Pointers to members let the loop spoil one link at a time while the other four stay null, so
    // each link is shown to be checked by itself.
    qvvROAMTreeNode* qvvROAMTreeNode::*const links[] = {
        &qvvROAMTreeNode::m_leftChild, &qvvROAMTreeNode::m_rightChild,
        &qvvROAMTreeNode::m_baseNeighbor, &qvvROAMTreeNode::m_leftNeighbor,
        &qvvROAMTreeNode::m_rightNeighbor};
    for (qvvROAMTreeNode* qvvROAMTreeNode::*link : links)
    {
        qvvROAMTreeNode dirty;
        std::memset(&(dirty.*link), 0xBE, sizeof(qvvROAMTreeNode*));
        EXPECT_FALSE(qvvROAMTreeNodePool::IsValidNode(&dirty));
    }
}

TEST(RoamTreeNode, HeapIndexAndLevelShareOneWord)
{
    qvvROAMTreeNode node;
    // The level takes the low four bits and the index the bits above: 2046 * 16 + 10 = 32746,
    // which still fits in 16 bits. These are the last heap index and the full depth of a 33-point
    // patch, so the largest pair such a patch needs. A level above 15 would run into the index.
    node.SetHeapAndLevel(2046, 10);
    EXPECT_EQ(node.GetHeapIndex(), 2046u);
    EXPECT_EQ(node.GetLevel(), 10u);
    EXPECT_EQ(node.m_heapAndLevel, (2046 << 4) | 10);
}

// Sizes

TEST(RoamGeometry, RoundingToWholePatches)
{
    // A valid size is a multiple of 32 cells plus one point, and never less than one patch. For 98
    // points there are 97 cells, so 4 patches and 4 * 32 + 1 = 129 points; 97 points are exactly 3
    // patches and stay. Sizes 0 and 1 give the minimum of 33.
    const int32_t cases[][2] = {{97, 97}, {98, 129},  {1, 33},      {0, 33},
                                {33, 33}, {34, 65},   {64, 65},     {65, 65},
                                {66, 97}, {100, 129}, {1025, 1025}, {1026, 1057}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(RoundToPatchSize(c[0]), c[1]);
    }
}

TEST(RoamGeometry, PowersAndValidity)
{
    EXPECT_EQ(Log2OfPowerOfTwo(1), 0);
    EXPECT_EQ(Log2OfPowerOfTwo(32), 5);
    // The top bit has to be read as unsigned; as a signed number this argument would be negative.
    // Zero and numbers that are no power of two give -1.
    EXPECT_EQ(Log2OfPowerOfTwo(0x80000000u), 31);
    EXPECT_EQ(Log2OfPowerOfTwo(0), -1);
    EXPECT_EQ(Log2OfPowerOfTwo(33), -1);
    // A patch is valid if its cell count, one less than its points, is a power of two: 33 has 32
    // cells and 2 has 1. Size 1 has no cell, and 34 has 33 cells.
    EXPECT_TRUE(IsValidPatchSize(33));
    EXPECT_TRUE(IsValidPatchSize(2));
    EXPECT_FALSE(IsValidPatchSize(1));
    EXPECT_FALSE(IsValidPatchSize(34));
    // A field has to be at least one patch wide and a whole number of patches: 128 cells are 4
    // times 32, while 130 points leave 129 cells, one too many.
    EXPECT_TRUE(IsValidFieldSize(129, 33));
    EXPECT_TRUE(IsValidFieldSize(33, 33));
    EXPECT_FALSE(IsValidFieldSize(32, 33));
    EXPECT_FALSE(IsValidFieldSize(130, 33));
}

// The 26 sizes of a 100 x 40 field on its 129 x 65 grid.
TEST(RoamGeometry, SizesOfAHundredByForty)
{
    qvvROAMParameters parameters;
    parameters.m_patchSize = 33;
    // The grid size is set by hand instead of being rounded from the nails, so this test does not
    // rest on the rounding.
    parameters.m_gridWidth = 129;
    parameters.m_gridHeight = 65;
    parameters.m_nailsX = 100;
    parameters.m_nailsY = 40;
    parameters.m_minimumExtent = 1;
    parameters.m_depthReduction = 4;
    const qvvROAMGeometry g(parameters);
    // The two tables are matched by position, so a size added to one needs its value at the same
    // place in the other. The trace gives the position counted from 1.
    const int32_t values[] = {
        g.m_patchSize,      g.m_cellsPerPatch,    g.m_pointsPerPatch, g.m_log2Cells,
        g.m_fullDepth,      g.m_fullDepthPlusOne, g.m_lastHeapIndex,  g.m_heapSize,
        g.m_minimumExtent,  g.m_varianceDepth,    g.m_varianceLevels, g.m_varianceNodes,
        g.m_nailsX,         g.m_nailsY,           g.m_cellsX,         g.m_cellsY,
        g.m_patchesNeededX, g.m_patchesNeededY,   g.m_gridWidth,      g.m_gridHeight,
        g.m_lastColumn,     g.m_lastRow,          g.m_gridPoints,     g.m_patchColumns,
        g.m_patchRows,      g.m_patchCount};
    // From 32 cells follow 33 * 33 = 1089 points, log2 = 5, a full depth of 2 * 5 = 10 and a last
    // heap index of 2^11 - 2 = 2046. The variance depth is 10 - 4 = 6, so 7 levels and 127 nodes.
    // The 99 x 39 cells of the nails need 4 x 2 patches, and the grid has 129 * 65 = 8385 points.
    const int32_t expected[] = {33, 32, 1089, 5, 10, 11,  2046, 2047, 1,  6,    7, 127, 100,
                                40, 99, 39,   4, 2,  129, 65,   128,  64, 8385, 4, 2,   8};
    // Stops the test on a length mismatch, since the loop would otherwise read past the end of the
    // shorter table.
    ASSERT_EQ(sizeof(values), sizeof(expected));
    for (size_t k = 0; k < sizeof(values) / sizeof(values[0]); ++k)
    {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(values[k], expected[k]);
    }
}

// The tree is checked against its geometric meaning: every node's apex is
// the right-angle corner over its hypotenuse, and each child's hypotenuse is
// one leg of its parent.
TEST(RoamVarianceTree, ShapeAndOrder)
{
    qvvROAMParameters parameters;
    parameters.m_patchSize = 33;
    parameters.m_gridWidth = 33;
    parameters.m_gridHeight = 33;
    parameters.m_nailsX = 33;
    parameters.m_nailsY = 33;
    parameters.m_minimumExtent = 1;
    parameters.m_depthReduction = 4;
    const qvvROAMGeometry geometry(parameters);
    const qvvROAMVarianceTree tree(geometry);
    // The full depth of 10 less the reduction of 4 leaves depth 6, so 7 levels with 2^7 - 1 = 127
    // nodes per root.
    ASSERT_EQ(tree.GetNodeCount(), 127);
    const std::vector<int32_t>& order = tree.GetPostOrder();
    ASSERT_EQ(order.size(), 127u);
    EXPECT_EQ(order.back(), 0);
    // The inverse of the order: for each node, the step at which it is visited. With it, visiting
    // a child before its parent becomes a simple comparison.
    std::vector<int32_t> position(127, -1);
    for (size_t k = 0; k < order.size(); ++k)
        position[static_cast<size_t>(order[k])] = static_cast<int32_t>(k);
    for (int32_t root = 0; root < 2; ++root)
    {
        SCOPED_TRACE(root);
        const std::vector<qvvROAMVarianceNode>& nodes = tree.GetNodes(root);
        const qvvROAMVarianceNode& r = nodes[0];
        // The two roots share the diagonal from (0, 32) to (32, 0), with their apexes at opposite
        // corners of the patch. A and B are swapped between them so that both triangles turn the
        // same way. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        if (root == 0)
            EXPECT_EQ((std::vector<int32_t>{r.m_ax, r.m_ay, r.m_bx, r.m_by, r.m_cx, r.m_cy}),
                      (std::vector<int32_t>{0, 32, 32, 0, 0, 0}));
        else
            EXPECT_EQ((std::vector<int32_t>{r.m_ax, r.m_ay, r.m_bx, r.m_by, r.m_cx, r.m_cy}),
                      (std::vector<int32_t>{32, 0, 0, 32, 32, 32}));
        int32_t leaves = 0;
        for (int32_t i = 0; i < 127; ++i)
        {
            const qvvROAMVarianceNode& n = nodes[static_cast<size_t>(i)];
            // Apex legs are equal and perpendicular.
            const int32_t ux = n.m_ax - n.m_cx, uy = n.m_ay - n.m_cy;
            const int32_t vx = n.m_bx - n.m_cx, vy = n.m_by - n.m_cy;
            EXPECT_EQ(ux * vx + uy * vy, 0);
            EXPECT_EQ(ux * ux + uy * uy, vx * vx + vy * vy);
            if (n.m_leftChild == qvvROAMVarianceNode::kNoChild)
            {
                ++leaves;
                // The first six levels take indices 0 to 62, so the 64 leaves are 63 to 126.
                EXPECT_GE(i, 63);
                continue;
            }
            // Children are numbered as in a heap, which is why a node of the real tree can be
            // matched to its variance node by index alone.
            EXPECT_EQ(n.m_leftChild, 2 * i + 1);
            EXPECT_EQ(n.m_rightChild, 2 * i + 2);
            const qvvROAMVarianceNode& l = nodes[static_cast<size_t>(n.m_leftChild)];
            const qvvROAMVarianceNode& rr = nodes[static_cast<size_t>(n.m_rightChild)];
            // The child's apex is the middle of the parent's hypotenuse. Comparing doubled
            // coordinates avoids a division and would reveal a midpoint that was rounded.
            EXPECT_EQ(2 * l.m_cx, n.m_ax + n.m_bx);
            EXPECT_EQ(2 * l.m_cy, n.m_ay + n.m_by);
            // For root 0 the left child has A = (0, 0), B = (0, 32) and its apex at (16, 16).
            EXPECT_EQ((std::vector<int32_t>{l.m_ax, l.m_ay, l.m_bx, l.m_by}),
                      (std::vector<int32_t>{n.m_cx, n.m_cy, n.m_ax, n.m_ay}));
            EXPECT_EQ((std::vector<int32_t>{rr.m_ax, rr.m_ay, rr.m_bx, rr.m_by}),
                      (std::vector<int32_t>{n.m_bx, n.m_by, n.m_cx, n.m_cy}));
            // With both children ahead of their parent, a single pass along the order finds their
            // results ready when it reaches the parent.
            EXPECT_LT(position[static_cast<size_t>(n.m_leftChild)],
                      position[static_cast<size_t>(i)]);
            EXPECT_LT(position[static_cast<size_t>(n.m_rightChild)],
                      position[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(leaves, 64);
    }
}

TEST(RoamVarianceTree, CountFollowsDepthAndExtent)
{
    // Levels 7 give the full tree of 127; an extent bound of 17 cells stops
    // below the two levels whose hypotenuses are 32 cells long.
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 7, 1), 127);
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 1, 1), 1);
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 3, 1), 7);
    // The limit of 20 levels is out of reach here, so the extent alone ends the tree.
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 20, 17), 7);
    // The longer side of the hypotenuse is 32 on levels 0 and 1, 16 on levels 2 and 3, then 8.
    // With a bound of 16, levels 0 to 3 are split and level 4 is not: 1 + 2 + 4 + 8 + 16 = 31. A
    // bound of 17 already stops at level 2.
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 20, 16), 31);
    EXPECT_EQ(CountTreeNodes(0, 32, 32, 0, 0, 20, 64), 1);
}

// Terrain

namespace
{

// The two colours have to differ, or a marked nail would make no colour edge.
const qvvColor kMeshColor(uint8_t(90), uint8_t(90), uint8_t(90), uint8_t(255));
const qvvColor kMarked(uint8_t(200), uint8_t(0), uint8_t(0));

// nx x ny nails one unit apart, every nail at height `height`; chunk
// colouring, so a nail's marker 0 picks the scale's one colour and unmarked
// nails keep the mesh colour.
struct Field
{
    // A row of nx nails spans nx - 1 cells, so the box ends at nx - 1 and precision 1 puts the
    // nails one unit apart. Precision and box come before the loop, because the nail count follows
    // from them. The default height of 5 lies inside the box, which reaches from 0 to 10.
    Field(int nx, int ny, float height = 5.0f) : schemes(new qvvEngineColorSchemes)
    {
        qvvGeometry geometry;
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(nx - 1.0f, ny - 1.0f, 10));
        workpiece.SetPrecision(1.0f);
        workpiece.SetGeometry(geometry);
        schemes->SetScheme(qvvVertexDataVisualizer::kChunkScheme);
        schemes->SetMeshColor(kMeshColor);
        schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE).push_back({0.0f, kMarked});
        workpiece.SetColorSchemes(schemes);
        for (qvvSurfaceElement& nail : workpiece.GetGrid().GetElements())
            nail = qvvSurfaceElement(height, 0.0f, 0.0f, 1.0f, 0);
    }
    int Nx() const { return workpiece.GetGrid().GetScalingX().m_count; }
    int Ny() const { return workpiece.GetGrid().GetScalingY().m_count; }
    // Gives the nail itself, not a copy. After a FullUpdate the trees do not follow a change by
    // themselves, so the tests set their nails before it.
    qvvSurfaceElement& Nail(int i, int j) { return workpiece.GetGrid().GetElement(i, j); }

    // The terrain refers to these nails instead of copying them, so a Field is declared ahead of
    // its terrain and outlives it.
    qvvFieldWorkpiece workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
};

// A triangle in cells of its own patch: a and b are the ends of the hypotenuse and c is the apex.
struct Leaf
{
    qvvROAMPoint a, b, c;
    uint32_t level;
};

// The leaves of one tree with their corners, walked from the root's corners
// by the children's rule (left: C, A, M; right: B, C, M).
void CollectLeaves(const qvvROAMTreeNode* node, qvvROAMPoint a, qvvROAMPoint b, qvvROAMPoint c,
                   std::vector<Leaf>& leaves)
{
    if (!node->HasChildren())
    {
        leaves.push_back(Leaf{a, b, c, node->GetLevel()});
        return;
    }
    // The division leaves no remainder for a node that can be split: at level 9 the hypotenuse is
    // still 2 cells long, and at level 10, where it spans 1 x 1 cell, splitting ends.
    const qvvROAMPoint m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    CollectLeaves(node->m_leftChild, c, a, m, leaves);
    CollectLeaves(node->m_rightChild, b, c, m, leaves);
}

std::vector<Leaf> LeavesOf(qvvROAMPatchBase& patch)
{
    std::vector<Leaf> leaves;
    // The same root corners as in the variance tree test. They hold for patches of 32 cells only
    // and have to follow a change of the patch size.
    CollectLeaves(patch.GetRoot0(), {0, 32}, {32, 0}, {0, 0}, leaves);
    CollectLeaves(patch.GetRoot1(), {32, 0}, {0, 32}, {32, 32}, leaves);
    return leaves;
}

// Twice the area of the leaves, in cells: a patch is always covered once.
int64_t DoubleArea(const std::vector<Leaf>& leaves)
{
    // The cross product of the two legs is twice the triangle's area. An unsplit root gives 32 *
    // 32 = 1024 and its two children 512 each, so the sum for a patch stays at 2048 however far it
    // is split.
    int64_t area = 0;
    for (const Leaf& l : leaves)
        area += std::llabs(static_cast<long long>(l.a.x - l.c.x) * (l.b.y - l.c.y) -
                           static_cast<long long>(l.a.y - l.c.y) * (l.b.x - l.c.x));
    return area;
}

// Two levels halve the cell size once, so 32 cells take 2 * 5 levels to reach single cells.
const uint32_t kFullDepth = 10;

} // namespace

TEST(RoamTerrain, SizesRoundToWholePatches)
{
    struct Case
    {
        int nx, ny;
        int32_t square, width, height, columns, rows, neededX, neededY;
    };
    // For 100 x 40 the sides round to 129 and 65, the square takes the larger one, and 128 / 32 by
    // 64 / 32 gives 4 x 2 patches. The patches needed are counted from the nails: 34 nails have 33
    // cells, one more than a patch, so 2.
    const Case cases[] = {
        {100, 40, 129, 129, 65, 4, 2, 4, 2},
        {40, 100, 129, 65, 129, 2, 4, 2, 4},
        {10, 10, 33, 33, 33, 1, 1, 1, 1},
        {34, 34, 65, 65, 65, 2, 2, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
        Field field(c.nx, c.ny);
        // The nail count comes out of the workpiece's own scaling. If it differed from the
        // request, the checks below would fail for a reason that has nothing to do with the
        // terrain.
        ASSERT_EQ(field.Nx(), c.nx);
        ASSERT_EQ(field.Ny(), c.ny);
        const qvvROAMTerrain terrain(field.workpiece);
        const qvvROAMParameters& p = terrain.GetParameters();
        EXPECT_EQ(p.m_squareSize, c.square);
        EXPECT_EQ(p.m_gridWidth, c.width);
        EXPECT_EQ(p.m_gridHeight, c.height);
        EXPECT_EQ(p.m_nailsX, c.nx);
        EXPECT_EQ(p.m_nailsY, c.ny);
        const qvvROAMGeometry& g = terrain.GetGeometry();
        EXPECT_EQ(g.m_patchColumns, c.columns);
        EXPECT_EQ(g.m_patchRows, c.rows);
        EXPECT_EQ(g.m_patchesNeededX, c.neededX);
        EXPECT_EQ(g.m_patchesNeededY, c.neededY);
        EXPECT_EQ(terrain.GetTopLandscape().GetPatchCount(),
                  static_cast<size_t>(c.columns * c.rows));
        EXPECT_EQ(terrain.GetBottomLandscape().GetPatchCount(),
                  static_cast<size_t>(c.columns * c.rows));
    }
}

TEST(RoamTerrain, ConstructionSetsParametersAndThresholds)
{
    Field field(100, 40);
    const qvvROAMTerrain terrain(field.workpiece);
    const qvvROAMParameters& p = terrain.GetParameters();
    EXPECT_EQ(p.m_arenaSize, 2097152);
    EXPECT_EQ(p.m_nodeLimit, 10485760);
    EXPECT_EQ(p.m_patchSize, 33);
    EXPECT_EQ(p.m_minimumExtent, 1);
    EXPECT_EQ(p.m_depthReduction, 4);
    // Copies the switches into one array so that they can be compared in a loop; the number in a
    // failure message is the position in this list.
    const uint8_t switches[] = {p.m_mergeSwitch, p.m_refreshColorCache, p.m_diagonalChoice,
                                p.m_walls,       p.m_bottomFans,        p.m_markersInError};
    const uint8_t expected[] = {0, 1, 1, 1, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(switches[k], expected[k]) << "switch " << k;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(p.m_cellSize[k], 1.0f);
        EXPECT_FLOAT_EQ(p.m_cellSizeCopy[k], 1.0f);
        EXPECT_FLOAT_EQ(p.m_origin[k], 0.0f);
    }
    // precision / divisor 5.
    EXPECT_FLOAT_EQ(terrain.GetTopLandscape().GetThreshold(), 0.2f);
    EXPECT_FLOAT_EQ(terrain.GetBottomLandscape().GetThreshold(), 1.0f);
    EXPECT_TRUE(terrain.GetTopLandscape().IsTop());
    EXPECT_FALSE(terrain.GetBottomLandscape().IsTop());
    // The landscape starts with a full update pending, so its first update covers the whole grid
    // whatever rectangle it is given.
    EXPECT_TRUE(terrain.GetTopLandscape().IsFullUpdatePending());
    EXPECT_EQ(terrain.GetBottomLandscape().GetHolesFlags(),
              terrain.GetTopLandscape().GetHolesFlags());
    EXPECT_EQ(terrain.GetStockColor(), qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127)));
    // Building the terrain makes no arena; that waits for the first update that splits a triangle.
    EXPECT_EQ(terrain.GetTopLandscape().GetPool().GetArenaCount(), 0u);
}

TEST(RoamTerrain, CellSizeAndOriginFollowTheWorkpiece)
{
    qvvFieldWorkpiece workpiece;
    qvvGeometry geometry;
    geometry.SetBox(qvvPoint3f(-3, 2, 1), qvvPoint3f(7, 6, 4));
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(geometry);
    const qvvROAMTerrain terrain(workpiece);
    const qvvROAMParameters& p = terrain.GetParameters();
    // The count is read back instead of being assumed, because the cells have to fill the box
    // exactly: 21 nails over 10 units, for example, would give 10 / 20 = 0.5.
    const int nx = workpiece.GetXScaling().m_count;
    const int ny = workpiece.GetYScaling().m_count;
    EXPECT_FLOAT_EQ(p.m_cellSize[0], 10.0f / (nx - 1));
    EXPECT_FLOAT_EQ(p.m_cellSize[1], 4.0f / (ny - 1));
    // Heights have no grid of their own, so the third cell size stays 1 although the box is 3 high
    // and the precision is 0.5.
    EXPECT_FLOAT_EQ(p.m_cellSize[2], 1.0f);
    EXPECT_FLOAT_EQ(p.m_origin[0], -3.0f);
    EXPECT_FLOAT_EQ(p.m_origin[1], 2.0f);
    EXPECT_FLOAT_EQ(p.m_origin[2], 1.0f);
    // The precision of 0.5 divided by 5.
    EXPECT_FLOAT_EQ(terrain.GetTopThreshold(), 0.1f);
}

TEST(RoamTerrain, NailAccessInsideAndOutside)
{
    Field field(100, 40);
    field.Nail(99, 39).m_height = 7.5f;
    field.Nail(3, 4).m_data.m_marker = 12.0f;
    // A marker that is not a number, used below to see whether it counts as set.
    field.Nail(5, 4).m_data.m_marker = std::numeric_limits<float>::quiet_NaN();
    qvvROAMTerrain terrain(field.workpiece);

    EXPECT_FLOAT_EQ(terrain.GetHeight(99, 39), 7.5f);
    EXPECT_FLOAT_EQ(terrain.GetHeight(0, 0), 5.0f);
    // These points are beyond the 100 x 40 nails but still on the 129 x 65 grid, so the trees can
    // ask for them; (128, 64) is the last grid point.
    for (const auto& outside : {std::make_pair(100, 0), std::make_pair(0, 40),
                                std::make_pair(128, 64), std::make_pair(100, 40)})
    {
        SCOPED_TRACE(std::to_string(outside.first) + ", " + std::to_string(outside.second));
        // A point without a nail gives 50, far above the box top of 10, so it cannot be taken for
        // a nail's height.
        EXPECT_FLOAT_EQ(terrain.GetHeight(outside.first, outside.second), 50.0f);
        // Starts as true so that the check below proves that GetMarker writes the flag in this
        // case too.
        bool set = true;
        EXPECT_FLOAT_EQ(terrain.GetMarker(outside.first, outside.second, set), 0.0f);
        EXPECT_FALSE(set);
        const qvvVertexData& data = terrain.GetNailData(outside.first, outside.second);
        // The addresses are compared: all points outside share one default record instead of
        // getting a copy each.
        EXPECT_EQ(&data, &terrain.GetDefaultVertexData());
        EXPECT_FLOAT_EQ(data.m_normalZ, 1.0f);
        EXPECT_FLOAT_EQ(data.m_value, -1.0f);
        EXPECT_FLOAT_EQ(data.m_marker, -2147483648.0f);
        EXPECT_EQ(data.m_flag, 0);
    }
    bool set = true;
    // A nail without a marker returns the stored value that stands for "none", whereas a point
    // outside returns 0. The flag is false for both, so callers have to go by the flag and not by
    // the value.
    EXPECT_FLOAT_EQ(terrain.GetMarker(0, 0, set), -2147483648.0f);
    EXPECT_FALSE(set);
    EXPECT_FLOAT_EQ(terrain.GetMarker(3, 4, set), 12.0f);
    EXPECT_TRUE(set);
    // A marker that is not a number still counts as set, so a caller that uses the value has to
    // expect it.
    terrain.GetMarker(5, 4, set);
    EXPECT_TRUE(set);
    EXPECT_EQ(&terrain.GetNailData(3, 4), &field.Nail(3, 4).m_data);

    qvvVertexData written;
    written.m_value = 9.0f;
    terrain.SetVertexData(2, 2, written);
    // Writing the vertex data goes straight through to the workpiece and leaves the nail's height
    // alone.
    EXPECT_FLOAT_EQ(field.Nail(2, 2).m_data.m_value, 9.0f);
    EXPECT_FLOAT_EQ(field.Nail(2, 2).m_height, 5.0f);
    // A write outside the nails is dropped. If it reached the shared default record, it would
    // change the data of every point outside.
    terrain.SetVertexData(100, 0, written);
    EXPECT_FLOAT_EQ(terrain.GetDefaultVertexData().m_value, -1.0f);
}

// 134,112 bytes per patch; 34 x 33 nails round to a 65 x 65 grid of 4.
TEST(RoamTerrain, MemoryEstimate)
{
    // 100 x 40 nails make 4 x 2 patches, so 8 * 134,112 = 1,072,896 bytes. In the last row a side
    // of 33 nails next to one of 34 counts as 65 points, so there are 4 patches and not 2.
    const int cases[][3] = {{33, 33, 134112},
                            {100, 40, 1072896},
                            {10, 10, 134112},
                            {40, 100, 1072896},
                            {34, 33, 536448}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c[0]) + " x " + std::to_string(c[1]));
        Field field(c[0], c[1]);
        EXPECT_EQ(EstimateLandscapeMemory(field.workpiece), static_cast<uint64_t>(c[2]));
    }
}

TEST(RoamTerrain, CornerOrderByPosition)
{
    auto corner = [](float x, float y, float z)
    {
        qvvTriangleCornerVertex::Base point;
        point.x = x;
        point.y = y;
        point.z = z;
        return qvvTriangleCornerVertex(point, 0, 0);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        qvvTriangleCornerVertex a, b;
        bool aFirst, bFirst;
    };
    // Corners are ordered by x, then y, then z: (1, 2, 3) comes before (1, 3, 0) because y decides
    // before z is looked at. Equal corners and those with a coordinate that is not a number give
    // false both ways, so neither comes first.
    const Case cases[] = {
        {corner(0, 5, 9), corner(1, 0, 0), true, false},
        {corner(1, 2, 3), corner(1, 2, 4), true, false},
        {corner(1, 2, 3), corner(1, 3, 0), true, false},
        {corner(1, 2, 3), corner(1, 2, 3), false, false},
        {corner(nan, 0, 0), corner(1, 0, 0), false, false},
        {corner(1, nan, 0), corner(1, 0, 0), false, false},
    };
    for (size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(CompareVertexPosition(cases[k].a, cases[k].b), cases[k].aFirst);
        EXPECT_EQ(CompareVertexPosition(cases[k].b, cases[k].a), cases[k].bFirst);
    }
    qvvTriangleCornerVertex::Base point;
    point.x = 4;
    point.m_data.m_value = 3.0f;
    // Sorting by position loses the place of a corner in the mesh, so the record carries its
    // triangle and corner number along with the vertex.
    const qvvTriangleCornerVertex record(point, 7, 2);
    EXPECT_EQ(record.m_triangle, 7);
    EXPECT_EQ(record.m_corner, 2);
    EXPECT_FLOAT_EQ(record.GetVertex().x, 4.0f);
    EXPECT_FLOAT_EQ(record.GetVertex().m_data.m_value, 3.0f);
}

TEST(RoamLandscape, PatchRectangleOfACellRectangle)
{
    Field field(100, 40);
    const qvvROAMTerrain terrain(field.workpiece);
    const qvvROAMLandscape& top = terrain.GetTopLandscape();
    struct Case
    {
        int32_t x0, y0, x1, y1;
        int32_t firstColumn, firstRow, lastColumn, lastRow;
    };
    // Patches share their border points, so a rectangle starting on a border also touches the
    // patch before it: column (32 - 1) / 32 = 0 for x0 = 32, but (33 - 1) / 32 = 1 for x0 = 33.
    // The end is 64 / 32 = 2, and 128 / 32 = 4 is held at the last column, 3.
    const Case cases[] = {
        {32, 0, 64, 32, 0, 0, 2, 1},  {0, 0, 128, 64, 0, 0, 3, 1}, {33, 1, 40, 2, 1, 0, 1, 0},
        {64, 32, 96, 64, 1, 0, 3, 1}, {5, 5, 31, 31, 0, 0, 0, 0},  {96, 0, 128, 10, 2, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " - " +
                     std::to_string(c.x1) + "," + std::to_string(c.y1));
        const qvvROAMPatchRectangle r = top.GetPatchRectangle(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r.m_firstColumn, c.firstColumn);
        EXPECT_EQ(r.m_firstRow, c.firstRow);
        EXPECT_EQ(r.m_lastColumn, c.lastColumn);
        EXPECT_EQ(r.m_lastRow, c.lastRow);
    }
}

TEST(RoamLandscape, InvalidSizesAreRefused)
{
    Field field(33, 33);
    qvvROAMTerrain terrain(field.workpiece);
    // The terrain is built with valid sizes first, and its parameters are then changed under it.
    // This lets a landscape built directly on it meet sizes that the terrain would not have
    // chosen. The cast is allowed because the terrain object is not const.
    qvvROAMParameters& parameters = const_cast<qvvROAMParameters&>(terrain.GetParameters());
    struct Case
    {
        int32_t patchSize, squareSize;
        const char* text;
    };
    // In the first row the field of 33 does not suit a patch of 34 either, yet the patch message
    // is expected, so the patch size has to be checked first. A square of 40 fails because 39
    // cells are no multiple of 32.
    const Case cases[] = {{34, 33, "Invalid ROAM patch size"},
                          {1, 33, "Invalid ROAM patch size"},
                          {33, 32, "Invalid field size"},
                          {33, 40, "Invalid field size"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        parameters.m_patchSize = c.patchSize;
        parameters.m_squareSize = c.squareSize;
        try
        {
            qvvROAMLandscape landscape(&terrain, &terrain.GetGeometry(), &terrain.GetVarianceTree(),
                                       1, nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvvException& error)
        {
            EXPECT_EQ(error.GetErrorCode(), 0u);
            EXPECT_EQ(error.GetErrorMessage(), c.text);
        }
    }
}

// A flat 40 x 40 field on a 65 x 65 grid: the patches of column 1 and row 1
// cross the field border at 39. Flat triangles need no split, so only the
// border forces refinement, down to half cells.
TEST(RoamLandscape, StraddlingNodesAreSplitToTheFullDepth)
{
    Field field(40, 40);
    qvvROAMTerrain terrain(field.workpiece);
    terrain.FullUpdate();
    qvvROAMLandscape& top = terrain.GetTopLandscape();
    ASSERT_EQ(top.GetPatchCount(), 4u);
    // Corners are relative to their patch, so its origin is added before the comparison with the
    // 40 nails, which have the indices 0 to 39.
    auto inside = [](const qvvROAMPatchBase& patch, const qvvROAMPoint& p)
    { return patch.GetOriginX() + p.x < 40 && patch.GetOriginY() + p.y < 40; };
    int straddlingLeaves = 0;
    for (size_t k = 0; k < top.GetPatchCount(); ++k)
    {
        SCOPED_TRACE(k);
        qvvROAMPatchBase& patch = top.GetPatch(k);
        const std::vector<Leaf> leaves = LeavesOf(patch);
        EXPECT_EQ(DoubleArea(leaves), 2 * 32 * 32);
        for (const Leaf& l : leaves)
        {
            // The midpoint is tested too, since the corners alone can miss the border. In patch 3,
            // with its origin at (32, 32), a triangle (8, 0), (0, 8), (8, 8) has all its corners
            // outside, but its midpoint (4, 4) is nail (36, 36).
            const qvvROAMPoint m{(l.a.x + l.b.x) / 2, (l.a.y + l.b.y) / 2};
            const bool a = inside(patch, l.a), b = inside(patch, l.b), c = inside(patch, l.c);
            if (a != b || b != c || a != inside(patch, m))
            {
                ++straddlingLeaves;
                EXPECT_EQ(l.level, kFullDepth);
            }
        }
    }
    // Without this the test would also pass if no leaf crossed the border and the depth was never
    // checked.
    EXPECT_GT(straddlingLeaves, 0);
    // The flat inside needs nothing beyond what the border forces: patch 0
    // lies wholly inside and has far fewer leaves than the border patches.
    EXPECT_LT(LeavesOf(top.GetPatch(0)).size(), LeavesOf(top.GetPatch(3)).size());
    EXPECT_GT(top.GetPool().GetUsedNodes(), 0u);
}

// One nail of another colour in a flat 33 x 33 field: every variance node
// whose hypotenuse midpoint is that nail or one of its four neighbours is
// split; with one colour nothing is.
TEST(RoamLandscape, ColourEdgeNodesAreSplit)
{
    struct Case
    {
        int x, y;
    };
    // The middle nail lies on the hypotenuse of both roots. No midpoint in the seven-level
    // variance tree has an odd coordinate, so (20, 5) is not one itself and is reached through its
    // neighbour (20, 4).
    const Case cases[] = {{16, 16}, {8, 8}, {20, 5}};
    {
        Field plain(33, 33);
        qvvROAMTerrain terrain(plain.workpiece);
        terrain.FullUpdate();
        // The counterpart to the cases below: flat and in one colour, both roots stay leaves, so
        // any split found later comes from the marked nail.
        EXPECT_FALSE(terrain.GetTopLandscape().GetPatch(0).GetRoot0()->HasChildren());
        EXPECT_FALSE(terrain.GetTopLandscape().GetPatch(0).GetRoot1()->HasChildren());
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Field field(33, 33);
        // Marker 0 matches the scale's one entry at 0, which gives this nail the marked colour
        // while its neighbours keep the mesh colour.
        field.Nail(c.x, c.y).m_data.m_marker = 0.0f;
        qvvROAMTerrain terrain(field.workpiece);
        terrain.FullUpdate();
        qvvROAMPatchBase& patch = terrain.GetTopLandscape().GetPatch(0);
        const qvvROAMVarianceTree& tree = terrain.GetVarianceTree();
        // A distance of at most 1, counted along the axes, covers the nail and its four direct
        // neighbours but not the diagonal ones.
        auto onEdge = [&](int x, int y) { return std::abs(x - c.x) + std::abs(y - c.y) <= 1; };
        int checked = 0;
        for (int32_t root = 0; root < 2; ++root)
        {
            const std::vector<qvvROAMVarianceNode>& nodes = tree.GetNodes(root);
            // Walk the real tree alongside the variance tree.
            std::function<void(const qvvROAMTreeNode*, int32_t)> walk =
                [&](const qvvROAMTreeNode* node, int32_t i)
            {
                // The variance tree ends after 127 nodes, at level 6, while the real tree may go
                // down to level 10. Without this stop the lookup below would run past the end of
                // the nodes.
                if (i >= tree.GetNodeCount())
                    return;
                const qvvROAMVarianceNode& v = nodes[static_cast<size_t>(i)];
                if (onEdge((v.m_ax + v.m_bx) / 2, (v.m_ay + v.m_by) / 2))
                {
                    ++checked;
                    EXPECT_TRUE(node->HasChildren()) << "node " << i;
                }
                if (node->HasChildren())
                {
                    walk(node->m_leftChild, 2 * i + 1);
                    walk(node->m_rightChild, 2 * i + 2);
                }
            };
            walk(root == 0 ? patch.GetRoot0() : patch.GetRoot1(), 0);
        }
        // Proves that at least one node on the edge was met, so the expectation inside the walk
        // really ran.
        EXPECT_GT(checked, 0);
        // A colour edge is stored as the largest float, which is above any threshold. For nail (8,
        // 8) the root's own midpoint is (16, 16), off the edge, so the value must have come up
        // from a node below. That is what makes the splitting start at the root and reach the
        // edge.
        EXPECT_FLOAT_EQ(patch.GetVariance(0)[0], std::numeric_limits<float>::max());
    }
}

// The variance of a root is the distance of the true midpoint from the
// plane of the root triangle: a tent over the middle nail gives its height.
TEST(RoamLandscape, VarianceIsTheMidpointDistance)
{
    Field field(33, 33, 1.0f);
    field.Nail(16, 16).m_height = 4.0f;
    qvvROAMTerrain terrain(field.workpiece);
    terrain.FullUpdate();
    qvvROAMPatchBase& patch = terrain.GetTopLandscape().GetPatch(0);
    // Roots: A, B, C at height 1, M 3 above them.
    EXPECT_NEAR(patch.ComputeNodeVariance(0, 0), 3.0f, 1e-5f);
    // The stored value also covers the nodes below, but they miss by less: between heights 4 and 1
    // the middle of the edge is 2.5, and the nail there is at 1, so 1.5. The root's 3 remains.
    EXPECT_NEAR(patch.GetVariance(0)[0], 3.0f, 1e-5f);
    EXPECT_NEAR(patch.GetVariance(1)[0], 3.0f, 1e-5f);
    // The threshold is 0.2 at precision 1, so a variance of 3 has to split the root.
    EXPECT_TRUE(patch.GetRoot0()->HasChildren());
}

TEST(RoamLandscape, ThresholdChangeMakesTheNextUpdateFull)
{
    Field field(40, 40);
    qvvROAMTerrain terrain(field.workpiece);
    terrain.FullUpdate();
    qvvROAMLandscape& top = terrain.GetTopLandscape();
    EXPECT_FALSE(top.IsFullUpdatePending());
    const size_t count = top.GetPatchCount();

    // A partial update over patch 0 alone leaves the other flags clear.
    top.Update(1, 1, 5, 5);
    EXPECT_EQ(top.GetLastPatchRectangle().m_lastColumn, 0);
    EXPECT_EQ(top.GetLastPatchRectangle().m_lastRow, 0);
    for (size_t k = 1; k < count; ++k)
        EXPECT_EQ(top.GetChangedFlags()[k], 0) << k;

    // The same value changes nothing.
    top.SetThreshold(top.GetThreshold());
    EXPECT_FALSE(top.IsFullUpdatePending());

    // Patch 3 crosses the field border, so its root is split and has a child whose address can be
    // watched.
    const qvvROAMTreeNode* before = top.GetPatch(3).GetRoot0()->m_leftChild;
    top.SetThreshold(0.5f);
    EXPECT_TRUE(top.IsFullUpdatePending());
    // The patches get the new value at once, although their trees still belong to the old one
    // until the next update.
    for (size_t k = 0; k < count; ++k)
        EXPECT_FLOAT_EQ(top.GetPatch(k).GetThreshold(), 0.5f);
    // Nothing happens before the update.
    EXPECT_EQ(top.GetPatch(3).GetRoot0()->m_leftChild, before);

    top.Update(1, 1, 5, 5);
    EXPECT_FALSE(top.IsFullUpdatePending());
    // The rectangle given was within patch 0, but the pending full update widens it to all 2 x 2
    // patches, and the flags below are set for every patch.
    const qvvROAMPatchRectangle& r = top.GetLastPatchRectangle();
    EXPECT_EQ(r.m_firstColumn, 0);
    EXPECT_EQ(r.m_firstRow, 0);
    EXPECT_EQ(r.m_lastColumn, 1);
    EXPECT_EQ(r.m_lastRow, 1);
    for (size_t k = 0; k < count; ++k)
        EXPECT_EQ(top.GetChangedFlags()[k], 1) << k;

    // An empty rectangle updates nothing, full or not.
    top.SetThreshold(0.25f);
    // Both x values are 5, so the rectangle has no width. The update returns without clearing the
    // pending mark, or the new threshold would never reach the trees.
    top.Update(5, 5, 5, 9);
    EXPECT_TRUE(top.IsFullUpdatePending());
}

TEST(RoamLandscape, BottomKeepsItsRootsUnderWholeMaterial)
{
    Field field(33, 33);
    qvvROAMTerrain terrain(field.workpiece);
    terrain.FullUpdate();
    qvvROAMPatchBase& patch = terrain.GetBottomLandscape().GetPatch(0);
    // With material under every nail the underside is one flat plane in one colour, so two
    // triangles per patch are enough.
    EXPECT_FALSE(patch.GetRoot0()->HasChildren());
    EXPECT_FALSE(patch.GetRoot1()->HasChildren());
    EXPECT_FLOAT_EQ(patch.GetVariance(0)[0], 0.0f);

    // A hole in the middle makes the bottom follow its rim.
    Field holed(33, 33);
    // Height 0 is the floor of the box, so no material is left at this nail. Unlike the top, the
    // bottom does not take its shape from the remaining heights.
    holed.Nail(16, 16).m_height = 0.0f;
    qvvROAMTerrain second(holed.workpiece);
    second.FullUpdate();
    qvvROAMPatchBase& cut = second.GetBottomLandscape().GetPatch(0);
    EXPECT_TRUE(cut.GetRoot0()->HasChildren());
    // The hole is at (16, 16), the midpoint of the root's hypotenuse, and its rim counts like a
    // colour edge: the largest float forces the split whatever the threshold.
    EXPECT_FLOAT_EQ(cut.GetVariance(0)[0], std::numeric_limits<float>::max());
}

} // namespace test_render_roam_terrain
