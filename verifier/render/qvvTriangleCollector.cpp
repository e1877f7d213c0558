/*
 * Turns closed rings of surface vertices into triangles and sharp-edge lines. Flush takes the
 * pending cycles, merges them if allowed, orients a copy of each and passes it to Triangulate,
 * which picks a scheme by the number of feature vertices on the ring. The results pile up in the
 * triangle and line lists until Clear, so a caller that reuses the collector for another cell
 * clears it first. DrawImmediate flushes and then sends the triangles to OpenGL, remembering the
 * last normal and colour sent.
 */
#include "verifier/render/qvvTriangleCollector.h"

#include "platform/qvGL.h"
#include "verifier/util/qvvGLGuards.h"

#include <cfloat>

namespace Verifier
{
namespace
{

typedef qvvTriangleCollector::Vector Vector;
typedef qvvTriangleCollector::Vertex Vertex;

// Below these dot products of a corner facet with its neighbour the edge
// between them is drawn as sharp: for four features, and for more.
const float kFourFeatureSharpness = 0.9f;
const float kManyFeatureSharpness = 0.5f;

bool IsFeature(const Vertex& v)
{
    return v.m_edge == Korbel::kNoCubeEdge;
}

Vector Unit(Vector v)
{
    return v.Normalize();
}

int32_t GroupId(const Vertex& v)
{
    return v.m_attributes[qvvTriangleCollector::kGroupIdSlot];
}

// A new feature vertex at position with the given normal, colour and group.
Vertex FeatureVertex(const Vector& position, const Vector& normal, const Vertex::Color& colour,
                     int32_t group)
{
    Vertex v;
    v.m_position = position;
    v.m_normal = normal;
    v.m_color = colour;
    v.m_attributes = {0, 0, group};
    return v;
}

bool SamePosition(const Vertex& a, const Vertex& b)
{
    return a.m_position == b.m_position;
}

} // namespace

qvvTriangleCollector::qvvTriangleCollector(bool sharpFeatures, bool verboseTopology)
    : m_lastNormal{0.0f, 0.0f, 0.0f}, m_lastColor{0, 0, 0, 255}, m_secondColor{0, 0, 0, 255},
      m_topology(new Korbel::CubeTopology()), m_sharpFeatures(sharpFeatures)
{
    m_topology->m_verbose = verboseTopology;
    // Clear empties these vectors without giving up their storage, so a collector reused for many
    // cells seldom has to allocate again.
    m_triangles.reserve(kInitialCapacity);
    m_lines.reserve(kInitialCapacity);
}

// Resets results and draw state only; the merge switch, the corner alpha and the topology stay as
// they were set.
void qvvTriangleCollector::Clear()
{
    m_triangles.clear();
    m_lines.clear();
    m_cycles.Clear();
    m_lastNormal[0] = m_lastNormal[1] = m_lastNormal[2] = 0.0f;
    m_lastColor = {0, 0, 0, 255};
}

void qvvTriangleCollector::Flush()
{
    if (m_skipMerge == 0)
        m_cycles.MergeCycles();
    for (const ReferencePtr<Korbel::Cycle>& cycle : m_cycles.GetCycles())
    {
        if (!cycle)
            continue;
        // Orient may reverse the cycle, so it works on a copy and the collection's own cycle keeps
        // its order. Orientation must come before Triangulate, which takes the winding of most
        // triangles from the ring order.
        Korbel::Cycle local(*cycle);
        Orient(local);
        Triangulate(local);
    }
    // Emptying the collection makes a second Flush harmless: it finds no cycles and adds no
    // triangle twice.
    m_cycles.Clear();
}

// Sums, over the ordinary vertices, how well the turn at each corner agrees with the vertex
// normal. For a vertex at the origin with next (1,0,0), previous (0,1,0) and normal (0,0,1), the
// cross product is (0,0,1) and adds +1, so the order stays; with the neighbours swapped it adds
// -1. Longer edges weigh more, because the cross product is not normalized. A ring made of
// features only sums to 0 and is left alone.
void qvvTriangleCollector::Orient(Korbel::Cycle& cycle) const
{
    Ring ring;
    for (const ReferencePtr<Vertex>& v : cycle)
        if (v)
            ring.push_back(v.Get());
    const size_t n = ring.size();
    if (n < 3)
        return;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const Vertex& v = *ring[i];
        if (IsFeature(v))
            continue;
        const Vertex& next = *ring[(i + 1) % n];
        const Vertex& previous = *ring[(i + n - 1) % n];
        sum += v.m_normal.Dot(
            (next.m_position - v.m_position).Cross(previous.m_position - v.m_position));
    }
    if (sum < 0.0f)
        cycle.Reverse();
}

