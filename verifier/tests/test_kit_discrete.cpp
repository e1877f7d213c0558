/*
 * Exercises the intersection of rays with a moving tool of revolution, from the quadratic solver
 * up to the cutting of a whole field of nails. A (z, r) profile and a FrameInterpolator go into
 * DiscreteIntersections1; a ray is then set with SetRay, and only after that do FindCrossings or
 * ComputeIntervals report where the sweep covers it. The results are compared with slower,
 * independent oracles (dense sampling along a line, dense sampling of the move, closed forms)
 * rather than with stored output. The last tests drive SubtractSweptProfile on a qvvListSurface
 * and read the remaining material back from the nails.
 */
#include "verifier/collision/kblDiscreteIntersections.h"
#include "verifier/collision/kblSubtractSweptProfile.h"

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test_kit_discrete
{

namespace
{

using Korbel::DiscreteIntersections1;
using Korbel::Frame;
using Korbel::FrameInterpolator;
using Korbel::Quaternion;
using Korbel::RayHit;
using Korbel::RayInterval;
using Korbel::RayIntervalList;
using Korbel::SolveQuadratic;
using Korbel::Vector;

// Profile points are stored as (z, r), axis height first, while V3 holds ordinary x, y, z.
typedef Vector<double, 2> V2;
typedef Vector<double, 3> V3;
// The cylinder oracle works in long double so that its own rounding stays far below the tolerances
// of the comparison.
typedef long double LD;

// --- quadratic --------------------------------------------------------------

TEST(KitDiscrete, SolveQuadraticTable)
{
    // Coefficients run from the constant term upwards: {6, -5, -1} means 6 - 5x - x^2, with roots
    // -6 and 1. Roots are expected in ascending order even when c2 is negative, and a double root
    // is reported twice.
    struct Case
    {
        double c0, c1, c2;
        int count;
        double r0, r1;
    };
    // The two tiny c2 values probe the fallback to lower degrees. With 1e-12 the far root near
    // -2e12 must not be reported, and with c1 = 0 and c2 = 1e-13 there must be no root at all.
    const Case cases[] = {
        {-4, 2, 1e-12, 1, 2, 0},                     // nearly linear: the one root of 2x - 4
        {5, 0, 1e-13, 0, 0, 0},                      // nearly nothing
        {-4, 0, 1, 2, -2, 2},    {0, 0, 1, 2, 0, 0}, // double root 0, twice
        {1, 0, 1, 0, 0, 0},      {0, -3, 1, 2, 0, 3},  {0, 3, 1, 2, -3, 0}, {2, -3, 1, 2, 1, 2},
        {5, 1, 1, 0, 0, 0},      {-8, 0, 2, 2, -2, 2}, {1, -2, 1, 2, 1, 1}, {6, -5, -1, 2, -6, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.c0) + " " + std::to_string(c.c1) + " " +
                     std::to_string(c.c2));
        // The filler values match no expected root, so a slot that the solver leaves unwritten
        // while counting it fails the comparison.
        double roots[2] = {-99, -99};
        ASSERT_EQ(c.count, SolveQuadratic(c.c0, c.c1, c.c2, roots));
        if (c.count >= 1)
        {
            // The tolerance is absolute up to magnitude 1 and relative above it.
            EXPECT_NEAR(c.r0, roots[0], 1e-9 * std::max(1.0, std::fabs(c.r0)));
        }
        if (c.count == 2)
        {
            EXPECT_NEAR(c.r1, roots[1], 1e-9 * std::max(1.0, std::fabs(c.r1)));
            EXPECT_LE(roots[0], roots[1]);
        }
    }
}

// --- interval list ----------------------------------------------------------------

RayInterval Interval(double entry, double exit, double moveParam = 0.5)
{
    // Only the ray parameters and move parameters are filled in; the normals keep their defaults,
    // which the list tests never look at.
    RayInterval interval;
    interval.m_entry.m_t = entry;
    interval.m_exit.m_t = exit;
    interval.m_entry.m_moveParam = moveParam;
    interval.m_exit.m_moveParam = moveParam;
    return interval;
}

TEST(KitDiscrete, IntervalListSortsAndMerges)
{
    // A default interval has to be recognisable as unset: move parameter -1 lies outside the valid
    // range 0 to 1, and the length is 0 rather than negative.
    const RayInterval fresh;
    EXPECT_EQ(-1.0, fresh.m_entry.m_moveParam);
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_EQ(0.0, fresh.Length());

    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> added;
        std::vector<std::pair<double, double>> expected;
    };
    // Intervals are added in the order given, so the merging has to work for any arrival order. In
    // the last case 4..7 swallows 5..6, giving 1..2, 4..7, 9..10; then 5.5..9 touches 9..10 and
    // joins both into 4..10.
    const Case cases[] = {
        {"disjoint, sorted", {{5, 6}, {1, 2}, {8, 9}, {3, 4}}, {{1, 2}, {3, 4}, {5, 6}, {8, 9}}},
        {"overlap grows", {{1, 3}, {2, 5}}, {{1, 5}}},
        {"touching merges", {{1, 3}, {3, 4}}, {{1, 4}}},
        {"inside", {{1, 10}, {2, 3}}, {{1, 10}}},
        {"bridge", {{1, 2}, {5, 6}, {9, 10}, {1.5, 9.5}}, {{1, 10}}},
        {"bridge two of three", {{1, 2}, {5, 6}, {9, 10}, {4, 7}, {5.5, 9}}, {{1, 2}, {4, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RayIntervalList list;
        for (const auto& a : c.added)
            list.Add(Interval(a.first, a.second));
        ASSERT_EQ(c.expected.size(), list.size());
        size_t k = 0;
        for (const RayInterval& interval : list)
        {
            // Exact equality is right here, because merging picks one of the given end values and
            // computes no new ones.
            EXPECT_EQ(c.expected[k].first, interval.m_entry.m_t) << k;
            EXPECT_EQ(c.expected[k].second, interval.m_exit.m_t) << k;
            ++k;
        }
    }
    // Merge answers whether the interval grew. 2.5..3.5 lies inside 2..4 and changes nothing; 1..3
    // moves only the entry, so the entry takes over the newcomer's move parameter 0.7 while the
    // exit keeps 0.1. Each end must stay paired with the move position that produced it.
    RayInterval a = Interval(2, 4, 0.1);
    EXPECT_FALSE(a.Merge(Interval(2.5, 3.5, 0.7)));
    EXPECT_TRUE(a.Merge(Interval(1, 3, 0.7)));
    EXPECT_EQ(0.7, a.m_entry.m_moveParam);
    EXPECT_EQ(0.1, a.m_exit.m_moveParam);
}

// --- the tool ---------------------------------------------------------------------

// (z, r) of a flat end mill: radius 5, height 20.
const std::vector<V2> kCylinder = {V2(0, 0), V2(0, 5), V2(20, 5), V2(20, 0)};

// A ball-nosed cutter of radius 5 and height 20, polygonised.
std::vector<V2> BallNose()
{
    // The points climb in z from the tip on the axis: 1 tip, 16 arc points, then the top of the
    // shank and its axis point, 19 in all.
    std::vector<V2> points = {V2(0, 0)};
    for (int k = 1; k <= 16; ++k)
    {
        // The angle is measured at the ball centre (z = 5) from the tip. For k = 8 it is 45
        // degrees, giving z = 1.464 and r = 3.536; k = 16 ends at (5, 5), where the straight shank
        // starts.
        const double a = 3.14159265358979323846 / 2 * k / 16;
        points.emplace_back(5 - 5 * std::cos(a), 5 * std::sin(a));
    }
    points.emplace_back(20, 5);
    points.emplace_back(20, 0);
    return points;
}

// The profile radius at height z (profile ascending in z), -1 outside.
double RadiusAt(const std::vector<V2>& profile, double z)
{
    // Segments without height, such as the flat bottom of kCylinder, are skipped because the
    // interpolation would divide by zero. The end heights still count as inside: z = 0 is answered
    // by the side segment with radius 5.
    for (size_t k = 0; k + 1 < profile.size(); ++k)
    {
        const V2& a = profile[k];
        const V2& b = profile[k + 1];
        if (a[0] <= z && z <= b[0] && b[0] > a[0])
            return a[1] + (z - a[0]) / (b[0] - a[0]) * (b[1] - a[1]);
    }
    return -1.0;
}

// How deep the point lies inside the revolved profile (negative outside).
double Depth(const std::vector<V2>& profile, const V3& p)
{
    // The depth is measured radially only. Above or below the profile the answer is a plain -1
    // however far away the point is, so it tells inside from outside but is no true distance near
    // a flat end.
    const double r = RadiusAt(profile, p[2]);
    if (r < 0.0)
        return -1.0;
    return r - std::hypot(p[0], p[1]);
}

// The default frame stands for a tool at the origin with its axis along z, which lets the tests
// use tool coordinates and world coordinates interchangeably.
Frame<double> Still()
{
    return Frame<double>();
}

TEST(KitDiscrete, ConstructionNormalisesTheProfileAndSamplesTheMove)
{
    const FrameInterpolator<double> move(Frame<double>(V3(0, 0, 0), Quaternion<double>()),
                                         Frame<double>(V3(6, 8, 0), Quaternion<double>()),
                                         FrameInterpolator<double>::SPHERICAL);
    const DiscreteIntersections1 tool(move, kCylinder);
    // The profile is shifted by the middle of its z range and divided by half of that range. With
    // z from 0 to 20, centre and half are both 10, so z = 0 becomes -1 and radius 5 becomes 0.5.
    EXPECT_DOUBLE_EQ(10.0, tool.GetCenter());
    EXPECT_DOUBLE_EQ(10.0, tool.GetHalf());
    // Both axis points of the cylinder only close flat ends and are dropped, which leaves two of
    // the four points and one segment.
    ASSERT_EQ(2u, tool.GetProfile().size());
    EXPECT_EQ(V2(-1, 0.5), tool.GetProfile()[0]);
    EXPECT_EQ(V2(1, 0.5), tool.GetProfile()[1]);
    ASSERT_EQ(1u, tool.GetSegments().size());
    // The ratios are normalised z over normalised r at the segment's ends: -1 / 0.5 = -2 and 1 /
    // 0.5 = 2.
    EXPECT_DOUBLE_EQ(-2.0, tool.GetSegments()[0].m_lowRatio);
    EXPECT_DOUBLE_EQ(2.0, tool.GetSegments()[0].m_highRatio);
    EXPECT_DOUBLE_EQ(0.0, tool.GetSegments()[0].m_dr);
    EXPECT_DOUBLE_EQ(2.0, tool.GetSegments()[0].m_dz);

    // The move (6, 8, 0) has length 10. A step of 0.005 cuts it into 200 pieces and so needs 201
    // parameters, both ends included.
    EXPECT_DOUBLE_EQ(10.0, tool.GetLength());
    EXPECT_DOUBLE_EQ(0.005, tool.GetStep());
    const std::vector<double>& params = tool.GetParams();
    ASSERT_EQ(201u, params.size());
    EXPECT_EQ(0.0, params.front());
    EXPECT_EQ(1.0, params.back());
    // The last parameter but one has to stay below 1, otherwise accumulated rounding could give
    // the end of the move twice.
    EXPECT_LT(params[199], 1.0);
    // 10 halved 17 times is below 1e-4.
    EXPECT_EQ(17, tool.GetLevels());

    // A standing tool: only the two ends are sampled, with the least levels.
    const FrameInterpolator<double> still(Still(), Still(), FrameInterpolator<double>::SPHERICAL);
    // The ball nose has 19 points and loses only the one that closes its flat top, hence the 18
    // expected below.
    const DiscreteIntersections1 standing(still, BallNose());
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), standing.GetParams());
    EXPECT_EQ(5, standing.GetLevels());
    EXPECT_EQ(1.0, standing.GetStep());
    // The point of a pointed tool stays (a flat bottom's axis point goes),
    // the last point stays unless it closes a flat top.
    ASSERT_EQ(18u, standing.GetProfile().size());
    EXPECT_EQ(V2(-1, 0), standing.GetProfile()[0]);
    // The top slopes from (20, 5) to (25, 0), so its last point carries shape and must stay; only
    // the flat bottom's axis point goes, leaving 3.
    const std::vector<V2> open = {V2(0, 0), V2(0, 5), V2(20, 5), V2(25, 0)};
    EXPECT_EQ(3u, DiscreteIntersections1(still, open).GetProfile().size());
}

// The distance is negative exactly when the line meets the tool; the hits
// bound the part of the line inside it. Oracle: dense sampling of the line.
TEST(KitDiscrete, DistanceAndHitsOfLinesAgainstSampling)
{
    // Start and end are the same frame, so the tool stands still and the static line functions are
    // tested without any influence of a sweep.
    const FrameInterpolator<double> still(Still(), Still(), FrameInterpolator<double>::SPHERICAL);
    struct Tool
    {
        const char* name;
        std::vector<V2> profile;
    };
    // The drill's point is 3 high: dropping it would flatten the tip.
    const Tool tools[] = {{"cylinder", kCylinder},
                          {"ball nose", BallNose()},
                          {"drill", {V2(0, 0), V2(3, 5), V2(20, 5), V2(20, 0)}}};
    struct Line
    {
        V3 point;
        V3 direction;
    };
    // Hand-picked lines cover the axis direction, lines parallel to it inside and outside the
    // radius, a line above the tool, and slanted ones that enter through one kind of face and
    // leave through another.
    std::vector<Line> lines = {
        {V3(0, 0, -5), V3(0, 0, 1)},        {V3(3, 1, -5), V3(0, 0, 1)},
        {V3(6, 0, -5), V3(0, 0, 1)},        {V3(-30, 2, 10), V3(1, 0, 0)},
        {V3(-30, 4.9, 0.5), V3(1, 0, 0)},   {V3(-30, 6, 10), V3(1, 0, 0)},
        {V3(-30, 0, 21), V3(1, 0, 0)},      {V3(-30, 1, 2), V3(0.6, 0.8, 0)},
        {V3(-10, 0, -10), V3(1, 0, 1)},     {V3(-10, 3, 25), V3(1, 0, -1)},
        {V3(10, 10, -3), V3(-1, -1, 0.5)},  {V3(-8, 0, -1), V3(1, 0.05, 0.1)},
        {V3(-20, 0, 4.8), V3(1, 0, 0.001)}, {V3(-4, -4, -4), V3(1, 1, 1)},
    };
    // And a fan of tilted lines through the tool.
    for (int k = 0; k < 40; ++k)
    {
        // The start points run round a circle of radius 12 while climbing from z = -4 to 15.5. The
        // heading turns away from the axis by a further 0.3 radians each time, so the fan contains
        // both hits and misses.
        const double a = 0.37 * k;
        lines.push_back({V3(12 * std::cos(a), 12 * std::sin(a), 0.5 * k - 4),
                         V3(-std::cos(a + 0.3 * k), -std::sin(a + 0.3 * k), 0.1 * (k % 7) - 0.3)});
    }
    for (const Tool& t : tools)
    {
        SCOPED_TRACE(t.name);
        const DiscreteIntersections1 tool(still, t.profile);
        int meeting = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            SCOPED_TRACE(i);
            V3 d = lines[i].direction;
            // With a unit direction the sample position s is a length and can be compared directly
            // with m_t of the hits.
            d.Normalize();
            const V3& p = lines[i].point;
            // The starting values are reversed so that the first sample inside the tool sets both
            // ends.
            double first = 1e300;
            double last = -1e300;
            double deepest = -1e300;
            // The three profiles are convex solids, so a line is inside for one unbroken stretch,
            // and its first and last inside samples describe it completely. The spacing of 0.001
            // is a tenth of the tolerance used for the hits.
            for (double s = -80; s <= 80; s += 0.001)
            {
                const double depth = Depth(t.profile, p + s * d);
                deepest = std::max(deepest, depth);
                if (depth >= 0.0)
                {
                    first = std::min(first, s);
                    last = std::max(last, s);
                }
            }
            // Grazing lines are left out.
            if (std::fabs(deepest) < 0.02)
                continue;
            const bool meets = deepest > 0.0;
            const double distance = tool.Distance(p, d);
            EXPECT_EQ(meets, distance < 0.0) << "distance " << distance;
            RayHit a;
            RayHit b;
            // Intersect works on the standing tool and reports either no hit or an entry and an
            // exit, in that order along the line.
            const int hits = tool.Intersect(p, d, a, b);
            if (!meets)
            {
                EXPECT_EQ(0, hits);
                continue;
            }
            ++meeting;
            ASSERT_EQ(2, hits);
            // A single tool position has no place in a move, so the parameter keeps its unset
            // value.
            EXPECT_EQ(-1.0, a.m_moveParam);
            EXPECT_NEAR(first, a.m_t, 0.01);
            EXPECT_NEAR(last, b.m_t, 0.01);
            // Unit normals pointing out of the tool.
            for (const RayHit* h : {&a, &b})
            {
                EXPECT_NEAR(1.0, h->m_normal.Length(), 1e-9);
                const V3 x = p + h->m_t * d;
                // A small step along the normal from the hit must not lead into the solid; a
                // normal with the wrong sign would give a positive depth.
                EXPECT_LT(Depth(t.profile, x + 0.05 * h->m_normal), 1e-9);
            }
        }
        // Guards against the test passing emptily because nearly all lines missed the tool or were
        // skipped as grazing.
        EXPECT_GE(meeting, 12);
    }
}

