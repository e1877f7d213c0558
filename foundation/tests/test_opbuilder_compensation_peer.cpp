#include "foundation/opbuilder/qvCutterCompensation.h"
#include "testing/qvPlaneMeasures.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The compensation offsets of closed profiles against Clipper's round-join
// offsets of the same profiles, a polygon library written apart from ours.
namespace test_opbuilder_compensation_peer
{

namespace
{

using namespace cadcam;
typedef std::pair<double, double> XY;

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// The polygonizing tolerance both offsets are made with.
constexpr double kChordal = 0.01;
// Clipper works on integers: a micrometre grid leaves 1e-6 of rounding.
constexpr double kClipperScale = 1e6;
constexpr double kZ = 1.5;
constexpr long double kHausdorffStep = 0.004L;
// Clipper's round joins step by the angle whose sagitta is its arc tolerance
// taken as a half step, so its chords leave the arc by up to twice that.
constexpr double kClipperArcTolerance = kChordal / 4;

std::vector<XY> Square()
{
    return {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
}

std::vector<XY> Circle()
{
    const int count = 360;
    std::vector<XY> points;
    for (int i = 0; i <= count; ++i)
    {
        const long double a = 2.0L * kPi * (i % count) / count;
        points.emplace_back(static_cast<double>(50 * std::cos(a)),
                            static_cast<double>(50 * std::sin(a)));
    }
    return points;
}

// Non-convex: the corner at (40, 40) turns right.
std::vector<XY> LShape()
{
    return {{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}, {0, 0}};
}

std::vector<XY> Compensate(const std::vector<XY>& profile, int side, double value)
{
    qvCompensationMoves part;
    for (const XY& p : profile)
    {
        misc::qvAutoPointer<qvCNCMove> move(new qv3axMove());
        move->SetPosition(qvTPoint3d<double>(p.first, p.second, kZ));
        move->SetMoveType(kCompensationProfile);
        part.push_back(move);
    }
    int state = kCompensationUnmarked;
    CompensateMovePart(part, 1, side, value, kChordal, state);
    std::vector<XY> points;
    for (const auto& move : part)
    {
        EXPECT_EQ(kZ, move->GetPosition().z);
        points.emplace_back(move->GetPosition().x, move->GetPosition().y);
    }
    return points;
}

// Left of a counter-clockwise profile is inside: Clipper shrinks it.
std::vector<std::vector<XY>> ClipperOffset(const std::vector<XY>& profile, int side, double off)
{
    ClipperLib::Path path;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        path.emplace_back(
            static_cast<ClipperLib::cInt>(std::llround(profile[i].first * kClipperScale)),
            static_cast<ClipperLib::cInt>(std::llround(profile[i].second * kClipperScale)));
    ClipperLib::ClipperOffset offset(2.0, kClipperArcTolerance * kClipperScale);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, (side == 0 ? -off : off) * kClipperScale);
    std::vector<std::vector<XY>> polygons;
    for (const ClipperLib::Path& result : solution)
    {
        polygons.emplace_back();
        for (const ClipperLib::IntPoint& p : result)
            polygons.back().emplace_back(p.X / kClipperScale, p.Y / kClipperScale);
    }
    return polygons;
}

using qvtest::SegmentDistance;

// Distance to the closed polygon through the points. Segments whose box lies
// farther than the best so far are skipped; hint is the segment that was
// nearest last time (neighbouring samples share it), tried first.
long double PolygonDistance(XY p, const std::vector<XY>& polygon, std::size_t& hint)
{
    const std::size_t n = polygon.size();
    const auto segment = [&](std::size_t i)
    { return SegmentDistance(p, polygon[i], polygon[(i + 1) % n]); };
    hint %= n;
    long double best = segment(hint);
    for (std::size_t i = 0; i < n; ++i)
    {
        const XY& a = polygon[i];
        const XY& b = polygon[(i + 1) % n];
        if (std::min(a.first, b.first) - p.first >= best ||
            p.first - std::max(a.first, b.first) >= best ||
            std::min(a.second, b.second) - p.second >= best ||
            p.second - std::max(a.second, b.second) >= best)
            continue;
        const long double d = segment(i);
        if (d < best)
        {
            best = d;
            hint = i;
        }
    }
    return best;
}

long double PolygonDistance(XY p, const std::vector<XY>& polygon)
{
    std::size_t hint = 0;
    return PolygonDistance(p, polygon, hint);
}

// The largest distance from a point of a's outline, sampled every
// kHausdorffStep along each edge, to b's outline; distance to an outline
// changes no faster than the point moves, so the samples miss the true
// largest distance by at most half a step.
long double DirectedHausdorff(const std::vector<XY>& a, const std::vector<XY>& b)
{
    long double worst = 0;
    std::size_t hint = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const XY& s = a[i];
        const XY& e = a[(i + 1) % a.size()];
        const long double length = std::hypot(e.first - s.first, e.second - s.second);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / kHausdorffStep)));
        for (int k = 0; k < steps; ++k)
        {
            const long double t = static_cast<long double>(k) / steps;
            const XY p(static_cast<double>(s.first + t * (e.first - s.first)),
                       static_cast<double>(s.second + t * (e.second - s.second)));
            worst = std::max(worst, PolygonDistance(p, b, hint));
        }
    }
    return worst;
}

