#pragma once

#include "foundation/geometry/qvTArcCircleBase.h"
#include "foundation/geometry/qvTGeometry.h"

namespace geoDef
{

// An arc of its base's radius, start and sweep in its system's i-j plane,
// centred at the system's origin.
template <class T, class CS> class qvTArcCircle : public qvTGeometry2d<T, CS>
{
public:
    typedef typename qvTGeometry2d<T, CS>::ParentPointer ParentPointer;

    qvTArcCircle(const qvTArcCircleBase<T>& base, const CS& system, const ParentPointer& parent)
        : qvTGeometry2d<T, CS>(system, parent), m_base(base)
    {
    }

    using qvTGeometry2d<T, CS>::Accept;
    const qvTArcCircleBase<T>& GetBaseGeometry2d() const override { return m_base; }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) const override { visitor.Visit(*this); }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) override
    {
        visitor.Visit(static_cast<const qvTArcCircle&>(*this));
    }

private:
    qvTArcCircleBase<T> m_base;
};

} // namespace geoDef
