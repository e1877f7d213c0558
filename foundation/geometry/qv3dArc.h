#pragma once

#include "foundation/geometry/qv3dPoint.h"

namespace cadcam
{

// A circular arc about a centre: start and end vectors from the centre and the
// normal of its plane; it turns from the start vector about the normal.
template <class T> class qv3dArc : public qv3dGeometry<T>
{
public:
    qv3dArc(misc::qvAutoPointer<qv3dPoint<T>> center, misc::qvAutoPointer<qv3dPoint<T>> startVector,
            misc::qvAutoPointer<qv3dPoint<T>> endVector, misc::qvAutoPointer<qv3dPoint<T>> normal);

    using qv3dGeometry<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    // New points: centre plus the start (end) vector.
    misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;

    misc::qvAutoPointer<qv3dPoint<T>> GetCenter() const { return m_center; }
    misc::qvAutoPointer<qv3dPoint<T>> GetStartVector() const { return m_startVector; }
    misc::qvAutoPointer<qv3dPoint<T>> GetEndVector() const { return m_endVector; }
    misc::qvAutoPointer<qv3dPoint<T>> GetNormal() const { return m_normal; }
    T GetRadius() const;
    // Degrees in [0, 360]; 360 when the start and end vectors are equal.
    T GetSweepAngle() const;

private:
    void ComputeBox();

    misc::qvAutoPointer<qv3dPoint<T>> m_center;
    misc::qvAutoPointer<qv3dPoint<T>> m_startVector;
    misc::qvAutoPointer<qv3dPoint<T>> m_endVector;
    misc::qvAutoPointer<qv3dPoint<T>> m_normal;
};

extern template class qv3dArc<double>;

} // namespace cadcam
