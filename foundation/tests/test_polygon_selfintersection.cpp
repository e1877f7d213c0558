/*
 * Checks the tests for a polyline meeting itself, that is the pairwise check, the sweep and the
 * `HasSelfIntersections` entry that callers use, along with the segment predicates. An independent
 * brute-force reference compares all pairs of segments of a closed path and supplies the answer to
 * match. Hand-made shapes cover each kind of contact, and a long random run compares the checks
 * with the reference. Vertices listed next to each other must differ, since segments without
 * length are refused beside longer ones and would mislead the reference.
 */
#include "foundation/geometry/qvPolyLineSelfIntersection.h"

#include "foundation/tests/test_polyline_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace test_polygon_selfintersection
{

using cadcam::qv2dLine;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using misc::qvAutoPointer;

namespace
{

using polygon_test::Path;
typedef qvAutoPointer<qv2dPoint<double>> PointPtr;

constexpr double kPi = 3.14159265358979323846;

using polygon_test::MakePolyLine;

// A regular polygon with `corners` corners, closed: corners + 1 points.
Path RegularPolygon(int corners, double radius)
{
    Path path;
    for (int i = 0; i < corners; ++i)
    {
        // The angle grows with i, so the corners run counterclockwise from (radius, 0).
        const double a = 2 * kPi * i / corners;
        path.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    // The start is copied rather than computed at the full angle, where the sine would not be
    // exactly 0. Closure is compared exactly elsewhere, so both ends must be identical.
    path.push_back(path.front());
    return path;
}

// Independent reference: every pair of segments, closed-segment contact for
// non-neighbours and folding back for neighbours.
int Orientation(const std::pair<double, double>& a, const std::pair<double, double>& b,
                const std::pair<double, double>& c)
{
    // The cross product of ab and ac: positive when c lies left of the line from a to b. The sign
    // is taken without a tolerance, so 0 means exactly collinear as computed, as for (0, 0), (4,
    // 0), (2, 0).
    const double v =
        (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Looks only at the box around ab, so the answer holds only for a point already known to be
// collinear with a and b. The callers test for orientation 0 first.
bool OnSegment(const std::pair<double, double>& a, const std::pair<double, double>& b,
               const std::pair<double, double>& p)
{
    return std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
}

bool ClosedSegmentsMeet(const std::pair<double, double>& a, const std::pair<double, double>& b,
                        const std::pair<double, double>& c, const std::pair<double, double>& d)
{
    // Opposite signs in both pairs mean that each segment has its ends strictly on either side of
    // the other, a true crossing. Otherwise contact needs an end of one lying on the other.
    // Collinear segments apart from each other, such as x = 0 to 2 and x = 2.5 to 3, give four
    // zeros and fail the four box tests.
    const int o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
    const int o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) ||
           (o3 == 0 && OnSegment(c, d, a)) || (o4 == 0 && OnSegment(c, d, b));
}

bool BruteForce(const Path& path)
{
    // A path of n + 1 points has n segments. The path must be closed, because the first and last
    // segments are taken as neighbours below, and it must not be empty, because the size is
    // unsigned.
    const size_t n = path.size() - 1;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = i + 1; j < n; ++j)
        {
            const bool next = j == i + 1;
            const bool wrap = i == 0 && j == n - 1;
            const auto &a = path[i], &b = path[i + 1], &c = path[j], &d = path[j + 1];
            if (next || wrap)
            {
                // Neighbours meet at one end; they fail only by folding back.
                const auto& shared = next ? b : a;
                // p and q are the far ends of the two segments, seen from the shared point. For
                // the pair of first and last segment the shared point is the start of the path.
                const auto& p = next ? a : b;
                const auto& q = next ? d : c;
                // Collinear with a positive dot product means that both far ends lie on the same
                // side, so the path folds back. For (0, 0), (4, 0), (2, 0) the product is (-2) *
                // (-4) = 8, a fold. Going straight on to (6, 0) would give 2 * (-4) = -8, no fold.
                if (Orientation(p, shared, q) == 0 &&
                    (q.first - shared.first) * (p.first - shared.first) +
                            (q.second - shared.second) * (p.second - shared.second) >
                        0)
                    return true;
            }
            else if (ClosedSegmentsMeet(a, b, c, d))
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace

struct SelfIntersectionCase
{
    const char* name;
    Path path;
    bool expected;
};

TEST(SelfIntersectionTest, SmallPolylinesPairwise)
{
    // The triangle folds back at (4, 0) and still counts as free of contact, because a polyline
    // this short is not examined. In the open path the last segment covers x = 0 to 2 of the first
    // one without sharing an end with it.
    const SelfIntersectionCase cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false},
        {"triangle is never tested", {{0, 0}, {4, 0}, {2, 0}, {0, 0}}, false},
        {"figure eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, true},
        {"vertex on a far segment", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}, {0, 0}}, true},
        {"turning back", {{0, 0}, {4, 0}, {2, 0}, {2, 3}, {0, 0}}, true},
        {"going straight on", {{0, 0}, {2, 0}, {4, 0}, {2, 3}, {0, 0}}, false},
        // Open: the last segment runs back over the first, its neighbour.
        {"last runs over first", {{0, 0}, {4, 0}, {4, 3}, {-3, 3}, {-3, 0}, {2, 0}}, true},
        {"concave simple", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}, {0, 0}}, false},
    };
    for (const SelfIntersectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dPolyLine<double> polyline = MakePolyLine(c.path);
        EXPECT_EQ(cadcam::HasSelfIntersections(polyline), c.expected);
        // The reference would call the four-point path a fold and would treat the ends of the open
        // path as joined, so it is asked only about longer closed ones.
        if (c.path.size() > 4 && c.path.front() == c.path.back())
        {
            EXPECT_EQ(BruteForce(c.path), c.expected);
        }
    }
}

