/*
 * Checks the offsetting, mirroring and axis test of half profiles, whose axis of revolution is the
 * line x = 0. Point lists become polylines, go through the function under test, and come back as
 * coordinates, bounding boxes or element pointers to compare. A positive distance moves the
 * profile to the left of its direction of travel, which shrinks a counter-clockwise outline; a
 * negative one grows it. Results that reach the axis are cut there instead of crossing into
 * negative x.
 */
#include "foundation/tools/qvProfileOffsetting.h"

#include "test_geometry_2d_helpers.h"

#include "foundation/geometry/qv2dGeometryPolygonizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_profiles_offset
{

namespace
{

using namespace geometry2d_test;
using cadcam::MirrorProfile;
using cadcam::OffsetProfileContour;
using cadcam::ProfileAvoidsAxis;

qv2dPolyLine<double> Poly(const std::vector<Xy>& points)
{
    qv2dPolyLine<double> polyline;
    for (const Xy& p : points)
        polyline.AddPoint(qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

std::vector<Xy> PointsOf(const qv2dPolyLine<double>& polyline)
{
    std::vector<Xy> points;
    for (const PointPtr& p : polyline.GetPoints())
        points.push_back({p->GetX(), p->GetY()});
    return points;
}

// The end points of every element of a contour, in order.
std::vector<Xy> Ends(const qv2dContour<double>& contour)
{
    std::vector<Xy> points;
    for (const ElementPtr& e : contour.GetElements())
    {
        points.push_back({e->GetStartPoint()->GetX(), e->GetStartPoint()->GetY()});
        points.push_back({e->GetEndPoint()->GetX(), e->GetEndPoint()->GetY()});
    }
    return points;
}

// Compares by distance because offset corners carry rounding errors; an exact comparison would
// reject them.
bool HasPoint(const std::vector<Xy>& points, Xy p, double tolerance)
{
    for (const Xy& q : points)
        if (std::hypot(q[0] - p[0], q[1] - p[1]) <= tolerance)
            return true;
    return false;
}

// Counter-clockwise half outline that starts and ends on the axis. The edge along the axis is left
// out, so this is an open polyline.
const std::vector<Xy> kEndMill = {{0, 0}, {5, 0}, {5, 20}, {0, 20}};

struct OffsetCase
{
    const char* name;
    std::vector<Xy> profile;
    // Signed: 1 moves the end mill wall from x = 5 to x = 4, and -1 moves it to x = 6.
    double distance;
    Xy boxMin;
    Xy boxMax;
    // Points that must occur among the element ends, in any order. Further points are allowed,
    // such as those on the rounded corner between (5,-1) and (6,0) when growing.
    std::vector<Xy> mustHave;
};

TEST(ProfilesOffset, MovesProfileAndCutsAtAxis)
{
    const std::vector<OffsetCase> cases = {
        // The top of the shrunk profile reaches the axis, above the height range of the tip.
        {"shrink touching the axis",
         kEndMill,
         1,
         {0, 1},
         {4, 19},
         {{0, 1}, {4, 1}, {4, 19}, {0, 19}}},
        {"grow touching the axis",
         kEndMill,
         -1,
         {0, -1},
         {6, 21},
         {{0, -1}, {5, -1}, {6, 0}, {6, 20}, {0, 21}}},
        {"open profile away from the axis",
         {{1, 0}, {5, 0}, {5, 10}},
         1,
         {1, 1},
         {4, 10},
         {{1, 1}, {4, 1}, {4, 10}}},
        {"closed profile away from the axis",
         {{1, 0}, {5, 0}, {5, 10}, {1, 10}, {1, 0}},
         0.5,
         {1.5, 0.5},
         {4.5, 9.5},
         {{1.5, 0.5}, {4.5, 9.5}}},
    };
    for (const OffsetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dContour<double> result = OffsetProfileContour(Poly(c.profile), 0.001, c.distance);
        // Stops here on an empty result, whose bounding box would tell nothing about the offset.
        ASSERT_FALSE(result.IsEmpty());
        const qv2dBoundingBox<double>& box = result.GetBoundingBox();
        EXPECT_NEAR(box.m_min.x, c.boxMin[0], 1e-6);
        EXPECT_NEAR(box.m_min.y, c.boxMin[1], 1e-6);
        EXPECT_NEAR(box.m_max.x, c.boxMax[0], 1e-6);
        EXPECT_NEAR(box.m_max.y, c.boxMax[1], 1e-6);
        const std::vector<Xy> ends = Ends(result);
        for (const Xy& p : c.mustHave)
            EXPECT_TRUE(HasPoint(ends, p, 1e-6)) << p[0] << " " << p[1];
        // The box and the required points could still match if a piece between them were missing;
        // this catches such gaps.
        EXPECT_TRUE(result.IsContinuous(1e-9));
    }
}

TEST(ProfilesOffset, TinyDistanceReturnsTheProfileItself)
{
    qv2dContour<double> profile;
    profile.PushBack(Line({0, 0}, {5, 0}));
    // Starts at (5,0), where the line ends, and turns to (6,1). The arc matters: a result that had
    // gone through polygonizing would hold more than two elements.
    profile.PushBack(Arc({5, 1}, 1, 270, 90));
    // Both signs are tried, so the cut-off has to work on the magnitude of the distance. Pointer
    // equality below shows that the elements are handed through, not rebuilt.
    for (double distance : {0.0, 1e-12, -1e-12})
    {
        SCOPED_TRACE(distance);
        const qv2dContour<double> result = OffsetProfileContour(profile, 0.01, distance);
        ASSERT_EQ(result.GetCount(), 2u);
        EXPECT_EQ(result.GetElements().front().GetPointer(),
                  profile.GetElements().front().GetPointer());
        EXPECT_EQ(result.GetElements().back().GetPointer(),
                  profile.GetElements().back().GetPointer());
    }
    // Uses a real distance, so the empty result comes from the empty profile and not from the
    // shortcut for tiny distances.
    EXPECT_TRUE(OffsetProfileContour(qv2dContour<double>(), 0.01, 1).IsEmpty());
}

TEST(ProfilesOffset, MirrorAddsTheImageWithoutRepeatingTheAxisPoints)
{
    // Starts with unrelated points to show that MirrorProfile discards what the target held.
    misc::qvAutoPointer<qv2dPolyLine<double>> target(
        new qv2dPolyLine<double>(Poly({{9, 9}, {8, 8}})));
    MirrorProfile(Poly(kEndMill), target);
    // The image is appended in reverse order with x negated, which continues the outline. (0,20)
    // lies on the axis and is not repeated, and the first point is not added again to close the
    // loop.
    EXPECT_EQ(PointsOf(*target),
              (std::vector<Xy>{{0, 0}, {5, 0}, {5, 20}, {0, 20}, {-5, 20}, {-5, 0}}));
    // An empty pointer is accepted and receives a new polyline. The image of the last point,
    // (-2,3), is added because it is off the axis; the first point gets no image here either.
    misc::qvAutoPointer<qv2dPolyLine<double>> fresh;
    MirrorProfile(Poly({{1, 0}, {2, 3}}), fresh);
    ASSERT_FALSE(fresh.IsNull());
    EXPECT_EQ(PointsOf(*fresh), (std::vector<Xy>{{1, 0}, {2, 3}, {-2, 3}}));
}

TEST(ProfilesOffset, AxisAvoidanceUsesTheAxisTolerance)
{
    struct AvoidCase
    {
        std::vector<Xy> points;
        bool avoids;
    };
    // The limit is inclusive and applies on both sides: x = 1e-5 and x = -1e-5 count as touching,
    // 1.1e-5 does not. One touching point is enough, and a profile without points avoids the axis.
    const std::vector<AvoidCase> cases = {{{{1, 0}, {2, 0}}, true},
                                          {{{1, 0}, {1e-5, 3}}, false},
                                          {{{1, 0}, {-1e-5, 3}}, false},
                                          {{{1, 0}, {1.1e-5, 3}}, true},
                                          {{}, true}};
    for (const AvoidCase& c : cases)
        EXPECT_EQ(ProfileAvoidsAxis(Poly(c.points)), c.avoids) << c.points.size();
}

// The lower edge moves from y = 0 to 1 and the upper from 2 to 1, so they coincide. The strip
// would still be 2 wide, yet a result without area must come back empty.
TEST(ProfilesOffset, OffsetThatLeavesNoHeightIsEmpty)
{
    // A flat strip: shrinking it by half its height leaves a line.
    const qv2dContour<double> result =
        OffsetProfileContour(Poly({{1, 0}, {5, 0}, {5, 2}, {1, 2}, {1, 0}}), 0.001, 1);
    EXPECT_TRUE(result.IsEmpty());
}

} // namespace

} // namespace test_profiles_offset
