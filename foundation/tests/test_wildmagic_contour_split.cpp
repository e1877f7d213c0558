/*
 * Checks cutting contours by a directed line: pieces left of it, or lying along it, go to the
 * first output, pieces right of it to the second. A Split visitor takes the line, both outputs and
 * an option, and geometry reaches it through AcceptVisitor. SplitContourAtHeight cuts horizontally
 * and takes the lower output first. Both append to their outputs, and the pieces keep the order
 * and direction of the source contour.
 */
#include "foundation/cadcam/qv2dContourSplit.h"

#include "test_geometry_2d_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace test_wildmagic_contour_split
{

namespace
{

using namespace geometry2d_test;

typedef intersect::qv2dContourSplit<double, qv2dContour<double>> Split;
typedef std::array<Xy, 2> Ends;

const double kEps = 1e-9;

qv2dLine<double> MakeLine(Xy a, Xy b)
{
    return qv2dLine<double>(qv2dPoint<double>(a[0], a[1]), qv2dPoint<double>(b[0], b[1]));
}

// A size mismatch ends just this helper, since ASSERT_EQ returns from the enclosing function; the
// calling test goes on. The check guards the indexing of expected in the loop.
void ExpectEnds(const qv2dContour<double>& contour, const std::vector<Ends>& expected)
{
    const std::vector<Ends> actual = EndsOf(contour);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(i);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_NEAR(actual[i][k][0], expected[i][k][0], kEps);
            EXPECT_NEAR(actual[i][k][1], expected[i][k][1], kEps);
        }
    }
}

const std::vector<Xy> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
// The square cut at y = 1: the right side splits at (2,1) and the left side at (0,1). Each half
// gets three pieces, in the order the outline is walked from (0,0).
const std::vector<Ends> kSquareAbove = {{{{2, 1}, {2, 2}}}, {{{2, 2}, {0, 2}}}, {{{0, 2}, {0, 1}}}};
const std::vector<Ends> kSquareBelow = {{{{0, 0}, {2, 0}}}, {{{2, 0}, {2, 1}}}, {{{0, 1}, {0, 0}}}};

TEST(ContourSplit, EveryHolderOfLinesIsCutElementByElement)
{
    const qv2dContour<double> lines = LinesThrough(kSquare);
    qv2dClosedContour<double> closed;
    for (const ElementPtr& e : lines.GetElements())
        closed.PushBack(e);
    const qv2dPolyLine<double> polyline = PolyLineOf(kSquare);
    const struct
    {
        const char* name;
        const qv2dGeometry<double>* geometry;
    } cases[] = {{"contour", &lines}, {"closed contour", &closed}, {"polyline", &polyline}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv2dContour<double> first;
        qv2dContour<double> second;
        // The line runs towards +x, so its left is y > 1 and the upper half lands in first.
        Split split(MakeLine({-1, 1}, {3, 1}), first, second, intersect::IMPOSSIBLE_SPLIT_THROW);
        c.geometry->AcceptVisitor(split);
        ExpectEnds(first, kSquareAbove);
        ExpectEnds(second, kSquareBelow);
    }
}

TEST(ContourSplit, OutputsKeepWhatTheyHeldAndTheSplitLineIsACopy)
{
    qv2dContour<double> first = LinesThrough({{9, 9}, {9, 10}});
    qv2dContour<double> second;
    qv2dLine<double> line = MakeLine({-1, 1}, {3, 1});
    Split split(line, first, second, intersect::IMPOSSIBLE_SPLIT_THROW);
    // If the visitor shared this point, its line would run from (-1,-50) to (3,1) and miss the
    // square, and second would get nothing.
    line.GetStartPoint()->SetY(-50); // must not move the visitor's line
    LinesThrough(kSquare).AcceptVisitor(split);
    ASSERT_EQ(first.GetCount(), 4u);
    EXPECT_EQ(EndsOf(first)[0][0], (Xy{9, 9}));
    ExpectEnds(second, kSquareBelow);
}

