#pragma once

#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvTBaseGeometry.h"
#include "foundation/geometry/qvTGeometry.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace geoDef
{

// The radius of a full circle.
template <class T> class qvTCircleBase : public qvTBaseGeometry2d<T>
{
public:
    // A radius not above 0 is not taken.
    explicit qvTCircleBase(const T& radius) : m_radius(0)
    {
        if (radius > 0)
            m_radius = radius;
    }
    qvTCircleBase(const qvTCircleBase& other) = default;
    qvTCircleBase& operator=(const qvTCircleBase& other) = default;
    virtual ~qvTCircleBase() = default;

    T GetRadius() const { return m_radius; }

private:
    T m_radius;
};

// A full circle of its base's radius in its system's i-j plane, centred at
// the system's origin.
template <class T, class CS> class qvTCircle : public qvTGeometry2d<T, CS>
{
public:
    typedef typename qvTGeometry2d<T, CS>::ParentPointer ParentPointer;

    qvTCircle(const qvTCircleBase<T>& base, const CS& system, const ParentPointer& parent)
        : qvTGeometry2d<T, CS>(system, parent), m_base(base)
    {
    }

    using qvTGeometry2d<T, CS>::Accept;
    const qvTCircleBase<T>& GetBaseGeometry2d() const override { return m_base; }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) const override { visitor.Visit(*this); }
    void Accept(qvTGeometryVisitor<T, CS>& visitor) override
    {
        visitor.Visit(static_cast<const qvTCircle&>(*this));
    }

private:
    qvTCircleBase<T> m_base;
};

// The circle through three points, in the plane frame of the arc through
// them; collinear or coincident points throw.
qvTCircle<double>
CreateCircleThroughPoints(const cadcam::qvTPoint3d<double>& p1,
                          const cadcam::qvTPoint3d<double>& p2,
                          const cadcam::qvTPoint3d<double>& p3,
                          const qvParentLocationPointer& parent = qvParentLocationPointer());

} // namespace geoDef
