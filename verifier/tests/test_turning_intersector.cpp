/*
 * Cuts a cylindrical stock with extruded inserts and compares the material that disappears with
 * volumes worked out by hand. Stock fills a workpiece and measures it nail by nail, and its
 * parameters carry a raw pointer to that workpiece, so the Stock has to outlive the intersector
 * built from them. In the usual three-view case a pass changes the rotational field immediately
 * and the views follow at the flush; with the direct setting or a one-view workpiece the view
 * nails are cut during the call itself. Settings and message captures are scoped objects created
 * before the intersector, because some messages are issued while it is being constructed.
 */
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/simulation/qvvTurningIntersector.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/tests/qvvTurnedStock.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace test_turning_intersector
{

namespace
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Quaternion<float> Q;
typedef MATH::Frame<float> Frame;

const double kPi = 3.14159265358979323846;

// A cylinder stock about x.
constexpr float kStart = -2.0f;
constexpr float kEnd = 2.0f;
constexpr float kRadius = 1.5f;
constexpr float kPrecision = 0.1f;

// Closes the outline by adding its first point again at the end, so callers list each corner once.
// The outline must not be empty, because front() on an empty vector is undefined. The returned
// auto pointer takes over the new definition.
misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>
Insert(const std::vector<std::pair<double, double>>& outline)
{
    cadcam::qv2dPolyLine<double> contour;
    for (const auto& p : outline)
        contour.AddPoint(cadcam::qv2dPoint<double>(p.first, p.second));
    contour.AddPoint(cadcam::qv2dPoint<double>(outline.front().first, outline.front().second));
    cadcam::qvExtrudedContourSet<double> set;
    set.m_contours.push_back(contour);
    auto* definition =
        new cadcam::qvExtrudedSolidDefinition<double>(measures::qvUnitsFactory::METRIC);
    definition->SetContourSet(set);
    return misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(definition);
}

// A square-ended insert: profile x is along the turning axis, profile y
// (tool z) outwards from the tip.
misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> SquareInsert()
{
    return Insert({{0.0, 0.0}, {0.5, 0.0}, {0.5, 1.0}, {0.0, 1.0}});
}

// Bundles a filled workpiece with the volume measurements the tests rely on. Tests take a volume
// before and after a cut and compare the difference, so constant discretisation errors of the
// uncut stock largely cancel.
struct Stock
{
    qvvExtFieldWorkpiece workpiece;

    Stock()
    {
        // The box has to be set up before FillTurned puts material in it. It spans -2 to 2 along x
        // and -1.5 to 1.5 in y and z, exactly enclosing the cylinder.
        qvvtest::SetUpWorkpiece(workpiece, qvvtest::P3(kStart, -kRadius, -kRadius),
                                qvvtest::P3(kEnd, kRadius, kRadius), kPrecision);
        qvvtest::FillTurned(workpiece, qvvtest::Turned{kStart, kEnd, 0.0f, kRadius});
    }

    qvvTurningIntersectorParameters
    Parameters(const misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>& definition,
               int32_t axis = 0)
    {
        qvvTurningIntersectorParameters parameters;
        parameters.m_definition = definition;
        // Points at this object's own member, so the parameters and whatever is built from them
        // must not be used after the Stock is gone.
        parameters.m_workpiece = &workpiece;
        parameters.m_turningAxis = axis;
        parameters.m_interleaving = FieldInterleaving(1, 0);
        parameters.m_chordTolerance = 0.01f;
        return parameters;
    }

    // Material volume of a view: nail lengths times the cell area.
    double ViewVolume(int v)
    {
        const qvvListSurfaceView view(
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v)));
        double volume = 0.0;
        for (int32_t j = 0; j < view.GetYScaling().m_count; ++j)
            for (int32_t i = 0; i < view.GetXScaling().m_count; ++i)
            {
                const qvvSurfaceElementList& nail = *view.GetNail(i, j);
                // Elements come in pairs, the start and the end of a stretch of material. Testing
                // k + 1 against the size skips an empty nail without subtracting from an unsigned
                // zero, and an element without a partner is not counted.
                for (size_t k = 0; k + 1 < nail.size(); k += 2)
                    volume += nail[k + 1].m_height - nail[k].m_height;
            }
        // Each nail stands for one grid cell, so the summed lengths are multiplied once by the
        // cell area instead of inside the loop.
        return volume * view.GetXScaling().m_step * view.GetYScaling().m_step;
    }

    // Volume of revolution of the rotational field's axial lines (the
    // material at non-negative radius).
    double RotationalVolume()
    {
        const qvvDexelField1d& lines =
            workpiece.GetRotationalFieldInstance().GetField(0).GetFieldX();
        double volume = 0.0;
        for (int32_t k = 0; k < lines.GetCount(); ++k)
        {
            const qvvSurfaceElementList& nail = *lines.GetNail(k);
            for (size_t e = 0; e + 1 < nail.size(); e += 2)
            {
                // Heights are stored relative to the field's offset, and adding it gives the
                // radius. Clamping at zero drops what lies beyond the axis: a stretch from -0.2 to
                // 1.5 counts as 0 to 1.5, a disc of pi * 2.25, where squaring -0.2 would wrongly
                // take away a small disc.
                const double r0 = std::max(0.0, double(nail[e].m_height + lines.GetOffset()));
                const double r1 = std::max(0.0, double(nail[e + 1].m_height + lines.GetOffset()));
                volume += kPi * (r1 * r1 - r0 * r0);
            }
        }
        return volume * lines.GetScaling().m_step;
    }
};

