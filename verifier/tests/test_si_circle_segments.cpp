/*
 * Checks arcs of the unit circle and scalar intervals with one gap against plain membership tests.
 * For arcs, directions are built from degrees, the operation under test runs, and operands and
 * results are turned into tables of sampled angles. Combining the operands' tables gives the
 * expected set, so a test need not know how the result was cut up. Piece counts are checked
 * separately, because a union of tables hides a needless split. The interval tests do the same
 * with a membership function over stepped values.
 */
#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvSIUnitCircleSegment.h"
#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_si_circle_segments
{

using namespace Verifier::SI;

namespace
{

// Samples lie 0.1 degrees apart, at 0.05, 0.15 and so on. Test arcs end on whole degrees, so a
// sample stays 0.05 degrees clear of an end, far more than float rounding of a direction.
const int kSamples = 3600;

qvvPoint2f Dir(double degrees)
{
    const double r = degrees * M_PI / 180.0;
    return qvvPoint2f(float(std::cos(r)), float(std::sin(r)));
}

double Angle(const qvvPoint2f& p)
{
    // The result lies between -pi and pi, so callers must wrap differences themselves.
    return std::atan2(double(p.y), double(p.x));
}

// Sample angles (off the whole degrees, so arc ends never fall on one) that
// the clockwise arc from start to end covers.
std::vector<bool> Cover(const qvvSIUnitCircleSegment& arc)
{
    std::vector<bool> in(kSamples, false);
    // Empty and full are settled before any angle is measured, since coinciding ends give length
    // zero and could mean either.
    if (arc.IsEmpty())
        return in;
    if (arc.IsFull())
        return std::vector<bool>(kSamples, true);
    const double s = Angle(arc.GetStart());
    // Clockwise travel lowers the angle, so the length is start minus end. Adding two turns keeps
    // the fmod argument positive: from 0 to 90 it is 0 - 90 + 720 = 630, which wraps to 270.
    double length = std::fmod(s - Angle(arc.GetEnd()) + 4 * M_PI, 2 * M_PI);
    for (int k = 0; k < kSamples; ++k)
    {
        const double t = 2 * M_PI * (k + 0.5) / kSamples;
        // Clockwise distance from the start to the sample. For the arc from 90 to 0, sample 45.05
        // gives 44.95, below 90 and so covered; sample 359.95 gives 90.05 and is left out.
        const double back = std::fmod(s - t + 4 * M_PI, 2 * M_PI);
        in[k] = back < length;
    }
    return in;
}

std::vector<bool> And(const std::vector<bool>& a, const std::vector<bool>& b)
{
    std::vector<bool> r(kSamples);
    for (int k = 0; k < kSamples; ++k)
        r[k] = a[k] && b[k];
    return r;
}

std::vector<bool> Or(const std::vector<bool>& a, const std::vector<bool>& b)
{
    std::vector<bool> r(kSamples);
    for (int k = 0; k < kSamples; ++k)
        r[k] = a[k] || b[k];
    return r;
}

// Order matters because arcs run clockwise: (90, 0) is a quarter, while (0, 90) is the remaining
// three quarters.
qvvSIUnitCircleSegment Arc(double fromDegrees, double toDegrees)
{
    qvvSIUnitCircleSegment a;
    a.Set(Dir(fromDegrees), Dir(toDegrees));
    return a;
}

} // namespace

TEST(SIUnitCircleSegment, SetFlagsAndComplement)
{
    const qvvSIUnitCircleSegment quarter = Arc(90, 0);
    EXPECT_FALSE(quarter.IsReflex());
    EXPECT_FALSE(quarter.IsEmpty());
    const qvvSIUnitCircleSegment threeQuarters = Arc(0, 90);
    EXPECT_TRUE(threeQuarters.IsReflex());
    // Equal ends mean an empty arc here; a full circle has to be asked for through the
    // constructor.
    const qvvSIUnitCircleSegment same = Arc(30, 30);
    EXPECT_TRUE(same.IsEmpty());
    EXPECT_FALSE(same.IsFull());

    const qvvSIUnitCircleSegment full(true);
    EXPECT_TRUE(full.IsFull());
    EXPECT_TRUE(full.IsReflex());
    const qvvSIUnitCircleSegment none;
    EXPECT_TRUE(none.IsEmpty());

    qvvSIUnitCircleSegment c;
    // The same output object is used for all three complements, so a state left over from the
    // previous call would show up.
    full.Complement(c);
    EXPECT_TRUE(c.IsEmpty());
    none.Complement(c);
    EXPECT_TRUE(c.IsFull());
    EXPECT_TRUE(c.IsReflex());
    quarter.Complement(c);
    // The union must fill the circle and the intersection must be empty; only both together prove
    // that the two arcs share no sample and miss none.
    std::vector<bool> both = Or(Cover(quarter), Cover(c));
    EXPECT_EQ(both, std::vector<bool>(kSamples, true));
    EXPECT_EQ(And(Cover(quarter), Cover(c)), std::vector<bool>(kSamples, false));
}

TEST(SIUnitCircleSegment, AngleTests)
{
    // Quarter from 90 clockwise to 0: start included, end excluded.
    EXPECT_TRUE(IsOnUnitArc(Dir(90), Dir(90), Dir(0)));
    EXPECT_FALSE(IsOnUnitArc(Dir(0), Dir(90), Dir(0)));
    EXPECT_TRUE(IsOnUnitArc(Dir(45), Dir(90), Dir(0)));
    EXPECT_FALSE(IsOnUnitArc(Dir(135), Dir(90), Dir(0)));
    // The strict test leaves out the start as well, unlike IsOnUnitArc above.
    EXPECT_FALSE(IsStrictlyInside(Dir(90), Dir(90), Dir(0)));
    EXPECT_TRUE(IsStrictlyInside(Dir(45), Dir(90), Dir(0)));
    // Half turn from 90 to -90 passes 0.
    EXPECT_TRUE(IsOnUnitArc(Dir(0), Dir(90), Dir(-90)));
    EXPECT_FALSE(IsOnUnitArc(Dir(180), Dir(90), Dir(-90)));
    EXPECT_FALSE(IsOnUnitArc(Dir(-90), Dir(90), Dir(-90)));
    // Reflex arc from 0 to 90 the long way.
    EXPECT_TRUE(IsOnUnitArc(Dir(200), Dir(0), Dir(90)));
    EXPECT_FALSE(IsOnUnitArc(Dir(45), Dir(0), Dir(90)));
    EXPECT_TRUE(IsSameDirection(Dir(10), Dir(10), 1e-6f));
    // Opposite directions are parallel, so a check on the cross product alone would wrongly accept
    // this pair.
    EXPECT_FALSE(IsSameDirection(Dir(10), Dir(190), 1e-6f));
}

TEST(SIUnitCircleSegment, IntersectionMatchesSampledAngles)
{
    struct Case
    {
        // Each arc is given as start and end in degrees, clockwise; pieces is the number of
        // non-empty results expected.
        double a0, a1, b0, b1;
        int pieces;
    };
    // Two separate gaps leave two pieces: with gaps 0 to 90 and 170 to 180, the rest is 360 down
    // to 180 and 170 down to 90. In the last row the gaps 0 to 1 and 1 to 2 join, leaving one
    // piece from 0 clockwise to 2.
    const Case cases[] = {
        {90, 0, 45, -45, 1},                           // overlap at one end
        {90, -90, 45, 10, 1},                          // B inside A
        {45, 10, 90, -90, 1},                          // A inside B
        {90, 0, -10, -80, 0},                          // disjoint
        {0, 90, 170, 180, 2},                          // two long arcs overlapping at both ends
        {240, 300, 60, 120, 2},                        // the same, elsewhere
        {180, 0, 0, -180, 0},                          // touching at both ends: nothing in common
        {170, 10, 100, 80, 1},  {10, 20, 350, 300, 1}, // reflex A holds B
        {90, 0, 0, 90, 0},                             // complementary arcs
        {0, 1, 1, 2, 1},                               // two nearly full arcs with adjacent gaps
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1);
        const qvvSIUnitCircleSegment a = Arc(c.a0, c.a1);
        const qvvSIUnitCircleSegment b = Arc(c.b0, c.b1);
        qvvSIUnitCircleSegment r1, r2;
        a.Intersect(b, r1, r2);
        // Comparing the union leaves open which piece lands in r1 and which in r2.
        EXPECT_EQ(Or(Cover(r1), Cover(r2)), And(Cover(a), Cover(b)));
        EXPECT_EQ((r1.IsEmpty() ? 0 : 1) + (r2.IsEmpty() ? 0 : 1), c.pieces);
        if (r1.IsEmpty())
        {
            EXPECT_TRUE(r2.IsEmpty()); // pieces come first
        }
    }
    // Full and empty inputs.
    const qvvSIUnitCircleSegment full(true), none;
    const qvvSIUnitCircleSegment q = Arc(90, 0);
    qvvSIUnitCircleSegment r1, r2;
    full.Intersect(q, r1, r2);
    EXPECT_EQ(Cover(r1), Cover(q));
    EXPECT_TRUE(r2.IsEmpty());
    // r1 still holds the quarter from the call before, so this also shows that outputs are
    // overwritten when nothing is in common.
    q.Intersect(none, r1, r2);
    EXPECT_TRUE(r1.IsEmpty() && r2.IsEmpty());
}

