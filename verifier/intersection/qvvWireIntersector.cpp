#include "verifier/intersection/qvvWireIntersector.h"

#include "foundation/misc/qvException.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/intersection/qvvCellSurfaces.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef SI::qvvPoint2f Point2;

// A patch edge this short, or a face whose cross product is this small
// (squared), is degenerate and not scanned as a face.
const float kDegenerateEdge = 1e-6f;
const float kDegenerateCrossSquared = 1e-12f;
// Directions whose dot product is this close to 1 are the same: the wire
// only translates.
const float kSameDirection = 1e-6f;
// A translating wire gets one partition per this many times its smallest
// travel along its length.
const double kTranslationPartitionShare = 10.0;
// An edge whose horizontal share of its direction is below this is nearly
// vertical: the balls at its ends give its lower side.
const double kSteepEdge = 1e-3;
// Points this close (relative to the face or edge size) outside a face or
// beyond an edge's ends still belong to it.
const double kInsideShare = 1e-6;
const float kEmptyBoxCorner = 3e38f;

void WriteWarning(const std::string& text) noexcept
{
    try
    {
        std::cout << "WARNING: " << text << std::endl;
        QVV_DEBUG_LOG("WARNING: " + text);
    }
    catch (...)
    {
    }
}

qvvSolidBox EmptyBox()
{
    qvvSolidBox box;
    box.m_min = Point(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner);
    box.m_max = Point(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner);
    return box;
}

// Truncated toward zero and at least 1; beyond the limit (or infinite) the
// limit, which is reported.
int32_t CountOf(double value, bool& clamped)
{
    if (!(value >= 1.0))
        return 1;
    if (value > double(qvvWireStepCounts::kMaxCount))
    {
        clamped = true;
        return qvvWireStepCounts::kMaxCount;
    }
    return static_cast<int32_t>(value);
}

