/*
 * Turns the motion of a flat polygon between frames into planes for a low or a high scanner. Sweep
 * draws up to two triangles for each polygon edge, plus a cap where a run begins; Close draws the
 * cap where it ends, so moves joined in one run have no caps between them. SetFrame places the
 * polygon, Sweep calls follow, and Close ends the run but keeps the last frame for a later one. A
 * sweeper draws the caps of one side only, so bounding the volume takes a lower and an upper
 * sweeper moved through the same frames.
 */
#include "verifier/simulation/qvvPolygonSweeper.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvSweepDirections.h"
#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

typedef qvvPolygonSweeper::Point Point;
typedef qvvPolygonSweeper::Point2 Point2;

// Vectors and motion components this small count as none.
const float kZeroLength = 1e-6f;
const float kZeroComponent = 1e-6f;

const char* const kSweeperSource = "qvVerifierCore/inc/qvvPolygonSweeper";
const int kSelfOverlapLine = 278;

// The unit direction of v, the zero vector when v is too short.
Point Direction(const Point& v)
{
    // The negated test also sends a NaN length to the zero vector.
    const float length = v.Length();
    if (!(length > kZeroLength))
        return Point(0.0f, 0.0f, 0.0f);
    return v * (1.0f / length);
}

// Unlike Direction, this rejects only a length of exactly zero, so the short cross product of two
// nearly parallel directions is still normalised.
Point UnitOrThrow(const Point& v)
{
    const float length = v.Length();
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return v * (1.0f / length);
}

std::vector<Point2> CounterClockwise(const cadcam::qv2dPolyLine<double>& contour)
{
    std::vector<Point2> polygon;
    for (const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& point : contour.GetPoints())
        polygon.emplace_back(static_cast<float>(point->GetX()), static_cast<float>(point->GetY()));
    // The edge loops close the polygon by index, so a repeated end point would add an edge of no
    // length. A square (0,0), (0,1), (1,1), (1,0), (0,0) keeps four points and, with signed area
    // -1, is reversed to (1,0), (1,1), (0,1), (0,0).
    if (polygon.size() > 1 && polygon.front().x == polygon.back().x &&
        polygon.front().y == polygon.back().y)
        polygon.pop_back();
    if (polygon.size() > 2 && cadcam::GetSignedArea(contour) < 0.0)
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// The contour lies in the frame's local x-z plane, so its normal is local y. This has to match the
// way ComputeVertices places the points.
const Point kPlaneNormal(0.0f, 1.0f, 0.0f);

// Whether some vertex moves further than the tolerance.
bool MovesBeyond(const std::vector<Point>& from, const std::vector<Point>& to, float tolerance)
{
    for (size_t i = 0; i < from.size(); ++i)
    {
        const Point d = to[i] - from[i];
        if (d.Dot(d) > tolerance * tolerance)
            return true;
    }
    return false;
}

} // namespace

qvvPolygonSweeper::qvvPolygonSweeper(LowScanner& scanner, const qvvFieldScanContainer& container,
                                     float gridTolerance,
                                     const cadcam::qv2dPolyLine<double>& contour)
    : qvvPolygonSweeper(&scanner, nullptr, container, gridTolerance, contour, kLowerSide)
{
}

qvvPolygonSweeper::qvvPolygonSweeper(HighScanner& scanner, const qvvFieldScanContainer& container,
                                     float gridTolerance,
                                     const cadcam::qv2dPolyLine<double>& contour)
    : qvvPolygonSweeper(nullptr, &scanner, container, gridTolerance, contour, kUpperSide)
{
}

qvvPolygonSweeper::qvvPolygonSweeper(LowScanner* low, HighScanner* high,
                                     const qvvFieldScanContainer& container, float gridTolerance,
                                     const cadcam::qv2dPolyLine<double>& contour, int side)
    : m_lowScanner(low), m_highScanner(high), m_container(&container),
      m_gridTolerance(gridTolerance), m_polygon(CounterClockwise(contour)), m_firstFace(&container),
      m_secondFace(&container), m_side(side)
{
    m_lines.reserve(m_polygon.size());
    // The collection takes plain pointers, while m_lines holds the segments themselves and must
    // keep them as long as the collection is used.
    for (size_t i = 0; i < m_polygon.size(); ++i)
    {
        m_lines.push_back(std::make_shared<SI::FaceScanning::qvvLineSegment>(&container));
        m_collection.Add(m_lines.back().get());
    }
    m_previousVertices.resize(m_polygon.size());
    m_currentVertices.resize(m_polygon.size());
}

