#pragma once

#include "foundation/geometry/qv3dPoint.h"

namespace cadcam
{

// A segment between two shared points. Its box is the box of the two points as
// they were when the line was built.
template <class T> class qv3dLine : public qv3dGeometry<T>
{
public:
    qv3dLine(misc::qvAutoPointer<qv3dPoint<T>> start, misc::qvAutoPointer<qv3dPoint<T>> end);
    // Shares the source's point objects.
    qv3dLine(const qv3dLine& other) = default;
    qv3dLine& operator=(const qv3dLine& other) = default;

    // A new point, end - start.
    qv3dPoint<T> GetDirection() const;

    using qv3dGeometry<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override { return m_start; }
    misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override { return m_end; }
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;
    // Swaps the end points; the box stays.
    void Reverse() override;

    // Distance to the infinite line through the end points.
    virtual T GetLineDistance(const qv3dPoint<T>& point) const;
    virtual T GetSquaredSegmentDistance(const qv3dLine<T>& other) const;
    virtual T GetSquaredSegmentDistance(const qv3dPoint<T>& point) const;
    virtual T GetSegmentDistance(const qv3dPoint<T>& point) const;

private:
    // Declared start first: destruction releases the end point first.
    misc::qvAutoPointer<qv3dPoint<T>> m_start;
    misc::qvAutoPointer<qv3dPoint<T>> m_end;
};

extern template class qv3dLine<float>;
extern template class qv3dLine<double>;

} // namespace cadcam