// The value 7 is what OneViewIsCutDirectly later looks for in the boundaries left by a cut.
qvvCutMarker Marker()
{
    qvvCutMarker marker;
    marker.m_value = 7.0f;
    marker.m_flag1 = 1;
    return marker;
}

// The insert tip at radius r, moved along the axis from x0 to x1 with the
// profile plane through the axis (tool z outwards along world z).
qvvGeneralLinearToolTrace Pass(float x0, float x1, float r)
{
    // Both frames share one orientation, so the insert is only shifted. The tip is at profile
    // height 0, which makes r the radius left standing after the pass.
    return qvvGeneralLinearToolTrace(Frame(P3(x0, 0.0f, r), Q()), Frame(P3(x1, 0.0f, r), Q()));
}

// Lines are joined without a separator, so a text searched for is found even where it runs over
// from one captured line to the next.
std::string Joined(const qvvtest::DebugCapture& capture)
{
    std::string text;
    for (const std::string& line : capture.Lines())
        text += line;
    return text;
}

// The sign of the area tells the winding direction; this drops it for checks that are about size
// alone.
double AbsArea(const Korbel::ProfilePolygon& polygon)
{
    return std::fabs(polygon.SignedArea());
}

TEST(TurningIntersector, ConstructionAndContour)
{
    Stock stock;
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well. Reaching
    // ADD_FAILURE means that the constructor accepted axis 3, one past the last valid index.
    try
    {
        qvvTurningIntersector bad(stock.Parameters(SquareInsert(), 3));
        ADD_FAILURE() << "no throw";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Unknown turning-axis!");
    }

    qvvTurningIntersector square(stock.Parameters(SquareInsert()));
    ASSERT_EQ(square.GetContourParts().size(), 1u);
    EXPECT_NEAR(AbsArea(square.GetContourParts()[0].m_basePolygon), 0.5, 1e-9);
    // Construction prepares the contour but tests no nail, so the counters start from zero.
    EXPECT_EQ(square.GetNailTests(0) + square.GetNailTests(1) + square.GetNailTests(2), 0u);
    // X = 0.5 and Y = 1 with t = 0.01.
    EXPECT_NEAR(square.GetXAngleStep(), std::acos(1.0 - 0.02) * 180.0 / kPi, 1e-4);
    // The angle acos(1 - t / r) spans a chord that sags by t from a circle of radius r. For r =
    // 0.5 that is acos(0.98), about 11.48 degrees, and for r = 1 it is acos(0.99), about 8.11
    // degrees.
    EXPECT_NEAR(square.GetZAngleStep(), std::acos(1.0 - 0.01) * 180.0 / kPi, 1e-4);

    // A negative contour offset shrinks the part by its amount.
    qvvTurningIntersectorParameters shrunk = stock.Parameters(SquareInsert());
    // Every side moves inwards by 0.05, so x runs from 0.05 to 0.45 and y from 0.05 to 0.95, which
    // leaves 0.4 * 0.9 = 0.36 of the original 0.5.
    shrunk.m_contourOffset = -0.05f;
    qvvTurningIntersector inset(shrunk);
    ASSERT_EQ(inset.GetContourParts().size(), 1u);
    const Korbel::AABoundingBox<double, 2>& box = inset.GetContourParts()[0].m_basePolygon.GetBox();
    EXPECT_NEAR(box.GetMin()[0], 0.05, 1e-6);
    EXPECT_NEAR(box.GetMax()[1], 0.95, 1e-6);
    EXPECT_NEAR(AbsArea(inset.GetContourParts()[0].m_basePolygon), 0.4 * 0.9, 1e-6);

    // Without workpiece nothing is built.
    qvvTurningIntersectorParameters none = stock.Parameters(SquareInsert());
    none.m_workpiece = nullptr;
    try
    {
        qvvTurningIntersector missing(none);
        ADD_FAILURE() << "no throw";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }

    // A non-convex L becomes convex parts covering its area.
    qvvTurningIntersector l(stock.Parameters(
        Insert({{0.0, 0.0}, {2.0, 0.0}, {2.0, 0.5}, {0.5, 0.5}, {0.5, 2.0}, {0.0, 2.0}})));
    // No single convex polygon can cover the L, hence two parts at least; the exact split is left
    // open. The area is 2 * 0.5 for the foot plus 0.5 * 1.5 for the upright, 1.75 in all, and
    // overlapping parts would exceed it.
    ASSERT_GE(l.GetContourParts().size(), 2u);
    double area = 0.0;
    for (const qvvTurningContourPart& part : l.GetContourParts())
    {
        EXPECT_GT(part.m_basePolygon.SignedArea(), 0.0) << "counter-clockwise";
        area += AbsArea(part.m_basePolygon);
    }
    EXPECT_NEAR(area, 1.75, 1e-9);
}

