/*
 * Divides a polygon into convex pieces with as few diagonals as it can find, by dynamic
 * programming. FindConvexDiagonals orients a copy counter-clockwise, tabulates which vertices see
 * each other and which runs of vertices are convex, and then solves the sub-polygon that spans all
 * vertices. Sub-polygon (i, k) has the vertices i to i + k, closed by the line from i + k back to
 * i. The convex piece along that line is a chain of hops, and a hop over more than one edge cuts
 * off a pocket, which is solved the same way. The recursion shares one memo, and the turn tests
 * depend on the counter-clockwise order.
 */
#include "foundation/geometry/qvConvexPartition.h"

#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

double Cross(const qv2dPoint<double>& u, const qv2dPoint<double>& v)
{
    return u.GetX() * v.GetY() - u.GetY() * v.GetX();
}

// Accepts indices beyond either end: with 5 points, -1 gives point 4 and 6 gives point 1. The list
// must not be empty, as the index is taken modulo its size.
const qv2dPoint<double>& At(const qvPartitionPoints& points, int index)
{
    const int n = static_cast<int>(points.size());
    return points[static_cast<size_t>(((index % n) + n) % n)];
}

int Wrap(const qvPartitionPoints& points, int index)
{
    const int n = static_cast<int>(points.size());
    return ((index % n) + n) % n;
}

bool Bit(const qvBitTable& table, const qvPartitionPoints& points, int a, int b)
{
    return table[static_cast<size_t>(Wrap(points, a))][static_cast<size_t>(Wrap(points, b))];
}

// Exact on purpose: collinear vertices count as convex.
bool Left(const qvPartitionPoints& points, int a, int b, int c)
{
    const qv2dPoint<double>& pb = At(points, b);
    return Cross(pb - At(points, a), At(points, c) - pb) >= 0.0;
}

// A single (-1, -1) marks an entry still to be solved. An empty list is a finished result, meaning
// that no diagonal is needed.
bool IsNotComputed(const qvDiagonalList& entry)
{
    return entry.size() == 1 && entry.front() == qvDiagonal(-1, -1);
}

// Counts the diagonal that closes the pocket plus those inside it. A hop of length 1 is an edge of
// the polygon itself and costs nothing.
int PocketCost(const qvPartitionPoints& points, int s, int h, qvPartitionMemo& memo,
               const qvBitTable& visible, const qvBitTable& chain)
{
    if (h == 1)
        return 0;
    return 1 + static_cast<int>(
                   SolveSubPolygon(points, Wrap(points, s), h, memo, visible, chain).size());
}

// Solves, before the hop table of (i, k) exists, every pocket that filling
// the table reads, so that the tables of pending sub-problems never pile up.
void SolvePockets(const qvPartitionPoints& points, int i, int k, qvPartitionMemo& memo,
                  const qvBitTable& visible, const qvBitTable& chain)
{
    const int e = i + k;
    for (int r = 1; r <= k - 1; ++r)
    {
        const int s = i + r;
        const int h = k - r;
        if (h > 1 && Bit(visible, points, s, e) && Left(points, s, e, i))
            PocketCost(points, s, h, memo, visible, chain);
    }
    // The conditions must match those in FillHopCosts, or that function would start solving
    // pockets while its own hop table is alive.
    for (int length = 2; length <= k; ++length)
    {
        const int s = e - length;
        for (int h = 2; h <= length - 1; ++h)
        {
            if (!Bit(visible, points, s, s + h))
                continue;
            const int l = s + h;
            for (int r = 1; r <= length - h; ++r)
            {
                if (Bit(visible, points, l, l + r) && Left(points, s, l, l + r))
                {
                    PocketCost(points, s, h, memo, visible, chain);
                    // The pocket depends on s and h alone, so one usable following hop is reason
                    // enough to solve it.
                    break;
                }
            }
        }
    }
}

} // namespace

// Covers hop starts from first to first + size - 1 and hop lengths below size. A next hop of -1
// means that the chain ends with this hop.
qvHopTable::qvHopTable(int first, int size, int impossible)
    : m_first(first), m_size(size),
      m_cost(static_cast<size_t>(size) * static_cast<size_t>(size), impossible),
      m_next(static_cast<size_t>(size) * static_cast<size_t>(size), -1)
{
}

