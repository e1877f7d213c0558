/*
 * Keeps a chain of straight segments in two parallel lists: the shared points in m_points and, in
 * the inherited m_elements, one line between each pair of neighbours. Elements enter through
 * PushBack and a caster, points through AddPoint and AppendPoint, and InsertPoint and RemovePoint
 * edit the middle. Every edit has to change both lists in step, because a segment is found by the
 * index of its point. Box and length are cached: additions extend a valid box, while removals can
 * shrink it and so need a recalculation. SegmentIterator and GetSignedArea work from the points
 * alone.
 */
#include "foundation/geometry/qv2dPolyLine.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLineCaster.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <iterator>

namespace cadcam
{

namespace
{

// Thrown by both GetStartPoint and GetEndPoint when there are no points.
constexpr int32_t kEmptyPolyLineEndPoint = 2230;
const char* const kRemovePointBadArgument = "PolyLine::RemovePoint(). Bad Argument.";
const char* const kNoListPosition = "Unable to find suitable list position";

// Exact comparison without tolerance; InsertPoint falls back on it when the point objects do not
// match.
template <class T> bool SamePolyLineCoordinates(const qv2dPoint<T>& a, const qv2dPoint<T>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY();
}

} // namespace

template <class T>
qv2dPolyLine<T>::SegmentIterator::SegmentIterator(PointPosition position, PointPosition end)
    : m_position(position), m_end(end)
{
}

template <class T>
bool qv2dPolyLine<T>::SegmentIterator::operator==(const SegmentIterator& other) const
{
    // Only positions count; the end mark and a line already built play no part in the comparison.
    return m_position == other.m_position;
}

template <class T>
bool qv2dPolyLine<T>::SegmentIterator::operator!=(const SegmentIterator& other) const
{
    return m_position != other.m_position;
}

template <class T>
misc::qvAutoPointer<qv2dLine<T>> qv2dPolyLine<T>::SegmentIterator::operator*() const
{
    // The line is built on first access and kept until the iterator moves, so repeated
    // dereferencing yields the same object. A segment needs a following point, so the last point
    // and the end both throw.
    if (m_segment.IsNull())
    {
        if (m_position == m_end || std::next(m_position) == m_end)
            misc::ThrowNullPointerAccess();
        m_segment =
            misc::qvAutoPointer<qv2dLine<T>>(new qv2dLine<T>(*m_position, *std::next(m_position)));
    }
    return m_segment;
}

template <class T>
typename qv2dPolyLine<T>::SegmentIterator qv2dPolyLine<T>::SegmentIterator::operator++(int)
{
    // The returned iterator starts without a line and builds its own if it is dereferenced.
    const SegmentIterator old(m_position, m_end);
    ++m_position;
    // Without this reset operator* would go on returning the line of the former position.
    m_segment = misc::qvAutoPointer<qv2dLine<T>>();
    return old;
}

template <class T>
typename qv2dPolyLine<T>::SegmentIterator& qv2dPolyLine<T>::SegmentIterator::operator--()
{
    --m_position;
    m_segment = misc::qvAutoPointer<qv2dLine<T>>();
    return *this;
}

template <class T> qv2dPolyLine<T>::qv2dPolyLine(const qv2dContour<T>& contour)
{
    // PushBack rather than a copy of the elements, so that the point list is filled too.
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
        PushBack(element);
}

template <class T> qv2dPolyLine<T>::~qv2dPolyLine() = default;

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>>
qv2dPolyLine<T>::NewSegment(const misc::qvAutoPointer<qv2dPoint<T>>& start,
                            const misc::qvAutoPointer<qv2dPoint<T>>& end)
{
    // The line holds the same point objects as m_points, so neighbouring segments share their
    // common point. InsertPoint relies on this identity.
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(start, end));
}

