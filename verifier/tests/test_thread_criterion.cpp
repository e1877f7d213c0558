/*
 * Tests the two steps behind gathered thread cuts and face scanning: deciding when gathered sweeps
 * must be written, and turning a face's edges into heights on grid nodes. The criterion tests feed
 * a checker chains of moves and compare its flush requests with a table. The scanning tests build
 * line segments, gather them in a collection that supplies the row range, and let a scanner offer
 * heights to a recording setter. What was recorded is then checked against an empty map or a
 * brute-force distance test in double precision.
 */
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvSIUndercutChecker.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/tests/qvvTestFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace test_thread_criterion
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint2d<float> P2;
typedef cadcam::qvTPoint3d<float> P3;

// Collects every height offered, keyed by (column, row).
struct RecordingSetter
{
    // Every node gets the same normal buffer back, so its contents mean nothing after a scan. A
    // node offered twice keeps the last height.
    float* SetNail(int32_t column, int32_t row, float z)
    {
        m_heights[std::make_pair(column, row)] = z;
        return m_normal;
    }

    // A node missing here was never offered, which is how the tests tell "not covered" from a
    // height of 0.
    std::map<std::pair<int32_t, int32_t>, float> m_heights;
    float m_normal[3] = {0.0f, 0.0f, 0.0f};
};

typedef qvvTFieldCoordinateScanner_RangeAndBounding<RecordingSetter> Scanner;

} // namespace