// Row by start vertex, column by hop length: with first 3 and size 5, s = 4 and h = 2 give slot 7.
// The start must be passed unwrapped.
size_t qvHopTable::Slot(int s, int h) const
{
    return static_cast<size_t>(s - m_first) * static_cast<size_t>(m_size) + static_cast<size_t>(h);
}

// Shoelace sum, positive for counter-clockwise order and 0 for an empty list.
double PolygonSignedArea(const qvPartitionPoints& points)
{
    const size_t n = points.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const qv2dPoint<double>& previous = points[(i + n - 1) % n];
        const qv2dPoint<double>& current = points[i];
        sum += previous.GetX() * current.GetY() - current.GetX() * previous.GetY();
    }
    return 0.5 * sum;
}

// Returns whether the order was reversed, which the caller needs to map indices back. A polygon of
// zero area is left as it is.
bool EnsureCounterClockwise(qvPartitionPoints& points)
{
    if (PolygonSignedArea(points) >= 0.0)
        return false;
    std::reverse(points.begin(), points.end());
    return true;
}

int ToleranceSign(double value)
{
    if (value < -kPartitionSignZero)
        return -1;
    if (value > kPartitionSignZero)
        return 1;
    return 0;
}

bool SegmentsIntersect(const qv2dPoint<double>& a, const qv2dPoint<double>& b,
                       const qv2dPoint<double>& c, const qv2dPoint<double>& d)
{
    const double band = kPartitionSignZero;
    // The bounding boxes must be tested first: for collinear segments lying apart, the cross
    // products below are all zero and would count as a hit.
    if (std::min(c.GetX(), d.GetX()) - band > std::max(a.GetX(), b.GetX()) ||
        std::min(a.GetX(), b.GetX()) - band > std::max(c.GetX(), d.GetX()) ||
        std::min(c.GetY(), d.GetY()) - band > std::max(a.GetY(), b.GetY()) ||
        std::min(a.GetY(), b.GetY()) - band > std::max(c.GetY(), d.GetY()))
        return false;
    // The operands of the second cross product are swapped, so end points on opposite sides give a
    // positive product. A zero, meaning that a point touches the other line, counts as
    // intersecting.
    return ToleranceSign(Cross(b - a, d - a)) * ToleranceSign(Cross(c - a, b - a)) >= 0 &&
           ToleranceSign(Cross(d - c, b - c)) * ToleranceSign(Cross(a - c, d - c)) >= 0;
}

bool PointInPolygon(const qvPartitionPoints& points, const qv2dPoint<double>& q)
{
    const size_t n = points.size();
    const double band = kPartitionSignZero;
    for (size_t i = 0; i < n; ++i)
    {
        const qv2dPoint<double>& p0 = points[(i + n - 1) % n];
        const qv2dPoint<double>& p1 = points[i];
        // Points on the boundary count as inside. The cross product grows with the edge length, so
        // the band is not a distance: the longer the edge, the closer q must lie to it.
        if (std::abs(Cross(q - p1, p0 - p1)) <= band &&
            q.GetX() >= std::min(p0.GetX(), p1.GetX()) - band &&
            q.GetX() <= std::max(p0.GetX(), p1.GetX()) + band &&
            q.GetY() >= std::min(p0.GetY(), p1.GetY()) - band &&
            q.GetY() <= std::max(p0.GetY(), p1.GetY()) + band)
            return true;
    }
    bool inside = false;
    for (size_t i = 0; i < n; ++i)
    {
        const qv2dPoint<double>& p0 = points[(i + n - 1) % n];
        const qv2dPoint<double>& p1 = points[i];
        // Counts crossings of a ray towards larger x. An edge includes its upper end but not its
        // lower one, so at height 2 an edge from 0 to 2 counts and the next from 2 to 5 does not,
        // and a vertex passed by the ray is counted once. Horizontal edges never qualify, which
        // keeps the division below from dividing by zero.
        if ((p1.GetY() >= q.GetY() && q.GetY() > p0.GetY()) ||
            (p0.GetY() >= q.GetY() && q.GetY() > p1.GetY()))
        {
            const double x = p1.GetX() - (p1.GetX() - p0.GetX()) * (p1.GetY() - q.GetY()) /
                                             (p1.GetY() - p0.GetY());
            if (x > q.GetX())
                inside = !inside;
        }
    }
    return inside;
}

