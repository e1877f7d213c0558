// Thread cuts and turned stocks through the engine: the helical groove a
// lathe insert leaves in every view, and the turned stock written as a
// surface of revolution.
#include "verifier/engine/qvvEngine.h"

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "testing/qvTempFolder.h"
#include "verifier/simulation/qvvPolygonIntersector.h"
#include "verifier/tests/qvvLatheInserts.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvStlReadBack.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_thread_turning
{

namespace
{

using qvvtest::FrameAt;
using Verifier::qvvEngine;
using Verifier::qvvExtFieldWorkpiece;
typedef cadcam::qvTPoint3d<float> P3;
typedef qvVeskanVerifier::TurningRotaryAxis Axis;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const long double kPi = 3.14159265358979323846264338327950288L;

// The stock is 20 long on the turning axis, a square of half width 5 across.
const float kHalfWidth = 5.0f;
const float kLength = 20.0f;
const float kPrecision = 0.1f;

const qvvExtFieldWorkpiece::ViewIndex kViews[3] = {
    qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX, qvvExtFieldWorkpiece::VIEW_ZXY};

using qvvtest::RectangleSolid;

// An insert of the width along the axis and the height outwards from the
// tip; its holder starts far enough out to stay clear of the stock.
cadcam::qvConstToolPtr Insert(double width, double height, double holderBottom)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool(
        cadcam::qvCuttingPartDefinition<double>(RectangleSolid(0.0, width, 0.0, height)),
        cadcam::qvHolderDefinition<double>(
            RectangleSolid(0.0, width, holderBottom, holderBottom + 4.0)),
        kMetric)));
}

// A point given in the system whose turning axis is x, in the machine's.
P3 Machine(const P3& p, Axis axis)
{
    return qvvTurningTransformations::Transform_From_TurningAxisIsX_System(p, axis);
}

// The tool frame with its tip at axial position a and distance r from the
// axis; the insert's profile lies in the plane through the axis.
MATH::Frame<float> TipAt(float a, float r, Axis axis)
{
    return qvvTurningTransformations::Transform_From_TurningAxisIsX_System(FrameAt(a, 0, r), axis);
}

class TurningEngine : public qvvEngine
{
public:
    explicit TurningEngine(Axis axis) : m_axis(axis)
    {
        SuspendThreads();
        ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        SetPrecision(kPrecision);
        SetTurningRotaryAxis(axis);
    }

    void SquareStock()
    {
        const P3 lo = Machine(P3(0, -kHalfWidth, -kHalfWidth), m_axis);
        const P3 hi = Machine(P3(kLength, kHalfWidth, kHalfWidth), m_axis);
        SetStockCube(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    }

    // One straight pass with the tip at the radius from `start` to past the
    // stock's end.
    void Pass(float start, float radius)
    {
        Cut(TipAt(start, radius, m_axis), TipAt(kLength + 2, radius, m_axis));
    }

    qvvExtFieldWorkpiece& Field()
    {
        auto* field = dynamic_cast<qvvExtFieldWorkpiece*>(GetActiveWorkpiece().GetPointer());
        EXPECT_NE(nullptr, field);
        return *field;
    }

    // The material of each view summed from its nails: every interval's
    // length times the cell it stands for.
    void ViewVolumes(long double volumes[3])
    {
        OnSimulationEnded();
        for (int v = 0; v < 3; ++v)
        {
            const Verifier::qvvListSurface& view = Field().GetView(kViews[v]);
            const auto& xs = view.GetXScaling();
            const auto& ys = view.GetYScaling();
            long double sum = 0.0L;
            for (int32_t i = 0; i < xs.m_count; ++i)
                for (int32_t j = 0; j < ys.m_count; ++j)
                {
                    const Verifier::qvvSurfaceElementList* nail = view.GetNail(i, j);
                    if (nail == nullptr)
                        continue;
                    for (size_t k = 0; k + 1 < nail->size(); k += 2)
                        sum +=
                            static_cast<long double>((*nail)[k + 1].m_height) - (*nail)[k].m_height;
                }
            volumes[v] = sum * xs.m_step * ys.m_step;
        }
    }

private:
    Axis m_axis;
};

// A rectangular profile of the width w between the radii r0 and r1 carried
// round the axis: every area element travels 2 pi rho per turn, so the
// groove holds 2 pi (its first moment about the axis) per turn, as long as
// one turn does not overlap the next (pitch at least w).
long double GrooveVolume(long double w, long double r0, long double r1, long double turns)
{
    const long double firstMoment = w * (r1 * r1 - r0 * r0) / 2.0L;
    return 2.0L * kPi * firstMoment * turns;
}

TEST(ThreadTurning, HelicalGrooveHoldsTheSweptProfileInEveryView)
{
    struct Case
    {
        const char* name;
        Axis axis;
        float pitch;
        float offset;
        // Turned round to this radius first; 0: the square stock as it is.
        float turnedRadius;
        float tip;
        // Every trace written at once ("OmitSolidCaps3Plus2" off) instead
        // of gathered until the travel reverses.
        bool atOnce;
    };
    // The insert is 1 wide and 1.5 high; a tip at 2.5 keeps the buried
    // groove inside the square's inscribed circle, a tip at 3 under a
    // surface turned to 4 opens the groove to the surface.
    const float width = 1.0f;
    const float height = 1.5f;
    const Case cases[] = {
        {"buried, right hand", qvVeskanVerifier::TRA_X, 2.5f, 0.0f, 0.0f, 2.5f, false},
        {"buried, left hand", qvVeskanVerifier::TRA_X, -2.5f, 0.0f, 0.0f, 2.5f, false},
        // The end frame differs from where the last quarter ends by rounding
        // only, with a tilt against the travel.
        {"buried, started a third of a turn on", qvVeskanVerifier::TRA_X, 2.5f, 0.8f, 0.0f, 2.5f,
         false},
        {"buried, started half a turn on", qvVeskanVerifier::TRA_X, 2.5f, 1.25f, 0.0f, 2.5f, false},
        {"open to a turned surface", qvVeskanVerifier::TRA_X, 2.0f, 0.0f, 4.0f, 3.0f, false},
        {"buried, written trace by trace", qvVeskanVerifier::TRA_X, 2.5f, 0.8f, 0.0f, 2.5f, true},
        {"about y", qvVeskanVerifier::TRA_Y, 2.5f, 0.0f, 0.0f, 2.5f, false},
        {"about z", qvVeskanVerifier::TRA_Z, 2.5f, 0.0f, 0.0f, 2.5f, false},
    };
    // The thread runs 4 pitches along the axis, inside the stock's ends.
    const float start = 4.0f;
    const float turns = 4.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nOmitSolidCaps3Plus2=") +
                                              (c.atOnce ? "0" : "1") + "\n");
        TurningEngine engine(c.axis);
        engine.SquareStock();
        engine.SetTool(Insert(width, height, 8.0), 1);
        if (c.turnedRadius > 0.0f)
            engine.Pass(0.0f, c.turnedRadius);
        long double before[3];
        engine.ViewVolumes(before);

