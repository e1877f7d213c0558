/*
 * Sweeps flat insert outlines through a box of stock and compares the material removed with
 * results worked out by hand. The stock is a grid of nails, each a list of material intervals
 * along z. Insert() makes the solid definition, Stock::Parameters() ties it to the view, and the
 * intersector then receives tool traces through Intersect(), which either cuts the nails at once
 * or gathers the moves until Flush(). Frames go through Stock::Local() first, because traces
 * measure heights from the view's origin, while the expected values are world heights. An
 * intersector keeps a pointer to the view and a field from its pool, so each test declares its
 * Stock first and lets it outlive the intersector.
 */
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"
#include "verifier/simulation/qvvPolygonIntersector.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_polygon_intersector
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Quaternion<float> Q;
typedef MATH::Frame<float> Frame;

const long double kPi = 3.14159265358979323846L;

// Turns an outline into an extruded solid definition, adding the points in the order given. Tests
// pass outlines in either direction, with or without a repeated closing point, since the
// intersector is expected to normalise both. The definition made with new is handed straight to
// the returned pointer.
misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>
Insert(const std::vector<std::pair<double, double>>& outline)
{
    cadcam::qv2dPolyLine<double> contour;
    for (const auto& p : outline)
        contour.AddPoint(cadcam::qv2dPoint<double>(p.first, p.second));
    cadcam::qvExtrudedContourSet<double> set;
    set.m_contours.push_back(contour);
    auto* definition =
        new cadcam::qvExtrudedSolidDefinition<double>(measures::qvUnitsFactory::METRIC);
    definition->SetContourSet(set);
    return misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(definition);
}

// A threading insert: its tip at (0, 0), flanks rising by 2 per 1 aside,
// cut off at height 4.
misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> VInsert()
{
    return Insert({{0.0, 0.0}, {2.0, 4.0}, {-2.0, 4.0}});
}

// A box of stock with one view, plus the helpers that translate between world coordinates and that
// view. It owns the workpiece, so the references and pointers handed out below are good only as
// long as the Stock lives.
struct Stock
{
    Stock(const P3& low, const P3& high, float precision)
    {
        qvvGeometry geometry;
        geometry.SetBox(low, high);
        // One view is enough here, because View() reads VIEW_XYZ and nothing else.
        workpiece.SetThreeViews(false);
        workpiece.SetPrecision(precision);
        workpiece.SetGeometry(geometry);
    }

    qvvListSurface& View() { return workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ); }
    // The pool for the default interleaving. Tests that count reservations or reserve a buffer by
    // hand have to use this same pool.
    qvvIntermediateFieldPool& Pool()
    {
        return *View().GetIntersectionStructures().Get(FieldInterleaving()).GetFieldPool();
    }
    // Passes on the caller's definition pointer without copying the solid, so two calls with the
    // same pointer describe the same insert. The map test depends on this.
    qvvPolygonIntersectorParameters
    Parameters(const misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>& definition)
    {
        qvvPolygonIntersectorParameters parameters;
        parameters.m_definition = definition;
        parameters.m_view = &View();
        return parameters;
    }
    // A world point as the view's traces take it: the nail axis measured
    // from the view's origin.
    P3 Local(const P3& p) { return P3(p.x, p.y, p.z - View().GetOrigin()[2]); }

    qvvExtFieldWorkpiece workpiece;
};

// Adds up the lengths of the material intervals on each nail and multiplies the sum by the area of
// one grid cell. Elements come in pairs, entry then exit, so the loop steps by two; a null nail
// adds nothing. Heights are relative to the view's origin, which cancels in the difference. An
// untouched view gives exactly the same sum again, so tests may compare volumes with EXPECT_EQ to
// show that nothing was written.
long double ViewVolume(const qvvListSurface& view)
{
    long double length = 0.0L;
    for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
        for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
        {
            const qvvSurfaceElementList* nail = view.GetNail(c, r);
            for (size_t i = 0; nail != nullptr && i + 1 < nail->size(); i += 2)
                length += (*nail)[i + 1].m_height - (*nail)[i].m_height;
        }
    return length * view.GetXScaling().m_step * view.GetYScaling().m_step;
}

