/*
 * Keeps a polygon as directed edges between welded vertices and finds where lines meet it, both in
 * its plane and on the solid made by turning it about the first axis. The edges point at keys of
 * the vertex map, so the two containers have to be rebuilt together. AddEdge marks the polygon
 * dirty, and the crossing queries call Update before they read the derived state. Crossings across
 * the axis start from plane crossings cached per snapped x.
 */
#include "verifier/collision/kblProfilePolygon.h"

#include "platform/qvGL.h"
#include "verifier/collision/kblTolerances.h"

#include <algorithm>
#include <cmath>

namespace Korbel
{

namespace
{

// Cells of the weld grid per unit length.
const float kSnapScale = 100000.0f;

// The edge direction turned clockwise, which points out of a counter-clockwise polygon: the edge
// (0, 0) to (1, 0) gives (0, -1). The length is not zero because AddEdge drops edges whose ends
// weld together.
Vector<double, 2> EdgeNormal(const Vector<double, 2>& from, const Vector<double, 2>& to)
{
    const Vector<double, 2> e = to - from;
    Vector<double, 2> n(e[1], -e[0]);
    return n.Normalize();
}

// Twice the signed area of the triangle spanned by a and b, positive when b lies counter-clockwise
// from a.
double Cross(const Vector<double, 2>& a, const Vector<double, 2>& b)
{
    return a[0] * b[1] - a[1] * b[0];
}

template <typename TCrossing> void SortByT(std::vector<TCrossing>& crossings)
{
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing& a, const TCrossing& b) { return a.m_t < b.m_t; });
}

} // namespace

ProfilePolygon::ProfilePolygon(const ProfilePolygon& other)
{
    CopyFrom(other);
}

