/*
 * Tests how line, ellipse and cone-side segments clip a grid row down to the columns inside a
 * face. A row starts as one span open at both ends, and a segment's scan narrows or cuts the
 * qvvSpanList where the segment crosses the row's y. Spans exclude begin and include end, and
 * indices are floors of coordinates enlarged by e; the expected bounds follow from these two
 * rules. Expected values are worked out independently, from column sets, a quadratic in double,
 * dense sampling or hand calculation. Scans accumulate in the list, so an unrelated row needs a
 * Reset or a fresh list.
 */
#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/intersection/qvvSpanList.h"
#include "verifier/tests/qvvScanFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace test_si_segments
{

using namespace Verifier;
using namespace Verifier::SI;
using namespace Verifier::SI::FaceScanning;

namespace
{

typedef std::set<int32_t> Columns;

// Both ends are included, unlike the begin of a span: Range(13, 16) equals the span from 12 to 16.
// A last below the first gives an empty set.
Columns Range(int32_t firstIncluded, int32_t lastIncluded)
{
    Columns c;
    for (int32_t j = firstIncluded; j <= lastIncluded; ++j)
        c.insert(j);
    return c;
}

// The span list as a set of columns in a window, operated on by brute force.
struct ColumnOracle
{
    // The window must match the one passed to KeptColumns in the comparison. The cases use bounds
    // from -20 to 20, so columns on both sides of each bound are observed.
    Columns kept = Range(-40, 40);
    // Column a itself goes, because a becomes the excluded begin of a span.
    void ClipLeft(int32_t a)
    {
        // erase already returns the following iterator, so the loop advances only when a column is
        // kept.
        for (auto it = kept.begin(); it != kept.end();)
            it = *it <= a ? kept.erase(it) : std::next(it);
    }
    // Column a itself stays, because a becomes the included end of a span.
    void ClipRight(int32_t a)
    {
        for (auto it = kept.begin(); it != kept.end();)
            it = *it > a ? kept.erase(it) : std::next(it);
    }
    // Drops first < j <= second, so first stays and second goes. With first equal to second
    // nothing is removed.
    void Remove(int32_t first, int32_t second)
    {
        for (auto it = kept.begin(); it != kept.end();)
            it = (*it > first && *it <= second) ? kept.erase(it) : std::next(it);
    }
};

} // namespace

// ---------------------------------------------------------------- span list

TEST(SISpanList, OperationSequencesMatchColumnSets)
{
    enum Op
    {
        LEFT,
        RIGHT,
        REMOVE
    };
    struct Step
    {
        Op op;
        int32_t a;
        // Read for REMOVE only; LEFT and RIGHT carry a dummy 0 here.
        int32_t b;
    };
    // Operations run in order on one list. In the sixth case the last removal, -7 to 9, starts in
    // one hole and ends in another, so it swallows the spans (-5, 0] and (3, 8] and leaves (-20,
    // -10] and (12, 20]. The seventh removes exactly one existing span, (-5, 0]. LEFT 5 followed
    // by RIGHT 5 or RIGHT 2 leaves no column at all.
    const std::vector<std::vector<Step>> cases = {
        {{LEFT, 0, 0}, {RIGHT, 10, 0}, {REMOVE, 3, 7}},
        {{LEFT, 0, 0}, {RIGHT, 10, 0}, {REMOVE, 5, 5}},
        {{LEFT, 0, 0}, {RIGHT, 10, 0}, {REMOVE, -5, 3}},
        {{LEFT, 0, 0}, {RIGHT, 10, 0}, {REMOVE, 7, 20}},
        {{LEFT, 0, 0}, {RIGHT, 10, 0}, {REMOVE, -5, 20}},
        {{LEFT, -20, 0},
         {RIGHT, 20, 0},
         {REMOVE, -10, -5},
         {REMOVE, 0, 3},
         {REMOVE, 8, 12},
         {REMOVE, -7, 9}},
        {{LEFT, -20, 0}, {RIGHT, 20, 0}, {REMOVE, -10, -5}, {REMOVE, 0, 3}, {REMOVE, -5, 0}},
        {{LEFT, -20, 0},
         {RIGHT, 20, 0},
         {REMOVE, -10, -5},
         {REMOVE, 0, 3},
         {LEFT, -4, 0},
         {RIGHT, 1, 0}},
        {{LEFT, -20, 0}, {RIGHT, 20, 0}, {REMOVE, -10, -5}, {LEFT, -6, 0}, {RIGHT, -8, 0}},
        {{LEFT, 5, 0}, {RIGHT, 5, 0}},
        {{LEFT, 5, 0}, {RIGHT, 2, 0}},
        {{LEFT, -20, 0}, {RIGHT, 20, 0}, {REMOVE, 2, 4}, {REMOVE, 6, 8}, {REMOVE, 1, 9}},
    };
    for (size_t n = 0; n < cases.size(); ++n)
    {
        // Adds the case index to any failure message, since all cases share the same assertions.
        SCOPED_TRACE(n);
        qvvSpanList spans;
        ColumnOracle oracle;
        for (const Step& s : cases[n])
        {
            if (s.op == LEFT)
            {
                spans.ClipLeft(s.a);
                oracle.ClipLeft(s.a);
            }
            else if (s.op == RIGHT)
            {
                spans.ClipRight(s.a);
                oracle.ClipRight(s.a);
            }
            else
            {
                spans.RemoveRange(s.a, s.b);
                oracle.Remove(s.a, s.b);
            }
        }
        // Compares columns rather than spans, so the list is free to store touching spans such as
        // (0, 5] and (5, 10] separately.
        EXPECT_EQ(qvvtest::KeptColumns(spans, -40, 40), oracle.kept);
        // Sorted, disjoint, no empty spans left behind.
        const auto& list = spans.GetSpans();
        for (size_t k = 0; k < list.size(); ++k)
        {
            // Strict, because a span with begin equal to end holds no column.
            EXPECT_LT(list[k].begin, list[k].end);
            if (k > 0)
            {
                // Equality is allowed: the shared value is the included end of one span and the
                // excluded begin of the next, so no column is held twice.
                EXPECT_LE(list[k - 1].end, list[k].begin);
            }
        }
    }
}

// Pins the exact spans, which the column comparison above leaves open: (0, 10] without (3, 7] is
// (0, 3] and (7, 10], so column 3 stays and column 7 goes.
TEST(SISpanList, RemoveThreeToSevenSplitsTheSpan)
{
    qvvSpanList spans;
    spans.ClipLeft(0);
    spans.ClipRight(10);
    spans.RemoveRange(3, 7);
    ASSERT_EQ(spans.GetSpans().size(), 2u);
    EXPECT_EQ(spans.GetSpans()[0].begin, 0);
    EXPECT_EQ(spans.GetSpans()[0].end, 3);
    EXPECT_EQ(spans.GetSpans()[1].begin, 7);
    EXPECT_EQ(spans.GetSpans()[1].end, 10);
}

// One open end is enough to count as unbounded, while an emptied list does not count. Callers
// therefore have to ask IsEmpty and IsUnbounded separately.
TEST(SISpanList, BoundednessAndReset)
{
    qvvSpanList spans;
    EXPECT_TRUE(spans.IsUnbounded());
    spans.ClipRight(4); // right side only: still unbounded on the left
    EXPECT_TRUE(spans.IsUnbounded());
    spans.ClipLeft(-3);
    EXPECT_FALSE(spans.IsUnbounded());
    spans.ClipLeft(10); // drops everything
    EXPECT_TRUE(spans.IsEmpty());
    EXPECT_FALSE(spans.IsUnbounded());
    spans.Reset();
    ASSERT_EQ(spans.GetSpans().size(), 1u);
    // The two integer limits stand for the open ends, so a row that nothing has clipped is one
    // span between them.
    EXPECT_EQ(spans.GetSpans()[0].begin, INT32_MIN);
    EXPECT_EQ(spans.GetSpans()[0].end, INT32_MAX);
    // A hole in the unbounded row keeps both open ends.
    spans.RemoveRange(0, 5);
    // The spans are now (INT32_MIN, 0] and (5, INT32_MAX]; the finite bounds around the hole do
    // not close the row.
    EXPECT_TRUE(spans.IsUnbounded());
}

// ---------------------------------------------------------------- index rounding

TEST(SIScanIndices, ColumnAndRowIndicesFloorTheEnlargedCoordinate)
{
    // Local row n of a grid with interleave k and offset i lies at origin + (n * k + i) * step.
    // The low index floors v - e and the high index floors v + e.
    struct Case
    {
        float origin, step, e;
        int32_t k, i;
        float v;
    };
    // Two cases traced: v = 2.1 with e = 0.25 gives low 1 (from 1.85) and high 2 (from 2.35). With
    // k = 3 and i = 1 the rows lie at 1, 4, 7, so v = 7.5 gives local row 2, and v = 0.5 gives -1,
    // whose row would lie at -2.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1, 0, 2.5f},   {0.0f, 1.0f, 0.25f, 1, 0, 2.1f},
        {-3.0f, 0.5f, 0.1f, 1, 0, -3.3f}, {0.0f, 1.0f, 0.0f, 3, 1, 0.5f},
        {0.0f, 1.0f, 0.0f, 3, 1, 7.5f},   {0.0f, 1.0f, 0.0f, 3, 2, -0.5f},
        {0.0f, 1.0f, 0.05f, 2, 1, -4.0f}, {10.0f, 2.0f, 0.0f, 4, 3, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        const qvvFieldScanContainer grid =
            qvvtest::MakeScanContainer(c.origin, c.step, 50, c.origin, c.step, 50, c.k, c.i, c.e);
        // Oracle: the largest local row n whose nail row i + k n lies at or
        // below the coordinate, in double.
        auto localRowAtOrBelow = [&](double v)
        {
            // Searching downwards makes the first match the largest row. The 1e-9 slack keeps a
            // row that lies exactly on the coordinate from being lost to rounding.
            for (int n = 60; n >= -60; --n)
                if (c.origin + double(n * c.k + c.i) * c.step <= v + 1e-9)
                    return n;
            return -61;
        };
        // Columns ignore k and i: only the rows are interleaved.
        auto columnAtOrBelow = [&](double v) { return int(std::floor((v - c.origin) / c.step)); };
        EXPECT_EQ(grid.m_y.GetLowIndex(c.v), localRowAtOrBelow(double(c.v) - c.e));
        EXPECT_EQ(grid.m_y.GetHighIndex(c.v), localRowAtOrBelow(double(c.v) + c.e));
        EXPECT_EQ(grid.m_x.GetLowIndex(c.v), columnAtOrBelow(double(c.v) - c.e));
        EXPECT_EQ(grid.m_x.GetHighIndex(c.v), columnAtOrBelow(double(c.v) + c.e));
    }
}

TEST(SIScanIndices, JustBelowTheFirstRowOfAnInterleavedGridIsRowMinusOne)
{
    // Thread 1 of 3: its first row is full row 1 at y = 1.
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 10, 0, 1, 10, 3, 1);
    // (0.99 - 1) / 3 is slightly negative and must floor to -1. Truncation towards zero would give
    // row 0, which lies above the coordinate.
    EXPECT_EQ(grid.m_y.GetLowIndex(0.99f), -1);
    EXPECT_EQ(grid.m_y.GetLowIndex(1.0f), 0);
    // Local row 2 is full row 1 + 3 * 2 = 7.
    EXPECT_FLOAT_EQ(grid.m_y.GetCoordinate(2), 7.0f);
    // Far coordinates saturate instead of overflowing.
    EXPECT_EQ(grid.m_x.GetLowIndex(1e30f), INT32_MAX);
    EXPECT_EQ(grid.m_x.GetLowIndex(-1e30f), INT32_MIN);
}