// --- swept tool against a sampling oracle -------------------------------------------

// Ray [from, to] inside a cylinder of radius R over z in [0, h], in long double.
bool CylinderSpan(const V3& p, const V3& d, LD radius, LD height, LD& from, LD& to)
{
    // The span starts unbounded and is narrowed first by the round side, then by the two end
    // planes. Example: point (-10, 0, 5), direction x, radius 2 gives a = 1, b = -20, c = 96 and a
    // discriminant of 16, hence from 8 to 12.
    from = -1e30L;
    to = 1e30L;
    const LD a = LD(d[0]) * d[0] + LD(d[1]) * d[1];
    const LD b = 2 * (LD(p[0]) * d[0] + LD(p[1]) * d[1]);
    const LD c = LD(p[0]) * p[0] + LD(p[1]) * p[1] - radius * radius;
    // A ray parallel to the axis has no quadratic to solve. It is either outside the radius for
    // good or bounded by the end planes alone, so from and to keep their huge values.
    if (a < 1e-20L)
    {
        if (c > 0)
            return false;
    }
    else
    {
        const LD disc = b * b - 4 * a * c;
        // A ray that merely touches the side counts as a miss, since its span would have no
        // length.
        if (disc <= 0)
            return false;
        from = (-b - std::sqrt(disc)) / (2 * a);
        to = (-b + std::sqrt(disc)) / (2 * a);
    }
    // A ray at right angles to the axis never crosses the end planes, and dividing by its z
    // component would fail; its height alone decides.
    if (std::fabs(LD(d[2])) < 1e-20L)
        return 0 <= p[2] && p[2] <= height && from < to;
    LD z0 = (0 - LD(p[2])) / d[2];
    LD z1 = (height - LD(p[2])) / d[2];
    // For a ray going down the top plane comes first, so the two are put in order before the spans
    // are intersected.
    if (z0 > z1)
        std::swap(z0, z1);
    from = std::max(from, z0);
    to = std::min(to, z1);
    return from < to;
}

