/*
 * Offsets polylines to one side and returns the result as a new contour. Each polyline is copied,
 * cleaned of close points and simplified, then its segments are moved to the right one by one and
 * the gaps at the corners are filled with arcs. The raw curves of all polylines are gathered
 * before they are trimmed together against the cleaned input. A left offset is computed as the
 * right offset of the reversed path, and the result is reversed back at the end.
 */
#include "foundation/cadcam/qv2dPolygonOffseter.h"

#include "foundation/cadcam/SimplifyPolyline.h"
#include "foundation/cadcam/qv2dContourDeepCopyVisitor.h"
#include "foundation/cadcam/qvOffsetTrimming.h"
#include "foundation/geometry/RemoveClosePoints.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

double Cross(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    return a.GetX() * b.GetY() - a.GetY() * b.GetX();
}

double Dot(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    return a.GetX() * b.GetX() + a.GetY() * b.GetY();
}

const qv2dPoint<double>& Deref(const misc::qvAutoPointer<qv2dPoint<double>>& point)
{
    if (point.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    return *point;
}

misc::qvAutoPointer<qv2dLine<double>>
AsLine(const misc::qvAutoPointer<qv2dGeometry<double>>& element)
{
    const misc::qvAutoPointer<qv2dLine<double>> line =
        misc::DynamicPointerCast<qv2dLine<double>>(element);
    if (line.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    return line;
}

// Compares the end points without a tolerance: a polyline whose ends differ even slightly counts
// as open and gets no join at its seam. Fewer than two points are never closed.
bool IsClosedExactly(const qv2dPolyLine<double>& polyline)
{
    if (polyline.GetPointCount() < 2)
        return false;
    const qv2dPoint<double>& first = Deref(polyline.GetPoints().front());
    const qv2dPoint<double>& last = Deref(polyline.GetPoints().back());
    return first.GetX() == last.GetX() && first.GetY() == last.GetY();
}

} // namespace

void OffsetLine(qv2dLine<double>& line, double startDistance, double endDistance)
{
    const qv2dPoint<double>& s = Deref(line.GetStartPoint());
    const qv2dPoint<double>& e = Deref(line.GetEndPoint());
    const double dx = e.GetX() - s.GetX();
    const double dy = e.GetY() - s.GetY();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    // The direction turned a quarter to the left, scaled to length one. A line from (0,0) to
    // (10,0) has the normal (0,1), so distances of 2 move it to y = 2 and distances of -2 to y =
    // -2.
    const double nx = -dy / length;
    const double ny = dx / length;
    // Both new points are computed before either is set, because s and e refer to the points that
    // the setters replace.
    misc::qvAutoPointer<qv2dPoint<double>> start(
        new qv2dPoint<double>(s.GetX() + startDistance * nx, s.GetY() + startDistance * ny));
    misc::qvAutoPointer<qv2dPoint<double>> end(
        new qv2dPoint<double>(e.GetX() + endDistance * nx, e.GetY() + endDistance * ny));
    line.SetStartPoint(start);
    line.SetEndPoint(end);
}

misc::qvAutoPointer<qv2dContour<double>> OffsetSegments(const qv2dPolyLine<double>& polyline,
                                                        double distance)
{
    misc::qvAutoPointer<qv2dContour<double>> raw(new qv2dContour<double>());
    const auto& points = polyline.GetPoints();
    for (auto it = points.begin(); it != points.end(); ++it)
    {
        // Pairs each point with its successor, so n points give n - 1 segments, and an empty or
        // single-point polyline gives an empty contour.
        auto next = std::next(it);
        if (next == points.end())
            break;
        misc::qvAutoPointer<qv2dLine<double>> line(new qv2dLine<double>(*it, *next));
        // OffsetLine measures to the left, so the negative distance moves the segment to the
        // right.
        OffsetLine(*line, -distance, -distance);
        raw->PushBack(line);
    }
    return raw;
}

// Decides whether moving two consecutive segments to the right tears them apart at their common
// corner. That happens at a left turn, where g is positive: directions (10,0) and (0,10) give g =
// 100. At a right turn the moved segments cross instead, and trimming deals with them.
bool NeedsJoin(const qv2dLine<double>& a, const qv2dLine<double>& b)
{
    const qv2dPoint<double> da = Deref(a.GetEndPoint()) - Deref(a.GetStartPoint());
    const qv2dPoint<double> db = Deref(b.GetEndPoint()) - Deref(b.GetStartPoint());
    const qv2dPoint<double> rightOfB(db.GetY(), -db.GetX());
    const double g = Dot(da, rightOfB);
    if (g > kOffsetJoinTolerance)
        return true;
    // With parallel directions g is about zero, and the dot product tells straight on from turning
    // back. (10,0) followed by (-10,0) gives -100 and needs an arc around the tip; straight on
    // gives a positive value and needs none.
    return std::fabs(g) <= kOffsetJoinTolerance && Dot(da, db) < -kOffsetJoinTolerance;
}

// Builds the arc around the original corner that leads from the end of a to the start of b.
// Returns null when the two points coincide or the sweep is negligible, and throws when the
// distances do not fit a circle around the vertex. For a corner at (10,0), a left turn from +x to
// +y and a distance of 2, the arc joins (10,-2) and (12,0) with radius 2.
misc::qvAutoPointer<qv2dGeometry<double>>
CreateJoinArc(const qv2dLine<double>& a, const qv2dLine<double>& b, double distance,
              double tolerance, const misc::qvAutoPointer<qv2dPoint<double>>& vertex)
{
    const qv2dPoint<double>& v = Deref(vertex);
    // Both moved segments must be equally far from the vertex, otherwise no single radius fits
    // both ends.
    if (std::fabs(a.GetSegmentDistance(v) - b.GetSegmentDistance(v)) > tolerance)
        throw misc::qvException(0, "Arc creator - computed radii are different", nullptr);
    const qv2dPoint<double>& aEnd = Deref(a.GetEndPoint());
    const qv2dPoint<double>& bStart = Deref(b.GetStartPoint());
    const qv2dPoint<double> gap = bStart - aEnd;
    if (Dot(gap, gap) <= kOffsetJoinCoincidentSquared)
        return misc::qvAutoPointer<qv2dGeometry<double>>();

    const qv2dPoint<double> vs = aEnd - v;
    const qv2dPoint<double> ve = bStart - v;
    const double radius = std::sqrt(Dot(vs, vs));
    const qv2dPoint<double> da = aEnd - Deref(a.GetStartPoint());
    const qv2dPoint<double> db = Deref(b.GetEndPoint()) - bStart;
    // True when the arc's end vectors turn the same way as the segments. For an exact reversal the
    // cross product is zero, so this is false and the sweep below stays as computed.
    const bool sameTurn = Cross(da, db) * Cross(vs, ve) > 0;

    const double start = GetAngleBetweenVectors(vs, qv2dPoint<double>(1, 0));
    double sweep = GetAngleBetweenVectors(ve, vs);
    if (std::fabs(sweep) <= kOffsetJoinTolerance)
        return misc::qvAutoPointer<qv2dGeometry<double>>();
    // Takes the short way round when the angle came out as the long one: 270 degrees becomes -90.
    if (sweep > kOffsetJoinHalfTurn && sameTurn)
        sweep -= 360;
    misc::qvAutoPointer<qv2dArc<double>> arc(new qv2dArc<double>(vertex, radius, start, sweep));
    // The radius comes from the end of a, so this also catches a vertex that does not belong to
    // this pair of segments.
    if (std::fabs(radius - distance) > tolerance)
        throw misc::qvException(0, "Arc creator - calculated and given radii are different",
                                nullptr);
    if (sweep < -kOffsetJoinTolerance)
        arc->Reverse();
    return arc;
}

// Rebuilds raw with the join arcs inserted between its lines. It expects raw to hold the lines
// that OffsetSegments made from the same polyline, since element i is matched with the corner
// points[i + 1] and an element that is not a line throws.
void AddJoinArcs(qv2dContour<double>& raw, const qv2dPolyLine<double>& polyline, double distance,
                 double tolerance)
{
    // The loop works from copies of the lists, because raw is emptied and refilled at the end.
    const std::vector<misc::qvAutoPointer<qv2dGeometry<double>>> elements(raw.GetElements().begin(),
                                                                          raw.GetElements().end());
    const std::vector<misc::qvAutoPointer<qv2dPoint<double>>> points(polyline.GetPoints().begin(),
                                                                     polyline.GetPoints().end());
    const bool closed = IsClosedExactly(polyline);
    qv2dContour<double> joined;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        joined.PushBack(elements[i]);
        const bool last = i + 1 == elements.size();
        if (last && !closed)
            break;
        // A join goes between the element and its successor, so right after it.
        const misc::qvAutoPointer<qv2dLine<double>> a = AsLine(elements[i]);
        // In a closed polyline the last segment is joined to the first. A square has 5 points and
        // 4 segments, so the last join uses points[4], which repeats points[0].
        const misc::qvAutoPointer<qv2dLine<double>> b =
            AsLine(last ? elements[0] : elements[i + 1]);
        if (i + 1 >= points.size())
            break;
        if (NeedsJoin(*a, *b))
        {
            const misc::qvAutoPointer<qv2dGeometry<double>> join =
                CreateJoinArc(*a, *b, distance, tolerance, points[i + 1]);
            if (!join.IsNull())
                joined.PushBack(join);
        }
    }
    raw.Clear();
    raw.SpliceBack(joined);
}

