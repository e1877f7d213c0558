/*
 * Checks the solid intersectors, which cut a field of nails with a tool swept along moves, against
 * geometric oracles computed separately. A tool is described twice: as a 2D contour that
 * CreateSweepers turns into the intersector's chain of sweepers, and as convex shapes or a radius
 * profile from which the expected heights are solved. Cutting tests create the field first, give
 * the intersector its sweepers, run the moves, and read the nails after a flush, a marker change
 * or the intersector's destruction has written what was buffered. Where nail and oracle disagree,
 * the helpers written here first ask whether the nail stands at the footprint's rim, where a tiny
 * shift changes the answer.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSISweepersFactory.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"
#include "verifier/intersection/qvvToolPartContourToSISweepers.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSweptElementOracles.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_si_intersectors
{

using namespace Verifier;
using qvvtest::V3;
// Tool traces take single precision points, while the oracles calculate in V3; ToV3 is the bridge
// between the two.
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qv2dContour<double> Contour;

namespace
{

// ---- tool contours (x = radius, y = height above the tip) ----

typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

// The contour receives the element through an owning pointer. Callers append from the tip upwards,
// each element starting where the one before it ended, so the order of the calls is the order of
// the chain.
void AddLine(Contour& c, double x0, double y0, double x1, double y1)
{
    c.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dLine<double>(
        cadcam::qv2dPoint<double>(x0, y0), cadcam::qv2dPoint<double>(x1, y1))));
}

// Angles are in degrees. Start 270 with sweep 90 about (0, R) runs from the tip (0, 0) up to the
// equator (R, R); a negative sweep runs the other way round.
void AddArc(Contour& c, double cx, double cy, double r, double start, double sweep)
{
    c.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dArc<double>(
        PointPtr(new cadcam::qv2dPoint<double>(cx, cy)), r, start, sweep)));
}

// Bottom line, then side; the top face has no line of its own. FlatMill(1, 3) goes (0, 0), (1, 0),
// (1, 3).
Contour FlatMill(double R, double L)
{
    Contour c;
    AddLine(c, 0, 0, R, 0);
    AddLine(c, R, 0, R, L);
    return c;
}

// L is counted from the tip and not from the equator, so it must exceed R: BallMill(1, 3) has a
// shank of length 2 that starts at height 1.
Contour BallMill(double R, double L)
{
    Contour c;
    AddArc(c, 0, R, R, 270, 90);
    AddLine(c, R, R, R, L);
    return c;
}

// The arc's centre (R - corner, corner) makes it leave the bottom line at height 0 and reach the
// shank at x = R without a kink. For R = 1.5 and corner 0.5 the centre is (1, 0.5) and the shank
// starts at height 0.5.
Contour BullMill(double R, double corner, double L)
{
    Contour c;
    AddLine(c, 0, 0, R - corner, 0);
    AddArc(c, R - corner, corner, corner, 270, 90);
    AddLine(c, R, corner, R, L);
    return c;
}

// The taper widens from tipR at the tip to R at taperHeight, and L again counts from the tip:
// TaperMill(0.5, 1.5, 2, 4) is a cone of height 2 under a cylinder of height 2.
Contour TaperMill(double tipR, double R, double taperHeight, double L)
{
    Contour c;
    AddLine(c, 0, 0, tipR, 0);
    AddLine(c, tipR, 0, R, taperHeight);
    AddLine(c, R, taperHeight, R, L);
    return c;
}

// A ball head on a thin neck: the arc runs from the tip up past the equator
// to the neck.
const double kNeck = 0.3;
// A ball centred at height R has radius kNeck at two heights; the plus sign picks the one above
// the equator. For R = 1 it is 1 + sqrt(0.91), about 1.954. R must not be smaller than kNeck.
double NeckHeight(double R)
{
    return R + std::sqrt(R * R - kNeck * kNeck);
}
Contour Lollipop(double R, double L)
{
    Contour c;
    // The angle above the equator at which the ball has narrowed to kNeck. For R = 1, acos(0.3) is
    // about 72.5 degrees, so the arc sweeps 162.5 degrees from the tip and ends where the neck
    // line begins.
    const double neckAngle = std::acos(kNeck / R) * 180.0 / M_PI;
    AddArc(c, 0, R, R, 270, 90 + neckAngle);
    AddLine(c, kNeck, NeckHeight(R), kNeck, L);
    return c;
}

// A spline element of a contour, from (1, 3) to (0.5, 4).
class TestSpline : public cadcam::qv2dSpline<double>
{
public:
    // This is the end point of FlatMill(1, 3), so a spline appended to that contour leaves it
    // connected and the element's type is what gets refused.
    PointPtr GetStartPoint() const override
    {
        return PointPtr(new cadcam::qv2dPoint<double>(1, 3));
    }
    PointPtr GetEndPoint() const override
    {
        return PointPtr(new cadcam::qv2dPoint<double>(0.5, 4));
    }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 1.2; }
};

// ---- the oracle's tool: convex elements at their offsets along the axis ----

struct OracleElement
{
    qvvtest::ElementShape shape;
    // Distance from the tool tip to the element's own origin, measured along the axis. The oracles
    // place the element at tip + offset * axis, so a leaning tool carries its shank sideways too.
    double offset;
};
typedef std::vector<OracleElement> OracleTool;

// A frustum with the same radius at both ends stands in for the cylinder.
OracleTool FlatShape(double R, double L)
{
    return {{qvvtest::FrustumShape(R, R, L), 0.0}};
}
// The cylinder starts at the ball's centre height R and is L - R long, the same split as in
// BallMill. It overlaps the upper half of the ball, which does no harm because the oracles combine
// elements by their lowest or highest point.
OracleTool BallShape(double R, double L)
{
    return {{qvvtest::BallShape(R, R, false), 0.0}, {qvvtest::FrustumShape(R, R, L - R), R}};
}
// Both frustums have radius R where they meet at taperHeight. The arguments are those of
// TaperMill, so one set of numbers describes contour and oracle alike.
OracleTool TaperShape(double tipR, double R, double taperHeight, double L)
{
    return {{qvvtest::FrustumShape(tipR, R, taperHeight), 0.0},
            {qvvtest::FrustumShape(R, R, L - taperHeight), taperHeight}};
}

// Widens the already rounded floats, so the oracle works from the very coordinates that the
// intersector was given.
V3 ToV3(const P3& p)
{
    return V3{p.x, p.y, p.z};
}

// Normalises in double and rounds once at the end. The vector must not be zero, since its length
// is the divisor.
P3 UnitP(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return P3(float(x / l), float(y / l), float(z / l));
}

// The axis at t along a turn from a0 to a1 by the shorter way (as the
// stamps turn it).
V3 TurnedAxis(V3 a0, V3 a1, double t)
{
    // Rounding can carry the dot product of two unit vectors slightly past 1, where acos would
    // answer NaN.
    const double c = std::max(-1.0, std::min(1.0, Dot(a0, a1)));
    const double angle = std::acos(c);
    if (angle < 1e-9)
        return a0;
    // The part of a1 perpendicular to a0, made unit, spans the plane of the turn together with a0.
    // The sum below therefore keeps length 1 and turns evenly with t. Opposite axes must not be
    // passed: they leave no such part and so no plane.
    const V3 w = qvvtest::Unit(a1 - c * a0);
    return std::cos(t * angle) * a0 + std::sin(t * angle) * w;
}

// One move of the tool tip with its axes at both ends.
struct Move
{
    // Tip and unit axis at the start, then at the end. Equal axes describe a fixed-axis move; in a
    // chain p1 and a1 are repeated as the next move's p0 and a0.
    P3 p0, a0, p1, a1;
};

// Lowest point of the tool over (x, y) along the moves; a fixed axis is
// solved per element, a turning one sampled densely in t.
bool LowestOfTool(const OracleTool& tool, const std::vector<Move>& moves, double x, double y,
                  double& z)
{
    bool any = false;
    // A value far above any real height serves as "no hit", so the minimum needs no special first
    // case. Callers may test for it with z < 1e299.
    z = 1e300;
    for (const Move& m : moves)
    {
        const V3 p0 = ToV3(m.p0), p1 = ToV3(m.p1), a0 = ToV3(m.a0), a1 = ToV3(m.a1);
        const bool turning = Dot(a0, a1) < 1.0 - 1e-12;
        for (const OracleElement& e : tool)
        {
            double zz;
            if (!turning)
            {
                // With a fixed axis an element merely translates by p1 - p0, so one solve from its
                // shifted start covers the whole move.
                if (qvvtest::LowestSwept(e.shape, p0 + e.offset * a0, a0, p1 - p0, x, y, zz))
                {
                    any = true;
                    z = std::min(z, zz);
                }
                continue;
            }
            // Samples, then golden sections about the lowest: a pose between
            // two samples reaches lower by the turn's step times the height.
            auto at = [&](double t)
            {
                // The tip advances linearly while the axis turns about it, so the origin of an
                // element at an offset travels along a curve. That is why a turning move is
                // examined pose by pose.
                const V3 u = TurnedAxis(a0, a1, t);
                const V3 p = p0 + t * (p1 - p0);
                if (!qvvtest::LowestOnLine(e.shape, p + e.offset * u, u, x, y, zz))
                    return 1e300;
                // Each probe that hits also updates any and z of the enclosing function. The
                // search below thus needs no final evaluation, and no low point it came across is
                // lost.
                any = true;
                z = std::min(z, zz);
                return zz;
            };
            // For a turn of 30 degrees the samples lie 0.125 degrees apart.
            const int n = 240;
            int best = -1;
            double bestZ = 1e300;
            for (int k = 0; k <= n; ++k)
            {
                const double zk = at(double(k) / n);
                if (zk < bestZ)
                {
                    bestZ = zk;
                    best = k;
                }
            }
            // No sampled pose of this element reaches the vertical line, so there is no low point
            // to refine around. The other elements and moves are still examined.
            if (best < 0)
                continue;
            // The golden ratio's inverse, about 0.618: each step keeps that share of the bracket.
            // Thirty steps shrink the starting width of at most 2 / 240 to roughly 5e-9.
            const double g = 0.5 * (std::sqrt(5.0) - 1.0);
            // The bracket spans the neighbours of the best sample and is clamped to the move: best
            // = 0 gives [0, 1/240] instead of a pose before the start.
            double lo = std::max(0.0, (best - 1.0) / n), hi = std::min(1.0, (best + 1.0) / n);
            for (int i = 0; i < 30; ++i)
            {
                const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
                // A pose that misses answers 1e300 and so compares as higher, which draws the
                // bracket towards the poses that hit.
                if (at(a) < at(b))
                    hi = b;
                else
                    lo = a;
            }
        }
    }
    return any;
}

// ---- a height field ----

const float kStock = 5.0f;

qvVeskanVerifier::FieldCoordinateScaling Axis(int32_t count, float step, float origin)
{
    qvVeskanVerifier::FieldCoordinateScaling a;
    a.m_count = count;
    a.m_step = step;
    a.m_origin = origin;
    a.m_length = step * float(count);
    return a;
}

// FieldInterleaving(1, 0) lets one intersector handle every row; the threaded test replaces it
// with (4, k). Tests with turning axes pass a stamp step, while the fixed-axis path tests keep the
// 0.
qvvSolidIntersectorStaticOptions StaticOptions(float stampStep = 0.0f, bool always = false)
{
    qvvSolidIntersectorStaticOptions o;
    o.m_interleaving = FieldInterleaving(1, 0);
    o.m_stampStepLength = stampStep;
    o.m_alwaysApplyImmediately = always ? 1 : 0;
    return o;
}

// Callers pass the intersector's own static options, so the options of a call cannot disagree with
// those it was constructed with.
qvvSolidIntersectorSubtractionOptions CallOptions(const qvvSolidIntersectorStaticOptions& s,
                                                  bool immediately)
{
    return qvvSolidIntersectorSubtractionOptions(s, immediately, qvvCuttingResultContext(),
                                                 qvvExtFieldRenderUpdateProxy());
}

struct HeightField
{
    // By default the 28 nails of a row stand from -2.05 to -2.05 + 27 * 0.15 = 2.0, and Init puts
    // each of them at kStock. The grid is constructed first because Init reads the scalings back
    // from it.
    explicit HeightField(int32_t n = 28, float step = 0.15f, float origin = -2.05f)
        : grid(Axis(n, step, origin), Axis(n, step, origin), 0.0f)
    {
        grid.Init(grid.GetScalingX(), grid.GetScalingY(),
                  qvvSurfaceElement(kStock, 0.0f, 0.0f, 1.0f, 0));
    }
    // Nails stand at origin + c * step with no half-step shift: column 0 of the default field is
    // at -2.05. The oracles are asked at these positions.
    float X(int32_t c) const { return grid.GetScalingX().m_origin + c * grid.GetScalingX().m_step; }
    float Y(int32_t r) const { return grid.GetScalingY().m_origin + r * grid.GetScalingY().m_step; }
    // Both axes are built with the same count, so this one number bounds the rows and the columns
    // and is also the row stride of the oracle's array.
    int32_t N() const { return grid.GetScalingX().m_count; }

    qvvHeightFieldGrid grid;
};

// All moves share one marker and one set of options, and the result of each move is dropped. When
// immediately is false, cuts may stay buffered from one move to the next.
void RunMoves(qvvSolidIntersectorInterface& intersector, const std::vector<Move>& moves,
              bool immediately, float markerValue = 1.0f)
{
    qvvSolidIntersectorSubtractionOptions options =
        CallOptions(intersector.GetStaticOptions(), immediately);
    qvvCutMarker marker;
    marker.m_value = markerValue;
    for (const Move& m : moves)
    {
        qvvSolidIntersectionResult result;
        intersector.Intersect(result, qvvRevolvedLinearToolTrace(m.p0, m.a0, m.p1, m.a1), &marker,
                              options);
    }
    // Writes whatever is still buffered. Without it a caller could compare nails that the last
    // moves have not yet reached.
    intersector.Flush();
}

// The oracle's z per nail of the height field (1e300 where it misses).
std::vector<double> OracleNails(const HeightField& field, const OracleTool& tool,
                                const std::vector<Move>& moves)
{
    // Stored row by row, nail (c, r) at r * N + c, the order in which CompareHeightField reads it.
    // The array depends on nail positions and moves but not on the cut field, so one array can
    // serve several runs.
    std::vector<double> z(size_t(field.N()) * field.N(), 1e300);
    for (int32_t r = 0; r < field.N(); ++r)
        for (int32_t c = 0; c < field.N(); ++c)
        {
            double zz;
            if (LowestOfTool(tool, moves, field.X(c), field.Y(r), zz))
                z[size_t(r) * field.N() + c] = zz;
        }
    return z;
}

// Whether the oracle changes its mind within a small ring around the nail:
// nails at the rim of the footprint are not judged.
bool NearFootprintRim(const OracleTool& tool, const std::vector<Move>& moves, double x, double y,
                      bool inside)
{
    // The ring of eight points, 45 degrees apart, is small against the nail spacing of 0.15 or
    // 0.2. One point that answers differently from the nail itself is enough to call it a rim
    // nail.
    const double margin = 0.03;
    for (int k = 0; k < 8; ++k)
    {
        double z;
        const double a = k * M_PI / 4;
        if (LowestOfTool(tool, moves, x + margin * std::cos(a), y + margin * std::sin(a), z) !=
            inside)
            return true;
    }
    return false;
}

// Nails inside the footprint match the oracle (tolerance), nails outside it
// are untouched, no nail rose. Answers the largest deviation inside.
double CompareHeightField(const HeightField& field, const OracleTool& tool,
                          const std::vector<Move>& moves, const std::vector<double>& oracle,
                          double tolerance, bool expect = true, int* covered = nullptr)
{
    double worst = 0.0;
    int inside = 0;
    for (int32_t r = 0; r < field.N(); ++r)
        for (int32_t c = 0; c < field.N(); ++c)
        {
            const float nail = field.grid.GetElement(c, r).m_height;
            EXPECT_LE(nail, kStock) << "a nail rose at " << c << "," << r;
            const double z = oracle[size_t(r) * field.N() + c];
            const bool hit = z < 1e299;
            // The tool cannot raise stock. A lowest point at 5.4 therefore expects 5.0, and so
            // does the 1e300 of a miss, which lets one formula serve nails inside and outside the
            // footprint.
            const double expected = std::min<double>(kStock, z);
            const double deviation = std::fabs(nail - expected);
            if (hit)
                ++inside;
            if (deviation <= tolerance)
            {
                // Small deviations count towards the answer for nails inside the footprint. With a
                // tolerance of 0 just the exact matches end here, and the others go on to the rim
                // check.
                if (hit)
                    worst = std::max(worst, deviation);
                continue;
            }
            // The rim check costs up to eight more oracle solves, so it is made after a nail has
            // already failed the tolerance.
            if (NearFootprintRim(tool, moves, field.X(c), field.Y(r), hit))
                continue;
            worst = std::max(worst, deviation);
            // With expect false the function measures without failing the test; the convergence
            // test uses it that way to collect the largest deviation per stamp distance.
            if (expect)
                ADD_FAILURE() << "nail " << c << "," << r << (hit ? " inside" : " outside") << ": "
                              << nail << " expected " << expected;
        }
    if (covered)
        *covered = inside;
    return worst;
}

} // namespace

// ---------------------------------------------------------------------------

TEST(SiContourSweepers, ContoursBecomeSweeperChains)
{
    enum Kind
    {
        SPHERE,
        FULL_SPHERE,
        CAPSULE,
        CYLINDER,
        CONE
    };
    struct Expected
    {
        Kind kind;
        // A height of 0 marks an entry whose radius, distance and height are not compared, because
        // they depend on how the arc was split.
        float r, distToTip, height; // r: radius, or maxR of a cone
        bool bottom, top;
    };
    struct Case
    {
        const char* name;
        Contour contour;
        std::vector<Expected> chain; // empty: only the first and last are listed
        std::vector<Expected> ends;
        // A lower bound, since the number of pieces an arc is split into follows from the
        // tolerance. Chains listed in full are compared by their exact size as well.
        size_t minimumCount;
    };
    // Upside down: a ball traced from its top to its bottom at a distance d
    // from the tip; whole whatever d (the old rule called it half for d >=
    // R / 2), so it sweeps capsules.
    auto upsideDown = [](double d)
    {
        // The centre lies at height d + 1 and the radius is 1. For d = 0.8 the arc runs from (0,
        // 2.8) down to (0, 0.8), hence the expected distance 0.8 and height 2.
        Contour c;
        AddArc(c, 0, d + 1, 1, 90, -180);
        return c;
    };
    std::vector<Case> cases;
    // The bottom line gives no sweeper of its own but shows up as the bottom cap, so two lines
    // yield a single cylinder.
    cases.push_back({"flat", FlatMill(1, 3), {{CYLINDER, 1, 0, 3, true, true}}, {}, 1});
    // The shank holds the ball's upper half: a capsule sweeper.
    cases.push_back({"ball",
                     BallMill(1, 3),
                     {{CAPSULE, 1, 0, 1, true, false}, {CYLINDER, 1, 1, 2, false, true}},
                     {},
                     2});
    cases.push_back({"taper",
                     TaperMill(0.5, 1.5, 2, 4),
                     {{CONE, 1.5f, 0, 2, true, false}, {CYLINDER, 1.5f, 2, 2, false, true}},
                     {},
                     2});
    // The corner is split into at least two cones below the shank. The first cone carries the
    // bottom cap, and its numbers are left unchecked.
    cases.push_back({"bull",
                     BullMill(1.5, 0.5, 3),
                     {},
                     {{CONE, 0, 0, 0, true, false}, {CYLINDER, 1.5f, 0.5f, 2.5f, false, true}},
                     3});
    // The lower half of the ball stays a sphere of height 1, not full. From the equator to the
    // neck at about 1.954 cones follow, at least two, and the neck cylinder takes the remaining
    // 2.046 up to 4.
    cases.push_back(
        {"lollipop",
         Lollipop(1, 4),
         {},
         {{SPHERE, 1, 0, 1, true, false},
          {CYLINDER, float(kNeck), float(NeckHeight(1)), float(4 - NeckHeight(1)), false, true}},
         4});
    cases.push_back(
        {"ball upside down at the tip", upsideDown(0), {{CAPSULE, 1, 0, 2, true, true}}, {}, 1});
    cases.push_back({"ball upside down above the tip",
                     upsideDown(0.8),
                     {{CAPSULE, 1, 0.8f, 2, true, true}},
                     {},
                     1});

    HeightField field;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh intersector for each case, so that its list holds the chain of this contour
        // alone. No move is run; the field is there because the constructor needs one.
        qvvSolidIntersectorOneSide one(field.grid, nullptr, StaticOptions());
        qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(c.contour, one,
                                                                                   0.01);
        const std::vector<SI::Solid::qvvSweeper*>& s = one.GetSweepers();
        // Stops the case before the indexing below, which relies on a first and a last sweeper
        // being there.
        ASSERT_GE(s.size(), c.minimumCount);
        std::vector<std::pair<size_t, Expected>> checks;
        if (!c.chain.empty())
        {
            ASSERT_EQ(c.chain.size(), s.size());
            for (size_t i = 0; i < s.size(); ++i)
                checks.emplace_back(i, c.chain[i]);
        }
        else
        {
            checks.emplace_back(0, c.ends[0]);
            checks.emplace_back(s.size() - 1, c.ends[1]);
            // Polygonised pieces between: cones, touching, no disks inside.
            for (size_t i = 1; i + 1 < s.size(); ++i)
            {
                EXPECT_TRUE(dynamic_cast<qvvSISweepersFactory::OneSideConeSweeper*>(s[i]))
                    << "piece " << i;
                EXPECT_FALSE(s[i]->IsBottomCapped()) << "piece " << i;
                EXPECT_FALSE(s[i]->IsTopCapped()) << "piece " << i;
                // Each piece has to begin at the height where the one before it ends; a gap would
                // leave a ring of the tool that cuts nothing.
                EXPECT_NEAR(s[i - 1]->GetDistToTip() + s[i - 1]->GetHeight(), s[i]->GetDistToTip(),
                            1e-5)
                    << "piece " << i;
            }
        }
        for (const auto& check : checks)
        {
            const SI::Solid::qvvSweeper* sweeper = s[check.first];
            const Expected& e = check.second;
            SCOPED_TRACE(testing::Message() << "sweeper " << check.first);
            switch (e.kind)
            {
            case SPHERE:
            case FULL_SPHERE:
            {
                auto* sphere =
                    dynamic_cast<const qvvSISweepersFactory::OneSideSphereSweeper*>(sweeper);
                ASSERT_TRUE(sphere);
                EXPECT_EQ(e.kind == FULL_SPHERE, sphere->IsFull());
                break;
            }
            case CAPSULE:
                EXPECT_TRUE(
                    dynamic_cast<const qvvSISweepersFactory::OneSideCapsuleSweeper*>(sweeper));
                break;
            case CYLINDER:
                EXPECT_TRUE(
                    dynamic_cast<const qvvSISweepersFactory::OneSideCylinderSweeper*>(sweeper));
                break;
            case CONE:
                EXPECT_TRUE(dynamic_cast<const qvvSISweepersFactory::OneSideConeSweeper*>(sweeper));
                break;
            }
            // Applies to the entries with known dimensions. Kind and caps are checked for the
            // others too.
            if (e.height > 0)
            {
                EXPECT_NEAR(e.r, sweeper->GetRadius(), 1e-6);
                EXPECT_NEAR(e.distToTip, sweeper->GetDistToTip(), 1e-6);
                EXPECT_NEAR(e.height, sweeper->GetHeight(), 1e-6);
            }
            EXPECT_EQ(e.bottom, sweeper->IsBottomCapped());
            EXPECT_EQ(e.top, sweeper->IsTopCapped());
        }
    }
}

TEST(SiContourSweepers, TwoSidedIntersectorsGetPairsAndRefusalsThrow)
{
    qvvListSurface surface(2);
    const float extent[3] = {4, 4, 10}, origin[3] = {0, 0, 0};
    surface.Initialize(extent, origin, 1.0f, 1.0f);
    surface.FillWithDefaultNail(0.0f, 10.0f);
    qvvIntermediateFieldPool pool(surface, nullptr, FieldInterleaving(1, 0));
    {
        // The inner block ends the intersector's life before the pool is asked again: it holds one
        // reserved buffer while it lives and returns it when destroyed.
        qvvSolidIntersectorTwoSides two(surface, pool, nullptr, StaticOptions(), 3.0f);
        qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>::CreateSweepers(BallMill(1, 3),
                                                                                    two, 0.01);
        ASSERT_EQ(2u, two.GetSweepers().size());
        EXPECT_TRUE(
            dynamic_cast<qvvSISweepersFactory::TwoSidesCapsuleSweeper*>(two.GetSweepers()[0]));
        EXPECT_TRUE(
            dynamic_cast<qvvSISweepersFactory::TwoSidesCylinderSweeper*>(two.GetSweepers()[1]));
        EXPECT_EQ(1u, pool.GetReservedCount());
    }
    EXPECT_EQ(0u, pool.GetReservedCount()) << "the buffer goes back to the pool";

    // A spline refuses, and nothing is handed over.
    HeightField field;
    qvvSolidIntersectorOneSide one(field.grid, nullptr, StaticOptions());
    Contour withSpline = FlatMill(1, 3);
    // The spline comes after two lines that would convert by themselves. The empty list checked
    // further down thus shows that a refusal withholds the elements before it as well.
    withSpline.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new TestSpline()));
    try
    {
        qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(withSpline, one,
                                                                                   0.01);
        ADD_FAILURE() << "no throw";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Spline-contours not supported in solid-intersection!", e.GetErrorMessage());
    }
    EXPECT_TRUE(one.GetSweepers().empty());

    // A line on the axis makes no cylinder.
    Contour needle;
    // The same intersector can be used again because its list was just found empty. A radius of 0
    // encloses no volume, so an empty list is the right answer here as well.
    AddLine(needle, 0, 0, 0, 3);
    qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(needle, one, 0.01);
    EXPECT_TRUE(one.GetSweepers().empty());
}

namespace
{

struct ToolCase
{
    const char* name;
    Contour contour;
    // Must describe the same solid as contour: the contour feeds the intersector and the shape
    // feeds the oracle, so a difference between them would appear as a cutting error.
    OracleTool shape;
};

std::vector<ToolCase> Tools()
{
    return {{"flat", FlatMill(0.8, 3), FlatShape(0.8, 3)},
            {"ball", BallMill(0.8, 3), BallShape(0.8, 3)},
            {"taper", TaperMill(0.3, 0.8, 1.5, 4), TaperShape(0.3, 0.8, 1.5, 4)}};
}

struct PathCase
{
    const char* name;
    std::vector<Move> moves;
};

std::vector<PathCase> FixedAxisPaths()
{
    // Tip positions stay within 1.0 of the origin in x and y, so the footprint of an upright tool
    // of radius 0.8 ends at 1.8, inside the nails that run to 2.0.
    const P3 up(0, 0, 1);
    const P3 tilted = UnitP(0.3, 0.2, 0.93);
    // The plunge starts at 5.5, above the stock top of 5, and has no sideways motion at all. The
    // chained corner repeats the end of its first move as the start of the second, which makes the
    // cut pass over the joint.
    return {
        {"along x", {{P3(-0.9f, -0.3f, 4.0f), up, P3(1.0f, -0.3f, 4.0f), up}}},
        {"descending diagonal", {{P3(-0.9f, -0.8f, 4.6f), up, P3(0.8f, 0.7f, 3.8f), up}}},
        {"chained corner",
         {{P3(-0.9f, -0.7f, 4.0f), up, P3(0.7f, -0.7f, 4.0f), up},
          {P3(0.7f, -0.7f, 4.0f), up, P3(0.7f, 0.9f, 4.3f), up}}},
        {"plunge", {{P3(0.2f, 0.1f, 5.5f), up, P3(0.2f, 0.1f, 3.6f), up}}},
        {"tilted", {{P3(-0.8f, 0.5f, 4.2f), tilted, P3(0.9f, -0.6f, 4.0f), tilted}}},
        {"tilted rising", {{P3(-0.8f, -0.6f, 3.7f), tilted, P3(0.7f, 0.8f, 4.4f), tilted}}},
    };
}

} // namespace

TEST(SiOneSidedIntersector, FixedAxisMovesLowerTheFieldToTheSweptTool)
{
    for (const ToolCase& tool : Tools())
        for (const PathCase& path : FixedAxisPaths())
        {
            // The temporary field supplies nail positions and nothing else. The oracle is solved
            // once and then used for both the buffered and the immediate run, which must arrive at
            // the same heights.
            const std::vector<double> oracle = OracleNails(HeightField(), tool.shape, path.moves);
            for (bool immediately : {false, true})
            {
                SCOPED_TRACE(testing::Message() << tool.name << ", " << path.name
                                                << (immediately ? ", immediately" : ""));
                HeightField field;
                qvvSolidIntersectorOneSide one(field.grid, nullptr, StaticOptions());
                qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(
                    tool.contour, one, 0.01);
                RunMoves(one, path.moves, immediately);
                int covered = 0;
                CompareHeightField(field, tool.shape, path.moves, oracle, 2e-3, true, &covered);
                // Keeps the comparison from passing emptily: a tool that missed the field would
                // leave every nail at kStock, just as expected.
                EXPECT_GT(covered, 40);
                EXPECT_GT(one.GetNailSetter().GetHitCount(), 0);
            }
        }
}

TEST(SiOneSidedIntersector, TurningMovesConvergeAsTheStampsShrink)
{
    // The configured angle must not bound the stamps here.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\n5xSolidStampingMaxAngle=60\n");
    // The axis turns by 30 degrees in the xz plane, from upright towards +x, while the tip travels
    // in the same general direction.
    const double turn = 30.0 * M_PI / 180.0;
    const P3 up(0, 0, 1);
    const P3 tilted(float(std::sin(turn)), 0.0f, float(std::cos(turn)));
    const std::vector<Move> moves = {{P3(-0.8f, -0.2f, 4.0f), up, P3(0.8f, 0.3f, 4.2f), tilted}};
    for (const ToolCase& tool : Tools())
    {
        if (std::string(tool.name) == "taper")
            continue;
        SCOPED_TRACE(tool.name);
        const std::vector<double> oracle =
            OracleNails(HeightField(20, 0.2f, -2.0f), tool.shape, moves);
        std::vector<double> worst;
        // The distances have to stay in descending order, because the loop after this one demands
        // that each deviation be strictly smaller than the one before.
        for (float distance : {0.4f, 0.1f, 0.02f, 0.005f})
        {
            HeightField cut(20, 0.2f, -2.0f);
            qvvSolidIntersectorOneSide one(cut.grid, nullptr, StaticOptions(distance));
            qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(tool.contour,
                                                                                       one, 0.01);
            RunMoves(one, moves, false);
            // A tolerance of 0 sends every inexact nail through the rim check, and expect = false
            // turns the comparison into a measurement: what comes back is the largest deviation
            // away from the rim.
            worst.push_back(CompareHeightField(cut, tool.shape, moves, oracle, 0.0, false));
        }
        for (size_t i = 1; i < worst.size(); ++i)
            EXPECT_LT(worst[i], worst[i - 1]) << "stamp distance " << i;
        EXPECT_LT(worst.back(), 4e-3) << "fine stamps follow the turning tool";
    }
}

namespace
{

typedef std::vector<std::pair<double, double>> Segments;

Segments SegmentsOf(const qvvSurfaceElementList& nail)
{
    Segments s;
    // A nail lists the bottom and top of each piece of material in turn, so heights 0, 2, 2.5, 4
    // become [0, 2] and [2.5, 4]. The bound i + 1 keeps the second read inside the list.
    for (size_t i = 0; i + 1 < nail.size(); i += 2)
        s.emplace_back(nail[i].m_height, nail[i + 1].m_height);
    return s;
}

Segments Subtract(const Segments& material, double a, double b)
{
    Segments out;
    for (const auto& s : material)
    {
        // A segment that merely touches the cut is kept as it is, so no piece of length zero
        // arises.
        if (s.second <= a || s.first >= b)
        {
            out.push_back(s);
            continue;
        }
        // Both conditions can hold: [0, 4] cut by (2, 2.5) becomes [0, 2] and [2.5, 4]. When
        // neither holds, the cut covers the segment and it disappears.
        if (s.first < a)
            out.emplace_back(s.first, a);
        if (s.second > b)
            out.emplace_back(b, s.second);
    }
    return out;
}

const float kCube = 4.0f;

// One view of a cube [0, 4]^3 of material: nails along the view's z.
struct View
{
    explicit View(float precision = 0.2f) : surface(2)
    {
        const float extent[3] = {kCube, kCube, kCube}, origin[3] = {0, 0, 0};
        surface.Initialize(extent, origin, precision, precision);
        surface.FillWithDefaultNail(0.0f, kCube);
        pool.reset(new qvvIntermediateFieldPool(surface, nullptr, FieldInterleaving(1, 0)));
    }
    int32_t Columns() const { return surface.GetXScaling().m_count; }
    int32_t Rows() const { return surface.GetYScaling().m_count; }
    double X(int32_t c) const
    {
        return surface.GetXScaling().m_origin + c * double(surface.GetXScaling().m_step);
    }
    double Y(int32_t r) const
    {
        return surface.GetYScaling().m_origin + r * double(surface.GetYScaling().m_step);
    }
    Segments Nail(int32_t c, int32_t r) const { return SegmentsOf(*surface.GetNail(c, r)); }

    // Declared before the pool, which is built on it. Members are destroyed in reverse order, so
    // the pool is gone before the surface.
    qvvListSurface surface;
    std::unique_ptr<qvvIntermediateFieldPool> pool;
};

// World to the coordinates of view v: its nails run along the world axis v
// (z, x, y), the other two axes follow cyclically.
P3 InView(const P3& p, int v)
{
    // For v = 1 the world point (1, 1.5, 2) becomes (1.5, 2, 1), its world x now being the height
    // along the nail. A cyclic exchange is a rotation and does not mirror the tool.
    if (v == 1)
        return P3(p.y, p.z, p.x);
    if (v == 2)
        return P3(p.z, p.x, p.y);
    return p;
}

// Positions and axes go through the same exchange, since it is a rotation about the origin; an
// upright axis (0, 0, 1) lies along y in view 1 and along x in view 2.
std::vector<Move> InView(const std::vector<Move>& moves, int v)
{
    std::vector<Move> out;
    for (const Move& m : moves)
        out.push_back({InView(m.p0, v), InView(m.a0, v), InView(m.p1, v), InView(m.a1, v)});
    return out;
}

// The ray interval of one fixed-axis move: lowest entry, highest exit.
bool RayInterval(const OracleTool& tool, const Move& m, double x, double y, double& low,
                 double& high)
{
    // Just the start axis enters the calculation, so the move must keep its axis fixed.
    const V3 p0 = ToV3(m.p0), p1 = ToV3(m.p1), a = ToV3(m.a0);
    bool any = false;
    low = 1e300;
    high = -1e300;
    for (const OracleElement& e : tool)
    {
        double z;
        if (qvvtest::LowestSwept(e.shape, p0 + e.offset * a, a, p1 - p0, x, y, z))
        {
            any = true;
            low = std::min(low, z);
            // Mirroring in z turns the highest point into the lowest, so the same solver finds the
            // exit: a top at 2.5 comes back as -2.5 and is negated again. A vertical line that
            // meets the element also meets its mirror image, so the answer of this second call
            // needs no check.
            qvvtest::LowestSwept(e.shape, qvvtest::MirrorZ(p0 + e.offset * a), qvvtest::MirrorZ(a),
                                 qvvtest::MirrorZ(p1 - p0), x, y, z);
            high = std::max(high, -z);
        }
    }
    return any;
}

// The material the moves leave in one nail of the cube.
Segments ExpectedNail(const OracleTool& tool, const std::vector<Move>& moves, double x, double y,
                      bool& hit)
{
    // The moves are subtracted one after the other, each with its own interval. A single interval
    // from the lowest entry to the highest exit would also remove material left standing between
    // two moves.
    Segments material = {{0.0, kCube}};
    hit = false;
    for (const Move& m : moves)
    {
        double low, high;
        if (RayInterval(tool, m, x, y, low, high))
        {
            // Records that the tool passes over the nail, even when the interval lies outside the
            // cube and removes nothing.
            hit = true;
            material = Subtract(material, low, high);
        }
    }
    return material;
}

bool SameSegments(const Segments& a, const Segments& b, double tolerance)
{
    // A different number of pieces is a real difference in shape which no tolerance can excuse,
    // and the loop below relies on equal sizes.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].first - b[i].first) > tolerance ||
            std::fabs(a[i].second - b[i].second) > tolerance)
            return false;
    return true;
}

std::string Text(const Segments& s)
{
    std::ostringstream t;
    for (const auto& p : s)
        t << "[" << p.first << ", " << p.second << "] ";
    return t.str();
}

// Every nail of the view against the oracle; rim nails (the hit changes
// within a small ring) are not judged. Answers the nails hit.
int CompareView(const View& view, const OracleTool& tool, const std::vector<Move>& moves,
                double tolerance)
{
    int hits = 0;
    for (int32_t r = 0; r < view.Rows(); ++r)
        for (int32_t c = 0; c < view.Columns(); ++c)
        {
            bool hit;
            const Segments expected = ExpectedNail(tool, moves, view.X(c), view.Y(r), hit);
            // Counted before the comparison, so the answer is the oracle's count of nails under
            // the tool. Callers use it to make sure that enough of them were hit.
            hits += hit ? 1 : 0;
            const Segments actual = view.Nail(c, r);
            if (SameSegments(expected, actual, tolerance))
                continue;
            bool rim = false;
            for (int k = 0; k < 8 && !rim; ++k)
            {
                const double a = k * M_PI / 4, d = 0.03;
                bool other;
                const Segments near = ExpectedNail(tool, moves, view.X(c) + d * std::cos(a),
                                                   view.Y(r) + d * std::sin(a), other);
                // A change in the number of pieces also counts as a rim: where the cut barely
                // touches a surface, a thin remainder may exist at one point and be gone 0.03
                // further on.
                rim = other != hit || near.size() != expected.size();
            }
            if (!rim)
                ADD_FAILURE() << "nail " << c << "," << r << ": " << Text(actual) << "expected "
                              << Text(expected);
        }
    return hits;
}

std::vector<ToolCase> ConvexTools()
{
    return {{"flat", FlatMill(0.6, 2.5), FlatShape(0.6, 2.5)},
            {"ball", BallMill(0.6, 2.5), BallShape(0.6, 2.5)}};
}

std::vector<PathCase> CubePaths()
{
    // With its tip at 2 an upright tool of length 2.5 reaches 4.5 and leaves through the top of
    // the cube, so in view 0 the cut is open above. In the other two views the nails cross the
    // tool sideways and can keep material on both sides of it.
    const P3 up(0, 0, 1);
    const P3 tilted = UnitP(0.3, -0.2, 0.93);
    return {
        {"along x", {{P3(1.0f, 1.5f, 2.0f), up, P3(3.0f, 1.7f, 2.0f), up}}},
        {"tilted descending", {{P3(1.2f, 2.8f, 2.6f), tilted, P3(2.9f, 1.3f, 1.9f), tilted}}},
        {"chained corner",
         {{P3(1.0f, 1.05f, 2.2f), up, P3(3.05f, 1.05f, 2.2f), up},
          {P3(3.05f, 1.05f, 2.2f), up, P3(3.05f, 3.0f, 2.5f), up}}},
    };
}

std::unique_ptr<qvvSolidIntersectorTwoSides>
MakeTwoSides(View& view, const Contour& contour, bool always = false, float silhouette = 2.5f)
{
    // The intersector works on the view's surface and pool, so the view has to outlive it. The
    // silhouette value passed equals the tool's length in the calls here: 2.5 by default and 0.5
    // for the short tool.
    std::unique_ptr<qvvSolidIntersectorTwoSides> two(new qvvSolidIntersectorTwoSides(
        view.surface, *view.pool, nullptr, StaticOptions(0.0f, always), silhouette));
    qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>::CreateSweepers(contour, *two,
                                                                                0.01);
    return two;
}

} // namespace

TEST(SiTwoSidedIntersector, MovesCutEveryViewOfAnExtendedField)
{
    for (const ToolCase& tool : ConvexTools())
        for (const PathCase& path : CubePaths())
            for (bool immediately : {false, true})
                for (int v = 0; v < 3; ++v)
                {
                    SCOPED_TRACE(testing::Message() << tool.name << ", " << path.name << ", view "
                                                    << v << (immediately ? ", immediately" : ""));
                    View view;
                    // Field and oracle both use the turned moves, so the oracle can go on solving
                    // along z in every view.
                    const std::vector<Move> moves = InView(path.moves, v);
                    {
                        std::unique_ptr<qvvSolidIntersectorTwoSides> two =
                            MakeTwoSides(view, tool.contour);
                        RunMoves(*two, moves, immediately);
                        // RunMoves ends with a flush, after which neither mode may have anything
                        // pending. This is checked while the intersector lives, because its
                        // destruction would apply leftovers and hide them.
                        EXPECT_FALSE(two->GetField().HasPendingCells());
                    }
                    EXPECT_GT(CompareView(view, tool.shape, moves, 2e-3), 20);
                }
}

TEST(SiTwoSidedIntersector, GroupingEqualsApplyingEveryMove)
{
    const P3 up(0, 0, 1);
    struct Case
    {
        const char* name;
        std::vector<Move> moves;
        bool grouped; // some moves share a commit
    };
    const std::vector<Case> cases = {
        {"straight in steps",
         {{P3(0.8f, 1.0f, 2.5f), up, P3(1.6f, 1.1f, 2.5f), up},
          {P3(1.6f, 1.1f, 2.5f), up, P3(2.4f, 1.2f, 2.5f), up},
          {P3(2.4f, 1.2f, 2.5f), up, P3(3.2f, 1.3f, 2.5f), up}},
         true},
        {"zig-zag at one height",
         {{P3(0.8f, 1.0f, 2.0f), up, P3(3.2f, 1.0f, 2.0f), up},
          {P3(3.2f, 1.0f, 2.0f), up, P3(3.2f, 1.6f, 2.0f), up},
          {P3(3.2f, 1.6f, 2.0f), up, P3(0.8f, 1.6f, 2.0f), up}},
         true},
        // Back over the first move and below it: grouped, the gap between
        // the two would be removed.
        {"undercut",
         {{P3(0.8f, 2.0f, 3.0f), up, P3(3.2f, 2.0f, 3.0f), up},
          {P3(3.2f, 2.0f, 3.0f), up, P3(1.0f, 2.0f, 1.0f), up}},
         false},
    };
    // At a length of 0.5 the tool's top stays inside the cube, so material can remain above a cut
    // and between two cuts. The longer tools would leave through the top and never show the
    // undercut.
    const ToolCase tool{"short flat", FlatMill(0.5, 0.5), FlatShape(0.5, 0.5)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View grouped, each;
        {
            // Two intersectors run the same moves on views of their own: this one may collect
            // moves, while the other is told to apply each at once and serves as the reference.
            std::unique_ptr<qvvSolidIntersectorTwoSides> a =
                MakeTwoSides(grouped, tool.contour, false, 0.5f);
            std::unique_ptr<qvvSolidIntersectorTwoSides> b =
                MakeTwoSides(each, tool.contour, true, 0.5f);
            RunMoves(*a, c.moves, false);
            RunMoves(*b, c.moves, false);
            if (c.grouped)
            {
                // Each move's commit was put off and none was forced in between, so the entire
                // group is written by the flush at the end of RunMoves.
                EXPECT_EQ(int(c.moves.size()), a->GetLeftOutCommitCount()) << "one commit";
                EXPECT_EQ(0, a->GetCommitCount());
            }
            else
            {
                EXPECT_EQ(1, a->GetCommitCount()) << "the checker commits at the undercut";
            }
        }
        // The limit of 1e-5 is far tighter than the 2e-3 allowed against the oracle: grouping may
        // change when the cuts are written, but not where they end.
        for (int32_t r = 0; r < each.Rows(); ++r)
            for (int32_t col = 0; col < each.Columns(); ++col)
                EXPECT_TRUE(SameSegments(each.Nail(col, r), grouped.Nail(col, r), 1e-5))
                    << "nail " << col << "," << r << ": " << Text(grouped.Nail(col, r))
                    << "apart: " << Text(each.Nail(col, r));
        EXPECT_GT(CompareView(each, tool.shape, c.moves, 2e-3), 20);
        // One cut through a nail leaves two pieces, so more than two prove a gap. In the undercut,
        // at x = 2 the first move removes [3, 3.5] and the second about [1.45, 2.86]. The pieces
        // left are [0, 1.45], [2.86, 3] and [3.5, 4]; a merged cut would have swallowed the middle
        // one.
        int gapped = 0;
        for (int32_t r = 0; r < each.Rows(); ++r)
            for (int32_t col = 0; col < each.Columns(); ++col)
                gapped += each.Nail(col, r).size() > 2 ? 1 : 0;
        EXPECT_EQ(!c.grouped, gapped > 0) << "material left between the moves";
    }
}

namespace
{

// Opens the marker call to the test.
class MarkableTwoSides : public qvvSolidIntersectorTwoSides
{
public:
    using qvvSolidIntersectorTwoSides::qvvSolidIntersectorTwoSides;
    using qvvSolidIntersectorTwoSides::SetCutMarker;
};

} // namespace

TEST(SiTwoSidedIntersector, MarkerChangesAndDestructionApplyTheGroup)
{
    const P3 up(0, 0, 1);
    const std::vector<Move> moves = {{P3(1.0f, 1.5f, 2.0f), up, P3(3.0f, 1.5f, 2.0f), up}};
    const int32_t column = 10, row = 7; // (2.0, 1.4): under the move
    // A new marker: the buffered group is written first, with its own.
    {
        View view;
        MarkableTwoSides two(view.surface, *view.pool, nullptr, StaticOptions(), 2.5f);
        qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>::CreateSweepers(
            FlatMill(0.6, 2.5), two, 0.01);
        qvvSolidIntersectorSubtractionOptions options = CallOptions(two.GetStaticOptions(), false);
        qvvCutMarker first;
        first.m_value = 3.0f;
        qvvSolidIntersectionResult result;
        two.Intersect(result, qvvRevolvedLinearToolTrace(moves[0].p0, up, moves[0].p1, up), &first,
                      options);
        EXPECT_TRUE(result.m_buffered);
        // The cut would lower the top of this nail to 2, so a top still at 4 shows that the move
        // sits in the buffer.
        EXPECT_EQ(kCube, view.Nail(column, row).back().second) << "nothing written yet";
        qvvCutMarker second;
        second.m_value = 7.0f;
        two.SetCutMarker(&second);
        EXPECT_FALSE(two.GetField().HasPendingCells());
        const qvvSurfaceElementList& nail = *view.surface.GetNail(column, row);
        // The tool spans heights 2 to 4.5 and removes everything above 2, which leaves one piece:
        // element 0 is its bottom, element 1 the new top with the marker of the cut.
        ASSERT_EQ(2u, nail.size());
        EXPECT_FLOAT_EQ(2.0f, nail[1].m_height);
        EXPECT_EQ(3.0f, nail[1].m_data.m_value);
    }
    // Deleting the intersector: nothing buffered is lost, and the buffer
    // goes back to the pool.
    {
        View view;
        {
            std::unique_ptr<qvvSolidIntersectorTwoSides> two =
                MakeTwoSides(view, FlatMill(0.6, 2.5));
            qvvSolidIntersectorSubtractionOptions options =
                CallOptions(two->GetStaticOptions(), false);
            qvvSolidIntersectionResult result;
            // No flush follows in this block. The intersector's destruction at its end has to
            // write the cut, and the comparison after it would fail if the move were dropped.
            two->Intersect(result, qvvRevolvedLinearToolTrace(moves[0].p0, up, moves[0].p1, up),
                           nullptr, options);
            EXPECT_TRUE(result.m_buffered);
            EXPECT_TRUE(result.m_sweepOpen);
            EXPECT_EQ(1u, view.pool->GetReservedCount());
        }
        EXPECT_EQ(0u, view.pool->GetReservedCount());
        EXPECT_GT(CompareView(view, FlatShape(0.6, 2.5), moves, 2e-3), 20);
    }
}

namespace
{

const double kBullR = 1.25;
const double kBullCorner = 0.5;

// Lowest point of the upright bull mill whose tip moves from a to b.
bool BullMillEnvelope(const double a[3], const double b[3], double R, double x, double y, double& z)
{
    // CompareNails calls its oracle without a corner radius, so this wrapper supplies kBullCorner,
    // the value that also shapes the contour.
    return qvvtest::BullMillEnvelope(a, b, R, kBullCorner, x, y, z);
}

} // namespace

// A finely split corner gives rims barely wider than a nail's distance from
// a gentle rising move, high above z = 0: their swept surface must keep its
// digits there, and a rim point before the move's start must not be written
// next to the joint.
TEST(SiOneSidedIntersector, FinelySplitBullCornerKeepsToTheSweptToolOnARisingLeg)
{
    // The first leg is level; the second turns a right angle at (8, 3, 4) and climbs 0.3 over a
    // length of 5, a slope of 0.06.
    const qvvtest::Path tips = {{3, 3, 4}, {8, 3, 4}, {8, 8, 4.3}};
    for (const double split : {1e-5, 1e-6})
    {
        SCOPED_TRACE(testing::Message() << "split " << split);
        qvvtest::FlatStock stock(12.0f, 0.1f, 5.0f);
        // A copy of the heights, which has to be taken before the first move because the
        // comparison needs the uncut state.
        const std::vector<float> before = stock.Heights();
        qvvSolidIntersectorOneSide one(stock.Grid(), nullptr, StaticOptions());
        // The intersector's own tolerance is part of both limits given to CompareNails below, so
        // these follow if it changes.
        const double e = one.GetBaseTolerance();
        qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(
            BullMill(kBullR, kBullCorner, 4.0), one, split);
        qvvSolidIntersectorSubtractionOptions call(one.GetStaticOptions(), false,
                                                   qvvCuttingResultContext(),
                                                   qvvExtFieldRenderUpdateProxy());
        qvvCutMarker marker;
        for (size_t m = 0; m + 1 < tips.size(); ++m)
        {
            // Each leg gets its own marker value, 1 and then 2, so the marker changes at the joint
            // between the level and the rising leg.
            marker.m_value = float(m + 1);
            qvvSolidIntersectionResult result;
            one.Intersect(result, qvvtest::Move(tips[m], tips[m + 1]), &marker, call);
        }
        one.Flush();
        // Single-precision heights near z = 4, and the scanning enlargement.
        const int covered =
            qvvtest::CompareNails(stock, before, tips, kBullR, BullMillEnvelope, 1e-4 + e, 2 * e);
        EXPECT_GT(covered, 1000);
    }
}

namespace
{

// A revolved tool by its profile: radius at height a above the tip.
struct RevolvedTool
{
    const char* name;
    Contour contour;
    double length;
    // Defined for heights from 0 to length; Outside clamps to that range before calling it. The
    // profile has to be concave, because the searches rely on the violation being convex.
    std::function<double(double)> radius;
};

std::vector<RevolvedTool> TiltedTools()
{
    const double R = 0.8, L = 3.0, corner = 0.3;
    // The ball's radius comes from the circle about height R: at a = 0.4 with R = 0.8 it is
    // sqrt(0.4 * 1.2), about 0.693. The maximum with 0 guards the root against rounding. The order
    // matters, since the raster test picks the ball by its index 1.
    return {
        {"flat", FlatMill(R, L), L, [R](double) { return R; }},
        {"ball", BallMill(R, L), L,
         [R](double a) { return a < R ? std::sqrt(std::max(0.0, a * (2 * R - a))) : R; }},
        {"bull nose", BullMill(R, corner, L), L,
         [R, corner](double a)
         { return a < corner ? R - corner + std::sqrt(std::max(0.0, a * (2 * corner - a))) : R; }},
    };
}

// By how much q lies outside the tool at tip p with unit axis u (<= 0
// inside); convex in q, as each profile is concave.
double Outside(const RevolvedTool& tool, V3 p, V3 u, V3 q)
{
    // Splits q - p into the height a along the axis and the distance rho from it. The tool is
    // round, so these two numbers decide everything.
    const double a = Dot(q - p, u);
    const double clamped = std::max(0.0, std::min(tool.length, a));
    const double rho = qvvtest::Length(q - p - a * u);
    // The largest of three violations: below the tip, above the top, beyond the radius. For the
    // flat tool of radius 0.8 and length 3, a point at height 1 and distance 1 gives max(-1, -2,
    // 0.2) = 0.2. Near an edge this can be less than the true distance, but its sign is right.
    return std::max({-a, a - tool.length, rho - tool.radius(clamped)});
}

// The lowest z of the tool at one pose over (x, y): the minimum of the
// convex violation along the vertical line by golden sections, then the
// lower end of the inside interval by bisection.
bool LowestOfPose(const RevolvedTool& tool, V3 p, V3 u, double x, double y, double& z)
{
    // No point of the tool is further from the tip than its length plus 1: for length 3 and radius
    // 0.8 the farthest is about 3.1. The bracket therefore holds every height at which the line
    // can meet the tool.
    const double reach = tool.length + 1.0;
    double lo = p.z - reach, hi = p.z + reach;
    auto g = [&](double zz) { return Outside(tool, p, u, V3{x, y, zz}); };
    // Each step keeps one probe of the last: k * k = 1 - k puts it where the
    // new bracket wants it, so one new evaluation a step suffices.
    const double k = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = hi - k * (hi - lo), b = lo + k * (hi - lo);
    double ga = g(a), gb = g(b);
    // The inside of a convex violation is one interval: the first probe in it
    // bounds the bisection below as well as the minimum would.
    for (int i = 0; i < 50 && ga > 0.0 && gb > 0.0; ++i)
    {
        // The violation is convex, so its minimum cannot lie beyond the higher probe, and that end
        // of the bracket can go.
        if (ga < gb)
        {
            hi = b;
            b = a;
            gb = ga;
            a = hi - k * (hi - lo);
            ga = g(a);
        }
        else
        {
            lo = a;
            a = b;
            ga = gb;
            b = lo + k * (hi - lo);
            gb = g(b);
        }
    }
    // If no probe ended up inside, the middle of the shrunken bracket stands for the minimum; when
    // even that lies outside, the line misses the tool at this pose.
    const double inside = ga <= 0.0 ? a : gb <= 0.0 ? b : 0.5 * (lo + hi);
    if (g(inside) > 0.0)
        return false;
    // The bisection keeps below outside the tool and above inside it. The start satisfies this,
    // since p.z - reach is further down than the tool can extend.
    double below = p.z - reach, above = inside;
    // The interval starts less than 8 long, and 36 halvings bring it down to about 1e-10. The
    // upper end is returned, which still belongs to the tool.
    for (int i = 0; i < 36; ++i)
    {
        const double m = 0.5 * (below + above);
        (g(m) > 0.0 ? below : above) = m;
    }
    z = above;
    return true;
}

// The tool sampled densely along the moves, the axis turning as the stamps
// turn it; moves whose swept box misses the nail are left out.
bool LowestAlongMoves(const RevolvedTool& tool, const std::vector<Move>& moves, double x, double y,
                      double& z)
{
    bool any = false;
    z = 1e300;
    // Even a tool lying flat extends sideways by no more than its length and its radius of 0.8
    // from the tip, so the box test below cannot drop a move that reaches the nail.
    const double reach = tool.length + 0.8;
    for (const Move& m : moves)
    {
        const V3 p0 = ToV3(m.p0), p1 = ToV3(m.p1);
        if (x < std::min(p0.x, p1.x) - reach || x > std::max(p0.x, p1.x) + reach ||
            y < std::min(p0.y, p1.y) - reach || y > std::max(p0.y, p1.y) + reach)
            continue;
        // Every evaluation counts: the lowest point often lies where the
        // nail enters the footprint, next to poses that miss it.
        double lowest = 1e300;
        auto at = [&](double t)
        {
            double zz;
            if (!LowestOfPose(tool, p0 + t * (p1 - p0), TurnedAxis(ToV3(m.a0), ToV3(m.a1), t), x, y,
                              zz))
                return 1e300;
            lowest = std::min(lowest, zz);
            return zz;
        };
        // Samples, then golden sections about the lowest one.
        const int n = 16;
        // Seventeen poses, far fewer than in LowestOfTool, are enough because the raster's moves
        // are short, 0.3 along a line, and turn the axis little.
        int best = 0;
        double bestZ = 1e300;
        for (int i = 0; i <= n; ++i)
        {
            const double zz = at(double(i) / n);
            if (zz < bestZ)
            {
                bestZ = zz;
                best = i;
            }
        }
        // None of the sampled poses reached the nail, so this move adds nothing and the refinement
        // is skipped.
        if (!(lowest < 1e299))
            continue;
        // As in LowestOfPose, one new pose a step.
        const double k = 0.5 * (std::sqrt(5.0) - 1.0);
        double lo = std::max(0.0, (best - 1.0) / n), hi = std::min(1.0, (best + 1.0) / n);
        double a = hi - k * (hi - lo), b = lo + k * (hi - lo);
        double za = at(a), zb = at(b);
        // The bracket is at most 0.125 wide and shrinks by 0.618 a step, to about 2e-7 after 28
        // steps.
        for (int i = 0; i < 28; ++i)
        {
            if (za < zb)
            {
                hi = b;
                b = a;
                zb = za;
                a = hi - k * (hi - lo);
                za = at(a);
            }
            else
            {
                lo = a;
                a = b;
                za = zb;
                b = lo + k * (hi - lo);
                zb = at(b);
            }
        }
        any = true;
        z = std::min(z, lowest);
    }
    return any;
}

// How far q lies outside the tool along the moves at its nearest pose (<= 0
// inside), the poses sampled, then refined about the nearest.
double GapAlongMoves(const RevolvedTool& tool, const std::vector<Move>& moves, V3 q)
{
    // The minimum over all poses: a point inside any of them ends up negative, one on the swept
    // surface near 0. If every move is skipped by the box test the gap stays 1e300, which reads as
    // far outside.
    double gap = 1e300;
    const double reach = tool.length + 0.8;
    for (const Move& m : moves)
    {
        const V3 p0 = ToV3(m.p0), p1 = ToV3(m.p1), a0 = ToV3(m.a0), a1 = ToV3(m.a1);
        if (q.x < std::min(p0.x, p1.x) - reach || q.x > std::max(p0.x, p1.x) + reach ||
            q.y < std::min(p0.y, p1.y) - reach || q.y > std::max(p0.y, p1.y) + reach)
            continue;
        auto at = [&](double t)
        {
            const double g = Outside(tool, p0 + t * (p1 - p0), TurnedAxis(a0, a1, t), q);
            gap = std::min(gap, g);
            return g;
        };
        const int n = 32;
        int best = 0;
        double bestGap = 1e300;
        for (int i = 0; i <= n; ++i)
        {
            const double g = at(double(i) / n);
            if (g < bestGap)
            {
                bestGap = g;
                best = i;
            }
        }
        const double k = 0.5 * (std::sqrt(5.0) - 1.0);
        double lo = std::max(0.0, (best - 1.0) / n), hi = std::min(1.0, (best + 1.0) / n);
        for (int i = 0; i < 40; ++i)
        {
            const double a = hi - k * (hi - lo), b = lo + k * (hi - lo);
            if (at(a) < at(b))
                hi = b;
            else
                lo = a;
        }
    }
    return gap;
}

// A zigzag raster `depth` below the top in moves of 0.3, the tool leaning
// by `tilt` towards an azimuth that turns along the path when `turning`.
std::vector<Move> LeaningRaster(double tilt, bool turning, float depth)
{
    // The axis depends on x alone. A move's end axis is therefore the next one's start axis, and
    // the tool does not jump at the joints.
    auto axisAt = [tilt, turning](double x)
    {
        // The lean points towards -y, and with turning it swings about that direction by up to
        // 0.35 radians, some 20 degrees. With a tilt of 0 the axis is upright whatever the
        // azimuth.
        const double azimuth = -M_PI / 2 + (turning ? 0.35 * std::sin(2.0 * x) : 0.0);
        return UnitP(std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth),
                     std::cos(tilt));
    };
    std::vector<Move> moves;
    const float z = kStock - depth;
    P3 at(-1.2f, -0.9f, z);
    for (int line = 0; line < 4; ++line)
    {
        const float y = -0.9f + 0.6f * float(line);
        if (line > 0)
        {
            // A short link of 0.6 in y at the same x joins two raster lines, so the whole path is
            // one chain.
            const P3 next(at.x, y, z + 0.1f);
            moves.push_back({at, axisAt(at.x), next, axisAt(next.x)});
            at = next;
        }
        for (int i = 1; i <= 8; ++i)
        {
            const float share = float(i) / 8.0f;
            const float x = line % 2 == 0 ? -1.2f + 2.4f * share : 1.2f - 2.4f * share;
            // The tip rises and falls by up to 0.1 along each line, so the moves include climbing
            // and descending ones.
            const P3 next(x, y, z + 0.1f * std::sin(3.0f * x));
            moves.push_back({at, axisAt(at.x), next, axisAt(next.x)});
            at = next;
        }
    }
    return moves;
}

} // namespace

// Tilted flat, ball and bull-nose tools on rasters with a fixed lean or one
// that turns with the shank deep in the stock, and a ball whose lean turns
// (its shank clear of the stock, or a whole ball), keep to a dense-sampling
// oracle nail by nail and in the removed volume;
// four intersectors on interleaved rows, each on its own thread, leave the
// very nails one intersector leaves.
TEST(SiOneSidedIntersector, TiltedRastersKeepToTheSweptToolOnOneAndFourThreads)
{
    struct Case
    {
        RevolvedTool tool;
        double degrees;
        bool turning;
        float depth;
        // How far a nail's tip may lie off the swept tool where its z is
        // off (0: z alone).
        double gap;
    };
    // The stamps keep every point of the tool within a quarter of their
    // distance of the path.
    const float stampStep = 0.02f;
    // With a step of 0.02 this is 0.005, the distance a nail's tip may lie off the swept tool in
    // the cases that allow it.
    const double stampGap = 0.25 * stampStep;
    std::vector<Case> cases;
    for (const RevolvedTool& tool : TiltedTools())
    {
        for (double degrees : {0.0, 15.0, 45.0})
            cases.push_back({tool, degrees, false, 0.7f, 0.0});
        // The lean turns with the shank in the stock: its top swings far
        // more than its rim between two poses.
        for (double degrees : {15.0, 45.0})
            cases.push_back({tool, degrees, true, 1.2f, stampGap});
    }
    const RevolvedTool ball = TiltedTools()[1];
    cases.push_back({ball, 15.0, true, 0.3f, 0.0});
    Contour whole;
    // Half a turn from the tip (0, 0) over the equator to the top (0, 1.6) gives a ball without a
    // shank. The profile a * (1.6 - a) below is the same circle, and 1.6 is its full length.
    AddArc(whole, 0, 0.8, 0.8, 270, 180);
    const RevolvedTool wholeBall{"whole ball", whole, 1.6,
                                 [](double a) { return std::sqrt(std::max(0.0, a * (1.6 - a))); }};
    for (double degrees : {15.0, 45.0})
        cases.push_back({wholeBall, degrees, true, 0.7f, 0.0});
    for (const Case& test : cases)
    {
        const RevolvedTool& tool = test.tool;
        SCOPED_TRACE(testing::Message() << tool.name << ", " << test.degrees << " degrees"
                                        << (test.turning ? ", turning" : ""));
        const std::vector<Move> moves =
            LeaningRaster(test.degrees * M_PI / 180.0, test.turning, test.depth);
        HeightField serial(20, 0.2f, -2.0f);
        {
            qvvSolidIntersectorOneSide one(serial.grid, nullptr, StaticOptions(stampStep));
            // The split is 0.001 here instead of 0.01: the bull corner turns into cones, and finer
            // ones stay closer to the arc that the oracle uses.
            qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(tool.contour,
                                                                                       one, 0.001);
            RunMoves(one, moves, false);
        }
        // The area one nail stands for, 0.2 * 0.2 = 0.04; height removed times this area is the
        // nail's share of the volume.
        const double cell =
            double(serial.grid.GetScalingX().m_step) * serial.grid.GetScalingY().m_step;
        double removed = 0.0, expected = 0.0;
        int judged = 0;
        for (int32_t r = 0; r < serial.N(); ++r)
            for (int32_t c = 0; c < serial.N(); ++c)
            {
                double z;
                const bool hit = LowestAlongMoves(tool, moves, serial.X(c), serial.Y(r), z);
                const double want = hit ? std::min<double>(kStock, z) : kStock;
                const double nail = serial.grid.GetElement(c, r).m_height;
                // An accepted nail enters both sums, so the two volumes are taken over the same
                // nails even though rim nails are left out.
                if (std::fabs(want - nail) <= 3e-3)
                {
                    removed += (kStock - nail) * cell;
                    expected += (kStock - want) * cell;
                    ++judged;
                    continue;
                }
                // A nail next to the footprint's rim is not judged.
                bool rim = false;
                for (int k = 0; k < 8 && !rim; ++k)
                {
                    double zz;
                    const double a = k * M_PI / 4;
                    rim = LowestAlongMoves(tool, moves, serial.X(c) + 0.03 * std::cos(a),
                                           serial.Y(r) + 0.03 * std::sin(a), zz) != hit;
                }
                if (rim)
                    continue;
                // Beside a steep side a small stray is a large step in z:
                // there the nail's tip must lie on the swept tool.
                const double gap = GapAlongMoves(tool, moves, V3{serial.X(c), serial.Y(r), nail});
                // The absolute value rejects both errors: a tip well inside the tool is material
                // left standing, and one well outside is a cut that went too deep. Cases with gap
                // 0 do not get this second chance.
                if (test.gap > 0.0 && std::fabs(gap) <= test.gap)
                {
                    removed += (kStock - nail) * cell;
                    expected += (kStock - want) * cell;
                    ++judged;
                    continue;
                }
                ADD_FAILURE() << "nail " << c << "," << r << ": " << nail << " expected " << want
                              << ", " << gap << " off the swept tool";
            }
        EXPECT_GT(judged, 250);
        // Keeps the relative volume limit meaningful. That limit finds a bias the nails let
        // through: if all were 0.002 too high at a depth of 0.7, each would pass its 0.003, but
        // the volume would be off by almost 0.3 percent against the 0.1 allowed.
        EXPECT_GT(expected, 1.0);
        // Over the nails judged, rims left out.
        EXPECT_NEAR(expected, removed, 1e-3 * expected) << "removed volume";

        HeightField parallel(20, 0.2f, -2.0f);
        // The threads share the grid and read the tool and moves by reference. These outlive them
        // because of the join below; k is captured by value since the loop goes on changing it.
        std::vector<std::thread> threads;
        for (int32_t k = 0; k < 4; ++k)
            threads.emplace_back(
                [&, k]()
                {
                    // Every thread has its own options, intersector and sweepers. The interleaving
                    // (4, k) assigns it a quarter of the rows, so no nail is written by two
                    // threads.
                    qvvSolidIntersectorStaticOptions options = StaticOptions(stampStep);
                    options.m_interleaving = FieldInterleaving(4, k);
                    qvvSolidIntersectorOneSide one(parallel.grid, nullptr, options);
                    qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(
                        tool.contour, one, 0.001);
                    RunMoves(one, moves, false);
                });
        // All threads must have finished, flushes included, before the nails are read.
        for (std::thread& t : threads)
            t.join();
        // Compared exactly, without a tolerance: dividing the rows among intersectors must not
        // change the arithmetic of a single nail.
        int differing = 0;
        for (int32_t r = 0; r < serial.N(); ++r)
            for (int32_t c = 0; c < serial.N(); ++c)
                if (serial.grid.GetElement(c, r).m_height !=
                    parallel.grid.GetElement(c, r).m_height)
                    ++differing;
        EXPECT_EQ(0, differing) << "nails differ between one and four threads";
    }
}

} // namespace test_si_intersectors
