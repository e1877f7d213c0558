/*
 * Tests the stages of trimming an offset curve one by one and then together. The curve is split
 * into groups of consecutive elements, the cutters are packed into buckets with a bounding box,
 * the elements are cut by the buckets, and circles about the polyline vertices then cut the groups
 * in place. Most inputs are chains of unit lines along x, so the start x of an element tells its
 * original index, and lost or reordered elements are easy to see. TrimOffsetCurve runs the whole
 * sequence in the last test.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dCircleCutter.h"
#include "foundation/cadcam/qvOffsetTrimming.h"

#include <cmath>

namespace cutters_test
{
namespace test_offsets_trimming
{

using intersect::qvBucketList;
using intersect::qvCutterList;
using intersect::qvGroupList;

// n unit lines along x, element i from (i, 0) to (i + 1, 0).
cadcam::qv2dContour<double> MakeChain(std::size_t n)
{
    cadcam::qv2dContour<double> chain;
    for (std::size_t i = 0; i < n; ++i)
        chain.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
            new qv2dLine<double>(MakeLine(double(i), 0, double(i) + 1, 0))));
    return chain;
}

// First element index of every group, read back from the start x.
std::vector<std::vector<int>> GroupIndices(const qvGroupList& groups)
{
    // The start x is cut down to a whole number, so this fits uncut chains. An empty group gives
    // an empty row and stays visible.
    std::vector<std::vector<int>> result;
    for (const auto& group : groups)
    {
        result.emplace_back();
        for (const auto& element : group.GetElements())
            result.back().push_back(int(element->GetStartPoint()->GetX()));
    }
    return result;
}

TEST(OffsetTrimmingTest, GroupSizes)
{
    // The same list is used for all the splits below, so each call has to replace the groups of
    // the one before.
    qvGroupList groups;
    intersect::SplitIntoGroups(MakeChain(10), groups);
    // Ten elements give a first group of three, then pairs, and a last group with the single
    // element left over.
    const std::vector<std::vector<int>> ten = {{0, 1, 2}, {3, 4}, {5, 6}, {7, 8}, {9}};
    EXPECT_EQ(ten, GroupIndices(groups));

    intersect::SplitIntoGroups(MakeChain(1), groups);
    EXPECT_EQ((std::vector<std::vector<int>>{{0}}), GroupIndices(groups));

    intersect::SplitIntoGroups(MakeChain(100), groups);
    const auto hundred = GroupIndices(groups);
    ASSERT_GE(hundred.size(), 2u);
    // The first group grows with the number of elements: four for 100, against three for ten.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), hundred.front());
    std::size_t total = 0;
    int next = 0;
    for (std::size_t g = 0; g < hundred.size(); ++g)
    {
        // Groups after the first hold two elements, but an empty one is accepted.
        if (g > 0 && !hundred[g].empty())
        {
            EXPECT_EQ(2u, hundred[g].size()) << "group " << g;
        }
        // The counter runs on across the groups, so a missing, repeated or swapped element breaks
        // the sequence.
        for (int index : hundred[g])
            EXPECT_EQ(next++, index);
        total += hundred[g].size();
    }
    EXPECT_EQ(100u, total);

    intersect::SplitIntoGroups(cadcam::qv2dContour<double>(), groups);
    EXPECT_TRUE(groups.empty());
}

// Discs of radius 0.5 centred on the x axis, so the box of a cutter at x reaches from x - 0.5 to x
// + 0.5, and from -0.5 to 0.5 in y.
qvCutterList MakeCircleCutters(const std::vector<double>& xs)
{
    qvCutterList cutters;
    for (double x : xs)
        cutters.push_back(misc::qvAutoPointer<intersect::qv2dCutter<double>>(
            new intersect::qv2dCircleCutter<double>(qv2dPoint<double>(x, 0), 0.5)));
    return cutters;
}

TEST(OffsetTrimmingTest, BucketSizesAndOrder)
{
    EXPECT_EQ(1u, intersect::BuildCutterBuckets(MakeCircleCutters({3})).size());
    EXPECT_TRUE(intersect::BuildCutterBuckets(qvCutterList()).empty());

    // Listed from right to left: the buckets come back sorted by their boxes.
    const qvBucketList buckets =
        intersect::BuildCutterBuckets(MakeCircleCutters({20, 19, 18, 17, 16, 15, 14, 13}));
    // Eight cutters are shared out as 2, 3 and 3. After sorting, the buckets hold the centres 13
    // and 14, then 15 to 17, then 18 to 20, so the first box runs from 12.5 to 14.5 and the last
    // one ends at 20.5.
    ASSERT_EQ(3u, buckets.size());
    EXPECT_EQ(2u, buckets[0].m_cutters.size());
    EXPECT_EQ(3u, buckets[1].m_cutters.size());
    EXPECT_EQ(3u, buckets[2].m_cutters.size());
    EXPECT_DOUBLE_EQ(12.5, buckets[0].m_minX);
    EXPECT_DOUBLE_EQ(14.5, buckets[0].m_maxX);
    EXPECT_DOUBLE_EQ(14.5, buckets[1].m_minX);
    EXPECT_DOUBLE_EQ(-0.5, buckets[2].m_minY);
    EXPECT_DOUBLE_EQ(20.5, buckets[2].m_maxX);
}

// The discs about 2 and 5 take 1.5 to 2.5 and 4.5 to 5.5 out of the line, and the one about 30
// does not reach it. Three pieces remain, in the direction of the line.
TEST(OffsetTrimmingTest, TrimElementIntersectsEveryCutter)
{
    const qvBucketList buckets = intersect::BuildCutterBuckets(MakeCircleCutters({2, 5, 30}));
    const qv2dLine<double> line = MakeLine(0, 0, 10, 0);
    const cadcam::qv2dContour<double> pieces = intersect::TrimElement(line, buckets);
    std::vector<double> ends;
    for (const auto& piece : pieces.GetElements())
    {
        ends.push_back(piece->GetStartPoint()->GetX());
        ends.push_back(piece->GetEndPoint()->GetX());
    }
    ExpectValues({0, 1.5, 2.5, 4.5, 5.5, 10}, ends, 1e-12);

    // This disc covers x from 0 to 1, so the whole line lies inside and nothing is left.
    const qvBucketList covering = intersect::BuildCutterBuckets(MakeCircleCutters({0.5}));
    EXPECT_TRUE(intersect::TrimElement(MakeLine(0.2, 0, 0.8, 0), covering).IsEmpty());
}

TEST(OffsetTrimmingTest, TrimGroupsDropsTinyPiecesAndKeepsOrder)
{
    qvGroupList groups;
    intersect::SplitIntoGroups(MakeChain(6), groups);
    // The disc about 3 leaves 1e-13 of the element from 2 to 3.
    qvCutterList cutters;
    // The disc ends just short of 2 and 4, so it leaves a sliver at the far end of the element
    // from 3 to 4 as well. Both slivers have to be dropped, or the starts below would include 2
    // and a value next to 4.
    cutters.push_back(misc::qvAutoPointer<intersect::qv2dCutter<double>>(
        new intersect::qv2dCircleCutter<double>(qv2dPoint<double>(3, 0), 1 - 1e-13)));
    intersect::TrimGroups(intersect::BuildCutterBuckets(cutters), groups);
    // The remaining pieces come back in a single group, still in chain order.
    ASSERT_EQ(1u, groups.size());
    std::vector<double> starts;
    for (const auto& element : groups[0].GetElements())
        starts.push_back(element->GetStartPoint()->GetX());
    ExpectValues({0, 1, 4, 5}, starts, 1e-9);
}

TEST(OffsetTrimmingTest, CircleStepReplacesCutElementsInPlace)
{
    qvGroupList groups;
    intersect::SplitIntoGroups(MakeChain(10), groups);
    // With radius 1.5 about x = 4 the circle covers 2.5 to 5.5. The element from 2 to 3 is cut to
    // end at 2.5, the one from 5 to 6 begins at 5.5, and the two between them vanish.
    const misc::qvAutoPointer<qv2dPoint<double>> vertex(new qv2dPoint<double>(4, 0));
    intersect::CutGroupsByCircle(vertex, groups, 1.5);
    std::vector<double> ends;
    for (const auto& group : groups)
        for (const auto& element : group.GetElements())
        {
            ends.push_back(element->GetStartPoint()->GetX());
            ends.push_back(element->GetEndPoint()->GetX());
        }
    ExpectValues({0, 1, 1, 2, 2, 2.5, 5.5, 6, 6, 7, 7, 8, 8, 9, 9, 10}, ends, 1e-12);
    // The groups {3, 4} and the element from 4 to 5 were removed; no empty group remains.
    for (const auto& group : groups)
        EXPECT_FALSE(group.IsEmpty());

    // This circle lies 50 away from the chain, so no group may be added or removed.
    const misc::qvAutoPointer<qv2dPoint<double>> far(new qv2dPoint<double>(5, 50));
    const std::size_t before = groups.size();
    intersect::CutGroupsByCircle(far, groups, 1.0);
    EXPECT_EQ(before, groups.size());
}

// The whole trimming on one segment from (0, 0) to (10, 0) with distance 1: the forbidden area is
// the rectangle from y = -1 to y = 1 and a disc about either end.
TEST(OffsetTrimmingTest, CurveInsideTheRectanglesComesBackEmpty)
{
    cadcam::qv2dPolyLine<double> polyline;
    for (double x : {0.0, 10.0})
        polyline.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(x, 0)));
    // A raw curve running along the polyline, nearer than the distance.
    cadcam::qv2dContour<double> curve;
    curve.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new qv2dLine<double>(MakeLine(1, 0.5, 9, 0.5))));
    intersect::TrimOffsetCurve(curve, {polyline}, 1.0);
    EXPECT_TRUE(curve.IsEmpty());

    // On the rectangle's side and tangent to the end discs it survives whole.
    cadcam::qv2dContour<double> side;
    // The line touches the forbidden area along y = -1 without entering it. It must come back as
    // one element, not split at x = 0 where the rectangle begins, since a valid offset curve lies
    // exactly at this distance.
    side.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new qv2dLine<double>(MakeLine(-3, -1, 10, -1))));
    intersect::TrimOffsetCurve(side, {polyline}, 1.0);
    ASSERT_EQ(1u, side.GetCount());
    EXPECT_NEAR(-3.0, side.GetElements().front()->GetStartPoint()->GetX(), 1e-12);
    EXPECT_NEAR(10.0, side.GetElements().front()->GetEndPoint()->GetX(), 1e-12);
}

} // namespace test_offsets_trimming
} // namespace cutters_test
