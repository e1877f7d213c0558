#include "verifier/intersection/qvvSolidBallIntersector.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace test_si_ball
{

using namespace Verifier;
using qvvtest::FlatStock;
using qvvtest::Path;

namespace
{

const float kTop = 5.0f;
const double kR = 1.0;
const double kTolerance = 1e-4 + 2e-5;

// Tips are the ball's lowest points.
const qvvtest::PathCase kBallCases[] = {
    {"along x", {{3, 5, 4}, {8, 5, 4}}},
    {"along y", {{5, 3, 4.2}, {5, 8, 4.2}}},
    {"along -y", {{5.03, 8, 4.2}, {5.03, 3, 4.2}}},
    {"diagonal", {{3, 3, 4}, {8, 7, 4}}},
    {"inclined rising", {{3, 5, 3.5}, {8, 6, 4.6}}},
    {"inclined descending", {{3, 8, 4.6}, {8, 4, 3.2}}},
    {"inclined along y", {{6, 3, 3.5}, {6, 8, 4.4}}},
    {"inclined along -y descending", {{6, 8, 4.4}, {6, 3, 3.5}}},
    {"steep", {{4, 4, 4.8}, {5, 4.5, 2.0}}},
    {"vertical plunge", {{5, 5, 6}, {5, 5, 3.5}}},
    {"vertical rise", {{5, 5, 3.5}, {5, 5, 6}}},
    {"zero length", {{5, 5, 3.7}, {5, 5, 3.7}}},
    {"collinear joint", {{2, 5, 4}, {5, 5, 4}, {9, 5, 4}}},
    {"90 degree corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}},
    {"acute corner", {{2, 3, 4}, {9, 5, 4}, {3, 6, 4}}},
    {"plunge then horizontal", {{3, 5, 6}, {3, 5, 4}, {8, 5, 4}}},
    {"retract", {{3, 5, 4}, {7, 5, 4}, {7, 5, 6}, {9, 5, 6}}},
    {"view change at a joint", {{2, 2, 4}, {8, 2.5, 3.8}, {8.01, 8, 4.1}, {3, 8.5, 3.9}}},
    {"zig-zag of short moves",
     {{3, 4, 4}, {3.4, 4.3, 4}, {3.8, 4, 4.1}, {4.2, 4.3, 4}, {4.6, 4, 3.9}}},
};

std::unique_ptr<qvvSolidBallIntersector> MakeBall(FlatStock& stock, double r = kR)
{
    return std::unique_ptr<qvvSolidBallIntersector>(new qvvSolidBallIntersector(
        stock.workpiece, FieldInterleaving(), float(2 * r), 0.0f, 0.0f, 0.0f));
}

} // namespace

TEST(SiBallIntersector, MovesMatchTheSweptBall)
{
    for (const qvvtest::PathCase& c : kBallCases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, kTop);
        const std::vector<float> before = stock.Heights();
        auto cutter = MakeBall(stock);
        qvvtest::CutPath(*cutter, c.tips);
        const int covered =
            qvvtest::CompareNails(stock, before, c.tips, kR, qvvtest::BallEnvelope, kTolerance);
        EXPECT_GT(covered, 30);
    }
}

// The same paths cut move by move with immediate subtraction stamp every end
// at once and give the same nails.
TEST(SiBallIntersector, ImmediateSubtractionGivesTheSameNails)
{
    for (const qvvtest::PathCase& c : kBallCases)
    {
        SCOPED_TRACE(c.name);
        FlatStock chained(12.0f, 0.1f, kTop), immediate(12.0f, 0.1f, kTop);
        qvvtest::CutPath(*MakeBall(chained), c.tips);
        qvvtest::CutPath(*MakeBall(immediate), c.tips, true);
        const std::vector<float> a = chained.Heights(), b = immediate.Heights();
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(a[k], b[k], kTolerance) << "nail " << k;
    }
}

// (h - R)(2RL + pi R^2) + pi R^2 L / 2 + 2 pi R^3 / 3 for a level move of
// length L whose ball bottom lies h below the top (h >= R).
TEST(SiBallIntersector, RemovedVolumeConvergesToTheClosedForm)
{
    const double L = 4.0, h = 1.6;
    const double exact = (h - kR) * (2 * kR * L + M_PI * kR * kR) + M_PI * kR * kR * L / 2 +
                         2 * M_PI * kR * kR * kR / 3;
    double errors[2];
    const float cells[2] = {0.1f, 0.05f};
    for (int k = 0; k < 2; ++k)
    {
        FlatStock stock(10.0f, cells[k], kTop);
        const std::vector<float> before = stock.Heights();
        qvvtest::CutPath(*MakeBall(stock), {{3.03, 4.01, kTop - h}, {3.03 + L, 4.01, kTop - h}});
        errors[k] = std::fabs(stock.RemovedVolume(before) - exact) / exact;
    }
    EXPECT_LT(errors[0], 0.02);
    EXPECT_LT(errors[1], 0.01);
}

// Tubes and joint spheres cover disjoint regions: on a flat top every nail
// is lowered at most once, and a collinear joint lowers nothing.
TEST(SiBallIntersector, EachJointIsStampedOnce)
{
    struct Case
    {
        const char* name;
        Path tips;
        bool collinear;
    };
    const Case cases[] = {
        {"collinear along x", {{2, 5, 4}, {5, 5, 4}, {9, 5, 4}}, true},
        {"collinear diagonal", {{2, 2, 4}, {5, 4, 4}, {8, 6, 4}}, true},
        {"90 degree corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}, false},
        {"inclined corner", {{3, 3, 4.5}, {8, 4, 3.8}, {7, 8, 4.2}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, kTop);
        std::vector<qvvCuttingResultRecord> records;
        auto cutter = MakeBall(stock);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_cuttingResult.m_results = &records;
        const std::vector<size_t> recordsAfterMove = qvvtest::CutPathWith(*cutter, c.tips, options);
        const auto writes = qvvtest::WriteCounts(records);
        if (c.collinear)
        {
            for (const auto& w : writes)
                EXPECT_EQ(w.second, 1) << w.first.first << "," << w.first.second;
            // The joint is stamped with the first move's marker by the second
            // move; nothing it offers lies below the two tubes.
            int jointWrites = 0;
            for (size_t k = recordsAfterMove[0]; k < recordsAfterMove[1]; ++k)
                if (records[k].m_value == 1.0f)
                    ++jointWrites;
            EXPECT_EQ(jointWrites, 0);
        }
        // The joint sphere (the second move's writes with the first move's
        // marker) lowers no nail that a tube lowered.
        std::set<std::pair<int32_t, int32_t>> tubes, joint;
        for (size_t k = 0; k < recordsAfterMove[1]; ++k)
        {
            const bool stamp = k >= recordsAfterMove[0] && records[k].m_value == 1.0f;
            (stamp ? joint : tubes).insert({records[k].m_column, records[k].m_row});
        }
        for (const auto& cell : joint)
            EXPECT_EQ(tubes.count(cell), 0u) << cell.first << "," << cell.second;
        if (!c.collinear)
        {
            EXPECT_FALSE(joint.empty());
        }
    }
}

// The joint sphere of a sharp corner can lie outside both tubes in two
// separate y pieces of a column (two complements with a gap each); every
// piece is stamped.
TEST(SiBallIntersector, GappedJointColumnsStampEveryPiece)
{
    FlatStock stock(12.0f, 0.05f, kTop);
    const std::vector<float> before = stock.Heights();
    const Path tips = {{2, 4.6, 4}, {8, 5, 4}, {2, 5.4, 4}};
    qvvtest::CutPath(*MakeBall(stock), tips);
    qvvtest::CompareNails(stock, before, tips, kR, qvvtest::BallEnvelope, kTolerance);
    // Beyond the turning point along the move the sphere alone cuts.
    int lowered = 0;
    for (int32_t j = 0; j < stock.Ny(); ++j)
        if (stock.H(170, j) < kTop)
            ++lowered;
    EXPECT_GT(lowered, 10);
}

// A change of view at a joint discards the end side of the move before: the
// joint sphere is stamped against the new move's start side only, and the
// result still matches the swept ball.
TEST(SiBallIntersector, ViewChangeAtAJoint)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    const std::vector<float> before = stock.Heights();
    auto cutter = MakeBall(stock);
    qvvSolidIntersectorSubtractionOptions options;
    qvvSolidIntersectionResult result;
    qvvCutMarker marker;
    cutter->Intersect(result, qvvtest::Move({3, 3, 4}, {8, 3, 4}), &marker, options);
    EXPECT_TRUE(cutter->WasLastSwapped());
    cutter->Intersect(result, qvvtest::Move({8, 3, 4}, {8, 8, 4}), &marker, options);
    EXPECT_FALSE(cutter->WasLastSwapped());
    cutter->Flush();
    qvvtest::CompareNails(stock, before, {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}, kR,
                          qvvtest::BallEnvelope, kTolerance);
}

} // namespace test_si_ball