void qvvTriangleCollector::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c, bool flat)
{
    // Only exactly equal positions are caught; three distinct corners on one line still get
    // through.
    if (SamePosition(a, b) || SamePosition(b, c) || SamePosition(c, a))
        return;
    Triangle t{{a, b, c}};
    // Works on the stored copies, so the alpha of the caller's vertices does not change.
    for (Vertex& corner : t.m_corners)
        corner.m_color[3] = m_cornerAlpha;
    if (flat)
    {
        // Counterclockwise face normal: (b-a)x(c-b) equals (b-a)x(c-a), so the corner order
        // decides the side it points to.
        const Vector n = Unit((b.m_position - a.m_position).Cross(c.m_position - b.m_position));
        for (Vertex& corner : t.m_corners)
            corner.m_normal = n;
    }
    m_triangles.push_back(t);
}

void qvvTriangleCollector::AddLine(const Vector& a, const Vector& b)
{
    Line line;
    for (int i = 0; i < 3; ++i)
    {
        line.m_points[0][i] = a[size_t(i)];
        line.m_points[1][i] = b[size_t(i)];
    }
    m_lines.push_back(line);
}

void qvvTriangleCollector::Triangulate(const Korbel::Cycle& cycle)
{
    Ring ring;
    for (const ReferencePtr<Vertex>& v : cycle)
        if (v)
            ring.push_back(v.Get());
    // Two vertices are enough to go on: if both are features, case 2 still records the line
    // between them, while both fans find an empty chain and add nothing.
    if (ring.size() < 2)
        return;
    std::vector<size_t> features;
    for (size_t i = 0; i < ring.size(); ++i)
        if (IsFeature(*ring[i]))
            features.push_back(i);

    switch (features.size())
    {
    case 0:
        CutEars(ring);
        return;
    case 1:
        FanFromFeature(ring, features[0]);
        return;
    case 2:
        // The line between the two features divides the ring, and one fan fills each side of it.
        // Each side gives the features its own normals, which keeps the crease sharp.
        AddLine(ring[features[0]]->m_position, ring[features[1]]->m_position);
        FanChain(ring, features[0], features[1]);
        FanChain(ring, features[1], features[0]);
        return;
    case 3:
    {
        Vector corner;
        Vector normal;
        // The surface has a corner inside the ring here: every ring edge is joined to that point.
        CornerPoint(cycle, ring, corner, normal);
        FanAroundCorner(ring, corner);
        return;
    }
    default:
    {
        Vector corner;
        Vector normal;
        CornerPoint(cycle, ring, corner, normal);
        // With four or more features the ring is filled in two layers: a fan cuts off the chain
        // between each pair of neighbouring features, then CornerPolygon joins the remaining
        // feature polygon to the corner point.
        for (size_t f = 0; f < features.size(); ++f)
            FanChain(ring, features[f], features[(f + 1) % features.size()]);
        CornerPolygon(ring, features, corner, normal);
        return;
    }
    }
}

void qvvTriangleCollector::SplitQuad(const Vertex& a, const Vertex& b, const Vertex& c,
                                     const Vertex& d)
{
    // The diagonal whose end normals agree better; a tie keeps a-c.
    if (b.m_normal.Dot(d.m_normal) > a.m_normal.Dot(c.m_normal))
    {
        AddTriangle(b, c, d, false);
        AddTriangle(b, d, a, false);
    }
    else
    {
        AddTriangle(a, b, c, false);
        AddTriangle(a, c, d, false);
    }
}

// Fills a ring without features by cutting off one vertex at a time until four are left for
// SplitQuad. A ring of six loses two ears and then gives two more triangles, four in all, which is
// n - 2.
void qvvTriangleCollector::CutEars(const Ring& ring)
{
    if (ring.size() <= 2)
        return;
    if (ring.size() == 3)
    {
        AddTriangle(*ring[0], *ring[1], *ring[2], false);
        return;
    }
    Ring rest(ring);
    while (rest.size() > 4)
    {
        const size_t n = rest.size();
        size_t best = 0;
        float bestScore = -FLT_MAX;
        for (size_t i = 0; i < n; ++i)
        {
            const Vector& nv = rest[i]->m_normal;
            // For unit normals the score runs from -2 to 2 and is highest where the surface is
            // flattest around the vertex. The strict comparison below keeps the first of equal
            // scores.
            const float score =
                nv.Dot(rest[(i + 1) % n]->m_normal) + nv.Dot(rest[(i + n - 1) % n]->m_normal);
            if (score > bestScore)
            {
                bestScore = score;
                best = i;
            }
        }
        // Previous, ear, next keeps the ring's winding. The triangle has to be stored before the
        // erase, which shifts the indices.
        AddTriangle(*rest[(best + n - 1) % n], *rest[best], *rest[(best + 1) % n], false);
        rest.erase(rest.begin() + std::ptrdiff_t(best));
    }
    SplitQuad(*rest[0], *rest[1], *rest[2], *rest[3]);
}

