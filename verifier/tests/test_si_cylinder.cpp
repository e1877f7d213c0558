#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace test_si_cylinder
{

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

namespace
{

// A zig-zag of short moves (0.1 to 1 long) inside [3, 9]^2: headings along
// and across the axes, slanted, nearly along an axis, with corners and
// reversals, in chains of ten level moves, each chain 0.01 above the one
// before (a later chain then hides no nail an earlier one left too high).
// With inclined on, some moves rise or descend by 0.15 and some plunge and
// come back.
Path ZigZag(int moves, double z, bool inclined)
{
    const double headings[] = {0, 90, 180, 270, 30, 135, 200, 0.3, 89.8, 315};
    Path tips = {{5.0, 5.0, z}};
    unsigned state = 12345u;
    auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) & 0xffff) / 65535.0;
    };
    double heading = 0.0;
    for (int m = 0; m < moves; ++m)
    {
        const std::vector<double> p = tips.back();
        if (m % 10 == 9)
        {
            tips.push_back({p[0], p[1], p[2] + 0.01});
            continue;
        }
        const double pick = next();
        if (pick < 0.2)
            heading += 180.0; // reversal
        else if (pick < 0.5)
            heading = headings[int(next() * 9.999)];
        const double length = 0.1 + 0.9 * next();
        double x = p[0] + length * std::cos(heading * M_PI / 180.0);
        double y = p[1] + length * std::sin(heading * M_PI / 180.0);
        if (x < 3 || x > 9 || y < 3 || y > 9)
        {
            heading += 180.0;
            x = p[0] - (x - p[0]);
            y = p[1] - (y - p[1]);
        }
        double h = p[2];
        const double kind = inclined ? next() : 1.0;
        if (kind < 0.15)
            h += next() < 0.5 ? -0.15 : 0.15;
        else if (kind < 0.2)
        {
            tips.push_back({p[0], p[1], h - 0.3});
            tips.push_back({p[0], p[1], h});
            continue;
        }
        tips.push_back({x, y, h});
    }
    return tips;
}

struct ChainCase
{
    const char* name;
    Path tips;
    bool nailGroups;
    int32_t divisions;
    // Level joints only: the heights must match exactly.
    bool exact;
};

// Cuts the path with every thread of the stock's interleaving, as one chain
// or each move by a cutter of its own.
void CutWithEveryThread(FlatStock& stock, const Path& tips, int32_t divisions, bool chained,
                        std::vector<qvvCuttingResultRecord>* records = nullptr)
{
    for (int32_t t = 0; t < divisions; ++t)
    {
        const FieldInterleaving interleaving =
            divisions > 1 ? FieldInterleaving(divisions, t) : FieldInterleaving();
        auto make = [&]()
        {
            return std::unique_ptr<qvvSolidCylinderIntersector>(new qvvSolidCylinderIntersector(
                stock.workpiece, interleaving, float(2 * kR), 0.0f, 10.0f, 0.0f));
        };
        if (chained)
        {
            qvvSolidIntersectorSubtractionOptions options;
            options.m_cuttingResult.m_results = records;
            qvvtest::CutPathWith(*make(), tips, options);
            continue;
        }
        for (size_t m = 0; m + 1 < tips.size(); ++m)
            qvvtest::CutPath(*make(), {tips[m], tips[m + 1]});
    }
}

} // namespace