TEST(ContourSplit, ArcsArePlacedByTheirPieces)
{
    qv2dContour<double> first;
    qv2dContour<double> second;
    Split split(MakeLine({-2, 0.5}, {2, 0.5}), first, second, intersect::IMPOSSIBLE_SPLIT_THROW);
    // The half circle meets y = 0.5 where the sine is 0.5, at 30 and 150 degrees. The middle
    // piece, 120 degrees long, goes first; the two 30 degree ends and the diameter go second.
    ContourOf({Arc({0, 0}, 1, 0, 180), Line({-1, 0}, {1, 0})}).AcceptVisitor(split);
    ASSERT_EQ(first.GetCount(), 1u);
    ASSERT_EQ(second.GetCount(), 3u);
    const auto& top = static_cast<const qv2dArc<double>&>(*first.GetElements().front());
    EXPECT_NEAR(top.GetStartAngle(), 30, kEps);
    EXPECT_NEAR(top.GetSweepAngle(), 120, kEps);
    ExpectEnds(second, {{{{1, 0}, {std::sqrt(0.75), 0.5}}},
                        {{{-std::sqrt(0.75), 0.5}, {-1, 0}}},
                        {{{-1, 0}, {1, 0}}}});
}

TEST(ContourSplit, SegmentAlongTheLineGoesFirstWhateverTheOption)
{
    // The kernels place every line and arc, so no option ever applies to
    // them, the unknown one included.
    for (unsigned option : {1u, 2u, 3u, 4u, 5u, 0u, 99u})
    {
        SCOPED_TRACE(option);
        qv2dContour<double> first;
        qv2dContour<double> second;
        Split split(MakeLine({0, 1}, {4, 1}), first, second, option);
        // Two segments lie on the line, one running with it and one against it, and both go first,
        // so their direction does not matter. The third lies to the right and goes second.
        ContourOf({Line({1, 1}, {3, 1}), Line({3, 1}, {1, 1}), Line({1, 0}, {3, 0})})
            .AcceptVisitor(split);
        ExpectEnds(first, {{{{1, 1}, {3, 1}}}, {{{3, 1}, {1, 1}}}});
        ExpectEnds(second, {{{{1, 0}, {3, 0}}}});
    }
}

