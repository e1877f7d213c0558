/*
 * Checks an octree that files counted pointers to int under integer cells (i, j, k), from its
 * depth limits to its release. A cell's path takes one bit per axis at each level, with i weighing
 * 1, j 2 and k 4 in the slot number, and ends in a leaf holding the cell's list. AddToCell builds
 * that path, GetCellData returns the list itself, and GetCellsData merges several lists without
 * repeats. Pointer identity and reference counts are compared as well as values, because sharing
 * and ownership are part of the contract.
 */
#include "foundation/cadcam/qvSimpleOctree.h"
#include "foundation/misc/qvException.h"
#include "foundation/tests/test_octrees_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace test_octrees_cells
{

namespace
{

using cadcam::qvOctreeElemClass;
using cadcam::qvOctreeLeaf;
using cadcam::qvOctreeNode;
using cadcam::qvSimpleOctree;
using misc::qvAutoPointer;

typedef qvAutoPointer<int> Element;
// Points to a piece of the tree, a node or a leaf, whereas Element above points to a stored
// payload.
typedef qvAutoPointer<qvOctreeElemClass<int>> Elem;
typedef std::vector<qvOctreeCellIndex> Cells;

// Opens the root to the tests so the tree's shape can be checked.
class ProbeOctree : public qvSimpleOctree<int>
{
public:
    explicit ProbeOctree(uint32_t depth) : qvSimpleOctree<int>(depth) {}
    Elem Root() const { return Elem(GetRoot()); }
};

// By default ADD_FAILURE records the miss without throwing, so an action that returns normally
// skips the handler. Exceptions of other types pass through to GoogleTest.
void ExpectError(const std::function<void()>& action, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), 0u);
        EXPECT_EQ(error.GetErrorMessage(), text);
    }
}

// The ints are copied out, so two different objects holding 1 look alike here. Neither the list
// nor an element in it may be null.
std::vector<int> Values(const qvAutoPointer<std::vector<Element>>& list)
{
    std::vector<int> values;
    for (const Element& element : *list)
        values.push_back(*element);
    return values;
}

TEST(OctreeCells, DepthLimits)
{
    const std::string refused = "Cannot create Octree with Deep = 0  or Deep > 31 !!!";
    for (uint32_t depth : {0u, 32u, 100u})
    {
        SCOPED_TRACE(depth);
        ExpectError([depth] { qvSimpleOctree<int> tree(depth); }, refused);
    }
    struct Case
    {
        uint32_t depth;
        uint32_t cells;
    };
    // Cells per axis are 2 to the power of the depth. Depth 31 gives 2147483648, which still fits
    // uint32_t; depth 32 would not.
    for (const Case& c : {Case{1, 2}, Case{2, 4}, Case{20, 1u << 20}, Case{31, 1u << 31}})
    {
        SCOPED_TRACE(c.depth);
        qvSimpleOctree<int> tree(c.depth);
        EXPECT_EQ(tree.GetDepth(), c.depth);
        EXPECT_EQ(tree.GetCellsPerAxis(), c.cells);
    }
}

TEST(OctreeCells, DepthOneCellLivesInRootSlotFive)
{
    ProbeOctree tree(1);
    const Element element(new int(7));
    EXPECT_TRUE(tree.AddToCell(1, 0, 1, element));
    const Elem root = tree.Root();
    for (unsigned slot = 0; slot < 8; ++slot)
        EXPECT_EQ(root->GetNode(slot).IsNull(), slot != 5) << slot;
    // The root's children are leaves at depth 1.
    EXPECT_EQ(Values(root->GetNode(5)->GetData()), std::vector<int>{7});
}

TEST(OctreeCells, PathTakesTheMostSignificantBitFirst)
{
    // Cell (5, 3, 6) = (101, 011, 110): slots 1+4, 2+4, 1+2 from the root down.
    ProbeOctree tree(3);
    // Reading bits from the least significant end would visit slots 3, 6, 5 instead of 5, 6, 3, so
    // the walk below tells the two orders apart.
    ASSERT_TRUE(tree.AddToCell(5, 3, 6, Element(new int(1))));
    const Elem level1 = tree.Root()->GetNode(5);
    ASSERT_FALSE(level1.IsNull());
    const Elem level2 = level1->GetNode(6);
    ASSERT_FALSE(level2.IsNull());
    const Elem leaf = level2->GetNode(3);
    ASSERT_FALSE(leaf.IsNull());
    EXPECT_EQ(Values(leaf->GetData()), std::vector<int>{1});
    ExpectError([&] { leaf->GetNode(0); }, "Can`t get next node at LEAF level!");
}