TEST(SIUnitCircleSegment, ThreeArcsMeetInAtMostThreePieces)
{
    // Triples of arcs whose gaps leave one, two or three pieces.
    struct Case
    {
        double a0, a1, b0, b1, c0, c1;
        int pieces;
    };
    // The first row narrows step by step: 90 to -90 with 45 to -135 gives 45 to -90, and the third
    // arc cuts that to 45 to -20. In the fourth row gaps 0 to 90 and 80 to 100 merge, so only two
    // pieces remain.
    const Case cases[] = {
        {90, -90, 45, -135, 200, -20, 1},
        {0, 90, 170, 180, 290, 300, 3}, // three long arcs, three gaps
        {10, 20, 120, 130, 240, 250, 3},
        {0, 90, 170, 180, 80, 100, 2}, // overlapping gaps
        {0, 90, 60, 30, 100, 80, 0},
        {90, 0, 180, 90, 270, 180, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.b0 << " " << c.c0);
        const qvvSIUnitCircleSegment a = Arc(c.a0, c.a1), b = Arc(c.b0, c.b1), d = Arc(c.c0, c.c1);
        qvvSIUnitCircleSegment r1, r2, r3, r4;
        a.Intersect3(b, d, r1, r2, r3, &r4);
        // An arc leaves out at most one stretch of the circle, so three arcs can cut it into no
        // more than three pieces and the fourth output has to stay empty.
        EXPECT_TRUE(r4.IsEmpty());
        EXPECT_EQ(Or(Or(Cover(r1), Cover(r2)), Cover(r3)), And(And(Cover(a), Cover(b)), Cover(d)));
        EXPECT_EQ((r1.IsEmpty() ? 0 : 1) + (r2.IsEmpty() ? 0 : 1) + (r3.IsEmpty() ? 0 : 1),
                  c.pieces);
    }
}

