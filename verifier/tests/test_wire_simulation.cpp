#include "foundation/misc/qvException.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/intersection/qvvWireIntersector.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test_wire_simulation
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef qvvWireIntersector::Piece Piece;

struct V3
{
    double x, y, z;
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    double operator[](int k) const { return k == 0 ? x : (k == 1 ? y : z); }
};

V3 Unit(const V3& v)
{
    return v * (1.0 / std::sqrt(v.Dot(v)));
}

P3 ToP3(const V3& v)
{
    return P3(float(v.x), float(v.y), float(v.z));
}

misc::qvAutoPointer<cadcam::qvTool> WireTool(float diameter, float length)
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvWireTool(diameter, length, measures::qvUnitsFactory::METRIC));
}

void SetBoxStock(qvvWorkpiece& workpiece, const P3& low, const P3& high, float precision)
{
    qvvGeometry geometry;
    geometry.SetBox(low, high);
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
}

MoveCuttingResult CutWire(qvvWorkpiece& workpiece, const qvvTool& tool, const P3& p0, const P3& a0,
                          const P3& p1, const P3& a1, float moveId = 3.0f,
                          bool withPrecision = true)
{
    qvvAdditionalMoveParameters parameters;
    parameters.m_moveId = moveId;
    qvvToolMove move(new qvvRevolvedLinearToolTrace(p0, a0, p1, a1), parameters);
    MoveSimulationOptions options;
    options.m_precision = withPrecision ? workpiece.GetPrecision() : 0.0f;
    return SimulateWireMove(move, tool, options, workpiece);
}

// The material of a view: interval lengths of every nail times the cell area.
long double ViewVolume(const qvvListSurface& view)
{
    long double length = 0.0L;
    for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
        for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
        {
            const qvvSurfaceElementList* nail = view.GetNail(c, r);
            if (nail == nullptr)
                continue;
            for (size_t i = 0; i + 1 < nail->size(); i += 2)
                length += (*nail)[i + 1].m_height - (*nail)[i].m_height;
        }
    return length * view.GetXScaling().m_step * view.GetYScaling().m_step;
}

// The world point of view v at grid coordinates (u, w) and nail coordinate h.
V3 ViewToWorld(int v, double u, double w, double h)
{
    if (v == qvvExtFieldWorkpiece::VIEW_YZX)
        return {h, u, w};
    if (v == qvvExtFieldWorkpiece::VIEW_ZXY)
        return {w, h, u};
    return {u, w, h};
}

int NailAxis(int v)
{
    return v == qvvExtFieldWorkpiece::VIEW_YZX ? 0 : (v == qvvExtFieldWorkpiece::VIEW_ZXY ? 1 : 2);
}

// Squared distance of q from the segment a -> b.
double SegmentDistance2(const V3& q, const V3& a, const V3& b)
{
    const V3 d = b - a;
    const double len2 = d.Dot(d);
    double t = len2 > 0.0 ? (q - a).Dot(d) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const V3 e = q - (a + d * t);
    return e.Dot(e);
}

// The swept wire as many wire positions: the segments between the linearly
// moved ends.
struct SweptWire
{
    std::vector<V3> a;
    std::vector<V3> b;
};

// The parameter range of the line p + t d inside the box, in long double.
void LineInBox(const V3& p, const V3& d, const float* low, const float* size, double& t0,
               double& t1)
{
    t0 = -1e30;
    t1 = 1e30;
    for (int k = 0; k < 3; ++k)
    {
        if (std::fabs(d[k]) <= 1e-6)
            continue;
        const long double u0 = (low[k] - (long double)p[k]) / d[k];
        const long double u1 = (low[k] + (long double)size[k] - p[k]) / d[k];
        t0 = std::max(t0, double(std::min(u0, u1)));
        t1 = std::min(t1, double(std::max(u0, u1)));
    }
}

typedef std::vector<std::pair<double, double>> Intervals;

