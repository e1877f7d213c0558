#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qv3dObjectVisitor.h"

namespace cadcam
{

// Root of every 3d object; it keeps the object's bounding box, which starts as
// the empty sentinel.
template <class T> class qv3dObject
{
public:
    qv3dObject() = default;
    qv3dObject(const qv3dObject& other) = default;
    qv3dObject& operator=(const qv3dObject& other) = default;

    virtual void AcceptVisitor(qv3dObjectVisitor<T>& visitor) const = 0;
    virtual void AcceptVisitor(qv3dObjectVisitor<T>& visitor) = 0;
    virtual const qv3dBoundingBox<T>& GetBoundingBox() const { return m_box; }
    virtual ~qv3dObject() = default;

protected:
    // Mutable: contours compute it lazily from const operations.
    mutable qv3dBoundingBox<T> m_box;
};

} // namespace cadcam