TEST(SelfIntersectionTest, DisparateSegmentLengthsAreUnsupported)
{
    struct
    {
        double shortSide;
        bool fails;
    } cases[] = {{1e-13, true}, {0.99e-12, true}, {1.01e-12, false}, {1e-11, false}, {0.0, true}};
    // The other two sides are 1 long, so the short side is also the ratio of shortest to longest
    // segment. The limit is 1e-12: 0.99e-12 is refused and 1.01e-12 accepted. A side of length 0
    // beside longer ones is refused too.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shortSide);
        const qv2dPolyLine<double> polyline =
            MakePolyLine({{0, 0}, {1, 0}, {1, c.shortSide}, {0, 0}});
        if (!c.fails)
        {
            // Only acceptance is checked here, not the answer. The length check covers this
            // four-point path as well, although its segments are not compared with each other.
            EXPECT_NO_THROW(cadcam::HasSelfIntersections(polyline));
            continue;
        }
        try
        {
            cadcam::HasSelfIntersections(polyline);
            ADD_FAILURE() << "accepted";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), "Unsupported polyline.");
        }
    }
    // Nothing to compare: no segments, or only segments without length.
    EXPECT_FALSE(cadcam::HasSelfIntersections(MakePolyLine({})));
    // With a longest segment of 0 there is no ratio to judge, so three equal points pass where a
    // single zero side among longer ones does not.
    EXPECT_NO_THROW(cadcam::CheckSegmentLengthRatio(MakePolyLine({{1, 1}, {1, 1}, {1, 1}})));
}

