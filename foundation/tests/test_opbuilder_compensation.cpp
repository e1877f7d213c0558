/*
 * Tests cutter compensation stage by stage and then as a chain: cutting a polyline at its loops,
 * trimming and offsetting a piece, rebuilding moves from the offset points, separating the leads
 * from the profile, and trimming the junctions between parts. Helpers turn XY lists into polylines
 * or moves and back, and separate geometry helpers measure distance, side, clearance and area of
 * the results. Move types used as words are 0 for dropped, 1 for unmarked, 2 for a lead and 3 for
 * the profile; side 1 is right of the travel direction and side 0 is left. The offset is half the
 * compensation value. An int state passes by reference from part to part, so parts have to be
 * compensated in travel order.
 */
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvCutterCompensation.h"
#include "testing/qvPlaneMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace test_opbuilder_compensation
{

using namespace cadcam;
using misc::qvAutoPointer;
typedef std::pair<double, double> XYPair;
// Copying this pointer, or a whole move list, shares the move objects. A word or position changed
// through one list therefore shows in the other, which several tests check by comparing
// GetPointer().
typedef qvAutoPointer<qvCNCMove> MovePtr;

namespace
{

// Allocates a new point for each pair and hands it to the polyline through an owning pointer, so
// no two polylines built here share points. Repeated or closing points are kept as given.
qv2dPolyLine<double> MakePolyline(const std::vector<XYPair>& points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AppendPoint(
            qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p.first, p.second)));
    return polyline;
}

// Reads the points back as plain pairs, so that results can be compared by value without regard to
// which point objects hold them.
std::vector<XYPair> PointsOf(const qv2dPolyLine<double>& polyline)
{
    std::vector<XYPair> points;
    for (const auto& p : polyline.GetPoints())
        points.emplace_back(p->GetX(), p->GetY());
    return points;
}

// Builds a three-axis move with a vertical tool axis. The 100.0 and the axis are not arbitrary to
// the tests: the lead split test reads them back as GetValue2() and GetOrientation().z to see that
// copied moves carry them.
MovePtr MakeMove(double x, double y, double z, int word)
{
    MovePtr move(new qv3axMove(qvTPoint3d<double>(x, y, z), qvTPoint3d<double>(0, 0, 1), 100.0,
                               false, 0, 0.0));
    // The constructor takes no word, so the move type is set in a separate step.
    move->SetMoveType(word);
    return move;
}

// Gives the moves one common word and one common z; tests that need varying heights or words build
// their moves with MakeMove or MakeWordMoves instead.
qvCompensationMoves MakeMoves(const std::vector<XYPair>& points, int word, double z = 0.0)
{
    qvCompensationMoves moves;
    for (const auto& p : points)
        moves.push_back(MakeMove(p.first, p.second, z, word));
    return moves;
}

// Collects the move types in order, so a whole part's marking can be compared with one EXPECT_EQ.
std::vector<int> WordsOf(const qvCompensationMoves& moves)
{
    std::vector<int> words;
    for (const auto& m : moves)
        words.push_back(m->GetMoveType());
    return words;
}

// Drops z and includes moves marked as dropped. A caller that wants the path really travelled has
// to filter by move type itself.
std::vector<XYPair> XYOf(const qvCompensationMoves& moves)
{
    std::vector<XYPair> points;
    for (const auto& m : moves)
        points.emplace_back(m->GetPosition().x, m->GetPosition().y);
    return points;
}

// Compares two point lists in order. A tolerance of 0.0 demands exactly equal coordinates, which
// suits steps that merely copy points, while the default 1e-12 leaves room for rounding in
// computed ones.
void ExpectPoints(const std::vector<XYPair>& expected, const std::vector<XYPair>& actual,
                  double tol = 1e-12)
{
    // A size mismatch leaves only this helper, not the calling test, and it keeps the loop below
    // from indexing past the end of the shorter list.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(expected[i].first, actual[i].first, tol);
        EXPECT_NEAR(expected[i].second, actual[i].second, tol);
    }
}

using qvtest::PathDistance;
using qvtest::SegmentDistance;

// Nearest source segment, its distance and the side (cross product sign).
// Where two segments are equally near (beside a vertex), the one the point
// lies beside decides the side.
struct Nearest
{
    long double distance;
    // Signed distance to the infinite line through the segment, positive on the left of the travel
    // direction and negative on the right. Its size also settles ties between segments.
    long double cross;
};

// Scans the segments and keeps the nearest, with its side. Consecutive path points must differ,
// since the cross product is divided by the segment length. A path with fewer than two points
// returns the start value 1e300 with side 0.
Nearest NearestSegment(XYPair p, const std::vector<XYPair>& path)
{
    Nearest best{1e300L, 0};
    for (std::size_t i = 1; i < path.size(); ++i)
    {
        const long double d = SegmentDistance(p, path[i - 1], path[i]);
        const long double dx = path[i].first - path[i - 1].first;
        const long double dy = path[i].second - path[i - 1].second;
        const long double len = std::sqrt(dx * dx + dy * dy);
        // Dividing by the length turns the cross product into a perpendicular distance, so that
        // ties compare distances and not values scaled by segment length.
        const long double cross =
            (dx * (p.second - path[i - 1].second) - dy * (p.first - path[i - 1].first)) / len;
        // Beyond a sharp vertex the sides can disagree. For the path (0,0), (10,0), (0,5) and the
        // point (12,0.5), both segments are nearest at (10,0). The first gives cross 0.5, the
        // second about -1.34, so the second wins and the point counts as right, outside the left
        // turn. Storing the smaller distance keeps a chain of near ties from drifting upwards.
        if (d < best.distance - 1e-9L ||
            (d < best.distance + 1e-9L && std::fabs(cross) > std::fabs(best.cross)))
            best = {std::min(d, best.distance), cross};
    }
    return best;
}