TEST(OctreeCells, WrongKindOfElementIsRefused)
{
    qvOctreeNode<int> node;
    qvOctreeLeaf<int> leaf;
    const Elem child(new qvOctreeNode<int>());
    const Element element(new int(1));
    struct Case
    {
        const char* name;
        std::function<void()> action;
        const char* text;
    };
    // Slots run from 0 to 7, so 8 is the first bad index. The lambdas refer to the locals above
    // and must run before this test returns.
    const Case cases[] = {
        {"node add slot 8", [&] { node.AddNode(child, 8); }, "Incorrect Node Index"},
        {"node get slot 8", [&] { node.GetNode(8); }, "Incorrect Node Index"},
        {"node add data", [&] { node.AddData(element); }, "Can`t add Leaf to not Leaf Node!"},
        {"node get data", [&] { node.GetData(); }, "Can`t get any leaf from not leaf Node!"},
        {"leaf add node", [&] { leaf.AddNode(child, 0); }, "Can`t add new node at LEAF level!"},
        {"leaf get node", [&] { leaf.GetNode(0); }, "Can`t get next node at LEAF level!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectError(c.action, c.text);
    }
}

TEST(OctreeCells, NodeSlotsStoreReplaceAndRelease)
{
    qvOctreeNode<int> node;
    const Elem first(new qvOctreeLeaf<int>());
    const Elem second(new qvOctreeLeaf<int>());
    EXPECT_EQ(node.AddNode(first, 7).GetPointer(), first.GetPointer());
    EXPECT_EQ(node.GetNode(7).GetPointer(), first.GetPointer());
    // One count is first itself and the other is slot 7; pointers returned by the calls above are
    // gone once their statements end.
    EXPECT_EQ(first.GetCount(), 2);
    node.AddNode(second, 7);
    EXPECT_EQ(node.GetNode(7).GetPointer(), second.GetPointer());
    EXPECT_EQ(first.GetCount(), 1) << "the replaced child is released";
    EXPECT_TRUE(node.GetNode(0).IsNull());
}

TEST(OctreeCells, LeafHandsOutItsOwnList)
{
    qvOctreeLeaf<int> leaf;
    // Taken while the leaf is empty, so seeing 3 and 4 through it later proves that GetData shares
    // the list and AddData appends in place.
    const qvAutoPointer<std::vector<Element>> list = leaf.GetData();
    leaf.AddData(Element(new int(3)));
    leaf.AddData(Element(new int(4)));
    EXPECT_EQ(list.GetPointer(), leaf.GetData().GetPointer());
    EXPECT_EQ(Values(list), (std::vector<int>{3, 4}));
}

TEST(OctreeCells, MissingAndInvalidCellsAnswerEmpty)
{
    ProbeOctree tree(2);
    struct Case
    {
        uint32_t i, j, k;
    };
    // Depth 2 allows indices 0 to 3. The first two cells are valid but unfilled, the others leave
    // the range on one axis; both kinds must give an empty list, not null.
    const Case cases[] = {{0, 0, 0}, {3, 3, 3}, {4, 0, 0},
                          {0, 4, 0}, {0, 0, 4}, {0xFFFFFFFFu, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.i << " " << c.j << " " << c.k);
        const qvAutoPointer<std::vector<Element>> list = tree.GetCellData(c.i, c.j, c.k);
        ASSERT_FALSE(list.IsNull());
        EXPECT_TRUE(list->empty());
    }
    // Out of range is refused and builds no path.
    for (const Case& c : {Case{4, 0, 0}, Case{0, 4, 0}, Case{0, 0, 4}})
        EXPECT_FALSE(tree.AddToCell(c.i, c.j, c.k, Element(new int(1))));
    for (unsigned slot = 0; slot < 8; ++slot)
        EXPECT_TRUE(tree.Root()->GetNode(slot).IsNull()) << slot;
}

TEST(OctreeCells, CellsKeepTheirOwnElements)
{
    qvSimpleOctree<int> tree(2);
    // (1, 2, 3) and (2, 1, 3) share the root slot but not the leaf.
    ASSERT_TRUE(tree.AddToCell(1, 2, 3, Element(new int(1))));
    // By slot number, (1, 2, 3) is reached through 6 then 5, (2, 1, 3) through 5 then 6, and (3,
    // 3, 3) through 7 then 7.
    ASSERT_TRUE(tree.AddToCell(2, 1, 3, Element(new int(2))));
    ASSERT_TRUE(tree.AddToCell(3, 3, 3, Element(new int(3))));
    EXPECT_EQ(Values(tree.GetCellData(1, 2, 3)), std::vector<int>{1});
    EXPECT_EQ(Values(tree.GetCellData(2, 1, 3)), std::vector<int>{2});
    EXPECT_EQ(Values(tree.GetCellData(3, 3, 3)), std::vector<int>{3});
    EXPECT_TRUE(tree.GetCellData(3, 2, 1)->empty());
}

TEST(OctreeCells, CellListStaysSharedWithTheTree)
{
    qvSimpleOctree<int> tree(3);
    ASSERT_TRUE(tree.AddToCell(6, 1, 2, Element(new int(1))));
    const qvAutoPointer<std::vector<Element>> list = tree.GetCellData(6, 1, 2);
    ASSERT_TRUE(tree.AddToCell(6, 1, 2, Element(new int(2))));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
}

TEST(OctreeCells, CellsDataListsEachElementOnceInFirstOrder)
{
    qvSimpleOctree<int> tree(2);
    const Element e(new int(1));
    const Element f(new int(2));
    const Element twin(new int(1)); // equal value, other object
    const qvOctreeCellIndex a{0, 0, 0};
    const qvOctreeCellIndex b{3, 1, 2};
    // Cell a holds e, e and cell b holds f, e, twin. Merged as a, b that gives e, f, twin; as b, a
    // it gives f, e, twin. Uniqueness goes by address, so twin stays although its value equals
    // that of e.
    tree.AddToCell(a.i, a.j, a.k, e);
    tree.AddToCell(a.i, a.j, a.k, e);
    tree.AddToCell(b.i, b.j, b.k, f);
    tree.AddToCell(b.i, b.j, b.k, e);
    tree.AddToCell(b.i, b.j, b.k, twin);

    EXPECT_EQ(tree.GetCellData(a.i, a.j, a.k)->size(), 2u) << "a leaf keeps repeats";
    const qvAutoPointer<std::vector<Element>> both = tree.GetCellsData(Cells{a, b});
    ASSERT_EQ(both->size(), 3u);
    EXPECT_EQ((*both)[0].GetPointer(), e.GetPointer());
    EXPECT_EQ((*both)[1].GetPointer(), f.GetPointer());
    EXPECT_EQ((*both)[2].GetPointer(), twin.GetPointer());
    const qvAutoPointer<std::vector<Element>> reversed = tree.GetCellsData(Cells{b, a});
    ASSERT_EQ(reversed->size(), 3u);
    EXPECT_EQ((*reversed)[0].GetPointer(), f.GetPointer());
    EXPECT_EQ((*reversed)[1].GetPointer(), e.GetPointer());
    EXPECT_TRUE(tree.GetCellsData(Cells{{1, 1, 1}, {9, 0, 0}})->empty());
}

TEST(OctreeCells, LongCellsDataStaysUniqueAndOrdered)
{
    qvSimpleOctree<int> tree(2);
    std::vector<Element> elements;
    for (int e = 0; e < 50; ++e)
        elements.push_back(Element(new int(e)));
    for (int e = 0; e < 40; ++e)
        tree.AddToCell(0, 0, 0, elements[e]);
    // Cell (1, 0, 0) gets all 50 elements backwards, so the 90 entries of both cells must shrink
    // to 0..39 followed by the new ones, 49 down to 40.
    for (int e = 49; e >= 0; --e)
        tree.AddToCell(1, 0, 0, elements[e]);
    const qvAutoPointer<std::vector<Element>> all = tree.GetCellsData(Cells{{0, 0, 0}, {1, 0, 0}});
    std::vector<int> expected;
    for (int e = 0; e < 40; ++e)
        expected.push_back(e);
    for (int e = 49; e >= 40; --e)
        expected.push_back(e);
    EXPECT_EQ(Values(all), expected);

    // The first two indices together repeat after 16 steps and the third after 3, so the cells
    // repeat after 48: entries 48 to 59 duplicate 0 to 11.
    Cells cells;
    for (uint32_t c = 0; c < 60; ++c)
        cells.push_back({c % 4, (c / 4) % 4, c % 3});
    Cells expectedCells;
    for (const qvOctreeCellIndex& cell : cells)
        if (std::find(expectedCells.begin(), expectedCells.end(), cell) == expectedCells.end())
            expectedCells.push_back(cell);
    tree.RemoveDuplicateCells(cells);
    EXPECT_EQ(cells, expectedCells);
}

TEST(OctreeCells, CellListCleanUpKeepsOrder)
{
    qvSimpleOctree<int> tree(2);
    Cells cells{{1, 1, 1},           {4, 0, 0}, {0, 2, 0}, {1, 1, 1},
                {0, 0, 0xFFFFFFFFu}, {0, 2, 0}, {3, 3, 3}};
    tree.RemoveOutOfRangeCells(cells);
    EXPECT_EQ(cells, (Cells{{1, 1, 1}, {0, 2, 0}, {1, 1, 1}, {0, 2, 0}, {3, 3, 3}}));
    tree.RemoveDuplicateCells(cells);
    EXPECT_EQ(cells, (Cells{{1, 1, 1}, {0, 2, 0}, {3, 3, 3}}));
}

TEST(OctreeCells, ReleasingTheTreeReleasesEverything)
{
    const Element element(new int(5));
    qvAutoPointer<std::vector<Element>> list;
    {
        qvSimpleOctree<int> tree(4);
        // i differs in every round, so 16 different cells hold the pointer; with our own that
        // makes 17. Cell (3, 12, 1), read below, comes from c = 3: 15 - 3 = 12 and 3 / 2 = 1.
        for (uint32_t c = 0; c < 16; ++c)
            tree.AddToCell(c, 15 - c, c / 2, element);
        EXPECT_EQ(element.GetCount(), 17);
        list = tree.GetCellData(3, 12, 1);
    }
    EXPECT_EQ(element.GetCount(), 2) << "only our pointer and the list we kept";
    // Dropping the last holder of the list destroys it, and with it the element pointer inside.
    list = qvAutoPointer<std::vector<Element>>();
    EXPECT_EQ(element.GetCount(), 1);
}

} // namespace

} // namespace test_octrees_cells
