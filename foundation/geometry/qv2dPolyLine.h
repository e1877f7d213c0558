#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"

namespace cadcam
{

// A contour of segments between a list of shared points: with points
// p0 ... pn the elements are the lines (p0, p1) ... (pn-1, pn), each sharing
// its two point objects with the point list. The polyline's own operations
// keep both lists in step; the contour operations it inherits (Erase,
// SetStartElement) change the segments only.
template <class T> class qv2dPolyLine : public qv2dContour<T>
{
public:
    typedef std::list<misc::qvAutoPointer<qv2dPoint<T>>> PointList;
    typedef typename PointList::const_iterator PointPosition;
    typedef typename qv2dContour<T>::Position Position;

    // Walks the segments over the point list. Dereferencing makes a new line
    // from the current to the next point (not one of the polyline's segment
    // objects) and keeps it until the iterator moves.
    class SegmentIterator
    {
    public:
        SegmentIterator(PointPosition position, PointPosition end);

        bool operator==(const SegmentIterator& other) const;
        bool operator!=(const SegmentIterator& other) const;
        // There is no segment at the last point: dereferencing there throws.
        misc::qvAutoPointer<qv2dLine<T>> operator*() const;
        SegmentIterator operator++(int);
        SegmentIterator& operator--();

    private:
        PointPosition m_position;
        PointPosition m_end;
        mutable misc::qvAutoPointer<qv2dLine<T>> m_segment;
    };

    qv2dPolyLine() = default;
    // Shares the source's segments and points.
    qv2dPolyLine(const qv2dPolyLine& other) = default;
    // Adds every element of the contour as PushBack does.
    explicit qv2dPolyLine(const qv2dContour<T>& contour);
    qv2dPolyLine& operator=(const qv2dPolyLine& other) = default;
    // Points go first, then the segments.
    ~qv2dPolyLine() override;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    const qv2dBoundingBox<T>& GetBoundingBox() const override;
    // A polyline without points throws qvcadcamException 2230.
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    void Reverse() override;
    // Points, lines and polylines only, through qv2dPolyLineCaster.
    void PushBack(misc::qvAutoPointer<qv2dGeometry<T>> element) override;
    Position Insert(Position position, misc::qvAutoPointer<qv2dGeometry<T>> element) override;
    bool IsEmpty() const override;
    void Clear() override;
    virtual Position Remove(Position position);
    // Replaces the points by new copies of the other polyline's points.
    virtual void CopyPoints(const qv2dPolyLine& other);

    // Appends the shared point unless it lies within the duplicate-point
    // distance of the last point.
    void AddPoint(misc::qvAutoPointer<qv2dPoint<T>> point);
    // Appends a new copy of the point.
    void AddPoint(const qv2dPoint<T>& point);
    // Appends the point whatever its distance to the last one.
    void AppendPoint(misc::qvAutoPointer<qv2dPoint<T>> point);
    // AddPoint of the element's start point, then of its end point.
    void AddGeometryEnds(misc::qvAutoPointer<qv2dGeometry<T>> element);
    // Inserts before the position; a near duplicate of a neighbour is not
    // inserted and the neighbour's position is returned.
    PointPosition InsertPoint(misc::qvAutoPointer<qv2dPoint<T>> point, PointPosition position);
    // Returns the position that followed the removed point.
    PointPosition RemovePoint(PointPosition position);
    // Makes the polyline end where it starts.
    void Close();

    SegmentIterator SegmentsBegin() const;
    // Stands at the last point, not past it.
    SegmentIterator SegmentsEnd() const;

    const PointList& GetPoints() const { return m_points; }
    size_t GetPointCount() const { return m_points.size(); }

private:
    // Sets the box to the only point, or extends a current box by the point.
    void AddToBox(const qv2dPoint<T>& point);
    static misc::qvAutoPointer<qv2dGeometry<T>>
    NewSegment(const misc::qvAutoPointer<qv2dPoint<T>>& start,
               const misc::qvAutoPointer<qv2dPoint<T>>& end);

    PointList m_points;
};

// The signed area of a closed polyline, positive counter-clockwise; an open one
// throws qvcadcamException 2192.
template <class T> T GetSignedArea(const qv2dPolyLine<T>& polyline);

extern template class qv2dPolyLine<double>;
extern template double GetSignedArea<double>(const qv2dPolyLine<double>&);

} // namespace cadcam