qvvPolygonSweeper::~qvvPolygonSweeper() = default;

void qvvPolygonSweeper::SnapRows(Point& a, Point& b) const
{
    // Corners a hair apart across a row would let the row slip between two
    // segments of the outline.
    if (std::fabs(a.y - b.y) <= m_gridTolerance)
        a.y = b.y = std::max(a.y, b.y);
}

void qvvPolygonSweeper::ComputeVertices(const MATH::Frame<float>& frame,
                                        std::vector<Point>& vertices) const
{
    // The contour's second coordinate becomes local z: point (2,3) in an unrotated frame at
    // (10,20,30) lands at (12,20,33).
    const size_t count = m_polygon.size();
    for (size_t i = 0; i < count; ++i)
        vertices[i] = frame.m_orientation.Rotate(Point(m_polygon[i].x, 0.0f, m_polygon[i].y)) +
                      frame.m_position;
    for (size_t i = 0; i < count; ++i)
        SnapRows(vertices[i], vertices[(i + 1) % count]);
}

// Draws nothing and forgets an open run, so Close must come first if that run still needs its end
// cap.
void qvvPolygonSweeper::SetFrame(const MATH::Frame<float>& frame)
{
    m_previousFrame = frame;
    m_hasPreviousFrame = true;
    ComputeVertices(frame, m_previousVertices);
    m_startCapDone = false;
}

void qvvPolygonSweeper::Sweep(const MATH::Frame<float>& frame)
{
    if (!m_hasPreviousFrame)
        SetFrame(frame);
    // Small moves add up, because the comparison is with the last frame drawn: at a tolerance of
    // 0.01, a first step of 0.006 is skipped, and a second one in the same direction is measured
    // as 0.012 and drawn.
    ComputeVertices(frame, m_currentVertices);
    // A move below the grid's resolution (the rounding left between frames
    // meant to be one) has no direction of its own: its noise would turn
    // the caps to the wrong side. The next move starts from the old frame.
    if (!MovesBeyond(m_previousVertices, m_currentVertices, m_gridTolerance))
        return;
    Point n = m_previousFrame.m_orientation.Rotate(kPlaneNormal);
    const size_t count = m_polygon.size();
    bool flipped = false;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t j = (i + 1) % count;
        const EdgeMotion motion =
            RasterizeLineSegmentMove(m_previousVertices[i], m_previousVertices[j],
                                     m_currentVertices[i], m_currentVertices[j], n);
        // The last clear motion decides the direction of the whole polygon.
        for (float component : {motion.m_b, motion.m_c})
            if (std::fabs(component) > kZeroComponent)
                flipped = component < 0.0f;
    }
    // After the sign change n points along the motion, into the swept volume, as the start cap
    // needs.
    m_flipped = flipped;
    if (m_flipped)
        n = -n;
    if (!m_startCapDone)
        DrawCap(m_previousFrame, m_previousVertices, n);
    m_previousFrame = frame;
    // The vertices reached become the next start. The old ones serve only as storage, which the
    // next ComputeVertices overwrites.
    m_previousVertices.swap(m_currentVertices);
    m_startCapDone = true;
}

// The end cap faces back against the motion, hence the negated normal. Clearing the flag makes a
// second Close do nothing and lets the next Sweep draw a start cap at the kept frame.
void qvvPolygonSweeper::Close()
{
    if (!m_hasPreviousFrame || !m_startCapDone)
        return;
    Point n = m_previousFrame.m_orientation.Rotate(kPlaneNormal);
    if (m_flipped)
        n = -n;
    DrawCap(m_previousFrame, m_previousVertices, -n);
    m_startCapDone = false;
}