// The parts of the line origin + h e (e a unit axis) within distance r of
// some sampled wire position, merged. The distance to one segment is convex
// along the line: its sublevel set is found by a ternary search for the
// minimum and bisection on both sides.
Intervals SweptIntervals(const SweptWire& wire, const V3& origin, int axis, double r)
{
    const V3 e = ViewToWorld(0, axis == 0, axis == 1, axis == 2);
    const double r2 = r * r;
    Intervals found;
    for (size_t s = 0; s < wire.a.size(); ++s)
    {
        // Far from the segment's box the line cannot come near it.
        bool far = false;
        for (int k = 0; k < 3; ++k)
            far = far || (k != axis && (origin[k] < std::min(wire.a[s][k], wire.b[s][k]) - r ||
                                        origin[k] > std::max(wire.a[s][k], wire.b[s][k]) + r));
        if (far)
            continue;
        auto f = [&](double h) { return SegmentDistance2(origin + e * h, wire.a[s], wire.b[s]); };
        double x0 = -40.0, x1 = 40.0;
        for (int i = 0; i < 64; ++i)
        {
            const double m0 = x0 + (x1 - x0) / 3.0, m1 = x1 - (x1 - x0) / 3.0;
            if (f(m0) < f(m1))
                x1 = m1;
            else
                x0 = m0;
        }
        const double m = (x0 + x1) / 2.0;
        if (f(m) > r2)
            continue;
        double a = -40.0, b = m;
        for (int i = 0; i < 40; ++i)
        {
            const double c = (a + b) / 2.0;
            (f(c) <= r2 ? b : a) = c;
        }
        double c0 = m, c1 = 40.0;
        for (int i = 0; i < 40; ++i)
        {
            const double c = (c0 + c1) / 2.0;
            (f(c) <= r2 ? c0 : c1) = c;
        }
        found.emplace_back(b, c0);
    }
    std::sort(found.begin(), found.end());
    Intervals merged;
    for (const auto& i : found)
        if (!merged.empty() && i.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, i.second);
        else
            merged.push_back(i);
    return merged;
}

// Length of the nail's material inside [from, to].
double MaterialIn(const qvvSurfaceElementList& nail, double base, double from, double to)
{
    double length = 0.0;
    for (size_t i = 0; i + 1 < nail.size(); i += 2)
    {
        const double m0 = std::max(from, nail[i].m_height + base);
        const double m1 = std::min(to, nail[i + 1].m_height + base);
        length += std::max(0.0, m1 - m0);
    }
    return length;
}

} // namespace

TEST(WireSimulation, AHeightFieldRefusesTheWireWithTheFiveAxisText)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, P3(0, 0, 0), P3(4, 4, 2), 0.1f);
    qvvTool tool(WireTool(0.5f, 10.0f));
    try
    {
        CutWire(workpiece, tool, P3(1, 2, -1), P3(0, 0, 1), P3(3, 2, -1), P3(0, 0, 1));
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Wire-simulation only supported for 5ax-mode. Please choose a "
                  "5ax-workpiece-model!",
                  e.GetErrorMessage());
    }
}