// ---------------------------------------------------------------- lines

TEST(SILineSegment, VerticalLineBoundsTheSideOfItsInsidePoint)
{
    // Column and row 0 lie at -10 with step 1, so x = 0 is column 10 and y = 3 is row 13, the row
    // number passed to the scans below.
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(-10, 1, 21, -10, 1, 21, 1, 0, 0.25f);
    qvvLineSegment line(&grid);
    // The third point only selects the side to keep. At x = 5 it lies right of the line, so the
    // line is a left bound and FaceBegins is true.
    line.SetWithInsidePoint(qvvPoint2f(0, 0), qvvPoint2f(0, 10), qvvPoint2f(5, 5));
    EXPECT_TRUE(line.FaceBegins());
    EXPECT_EQ(line.GetLowestRow(), grid.m_y.GetLowIndex(0.0f));
    EXPECT_EQ(line.GetHighestRow(), grid.m_y.GetHighIndex(10.0f));

    qvvSpanList spans;
    line.ScanRow(spans, 3.0f, 13);
    ASSERT_EQ(spans.GetSpans().size(), 1u);
    // The begin uses the low column, so the enlargement moves a left bound outwards. The end stays
    // open because one line bounds one side.
    EXPECT_EQ(spans.GetSpans()[0].begin, line.GetColumnLow(0.0f));
    EXPECT_EQ(spans.GetSpans()[0].end, INT32_MAX);

    // With the same points, the flag makes the line keep the opposite side: the begin stays open
    // and the bound becomes the end, taken from the high column.
    qvvLineSegment inverted(&grid, true);
    inverted.SetWithInsidePoint(qvvPoint2f(0, 0), qvvPoint2f(0, 10), qvvPoint2f(5, 5));
    spans.Reset();
    inverted.ScanRow(spans, 3.0f, 13);
    EXPECT_EQ(spans.GetSpans()[0].begin, INT32_MIN);
    EXPECT_EQ(spans.GetSpans()[0].end, inverted.GetColumnHigh(0.0f));

    // Outside its y extent a line clips nothing; the inverted scan extends it.
    spans.Reset();
    // The previous scan clipped nothing, so the same list can go on to the inverted scan without a
    // Reset.
    line.ScanRow(spans, 11.0f, 21);
    EXPECT_EQ(spans.GetSpans()[0].begin, INT32_MIN);
    line.ScanRowInverted(spans, 11.0f, 21);
    EXPECT_EQ(spans.GetSpans()[0].end, line.GetColumnHigh(0.0f));
}