// The union over densely sampled move parameters of the ray's spans.
std::vector<std::pair<double, double>> SweptSpans(const FrameInterpolator<double>& move,
                                                  const V3& point, const V3& direction, LD radius,
                                                  LD height)
{
    std::vector<std::pair<double, double>> spans;
    const int samples = 6000;
    for (int k = 0; k <= samples; ++k)
    {
        // The ray is carried into the tool's frame instead of moving the tool. The transform is
        // rigid, so parameters along the ray mean the same in both frames; the point takes the
        // whole transform, the direction only the rotation.
        const Frame<double> inverse = move.GetFrame(double(k) / samples).Inverse();
        LD from;
        LD to;
        if (!CylinderSpan(inverse.Apply(point), inverse.m_orientation.Rotate(direction), radius,
                          height, from, to))
            continue;
        spans.emplace_back(double(from), double(to));
    }
    // Once sorted by start, a span can only overlap the most recently merged one, so a single pass
    // is enough. Neighbouring samples of a continuous sweep overlap: a move of 40 advances by less
    // than 0.007 per sample.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& s : spans)
    {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// The direction has to be of unit length, because expected values and tolerances are read as
// distances along the ray.
struct SweptCase
{
    const char* name;
    Frame<double> start;
    Frame<double> end;
    V3 point;
    V3 direction;
};

// A flat end mill of radius r over z in [0, h], as profile and as oracle.
struct FlatTool
{
    std::vector<V2> profile;
    // Radius and height repeat what the profile says, for the oracle's benefit; if they disagree
    // with it, the comparison is meaningless.
    LD radius;
    LD height;
};

// This copies kCylinder during start-up and relies on kCylinder being defined earlier in the same
// source file, since that fixes the order of initialisation.
const FlatTool kFlatR5 = {kCylinder, 5, 20};

// A failed ASSERT leaves only this helper, so the calling loop still goes on to its remaining
// cases.
void ExpectIntervalsMatchOracle(const SweptCase& c, const FlatTool& flat = kFlatR5)
{
    SCOPED_TRACE(c.name);
    const FrameInterpolator<double> move(c.start, c.end, FrameInterpolator<double>::SPHERICAL);
    DiscreteIntersections1 tool(move, flat.profile);
    tool.SetRay(c.point, c.direction);
    RayIntervalList list;
    const int count = tool.ComputeIntervals(list);
    const std::vector<std::pair<double, double>> expected =
        SweptSpans(move, c.point, c.direction, flat.radius, flat.height);
    // An empty oracle is a valid expectation too: the ray must then yield no interval, as for the
    // ray 5.5 beside a path of radius 5. The returned count and the list size have to agree.
    ASSERT_EQ(expected.size(), static_cast<size_t>(count));
    ASSERT_EQ(expected.size(), list.size());
    size_t k = 0;
    for (const RayInterval& interval : list)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(expected[k].first, interval.m_entry.m_t, 0.02);
        EXPECT_NEAR(expected[k].second, interval.m_exit.m_t, 0.02);
        for (const RayHit* h : {&interval.m_entry, &interval.m_exit})
        {
            // Hits from a sweep carry the move position at which the tool reached them, so unlike
            // the static hits they may not keep the unset -1.
            EXPECT_GE(h->m_moveParam, 0.0);
            EXPECT_LE(h->m_moveParam, 1.0);
            EXPECT_NEAR(1.0, h->m_normal.Length(), 1e-9);
        }
        // Normals of the material left behind: against the ray at its exit
        // from the material (the entry into the tool), along it after.
        EXPECT_GT(interval.m_entry.m_normal.Dot(c.direction), -1e-9);
        EXPECT_LT(interval.m_exit.m_normal.Dot(c.direction), 1e-9);
        ++k;
    }
    EXPECT_EQ(0, tool.GetOddCrossingCount());
}

Quaternion<double> TurnY(double degrees)
{
    return Quaternion<double>::FromAxisAngle(degrees, V3(0, 1, 0));
}

TEST(KitDiscrete, SweptIntervalsMatchTheSamplingOracle)
{
    const Quaternion<double> up;
    // For the ray along the move the numbers are easy to follow: it starts at x = -20, meets the
    // side at x = -5 after 15 and leaves it at x = 45 after 65. The tilting cases turn the tool
    // while it travels, so their bounds come from the oracle alone.
    const SweptCase cases[] = {
        {"vertical ray on the axis of a short move", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(2, 0, 0), up), V3(1, 0.5, -10), V3(0, 0, 1)},
        {"vertical ray crossed by a long move", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(40, 0, 0), up), V3(20, 3, -10), V3(0, 0, 1)},
        {"vertical ray beside the move", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(40, 0, 0), up), V3(20, 5.5, -10), V3(0, 0, 1)},
        {"ray along the move", Frame<double>(V3(0, 0, 0), up), Frame<double>(V3(40, 0, 0), up),
         V3(-20, 1, 7), V3(1, 0, 0)},
        {"horizontal ray across a climbing move", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(0, 30, 10), up), V3(-20, 15, 18), V3(1, 0, 0)},
        {"vertical ray, tilting tool", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(30, 0, 0), TurnY(30)), V3(15, 1, -10), V3(0, 0, 1)},
        {"vertical ray, tilting tool, top", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(30, 0, 0), TurnY(30)), V3(33, -2, -10), V3(0, 0, 1)},
        {"horizontal ray, tilting tool", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(30, 0, 0), TurnY(30)), V3(-20, 2, 12), V3(1, 0, 0)},
        {"ray along y, tilting tool", Frame<double>(V3(0, 0, 0), up),
         Frame<double>(V3(30, 0, 0), TurnY(40)), V3(14, -20, 6), V3(0, 1, 0)},
    };
    for (const SweptCase& c : cases)
        ExpectIntervalsMatchOracle(c);
}

