#include "foundation/misc/qvException.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvDexelFieldCellHealer.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test_cell_healer
{

namespace
{

using Verifier::qvvDexelFieldCellHealer;
using Verifier::qvvListSurface;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;
typedef qvvDexelFieldCellHealer::Statistics Statistics;
typedef qvvDexelFieldCellHealer::Util::PlanePoint PlanePoint;

// The cube [1.5, 5.5]^3 of stock in a grid of nodes 0 .. 8 (step 1) along
// every axis, stored three times: XYZ (nails along z), ZXY (along y) and YZX
// (along x). Grid lines never meet a face, so the views agree everywhere.
class HealerCube : public ::testing::Test
{
protected:
    static constexpr float kLow = 1.5f;
    static constexpr float kHigh = 5.5f;
    static constexpr int kNodes = 9;

    void SetUp() override
    {
        const float extent[3] = {8.0f, 8.0f, 8.0f};
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const int axes[3] = {2, 1, 0};
        for (int view = 0; view < 3; ++view)
        {
            m_surfaces[view].reset(new qvvListSurface(axes[view]));
            m_surfaces[view]->Initialize(extent, origin, 1.0f, 1.0f);
            for (int x = 0; x < kNodes; ++x)
                for (int y = 0; y < kNodes; ++y)
                    if (x >= kLow && x <= kHigh && y >= kLow && y <= kHigh)
                        SetNail(view, x, y, {kLow, kHigh});
            m_views[view].m_scaling = m_surfaces[view]->GetXScaling();
            m_views[view].m_baseHeight = 0.0f;
            m_views[view].m_surface = m_surfaces[view].get();
        }
        qvvDexelFieldCellHealer::ResetHealStatistics();
    }

    // Alternating entries and exits unless the normals are given.
    void SetNail(int view, int x, int y, const std::vector<float>& heights,
                 const std::vector<float>& normals = {})
    {
        qvvSurfaceElementList* nail = m_surfaces[view]->GetNailForWrite(x, y);
        nail->Clear();
        for (size_t k = 0; k < heights.size(); ++k)
        {
            const float z = normals.empty() ? (k % 2 == 0 ? -1.0f : 1.0f) : normals[k];
            nail->push_back(qvvSurfaceElement(heights[k], 0.0f, 0.0f, z, 0));
        }
        nail->UpdateTopHeight();
    }

    std::vector<float> Heights(int view, int x, int y) const
    {
        std::vector<float> heights;
        for (const qvvSurfaceElement& element : *m_surfaces[view]->GetNail(x, y))
            heights.push_back(element.m_height);
        return heights;
    }

    // Every nail of every view as it is now.
    std::vector<std::vector<float>> Snapshot() const
    {
        std::vector<std::vector<float>> all;
        for (int view = 0; view < 3; ++view)
            for (int y = 0; y < kNodes; ++y)
                for (int x = 0; x < kNodes; ++x)
                    all.push_back(Heights(view, x, y));
        return all;
    }

    bool HealCorners(float pointTolerance)
    {
        return qvvDexelFieldCellHealer::HealCorners(0, kNodes, 0, kNodes, 0, kNodes, m_views,
                                                    pointTolerance);
    }
    void HealAll(float pointTolerance)
    {
        qvvDexelFieldCellHealer::HealOn3Ortho(0, kNodes, 0, kNodes, 0, kNodes, m_views,
                                              pointTolerance);
    }

    std::unique_ptr<qvvListSurface> m_surfaces[3];
    qvvDexelFieldCellHealer::Views m_views;
};

// Corners are looked at on the grid lines k and k + 1 around each boundary:
// two per boundary, for the 16 nails of the cube in each of the three views.
constexpr uint64_t kCubeCornerChecks = 3 * 16 * 2 * 2;

TEST_F(HealerCube, HealOffChangesNothing)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nHeal=0\n");
    SetNail(0, 3, 4, {kLow, 4.95f});
    SetNail(0, 2, 2, {});
    const std::vector<std::vector<float>> before = Snapshot();
    EXPECT_TRUE(HealCorners(0.1f));
    HealAll(0.1f);
    EXPECT_EQ(before, Snapshot());
    const Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
    EXPECT_EQ(0u, s.m_cornerChecks + s.m_longChecks + s.m_normalTries);
}

TEST_F(HealerCube, AgreeingCornersAreOnlyCounted)
{
    const std::vector<std::vector<float>> before = Snapshot();
    EXPECT_TRUE(HealCorners(0.1f));
    EXPECT_EQ(before, Snapshot());
    const Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
    EXPECT_EQ(kCubeCornerChecks, s.m_cornerChecks);
    EXPECT_EQ(0u, s.m_cornersHealed);
    EXPECT_EQ(0u, s.m_cornersFailed);
}

// The top of one z nail lies below the grid line z = 5 that the two crossing
// nails see inside the cube. That nail is nearest to a boundary, so it is the
// one corrected: its top moves just above the line, when the shift is
// allowed (the point tolerance for stock, the cut tolerance 0.0008 for a
// boundary a move made).
TEST_F(HealerCube, OneDisagreeingNailIsHealedWithinItsAllowedShift)
{
    struct Case
    {
        float top;
        float value;
        float pointTolerance;
        bool healed;
    };
    const Case cases[] = {
        {4.95f, -1.0f, 0.1f, true}, {4.7f, -1.0f, 0.5f, true},   {4.7f, -1.0f, 0.1f, false},
        {4.95f, 3.0f, 0.1f, false}, {4.9995f, 3.0f, 0.1f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.top) + " " + std::to_string(c.value));
        SetUp();
        SetNail(0, 3, 4, {kLow, c.top});
        (*m_surfaces[0]->GetNailForWrite(3, 4))[1].m_data.m_value = c.value;
        EXPECT_EQ(c.healed, HealCorners(c.pointTolerance));
        const Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
        EXPECT_EQ(kCubeCornerChecks, s.m_cornerChecks);
        EXPECT_EQ(c.healed ? 1u : 0u, s.m_cornersHealed);
        EXPECT_EQ(c.healed ? 0u : 1u, s.m_cornersFailed);
        const std::vector<float> nail = Heights(0, 3, 4);
        ASSERT_EQ(2u, nail.size());
        EXPECT_EQ(kLow, nail[0]);
        if (c.healed)
        {
            EXPECT_GT(nail[1], 5.0f);
            EXPECT_FLOAT_EQ(5.0f + 5.0f * 1e-6f, nail[1]);
            EXPECT_EQ(nail[1], m_surfaces[0]->GetNail(3, 4)->GetTopHeight());
        }
        else
            EXPECT_EQ(c.top, nail[1]);
        // The crossing nails were trusted and stay as they were.
        EXPECT_EQ((std::vector<float>{kLow, kHigh}), Heights(1, 5, 3));
        EXPECT_EQ((std::vector<float>{kLow, kHigh}), Heights(2, 4, 5));
    }
}

