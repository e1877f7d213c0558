/*
 * Template checks that tests can run on a finished triangle mesh: topology, enclosed volume and
 * stored normals. They read the triangle list and, for the geometric checks, look up corners in
 * the point list, so the vertex indices must be valid there. The volume is meaningful once the
 * mesh has proved closed and consistently oriented, so that check belongs first. A mesh without
 * triangles passes the topology and normal checks and has volume 0.
 */
#pragma once

#include "foundation/geometry/qvContainerMesh.h"

#include <map>
#include <string>
#include <utility>

namespace meshes_test
{

// Closed and consistently oriented: every directed edge appears exactly once
// and its reverse exactly once. Returns an empty string or the first fault.
template <class T> std::string CheckClosedOriented(const cadcam::qvContainerMesh<T>& mesh)
{
    // Keyed by start and end index, so a-b and b-a are separate entries. Edges match by index, not
    // position: two vertices at the same place still leave an open edge.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    const typename cadcam::qvContainerMesh<T>::TriangleList& triangles = *mesh.GetTriangleList();
    for (const auto& triangle : triangles)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t a = triangle.m_vertexIndex[k];
            const uint32_t b = triangle.m_vertexIndex[(k + 1) % 3];
            if (a == b)
                return "degenerate triangle";
            // A new entry starts at 0, so the first use gives 1. A second use means that two
            // neighbours wind in opposite senses or that more than two triangles share the edge.
            if (++edges[std::make_pair(a, b)] > 1)
                return "directed edge used twice " + std::to_string(a) + "-" + std::to_string(b);
        }
    // Counts are known to be 1 here, so the presence of the reverse edge is enough. The lookup
    // uses find because operator[] would insert the missing edge.
    for (const auto& edge : edges)
        if (edges.find(std::make_pair(edge.first.second, edge.first.first)) == edges.end())
            return "open edge " + std::to_string(edge.first.first) + "-" +
                   std::to_string(edge.first.second);
    return std::string();
}

// Sum of the signed tetrahedra from the origin: positive for outward normals.
template <class T> double SignedVolume(const cadcam::qvContainerMesh<T>& mesh)
{
    double volume = 0;
    const auto& points = *mesh.GetPointList();
    for (const auto& triangle : *mesh.GetTriangleList())
    {
        const auto& a = points[triangle.m_vertexIndex[0]];
        const auto& b = points[triangle.m_vertexIndex[1]];
        const auto& c = points[triangle.m_vertexIndex[2]];
        const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
        const double cx = c.x, cy = c.y, cz = c.z;
        // One sixth of the determinant of the corners: (1,0,0), (0,1,0), (0,0,1) gives 1/6, and
        // swapping two corners gives -1/6. On a closed mesh the parts outside the body cancel, so
        // the origin may lie anywhere.
        volume +=
            (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
    }
    return volume;
}

// Every stored normal agrees with the winding of its corners.
template <class T> bool NormalsFollowWinding(const cadcam::qvContainerMesh<T>& mesh)
{
    const auto& points = *mesh.GetPointList();
    for (const auto& triangle : *mesh.GetTriangleList())
    {
        const auto& a = points[triangle.m_vertexIndex[0]];
        const auto& b = points[triangle.m_vertexIndex[1]];
        const auto& c = points[triangle.m_vertexIndex[2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const auto& n = triangle.m_normal;
        // Only the sign of the dot product matters, so neither vector needs unit length. Zero also
        // fails, which catches triangles without area and normals left at zero.
        if (nx * n.x + ny * n.y + nz * n.z <= 0)
            return false;
    }
    return true;
}

} // namespace meshes_test