// A line through the axis at mid-height touches the tool at scale 0: it is
// inside (-1), and the nail along it is cut. Tool: r 2 over z in [0, 10].
TEST(KitDiscrete, ARayThroughTheAxisAtMidHeightIsCut)
{
    const FlatTool flat = {{V2(0, 0), V2(0, 2), V2(10, 2), V2(10, 0)}, 2, 10};
    const FrameInterpolator<double> still(Still(), Still(), FrameInterpolator<double>::SPHERICAL);
    const DiscreteIntersections1 standing(still, flat.profile);
    const V3 lines[] = {V3(1, 0, 0), V3(0, 1, 0), V3(0.6, -0.8, 0), V3(0, 0, 1), V3(0.6, 0, 0.8)};
    for (const V3& d : lines)
    {
        SCOPED_TRACE(std::to_string(d[0]) + " " + std::to_string(d[1]) + " " +
                     std::to_string(d[2]));
        EXPECT_NEAR(-1.0, standing.Distance(V3(0, 0, 5), d), 1e-12);
        // The result belongs to the line, not to the point that names it, so sliding the point by
        // 7 along the direction must not change it.
        EXPECT_NEAR(-1.0, standing.Distance(V3(0, 0, 5) - 7.0 * d, d), 1e-12);
    }
    // Beside the centre the flat branch still measures: the scale that
    // reaches a line 1 off the axis is 1/2.
    EXPECT_NEAR(-0.5, standing.Distance(V3(-10, 1, 5), V3(1, 0, 0)), 1e-12);

    const Quaternion<double> up;
    const Frame<double> origin(V3(0, 0, 0), up);
    // Half the chord at 0.5 beside the axis of a circle of radius 2, about 1.936. The ray starting
    // at x = -10 thus enters at 8.064 and, after the move of 1, leaves at 12.936.
    const double beside = std::sqrt(4.0 - 0.25);
    struct Case
    {
        SweptCase swept;
        // Closed form of the one interval.
        double entry;
        double exit;
    };
    // The ends follow from start distance, radius and move length. On the slanted move the ray
    // starts 10 before the axis and the tool travels 5, giving 10 - 2 = 8 and 10 + 5 + 2 = 17.
    const Case cases[] = {
        {{"along the move, through the axis", origin, Frame<double>(V3(1, 0, 0), up), V3(-10, 0, 5),
          V3(1, 0, 0)},
         8.0,
         13.0},
        {{"along the move, 0.5 beside the axis", origin, Frame<double>(V3(1, 0, 0), up),
          V3(-10, 0.5, 5), V3(1, 0, 0)},
         10.0 - beside,
         11.0 + beside},
        {{"along a slanted move, through the axis", origin, Frame<double>(V3(3, 4, 0), up),
          V3(-6, -8, 5), V3(0.6, 0.8, 0)},
         8.0,
         17.0},
        {{"standing tool, through the axis", origin, origin, V3(-10, 0, 5), V3(1, 0, 0)},
         8.0,
         12.0},
        {{"across the move, through the axis once", origin, Frame<double>(V3(1, 0, 0), up),
          V3(0.5, -10, 5), V3(0, 1, 0)},
         8.0,
         12.0},
    };
    for (const Case& c : cases)
    {
        // Each case is checked twice: against the sampled oracle within 0.02, then against the
        // closed form within 1e-3, which would also show an error shared with the sampling.
        ExpectIntervalsMatchOracle(c.swept, flat);
        SCOPED_TRACE(c.swept.name);
        const FrameInterpolator<double> move(c.swept.start, c.swept.end,
                                             FrameInterpolator<double>::SPHERICAL);
        DiscreteIntersections1 tool(move, flat.profile);
        tool.SetRay(c.swept.point, c.swept.direction);
        RayIntervalList list;
        ASSERT_EQ(1, tool.ComputeIntervals(list));
        EXPECT_NEAR(c.entry, list.front().m_entry.m_t, 1e-3);
        EXPECT_NEAR(c.exit, list.front().m_exit.m_t, 1e-3);
    }
}