// A revolved definition supplies no contour, yet construction succeeds. The intersector then has
// no parts, and both cutting and flushing must leave the stock as it was.
TEST(TurningIntersector, RevolvedPartHasNoContour)
{
    Stock stock;
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> revolved(
        new cadcam::qvRevolvedSolidDefinition<double>(measures::qvUnitsFactory::METRIC));
    qvvTurningIntersector intersector(stock.Parameters(revolved));
    EXPECT_TRUE(intersector.GetContourParts().empty());
    EXPECT_NE(Joined(capture).find("qvvLatheToolIntersector::InitializeToolContour: qvLatheTool "
                                   "has no contour!"),
              std::string::npos);
    const double before = stock.ViewVolume(0);
    const qvvTurningIntersectionResult r =
        intersector.Intersect(Pass(-3.0f, 0.0f, 1.0f), Marker(), {});
    EXPECT_FALSE(r.m_changed);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(intersector.Flush());
    // The counter goes up with each call, even one that returns false because nothing was waiting.
    EXPECT_EQ(intersector.GetFlushCount(), 1u);
    EXPECT_EQ(stock.ViewVolume(0), before);
}

// A pass from radius R down to r over length L removes pi (R^2 - r^2) L,
// from the rotational field at once and from the three views on flush.
TEST(TurningIntersector, TurningPassRemovesAnnulus)
{
    Stock stock;
    const float r = 1.0f;
    // The insert spans [x, x + 0.5]: the pass covers [-3, 0.5], of the stock
    // [-2, 0.5].
    const double length = 2.5;
    // The ring is pi * (2.25 - 1) * 2.5, about 9.82. The measured volume is a sum over discrete
    // nails, so it may differ by 5 percent, about 0.49.
    const double expected = kPi * (kRadius * kRadius - r * r) * length;
    const double tolerance = 0.05 * expected;

    // The field is updated before the first measurement, so that the later difference shows the
    // cut alone and not the update.
    stock.workpiece.GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(0, false);
    const double rotationalBefore = stock.RotationalVolume();
    double before[3];
    for (int v = 0; v < 3; ++v)
        before[v] = stock.ViewVolume(v);

    qvvTurningIntersector intersector(stock.Parameters(SquareInsert()));
    const qvvTurningIntersectionResult result =
        intersector.Intersect(Pass(-3.0f, 0.0f, r), Marker(), {});
    EXPECT_TRUE(result.m_changed);
    // The box describes the sweep of the tool and is not clipped to the stock: it starts at -3
    // although the material begins at -2, and ends at 0 plus the insert width of 0.5.
    EXPECT_NEAR(result.m_minimum[0], -3.0f, 1e-5f);
    EXPECT_NEAR(result.m_maximum[0], 0.5f, 1e-5f);
    for (int k = 1; k < 3; ++k)
    {
        // The insert is 1 high and its tip runs at radius 1, so a full turn reaches radius 2 in
        // both radial directions.
        EXPECT_NEAR(result.m_minimum[k], -2.0f, 1e-5f);
        EXPECT_NEAR(result.m_maximum[k], 2.0f, 1e-5f);
    }
    ASSERT_TRUE(intersector.HasIntersectionBuffer());
    EXPECT_NEAR(rotationalBefore - stock.RotationalVolume(), expected, tolerance);
    // Compared exactly, because the views must be untouched until the flush and not merely close
    // to their old volume.
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(stock.ViewVolume(v), before[v]) << "view " << v << " before the flush";

    EXPECT_TRUE(intersector.Flush());
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(before[v] - stock.ViewVolume(v), expected, tolerance) << "view " << v;
    // The first flush used up everything that was waiting, so the second reports no change. Both
    // calls are counted, which gives 2 below.
    EXPECT_FALSE(intersector.Flush());
    EXPECT_EQ(intersector.GetFlushCount(), 2u);

    // The same pass again takes nothing more.
    EXPECT_FALSE(intersector.Intersect(Pass(-3.0f, 0.0f, r), Marker(), {}).m_changed);
}

