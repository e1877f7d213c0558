/*
 * Compares SplitPolylineAtLoops and FindCompensationLoop with plain searches written out here, on
 * random walks over an integer grid. A walk becomes either a polyline or a list of moves, both
 * versions run on it, and the results must be equal. The references call the library's own
 * FindLaterIntersection and ClassifySegmentIntersection, so the tests check which pairs are
 * examined and in what order, not the intersection arithmetic. Counts kept over the rounds make
 * sure the walks cross often enough to exercise the searches.
 */
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/opbuilder/qvCutterCompensation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace test_opbuilder_compensation_grid
{

using namespace cadcam;
typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;
typedef misc::qvAutoPointer<qv2dLine<double>> LinePtr;

namespace
{

// Small whole steps on a grid make crossings, touches and overlaps frequent. The walk starts at
// the origin, and a count of 0 or 1 still gives that one point.
std::vector<qv2dPoint<double>> RandomWalk(std::mt19937& random, std::size_t count)
{
    std::uniform_int_distribution<int> move(-2, 2);
    std::vector<qv2dPoint<double>> points(1, qv2dPoint<double>(0, 0));
    while (points.size() < count)
    {
        const int dx = move(random);
        const int dy = move(random);
        // A zero step is drawn again, so neighbouring points differ and no segment has zero
        // length.
        if (dx == 0 && dy == 0)
            continue;
        points.emplace_back(points.back().GetX() + dx, points.back().GetY() + dy);
    }
    return points;
}

qv2dPolyLine<double> MakePolyline(const std::vector<qv2dPoint<double>>& points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AppendPoint(PointPtr(new qv2dPoint<double>(p)));
    return polyline;
}

// The loop split with the plain later-intersection walk over all elements.
std::vector<qv2dPolyLine<double>> ReferenceSplit(const qv2dPolyLine<double>& polyline, double tol)
{
    std::vector<qv2dPolyLine<double>> pieces;
    // Fewer than four points, so at most two lines, come back as one unsplit piece.
    if (polyline.GetPointCount() < 4)
    {
        pieces.push_back(polyline);
        return pieces;
    }
    std::vector<LinePtr> lines;
    for (const auto& element : polyline.GetElements())
        lines.push_back(misc::DynamicPointerCast<qv2dLine<double>>(element));
    // Makes one piece of the lines from through to, both included.
    auto append = [&](std::size_t from, std::size_t to)
    {
        qv2dPolyLine<double> piece;
        for (std::size_t i = from; i <= to; ++i)
        {
            piece.AddPoint(lines[i]->GetStartPoint());
            piece.AddPoint(lines[i]->GetEndPoint());
        }
        pieces.push_back(piece);
    };
    const std::size_t count = lines.size();
    const std::size_t last = count - 1;
    // d is the line being tested and c the first line not yet in a piece. Lines before c are done,
    // and c stays at or below d at each test.
    std::size_t d = 0, c = 0;
    while (d != count && d != last)
    {
        std::size_t e = d + 1;
        bool h = false;
        FindLaterIntersection(polyline, d, e, h, tol);
        if (h)
            for (std::size_t g = d + 1; g < e; ++g)
            {
                std::size_t k = g + 1;
                bool f = false;
                FindLaterIntersection(polyline, g, k, f, tol);
                if (!f || (g == d + 1 && k == e))
                    continue;
                if (k < e)
                    h = false;
                break;
            }
        if (h)
        {
            // Lines before the loop go out first, which keeps the pieces in path order. With c
            // equal to d there are none, and d - 1 would wrap at d = 0.
            if (c != d)
            {
                append(c, d - 1);
                c = d;
            }
            // A loop reaching the last line is left to the append after the walk; appending it
            // here too would emit it twice.
            if (e == last)
                break;
            append(d, e);
            d = e;
            c = e + 1;
        }
        ++d;
    }
    // The rest becomes the last piece. With ten lines and one loop from 3 to 6, the pieces are 0
    // to 2, 3 to 6 and 7 to 9.
    if (c != count)
        append(c, last);
    return pieces;
}

// The box test and classification of the lead split, over every pair.
int ReferenceClassify(const qv2dLine<double>& a, const qv2dLine<double>& b, double tol)
{
    // The boxes are widened beyond the tolerance so that pairs that only nearly touch still reach
    // the classification; 1e-9 keeps the margin positive at zero tolerance.
    const double margin = 2.0 * std::fabs(tol) + 1e-9;
    const qv2dPoint<double>& a0 = *a.GetStartPoint();
    const qv2dPoint<double>& a1 = *a.GetEndPoint();
    const qv2dPoint<double>& b0 = *b.GetStartPoint();
    const qv2dPoint<double>& b1 = *b.GetEndPoint();
    if (std::min(a0.GetX(), a1.GetX()) > std::max(b0.GetX(), b1.GetX()) + margin ||
        std::min(b0.GetX(), b1.GetX()) > std::max(a0.GetX(), a1.GetX()) + margin ||
        std::min(a0.GetY(), a1.GetY()) > std::max(b0.GetY(), b1.GetY()) + margin ||
        std::min(b0.GetY(), b1.GetY()) > std::max(a0.GetY(), a1.GetY()) + margin)
        return 0;
    PointPtr touch(new qv2dPoint<double>());
    return ClassifySegmentIntersection(a, b, touch, tol);
}

// Segment i joins moves i - 1 and i, so segments count from 1. Without a hit, first stays 0 and
// second n - 1. There must be at least one move, or n - 1 wraps.
void ReferenceLoop(const qvCompensationMoves& moves, int& first, int& second)
{
    const std::size_t n = moves.size();
    const double tol = kCompensationSegmentTolerance;
    auto segment = [&](std::size_t i)
    {
        const auto& p = moves[i - 1]->GetPosition();
        const auto& q = moves[i]->GetPosition();
        return qv2dLine<double>(qv2dPoint<double>(p.x, p.y), qv2dPoint<double>(q.x, q.y));
    };
    auto distance = [&](std::size_t i, std::size_t j)
    {
        const auto& p = moves[i]->GetPosition();
        const auto& q = moves[j]->GetPosition();
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                         (p.z - q.z) * (p.z - q.z));
    };
    first = 0;
    bool done = false;
    // Takes the earliest segment with its farthest partner. The bound on m leaves out the next
    // segment, which shares an end point.
    for (std::size_t l = 1; l < n && !done; ++l)
        for (std::size_t m = n - 1; m > l + 1; --m)
        {
            const int r = ReferenceClassify(segment(l), segment(m), tol);
            if (r == 1)
            {
                first = int(l);
                done = true;
                break;
            }
            if (r == 2)
            {
                // Skips moves that coincide with the start of segment m. If all up to m - 1 do,
                // nothing is found for this l and the search goes on with the next.
                std::size_t i = l;
                while (i < m - 1 && distance(i, m - 1) <= tol)
                    ++i;
                if (i < m - 1)
                {
                    first = int(i);
                    done = true;
                }
                break;
            }
        }
    second = int(n - 1);
    done = false;
    // The mirror search: the latest segment with its earliest partner, stepping back past moves
    // that coincide with the end of segment a.
    for (std::size_t f = n - 1; f >= 1 && !done; --f)
        for (std::size_t a = 1; a + 1 < f; ++a)
        {
            const int r = ReferenceClassify(segment(f), segment(a), tol);
            if (r == 1)
            {
                second = int(f);
                done = true;
                break;
            }
            if (r == 2)
            {
                for (std::size_t i = f - 1; i > a; --i)
                    if (distance(i, a) > tol)
                    {
                        second = int(i);
                        done = true;
                        break;
                    }
                break;
            }
        }
}

std::vector<double> Coordinates(const qv2dPolyLine<double>& polyline)
{
    std::vector<double> values;
    for (const auto& p : polyline.GetPoints())
    {
        values.push_back(p->GetX());
        values.push_back(p->GetY());
    }
    return values;
}

} // namespace

