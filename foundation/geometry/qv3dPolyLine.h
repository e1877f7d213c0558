#pragma once

#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qv3dLine.h"

namespace cadcam
{

// A contour of segments between a list of shared points: with points
// p0 ... pn the elements are the lines (p0, p1) ... (pn-1, pn), each sharing
// its two point objects with the point list.
template <class T> class qv3dPolyLine : public qv3dContour<T>
{
public:
    typedef std::list<misc::qvAutoPointer<qv3dPoint<T>>> PointList;
    typedef typename PointList::const_iterator PointPosition;
    typedef typename qv3dContour<T>::Position Position;

    qv3dPolyLine() = default;
    qv3dPolyLine(const qv3dPolyLine& other) = default;
    qv3dPolyLine& operator=(const qv3dPolyLine& other) = default;
    ~qv3dPolyLine() override = default;

    using qv3dContour<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    bool IsContinuous(const T& tolerance) const override;
    void Reverse() override;
    // Takes points and lines only; curved elements must be polygonized first.
    void PushBack(misc::qvAutoPointer<qv3dGeometry<T>> element) override;
    using qv3dContour<T>::Insert;
    Position Insert(Position position, misc::qvAutoPointer<qv3dGeometry<T>> element) override;
    Position Erase(Position position) override;
    void Clear() override;

    // Appends the shared point unless it equals the last point exactly.
    virtual void AddPoint(misc::qvAutoPointer<qv3dPoint<T>> point);
    // Appends a new copy of the point.
    virtual void AddPoint(const qv3dPoint<T>& point);
    // Appends the line's two shared points; the line object is not kept.
    virtual void AddLine(misc::qvAutoPointer<qv3dLine<T>> line);
    // Returns the position that followed the removed point.
    virtual PointPosition RemovePoint(PointPosition position);
    // Makes the point at the position the first of a closed polyline.
    virtual void CycleBeginPoint(PointPosition position);

    const PointList& GetPoints() const { return m_points; }

private:
    void RecomputeBoxFromLines();

    PointList m_points;
};

extern template class qv3dPolyLine<float>;
extern template class qv3dPolyLine<double>;

} // namespace cadcam
