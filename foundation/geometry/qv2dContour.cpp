/*
 * Keeps a chain of geometry elements as a list of shared pointers and answers for the whole chain
 * by asking them in order. Length and bounding box are worked out on first request and kept behind
 * m_lengthValid and m_boxValid; edits that add, remove or reverse elements through the contour
 * clear both flags. Elements may be contours themselves, in which case the queries recurse. Start
 * and end points need at least one element and throw otherwise.
 */
#include "foundation/geometry/qv2dContour.h"

#include "foundation/misc/qvcadcamException.h"

#include <algorithm>

namespace cadcam
{

namespace
{

constexpr int32_t kEmptyContourEndPoint = 2229;

template <class T> bool SameCoordinates(const qv2dPoint<T>& a, const qv2dPoint<T>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY();
}

} // namespace

template <class T>
qv2dContour<T>::qv2dContour() : m_length(0), m_lengthValid(false), m_boxValid(false)
{
}

// Copying m_boxValid is right only while the base copy carries m_box along, since the box itself
// lives there.
template <class T>
qv2dContour<T>::qv2dContour(const qv2dContour& other)
    : qv2dGeometry<T>(other), m_elements(other.m_elements), m_length(other.m_length),
      m_lengthValid(other.m_lengthValid), m_boxValid(other.m_boxValid)
{
}

template <class T> qv2dContour<T>& qv2dContour<T>::operator=(const qv2dContour& other)
{
    if (&other == this)
        return *this;
    m_elements.clear();
    qv2dGeometry<T>::operator=(other);
    m_elements = other.m_elements;
    m_length = other.m_length;
    m_lengthValid = other.m_lengthValid;
    m_boxValid = other.m_boxValid;
    return *this;
}

template <class T> qv2dContour<T>::~qv2dContour()
{
    // Released in contour order.
    while (!m_elements.empty())
        m_elements.pop_front();
}

template <class T> void qv2dContour<T>::InvalidateCaches()
{
    m_lengthValid = false;
    m_boxValid = false;
}

template <class T> void qv2dContour<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dContour<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

// An empty contour yields the default inverted box, and that too is cached. The reference points
// at the cache, so an edit followed by another call changes what it shows.
template <class T> const qv2dBoundingBox<T>& qv2dContour<T>::GetBoundingBox() const
{
    if (m_boxValid)
        return this->m_box;
    this->m_box = qv2dBoundingBox<T>();
    bool first = true;
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : m_elements)
    {
        const qv2dBoundingBox<T>& box = element->GetBoundingBox();
        if (first)
            this->m_box = box;
        else
            this->m_box += box;
        first = false;
    }
    m_boxValid = true;
    return this->m_box;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dContour<T>::GetStartPoint() const
{
    if (m_elements.empty())
        throw qvcadcamException(kEmptyContourEndPoint);
    return m_elements.front()->GetStartPoint();
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dContour<T>::GetEndPoint() const
{
    if (m_elements.empty())
        throw qvcadcamException(kEmptyContourEndPoint);
    return m_elements.back()->GetEndPoint();
}

// Each element must be continuous itself and end where its successor starts. The gap from last to
// first is not tested, so an open chain passes; an empty one does not.
template <class T> bool qv2dContour<T>::IsContinuous(const T& tolerance) const
{
    if (m_elements.empty())
        return false;
    for (typename ElementList::const_iterator it = m_elements.begin(); it != m_elements.end(); ++it)
    {
        const qv2dGeometry<T>& element = **it;
        if (!element.IsContinuous(tolerance))
            return false;
        typename ElementList::const_iterator next = std::next(it);
        if (next == m_elements.end())
            return true;
        const misc::qvAutoPointer<qv2dPoint<T>> end = element.GetEndPoint();
        const misc::qvAutoPointer<qv2dPoint<T>> start = (*next)->GetStartPoint();
        // No distance is below 0, so a zero tolerance needs the exact comparison of coordinates.
        if (tolerance != T(0))
        {
            // A gap equal to the tolerance already breaks the chain.
            if (!(end->Distance(*start) < tolerance))
                return false;
        }
        else if (!SameCoordinates(*end, *start))
            return false;
    }
    return true;
}

template <class T> T qv2dContour<T>::GetLength() const
{
    if (m_lengthValid)
        return m_length;
    T sum = T(0);
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : m_elements)
        sum += element->GetLength();
    m_length = sum;
    m_lengthValid = true;
    return m_length;
}

// Order and elements both have to turn: A to B, B to C becomes C to B, B to A. Copies of the
// contour share the elements and see them turned too.
template <class T> void qv2dContour<T>::Reverse()
{
    if (m_elements.empty())
        return;
    m_lengthValid = false;
    m_elements.reverse();
    m_boxValid = false;
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : m_elements)
        element->Reverse();
}

template <class T> void qv2dContour<T>::PushBack(misc::qvAutoPointer<qv2dGeometry<T>> element)
{
    m_elements.push_back(element);
    InvalidateCaches();
}

template <class T>
typename qv2dContour<T>::Position
qv2dContour<T>::Insert(Position position, misc::qvAutoPointer<qv2dGeometry<T>> element)
{
    InvalidateCaches();
    return m_elements.insert(position, element);
}

template <class T> typename qv2dContour<T>::Position qv2dContour<T>::Erase(Position position)
{
    InvalidateCaches();
    // std::list cannot erase its end, so that position is answered with the first one and nothing
    // is removed.
    if (position == m_elements.cend())
        return m_elements.cbegin();
    return m_elements.erase(position);
}

template <class T> bool qv2dContour<T>::IsEmpty() const
{
    return m_elements.empty();
}

template <class T> bool qv2dContour<T>::IsClosed() const
{
    // The element list, not IsEmpty: a polyline of one point has no segment.
    if (m_elements.empty())
        throw qvcadcamException(qvcadcamException::EMPTY_CONTOUR_CLOSED_CHECK);
    if (!IsContinuous(T(0)))
        return false;
    return SameCoordinates(*GetEndPoint(), *GetStartPoint());
}

template <class T> size_t qv2dContour<T>::GetCount() const
{
    return m_elements.size();
}

template <class T> void qv2dContour<T>::Clear()
{
    m_elements.clear();
    InvalidateCaches();
}

// Rotates the list so that the element at position comes first: A B C D with position at C turns
// into B A D C and then C D A B. The nodes keep their places, so position afterwards refers to A.
// The caches stay, as the elements are the same.
template <class T> void qv2dContour<T>::SetStartElement(Position position)
{
    if (position == m_elements.cbegin() || position == m_elements.cend())
        return;
    // Three reversals move the element references between the nodes.
    const typename ElementList::iterator middle = m_elements.erase(position, position);
    std::reverse(m_elements.begin(), middle);
    std::reverse(middle, m_elements.end());
    std::reverse(m_elements.begin(), m_elements.end());
}

// Moves the list nodes and leaves source empty, so both contours lose their caches. A list must
// not be spliced whole into itself, hence the early return.
template <class T> void qv2dContour<T>::SpliceBack(qv2dContour& source)
{
    if (&source == this)
        return;
    m_elements.splice(m_elements.end(), source.m_elements);
    InvalidateCaches();
    source.InvalidateCaches();
}

template class qv2dContour<double>;

} // namespace cadcam
