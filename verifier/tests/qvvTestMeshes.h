#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cmath>
#include <vector>

namespace qvvtest
{

typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTMesh<float> FloatMesh;

inline P3 Sub(const P3& a, const P3& b)
{
    return P3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline P3 Cross(const P3& a, const P3& b)
{
    return P3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline P3 Unit(const P3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? P3(v.x / l, v.y / l, v.z / l) : v;
}

// A mesh of the points and counter-clockwise (seen from outside) index
// triples; each triangle gets its geometric unit normal.
inline misc::qvAutoPointer<FloatMesh> MakeMesh(const std::vector<P3>& points,
                                               const std::vector<std::vector<uint32_t>>& faces)
{
    misc::qvAutoPointer<FloatMesh::PointList> pointList(new FloatMesh::PointList(points));
    misc::qvAutoPointer<FloatMesh::TriangleList> triangles(new FloatMesh::TriangleList());
    for (const std::vector<uint32_t>& f : faces)
    {
        const P3 n = Unit(Cross(Sub(points[f[1]], points[f[0]]), Sub(points[f[2]], points[f[0]])));
        triangles->push_back(cadcam::qvMeshTriangle<P3>(f[0], f[1], f[2], n));
    }
    return misc::qvAutoPointer<FloatMesh>(
        new FloatMesh(pointList, triangles, measures::qvUnitsFactory::METRIC));
}

// The 8 corners of a box as the z-rotated (about the box's centre) corners
// of the axis-aligned box, 12 outward triangles.
inline misc::qvAutoPointer<FloatMesh> MakeBoxMesh(const P3& lo, const P3& hi,
                                                  float angleDegrees = 0.0f)
{
    const float a = angleDegrees * 3.14159265358979f / 180.0f;
    const float cx = 0.5f * (lo.x + hi.x);
    const float cy = 0.5f * (lo.y + hi.y);
    std::vector<P3> points;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) ? hi.x : lo.x;
        const float y = (i & 2) ? hi.y : lo.y;
        const float z = (i & 4) ? hi.z : lo.z;
        if (angleDegrees == 0.0f)
            points.push_back(P3(x, y, z));
        else
            points.push_back(P3(cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a),
                                cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a), z));
    }
    const std::vector<std::vector<uint32_t>> faces = {
        {0, 2, 3}, {0, 3, 1}, // bottom (z lo), normal -z
        {4, 5, 7}, {4, 7, 6}, // top
        {0, 1, 5}, {0, 5, 4}, // y lo
        {2, 6, 7}, {2, 7, 3}, // y hi
        {0, 4, 6}, {0, 6, 2}, // x lo
        {1, 3, 7}, {1, 7, 5}  // x hi
    };
    return MakeMesh(points, faces);
}

// The regular octahedron |x - c| + |y - c| + |z - c| <= r; volume 4 r^3 / 3.
inline misc::qvAutoPointer<FloatMesh> MakeOctahedron(const P3& c, float r)
{
    const std::vector<P3> points = {P3(c.x + r, c.y, c.z), P3(c.x - r, c.y, c.z),
                                    P3(c.x, c.y + r, c.z), P3(c.x, c.y - r, c.z),
                                    P3(c.x, c.y, c.z + r), P3(c.x, c.y, c.z - r)};
    const std::vector<std::vector<uint32_t>> faces = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                      {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    return MakeMesh(points, faces);
}

} // namespace qvvtest
