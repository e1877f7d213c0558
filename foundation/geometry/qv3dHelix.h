#pragma once

#include "foundation/geometry/qv3dPoint.h"

namespace cadcam
{

// A curve turning about an axis while its height follows a cubic law given by
// the tangents at its two ends. Its end points carry the heights of its ends
// in their z coordinates.
template <class T> class qv3dHelix : public qv3dGeometry<T>
{
public:
    qv3dHelix(const qv3dPoint<T>& center, const qv3dPoint<T>& startVector,
              const qv3dPoint<T>& endVector, const qv3dPoint<T>& axis,
              const qv3dPoint<T>& startTangent, const qv3dPoint<T>& endTangent);

    using qv3dGeometry<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    // New points: centre plus the start (end) vector.
    misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    // Exact for a height that grows linearly with the angle.
    T GetLength() const override;

    qv3dPoint<T> GetCenter() const { return m_center; }
    qv3dPoint<T> GetStartVector() const { return m_startVector; }
    qv3dPoint<T> GetEndVector() const { return m_endVector; }
    qv3dPoint<T> GetAxis() const { return m_axis; }
    qv3dPoint<T> GetStartTangent() const { return m_startTangent; }
    qv3dPoint<T> GetEndTangent() const { return m_endTangent; }
    // Distance of the start vector's tip from the line along the axis.
    T GetRadius() const;
    // Degrees between the start and end vectors projected on x-y, 0 to 180.
    T GetSweepAngle() const;

private:
    qv3dPoint<T> m_center;
    qv3dPoint<T> m_startVector;
    qv3dPoint<T> m_endVector;
    qv3dPoint<T> m_axis;
    qv3dPoint<T> m_startTangent;
    qv3dPoint<T> m_endTangent;
};

extern template class qv3dHelix<double>;

} // namespace cadcam
