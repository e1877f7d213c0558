/*
 * Wraps three Wild Magic calls behind the project's own types: ear-clipping triangulation of a
 * closed polyline into a mesh, the meeting point of two segments, and the oriented box of a point
 * set. For the triangulation, the outline is first reduced to a counter-clockwise ring, tested for
 * area and for edges that meet, then handed over, and the returned indices are checked before a
 * triangle reaches the mesh. The helpers in the unnamed namespace make these tests on plain
 * coordinates and rely on what earlier steps established, so the order of the steps matters. A
 * failed triangulation surfaces as qvWMException, whose text is looked up by id.
 */
#include "foundation/cadcam/qvWMAdapter.h"

#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/geometry/qvMeshBuild.h"

#include <Wm5ContBox3.h>
#include <Wm5IntrSegment2Segment2.h>
#include <Wm5TriangulateEC.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

const char* const kUnknownException = "Unknown exception.";

struct TableEntry
{
    int32_t id;
    const char* text;
};

// Searched linearly by id. The texts are string literals, so the pointers that GetTableText hands
// out stay valid for the whole run.
const TableEntry kTable[] = {
    {qvWMException::UNKNOWN, "Unknown exception."},
    {qvWMException::INDEX_OUT_OF_RANGE, "Index out of range in WMAdapter"},
    {qvWMException::NEGATIVE_POLYNOM_DEGREE, "Negative Polynom degree"},
    {qvWMException::POLYNOM_DIVISION_BY_ZERO, "Division by zero in polynom"},
    {qvWMException::APPROX_DIMENSION_MISMATCH, "Different dimmensions of input data in Approx"},
    {qvWMException::TRIANGULATION_ERROR, "Contour triangulation error"},
};

typedef cadcam::qvTPoint2d<double> Point2;

// Twice the signed area of the triangle a, b, c: positive when c lies left of the direction a to
// b, zero when the three are collinear. For (0,0), (2,0), (0,1) it gives 2.
double Orientation(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// c lies within the box of the segment a-b (used once c is known collinear).
bool WithinSegmentBox(const Point2& a, const Point2& b, const Point2& c)
{
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Closed segments meet, touching included.
bool SegmentsMeet(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1)
{
    const double d1 = Orientation(b0, b1, a0);
    const double d2 = Orientation(b0, b1, a1);
    const double d3 = Orientation(a0, a1, b0);
    const double d4 = Orientation(a0, a1, b1);
    // A proper crossing: the ends of each segment lie strictly on opposite sides of the other
    // one's line.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // What remains is contact through an end point. This covers collinear overlaps too, since one
    // of the four ends then lies within the other segment.
    return (d1 == 0 && WithinSegmentBox(b0, b1, a0)) || (d2 == 0 && WithinSegmentBox(b0, b1, a1)) ||
           (d3 == 0 && WithinSegmentBox(a0, a1, b0)) || (d4 == 0 && WithinSegmentBox(a0, a1, b1));
}

// Segments (p, shared) and (shared, q) fold back onto each other.
bool FoldsBack(const Point2& p, const Point2& shared, const Point2& q)
{
    if (Orientation(p, shared, q) != 0)
        return false;
    // Both vectors start at the shared corner, so a positive dot product means they leave it in
    // the same direction. With p (0,0) and shared (4,0), q (1,0) gives 12 and folds back, while q
    // (6,0) gives -8 and runs straight on.
    return (p.x - shared.x) * (q.x - shared.x) + (p.y - shared.y) * (q.y - shared.y) > 0;
}

// Ear clipping needs a simple polygon: no two edges may meet except
// neighbours at their common corner. Edges are swept in order of their
// smallest x, so only edges whose x ranges overlap are compared.
bool IsSimplePolygon(const std::vector<Point2>& points)
{
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // The sweep below skips neighbouring edges, so a spike, where two neighbours overlap
        // beyond their common corner, has to be found here.
        if (FoldsBack(points[(i + n - 1) % n], points[i], points[(i + 1) % n]))
            return false;
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    auto minX = [&](std::size_t e) { return std::min(points[e].x, points[(e + 1) % n].x); };
    auto maxX = [&](std::size_t e) { return std::max(points[e].x, points[(e + 1) % n].x); };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return minX(a) < minX(b); });
    for (std::size_t a = 0; a < n; ++a)
    {
        const std::size_t ea = order[a];
        const double reach = maxX(ea);
        // The edges are sorted by smallest x, so the first one that starts beyond reach ends the
        // search: those after it start no further left.
        for (std::size_t b = a + 1; b < n && minX(order[b]) <= reach; ++b)
        {
            const std::size_t eb = order[b];
            if ((ea + 1) % n == eb || (eb + 1) % n == ea)
                continue;
            if (SegmentsMeet(points[ea], points[(ea + 1) % n], points[eb], points[(eb + 1) % n]))
                return false;
        }
    }
    return true;
}

