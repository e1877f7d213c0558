#pragma once

#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <cstdint>

namespace cadcam
{

// Self-contact tests of a closed polyline with exact sign tests. The first and
// the last segment count as neighbours.

// True when any two segments touch, cross or overlap other than at the shared
// end of neighbours. Short polylines go pair by pair, long ones by the sweep.
bool HasSelfIntersections(const qv2dPolyLine<double>& polyline);
// Throws "Unsupported polyline." when the segment lengths are too disparate
// for the exact tests to mean anything.
void CheckSegmentLengthRatio(const qv2dPolyLine<double>& polyline);
bool HasSelfIntersectionsPairwise(const qv2dPolyLine<double>& polyline);
// Two consecutive segments that are parallel and fold back over each other.
bool AdjacentSegmentsOverlap(const qv2dLine<double>& first, const qv2dLine<double>& second);
// The closed segments have a point in common.
bool SegmentsTouchOrCross(const qv2dLine<double>& first, const qv2dLine<double>& second);

// Event order of the sweep: by x, then from the top down.
struct SweepPointLess
{
    bool operator()(const qv2dPoint<double>& a, const qv2dPoint<double>& b) const
    {
        return a.GetX() < b.GetX() || (a.GetX() == b.GetX() && a.GetY() > b.GetY());
    }
};

// A segment in the sweep status, directed in event order. All records share
// the sweep point and are compared at its current position.
class qv2dSweepSegment
{
public:
    qv2dSweepSegment(misc::qvAutoPointer<qv2dLine<double>> segment, int32_t id,
                     const qv2dPoint<double>& sweepPoint);

    // Height of the segment on the current sweep line; a vertical segment is
    // taken at the sweep point itself.
    double GetSweepY() const;

    const misc::qvAutoPointer<qv2dLine<double>>& GetSegment() const { return m_segment; }
    const qvTPoint2d<double>& GetStart() const { return m_start; }
    const qvTPoint2d<double>& GetEnd() const { return m_end; }
    int32_t GetId() const { return m_id; }

private:
    misc::qvAutoPointer<qv2dLine<double>> m_segment;
    // The ends, read once: the status compares them on every step.
    qvTPoint2d<double> m_start;
    qvTPoint2d<double> m_end;
    int32_t m_id;
    const qv2dPoint<double>* m_sweepPoint;
};

// Top to bottom along the sweep line; equal heights by id.
struct SweepSegmentLess
{
    bool operator()(const qv2dSweepSegment& r, const qv2dSweepSegment& s) const;
};

bool HasSelfIntersectionsSweep(const qv2dPolyLine<double>& polyline);
bool SegmentContainsPoint(const qv2dSweepSegment& segment, const qv2dPoint<double>& point,
                          double tolerance);
bool SegmentContainsPoint(const qv2dLine<double>& segment, const qv2dPoint<double>& point,
                          double tolerance);
// Each segment's ends lie strictly on opposite sides of the other's line.
bool SegmentsCrossProperly(const qv2dSweepSegment& first, const qv2dSweepSegment& second);
bool SegmentsCrossProperly(const qv2dLine<double>& first, const qv2dLine<double>& second);

} // namespace cadcam