TEST(SILineSegment, SlantedAndHorizontalLines)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 0.5f, 40, 0, 0.5f, 40);
    // Right of the direction (0,0) -> (4,8) lies +x: a left bound at x = y/2.
    qvvLineSegment line(&grid);
    line.SetRightSideInside(qvvPoint2f(0, 0), qvvPoint2f(4, 8), false);
    for (float y : {0.0f, 1.0f, 3.5f, 8.0f})
    {
        SCOPED_TRACE(y);
        qvvSpanList spans;
        line.ScanRow(spans, y, 0);
        // Row 0 is passed for each y, so the expected column depends on y alone: y = 3.5 gives x =
        // 1.75, and 1.75 / 0.5 = 3.5 floors to column 3.
        EXPECT_EQ(spans.GetSpans()[0].begin, int32_t(std::floor(y / 2 / 0.5f)));
    }
    // Shrunk ranges stay inside the end points' rows.
    qvvLineSegment shrunk(&grid);
    // 0.2 / 0.5 floors to 0 and 2.7 / 0.5 floors to 5. Rows 1 to 5, at y = 0.5 to 2.5, are those
    // between the end points.
    shrunk.SetRightSideInside(qvvPoint2f(0, 0.2f), qvvPoint2f(4, 2.7f), true);
    EXPECT_EQ(shrunk.GetLowestRow(), 0);
    EXPECT_EQ(shrunk.GetHighestRow(), 5);

    qvvLineSegment flat(&grid);
    // A horizontal line has no single crossing with its own row, so neither scan may clip, even at
    // y = 3 exactly.
    flat.SetWithInsidePoint(qvvPoint2f(0, 3), qvvPoint2f(5, 3), qvvPoint2f(1, 4));
    EXPECT_TRUE(flat.IsHorizontal());
    qvvSpanList spans;
    flat.ScanRow(spans, 3.0f, 6);
    flat.ScanRowInverted(spans, 3.0f, 6);
    EXPECT_TRUE(spans.IsUnbounded());
    EXPECT_EQ(spans.GetSpans().size(), 1u);
    EXPECT_EQ(flat.ToString(), "Line: [0,3] to [5,3] faceBegins: 1");
}