long double Area(const std::vector<XY>& polygon)
{
    return std::fabs(qvtest::SignedArea(polygon));
}

struct Case
{
    const char* name;
    std::vector<XY> profile;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"square", Square()}, {"circle", Circle()}, {"L shape", LShape()}};
    return cases;
}

// Every case compensated on either side by either value.
struct Setting
{
    const Case* c;
    int side;
    double value;
};

std::vector<Setting> Settings()
{
    std::vector<Setting> settings;
    for (const Case& c : Cases())
        for (const int side : {0, 1})
            for (const double value : {4.0, 10.0})
                settings.push_back({&c, side, value});
    return settings;
}

std::string TraceOf(const Setting& s)
{
    return std::string(s.c->name) + " side " + std::to_string(s.side) + " value " +
           std::to_string(s.value);
}

} // namespace

// Both libraries put round-join vertices on the exact offset arc, ours with
// chords within the chordal tolerance of it, Clipper's within half of it;
// straight parts are exact. So the outlines lie within the chordal tolerance
// of each other, plus Clipper's grid. The areas differ by less than what the
// chords cut off the join arcs, at most arc length x tolerance, the arcs of a
// closed profile's offset adding up to a full turn of radius off; 1e-3 more
// covers the grid along a perimeter of some hundred units.
TEST(CompensationPeer, AgreesWithClipper)
{
    for (const Setting& s : Settings())
    {
        SCOPED_TRACE(TraceOf(s));
        const double off = s.value * kCompensationOffsetFactor;
        const std::vector<XY> ours = Compensate(s.c->profile, s.side, s.value);
        const std::vector<std::vector<XY>> theirs = ClipperOffset(s.c->profile, s.side, off);
        ASSERT_EQ(1u, theirs.size());
        ASSERT_GE(ours.size(), 4u);

        const double hausdorff = static_cast<double>(
            std::max(DirectedHausdorff(ours, theirs[0]), DirectedHausdorff(theirs[0], ours)));
        EXPECT_LE(hausdorff, kChordal + 2.0 / kClipperScale);
        const double areaTolerance = static_cast<double>(2 * kPi * off * kChordal) + 1e-3;
        EXPECT_NEAR(static_cast<double>(Area(theirs[0])), static_cast<double>(Area(ours)),
                    areaTolerance);
    }
}

// No compensated move comes nearer to the programmed profile than the offset
// less the tolerance, on either side.
TEST(CompensationPeer, NoMoveGougesTheProfile)
{
    for (const Setting& s : Settings())
    {
        SCOPED_TRACE(TraceOf(s));
        const double off = s.value * kCompensationOffsetFactor;
        std::vector<XY> profile = s.c->profile;
        profile.pop_back();
        for (const XY& p : Compensate(s.c->profile, s.side, s.value))
            EXPECT_GT(static_cast<double>(PolygonDistance(p, profile)), off - kChordal)
                << p.first << ", " << p.second;
    }
}

} // namespace test_opbuilder_compensation_peer