        const float end = start + turns * std::fabs(c.pitch);
        // Gathered sweeps reach the nails after the move: only a trace
        // written at once counts as a cut of the move itself.
        EXPECT_EQ(c.atOnce, engine.ThreadCut(TipAt(start, c.tip, c.axis), TipAt(end, c.tip, c.axis),
                                             c.pitch, c.offset, true));
        long double after[3];
        engine.ViewVolumes(after);

        const long double outer = c.turnedRadius > 0.0f ? c.turnedRadius : c.tip + height;
        const long double groove = GrooveVolume(width, c.tip, outer, turns);
        // The cells along the groove's walls are sampled half in, half out;
        // their errors mostly cancel (well under half a per cent), a cap
        // turned to the wrong side loses one and a half.
        const long double tolerance = 0.01L * groove;
        for (int v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(v);
            EXPECT_NEAR(static_cast<double>(groove), static_cast<double>(before[v] - after[v]),
                        static_cast<double>(tolerance));
        }
    }
}

// The inscribed polygon of n sides of the circle: n / 2 sin(2 pi / n) r^2.
long double PolygonShare(int sides)
{
    return sides / (2.0L * kPi) * std::sin(2.0L * kPi / sides);
}

TEST(ThreadTurning, TurnedStockIsWrittenAsAClosedSurfaceOfRevolution)
{
    struct Case
    {
        const char* name;
        Axis axis;
        float radius;
    };
    const float R = 4.5f;
    const Case cases[] = {
        {"about x, turned to 3", qvVeskanVerifier::TRA_X, 3.0f},
        {"about x, turned to 1.5", qvVeskanVerifier::TRA_X, 1.5f},
        {"about z, turned to 3", qvVeskanVerifier::TRA_Z, 3.0f},
    };
    // The pass starts with the insert's near side at 5: the last 15 are turned.
    const float passStart = 5.0f;
    const long double L = kLength - passStart;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TurningEngine engine(c.axis);
        // The spindle always turns: the stock is written from its profile.
        engine.SetTurningSpindleMode(1);
        engine.SetStockCylinder(kLength, R, P3(0, 0, 0), Machine(P3(1, 0, 0), c.axis));
        engine.SetTool(Insert(0.5, 6.0, 8.0), 1);
        qvtest::TempFolder folder;
        const std::string stockPath = folder.File("stock.stl");
        EXPECT_TRUE(engine.GetStockMesh(&stockPath).IsNull());
        const qvvtest::StlFacts stock = qvvtest::ReadStlBack(stockPath);

        engine.Pass(passStart, c.radius);
        engine.OnSimulationEnded();
        const std::string turnedPath = folder.File("turned.stl");
        EXPECT_TRUE(engine.GetStockMesh(&turnedPath).IsNull());
        const qvvtest::StlFacts turned = qvvtest::ReadStlBack(turnedPath);

        ASSERT_TRUE(stock.read);
        ASSERT_TRUE(turned.read);
        EXPECT_EQ(0u, stock.boundaryEdges);
        EXPECT_EQ(0u, turned.boundaryEdges);
        // Every cross-section is the 48-gon inscribed in the circle. The
        // radii and the pass's start lie on grid lines: the profile read
        // from the nails is the true one, up to a small share.
        const long double share = PolygonShare(48);
        const long double full = share * kPi * R * R * kLength;
        const long double removed = share * kPi * (R * R - c.radius * c.radius) * L;
        const long double tolerance = 0.002L * full;
        EXPECT_NEAR(static_cast<double>(full), stock.volume, static_cast<double>(tolerance));
        EXPECT_NEAR(static_cast<double>(full - removed), turned.volume,
                    static_cast<double>(tolerance));
        EXPECT_NEAR(static_cast<double>(removed), stock.volume - turned.volume,
                    static_cast<double>(tolerance));
    }
}