// The material intervals of a nail in world heights.
std::vector<std::pair<double, double>> Intervals(qvvListSurface& view, int32_t c, int32_t r)
{
    std::vector<std::pair<double, double>> intervals;
    const qvvSurfaceElementList* nail = view.GetNail(c, r);
    // Adding the origin back undoes what Stock::Local() subtracts, so the intervals can be
    // compared with plain world heights.
    const double origin = view.GetOrigin()[2];
    for (size_t i = 0; nail != nullptr && i + 1 < nail->size(); i += 2)
        intervals.emplace_back((*nail)[i].m_height + origin, (*nail)[i + 1].m_height + origin);
    return intervals;
}

// The intervals of the whole grid, row by row with the column running fastest. Nail (c, r) is at r
// * columns + c: with 101 columns, nail (3, 2) is entry 205. Tests that look up an original nail
// use this formula, so it must match the loops in TakeSnapshot().
typedef std::vector<std::vector<std::pair<double, double>>> Snapshot;

Snapshot TakeSnapshot(qvvListSurface& view)
{
    Snapshot snapshot;
    for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
        for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
            snapshot.push_back(Intervals(view, c, r));
    return snapshot;
}

// The node nearest to a coordinate, the inverse of NodeX() and NodeY(). With origin 0 and step
// 0.1, 3.04 gives 30 and 3.06 gives 31. The result is not clamped, so the coordinate must lie on
// the grid.
int32_t Index(const qvVeskanVerifier::FieldCoordinateScaling& s, double v)
{
    return static_cast<int32_t>(std::lround((v - s.m_origin) / s.m_step));
}

double NodeX(const qvvListSurface& view, int32_t c)
{
    return double(c) * view.GetXScaling().m_step + view.GetXScaling().m_origin;
}
double NodeY(const qvvListSurface& view, int32_t r)
{
    return double(r) * view.GetYScaling().m_step + view.GetYScaling().m_origin;
}

// The default options: Intersect() gathers the move and leaves the nails alone until a later move
// or Flush() writes it.
qvvSolidIntersectorSubtractionOptions Buffered()
{
    return qvvSolidIntersectorSubtractionOptions();
}

// Asks for the move to be cut into the nails before Intersect() returns, leaving nothing pending.
qvvSolidIntersectorSubtractionOptions AtOnce()
{
    qvvSolidIntersectorSubtractionOptions options;
    options.m_applyImmediately = 1;
    return options;
}

qvvCutMarker Move(float number)
{
    qvvCutMarker marker;
    marker.m_value = number;
    return marker;
}

// Compares all five result flags, in the order changed, reserved, buffered, skipped, open. Two
// patterns occur in these tests: a gathered move gives false, true, true, false, true, and a move
// applied at once gives its own change flag followed by four times false. EXPECT rather than
// ASSERT lets one failure show every flag that is off.
void ExpectFlags(const qvvSolidIntersectionResult& r, bool changed, bool reserved, bool buffered,
                 bool skipped, bool open)
{
    EXPECT_EQ(changed, r.m_changed);
    EXPECT_EQ(reserved, r.m_reserved);
    EXPECT_EQ(buffered, r.m_buffered);
    EXPECT_EQ(skipped, r.m_skipped);
    EXPECT_EQ(open, r.m_sweepOpen);
}

// The V insert upright (its plane x-z, identity orientation) with its tip at
// the point, as the view's trace takes it.
Frame Upright(Stock& stock, const P3& tip)
{
    return Frame(stock.Local(tip), Q());
}

} // namespace