// Joins the single feature to each ring edge that does not touch it. With n = 5 and the feature at
// 3, the pairs are (4,0), (0,1) and (1,2).
void qvvTriangleCollector::FanFromFeature(const Ring& ring, size_t feature)
{
    const size_t n = ring.size();
    const Vertex& f = *ring[feature];
    size_t s = (feature + 1) % n;
    size_t q = (feature + 2) % n;
    for (size_t step = 0; step + 2 < n; ++step)
    {
        const Vertex& vs = *ring[s];
        const Vertex& vq = *ring[q];
        // The feature's own normal is not used: each triangle gets a fresh copy of it with the
        // mean normal of the other two corners, so the shading does not blur across the feature.
        AddTriangle(
            FeatureVertex(f.m_position, Unit(vq.m_normal + vs.m_normal), vs.m_color, GroupId(f)),
            vs, vq, false);
        s = q;
        q = (q + 1) % n;
    }
}

void qvvTriangleCollector::FanChain(const Ring& ring, size_t from, size_t to)
{
    // The chain runs from the vertex after `from` to the feature `to`; the
    // fan centre takes the data of the chain's first vertex, the far end
    // that of the vertex before it.
    const size_t n = ring.size();
    const Vertex& b = *ring[from];
    const size_t first = (from + 1) % n;
    // The features are neighbours on the ring, so there is no area between the chain and the line
    // that joins them.
    if (first == to)
        return;
    const Vertex& start = *ring[first];
    const Vertex centre =
        FeatureVertex(b.m_position, start.m_normal, start.m_color, GroupId(start));
    // Example with from = 1 and to = 4: the triangles are (1,2,3) and (1,3,4), and the second one
    // ends the loop.
    for (size_t c = first; c != to;)
    {
        const size_t next = (c + 1) % n;
        const Vertex& vc = *ring[c];
        if (next == to)
        {
            // A copy, because the same feature is also the start of the next chain and takes other
            // normals there.
            Vertex end(*ring[to]);
            end.m_normal = vc.m_normal;
            end.m_color = vc.m_color;
            AddTriangle(centre, vc, end, false);
        }
        else
            AddTriangle(centre, vc, *ring[next], false);
        c = next;
    }
}

void qvvTriangleCollector::FanAroundCorner(const Ring& ring, const Vector& corner)
{
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vertex& a = *ring[i];
        const Vertex& d = *ring[(i + 1) % n];
        // Recorded before the zero-normal test, so a feature keeps its line even when its triangle
        // is dropped.
        if (IsFeature(a))
            AddLine(a.m_position, corner);
        Vector m = Unit((a.m_position - d.m_position).Cross(corner - d.m_position));
        if (m.SquaredLength() == 0.0f)
            continue;
        // The cross product gives only the plane; the ordinary vertices decide the side. d is
        // tested last, so its normal wins if the two disagree.
        if (!IsFeature(a) && m.Dot(a.m_normal) < 0.0f)
            m = -m;
        if (!IsFeature(d) && m.Dot(d.m_normal) < 0.0f)
            m = -m;
        // Feature corners and the corner point take the data of the edge
        // vertex of the pair.
        const Vertex& donor = !IsFeature(a) ? a : d;
        Vertex a2(a);
        Vertex d2(d);
        if (IsFeature(a))
        {
            a2.m_normal = m;
            a2.m_color = donor.m_color;
            a2.m_attributes[kGroupIdSlot] = GroupId(donor);
        }
        if (IsFeature(d))
        {
            d2.m_normal = m;
            d2.m_color = donor.m_color;
            d2.m_attributes[kGroupIdSlot] = GroupId(donor);
        }
        // The winding comes from the ring order, not from m, so turning m changes the shading
        // normal only.
        AddTriangle(a2, d2, FeatureVertex(corner, m, donor.m_color, GroupId(donor)), false);
    }
}