// A vertical wire of radius r moved by D along x through the whole height H
// of a box cuts a slot whose cross-section is a stadium: H (2 r D + pi r^2).
TEST(WireSimulation, AVerticalWireMovedSidewaysCutsTheStadiumSlot)
{
    const float radius = 0.5f, travel = 5.0f, height = 4.0f;
    const long double section = 2.0L * radius * travel + M_PIl * radius * radius;
    for (bool threeViews : {false, true})
    {
        SCOPED_TRACE(threeViews ? "three views" : "one view");
        qvvExtFieldWorkpiece workpiece;
        workpiece.SetThreeViews(threeViews);
        SetBoxStock(workpiece, P3(0, 0, 0), P3(10, 8, height), 0.05f);
        qvvTool tool(WireTool(2.0f * radius, 30.0f));
        std::vector<long double> before;
        for (int v = 0; v < workpiece.GetViewCount(); ++v)
            before.push_back(ViewVolume(workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v))));

        // Halfway between two rows, so that the rows sample the slot's width
        // by the midpoint rule.
        const qvVeskanVerifier::FieldCoordinateScaling& rows =
            workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetYScaling();
        const float y =
            rows.m_origin + (std::floor((4.0f - rows.m_origin) / rows.m_step) + 0.5f) * rows.m_step;
        const MoveCuttingResult result =
            CutWire(workpiece, tool, P3(2, y, -3), P3(0, 0, 1), P3(2 + travel, y, -3), P3(0, 0, 1));
        EXPECT_EQ(ElementResultFlags(true, false, true), result.GetElementFlags(CuttingEdge));
        for (int32_t type : {NonCuttingEdge, Arbor, Holder})
            EXPECT_EQ(ElementResultFlags(), result.GetElementFlags(type));
        // The box of the swept wire, clipped to the field along the wire.
        const MoveCuttingResult::Box& box = result.GetChangedBox();
        EXPECT_NEAR(2.0f - radius, box.m_min.x, 1e-4f);
        EXPECT_NEAR(2.0f + travel + radius, box.m_max.x, 1e-4f);
        EXPECT_NEAR(y - radius, box.m_min.y, 1e-4f);
        EXPECT_NEAR(y + radius, box.m_max.y, 1e-4f);
        EXPECT_LT(box.m_min.z, 0.0f);
        EXPECT_GT(box.m_max.z, height);

        for (int v = 0; v < workpiece.GetViewCount(); ++v)
        {
            SCOPED_TRACE(v);
            const qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v));
            // Along z the side views sample the stock by their grid lines:
            // the height they see is the lines inside it times the step.
            long double seenHeight = height;
            if (v != qvvExtFieldWorkpiece::VIEW_XYZ)
            {
                const qvVeskanVerifier::FieldCoordinateScaling& z =
                    v == qvvExtFieldWorkpiece::VIEW_YZX ? view.GetYScaling() : view.GetXScaling();
                int lines = 0;
                for (int32_t k = 0; k < z.m_count; ++k)
                {
                    const double at = z.m_origin + k * double(z.m_step);
                    lines += at > 0.0 && at < height;
                }
                seenHeight = (long double)lines * z.m_step;
            }
            const long double expected = seenHeight * section;
            const long double removed = before[v] - ViewVolume(view);
            EXPECT_NEAR(double(expected), double(removed), double(expected) * 0.005);
        }

        // A wire beside the box, parallel to its faces, reaches no nail.
        const MoveCuttingResult beside =
            CutWire(workpiece, tool, P3(20, 1, -3), P3(0, 0, 1), P3(20, 7, -3), P3(0, 0, 1));
        EXPECT_EQ(ElementResultFlags(), beside.GetElementFlags(CuttingEdge));
        // A tilted wire whose line misses the box has nothing inside it.
        const P3 tilted(0.6f, 0.0f, 0.8f);
        const MoveCuttingResult outside =
            CutWire(workpiece, tool, P3(30, 4, 0), tilted, P3(30, 6, 0), tilted);
        EXPECT_EQ(ElementResultFlags(), outside.GetElementFlags(CuttingEdge));
        EXPECT_TRUE(outside.GetChangedBox().IsEmpty());
    }
}