// Both lines have their inside at smaller x, so they can only lower the end of the span: first at
// x = 8, then at 6 + 3 * 0.4 = 7.2. The row holds columns, yet its begin is still open.
TEST(SISegments, ARowWithoutLeftBoundStaysUnbounded)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 20, 0, 1, 20);
    qvvLineSegment right1(&grid), right2(&grid);
    right1.SetWithInsidePoint(qvvPoint2f(8, 0), qvvPoint2f(8, 10), qvvPoint2f(0, 5));
    right2.SetWithInsidePoint(qvvPoint2f(6, 0), qvvPoint2f(9, 10), qvvPoint2f(0, 5));
    qvvSpanList spans;
    right1.ScanRow(spans, 4.0f, 4);
    right2.ScanRow(spans, 4.0f, 4);
    EXPECT_FALSE(spans.IsEmpty());
    EXPECT_TRUE(spans.IsUnbounded());
}

// ---------------------------------------------------------------- ellipses

namespace
{

// Row crossings of the ellipse c + s M + t u (M = (u.y, -u.x)) with the row
// y, in double, by solving the quadratic in x directly.
bool EllipseCrossings(double cx, double cy, double a, double b, double ux, double uy, double y,
                      double& x1, double& x2)
{
    // Point (x, y): s = (p - c).M, t = (p - c).u; s^2/a^2 + t^2/b^2 = 1.
    const double mx = uy, my = -ux;
    // Fixed for the row, which leaves X as the only unknown of the quadratic A X^2 + B X + C = 0.
    // The axes a and b must not be zero.
    const double dy = y - cy;
    // s = X mx + dy my, t = X ux + dy uy with X = x - cx.
    const double A = mx * mx / (a * a) + ux * ux / (b * b);
    const double B = 2 * (mx * dy * my / (a * a) + ux * dy * uy / (b * b));
    const double C = (dy * my) * (dy * my) / (a * a) + (dy * uy) * (dy * uy) / (b * b) - 1;
    // For a circle of radius 5 and dy = 3: A = 1/25, B = 0, C = -16/25, so D = 64/625 and the
    // crossings are cx - 4 and cx + 4.
    const double D = B * B - 4 * A * C;
    // The row misses the ellipse. x1 and x2 are left unset, so callers must test the result before
    // reading them.
    if (D < 0)
        return false;
    // A is positive, so the root with the minus sign is the smaller one and x1 <= x2.
    x1 = cx + (-B - std::sqrt(D)) / (2 * A);
    x2 = cx + (-B + std::sqrt(D)) / (2 * A);
    return true;
}

} // namespace

