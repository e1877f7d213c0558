/*
 * Writes integers, points, meshes and 2d records, and holds the range checks that the other
 * writers share. Integers pass through WriteUInt32, which checks before it narrows. A mesh is
 * checked as a whole first, because its fields go straight to the stream and cannot be taken back.
 */
#include "foundation/tools/qvBOHelper.h"

#include "foundation/misc/qvException.h"

#include <limits>

namespace cadcam
{

void CheckFieldFits(uint64_t value, bool compact)
{
    // The limit is 65535 in compact streams and 4294967295 otherwise, so 65536 is refused only in
    // compact mode.
    const uint64_t largest =
        compact ? std::numeric_limits<uint16_t>::max() : std::numeric_limits<uint32_t>::max();
    if (value > largest)
        throw misc::qvException(0, "Value does not fit its binary field", nullptr);
}

void CheckSignedFieldFits(int32_t value, bool compact)
{
    // A full-size field holds every int32_t, so only compact streams need the test, from -32768 to
    // 32767.
    if (compact && (value < std::numeric_limits<int16_t>::min() ||
                    value > std::numeric_limits<int16_t>::max()))
        throw misc::qvException(0, "Value does not fit its binary field", nullptr);
}

qvBOHelper::qvBOHelper(misc::qvBinOutputStream& stream, bool compact)
    : m_basicWriter(stream, compact), m_2dWriter(stream), m_compact(compact)
{
}

void qvBOHelper::WriteUInt32(uint64_t value)
{
    // The parameter has 64 bits so that a container size arrives whole; narrowed first, 4294967296
    // would pass the check as 0.
    CheckFieldFits(value, m_compact);
    m_basicWriter << static_cast<uint32_t>(value);
}

void qvBOHelper::WritePoint(const qvTPoint3d<double>& point)
{
    m_basicWriter << point.x;
    m_basicWriter << point.y;
    m_basicWriter << point.z;
}

void qvBOHelper::WriteMesh(const qvTMesh<double>& mesh)
{
    const auto& points = mesh.GetPointList();
    const auto& triangles = mesh.GetTriangleList();
    if (points.IsNull() || triangles.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    // Every field is checked before the first byte goes out.
    CheckFieldFits(points->size(), m_compact);
    CheckFieldFits(triangles->size(), m_compact);
    // One corner index of 65536 is enough to refuse a compact mesh, even when both counts fit.
    for (const auto& triangle : *triangles)
        for (unsigned int corner = 0; corner < 3; ++corner)
            CheckFieldFits(triangle.m_vertexIndex[corner], m_compact);
    WriteUInt32(static_cast<uint32_t>(mesh.GetUnits()));
    WriteUInt32(points->size());
    for (const auto& point : *points)
        WritePoint(point);
    WriteUInt32(triangles->size());
    for (const auto& triangle : *triangles)
    {
        for (unsigned int corner = 0; corner < 3; ++corner)
            WriteUInt32(triangle.m_vertexIndex[corner]);
        WritePoint(triangle.m_normal);
    }
}

void qvBOHelper::WriteContour(const qv2dContour<double>& contour)
{
    // A closed contour is written as the contour it is.
    qvBO2dGeometry<double>::CheckWritable(contour);
    // The visitor is called directly and not through Write, so the check above has to be made
    // here.
    qvBO2dGeometry<double>::qvBinGeom visitor(m_2dWriter);
    visitor.Visit(contour);
}

void qvBOHelper::WritePolyLine(const qv2dPolyLine<double>& polyline)
{
    m_2dWriter.Write(polyline);
}

} // namespace cadcam