// Two vertices see each other when the middle of their connection lies in the polygon and no edge
// away from both of them touches it. Testing every pair against every edge takes time cubic in the
// number of vertices.
qvBitTable ComputeVisibilityTable(const qvPartitionPoints& points)
{
    const size_t n = points.size();
    qvBitTable visible(n, std::vector<bool>(n, false));
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            if (i == j)
                continue;
            const qv2dPoint<double> middle = 0.5 * (points[i] + points[j]);
            if (!PointInPolygon(points, middle))
                continue;
            bool blocked = false;
            for (size_t k = 0; k < n && !blocked; ++k)
            {
                const size_t previous = (k + n - 1) % n;
                // Edges that end at i or j meet the connection there in any case and would block
                // every pair.
                if (previous == i || previous == j || k == i || k == j)
                    continue;
                blocked = SegmentsIntersect(points[i], points[j], points[previous], points[k]);
            }
            visible[i][j] = !blocked;
        }
    }
    return visible;
}

qvBitTable ComputeConvexChainTable(const qvPartitionPoints& points, const qvBitTable& visible)
{
    const int n = static_cast<int>(points.size());
    qvBitTable chain(points.size(), std::vector<bool>(points.size(), false));
    if (n < 3)
    {
        // With a single vertex the rows have no column 1, hence the test for n > 1.
        for (int i = 0; i < n && n > 1; ++i)
            chain[static_cast<size_t>(i)][1] = true;
        return chain;
    }
    for (int i = 0; i < n; ++i)
    {
        chain[static_cast<size_t>(i)][1] = true;
        chain[static_cast<size_t>(i)][2] = Left(points, i, i + 1, i + 2);
    }
    // Two overlapping runs of length k - 1 cover all the inner turns of a run of length k, so k
    // has to grow. The corners at the closing line are not covered; SolveSubPolygon tests those.
    for (int k = 3; k <= n - 1; ++k)
    {
        for (int i = 0; i < n; ++i)
        {
            const size_t next = static_cast<size_t>(Wrap(points, i + 1));
            chain[static_cast<size_t>(i)][static_cast<size_t>(k)] =
                Bit(visible, points, i, i + k) && chain[static_cast<size_t>(i)][k - 1] &&
                chain[next][k - 1];
        }
    }
    return chain;
}

const qvDiagonalList& SolveSubPolygon(const qvPartitionPoints& points, int i, int k,
                                      qvPartitionMemo& memo, const qvBitTable& visible,
                                      const qvBitTable& chain)
{
    // The memo is never resized during the recursion, so this reference stays valid while smaller
    // sub-polygons are solved. Pockets are always shorter than k, which ends the recursion.
    qvDiagonalList& entry = memo[static_cast<size_t>(i)][static_cast<size_t>(k)];
    if (!IsNotComputed(entry))
        return entry;
    const int e = i + k;
    if (chain[static_cast<size_t>(i)][static_cast<size_t>(k)] && Left(points, e, i, i + 1) &&
        Left(points, e - 1, e, i))
    {
        entry.clear();
        return entry;
    }
    SolvePockets(points, i, k, memo, visible, chain);

    const int n = static_cast<int>(points.size());
    // The cost n stands for impossible: real costs are added to it and never negative, so a chain
    // through such a hop cannot beat the initial n.
    qvHopTable hops(i, k + 1, n);
    FillHopCosts(points, i, k, visible, chain, memo, hops);

    int first = -1;
    int best = 0;
    for (int h = 1; h <= k - 1; ++h)
    {
        if (!Bit(visible, points, i, i + h) || !Left(points, e, i, i + h))
            continue;
        // The strict comparison keeps the shortest first hop among equal costs.
        if (first < 0 || hops.Cost(i, h) < best)
        {
            first = h;
            best = hops.Cost(i, h);
        }
    }
    qvDiagonalList result;
    // No qualifying first hop: only for input the callers reject.
    if (first > 0)
        CollectHopDiagonals(points, result, i, first, memo, visible, chain, hops);
    entry = result;
    return entry;
}