TEST(KitDiscrete, RayInsideAtBothEndsCrossesAtZeroAndOne)
{
    const Quaternion<double> up;
    const FrameInterpolator<double> move(Frame<double>(V3(0, 0, 0), up),
                                         Frame<double>(V3(2, 0, 0), up),
                                         FrameInterpolator<double>::SPHERICAL);
    DiscreteIntersections1 tool(move, kCylinder);
    tool.SetRay(V3(1, 0.5, -10), V3(0, 0, 1));
    // The ray stays about 1.12 from the tool axis at both ends, well inside radius 5, so it never
    // crosses the side. The ends of the move then bound the covered stretch.
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), tool.FindCrossings());
    RayIntervalList list;
    ASSERT_EQ(1, tool.ComputeIntervals(list));
    // The flat bottom and top of the tool, widened at the start of the move.
    EXPECT_NEAR(10.0, list.front().m_entry.m_t, 2e-5);
    EXPECT_NEAR(30.0, list.front().m_exit.m_t, 2e-5);
    // The material that remains lies below the entry and above the exit, so the normals point up
    // and then down, into the space the tool cleared.
    EXPECT_NEAR(1.0, list.front().m_entry.m_normal[2], 1e-12);
    EXPECT_NEAR(-1.0, list.front().m_exit.m_normal[2], 1e-12);
}