// A wire that turns while it moves sweeps the ruled surface between its
// start and end piece, thickened by the radius. Every nail of every view is
// judged against dense samples of that surface: material must be gone
// within r - delta of it and remain beyond r + delta.
TEST(WireSimulation, ATurningWireRemovesTheThickenedRuledSurface)
{
    const double radius = 0.4, delta = 0.02;
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    const P3 stockLow(0, 0, 0), stockHigh(8, 8, 4);
    SetBoxStock(workpiece, stockLow, stockHigh, 0.1f);
    qvvTool tool(WireTool(float(2.0 * radius), 30.0f));

    const V3 p0{2.5, 3.0, 2.0}, p1{5.5, 4.5, 2.0};
    const V3 a0 = Unit({0.35, 0.0, 1.0}), a1 = Unit({-0.3, 0.15, 1.0});
    const MoveCuttingResult result =
        CutWire(workpiece, tool, ToP3(p0), ToP3(a0), ToP3(p1), ToP3(a1));
    EXPECT_TRUE(result.GetElementFlags(CuttingEdge).m_cut);

    // The wire of the move: its point moves linearly, its axis turns at a
    // constant rate in the plane of both axes; each position is clipped to
    // the field box.
    const double turn = std::acos(a0.Dot(a1));
    SweptWire wire;
    const int samples = 160;
    for (int i = 0; i <= samples; ++i)
    {
        const double f = double(i) / samples;
        const V3 p = p0 + (p1 - p0) * f;
        const V3 a = a0 * (std::sin((1.0 - f) * turn) / std::sin(turn)) +
                     a1 * (std::sin(f * turn) / std::sin(turn));
        double t0, t1;
        LineInBox(p, a, workpiece.GetOrigin(), workpiece.GetSize(), t0, t1);
        wire.a.push_back(p + a * t0);
        wire.b.push_back(p + a * t1);
    }

    const float stock[2][3] = {{stockLow.x, stockLow.y, stockLow.z},
                               {stockHigh.x, stockHigh.y, stockHigh.z}};
    int cut = 0;
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        const qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v));
        const int axis = NailAxis(v);
        const double bottom = stock[0][axis], top = stock[1][axis];
        const double base = view.GetOrigin()[2];
        int failures = 0;
        for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
            for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
            {
                const double u =
                    view.GetXScaling().m_origin + c * double(view.GetXScaling().m_step);
                const double w =
                    view.GetYScaling().m_origin + r * double(view.GetYScaling().m_step);
                const V3 origin = ViewToWorld(v, u, w, 0.0);
                bool inside = true;
                for (int k = 0; k < 3; ++k)
                    if (k != axis &&
                        !(origin[k] > stock[0][k] + 0.01 && origin[k] < stock[1][k] - 0.01))
                        inside = false;
                if (!inside)
                    continue;
                const qvvSurfaceElementList& nail = *view.GetNail(c, r);
                const Intervals inner = SweptIntervals(wire, origin, axis, radius - delta);
                const Intervals outer = SweptIntervals(wire, origin, axis, radius + delta);
                bool good = true;
                for (const auto& i : inner)
                    good = good && MaterialIn(nail, base, i.first, i.second) < 1e-3;
                if (!inner.empty() && MaterialIn(nail, base, bottom, top) < (top - bottom) - 0.1)
                    ++cut;
                // Beyond the outer parts the stock stays.
                double from = bottom;
                for (size_t k = 0; k <= outer.size(); ++k)
                {
                    const double to = k < outer.size() ? std::min(top, outer[k].first) : top;
                    if (to > from)
                        good = good && MaterialIn(nail, base, from, to) > (to - from) - 1e-3;
                    if (k < outer.size())
                        from = std::max(from, outer[k].second);
                }
                if (!good && ++failures <= 10)
                {
                    std::string bounds;
                    for (const qvvSurfaceElement& element : nail)
                        bounds += " " + std::to_string(element.m_height + base);
                    ADD_FAILURE() << "view " << v << " nail " << c << "," << r << " at (" << u
                                  << ", " << w << "): nail" << bounds;
                }
            }
        EXPECT_EQ(0, failures);
    }
    EXPECT_GT(cut, 1000);
}