// Fills the table from the far end e back to i. For (0,0), (4,0), (1,1), (0,4) with i = 0 and k =
// 3, the hop from 2 to 3 costs 0, and the hop from 0 to 2 costs 1 for its diagonal. Starting with
// the hop from 0 to 1 stays at 4, because the turn at vertex 2 is to the right. The chosen chain
// is 0, 2, 3, giving the diagonal (0, 2).
void FillHopCosts(const qvPartitionPoints& points, int i, int k, const qvBitTable& visible,
                  const qvBitTable& chain, qvPartitionMemo& memo, qvHopTable& hops)
{
    const int n = static_cast<int>(points.size());
    const int e = i + k;
    // Last hops, which land on e; the turn from there back to i must be convex as well.
    for (int r = 1; r <= k - 1; ++r)
    {
        const int s = i + r;
        const int h = k - r;
        hops.Cost(s, h) = Bit(visible, points, s, e) && Left(points, s, e, i)
                              ? PocketCost(points, s, h, memo, visible, chain)
                              : n;
    }
    // Growing lengths ensure that the cost of the following hop, which starts nearer to e, is
    // already final when it is read.
    for (int length = 2; length <= k; ++length)
    {
        const int s = e - length;
        for (int h = 1; h <= length - 1; ++h)
        {
            int& cost = hops.Cost(s, h);
            cost = n;
            if (!Bit(visible, points, s, s + h))
                continue;
            const int l = s + h;
            for (int r = 1; r <= length - h; ++r)
            {
                if (!Bit(visible, points, l, l + r) || !Left(points, s, l, l + r))
                    continue;
                const int candidate =
                    PocketCost(points, s, h, memo, visible, chain) + hops.Cost(l, r);
                if (candidate < cost)
                {
                    cost = candidate;
                    hops.Next(s, h) = r;
                }
            }
        }
    }
}

// Follows the Next links from the first hop, adding for each hop longer than one edge its closing
// diagonal and the diagonals solved inside its pocket.
void CollectHopDiagonals(const qvPartitionPoints& points, qvDiagonalList& list, int i, int h,
                         qvPartitionMemo& memo, const qvBitTable& visible, const qvBitTable& chain,
                         qvHopTable& hops)
{
    int s = i;
    for (;;)
    {
        const int next = hops.Next(s, h);
        if (h > 1)
        {
            list.emplace_back(Wrap(points, s), Wrap(points, s + h));
            const qvDiagonalList& pocket =
                SolveSubPolygon(points, Wrap(points, s), h, memo, visible, chain);
            list.insert(list.end(), pocket.begin(), pocket.end());
        }
        if (next == -1)
            return;
        s += h;
        h = next;
    }
}

qvDiagonalList FindConvexDiagonals(const qvPartitionPoints& points)
{
    qvPartitionPoints copy(points);
    const int n = static_cast<int>(copy.size());
    // Fewer than four vertices are convex or no polygon at all.
    if (n < 4)
        return qvDiagonalList();
    const bool reversed = EnsureCounterClockwise(copy);
    const qvBitTable visible = ComputeVisibilityTable(copy);
    const qvBitTable chain = ComputeConvexChainTable(copy, visible);
    qvPartitionMemo memo(copy.size(),
                         std::vector<qvDiagonalList>(copy.size(), qvDiagonalList(1, {-1, -1})));
    // The closing line from vertex n - 1 to vertex 0 is itself an edge, so this sub-polygon is the
    // whole polygon.
    qvDiagonalList result = SolveSubPolygon(copy, 0, n - 1, memo, visible, chain);
    if (reversed)
    {
        // Maps back to the caller's order: with 5 points, (1, 3) in the reversed copy becomes (3,
        // 1).
        for (qvDiagonal& diagonal : result)
            diagonal = qvDiagonal(n - 1 - diagonal.first, n - 1 - diagonal.second);
    }
    return result;
}

} // namespace cadcam
