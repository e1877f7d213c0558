#pragma once

#include "foundation/geometry/qv2dPoint.h"

#include <cstddef>
#include <list>

namespace cadcam
{

// An ordered chain of shared 2d elements with a cached length and box, each
// with its own valid flag (the root's dirty flag is not used). The caches know
// nothing of changes made to shared elements from outside.
template <class T> class qv2dContour : public qv2dGeometry<T>
{
public:
    typedef std::list<misc::qvAutoPointer<qv2dGeometry<T>>> ElementList;
    // Positions stay valid while other elements are inserted or erased.
    typedef typename ElementList::const_iterator Position;

    qv2dContour();
    // Copies share the source's elements.
    qv2dContour(const qv2dContour& other);
    qv2dContour& operator=(const qv2dContour& other);
    ~qv2dContour() override;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    const qv2dBoundingBox<T>& GetBoundingBox() const override;
    // An empty contour has no end points: qvcadcamException 2229.
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override;
    // A tolerance of exactly 0 demands equal coordinates at every joint.
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;
    // Reverses the order and each element; shared elements are reversed for
    // every holder.
    void Reverse() override;

    virtual void PushBack(misc::qvAutoPointer<qv2dGeometry<T>> element);
    virtual Position Insert(Position position, misc::qvAutoPointer<qv2dGeometry<T>> element);
    // At the end position nothing is removed and the first position returned.
    virtual Position Erase(Position position);
    virtual bool IsEmpty() const;
    virtual bool IsClosed() const;
    virtual size_t GetCount() const;
    virtual void Clear();
    // Rotates the chain so that the element at the position comes first.
    virtual void SetStartElement(Position position);

    // Moves all elements of the source, in order, to the end of this contour.
    void SpliceBack(qv2dContour& source);

    const ElementList& GetElements() const { return m_elements; }

protected:
    void InvalidateCaches();

    ElementList m_elements;
    mutable T m_length;
    mutable bool m_lengthValid;
    mutable bool m_boxValid;
};

extern template class qv2dContour<double>;

} // namespace cadcam