// Joins each pair of neighbouring features to the corner point, one flat-shaded triangle per pair.
// A pair whose facet bends away from the surface next to it also gets a line and takes its colour
// from the vertex before d instead.
void qvvTriangleCollector::CornerPolygon(const Ring& ring, const std::vector<size_t>& features,
                                         const Vector& corner, const Vector& cornerNormal)
{
    const size_t n = ring.size();
    const bool four = features.size() == 4;
    for (size_t f = 0; f < features.size(); ++f)
    {
        const size_t di = features[f];
        const size_t ei = features[(f + 1) % features.size()];
        const Vertex& d = *ring[di];
        const Vertex& e = *ring[ei];
        const Vertex& afterD = *ring[(di + 1) % n];
        const Vertex& beforeD = *ring[(di + n - 1) % n];
        const Vertex& beforeE = *ring[(ei + n - 1) % n];
        if (four)
        {
            Vector m = Unit((e.m_position - corner).Cross(d.m_position - corner));
            const bool negated = m.Dot(cornerNormal) < 0.0f;
            if (negated)
                m = -m;
            Vertex::Color colour = afterD.m_color;
            // For unit normals 0.9 is an angle of about 26 degrees; the 0.5 used for more features
            // is 60 degrees.
            if (m.Dot(afterD.m_normal) < kFourFeatureSharpness)
            {
                AddLine(d.m_position, e.m_position);
                colour = beforeD.m_color;
            }
            const int32_t group = GroupId(afterD);
            const Vertex d2 = FeatureVertex(d.m_position, m, colour, group);
            const Vertex e2 = FeatureVertex(e.m_position, m, colour, group);
            const Vertex p2 = FeatureVertex(corner, m, colour, group);
            // The unturned m is the counterclockwise normal of e, d, corner. When m is negated the
            // corners swap as well, so that winding and normal still agree.
            if (negated)
                AddTriangle(d2, e2, p2, false);
            else
                AddTriangle(e2, d2, p2, false);
        }
        else
        {
            Vector m = Unit((d.m_position - corner).Cross(e.m_position - corner));
            const Vector facet =
                Unit((e.m_position - afterD.m_position).Cross(d.m_position - afterD.m_position));
            Vertex::Color colour = beforeE.m_color;
            // Compared before m is turned: both normals follow the ring order here, and a flip
            // towards cornerNormal would spoil the comparison.
            if (m.Dot(facet) < kManyFeatureSharpness)
            {
                AddLine(d.m_position, e.m_position);
                colour = beforeD.m_color;
            }
            if (m.Dot(cornerNormal) < 0.0f)
                m = -m;
            AddTriangle(FeatureVertex(d.m_position, m, colour, 0),
                        FeatureVertex(e.m_position, m, colour, 0),
                        FeatureVertex(corner, m, colour, 0), false);
        }
    }
}

void qvvTriangleCollector::CornerPoint(const Korbel::Cycle& cycle, const Ring& ring, Vector& point,
                                       Vector& normal) const
{
    if (Korbel::ComputeCycleVertex(cycle.m_box, cycle, point, normal))
        return;
    Vector sum;
    for (const Vertex* v : ring)
        sum += v->m_position;
    // The division needs a non-empty ring, which holds because both callers have found at least
    // three features.
    point = sum / static_cast<float>(ring.size());
}

void qvvTriangleCollector::DrawImmediate()
{
    Flush();
    // Leaves before the guard opens an empty begin/end pair.
    if (m_triangles.empty())
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvBeginEndGuard triangles(GL_TRIANGLES);
    for (const Triangle& t : m_triangles)
    {
        for (const Vertex& v : t.m_corners)
        {
            const float normal[3] = {v.m_normal[0], v.m_normal[1], v.m_normal[2]};
            // OpenGL attaches the current normal and colour to a vertex when the vertex is sent,
            // so both must go out before Vertex3fv. The remembered values outlive this call and
            // are reset only by Clear.
            if (normal[0] != m_lastNormal[0] || normal[1] != m_lastNormal[1] ||
                normal[2] != m_lastNormal[2])
            {
                gl.Normal3fv(normal);
                m_lastNormal[0] = normal[0];
                m_lastNormal[1] = normal[1];
                m_lastNormal[2] = normal[2];
            }
            if (v.m_color != m_lastColor)
            {
                gl.Color4ubv(v.m_color.data());
                m_lastColor = v.m_color;
            }
            const float position[3] = {v.m_position[0], v.m_position[1], v.m_position[2]};
            gl.Vertex3fv(position);
        }
    }
}

} // namespace Verifier