TEST(ThreadCutCriterion, TheCheckerAsksForAFlushOnlyAtAReversal)
{
    struct Move
    {
        P2 from, to;
        // Whether the checker asks for the gathered sweeps to be written.
        bool flush;
    };
    struct Case
    {
        const char* name;
        std::vector<Move> moves;
    };
    // Moves are compared with the direction stored for the group, not with the move before. In the
    // first case y goes up by 1 and then down by 2 without a flush, because the group began with
    // dy = 0. In the last case the group began with (1, 1), so the final step of -1 in y is a
    // reversal.
    const std::vector<Case> cases = {
        // The y direction stored at the start is 0: no y step reverses it.
        {"a step in y after a step in x",
         {{P2(0, 0), P2(1, 0), false}, {P2(1, 0), P2(2, 1), false}, {P2(2, 1), P2(3, -1), false}}},
        // The new group starts with dx = -1: going on backwards is fine,
        // turning forwards again is the next reversal.
        {"a reversal in x starts a group with dx = -1",
         {{P2(0, 0), P2(1, 0), false},
          {P2(1, 0), P2(0, 0), true},
          {P2(0, 0), P2(-1, 0), false},
          {P2(-1, 0), P2(0, 0), true}}},
        {"a move without travel never reverses",
         {{P2(0, 0), P2(1, 1), false},
          {P2(1, 1), P2(1, 1), false},
          {P2(1, 1), P2(2, 2), false},
          {P2(2, 2), P2(2, 1), true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new checker for each case keeps the direction stored by one chain out of the next.
        qvvSIUndercutChecker_Polygon checker;
        checker.AddCriterion(new SI::ThreadCutFromSideCriterion());
        checker.Reset();
        for (size_t i = 0; i < c.moves.size(); ++i)
        {
            SCOPED_TRACE(i);
            const SI::qvvUndercutMoveParams_Polygon params(&c.moves[i].from, &c.moves[i].to);
            const int32_t group = static_cast<int32_t>(i);
            // Only the first move is passed as the start of a group; later groups begin through
            // StartGroup below. Without that call the third move of the second case, dx = -1,
            // would still be measured against the first move's +1 and ask for another flush.
            const bool flush = checker.Check(group, params, i == 0);
            EXPECT_EQ(c.moves[i].flush, flush);
            // As the polygon intersector does after writing.
            if (flush)
                checker.StartGroup(group, params);
        }
    }
}

TEST(ThreadCutCriterion, AResetStartsTheNextMoveAsAGroup)
{
    qvvSIUndercutChecker_Polygon checker;
    checker.AddCriterion(new SI::ThreadCutFromSideCriterion());
    const P2 a(0, 0), b(1, 0);
    checker.Reset();
    EXPECT_FALSE(checker.Check(0, SI::qvvUndercutMoveParams_Polygon(&a, &b), true));
    // No StartGroup follows this request, so the group begun by move 0 is still current when the
    // reset comes.
    EXPECT_TRUE(checker.Check(1, SI::qvvUndercutMoveParams_Polygon(&b, &a), false));
    checker.Reset();
    // The first move after a reset never asks for a flush, whatever came
    // before.
    EXPECT_FALSE(checker.Check(2, SI::qvvUndercutMoveParams_Polygon(&a, &b), true));
    // The group start is the index handed to Check with the first move after the reset.
    EXPECT_EQ(2, checker.GetGroupStart());
    EXPECT_EQ("ThreadCutFromSideCriterion.", checker.GetCriterion(0).GetName());
}

TEST(FaceScanning, ACollectionWithoutRowsScansNothing)
{
    qvvFieldScanContainer container;
    // Twenty nodes 0.5 apart put the rows at 0, 0.5 and so on up to 9.5.
    container.m_x.m_scaling = qvvtest::MakeScaling(20, 0.5f, 0.0f);
    container.m_y.m_scaling = qvvFieldCoordinateInterleavedScaling<qvvtest::Scaling>(
        qvvtest::MakeScaling(20, 0.5f, 0.0f), FieldInterleaving());
    RecordingSetter setter;
    qvvFieldScanContext<RecordingSetter> context(&setter, &container);
    Scanner scanner(&context);

    // A horizontal line has no row of its own; a shrunk short line neither.
    SI::FaceScanning::qvvLineSegment flat(&container), shortLine(&container);
    // The line at y = 3 lies exactly on row 6 and is still empty, because it is horizontal. The
    // short one, from 4.1 to 4.2, falls between row 8 at 4.0 and row 9 at 4.5.
    flat.SetRightSideInside(P2(1, 3), P2(8, 3), true);
    shortLine.SetRightSideInside(P2(2, 4.1f), P2(2, 4.2f), true);
    ASSERT_TRUE(flat.IsRangeEmpty());
    ASSERT_TRUE(shortLine.IsRangeEmpty());
    SI::FaceScanning::qvvSegmentCollection collection;
    collection.Add(&flat);
    collection.Add(&shortLine);
    EXPECT_TRUE(collection.IsRangeEmpty());
    // Recomputing the range from empty lines alone must leave it inverted, lowest at INT32_MAX and
    // highest at INT32_MIN, so that a loop from lowest to highest never runs.
    collection.UpdateRowRange();
    EXPECT_EQ(INT32_MAX, collection.GetLowestRow());
    EXPECT_EQ(INT32_MIN, collection.GetHighestRow());
    scanner.ScanPlaneWithNormal(collection, P3(0, 0, 1), P3(0, 0, 1));
    EXPECT_TRUE(setter.m_heights.empty());
}

TEST(FaceScanning, ConvexFacesCoverTheirInsideNodesWithThePlaneHeight)
{
    // Dense sampling: every grid node clearly inside a face gets the face's
    // plane height, every node clearly outside (or beyond the scan bounds)
    // gets nothing.
    const int32_t columns = 60, rows = 45;
    // The nodes span x from -3 to 11.75 and y from 2 to 13. The origins differ and are not zero,
    // so a mix-up of the axes or a forgotten origin shows.
    const float step = 0.25f, originX = -3.0f, originY = 2.0f;
    qvvFieldScanContainer container;
    container.m_x.m_scaling = qvvtest::MakeScaling(columns, step, originX);
    container.m_y.m_scaling = qvvFieldCoordinateInterleavedScaling<qvvtest::Scaling>(
        qvvtest::MakeScaling(rows, step, originY), FieldInterleaving());
    container.m_x.m_enlargement = 1e-5f;
    container.m_y.m_enlargement = 1e-5f;

    // The fixed seed repeats the same faces on each run with a given standard library; the
    // distribution's exact output may differ between libraries.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Nodes within this distance of an edge are accepted either way, since rounding the corners to
    // float and the 1e-5 enlargement can tip them to either side.
    const double margin = 1e-3;
    int inside = 0;
    for (int face = 0; face < 60; ++face)
    {
        SCOPED_TRACE(face);
        RecordingSetter setter;
        qvvFieldScanContext<RecordingSetter> context(&setter, &container);
        // Some faces are clipped by scan bounds inside the grid.
        const bool bounded = face % 3 == 0;
        context.m_bounding.m_colLo = bounded ? 5 : 0;
        context.m_bounding.m_colHi = bounded ? 50 : columns - 1;
        context.m_bounding.m_rowLo = bounded ? 4 : 0;
        context.m_bounding.m_rowHi = bounded ? 38 : rows - 1;
        Scanner scanner(&context);

        // A convex polygon: sorted angles on an ellipse, clockwise so that
        // its inside lies right of every edge.
        const int corners = 3 + face % 5;
        // The centre lies anywhere on the grid and the half axes run from 1 to 5, so many faces
        // reach past the grid's border and must be clipped there.
        const double cx = originX + unit(random) * columns * step;
        const double cy = originY + unit(random) * rows * step;
        const double a = 1.0 + 4.0 * unit(random), b = 1.0 + 4.0 * unit(random);
        std::vector<double> angles;
        for (int k = 0; k < corners; ++k)
            angles.push_back(unit(random) * 2.0 * M_PI);
        // Sorting through reverse iterators leaves the angles descending, which is the clockwise
        // order.
        std::sort(angles.rbegin(), angles.rend());
        std::vector<P2> polygon;
        for (double t : angles)
            polygon.emplace_back(float(cx + a * std::cos(t)), float(cy + b * std::sin(t)));
        // The collection receives addresses into this vector, so it gets its full size first and
        // must not grow before the scan is done.
        std::vector<SI::FaceScanning::qvvLineSegment> lines(
            polygon.size(), SI::FaceScanning::qvvLineSegment(&container));
        SI::FaceScanning::qvvSegmentCollection collection;
        for (size_t k = 0; k < polygon.size(); ++k)
        {
            lines[k].SetRightSideInside(polygon[k], polygon[(k + 1) % polygon.size()], false);
            collection.Add(&lines[k]);
        }
        // The point only fixes the plane's height and may lie outside the polygon. The normal's z
        // is 1, so the plane is never vertical and the division by z below is sound.
        const P3 point(float(cx), float(cy), 1.5f);
        const P3 normal(float(unit(random) - 0.5), float(unit(random) - 0.5), 1.0f);
        scanner.ScanPlaneWithNormal(collection, point, normal);

        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
            {
                const double x = originX + double(c) * step, y = originY + double(r) * step;
                // Signed distance to the nearest edge, positive inside.
                double distance = 1e300;
                // A convex face is the intersection of the half planes right of its edges, so the
                // smallest distance decides. For an edge from (0, 0) to (0, 1) the point (1, 0.5)
                // gives +1, which is inside.
                for (size_t k = 0; k < polygon.size(); ++k)
                {
                    const P2& p = polygon[k];
                    const P2& q = polygon[(k + 1) % polygon.size()];
                    const double ex = double(q.x) - p.x, ey = double(q.y) - p.y;
                    const double length = std::sqrt(ex * ex + ey * ey);
                    // Right of p -> q.
                    const double d = (ey * (x - p.x) - ex * (y - p.y)) / length;
                    distance = std::min(distance, d);
                }
                const bool inBounds =
                    c >= context.m_bounding.m_colLo && c <= context.m_bounding.m_colHi &&
                    r >= context.m_bounding.m_rowLo && r <= context.m_bounding.m_rowHi;
                const auto found = setter.m_heights.find(std::make_pair(c, r));
                if (distance > margin && inBounds)
                {
                    ++inside;
                    ASSERT_NE(setter.m_heights.end(), found) << "node " << c << ", " << r;
                    // The plane equation solved for z: with a normal of (0.4, 0, 1), a node 2 to
                    // the right of the point has the height 1.5 - 0.8 = 0.7.
                    const double z = 1.5 - (double(normal.x) * (x - double(point.x)) +
                                            double(normal.y) * (y - double(point.y))) /
                                               double(normal.z);
                    EXPECT_NEAR(z, found->second, 1e-4);
                }
                else if (distance < -margin || !inBounds)
                {
                    EXPECT_EQ(setter.m_heights.end(), found) << "node " << c << ", " << r;
                }
            }
    }
    // Guards against a vacuous pass: if hardly any node fell inside a face, the height checks
    // above would prove nothing.
    EXPECT_GT(inside, 3000);
}

} // namespace test_thread_criterion