// A chain leaves out at its joints what the moves before already lowered;
// it must give every nail the height the moves cut one by one give it (on
// level joints exactly, elsewhere within the tolerance, never above), and
// the swept flat bottom's.
TEST(SiCylinderIntersector, ChainedZigZagCutsTheNailsOfSeparateMoves)
{
    const Path level = ZigZag(160, 4.0, false), mixed = ZigZag(160, 4.0, true);
    // Short chains whose last joint nothing cuts again: corners where the
    // view changes, on the diagonal (where both views' columns meet),
    // reversals, steps shorter than a cell, a level move after a rise.
    const ChainCase cases[] = {
        {"level", level, false, 1, true},
        {"level, nail groups", level, true, 1, true},
        {"level, two threads", level, true, 2, true},
        {"level and inclined", mixed, false, 1, false},
        {"level and inclined, nail groups", mixed, true, 1, false},
        {"level and inclined, two threads", mixed, false, 2, false},
        {"x then y on the diagonal", {{3, 5, 4}, {5, 5, 4}, {5, 7, 4}}, false, 1, true},
        {"y then x on the diagonal", {{5, 3, 4}, {5, 5, 4}, {7, 5, 4}}, false, 1, true},
        {"-x then -y on the diagonal", {{7, 5, 4}, {5, 5, 4}, {5, 3, 4}}, true, 1, true},
        {"x then slanted", {{3, 5, 4}, {5, 5, 4}, {6, 6.2, 4}}, false, 1, true},
        {"slanted then x", {{3, 3.4, 4}, {5, 5, 4}, {6.5, 5, 4}}, false, 1, true},
        {"reversal along x", {{3, 5, 4}, {5.5, 5, 4}, {4.7, 5, 4}}, false, 1, true},
        {"reversal along y", {{5, 3, 4}, {5, 5.5, 4}, {5, 4.7, 4}}, false, 2, true},
        {"slanted reversal", {{3, 3, 4}, {5, 4, 4}, {4.2, 3.6, 4}}, false, 1, true},
        {"steps shorter than a cell",
         {{4, 5, 4}, {4.02, 5, 4}, {4.05, 5, 4}, {4.35, 5, 4}, {4.36, 5.01, 4}},
         false,
         1,
         true},
        {"level after a rise", {{3, 5, 3.8}, {4, 5, 3.8}, {4, 5, 4}, {5, 5, 4}}, false, 1, true},
        {"level after descending", {{3, 5, 4.3}, {4, 5, 4}, {5, 5, 4}, {5, 6, 4}}, false, 1, false},
    };
    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Path& tips = c.tips;
        FlatStock chained(12.0f, 0.05f, kTop, c.divisions, c.nailGroups);
        FlatStock separate(12.0f, 0.05f, kTop, c.divisions, c.nailGroups);
        const std::vector<float> before = chained.Heights();
        std::vector<qvvCuttingResultRecord> records;
        CutWithEveryThread(chained, tips, c.divisions, true, &records);
        CutWithEveryThread(separate, tips, c.divisions, false);

        const std::vector<float> a = chained.Heights(), b = separate.Heights();
        int failures = 0;
        for (size_t k = 0; k < a.size(); ++k)
        {
            const bool ok = c.exact ? a[k] == b[k] : a[k] <= b[k] + 1e-4f && a[k] >= b[k] - 1e-4f;
            if (!ok && ++failures <= 10)
                ADD_FAILURE() << "nail " << k % size_t(chained.Nx()) << ","
                              << k / size_t(chained.Nx()) << ": chained " << a[k] << ", separate "
                              << b[k];
        }
        EXPECT_EQ(failures, 0);
        const int covered =
            qvvtest::CompareNails(chained, before, tips, kR, qvvtest::FlatEnvelope, kTolerance);
        EXPECT_GT(covered, 1000);
        if (c.exact)
        {
            // One height: a nail is lowered once, whatever cuts it.
            for (const auto& w : qvvtest::WriteCounts(records))
                ASSERT_EQ(w.second, 1) << w.first.first << "," << w.first.second;
        }
    }
}

// A flush ends the chain: a move that then starts where the last one ended
// trusts nothing cut before (the nails may have been reset meanwhile).
TEST(SiCylinderIntersector, AFlushedChainLeavesNoJointOut)
{
    const Path first = {{3, 5, 4}, {5, 5, 4}}, second = {{5, 5, 4}, {7, 5, 4}};
    FlatStock stock(12.0f, 0.05f, kTop), reference(12.0f, 0.05f, kTop);
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                       10.0f, 0.0f);
    qvvtest::CutPath(cutter, first);
    for (qvvSurfaceElement& e : stock.Grid().GetElements())
        e.m_height = kTop;
    qvvtest::CutPath(cutter, second);
    qvvSolidCylinderIntersector fresh(reference.workpiece, FieldInterleaving(), float(2 * kR), 0.0f,
                                      10.0f, 0.0f);
    qvvtest::CutPath(fresh, second);
    EXPECT_EQ(stock.Heights(), reference.Heights());
}

} // namespace test_si_cylinder