TEST(ContourSplit, UnsplittableKindsStopWithTheirErrors)
{
    const TestSpline spline;
    const TestCurve curve;
    const qv2dEllipse<double> ellipse(Pt(0, 0), 2, 1);
    const qv2dParabola<double> parabola(Pt(-1, -1), Pt(1, -1));
    const qv2dPoint<double> point(0, 0);
    const qv2dLine<double> line = MakeLine({0, -1}, {0, 1});
    const struct
    {
        const char* text;
        // Taking the visitor as an argument gives each case a new Split with empty outputs. The
        // last case calls Visit with a line seen as its base type, so overload resolution picks
        // the base version and the line is refused.
        std::function<void(Split&)> visit;
    } cases[] = {
        {"Unable to split a point", [&](Split& s) { point.AcceptVisitor(s); }},
        {"Not Implemented yet", [&](Split& s) { ellipse.AcceptVisitor(s); }},
        {"Not Implemented yet", [&](Split& s) { parabola.AcceptVisitor(s); }},
        {"Not implemented", [&](Split& s) { spline.AcceptVisitor(s); }},
        {"Unable to copy abstract class", [&](Split& s) { curve.AcceptVisitor(s); }},
        {"Unable to copy abstract class",
         [&](Split& s) { s.Visit(static_cast<const qv2dGeometry<double>&>(line)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        qv2dContour<double> first;
        qv2dContour<double> second;
        // Even the option naming both outputs does not turn these errors into output.
        Split split(MakeLine({-3, 0}, {3, 0}), first, second, intersect::IMPOSSIBLE_SPLIT_TO_BOTH);
        ExpectPlainError([&] { c.visit(split); }, c.text);
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_TRUE(second.IsEmpty());
    }
}

// Elements are handled in order with no rollback. The first line is cut at (0,1) and both halves
// are delivered before the point throws; the line to (1,2) is not reached, or first would hold two
// elements.
TEST(ContourSplit, PointStopsTheContourAfterTheElementsBeforeIt)
{
    qv2dContour<double> first;
    qv2dContour<double> second;
    Split split(MakeLine({-1, 1}, {3, 1}), first, second, intersect::IMPOSSIBLE_SPLIT_TO_FIRST);
    const qv2dContour<double> contour = ContourOf(
        {Line({0, 0}, {0, 2}), ElementPtr(new qv2dPoint<double>(0, 2)), Line({0, 2}, {1, 2})});
    ExpectPlainError([&] { contour.AcceptVisitor(split); }, "Unable to split a point");
    ExpectEnds(first, {{{{0, 1}, {0, 2}}}});
    ExpectEnds(second, {{{{0, 0}, {0, 1}}}});
}

TEST(ContourSplit, MissingElementOrPointIsRefused)
{
    qv2dContour<double> first;
    qv2dContour<double> second;
    Split split(MakeLine({-1, 1}, {3, 1}), first, second, intersect::IMPOSSIBLE_SPLIT_TO_FIRST);
    // The line before the null element is cut as usual, which leaves its upper half in first when
    // the error comes.
    const qv2dContour<double> withHole = ContourOf({Line({0, 0}, {0, 2}), ElementPtr()});
    ExpectPlainError([&] { withHole.AcceptVisitor(split); }, kNull);
    EXPECT_EQ(first.GetCount(), 1u);
    // A null start point gives the same error as a null element, here on a visitor that has
    // already thrown once.
    const qv2dLine<double> broken(PointPtr(), Pt(1, 1));
    ExpectPlainError([&] { broken.AcceptVisitor(split); }, kNull);
}

// --- SplitContourAtHeight ----------------------------------------------------

struct HeightCase
{
    // Becomes part of the test name through the generator below, so it must be unique and hold
    // just letters, digits and underscores.
    const char* name;
    std::vector<Xy> profile;
    double height;
    std::vector<Ends> below;
    std::vector<Ends> above;
};

class SplitContourAtHeightTest : public testing::TestWithParam<HeightCase>
{
};

TEST_P(SplitContourAtHeightTest, SendsTheLowerPartBelowAndTheRestAbove)
{
    const HeightCase& c = GetParam();
    qv2dContour<double> below;
    qv2dContour<double> above;
    intersect::SplitContourAtHeight(LinesThrough(c.profile), c.height, below, above);
    {
        SCOPED_TRACE("below");
        ExpectEnds(below, c.below);
    }
    {
        SCOPED_TRACE("above");
        ExpectEnds(above, c.above);
    }
}

// In EndMill the side (5,0)-(5,20) is cut at (5,10). In StepAtTheHeight the side (3,0)-(3,10)
// merely touches the height with its end, so it goes below whole, with no zero-length piece above,
// while the step along y = 10 goes above.
INSTANTIATE_TEST_SUITE_P(
    Profiles, SplitContourAtHeightTest,
    testing::Values(
        HeightCase{"EndMill",
                   {{0, 0}, {5, 0}, {5, 20}, {0, 20}},
                   10,
                   {{{{0, 0}, {5, 0}}}, {{{5, 0}, {5, 10}}}},
                   {{{{5, 10}, {5, 20}}}, {{{5, 20}, {0, 20}}}}},
        // The tip lies at the height: along the line, so above.
        HeightCase{"HorizontalAtTheHeight",
                   {{0, 0}, {5, 0}, {5, 20}},
                   0,
                   {},
                   {{{{0, 0}, {5, 0}}}, {{{5, 0}, {5, 20}}}}},
        HeightCase{"StepAtTheHeight",
                   {{0, 0}, {3, 0}, {3, 10}, {5, 10}, {5, 20}},
                   10,
                   {{{{0, 0}, {3, 0}}}, {{{3, 0}, {3, 10}}}},
                   {{{{3, 10}, {5, 10}}}, {{{5, 10}, {5, 20}}}}},
        // Away from the axis the line still reaches the profile and cuts it.
        HeightCase{"AwayFromTheAxis",
                   {{8, 0}, {10, 0}, {10, 20}, {8, 20}, {8, 0}},
                   10,
                   {{{{8, 0}, {10, 0}}}, {{{10, 0}, {10, 10}}}, {{{8, 10}, {8, 0}}}},
                   {{{{10, 10}, {10, 20}}}, {{{10, 20}, {8, 20}}}, {{{8, 20}, {8, 10}}}}},
        // And on the other side of the axis.
        HeightCase{
            "LeftOfTheAxis", {{-4, 0}, {-4, 6}}, 2, {{{{-4, 0}, {-4, 2}}}}, {{{{-4, 2}, {-4, 6}}}}},
        HeightCase{"AboveEverything",
                   {{0, 0}, {5, 0}, {5, 20}},
                   30,
                   {{{{0, 0}, {5, 0}}}, {{{5, 0}, {5, 20}}}},
                   {}}),
    [](const testing::TestParamInfo<HeightCase>& info) { return info.param.name; });

TEST(SplitContourAtHeight, EmptyContourLeavesTheOutputsAlone)
{
    qv2dContour<double> below;
    // The segment already held shows that an empty input neither clears an output nor adds to it.
    qv2dContour<double> above = LinesThrough({{0, 0}, {1, 1}});
    intersect::SplitContourAtHeight(qv2dContour<double>(), 1, below, above);
    EXPECT_TRUE(below.IsEmpty());
    EXPECT_EQ(above.GetCount(), 1u);
}

TEST(SplitContourAtHeight, CornerArcIsCutAtTheHeight)
{
    // Bull nose: flat tip to x = 3, a quarter arc of radius 2 up to (5, 2).
    const qv2dContour<double> profile =
        ContourOf({Line({0, 0}, {3, 0}), Arc({3, 2}, 2, 270, 90), Line({5, 2}, {5, 10})});
    qv2dContour<double> below;
    qv2dContour<double> above;
    // The arc is centred at (3,2), so it meets y = 1 where the sine is -0.5, at 330 degrees. Its
    // 90 degree sweep from 270 splits into 60 below and 30 above.
    intersect::SplitContourAtHeight(profile, 1, below, above);
    ASSERT_EQ(below.GetCount(), 2u);
    ASSERT_EQ(above.GetCount(), 2u);
    const auto& low = static_cast<const qv2dArc<double>&>(*below.GetElements().back());
    const auto& high = static_cast<const qv2dArc<double>&>(*above.GetElements().front());
    EXPECT_NEAR(low.GetStartAngle(), 270, kEps);
    EXPECT_NEAR(low.GetSweepAngle(), 60, kEps);
    EXPECT_NEAR(high.GetStartAngle(), 330, kEps);
    EXPECT_NEAR(high.GetSweepAngle(), 30, kEps);
    EXPECT_NEAR(high.GetStartPoint()->GetY(), 1, kEps);
}

TEST(SplitContourAtHeight, PiecesStayOnTheirSideAndKeepTheWholeLength)
{
    // The seed is fixed, but standard libraries may draw different numbers from it, so the checks
    // state properties instead of exact pieces.
    std::mt19937 random(777);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        // A random chain of lines and quarter arcs.
        qv2dContour<double> contour;
        for (int i = 0; i < 12; ++i)
        {
            // Every third element is an arc, with a sweep between -180 and 180, so arcs run both
            // ways. Each element draws its own points, so neighbours are not joined.
            if (i % 3 == 2)
                contour.PushBack(Arc({coordinate(random), coordinate(random)}, 2,
                                     std::fabs(coordinate(random)) * 36, coordinate(random) * 18));
            else
                contour.PushBack(Line({coordinate(random), coordinate(random)},
                                      {coordinate(random), coordinate(random)}));
        }
        const double height = coordinate(random) * 0.5;
        qv2dContour<double> below;
        qv2dContour<double> above;
        intersect::SplitContourAtHeight(contour, height, below, above);
        // The box of an arc takes in its bulge, so this also catches a piece whose ends are on the
        // right side but whose middle crosses the height.
        for (const ElementPtr& e : below.GetElements())
            EXPECT_LE(e->GetBoundingBox().m_max.y, height + 1e-9);
        for (const ElementPtr& e : above.GetElements())
            EXPECT_GE(e->GetBoundingBox().m_min.y, height - 1e-9);
        // A lost or doubled piece shows up here even when it lies on its proper side.
        EXPECT_NEAR(below.GetLength() + above.GetLength(), contour.GetLength(), 1e-9);
    }
}

} // namespace

} // namespace test_wildmagic_contour_split
