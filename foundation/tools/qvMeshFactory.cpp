/*
 * Turns a closed ring of matching profiles into a triangle mesh around a line parallel to x, y or
 * z. ValidateProfiles runs first, so the stitching loop can index all profiles with one shared
 * point count. The points are copied into plain vectors, neighbouring profiles are joined by
 * bands, and optional caps reach in to the axis. Every triangle passes through one TriangleSink,
 * which settles the winding in a single place, and the build lists fill the mesh at the end.
 */
#include "foundation/tools/qvMeshFactory.h"

#include "foundation/misc/qvException.h"
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>
#include <vector>

namespace cadcam
{

namespace qvMeshFactory
{

namespace
{

typedef qvTPoint3d<float> Point;

const char* const kNullPointer = "Accessing QV_NULL pointer";

Point ToPoint(const qv3dPoint<float>& p)
{
    return Point(p.GetX(), p.GetY(), p.GetZ());
}

// Projects a point onto the axis line by keeping its coordinate along the axis and replacing the
// other two. Any axis value other than 0 or 1 is taken as z, as in Coordinate.
Point AxisPoint(int axis, float axisA, float axisB, const Point& at)
{
    if (axis == 0)
        return Point(at.x, axisA, axisB);
    if (axis == 1)
        return Point(axisA, at.y, axisB);
    return Point(axisA, axisB, at.z);
}

float Coordinate(const Point& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

double Distance(const Point& a, const Point& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class TriangleSink
{
public:
    TriangleSink(const MeshBuildLists<float>& lists, bool keepOrder)
        : m_lists(lists), m_keepOrder(keepOrder)
    {
    }
    // Swapping the last two corners reverses the winding, and with it the face normal computed
    // from the corners.
    void Add(const Point& a, const Point& b, const Point& c) const
    {
        if (m_keepOrder)
            AddTriangleWithFaceNormal(m_lists, a, b, c);
        else
            AddTriangleWithFaceNormal(m_lists, a, c, b);
    }

private:
    const MeshBuildLists<float>& m_lists;
    bool m_keepOrder;
};

} // namespace

void ValidateProfiles(const ProfileList& profiles)
{
    if (profiles.size() < 2)
        throw misc::qvException(
            0,
            "qvMeshFactory::ValidateProfiles -> Profile list must contain at least two profiles!",
            nullptr);
    // The first profile is tested before its point count is read, since that count is the measure
    // for the others.
    if (profiles.front().IsNull() || profiles.front()->GetPoints().empty())
        throw misc::qvException(0, kNullPointer, nullptr);
    const size_t count = profiles.front()->GetPoints().size();
    for (const misc::qvAutoPointer<qv3dPolyLine<float>>& profile : profiles)
    {
        if (profile.IsNull())
            throw misc::qvException(0, kNullPointer, nullptr);
        if (profile->GetPoints().size() != count)
            throw misc::qvException(
                0,
                "qvMeshFactory::ValidateProfiles -> All profiles must contain the same number of "
                "points!",
                nullptr);
    }
}

misc::qvAutoPointer<qvContainerMesh<float>>
CreateMeshFromProfiles(measures::qvUnitsFactory::Units units, const ProfileList& profiles,
                       bool flipOrientation, int capFlags, int axis, float axisA, float axisB)
{
    ValidateProfiles(profiles);
    misc::qvAutoPointer<qvContainerMesh<float>> result(new qvContainerMesh<float>(units));
    const MeshBuildLists<float> lists = CreateMeshBuildLists<float>();

    std::vector<std::vector<Point>> fan;
    fan.reserve(profiles.size());
    for (const misc::qvAutoPointer<qv3dPolyLine<float>>& profile : profiles)
    {
        fan.emplace_back();
        fan.back().reserve(profile->GetPoints().size());
        for (const misc::qvAutoPointer<qv3dPoint<float>>& point : profile->GetPoints())
            fan.back().push_back(ToPoint(*point));
    }
    const size_t n = fan.front().size();
    // One point per profile spans no band.
    if (n < 2)
        return result;

    const Point& first = fan.front().front();
    const Point& last = fan.front().back();
    const Point start = AxisPoint(axis, axisA, axisB, first);
    const Point end = AxisPoint(axis, axisA, axisB, last);
    // With profiles turning counterclockwise about the axis, the order used below faces outwards
    // when they run down the axis. An ascending profile therefore needs the swap, and
    // flipOrientation inverts either case.
    const bool descending = Coordinate(last, axis) < Coordinate(first, axis);
    const TriangleSink sink(lists, descending != flipOrientation);

    // The triangle count is known, so both lists are sized once.
    const size_t triangles = fan.size() * (2 * n + 2);
    ReserveMeshBuildPoints(lists, 3 * triangles);
    lists.first->reserve(triangles);
    for (size_t p = 0; p < fan.size(); ++p)
    {
        const std::vector<Point>& d = fan[p];
        // The modulo joins the last profile to the first, so the first must not be repeated at the
        // end of the list.
        const std::vector<Point>& g = fan[(p + 1) % fan.size()];
        if (capFlags & CAP_START)
            sink.Add(start, d[0], g[0]);
        // Stops before the last segment, which is handled below; for n = 2 the loop does not run.
        for (size_t i = 0; i + 2 < n; ++i)
        {
            sink.Add(d[i], d[i + 1], g[i]);
            sink.Add(g[i], d[i + 1], g[i + 1]);
        }
        sink.Add(d[n - 2], d[n - 1], g[n - 2]);
        // Where the profiles meet in one point at the end, the second triangle and the end cap
        // would have no area, so both are left out.
        if (Distance(d[n - 1], g[n - 1]) > kMeshEndDistance)
        {
            sink.Add(g[n - 2], d[n - 1], g[n - 1]);
            if (capFlags & CAP_END)
                sink.Add(end, g[n - 1], d[n - 1]);
        }
    }
    FillMeshFromBuildLists(*result, lists);
    return result;
}

} // namespace qvMeshFactory

} // namespace cadcam
