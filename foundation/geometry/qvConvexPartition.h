#pragma once

#include "foundation/geometry/qv2dPoint.h"

#include <utility>
#include <vector>

namespace cadcam
{

// Fewest diagonals that cut a simple polygon into convex pieces, by a memoised
// dynamic programme over sub-polygons (i, k): the vertices i ... i + k (modulo
// n) closed by the chord from i + k back to i.

typedef std::vector<qv2dPoint<double>> qvPartitionPoints;
typedef std::pair<int, int> qvDiagonal;
typedef std::vector<qvDiagonal> qvDiagonalList;
typedef std::vector<std::vector<bool>> qvBitTable;
// Entry [i][k] is the answer of sub-polygon (i, k); the single pair (-1, -1)
// marks one not computed yet.
typedef std::vector<std::vector<qvDiagonalList>> qvPartitionMemo;

// Cost and choice of the hops of one sub-polygon (i, k), indexed by the
// offset of the hop's start from i and the hop length, both 0 ... k.
class qvHopTable
{
public:
    qvHopTable(int first, int size, int impossible);

    int& Cost(int s, int h) { return m_cost[Slot(s, h)]; }
    int& Next(int s, int h) { return m_next[Slot(s, h)]; }

private:
    size_t Slot(int s, int h) const;

    int m_first;
    int m_size;
    std::vector<int> m_cost;
    std::vector<int> m_next;
};

// Diagonals in the indices of the caller's points.
qvDiagonalList FindConvexDiagonals(const qvPartitionPoints& points);

// Positive for a counter-clockwise polygon.
double PolygonSignedArea(const qvPartitionPoints& points);
// True when it reversed the points.
bool EnsureCounterClockwise(qvPartitionPoints& points);
int ToleranceSign(double value);
// Closed segments; touching counts.
bool SegmentsIntersect(const qv2dPoint<double>& a, const qv2dPoint<double>& b,
                       const qv2dPoint<double>& c, const qv2dPoint<double>& d);
// The boundary counts as inside.
bool PointInPolygon(const qvPartitionPoints& points, const qv2dPoint<double>& q);
qvBitTable ComputeVisibilityTable(const qvPartitionPoints& points);
qvBitTable ComputeConvexChainTable(const qvPartitionPoints& points, const qvBitTable& visible);
const qvDiagonalList& SolveSubPolygon(const qvPartitionPoints& points, int i, int k,
                                      qvPartitionMemo& memo, const qvBitTable& visible,
                                      const qvBitTable& chain);
// Every pocket the hops of (i, k) may cut off must be solved already.
void FillHopCosts(const qvPartitionPoints& points, int i, int k, const qvBitTable& visible,
                  const qvBitTable& chain, qvPartitionMemo& memo, qvHopTable& hops);
void CollectHopDiagonals(const qvPartitionPoints& points, qvDiagonalList& list, int i, int h,
                         qvPartitionMemo& memo, const qvBitTable& visible, const qvBitTable& chain,
                         qvHopTable& hops);

} // namespace cadcam
