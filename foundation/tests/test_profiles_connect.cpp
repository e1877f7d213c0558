/*
 * Checks that loose contour pieces are chained end to start and merged into one polyline. The
 * tests build pieces with the geometry helpers, pass them to ChainElements or straight to
 * ConnectContours, and read the merged result back as plain coordinates. ChainElements reports how
 * many chains arise, while ConnectContours needs exactly one and throws otherwise. The first
 * number given to ConnectContours is the tolerance for turning arcs into segments, the second the
 * gap it may bridge between two ends.
 */
#include "foundation/tools/qvConnectContours.h"

#include "test_geometry_2d_helpers.h"

#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_profiles_connect
{

namespace
{

using namespace geometry2d_test;
using cadcam::ChainElements;
using cadcam::ConnectContours;
using cadcam::qvcadcamException;
using cadcam::qvContourChainList;

const std::string kNotConnected = "Could not connect passed contours.";

// Keeps the given order and does not check for null or for touching ends, so a test can hand
// shuffled, disjoint or empty elements to the code under test.
qv2dContour<double> Pieces(const std::vector<ElementPtr>& elements)
{
    qv2dContour<double> pieces;
    for (const ElementPtr& element : elements)
        pieces.PushBack(element);
    return pieces;
}

// Counter-clockwise sides of the unit square.
ElementPtr Bottom()
{
    return Line({0, 0}, {1, 0});
}
ElementPtr Right()
{
    return Line({1, 0}, {1, 1});
}
ElementPtr Top()
{
    return Line({1, 1}, {0, 1});
}
ElementPtr Left()
{
    return Line({0, 1}, {0, 0});
}

// Fails the test when the geometry is not a polyline. The ASSERT macros need a function returning
// void, so EXPECT_NE is used and execution goes on; the null check then keeps the loop from
// dereferencing the failed cast.
std::vector<Xy> PolylinePoints(const qv2dGeometry<double>& geometry)
{
    const qv2dPolyLine<double>* polyline = dynamic_cast<const qv2dPolyLine<double>*>(&geometry);
    EXPECT_NE(polyline, nullptr);
    std::vector<Xy> points;
    if (polyline != nullptr)
        for (const PointPtr& p : polyline->GetPoints())
            points.push_back({p->GetX(), p->GetY()});
    return points;
}

TEST(ProfilesConnect, SquareSidesOutOfOrderChainFrontAndBack)
{
    const ElementPtr bottom = Bottom(), top = Top(), left = Left(), right = Right();
    const qv2dContour<double> pieces = Pieces({bottom, top, left, right});

    qvContourChainList chains;
    ASSERT_EQ(ChainElements(pieces, chains, 1e-5), 1);
    // Left and then top go in front of bottom, right is appended.
    const qv2dContour<double>::ElementList& order = chains.front()->GetElements();
    ASSERT_EQ(order.size(), 4u);
    // Addresses are compared, not coordinates: chaining has to reorder the very elements passed
    // in, not build equal ones.
    std::vector<const qv2dGeometry<double>*> got;
    for (const ElementPtr& e : order)
        got.push_back(e.GetPointer());
    EXPECT_EQ(got,
              (std::vector<const qv2dGeometry<double>*>{top.GetPointer(), left.GetPointer(),
                                                        bottom.GetPointer(), right.GetPointer()}));

    const qvAutoPointer<qv2dGeometry<double>> result = ConnectContours(pieces, 0.01, 1e-5);
    // The polyline starts where the top side starts, at (1,1), and repeats that corner at the end,
    // so four sides give five points.
    const std::vector<Xy> expected = {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(PolylinePoints(*result), expected);
}

struct FailingCase
{
    const char* name;
    std::vector<ElementPtr> pieces;
};

TEST(ProfilesConnect, PiecesThatDoNotMakeOneChainThrow2179)
{
    // At a tolerance of 1e-5 the gap from 1 to 1.00002 is twice too wide and leaves two chains.
    // The stray bit is 5e-6 long and gets dropped, so it ends like the empty input, with no chain
    // to return.
    const std::vector<FailingCase> cases = {
        // The right side runs against its neighbours and is never reversed.
        {"reversed side", {Bottom(), Line({1, 1}, {1, 0}), Top(), Left()}},
        {"two squares",
         {Bottom(), Right(), Top(), Left(), Line({5, 0}, {6, 0}), Line({6, 0}, {6, 1}),
          Line({6, 1}, {5, 1}), Line({5, 1}, {5, 0})}},
        {"gap of 2e-5", {Line({0, 0}, {1, 0}), Line({1.00002, 0}, {2, 0})}},
        {"no pieces", {}},
        {"only a stray bit", {Line({0, 0}, {5e-6, 0})}},
    };
    for (const FailingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            ConnectContours(Pieces(c.pieces), 0.01, 1e-5);
            // ADD_FAILURE records the failure without throwing, so it does not land in the catch
            // block and the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 2179u);
            EXPECT_EQ(e.GetErrorMessage(), kNotConnected);
        }
    }
}

TEST(ProfilesConnect, GapWithinToleranceJoinsAndCountsChains)
{
    qvContourChainList chains;
    const qv2dContour<double> gap = Pieces({Line({0, 0}, {1, 0}), Line({1.00002, 0}, {2, 0})});
    // The gap is 2e-5 wide: too much for 1e-5, which leaves two chains, but bridged at 1e-4, which
    // gives one.
    EXPECT_EQ(ChainElements(gap, chains, 1e-5), 2);
    EXPECT_EQ(ChainElements(gap, chains, 1e-4), 1);
    // The list still holds the chain from the call before, so finding it empty shows that a call
    // replaces old content instead of adding to it.
    EXPECT_EQ(ChainElements(Pieces({}), chains, 1e-4), 0);
    EXPECT_TRUE(chains.empty());
}

TEST(ProfilesConnect, StrayPieceShorterThanToleranceIsDropped)
{
    // The stray piece is 5e-6 long and lies away from the square. If it were kept it would form a
    // second chain, and ConnectContours would throw.
    const qv2dContour<double> pieces =
        Pieces({Bottom(), Line({3, 3}, {3.000005, 3}), Right(), Top(), Left()});
    const qvAutoPointer<qv2dGeometry<double>> result = ConnectContours(pieces, 0.01, 1e-5);
    EXPECT_EQ(PolylinePoints(*result).size(), 5u);
}

// Arc takes centre, radius, start angle and sweep in degrees. The first arc runs from (0,1) to
// (-1,0), the line on to (1,0) and the last arc back to (0,1), so the loop closes without
// reversing a piece.
TEST(ProfilesConnect, ArcsArePolygonizedWithinTolerance)
{
    // Half circle of radius 1 split in two quarters, given end first, closed by its diameter.
    const qv2dContour<double> pieces =
        Pieces({Arc({0, 0}, 1, 90, 90), Line({-1, 0}, {1, 0}), Arc({0, 0}, 1, 0, 90)});
    const qvAutoPointer<qv2dGeometry<double>> result = ConnectContours(pieces, 0.001, 1e-5);
    const std::vector<Xy> points = PolylinePoints(*result);
    // A loose lower bound: keeping chords within 0.001 of a unit half circle takes about 35
    // segments, whereas joining just the end points would give four points.
    ASSERT_GT(points.size(), 10u);
    EXPECT_EQ(points.front(), points.back());
    for (const Xy& p : points)
    {
        const double r = std::hypot(p[0], p[1]);
        // Points on the diameter have y near 0 and may lie inside the circle, so the radius is
        // checked above it only.
        if (p[1] > 1e-9)
        {
            EXPECT_NEAR(r, 1.0, 1e-9);
        }
    }
}

TEST(ProfilesConnect, ManyShuffledSegmentsOfACircleMakeOnePolyline)
{
    // Enough pieces for several buckets; the order is a fixed stride permutation.
    const int n = 997;
    std::vector<ElementPtr> segments;
    for (int k = 0; k < n; ++k)
    {
        // 997 is prime, so the stride 389 visits each index once: 0, 389, 778, 170 and so on.
        // Consecutive pieces therefore do not touch when they arrive.
        const int i = (k * 389) % n;
        // Segment i ends at the same computed angle at which segment i + 1 starts. The last one
        // ends at 2 pi instead of 0, which differs by rounding far below the 1e-5 tolerance.
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        segments.push_back(Line({std::cos(a0), std::sin(a0)}, {std::cos(a1), std::sin(a1)}));
    }
    const qvAutoPointer<qv2dGeometry<double>> result =
        ConnectContours(Pieces(segments), 0.01, 1e-5);
    // 997 segments give 998 points because the closing point is repeated; a lost or doubled piece
    // would change the count.
    EXPECT_EQ(PolylinePoints(*result).size(), static_cast<size_t>(n + 1));
}

// A null element is reported by its own message, not as contours that fail to connect.
TEST(ProfilesConnect, EmptyElementThrowsNullPointer)
{
    try
    {
        ConnectContours(Pieces({Bottom(), ElementPtr()}), 0.01, 1e-5);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), kNull);
    }
}

} // namespace

} // namespace test_profiles_connect