ProfilePolygon& ProfilePolygon::operator=(const ProfilePolygon& other)
{
    // On self-assignment, Clear would empty the polygon about to be copied.
    if (this != &other)
    {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void ProfilePolygon::CopyFrom(const ProfilePolygon& other)
{
    // The edges point into the other polygon's vertices: weld them anew.
    for (const ProfileEdge& edge : other.m_edges)
        AddEdge(*edge.m_from, *edge.m_to, edge.m_id);
    // Must follow the loop: AddEdge has set m_dirty, and restoring the flags spares the copy of an
    // updated polygon a new Update.
    m_dirty = other.m_dirty;
    m_ccw = other.m_ccw;
    m_simple = other.m_simple;
    m_crossingCache.clear();
}

void ProfilePolygon::Clear()
{
    m_edges.clear();
    m_vertices.clear();
    m_crossingCache.clear();
    m_box = AABoundingBox<double, 2>();
}

// Rounds to the nearest grid line, halves away from zero: 0.123456 scales to 12345.6 and gives
// 0.12346. Negative values take their own branch so that -0.123456 gives exactly -0.12346, and
// mirrored points weld the same way.
double ProfilePolygon::Snap(double v)
{
    const double w = v * static_cast<double>(kSnapScale);
    if (w > 0.0)
        return std::floor(w + 0.5) / static_cast<double>(kSnapScale);
    // + 0.0: a coordinate that snaps to 0 is +0, not -0.
    return -std::floor(0.5 - w) / static_cast<double>(kSnapScale) + 0.0;
}

// Returns null when the edge was added. When both ends snap to the same grid point, no edge is
// stored and that welded vertex is returned instead.
const Vector<double, 2>* ProfilePolygon::AddEdge(const Vector<double, 2>& p0,
                                                 const Vector<double, 2>& p1, int32_t id)
{
    const Vector<double, 2> s0(Snap(p0[0]), Snap(p0[1]));
    const Vector<double, 2> s1(Snap(p1[0]), Snap(p1[1]));
    // An existing key is left in place and its address returned, so edges that meet share one
    // vertex and comparing pointers compares snapped positions.
    const Vector<double, 2>* from = &m_vertices.emplace(s0, Vertex()).first->first;
    const Vector<double, 2>* to = &m_vertices.emplace(s1, Vertex()).first->first;
    if (from == to)
        return from;
    ProfileEdge edge;
    edge.m_from = from;
    edge.m_to = to;
    edge.m_id = id;
    m_edges.push_back(edge);
    m_dirty = true;
    m_box.Extend(p0);
    m_box.Extend(p1);
    return nullptr;
}

void ProfilePolygon::Reverse()
{
    // Both steps are needed to keep the chain connected: A-B, B-C becomes C-B, B-A.
    std::reverse(m_edges.begin(), m_edges.end());
    for (ProfileEdge& edge : m_edges)
        std::swap(edge.m_from, edge.m_to);
    m_ccw = !m_ccw;
    // Cached crossings carry the normals of the old direction.
    m_crossingCache.clear();
}

// Reflects across the first axis by negating the second coordinate and welding the edges again in
// the same order.
void ProfilePolygon::Mirror()
{
    std::vector<ProfileEdge> edges;
    edges.swap(m_edges);
    // The old map has to live until the loop ends, since the old edges still point into it.
    VertexMap vertices;
    vertices.swap(m_vertices);
    m_box = AABoundingBox<double, 2>();
    for (const ProfileEdge& edge : edges)
    {
        const Vector<double, 2>& from = *edge.m_from;
        const Vector<double, 2>& to = *edge.m_to;
        AddEdge(Vector<double, 2>(from[0], -from[1]), Vector<double, 2>(to[0], -to[1]), edge.m_id);
    }
    // Edge order is kept, so the reflection turns the winding round.
    m_ccw = !m_ccw;
    m_crossingCache.clear();
}

// Recomputes the winding and the simple flag and drops cached crossings, but only after edges were
// added, so repeated queries pay for it once.
void ProfilePolygon::Update()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    if (m_edges.empty())
        return;
    // From the area itself: a flag that could only ever be set would call a
    // clockwise polygon counter-clockwise after a rebuild.
    m_ccw = SignedArea() > 0.0;
    m_simple = true;
    m_crossingCache.clear();
    const size_t n = m_edges.size();
    for (size_t k = 0; k < n && m_simple; ++k)
    {
        const Vector<double, 2>& a0 = *m_edges[k].m_from;
        const Vector<double, 2>& a1 = *m_edges[k].m_to;
        const Vector<double, 2> ea = a1 - a0;
        const Vector<double, 2> na(ea[1], -ea[0]);
        // Starts at k + 2 because neighbours share a vertex and would count as crossing. The first
        // and last edges are neighbours too, hence the skip below: with four edges only the pairs
        // 0-2 and 1-3 are tested.
        for (size_t j = k + 2; j < n; ++j)
        {
            if (k == 0 && j == n - 1)
                continue;
            const Vector<double, 2>& b0 = *m_edges[j].m_from;
            const Vector<double, 2>& b1 = *m_edges[j].m_to;
            // A positive product puts both ends of edge j on one side of the line through edge k,
            // so they cannot cross. The second test asks the same with the roles exchanged.
            if (na.Dot(b1 - a0) * na.Dot(b0 - a0) > 0.0)
                continue;
            const Vector<double, 2> eb = b1 - b0;
            const Vector<double, 2> nb(eb[1], -eb[0]);
            if (nb.Dot(a1 - b0) * nb.Dot(a0 - b0) > 0.0)
                continue;
            m_simple = false;
            break;
        }
    }
}

bool ProfilePolygon::IsClockwise()
{
    Update();
    // A polygon with edges but no area counts as clockwise, because Update asks for an area above
    // 0.
    return !m_ccw;
}

// Adds up a fan of triangles seen from the first vertex, which also works for concave outlines
// because triangles outside count negative. Edge 0 starts at that vertex and adds nothing, so the
// loop begins at 1. The counter-clockwise unit square sums 1 + 1 + 0 and gives 1.
double ProfilePolygon::SignedArea() const
{
    if (m_edges.empty())
        return 0.0;
    const Vector<double, 2>& f = *m_edges[0].m_from;
    double sum = 0.0;
    for (size_t k = 1; k < m_edges.size(); ++k)
        sum += Cross(*m_edges[k].m_from - f, *m_edges[k].m_to - f);
    return 0.5 * sum;
}

int ProfilePolygon::HorizontalLineCrossings(double x0, double y0, std::vector<LineCrossing>& out)
{
    out.clear();
    Update();
    if (y0 < m_box.GetMin()[1] || y0 > m_box.GetMax()[1])
        return 0;
    for (const ProfileEdge& edge : m_edges)
    {
        const Vector<double, 2>& from = *edge.m_from;
        const Vector<double, 2>& to = *edge.m_to;
        // A vertex on the line counts once: for the edge that goes on upwards.
        if (!(std::min(from[1], to[1]) <= y0 && y0 < std::max(from[1], to[1])))
            continue;
        // Horizontal edges fail the half-open test above, so the divisor is not zero. For the edge
        // (0, 0) to (2, 4) with y0 = 1 and x0 = 0, u is 0.25 and the crossing lies at t = 0.5.
        const double u = (y0 - from[1]) / (to[1] - from[1]);
        LineCrossing crossing;
        crossing.m_t = from[0] + u * (to[0] - from[0]) - x0;
        crossing.m_normal = EdgeNormal(from, to);
        crossing.m_id = edge.m_id;
        out.push_back(crossing);
    }
    SortByT(out);
    return static_cast<int>(out.size());
}

int ProfilePolygon::VerticalLineCrossings(double x0, double y0, std::vector<LineCrossing>& out)
{
    out.clear();
    Update();
    if (x0 < m_box.GetMin()[0] || x0 > m_box.GetMax()[0])
        return 0;
    for (const ProfileEdge& edge : m_edges)
    {
        const Vector<double, 2>& from = *edge.m_from;
        const Vector<double, 2>& to = *edge.m_to;
        // The same half-open rule along x: a shared vertex counts for the edge that goes on to
        // larger x, and vertical edges drop out before the division.
        if (!(std::min(from[0], to[0]) <= x0 && x0 < std::max(from[0], to[0])))
            continue;
        const double u = (x0 - from[0]) / (to[0] - from[0]);
        LineCrossing crossing;
        crossing.m_t = from[1] + u * (to[1] - from[1]) - y0;
        crossing.m_normal = EdgeNormal(from, to);
        crossing.m_id = edge.m_id;
        out.push_back(crossing);
    }
    SortByT(out);
    return static_cast<int>(out.size());
}

int ProfilePolygon::RevolvedCrossingsAlongZ(const Vector<double, 3>& start,
                                            std::vector<RayCrossing>& out)
{
    // For a ray along z, y is the fixed offset from the axis and z the coordinate that runs.
    return RevolvedCrossingsAcross(start[0], start[1], start[2], false, out);
}

int ProfilePolygon::RevolvedCrossingsAlongY(const Vector<double, 3>& start,
                                            std::vector<RayCrossing>& out)
{
    return RevolvedCrossingsAcross(start[0], start[2], start[1], true, out);
}

// At a fixed x each profile crossing becomes a circle, and the ray cuts it in a chord. With radius
// 5 and across 3 the half chord is 4, so a ray starting at along = 1 gets hits at t = -5 and 3.
int ProfilePolygon::RevolvedCrossingsAcross(double x, double across, double along, bool alongY,
                                            std::vector<RayCrossing>& out)
{
    out.clear();
    Update();
    if (x < m_box.GetMin()[0] || x > m_box.GetMax()[0])
        return 0;
    const double key = Snap(x);
    auto found = m_crossingCache.find(key);
    if (found == m_crossingCache.end())
    {
        std::vector<LineCrossing> crossings;
        // Taken at the snapped key and not at x, so an entry does not depend on which x came
        // first. With y0 = 0, m_t is the signed distance from the axis.
        VerticalLineCrossings(key, 0.0, crossings);
        // Trimmed once, when the entry is made: a polygon straddling the
        // axis keeps its larger radius.
        if (crossings.size() >= 2 && crossings[0].m_t < 0.0 && crossings[1].m_t > 0.0)
        {
            if (crossings[1].m_t < -crossings[0].m_t)
                crossings.pop_back();
            else
                crossings.erase(crossings.begin());
        }
        found = m_crossingCache.emplace(key, std::move(crossings)).first;
    }
    for (const LineCrossing& crossing : found->second)
    {
        const double g = std::fabs(crossing.m_t);
        // A circle of radius 0 and a ray that only grazes its circle give no hits, so w below is
        // above 0.
        if (g == 0.0 || !(std::fabs(across) < g))
            continue;
        const double root = std::sqrt(g * g - across * across);
        const double w = std::sqrt(across * across + root * root);
        const Vector<double, 2>& n = crossing.m_normal;
        for (const double a : {-root, root})
        {
            RayCrossing ray;
            ray.m_t = a - along;
            // The radial part of the profile normal is shared between y and z in proportion to the
            // hit position: across 3 and a = 4 give shares of 0.6 and 0.8.
            Vector<double, 3> normal =
                alongY ? Vector<double, 3>(n[0], n[1] * a / w, n[1] * across / w)
                       : Vector<double, 3>(n[0], n[1] * across / w, n[1] * a / w);
            ray.m_normal = normal.Normalize();
            ray.m_id = crossing.m_id;
            out.push_back(ray);
        }
    }
    // Hits on different circles interleave: radii 5 and 2 on a ray through the axis arrive as -5,
    // 5, -2, 2 and leave as -5, -2, 2, 5.
    SortByT(out);
    return static_cast<int>(out.size());
}

// A ray parallel to the axis stays at distance rho from it, so the problem reduces to horizontal
// lines in the profile plane. Both rho and -rho are asked because the profile may reach below the
// axis.
int ProfilePolygon::RevolvedCrossingsAlongX(const Vector<double, 3>& start,
                                            std::vector<RayCrossing>& out)
{
    out.clear();
    const double y = start[1];
    const double z = start[2];
    const double rho = std::sqrt(y * y + z * z);
    std::vector<LineCrossing> upper;
    std::vector<LineCrossing> lower;
    HorizontalLineCrossings(start[0], rho, upper);
    HorizontalLineCrossings(start[0], -rho, lower);
    // Flips the lower hits to the upper side, so that the second component means away from the
    // axis for both groups.
    for (LineCrossing& crossing : lower)
        crossing.m_normal[1] = -crossing.m_normal[1];
    upper.insert(upper.end(), lower.begin(), lower.end());
    for (const LineCrossing& crossing : upper)
    {
        RayCrossing ray;
        ray.m_t = crossing.m_t;
        const Vector<double, 2>& n = crossing.m_normal;
        // On the axis there is no radial direction to divide out, so only the axial part remains.
        if (rho == 0.0)
            ray.m_normal = Vector<double, 3>(n[0], 0.0, 0.0);
        else
            ray.m_normal = Vector<double, 3>(n[0], n[1] * y / rho, n[1] * z / rho);
        ray.m_id = crossing.m_id;
        out.push_back(ray);
    }
    return static_cast<int>(out.size());
}

// Builds the outline left by moving the polygon from p to q: leading edges are placed at q, the
// others at p, and bridge edges join them where the two kinds meet. out must be a different
// polygon, since it is cleared before the edges are read.
void ProfilePolygon::Sweep(const Vector<double, 2>& p, const Vector<double, 2>& q,
                           ProfilePolygon& out) const
{
    out.Clear();
    out.m_dirty = false;
    out.m_ccw = m_ccw;
    out.m_simple = m_simple;
    const size_t n = m_edges.size();
    if (p.Equals(q, kDoubleKitTolerance))
    {
        for (const ProfileEdge& edge : m_edges)
            out.AddEdge(*edge.m_from + p, *edge.m_to + p, edge.m_id);
        return;
    }
    const Vector<double, 2> d = q - p;
    // The move turned counter-clockwise; its dot product with an edge tells which way the edge
    // faces. Edges parallel to the move give 0 and go with the negative side.
    const Vector<double, 2> m(-d[1], d[0]);
    auto faces = [&](size_t k)
    {
        const ProfileEdge& edge = m_edges[k % n];
        return m.Dot(*edge.m_to - *edge.m_from) > 0.0;
    };
    size_t first = n;
    for (size_t k = 0; k < n; ++k)
    {
        if (faces(k) != faces(k + 1))
        {
            first = k;
            break;
        }
    }
    // An empty polygon also ends here, before the modulo by n.
    if (first == n)
        return;
    // true: the side that leads, translated by q; false: the trailing side at p.
    bool side = d.Dot(*m_edges[(first + 1) % n].m_to - *m_edges[first].m_from) < 0.0;
    for (size_t step = 0; step < n; ++step)
    {
        const size_t k = (first + step) % n;
        const size_t next = (k + 1) % n;
        const ProfileEdge& edge = m_edges[k];
        const Vector<double, 2>& shift = side ? q : p;
        out.AddEdge(*edge.m_from + shift, *edge.m_to + shift, edge.m_id);
        if (faces(k) != faces(next))
        {
            // Both kinds of bridge carry the id of the trailing edge at the corner. For the
            // counter-clockwise unit square moved from (0, 0) to (2, 0), the right edge lands at x
            // = 3 and the bridges are (1, 0) to (3, 0) and (3, 1) to (1, 1).
            const Vector<double, 2>& v = *edge.m_to;
            if (side)
                out.AddEdge(v + q, v + p, m_edges[next].m_id);
            else
                out.AddEdge(v + p, v + q, edge.m_id);
            side = !side;
        }
    }
}

void ProfilePolygon::DrawEdges() const
{
    if (m_edges.empty())
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    // GL_LINES takes vertices in independent pairs, so each edge sends both of its ends. A current
    // GL context is required.
    gl.Begin(GL_LINES);
    for (const ProfileEdge& edge : m_edges)
    {
        gl.Vertex3d((*edge.m_from)[0], (*edge.m_from)[1], 0.0);
        gl.Vertex3d((*edge.m_to)[0], (*edge.m_to)[1], 0.0);
    }
    gl.End();
}

} // namespace Korbel
