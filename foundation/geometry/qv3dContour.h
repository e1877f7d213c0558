#pragma once

#include "foundation/geometry/qv3dPoint.h"

#include <algorithm>
#include <cstddef>
#include <list>

namespace cadcam
{

// An ordered chain of shared 3d elements with a cached length and box. The
// caches know nothing of changes made to shared elements from outside.
template <class T> class qv3dContour : public qv3dGeometry<T>
{
public:
    typedef std::list<misc::qvAutoPointer<qv3dGeometry<T>>> ElementList;
    // Positions stay valid while other elements are inserted or erased.
    typedef typename ElementList::const_iterator Position;

    qv3dContour();
    // Copies share the source's elements.
    qv3dContour(const qv3dContour& other);
    qv3dContour& operator=(const qv3dContour& other);
    ~qv3dContour() override;

    const qv3dBoundingBox<T>& GetBoundingBox() const override;
    using qv3dGeometry<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    // An empty contour has no end points: qvcadcamException 2229.
    misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override;
    // A tolerance of exactly 0 demands shared joint point objects.
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;
    void Reverse() override;

    virtual void PushBack(misc::qvAutoPointer<qv3dGeometry<T>> element);
    // Inserts the other contour's elements, shared, before the position.
    virtual void Insert(const qv3dContour& other, Position position);
    virtual Position Insert(Position position, misc::qvAutoPointer<qv3dGeometry<T>> element);
    // At the end position nothing is removed and the first position returned.
    virtual Position Erase(Position position);
    virtual bool IsClosed() const;
    virtual size_t GetCount() const;
    virtual void Clear();
    // Rotates the chain so that the element at the position comes first.
    virtual void SetStartElement(Position position);
    // Removes the elements shorter than the threshold from this contour and
    // returns a copy made before the removal, holding all of them.
    virtual misc::qvAutoPointer<qv3dContour<T>> RemoveShortElements(T threshold);

    const ElementList& GetElements() const { return m_elements; }

protected:
    void InvalidateCaches();
    // Rotation by three reversals, which swap the pointers held by the nodes.
    template <class List> static void Rotate(List& list, typename List::const_iterator position);

    ElementList m_elements;
    mutable T m_length;
    mutable bool m_lengthValid;
    mutable bool m_boxValid;
};

template <class T>
template <class List>
void qv3dContour<T>::Rotate(List& list, typename List::const_iterator position)
{
    if (position == list.cbegin() || position == list.cend())
        return;
    const typename List::iterator middle = list.erase(position, position);
    std::reverse(list.begin(), middle);
    std::reverse(middle, list.end());
    std::reverse(list.begin(), list.end());
}

extern template class qv3dContour<float>;
extern template class qv3dContour<double>;

} // namespace cadcam
