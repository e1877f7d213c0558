#pragma once

#include "foundation/geometry/qv2dPoint.h"

namespace cadcam
{

// The parabola arc x - xs = a (y - ys)^2 from its vertex S (the start point)
// to the end point E; its axis is parallel to x. Both points are shared. The
// element keeps its box itself, updated when a point is set.
template <class T> class qv2dParabola : public qv2dGeometry<T>
{
public:
    qv2dParabola(misc::qvAutoPointer<qv2dPoint<T>> start, misc::qvAutoPointer<qv2dPoint<T>> end);
    // New copies of both points.
    qv2dParabola(const qv2dParabola& other);
    qv2dParabola& operator=(const qv2dParabola& other) = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override { return m_startPoint; }
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override { return m_endPoint; }
    bool IsContinuous(const T& tolerance) const override;
    // The exact arc length from the vertex to the end point.
    T GetLength() const override;

    virtual void SetStartPoint(misc::qvAutoPointer<qv2dPoint<T>> start);
    virtual void SetEndPoint(misc::qvAutoPointer<qv2dPoint<T>> end);
    virtual T GetWidth() const;
    virtual T GetHeight() const;
    // a of the equation; a parabola without height gets +-1000.
    virtual T GetCoefficient() const;

private:
    void UpdateBoundingBox();

    bool m_isDefined;
    misc::qvAutoPointer<qv2dPoint<T>> m_startPoint;
    misc::qvAutoPointer<qv2dPoint<T>> m_endPoint;
};

extern template class qv2dParabola<double>;

} // namespace cadcam