double WireDistance(const Point& a, const Point& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The lower side of a solid cylinder around the segment p -> q: at (x, y)
// the lower crossing of the vertical line with the infinite cylinder, where
// that crossing lies between the segment's ends (the balls at the ends
// cover the rest).
class WireEdgeSurface
{
public:
    WireEdgeSurface(const Point& p, const Point& q, float radius)
        : m_px(p.x), m_py(p.y), m_pz(p.z), m_radius(radius)
    {
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
        m_length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (m_length > 0.0)
        {
            m_ax = dx / m_length;
            m_ay = dy / m_length;
            m_az = dz / m_length;
        }
        m_horizontal2 = m_ax * m_ax + m_ay * m_ay;
        m_margin = kInsideShare * std::max(m_length, double(radius));
    }

    bool IsSteep() const { return !(m_horizontal2 >= kSteepEdge * kSteepEdge); }
    double GetLength() const { return m_length; }

    bool Evaluate(float x, float y, float& z)
    {
        const double ux = double(x) - m_px, uy = double(y) - m_py;
        const double along = ux * m_ax + uy * m_ay;
        const double b = -2.0 * m_az * along;
        const double c = ux * ux + uy * uy - along * along - double(m_radius) * m_radius;
        const double discriminant = b * b - 4.0 * m_horizontal2 * c;
        if (discriminant < 0.0)
            return false;
        const double h = (-b - std::sqrt(discriminant)) / (2.0 * m_horizontal2);
        const double t = along + h * m_az;
        if (t < -m_margin || t > m_length + m_margin)
            return false;
        z = static_cast<float>(m_pz + h);
        // Towards the axis: out of the material below.
        const double nx = t * m_ax - ux, ny = t * m_ay - uy, nz = t * m_az - h;
        const double scale = m_radius > 0.0f ? 1.0 / m_radius : 1.0;
        m_normal = Point(float(nx * scale), float(ny * scale), float(nz * scale));
        return true;
    }

    Point GetNormal() const { return m_normal; }

private:
    double m_px, m_py, m_pz;
    double m_ax = 0.0, m_ay = 0.0, m_az = 1.0;
    double m_length = 0.0;
    double m_horizontal2 = 0.0;
    double m_margin = 0.0;
    float m_radius;
    Point m_normal;
};

// A plane face limited to its own triangle: outside the triangle the plane
// lies outside the swept solid, and a steep plane would reach far.
class WireFaceSurface
{
public:
    // n: unit normal with n.z > 0.
    WireFaceSurface(const Point& a, const Point& b, const Point& c, const Point& n)
    {
        const Point* corners[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i)
        {
            m_x[i] = corners[i]->x;
            m_y[i] = corners[i]->y;
        }
        m_nx = n.x;
        m_ny = n.y;
        m_nz = n.z;
        m_d = m_nx * a.x + m_ny * a.y + m_nz * double(a.z);
        m_area2 = (m_x[1] - m_x[0]) * (m_y[2] - m_y[0]) - (m_y[1] - m_y[0]) * (m_x[2] - m_x[0]);
        double size = 0.0;
        for (int i = 0; i < 3; ++i)
            size = std::max(size, std::fabs(m_x[i] - m_x[(i + 1) % 3]) +
                                      std::fabs(m_y[i] - m_y[(i + 1) % 3]));
        m_margin = kInsideShare * size * size;
        m_normal = n;
    }

    bool Evaluate(float x, float y, float& z)
    {
        const double sign = m_area2 < 0.0 ? -1.0 : 1.0;
        for (int i = 0; i < 3; ++i)
        {
            const int j = (i + 1) % 3;
            const double edge =
                (m_x[j] - m_x[i]) * (double(y) - m_y[i]) - (m_y[j] - m_y[i]) * (double(x) - m_x[i]);
            if (edge * sign < -m_margin)
                return false;
        }
        z = static_cast<float>((m_d - m_nx * x - m_ny * y) / m_nz);
        return true;
    }

    Point GetNormal() const { return m_normal; }

private:
    double m_x[3], m_y[3];
    double m_nx, m_ny, m_nz, m_d;
    double m_area2;
    double m_margin;
    Point m_normal;
};

SI::FaceScanning::qvvSegmentCollection&
BuildPolygon(SI::FaceScanning::qvvLineSegment* lines, const Point2* corners, int count,
             SI::FaceScanning::qvvSegmentCollection& collection)
{
    Point2 centre(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        centre = centre + corners[i];
    centre = centre * (1.0f / float(count));
    collection.Clear();
    for (int i = 0; i < count; ++i)
    {
        lines[i].SetWithInsidePoint(corners[i], corners[(i + 1) % count], centre);
        collection.Add(&lines[i]);
    }
    return collection;
}

} // namespace

qvvWireIntersector::Piece::Piece(const Point& a, const Point& b) : m_a(a), m_b(b)
{
    const Point d = b - a;
    m_length = static_cast<float>(WireDistance(a, b));
    m_direction = m_length > 0.0f ? d * (1.0f / m_length) : Point(0.0f, 0.0f, 0.0f);
}

namespace
{

qvvIntermediateFieldPool::Buffer TakeSharedBuffer(qvvListSurface& surface,
                                                  const FieldInterleaving& interleaving)
{
    qvvIntermediateFieldPool* pool =
        surface.GetIntersectionStructures().Get(interleaving).GetFieldPool();
    if (pool == nullptr)
        misc::ThrowNullPointerAccess();
    // The wire applies after every patch, as the intersectors that always
    // apply do: the shared buffer never holds cells between calls.
    qvvIntermediateFieldPool::Buffer buffer = pool->GetSharedBuffer();
    if (buffer.IsNull())
        misc::ThrowNullPointerAccess();
    return buffer;
}

} // namespace

qvvWireIntersector::qvvWireIntersector(qvvListSurface& surface,
                                       const qvvSolidIntersectorSubtractionOptions& options,
                                       float radius)
    : qvvSolidIntersectorBase(surface.GetXScaling(), surface.GetYScaling(), options),
      m_field(TakeSharedBuffer(surface, options.m_interleaving)), m_radius(radius),
      m_maximalStepLength(options.m_auxValue),
      m_lowContext(&m_field->GetLowNailSetter(), &GetScanContainer()),
      m_highContext(&m_field->GetHighNailSetter(), &GetScanContainer()),
      m_lowScanner(&m_lowContext), m_highScanner(&m_highContext), m_sweptBox(EmptyBox())
{
    SetRangeToWholeField();
}

qvvWireIntersector::~qvvWireIntersector()
{
    try
    {
        m_field->ApplyToListSurface(GetCurrentOptions().m_renderUpdate);
    }
    catch (...)
    {
        QVV_DEBUG_LOG("Buffered wire cuts lost at destruction.");
    }
}

void qvvWireIntersector::SetInsideBoxParameters(float startMin, float startMax, float endMin,
                                                float endMax)
{
    m_inside[0] = startMin;
    m_inside[1] = startMax;
    m_inside[2] = endMin;
    m_inside[3] = endMax;
}

qvvWireStepCounts qvvWireIntersector::ComputeStepCounts(const Piece& s, const Piece& e,
                                                        float maximalStepLength, float maxStepAngle)
{
    qvvWireStepCounts counts;
    const double d1 = WireDistance(s.m_a, e.m_a);
    const double d2 = WireDistance(s.m_b, e.m_b);
    const double meanTravel = (d1 + d2) / 2.0;
    const double smallestTravel = std::min(d1, d2);
    const float dot = s.m_direction.Dot(e.m_direction);
    if (std::fabs(dot - 1.0f) <= kSameDirection)
    {
        counts.m_steps = 1;
        if (smallestTravel > 0.0)
            counts.m_partitions =
                CountOf(std::trunc(double(std::max(s.m_length, e.m_length)) /
                                   (kTranslationPartitionShare * smallestTravel)) +
                            1.0,
                        counts.m_clamped);
        return counts;
    }
    const float angle = MATH::SafeAcos(dot);
    counts.m_steps = CountOf(std::trunc(double(angle) / double(maxStepAngle)), counts.m_clamped);
    double stepLength = meanTravel / counts.m_steps;
    const double byLength = std::trunc(meanTravel / double(maximalStepLength)) + 1.0;
    if (byLength < double(counts.m_steps))
    {
        counts.m_steps = CountOf(byLength, counts.m_clamped);
        stepLength = maximalStepLength;
    }
    const double meanLength = (double(s.m_length) + double(e.m_length)) / 2.0;
    counts.m_partitions = CountOf(std::trunc(meanLength / stepLength) + 1.0, counts.m_clamped);
    return counts;
}

void qvvWireIntersector::ResetChanged()
{
    m_field->ResetChanged();
}

bool qvvWireIntersector::HasChanged() const
{
    return m_field->HasChanged();
}

void qvvWireIntersector::ApplyBuffered()
{
    m_field->ApplyToListSurface(GetCurrentOptions().m_renderUpdate);
}

void qvvWireIntersector::SetCutMarker(const qvvCutMarker* marker)
{
    ApplyBuffered();
    m_field->SetCutMarker(marker != nullptr ? *marker : qvvCutMarker());
}

void qvvWireIntersector::SetRangeUnbounded()
{
    // The wire never scans beyond the grid: a far patch would walk rows
    // that hold no nail.
    SetRangeToWholeField();
}

void qvvWireIntersector::SetRangeToWholeField()
{
    qvvFieldCoordinateScanBounding_AABB b;
    b.m_colLo = 0;
    b.m_colHi = GetScalingX().m_count - 1;
    b.m_rowLo = 0;
    b.m_rowHi = GetScalingY().m_count - 1;
    m_lowContext.m_bounding = b;
    m_highContext.m_bounding = b;
}

void qvvWireIntersector::SetRangeFromBox(const qvvSolidBox&)
{
    SetRangeToWholeField();
}

qvvCellRange qvvWireIntersector::GetRange() const
{
    const qvvFieldCoordinateScanBounding_AABB& b = m_lowContext.m_bounding;
    return qvvCellRange{b.m_colLo, b.m_colHi, b.m_rowLo, b.m_rowHi};
}

void qvvWireIntersector::CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                                 const qvvSolidPosition& end,
                                 const qvvSolidIntersectorSubtractionOptions& options, bool,
                                 const qvvCutMarker* marker)
{
    result = qvvSolidIntersectionResult();
    m_field->SetCutMarker(marker != nullptr ? *marker : qvvCutMarker());
    m_field->SetCuttingResultContext(options.m_cuttingResult);
    m_sweptBox = EmptyBox();
    m_lastCounts = qvvWireStepCounts();

    float interval[4];
    std::copy(m_inside, m_inside + 4, interval);
    const bool startUsable =
        std::isfinite(interval[0]) && std::isfinite(interval[1]) && interval[0] <= interval[1];
    const bool endUsable =
        std::isfinite(interval[2]) && std::isfinite(interval[3]) && interval[2] <= interval[3];
    // A wire outside the box at both ends removes nothing.
    if (!startUsable && !endUsable)
    {
        result.m_changed = HasChanged();
        return;
    }
    // Outside at one end only: the wire enters or leaves the box. A reversed
    // interval would turn the piece by half a turn and sweep the wire
    // through every direction between; the piece keeps its direction.
    for (int k = 0; k < 4; k += 2)
    {
        const bool usable = k == 0 ? startUsable : endUsable;
        if (usable)
            continue;
        if (std::isfinite(interval[k]) && std::isfinite(interval[k + 1]))
            std::swap(interval[k], interval[k + 1]);
        else
        {
            interval[k] = interval[2 - k];
            interval[k + 1] = interval[3 - k];
        }
    }

    const Point p0 = start.GetPosition(), a0 = start.GetOrientation().GetVector();
    const Point p1 = end.GetPosition(), a1 = end.GetOrientation().GetVector();
    const Piece s(p0 + a0 * interval[0], p0 + a0 * interval[1]);
    const Piece e(p1 + a1 * interval[2], p1 + a1 * interval[3]);
    m_sweptBox = ComputeEnlargedPointsBox(s.m_a, s.m_b, e.m_a, e.m_b, m_radius);

    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    m_lastCounts = ComputeStepCounts(s, e, m_maximalStepLength, debug->WireMaxStepAngle);
    if (m_lastCounts.m_clamped && !m_clampReported)
    {
        m_clampReported = true;
        WriteWarning("Wire step or partition count limited to " +
                     std::to_string(qvvWireStepCounts::kMaxCount) + ".");
    }
    const int32_t steps = m_lastCounts.m_steps;
    const int32_t partitions = m_lastCounts.m_partitions;
    QVV_DEBUG_LOG("Computed wire-stepnum: " + std::to_string(steps) +
                  ", partition-num: " + std::to_string(partitions));

    const int32_t firstStep = debug->WireMinStep >= 0 ? debug->WireMinStep : 0;
    const int32_t lastStep = debug->WireMaxStep >= 0 ? debug->WireMaxStep : steps - 1;
    const int32_t firstPartition = debug->WireMinPartition >= 0 ? debug->WireMinPartition : 0;
    const int32_t lastPartition = std::min(
        partitions - 1, debug->WireMaxPartition >= 0 ? debug->WireMaxPartition : partitions - 1);

    const float inverseSteps = 1.0f / static_cast<float>(steps);
    const Point moveA = e.m_a - s.m_a;
    const Point moveB = e.m_b - s.m_b;
    Piece previous = s;
    for (int32_t r = 0; r < steps; ++r)
    {
        const float f = static_cast<float>(r + 1) * inverseSteps;
        const Piece current(s.m_a + moveA * f, s.m_b + moveB * f);
        if (r >= firstStep && r <= lastStep)
        {
            const float lp = previous.m_length / static_cast<float>(partitions);
            const float lc = current.m_length / static_cast<float>(partitions);
            for (int32_t d = firstPartition; d <= lastPartition; ++d)
            {
                const float d0 = static_cast<float>(d), d1 = static_cast<float>(d + 1);
                const Piece q0(previous.m_a + previous.m_direction * (d0 * lp),
                               previous.m_a + previous.m_direction * (d1 * lp));
                const Piece q1(current.m_a + current.m_direction * (d0 * lc),
                               current.m_a + current.m_direction * (d1 * lc));
                CutPatch(q0, q1, options);
            }
        }
        previous = current;
    }
    m_field->ApplyToListSurface(options.m_renderUpdate);
    result.m_changed = HasChanged();
}

