/*
 * Keeps two lists in step: the points, and the inherited elements, which are the lines between
 * neighbouring points. With n points there are n - 1 lines, and line i runs from point i to point
 * i + 1. AddPoint is where points and lines are appended, and RemovePoint and CycleBeginPoint
 * change both lists together. Whoever edits one list must edit the other and keep the bounding
 * box, and after an append the cached length, up to date.
 */
#include "foundation/geometry/qv3dPolyLine.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv3dPolyLineCaster.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>
#include <iterator>

namespace cadcam
{

namespace
{

const char* const kInsertUnsupported = "PolyLine::Insert(). Usupported.";
const char* const kRemoveBadArgument = "PolyLine::RemovePoint(). Bad Argument.";
const char* const kCycleOpen = "Can't cycle begin point on open polyline";
const char* const kCycleBadArgument = "PolyLine::CycleBeginPoint(). Bad Argument.";

// Exact comparison without a tolerance: points a hair apart stay distinct and get a line between
// them.
template <class T> bool SameCoordinates(const qv3dPoint<T>& a, const qv3dPoint<T>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY() && a.GetZ() == b.GetZ();
}

// Inclusive test of whether a coordinate lies on a side of the box, in which case removing its
// point may shrink the box.
template <class T> bool Near(T a, T b)
{
    return std::fabs(a - b) <= static_cast<T>(kBoxTouch);
}

} // namespace

template <class T> void qv3dPolyLine<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dPolyLine<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> bool qv3dPolyLine<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> void qv3dPolyLine<T>::Reverse()
{
    qv3dContour<T>::Reverse();
    // The points must be turned along with the elements, or line i would no longer start at point
    // i.
    m_points.reverse();
}

template <class T> void qv3dPolyLine<T>::PushBack(misc::qvAutoPointer<qv3dGeometry<T>> element)
{
    if (element.IsNull())
        misc::ThrowNullPointerAccess();
    // Double dispatch: the element's own kind selects the caster's Visit, so the handling of each
    // kind lives in the caster and not here.
    qv3dPolyLineCaster<T> caster(*this, element);
    element->AcceptVisitor(caster);
}

template <class T>
typename qv3dPolyLine<T>::Position qv3dPolyLine<T>::Insert(Position,
                                                           misc::qvAutoPointer<qv3dGeometry<T>>)
{
    // Changing a line alone would leave the point list out of step, so this always throws.
    // RemovePoint names the base class explicitly when it edits the lines, which bypasses this
    // override and Erase.
    throw misc::qvException(0, kInsertUnsupported, nullptr);
}

template <class T> typename qv3dPolyLine<T>::Position qv3dPolyLine<T>::Erase(Position)
{
    throw misc::qvException(0, kInsertUnsupported, nullptr);
}

template <class T> void qv3dPolyLine<T>::Clear()
{
    // If the points stayed, the next AddPoint would draw a line from the old last point.
    m_points.clear();
    qv3dContour<T>::Clear();
}

template <class T> void qv3dPolyLine<T>::AddPoint(misc::qvAutoPointer<qv3dPoint<T>> point)
{
    // Checked before anything is appended, so that a null point never enters
    // the list.
    const qv3dPoint<T>& p = *point;
    if (!m_points.empty())
    {
        // Skipping a repeat of the last point avoids a line of zero length. Adding A, B, B, C, A
        // keeps four points and three lines; the second A stays because only the last point is
        // compared.
        if (SameCoordinates(*m_points.back(), p))
            return;
    }
    m_points.push_back(point);
    if (m_points.size() == 1)
    {
        const qvTPoint3d<T> c(p.GetX(), p.GetY(), p.GetZ());
        // The first point replaces the box instead of enlarging it, so nothing is left over from
        // earlier contents.
        this->m_box = qv3dBoundingBox<T>(c, c);
        return;
    }
    // The last but one point, now that the new one is in the list. Its pointer is shared, so
    // consecutive lines meet in the same point object.
    const misc::qvAutoPointer<qv3dPoint<T>> previous = *std::prev(m_points.end(), 2);
    this->m_elements.push_back(
        misc::qvAutoPointer<qv3dGeometry<T>>(new qv3dLine<T>(previous, point)));
    // A valid box stays valid: it is enlarged, not recomputed.
    this->m_box.AddPoint(p.GetX(), p.GetY(), p.GetZ());
    this->m_lengthValid = false;
}

template <class T> void qv3dPolyLine<T>::AddPoint(const qv3dPoint<T>& point)
{
    // Stores a private copy, whereas the pointer overload shares the caller's point.
    AddPoint(misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(point)));
}

template <class T> void qv3dPolyLine<T>::AddLine(misc::qvAutoPointer<qv3dLine<T>> line)
{
    // A start equal to the current last point is skipped, so a chained line adds one line. A line
    // that starts elsewhere adds two, the first bridging the gap.
    AddPoint(line->GetStartPoint());
    AddPoint(line->GetEndPoint());
}