// Counter-clockwise from the origin with the first point repeated at the end, so the left side is
// the inside and the right side the outside.
std::vector<XYPair> Square(double side)
{
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

// Gives count + 1 points of a regular polygon inscribed in the circle, counter-clockwise from the
// positive x axis.
std::vector<XYPair> Circle(double radius, int count)
{
    std::vector<XYPair> points;
    for (int i = 0; i <= count; ++i)
    {
        // The modulo makes the last angle exactly 0 again, so the closing point equals the first
        // bit for bit instead of differing by the rounding of a full turn.
        const long double a = 2.0L * 3.14159265358979323846L * (i % count) / count;
        points.emplace_back(static_cast<double>(radius * std::cos(a)),
                            static_cast<double>(radius * std::sin(a)));
    }
    return points;
}

// The least distance of the path's segments, sampled densely, to the profile.
long double SampledClearance(const std::vector<XYPair>& path, const std::vector<XYPair>& profile)
{
    // Gives 33 samples per segment, both ends included. The result can only overestimate the true
    // clearance, because a closer spot may lie between two samples.
    constexpr int kSamples = 32;
    // A path with fewer than two points has no segment and returns this huge value, which would
    // pass a clearance check. Callers therefore check the path size first.
    long double least = 1e300L;
    for (std::size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k <= kSamples; ++k)
        {
            const double f = static_cast<double>(k) / kSamples;
            const XYPair p(path[i - 1].first + f * (path[i].first - path[i - 1].first),
                           path[i - 1].second + f * (path[i].second - path[i - 1].second));
            least = std::min(least, PathDistance(p, profile));
        }
    return least;
}

// Sums the cross products of successive points and halves the total. The path must repeat its
// first point at the end, or the closing edge is left out. Dropping the sign makes the result
// independent of the direction of travel.
long double ShoelaceArea(const std::vector<XYPair>& path)
{
    long double twice = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        twice += static_cast<long double>(path[i - 1].first) * path[i].second -
                 static_cast<long double>(path[i].first) * path[i - 1].second;
    return std::fabs(twice) / 2;
}

} // namespace

// ---------------------------------------------------------------- loop split

struct LoopCase
{
    const char* name;
    std::vector<XYPair> points;
    // Neighbouring pieces share their boundary point: the last point of one is the first of the
    // next.
    std::vector<std::vector<XYPair>> pieces;
};

// Cuts fall on existing points, and the crossing itself is not inserted. In the third case segment
// 2, from (20,0) to (30,0), meets segment 5, from (25,10) to (25,-5), at (25,0). The pieces are
// points 0 to 2, 2 to 6 and 6 to 8: the loop piece runs from the start of the first segment to the
// end of the second.
TEST(CompensationLoopSplit, PiecesAsTable)
{
    // In the nested case segment 1 meets segment 6 at (28,0), and inside that loop segment 2 meets
    // segment 5 at (30,5). The cuts are at points 2 and 6, those of the inner pair, and not at 1
    // and 7.
    const std::vector<LoopCase> cases = {
        {"three points stay one piece though they overlap",
         {{0, 0}, {10, 0}, {5, 0}},
         {{{0, 0}, {10, 0}, {5, 0}}}},
        {"no self-contact",
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}},
         {{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}}}},
        {"segment 2 crosses segment 5",
         {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {25, 10}, {25, -5}, {40, -5}, {50, -5}},
         {{{0, 0}, {10, 0}, {20, 0}},
          {{20, 0}, {30, 0}, {30, 10}, {25, 10}, {25, -5}},
          {{25, -5}, {40, -5}, {50, -5}}}},
        {"nested: the outer loop is not cut, the inner one is",
         {{0, 0}, {10, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 5}, {35, 5}, {21, -5}, {40, -5}},
         {{{0, 0}, {10, 0}, {30, 0}},
          {{30, 0}, {30, 10}, {20, 10}, {20, 5}, {35, 5}},
          {{35, 5}, {21, -5}, {40, -5}}}},
        {"a loop closed by the last element is the final piece",
         {{-10, 0}, {0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}},
         {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}}}},
        {"a closed outline stays one piece", Square(10), {Square(10)}},
        {"a touch at a vertex closes a loop",
         {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, -10}},
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, -10}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dPolyLine<double> polyline = MakePolyline(c.points);
        std::vector<qv2dPolyLine<double>> pieces;
        SplitPolylineAtLoops(polyline, pieces, 1e-5);
        // Stops before the loop below can index expected pieces that do not exist.
        ASSERT_EQ(c.pieces.size(), pieces.size());
        // Every element lands in exactly one piece, in order.
        std::vector<XYPair> joined;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            SCOPED_TRACE("piece " + std::to_string(i));
            const auto points = PointsOf(pieces[i]);
            ExpectPoints(c.pieces[i], points, 0.0);
            // A later piece begins with the point that ended the piece before it, so that first
            // point is skipped; otherwise the joined list would hold each boundary point twice.
            joined.insert(joined.end(), points.begin() + (i == 0 ? 0 : 1), points.end());
        }
        ExpectPoints(c.points, joined, 0.0);
    }
}

// One call of the search: a is the fixed element, b the element where the walk begins, and at the
// value b must hold afterwards.
struct LaterCase
{
    const char* name;
    std::vector<XYPair> points;
    std::size_t a;
    std::size_t b;
    bool found;
    // On a hit this is the index of the element met. Without one it is the index of the last
    // point, for example 5 for the six points of cross.
    std::size_t at;
};

// Element i runs from point i to point i + 1. In cross, element 0 along y = 0 is met by element 3,
// from (5,10) to (5,-5), so a walk starting at 1 passes the adjoining elements and stops at 3.
// Started at 4, the walk finds nothing and ends at 5.
TEST(CompensationLoopSplit, FindLaterIntersectionAsTable)
{
    const std::vector<XYPair> cross = {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}, {5, -10}};
    const std::vector<XYPair> closed = Square(10);
    // Element 4 runs back along element 0 (a collinear overlap); its end lies on it.
    const std::vector<XYPair> overlap = {{0, 0},  {10, 0}, {10, 5}, {12, 5},
                                         {12, 0}, {4, 0},  {4, -5}};
    const std::vector<LaterCase> cases = {
        {"a crossing further on", cross, 0, 1, true, 3},
        {"the walk starts past the crossing", cross, 0, 4, false, 5},
        {"the next element only shares a point", cross, 1, 2, false, 5},
        {"the closing pair of an outline is excluded", closed, 0, 1, false, 4},
        {"a vertex pair inside the outline is not", closed, 1, 3, false, 4},
        {"an overlap counts by its end points", overlap, 0, 1, true, 4},
        {"nothing after its neighbour meets element 3", overlap, 3, 4, false, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dPolyLine<double> polyline = MakePolyline(c.points);
        std::size_t b = c.b;
        // Starts as the opposite of the expected result, so the check can pass only if the call
        // really writes the flag.
        bool found = !c.found;
        FindLaterIntersection(polyline, c.a, b, found, 1e-5);
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(c.at, b);
    }
}

// --------------------------------------------------------------- piece offset