// Shoelace sum, positive for a counter-clockwise ring. The modulo joins the last point to the
// first, so the closing point must not be repeated.
double PolygonArea(const std::vector<Point2>& points)
{
    double twice = 0;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point2& a = points[i];
        const Point2& b = points[(i + 1) % n];
        twice += a.x * b.y - a.y * b.x;
    }
    return 0.5 * twice;
}

// Needs at least one point. The result grows with the square of the size, like an area, which lets
// the caller compare the two at any scale.
double SquaredDiagonal(const std::vector<Point2>& points)
{
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const Point2& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return (maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY);
}

// The triangles must cover the polygon once, each counter-clockwise.
bool IsTriangulationOf(const std::vector<Point2>& points, const std::vector<int>& indices,
                       double area)
{
    const std::size_t n = points.size();
    // A simple polygon of n corners splits into n - 2 triangles, so a square must give 6 indices.
    // Fewer than 3 points would make the unsigned n - 2 wrap around; the caller rules that out.
    if (indices.size() != 3 * (n - 2))
        return false;
    const double slack = cadcam::kWMTriangulationAreaCheck * area;
    double sum = 0;
    for (std::size_t t = 0; t < indices.size(); t += 3)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (indices[t + c] < 0 || static_cast<std::size_t>(indices[t + c]) >= n)
                return false;
        }
        const double twice =
            Orientation(points[indices[t]], points[indices[t + 1]], points[indices[t + 2]]);
        // Slivers that rounding turned slightly clockwise are tolerated up to the slack.
        if (twice < -slack)
            return false;
        sum += 0.5 * twice;
    }
    // A missing or doubled triangle moves the sum away from the area. The comparison is also false
    // when the sum is NaN.
    return std::fabs(sum - area) <= slack;
}

Wm5::Vector2<double> ToWM(const cadcam::qv2dPoint<double>& p)
{
    return Wm5::Vector2<double>(p.GetX(), p.GetY());
}

} // namespace

qvWMException::qvWMException(int32_t id, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(id), kUnknownException, previous)
{
    SetErrorMessage(GetTableText(id));
}

const char* qvWMException::GetTableText(int32_t id)
{
    for (const TableEntry& entry : kTable)
    {
        if (entry.id == id)
            return entry.text;
    }
    return kUnknownException;
}

QV_EXCEPTION_CLONE_IMPL(qvWMException)

namespace cadcam
{

misc::qvAutoPointer<qvTMesh<double>>
TriangulatePolyLine(const qv2dPolyLine<double>& polyline, const double height,
                    const measures::qvUnitsFactory::Units units, const bool flip)
{
    // The early returns below hand back this mesh still empty, never a null pointer.
    misc::qvAutoPointer<qvTMesh<double>> mesh(new qvTMesh<double>(units));

    std::vector<Point2> points;
    points.reserve(polyline.GetPointCount());
    for (const misc::qvAutoPointer<qv2dPoint<double>>& p : polyline.GetPoints())
        points.push_back(p->GetCoordinates());
    if (points.size() <= 2)
        return mesh;
    // Counting stops at the third distinct point. This comes before the signed area is asked for,
    // so an open polyline with fewer than 3 distinct points gives the empty mesh instead of an
    // exception.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < points.size() && distinct < 3; ++i)
    {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = points[j].x == points[i].x && points[j].y == points[i].y;
        if (!seen)
            ++distinct;
    }
    if (distinct < 3)
        return mesh;

    // Throws 2192 for an open polyline.
    const double signedArea = GetSignedArea(polyline);

    // The closing point and repeated points would give Wild Magic zero-length
    // edges, which it does not survive.
    std::vector<Point2> ring;
    ring.reserve(points.size());
    for (const Point2& p : points)
    {
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y)
            ring.push_back(p);
    }
    // Reversed before the closing point goes, so that both windings start at
    // the same corner.
    if (!(signedArea >= 0))
        std::reverse(ring.begin(), ring.end());
    // A clockwise A, B, C, D, A is by now A, D, C, B, A. Dropping the last point leaves A, D, C,
    // B, which starts at A just like an unreversed ring.
    while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
    if (ring.size() < 3)
        return mesh;

    // The limit is relative to the extent: a 10 by 1 rectangle has area 10 against a squared
    // diagonal of 101. Because this test precedes the one for simplicity, a figure of eight whose
    // loops cancel out gives the empty mesh and does not throw.
    const double area = PolygonArea(ring);
    // Also false for NaN coordinates.
    if (!(area > kWMZeroArea * SquaredDiagonal(ring)))
        return mesh;
    if (!IsSimplePolygon(ring))
        throw qvWMException(qvWMException::TRIANGULATION_ERROR);