// An unpaired boundary goes: the last one when it is an entry at the top, the
// first one when it is an exit at the bottom.
TEST_F(HealerCube, OddNailLosesItsFirstOrLastBoundary)
{
    struct Case
    {
        std::vector<float> heights;
        std::vector<float> normals;
    };
    const Case cases[] = {
        {{kLow, kHigh, 6.5f}, {-1, 1, -1}},
        {{1.0f, kLow, kHigh}, {1, -1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heights[0]);
        SetUp();
        SetNail(0, 3, 4, c.heights, c.normals);
        HealAll(0.1f);
        EXPECT_EQ((std::vector<float>{kLow, kHigh}), Heights(0, 3, 4));
        const qvvSurfaceElementList& nail = *m_surfaces[0]->GetNail(3, 4);
        EXPECT_EQ(-1.0f, nail[0].m_data.m_normalZ);
        EXPECT_EQ(1.0f, nail[1].m_data.m_normalZ);
        const Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
        EXPECT_GT(s.m_longChecks, 0u);
        EXPECT_EQ(0u, s.m_longHeals);
        EXPECT_EQ(0u, s.m_cornersHealed + s.m_cornersFailed);
    }
}

// A z nail that lost its segment while the crossing nails still show the
// cube is rebuilt one cell at a time: a one-step segment where the first
// conflicting cell is, then its top moved up cell by cell. In unsafe mode the
// nail is picked because its count differs from its neighbour's.
TEST_F(HealerCube, EmptiedNailIsRebuiltFromItsCrossingNails)
{
    for (const char* ini : {"[DebugEngine]\nHealSafe=1\n", "[DebugEngine]\nHealSafe=0\n"})
    {
        SCOPED_TRACE(ini);
        qvvtest::ScopedDebugSettings settings(ini);
        SetUp();
        SetNail(0, 3, 4, {});
        HealAll(0.1f);
        EXPECT_EQ((std::vector<float>{kLow, kHigh}), Heights(0, 3, 4));
        const qvvSurfaceElementList& nail = *m_surfaces[0]->GetNail(3, 4);
        EXPECT_EQ(-1.0f, nail[0].m_data.m_normalZ);
        EXPECT_EQ(1.0f, nail[1].m_data.m_normalZ);
        // Final boundaries: a later merge must leave them alone.
        EXPECT_EQ(0, nail[0].m_data.m_pending);
        EXPECT_EQ(0, nail[1].m_data.m_pending);
        EXPECT_EQ(kHigh, nail.GetTopHeight());
        const Statistics s = qvvDexelFieldCellHealer::GetHealStatistics();
        EXPECT_EQ(1u, s.m_longHeals);
        // The normals were looked at; the neighbours confirm what was built.
        EXPECT_GT(s.m_normalTries, 0u);
        EXPECT_EQ(0u, s.m_normalAdjustments);
        EXPECT_EQ(0u, s.m_cornersHealed + s.m_cornersFailed);
    }
}

// A short segment outside the cube that no crossing nail shows: both of its
// boundaries lie next to the grid line they enclose, so both go.
TEST_F(HealerCube, StraySegmentIsRemoved)
{
    SetNail(0, 0, 0, {2.8f, 3.3f});
    SetNail(0, 7, 3, {6.9f, 7.2f});
    HealAll(0.1f);
    EXPECT_TRUE(Heights(0, 0, 0).empty());
    EXPECT_TRUE(Heights(0, 7, 3).empty());
    EXPECT_EQ((std::vector<float>{kLow, kHigh}), Heights(0, 3, 3));
    EXPECT_EQ(2u, qvvDexelFieldCellHealer::GetHealStatistics().m_longHeals);
}

// A rebuilt boundary takes the data of the neighbours it is interpolated
// between: here the move value of the surrounding cut surface.
TEST_F(HealerCube, RebuiltBoundaryTakesTheDataOfItsNeighbours)
{
    for (int x = 2; x <= 5; ++x)
        for (int y = 2; y <= 5; ++y)
            (*m_surfaces[0]->GetNailForWrite(x, y))[1].m_data.m_value = 7.0f;
    SetNail(0, 3, 4, {});
    HealAll(0.1f);
    const qvvSurfaceElementList& nail = *m_surfaces[0]->GetNail(3, 4);
    ASSERT_EQ(2u, nail.size());
    EXPECT_EQ(kHigh, nail[1].m_height);
    EXPECT_EQ(7.0f, nail[1].m_data.m_value);
    EXPECT_EQ(-1.0f, nail[0].m_data.m_value);
    EXPECT_EQ(1u, qvvDexelFieldCellHealer::GetHealStatistics().m_normalAdjustments);
}

TEST_F(HealerCube, Options)
{
    qvvDexelFieldCellHealer::Options options =
        qvvDexelFieldCellHealer::ComputeOptions(m_views, 0.1f);
    EXPECT_FLOAT_EQ(8.0f * 1e-4f, options.m_cutTolerance);
    EXPECT_FLOAT_EQ(0.1f, options.m_pointTolerance);
    EXPECT_TRUE(options.m_safeMode);
    options = qvvDexelFieldCellHealer::ComputeOptions(m_views, 5.0f);
    EXPECT_FLOAT_EQ(0.9f, options.m_pointTolerance);
    for (const float bad : {0.0f, -1.0f})
    {
        try
        {
            qvvDexelFieldCellHealer::HealOn3Ortho(0, 9, 0, 9, 0, 9, m_views, bad);
            ADD_FAILURE() << "no error for " << bad;
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("Initial point tolerance must be bigger than 0 in "
                      "qvvDexelFieldCellHealer::HealOn3Ortho::ComputeOptions!",
                      e.GetErrorMessage());
        }
    }
}

TEST_F(HealerCube, StatisticsLine)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\nShowHealStats=1\n");
    qvvtest::DebugCapture capture;
    qvvDexelFieldCellHealer::ResetHealStatistics();
    qvvDexelFieldCellHealer::LogHealStatistics();
    SetNail(0, 3, 4, {kLow, 4.95f});
    ASSERT_TRUE(HealCorners(0.1f));
    qvvDexelFieldCellHealer::LogHealStatistics();
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (line.find("eal") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(":\t nothing healed\n"));
    EXPECT_NE(std::string::npos,
              lines[1].find(":\t Heal: 1/192, failed: 0, long: 0/0, normal-adjust: 0/0\n"));
}

