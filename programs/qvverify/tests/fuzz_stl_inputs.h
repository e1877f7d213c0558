#pragma once

// Feeds arbitrary bytes to qvverify's STL reader through a file. Shared by
// the fuzz target and by the test that replays the inputs it once failed on.
// The reader may refuse the file with a misc::qvException; anything else (a
// crash, a foreign exception, a large allocation, a corner that is not a
// number, a facet with a repeated corner, a normal not of unit length) is a
// fault.

#include "foundation/misc/qvException.h"
#include "programs/qvverify/qvStlReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qvfuzz
{

inline void ReadStlBytes(const uint8_t* data, size_t size, const std::string& scratch)
{
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh;
    try
    {
        mesh = ReadStlMesh(scratch);
    }
    catch (const misc::qvException&)
    {
        return;
    }
    if (mesh->GetNumberOfTriangles() == 0)
        throw std::logic_error("an STL mesh without facets was read");
    for (const auto& point : *mesh->GetPointList())
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            throw std::logic_error("an STL mesh holds a corner that is not a number");
    for (const auto& triangle : *mesh->GetTriangleList())
        if (triangle.GetTriangleVertexIndex(0) == triangle.GetTriangleVertexIndex(1) ||
            triangle.GetTriangleVertexIndex(1) == triangle.GetTriangleVertexIndex(2) ||
            triangle.GetTriangleVertexIndex(0) == triangle.GetTriangleVertexIndex(2))
            throw std::logic_error("an STL facet repeats a corner");
    // A facet's normal is of unit length, or null for a facet without area.
    for (const auto& triangle : *mesh->GetTriangleList())
    {
        const auto& n = triangle.m_normal;
        const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        if (!(std::fabs(length - 1.0) < 1e-5 || length == 0.0))
            throw std::logic_error("an STL facet's normal is not of unit length");
    }
}

} // namespace qvfuzz