// The direct way ("UseOldXTurning") cuts the nails as rays at once.
TEST(TurningIntersector, DirectNailCut)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseOldXTurning=1\n");
    Stock stock;
    const float r = 1.0f;
    const double expected = kPi * (kRadius * kRadius - r * r) * 2.5;
    double before[3];
    for (int v = 0; v < 3; ++v)
        before[v] = stock.ViewVolume(v);
    qvvTurningIntersector intersector(stock.Parameters(SquareInsert()));
    EXPECT_TRUE(intersector.Intersect(Pass(-3.0f, 0.0f, r), Marker(), {}).m_changed);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(before[v] - stock.ViewVolume(v), expected, 0.05 * expected) << "view " << v;
    // Nails of all three directions take part. A hit is one of the tested nails, so the hits
    // cannot exceed the tests.
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_GT(intersector.GetNailTests(axis), 0u) << axis;
        EXPECT_GT(intersector.GetNailHits(axis), 0u) << axis;
        EXPECT_LE(intersector.GetNailHits(axis), intersector.GetNailTests(axis)) << axis;
    }
    // The nails have been cut already, so a flush must not remove the same ring a second time. Its
    // return value is not examined here, only the volumes.
    intersector.Flush();
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(before[v] - stock.ViewVolume(v), expected, 0.05 * expected) << "view " << v;
}

