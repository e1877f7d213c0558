/*
 * Answers distance and vertical-ray queries on a float mesh by visiting every triangle, with no
 * search structure to share errors with. Mesh points are widened to long double before any
 * arithmetic. The distance query keeps the best result of the per-triangle nearest point; the ray
 * query solves each triangle in the xy plane and interpolates z.
 */
#pragma once

// Brute-force references of point-to-mesh queries in long double: the
// nearest point of every triangle, and vertical rays against every triangle.

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>
#include <limits>
#include <vector>

namespace qvvtest
{

struct LongPoint
{
    long double x, y, z;
};

inline LongPoint ToLong(const cadcam::qvTPoint3d<float>& p)
{
    return LongPoint{p.x, p.y, p.z};
}

inline LongPoint operator-(const LongPoint& a, const LongPoint& b)
{
    return LongPoint{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline LongPoint operator+(const LongPoint& a, const LongPoint& b)
{
    return LongPoint{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline LongPoint operator*(long double s, const LongPoint& a)
{
    return LongPoint{s * a.x, s * a.y, s * a.z};
}

inline long double Dot(const LongPoint& a, const LongPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline LongPoint CrossLong(const LongPoint& a, const LongPoint& b)
{
    return LongPoint{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The nearest point of triangle abc to p, by the Voronoi regions of its
// corners and edges.
inline LongPoint ClosestOnTriangle(const LongPoint& p, const LongPoint& a, const LongPoint& b,
                                   const LongPoint& c)
{
    const LongPoint ab = b - a, ac = c - a, ap = p - a;
    const long double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const LongPoint bp = p - b;
    const long double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // A value of vc at or below zero puts p on the outer side of ab. With a (0,0,0), b (4,0,0), c
    // (0,4,0) and p (1,-1,0), d1 = 4, d2 = -4, d3 = -12 and d4 = -4 give vc = -64, and 4 / 16 of
    // ab leads to (1,0,0).
    const long double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + (d1 / (d1 - d3)) * ab;
    const LongPoint cp = p - c;
    const long double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const long double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + (d2 / (d2 - d6)) * ac;
    const long double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    // p projects inside the face, and va, vb and vc are the unscaled weights of a, b and c. For p
    // (1,1,5) over the same triangle they are 128, 64 and 64, giving (1,1,0).
    const long double denominator = 1.0L / (va + vb + vc);
    return a + (vb * denominator) * ab + (vc * denominator) * ac;
}

// An empty mesh leaves these initial values, so the largest long double means nothing was found.
struct MeshDistance
{
    long double distance = std::numeric_limits<long double>::max();
    LongPoint nearest{0, 0, 0};
};

inline MeshDistance BruteForceDistance(const cadcam::qvTMesh<float>& mesh,
                                       const cadcam::qvTPoint3d<float>& point)
{
    MeshDistance best;
    const LongPoint p = ToLong(point);
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        const LongPoint q = ClosestOnTriangle(p, ToLong(mesh.GetTrianglePoint(t, 0)),
                                              ToLong(mesh.GetTrianglePoint(t, 1)),
                                              ToLong(mesh.GetTrianglePoint(t, 2)));
        const LongPoint d = p - q;
        const long double distance = std::sqrt(Dot(d, d));
        // On a tie the earlier triangle keeps its nearest point.
        if (distance < best.distance)
        {
            best.distance = distance;
            best.nearest = q;
        }
    }
    return best;
}

// The z of every triangle over the point's xy (inclusive edges), in mesh
// order.
inline std::vector<long double> VerticalCrossings(const cadcam::qvTMesh<float>& mesh,
                                                  const cadcam::qvTPoint3d<float>& point)
{
    std::vector<long double> heights;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        const LongPoint a = ToLong(mesh.GetTrianglePoint(t, 0));
        const LongPoint b = ToLong(mesh.GetTrianglePoint(t, 1));
        const LongPoint c = ToLong(mesh.GetTrianglePoint(t, 2));
        // Twice the signed area in xy. Dividing by it below cancels the winding, so both
        // orientations give the same weights.
        const long double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // Triangles standing vertical have no single z over a point and would divide by almost
        // zero.
        if (std::fabs(area) < 1e-12L)
            continue;
        // u and v are the weights of b and c. With a (0,0,0), b (4,0,8), c (0,4,0) and the point
        // at (1,1), both are 4 / 16, so the height is 0.25 * 8 = 2.
        const long double u =
            ((point.x - a.x) * (c.y - a.y) - (c.x - a.x) * (point.y - a.y)) / area;
        const long double v =
            ((b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y)) / area;
        // The slack keeps points on an edge despite rounding, so a ray through an edge shared by
        // two triangles can yield the same height twice.
        if (u < -1e-9L || v < -1e-9L || u + v > 1.0L + 1e-9L)
            continue;
        heights.push_back(a.z + u * (b.z - a.z) + v * (c.z - a.z));
    }
    return heights;
}

} // namespace qvvtest
