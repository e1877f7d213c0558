/*
 * Holds an ordered list of shared geometry elements and answers questions about the whole chain by
 * asking each element in turn. Length and bounding box are computed on demand and kept until a
 * change to the list clears their flags, so a method that adds, removes or reverses elements has
 * to invalidate them. End points come from the first and last element, and the closed check builds
 * on the continuity check and on these end points.
 */
#include "foundation/geometry/qv3dContour.h"

#include "foundation/misc/qvcadcamException.h"

namespace cadcam
{

namespace
{

constexpr int32_t kEmptyContourEndPoint = 2229;

} // namespace

template <class T>
qv3dContour<T>::qv3dContour() : m_length(0), m_lengthValid(false), m_boxValid(false)
{
}

template <class T>
qv3dContour<T>::qv3dContour(const qv3dContour& other)
    : qv3dGeometry<T>(other), m_elements(other.m_elements), m_length(other.m_length),
      m_lengthValid(other.m_lengthValid), m_boxValid(other.m_boxValid)
{
}

template <class T> qv3dContour<T>& qv3dContour<T>::operator=(const qv3dContour& other)
{
    if (&other == this)
        return *this;
    // The base part carries the box, so it has to be copied along with m_boxValid; a valid flag
    // over an old box would be wrong.
    qv3dGeometry<T>::operator=(other);
    m_elements = other.m_elements;
    m_length = other.m_length;
    m_lengthValid = other.m_lengthValid;
    m_boxValid = other.m_boxValid;
    return *this;
}

template <class T> qv3dContour<T>::~qv3dContour()
{
    // Released in list order.
    while (!m_elements.empty())
        m_elements.pop_front();
}

template <class T> void qv3dContour<T>::InvalidateCaches()
{
    m_lengthValid = false;
    m_boxValid = false;
}

template <class T> const qv3dBoundingBox<T>& qv3dContour<T>::GetBoundingBox() const
{
    if (m_boxValid)
        return this->m_box;
    // An empty contour keeps the box it holds.
    typename ElementList::const_iterator it = m_elements.begin();
    if (it != m_elements.end())
    {
        // The first element's box is assigned rather than added, so nothing of an earlier box
        // survives a recomputation.
        this->m_box = (*it)->GetBoundingBox();
        for (++it; it != m_elements.end(); ++it)
            this->m_box += (*it)->GetBoundingBox();
    }
    m_boxValid = true;
    return this->m_box;
}

template <class T> void qv3dContour<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dContour<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dContour<T>::GetStartPoint() const
{
    if (m_elements.empty())
        throw qvcadcamException(kEmptyContourEndPoint);
    return m_elements.front()->GetStartPoint();
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dContour<T>::GetEndPoint() const
{
    if (m_elements.empty())
        throw qvcadcamException(kEmptyContourEndPoint);
    return m_elements.back()->GetEndPoint();
}

// Checks each element by itself and then its joint with the next one. The gap between the last
// element and the first is not looked at; that is left to IsClosed.
template <class T> bool qv3dContour<T>::IsContinuous(const T& tolerance) const
{
    if (m_elements.empty())
        return false;
    for (typename ElementList::const_iterator it = m_elements.begin(); it != m_elements.end(); ++it)
    {
        if (!(*it)->IsContinuous(tolerance))
            return false;
        typename ElementList::const_iterator next = it;
        ++next;
        if (next == m_elements.end())
            return true;
        const misc::qvAutoPointer<qv3dPoint<T>> end = (*it)->GetEndPoint();
        const misc::qvAutoPointer<qv3dPoint<T>> start = (*next)->GetStartPoint();
        if (tolerance == T(0))
        {
            // Joints must be one shared point object; coordinates do not count.
            if (end.IsNull() || start.IsNull())
                misc::ThrowNullPointerAccess();
            // Two null pointers would compare equal and pass as a shared joint, hence the null
            // test before this comparison.
            if (end.GetPointer() != start.GetPointer())
                return false;
        }
        else if (!start->IsNear(*end, tolerance))
        {
            return false;
        }
    }
    return true;
}

template <class T> T qv3dContour<T>::GetLength() const
{
    if (m_lengthValid)
        return m_length;
    T sum = T(0);
    for (const misc::qvAutoPointer<qv3dGeometry<T>>& element : m_elements)
        sum += element->GetLength();
    m_length = sum;
    m_lengthValid = true;
    return m_length;
}

template <class T> void qv3dContour<T>::Reverse()
{
    // The caches are dropped before any element changes, so an element whose Reverse throws cannot
    // leave an old length or box marked as valid.
    InvalidateCaches();
    m_elements.reverse();
    // The elements are shared, so other contours that hold them see them reversed as well.
    for (misc::qvAutoPointer<qv3dGeometry<T>>& element : m_elements)
        element->Reverse();
}

template <class T> void qv3dContour<T>::PushBack(misc::qvAutoPointer<qv3dGeometry<T>> element)
{
    m_elements.push_back(element);
    InvalidateCaches();
}

template <class T> void qv3dContour<T>::Insert(const qv3dContour& other, Position position)
{
    // Through a copy: the other contour may be this one.
    ElementList copy(other.m_elements);
    // Splicing moves the copied list nodes in without touching the existing ones, so positions
    // held by callers stay valid.
    m_elements.splice(position, copy);
    InvalidateCaches();
}

template <class T>
typename qv3dContour<T>::Position
qv3dContour<T>::Insert(Position position, misc::qvAutoPointer<qv3dGeometry<T>> element)
{
    const Position inserted = m_elements.insert(position, element);
    InvalidateCaches();
    return inserted;
}

template <class T> typename qv3dContour<T>::Position qv3dContour<T>::Erase(Position position)
{
    InvalidateCaches();
    if (position == m_elements.cend())
        return m_elements.cbegin();
    return m_elements.erase(position);
}

template <class T> bool qv3dContour<T>::IsClosed() const
{
    if (m_elements.empty())
        throw qvcadcamException(qvcadcamException::EMPTY_CONTOUR_CLOSED_CHECK);
    // Inner joints must be shared point objects, while the closing joint below is compared by
    // exact coordinates. A single arc whose start and end vectors are equal therefore counts as
    // closed, although its end points are separate objects.
    if (!IsContinuous(T(0)))
        return false;
    const misc::qvAutoPointer<qv3dPoint<T>> end = GetEndPoint();
    const misc::qvAutoPointer<qv3dPoint<T>> start = GetStartPoint();
    return end->GetX() == start->GetX() && end->GetY() == start->GetY() &&
           end->GetZ() == start->GetZ();
}

template <class T> size_t qv3dContour<T>::GetCount() const
{
    return m_elements.size();
}

template <class T> void qv3dContour<T>::Clear()
{
    m_elements.clear();
    m_lengthValid = false;
    const qvTPoint3d<T> origin;
    // The cleared contour gets a box with two equal corners, marked valid, rather than the
    // sentinel of an unset box.
    this->m_box = qv3dBoundingBox<T>(origin, origin);
    m_boxValid = true;
}

template <class T> void qv3dContour<T>::SetStartElement(Position position)
{
    // For A B C D and the position of C, the reversals give B A D C and then C D A B. The nodes
    // stay in place and swap contents, so a position held from before may now refer to another
    // element. The caches are kept, as the set of elements is the same.
    Rotate(m_elements, position);
}

template <class T>
misc::qvAutoPointer<qv3dContour<T>> qv3dContour<T>::RemoveShortElements(T threshold)
{
    // A plain contour even for derived classes; it keeps every element.
    misc::qvAutoPointer<qv3dContour<T>> copy(new qv3dContour<T>(*this));
    Position it = m_elements.cbegin();
    while (it != m_elements.cend())
    {
        // The comparison is strict: with a threshold of 0.5, lengths 0.2, 0.5 and 3 leave 0.5 and
        // 3. Erase returns the following position, so the loop must not advance after it.
        if ((*it)->GetLength() < threshold)
            it = Erase(it);
        else
            ++it;
    }
    return copy;
}

template class qv3dContour<float>;
template class qv3dContour<double>;

} // namespace cadcam