TEST(SelfIntersectionTest, SegmentPredicates)
{
    const auto line = [](double x1, double y1, double x2, double y2)
    { return qv2dLine<double>(qv2dPoint<double>(x1, y1), qv2dPoint<double>(x2, y2)); };
    EXPECT_TRUE(cadcam::SegmentsTouchOrCross(line(0, 0, 2, 2), line(0, 2, 2, 0)));
    // Contact includes an end of one segment inside the other and, in the next line, two collinear
    // segments sharing just one end.
    EXPECT_TRUE(cadcam::SegmentsTouchOrCross(line(0, 0, 2, 0), line(1, 0, 1, 1)));
    EXPECT_TRUE(cadcam::SegmentsTouchOrCross(line(0, 0, 2, 0), line(2, 0, 3, 0)));
    EXPECT_FALSE(cadcam::SegmentsTouchOrCross(line(0, 0, 2, 0), line(2.5, 0, 3, 0)));
    EXPECT_FALSE(cadcam::SegmentsTouchOrCross(line(0, 0, 2, 0), line(1, 0.5, 3, 1)));

    EXPECT_TRUE(cadcam::SegmentsCrossProperly(line(0, 0, 2, 2), line(0, 2, 2, 0)));
    // A proper crossing needs both segments to pass through each other, so neither an end resting
    // on the other segment nor a collinear overlap counts.
    EXPECT_FALSE(cadcam::SegmentsCrossProperly(line(0, 0, 2, 0), line(1, 0, 1, 1)));
    EXPECT_FALSE(cadcam::SegmentsCrossProperly(line(0, 0, 2, 0), line(1, 0, 3, 0)));

    EXPECT_TRUE(cadcam::SegmentContainsPoint(line(0, 0, 2, 2), qv2dPoint<double>(1, 1), 0.0));
    // (3, 3) is on the same line but beyond the end, so being collinear is not enough.
    EXPECT_FALSE(cadcam::SegmentContainsPoint(line(0, 0, 2, 2), qv2dPoint<double>(3, 3), 0.0));
    // A vertical segment running downwards has no extent in x and its ends in falling order of y.
    EXPECT_TRUE(cadcam::SegmentContainsPoint(line(0, 2, 0, 0), qv2dPoint<double>(0, 1), 0.0));

    // The second segment starts where the first one ends. Only turning back from x = 4 to 2 is an
    // overlap; going on from 2 to 4 merely shares the end.
    EXPECT_TRUE(cadcam::AdjacentSegmentsOverlap(line(0, 0, 4, 0), line(4, 0, 2, 0)));
    EXPECT_FALSE(cadcam::AdjacentSegmentsOverlap(line(0, 0, 2, 0), line(2, 0, 4, 0)));
}

TEST(SelfIntersectionTest, SweepFindsEachKindOfContact)
{
    // A 60-point outline: the bottom is one long segment, the top a chain.
    const auto comb = [](double spikeX, double spikeY)
    {
        Path path{{0, 0}, {10, 0}, {10, 10}};
        for (int i = 1; i < 57; ++i)
        {
            // The top runs from right to left in steps of 10 / 57. Point 28 would be at x = 5.09
            // and is moved to the given spike position, while its neighbours at about 5.26 and
            // 4.91 stay on the top.
            const double x = 10 - 10.0 * i / 57;
            path.push_back({x, i == 28 ? spikeY : 10});
            if (i == 28)
                path.back().first = spikeX;
        }
        path.push_back({0, 10});
        path.push_back({0, 0});
        return path;
    };
    Path eight = RegularPolygon(59, 10);
    // Swapping two corners makes long chords across the polygon. The one from corner 9 to old
    // corner 40 crosses the one from old corner 10 to corner 41. Neither index is an end of the
    // path, so it stays closed.
    std::swap(eight[10], eight[40]);

    // Passes through (5, 5) twice, with no other contact.
    Path twice{{0, 0}, {5, 5}, {10, 0}};
    // The two side chains bulge outwards, away from the middle. They add 52 points to the seven
    // that matter, which brings the path to 59.
    for (int i = 1; i < 27; ++i)
        twice.push_back({10 + 0.1 * i, 5.0 * i / 27});
    twice.push_back({10, 10});
    twice.push_back({5, 5});
    twice.push_back({0, 10});
    for (int i = 26; i >= 1; --i)
        twice.push_back({-0.1 * i, 5.0 * i / 27});
    twice.push_back({0, 0});

    // The top chain runs back along the bottom: collinear, not adjacent.
    Path along{{0, 0}, {10, 0}, {10, 10}};
    // The top zigzags between y = 10 and 11 only to supply points. The contact is in the last few:
    // from (0, 0) to (5, 0) the path covers half of the bottom again.
    for (int i = 1; i < 55; ++i)
        along.push_back({10 - 10.0 * i / 55, 10 + (i % 2)});
    along.push_back({0, 10});
    along.push_back({0, 0});
    along.push_back({5, 0});
    along.push_back({2, 5});
    along.push_back({0, 0});

    const SelfIntersectionCase cases[] = {
        {"regular 59-gon", RegularPolygon(59, 10), false},
        {"crossing of two long segments", eight, true},
        {"spike short of the bottom", comb(5, 0.5), false},
        {"vertex inside the bottom", comb(5, 0), true},
        {"same vertex twice", twice, true},
        {"collinear overlap", along, true},
        {"vertical sides", comb(0.1, 1), false},
    };
    for (const SelfIntersectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Keeps the shapes large enough to be the sweep's business in `HasSelfIntersections`, so
        // the last check below is more than a repeat of the pairwise one.
        ASSERT_GE(c.path.size(), 55u);
        const qv2dPolyLine<double> polyline = MakePolyLine(c.path);
        EXPECT_EQ(cadcam::HasSelfIntersectionsSweep(polyline), c.expected);
        EXPECT_EQ(cadcam::HasSelfIntersectionsPairwise(polyline), c.expected);
        EXPECT_EQ(BruteForce(c.path), c.expected);
        EXPECT_EQ(cadcam::HasSelfIntersections(polyline), c.expected);
    }
}

