#pragma once

#include "foundation/geometry/qv2dPoint.h"

namespace cadcam
{

// Cosine and sine of an angle in degrees, exactly 0 at the quarter turns where
// they vanish, so that the points there are exact.
template <class T> T CosDegrees(T degrees);
template <class T> T SinDegrees(T degrees);

// A circular arc: shared centre, radius, start angle and signed sweep, angles
// in degrees counter-clockwise from +x. The start and end points are derived
// and cached; every setter checks its value against its interval.
template <class T> class qv2dArc : public qv2dGeometry<T>
{
public:
    // A new centre at (0, 0), radius and angles 0.
    qv2dArc();
    qv2dArc(misc::qvAutoPointer<qv2dPoint<T>> center, T radius, T startAngle, T sweepAngle);
    // A new centre; the cached start and end points are shared.
    qv2dArc(const qv2dArc& other);
    // Shares all three points.
    qv2dArc& operator=(const qv2dArc& other);
    // Members go in reverse order: end point, start point, centre.
    ~qv2dArc() override = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    const qv2dBoundingBox<T>& GetBoundingBox() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;
    // Runs over the same points the other way: start + sweep becomes the start
    // (brought into [0, 360] once), the sweep changes sign and the cached
    // points change places.
    void Reverse() override;

    void SetCenter(misc::qvAutoPointer<qv2dPoint<T>> center);
    void SetRadius(T radius);
    void SetStartAngle(T degrees);
    // The start point does not depend on the sweep and stays cached.
    void SetSweepAngle(T degrees);

    misc::qvAutoPointer<qv2dPoint<T>> GetCenter() const { return m_center; }
    T GetRadius() const { return m_radius.m_value; }
    T GetStartAngle() const { return m_startAngle.m_value; }
    T GetSweepAngle() const { return m_sweepAngle.m_value; }

    // A new point halfway along the arc.
    qv2dPoint<T> GetMidPoint() const;

    // The exact box, with the circle's extreme points that the arc passes.
    void UpdateBoundingBox() const;

private:
    // A value with its closed interval; only ever stored through Set.
    struct qvRangedValue
    {
        void Set(T value);

        T m_minimum;
        T m_maximum;
        T m_value;
    };

    qv2dPoint<T> PointAt(T degrees) const;

    bool m_initialised;
    misc::qvAutoPointer<qv2dPoint<T>> m_center;
    mutable misc::qvAutoPointer<qv2dPoint<T>> m_start;
    mutable misc::qvAutoPointer<qv2dPoint<T>> m_end;
    qvRangedValue m_radius;
    qvRangedValue m_startAngle;
    qvRangedValue m_sweepAngle;
};

extern template class qv2dArc<double>;

} // namespace cadcam
