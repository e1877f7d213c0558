#pragma once

#include "foundation/geometry/qv2dPoint.h"

namespace cadcam
{

// A segment between two shared points. Assignment shares the source's points;
// the copy constructor makes new ones.
template <class T> class qv2dLine : public qv2dGeometry<T>
{
public:
    // Two new points at (0, 0).
    qv2dLine();
    qv2dLine(misc::qvAutoPointer<qv2dPoint<T>> start, misc::qvAutoPointer<qv2dPoint<T>> end);
    // Copies both points into new ones.
    qv2dLine(const qv2dPoint<T>& start, const qv2dPoint<T>& end);
    // A deep copy with the empty, dirty box.
    qv2dLine(const qv2dLine& other);
    qv2dLine& operator=(const qv2dLine& other) = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    // The visitor may have moved the points: the box is marked stale after it.
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    const qv2dBoundingBox<T>& GetBoundingBox() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override { return m_start; }
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override { return m_end; }
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;
    // Swaps the shared points; the box stays.
    void Reverse() override;

    // Defers the box to the next GetBoundingBox.
    virtual void SetStartPoint(misc::qvAutoPointer<qv2dPoint<T>> start);
    // Recomputes the box at once; an empty end (or start) throws after the
    // assignment.
    virtual void SetEndPoint(misc::qvAutoPointer<qv2dPoint<T>> end);
    // Distance to the infinite line through the end points.
    virtual T GetLineDistance(const qv2dPoint<T>& point) const;
    virtual T GetSquaredSegmentDistance(const qv2dPoint<T>& point) const;
    // Foot of the perpendicular on the infinite line; a line without length
    // projects everything onto its start point.
    virtual qv2dPoint<T> GetProjection(const qv2dPoint<T>& point) const;
    virtual T GetSegmentDistance(const qv2dPoint<T>& point) const;

    // A new point, end - start.
    qv2dPoint<T> GetDirectionVector() const;

    // The same two point objects, or else equal coordinates in the same
    // direction, without tolerance.
    bool operator==(const qv2dLine& other) const;

private:
    void SetBoxFromPoints() const;

    // Declared start first: destruction releases the end point first.
    misc::qvAutoPointer<qv2dPoint<T>> m_start;
    misc::qvAutoPointer<qv2dPoint<T>> m_end;
};

extern template class qv2dLine<double>;

} // namespace cadcam