TEST(SelfIntersectionTest, BothPathsAgreeAroundTheSwitchOver)
{
    // With the closing point these are 54 and 55 points, one on either side of the change between
    // the two methods.
    for (int corners : {53, 54})
    {
        SCOPED_TRACE(corners);
        Path simple = RegularPolygon(corners, 5);
        Path crossing = simple;
        // The swap spares the first and last point, so the path stays closed, and it makes chords
        // that cross.
        std::swap(crossing[3], crossing[20]);
        for (const Path* path : {&simple, &crossing})
        {
            const qv2dPolyLine<double> polyline = MakePolyLine(*path);
            const bool expected = path == &crossing;
            EXPECT_EQ(cadcam::HasSelfIntersections(polyline), expected);
            EXPECT_EQ(cadcam::HasSelfIntersectionsSweep(polyline), expected);
            EXPECT_EQ(cadcam::HasSelfIntersectionsPairwise(polyline), expected);
        }
    }
}

// Random star-shaped polygons, some with one vertex thrown elsewhere or two
// vertices swapped; on integer grids as well, for collinear and touching cases.
TEST(SelfIntersectionTest, SweepAndPairwiseAgreeWithBruteForceOnRandomPolylines)
{
    // The fixed seed gives the same generator output in every run. The distributions may still map
    // it to other values in another standard library, which is why the count at the end is checked
    // against wide limits.
    std::mt19937 random(12345);
    int intersecting = 0;
    for (int round = 0; round < 600; ++round)
    {
        // The grid alternates by 2 and the kind of damage by 3, so six rounds cover each
        // combination once.
        const bool grid = round % 2 == 1;
        const int n = 55 + static_cast<int>(random() % 40);
        std::vector<double> angles(n);
        for (double& a : angles)
            a = std::uniform_real_distribution<double>(0, 2 * kPi)(random);
        // Rising angles around the origin give a star-shaped outline, whatever the radii between
        // 20 and 100.
        std::sort(angles.begin(), angles.end());
        Path path;
        for (double a : angles)
        {
            const double r = std::uniform_real_distribution<double>(20, 100)(random);
            double x = r * std::cos(a), y = r * std::sin(a);
            if (grid)
            {
                x = std::round(x);
                y = std::round(y);
            }
            // Rounding can put two neighbouring points on the same grid point. The repeat is
            // dropped, since with a zero-length segment between them the reference would take the
            // segments on both sides for strangers meeting at a point.
            if (path.empty() || path.back() != std::make_pair(x, y))
                path.push_back({x, y});
        }
        switch (round % 3)
        {
        case 1:
            // Both picks can hit the same index and leave the outline as it was. The expected
            // answer therefore comes from the reference and not from the kind of round.
            std::swap(path[random() % path.size()], path[random() % path.size()]);
            break;
        case 2:
            path[random() % path.size()] = {
                std::round(std::uniform_real_distribution<double>(-100, 100)(random)),
                std::round(std::uniform_real_distribution<double>(-100, 100)(random))};
            break;
        }
        // Closed only now, after the damage, so a first vertex that was moved or swapped still has
        // an exact copy at the end.
        path.push_back(path.front());
        SCOPED_TRACE(testing::Message() << "round " << round);
        const qv2dPolyLine<double> polyline = MakePolyLine(path);
        const bool expected = BruteForce(path);
        intersecting += expected ? 1 : 0;
        EXPECT_EQ(cadcam::HasSelfIntersectionsPairwise(polyline), expected);
        EXPECT_EQ(cadcam::HasSelfIntersectionsSweep(polyline), expected);
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(intersecting, 100);
    EXPECT_LT(intersecting, 500);
}

} // namespace test_polygon_selfintersection