TEST(SIHalfCircleSegment, ClampCutsBackToAHalfTurnAndReports)
{
    // Message output is switched on before the capture starts, since the test counts the warning
    // lines.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;

    qvvSIHalfCircleSegment half;
    EXPECT_TRUE(half.IsEmpty());
    half.Set(Dir(0), Dir(90)); // three quarters
    EXPECT_TRUE(half.IsClamped());
    // The start is kept and the end moves: from 0, a half turn clockwise ends at 180, which is
    // (-1, 0), instead of at 90.
    EXPECT_NEAR(half.GetEnd().x, -1.0f, 1e-6);
    EXPECT_NEAR(half.GetEnd().y, 0.0f, 1e-6);
    // A fatal check, because the next one indexes the first line and would read past the end of an
    // empty list.
    ASSERT_EQ(capture.Lines().size(), 1u);
    // The hex escape ends at the exclamation mark. A hex digit directly after it would be taken
    // into the escape and change the text.
    EXPECT_NE(capture.Lines()[0].find(
                  "Warning: HalfCircle-Segment was initialized with segment greater than 180\xB0!"),
              std::string::npos);

    // The first warning is dropped so that an empty capture below speaks for the exact half turn
    // alone. The clamped flag therefore also marks arcs of exactly 180 degrees, not only shortened
    // ones.
    capture.Clear();
    half.Set(Dir(0), Dir(180)); // exactly a half turn: clamped, not reported
    EXPECT_TRUE(half.IsClamped());
    EXPECT_TRUE(capture.Lines().empty());

    // Setting a shorter arc must clear the flag left by the previous call.
    half.Set(Dir(90), Dir(0));
    EXPECT_FALSE(half.IsClamped());

    // From a full arc: a half turn from its start.
    const qvvSIHalfCircleSegment fromFull{qvvSIUnitCircleSegment(true)};
    EXPECT_TRUE(fromFull.IsClamped());
    EXPECT_FALSE(fromFull.IsFull());
    int covered = 0;
    for (bool b : Cover(fromFull))
        covered += b ? 1 : 0;
    // Half of the 3600 samples, 1800, must be covered whatever the start direction of a full arc
    // is.
    EXPECT_EQ(covered, kSamples / 2);
}