// Runs the same groove through both ways of applying a cut and holds both to the same expected
// nails, so a difference between the two paths shows up here.
TEST(PolygonIntersector, AStraightGrooveHasTheInsertsProfileOnEveryNail)
{
    // The V reaches 2 below the top face: a groove of section 2 along y.
    const double y0 = 2.05, y1 = 7.05, tip = 8.0;
    for (bool atOnce : {false, true})
    {
        SCOPED_TRACE(atOnce ? "at once" : "buffered and flushed");
        Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.1f);
        qvvListSurface& view = stock.View();
        const long double before = ViewVolume(view);
        const Snapshot original = TakeSnapshot(view);
        {
            qvvPolygonIntersector intersector(stock.Parameters(VInsert()));
            const qvvGeneralLinearToolTrace trace(Upright(stock, P3(5, float(y0), float(tip))),
                                                  Upright(stock, P3(5, float(y1), float(tip))));
            const qvvSolidIntersectionResult r =
                intersector.Intersect(trace, Move(1), atOnce ? AtOnce() : Buffered());
            if (atOnce)
                ExpectFlags(r, true, false, false, false, false);
            else
            {
                ExpectFlags(r, false, true, true, false, true);
                EXPECT_TRUE(intersector.IsPending());
                // Exact equality is intended: a gathered move must not have changed a single nail
                // yet.
                EXPECT_EQ(before, ViewVolume(view));
                EXPECT_TRUE(intersector.Flush());
            }
            EXPECT_FALSE(intersector.IsPending());
            // A second flush has nothing left to write and must say so. The same holds after a
            // move applied at once.
            EXPECT_FALSE(intersector.Flush());
        }
        // Closed form: section 2 (the V above tip + 2) times length 5; the
        // nodes sample the section's kink.
        EXPECT_NEAR(double(before - ViewVolume(view)), 10.0, 0.05);
        // Every nail against the profile at its x.
        int checked = 0;
        for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
            for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
            {
                const double x = NodeX(view, c), y = NodeY(view, r);
                const auto& was = original[size_t(r) * view.GetXScaling().m_count + c];
                const auto intervals = Intervals(view, c, r);
                // The flank height above this nail. At x = 5.5 it is 8 + 2 * 0.5 = 9, so the nail
                // should keep 0 to 9; at x = 6 it reaches 10, the top face, and the groove ends.
                const double bottom = tip + 2.0 * std::fabs(x - 5.0);
                // The small margin leaves out nails at x = 4 and x = 6, where the flank only
                // touches the top face and rounding would decide the outcome.
                const bool inside = !was.empty() && y > y0 && y < y1 && bottom < 10.0 - 1e-6;
                if (!inside)
                {
                    // Nails outside the groove must match the snapshot exactly, not just closely,
                    // because the sweep has no reason to rewrite them.
                    EXPECT_EQ(was, intervals) << "x " << x << " y " << y;
                    continue;
                }
                ++checked;
                ASSERT_EQ(1u, intervals.size());
                EXPECT_NEAR(was[0].first, intervals[0].first, 1e-5);
                EXPECT_NEAR(bottom, intervals[0].second, 1e-4) << "x " << x << " y " << y;
            }
        // Guards against a loop that passes because it checked nothing. The groove is 5 long,
        // about 50 rows, and nearly 2 wide at the top, at least 19 columns strictly between x = 4
        // and x = 6.
        EXPECT_GE(checked, 50 * 19);
    }
}

