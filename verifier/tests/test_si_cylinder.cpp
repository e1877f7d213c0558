#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace Verifier;
using qvvtest::FlatStock;
using qvvtest::Path;

namespace
{

const float kTop = 5.0f;
const double kR = 1.25;
const double kTolerance = 1e-4 + 2e-5;

// Every path below is cut as one chain and compared nail by nail with the
// swept flat bottom.
const qvvtest::PathCase kFlatCases[] = {
    {"along x", {{3, 5, 4}, {8, 5, 4}}},
    {"along -x", {{8, 5.03, 4}, {3, 5.03, 4}}},
    {"along y", {{5, 3, 4}, {5, 8, 4}}},
    {"along -y", {{5.02, 8, 4}, {5.02, 3, 4}}},
    {"diagonal", {{3, 3, 4}, {8, 7, 4}}},
    {"inclined rising along x", {{3, 5, 3.5}, {8, 5, 4.5}}},
    {"inclined descending diagonal", {{3, 8, 4.6}, {8, 4, 3.2}}},
    {"inclined rising along y", {{6, 3, 3.5}, {6, 8, 4.4}}},
    {"inclined descending along -y", {{6, 8, 4.4}, {6, 3, 3.5}}},
    {"inclined nearly along y", {{6, 3, 3.5}, {6.02, 8, 4.4}}},
    {"vertical plunge", {{5, 5, 6}, {5, 5, 3.5}}},
    {"zero length", {{5, 5, 3.7}, {5, 5, 3.7}}},
    {"90 degree corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}},
    {"plunge then horizontal", {{3, 5, 6}, {3, 5, 4}, {8, 5, 4}}},
    {"retract", {{3, 5, 4}, {7, 5, 4}, {7, 5, 6}, {9, 5, 6}}},
    {"descend, rise, descend", {{2, 2, 4.5}, {5, 4, 3.5}, {8, 4, 4.2}, {9, 8, 3.8}}},
};

} // namespace

TEST(SiCylinderIntersector, MovesMatchTheSweptFlatBottom)
{
    for (const qvvtest::PathCase& c : kFlatCases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, kTop);
        const std::vector<float> before = stock.Heights();
        qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR),
                                           0.0f, 10.0f, 0.0f);
        qvvtest::CutPath(cutter, c.tips);
        const int covered =
            qvvtest::CompareNails(stock, before, c.tips, kR, qvvtest::FlatEnvelope, kTolerance);
        EXPECT_GT(covered, 100);
    }
}

// Removed volume of a level move of length L at depth h: h (2RL + pi R^2).
TEST(SiCylinderIntersector, RemovedVolumeConvergesToTheClosedForm)
{
    const double L = 4.0, h = 1.5;
    const double exact = h * (2 * kR * L + M_PI * kR * kR);
    double errors[2];
    const float cells[2] = {0.1f, 0.05f};
    for (int k = 0; k < 2; ++k)
    {
        FlatStock stock(10.0f, cells[k], kTop);
        const std::vector<float> before = stock.Heights();
        qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR),
                                           0.0f, 10.0f, 0.0f);
        qvvtest::CutPath(cutter, {{3.03, 4.01, kTop - h}, {3.03 + L, 4.01, kTop - h}});
        errors[k] = std::fabs(stock.RemovedVolume(before) - exact) / exact;
    }
    EXPECT_LT(errors[0], 0.02);
    EXPECT_LT(errors[1], 0.01);
}

// A plunge cuts only the disc at its bottom, and only when the chain ends.
TEST(SiCylinderIntersector, PlungeCutsItsBottomDiscAtTheEnd)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    const std::vector<float> before = stock.Heights();
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                       10.0f, 0.0f);
    qvvSolidIntersectorSubtractionOptions options;
    qvvCutMarker marker;
    marker.m_value = 7.0f;
    qvvSolidIntersectionResult result;
    cutter.Intersect(result, qvvtest::Move({5, 5, 6}, {5, 5, 3}), &marker, options);
    EXPECT_TRUE(result.m_sweepOpen);
    EXPECT_FALSE(result.m_changed);
    EXPECT_EQ(stock.Heights(), before);
    EXPECT_TRUE(cutter.Flush().m_changed);
    EXPECT_FLOAT_EQ(stock.H(50, 50), 3.0f);
    EXPECT_EQ(stock.Grid().GetElement(50, 50).m_data.m_value, 7.0f);
    EXPECT_FALSE(cutter.Flush().m_changed);
}