TEST(SIHalfCircleSegment, SplitAtDirection)
{
    struct Case
    {
        double s, e, d;
        int pieces;
    };
    // Cuts fall at d and at -d. The arc 80 to 10 with d = 45 becomes 80 to 45 and 45 to 10; the
    // arc 0 to -180 with d = 90 is cut at -90. As d and -d are a half turn apart, these arcs
    // cannot hold both strictly inside, so no row expects three pieces.
    const Case cases[] = {
        {90, -90, 0, 2},                     // the half turn through +x, split at +x
        {0, -180, 90, 2},                    // -d lies inside
        {80, 10, 90, 1},                     // neither d nor -d inside
        {80, 10, 45, 2},  {90, -90, 180, 2}, // -d = +x inside
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.e << " " << c.d);
        qvvSIHalfCircleSegment arc;
        arc.Set(Dir(c.s), Dir(c.e));
        qvvSIHalfCircleSegment r1, r2, r3;
        arc.SplitAtDirection(Dir(c.d), r1, r2, r3);
        EXPECT_EQ(Or(Or(Cover(r1), Cover(r2)), Cover(r3)), Cover(arc));
        const int n = (r1.IsEmpty() ? 0 : 1) + (r2.IsEmpty() ? 0 : 1) + (r3.IsEmpty() ? 0 : 1);
        EXPECT_EQ(n, c.pieces);
        EXPECT_FALSE(r1.IsEmpty());
        // Non-empty pieces must fill the outputs from the front, without a hole.
        if (r2.IsEmpty())
        {
            EXPECT_TRUE(r3.IsEmpty());
        }
        for (const qvvSIHalfCircleSegment* p : {&r1, &r2, &r3})
            if (!p->IsEmpty())
            {
                // The strict test is needed, since a cut direction is itself an end of the pieces
                // beside it.
                EXPECT_FALSE(IsStrictlyInside(Dir(c.d), p->GetStart(), p->GetEnd()));
                EXPECT_FALSE(IsStrictlyInside(Dir(c.d + 180), p->GetStart(), p->GetEnd()));
            }
    }
    // The listed case: (0, 1) clockwise to (0, -1) at (1, 0).
    qvvSIHalfCircleSegment arc, r1, r2, r3;
    // Exact coordinates are used here because Dir(90) leaves a tiny non-zero x from rounding pi.
    arc.Set(qvvPoint2f(0, 1), qvvPoint2f(0, -1));
    arc.SplitAtDirection(qvvPoint2f(2, 0), r1, r2, r3); // a non-unit d is normalised
    EXPECT_FLOAT_EQ(r1.GetStart().y, 1.0f);
    EXPECT_FLOAT_EQ(r1.GetEnd().x, 1.0f);
    EXPECT_FLOAT_EQ(r2.GetStart().x, 1.0f);
    EXPECT_FLOAT_EQ(r2.GetEnd().y, -1.0f);
    EXPECT_TRUE(r3.IsEmpty());
    try
    {
        // A zero vector has no direction to normalise. FAIL returns from the test if the call
        // comes back, and another exception type would not be caught below.
        arc.SplitAtDirection(qvvPoint2f(0, 0), r1, r2, r3);
        FAIL() << "a zero direction must throw";
    }
    catch (const qvcadcamException& ex)
    {
        EXPECT_EQ(ex.GetErrorCode(), 2189);
    }
}

TEST(SIHalfCircleSegment, IntersectFirstRotateAndSwap)
{
    qvvSIHalfCircleSegment half, result;
    half.Set(Dir(90), Dir(-90));
    half.IntersectFirst(qvvSIUnitCircleSegment(), result);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_FALSE(result.IsClamped());
    // Even when empty, the result reports the start of the half arc, (0, 1).
    EXPECT_FLOAT_EQ(result.GetStart().y, 1.0f);
    // The common part of 90 to -90 and 45 to -135 is the single piece 45 to -90, so one output is
    // enough.
    half.IntersectFirst(Arc(45, -135), result);
    EXPECT_EQ(Cover(result), And(Cover(half), Cover(Arc(45, -135))));

    // With r = (-d.x, d.y) for d = +x, +x turns onto +y.
    qvvSIHalfCircleSegment quarter;
    quarter.Set(Dir(0), Dir(-90));
    // Both ends turn by 90 degrees: the start goes from 0 to 90 and the end from -90 to 0, so the
    // arc remains a quarter.
    quarter.RotateArc(qvvPoint2f(-1, 0));
    EXPECT_NEAR(quarter.GetStart().y, 1.0f, 1e-6);
    EXPECT_NEAR(quarter.GetEnd().x, 1.0f, 1e-6);

    // Both arcs start at 90, so the exchange shows in the end at -90 and in the clamped flag,
    // which must travel with the arc.
    half.Swap(quarter);
    EXPECT_NEAR(half.GetStart().y, 1.0f, 1e-6);
    EXPECT_NEAR(quarter.GetEnd().y, -1.0f, 1e-6);
    EXPECT_TRUE(quarter.IsClamped());
}

