/*
 * Exercises interval vectors and the segments that keep their uncovered parts in them. The
 * interval tests build a vector from number pairs, apply one operation and read the result back as
 * pairs. The segment tests cut a segment by its neighbours and then look at the pieces and at the
 * free intervals on both sides. Free intervals are shared state that outlives a call, so the order
 * of splits within a test matters. The last test breaks a list of segments into chains wherever an
 * end does not meet the next start.
 */
#include "foundation/geometry/qvIntervalVector.h"
#include "foundation/geometry/qvTBoundSegment.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace test_bound_segments
{

namespace
{

using misc::qvAutoPointer;

typedef std::vector<std::pair<double, double>> Pairs;
typedef qvTBoundSegment<double> Segment;
typedef cadcam::qvTPoint3d<double> P;

// The pairs are compared exactly, so an expected bound has to be the very double that the
// operation yields.
Pairs PairsOf(const qvIntervalVector& v)
{
    Pairs out;
    for (std::size_t i = 0; i < v.GetNumberOfIntervals(); ++i)
        out.emplace_back(v.GetLow(i), v.GetHigh(i));
    return out;
}

// Tolerance 0 still merges pairs that touch or overlap, so the case tables give sorted, disjoint
// pairs to get exactly those intervals as a start. An empty list gives an empty vector.
qvIntervalVector Make(const Pairs& pairs)
{
    qvIntervalVector v;
    for (const auto& p : pairs)
        v.AddDoubleInterval(p.first, p.second, 0.0);
    return v;
}

TEST(IntervalVector, ConstructionFromOneInterval)
{
    EXPECT_EQ(PairsOf(qvIntervalVector(1, 2)), (Pairs{{1, 2}}));
    // Equal bounds still count as one interval of zero length; only a low above the high leaves
    // the vector empty.
    EXPECT_EQ(PairsOf(qvIntervalVector(3, 3)), (Pairs{{3, 3}}));
    EXPECT_TRUE(qvIntervalVector(2, 1).IsEmpty());
    qvIntervalVector v(0, 1);
    // Taken before Clear, so the last check shows that the copy keeps its own intervals when the
    // source is emptied.
    const qvIntervalVector copy(v);
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(PairsOf(copy), (Pairs{{0, 1}}));
}

TEST(IntervalVector, AddDoubleIntervalUnites)
{
    struct Case
    {
        const char* name;
        Pairs start;
        double low, high, tolerance;
        Pairs expected;
    };
    // The union runs from the smallest low to the largest high of what it meets: 0.5 to 2.5 meets
    // 0 to 1 and 2 to 3 and gives 0 to 3. The tolerance widens what counts as meeting, so the gap
    // of 0.05 closes at 0.1. It also lets an interval in that is inverted by less than itself: 3
    // to 2.95 is stored as given, with low above high.
    const Case cases[] = {
        {"touching merge", {{0, 0.5}}, 0.5, 1, 0, {{0, 1}}},
        {"touching from below", {{0.5, 1}}, 0, 0.5, 0, {{0, 1}}},
        {"bridges two", {{0, 1}, {2, 3}}, 0.5, 2.5, 0, {{0, 3}}},
        {"inside one", {{0, 10}}, 2, 3, 0, {{0, 10}}},
        {"sorted in front", {{5, 6}}, 1, 2, 0, {{1, 2}, {5, 6}}},
        {"sorted between", {{0, 1}, {5, 6}}, 2, 3, 0, {{0, 1}, {2, 3}, {5, 6}}},
        {"gap kept without tolerance", {{0, 1}}, 1.05, 2, 0, {{0, 1}, {1.05, 2}}},
        {"gap closed by tolerance", {{0, 1}}, 1.05, 2, 0.1, {{0, 2}}},
        {"inverted does nothing", {{0, 1}}, 3, 2, 0, {{0, 1}}},
        {"inverted within tolerance is added", {{0, 1}}, 3, 2.95, 0.1, {{0, 1}, {3, 2.95}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvIntervalVector v = Make(c.start);
        v.AddDoubleInterval(c.low, c.high, c.tolerance);
        EXPECT_EQ(PairsOf(v), c.expected);
    }
}

TEST(IntervalVector, IntersectKeepsOverlaps)
{
    struct Case
    {
        const char* name;
        Pairs a;
        Pairs b;
        double tolerance;
        Pairs expected;
    };
    // Each overlapping pair gives its own piece from the larger low to the smaller high: 0.5 to
    // 2.5 against 0 to 1 gives 0.5 to 1, and against 2 to 3 gives 2 to 2.5. Mere touching yields
    // an interval of zero length, not nothing.
    const Case cases[] = {
        {"touching", {{0, 1}}, {{1, 2}}, 0, {{1, 1}}},
        {"two pieces", {{0, 1}, {2, 3}}, {{0.5, 2.5}}, 0, {{0.5, 1}, {2, 2.5}}},
        {"apart", {{0, 1}}, {{1.5, 2}}, 0, {}},
        {"with empty", {{0, 1}}, {}, 0, {}},
        {"one covers many", {{-5, 5}}, {{-4, -3}, {0, 1}, {4, 6}}, 0, {{-4, -3}, {0, 1}, {4, 5}}},
        // Within the tolerance the overlap is [max low, min high], inverted.
        {"near by tolerance", {{0, 1}}, {{1.05, 2}}, 0.1, {{1.05, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvIntervalVector v = Make(c.a);
        v.Intersect(Make(c.b), c.tolerance);
        EXPECT_EQ(PairsOf(v), c.expected);
    }
}

TEST(IntervalVector, SubtractIntervalRemoves)
{
    struct Case
    {
        const char* name;
        Pairs start;
        double low, high;
        Pairs expected;
    };
    // What is left of an interval is the part below low and the part above high, so a cut in the
    // middle turns one interval into two, and a cut over everything leaves none.
    const Case cases[] = {
        {"middle", {{0, 3}}, 1, 2, {{0, 1}, {2, 3}}},
        {"all", {{0, 3}}, 0, 3, {}},
        {"more than all", {{0, 3}}, -1, 4, {}},
        {"lower end", {{0, 3}}, -1, 1, {{1, 3}}},
        {"inverted does nothing", {{0, 3}}, 2, 1, {{0, 3}}},
        {"across two", {{0, 1}, {2, 3}}, 0.5, 2.5, {{0, 0.5}, {2.5, 3}}},
        // Within the tolerance of an end nothing is left there.
        {"touching end", {{0, 3}}, 3 - 1e-13, 4, {{0, 3 - 1e-13}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvIntervalVector v = Make(c.start);
        // The tolerance is ten times the 1e-13 left above the cut in the last case and far below
        // the other distances in the table, so it affects that case alone.
        v.SubtractInterval(c.low, c.high, 1e-12);
        EXPECT_EQ(PairsOf(v), c.expected);
    }
}

// Copies of the returned pointer refer to the same segment. The tests rely on this: they keep one
// copy, pass another into a list and afterwards read what the split did to the neighbour.
qvAutoPointer<Segment> Seg(P a, P b)
{
    return qvAutoPointer<Segment>(new Segment(a, b));
}

qvAutoPointer<Segment::Neighbours> List(std::initializer_list<qvAutoPointer<Segment>> segments)
{
    return qvAutoPointer<Segment::Neighbours>(new Segment::Neighbours(segments));
}

// Flattens each segment to six numbers so that whole chains can be compared with one exact check.
std::vector<std::array<double, 6>> EndsOf(const std::vector<Segment>& segments)
{
    std::vector<std::array<double, 6>> out;
    for (const Segment& s : segments)
        out.push_back({s.GetStart().x, s.GetStart().y, s.GetStart().z, s.GetEnd().x, s.GetEnd().y,
                       s.GetEnd().z});
    return out;
}

void ExpectEnds(const std::vector<Segment>& segments,
                const std::vector<std::pair<double, double>>& xs)
{
    // A failed ASSERT leaves only this helper. It keeps the loop from indexing past the shorter
    // vector, while the calling test goes on.
    ASSERT_EQ(segments.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        EXPECT_NEAR(segments[i].GetStart().x, xs[i].first, 1e-12);
        EXPECT_NEAR(segments[i].GetEnd().x, xs[i].second, 1e-12);
        EXPECT_EQ(segments[i].GetStart().y, 0.0);
    }
}

TEST(BoundSegments, CachedLengthDirectionAndSharedFreeIntervals)
{
    Segment segment(P(1, 1, 1), P(1, 4, 5));
    // The difference is (0, 3, 4), so the length is 5 and the z part of the direction is 4 / 5 =
    // 0.8.
    EXPECT_EQ(segment.GetLength(), 5.0);
    EXPECT_EQ(segment.GetDirection().z, 0.8);
    // A segment of zero length has the zero vector as its direction, not the result of a division
    // by zero.
    EXPECT_EQ(Segment(P(1, 1, 1), P(1, 1, 1)).GetDirection().x, 0.0);
    const qvAutoPointer<qvIntervalVector> free = segment.GetFreeIntervals();
    EXPECT_EQ(PairsOf(*free), (Pairs{{0, 5}}));
    // Comparing addresses, not contents, shows that repeated calls hand out one object and that a
    // copied segment shares it. A change made in place through one is therefore seen by the other.
    EXPECT_EQ(segment.GetFreeIntervals().GetPointer(), free.GetPointer());
    Segment copy(segment);
    EXPECT_EQ(copy.GetFreeIntervals().GetPointer(), free.GetPointer());
}

// The test framework builds a new fixture for each test, so parts claimed in one test are free
// again in the next.
class SplitUncovered : public ::testing::Test
{
protected:
    // Length 3 along x; parameters equal x.
    Segment m_segment{P(0, 0, 0), P(3, 0, 0)};
    // Acts as a squared distance: an offset of 0.0001 gives 1e-8 and counts as covering, an offset
    // of 0.01 gives 1e-4 and does not.
    const double m_d2 = 1e-6;
};

TEST_F(SplitUncovered, NeighboursCutAwayWhatTheyCover)
{
    struct Case
    {
        const char* name;
        P a;
        P b;
        std::vector<std::pair<double, double>> pieces;
    };
    // Only a collinear neighbour that shares a stretch of positive length cuts anything. Its
    // direction does not matter, a common end point removes nothing, and a neighbour that merely
    // crosses the line leaves the segment whole.
    const Case cases[] = {
        {"identical", P(0, 0, 0), P(3, 0, 0), {}},
        {"middle third", P(1, 0, 0), P(2, 0, 0), {{0, 1}, {2, 3}}},
        {"middle third reversed", P(2, 0, 0), P(1, 0, 0), {{0, 1}, {2, 3}}},
        {"touching the end", P(3, 0, 0), P(4, 0, 0), {{0, 3}}},
        {"touching the start", P(-1, 0, 0), P(0, 0, 0), {{0, 3}}},
        {"offset beyond the tolerance", P(0, 0.01, 0), P(3, 0.01, 0), {{0, 3}}},
        {"offset within the tolerance", P(1, 0.0001, 0), P(2, 0.0001, 0), {{0, 1}, {2, 3}}},
        {"crossing", P(1, -1, 0), P(2, 1, 0), {{0, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because a split narrows the segment's own free intervals and
        // the next case would start from the remainder.
        Segment segment(P(0, 0, 0), P(3, 0, 0));
        const qvAutoPointer<Segment> neighbour = Seg(c.a, c.b);
        const auto pieces = segment.SplitUncovered(List({neighbour}), m_d2);
        ExpectEnds(*pieces, c.pieces);
        // Neither is multiply covered: only this segment's free parts change.
        EXPECT_EQ(neighbour->GetFreeIntervals()->GetNumberOfIntervals(), 1u);
    }
}

TEST_F(SplitUncovered, MultiplyCoveredSegmentsShareTheirFreeParts)
{
    // With this flag the cut works both ways: the neighbour's free range 0 to 1.5 is taken from
    // this segment, which keeps 1.5 to 3, and the same range is then taken from the neighbour.
    m_segment.SetMultiplyCovered(true);
    const qvAutoPointer<Segment> first = Seg(P(0, 0, 0), P(1.5, 0, 0));
    const auto pieces = m_segment.SplitUncovered(List({first}), m_d2);
    ExpectEnds(*pieces, {{1.5, 3}});
    // The neighbour gave its whole range and got it claimed in turn.
    EXPECT_TRUE(first->GetFreeIntervals()->IsEmpty());

    // A multiply covered neighbour with nothing free is skipped.
    first->SetMultiplyCovered(true);
    // The second split goes on from what the first one left. Had it started from the full length,
    // skipping the neighbour would give 0 to 3.
    const auto again = m_segment.SplitUncovered(List({first}), m_d2);
    ExpectEnds(*again, {{1.5, 3}});
}

TEST_F(SplitUncovered, EdgeCases)
{
    // A segment without length has no range to cut and comes back as a single piece at its own
    // place.
    Segment point(P(1, 1, 1), P(1, 1, 1));
    const auto copy = point.SplitUncovered(List({Seg(P(0, 0, 0), P(3, 0, 0))}), m_d2);
    ASSERT_EQ(copy->size(), 1u);
    EXPECT_EQ((*copy)[0].GetStart().x, 1.0);

    ExpectEnds(*m_segment.SplitUncovered(List({}), m_d2), {{0, 3}});
    try
    {
        // The exception comes from following the empty pointer, so the text checked is the
        // pointer's general one and not a message of the split.
        m_segment.SplitUncovered(List({qvAutoPointer<Segment>()}), m_d2);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }

    // Once nothing is free, the loop stops: the multiply covered second
    // neighbour would otherwise lose its free part to this segment.
    const qvAutoPointer<Segment> second = Seg(P(0, 0, 0), P(3, 0, 0));
    second->SetMultiplyCovered(true);
    const auto none = m_segment.SplitUncovered(List({Seg(P(3, 0, 0), P(0, 0, 0)), second}), m_d2);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(PairsOf(*second->GetFreeIntervals()), (Pairs{{0, 3}}));
}

TEST(BoundSegments, IsMultiplyCovered)
{
    const Segment segment(P(0, 0, 0), P(2, 0, 0));
    const double d2 = 1e-6;
    struct Case
    {
        const char* name;
        std::vector<std::pair<P, P>> neighbours;
        bool covered;
    };
    // Two neighbours must share a stretch of positive length on the segment, though not its whole
    // length. In the overlapping case 0 to 1.2 and 0.8 to 2 share 0.8 to 1.2, which is enough; the
    // halves meet only at 1, which is not.
    const Case cases[] = {
        {"halves", {{P(0, 0, 0), P(1, 0, 0)}, {P(1, 0, 0), P(2, 0, 0)}}, false},
        {"same half twice", {{P(0, 0, 0), P(1, 0, 0)}, {P(1, 0, 0), P(0, 0, 0)}}, true},
        {"overlapping", {{P(-1, 0, 0), P(1.2, 0, 0)}, {P(0.8, 0, 0), P(3, 0, 0)}}, true},
        {"one neighbour", {{P(0, 0, 0), P(2, 0, 0)}}, false},
        {"second not collinear", {{P(0, 0, 0), P(1, 0, 0)}, {P(0, 0, 0), P(1, 1, 0)}}, false},
        {"second only touches", {{P(0, 0, 0), P(2, 0, 0)}, {P(2, 0, 0), P(3, 0, 0)}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Segment::Neighbours neighbours;
        for (const auto& n : c.neighbours)
            neighbours.push_back(Seg(n.first, n.second));
        EXPECT_EQ(segment.IsMultiplyCovered(neighbours, d2), c.covered);
    }
}

TEST(BoundSegments, SplitIntoChains)
{
    const P corners[] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    std::vector<Segment> loop;
    for (int i = 0; i < 4; ++i)
        loop.emplace_back(corners[i], corners[(i + 1) % 4]);

    const auto closed = SplitIntoChains(loop);
    // A loop without gaps has no natural start, and the single chain begins with the first segment
    // given.
    ASSERT_EQ(closed->size(), 1u);
    EXPECT_EQ(EndsOf((*closed)[0]), EndsOf(loop));

    // A gap after the second segment: one chain from the third round to the second.
    std::vector<Segment> gapped = loop;
    // The second segment still ends at y = 1 while this one now starts at y = 1.5. Its end stays
    // on the corner, so the other joins hold.
    gapped[2] = Segment(P(1, 1.5, 0), corners[3]);
    const auto one = SplitIntoChains(gapped);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(EndsOf((*one)[0]),
              EndsOf(std::vector<Segment>{gapped[2], gapped[3], gapped[0], gapped[1]}));

    // Gaps after the second and the fourth: the walk starts after the first
    // gap and ends at it.
    std::vector<Segment> twice = gapped;
    // Moves the start away from the origin, where the fourth segment ends, and so opens the second
    // gap.
    twice[0] = Segment(P(0, -0.5, 0), corners[1]);
    const auto two = SplitIntoChains(twice);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ(EndsOf((*two)[0]), EndsOf(std::vector<Segment>{twice[2], twice[3]}));
    EXPECT_EQ(EndsOf((*two)[1]), EndsOf(std::vector<Segment>{twice[0], twice[1]}));

    // No segments give no chains, not one empty chain.
    EXPECT_TRUE(SplitIntoChains(std::vector<Segment>())->empty());
}

} // namespace

} // namespace test_bound_segments