// The level strip writes the unnormalised plane normal (0, 0, 2Rh); the end
// disc then keeps (0, 0, 1).
TEST(SiCylinderIntersector, LevelStripWritesThePlaneNormal)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                       10.0f, 0.0f);
    // Diagonal, so that the level rectangle (not the strip along y) cuts.
    qvvtest::CutPath(cutter, {{3, 3, 4}, {7, 6, 4}});
    const qvvSurfaceElement& mid = stock.Grid().GetElement(50, 45);
    EXPECT_FLOAT_EQ(mid.m_height, 4.0f);
    EXPECT_NEAR(mid.m_data.m_normalZ, 2 * kR * 5.0, 1e-4);
    EXPECT_FLOAT_EQ(stock.Grid().GetElement(25, 27).m_height, 4.0f);
    EXPECT_FLOAT_EQ(stock.Grid().GetElement(25, 27).m_data.m_normalZ, 1.0f);
}

// Only nails above the tool are written, each at most once per path on a
// flat top, and each changed nail takes the marker of its move.
TEST(SiCylinderIntersector, EveryNailIsWrittenOnceWithItsMovesMarker)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    std::vector<qvvCuttingResultRecord> records;
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                       10.0f, 0.0f);
    qvvSolidIntersectorSubtractionOptions options;
    options.m_cuttingResult.m_results = &records;
    options.m_cuttingResult.m_axialShift = 100.0f;
    qvvtest::CutPathWith(cutter, {{3, 3, 4}, {6, 3, 4}, {9, 3, 4}}, options);
    std::map<std::pair<int32_t, int32_t>, int> writes;
    for (const qvvCuttingResultRecord& r : records)
    {
        ++writes[{r.m_column, r.m_row}];
        EXPECT_FLOAT_EQ(r.m_firstHeight, kTop + 100.0f);
        EXPECT_FLOAT_EQ(r.m_secondHeight, 104.0f);
        const double x = stock.X(r.m_column);
        // Left of x = 6 only the first move reaches.
        if (x < 6.0 - kR - 0.01)
        {
            EXPECT_EQ(r.m_value, 1.0f);
        }
        if (x > 6.0 + kR + 0.01)
        {
            EXPECT_EQ(r.m_value, 2.0f);
        }
    }
    for (const auto& w : writes)
        EXPECT_EQ(w.second, 1) << w.first.first << "," << w.first.second;
    EXPECT_EQ(cutter.GetLowered(), int32_t(records.size()));
    EXPECT_GT(cutter.GetAttempts(), cutter.GetLowered());
}

// A descending move leaves its end disc pending; a following rising move
// stamps it as its own start disc, with the earlier move's marker.
TEST(SiCylinderIntersector, EndDiscOfADescendingMoveWaitsForTheJoint)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                       10.0f, 0.0f);
    qvvSolidIntersectorSubtractionOptions options;
    qvvSolidIntersectionResult result;
    qvvCutMarker first, second;
    first.m_value = 1.0f;
    second.m_value = 2.0f;
    cutter.Intersect(result, qvvtest::Move({2, 5, 4.5}, {6, 5, 3.5}), &first, options);
    EXPECT_TRUE(cutter.IsEndDiscPending());
    // Nail (60, 50) at the joint (6, 5) lies in front of the leading rim.
    EXPECT_FLOAT_EQ(stock.H(64, 50), kTop);
    cutter.Intersect(result, qvvtest::Move({6, 5, 3.5}, {10, 5, 4.5}), &second, options);
    EXPECT_FALSE(cutter.IsEndDiscPending());
    EXPECT_FLOAT_EQ(stock.H(64, 50), 3.5f);
    EXPECT_EQ(stock.Grid().GetElement(64, 50).m_data.m_value, 1.0f);
}