TEST(CompensationPieceOffset, ShortAndOffsettablePiecesAreKept)
{
    const std::vector<std::vector<XYPair>> pieces = {
        {{3, 4}}, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    for (const auto& points : pieces)
    {
        SCOPED_TRACE(points.size());
        for (const bool left : {false, true})
        {
            const qv2dPolyLine<double> piece = MakePolyline(points);
            qv2dPolyLine<double> result;
            TrimPieceForOffset(piece, result, 1.0, left);
            ExpectPoints(points, PointsOf(result), 0.0);
            // A deep copy: new point objects.
            EXPECT_NE(piece.GetPoints().front().GetPointer(),
                      result.GetPoints().front().GetPointer());
        }
    }
}

// Checks the offset points by geometry rather than against listed coordinates: each must lie at
// the distance from the source piece and on the side asked for. Around an outer corner the number
// of points depends on how the join is divided, so only a lower limit on the count is fixed.
TEST(CompensationPieceOffset, OffsetPointsLieAtTheDistance)
{
    struct Case
    {
        const char* name;
        std::vector<XYPair> points;
        int side;
        double distance;
    };
    const std::vector<Case> cases = {
        {"line right", {{0, 0}, {10, 0}}, 1, 2.0},
        {"line left", {{0, 0}, {10, 0}}, 0, 2.0},
        {"corner, outer side right", {{0, 0}, {10, 0}, {10, 10}}, 1, 3.0},
        {"corner, inner side left", {{0, 0}, {10, 0}, {10, 10}}, 0, 3.0},
        {"zig-zag right", {{0, 0}, {10, 5}, {20, 0}, {30, 5}}, 1, 1.0},
    };
    // Serves both as the tolerance passed to the offset and as the margin of the distance check,
    // since points on a join divided into chords may deviate by that much.
    const double tol = 0.01;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<qv2dPoint<double>> points;
        OffsetPieceToPoints(points, c.side, MakePolyline(c.points), c.distance, tol);
        ASSERT_GE(points.size(), 2u);
        // The points come as start and end pairs, one pair per offset segment, so the count has to
        // be even.
        ASSERT_EQ(0u, points.size() % 2);
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            SCOPED_TRACE("point " + std::to_string(i));
            const XYPair p(points[i].GetX(), points[i].GetY());
            const Nearest nearest = NearestSegment(p, c.points);
            EXPECT_NEAR(c.distance, static_cast<double>(nearest.distance), tol);
            // Right of the travel direction means a negative cross product. For the line from
            // (0,0) to (10,0) offset by 2 to the right, the points have y = -2 and a cross value
            // of -2.
            EXPECT_EQ(c.side == 1, nearest.cross < 0);
            // Inner points come twice in a row.
            if (i % 2 == 1 && i + 1 < points.size())
            {
                EXPECT_EQ(points[i].GetX(), points[i + 1].GetX());
                EXPECT_EQ(points[i].GetY(), points[i + 1].GetY());
            }
        }
    }
}

// A single point has no direction to offset along, so it comes out unmoved in spite of the
// distance 5.0. The call appends to the vector: the (9,9) already there stays in front.
TEST(CompensationPieceOffset, OnePointGivesItself)
{
    std::vector<qv2dPoint<double>> points = {qv2dPoint<double>(9, 9)};
    OffsetPieceToPoints(points, 1, MakePolyline({{3, 4}}), 5.0, 0.01);
    ExpectPoints({{9, 9}, {3, 4}},
                 {{points[0].GetX(), points[0].GetY()}, {points[1].GetX(), points[1].GetY()}}, 0.0);
}

// ---------------------------------------------------------------- move rebuild

