#include "foundation/tools/qvSimplifyProfilePolyline.h"

#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_profiles_simplify
{

namespace
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
typedef cadcam::qvTPoint2d<double> Vec;

qv2dPolyLine<double> Polyline(const std::vector<Vec>& points)
{
    qv2dPolyLine<double> polyline;
    for (const Vec& p : points)
        polyline.AddPoint(qv2dPoint<double>(p.x, p.y));
    return polyline;
}

std::vector<Vec> PointsOf(const qv2dPolyLine<double>& polyline)
{
    std::vector<Vec> points;
    for (const auto& p : polyline.GetPoints())
        points.push_back(p->GetCoordinates());
    return points;
}

double DistanceToPolyline(const Vec& p, const std::vector<Vec>& line)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const Vec d = line[i + 1] - line[i];
        const double dd = d.Dot(d);
        const double t = dd == 0 ? 0 : std::min(1.0, std::max(0.0, (p - line[i]).Dot(d) / dd));
        const Vec q(line[i].x + t * d.x - p.x, line[i].y + t * d.y - p.y);
        best = std::min(best, q.Length());
    }
    return best;
}

std::vector<Vec> Sample(int count, const std::function<Vec(double)>& f)
{
    std::vector<Vec> points;
    for (int i = 0; i < count; ++i)
        points.push_back(f(static_cast<double>(i) / (count - 1)));
    return points;
}

struct SimplifyCase
{
    const char* name;
    std::vector<Vec> input;
    double tolerance;
    size_t maxPoints;             // the result has at most this many points
    std::vector<Vec> keptExactly; // points the result must contain exactly
};

std::vector<SimplifyCase> Cases()
{
    const auto line = [](double s) { return Vec(100 * s, 50 * s); };
    const auto arc = [](double s) { return Vec(10 * std::cos(M_PI * s), 10 * std::sin(M_PI * s)); };
    std::vector<Vec> lShape = Sample(11, [](double s) { return Vec(10 * s, 0); });
    for (int i = 1; i <= 10; ++i)
        lShape.push_back(Vec(10, i));
    // A needle: out along x and back just above itself, a 2.9 degree spike at (10, 0).
    std::vector<Vec> spike = Sample(21, [](double s) { return Vec(10 * s, 0); });
    for (int i = 1; i <= 10; ++i)
        spike.push_back(Vec(10 - i, 0.05 * i));
    std::vector<Vec> square;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < 10; ++i)
        {
            const double s = i / 10.0;
            const Vec corners[5] = {Vec(0, 0), Vec(4, 0), Vec(4, 4), Vec(0, 4), Vec(0, 0)};
            square.push_back(Vec(corners[side].x + s * (corners[side + 1].x - corners[side].x),
                                 corners[side].y + s * (corners[side + 1].y - corners[side].y)));
        }
    square.push_back(Vec(0, 0));
    return {
        {"100 collinear points", Sample(100, line), 1e-3, 2, {Vec(0, 0), Vec(100, 50)}},
        {"100 collinear points, vertex subset",
         Sample(100, line),
         1e-10,
         2,
         {Vec(0, 0), Vec(100, 50)}},
        {"L shape", lShape, 1e-3, 3, {Vec(0, 0), Vec(10, 10)}},
        {"L shape, vertex subset", lShape, 0, 3, {Vec(0, 0), Vec(10, 0), Vec(10, 10)}},
        {"half circle", Sample(2000, arc), 1e-3, 120, {Vec(10, 0)}},
        {"half circle, vertex subset", Sample(2000, arc), 1e-9, 2000, {Vec(10, 0)}},
        {"spike", spike, 1e-3, 4, {Vec(0, 0), Vec(10, 0), Vec(0, 0.5)}},
        {"closed square", square, 1e-3, 8, {}},
    };
}

TEST(ProfilesSimplify, StaysWithinToleranceAndKeepsCornersAndEnds)
{
    for (const SimplifyCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        qv2dPolyLine<double> profile = Polyline(c.input);
        const bool closed = profile.IsClosed();
        cadcam::SimplifyProfilePolyline(profile, c.tolerance);
        const std::vector<Vec> result = PointsOf(profile);
        EXPECT_LE(result.size(), c.maxPoints);
        ASSERT_GE(result.size(), 2u);
        EXPECT_EQ(profile.IsClosed(), closed);
        for (const Vec& p : c.input)
            EXPECT_LE(DistanceToPolyline(p, result), c.tolerance + 1e-9) << p.x << " " << p.y;
        for (const Vec& k : c.keptExactly)
            EXPECT_TRUE(std::any_of(result.begin(), result.end(),
                                    [&](const Vec& r) { return r.x == k.x && r.y == k.y; }))
                << "lost " << k.x << " " << k.y;
        if (!closed)
        {
            EXPECT_EQ(result.front().x, c.input.front().x);
            EXPECT_EQ(result.front().y, c.input.front().y);
            EXPECT_EQ(result.back().x, c.input.back().x);
            EXPECT_EQ(result.back().y, c.input.back().y);
        }
    }
}