template <class T> void qv3dPolyLine<T>::RecomputeBoxFromLines()
{
    typename qv3dContour<T>::ElementList::const_iterator it = this->m_elements.begin();
    if (it == this->m_elements.end())
    {
        const qvTPoint3d<T> origin;
        this->m_box = qv3dBoundingBox<T>(origin, origin);
        return;
    }
    // Begins with the first line's box and not the old one, because merging can only enlarge a box
    // and the aim here is to let it shrink.
    this->m_box = (*it)->GetBoundingBox();
    for (++it; it != this->m_elements.end(); ++it)
        this->m_box += (*it)->GetBoundingBox();
}

template <class T>
typename qv3dPolyLine<T>::PointPosition qv3dPolyLine<T>::RemovePoint(PointPosition position)
{
    if (m_points.empty())
        throw misc::qvException(0, kRemoveBadArgument, nullptr);

    if (position == m_points.cbegin())
    {
        const qv3dPoint<T>& p = **position;
        const qv3dBoundingBox<T>& box = this->m_box;
        // Worked out before the point leaves the list, since p refers to the point held there. A
        // point clear of all six sides cannot have shaped the box, which then stays as it is.
        const bool touchesBox = Near(p.GetX(), box.m_max.x) || Near(p.GetY(), box.m_max.y) ||
                                Near(p.GetZ(), box.m_max.z) || Near(p.GetX(), box.m_min.x) ||
                                Near(p.GetY(), box.m_min.y) || Near(p.GetZ(), box.m_min.z);
        m_points.pop_front();
        // A lone point has no line to erase.
        if (!m_points.empty())
            qv3dContour<T>::Erase(this->m_elements.cbegin());
        if (touchesBox)
            RecomputeBoxFromLines();
        return m_points.cbegin();
    }

    // Walk the points from the second one with the lines on either side.
    PointPosition it = std::next(m_points.cbegin());
    // Both iterators advance together, so at point i lineBefore is line i - 1. The walk also
    // checks the position: one that is not found, or the end, throws before anything has changed.
    Position lineBefore = this->m_elements.cbegin();
    while (it != m_points.cend() && it != position)
    {
        ++it;
        ++lineBefore;
    }
    if (it == m_points.cend())
        throw misc::qvException(0, kRemoveBadArgument, nullptr);

    const qv3dPoint<T>& p = **it;
    const qv3dBoundingBox<T>& box = this->m_box;
    const bool touchesBox = Near(p.GetX(), box.m_max.x) || Near(p.GetY(), box.m_max.y) ||
                            Near(p.GetZ(), box.m_max.z) || Near(p.GetX(), box.m_min.x) ||
                            Near(p.GetY(), box.m_min.y) || Near(p.GetZ(), box.m_min.z);

    const PointPosition following = m_points.erase(it);
    const Position lineAfter = std::next(lineBefore);
    // Without a line after it, the point was the last one, and only the line leading to it goes.
    if (lineAfter == this->m_elements.cend())
    {
        qv3dContour<T>::Erase(lineBefore);
    }
    else
    {
        // The outer points are fetched before their lines are erased. Removing C from A, B, C, D
        // drops BC and CD and puts BD in their place, after AB.
        const misc::qvAutoPointer<qv3dPoint<T>> start = (*lineBefore)->GetStartPoint();
        const misc::qvAutoPointer<qv3dPoint<T>> end = (*lineAfter)->GetEndPoint();
        qv3dContour<T>::Erase(lineAfter);
        const Position at = qv3dContour<T>::Erase(lineBefore);
        // The joined line takes the place of the line before, index - 1.
        qv3dContour<T>::Insert(at,
                               misc::qvAutoPointer<qv3dGeometry<T>>(new qv3dLine<T>(start, end)));
    }
    if (touchesBox)
        RecomputeBoxFromLines();
    // The point after the removed one, or the end if the last was removed, so a caller can go on
    // iterating.
    return following;
}

template <class T> void qv3dPolyLine<T>::CycleBeginPoint(PointPosition position)
{
    // Checked first, so an open polyline throws even when asked for its own first point.
    if (!this->IsClosed())
        throw misc::qvException(0, kCycleOpen, nullptr);
    if (position == m_points.cbegin())
        return;
    // A position of another list, or the end, would be dereferenced below.
    PointPosition member = m_points.cbegin();
    while (member != m_points.cend() && member != position)
        ++member;
    if (member == m_points.cend())
        throw misc::qvException(0, kCycleBadArgument, nullptr);
    // In a closed polyline the first point repeats the last one.
    m_points.pop_front();

    // The position stays valid after the pop because it is not the first one, which returned
    // early.
    const qv3dPoint<T>& target = **position;
    for (Position line = this->m_elements.cbegin(); line != this->m_elements.cend(); ++line)
    {
        // Compared by coordinates, not by pointer: if the position is the closing point, the line
        // starting there holds the removed first point, a different object at the same place.
        if (SameCoordinates(*(*line)->GetStartPoint(), target))
        {
            qv3dContour<T>::SetStartElement(line);
            break;
        }
    }
    qv3dContour<T>::Rotate(m_points, position);
    // Closed again by a copy of the new first point.
    m_points.push_back(misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(*m_points.front())));
}

// The member bodies are in this file, so another scalar type needs its own instantiation here to
// link.
template class qv3dPolyLine<float>;
template class qv3dPolyLine<double>;

} // namespace cadcam
