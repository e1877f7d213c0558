#pragma once

#include "foundation/geometry/qvTGeometry.h"
#include "foundation/geometry/qvTHelixBase.h"

namespace geoDef
{

// A helix about its system's k axis, starting at origin + r i.
template <class T, class CS> class qvTHelix : public qvTGeometry3d<T, CS>
{
public:
    typedef typename qvTGeometry3d<T, CS>::ParentPointer ParentPointer;

    qvTHelix(const qvTHelixBase<T>& base, const CS& system, const ParentPointer& parent)
        : qvTGeometry3d<T, CS>(system, parent), m_base(base)
    {
    }

    using qvTGeometry3d<T, CS>::Accept;
    const qvTHelixBase<T>& GetBaseGeometry3d() const override { return m_base; }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) const override { visitor.Visit(*this); }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) override
    {
        visitor.Visit(static_cast<const qvTHelix&>(*this));
    }

    // The global point at angle t (radians from the i axis):
    // ToGlobal(r cos t, r sin t, pitch t).
    mathdef::qvTVector3<T> Evaluate(T t) const;

private:
    qvTHelixBase<T> m_base;
};

extern template class qvTHelix<double, qvTAbstractCoordSystem3d<double>>;

} // namespace geoDef