TEST(HealerUtil, InterpolateBetweenPoints)
{
    qvvVertexData first;
    first.m_value = 1.0f;
    first.m_normalX = 1.0f;
    first.m_normalZ = 0.0f;
    qvvVertexData second;
    second.m_value = 2.0f;
    second.m_normalX = 0.0f;
    second.m_normalZ = 1.0f;
    struct Case
    {
        float u1, v1, u2, v2, x;
        bool preferLower;
        bool found;
        float v, value, normalX, normalZ;
    };
    const Case cases[] = {
        // Between the two: linear, data of the nearer end, normal blended.
        {0, 0, 4, 8, 1, false, true, 2, 1, 0.75f, 0.25f},
        {0, 0, 4, 8, 3, false, true, 6, 2, 0.25f, 0.75f},
        // At one end.
        {0, 0, 4, 8, 0.05f, false, true, 0, 1, 1, 0},
        {0, 0, 4, 8, 3.95f, false, true, 8, 2, 0, 1},
        // Both at x: the higher or the lower one.
        {3, 0, 3.05f, 8, 3, false, true, 8, 2, 0, 1},
        {3, 0, 3.05f, 8, 3, true, true, 0, 1, 1, 0},
        // Both on one side.
        {0, 0, 4, 8, 5, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        PlanePoint result;
        const bool found = qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints(
            PlanePoint{c.u1, c.v1, first}, PlanePoint{c.u2, c.v2, second}, c.x, c.preferLower, 0.1f,
            result);
        ASSERT_EQ(c.found, found);
        if (!found)
            continue;
        EXPECT_FLOAT_EQ(c.x, result.m_u);
        EXPECT_FLOAT_EQ(c.v, result.m_v);
        EXPECT_EQ(c.value, result.m_data.m_value);
        EXPECT_FLOAT_EQ(c.normalX, result.m_data.m_normalX);
        EXPECT_FLOAT_EQ(c.normalZ, result.m_data.m_normalZ);
    }
    // Opposite normals blend to zero at the middle: the first one stays.
    qvvVertexData opposite = first;
    opposite.m_normalX = -1.0f;
    PlanePoint result;
    ASSERT_TRUE(qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints(
        PlanePoint{0, 0, first}, PlanePoint{2, 0, opposite}, 1, false, 0.1f, result));
    EXPECT_EQ(1.0f, result.m_data.m_normalX);
}

TEST(HealerUtil, PointsOnOneSideAreLogged)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    PlanePoint result;
    EXPECT_FALSE(qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints(
        PlanePoint{1, 0, qvvVertexData()}, PlanePoint{2, 0, qvvVertexData()}, 0.0f, false, 0.1f,
        result));
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (line.find("InterpolateBetweenPoints") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find(":\t p1 and p2 do not intersect with x in "
                            "qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints\n"));
}