TEST(KitDiscrete, PassingToolTouchesInsideTheMove)
{
    const Quaternion<double> up;
    const FrameInterpolator<double> move(Frame<double>(V3(0, 0, 0), up),
                                         Frame<double>(V3(40, 0, 0), up),
                                         FrameInterpolator<double>::SPHERICAL);
    DiscreteIntersections1 tool(move, kCylinder);
    // Horizontal ray across the path: the flat branches of the tool.
    tool.SetRay(V3(20, -20, 10), V3(0, 1, 0));
    // At parameter u the tool axis is at x = 40u, and the ray at x = 20 is covered while |40u -
    // 20| < 5, that is from u = 0.375 to 0.625.
    const std::vector<double> crossings = tool.FindCrossings();
    ASSERT_EQ(2u, crossings.size());
    EXPECT_NEAR(15.0 / 40.0, crossings[0], 1e-6);
    EXPECT_NEAR(25.0 / 40.0, crossings[1], 1e-6);
    RayIntervalList list;
    ASSERT_EQ(1, tool.ComputeIntervals(list));
    const RayInterval& interval = list.front();
    // The interval is widest when the axis passes the ray at u = 0.5: the side then reaches y = -5
    // and y = 5, which are 15 and 25 along the ray. The extreme lies inside the move, so looking
    // at the crossings alone would miss it.
    EXPECT_NEAR(15.0, interval.m_entry.m_t, 1e-3);
    EXPECT_NEAR(25.0, interval.m_exit.m_t, 1e-3);
    EXPECT_GT(interval.m_entry.m_moveParam, 0.0);
    EXPECT_LT(interval.m_entry.m_moveParam, 1.0);
    EXPECT_NEAR(0.5, interval.m_entry.m_moveParam, 1e-3);
    // The side of the tool, seen from the material: along the ray, then against it.
    EXPECT_NEAR(1.0, interval.m_entry.m_normal[1], 1e-3);
    EXPECT_NEAR(-1.0, interval.m_exit.m_normal[1], 1e-3);
    // Changing only the point keeps the cached directions.
    tool.SetRay(V3(20, -20, 30), V3(0, 1, 0));
    // At z = 30 the ray runs above the tool, whose top is at 20. The interval left in the list by
    // the previous call must be gone as well.
    EXPECT_EQ(0, tool.ComputeIntervals(list));
    EXPECT_TRUE(list.empty());
}

