#pragma once

#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace cadcam
{

// Turns a closed polyline that crosses, touches or overlaps itself into closed
// polylines that do not. The polyline split at every self-contact becomes a
// planar graph; walking it from the leftmost vertex along the sharpest right
// turns traces the outer boundary counterclockwise and drops inner loops.
class qv2dSelfintersectionResolver
{
public:
    typedef qv2dPolyLine<double>::PointPosition PointPosition;

    qv2dSelfintersectionResolver() = default;

    // Appends the resolved polylines to out; a polyline without self-contact is
    // appended as it is. A nonzero separation moves apart the vertices that the
    // result passes twice.
    void Resolve(const qv2dPolyLine<double>& polyline, std::vector<qv2dPolyLine<double>>& out,
                 double separation, bool firstOnly);
    // The outer boundary only, or an empty polyline when there is none.
    qv2dPolyLine<double> ResolveOuterContour(const qv2dPolyLine<double>& polyline,
                                             double separation);
    // Rank in [-2, 2] of going from C to B after arriving from A: larger is a
    // sharper right turn.
    static double GetAngleCos(const qv2dPoint<double>& a, const qv2dPoint<double>& c,
                              const qv2dPoint<double>& b);

    // Removes vertices on segments no longer than the spike tolerance and
    // vertices where the path folds straight back; the polyline stays closed.
    void DeleteTouchedLines(qv2dPolyLine<double>& polyline);
    // Moves coincident vertices of out[first] and later apart.
    void SeparateTouchingPoints(std::vector<qv2dPolyLine<double>>& out, size_t first,
                                double separation);
    bool ShiftVertex(qv2dPolyLine<double>& polyline, PointPosition vertex, double separation);
    // Leaves the vertex moved; ShiftVertex undoes an invalid move.
    bool TryShiftVertex(qv2dPolyLine<double>& polyline, PointPosition vertex, double separation,
                        double wPrev, double wNext);
    // Neither segment at the moved vertex crosses a segment of the polyline.
    bool IsShiftValid(const qv2dPolyLine<double>& polyline, PointPosition previous,
                      PointPosition moved, PointPosition next) const;

private:
    struct Edge
    {
        uint32_t m_a;
        uint32_t m_b;
        // Overlap records refer to the edge by this, so that a removed edge
        // never matches again.
        uint64_t m_id;
    };
    typedef std::list<Edge> EdgeList;
    typedef EdgeList::iterator EdgeRef;

    struct Vertex
    {
        std::map<uint32_t, EdgeRef> m_adjacency;
        qv2dPoint<double> m_position;
    };

    struct Overlap
    {
        qv2dPoint<double> m_start;
        qv2dPoint<double> m_end;
    };

    bool FindIntersections(const qv2dPolyLine<double>& polyline);
    void BuildGraph(const qv2dPolyLine<double>& polyline);
    uint32_t GetVertexIndex(const qv2dPoint<double>& position);
    void AddEdge(uint32_t a, uint32_t b);
    void RemoveEdge(EdgeRef edge);
    void AddIntersectionPoint(const qv2dPoint<double>& point);
    void AddOverlap(const qv2dLine<double>& first, const qv2dLine<double>& second,
                    std::vector<Overlap>& overlaps) const;
    void MarkOverlapEdges(const std::vector<Overlap>& overlaps);
    void RemoveDanglingVertices();
    qv2dPolyLine<double> ExtractContour();
    bool ChooseNextVertex(uint32_t current, const qv2dPolyLine<double>& walked,
                          uint32_t& next) const;

    EdgeList m_edges;
    std::vector<Vertex> m_vertices;
    std::vector<uint64_t> m_overlapEdges;
    uint64_t m_nextEdgeId = 0;
};

} // namespace cadcam