TEST(WireSimulation, StepAndPartitionCountsFollowTheTurnAndTheTravel)
{
    const double angle = 0.1005;
    const P3 turnedB(1.0f + 4.0f * float(std::sin(angle)), 0.0f, 4.0f * float(std::cos(angle)));
    const Piece vertical(P3(0, 0, 0), P3(0, 0, 4));
    struct Case
    {
        const char* name;
        Piece end;
        float maximalStepLength;
        int32_t steps;
        int32_t partitions;
        bool clamped;
    };
    // Turning by 0.1005: ten steps of 0.01; the mean travel v = 1.2007 in
    // steps of v / 10 gives 4 / (v / 10) + 1 = 34 partitions. A step length
    // bound of 0.5 allows v / 0.5 + 1 = 3 steps of 0.5: 4 / 0.5 + 1 = 9.
    const Case cases[] = {
        {"translation by 0.125", Piece(P3(0.125f, 0, 0), P3(0.125f, 0, 4)), 0.05f, 1, 4, false},
        {"standing still", vertical, 0.05f, 1, 1, false},
        {"turn", Piece(P3(1, 0, 0), turnedB), 0.001f, 10, 34, false},
        {"turn, long steps", Piece(P3(1, 0, 0), turnedB), 0.5f, 3, 9, false},
        {"translation by 1e-7", Piece(P3(1e-7f, 0, 0), P3(1e-7f, 0, 4)), 0.05f, 1,
         qvvWireStepCounts::kMaxCount, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvvWireStepCounts counts =
            qvvWireIntersector::ComputeStepCounts(vertical, c.end, c.maximalStepLength, 0.01f);
        EXPECT_EQ(c.steps, counts.m_steps);
        EXPECT_EQ(c.partitions, counts.m_partitions);
        EXPECT_EQ(c.clamped, counts.m_clamped);
    }
    // A step angle of 0 would divide by zero, and a step length bound of 0
    // bounds nothing: the steps are limited too.
    const qvvWireStepCounts zeroAngle =
        qvvWireIntersector::ComputeStepCounts(vertical, Piece(P3(1, 0, 0), turnedB), 0.0f, 0.0f);
    EXPECT_EQ(qvvWireStepCounts::kMaxCount, zeroAngle.m_steps);
    EXPECT_TRUE(zeroAngle.m_clamped);
}

// A step angle bound near 0 and no step length bound ask for more steps and
// partitions than the limit: both are limited and one warning line is
// written, not one per move.
TEST(WireSimulation, LimitedCountsAreReportedOnceAndTheMoveStillCuts)
{
    // Only the first step and partition run, so that the test stays short.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n"
                                          "WireMaxStepAngle=0.000000001\nWireMaxStep=0\n"
                                          "WireMaxPartition=0\n");
    qvvtest::DebugCapture capture;
    qvvExtFieldWorkpiece workpiece;
    SetBoxStock(workpiece, P3(0, 0, 0), P3(4, 4, 4), 0.1f);
    qvvTool tool(WireTool(0.5f, 10.0f));
    const P3 up(0, 0, 1), turned = ToP3(Unit({0.2, 0.0, 1.0}));
    testing::internal::CaptureStdout();
    const MoveCuttingResult first =
        CutWire(workpiece, tool, P3(1, 1, -1), up, P3(1.5f, 1, -1), turned, 1.0f, false);
    const MoveCuttingResult second =
        CutWire(workpiece, tool, P3(1, 3, -1), up, P3(1.5f, 3, -1), turned, 2.0f, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("WARNING: Wire step or partition count limited to 1000000.\n", out);
    EXPECT_TRUE(first.GetElementFlags(CuttingEdge).m_cut);
    EXPECT_TRUE(second.GetElementFlags(CuttingEdge).m_cut);
    int lines = 0;
    for (const std::string& line : capture.Lines())
        if (line.find("Computed wire-stepnum: 1000000, partition-num: 1000000") !=
            std::string::npos)
            ++lines;
    EXPECT_EQ(2, lines);
}

} // namespace test_wire_simulation