TEST(SIEllipseSegment, RowHitsOfFullEllipsesMatchTheClosedForm)
{
    struct Case
    {
        float cx, cy, a, b, angle;
    };
    // The angle turns the minor direction u. At angle 0 the half axis b lies along x and a lies
    // along y; at 90 they change places.
    const Case cases[] = {{0, 0, 5, 5, 0},      {1, 2, 5, 2, 0},       {1, 2, 5, 2, 90},
                          {-3, 1, 4, 1.5f, 30}, {2, -1, 6, 0.5f, 120}, {0, 0, 3, 2.5f, 200}};
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-20, 1, 40, -20, 1, 40);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        const double rad = c.angle * M_PI / 180.0;
        const qvvPoint2f u(float(std::cos(rad)), float(std::sin(rad)));
        qvvEllipseSegment e(&grid);
        e.SetFull(qvvPoint2f(c.cx, c.cy), c.a, c.b, u);
        // The reach of 7 exceeds the largest half axis, 6, so rows beyond both ends are also
        // passed to GetRowHits.
        for (float y = c.cy - 7.0f; y <= c.cy + 7.0f; y += 0.37f)
        {
            double x1, x2;
            const bool crosses = EllipseCrossings(c.cx, c.cy, c.a, c.b, u.x, u.y, y, x1, x2);
            const qvvRowHits hits = e.GetRowHits(y);
            if (!crosses)
                continue; // beyond the ellipse the hits clamp to the nearest x
            EXPECT_TRUE(hits.valid1 && hits.valid2);
            // The segment works from float inputs, and close to a tangent row a small error in y
            // becomes a much larger one in x, hence the wide tolerance.
            EXPECT_NEAR(hits.x1, x1, 2e-3);
            EXPECT_NEAR(hits.x2, x2, 2e-3);
        }
    }
}

TEST(SIEllipseSegment, FullEllipseKeepsItsChordAndInvertedCutsAHole)
{
    const float e = 0.3f;
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(-10, 0.5f, 41, -10, 0.5f, 41, 1, 0, e);
    const qvvPoint2f u(0.6f, 0.8f);
    qvvEllipseSegment full(&grid);
    full.SetFull(qvvPoint2f(0.2f, -0.4f), 6.0f, 3.0f, u);
    qvvEllipseSegment hole(&grid, true);
    hole.SetFull(qvvPoint2f(0.2f, -0.4f), 3.0f, 1.5f, u);
    for (int32_t row = 0; row < 41; ++row)
    {
        const float y = grid.m_y.GetCoordinate(row);
        double x1, x2, h1, h2;
        // Beyond the outer ellipse there is no chord to compare with.
        if (!EllipseCrossings(0.2, -0.4, 6, 3, u.x, u.y, y, x1, x2))
            continue;
        SCOPED_TRACE(y);
        qvvSpanList spans;
        full.ScanRow(spans, y, row);
        // h1 and h2 are set only when this is true, so the checks below read them only under
        // holeRow.
        const bool holeRow = EllipseCrossings(0.2, -0.4, 3, 1.5, u.x, u.y, y, h1, h2);
        if (holeRow)
            hole.ScanRow(spans, y, row);
        // Covers x from -15 to 15, well past both ends of the outer chord, so wrongly kept columns
        // outside it are noticed too.
        for (int32_t j = -10; j <= 50; ++j)
        {
            const double x = -10 + 0.5 * j;
            const bool kept = qvvtest::KeptColumns(spans, j, j).count(j) == 1;
            // Inside the chord (enlarged by e) and, for the hole, outside its
            // chord shrunk by e; nails right at a boundary may go either way.
            const double margin = 1e-3;
            // The two flags are not opposites. Within the margin of a boundary both are false and
            // the column is not checked.
            bool inRegion = x >= x1 - e + margin && x <= x2 + e - margin;
            bool outRegion = x < x1 - e - margin || x > x2 + e + margin;
            if (holeRow)
            {
                // The enlargement acts in favour of the face, so the hole shrinks by e at each
                // end. A hole chord shorter than 2 * e = 0.6 leaves no x that meets this
                // condition.
                if (x > h1 + e + margin && x < h2 - e - margin)
                {
                    inRegion = false;
                    outRegion = true;
                }
                else if (x >= h1 + e - margin && x <= h2 - e + margin)
                    inRegion = false;
            }
            if (inRegion)
            {
                EXPECT_TRUE(kept) << j;
            }
            if (outRegion)
            {
                EXPECT_FALSE(kept) << j;
            }
        }
    }
}