// ---------------------------------------------------------------- scalar intervals

namespace
{

// Membership of v in [min, max] without (gapMin, gapMax), by the definition.
bool Holds(const Verifier::SI::qvvScalarInterval<float>& s, float v)
{
    // Both ends of the interval belong to it, and so do the ends of the gap; only values strictly
    // between gapMin and gapMax are left out.
    if (s.IsEmpty() || v < s.min || v > s.max)
        return false;
    return !(s.HasGap() && v > s.gapMin && v < s.gapMax);
}

// The gap is written after Set, which leaves an interval without one, and is stored raw. Passing
// g0 above g1, such as 1 and -1, means no gap.
Verifier::SI::qvvScalarInterval<float> Interval(float a, float b, float g0, float g1)
{
    Verifier::SI::qvvScalarInterval<float> s;
    s.Set(a, b);
    s.gapMin = g0;
    s.gapMax = g1;
    return s;
}

} // namespace

TEST(SIScalarInterval, SetNormaliseAndIntersect)
{
    Verifier::SI::qvvScalarInterval<float> s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.HasGap());
    s.Set(3, 1);
    EXPECT_TRUE(s.IsEmpty());
    s.Set(1, 3);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_FALSE(s.HasGap());

    // Normalise keeps the set (sampled) except where a gap reaches an end.
    struct Case
    {
        float a, b, g0, g1;
        float min, max;
        bool gap;
    };
    // A gap reaching an end moves that end: (-2, 4) on 0 to 10 leaves 4 to 10, and (6, 12) leaves
    // 0 to 6. A gap wholly outside, (12, 15), is dropped.
    const Case cases[] = {
        {0, 10, 3, 5, 0, 10, true},   // inner gap stays
        {0, 10, -2, 4, 4, 10, false}, // reaches the lower end
        {0, 10, 6, 12, 0, 6, false},  // reaches the upper end
        {0, 10, 5, 3, 0, 10, false},  // inverted gap is no gap
        {0, 10, -5, 12, 0, 0, false}, // the gap swallows all: empty
        {0, 10, 12, 15, 0, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.g0 << " " << c.g1);
        Verifier::SI::qvvScalarInterval<float> n = Interval(c.a, c.b, c.g0, c.g1);
        n.Normalise();
        // For the swallowed interval only emptiness is checked; the 0 and 0 in its row are not
        // compared.
        if (c.min > c.max || (c.g0 <= c.a && c.g1 >= c.b))
        {
            EXPECT_TRUE(n.IsEmpty());
            continue;
        }
        EXPECT_EQ(n.min, c.min);
        EXPECT_EQ(n.max, c.max);
        EXPECT_EQ(n.HasGap(), c.gap);
    }

    // Intersecting gap-free intervals is exact.
    Verifier::SI::qvvScalarInterval<float> a = Interval(0, 10, 1, -1), b = Interval(4, 20, 1, -1);
    a.Normalise();
    b.Normalise();
    // Intersect changes its object, so a copy is used and a stays available for the expected
    // values.
    Verifier::SI::qvvScalarInterval<float> both = a;
    both.Intersect(b);
    // A step of 0.25 is exact in binary, so the loop hits the ends 0, 4, 10 and 20 precisely and
    // tests that they are included.
    for (float v = -1; v <= 21; v += 0.25f)
        EXPECT_EQ(Holds(both, v), Holds(a, v) && Holds(b, v)) << v;
    // With a gap in the other: it is taken over.
    Verifier::SI::qvvScalarInterval<float> gapped = Interval(0, 20, 6, 8);
    // The expected set is 0 to 10 without the inside of 6 to 8. Only one operand has a gap, so the
    // single gap of the result can describe it exactly.
    both = a;
    both.Intersect(gapped);
    for (float v = -1; v <= 21; v += 0.25f)
        EXPECT_EQ(Holds(both, v), Holds(a, v) && Holds(gapped, v)) << v;
    // Disjoint: empty.
    both = a;
    both.Intersect(Interval(11, 12, 1, -1));
    EXPECT_TRUE(both.IsEmpty());
}

} // namespace test_si_circle_segments