// --- the driver -----------------------------------------------------------------------

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// End mill of diameter 4: flutes 0..8.
misc::qvAutoPointer<cadcam::qvTool> SmallEndMill()
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(4, cadcam::qvHolderDefinition<double>(12, 4, kMetric), 10, 8,
                              cadcam::qvArborDefinition<double>(6, 2, kMetric), kMetric));
}

MATH::Frame<float> Upright(float x, float y, float z)
{
    return MATH::Frame<float>(cadcam::qvTPoint3d<float>(x, y, z), MATH::Quaternion<float>());
}

// A 10 x 10 field of nails along z, material from 0 to 10.
class KitSweptProfile : public ::testing::Test
{
protected:
    // A new fixture is built for each test, so cuts made in one test never reach the next. Extent
    // 10 at spacing 1 gives 11 nails per side, indices 0 to 10 included.
    KitSweptProfile() : m_surface(2)
    {
        const float extent[3] = {10, 10, 10};
        const float origin[3] = {0, 0, 0};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
        m_surface.FillWithDefaultNail(0.0f, 10.0f);
    }

    // The material intervals of cell (i, j).
    std::vector<std::pair<float, float>> Segments(int i, int j) const
    {
        std::vector<std::pair<float, float>> segments;
        const Verifier::qvvSurfaceElementList* nail = m_surface.GetNail(i, j);
        // A nail stores its material as alternating lower and upper heights, so elements are read
        // in pairs; a missing nail yields no intervals.
        for (size_t k = 0; nail != nullptr && k + 1 < nail->size(); k += 2)
            segments.emplace_back((*nail)[k].m_height, (*nail)[k + 1].m_height);
        return segments;
    }

    Verifier::qvvListSurface m_surface;
};

TEST_F(KitSweptProfile, CutsTheNailsTheToolPassesAgainstTheRayOracle)
{
    ASSERT_EQ(11, m_surface.GetXScaling().m_count);
    ASSERT_EQ(1u, Segments(3, 3).size());
    Verifier::qvvTool tool(SmallEndMill());
    const Verifier::qvvToolElement& element = *tool.GetElement(Verifier::CuttingEdge);
    // Only the field along z is supplied; the other two directions are left null.
    Verifier::qvvListSurface* fields[3] = {&m_surface, nullptr, nullptr};
    // The tool bottom at z = 7 moves from (2, 5.5) to (8, 5.5).
    const cadcam::qv3dBoundingBox<float> box(cadcam::qvTPoint3d<float>(0, 3.5f, 7),
                                             cadcam::qvTPoint3d<float>(10, 7.5f, 15));
    std::vector<Verifier::qvvCuttingResultRecord> records;
    Korbel::SweptProfileCut cut;
    cut.m_marker.m_value = 42.0f;
    cut.m_results[0].m_results = &records;
    ASSERT_TRUE(Korbel::SubtractSweptProfile(fields, Upright(2, 5.5f, 7), Upright(8, 5.5f, 7),
                                             element, box, cut));
    int cutCells = 0;
    for (int j = 0; j <= 10; ++j)
    {
        for (int i = 0; i <= 10; ++i)
        {
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            // Distance of the nail from the path of the tool axis.
            const double px = std::min(8.0, std::max(2.0, double(i)));
            const double distance = std::hypot(i - px, j - 5.5);
            const std::vector<std::pair<float, float>> segments = Segments(i, j);
            ASSERT_EQ(1u, segments.size());
            EXPECT_FLOAT_EQ(0.0f, segments[0].first);
            if (distance < 2.0)
            {
                ++cutCells;
                // The flutes reach from 7 to 15, past the top of the material at 10, so everything
                // above 7 goes and one interval remains. Its upper end, element 1, carries the new
                // normal and the marker value.
                EXPECT_NEAR(7.0, segments[0].second, 1e-4);
                const Verifier::qvvSurfaceElement& top = (*m_surface.GetNail(i, j))[1];
                EXPECT_NEAR(1.0f, top.m_data.m_normalZ, 1e-4f);
                EXPECT_EQ(42.0f, top.m_data.m_value);
            }
            else
            {
                EXPECT_FLOAT_EQ(10.0f, segments[0].second);
            }
        }
    }
    // Rows j = 4 to 7 lie 0.5 or 1.5 from the path, and in each of them nails 1 to 9 are closer
    // than 2: 4 x 9 = 36. No nail sits exactly at distance 2, so rounding cannot change the count.
    EXPECT_EQ(36, cutCells);
    EXPECT_EQ(static_cast<size_t>(cutCells), records.size());
    // The same move again finds nothing left to take.
    EXPECT_FALSE(Korbel::SubtractSweptProfile(fields, Upright(2, 5.5f, 7), Upright(8, 5.5f, 7),
                                              element, box, cut));
}