// The edge p0-p1 moves to p2-p3, and the area between them is split along the diagonal p0-p3. The
// corners are taken by value, so the snapping here does not alter the stored vertices.
qvvPolygonSweeper::EdgeMotion
qvvPolygonSweeper::RasterizeLineSegmentMove(Point p0, Point p1, Point p2, Point p3, const Point& n)
{
    EdgeMotion motion;
    SnapRows(p0, p1);
    SnapRows(p1, p3);
    SnapRows(p3, p2);
    SnapRows(p2, p0);
    SnapRows(p0, p3);
    SnapRows(p1, p2);

    const Point d10 = Direction(p1 - p0);
    const Point d32 = Direction(p3 - p2);
    const Point d20 = Direction(p2 - p0);
    const Point d31 = Direction(p3 - p1);
    for (const Point* d : {&d10, &d32, &d20, &d31})
        if (qvvUnitVectorDirections(*d).IsZero())
            return motion;

    // Taken from unit directions, these measure the slope against the polygon's plane, not the
    // distance: a path (3,4,0) with n = (0,1,0) gives 0.8.
    const float b = n.Dot(d20);
    const float c = n.Dot(d31);
    motion.m_b = b;
    motion.m_c = c;
    const bool bZero = std::fabs(b) <= kZeroComponent;
    const bool cZero = std::fabs(c) <= kZeroComponent;
    // The edge moves inside the polygon's plane: no face of its own.
    if (bZero && cZero)
        return motion;
    if (!bZero && !cZero && b * c < 0.0f)
    {
        qvvDebugLog(kSweeperSource, kSelfOverlapLine,
                    "Self overlapping polygon-sweep not yet supported by "
                    "qvvPolygonSweeper::RasterizeLineSegmentMove!");
        return motion;
    }
    // Both normals point into the swept volume.
    if (!cZero)
    {
        // With d10 = (1,0,0) and d31 = (0,1,0) the product is (0,0,1). Motion the other way,
        // (0,-1,0), gives (0,0,-1), and the negative c turns it back to (0,0,1), so the normal
        // keeps its side whichever way the edge moves.
        Point j = UnitOrThrow(d10.Cross(d31));
        if (c < 0.0f)
            j = -j;
        ScanFace(m_firstFace, p0, p1, p3, j);
    }
    if (!bZero)
    {
        Point l = UnitOrThrow(d32.Cross(d20));
        if (b < 0.0f)
            l = -l;
        if (cZero)
            ScanFace(m_secondFace, p0, p3, p2, l);
        else
            ScanFace(m_secondFace, p0, p2, p3, l);
    }
    return motion;
}

// The outline needs only x and y of the corners; height comes from the plane through a. The face
// object is reused for the next edge, so it is scanned at once.
void qvvPolygonSweeper::ScanFace(SI::qvvTriangleOutline& face, const Point& a, const Point& b,
                                 const Point& c, const Point& normal)
{
    const Point m = Handed(normal);
    face.SetTriangle(Point2(a.x, a.y), Point2(b.x, b.y), Point2(c.x, c.y),
                     qvvUnitVectorDirections(m));
    if (face.IsInactive())
        return;
    ScanPlane(face.GetCollection(), Handed(a), m);
}

void qvvPolygonSweeper::DrawCap(const MATH::Frame<float>& frame, const std::vector<Point>& vertices,
                                const Point& normal)
{
    // The lower sweeper draws the caps that face up into the volume, the
    // upper one those that face down.
    if ((normal.z >= 0.0f) == (m_side == kUpperSide))
        return;
    const size_t count = vertices.size();
    if (count < 3)
        return;
    const Point planeNormal = frame.m_orientation.Rotate(kPlaneNormal);
    // The outline's inside must lie right of every segment as seen from
    // above; the polygon runs counter-clockwise about the negated plane
    // normal.
    const bool inOrder = (planeNormal.Dot(normal) > 0.0f) != (m_side == kUpperSide);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t k = (i + 1) % count;
        const Point& a = inOrder ? vertices[i] : vertices[k];
        const Point& b = inOrder ? vertices[k] : vertices[i];
        m_lines[i]->SetRightSideInside(Point2(a.x, a.y), Point2(b.x, b.y), false);
    }
    // Must follow the loop, since the segments have just received new ends and the scan below
    // works on the collection.
    m_collection.UpdateRowRange();
    ScanPlane(m_collection, Handed(vertices[0]), Handed(normal));
}

// The constructors set exactly one of the two scanners, so a null low scanner means that the high
// one is there.
void qvvPolygonSweeper::ScanPlane(SI::FaceScanning::qvvSegmentCollection& collection,
                                  const Point& point, const Point& normal)
{
    if (m_lowScanner != nullptr)
        m_lowScanner->ScanPlaneWithNormal(collection, point, normal);
    else
        m_highScanner->ScanPlaneWithNormal(collection, point, normal);
}

} // namespace Verifier