    std::vector<Wm5::Vector2<double>> positions;
    positions.reserve(ring.size());
    for (const Point2& p : ring)
        positions.push_back(Wm5::Vector2<double>(p.x, p.y));
    std::vector<int> indices;
    try
    {
        Wm5::TriangulateEC<double>(positions, Wm5::Query::QT_REAL, 0.0, indices);
    }
    catch (...)
    {
        // Whatever was thrown inside the library, callers see only this one exception type.
        throw qvWMException(qvWMException::TRIANGULATION_ERROR);
    }
    // Ear clipping in plain floating point can misjudge nearly degenerate corners, so the indices
    // are not used before this check.
    if (!IsTriangulationOf(ring, indices, area))
        throw qvWMException(qvWMException::TRIANGULATION_ERROR);

    const MeshBuildLists<double> lists = CreateMeshBuildLists<double>();
    ReserveMeshBuildPoints(lists, indices.size());
    for (std::size_t t = 0; t < indices.size(); t += 3)
    {
        const Point2& pa = ring[indices[t]];
        const Point2& pb = ring[indices[t + 1]];
        const Point2& pc = ring[indices[t + 2]];
        const qvTPoint3d<double> a(pa.x, height, pa.y);
        qvTPoint3d<double> b(pb.x, height, pb.y);
        qvTPoint3d<double> c(pc.x, height, pc.y);
        if (flip)
            std::swap(b, c);
        // The ring is counter-clockwise in 2d, yet mapping 2d y to z turns its normal to -y:
        // (0,0), (1,0), (0,1) give (1,0,0) x (0,0,1) = (0,-1,0). Swapping b and c reverses both
        // the corner order and this normal, so the two stay consistent.
        AddMeshTriangle(lists, a, b, c, (b - a).Cross(c - a));
    }
    FillMeshFromBuildLists(*mesh, lists);
    return mesh;
}

bool IntersectLineSegments(const qv2dLine<double>& a, const qv2dLine<double>& b,
                           std::list<qvTPoint2d<double>>& points)
{
    // The intersector keeps references: the segments live as long as it does.
    const Wm5::Segment2<double> first(ToWM(*a.GetStartPoint()), ToWM(*a.GetEndPoint()));
    const Wm5::Segment2<double> second(ToWM(*b.GetStartPoint()), ToWM(*b.GetEndPoint()));
    Wm5::IntrSegment2Segment2<double> intersector(first, second);
    // Find also succeeds for collinear segments that share a stretch, but then reports two points;
    // the quantity test turns that case into a miss.
    if (!intersector.Find() || intersector.GetQuantity() != 1)
        return false;
    const Wm5::Vector2<double>& p = intersector.GetPoint(0);
    points.push_back(qvTPoint2d<double>(p.X(), p.Y()));
    return true;
}

void FitOrientedBox(const std::vector<qvTPoint3d<float>>& points, geoDef::qvTBoxBase<float>& box,
                    geoDef::qvTijkCoordSystem3d<float>& coordinateSystem)
{
    typedef mathdef::qvTVector3<float> Vector;
    if (points.empty())
    {
        // Wild Magic does not take an empty set.
        coordinateSystem.SetOrigin(Vector(0, 0, 0));
        coordinateSystem.SetI(Vector(1, 0, 0));
        coordinateSystem.SetJ(Vector(0, 1, 0));
        coordinateSystem.SetK(Vector(0, 0, 1));
        box.SetExtentI(0);
        box.SetExtentJ(0);
        box.SetExtentK(0);
        return;
    }
    std::vector<Wm5::Vector3<float>> copy;
    copy.reserve(points.size());
    for (const qvTPoint3d<float>& p : points)
        copy.push_back(Wm5::Vector3<float>(p.x, p.y, p.z));
    // The axes come from a Gaussian fit of the points, so the box encloses them but is in general
    // not the one of least volume.
    const Wm5::Box3<float> fitted =
        Wm5::ContOrientedBox<float>(static_cast<int>(copy.size()), copy.data());
    auto toVector = [](const Wm5::Vector3<float>& v) { return Vector(v.X(), v.Y(), v.Z()); };
    coordinateSystem.SetOrigin(toVector(fitted.Center));
    coordinateSystem.SetI(toVector(fitted.Axis[0]));
    coordinateSystem.SetJ(toVector(fitted.Axis[1]));
    coordinateSystem.SetK(toVector(fitted.Axis[2]));
    // Each extent belongs to the axis of the same index, so the order here must match that of the
    // axes above.
    box.SetExtentI(fitted.Extent[0]);
    box.SetExtentJ(fitted.Extent[1]);
    box.SetExtentK(fitted.Extent[2]);
}

} // namespace cadcam