TEST(IntersectLines2d, MeetingPointOfTwoTangents)
{
    typedef cadcam::qvTPoint2d<float> P2;
    qvvVertexData a;
    qvvVertexData b;
    b.m_value = 5.0f;
    struct Case
    {
        P2 p, na, q, nb;
        const qvvVertexData* dataQ;
        float limit;
        bool meet, inside;
        P2 point;
    };
    const Case cases[] = {
        // A right-angle corner: the lines y = 0 and x = 2 meet at (2, 0).
        {P2(0, 0), P2(0, 1), P2(2, 1), P2(1, 0), &a, 5.0f, true, true, P2(2, 0)},
        // Too far along the first line: the midpoint.
        {P2(0, 0), P2(0, 1), P2(2, 1), P2(1, 0), &a, 1.0f, true, false, P2(1, 0.5f)},
        // Parallel lines of one move do not meet; of two moves at the middle.
        {P2(0, 0), P2(0, 1), P2(2, 1), P2(0, 1), &a, 5.0f, false, false, P2(0, 0)},
        {P2(0, 0), P2(0, 1), P2(2, 1), P2(0, -1), &b, 5.0f, true, false, P2(1, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        P2 meeting;
        bool meet = true;
        bool inside = true;
        Verifier::IntersectLines2d(c.p, c.na, a, c.q, c.nb, *c.dataQ, meeting, meet, inside, 1.0f,
                                   c.limit);
        EXPECT_EQ(c.meet, meet);
        EXPECT_EQ(c.inside, inside);
        if (!c.meet)
            continue;
        EXPECT_NEAR(c.point.x, meeting.x, 1e-6f);
        EXPECT_NEAR(c.point.y, meeting.y, 1e-6f);
    }
}

} // namespace

} // namespace test_cell_healer
