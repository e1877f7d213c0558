#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvDexelFieldCellHealer.h"
#include "verifier/workpiece/qvvHealDexelField2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace test_field_healing
{

using namespace Verifier;

namespace
{

typedef std::vector<float> Heights;

// Entries (even positions) point down the nail, exits up.
void FillNail(qvvSurfaceElementList& nail, const Heights& heights)
{
    nail.clear();
    for (size_t k = 0; k < heights.size(); ++k)
        nail.push_back(qvvSurfaceElement(heights[k], 0.0f, 0.0f, k % 2 == 0 ? -1.0f : 1.0f, 0));
}

Heights HeightsOf(const qvvSurfaceElementList& nail)
{
    Heights heights;
    for (const qvvSurfaceElement& e : nail)
        heights.push_back(e.m_height);
    return heights;
}

// Lines x = 0, 1, 2 of field X and y = 0, 1 of field Y, steps 1, no offsets.
// The material is the union of the hand-set nail intervals.
qvvDexelField2d MakeField(const std::vector<Heights>& x, const std::vector<Heights>& y)
{
    qvvDexelField2d field(
        qvvDexelField1d(qvvtest::MakeScaling(static_cast<int32_t>(x.size()), 1.0f, 0.0f), 0.0f,
                        0.0f, 0.0f),
        qvvDexelField1d(qvvtest::MakeScaling(static_cast<int32_t>(y.size()), 1.0f, 0.0f), 0.0f,
                        0.0f, 0.0f));
    for (size_t i = 0; i < x.size(); ++i)
        FillNail(*field.GetFieldX().GetNail(static_cast<int32_t>(i)), x[i]);
    for (size_t j = 0; j < y.size(); ++j)
        FillNail(*field.GetFieldY().GetNail(static_cast<int32_t>(j)), y[j]);
    return field;
}

void ExpectNails(const qvvDexelField1d& field, const std::vector<Heights>& expected)
{
    ASSERT_EQ(field.GetCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("nail " + std::to_string(i));
        EXPECT_EQ(HeightsOf(*field.GetNail(static_cast<int32_t>(i))), expected[i]);
    }
}

// Just across a position: 1e-6 of it, at least the smallest normal float.
float Above(float p)
{
    return p + std::max(std::fabs(p) * 1e-6f, std::numeric_limits<float>::min());
}
float Below(float p)
{
    return p - std::max(std::fabs(p) * 1e-6f, std::numeric_limits<float>::min());
}

} // namespace

// The square [0.5, 1.5] x [0.5, 1.5] sampled by the lines through (1, 1),
// with the exit of the y = 1 nail pulled to just below x = 1: there the
// x = 1 nail has material and the y = 1 nail none. The y nail's boundary is
// nearer, so it moves across the crossing.
TEST(FieldHealing, DisagreementMovesTheNearerBoundaryAcross)
{
    const std::vector<Heights> x = {{}, {0.5f, 1.5f}, {}};
    const std::vector<Heights> y = {{}, {0.5f, 0.99f}, {}};
    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nHeal=0\n");
        qvvDexelField2d field = MakeField(x, y);
        HealDexelField2d(field);
        ExpectNails(field.GetFieldX(), x);
        ExpectNails(field.GetFieldY(), y);
    }
    qvvDexelField2d field = MakeField(x, y);
    HealDexelField2d(field);
    ExpectNails(field.GetFieldX(), x);
    ExpectNails(field.GetFieldY(), {{}, {0.5f, Above(1.0f)}, {}});

    // Healed once; the pass then finds nothing to do.
    HealDexelField2d(field);
    ExpectNails(field.GetFieldY(), {{}, {0.5f, Above(1.0f)}, {}});
}

// Lines just outside the other field (y = -1 and y = 2 for a field Y of
// two lines) hold no material there: boundaries of x nails near them move
// across, from above to p - eps, from below to p + eps. Everything else
// agrees, and every check and heal is counted.
TEST(FieldHealing, LinesOutsideTheOtherFieldCountAsEmpty)
{
    const std::vector<Heights> x = {{}, {-0.5f, 2.1f}, {-1.1f, 0.5f}};
    const std::vector<Heights> y = {{0.5f, 2.5f}, {0.5f, 1.5f}};
    qvvDexelField2d field = MakeField(x, y);
    qvvDexelFieldCellHealer::ResetHealStatistics();
    HealDexelField2d(field);
    ExpectNails(field.GetFieldX(), {{}, {-0.5f, Below(2.0f)}, {Above(-1.0f), 0.5f}});
    ExpectNails(field.GetFieldY(), y);
    const qvvDexelFieldCellHealer::Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
    // Two crossings per element: 4 elements in X, 4 in Y.
    EXPECT_EQ(s.m_cornerChecks, 16u);
    EXPECT_EQ(s.m_cornersHealed, 2u);
}