template <class T>
qv2dPolygonOffseter<T>::qv2dPolygonOffseter(int32_t crossoverMode, int32_t secondSetting,
                                            int32_t rightSide)
    : m_crossoverMode(crossoverMode), m_secondSetting(secondSetting), m_rightSide(rightSide)
{
}

template <class T>
misc::qvAutoPointer<qv2dContour<T>> qv2dPolygonOffseter<T>::Offset(const qv2dPolyLine<T>& input,
                                                                   T distance) const
{
    // A single polyline takes the same path as a list, so the checks and the tolerance rule are
    // identical.
    return OffsetPolylines(std::vector<qv2dPolyLine<T>>(1, input), distance);
}

template <class T>
misc::qvAutoPointer<qv2dContour<T>>
qv2dPolygonOffseter<T>::OffsetPolylines(const std::vector<qv2dPolyLine<T>>& inputs,
                                        T distance) const
{
    if (m_crossoverMode == 0)
        throw qvcadcamException(qvcadcamException::LINE_CROSSOVER_NOT_IMPLEMENTED);
    // The side is chosen by m_rightSide and not by the sign of the distance.
    if (distance < 0)
        throw qvcadcamException(qvcadcamException::NEGATIVE_OFFSET_DISTANCE);

    misc::qvAutoPointer<qv2dContour<T>> result(new qv2dContour<T>());
    // Below this limit nothing is moved, joined or trimmed: the result holds one copied polyline
    // per input, in the original order and direction.
    if (distance <= kOffsetMinDistance)
    {
        // Deep copies, so that the result shares nothing with the input.
        for (const qv2dPolyLine<T>& input : inputs)
            result->PushBack(
                misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dPolyLine<T>(DeepCopyPolyline(input))));
        return result;
    }

    std::vector<qv2dPolyLine<T>> prepared;
    prepared.reserve(inputs.size());
    double smallestDiagonal = 1e308;
    for (const qv2dPolyLine<T>& input : inputs)
    {
        prepared.push_back(DeepCopyPolyline(input));
        // OffsetSegments only moves to the right, and the left side of a path is the right side of
        // its reverse. The copy is reversed, so the caller's polyline keeps its direction.
        if (!m_rightSide)
            prepared.back().Reverse();
        const qv2dBoundingBox<T>& box = input.GetBoundingBox();
        const double dx = box.m_max.x - box.m_min.x;
        const double dy = box.m_max.y - box.m_min.y;
        smallestDiagonal = std::min(smallestDiagonal, std::sqrt(dx * dx + dy * dy));
    }
    // The smallest bounding box sets the tolerance for all inputs, so that a small polyline next
    // to a large one is not simplified by the large one's scale. Boxes with diagonals 5 and 500
    // both use 5.
    const double tolerance = kOffsetRelativeTolerance * smallestDiagonal;

    std::vector<qv2dPolyLine<T>> cleaned;
    cleaned.reserve(prepared.size());
    // Close points go first. A segment without length would make OffsetLine throw.
    for (const qv2dPolyLine<T>& polyline : prepared)
        cleaned.push_back(SimplifyPolyline(RemoveClosePoints(polyline, tolerance), tolerance));
    // Released before the trimming, whose objects make the peak of memory.
    std::vector<qv2dPolyLine<T>>().swap(prepared);

    qv2dContour<T> raw;
    for (const qv2dPolyLine<T>& polyline : cleaned)
    {
        // Each polyline is offset and joined on its own, so no arc connects two separate
        // polylines.
        misc::qvAutoPointer<qv2dContour<T>> segments = OffsetSegments(polyline, distance);
        AddJoinArcs(*segments, polyline, distance, tolerance);
        raw.SpliceBack(*segments);
    }
    // Runs once over the gathered curves and receives all cleaned polylines, so an offset curve
    // can also be checked against its neighbours.
    intersect::TrimOffsetCurve(raw, cleaned, distance);

    *result = DeepCopyContour(raw);
    // Undoes the reversal made for the left side, so that the result runs in the input's
    // direction.
    if (!m_rightSide)
        result->Reverse();
    return result;
}

template class qv2dPolygonOffseter<double>;

} // namespace cadcam
