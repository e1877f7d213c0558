#pragma once

#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

namespace cadcam
{

// Root of the 2d elements. It caches the element's box with a dirty flag; both
// start as the empty sentinel and dirty. Elements are held and shared through
// misc::qvAutoPointer.
template <class T> class qv2dGeometry
{
public:
    qv2dGeometry() : m_boxDirty(true) {}
    qv2dGeometry(const qv2dGeometry& other) = default;
    qv2dGeometry& operator=(const qv2dGeometry& other) = default;

    virtual void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const = 0;
    virtual void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) = 0;
    // The root returns the cache as it is.
    virtual const qv2dBoundingBox<T>& GetBoundingBox() const { return m_box; }
    virtual misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const = 0;
    virtual misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const = 0;
    // Whether the element is one curve whose parts meet within the tolerance.
    virtual bool IsContinuous(const T& tolerance) const = 0;
    virtual T GetLength() const = 0;
    virtual void Reverse() { throw misc::qvException(0, "Not implemented", nullptr); }
    virtual ~qv2dGeometry() = default;

protected:
    // Mutable: boxes are computed lazily from const operations.
    mutable qv2dBoundingBox<T> m_box;
    mutable bool m_boxDirty;
};

} // namespace cadcam