template <class T> void qv2dPolyLine<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dPolyLine<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> const qv2dBoundingBox<T>& qv2dPolyLine<T>::GetBoundingBox() const
{
    // Without points the stored box is reported as it is.
    if (this->m_boxValid || m_points.empty())
        return this->m_box;
    // Straight segments never leave the box of their ends, so the points are enough.
    typename PointList::const_iterator it = m_points.begin();
    const qvTPoint2d<T> first = (*it)->GetCoordinates();
    qv2dBoundingBox<T> box(first, first);
    for (++it; it != m_points.end(); ++it)
        box.Extend((*it)->GetCoordinates());
    this->m_box = box;
    this->m_boxValid = true;
    return this->m_box;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dPolyLine<T>::GetStartPoint() const
{
    if (m_points.empty())
        throw qvcadcamException(kEmptyPolyLineEndPoint);
    // The shared point itself, not a copy: moving it moves the polyline's end.
    return m_points.front();
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dPolyLine<T>::GetEndPoint() const
{
    if (m_points.empty())
        throw qvcadcamException(kEmptyPolyLineEndPoint);
    return m_points.back();
}

template <class T> bool qv2dPolyLine<T>::IsContinuous(const T&) const
{
    // Neighbouring segments meet in a shared point, so the tolerance has no effect.
    return true;
}

template <class T> void qv2dPolyLine<T>::Reverse()
{
    qv2dContour<T>::Reverse();
    // The points must turn together with the base class's elements, or an index would name the
    // wrong segment in InsertPoint and RemovePoint.
    m_points.reverse();
}

template <class T> void qv2dPolyLine<T>::PushBack(misc::qvAutoPointer<qv2dGeometry<T>> element)
{
    // Double dispatch: the element's own type selects the caster's Visit overload, and the caster
    // knows the polyline to fill.
    qv2dPolyLineCaster<T> caster(*this, element);
    element->AcceptVisitor(caster);
}

template <class T>
typename qv2dPolyLine<T>::Position qv2dPolyLine<T>::Insert(Position,
                                                           misc::qvAutoPointer<qv2dGeometry<T>>)
{
    // Whole elements cannot be placed in the middle of a chain; InsertPoint is the way to do that
    // with points.
    throw misc::qvException(0, "PolyLine::Insert(). Usupported.", nullptr);
}

template <class T> bool qv2dPolyLine<T>::IsEmpty() const
{
    return m_points.empty();
}

template <class T> void qv2dPolyLine<T>::Clear()
{
    m_points.clear();
    qv2dContour<T>::Clear();
}

template <class T> typename qv2dPolyLine<T>::Position qv2dPolyLine<T>::Remove(Position)
{
    throw misc::qvException(0, "PolyLine::Remove(). Usupported.", nullptr);
}

template <class T> void qv2dPolyLine<T>::CopyPoints(const qv2dPolyLine& other)
{
    // Taken before Clear, so that copying a polyline onto itself keeps its points.
    const PointList source = other.m_points;
    Clear();
    // Each point is duplicated, so the two polylines share none afterwards. AddPoint also leaves
    // out neighbours closer than the duplicate distance, so the count may drop.
    for (const misc::qvAutoPointer<qv2dPoint<T>>& point : source)
        AddPoint(*point);
}

template <class T> void qv2dPolyLine<T>::AddToBox(const qv2dPoint<T>& point)
{
    // The point must already be in the list: a size of 1 means it is the first, and the box starts
    // afresh from it. A stale box is left stale for GetBoundingBox to rebuild.
    if (m_points.size() == 1)
    {
        this->m_box = qv2dBoundingBox<T>(point.GetCoordinates(), point.GetCoordinates());
        this->m_boxValid = true;
    }
    else if (this->m_boxValid)
        this->m_box.Extend(point.GetCoordinates());
}

template <class T> void qv2dPolyLine<T>::AddPoint(misc::qvAutoPointer<qv2dPoint<T>> point)
{
    if (point.IsNull())
        misc::ThrowNullPointerAccess();
    // A point too close to the last one is dropped silently and the older one stays, which avoids
    // segments of almost no length.
    if (!m_points.empty() && m_points.back()->Distance(*point) < static_cast<T>(kDuplicatePoint2d))
        return;
    AppendPoint(point);
}

template <class T> void qv2dPolyLine<T>::AddPoint(const qv2dPoint<T>& point)
{
    AddPoint(misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(point)));
}

// Adds the point without the distance test of AddPoint, so coincident neighbours are possible
// through this path.
template <class T> void qv2dPolyLine<T>::AppendPoint(misc::qvAutoPointer<qv2dPoint<T>> point)
{
    if (point.IsNull())
        misc::ThrowNullPointerAccess();
    m_points.push_back(point);
    // The new point is already at the back, so the second from the end is its predecessor: adding
    // C to A, B creates B-C.
    if (m_points.size() > 1)
        this->m_elements.push_back(NewSegment(*std::prev(m_points.end(), 2), point));
    AddToBox(*point);
    this->m_lengthValid = false;
}

template <class T>
void qv2dPolyLine<T>::AddGeometryEnds(misc::qvAutoPointer<qv2dGeometry<T>> element)
{
    // Reduces the element to its chord. A start that coincides with the current last point is
    // dropped by AddPoint; a start further away is joined by an extra segment.
    AddPoint(element->GetStartPoint());
    AddPoint(element->GetEndPoint());
}

// Places the point before the position and returns where it is. If a neighbour lies within the
// duplicate distance, nothing is inserted and that neighbour's position is returned.
template <class T>
typename qv2dPolyLine<T>::PointPosition
qv2dPolyLine<T>::InsertPoint(misc::qvAutoPointer<qv2dPoint<T>> point, PointPosition position)
{
    if (point.IsNull())
        misc::ThrowNullPointerAccess();
    if (m_points.empty() || position == m_points.cend())
    {
        AddPoint(point);
        return std::prev(m_points.cend());
    }
    // The first point has no segment ending at it, so one is added in front and none is split.
    if (position == m_points.cbegin())
    {
        if (!(m_points.front()->Distance(*point) < static_cast<T>(kDuplicatePoint2d)))
        {
            this->m_elements.push_front(NewSegment(point, m_points.front()));
            m_points.push_front(point);
            AddToBox(*point);
            this->m_lengthValid = false;
        }
        return m_points.cbegin();
    }

    // The index of the position, which also names the segment that ends there.
    size_t index = 0;
    PointPosition walk = m_points.cbegin();
    for (; walk != m_points.cend() && walk != position; ++walk)
        ++index;
    if (walk == m_points.cend())
        throw misc::qvException(0, kNoListPosition, nullptr);
    // Exists, because the first position was handled above; for the same reason index is at least
    // 1.
    const PointPosition previous = std::prev(position);
    if ((*previous)->IsNear(*point))
        return previous;
    if ((*position)->IsNear(*point))
        return position;

    // The segment that starts at the very point object before the position;
    // only when the segments are out of step is one looked up by coordinates,
    // the first that starts there.
    Position segment = this->m_elements.cend();
    if (index - 1 < this->m_elements.size())
    {
        // With points A, B, C, D and the position at C, index is 2 and element 1 is B-C, the
        // segment to split.
        const Position candidate = std::next(this->m_elements.cbegin(), index - 1);
        if ((*candidate)->GetStartPoint().GetBlock() == previous->GetBlock())
            segment = candidate;
    }
    if (segment == this->m_elements.cend())
    {
        for (Position it = this->m_elements.cbegin(); it != this->m_elements.cend(); ++it)
            if (SamePolyLineCoordinates(*(*it)->GetStartPoint(), **previous))
            {
                segment = it;
                break;
            }
    }
    // Thrown before either list is touched, so a failure leaves the polyline as it was.
    if (segment == this->m_elements.cend())
        throw misc::qvException(0, kNoListPosition, nullptr);

    const PointPosition inserted = m_points.insert(position, point);
    // Both new segments go in before the one that followed the old, which keeps their order: X
    // before C in A, B, C turns B-C into B-X, X-C.
    const Position after = this->m_elements.erase(segment);
    this->m_elements.insert(after, NewSegment(*previous, point));
    this->m_elements.insert(after, NewSegment(point, *position));
    AddToBox(*point);
    this->m_lengthValid = false;
    return inserted;
}

// Returns the position after the removed point. The given position is invalid afterwards.
template <class T>
typename qv2dPolyLine<T>::PointPosition qv2dPolyLine<T>::RemovePoint(PointPosition position)
{
    if (m_points.empty() || position == m_points.cend())
        throw misc::qvException(0, kRemovePointBadArgument, nullptr);
    if (position == m_points.cbegin())
    {
        const PointPosition following = m_points.erase(position);
        if (!m_points.empty())
        {
            if (!this->m_elements.empty())
                this->Erase(this->m_elements.cbegin());
        }
        else
        {
            // Without points GetBoundingBox reports the stored box, so it is reset here instead of
            // still showing the removed point.
            const qvTPoint2d<T> origin(T(0), T(0));
            this->m_box = qv2dBoundingBox<T>(origin, origin);
        }
        this->m_lengthValid = false;
        return following;
    }

    size_t index = 0;
    PointPosition walk = m_points.cbegin();
    for (; walk != m_points.cend() && walk != position; ++walk)
        ++index;
    // The walk ran off the list, so the position does not belong to this polyline.
    if (walk == m_points.cend())
        throw misc::qvException(0, kRemovePointBadArgument, nullptr);

    const bool last = std::next(position) == m_points.cend();
    if (last)
    {
        const PointPosition following = m_points.erase(position);
        if (!this->m_elements.empty())
            this->m_elements.pop_back();
        // The removed point may have defined an edge of the box, which cannot be shrunk in place.
        this->InvalidateCaches();
        return following;
    }
    // The segments before and after the point give way to one that bridges it.
    if (this->m_elements.size() <= index)
        throw misc::qvException(0, kRemovePointBadArgument, nullptr);
    // Removing B from A, B, C, D has index 1: elements 0 and 1, A-B and B-C, are replaced by A-C.
    const Position before = std::next(this->m_elements.cbegin(), index - 1);
    const Position after = std::next(before);
    // Both ends are fetched before the erasures, which destroy the segments they are read from.
    const misc::qvAutoPointer<qv2dPoint<T>> start = (*before)->GetStartPoint();
    const misc::qvAutoPointer<qv2dPoint<T>> end = (*after)->GetEndPoint();
    const PointPosition following = m_points.erase(position);
    const Position next = this->m_elements.erase(before, std::next(after));
    this->m_elements.insert(next, NewSegment(start, end));
    this->InvalidateCaches();
    return following;
}

// Makes the last point an exact copy of the first. Fewer than two points cannot be closed, and an
// already closed polyline is left alone.
template <class T> void qv2dPolyLine<T>::Close()
{
    const qvcadcamException cantClose(qvcadcamException::POLYLINE_CANT_CLOSE);
    if (m_points.size() < 2)
        throw cantClose;
    if (this->IsClosed())
        return;
    // Each round removes a point or returns, so the loop ends. With (0, 0), (1, 0), (1, 1) and a
    // last point almost at (0, 0), that last point goes and a copy of (0, 0) follows (1, 1).
    for (;;)
    {
        if (!(m_points.back()->Distance(*m_points.front()) < static_cast<T>(kDuplicatePoint2d)))
        {
            // The distance was just tested, so AddPoint does not drop the copy. It is a separate
            // object: moving one end later does not move the other.
            AddPoint(*m_points.front());
            return;
        }
        // The end lies within the duplicate distance of the start without
        // being equal: it gives way to an exact copy of the start.
        RemovePoint(std::prev(m_points.cend()));
        if (m_points.size() < 2)
            throw cantClose;
    }
}

template <class T> typename qv2dPolyLine<T>::SegmentIterator qv2dPolyLine<T>::SegmentsBegin() const
{
    return SegmentIterator(m_points.cbegin(), m_points.cend());
}

template <class T> typename qv2dPolyLine<T>::SegmentIterator qv2dPolyLine<T>::SegmentsEnd() const
{
    if (m_points.empty())
        return SegmentIterator(m_points.cend(), m_points.cend());
    // n points make n - 1 segments, so the end is the last point, not the end of the list. A
    // single point gives begin equal to end and no segments.
    return SegmentIterator(std::prev(m_points.cend()), m_points.cend());
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The square
// (0, 0), (2, 0), (2, 2), (0, 2), (0, 0) adds 0 + 2 + 2 + 0 = 4.
template <class T> T GetSignedArea(const qv2dPolyLine<T>& polyline)
{
    if (polyline.GetPointCount() == 1)
        return T(0);
    if (!polyline.IsClosed())
        throw qvcadcamException(qvcadcamException::UNCLOSED_POLYLINE_AREA);
    // The segments' terms in order, read from the points without making the
    // segment lines the iterators would make.
    T area = T(0);
    const typename qv2dPolyLine<T>::PointList& points = polyline.GetPoints();
    typename qv2dPolyLine<T>::PointPosition next = points.begin();
    // next runs one point ahead of it. The closing edge needs no extra term, because a closed
    // polyline repeats its first point at the end.
    for (typename qv2dPolyLine<T>::PointPosition it = next++; next != points.end(); it = next++)
    {
        const qv2dPoint<T>& a = **it;
        const qv2dPoint<T>& b = **next;
        area += (a.GetX() * b.GetY() - a.GetY() * b.GetX()) * T(0.5);
    }
    return area;
}

template class qv2dPolyLine<double>;
// A free function is not covered by the class instantiation and needs its own.
template double GetSignedArea<double>(const qv2dPolyLine<double>&);

} // namespace cadcam
