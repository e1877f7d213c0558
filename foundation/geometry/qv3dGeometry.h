#pragma once

#include "foundation/geometry/qv3dGeometryVisitor.h"
#include "foundation/geometry/qv3dObject.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

namespace cadcam
{

template <class T> class qv3dPoint;

// The abstract 3d element: a curve with end points, a length and continuity.
template <class T> class qv3dGeometry : public qv3dObject<T>
{
public:
    qv3dGeometry() = default;
    qv3dGeometry(const qv3dGeometry& other) = default;
    qv3dGeometry& operator=(const qv3dGeometry& other) = default;

    void AcceptVisitor(qv3dObjectVisitor<T>& visitor) const override { visitor.Visit(*this); }
    void AcceptVisitor(qv3dObjectVisitor<T>& visitor) override { visitor.Visit(*this); }

    virtual void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const = 0;
    virtual void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) = 0;
    virtual misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const = 0;
    virtual misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const = 0;
    // Whether the element is one curve whose parts meet within the tolerance.
    virtual bool IsContinuous(const T& tolerance) const = 0;
    virtual T GetLength() const = 0;
    virtual void Reverse() { throw misc::qvException(0, "Not implemented", nullptr); }
};

} // namespace cadcam
