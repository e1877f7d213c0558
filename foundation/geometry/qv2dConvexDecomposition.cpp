/*
 * Splits a closed polygon into convex pieces by walking a graph made of its edges and the
 * diagonals from FindConvexDiagonals. The input is checked first, then reduced to distinct
 * counter-clockwise points, because the walk takes the leftmost turn at each vertex and so needs
 * the interior on its left. Each step uses up one side of an edge, and an edge with no use left
 * disappears from the graph. A piece ends when it closes, and the work ends when the graph has no
 * edges.
 */
#include "foundation/geometry/qv2dConvexDecomposition.h"

#include "foundation/geometry/qvPolyLineSelfIntersection.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

void Fail(const char* message)
{
    throw misc::qvException(0, message, nullptr);
}

// Tests the cross product of the two edges at each corner, which is twice the area of the
// triangle: (0, 0), (1, 0), (2, 0) gives 0 and fails. For a square stored as 5 points, index 3
// leads to 4 and then 1, which covers the corner at the closing point.
void CheckTriples(const qv2dPolyLine<double>& polygon)
{
    const std::vector<misc::qvAutoPointer<qv2dPoint<double>>> points(polygon.GetPoints().begin(),
                                                                     polygon.GetPoints().end());
    const size_t count = points.size();
    if (count < 3)
        return;
    // The closing point repeats the first, so the walk goes on at the second.
    auto next = [count](size_t index) { return index + 1 < count ? index + 1 : size_t(1); };
    for (size_t a = 0; a < count; ++a)
    {
        const size_t b = next(a);
        const size_t c = next(b);
        const qv2dPoint<double> u = *points[a] - *points[b];
        const qv2dPoint<double> v = *points[c] - *points[b];
        if (std::abs(u.GetX() * v.GetY() - u.GetY() * v.GetX()) <= kDecompositionCollinear)
            Fail("qv2dConvexDecomposition doesn't support polygons with many points on one "
                 "line.");
    }
}

void CheckSegmentLengths(const qv2dPolyLine<double>& polygon)
{
    // Stays at this start value when there are no segments, so such input passes here and is
    // refused by CollectPolygonPoints.
    double shortest = kDecompositionNoSegment;
    if (polygon.GetPointCount() > 1)
    {
        for (auto segment = polygon.SegmentsBegin(); segment != polygon.SegmentsEnd(); segment++)
            shortest = std::min(shortest, (*segment)->GetLength());
    }
    if (shortest < kDecompositionMinSegment)
        Fail("qv2dConvexDecomposition doesn't support polygons with segments with length less "
             "than 1e-9.");
}

} // namespace

// Orders turns without computing an angle: left turns map to cosine - 1 and right turns to 1 -
// cosine. From (0, 0) to (1, 0), going on to (2, 1) is 45 degrees left and gives about -0.29,
// while going on to (0, -1) is 135 degrees right and gives about 1.71.
double GetAngleCos(const qv2dPoint<double>& a, const qv2dPoint<double>& b,
                   const qv2dPoint<double>& c)
{
    if (b.Distance(c) < kTurnZero)
        Fail("GetAngleCos error");
    // Without a usable incoming direction the turn is measured from the x axis. The outgoing edge
    // has no such substitute, hence the check above.
    const qv2dPoint<double> d = a.Distance(b) < kTurnZero ? qv2dPoint<double>(1.0, 0.0) : b - a;
    const qv2dPoint<double> g = c - b;
    const double lengths = g.Length() * d.Length();
    const double cosine = (g.GetX() * d.GetX() + g.GetY() * d.GetY()) / lengths;
    const double sine = (d.GetX() * g.GetY() - d.GetY() * g.GetX()) / lengths;
    // The small allowance keeps rounding from turning a straight reversal, about -2, into a right
    // turn of about 2.
    return sine >= -kTurnZero ? cosine - 1.0 : 1.0 - cosine;
}

int PieceGraph::AddVertex()
{
    m_vertices.emplace_back();
    return static_cast<int>(m_vertices.size()) - 1;
}

PieceGraph::EdgeHandle PieceGraph::AddEdge(int from, int to, int useCount)
{
    // List iterators survive other insertions and erasures, so both ends can hold one to the
    // shared record and see the same use count.
    m_edges.push_back({from, to, useCount});
    const EdgeList::iterator record = std::prev(m_edges.end());
    m_vertices[static_cast<size_t>(from)].adjacency.push_back({to, record});
    m_vertices[static_cast<size_t>(to)].adjacency.push_back({from, record});
    return {from, to, record};
}

