#pragma once

#include "foundation/geometry/qvTArcCircleBase.h"
#include "foundation/geometry/qvTGeometry.h"
#include "foundation/geometry/qvTVector2.h"
#include "foundation/geometry/qvTVector3.h"
#include "foundation/misc/qvException.h"

#include <cmath>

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

    // Corner types of GetCornerPoint.
    static constexpr int EndCorner = 1;
    static constexpr int StartCorner = 2;

    // The global point of one end of the arc: EndCorner or StartCorner.
    auto GetCornerPoint(int cornerType) const;

private:
    qvTArcCircleBase<T> m_base;
};

// The plane point (x, y) in a system's local vector type.
template <class T> void SetPlanePoint(mathdef::qvTVector2<T>& point, T x, T y)
{
    point = mathdef::qvTVector2<T>(x, y);
}
template <class T> void SetPlanePoint(mathdef::qvTVector3<T>& point, T x, T y)
{
    point = mathdef::qvTVector3<T>(x, y, T(0));
}

// The global point of the arc's circle at an angle from the system's first axis.
template <class T, class CS>
typename CS::Vector ArcCirclePointAtAngle(const qvTArcCircle<T, CS>& arc, T angle)
{
    const misc::qvAutoPointer<CS>& system = arc.GetCoordSystem();
    const T radius = arc.GetBaseGeometry2d().GetRadius();
    typename CS::Vector local;
    SetPlanePoint(local, radius * std::cos(angle), radius * std::sin(angle));
    return system->ToGlobal(local);
}

template <class T, class CS>
typename CS::Vector ArcCircleCornerPoint(const qvTArcCircle<T, CS>& arc, int cornerType)
{
    // The system is checked before the corner type.
    if (arc.GetCoordSystem().IsNull())
        misc::ThrowNullPointerAccess();
    const qvTArcCircleBase<T>& base = arc.GetBaseGeometry2d();
    T angle;
    if (cornerType == qvTArcCircle<T, CS>::EndCorner)
        angle = base.GetStartAngle() + base.GetSweepAngle();
    else if (cornerType == qvTArcCircle<T, CS>::StartCorner)
        angle = base.GetStartAngle();
    else
        throw misc::qvException(0, "Unknown ArcCircle corner type.", nullptr);
    return ArcCirclePointAtAngle(arc, angle);
}

template <class T, class CS> auto qvTArcCircle<T, CS>::GetCornerPoint(int cornerType) const
{
    return ArcCircleCornerPoint(*this, cornerType);
}

} // namespace geoDef