TEST(CompensationMoveRebuild, PartsThatAreNotOffset)
{
    struct Case
    {
        const char* name;
        std::size_t count;
        int word;
        int stateIn;
        // The word expected on the first move afterwards, with -1 for the empty part, which has no
        // first move to look at.
        int firstWord;
        int stateOut;
    };
    // The state 7 stands for no word, so seeing it unchanged shows that a part with fewer than two
    // moves leaves the state alone. For an unmarked part the incoming state decides: after a lead
    // (2) the first move becomes a lead, after the profile (3) it stays unmarked.
    const std::vector<Case> cases = {
        {"no move", 0, 3, 7, -1, 7},
        {"one move", 1, 3, 7, 3, 7},
        {"unmarked after a lead", 3, 1, 2, 2, 2},
        {"unmarked after the profile", 3, 1, 3, 1, 1},
        {"dropped", 3, 0, 2, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvCompensationMoves part;
        for (std::size_t i = 0; i < c.count; ++i)
            part.push_back(MakeMove(10.0 * i, 0, 1, c.word));
        // Copies the pointers and not the moves, so the identity check below can tell whether a
        // move was replaced by a new object.
        const qvCompensationMoves before = part;
        int state = c.stateIn;
        CompensateMovePart(part, 1, 1, 4.0, 0.01, state);
        EXPECT_EQ(c.stateOut, state);
        ASSERT_EQ(before.size(), part.size());
        for (std::size_t i = 0; i < part.size(); ++i)
            EXPECT_EQ(before[i].GetPointer(), part[i].GetPointer());
        if (c.firstWord >= 0)
        {
            EXPECT_EQ(c.firstWord, part.front()->GetMoveType());
        }
    }
}

// Every emitted move lies at half the value from the programmed profile, on
// the side asked for, and no move gouges it.
void ExpectOffsetProfile(const std::vector<XYPair>& profile, int side, double value,
                         double pointTol, double z)
{
    qvCompensationMoves part = MakeMoves(profile, kCompensationProfile, z);
    // State 1 is the state before any compensation has begun; the call replaces it with the word
    // of the part it offset.
    int state = 1;
    CompensateMovePart(part, 1, side, value, 0.01, state);
    EXPECT_EQ(kCompensationProfile, state);
    // Also stops an empty result, for which the loop below would check nothing.
    ASSERT_GE(part.size(), profile.size() - 1);
    const double off = value * kCompensationOffsetFactor;
    for (std::size_t i = 0; i < part.size(); ++i)
    {
        SCOPED_TRACE("move " + std::to_string(i));
        EXPECT_EQ(typeid(qv3axMove), typeid(*part[i]));
        EXPECT_EQ(kCompensationProfile, part[i]->GetMoveType());
        EXPECT_EQ(z, part[i]->GetPosition().z);
        const XYPair p(part[i]->GetPosition().x, part[i]->GetPosition().y);
        const Nearest nearest = NearestSegment(p, profile);
        // The caller picks the tolerance by the kind of corner: 1e-9 where inner corners stay
        // sharp and the points are exact, 0.01 where outer corners are rounded by short chords.
        EXPECT_NEAR(off, static_cast<double>(nearest.distance), pointTol);
        // A lower limit independent of pointTol, because coming too close to the profile cuts into
        // the part while being slightly too far leaves material.
        EXPECT_GT(static_cast<double>(nearest.distance), off - 0.01);
        EXPECT_EQ(side == 1, nearest.cross < 0);
    }
}

// Runs the square through both sides with two values. ExpectOffsetProfile checks distance and side
// move by move; the extra checks here cover the overall size inside and the shape of the corners
// outside.
TEST(CompensationMoveRebuild, SquareLeftAndRight)
{
    for (const double value : {4.0, 10.0})
    {
        SCOPED_TRACE(value);
        // Counter-clockwise: left is the inside, with sharp corners.
        {
            SCOPED_TRACE("left");
            ExpectOffsetProfile(Square(100), 0, value, 1e-9, 2.5);
            qvCompensationMoves part = MakeMoves(Square(100), kCompensationProfile, 2.5);
            int state = 1;
            CompensateMovePart(part, 1, 0, value, 0.01, state);
            double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
            for (const auto& m : part)
            {
                minX = std::min(minX, m->GetPosition().x);
                maxX = std::max(maxX, m->GetPosition().x);
                minY = std::min(minY, m->GetPosition().y);
                maxY = std::max(maxY, m->GetPosition().y);
            }
            // Both opposite sides move inwards by half the value, so the extent shrinks by the
            // whole value: with 4.0 the sides go from x = 0 and 100 to 2 and 98, which leaves 96.
            EXPECT_NEAR(100.0 - value, maxX - minX, 1e-9);
            EXPECT_NEAR(100.0 - value, maxY - minY, 1e-9);
        }
        {
            SCOPED_TRACE("right");
            ExpectOffsetProfile(Square(100), 1, value, 0.01, 2.5);
            // Round outer corners: moves beside each corner, none on the
            // diagonal extension of a sharp corner.
            qvCompensationMoves part = MakeMoves(Square(100), kCompensationProfile, 2.5);
            int state = 1;
            CompensateMovePart(part, 1, 1, value, 0.01, state);
            const double off = value / 2;
            int cornerMoves = 0;
            for (const auto& m : part)
            {
                const double x = m->GetPosition().x, y = m->GetPosition().y;
                // A sharp outer corner would lie at the full offset in both axes. With value 4.0
                // one such point is (102,-2), where both distances from the centre (50,50) are 52.
                EXPECT_FALSE(std::fabs(std::fabs(x - 50) - (50 + off)) < 1e-9 &&
                             std::fabs(std::fabs(y - 50) - (50 + off)) < 1e-9);
                // Counts moves beyond the square in both x and y, which occur only in the corner
                // regions. The points where a straight side ends lie beyond it in one axis and are
                // not counted.
                if (std::fabs(x - 50) > 50 + 1e-9 && std::fabs(y - 50) > 50 + 1e-9)
                    ++cornerMoves;
            }
            EXPECT_GE(cornerMoves, 4);
        }
    }
}

// The source is a 360-sided polygon, not a true circle. Its edge midpoints lie about 0.0019 inside
// the radius of 50, well within the 0.01 allowed. With value 6.0 the expected radii are 47 for the
// left side and 53 for the right.
TEST(CompensationMoveRebuild, CircleRadius)
{
    const std::vector<XYPair> circle = Circle(50, 360);
    const double value = 6.0;
    for (const int side : {0, 1})
    {
        SCOPED_TRACE(side);
        qvCompensationMoves part = MakeMoves(circle, kCompensationProfile, -3.0);
        int state = 1;
        CompensateMovePart(part, 1, side, value, 0.01, state);
        ASSERT_GE(part.size(), 100u);
        const double expected = side == 0 ? 50 - value / 2 : 50 + value / 2;
        for (const auto& m : part)
        {
            EXPECT_NEAR(expected, std::hypot(m->GetPosition().x, m->GetPosition().y), 0.01);
            EXPECT_EQ(-3.0, m->GetPosition().z);
        }
    }
}

TEST(CompensationMoveRebuild, RegularPolygonsKeepEveryEdge)
{
    // Closed regular polygons about the origin, offset by 2 on both sides:
    // outside with round joins, inside the inset polygon.
    const double value = 4.0;
    const double off = value * kCompensationOffsetFactor;
    const double tol = 0.01;
    const long double pi = 3.14159265358979323846L;
    for (const int count : {8, 36, 360})
        for (const int side : {0, 1})
        {
            SCOPED_TRACE(std::to_string(count) + (side == 0 ? " inside" : " outside"));
            const std::vector<XYPair> polygon = Circle(50, count);
            qvCompensationMoves part = MakeMoves(polygon, kCompensationProfile);
            int state = 1;
            CompensateMovePart(part, 1, side, value, tol, state);
            const std::vector<XYPair> path = XYOf(part);
            // Records the failure and goes on with the next polygon, where an ASSERT would end the
            // whole test. It also protects the front() and back() calls below from an empty path.
            if (path.size() < static_cast<std::size_t>(count) + 1)
            {
                ADD_FAILURE() << path.size() << " moves";
                continue;
            }
            // The rebuilt path must close again; the area computed further down relies on that.
            EXPECT_NEAR(path.front().first, path.back().first, 1e-9);
            EXPECT_NEAR(path.front().second, path.back().second, 1e-9);

            // Each edge's offset passes through its midpoint moved along the
            // edge's normal, away from the centre outside, towards it inside.
            const long double sign = side == 0 ? -1 : 1;
            for (int i = 0; i < count; ++i)
            {
                const XYPair a = polygon[i], b = polygon[i + 1];
                const long double dx = b.first - a.first, dy = b.second - a.second;
                const long double len = std::sqrt(dx * dx + dy * dy);
                // The polygon runs counter-clockwise, so (dy, -dx) divided by the length points
                // outwards. An edge going straight up has dx = 0 and a positive dy, and its
                // midpoint moves towards positive x when sign is 1.
                const XYPair m(
                    static_cast<double>((a.first + b.first) / 2.0L + sign * off * dy / len),
                    static_cast<double>((a.second + b.second) / 2.0L - sign * off * dx / len));
                // An edge lost in the offset would leave its shifted midpoint off the path, so
                // this catches a missing edge even if the number of moves looks right.
                EXPECT_LT(static_cast<double>(PathDistance(m, path)), 1e-6) << "edge " << i;
            }

            const long double half = pi / count;
            const long double circumradius = 50;
            // Distance from the centre to the middle of an edge. An inward offset shortens this by
            // exactly the offset, which is why the inside area is built from it.
            const long double apothem = circumradius * std::cos(half);
            const long double polygonArea =
                count * circumradius * circumradius * std::sin(2 * half) / 2;
            const long double perimeter = 2 * count * circumradius * std::sin(half);
            // Chords of the polygonized joins lie inside their arcs by at
            // most the tolerance.
            const long double expected =
                side == 0 ? count * (apothem - off) * (apothem - off) * std::tan(half)
                          : polygonArea + perimeter * off + pi * off * off;
            // The outer joins together make one full turn of length 2 * pi * off. Losing at most
            // tol of height along it costs at most about 0.126 of area with the values here;
            // inside there are no joins, so only rounding remains.
            const long double slack = side == 0 ? 1e-6L : 2 * pi * off * tol + 1e-6L;
            EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(ShoelaceArea(path)),
                        static_cast<double>(slack));
            EXPECT_GE(static_cast<double>(SampledClearance(path, polygon)), off - tol);
        }
}