PieceGraph::EdgeHandle PieceGraph::NextEdge(const EdgeHandle& edge) const
{
    const VertexRecord& current = m_vertices[static_cast<size_t>(edge.to)];
    const std::vector<AdjacencyEntry>& adjacency = current.adjacency;
    if (adjacency.empty())
        throw misc::qvException(
            0, "qv2dConvexDecomposition found no edge left to continue a piece.", nullptr);
    if (adjacency.size() == 1)
        return {edge.to, adjacency.front().neighbour, adjacency.front().edge};
    // Take a unit square 0 to 3, counter-clockwise, with a diagonal 0-2. Arriving at 2 from 1, the
    // way to 3 turns by -1 and the diagonal to 0 by about -1.71, so the diagonal is taken and
    // closes the triangle 0, 1, 2.
    const qv2dPoint<double>& previous = m_vertices[static_cast<size_t>(edge.from)].position;
    const AdjacencyEntry* chosen = nullptr;
    double best = kTurnStart;
    for (const AdjacencyEntry& entry : adjacency)
    {
        if (entry.neighbour == edge.from)
            continue;
        const double turn = GetAngleCos(previous, current.position,
                                        m_vertices[static_cast<size_t>(entry.neighbour)].position);
        if (turn < best)
        {
            best = turn;
            chosen = &entry;
        }
    }
    // Every entry leads back: the diagonals never build such a graph.
    if (chosen == nullptr)
        throw misc::qvException(
            0, "qv2dConvexDecomposition found no edge left to continue a piece.", nullptr);
    return {edge.to, chosen->neighbour, chosen->edge};
}

void PieceGraph::AppendEdgeToPiece(qv2dPolyLine<double>& piece, const EdgeHandle& edge)
{
    if (piece.GetPointCount() == 0)
        piece.AddPoint(m_vertices[static_cast<size_t>(edge.from)].position);
    piece.AddPoint(m_vertices[static_cast<size_t>(edge.to)].position);
    // Once the record is removed the handle's iterator is dead, but its from and to stay usable,
    // and NextEdge reads only those.
    if (--edge.edge->useCount == 0)
        RemoveEdge(edge);
}

void PieceGraph::RemoveEdge(const EdgeHandle& edge)
{
    const EdgeList::iterator record = edge.edge;
    auto drop = [record](std::vector<AdjacencyEntry>& adjacency)
    {
        adjacency.erase(std::remove_if(adjacency.begin(), adjacency.end(),
                                       [record](const AdjacencyEntry& entry)
                                       { return entry.edge == record; }),
                        adjacency.end());
    };
    // The adjacency entries are found by comparing iterators, so they must go before the record
    // itself is erased.
    drop(m_vertices[static_cast<size_t>(edge.from)].adjacency);
    drop(m_vertices[static_cast<size_t>(edge.to)].adjacency);
    m_edges.erase(record);
}

void BuildPieceGraph(PieceGraph& graph, const qvPartitionPoints& vertices,
                     const qvDiagonalList& diagonals)
{
    for (const qv2dPoint<double>& point : vertices)
    {
        const int index = graph.AddVertex();
        graph.GetVertices()[static_cast<size_t>(index)].position = point;
    }
    const int n = static_cast<int>(vertices.size());
    // Polygon edges enter the list ahead of the diagonals, so while any remain, a new piece starts
    // on one of them, in counter-clockwise direction.
    for (int i = 0; i < n; ++i)
        graph.AddEdge(i, (i + 1) % n, 1);
    for (const qvDiagonal& diagonal : diagonals)
        graph.AddEdge(diagonal.first, diagonal.second, 2);
}

void CollectPolygonPoints(const qv2dPolyLine<double>& polygon, qvPartitionPoints& vertices)
{
    // A triangle with its closing point has 4 points, the least accepted. The check precedes the
    // clear, so a refused polyline leaves the caller's vector as it was.
    if (polygon.GetPointCount() < 4 || !polygon.IsClosed())
        Fail("Can't process open polyline");
    vertices.clear();
    const qv2dPolyLine<double>::PointList& points = polygon.GetPoints();
    for (auto point = points.begin(); point != std::prev(points.end()); ++point)
        vertices.push_back(qv2dPoint<double>((*point)->GetX(), (*point)->GetY()));
    if (GetSignedArea(polygon) < 0.0)
        std::reverse(vertices.begin(), vertices.end());
}

void qv2dConvexDecomposition(const qv2dPolyLine<double>& polygon,
                             std::vector<qv2dPolyLine<double>>& pieces)
{
    if (HasSelfIntersections(polygon))
        Fail("qv2dConvexDecomposition doesn't support self-intersected polygons.");
    CheckTriples(polygon);
    CheckSegmentLengths(polygon);

    qvPartitionPoints vertices;
    CollectPolygonPoints(polygon, vertices);
    const qvDiagonalList diagonals = FindConvexDiagonals(vertices);

    PieceGraph graph;
    BuildPieceGraph(graph, vertices, diagonals);
    // Each step lowers one use count, so the loops end: a square with one diagonal takes 4 + 2
    // steps, three for each of two pieces. If NextEdge throws, the pieces built so far stay in the
    // vector.
    while (!graph.GetEdges().empty())
    {
        const PieceGraph::EdgeRecord& first = graph.GetEdges().front();
        PieceGraph::EdgeHandle edge{first.from, first.to, graph.GetEdges().begin()};
        pieces.emplace_back();
        const size_t current = pieces.size() - 1;
        graph.AppendEdgeToPiece(pieces[current], edge);
        while (pieces[current].GetPointCount() < 3 || !pieces[current].IsClosed())
        {
            edge = graph.NextEdge(edge);
            graph.AppendEdgeToPiece(pieces[current], edge);
        }
    }
}

} // namespace cadcam