// A square insert lying flat (its plane normal down) moved straight up or
// down, then left standing with an orientation that differs from the last
// by rounding only, as the last frame of a thread does. The standstill has
// no direction: it must not decide the side of the end cap.
TEST(ThreadTurning, AStandstillBelowTheGridsResolutionKeepsTheCaps)
{
    typedef MATH::Quaternion<float> Q;
    typedef MATH::Frame<float> Frame;
    const Q flat = Q::FromAngleAxis(-90.0f, P3(1, 0, 0));
    // Tilts about x by 5e-7 either way: the far edge moves 1.5e-6, above
    // the sweeper's zero length, below the grid tolerance.
    const float halfTilt = 2.5e-7f;
    struct Case
    {
        const char* name;
        float from;
        float to;
        float tilt;
    };
    const Case cases[] = {
        {"plunged, tilted one way", 12.0f, 7.0f, halfTilt},
        {"plunged, tilted the other way", 12.0f, 7.0f, -halfTilt},
        {"lifted, tilted one way", 7.0f, 12.0f, halfTilt},
        {"lifted, tilted the other way", 7.0f, 12.0f, -halfTilt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvExtFieldWorkpiece workpiece;
        Verifier::qvvGeometry geometry;
        geometry.SetBox(P3(0, 0, 0), P3(10, 10, 10));
        workpiece.SetThreeViews(false);
        workpiece.SetPrecision(0.1f);
        workpiece.SetGeometry(geometry);
        Verifier::qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
        const float base = view.GetOrigin()[2];
        const auto volume = [&view]()
        {
            long double sum = 0.0L;
            for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
                for (int32_t col = 0; col < view.GetXScaling().m_count; ++col)
                {
                    const Verifier::qvvSurfaceElementList* nail = view.GetNail(col, r);
                    for (size_t k = 0; nail != nullptr && k + 1 < nail->size(); k += 2)
                        sum +=
                            static_cast<long double>((*nail)[k + 1].m_height) - (*nail)[k].m_height;
                }
            return sum * view.GetXScaling().m_step * view.GetYScaling().m_step;
        };
        const long double before = volume();

        Verifier::qvvPolygonIntersectorParameters parameters;
        parameters.m_definition = misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(
            new cadcam::qvExtrudedSolidDefinition<double>(RectangleSolid(0.0, 2.0, 0.0, 3.0)));
        parameters.m_view = &view;
        Verifier::qvvPolygonIntersector intersector(parameters);
        Verifier::qvvCutMarker marker;
        marker.m_value = 1.0f;
        const Verifier::qvvSolidIntersectorSubtractionOptions options;
        const Frame from(P3(4.05f, 3.05f, c.from - base), flat);
        const Frame to(P3(4.05f, 3.05f, c.to - base), flat);
        const Frame still(to.m_position, flat * Q(1.0f, c.tilt, 0.0f, 0.0f));
        intersector.Intersect(Verifier::qvvGeneralLinearToolTrace(from, to), marker, options);
        intersector.Intersect(Verifier::qvvGeneralLinearToolTrace(to, still), marker, options);
        intersector.Flush();
        // The rectangle of 2 by 3 sweeps the stock's top 3 (from 7 to 10).
        EXPECT_NEAR(18.0, static_cast<double>(before - volume()), 0.18);
    }
}

} // namespace

} // namespace test_thread_turning
