#pragma once

#include "foundation/geometry/qv2dPoint.h"

namespace cadcam
{

// A whole ellipse with axes parallel to the coordinate axes, around a shared
// centre. It starts and ends at the centre plus the x semi-axis and keeps its
// box itself.
template <class T> class qv2dEllipse : public qv2dGeometry<T>
{
public:
    qv2dEllipse(misc::qvAutoPointer<qv2dPoint<T>> centre, T semiAxisX, T semiAxisY);
    // A new copy of the centre.
    qv2dEllipse(const qv2dEllipse& other);
    qv2dEllipse& operator=(const qv2dEllipse& other) = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    // Each call gives a new point.
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    // An approximation of the perimeter, exact for a circle.
    T GetLength() const override;

    misc::qvAutoPointer<qv2dPoint<T>> GetCenter() const { return m_centre; }
    T GetSemiAxisX() const { return m_semiAxisX; }
    T GetSemiAxisY() const { return m_semiAxisY; }

private:
    void UpdateBoundingBox();

    bool m_isDefined;
    T m_semiAxisX;
    T m_semiAxisY;
    misc::qvAutoPointer<qv2dPoint<T>> m_centre;
};

extern template class qv2dEllipse<double>;

} // namespace cadcam