TEST(SIEllipseSegment, TangentRowKeepsTheColumnsNearTheTangentPoint)
{
    const float e = 0.2f;
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(-10, 0.5f, 41, -10, 0.5f, 41, 1, 0, e);
    qvvEllipseSegment circle(&grid);
    circle.SetFull(qvvPoint2f(1.0f, 0.0f), 2.0f, 2.0f, qvvPoint2f(0, 1));
    qvvSpanList spans;
    // Both hits fall at x = 1, and e widens them to 0.8 and 1.2. These floor to columns 21 and 22,
    // and the excluded begin leaves column 22 alone.
    circle.ScanRow(spans, 2.0f, 24);                                  // the top of the circle
    EXPECT_EQ(qvvtest::KeptColumns(spans, -100, 100), Range(22, 22)); // x = 1 +- 0.2
    // A row just beyond the circle still meets it at the nearest x.
    spans.Reset();
    // y = 2.1 is past the top but within e = 0.2 of it, so such a row must not come out empty.
    circle.ScanRow(spans, 2.1f, 24);
    EXPECT_EQ(qvvtest::KeptColumns(spans, -100, 100), Range(22, 22));
}

TEST(SIEllipseSegment, HalfEllipseClipsOnlyTheSideWhoseHitIsOnTheArc)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-10, 1, 21, -10, 1, 21);
    // The half of a circle of radius 4 on the side of +x (minor direction +x).
    qvvEllipseSegment half(&grid);
    half.SetHalf(qvvPoint2f(0, 0), 4.0f, 4.0f, qvvPoint2f(1, 0));
    EXPECT_FALSE(half.IsFull());
    // The row y = 1 crosses the full circle at x = -3.873 and 3.873. Only the second lies on this
    // half, so only the right end of the span gets clipped.
    const qvvRowHits hits = half.GetRowHits(1.0f);
    EXPECT_FALSE(hits.valid1);
    EXPECT_TRUE(hits.valid2);
    EXPECT_NEAR(hits.x2, std::sqrt(15.0), 1e-4);
    qvvSpanList spans;
    half.ScanRow(spans, 1.0f, 11);
    EXPECT_EQ(spans.GetSpans()[0].begin, INT32_MIN);
    EXPECT_EQ(spans.GetSpans()[0].end, 13); // floor(sqrt(15) + 10)
    // Its rows: those of the half's y extent, [-4, 4].
    EXPECT_EQ(half.GetLowestRow(), 6);
    EXPECT_EQ(half.GetHighestRow(), 14);
}

TEST(SIEllipseSegment, IsOnArcFollowsTheClockwiseArc)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 10, 0, 1, 10);
    qvvEllipseSegment arc(&grid);
    struct Case
    {
        qvvPoint2f from, to, p;
        bool on;
    };
    // Both ends belong to the arc. The point (0.7, 0.7) is about 0.99 from the centre, so a point
    // need not lie exactly on the curve to count.
    const Case cases[] = {
        // quarter from +y clockwise to +x
        {{0, 1}, {1, 0}, {0.7f, 0.7f}, true},
        {{0, 1}, {1, 0}, {-0.7f, 0.7f}, false},
        {{0, 1}, {1, 0}, {0, 1}, true},
        // three quarters from +x clockwise to +y (the long way)
        {{1, 0}, {0, 1}, {0, -1}, true},
        {{1, 0}, {0, 1}, {-1, 0}, true},
        {{1, 0}, {0, 1}, {0.7f, 0.7f}, false},
        // degenerate arc: only its point
        {{1, 0}, {1, 0}, {1, 0}, true},
        {{1, 0}, {1, 0}, {0, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.p.x);
        // One object is reused, so each SetArc has to replace the whole arc of the case before.
        arc.SetArc(qvvPoint2f(0, 0), 1.0f, 1.0f, qvvPoint2f(0, 1), c.from, c.to);
        EXPECT_EQ(arc.IsOnArc(c.p), c.on);
    }
}

