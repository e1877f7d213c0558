/*
 * Holds the description of one stock or target shape. Each setter switches the kind and derives
 * the bounding box from its input, but leaves the fields of an earlier shape in place, so a reader
 * has to ask GetKind before using the mesh, solid or cylinder values. A string map beside the
 * shape carries properties such as the unit system.
 */
#include "verifier/workpiece/qvvGeometry.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMeasurable.h"
#include "verifier/util/qvvDebugLog.h"

#include <cmath>

namespace Verifier
{
namespace
{

const char* const kMeasuresKey = "measures";
const char* const kMetric = "METRIC";
const char* const kInch = "INCH";

const char* const kOrthogonalAxisText =
    "qvvGeometry::SetCylinder:  Only orthogonal axis allowed e.g. (0,0,1) (0,1,0) (-1,0,0) (...).";

// The integer part of a component is non-zero exactly when |v| >= 1; asking it
// this way needs no conversion, so a huge or NaN component cannot overflow
// one (NaN counts as zero, infinity as non-zero).
int SignOfIntegerPart(float v)
{
    // Negated so that NaN, which fails every comparison, ends up here. 0.9 gives 0 and -1.5 gives
    // -1.
    if (!(std::fabs(v) >= 1.0f))
        return 0;
    return v > 0.0f ? 1 : -1;
}

} // namespace

qvvGeometryInterface::qvvGeometryInterface() : m_kind(GEOMETRY_NONE), m_length(0.0f), m_radius(0.0f)
{
    m_properties[kMeasuresKey] = kMetric;
}

qvvGeometryInterface::~qvvGeometryInterface() = default;

qvvGeometry::~qvvGeometry() = default;

void qvvGeometry::SetMesh(const misc::qvAutoPointer<Mesh>& mesh)
{
    if (mesh.IsNull())
        return;
    m_kind = GEOMETRY_MESH;
    m_mesh = mesh;

    // Starts from a fresh box, so points of an earlier mesh cannot widen it. Without a point list
    // the default box is stored.
    Box box;
    const misc::qvAutoPointer<Mesh::PointList>& points = mesh->GetPointList();
    if (!points.IsNull())
        for (const Point& p : *points)
            box.AddPoint(p.x, p.y, p.z);
    m_box = box;

    // Units other than INCH are recorded as METRIC, which also resets the property after an
    // earlier inch mesh.
    if (mesh->GetUnits() == measures::qvUnitsFactory::INCH)
    {
        SetProperty(kMeasuresKey, kInch);
        QVV_DEBUG_LOG("WORKPIECE IS INCH");
    }
    else
    {
        SetProperty(kMeasuresKey, kMetric);
        QVV_DEBUG_LOG("Workpiece is metric");
    }
}

void qvvGeometry::SetCylinder(float length, float radius, const Point& centre, const Point& axis)
{
    const int sx = SignOfIntegerPart(axis.x);
    const int sy = SignOfIntegerPart(axis.y);
    const int sz = SignOfIntegerPart(axis.z);
    // (0.5, 0, 1) counts one part and passes; (1, 1, 0) counts two and throws.
    if ((sx != 0) + (sy != 0) + (sz != 0) > 1)
        throw misc::qvException(0, kOrthogonalAxisText, nullptr);

    m_kind = GEOMETRY_CYLINDER;
    m_length = length;
    m_radius = radius;
    m_position = centre;
    m_axis = axis;

    const float cx = centre.x;
    const float cy = centre.y;
    const float cz = centre.z;
    const float r = radius;
    // The centre is that of one end, and the length runs from it in the direction of the sign; the
    // size of the axis does not matter. Centre (0, 0, 10), radius 5, length 20 and axis (0, 0, -1)
    // give the corners (-5, -5, 10) and (5, 5, -10).
    if (sz != 0)
        m_box = Box(Point(cx - r, cy - r, cz), Point(cx + r, cy + r, cz + sz * length));
    else if (sy != 0)
        m_box = Box(Point(cx - r, cy, cz - r), Point(cx + r, cy + sy * length, cz + r));
    else if (sx != 0)
        m_box = Box(Point(cx, cy - r, cz - r), Point(cx + sx * length, cy + r, cz + r));
    else
        m_box = Box(Point(), Point());
}

void qvvGeometry::SetBox(const Point& corner, const Point& otherCorner)
{
    m_kind = GEOMETRY_BOX;
    m_box = Box(corner, otherCorner);
}

void qvvGeometry::SetSolid(const misc::qvAutoPointer<Solid>& solid)
{
    // Refused before anything changes: a kind-5 geometry without its solid
    // would only fail later, in the workpiece.
    if (solid.IsNull())
        misc::ThrowNullPointerAccess();
    m_kind = GEOMETRY_SOLID;
    m_solid = solid;
    m_box = solid->GetBoundingBox();
    m_position = m_box.m_min;
}

void qvvGeometry::SetProperty(const std::string& key, const std::string& value)
{
    // Needed because emplace leaves an existing entry untouched.
    m_properties.erase(key);
    m_properties.emplace(key, value);
}

std::string qvvGeometry::GetProperty(const std::string& key) const
{
    const auto found = m_properties.find(key);
    return found == m_properties.end() ? std::string() : found->second;
}

} // namespace Verifier