// The state passed in tells a lead-in from a lead-out. With 1, no profile came before, so the far
// start at x = 0 goes and the path begins at 10. With 3, the lead follows the profile, so the far
// end at x = 30 goes and the path stops at 20. The end that joins the profile stays in both cases.
TEST(CompensationMoveRebuild, LeadsLoseTheirFreeEnd)
{
    // A lead along x, offset right by 2: its points move to y = -2.
    const std::vector<XYPair> lead = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    struct Case
    {
        const char* name;
        int stateIn;
        double firstX;
        double lastX;
    };
    const std::vector<Case> cases = {
        {"lead-in", 1, 10, 30},
        {"lead-out", 3, 0, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvCompensationMoves part = MakeMoves(lead, kCompensationLead, 1.0);
        int state = c.stateIn;
        CompensateMovePart(part, 1, 1, 4.0, 0.01, state);
        EXPECT_EQ(kCompensationLead, state);
        ASSERT_FALSE(part.empty());
        EXPECT_NEAR(c.firstX, part.front()->GetPosition().x, 1e-12);
        EXPECT_NEAR(c.lastX, part.back()->GetPosition().x, 1e-12);
        for (const auto& m : part)
        {
            EXPECT_NEAR(-2.0, m->GetPosition().y, 1e-12);
            EXPECT_EQ(kCompensationLead, m->GetMoveType());
        }
    }
}

// The first three moves differ only in z and are one point in the XY plane, where the offset is
// computed. The rebuild must still give back all three depths at the shifted point, or the tool
// would plunge in fewer steps than programmed.
TEST(CompensationMoveRebuild, PlungeGivesThreeMoves)
{
    qvCompensationMoves part = {MakeMove(0, 0, 10, 3), MakeMove(0, 0, 5, 3), MakeMove(0, 0, 0, 3),
                                MakeMove(10, 0, 0, 3)};
    // With value 10.0 the offset is 5, and right of travel along positive x is y = -5.
    int state = 1;
    CompensateMovePart(part, 1, 1, 10.0, 0.01, state);
    ASSERT_EQ(4u, part.size());
    const double expected[4][3] = {{0, -5, 10}, {0, -5, 5}, {0, -5, 0}, {10, -5, 0}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i][0], part[i]->GetPosition().x, 1e-12);
        EXPECT_NEAR(expected[i][1], part[i]->GetPosition().y, 1e-12);
        EXPECT_EQ(expected[i][2], part[i]->GetPosition().z);
    }
}