// One element move: which neighbour, how far it may go, where it lands and
// what it pushes along.
TEST(FieldHealing, AdjustNearestElement)
{
    struct Case
    {
        const char* name;
        Heights nail;
        float position;
        float low;
        float high;
        float cutValue; // the value of every element
        bool moved;
        Heights expected;
    };
    const float p = 1.0f;
    const float justBelow = 1.0f - 1.0f / 8388608.0f; // 1 - 2^-23
    const float justAbove = 1.0f + 1.0f / 4194304.0f; // 1 + 2^-22
    const std::vector<Case> cases = {
        {"lower nearer",
         {0.0f, 0.9f, 1.5f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, Above(p), 1.5f, 2.0f}},
        {"upper nearer",
         {0.0f, 0.5f, 1.2f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, 0.5f, Below(p), 2.0f}},
        {"tie takes the upper",
         {0.0f, 0.75f, 1.25f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, 0.75f, Below(p), 2.0f}},
        {"window bound included",
         {0.0f, 0.625f, 1.5f, 2.0f},
         p,
         0.625f,
         2.0f,
         -1.0f,
         true,
         {0.0f, Above(p), 1.5f, 2.0f}},
        {"beyond the window",
         {0.0f, 0.625f, 1.5f, 2.0f},
         p,
         0.75f,
         2.0f,
         -1.0f,
         false,
         {0.0f, 0.625f, 1.5f, 2.0f}},
        {"upper beyond the window",
         {0.0f, 0.5f, 1.25f, 2.0f},
         p,
         0.0f,
         1.125f,
         -1.0f,
         false,
         {0.0f, 0.5f, 1.25f, 2.0f}},
        {"successors pushed along",
         {0.0f, justBelow, justAbove, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, Above(p), Above(p), 2.0f}},
        {"predecessors pushed along",
         {0.0f, justBelow, 1.0f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, Below(p), Below(p), 2.0f}},
        {"eps at 0 is the smallest normal float",
         {-1.0f, -0.25f, 0.5f, 1.0f},
         0.0f,
         -2.0f,
         2.0f,
         -1.0f,
         true,
         {-1.0f, std::numeric_limits<float>::min(), 0.5f, 1.0f}},
        {"cut boundary beyond the cut tolerance",
         {0.0f, 0.8f, 1.5f, 2.0f},
         p,
         0.0f,
         2.0f,
         3.0f,
         false,
         {0.0f, 0.8f, 1.5f, 2.0f}},
        {"stock boundary within its tolerance",
         {0.0f, 0.8f, 1.5f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         true,
         {0.0f, Above(p), 1.5f, 2.0f}},
        {"beyond both tolerances",
         {0.0f, 0.1f, 1.9f, 2.0f},
         p,
         0.0f,
         2.0f,
         -1.0f,
         false,
         {0.0f, 0.1f, 1.9f, 2.0f}},
    };
    qvvHealParameters parameters;
    parameters.m_cutTolerance = 0.1f;
    parameters.m_otherTolerance = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSurfaceElementList nail;
        FillNail(nail, c.nail);
        for (qvvSurfaceElement& e : nail)
            e.m_data.m_value = c.cutValue;
        const qvvNeighbourReference reference = MakeNeighbourReference(&nail, c.position);
        EXPECT_EQ(AdjustNearestElement(reference, c.low, c.high, c.position, parameters), c.moved);
        EXPECT_EQ(HeightsOf(nail), c.expected);
    }

    // No reference: a missing or an empty nail.
    qvvSurfaceElementList empty;
    EXPECT_FALSE(MakeNeighbourReference(nullptr, 1.0f).IsValid());
    EXPECT_FALSE(MakeNeighbourReference(&empty, 1.0f).IsValid());
    EXPECT_FALSE(
        AdjustNearestElement(MakeNeighbourReference(&empty, 1.0f), 0.0f, 2.0f, 1.0f, parameters));
    EXPECT_EQ(NearestDistance(MakeNeighbourReference(nullptr, 1.0f), 1.0f), 3e38f);
}

// Inside means: the last element below the position is an entry; a position
// on an element lies before it.
TEST(FieldHealing, InsideTestAndDistances)
{
    qvvSurfaceElementList nail;
    FillNail(nail, {1.0f, 2.0f, 4.0f, 5.0f});
    struct Case
    {
        float h;
        bool inside;
        float lower;
        float upper;
    };
    for (const Case& c : {Case{0.5f, false, 3e38f, 0.5f}, Case{1.0f, false, 3e38f, 0.0f},
                          Case{1.5f, true, 0.5f, 0.5f}, Case{2.0f, true, 1.0f, 0.0f},
                          Case{3.0f, false, 1.0f, 1.0f}, Case{5.5f, false, 0.5f, 3e38f}})
    {
        SCOPED_TRACE(c.h);
        const qvvNeighbourReference r = MakeNeighbourReference(&nail, c.h);
        EXPECT_EQ(r.IsInside(), c.inside);
        float lower = 0.0f;
        float upper = 0.0f;
        NeighbourDistances(r, c.h, lower, upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(NearestDistance(r, c.h), std::min(c.lower, c.upper));
    }
}

} // namespace test_field_healing