TEST(ProfilesSimplify, FewerThanFourPointsAreLeftAlone)
{
    qv2dPolyLine<double> profile = Polyline({Vec(0, 0), Vec(1, 1e-9), Vec(2, 0)});
    cadcam::SimplifyProfilePolyline(profile, 1.0);
    EXPECT_EQ(profile.GetPointCount(), 3u);
}

TEST(ProfilesSimplify, CornerMarksAndTolerancesAtASpike)
{
    // Spike at index 4 (a 1.1 degree needle). The backward walk passes points
    // below the line, which lowers their tolerances, and stops at the first
    // point more than 2t from it; the forward walk stops at once.
    const qv2dPolyLine<double> profile = Polyline({Vec(-12, -3), Vec(-8, -0.6), Vec(-5, -0.3),
                                                   Vec(0, 0), Vec(10, 0), Vec(0, 0.2), Vec(-5, 5)});
    std::vector<double> tol;
    const std::vector<bool> corners = cadcam::MarkProfileCorners(profile, 0.5, tol);
    EXPECT_EQ(corners, (std::vector<bool>{true, false, false, false, true, false, true}));
    const std::vector<double> expected = {0, 0.6 / 2.1, 0.3 / 2.1, 0.5, 0, 0.5, 0};
    ASSERT_EQ(tol.size(), expected.size());
    for (size_t i = 0; i < tol.size(); ++i)
        EXPECT_NEAR(tol[i], expected[i], 1e-12) << i;

    const qv2dPolyLine<double> gentle = Polyline({Vec(0, 0), Vec(1, 0), Vec(2, 0.1), Vec(3, 0.1)});
    const std::vector<bool> none = cadcam::MarkProfileCorners(gentle, 0.5, tol);
    EXPECT_EQ(none, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(tol, (std::vector<double>{0, 0.5, 0.5, 0}));
}

TEST(ProfilesSimplify, ZeroFirstEdgeThrows2189)
{
    // The band starts across the first edge, which has no direction here.
    qv2dPolyLine<double> profile;
    for (const Vec& p : {Vec(0, 0), Vec(0, 0), Vec(5, 0), Vec(5, 5)})
        profile.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p.x, p.y)));
    try
    {
        cadcam::SimplifyWithinBand(profile, 0.5);
        ADD_FAILURE() << "no exception";
    }
    catch (const cadcam::qvcadcamException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2189u);
        EXPECT_EQ(e.GetErrorMessage(), "Can't normalize null vector.");
    }
}

TEST(ProfilesSimplify, WedgeOperations)
{
    const cadcam::qvDirectionWedge wedge =
        cadcam::MakeWedgeTowardCircle(Vec(0, 0), Vec(10, 0), 0.5);
    EXPECT_NEAR(wedge.ray1.x, std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(wedge.ray1.y, -0.5, 1e-12);
    EXPECT_NEAR(wedge.ray2.y, 0.5, 1e-12);
    struct ContainCase
    {
        Vec point;
        bool inside;
    };
    for (const ContainCase& c : {ContainCase{Vec(5, 0), true}, ContainCase{Vec(5, 2.8), true},
                                 ContainCase{Vec(5, 3), false}, ContainCase{Vec(-1, 0), false},
                                 ContainCase{Vec(0, 0), true}})
    {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y);
        EXPECT_EQ(cadcam::WedgeContains(wedge, c.point), c.inside);
    }
    cadcam::qvDirectionWedge narrowed = wedge;
    EXPECT_FALSE(cadcam::NarrowWedge(narrowed, Vec(10, 2), 1));
    EXPECT_NEAR(narrowed.ray2.Cross(Vec(10, 2)), 0, 10); // second ray now bounds the circle
    EXPECT_GT(narrowed.ray1.y, wedge.ray1.y);
    cadcam::qvDirectionWedge untouched = wedge;
    EXPECT_TRUE(cadcam::NarrowWedge(untouched, Vec(0, 10), 1));
    EXPECT_EQ(untouched.ray1.x, wedge.ray1.x);

    Vec a, b;
    cadcam::IntersectLineWithCircle(Vec(0, 0), Vec(1, 0), Vec(5, 3), 5, a, b);
    EXPECT_NEAR(a.x, 1, 1e-12);
    EXPECT_NEAR(b.x, 9, 1e-12);
    cadcam::IntersectLineWithCircle(Vec(0, 0), Vec(1, 0), Vec(5, 3), 2, a, b);
    EXPECT_EQ(a.x, 1e308);
    EXPECT_EQ(b.y, 1e308);
}

} // namespace

} // namespace test_profiles_simplify