TEST(PolygonIntersector, AHelicalThreadGrooveHasTheVolumeOfItsProfileTurned)
{
    // A rectangular profile r 6 ... 8, height 1, turned once about z while
    // it rises by the pitch 2: a helical sweep keeps volume, so the groove
    // holds 2 pi times the profile's first moment about the axis.
    Stock stock(P3(-10, -10, 0), P3(10, 10, 20), 0.1f);
    qvvListSurface& view = stock.View();
    const long double before = ViewVolume(view);
    const Snapshot original = TakeSnapshot(view);
    const float radius = 7.0f, pitch = 2.0f, z0 = 5.0f;
    qvvPolygonIntersector intersector(
        stock.Parameters(Insert({{-1.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {-1.0, 1.0}})));
    const int steps = 360;
    // The tool frame after k steps. The orientation turns with the position, so the profile's
    // width stays radial: at k = 90 the frame sits at (0, 7) with its x axis along +y and has
    // risen by 0.5. The cosine and sine take radians, while FromAngleAxis takes degrees. Each move
    // ends in exactly the frame from which the next one starts, as both come from the same call,
    // so the moves join without a gap.
    auto frameAt = [&](int k)
    {
        const float degrees = float(k) * 360.0f / float(steps);
        const float phi = degrees * float(kPi) / 180.0f;
        return Frame(stock.Local(P3(radius * std::cos(phi), radius * std::sin(phi),
                                    z0 + pitch * degrees / 360.0f)),
                     Q::FromAngleAxis(degrees, P3(0, 0, 1)));
    };
    int flushes = 0;
    for (int k = 0; k < steps; ++k)
    {
        // Taken before the move, so that a flush made inside Intersect() can be told from a move
        // that was only gathered; the result flags look the same in both cases.
        const long double volume = ViewVolume(view);
        const qvvSolidIntersectionResult r = intersector.Intersect(
            qvvGeneralLinearToolTrace(frameAt(k), frameAt(k + 1)), Move(float(k)), Buffered());
        ExpectFlags(r, false, true, true, false, true);
        // The nails change only where the travel reverses along x or y.
        if (ViewVolume(view) != volume)
            ++flushes;
    }
    // One full turn starts with x falling and y rising. The direction along y reverses at 90
    // degrees, along x at 180 and along y again at 270, which makes three writes. The last quarter
    // is still pending and is written by the Flush() below.
    EXPECT_EQ(3, flushes);
    EXPECT_TRUE(intersector.Flush());

    // Integrating r over 6 to 8 at height 1 gives (64 - 36) / 2 = 14, so the groove should hold
    // about 87.96. The one percent allowed covers the sampling by nails.
    const long double moment = (8.0L * 8.0L - 6.0L * 6.0L) / 2.0L;
    const long double expected = 2.0L * kPi * moment;
    EXPECT_NEAR(double(before - ViewVolume(view)), double(expected), double(expected) * 0.01);

    // Nails well inside the groove have the hole at the profile's height
    // for their angle; nails off the annulus are untouched.
    const double margin = 0.02;
    int inGroove = 0;
    for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
        for (int32_t c = 0; c < view.GetXScaling().m_count; ++c)
        {
            const double x = NodeX(view, c), y = NodeY(view, r);
            const double rho = std::hypot(x, y);
            // atan2 gives angles from -pi to pi. Shifting the negative ones by a full turn makes
            // theta grow from 0 to 2 pi along the path, as the height formula below needs.
            double theta = std::atan2(y, x);
            if (theta < 0.0)
                theta += 2.0 * double(kPi);
            const auto intervals = Intervals(view, c, r);
            const auto& was = original[size_t(r) * view.GetXScaling().m_count + c];
            if (rho < 6.0 - margin || rho > 8.0 + margin)
            {
                EXPECT_EQ(was, intervals) << "x " << x << " y " << y;
                continue;
            }
            // Also skips nails beside angle 0, where the start and the end of the helix meet at
            // different heights and the formula for one of them does not describe the other.
            if (rho < 6.0 + margin || rho > 8.0 - margin || theta < 0.01 ||
                theta > 2.0 * double(kPi) - 0.01)
                continue;
            ++inGroove;
            const double low = z0 + pitch * theta / (2.0 * double(kPi));
            // The groove lies inside the stock, so it splits the nail into a piece below and a
            // piece above. At theta = pi the low side is 5 + 1 = 6, so the pieces should be 0 to 6
            // and 7 to 20.
            ASSERT_EQ(2u, intervals.size()) << "x " << x << " y " << y;
            EXPECT_NEAR(low, intervals[0].second, 2e-3) << "x " << x << " y " << y;
            EXPECT_NEAR(low + 1.0, intervals[1].first, 2e-3) << "x " << x << " y " << y;
        }
    EXPECT_GT(inGroove, 8000);
}

// Covers the case where the faces swept by the edges are vertical and so give the nails no height.
// The same plunge is made as one move, as two gathered moves and as two flushed groups, and all
// three must leave the same nails.
TEST(PolygonIntersector, APlungeOfAFlatInsertIsBoundedByItsCaps)
{
    // A square insert lying flat (its plane normal down) plunged from 12 to
    // 7: its swept faces are vertical, the start cap gives the upper and the
    // end cap the lower bound of every nail under it.
    const Q flat = Q::FromAngleAxis(-90.0f, P3(1, 0, 0));
    struct Case
    {
        const char* name;
        std::vector<float> heights;
        // Flush after each move: the next group draws its own start cap.
        bool flushEach;
    };
    const std::vector<Case> cases = {
        {"one move", {12.0f, 7.0f}, false},
        {"two moves gathered", {12.0f, 9.5f, 7.0f}, false},
        {"two groups", {12.0f, 9.5f, 7.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.1f);
        qvvListSurface& view = stock.View();
        const long double before = ViewVolume(view);
        const Snapshot original = TakeSnapshot(view);
        qvvPolygonIntersector intersector(
            stock.Parameters(Insert({{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {0.0, 2.0}})));
        for (size_t k = 0; k + 1 < c.heights.size(); ++k)
        {
            const Frame from(stock.Local(P3(4.05f, 3.05f, c.heights[k])), flat);
            const Frame to(stock.Local(P3(4.05f, 3.05f, c.heights[k + 1])), flat);
            intersector.Intersect(qvvGeneralLinearToolTrace(from, to), Move(float(k)), Buffered());
            if (c.flushEach)
                intersector.Flush();
        }
        // Writes what the gathering cases still hold. With flushEach set there is nothing left at
        // this point, which is why the result is not checked.
        intersector.Flush();
        // The grid's step is a little above the precision: nodes sample the
        // square by their own cells.
        EXPECT_NEAR(double(before - ViewVolume(view)), 4.0 * 3.0, 0.12);
        int inside = 0;
        for (int32_t r = 0; r < view.GetYScaling().m_count; ++r)
            for (int32_t col = 0; col < view.GetXScaling().m_count; ++col)
            {
                const double x = NodeX(view, col), y = NodeY(view, r);
                const auto& was = original[size_t(r) * view.GetXScaling().m_count + col];
                const auto intervals = Intervals(view, col, r);
                if (!(x > 4.05 && x < 6.05 && y > 3.05 && y < 5.05))
                {
                    EXPECT_EQ(was, intervals) << "x " << x << " y " << y;
                    continue;
                }
                ++inside;
                ASSERT_EQ(1u, intervals.size());
                EXPECT_NEAR(7.0, intervals[0].second, 1e-4) << "x " << x << " y " << y;
            }
        // About 0.1 between nodes puts 20 of them across each side of the square, none on its
        // border, so exactly 400 nails must be cut.
        EXPECT_EQ(20 * 20, inside);
    }
}

// Looks at a nail that only the first move has passed between the two calls, to tell whether the
// second call wrote that move or kept gathering.
TEST(PolygonIntersector, MovesGatherUntilTheTravelReverses)
{
    struct Case
    {
        const char* name;
        // The second move's end; it starts where the first ended.
        P3 secondEnd;
        bool firstWrittenBySecond;
    };
    // Both second moves sink from 8 to 7. Only the direction along y differs, so it alone decides
    // whether the first move is written.
    const std::vector<Case> cases = {
        {"the same direction gathers", P3(5, 6.05f, 7), false},
        {"a reversal writes the first move", P3(5, 2.05f, 7), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.1f);
        qvvListSurface& view = stock.View();
        const long double before = ViewVolume(view);
        qvvPolygonIntersector intersector(stock.Parameters(VInsert()));
        const P3 a(5, 1.05f, 8), b(5, 4.05f, 8);
        ExpectFlags(
            intersector.Intersect(qvvGeneralLinearToolTrace(Upright(stock, a), Upright(stock, b)),
                                  Move(1), Buffered()),
            false, true, true, false, true);
        EXPECT_EQ(before, ViewVolume(view));
        ExpectFlags(intersector.Intersect(
                        qvvGeneralLinearToolTrace(Upright(stock, b), Upright(stock, c.secondEnd)),
                        Move(2), Buffered()),
                    false, true, true, false, true);
        // Column x = 5 at y = 3: the first move's V tip lies at 8.
        const int32_t column = Index(view.GetXScaling(), 5.0);
        const int32_t row = Index(view.GetYScaling(), 3.0);
        const double top = Intervals(view, column, row)[0].second;
        // While the first move is still gathered the nail reaches the top face at 10; once it has
        // been written the nail ends at the V's tip at 8.
        EXPECT_NEAR(c.firstWrittenBySecond ? 8.0 : 10.0, top, 1e-4);
        EXPECT_TRUE(intersector.IsPending());
        EXPECT_TRUE(intersector.Flush());
        // Both moves are in now; the second one, sinking from 8 at y 4.05
        // to 7 at y 2.05, is deeper where it passed.
        const double y = NodeY(view, row);
        // On the way back the tip falls by 1 over 2 along y, so at y = 3 it is at 7 + 0.95 / 2 =
        // 7.475, below the first move's 8. In the other case the second move starts at y 4.05 and
        // never reaches this row, so 8 remains.
        EXPECT_NEAR(c.firstWrittenBySecond ? 7.0 + (y - 2.05) / 2.0 : 8.0,
                    Intervals(view, column, row)[0].second, 1e-3);
    }
}

// Both passes travel along +y, so the direction does not reverse. Only the jump from y 3.05 to y
// 6.05 can make the second call write the first pass.
TEST(PolygonIntersector, AMoveStartingAwayFromTheLastEndDoesNotSweepTheGap)
{
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.1f);
    qvvListSurface& view = stock.View();
    qvvPolygonIntersector intersector(stock.Parameters(VInsert()));
    intersector.Intersect(
        qvvGeneralLinearToolTrace(Upright(stock, P3(5, 1.05f, 8)), Upright(stock, P3(5, 3.05f, 8))),
        Move(1), Buffered());
    const long double before = ViewVolume(view);
    // The next pass, further along y: the first is written, then the
    // second begins a sweep of its own.
    intersector.Intersect(
        qvvGeneralLinearToolTrace(Upright(stock, P3(5, 6.05f, 8)), Upright(stock, P3(5, 8.05f, 8))),
        Move(2), Buffered());
    EXPECT_LT(ViewVolume(view), before);
    EXPECT_TRUE(intersector.Flush());
    const int32_t column = Index(view.GetXScaling(), 5.0);
    const auto top = [&](double y)
    { return Intervals(view, column, Index(view.GetYScaling(), y))[0].second; };
    EXPECT_NEAR(8.0, top(2.0), 1e-4);
    // y = 4.5 lies in the gap between the passes. A sweep that joined the first end to the second
    // start would have cut this nail down to 8.
    EXPECT_NEAR(10.0, top(4.5), 1e-4);
    EXPECT_NEAR(8.0, top(7.0), 1e-4);
}

// Runs several moves through one intersector, each applied at once, so the changed flag must
// belong to its own move and nothing may carry over. A move that misses the stock is neither an
// error nor reported as skipped; it simply changes nothing.
TEST(PolygonIntersector, ApplyAtOnceReportsOnlyTheChange)
{
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.1f);
    qvvPolygonIntersector intersector(stock.Parameters(VInsert()));
    struct Step
    {
        const char* name;
        P3 from, to;
        bool changed;
    };
    const std::vector<Step> steps = {
        {"into the stock", P3(5, 1.05f, 8), P3(5, 3.05f, 8), true},
        {"on through the cut groove", P3(5, 3.05f, 8), P3(5, 3.55f, 8), true},
        {"above the stock", P3(5, 3.55f, 12), P3(5, 6.05f, 12), false},
        {"beside the grid", P3(30, 6.05f, 8), P3(30, 8.05f, 8), false},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(steps[i].name);
        const qvvSolidIntersectionResult r = intersector.Intersect(
            qvvGeneralLinearToolTrace(Upright(stock, steps[i].from), Upright(stock, steps[i].to)),
            Move(float(i)), AtOnce());
        ExpectFlags(r, steps[i].changed, false, false, false, false);
        EXPECT_FALSE(intersector.IsPending());
    }
    // Built to always apply, the buffered call applies too.
    qvvSolidIntersectorSubtractionOptions always;
    always.m_alwaysApplyImmediately = 1;
    ExpectFlags(intersector.Intersect(qvvGeneralLinearToolTrace(Upright(stock, P3(5, 6.05f, 8)),
                                                                Upright(stock, P3(5, 8.05f, 8))),
                                      Move(9), always),
                true, false, false, false, false);
}

// Counts reservations in the pool around the lives of several intersectors. A constructor that
// throws must leave the count as it was, or the field would stay taken with no object left to
// return it.
TEST(PolygonIntersector, TheFieldIsReservedForItsLifeAndOnlyForExtrudedInserts)
{
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.5f);
    qvvIntermediateFieldPool& pool = stock.Pool();
    const size_t reserved = pool.GetReservedCount();
    {
        qvvPolygonIntersector first(stock.Parameters(VInsert()));
        qvvPolygonIntersector second(
            stock.Parameters(Insert({{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}})));
        // The two differ only in their outlines, and each takes a field of its own.
        EXPECT_EQ(reserved + 2, pool.GetReservedCount());
        // The closing point is not a vertex of its own; a clockwise outline
        // is turned round.
        ASSERT_EQ(1u, second.GetSweeperCount());
        EXPECT_EQ(4u, second.GetLowerSweeper(0).GetPolygon().size());
        EXPECT_EQ(qvvPolygonSweeper::kLowerSide, second.GetLowerSweeper(0).GetSide());
        EXPECT_EQ(qvvPolygonSweeper::kUpperSide, second.GetUpperSweeper(0).GetSide());
        qvvPolygonIntersector clockwise(
            stock.Parameters(Insert({{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}})));
        const auto& polygon = clockwise.GetLowerSweeper(0).GetPolygon();
        // The sum of cross products is twice the signed area, positive for a counterclockwise
        // outline. The points as passed in would give -2; once turned round they give 2.
        double area = 0.0;
        for (size_t i = 0; i < polygon.size(); ++i)
            area += double(polygon[i].x) * polygon[(i + 1) % polygon.size()].y -
                    double(polygon[(i + 1) % polygon.size()].x) * polygon[i].y;
        EXPECT_GT(area, 0.0);
        // The closed polyline's points, its closing point too.
        EXPECT_EQ(5u, clockwise.GetJoinedPolyline().size());
        // 10^floor(log10(1e-6 * 10)).
        EXPECT_FLOAT_EQ(1e-5f, first.GetGridTolerance());
    }
    EXPECT_EQ(reserved, pool.GetReservedCount());

    misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> revolved(
        new cadcam::qvRevolvedSolidDefinition<double>(measures::qvUnitsFactory::METRIC));
    try
    {
        qvvPolygonIntersector intersector(stock.Parameters(revolved));
        FAIL() << "no throw";
    }
    catch (const misc::qvException& e)
    {
        // The message is compared as well as the type, because the null definition below throws
        // the same type for a different reason.
        EXPECT_EQ("qvvPolygonIntersector can only handle extruded Solids!", e.GetErrorMessage());
    }
    EXPECT_EQ(reserved, pool.GetReservedCount());
    try
    {
        qvvPolygonIntersector intersector(
            stock.Parameters(misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>()));
        FAIL() << "no throw";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

TEST(PolygonIntersector, TheMapKeepsAnIntersectorWhileItsParametersHold)
{
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.5f);
    qvvPolygonIntersectorMap& map = stock.View()
                                        .GetIntersectionStructures()
                                        .Get(FieldInterleaving())
                                        .GetPolygonIntersectorMap();
    // Kept in a variable so that both lookups carry the same definition pointer. The VInsert()
    // further down has the same shape but is a new object, and that is enough for the map to treat
    // it as another insert.
    const auto insert = VInsert();
    qvvPolygonIntersector* first = map.GetPolygonIntersector(7, stock.Parameters(insert));
    EXPECT_EQ(first, map.GetPolygonIntersector(7, stock.Parameters(insert)));
    EXPECT_EQ(1u, map.GetSize());
    // Another insert under the same key replaces it, after writing its cuts.
    first->Intersect(
        qvvGeneralLinearToolTrace(Upright(stock, P3(5, 1.25f, 8)), Upright(stock, P3(5, 4.25f, 8))),
        Move(1), Buffered());
    const long double before = ViewVolume(stock.View());
    // The replaced intersector still holds a gathered move, and the volume check below shows that
    // it was written before the object went. The pointer first is not used again after this call.
    map.GetPolygonIntersector(7, stock.Parameters(VInsert()));
    EXPECT_EQ(1u, map.GetSize());
    EXPECT_LT(ViewVolume(stock.View()), before);
}

// Drives a sweeper directly, with a field, container and scanner set up by hand, to see the
// motions it returns for a single edge and the cells that it leaves behind.
TEST(PolygonSweeper, AnEdgeMovingToBothSidesOfThePlaneIsSkippedWithItsLine)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.5f);
    qvvListSurface& view = stock.View();
    // Reserved by hand, so the test must give it back itself with the UnreserveBuffer() call at
    // the end.
    qvvIntermediateFieldPool::Buffer field = stock.Pool().ReserveBuffer();
    qvvFieldScanContainer container;
    container.m_x.m_scaling = view.GetXScaling();
    // The rows need the same interleaving as the pool the field came from, which Stock::Pool()
    // looks up with the default as well.
    container.m_y.m_scaling = qvvInterleavedAxisScaling(view.GetYScaling(), FieldInterleaving());
    qvvPolygonIntersector::LowContext context(&field->GetLowNailSetter(), &container);
    qvvPolygonSweeper::LowScanner scanner(&context);
    cadcam::qv2dPolyLine<double> triangle;
    // The repeated first point closes the outline and is expected to be dropped, which leaves
    // three vertices.
    for (const auto& p : {std::make_pair(0.0, 0.0), std::make_pair(1.0, 0.0),
                          std::make_pair(0.0, 1.0), std::make_pair(0.0, 0.0)})
        triangle.AddPoint(cadcam::qv2dPoint<double>(p.first, p.second));
    qvvPolygonSweeper sweeper(scanner, container, 1e-5f, triangle);
    EXPECT_EQ(3u, sweeper.GetPolygon().size());
    qvvtest::DebugCapture capture;
    const P3 n(0, 1, 0);
    // Along n, the first end goes from y 2 to 3 and the second from y 2 to 1. The edge therefore
    // crosses its own plane, which shows as motions of opposite sign.
    const qvvPolygonSweeper::EdgeMotion motion =
        sweeper.RasterizeLineSegmentMove(P3(2, 2, 2), P3(4, 2, 2), P3(2, 3, 1), P3(4, 1, 1), n);
    EXPECT_GT(motion.m_b, 0.0f);
    EXPECT_LT(motion.m_c, 0.0f);
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("ORIBEL: qvvPolygonSweeper (278):\t Self overlapping polygon-sweep not yet supported "
              "by qvvPolygonSweeper::RasterizeLineSegmentMove!\n",
              lines[0]);
    EXPECT_FALSE(field->HasPendingCells());
    // Inside the plane: both motions zero, nothing written, nothing logged.
    capture.Clear();
    const qvvPolygonSweeper::EdgeMotion inPlane =
        sweeper.RasterizeLineSegmentMove(P3(2, 2, 2), P3(4, 2, 2), P3(3, 2, 1), P3(5, 2, 1), n);
    EXPECT_EQ(0.0f, inPlane.m_b);
    EXPECT_EQ(0.0f, inPlane.m_c);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(field->HasPendingCells());
    // Moving along the normal through the stock writes the lower face.
    const qvvPolygonSweeper::EdgeMotion across =
        sweeper.RasterizeLineSegmentMove(P3(2, 2, 2), P3(4, 2, 4), P3(2, 5, 2), P3(4, 5, 4), n);
    EXPECT_FLOAT_EQ(1.0f, across.m_b);
    EXPECT_FLOAT_EQ(1.0f, across.m_c);
    EXPECT_TRUE(field->HasPendingCells());
    // A lower face alone bounds nothing: the cells are dropped.
    const long double before = ViewVolume(view);
    field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    EXPECT_EQ(before, ViewVolume(view));
    stock.Pool().UnreserveBuffer(field);
}

