/*
 * Checks two steps that prepare contours by height. SplitIntoYMonotonePieces cuts arcs where they
 * turn between rising and falling, and copies lines and points. SplitToYMonotone builds from a
 * contour the rightmost upward chain, bottom to top, joining pieces at different x with horizontal
 * lines. Both return new contours, and the tests describe the expected elements with L for lines
 * and A for arcs.
 */
#include "foundation/cadcam/qv2dGeometryYMonotoneSplitter.h"

#include "test_geometry_2d_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_wildmagic_envelope
{

namespace
{

using namespace geometry2d_test;

typedef std::array<Xy, 2> Ends;
const double kEps = 1e-9;
const std::string kNotSupported = "Not supported by qv2dGeometryYMonotoneSplitter!";

// Each element: a line by its ends, or an arc by (start angle, sweep).
struct Expected
{
    // Selects the fields that count: start and sweep for an arc, ends for a line. The others are
    // left at zero and not compared.
    bool arc;
    Ends ends;
    double start, sweep;
};

Expected L(Xy a, Xy b)
{
    return {false, {{a, b}}, 0, 0};
}

Expected A(double start, double sweep)
{
    return {true, {}, start, sweep};
}

void ExpectElements(const qv2dContour<double>& contour, const std::vector<Expected>& expected)
{
    ASSERT_EQ(contour.GetCount(), expected.size());
    size_t i = 0;
    for (const ElementPtr& e : contour.GetElements())
    {
        SCOPED_TRACE(i);
        // The index moves on here, not at the end of the body, because the arc branch leaves
        // through continue.
        const Expected& x = expected[i++];
        if (x.arc)
        {
            const auto* arc = dynamic_cast<const qv2dArc<double>*>(e.GetPointer());
            // Must stop the helper on a wrong type, since the next lines use the pointer.
            ASSERT_NE(arc, nullptr);
            EXPECT_NEAR(arc->GetStartAngle(), x.start, kEps);
            EXPECT_NEAR(arc->GetSweepAngle(), x.sweep, kEps);
            continue;
        }
        ASSERT_NE(dynamic_cast<const qv2dLine<double>*>(e.GetPointer()), nullptr);
        EXPECT_NEAR(e->GetStartPoint()->GetX(), x.ends[0][0], kEps);
        EXPECT_NEAR(e->GetStartPoint()->GetY(), x.ends[0][1], kEps);
        EXPECT_NEAR(e->GetEndPoint()->GetX(), x.ends[1][0], kEps);
        EXPECT_NEAR(e->GetEndPoint()->GetY(), x.ends[1][1], kEps);
    }
}

// --- pieces ------------------------------------------------------------------

TEST(YMonotoneSplitter, ArcsAreCutAtTheTopAndBottomOfTheirCircle)
{
    // Cuts fall at 90 and 270 degrees, plus full turns. An arc from 200 sweeping 300 ends at 500,
    // so it is cut at 270 and 450 into sweeps of 70, 180 and 50. Passing 0 degrees is no cut,
    // because y keeps rising there. The clockwise arc from 135 to -45 is cut at 90 alone, into -45
    // and -135.
    const struct
    {
        const char* name;
        double start, sweep;
        std::vector<Expected> pieces;
    } cases[] = {
        {"FullCircle", 0, 360, {A(0, 90), A(90, 180), A(270, 90)}},
        {"WithinAQuarter", 10, 50, {A(10, 50)}},
        {"EndsAtTheTop", 30, 60, {A(30, 60)}},
        {"ThroughTheTop", 45, 90, {A(45, 45), A(90, 45)}},
        {"ThroughZero", 300, 120, {A(300, 120)}},
        {"ThroughBottomAndTop", 200, 300, {A(200, 70), A(270, 180), A(90, 50)}},
        // Clockwise: the pieces of the reversed arc, back in the given direction.
        {"Clockwise", 135, -180, {A(135, -45), A(90, -135)}},
        // Reversing keeps an angle of 360 as it is.
        {"ClockwiseFullCircle", 0, -360, {A(360, -90), A(270, -180), A(90, -90)}},
        {"NoSweep", 40, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto pieces =
            cadcam::SplitIntoYMonotonePieces(qv2dArc<double>(Pt(1, 2), 3, c.start, c.sweep));
        ExpectElements(*pieces, c.pieces);
        // The chain stays connected.
        const std::vector<Ends> ends = EndsOf(*pieces);
        // Starts at the second piece to compare it with the one before; with no pieces or one, the
        // loop does not run.
        for (size_t i = 1; i < ends.size(); ++i)
        {
            EXPECT_NEAR(ends[i][0][0], ends[i - 1][1][0], kEps);
            EXPECT_NEAR(ends[i][0][1], ends[i - 1][1][1], kEps);
        }
    }
}

TEST(YMonotoneSplitter, LinesPointsAndPolylinesAreCopied)
{
    const qv2dPolyLine<double> polyline = PolyLineOf({{0, 0}, {1, 1}, {2, 0}});
    const qv2dContour<double> contour =
        ContourOf({Line({5, 5}, {6, 6}), ElementPtr(new qv2dPoint<double>(7, 7))});
    const auto fromPolyline = cadcam::SplitIntoYMonotonePieces(polyline);
    ExpectElements(*fromPolyline, {L({0, 0}, {1, 1}), L({1, 1}, {2, 0})});
    const auto fromContour = cadcam::SplitIntoYMonotonePieces(contour);
    ASSERT_EQ(fromContour->GetCount(), 2u);
    // Different pointers show that the line was copied, not shared with the input.
    EXPECT_NE(fromContour->GetElements().front(), contour.GetElements().front());
    EXPECT_NE(
        dynamic_cast<const qv2dPoint<double>*>(fromContour->GetElements().back().GetPointer()),
        nullptr);
}

TEST(YMonotoneSplitter, OtherKindsAndMissingElementsAreRefused)
{
    const qv2dEllipse<double> ellipse(Pt(0, 0), 2, 1);
    const qv2dParabola<double> parabola(Pt(-1, -1), Pt(1, -1));
    const TestSpline spline;
    const TestCurve curve;
    for (const qv2dGeometry<double>* g :
         std::vector<const qv2dGeometry<double>*>{&ellipse, &parabola, &spline, &curve})
        ExpectPlainError([&] { cadcam::SplitIntoYMonotonePieces(*g); }, kNotSupported);
    // An ellipse inside a contour is refused with the same message, even after a line that is
    // supported.
    ExpectPlainError(
        []
        {
            cadcam::SplitToYMonotone(ContourOf(
                {Line({0, 0}, {0, 1}), ElementPtr(new qv2dEllipse<double>(Pt(0, 0), 2, 1))}));
        },
        kNotSupported);
    // A null element has its own message, different from that for an unsupported kind.
    ExpectPlainError(
        [] {
            cadcam::SplitToYMonotone(ContourOf({Line({0, 0}, {0, 1}), ElementPtr()}));
        },
        kNull);
}

// --- envelope ------------------------------------------------------------------

struct EnvelopeCase
{
    const char* name;
    qv2dContour<double> contour;
    std::vector<Expected> envelope;
};

class SplitToYMonotoneTest : public testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(SplitToYMonotoneTest, KeepsTheRightmostUpwardChain)
{
    const EnvelopeCase& c = GetParam();
    const size_t before = c.contour.GetCount();
    const auto envelope = cadcam::SplitToYMonotone(c.contour);
    ExpectElements(*envelope, c.envelope);
    // The input must keep its element count, and the loop below checks that the envelope shares no
    // element with it.
    EXPECT_EQ(c.contour.GetCount(), before);
    for (const ElementPtr& e : envelope->GetElements())
        for (const ElementPtr& original : c.contour.GetElements())
            EXPECT_NE(e, original);
}

// In Rectangle the right side rises and is kept with both horizontal sides, while the falling left
// side is dropped. In Circle the falling piece from 90 to 270 is dropped, and the rest is ordered
// from the bottom, so 270 comes before 0. In OverlappingUpwardLines the left line is kept up to y
// = 1, where the right one begins; the joining line (0,1)-(1,1) leads over to it, and the rest of
// the left line is lost.
INSTANTIATE_TEST_SUITE_P(
    Contours, SplitToYMonotoneTest,
    testing::Values(
        EnvelopeCase{"Empty", qv2dContour<double>(), {}},
        EnvelopeCase{"UpwardLine", LinesThrough({{0, 0}, {1, 2}}), {L({0, 0}, {1, 2})}},
        EnvelopeCase{"DownwardLine", LinesThrough({{1, 2}, {0, 0}}), {}},
        EnvelopeCase{"AllDownward", LinesThrough({{0, 5}, {1, 3}, {0, 1}, {2, 0}}), {}},
        EnvelopeCase{"Rectangle",
                     LinesThrough({{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}),
                     {L({0, 0}, {2, 0}), L({2, 0}, {2, 1}), L({2, 1}, {0, 1})}},
        EnvelopeCase{"Circle", ContourOf({Arc({0, 0}, 1, 0, 360)}), {A(270, 90), A(0, 90)}},
        EnvelopeCase{"OverlappingUpwardLines",
                     ContourOf({Line({0, 0}, {0, 2}), Line({1, 1}, {1, 3})}),
                     {L({0, 0}, {0, 1}), L({0, 1}, {1, 1}), L({1, 1}, {1, 3})}},
        // The left line reaches higher and takes over again above the right one.
        EnvelopeCase{"LeftLineReachesHigher",
                     ContourOf({Line({0, 0}, {0, 5}), Line({1, 1}, {1, 3})}),
                     {L({0, 0}, {0, 1}), L({0, 1}, {1, 1}), L({1, 1}, {1, 3}), L({1, 3}, {0, 3}),
                      L({0, 3}, {0, 5})}},
        // Two lines from one point: the one turning right wins in either order.
        EnvelopeCase{"ForkRightSecond",
                     ContourOf({Line({0, 0}, {-1, 1}), Line({0, 0}, {1, 1})}),
                     {L({0, 0}, {1, 1})}},
        EnvelopeCase{"ForkRightFirst",
                     ContourOf({Line({0, 0}, {1, 1}), Line({0, 0}, {-1, 1})}),
                     {L({0, 0}, {1, 1})}},
        // A bull-nose tool profile: tip, corner arc, side, and back down the axis.
        EnvelopeCase{
            "ToolProfile",
            ContourOf({Line({0, 0}, {3, 0}), Arc({3, 2}, 2, 270, 90), Line({5, 2}, {5, 10}),
                       Line({5, 10}, {0, 10}), Line({0, 10}, {0, 0})}),
            {L({0, 0}, {3, 0}), A(270, 90), L({5, 2}, {5, 10}), L({5, 10}, {0, 10})}}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return info.param.name; });

// A point can be copied as a piece, but here it lies at y = 3, above the line that ends at y = 2,
// and the call fails. The message is the one the contour splitter gives for a point, not
// kNotSupported.
TEST(SplitToYMonotone, PointAboveAnotherPieceCannotBeCut)
{
    ExpectPlainError(
        []
        {
            cadcam::SplitToYMonotone(
                ContourOf({Line({0, 0}, {0, 2}), ElementPtr(new qv2dPoint<double>(5, 3))}));
        },
        "Unable to split a point");
}

} // namespace

} // namespace test_wildmagic_envelope