TEST(SIEllipseSegment, TangentPointsMatchSampledExtremes)
{
    struct Case
    {
        float a, b, angle, px, py;
    };
    const Case cases[] = {{5, 2, 0, 1, 0},
                          {5, 2, 30, 1, 0},
                          {4, 1, 75, 0.3f, 0.9f},
                          {3, 3, 10, -1, 2},
                          {6, 0.5f, 140, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        const double rad = c.angle * M_PI / 180.0;
        const qvvPoint2f u(float(std::cos(rad)), float(std::sin(rad)));
        qvvPoint2f first, second;
        // Returns the points where the tangent of the origin-centred ellipse is parallel to p. For
        // a = 5, b = 2, angle 0 and p = (1, 0) the normal is (0, -1), so first is (0, 5) and
        // second is (0, -5).
        GetEllipseTangentPoints(qvvPoint2f(c.px, c.py), c.a, c.b, u, first, second);
        // Oracle: the ellipse points farthest along the normal of p.
        const double nx = c.py, ny = -c.px;
        double best = -1e9, worst = 1e9, bx = 0, by = 0, wx = 0, wy = 0;
        // Neighbouring samples are at most 6 * 2 * pi / 200000, about 0.0002, apart, well below
        // the tolerance of 0.002.
        for (int k = 0; k < 200000; ++k)
        {
            const double t = 2 * M_PI * k / 200000;
            const double s = c.a * std::cos(t), tt = c.b * std::sin(t);
            // s runs along the major direction (u.y, -u.x) and tt along the minor direction u.
            const double x = s * u.y + tt * u.x, y = -s * u.x + tt * u.y;
            const double d = x * nx + y * ny;
            if (d > best)
                best = d, bx = x, by = y;
            if (d < worst)
                worst = d, wx = x, wy = y;
        }
        // Ordered so that (second - first) points along the normal.
        EXPECT_NEAR(first.x, wx, 2e-3);
        EXPECT_NEAR(first.y, wy, 2e-3);
        EXPECT_NEAR(second.x, bx, 2e-3);
        EXPECT_NEAR(second.y, by, 2e-3);
    }
    qvvPoint2f first, second;
    // Caught by hand because the error code and the text are checked as well as the type. FAIL()
    // returns from the test, so the catch block does not swallow it.
    try
    {
        GetEllipseTangentPoints(qvvPoint2f(0, 0), 2, 1, qvvPoint2f(0, 1), first, second);
        FAIL() << "a null direction must throw";
    }
    catch (const qvcadcamException& ex)
    {
        EXPECT_EQ(ex.GetErrorCode(), 2189);
        EXPECT_STREQ(ex.GetErrorMessage().c_str(), "Can't normalize null vector.");
    }
    // Degenerate axes.
    GetEllipseTangentPoints(qvvPoint2f(1, 0), 0, 0, qvvPoint2f(0, 1), first, second);
    // With both half axes zero the ellipse is a single point, its centre at the origin.
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(second.y, 0.0f);
    // With b = 0 and u = (0, 1) the ellipse is a segment along x from -3 to 3, and the tangent
    // points are its ends. fabs leaves open which of them comes first.
    GetEllipseTangentPoints(qvvPoint2f(0, 1), 3, 0, qvvPoint2f(0, 1), first, second);
    EXPECT_FLOAT_EQ(std::fabs(first.x), 3.0f);
}

TEST(SIEllipseSegment, ZeroMajorAndTexts)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 10, 0, 1, 10);
    qvvEllipseSegment e(&grid);
    e.SetArc(qvvPoint2f(1, 1), 0.0f, 0.0f, qvvPoint2f(0, 0), qvvPoint2f(0, 0), qvvPoint2f(0, 0));
    EXPECT_TRUE(e.IsRangeEmpty());
    // y = 1 runs through the centre, and still an ellipse without extent reports no valid hit.
    EXPECT_FALSE(e.GetRowHits(1.0f).valid1);
    EXPECT_EQ(e.GetMinorDirection().y, 1.0f); // a zero minor direction becomes (0, 1)
    e.SetFull(qvvPoint2f(0, 0), 2.0f, 1.0f, qvvPoint2f(0, 1));
    // The text gives the ends of the major axis, which for u = (0, 1) runs along x. The sign in
    // "-0" is part of the expected string, so a change in how zeros are signed fails here.
    EXPECT_EQ(e.ToString(), "Full EllipseEllipse: [-2,0] to [2,-0] inverted: 0 major: 2 minor: 1");
}

// ---------------------------------------------------------------- cone side