TEST(CompensationGrid, LoopSplitMatchesThePlainWalkOnRandomWalks)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> count(2, 120);
    std::size_t pieceCount = 0;
    for (int round = 0; round < 150; ++round)
    {
        const std::size_t n = static_cast<std::size_t>(count(random));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " points");
        std::vector<qv2dPoint<double>> points = RandomWalk(random, n);
        // Some walks end where they start: the closing pair is excluded.
        if (round % 4 == 0)
            points.push_back(points.front());
        const qv2dPolyLine<double> polyline = MakePolyline(points);
        // Closed walks fall on even rounds, so they all run with the wide tolerance.
        const double tol = round % 2 ? 1e-5 : 0.6;
        const std::vector<qv2dPolyLine<double>> expected = ReferenceSplit(polyline, tol);
        std::vector<qv2dPolyLine<double>> actual;
        SplitPolylineAtLoops(polyline, actual, tol);
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(Coordinates(expected[i]), Coordinates(actual[i])) << "piece " << i;
        // Each round yields at least one piece, 150 in all, so passing 300 needs more than two per
        // round on average.
        pieceCount += actual.size();
    }
    // The walks cross themselves often enough to split.
    EXPECT_GT(pieceCount, 300u);
}

TEST(CompensationGrid, LeadSplitMatchesThePlainSearchOnRandomWalks)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> count(4, 120);
    // Segments are classified in x and y only, but the distance includes z, so moves over the same
    // point can still be 1 apart.
    std::uniform_int_distribution<int> height(0, 1);
    int found = 0;
    for (int round = 0; round < 150; ++round)
    {
        const std::size_t n = static_cast<std::size_t>(count(random));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " moves");
        qvCompensationMoves moves;
        for (const auto& p : RandomWalk(random, n))
        {
            misc::qvAutoPointer<qvCNCMove> move(new qv3axMove());
            move->SetPosition(qvTPoint3d<double>(p.GetX(), p.GetY(), height(random)));
            moves.push_back(move);
        }
        // Starting at -1 exposes an output that is left unset, since the reference sets both to 0
        // or more.
        int expectedFirst = -1, expectedSecond = -1, first = -1, second = -1;
        ReferenceLoop(moves, expectedFirst, expectedSecond);
        ASSERT_TRUE(FindCompensationLoop(moves, first, second));
        EXPECT_EQ(expectedFirst, first);
        EXPECT_EQ(expectedSecond, second);
        found += first > 0;
    }
    EXPECT_GT(found, 50);
}

} // namespace test_opbuilder_compensation_grid