// A contour the decomposition refuses: rethrown without the fallback; with
// it the part becomes its hull, here without area, and is skipped.
TEST(TurningIntersector, DecompositionFailure)
{
    Stock stock;
    // Three points on one line enclose no area, so neither a decomposition nor a convex hull can
    // yield a usable polygon.
    const auto flat = Insert({{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}});
    {
        // The inner block ends these settings and this capture before the second round, which then
        // runs without ConvexHullFallback=0 and with an empty capture of its own.
        qvvtest::ScopedDebugSettings settings(
            "[DebugEngine]\nShowDebugMessages=1\nConvexHullFallback=0\n");
        qvvtest::DebugCapture capture;
        EXPECT_THROW(qvvTurningIntersector(stock.Parameters(flat)), misc::qvException);
        EXPECT_NE(Joined(capture).find("Could not decompose lathe-tool-contour: "),
                  std::string::npos)
            << Joined(capture);
    }
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    qvvTurningIntersector intersector(stock.Parameters(flat));
    EXPECT_TRUE(intersector.GetContourParts().empty());
    EXPECT_NE(Joined(capture).find("Encountered convex contour with only 0 points in "
                                   "qvvTurningIntersector::InitializeToolContour!"),
              std::string::npos)
        << Joined(capture);
}

// A one-view workpiece is cut directly and never gets a buffer.
TEST(TurningIntersector, OneViewIsCutDirectly)
{
    Stock stock;
    // Switched to one view before the intersector is built and before the volume is taken, so both
    // refer to the same single view.
    stock.workpiece.SetThreeViews(false);
    const float r = 1.0f;
    const double expected = kPi * (kRadius * kRadius - r * r) * 2.5;
    const double before = stock.ViewVolume(0);
    qvvTurningIntersector intersector(stock.Parameters(SquareInsert()));
    EXPECT_TRUE(intersector.Intersect(Pass(-3.0f, 0.0f, r), Marker(), {}).m_changed);
    EXPECT_NEAR(before - stock.ViewVolume(0), expected, 0.05 * expected);
    EXPECT_FALSE(intersector.HasIntersectionBuffer());
    // The counters are indexed by nail direction. The remaining view has its nails along z, index
    // 2, so the other two stay at zero.
    EXPECT_GT(intersector.GetNailTests(2), 0u);
    EXPECT_EQ(intersector.GetNailTests(0) + intersector.GetNailTests(1), 0u);
    EXPECT_FALSE(intersector.Flush());
    // New boundaries carry the marker.
    const qvvListSurfaceView view(stock.workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ));
    // One marked element is enough, and the loops stop there. The value 7 has an exact float
    // representation, so comparing with == is sound.
    bool marked = false;
    for (int32_t j = 0; j < view.GetYScaling().m_count && !marked; ++j)
        for (int32_t i = 0; i < view.GetXScaling().m_count && !marked; ++i)
            for (const auto& element : *view.GetNail(i, j))
                marked = marked || element.m_data.m_value == 7.0f;
    EXPECT_TRUE(marked);
    // The nail through the axis at x = -1 keeps [-1, 1] with outward normals.
    const int32_t i = static_cast<int32_t>(
        std::lround((-1.0f - view.GetXScaling().m_origin) / view.GetXScaling().m_step));
    const int32_t j = static_cast<int32_t>(
        std::lround((0.0f - view.GetYScaling().m_origin) / view.GetYScaling().m_step));
    // The chosen nail is the one nearest to y = 0, not necessarily on it, so its real y is taken
    // from the grid and the half chord from that. With y = 0.05 the half length would be about
    // 0.9987 instead of 1.
    const float y = static_cast<float>(j) * view.GetYScaling().m_step + view.GetYScaling().m_origin;
    const float half = std::sqrt(r * r - y * y);
    const qvvSurfaceElementList& nail = *view.GetNail(i, j);
    ASSERT_EQ(nail.size(), 2u);
    // Nail heights count from the view's origin, which is added back to compare them with world z.
    const float origin = stock.workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetOrigin()[2];
    EXPECT_NEAR(nail[0].m_height + origin, -half, 1e-3f);
    EXPECT_NEAR(nail[1].m_height + origin, half, 1e-3f);
    EXPECT_LT(nail[0].m_data.m_normalZ, -0.9f);
    EXPECT_GT(nail[1].m_data.m_normalZ, 0.9f);
}