TEST_F(KitSweptProfile, ATiltedToolCutsTheNailsItsSolidCovers)
{
    Verifier::qvvTool tool(SmallEndMill());
    const Verifier::qvvToolElement& element = *tool.GetElement(Verifier::CuttingEdge);
    Verifier::qvvListSurface* fields[3] = {&m_surface, nullptr, nullptr};
    // Standing still, tilted 30 degrees about x with its tip at (5, 5, 6).
    const float h = static_cast<float>(std::sin(3.14159265358979323846 / 12));
    const float w = static_cast<float>(std::cos(3.14159265358979323846 / 12));
    const MATH::Frame<float> pose(cadcam::qvTPoint3d<float>(5, 5, 6),
                                  MATH::Quaternion<float>(w, h, 0, 0));
    // The tilted cylinder spans z from about 5 to 13.9, so the box encloses it in height and
    // covers the whole field sideways.
    const cadcam::qv3dBoundingBox<float> box(cadcam::qvTPoint3d<float>(0, 0, 4),
                                             cadcam::qvTPoint3d<float>(10, 10, 16));
    Korbel::SweptProfileCut cut;
    EXPECT_TRUE(Korbel::SubtractSweptProfile(fields, pose, pose, element, box, cut));
    // Oracle: the solid cylinder r 2 over the local z in [0, 8], sampled
    // along each nail.
    const Frame<double> frame(V3(5, 5, 6), Quaternion<double>(w, h, 0, 0));
    const Frame<double> inverse = frame.Inverse();
    int cutCells = 0;
    for (int j = 0; j <= 10; ++j)
    {
        for (int i = 0; i <= 10; ++i)
        {
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            double low = 1e9;
            double high = -1e9;
            double deepest = -1e9;
            for (double z = 0; z <= 10; z += 0.001)
            {
                const V3 local = inverse.Apply(V3(i, j, z));
                // The smallest distance to the side and the two end faces, positive only inside
                // the solid; unlike Depth above it also shrinks towards the flat ends.
                const double depth = std::min(2.0 - std::hypot(local[0], local[1]),
                                              std::min(local[2], 8.0 - local[2]));
                deepest = std::max(deepest, depth);
                if (depth >= 0)
                {
                    low = std::min(low, z);
                    high = std::max(high, z);
                }
            }
            // Near misses are skipped because sampling cannot settle them. The samples stop at 10,
            // so nails that the solid cuts open at their top also have high close to 10 and are
            // passed over here.
            if (std::fabs(deepest) < 0.02 || (deepest > 0 && std::fabs(high - 10) < 0.02))
                continue;
            const std::vector<std::pair<float, float>> segments = Segments(i, j);
            if (!(deepest > 0))
            {
                ASSERT_EQ(1u, segments.size());
                EXPECT_FLOAT_EQ(10.0f, segments[0].second);
                continue;
            }
            ++cutCells;
            // A cut that ends inside the nail leaves a piece below it and another above it:
            // material up to low, then again from high.
            ASSERT_EQ(high < 10 ? 2u : 1u, segments.size());
            EXPECT_NEAR(low, segments[0].second, 0.01);
            if (high < 10)
            {
                EXPECT_NEAR(high, segments[1].first, 0.01);
            }
        }
    }
    EXPECT_GE(cutCells, 4);
}

TEST_F(KitSweptProfile, AnElementWithoutAToolThrows)
{
    // This element is created on its own and belongs to no qvvTool, so the cut cannot obtain what
    // it needs from the tool.
    Verifier::qvvToolElement orphan(Verifier::CuttingEdge);
    Verifier::qvvListSurface* fields[3] = {&m_surface, nullptr, nullptr};
    const cadcam::qv3dBoundingBox<float> box(cadcam::qvTPoint3d<float>(0, 0, 0),
                                             cadcam::qvTPoint3d<float>(10, 10, 10));
    try
    {
        Korbel::SubtractSweptProfile(fields, Upright(5, 5, 5), Upright(6, 5, 5), orphan, box,
                                     Korbel::SweptProfileCut());
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below is not entered by it.
        FAIL() << "no exception";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", std::string(error.GetErrorMessage()));
    }
    // The nail in the middle of the intended cut must still be in one piece after the exception.
    EXPECT_EQ(1u, Segments(5, 5).size());
}

} // namespace

} // namespace test_kit_discrete
