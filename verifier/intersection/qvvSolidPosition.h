#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/intersection/qvvSweepDirections.h"

#include <vector>

namespace Verifier
{

class qvvRevolvedLinearToolTrace;

// The pose of a tool element for the sweeping intersectors: a point and a
// unit tool axis, in field coordinates.
class qvvSolidPosition
{
public:
    // Origin, zero axis; the only way to a zero axis.
    qvvSolidPosition() = default;
    // A zero axis throws "Orientation is null in qvvSolidPosition!"; an axis
    // neither zero nor of unit length is refused by the orientation.
    qvvSolidPosition(const cadcam::qvTPoint3d<float>& position,
                     const cadcam::qvTPoint3d<float>& axis);
    qvvSolidPosition(const cadcam::qvTPoint3d<float>& position,
                     const qvvUnitVectorDirections& orientation);

    const cadcam::qvTPoint3d<float>& GetPosition() const { return m_position; }
    const qvvUnitVectorDirections& GetOrientation() const { return m_orientation; }

    qvvSolidPosition OffsetAlongAxis(float d) const;
    qvvSolidPosition Reversed() const;
    qvvSolidPosition MirroredZ() const;

private:
    cadcam::qvTPoint3d<float> m_position;
    qvvUnitVectorDirections m_orientation;
};

typedef cadcam::qv3dBoundingBox<float> qvvSolidBox;

// Every component within 1e-6 of 0.
bool IsZeroVector(const cadcam::qvTPoint3d<float>& v);

// Box of a cylinder segment (base circle centred on the position, radius r,
// height h along the axis) moving from (p0, a0) to (p1, a1).
qvvSolidBox ComputeSweptToolBox(const cadcam::qvTPoint3d<float>& p0,
                                const cadcam::qvTPoint3d<float>& p1,
                                const cadcam::qvTPoint3d<float>& a0,
                                const cadcam::qvTPoint3d<float>& a1, float radius, float height);
qvvSolidBox ComputeSweptCylinderBoxFixedAxis(const cadcam::qvTPoint3d<float>& p0,
                                             const cadcam::qvTPoint3d<float>& p1,
                                             const cadcam::qvTPoint3d<float>& axis, float radius,
                                             float height);
qvvSolidBox ComputeSweptCylinderBoxVertical(const cadcam::qvTPoint3d<float>& p0,
                                            const cadcam::qvTPoint3d<float>& p1, float radius,
                                            float height);
// Conservative: the segment may bulge between the two axis directions.
qvvSolidBox ComputeSweptCylinderBoxTurningAxis(const cadcam::qvTPoint3d<float>& p0,
                                               const cadcam::qvTPoint3d<float>& p1,
                                               const cadcam::qvTPoint3d<float>& a0,
                                               const cadcam::qvTPoint3d<float>& a1, float radius,
                                               float height);

// The four points' box, grown by e on every side.
qvvSolidBox ComputeEnlargedPointsBox(const cadcam::qvTPoint3d<float>& a,
                                     const cadcam::qvTPoint3d<float>& b,
                                     const cadcam::qvTPoint3d<float>& c,
                                     const cadcam::qvTPoint3d<float>& d, float e);

// Box of the revolved contour's points (x radial, y axial, placed as
// (x, 0, y)) at both frames; the sentinel box for an empty contour.
qvvSolidBox ComputeSweptContourBox(const MATH::Frame<float>& frame1,
                                   const MATH::Frame<float>& frame2,
                                   const std::vector<cadcam::qvTPoint2d<float>>& contour);

// The axis stays (squared turn <= 1e-10) and the move runs the way the axis
// points (or not at all).
bool IsMoveAlongAxis(const qvvRevolvedLinearToolTrace& move);

// The two tool offsets of an element, first then second.
struct qvvToolOffsets
{
    float m_first = 0.0f;
    float m_second = 0.0f;
};

// The static tool offset of an element for a move: 0 without flags, -first
// with the first flag alone, with the second flag -first along the axis and
// -second otherwise.
float SelectToolOffset(bool first, bool second, const qvvRevolvedLinearToolTrace& move,
                       const qvvToolOffsets& offsets);
float SelectToolOffsetNoTrace(bool first, bool second, float firstOffset, float secondOffset);

} // namespace Verifier
