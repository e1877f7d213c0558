#pragma once

#include "verifier/collision/kblAABoundingBox.h"
#include "verifier/collision/kblVector.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Korbel
{

// A crossing of a line with a polygon edge: t along the line from its start.
struct LineCrossing
{
    double m_t = 0.0;
    Vector<double, 2> m_normal;
    int32_t m_id = 0;
};

// A crossing of a ray with the revolved polygon: t the ray parameter.
struct RayCrossing
{
    double m_t = 0.0;
    Vector<double, 3> m_normal;
    int32_t m_id = 0;
};

// A closed 2d polygon in the (axial, radial) half-plane of a lathe spindle,
// kept as directed edges between vertices welded on a 1e-5 grid. Its crossing
// queries treat it as a solid of revolution about the x axis.
class ProfilePolygon
{
public:
    // Lexicographic, x first: the order of the welded vertices.
    struct VertexLess
    {
        bool operator()(const Vector<double, 2>& a, const Vector<double, 2>& b) const
        {
            return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
        }
    };
    // A welded vertex is its snapped position; edges point at the map keys.
    struct Vertex
    {
    };
    typedef std::map<Vector<double, 2>, Vertex, VertexLess> VertexMap;

    struct ProfileEdge
    {
        const Vector<double, 2>* m_from = nullptr;
        const Vector<double, 2>* m_to = nullptr;
        int32_t m_id = 0;
    };

    ProfilePolygon() = default;
    ProfilePolygon(const ProfilePolygon& other);
    ProfilePolygon& operator=(const ProfilePolygon& other);

    // The coordinate on the weld grid; halves round away from zero.
    static double Snap(double v);

    // Null when the edge was added; the vertex both points weld into when not.
    const Vector<double, 2>* AddEdge(const Vector<double, 2>& p0, const Vector<double, 2>& p1,
                                     int32_t id);
    // Edges in reverse order, each turned round.
    void Reverse();
    // Radial coordinates negated.
    void Mirror();
    // Orientation and simplicity after edges were added.
    void Update();
    bool IsClockwise();
    double SignedArea() const;

    // Crossings of the line y = y0 (t relative to x0), sorted by t.
    int HorizontalLineCrossings(double x0, double y0, std::vector<LineCrossing>& out);
    // Crossings of the line x = x0 (t relative to y0), sorted by t.
    int VerticalLineCrossings(double x0, double y0, std::vector<LineCrossing>& out);
    // Crossings of a ray from start along +x, +y or +z with the polygon
    // revolved about the x axis.
    int RevolvedCrossingsAlongX(const Vector<double, 3>& start, std::vector<RayCrossing>& out);
    int RevolvedCrossingsAlongY(const Vector<double, 3>& start, std::vector<RayCrossing>& out);
    int RevolvedCrossingsAlongZ(const Vector<double, 3>& start, std::vector<RayCrossing>& out);

    // The region this polygon covers on its translation from p to q.
    void Sweep(const Vector<double, 2>& p, const Vector<double, 2>& q, ProfilePolygon& out) const;

    // Every edge as a GL line at z = 0.
    void DrawEdges() const;

    const AABoundingBox<double, 2>& GetBox() const { return m_box; }
    bool IsDirty() const { return m_dirty; }
    bool IsSimple() const { return m_simple; }
    bool IsCcw() const { return m_ccw; }
    const VertexMap& GetVertices() const { return m_vertices; }
    const std::vector<ProfileEdge>& GetEdges() const { return m_edges; }
    size_t GetCachedLineCount() const { return m_crossingCache.size(); }

private:
    void CopyFrom(const ProfilePolygon& other);
    void Clear();
    // The revolved crossings along y (alongY) or z of a ray at (x, a, b):
    // a is the coordinate across the ray, b the start along it.
    int RevolvedCrossingsAcross(double x, double across, double along, bool alongY,
                                std::vector<RayCrossing>& out);

    AABoundingBox<double, 2> m_box;
    bool m_dirty = false;
    bool m_simple = false;
    bool m_ccw = false;
    std::map<double, std::vector<LineCrossing>> m_crossingCache;
    VertexMap m_vertices;
    std::vector<ProfileEdge> m_edges;
};

} // namespace Korbel
