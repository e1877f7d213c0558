/*
 * Cuts triangles whose vertex normals disagree, so that a hard edge between two faces stays hard.
 * SplitAtSharpEdges measures the three normal gaps and rotates the triangle into the order one of
 * the three split routines expects. These take their cut points from CreasePoint and CornerPoint,
 * which rest on the plane and line helpers further down. A split routine finds its points before
 * it appends a piece, so a false return leaves both output lists as they were.
 */
#include "verifier/render/qvvSharpEdgeSplitter.h"

#include "verifier/workpiece/qvvRenderTolerances.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include <cmath>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// The crease and corner lines are solved in double: the point of a line at
// coordinate 0 may lie far from the triangle, and the foot of the triangle's
// midpoint on it must not lose the triangle's digits.
struct D3
{
    double x, y, z;
};

D3 ToD(const Point& p)
{
    return D3{p.x, p.y, p.z};
}

Point ToF(const D3& p)
{
    return Point(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

D3 Sub(const D3& a, const D3& b)
{
    return D3{a.x - b.x, a.y - b.y, a.z - b.z};
}

D3 Add(const D3& a, const D3& b)
{
    return D3{a.x + b.x, a.y + b.y, a.z + b.z};
}

D3 Scale(const D3& a, double s)
{
    return D3{a.x * s, a.y * s, a.z * s};
}

double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3 Cross(const D3& a, const D3& b)
{
    return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point SplitterPositionOf(const qvvVertexDataPoint& v)
{
    return Point(v.x, v.y, v.z);
}

Point NormalOf(const qvvVertexDataPoint& v)
{
    return Point(v.m_data.m_normalX, v.m_data.m_normalY, v.m_data.m_normalZ);
}

// Copies the whole vertex before moving it, so normal, value, marker and flag travel along. Two
// vertices moved to one point still differ in their normals, which keeps the crease hard.
qvvVertexDataPoint MovedTo(const qvvVertexDataPoint& v, const Point& q)
{
    qvvVertexDataPoint moved(v);
    moved.x = q.x;
    moved.y = q.y;
    moved.z = q.z;
    return moved;
}

float Distance(const Point& a, const Point& b)
{
    return (a - b).Length();
}

Point Midpoint(const Point& a, const Point& b)
{
    return Point((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f);
}

// One minus the dot product of two unit vertex normals.
float NormalGap(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b)
{
    return 1.0f - UnitVertexNormal(a) * UnitVertexNormal(b);
}

} // namespace

SharpEdges::qvvVertexTriangle::qvvVertexTriangle(const qvvVertexDataPoint& a,
                                                 const qvvVertexDataPoint& b,
                                                 const qvvVertexDataPoint& c)
{
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_vertices[2] = c;
}

cadcam::qvTPoint3d<float> UnitVertexNormal(const qvvVertexDataPoint& vertex)
{
    const Point n = NormalOf(vertex);
    const float length = n.Length();
    // A zero normal is handed back undivided. Its dot product with a neighbour is 0, so the gap is
    // 1 and the edge is sharp for any threshold below 1.
    if (length == 0.0f)
        return n;
    return Point(n.x / length, n.y / length, n.z / length);
}

bool HasSharpVertexNormals(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                           const qvvVertexDataPoint& c, float threshold)
{
    return NormalGap(a, b) > threshold || NormalGap(b, c) > threshold ||
           NormalGap(a, c) > threshold;
}

bool SplitAtSharpEdges(const SharpEdges::qvvVertexTriangle& triangle, double threshold,
                       SharpEdges::qvvVertexTriangles& pieces, qvvEdgePoints& edgePoints)
{
    const qvvVertexDataPoint& a = triangle.m_vertices[0];
    const qvvVertexDataPoint& b = triangle.m_vertices[1];
    const qvvVertexDataPoint& c = triangle.m_vertices[2];
    // The gap runs from 0 for equal normals over 0.5 at 60 degrees and 1 at a right angle to 2 for
    // opposite ones. The comparison is strict, so a gap equal to the threshold is smooth.
    const bool ab = threshold < NormalGap(a, b);
    const bool ac = threshold < NormalGap(a, c);
    const bool bc = threshold < NormalGap(b, c);
    // Each call rotates the vertices, so every piece keeps the winding.
    if (ab && ac && bc)
        return SplitThreeSharpEdges(a, b, c, pieces, edgePoints);
    // SplitTwoSharpEdges wants the vertex shared by both sharp edges first: with a-b and b-c sharp
    // that is b, hence (b, c, a) below.
    if (ab && ac)
        return SplitTwoSharpEdges(a, b, c, pieces, edgePoints);
    if (ab && bc)
        return SplitTwoSharpEdges(b, c, a, pieces, edgePoints);
    if (ac && bc)
        return SplitTwoSharpEdges(c, a, b, pieces, edgePoints);
    // SplitOneSharpEdge wants the sharp edge as its first two vertices and the opposite vertex
    // last.
    if (ab)
        return SplitOneSharpEdge(a, b, c, pieces);
    if (bc)
        return SplitOneSharpEdge(b, c, a, pieces);
    if (ac)
        return SplitOneSharpEdge(c, a, b, pieces);
    return false;
}

bool SplitOneSharpEdge(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                       const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces)
{
    qvvVertexDataPoint a1, b1;
    if (!CreasePoint(a, b, a1, b1))
        return false;
    // a1 and b1 lie at the same point but carry the data of a and b. Vertex c goes into both
    // pieces with its own normal, since its edges to a and b are smooth.
    pieces.emplace_back(a, a1, c);
    pieces.emplace_back(b, c, b1);
    return true;
}

bool SplitTwoSharpEdges(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                        const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces,
                        qvvEdgePoints& edgePoints)
{
    qvvVertexDataPoint a1, b1, a2, c2;
    if (!CreasePoint(a, b, a1, b1) || !CreasePoint(a, c, a2, c2))
        return false;
    // The first piece cuts off a. What remains is the quad b, c, c2, b1, divided along b-c2, whose
    // corners carry only the normals of b and c.
    pieces.emplace_back(a, a1, a2);
    pieces.emplace_back(b, c2, b1);
    pieces.emplace_back(b, c, c2);
    edgePoints.push_back(SplitterPositionOf(a1));
    edgePoints.push_back(SplitterPositionOf(a2));
    return true;
}

bool SplitThreeSharpEdges(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                          const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces,
                          qvvEdgePoints& edgePoints)
{
    qvvVertexDataPoint a1, b1, a2, c2, b3, c3, aC, bC, cC;
    if (!CreasePoint(a, b, a1, b1) || !CreasePoint(a, c, a2, c2) || !CreasePoint(b, c, b3, c3) ||
        !CornerPoint(a, b, c, aC, bC, cC))
        return false;
    pieces.emplace_back(a, a1, aC);
    pieces.emplace_back(a, aC, a2);
    pieces.emplace_back(b, b3, bC);
    pieces.emplace_back(b, bC, b1);
    pieces.emplace_back(c, c2, cC);
    pieces.emplace_back(c, cC, c3);
    // The three corner copies share one position, so aC stands for them all.
    const Point corner = SplitterPositionOf(aC);
    for (const Point& crease :
         {SplitterPositionOf(a1), SplitterPositionOf(b3), SplitterPositionOf(a2)})
    {
        edgePoints.push_back(crease);
        edgePoints.push_back(corner);
    }
    return true;
}

bool CreasePoint(const qvvVertexDataPoint& v, const qvvVertexDataPoint& w, qvvVertexDataPoint& vOut,
                 qvvVertexDataPoint& wOut)
{
    const Point pv = SplitterPositionOf(v);
    const Point pw = SplitterPositionOf(w);
    Point l0, l1;
    if (IntersectPlanes(pv, NormalOf(v), pw, NormalOf(w), l0, l1) != 2)
        return false;
    // The crease line is endless, so the cut goes to its point closest to the middle of the edge.
    // For an edge of length 2 and a crease 3 away, the midpoint itself is used.
    const Point m = Midpoint(pv, pw);
    Point q;
    const float dist = ProjectPointOnLine(m, l0, l1, q);
    // A crease farther away than the edge is long is no crease of this edge.
    if (Distance(pv, pw) < dist)
        q = m;
    vOut = MovedTo(v, q);
    wOut = MovedTo(w, q);
    return true;
}

bool CornerPoint(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                 const qvvVertexDataPoint& c, qvvVertexDataPoint& aOut, qvvVertexDataPoint& bOut,
                 qvvVertexDataPoint& cOut)
{
    Point l0, l1, point;
    if (IntersectPlanes(SplitterPositionOf(b), NormalOf(b), SplitterPositionOf(c), NormalOf(c), l0,
                        l1) != 2 ||
        IntersectLinePlane(l0, l1, SplitterPositionOf(a), NormalOf(a), point) != 1)
        return false;
    const Point pa = SplitterPositionOf(a);
    const Point m = Midpoint(Midpoint(pa, SplitterPositionOf(b)), SplitterPositionOf(c));
    Point q;
    const float dist = ProjectPointOnLine(m, l0, l1, q);
    if (Distance(pa, SplitterPositionOf(b)) < dist)
        q = m;
    aOut = MovedTo(a, q);
    bOut = MovedTo(b, q);
    cOut = MovedTo(c, q);
    return true;
}

int IntersectPlanes(const cadcam::qvTPoint3d<float>& p, const cadcam::qvTPoint3d<float>& n,
                    const cadcam::qvTPoint3d<float>& q, const cadcam::qvTPoint3d<float>& m,
                    cadcam::qvTPoint3d<float>& l0, cadcam::qvTPoint3d<float>& l1)
{
    const D3 N = ToD(n);
    const D3 M = ToD(m);
    const D3 d = Cross(N, M);
    const double ax = std::fabs(d.x);
    const double ay = std::fabs(d.y);
    const double az = std::fabs(d.z);
    // A zero normal ends here too, because its cross product is zero. The callers in this code
    // accept only the result 2.
    if (ax + ay + az < kSplitParallelTolerance)
        return Dot(N, Sub(ToD(q), ToD(p))) == 0.0 ? 1 : 0;
    const double np = Dot(N, ToD(p));
    const double mq = Dot(M, ToD(q));
    D3 x{0.0, 0.0, 0.0};
    // The coordinate along the largest component of d is set to 0 and the other two are solved
    // from the plane equations, which keeps the divisor away from zero. Planes z = 0 with normal
    // (0,0,1) and x = 5 with normal (1,0,0) give d = (0,1,0), so y is 0 and the point is (5,0,0).
    if (ax > ay && az < ax)
    {
        x.y = (np * M.z - N.z * mq) / d.x;
        x.z = (N.y * mq - np * M.y) / d.x;
    }
    else if (ax <= ay && az < ay)
    {
        x.z = (np * M.x - N.x * mq) / d.y;
        x.x = (N.z * mq - np * M.z) / d.y;
    }
    else
    {
        x.x = (np * M.y - N.y * mq) / d.z;
        x.y = (N.x * mq - np * M.x) / d.z;
    }
    l0 = ToF(x);
    l1 = ToF(Add(x, d));
    return 2;
}

int IntersectLinePlane(const cadcam::qvTPoint3d<float>& p0, const cadcam::qvTPoint3d<float>& p1,
                       const cadcam::qvTPoint3d<float>& q, const cadcam::qvTPoint3d<float>& n,
                       cadcam::qvTPoint3d<float>& point)
{
    const D3 a = ToD(p0);
    const D3 d = Sub(ToD(p1), a);
    const D3 N = ToD(n);
    const double den = Dot(N, d);
    const double num = Dot(N, Sub(ToD(q), a));
    if (std::fabs(den) < kSplitParallelTolerance)
        return num == 0.0 ? 2 : 0;
    // The factor is not limited to 0..1, as the line goes on past both points. From (0,0,5) with d
    // = (0,0,-2) to the plane z = 1, den is -2 and num is -4, so the factor 2 gives (0,0,1).
    point = ToF(Add(a, Scale(d, num / den)));
    return 1;
}

float ProjectPointOnLine(const cadcam::qvTPoint3d<float>& x, const cadcam::qvTPoint3d<float>& a,
                         const cadcam::qvTPoint3d<float>& b, cadcam::qvTPoint3d<float>& foot)
{
    const D3 A = ToD(a);
    const D3 ab = Sub(ToD(b), A);
    const D3 X = ToD(x);
    // t counts in lengths of ab, 0 at a and 1 at b, and may fall outside that range. The points a
    // and b must differ, or the division is by zero.
    const double t = Dot(Sub(X, A), ab) / Dot(ab, ab);
    const D3 f = Add(A, Scale(ab, t));
    foot = ToF(f);
    const D3 gap = Sub(X, f);
    return static_cast<float>(std::sqrt(Dot(gap, gap)));
}

bool UnifyColorClass(const qvvVertexDataVisualizer& schemes, qvvVertexDataPoint& a,
                     qvvVertexDataPoint& b, qvvVertexDataPoint& c)
{
    qvvVertexDataPoint* v[3] = {&a, &b, &c};
    int smallest = 0;
    for (int k = 1; k < 3; ++k)
        if (v[k]->m_data.m_value < v[smallest]->m_data.m_value)
            smallest = k;
    const float value = v[smallest]->m_data.m_value;
    const int32_t reference = schemes.GetMoveToolId(value);
    bool same = true;
    for (int k = 0; k < 3; ++k)
        same = same && schemes.GetMoveToolId(v[k]->m_data.m_value) == reference;
    if (same)
        return false;
    // Only m_value is overwritten, through the pointers to the caller's vertices. Values 3, 7 and
    // 7 from two tool classes all become 3; within one class they stay different, because the
    // method has already returned.
    for (int k = 0; k < 3; ++k)
        v[k]->m_data.m_value = value;
    return true;
}

void UnitFaceNormal(cadcam::qvTPoint3d<float>& n, const cadcam::qvTPoint3d<float>& p0,
                    const cadcam::qvTPoint3d<float>& p1, const cadcam::qvTPoint3d<float>& p2)
{
    // The order of the corners sets the side: (1,0,0), (0,0,0), (0,1,0) give (0,0,-1), the side
    // from which they run counter-clockwise. Corners in one line give a zero vector, which skips
    // the division.
    n = (p2 - p1).Cross(p0 - p1);
    const float length = n.Length();
    if (length == 0.0f)
        return;
    n = Point(n.x / length, n.y / length, n.z / length);
}

bool EqualVertexData(const qvvVertexDataPoint& first, const qvvVertexDataPoint& second)
{
    // Positions and m_pending are left out, and the floats must match exactly.
    const qvvVertexData& f = first.m_data;
    const qvvVertexData& s = second.m_data;
    return f.m_normalX == s.m_normalX && f.m_normalY == s.m_normalY && f.m_normalZ == s.m_normalZ &&
           f.m_value == s.m_value && f.m_marker == s.m_marker && f.m_flag == s.m_flag;
}

} // namespace Verifier