TEST(SIConeSideSegments, SideLinesRangesAndInvertedHole)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-10, 1, 21, -10, 1, 21);
    qvvConeSideSegments side(&grid);
    // Crossing side lines are refused and change nothing.
    EXPECT_FALSE(
        side.SetSideLines(qvvPoint2f(0, 0), qvvPoint2f(0, 5), qvvPoint2f(0, 5), qvvPoint2f(4, 0)));
    // The refused call leaves the side line without rows, as it was after construction.
    EXPECT_TRUE(side.SideLine1().IsRangeEmpty());

    // A band 2 <= x <= 6 between y = 0 and y = 5, capped by two end lines.
    ASSERT_TRUE(
        side.SetSideLines(qvvPoint2f(2, 0), qvvPoint2f(2, 5), qvvPoint2f(6, 5), qvvPoint2f(6, 0)));
    // Turns the end lines on before they are set; ResetRanges below turns them off again.
    side.SetEndLines(true);
    side.EndLine1().SetWithInsidePoint(qvvPoint2f(2, 0), qvvPoint2f(6, 0), qvvPoint2f(4, 1));
    side.EndLine2().SetWithInsidePoint(qvvPoint2f(2, 5), qvvPoint2f(6, 5), qvvPoint2f(4, 1));
    // Empties the range first, so 10 and 15 can only come from UpdateRowRange gathering the
    // pieces: y = 0 is row 10 and y = 5 is row 15.
    side.SetRowRange(0, 0);
    side.UpdateRowRange();
    EXPECT_EQ(side.GetLowestRow(), 10);
    EXPECT_EQ(side.GetHighestRow(), 15);

    qvvSpanList spans;
    // x = 2 is column 12 and becomes the excluded begin; x = 6 is column 16 and becomes the
    // included end.
    side.ScanRow(spans, 2.0f, 12);
    // Without enlargement a nail right on the left bound is left out.
    EXPECT_EQ(qvvtest::KeptColumns(spans, -100, 100), Range(13, 16));

    // Inverted, the band is a hole in whatever else the row holds.
    side.SetInverted(true);
    spans.Reset();
    spans.ClipLeft(0);
    spans.ClipRight(20);
    side.ScanRow(spans, 2.0f, 12);
    // The clips leave columns 1 to 20 and the hole takes 13 to 16, so 1 to 12 and 17 to 20 remain.
    Columns expected = Range(1, 20);
    for (int32_t j = 13; j <= 16; ++j)
        expected.erase(j);
    EXPECT_EQ(qvvtest::KeptColumns(spans, -100, 100), expected);
    // The base inverted scan of an inverted piece is its normal scan.
    spans.Reset();
    side.ScanRowInverted(spans, 2.0f, 12);
    EXPECT_EQ(qvvtest::KeptColumns(spans, -100, 100), Range(13, 16));
    // Scanning the other way round leaves the piece's own flag as it was.
    EXPECT_TRUE(side.IsInverted());

    side.ResetRanges();
    EXPECT_FALSE(side.HasEndLines());
    EXPECT_TRUE(side.SideLine2().IsRangeEmpty());
    EXPECT_EQ(side.ToString(), "");
}

// ---------------------------------------------------------------- collection

TEST(SISegmentCollection, RangeUnionClearAndEmptyCopies)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 20, 0, 1, 20);
    // Segments are added by address, so they have to outlive the collection; declaring them before
    // it ensures this.
    qvvLineSegment a(&grid), b(&grid), empty(&grid);
    a.SetRowRange(2, 5);
    b.SetRowRange(4, 9);
    empty.SetRowRange(7, 7);
    qvvSegmentCollection c;
    // The start values are the neutral ones for a minimum and a maximum, so the first segment with
    // rows sets both bounds.
    EXPECT_EQ(c.GetLowestRow(), INT32_MAX);
    EXPECT_EQ(c.GetHighestRow(), INT32_MIN);
    c.Add(&a);
    // Equal bounds mean no rows. The segment is stored but left out of the union, otherwise the
    // highest row would become 7 instead of 5.
    c.Add(&empty);
    EXPECT_EQ(c.GetLowestRow(), 2);
    EXPECT_EQ(c.GetHighestRow(), 5);
    c.Add(&b);
    EXPECT_EQ(c.GetHighestRow(), 9);
    EXPECT_EQ(c.GetSegments().size(), 3u);

    // A copy takes over neither the segments nor their range.
    const qvvSegmentCollection copy(c);
    EXPECT_TRUE(copy.GetSegments().empty());
    EXPECT_TRUE(copy.IsRangeEmpty());

    b.SetRowRange(0, 0);
    // Adding can only widen the union, so shrinking it takes a recomputation. With b emptied, a
    // alone remains and the highest row drops from 9 to 5.
    c.UpdateRowRange();
    EXPECT_EQ(c.GetLowestRow(), 2);
    EXPECT_EQ(c.GetHighestRow(), 5);
    c.Clear();
    EXPECT_TRUE(c.GetSegments().empty());
    EXPECT_EQ(c.GetLowestRow(), INT32_MAX);
}

} // namespace test_si_segments
