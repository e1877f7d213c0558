#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvConvexPartition.h"

#include <list>
#include <vector>

namespace cadcam
{

// Cuts a simple closed polyline into the fewest convex pieces along diagonals
// between its own vertices and appends the pieces, closed, to the vector.
// Throws misc::qvException (code 0) for input it cannot handle.
void qv2dConvexDecomposition(const qv2dPolyLine<double>& polygon,
                             std::vector<qv2dPolyLine<double>>& pieces);

// The distinct points, counter-clockwise; throws for an open polyline.
void CollectPolygonPoints(const qv2dPolyLine<double>& polygon, qvPartitionPoints& vertices);

// Turn at b from a -> b to b -> c: -2 straight back, -1 left by 90 degrees,
// 0 straight on, 1 right by 90 degrees; the smallest is the leftmost turn.
double GetAngleCos(const qv2dPoint<double>& a, const qv2dPoint<double>& b,
                   const qv2dPoint<double>& c);

// Polygon edges and diagonals of one decomposition. A polygon edge is walked
// once, a diagonal once from each side, and each is dropped when used up.
class PieceGraph
{
public:
    struct EdgeRecord
    {
        int from;
        int to;
        int useCount;
    };
    typedef std::list<EdgeRecord> EdgeList;

    struct AdjacencyEntry
    {
        int neighbour;
        EdgeList::iterator edge;
    };

    struct VertexRecord
    {
        std::vector<AdjacencyEntry> adjacency;
        qv2dPoint<double> position;
    };

    // An edge in the direction of the walk, which may oppose its record's.
    struct EdgeHandle
    {
        int from;
        int to;
        EdgeList::iterator edge;
    };

    int AddVertex();
    EdgeHandle AddEdge(int from, int to, int useCount);
    EdgeHandle NextEdge(const EdgeHandle& edge) const;
    void AppendEdgeToPiece(qv2dPolyLine<double>& piece, const EdgeHandle& edge);
    void RemoveEdge(const EdgeHandle& edge);

    std::vector<VertexRecord>& GetVertices() { return m_vertices; }
    const std::vector<VertexRecord>& GetVertices() const { return m_vertices; }
    EdgeList& GetEdges() { return m_edges; }
    const EdgeList& GetEdges() const { return m_edges; }

private:
    EdgeList m_edges;
    std::vector<VertexRecord> m_vertices;
};

void BuildPieceGraph(PieceGraph& graph, const qvPartitionPoints& vertices,
                     const qvDiagonalList& diagonals);

} // namespace cadcam