// About y the work is done with y as the turning system's x: the box comes
// back in world axes, and the only view (nails along world z) is the second
// radial one, whose nails run along the turning system's y.
TEST(TurningIntersector, TurningAboutYGivesWorldBox)
{
    Stock stock;
    stock.workpiece.SetThreeViews(false);
    qvvTurningIntersector intersector(stock.Parameters(SquareInsert(), 1));
    // The pass of the other tests, given in world axes.
    const auto axis = qvVeskanVerifier::TurningRotaryAxis(1);
    const qvvGeneralLinearToolTrace trace(
        qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
            Frame(P3(-1.0f, 0.0f, 1.0f), Q()), axis),
        qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
            Frame(P3(0.5f, 0.0f, 1.0f), Q()), axis));
    const qvvTurningIntersectionResult result = intersector.Intersect(trace, Marker(), {});
    // Along world y the insert runs from -1 to 0.5 + 0.5 = 1, while x and z carry the radial reach
    // of 2. Limits left in the turning system would have the short range in the first component.
    const float minimum[3] = {-2.0f, -1.0f, -2.0f};
    const float maximum[3] = {2.0f, 1.0f, 2.0f};
    EXPECT_TRUE(result.m_changed);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(result.m_minimum[k], minimum[k], 1e-5f) << k;
        EXPECT_NEAR(result.m_maximum[k], maximum[k], 1e-5f) << k;
    }
    // For axis y the turning x, y and z are world y, z and x. Nails along world z therefore count
    // under index 1 here, while the same view counts under index 2 when turning about x.
    EXPECT_GT(intersector.GetNailTests(1), 0u);
    EXPECT_EQ(intersector.GetNailTests(0) + intersector.GetNailTests(2), 0u);
}

// A trace that turns the tool still cuts the full turn of every step.
TEST(TurningIntersector, RotatingTraceCutsForwardAndBack)
{
    Stock stock;
    qvvTurningIntersector intersector(stock.Parameters(SquareInsert()));
    // -30 degrees about the profile plane's normal: the insert's back
    // corner swings towards -x while the plane keeps the axis.
    const Q turned(std::cos(-kPi / 12.0), 0.0f, std::sin(-kPi / 12.0), 0.0f);
    const qvvGeneralLinearToolTrace trace(Frame(P3(1.0f, 0.0f, 1.2f), Q()),
                                          Frame(P3(1.0f, 0.0f, 1.2f), turned));
    const qvvTurningIntersectionResult result = intersector.Intersect(trace, Marker(), {});
    EXPECT_TRUE(result.m_changed);
    // The corner (0, 1) ends at x = 1 - sin 30 = 0.5; the tip stays at 1.
    EXPECT_NEAR(result.m_minimum[0], 0.5f, 1e-4f);
    // This limit comes from the starting pose, where the corner (0.5, 0) lies at 1.5. By the end
    // it has moved in to 1 + 0.5 * cos 30, about 1.43, so a box of the final pose alone would be
    // too small.
    EXPECT_NEAR(result.m_maximum[0], 1.5f, 1e-4f);
}

TEST(TurningIntersector, StatisticsLines)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nPrintSolidNailCuts=1\n");
    qvvtest::DebugCapture capture;
    {
        // The inner block destroys the intersector and the stock before the capture is read, so
        // text written during their destruction is included.
        Stock stock;
        qvvTurningIntersector intersector(stock.Parameters(SquareInsert()));
        intersector.Flush();
    }
    const std::string text = Joined(capture);
    // Nothing was cut, only flushed, so every pair of counters reads zero.
    EXPECT_NE(text.find(": 0 / 0 (X: 0 / 0) (Y: 0 / 0) (Z: 0 / 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("Lathe tool nailcuts for "), std::string::npos);
    EXPECT_NE(text.find("Lathe tool flushs for "), std::string::npos);
}

} // namespace

} // namespace test_turning_intersector