void qvvWireIntersector::CutPatch(const Piece& p0, const Piece& p1,
                                  const qvvSolidIntersectorSubtractionOptions& options)
{
    const Point corners[4] = {p0.m_a, p0.m_b, p1.m_a, p1.m_b};
    ScanPatch(m_lowScanner, corners);
    // The upper bounds are the lower ones of the patch mirrored in z; the
    // high setter's scanner mirrors the heights back.
    Point mirrored[4];
    for (int i = 0; i < 4; ++i)
        mirrored[i] = Point(corners[i].x, corners[i].y, -corners[i].z);
    ScanPatch(m_highScanner, mirrored);
    // One patch at a time: the union of patches is not convex, and one
    // interval per nail holds only a convex solid.
    m_field->ApplyToListSurface(options.m_renderUpdate);
}

template <class Scanner>
void qvvWireIntersector::ScanPatch(Scanner& scanner, const Point corners[4])
{
    using SI::FaceScanning::qvvEllipseSegment;
    using SI::FaceScanning::qvvLineSegment;
    using SI::FaceScanning::qvvSegmentCollection;
    const qvvFieldScanContainer* container = &GetScanContainer();
    const float r = m_radius;
    qvvSegmentCollection collection;

    // The lower side of the patch's hull grown by the radius is made of the
    // balls at its corners, the cylinders along its six edges and its faces
    // moved down by the radius; each piece lies inside the grown hull, so
    // the lowest of them is the hull's lower side.
    for (int i = 0; i < 4; ++i)
    {
        qvvEllipseSegment circle(container);
        circle.SetFull(Point2(corners[i].x, corners[i].y), r, r, Point2(0.0f, 1.0f));
        collection.Clear();
        collection.Add(&circle);
        scanner.ScanSphere(collection, corners[i], r);
    }

    static const int kEdges[6][2] = {{0, 1}, {2, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
    for (const auto& edge : kEdges)
    {
        const Point& p = corners[edge[0]];
        const Point& q = corners[edge[1]];
        WireEdgeSurface surface(p, q, r);
        if (surface.GetLength() <= kDegenerateEdge || surface.IsSteep())
            continue;
        const Point2 p2(p.x, p.y), q2(q.x, q.y);
        Point2 u = q2 - p2;
        const float length = u.Length();
        u = u * (1.0f / length);
        const Point2 n(-u.y, u.x);
        const Point2 rectangle[4] = {p2 - u * r - n * r, q2 + u * r - n * r, q2 + u * r + n * r,
                                     p2 - u * r + n * r};
        qvvLineSegment lines[4] = {qvvLineSegment(container), qvvLineSegment(container),
                                   qvvLineSegment(container), qvvLineSegment(container)};
        scanner.Scan(BuildPolygon(lines, rectangle, 4, collection), surface);
    }

    static const int kFaces[4][3] = {{0, 1, 2}, {0, 1, 3}, {2, 3, 1}, {2, 3, 0}};
    for (const auto& face : kFaces)
    {
        const Point& a = corners[face[0]];
        const Point& b = corners[face[1]];
        const Point& c = corners[face[2]];
        if (WireDistance(a, b) <= kDegenerateEdge || WireDistance(b, c) <= kDegenerateEdge ||
            WireDistance(c, a) <= kDegenerateEdge)
            continue;
        Point normal = (b - a).Cross(c - a);
        const float cross2 = normal.Dot(normal);
        if (cross2 <= kDegenerateCrossSquared)
            continue;
        normal = normal * (1.0f / std::sqrt(cross2));
        if (normal.z < 0.0f)
            normal = -normal;
        // A vertical face has no lower side of its own.
        if (normal.z <= SI::kHorizontalZ)
            continue;
        const Point shift = normal * r;
        const Point a1 = a - shift, b1 = b - shift, c1 = c - shift;
        WireFaceSurface surface(a1, b1, c1, normal);
        const Point2 triangle[3] = {Point2(a1.x, a1.y), Point2(b1.x, b1.y), Point2(c1.x, c1.y)};
        qvvLineSegment lines[3] = {qvvLineSegment(container), qvvLineSegment(container),
                                   qvvLineSegment(container)};
        scanner.Scan(BuildPolygon(lines, triangle, 3, collection), surface);
    }
}

} // namespace Verifier
