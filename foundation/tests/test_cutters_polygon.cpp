/*
 * Tests the cutter that works from a closed polygon, using a 2 by 2 square. SquareCutter supplies
 * the polygon when the base class asks for it and counts the requests, which makes the lazy
 * building visible. Lines and arcs are then cut against it, from the raw parameters to the kept
 * intervals and the state. Points on the outline count as outside, so pieces running along an edge
 * survive.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dPolygonBasedCutter.h"

namespace cutters_test
{
namespace test_cutters_polygon
{

using intersect::qv2dPolygonBasedCutter;

// The square [0, 2] x [0, 2], built on demand and counted.
class SquareCutter : public qv2dPolygonBasedCutter<double>
{
public:
    explicit SquareCutter(bool buildNothing = false) : m_buildNothing(buildNothing) {}

    void BuildPolygon() override
    {
        // Counted before the early return, so attempts that build nothing are counted too.
        ++m_builds;
        if (m_buildNothing)
            return;
        misc::qvAutoPointer<cadcam::qv2dPolyLine<double>> polygon(
            new cadcam::qv2dPolyLine<double>());
        // The first corner is repeated at the end. Five points make four segments; without the
        // last one the left edge would be missing.
        for (const auto& xy :
             {std::make_pair(0.0, 0.0), std::make_pair(2.0, 0.0), std::make_pair(2.0, 2.0),
              std::make_pair(0.0, 2.0), std::make_pair(0.0, 0.0)})
            polygon->AppendPoint(
                misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(xy.first, xy.second)));
        // Once this is set, later operations reuse the polygon; while it stays null, each
        // operation that needs it asks again.
        m_polygon = polygon;
    }
    void BuildContour() override {}
    void CalculateBoundingBox() override {}

    int m_builds = 0;

private:
    bool m_buildNothing;
};

// The parameters are the split points before classification, the kept values what remains after
// it.
struct LineCase
{
    const char* name;
    double x0, y0, x1, y1;
    std::vector<double> parameters;
    std::vector<double> kept;
    int state;
};

TEST(PolygonBasedCutter, Lines)
{
    // In "into the square" the line runs from y = 1 to y = 5 and leaves at y = 2, a quarter of the
    // way. The first piece has its midpoint inside and goes. In "touching a corner" the line is
    // split at (0,0), but both midpoints lie outside, so the pieces join again and the state is 0.
    const std::vector<LineCase> cases = {
        {"across", -1, 1, 3, 1, {0.0, 0.25, 0.75, 1.0}, {0.0, 0.25, 0.75, 1.0}, 1},
        {"inside", 0.5, 0.5, 1.5, 1.5, {0.0, 1.0}, {}, 2},
        {"outside", 3, 0, 3, 2, {0.0, 1.0}, {0.0, 1.0}, 0},
        {"into the square", 1, 1, 1, 5, {0.0, 0.25, 1.0}, {0.25, 1.0}, 1},
        // Along the bottom edge: the edge's ends become parameters, the
        // pieces lie on the polygon and survive.
        {"along an edge", -2, 0, 4, 0, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}, {0.0, 1.0}, 0},
        // Through two corners: each corner reported by both of its segments.
        {"diagonal through corners",
         -1,
         -1,
         3,
         3,
         {0.0, 0.25, 0.75, 1.0},
         {0.0, 0.25, 0.75, 1.0},
         1},
        {"touching a corner", -1, 1, 1, -1, {0.0, 0.5, 1.0}, {0.0, 1.0}, 0},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SquareCutter cutter;
        const qv2dLine<double> line = MakeLine(c.x0, c.y0, c.x1, c.y1);
        ExpectValues(c.parameters, cutter.GetIntersectionParameters(line), 1e-15);
        const Outcome outcome = Cut(cutter, line);
        ExpectValues(c.kept, outcome.kept, 1e-15);
        EXPECT_EQ(c.state, outcome.state);
    }
}

struct ArcCase
{
    const char* name;
    double cx, cy, radius, start, sweep;
    std::vector<double> kept;
    int state;
};

TEST(PolygonBasedCutter, Arcs)
{
    // In "half inside" the circle crosses the left edge at 90 and 270 degrees, so the part from
    // 0.25 to 0.75 lies outside and is kept. The two arcs through the top start and end on the
    // edge itself, so a single midpoint decides: (1,2.5) is outside, (1,1.5) inside.
    const std::vector<ArcCase> cases = {
        // Centred on the left edge: the right half lies inside.
        {"half inside", 0, 1, 0.5, 0, 360, {0.25, 0.75}, 1},
        {"wholly inside", 1, 1, 0.5, 0, 360, {}, 2},
        {"around the square", 1, 1, 5, 0, 360, {0.0, 1.0}, 0},
        // Touches the bottom edge at (1,0) from below without entering.
        {"touching an edge", 1, -1, 1, 0, 180, {0.0, 1.0}, 0},
        {"leaving through the top", 1, 2, 0.5, 0, 180, {0.0, 1.0}, 0},
        {"entering through the top", 1, 2, 0.5, 180, 180, {}, 2},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SquareCutter cutter;
        const Outcome outcome = Cut(cutter, MakeArc(c.cx, c.cy, c.radius, c.start, c.sweep));
        ExpectValues(c.kept, outcome.kept, 1e-12);
        EXPECT_EQ(c.state, outcome.state);
    }
}

// The arc touches the bottom edge at (1,0), 90 degrees into its sweep of 180. That contact must
// appear as one 0.5, not as a pair of equal values.
TEST(PolygonBasedCutter, TouchingArcParameterKeptOnce)
{
    SquareCutter cutter;
    ExpectValues({0.0, 0.5, 1.0}, cutter.GetIntersectionParameters(MakeArc(1, -1, 1, 0, 180)),
                 1e-12);
}

TEST(PolygonBasedCutter, InsideOnlyStrictlyWithinThePolygon)
{
    SquareCutter cutter;
    struct Case
    {
        double x;
        double y;
        bool inside;
    };
    const std::vector<Case> cases = {
        {1, 1, true}, {2, 1, false}, {0, 0, false}, {3, 1, false}, {1.999, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, cutter.IsInside(qv2dPoint<double>(c.x, c.y))) << c.x << " " << c.y;
}

TEST(PolygonBasedCutter, PolygonBuiltOnceAndOnlyWhenNeeded)
{
    SquareCutter cutter;
    // The question can be answered for an arc without the polygon, so nothing is built yet.
    EXPECT_FALSE(cutter.IsOnBoundary(MakeArc(1, 1, 1, 0, 90)));
    EXPECT_EQ(0, cutter.m_builds);
    // The line is exactly the bottom edge, yet the answer is false. That is why cutting along an
    // edge ends in state 0 rather than 3.
    EXPECT_FALSE(cutter.IsOnBoundary(MakeLine(0, 0, 2, 0)));
    EXPECT_EQ(1, cutter.m_builds);
    Cut(cutter, MakeLine(-1, 1, 3, 1));
    Cut(cutter, MakeArc(0, 1, 0.5, 0, 360));
    EXPECT_EQ(1, cutter.m_builds);
}

TEST(PolygonBasedCutter, MissingPolygonIsReported)
{
    SquareCutter cutter(true);
    const std::string null = "0 Accessing QV_NULL pointer";
    EXPECT_FALSE(cutter.IsOnBoundary(MakeArc(1, 1, 1, 0, 90)));
    EXPECT_EQ(null, ExceptionText([&] { cutter.IsOnBoundary(MakeLine(0, 0, 1, 0)); }));
    EXPECT_EQ(null, ExceptionText([&] { cutter.GetIntersectionParameters(MakeLine(0, 0, 1, 0)); }));
    EXPECT_EQ(null,
              ExceptionText([&] { cutter.GetIntersectionParameters(MakeArc(0, 0, 1, 0, 90)); }));
    EXPECT_EQ(null, ExceptionText([&] { cutter.IsInside(qv2dPoint<double>(0, 0)); }));
    EXPECT_EQ(null, ExceptionText([&] { Cut(cutter, MakeLine(0, 0, 1, 0)); }));
    // The boundary test for the line fails first, when the state is already set to 3.
    EXPECT_EQ(3, cutter.GetState());
    // Every operation tries again.
    EXPECT_EQ(5, cutter.m_builds);
}

} // namespace test_cutters_polygon
} // namespace cutters_test
