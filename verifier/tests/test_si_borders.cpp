/*
 * Checks the one-dimensional sets that describe a column of the grid, and the plane border shapes
 * that produce such sets. A set is turned into a plain list of closed pieces and compared, sample
 * by sample, with an independently computed answer: a piecewise oracle for the set operations,
 * signed distances for lines, discs and ellipses, and counted crossings for the torus outline.
 * Samples too close to an edge are left out, since rounding decides them. The outline tests build
 * on each other: contour points are sampled, turned into the grid plane, split into chains, and
 * then queried by column.
 */
#include "verifier/intersection/qvvBorderShapes.h"
#include "verifier/intersection/qvvSIExtendedInterval.h"
#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/intersection/qvvTorusContour.h"

#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test_si_borders
{

using namespace Verifier::SI;

namespace
{

// The largest finite float. The sets store it, with either sign, for an end that is open to
// infinity, so comparisons with it are exact.
const float M = 3.4028235e38f;
typedef std::vector<std::pair<double, double>> Pieces;

// The pieces of the four floats (and the list), read from the fields by the
// definition of the set.
Pieces PiecesOf(const qvvScalarInterval<float>& s)
{
    // A maximum below the minimum means the empty set, whatever the gap fields hold.
    Pieces out;
    if (s.max < s.min)
        return out;
    // A gap counts when its ends are in order and lie within the interval. Scalar(1, M, -M, 8) has
    // them reversed and is the single piece [1, 8]. Equal gap ends give two pieces that touch.
    if (s.gapMax >= s.gapMin && s.gapMin >= s.min && s.gapMax <= s.max)
    {
        out.push_back({s.min, s.gapMin});
        out.push_back({s.gapMax, s.max});
    }
    else
        out.push_back({s.min, s.max});
    return out;
}

// The four floats hold the first two pieces, and the list continues after them in ascending order.
// Reading the fields directly keeps this check independent of the set's own iteration.
Pieces PiecesOf(const qvvSIExtendedInterval<float>& s)
{
    qvvScalarInterval<float> floats;
    floats.min = s.min;
    floats.max = s.max;
    floats.gapMin = s.gapMin;
    floats.gapMax = s.gapMax;
    Pieces out = PiecesOf(floats);
    if (s.list)
        for (const auto& p : *s.list)
            out.push_back({p.first, p.second});
    return out;
}

// Both ends belong to a piece, so a value where two pieces touch is in the set, and a complement
// shares its ends with the set.
bool In(const Pieces& pieces, double v)
{
    for (const auto& p : pieces)
        if (v >= p.first && v <= p.second)
            return true;
    return false;
}

// Sample points of the line: the grid of halves and far out on both sides.
std::vector<double> LineSamples()
{
    // Runs from -2 to 22 in halves, a little beyond the 0..20 that the random sets use. The two
    // values at 1e30 are below the largest float and so test the parts that are open to infinity.
    std::vector<double> v;
    for (int i = -4; i <= 44; ++i)
        v.push_back(i * 0.5);
    v.push_back(-1e30);
    v.push_back(1e30);
    return v;
}

// The sets in these tests end on whole numbers, so a half is strictly inside or strictly outside.
// The limit on the size keeps the far samples out.
bool IsHalf(double v)
{
    return std::abs(v) < 1e29 && std::fmod(std::abs(v), 1.0) == 0.5;
}

qvvScalarInterval<float> Scalar(float a, float g0, float g1, float b)
{
    qvvScalarInterval<float> s;
    s.SetWithGap(a, g0, g1, b);
    return s;
}

// A random ascending set on the integers 0..20, sometimes reaching out to
// infinity, built from its crossing values.
qvvSIExtendedInterval<float> RandomSet(std::mt19937& rng, Pieces& pieces)
{
    // Draws up to four pieces, enough to need the list behind the four floats. The seed fixes the
    // generator's numbers, but the distribution and the shuffle may turn them into different sets
    // with another standard library.
    const int k = std::uniform_int_distribution<int>(0, 4)(rng);
    std::vector<int> ends;
    std::vector<int> pool(21);
    for (int i = 0; i <= 20; ++i)
        pool[i] = i;
    std::shuffle(pool.begin(), pool.end(), rng);
    // Takes 2k different numbers from the shuffled pool. Sorted, they are strictly ascending, so
    // no piece is a single point and no two pieces touch.
    ends.assign(pool.begin(), pool.begin() + 2 * k);
    std::sort(ends.begin(), ends.end());
    std::vector<float> values(ends.begin(), ends.end());
    const bool fromMinusInfinity = k > 0 && rng() % 3 == 0;
    const bool toInfinity = k > 0 && rng() % 3 == 0;
    // Replaces the lowest end, which keeps the count and the order. With k = 1 and both ends
    // opened the values shrink to the single -M, and the set is the whole line.
    if (fromMinusInfinity)
        values[0] = -M;
    if (toInfinity)
        values.pop_back(); // an odd count opens the last piece
    pieces.clear();
    // Builds the expected pieces from the same values without using the set. A last value without
    // a partner opens a piece up to the largest float.
    for (size_t i = 0; i < values.size(); i += 2)
        pieces.push_back({values[i], i + 1 < values.size() ? values[i + 1] : M});
    qvvSIExtendedInterval<float> s;
    s.Set(1, 2); // something to replace
    s.SetFromSortedValues(values.begin(), values.end());
    return s;
}

void ExpectWellFormed(const qvvSIExtendedInterval<float>& s)
{
    const Pieces p = PiecesOf(s);
    EXPECT_EQ(s.PieceCount(), p.size());
    // The list holds the third and later pieces only.
    if (s.list)
    {
        EXPECT_GE(p.size(), 3u);
    }
    else
        EXPECT_LE(p.size(), 2u);
    // The pieces must ascend, but neighbours may share an end, as intersecting and complementing
    // closed pieces can produce that.
    for (size_t i = 0; i < p.size(); ++i)
    {
        EXPECT_LE(p[i].first, p[i].second);
        if (i > 0)
        {
            EXPECT_LE(p[i - 1].second, p[i].first);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- interval sets

TEST(SiIntervalSets, ScalarComplementCases)
{
    // expected: the exact complement's pieces; lost: the part of it the
    // scalar form cannot hold.
    struct Case
    {
        const char* name;
        qvvScalarInterval<float> s;
        Pieces exact;
        std::pair<double, double> lost;
    };
    qvvScalarInterval<float> empty, whole;
    whole.SetWhole();
    // A pair with its ends reversed contains no sample, so nothing counts as lost in the cases
    // that use it.
    const std::pair<double, double> none(1, -1);
    // Four floats hold at most two pieces. The complement of a bounded set with a gap has three,
    // so the middle one, here [2, 5], is dropped and the result stays smaller than the exact
    // answer.
    const Case cases[] = {
        {"whole with gap", Scalar(-M, 2, 5, M), {{2, 5}}, none},
        {"upper half-line with gap", Scalar(1, 2, 5, M), {{-M, 1}, {2, 5}}, none},
        {"lower half-line with gap", Scalar(-M, 2, 5, 8), {{2, 5}, {8, M}}, none},
        {"bounded with gap", Scalar(1, 2, 5, 8), {{-M, 1}, {2, 5}, {8, M}}, {2, 5}},
        {"bounded", Scalar(1, M, -M, 8), {{-M, 1}, {8, M}}, none},
        {"lower half-line", Scalar(-M, M, -M, 3), {{3, M}}, none},
        {"upper half-line", Scalar(3, M, -M, M), {{-M, 3}}, none},
        {"whole", whole, {}, none},
        {"empty", empty, {{-M, M}}, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvScalarInterval<float> s = c.s;
        s.Complement();
        const Pieces got = PiecesOf(s);
        for (double v : LineSamples())
        {
            // Includes the ends 2 and 5: they belong to the exact complement, but in the scalar
            // form they disappear together with the middle piece.
            const bool lost = v >= c.lost.first && v <= c.lost.second;
            EXPECT_EQ(In(got, v), In(c.exact, v) && !lost) << v;
        }
    }
    // The bounded gapped case is the whole line without (min, max).
    qvvScalarInterval<float> s = Scalar(1, 2, 5, 8);
    // The old outer ends become the gap and the old gap is forgotten: 1, 2, 5, 8 turns into the
    // whole line without the part between 1 and 8.
    s.Complement();
    EXPECT_EQ(-M, s.min);
    EXPECT_EQ(M, s.max);
    EXPECT_EQ(1.0f, s.gapMin);
    EXPECT_EQ(8.0f, s.gapMax);
    EXPECT_TRUE(whole.IsWhole());
    EXPECT_FALSE(Scalar(-M, 2, 5, M).IsWhole());
}

TEST(SiIntervalSets, GappedIntersectionsScalarLosesExtendedKeeps)
{
    struct Case
    {
        const char* name;
        qvvScalarInterval<float> a, b;
        // Whether the scalar form equals the intersection at the samples. Two separate gaps would
        // need three pieces. With the end inside the other gap the exact answer is [0, 2] and [3,
        // 8], and the scalar result is still expected to be smaller. Overlapping gaps merge: (2,
        // 5) and (4, 6) leave [0, 2] and [6, 10].
        bool scalarExact;
    };
    const Case cases[] = {
        {"disjoint gaps, this one first", Scalar(0, 2, 3, 10), Scalar(0, 5, 6, 10), false},
        {"disjoint gaps, other one first", Scalar(0, 7, 8, 10), Scalar(-5, 2, 3, 20), false},
        // The end of this interval lies in the other's gap.
        {"end inside the other gap", Scalar(0, 2, 3, 10), Scalar(0, 8, 12, 20), false},
        {"overlapping gaps", Scalar(0, 2, 5, 10), Scalar(0, 4, 6, 10), true},
        {"one gap", Scalar(0, M, -M, 10), Scalar(-5, 2, 3, 20), true},
        {"no gaps", Scalar(0, M, -M, 10), Scalar(4, M, -M, 20), true},
        {"disjoint", Scalar(0, M, -M, 10), Scalar(11, M, -M, 12), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Pieces pa = PiecesOf(c.a), pb = PiecesOf(c.b);
        qvvScalarInterval<float> s = c.a;
        s.Intersect(c.b);
        qvvSIExtendedInterval<float> e(c.a);
        // The extended form runs on the same operands and has to match at each sample, in contrast
        // to the scalar one, which may lose parts but must not add any.
        e.Intersect(qvvSIExtendedInterval<float>(c.b));
        ExpectWellFormed(e);
        const Pieces ps = PiecesOf(s), pe = PiecesOf(e);
        bool scalarExact = true;
        for (double v : LineSamples())
        {
            const bool expected = In(pa, v) && In(pb, v);
            EXPECT_EQ(expected, In(pe, v)) << v;
            // The scalar result never holds more than the intersection.
            if (In(ps, v))
            {
                EXPECT_TRUE(expected) << v;
            }
            // Gathered over the samples, so one missing sample marks the scalar result as inexact.
            scalarExact = scalarExact && In(ps, v) == expected;
        }
        EXPECT_EQ(c.scalarExact, scalarExact);
    }
    // Two separate gaps give three pieces, the third in the list.
    qvvSIExtendedInterval<float> e(Scalar(0, 2, 3, 10));
    e.Intersect(qvvSIExtendedInterval<float>(Scalar(0, 5, 6, 10)));
    ASSERT_TRUE(e.list);
    EXPECT_EQ((Pieces{{0, 2}, {3, 5}, {6, 10}}), PiecesOf(e));
}

TEST(SiIntervalSets, ExtendedOperationsMatchTheSetOracle)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        Pieces pa, pb;
        const qvvSIExtendedInterval<float> a = RandomSet(rng, pa);
        const qvvSIExtendedInterval<float> b = RandomSet(rng, pb);
        ExpectWellFormed(a);
        const std::vector<double> samples = LineSamples();
        // Stops the test at the first mismatch, because the comparisons below rest on the set
        // being built as intended.
        for (double v : samples)
            ASSERT_EQ(In(pa, v), In(PiecesOf(a), v)) << v;

        qvvSIExtendedInterval<float> both = a;
        both.Intersect(b);
        ExpectWellFormed(both);
        qvvSIExtendedInterval<float> complement = a;
        complement.Complement();
        ExpectWellFormed(complement);
        for (double v : samples)
        {
            // Intersections are compared at the whole numbers too, since both operands are closed:
            // [1, 3] and [3, 5] share the point 3.
            EXPECT_EQ(In(pa, v) && In(pb, v), In(PiecesOf(both), v)) << v;
            // Ends belong to both a set and its complement.
            if (IsHalf(v) || std::abs(v) > 1e29)
            {
                EXPECT_EQ(!In(pa, v), In(PiecesOf(complement), v)) << v;
            }
        }
        // Twice complemented is the set again (on the open samples).
        complement.Complement();
        for (double v : samples)
            if (IsHalf(v))
            {
                EXPECT_EQ(In(pa, v), In(PiecesOf(complement), v)) << v;
            }
    }
}

TEST(SiIntervalSets, ExtendedFormAndCopies)
{
    const float values[] = {1, 2, 3, 4, 5, 6, 7};
    qvvSIExtendedInterval<float> s;
    EXPECT_TRUE(s.IsEmpty());
    // Seven values make three closed pieces and a fourth that opens at 7. The first two go into
    // the floats, the other two into the list.
    s.SetFromSortedValues(values, values + 7);
    EXPECT_EQ((Pieces{{1, 2}, {3, 4}, {5, 6}, {7, M}}), PiecesOf(s));
    ASSERT_TRUE(s.list);
    EXPECT_EQ(2u, s.list->size());

    // A copy owns its own list.
    qvvSIExtendedInterval<float> copy = s;
    // Replacing the set by one piece must drop its list without touching the copy. The assignment
    // back and the emptied copy below check the same in the other direction.
    s.Set(0, 1);
    EXPECT_FALSE(s.list);
    EXPECT_EQ(4u, copy.PieceCount());
    s = copy;
    copy.SetEmpty();
    EXPECT_EQ(4u, s.PieceCount());

    // Two values fit the four floats; the list goes.
    s.SetFromSortedValues(values, values + 2);
    EXPECT_FALSE(s.list);
    EXPECT_EQ((Pieces{{1, 2}}), PiecesOf(s));
    s.SetFromSortedValues(values, values + 3);
    EXPECT_EQ((Pieces{{1, 2}, {3, M}}), PiecesOf(s));
    // An empty range of values means the empty set, not the whole line.
    s.SetFromSortedValues(values, values);
    EXPECT_TRUE(s.IsEmpty());

    // Pieces in order, and the gap test.
    s.SetFromSortedValues(values, values + 6);
    std::vector<float> seen;
    s.ForEachPiece(
        [&seen](float a, float b)
        {
            seen.push_back(a);
            seen.push_back(b);
        });
    EXPECT_EQ(std::vector<float>(values, values + 6), seen);
    // The gap between the first two pieces runs from 2 to 3. It has to lie completely within the
    // given limits, so a lower limit of 2.5 cuts it off and the answer is false.
    EXPECT_TRUE(s.GapWithin(2, 3));
    EXPECT_FALSE(s.GapWithin(2.5f, 3));
    float lo = 0, hi = 0;
    // The upper piece is the second one held by the floats, [3, 4], and not the last one of the
    // set, which here is [5, 6] in the list.
    ASSERT_TRUE(s.UpperPiece(lo, hi));
    EXPECT_EQ(3.0f, lo);
    EXPECT_EQ(4.0f, hi);
    qvvScalarInterval<float> plain = Scalar(1, M, -M, 4);
    // Without a gap there is no upper piece, and the lower one is the full interval up to 4. An
    // empty set has neither.
    EXPECT_FALSE(plain.UpperPiece(lo, hi));
    ASSERT_TRUE(plain.LowerPiece(lo, hi));
    EXPECT_EQ(4.0f, hi);
    plain.SetEmpty();
    EXPECT_FALSE(plain.LowerPiece(lo, hi));
}

// ---------------------------------------------------------------- border shapes

namespace
{

// Asks the border for one column at a time and compares it with the oracle on a grid of 41 columns
// by 201 heights, both ends included. The oracle sees single points, so it shares no interval
// logic with the border. The caller has to keep x0 and x1 within the border's own x-range.
template <class Border>
void ExpectColumnsMatch(const Border& border, float x0, float x1, float y0, float y1,
                        const std::function<int(float, float)>& oracle)
{
    // oracle: 1 inside, 0 outside, -1 too close to tell.
    for (int i = 0; i <= 40; ++i)
    {
        const float x = x0 + (x1 - x0) * i / 40.0f;
        const Pieces got = PiecesOf(border.GetYRange(x));
        for (int j = 0; j <= 200; ++j)
        {
            const float y = y0 + (y1 - y0) * j / 200.0f;
            const int expected = oracle(x, y);
            if (expected >= 0)
            {
                EXPECT_EQ(expected == 1, In(got, y)) << "x " << x << " y " << y;
            }
        }
    }
}

// Turns a signed value, positive inside, into the oracle's answer. The tolerance applies to the
// value as given: a product of cross products grows with the segment, so the band left out is
// narrower there than for a true distance.
int Classify(double value, double tolerance = 1e-3)
{
    if (std::abs(value) < tolerance)
        return -1;
    return value > 0 ? 1 : 0;
}

} // namespace

TEST(SiBorderShapes, LineSegmentsAndStrips)
{
    // Segments from two points and an inner point.
    struct Case
    {
        qvvPoint2f p, q, inner;
    };
    // The first two cases differ in the inner point and must give opposite sides of one line. The
    // third runs towards smaller x, and the last is level, where the inward normal has no x part
    // and both facing questions are answered with yes.
    const Case cases[] = {
        {{0, 0}, {4, 2}, {0, 3}},
        {{0, 0}, {4, 2}, {3, -3}},
        {{4, -1}, {-2, 3}, {-5, -5}},
        {{1, 1}, {3, 1}, {2, -4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y);
        const qvvBordersLineSegment border(c.p, c.q, c.inner);
        const qvvScalarInterval<float> xr = border.GetXRange();
        EXPECT_EQ(std::min(c.p.x, c.q.x), xr.min);
        EXPECT_EQ(std::max(c.p.x, c.q.x), xr.max);
        // The sign tells on which side of the line through p and q the inner point lies.
        // Multiplied with the same cross product for a sample, it is positive when both are on one
        // side, whichever way the segment runs.
        const double side = (c.q - c.p).Cross(c.inner - c.p);
        ExpectColumnsMatch(border, xr.min, xr.max, -10, 10,
                           [&](float x, float y)
                           { return Classify((c.q - c.p).Cross(qvvPoint2f(x, y) - c.p) * side); });
        // The segment turned by 90 degrees, then flipped if it points away from the inner point.
        // Its x part gives the expected facing.
        qvvPoint2f inward(-(c.q - c.p).y, (c.q - c.p).x);
        if (inward.Dot(c.inner - c.p) < 0)
            inward = -inward;
        EXPECT_EQ(inward.x >= 0, border.FacesPositiveX());
        EXPECT_EQ(inward.x <= 0, border.FacesNegativeX());
    }

    // From a centre, a unit normal and a half length.
    const float s = std::sqrt(0.5f);
    // The segment runs across the normal, so its ends lie at 1 - 2s and 1 + 2s in x, about -0.41
    // and 2.41.
    const qvvBordersLineSegment byNormal(qvvPoint2f(1, 2), qvvPoint2f(s, s), 2);
    const qvvScalarInterval<float> xr = byNormal.GetXRange();
    EXPECT_NEAR(1 - 2 * s, xr.min, 1e-6);
    EXPECT_NEAR(1 + 2 * s, xr.max, 1e-6);
    EXPECT_TRUE(byNormal.FacesPositiveX());
    EXPECT_FALSE(byNormal.FacesNegativeX());
    ExpectColumnsMatch(byNormal, xr.min, xr.max, -10, 10,
                       [&](float x, float y) { return Classify(s * (x - 1) + s * (y - 2)); });

    // A vertical segment: one x and the whole line there.
    const qvvBordersLineSegment vertical(qvvPoint2f(2, 0), qvvPoint2f(2, 5), qvvPoint2f(3, 1));
    EXPECT_EQ(2.0f, vertical.GetXRange().min);
    EXPECT_EQ(2.0f, vertical.GetXRange().max);
    EXPECT_TRUE(vertical.GetYRange(2).IsWhole());
    EXPECT_TRUE(vertical.FacesPositiveX());
    EXPECT_FALSE(vertical.FacesNegativeX());
    const qvvBordersLineSegment verticalByNormal(qvvPoint2f(2, 0), qvvPoint2f(-1, 0), 1);
    EXPECT_TRUE(verticalByNormal.GetYRange(2).IsWhole());

    // Strips: within the half width of the line through p.
    struct Strip
    {
        qvvPoint2f p, q;
        float w;
    };
    const Strip strips[] = {
        {{0, 0}, {4, 3}, 1}, {{3, 1}, {-1, 4}, 0.5f}, {{-2, -2}, {5, -2}, 1.5f}};
    for (const Strip& c : strips)
    {
        qvvPoint2f u = c.q - c.p;
        u.Normalize();
        const qvvBordersLineSegments strip(c.p, c.q, u, c.w);
        const qvvScalarInterval<float> r = strip.GetXRange();
        // The rectangle's corners bound the x-range.
        const qvvPoint2f n(-u.y, u.x);
        // The strip is as wide as its rectangle, not as its centre line. For (0, 0) to (4, 3) with
        // half width 1 the corners reach from -0.6 to 4.6.
        float lo = 1e9f, hi = -1e9f;
        for (const qvvPoint2f& corner :
             {c.p + n * c.w, c.p - n * c.w, c.q + n * c.w, c.q - n * c.w})
        {
            lo = std::min(lo, corner.x);
            hi = std::max(hi, corner.x);
        }
        EXPECT_NEAR(lo, r.min, 1e-5);
        EXPECT_NEAR(hi, r.max, 1e-5);
        // The oracle measures the distance across the strip alone. A column near an end must
        // therefore return the strip as if it went on, without being trimmed by the rectangle's
        // short side.
        ExpectColumnsMatch(strip, r.min, r.max, -10, 10,
                           [&](float x, float y)
                           { return Classify(c.w - std::abs(n.Dot(qvvPoint2f(x, y) - c.p))); });
    }
    // A strip along the columns covers x from 0.5 to 1.5, and each column in between is taken
    // whole.
    const qvvBordersLineSegments alongY(qvvPoint2f(1, 0), qvvPoint2f(1, 5), qvvPoint2f(0, 1), 0.5f);
    EXPECT_EQ(0.5f, alongY.GetXRange().min);
    EXPECT_EQ(1.5f, alongY.GetXRange().max);
    EXPECT_TRUE(alongY.GetYRange(0.7f).IsWhole());
}

TEST(SiBorderShapes, DiscsAndHalfDiscs)
{
    const qvvPoint3f c(1, 2, 7);
    const float r = 2, r2 = 4;
    // The radius and its square are passed separately and must agree, here 2 and 4. The third
    // coordinate of the centre plays no part in the expected ranges.
    const qvvBordersSphere disc(c, r, r2);
    EXPECT_EQ(-1.0f, disc.GetXRange().min);
    EXPECT_EQ(3.0f, disc.GetXRange().max);
    // On the rim: one point; beyond: nothing.
    const qvvScalarInterval<float> rim = disc.GetYRange(3);
    EXPECT_EQ(2.0f, rim.min);
    EXPECT_EQ(2.0f, rim.max);
    EXPECT_TRUE(disc.GetYRange(3.01f).IsEmpty());
    ExpectColumnsMatch(disc, -1, 3, -2, 6,
                       [&](float x, float y)
                       { return Classify(4.0 - (x - 1.0) * (x - 1.0) - (y - 2.0) * (y - 2.0)); });

    // Along +x: [cx, cx + r] and the plain chord everywhere in it.
    const qvvBordersHalfSphere right(c, r, r2, qvvPoint2f(1, 0));
    EXPECT_EQ(1.0f, right.GetXRange().min);
    EXPECT_EQ(3.0f, right.GetXRange().max);
    for (float x : {1.0f, 1.5f, 2.5f, 3.0f})
    {
        const qvvScalarInterval<float> a = right.GetYRange(x), b = disc.GetYRange(x);
        EXPECT_EQ(b.min, a.min);
        EXPECT_EQ(b.max, a.max);
    }

    // (0.6, 0.8): the range starts at cx - 0.8 r; at cx - 0.4 r the lower end
    // lies behind the diameter.
    const qvvBordersHalfSphere slanted(c, r, r2, qvvPoint2f(0.6f, 0.8f));
    EXPECT_NEAR(1 - 0.8f * r, slanted.GetXRange().min, 1e-6);
    EXPECT_EQ(3.0f, slanted.GetXRange().max);
    const qvvScalarInterval<float> back = slanted.GetYRange(1 - 0.4f * r);
    EXPECT_EQ(-M, back.min);
    EXPECT_NEAR(2 + std::sqrt(r2 - 0.16f * r2), back.max, 1e-5);
    EXPECT_TRUE(slanted.FacesPositiveX());
    EXPECT_FALSE(slanted.FacesNegativeX());

    // Every direction: the half-disc lies inside, and nothing beyond the
    // front arc (outside the disc and ahead of the diameter) does.
    for (int k = 0; k < 16; ++k)
    {
        // Sixteen headings, 22.5 degrees apart and shifted by 0.1, so that none of them lies along
        // an axis, where the diameter's ends would fall exactly on the range's limits or the
        // centre's column.
        const double angle = k * 0.39269908169872414 + 0.1;
        const qvvPoint2f d(static_cast<float>(std::cos(angle)),
                           static_cast<float>(std::sin(angle)));
        SCOPED_TRACE(angle);
        const qvvBordersHalfSphere half(c, r, r2, d);
        const qvvScalarInterval<float> xr = half.GetXRange();
        for (int i = 0; i <= 40; ++i)
        {
            // Clear of the diameter's ends, where the chord end's side is a
            // matter of rounding.
            const float x = xr.min + 1e-3f + (xr.max - xr.min - 2e-3f) * i / 40.0f;
            const Pieces got = PiecesOf(half.GetYRange(x));
            for (int j = 0; j <= 200; ++j)
            {
                const float y = -2 + 8.0f * j / 200.0f;
                const double inDisc = 4.0 - (x - 1.0) * (x - 1.0) - (y - 2.0) * (y - 2.0);
                const double ahead = d.x * (x - 1.0) + d.y * (y - 2.0);
                // Only points ahead of the diameter are tested. Behind it the column may open to
                // infinity, so neither answer would be wrong there.
                if (Classify(inDisc) == 1 && Classify(ahead) == 1)
                {
                    EXPECT_TRUE(In(got, y)) << x << " " << y;
                }
                if (Classify(inDisc) == 0 && Classify(ahead) == 1)
                {
                    EXPECT_FALSE(In(got, y)) << x << " " << y;
                }
            }
        }
        // No x of the half-disc is left out of its range.
        for (int j = 0; j <= 180; ++j)
        {
            // Walks the front arc in steps of one degree, from 90 degrees before the heading to 90
            // degrees after it.
            const double t = angle - 1.5707963267948966 + j * 3.141592653589793 / 180;
            EXPECT_GE(1 + r * std::cos(t), xr.min - 1e-5);
            EXPECT_LE(1 + r * std::cos(t), xr.max + 1e-5);
        }
    }
}

TEST(SiBorderShapes, HalfEllipsesBoundTheTubeSide)
{
    const float R = 2;
    const qvvPoint2f C(1, -0.5f);
    const double angles[] = {0, 30, 60, 90, 135, 200, 270, 315, 10, 80};
    for (double degrees : angles)
        for (float b : {0.0f, 0.5f, 0.9f})
            for (float slope : {1.0f, -1.0f})
                for (bool isStart : {true, false})
                {
                    SCOPED_TRACE(testing::Message() << degrees << " deg, sine " << b << ", slope "
                                                    << slope << (isStart ? ", start" : ", end"));
                    const double a = degrees * 3.141592653589793 / 180;
                    qvvPoint2f h(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
                    // The cosine of 90 degrees comes out as a tiny non-zero number. The exact
                    // vector is needed to reach the case h.x == 0 in the facing check below.
                    if (degrees == 90)
                        h = qvvPoint2f(0, 1);
                    const qvvPoint3f v(3 * h.x, 3 * h.y, slope);
                    // The cap is half of an ellipse around C, with R across the heading and |b *
                    // R| along it. A sine of 0 flattens it to the diameter; 0.5 gives a reach of
                    // 1.
                    const qvvBordersHalfEllipse cap(v, h, slope, b, R, C, isStart);
                    const int sigma = slope >= 0 ? 1 : -1;
                    const double A = std::abs(b * R);
                    // g: the cap curve along the move over the across coordinate.
                    const auto g = [&](double p)
                    { return sigma * A * std::sqrt(std::max(0.0, 1 - p * p / (R * R))); };
                    const auto local = [&](double x, double y, double& p, double& q)
                    {
                        // Splits a point into its parts across and along the heading. It undoes x
                        // = C.x + p * h.y + q * h.x, the form used for sampling the curve further
                        // down.
                        p = (x - C.x) * h.y - (y - C.y) * h.x;
                        q = (x - C.x) * h.x + (y - C.y) * h.y;
                    };

                    // The x-range is the x-extent of the kept half and its diameter.
                    double lo = 1e9, hi = -1e9;
                    // The curve starts and ends on the diameter's ends, where g is 0, so its
                    // samples cover the x-extent of the diameter as well.
                    for (int j = 0; j <= 2000; ++j)
                    {
                        const double p = -R + 2.0 * R * j / 2000, q = g(p);
                        const double x = C.x + p * h.y + q * h.x;
                        lo = std::min(lo, x);
                        hi = std::max(hi, x);
                    }
                    const qvvScalarInterval<float> xr = cap.GetXRange();
                    EXPECT_NEAR(lo, xr.min, 1e-4);
                    EXPECT_NEAR(hi, xr.max, 1e-4);
                    // Happens for a heading along x with a sine of 0, where the flattened cap
                    // stands upright at x = 1. No columns remain between the margins.
                    if (xr.max - xr.min < 1e-3)
                        continue; // a diameter along the columns
                    EXPECT_EQ(h.x == 0 || ((h.x > 0) == isStart), cap.FacesPositiveX());

                    // Within the tube (|p| <= R) the region is the far side of the cap.
                    ExpectColumnsMatch(cap, xr.min + 1e-3f, xr.max - 1e-3f, -6, 5,
                                       [&](float x, float y)
                                       {
                                           double p, q;
                                           local(x, y, p, q);
                                           // Near the tube's edge the oracle gives no answer,
                                           // because the cap says nothing about points beyond |p|
                                           // = R.
                                           if (std::abs(p) > R - 1e-3)
                                               return -1;
                                           // At the start the inside lies ahead of the cap, at the
                                           // end behind it, so the two ends of a move use the same
                                           // curve with opposite signs.
                                           const double beyond = isStart ? q - g(p) : g(p) - q;
                                           return Classify(beyond);
                                       });
                }
}

// ---------------------------------------------------------------- torus outline

namespace
{

// The polyline's crossings with the column at x, by brute force over its
// edges (half-open in x, so a shared vertex counts once).
std::vector<double> Crossings(const std::vector<qvvPoint2f>& points, double x)
{
    std::vector<double> ys;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const qvvPoint2f& a = points[i - 1];
        const qvvPoint2f& b = points[i];
        // Skips an edge whose two ends lie on the same side of the column. An upright edge falls
        // out here too, so the division below has a non-zero difference in x.
        if ((a.x <= x) == (b.x <= x))
            continue;
        ys.push_back(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
    }
    std::sort(ys.begin(), ys.end());
    return ys;
}

// Says whether a column runs so close to a corner that rounding decides which edges it crosses,
// and so the parity. Such columns are left out by the caller.
bool NearVertex(const std::vector<qvvPoint2f>& points, double x)
{
    for (const qvvPoint2f& p : points)
        if (std::abs(p.x - x) < 1e-4)
            return true;
    return false;
}

void ExpectChainsWellFormed(const qvvContourOutline& outline)
{
    const std::vector<qvvPoint2f>& points = outline.GetPoints();
    const std::vector<qvvContourOutline::Chain>& chains = outline.GetChains();
    ASSERT_FALSE(chains.empty());
    EXPECT_EQ(0, chains.front().first);
    EXPECT_EQ(static_cast<int32_t>(points.size()) - 1, chains.back().second);
    // A chain is a run of points whose x moves in one direction. Neighbouring chains share their
    // turning point and alternate in direction, so knowing the first one fixes the rest, and
    // together they must cover the outline without a hole.
    bool increasing = outline.IsFirstChainIncreasing();
    for (size_t c = 0; c < chains.size(); ++c)
    {
        if (c > 0)
        {
            EXPECT_EQ(chains[c - 1].second, chains[c].first);
        }
        for (int32_t i = chains[c].first + 1; i <= chains[c].second; ++i)
        {
            if (increasing)
            {
                // Equal x values are allowed within a chain, as an upright edge does not end it.
                EXPECT_GE(points[i].x, points[i - 1].x) << c << " " << i;
            }
            else
                EXPECT_LE(points[i].x, points[i - 1].x) << c << " " << i;
        }
        increasing = !increasing;
    }
    float lo = points[0].x, hi = points[0].x;
    for (const qvvPoint2f& p : points)
    {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_EQ(lo, outline.GetMinX());
    EXPECT_EQ(hi, outline.GetMaxX());
}

// The connection's set by parity: before the complement rule a y is inside
// when an odd number of crossings lie at or below it.
void ExpectConnectionMatchesParity(const qvvContourOutline& outline, const qvvPoint2f& offset,
                                   const qvvPoint2f& d, float slope, bool isStart)
{
    const qvvBordersTorusConnection border(offset, d, slope, isStart, &outline);
    const qvvScalarInterval<float> xr = border.GetXRange();
    // The outline is stored around its own origin; the border shifts it. For this reason the
    // offset is taken off before looking up crossings and added again to the heights.
    EXPECT_FLOAT_EQ(outline.GetMinX() + offset.x, xr.min);
    EXPECT_FLOAT_EQ(outline.GetMaxX() + offset.x, xr.max);
    // Worked through for a rising move on the start side with d.y positive: this is false and the
    // parity counts, so an odd number of crossings gives no complement and an even number does. On
    // the falling start side with d.y negative both values are true, and an odd number is
    // complemented.
    const bool complementWhenParityMatches = (slope >= 0) != isStart;
    const bool parityCounts = (d.y >= 0) == (slope >= 0);
    for (int i = 1; i < 100; ++i)
    {
        const double x = xr.min + (xr.max - xr.min) * i / 100.0;
        if (NearVertex(outline.GetPoints(), x - offset.x))
            continue;
        const std::vector<double> ys = Crossings(outline.GetPoints(), x - offset.x);
        const bool complement = (parityCounts && ys.size() % 2 == 1) == complementWhenParityMatches;
        const qvvSIExtendedInterval<float> got = border.GetYRange(static_cast<float>(x));
        const Pieces pieces = PiecesOf(got);
        for (int j = 0; j <= 300; ++j)
        {
            const double y = -8 + 16.0 * j / 300 + offset.y;
            size_t below = 0;
            bool near = false;
            for (double c : ys)
            {
                near = near || std::abs(c + offset.y - y) < 1e-3;
                // Counts crossings at or below the sample. Starting outside at minus infinity, the
                // side changes at each crossing, so an odd count means inside before the
                // complement is applied.
                below += c + offset.y <= y;
            }
            if (near)
                continue;
            // Acts as an exclusive or: the complement flips the answer from the parity.
            const bool inside = (below % 2 == 1) != complement;
            EXPECT_EQ(inside, In(pieces, y)) << "x " << x << " y " << y;
        }
    }
}

} // namespace

TEST(SiTorusOutline, ThreeCrossingsGiveTwoIntervals)
{
    // A contour with a fold: turned by 90 degrees, the column x = -1.5
    // crosses the outline three times.
    const std::vector<qvvContourPoint> contour = {{0, 2, 0}, {1, 1, 0}, {2, 1.8f, 0}, {3, 0, 0}};
    qvvContourOutline outline;
    // A turn by 90 degrees sends (x, y) to (-y, x), and the contour is mirrored about the move's
    // axis. The point on the axis is shared, so 4 points become 2 * 4 - 1 = 7. Their x values run
    // -2, -1, -1.8, 0, 1.8, 1, 2, which change direction four times and so form five chains.
    outline.Build(contour, 0, 1, 2, 1);
    ASSERT_EQ(7u, outline.GetPoints().size());
    EXPECT_FLOAT_EQ(-2, outline.GetPoints().front().x);
    EXPECT_FLOAT_EQ(2, outline.GetPoints().back().x);
    EXPECT_EQ(5u, outline.GetChains().size());
    ExpectChainsWellFormed(outline);

    // Rising move, start side, d.y >= 0: odd parity, no complement.
    const qvvBordersTorusConnection border(qvvPoint2f(0, 0), qvvPoint2f(1, 1), 1, true, &outline);
    const qvvSIExtendedInterval<float> s = border.GetYRange(-1.5f);
    // The column meets the edge from (-2, 0) to (-1, 1) at 0.5, the folded one from (-1, 1) to
    // (-1.8, 2) at 1.625, and the one from (-1.8, 2) to (0, 3) at about 2.17. Above the third
    // crossing the set stays open.
    const Pieces expected = {{0.5, 1.625}, {2 + 0.3 / 1.8, M}};
    const Pieces got = PiecesOf(s);
    ASSERT_EQ(2u, got.size());
    EXPECT_NEAR(expected[0].first, got[0].first, 1e-5);
    EXPECT_NEAR(expected[0].second, got[0].second, 1e-5);
    EXPECT_NEAR(expected[1].first, got[1].first, 1e-5);
    EXPECT_EQ(M, got[1].second);
    // Falling instead: the complement, [-inf, y1] and [y2, y3].
    const qvvBordersTorusConnection falling(qvvPoint2f(0, 0), qvvPoint2f(1, -1), -1, true,
                                            &outline);
    const Pieces complement = PiecesOf(falling.GetYRange(-1.5f));
    ASSERT_EQ(2u, complement.size());
    EXPECT_EQ(-M, complement[0].first);
    EXPECT_NEAR(0.5, complement[0].second, 1e-5);

    // Runs the eight combinations of side, slope and heading through the parity rule, with an
    // offset in both directions so that a missing shift would show.
    for (bool isStart : {true, false})
        for (float slope : {1.0f, -1.0f})
            for (float dy : {1.0f, -1.0f})
            {
                SCOPED_TRACE(testing::Message() << isStart << " " << slope << " " << dy);
                ExpectConnectionMatchesParity(outline, qvvPoint2f(3, -1), qvvPoint2f(1, dy), slope,
                                              isStart);
            }
}

TEST(SiTorusOutline, SampledContoursAndTheirOutlines)
{
    struct Case
    {
        float a, r, dx, dz, tolerance;
    };
    // The cases include a falling move, a tube thicker than the ring radius, an upright move with
    // no horizontal part and a nearly level one.
    const Case cases[] = {
        {3, 1, 4, 1, 0.1f},        {3, 1, 4, -2, 0.1f},       {1, 2, 1, 3, 0.05f},
        {0.5f, 0.5f, 0, 1, 0.05f}, {4, 0.5f, 10, 0.1f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.r << " " << c.dx << " " << c.dz);
        qvvTorusContourSampler sampler;
        sampler.Init(c.a, c.r, c.tolerance, 6e-6f);
        std::vector<qvvContourPoint> points, normals;
        sampler.Sample(points, normals, qvvContourPoint(c.dx, 0, c.dz));
        ASSERT_GE(points.size(), 3u);
        ASSERT_EQ(points.size(), normals.size());
        // From the top of the outline to the move's axis.
        const float top = c.dz >= 0 ? c.a + c.r : -(c.a + c.r);
        // The first point lies across the move at the full outer radius, on the side given by the
        // sign of the rise: 4 for the first case and -4 for the second.
        EXPECT_NEAR(0, points.front().x, 1e-5);
        EXPECT_NEAR(top, points.front().y, 1e-5);
        EXPECT_NEAR(0, points.back().y, 1e-5);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const qvvContourPoint& p = points[i];
            // On the torus, on its lower half, and on the silhouette: the
            // surface normal is perpendicular to the move.
            const double rho = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
            // The equation of a torus around the z axis: the distance from the tube's centre
            // circle, squared, equals the squared tube radius.
            EXPECT_NEAR(c.r * c.r, (rho - c.a) * (rho - c.a) + double(p.z) * p.z, 1e-4);
            EXPECT_LE(p.z, 1e-6);
            // The vector from the tube's centre circle to the point. It has length r and gives the
            // surface normal without relying on the sampler's own normals, which are compared with
            // it below.
            const double nx = (rho - c.a) * p.x / rho, nz = p.z;
            const double len = std::sqrt(c.dx * c.dx + c.dz * c.dz);
            EXPECT_NEAR(0, (nx * c.dx + nz * c.dz) / len, 1e-4);
            // The normal lies along the surface normal.
            const double ny = (rho - c.a) * p.y / rho;
            const double dot = normals[i].x * nx + normals[i].y * ny + normals[i].z * nz;
            const double nl = std::sqrt(double(normals[i].x) * normals[i].x +
                                        double(normals[i].y) * normals[i].y +
                                        double(normals[i].z) * normals[i].z);
            // Projecting a vector of length r on a parallel unit vector gives r again, so a
            // smaller value means the normals are tilted. The absolute value accepts either
            // orientation.
            EXPECT_NEAR(c.r, std::abs(dot / nl), 1e-3 * c.r);
            if (i > 0)
            {
                // No chord longer than the tolerance (so the points are in order).
                const qvvContourPoint& q = points[i - 1];
                const double chord =
                    std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) +
                              double(p.z - q.z) * (p.z - q.z));
                EXPECT_LT(chord, c.tolerance) << i;
            }
        }

        // Turned into the grid plane at a few headings: well-formed chains,
        // and the connection's sets follow the crossings' parity.
        for (double heading : {0.3, 1.9, 3.6, 5.2})
        {
            // The four headings fall into the four quadrants, so both signs of the sine and cosine
            // occur and the first chain can run either way.
            SCOPED_TRACE(heading);
            const float cosA = static_cast<float>(std::cos(heading));
            const float sinA = static_cast<float>(std::sin(heading));
            qvvContourOutline outline;
            const float sign = c.dz >= 0 ? 1.0f : -1.0f;
            outline.Build(points, cosA, sinA, c.a + c.r, sign);
            // The mirrored half shares the point on the axis, so n sampled points give 2n - 1.
            EXPECT_EQ(2 * points.size() - 1, outline.GetPoints().size());
            ExpectChainsWellFormed(outline);
            // The limit on dx keeps the slope finite for the upright move: 1 / 0.001 = 1000.
            ExpectConnectionMatchesParity(outline, qvvPoint2f(0.25f, 0.5f), qvvPoint2f(cosA, sinA),
                                          c.dz / std::max(c.dx, 1e-3f), true);
        }
    }
}

TEST(SiTorusOutline, AColumnThatMissesReportsIt)
{
    qvvtest::DebugCapture capture;
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    ASSERT_TRUE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
    // Drops whatever has been written while the settings were put in place, because exactly one
    // line is expected afterwards.
    capture.Clear();
    const qvvContourOutline nothing;
    // Start side of a falling move: the empty set is not complemented.
    const qvvBordersTorusConnection border(qvvPoint2f(0, 0), qvvPoint2f(1, 0), -1, true, &nothing);
    EXPECT_TRUE(border.GetYRange(0).IsEmpty());
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    // The text is compared in full, including its prefix, number and line break, so rewording the
    // message has to be matched here.
    EXPECT_EQ(
        "ORIBEL: qvvSIBordersTorusConnection (73):\t No intersection in torus-connection where "
        "expected!\n",
        lines[0]);
    EXPECT_TRUE(border.FacesPositiveX());
    EXPECT_FALSE(border.FacesNegativeX());
}

} // namespace test_si_borders