// Covers the step that recovers z for an offset point: it looks from the running index on for
// source moves whose XY distance to the point matches the offset, and returns the z of the first
// and the last move of that run.
TEST(CompensationMoveRebuild, SourceMatchAsTable)
{
    const qvCompensationMoves plunge = {MakeMove(0, 0, 10, 3), MakeMove(0, 0, 5, 3),
                                        MakeMove(0, 0, 0, 3), MakeMove(10, 0, 0, 3)};
    struct Case
    {
        const char* name;
        // Passed in as the move where the search starts and updated to the last move of the
        // matching run, so that later points do not fall back to earlier moves.
        std::size_t index;
        XYPair point;
        bool result;
        std::size_t indexOut;
        double z1;
        double z2;
    };
    // The point (0,-5.001) is 5.001 from the three plunge moves, an equal deviation of 0.001, so
    // the run covers moves 0 to 2 and gives z 10 and 0. A point without a match still returns
    // true, keeping the index and that move's z for both heights. An index equal to the move count
    // returns false.
    const std::vector<Case> cases = {
        {"deviation 0 stops at the first plunge move", 0, {0, -5}, true, 0, 10, 10},
        {"a small deviation covers the plunge", 0, {0, -5.001}, true, 2, 10, 0},
        {"the search starts at the running index", 1, {0, -5.001}, true, 2, 5, 0},
        {"no match keeps the index", 1, {50, 50}, true, 1, 5, 5},
        {"the last move", 3, {10, -5}, true, 3, 0, 0},
        {"an index at the end is refused", 4, {0, -5}, false, 4, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::size_t index = c.index;
        // -1 occurs as no height in the source moves, so it shows that a refused call leaves both
        // outputs untouched.
        double z1 = -1, z2 = -1;
        EXPECT_EQ(c.result, FindOffsetSourceMoves(plunge, index,
                                                  qv2dPoint<double>(c.point.first, c.point.second),
                                                  5.0, 0.01, z1, z2));
        EXPECT_EQ(c.indexOut, index);
        EXPECT_EQ(c.z1, z1);
        EXPECT_EQ(c.z2, z2);
    }
}

// Moves that match almost equally well form one run, as in a plunge, but a neighbour that fits
// noticeably worse must not extend it. Here the difference is 0.0005 and the limit 0.0002, so the
// run ends at move 0 and both heights are 10.
TEST(CompensationMoveRebuild, ClearlyWorseNeighbourEndsTheRun)
{
    // Deviations 0.001 and 0.0015 from the offset 5: the second differs from
    // the best by more than a fifth of it.
    const qvCompensationMoves moves = {MakeMove(0, 0, 10, 3), MakeMove(0, 0.0005, 5, 3),
                                       MakeMove(0, 0.0006, 0, 3)};
    std::size_t index = 0;
    double z1 = -1, z2 = -1;
    EXPECT_TRUE(
        FindOffsetSourceMoves(moves, index, qv2dPoint<double>(0, -5.001), 5.0, 0.01, z1, z2));
    EXPECT_EQ(0u, index);
    EXPECT_EQ(10.0, z1);
    EXPECT_EQ(10.0, z2);
}

// Move 2 fits almost exactly while move 0 deviates by 0.0005, yet the far-off move between them
// ends the first run and the search goes no further. This keeps a path that returns to the same XY
// position from taking its z from a later pass.
TEST(CompensationMoveRebuild, TheFirstRunWinsOverALaterBetterMatch)
{
    const qvCompensationMoves moves = {MakeMove(0, 0, 10, 3), MakeMove(50, 50, 7, 3),
                                       MakeMove(0, -0.0005, 3, 3)};
    std::size_t index = 0;
    double z1 = -1, z2 = -1;
    EXPECT_TRUE(
        FindOffsetSourceMoves(moves, index, qv2dPoint<double>(0, -5.0005), 5.0, 0.01, z1, z2));
    EXPECT_EQ(0u, index);
    EXPECT_EQ(10.0, z1);
    EXPECT_EQ(10.0, z2);
}

// A null pointer in the middle of a part must raise the library's exception with this exact
// message instead of being skipped.
TEST(CompensationMoveRebuild, NullMoveThrows)
{
    qvCompensationMoves part = {MakeMove(0, 0, 0, 3), MovePtr(), MakeMove(10, 0, 0, 3)};
    int state = 1;
    try
    {
        CompensateMovePart(part, 1, 1, 2.0, 0.01, state);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

// ------------------------------------------------------------------ lead split

TEST(CompensationLeadSplit, FewMovesAndNoCrossingRefuse)
{
    const std::vector<std::vector<XYPair>> refused = {
        {}, {{0, 0}}, {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}}};
    for (const auto& points : refused)
    {
        SCOPED_TRACE(points.size());
        const qvCompensationMoves moves = MakeMoves(points, kCompensationProfile);
        // -7 is no possible index, so finding it again shows that the refused call did not write
        // the outputs.
        int first = -7, second = -7;
        const bool found = FindCompensationLoop(moves, first, second);
        EXPECT_EQ(points.size() >= 4, found);
        if (!found)
        {
            EXPECT_EQ(-7, first);
            EXPECT_EQ(-7, second);
        }
        else
        {
            EXPECT_EQ(0, first);
        }
        std::vector<qvCompensationMoves> parts(3);
        EXPECT_FALSE(SplitCompensationMoves(parts, moves));
        for (const auto& part : parts)
            EXPECT_TRUE(part.empty());
        // A refused split must not have re-marked the moves on the way, since the caller goes on
        // using them as they were.
        EXPECT_EQ(std::vector<int>(points.size(), kCompensationProfile), WordsOf(moves));
    }
}

// first and second are the moves at which the loop part begins and ends, and each belongs to two
// parts. In the second case segment 0 is crossed at (0,0) by segment 3, from (0,10) to (0,-5), and
// the parts are moves 0 to 1, 1 to 4 and 4 to 5.
TEST(CompensationLeadSplit, SplitsAsTable)
{
    struct Case
    {
        const char* name;
        std::vector<XYPair> points;
        int first;
        int second;
        std::vector<std::vector<XYPair>> parts;
    };
    const XYPair A(-10, -10), B(0, 0), C(10, 0), D(10, 10), E(0, 10), F(-10, 10);
    const std::vector<Case> cases = {
        {"A B C D E B F", {A, B, C, D, E, B, F}, 2, 4, {{A, B, C}, {C, D, E}, {E, B, F}}},
        {"a lead-in crossed by the profile's return",
         {{-5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, -5}, {5, -10}},
         1,
         4,
         {{{-5, 0}, {10, 0}}, {{10, 0}, {10, 10}, {0, 10}, {0, -5}}, {{0, -5}, {5, -10}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvCompensationMoves moves = MakeMoves(c.points, kCompensationProfile);
        int first = -1, second = -1;
        EXPECT_TRUE(FindCompensationLoop(moves, first, second));
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.second, second);
        std::vector<qvCompensationMoves> parts(3);
        ASSERT_TRUE(SplitCompensationMoves(parts, moves));
        for (std::size_t k = 0; k < 3; ++k)
        {
            SCOPED_TRACE("part " + std::to_string(k));
            ExpectPoints(c.parts[k], XYOf(parts[k]), 0.0);
            // The middle part is the profile and the outer two are leads. As the word is stored in
            // the move itself, a boundary move shared by two parts could not carry both words,
            // hence the copies checked below. The other moves are shared, so splitting also
            // changes the words seen through the input list.
            const int word = k == 1 ? kCompensationProfile : kCompensationLead;
            EXPECT_EQ(std::vector<int>(parts[k].size(), word), WordsOf(parts[k]));
        }
        // The parts share the moves; only the boundary moves are copied, as
        // plain moves carrying every common field.
        EXPECT_EQ(moves[0].GetPointer(), parts[0][0].GetPointer());
        EXPECT_EQ(moves[first].GetPointer(), parts[1].front().GetPointer());
        EXPECT_EQ(moves[second].GetPointer(), parts[1].back().GetPointer());
        EXPECT_EQ(moves.back().GetPointer(), parts[2].back().GetPointer());
        for (const MovePtr& copy : {parts[0].back(), parts[2].front()})
        {
            EXPECT_EQ(typeid(qvCNCMove), typeid(*copy));
            EXPECT_EQ(100.0, copy->GetValue2());
            EXPECT_EQ(1.0, copy->GetOrientation().z);
        }
    }
}

TEST(CompensationLeadSplit, NullMoveThrows)
{
    // Four moves are the fewest the finder accepts, as the refusal test shows, so the list is long
    // enough for the null move to be reached.
    qvCompensationMoves moves = MakeMoves({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3);
    moves[2] = MovePtr();
    int first = 0, second = 0;
    try
    {
        FindCompensationLoop(moves, first, second);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

// --------------------------------------------------------------- junction trim

struct JunctionCase
{
    const char* name;
    std::vector<XYPair> previous;
    std::vector<int> previousWords;
    std::vector<XYPair> current;
    std::vector<int> currentWords;
    // True when the profile follows a lead-in (the cases named A), false when a lead-out follows
    // the profile (the cases named B). It decides which of the two parts is cut back.
    bool currentIsProfile;
    std::vector<XYPair> previousAfter;
    std::vector<int> previousWordsAfter;
    std::vector<XYPair> currentAfter;
    std::vector<int> currentWordsAfter;
};

// Gives the moves rising heights 7, 8, 9 and so on, so the test can tell whether a move whose XY
// was snapped to a crossing kept its own z. There must be at least as many words as points.
qvCompensationMoves MakeWordMoves(const std::vector<XYPair>& points, const std::vector<int>& words)
{
    qvCompensationMoves moves;
    for (std::size_t i = 0; i < points.size(); ++i)
        moves.push_back(MakeMove(points[i].first, points[i].second, 7.0 + i, words[i]));
    return moves;
}

// In the first case the lead segment from (4,-5) to (6,5) crosses the profile at (5,0). The lead's
// end moves there, and the profile's first move, which lies before the crossing, is marked 0.
// Moves are re-marked rather than erased, so the lists keep their length.
TEST(CompensationJunctionTrim, BranchesAsTable)
{
    // The two profiles differ in the bend at (10,5), which matters when the lead only touches. A
    // touch from above at (25,0) drops the moves of the bent profile, but leaves one alone whose
    // bend of 1e-4 lies within the tolerance of 0.01.
    const std::vector<XYPair> line = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    const std::vector<XYPair> bent = {{0, 0}, {10, 5}, {20, 0}, {30, 0}};
    const std::vector<int> profile4 = {3, 3, 3, 3};
    const std::vector<JunctionCase> cases = {
        {"A: a crossing of the first segment ends the lead-in and starts the profile there",
         {{2, -10}, {4, -5}, {6, 5}},
         {2, 2, 2},
         line,
         profile4,
         true,
         {{2, -10}, {4, -5}, {5, 0}},
         {2, 2, 2},
         line,
         {0, 3, 3, 3}},
        {"A: an unmarked move hides the crossing",
         {{2, -10}, {4, -5}, {6, 5}},
         {2, 1, 2},
         line,
         profile4,
         true,
         {{2, -10}, {4, -5}, {6, 5}},
         {2, 1, 2},
         line,
         profile4},
        {"A: a touch keeps the lead-in on the profile",
         {{25, -10}, {25, 0}},
         {2, 2},
         bent,
         profile4,
         true,
         {{25, -10}, {25, 0}},
         {2, 2},
         bent,
         profile4},
        {"A: a touch from the other side drops the profile to it",
         {{25, 10}, {25, 0}},
         {2, 2},
         bent,
         profile4,
         true,
         {{25, 10}, {25, 0}},
         {2, 2},
         bent,
         {0, 0, 0, 0}},
        {"B: a crossing snaps the lead-out's start",
         line,
         profile4,
         {{5, -5}, {5, 5}, {5, 15}},
         {2, 2, 2},
         false,
         line,
         profile4,
         {{5, 0}, {5, 5}, {5, 15}},
         {2, 2, 2}},
        {"A: a bend within the tolerance counts as straight",
         {{25, 10}, {25, 0}},
         {2, 2},
         {{0, 0}, {10, 1e-4}, {20, 0}, {30, 0}},
         profile4,
         true,
         {{25, 10}, {25, 0}},
         {2, 2},
         {{0, 0}, {10, 1e-4}, {20, 0}, {30, 0}},
         profile4},
        {"B: each crossing snaps, a later one drops the moves before it",
         line,
         profile4,
         {{5, 5}, {6, -5}, {7, 5}, {7, 15}},
         {2, 2, 2, 2},
         false,
         line,
         profile4,
         {{5.5, 0}, {6.5, 0}, {7, 5}, {7, 15}},
         {0, 2, 2, 2}},
        {"B: dropped moves are never tested",
         line,
         profile4,
         {{30, 0}, {5, -5}, {5, 5}, {5, 15}},
         {0, 0, 2, 2},
         false,
         line,
         profile4,
         {{30, 0}, {5, -5}, {5, 5}, {5, 15}},
         {0, 0, 2, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvCompensationMoves previous = MakeWordMoves(c.previous, c.previousWords);
        qvCompensationMoves current = MakeWordMoves(c.current, c.currentWords);
        TrimPartJunction(previous, current, c.currentIsProfile, 0.01);
        // The positions include computed crossings, for example (5.5,0) and (6.5,0) where the
        // zigzag lead-out cuts the line, so a small rounding margin is allowed here.
        ExpectPoints(c.previousAfter, XYOf(previous), 1e-12);
        EXPECT_EQ(c.previousWordsAfter, WordsOf(previous));
        ExpectPoints(c.currentAfter, XYOf(current), 1e-12);
        EXPECT_EQ(c.currentWordsAfter, WordsOf(current));
        // z is never changed.
        for (std::size_t i = 0; i < current.size(); ++i)
            EXPECT_EQ(7.0 + i, current[i]->GetPosition().z);
    }
}

// A lead-in of one move has no segment to intersect with the profile, so the profile's start is
// added to it as a second move with the lead word. It is a new move with its own word: the
// profile's first move keeps the profile mark.
TEST(CompensationJunctionTrim, OneMoveLeadInGainsTheProfileStart)
{
    qvCompensationMoves previous = {MakeMove(-5, -5, 1, 2)};
    qvCompensationMoves current = {MakeMove(0, 0, 3, 3), MakeMove(10, 0, 3, 3)};
    TrimPartJunction(previous, current, true, 0.01);
    ASSERT_EQ(2u, previous.size());
    EXPECT_EQ(typeid(qv3axMove), typeid(*previous[1]));
    EXPECT_EQ(kCompensationLead, previous[1]->GetMoveType());
    EXPECT_EQ(0.0, previous[1]->GetPosition().x);
    EXPECT_EQ(3.0, previous[1]->GetPosition().z);
    EXPECT_EQ(kCompensationProfile, current[0]->GetMoveType());

    // Not for a lead-out, nor for a move that is no lead.
    for (const bool currentIsProfile : {false, true})
    {
        // With false the single lead is followed by a lead-out junction; with true the single move
        // carries the profile word. Neither meets the conditions for adding a move, so the size
        // stays 1.
        qvCompensationMoves one = {MakeMove(-5, -5, 1, currentIsProfile ? 3 : 2)};
        TrimPartJunction(one, current, currentIsProfile, 0.01);
        EXPECT_EQ(1u, one.size());
    }
}

// The comparison of the two positions is much finer than the tolerance passed in: a distance of
// 1e-6 already marks the next part's first move as a lead, although the tolerance is 0.01. Only
// coinciding positions leave it as profile.
TEST(CompensationJunctionTrim, GapAfterTheProfileMarksALead)
{
    for (const double gap : {0.0, 1e-6})
    {
        SCOPED_TRACE(gap);
        qvCompensationMoves previous = MakeMoves({{0, 0}, {10, 0}}, 3);
        qvCompensationMoves current = MakeMoves({{10 + gap, 0}, {10 + gap, 10}}, 3);
        TrimPartJunction(previous, current, false, 0.01);
        EXPECT_EQ(gap > 0 ? kCompensationLead : kCompensationProfile, current[0]->GetMoveType());
    }
}

// A trimmed piece is accepted if at least half of its points remain, and otherwise the whole piece
// is given back. Of 5 points, 3 are enough and 2 are not. The first U is 1 wide, so an offset of
// 2.0 to the left finds no room between its walls.
TEST(CompensationPieceOffset, TrimKeepsHalfOfThePoints)
{
    // The offset inside a narrow U (or V) vanishes: the trim walks back from
    // the end until the offset comes out.
    struct Case
    {
        const char* name;
        std::vector<XYPair> piece;
        std::vector<XYPair> result;
    };
    const std::vector<Case> cases = {
        {"5 points trimmed to 3 are kept",
         {{0, 10}, {0, 0}, {1, 0}, {1, 10}, {0.5, 10}},
         {{0, 10}, {0, 0}, {1, 0}}},
        {"5 points trimmed to 2 are restored",
         {{0, 10}, {0, 0}, {0.1, 10}, {0.05, 9}, {0.02, 8}},
         {{0, 10}, {0, 0}, {0.1, 10}, {0.05, 9}, {0.02, 8}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dPolyLine<double> piece = MakePolyline(c.piece);
        // The whole piece offsets to nothing on the left.
        ASSERT_TRUE(qv2dPolygonOffseter<double>(1, 1, 0).Offset(piece, 2.0)->IsEmpty());
        qv2dPolyLine<double> result;
        TrimPieceForOffset(piece, result, 2.0, true);
        ExpectPoints(c.result, PointsOf(result), 0.0);
        // The right side offsets whole.
        TrimPieceForOffset(piece, result, 2.0, false);
        // The same result object served both calls, so an exact match also requires the second
        // call to replace the earlier points rather than add to them.
        ExpectPoints(c.piece, PointsOf(result), 0.0);
    }
}

// Compensates the parts one after the other and trims the junction wherever
// the compensation starts or ends, as the compensation of a CL stretch does.
void CompensatePartsInTurn(std::vector<qvCompensationMoves>& parts, int side, double value)
{
    const double kTolerance = 0.01;
    int state = 1;
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        // Saved because the call below overwrites the state, and the junction test needs the word
        // from before and after it.
        const int before = state;
        CompensateMovePart(parts[k], 1, side, value, kTolerance, state);
        // Trims when exactly one of the two neighbouring parts is profile. For lead, profile, lead
        // the state goes 1, 2, 3, 2, so the junction at k = 1 is trimmed with true and the one at
        // k = 2 with false. Both parts must already be offset, since the trim intersects their
        // final positions.
        if (k > 0 && (before == kCompensationProfile) != (state == kCompensationProfile))
            TrimPartJunction(parts[k - 1], parts[k], state == kCompensationProfile, kTolerance);
    }
}

// The parts of a stretch compensated one after the other with their junctions
// trimmed, as the compensation of a CL stretch runs them: no kept move comes
// closer to the programmed loop than the offset.
TEST(CompensationPipeline, NoKeptMoveGougesTheLoop)
{
    const std::vector<XYPair> stretch = {{50, -20}, {50, 0}, {100, 0}, {100, 100},
                                         {0, 100},  {0, 0},  {50, 0},  {60, -20}};
    const std::vector<XYPair> loop = {{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {50, 0}};
    for (const double value : {4.0, 10.0})
    {
        SCOPED_TRACE(value);
        const int side = 1;
        const qvCompensationMoves moves = MakeMoves(stretch, kCompensationProfile, 1.0);
        std::vector<qvCompensationMoves> parts(3);
        ASSERT_TRUE(SplitCompensationMoves(parts, moves));
        CompensatePartsInTurn(parts, side, value);
        std::size_t kept = 0;
        for (const auto& part : parts)
            for (const auto& move : part)
            {
                // Dropped moves stay in the lists and may lie too close to the loop, which is why
                // they were marked; they are not part of the path and must not be measured.
                if (move->GetMoveType() == kCompensationDropped)
                    continue;
                ++kept;
                const XYPair p(move->GetPosition().x, move->GetPosition().y);
                SCOPED_TRACE(std::to_string(p.first) + ", " + std::to_string(p.second));
                EXPECT_GT(static_cast<double>(NearestSegment(p, loop).distance),
                          value * kCompensationOffsetFactor - 0.01);
                EXPECT_EQ(1.0, move->GetPosition().z);
            }
        // Without a lower limit the test would pass even if the trimming had dropped every move.
        EXPECT_GE(kept, 4u);
    }
}

// Leads from outside or from inside the loop, compensated on either side: no
// emitted segment, sampled densely, comes closer to the loop than the offset.
TEST(CompensationPipeline, NoEmittedSegmentGougesTheLoop)
{
    const std::vector<XYPair> loop = {{50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {50, 0}};
    for (const double leadY : {-20.0, 20.0})
        for (const int side : {0, 1})
            for (const double value : {4.0, 10.0})
            {
                SCOPED_TRACE(std::string(leadY < 0 ? "leads outside" : "leads inside") +
                             (side == 0 ? ", left " : ", right ") + std::to_string(value));
                const std::vector<XYPair> stretch = {{50, leadY}, {50, 0}, {100, 0}, {100, 100},
                                                     {0, 100},    {0, 0},  {50, 0},  {60, leadY}};
                const qvCompensationMoves moves = MakeMoves(stretch, kCompensationProfile, 1.0);
                std::vector<qvCompensationMoves> parts(3);
                ASSERT_TRUE(SplitCompensationMoves(parts, moves));
                CompensatePartsInTurn(parts, side, value);
                // One list for all three parts, so the segments that link the end of one part to
                // the start of the next, or bridge dropped moves, are sampled as well.
                std::vector<XYPair> path;
                for (const auto& part : parts)
                    for (const auto& move : part)
                        if (move->GetMoveType() != kCompensationDropped)
                            path.emplace_back(move->GetPosition().x, move->GetPosition().y);
                // Needed before the clearance check, because a path without segments gives 1e300
                // and would pass.
                ASSERT_GE(path.size(), 4u);
                const double off = value * kCompensationOffsetFactor;
                EXPECT_GE(static_cast<double>(SampledClearance(path, loop)), off - 0.01);
            }
}

} // namespace test_opbuilder_compensation
