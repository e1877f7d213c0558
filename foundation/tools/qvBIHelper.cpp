/*
 * Reads points, triangles, meshes and 2d contours and polylines from a binary stream whose layout
 * depends on the version given at construction. Plain numbers go through the basic reader, while
 * tagged 2d elements go through the 2d reader, which is told the expected tag just before each
 * element. Both readers work on the same stream, so calls must follow the order of the data.
 * Meshes and 2d records are built aside and then assigned to the caller's object.
 */
#include "foundation/tools/qvBIHelper.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBinaryLimits.h"

#include <cmath>

namespace cadcam
{
namespace
{

constexpr uint32_t kMaxVersion = 380;
// Versions of the mesh forms.
constexpr uint32_t kMeshWithNormals = 10;
constexpr uint32_t kMeshWithLists = 101;
constexpr uint32_t kMeshWithUnits = 112;
constexpr uint32_t kLastOldPolyLine = 48;

} // namespace

qvBIHelper::qvBIHelper(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                       bool wideStrings, bool sizes64)
    : m_stream(stream), m_basicReader(stream, compact, wideStrings, sizes64),
      m_2dReader(stream, sizes64, version), m_version(version)
{
}

uint32_t qvBIHelper::GetMaxVersion() const
{
    return kMaxVersion;
}

misc::qvBinInputStream& qvBIHelper::operator>>(qvTPoint3d<double>& point)
{
    m_basicReader >> point.x;
    m_basicReader >> point.y;
    m_basicReader >> point.z;
    return m_stream;
}

// The three indices are taken as they stand; they are checked later, when the mesh is built with
// its points.
misc::qvBinInputStream& qvBIHelper::operator>>(Triangle& triangle)
{
    for (unsigned int corner = 0; corner < 3; ++corner)
        triangle.m_vertexIndex[corner] = m_basicReader.ReadSize();
    return *this >> triangle.m_normal;
}

// Below version 101 each triangle carries its own three corners; from 101 on a point list is
// followed by triangles that index it. Units are stored from 112 on, and before that the mesh
// keeps the units the caller gave it.
misc::qvBinInputStream& qvBIHelper::operator>>(qvTMesh<double>& mesh)
{
    typedef qvTMesh<double>::PointList PointList;
    typedef qvTMesh<double>::TriangleList TriangleList;
    misc::qvAutoPointer<PointList> points(new PointList());
    misc::qvAutoPointer<TriangleList> triangles(new TriangleList());
    if (m_version < kMeshWithLists)
    {
        // Corners per triangle; the points are not shared between triangles.
        uint32_t count = 0;
        if (m_version < kMeshWithNormals)
            m_basicReader >> count;
        else
            count = m_basicReader.ReadSize();
        // The product is formed in 64 bits: 2,000,000,000 triangles need 6,000,000,000 points,
        // which would wrap in 32 bits.
        ReserveBounded(*points, uint64_t(count) * 3);
        ReserveBounded(*triangles, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            qvTPoint3d<double> a, b, c, normal;
            *this >> a;
            *this >> b;
            *this >> c;
            // Without a stored normal it follows from the corner order: (0,0,0), (1,0,0), (0,1,0)
            // gives (-1,1,0) x (-1,0,0) = (0,0,1). Its length is not brought to 1 here.
            if (m_version < kMeshWithNormals)
                normal = (c - b).Cross(a - b);
            else
                *this >> normal;
            // Taken before the corners are added, so the second triangle gets indices 3, 4 and 5.
            const uint32_t first = static_cast<uint32_t>(points->size());
            points->push_back(a);
            points->push_back(b);
            points->push_back(c);
            triangles->push_back(Triangle(first, first + 1, first + 2, normal));
        }
    }
    else
    {
        if (m_version >= kMeshWithUnits)
        {
            int32_t units = 0;
            ReadEnum(units);
            mesh.SetUnits(static_cast<measures::qvUnitsFactory::Units>(units));
        }
        const uint32_t pointCount = m_basicReader.ReadSize();
        ReserveBounded(*points, pointCount);
        for (uint32_t i = 0; i < pointCount; ++i)
        {
            qvTPoint3d<double> point;
            *this >> point;
            points->push_back(point);
        }
        const uint32_t triangleCount = m_basicReader.ReadSize();
        ReserveBounded(*triangles, triangleCount);
        for (uint32_t i = 0; i < triangleCount; ++i)
        {
            Triangle triangle;
            *this >> triangle;
            triangles->push_back(triangle);
        }
    }
    // The new mesh checks the vertex indices against the points.
    mesh = qvTMesh<double>(points, triangles, mesh.GetUnits());
    return m_stream;
}

misc::qvBinInputStream& qvBIHelper::ReadEnum(int32_t& value)
{
    return m_basicReader >> value;
}

misc::qvBinInputStream& qvBIHelper::operator>>(qv2dContour<double>& contour)
{
    // The tag must be set anew before each element, because contours and polylines share this one
    // 2d reader.
    m_2dReader.SetExpectedTag(QV_2D_CONTOUR);
    misc::qvAutoPointer<qv2dGeometry<double>> element;
    m_2dReader.ReadElement(element);
    misc::qvAutoPointer<qv2dContour<double>> read =
        misc::DynamicPointerCast<qv2dContour<double>>(element);
    contour = *read;
    return m_stream;
}

misc::qvBinInputStream& qvBIHelper::operator>>(qv2dPolyLine<double>& polyline)
{
    if (m_version <= kLastOldPolyLine)
    {
        uint32_t count = 0;
        m_basicReader >> count;
        qv2dPolyLine<double> read;
        for (uint32_t i = 0; i < count; ++i)
        {
            qvTPoint2d<double> point;
            *this >> point;
            // These points bypass the 2d reader, and the point operator does no check, so NaN and
            // infinities have to be refused here.
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                throw misc::qvException(0, "2d geometry record holds a value that is not finite",
                                        nullptr);
            read.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(point)));
        }
        polyline = read;
        return m_stream;
    }
    m_2dReader.SetExpectedTag(QV_2D_POLYLINE);
    misc::qvAutoPointer<qv2dGeometry<double>> element;
    m_2dReader.ReadElement(element);
    misc::qvAutoPointer<qv2dPolyLine<double>> read =
        misc::DynamicPointerCast<qv2dPolyLine<double>>(element);
    polyline = *read;
    return m_stream;
}

misc::qvBinInputStream& qvBIHelper::operator>>(qvTPoint2d<double>& point)
{
    m_basicReader >> point.x;
    return m_basicReader >> point.y;
}

} // namespace cadcam
