#pragma once

#include "foundation/geometry/qvTCoordSystem.h"
#include "foundation/geometry/qvTVector3.h"
#include "foundation/misc/qvAutoPointer.h"

namespace geoDef
{

template <class T> class qvTCSGetter3dIntf;

// A 3d coordinate system: an origin and axes stored exactly as given (nothing
// normalises or orthogonalises them). Held by misc::qvAutoPointer.
template <class T> class qvTAbstractCoordSystem3d : public qvTCoordSystem<mathdef::qvTVector3<T>>
{
public:
    typedef mathdef::qvTVector3<T> Vector;

    virtual misc::qvAutoPointer<qvTAbstractCoordSystem3d> Clone() const = 0;
    virtual void Accept(qvTCSGetter3dIntf<T>& getter) const = 0;
    virtual void Accept(qvTCSGetter3dIntf<T>& getter) = 0;
    virtual void SetOrigin(const Vector& origin) = 0;
    virtual const Vector& GetOrigin() const = 0;
};

} // namespace geoDef