// The statistics are written by the destructor, so the intersector lives in an inner block and the
// lines are read after that block has ended.
TEST(PolygonIntersector, StatisticsAtDestructionWithPrintSolidNailCuts)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nPrintSolidNailCuts=1\n");
    Stock stock(P3(0, 0, 0), P3(10, 10, 10), 0.5f);
    qvvtest::DebugCapture capture;
    std::string address;
    {
        qvvPolygonIntersector intersector(stock.Parameters(VInsert()));
        std::ostringstream text;
        // The log names the intersector by its address. Streaming the pointer as const void* gives
        // the text to look for, and it has to be taken while the object still exists.
        text << static_cast<const void*>(&intersector);
        address = text.str();
        // Drops whatever was logged during construction, leaving the destructor's lines to be
        // searched.
        capture.Clear();
    }
    const std::vector<std::string> lines = capture.Lines();
    const std::string expected = "ORIBEL: qvvPolygonIntersector (69):\t Debug-Stats for "
                                 "polygon-intersector " +
                                 address + ":\n";
    // The line count stands for not found. The assertion after the loop then fails both when the
    // header is absent and when it is the last line, so reading lines[at + 1] stays within the
    // list.
    size_t at = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == expected)
            at = i;
    ASSERT_LT(at + 1, lines.size());
    EXPECT_NE(std::string::npos, lines[at + 1].find("SetHeight_Low: "));
}

} // namespace test_polygon_intersector
