#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvvVertexData.h"

namespace Verifier
{

struct qvvCellBoundaryPoint;

// The corner of two surface points in a plane: the lines through p and q run
// perpendicular to their unit normals a and b. Lines that are (anti)parallel
// or meet at a cosine above normalLimit only meet, at the midpoint, when the
// points come from different moves (their values differ). Other lines meet;
// within distanceLimit along p's line the meeting point is their crossing and
// inside is set, else it is the midpoint.
void IntersectLines2d(const cadcam::qvTPoint2d<float>& p, const cadcam::qvTPoint2d<float>& a,
                      const qvvVertexData& dataP, const cadcam::qvTPoint2d<float>& q,
                      const cadcam::qvTPoint2d<float>& b, const qvvVertexData& dataQ,
                      cadcam::qvTPoint2d<float>& meeting, bool& meet, bool& inside,
                      float normalLimit, float distanceLimit);

// The same for two cell boundary points: their positions, normals and data.
void IntersectLines2d(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q,
                      cadcam::qvTPoint2d<float>& meeting, bool& meet, bool& inside,
                      float normalLimit, float distanceLimit);

// The corner ends of a segment p, q split at the meeting point: copies of p
// and q moved there. Without a crossing (inside false) both take the mean
// normal of p and q, unless that is zero.
void MakeCornerPoints(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q,
                      const cadcam::qvTPoint2d<float>& meeting, bool inside,
                      qvvCellBoundaryPoint& pCorner, qvvCellBoundaryPoint& qCorner);

// Moves an end below the axis (v < 0) along the segment onto v = 0; an end
// at or above it stays. False (the segment is dropped) when the segment runs
// parallel to the axis or does not reach it.
bool ClipSegmentEndAtAxis(qvvCellBoundaryPoint& end, const qvvCellBoundaryPoint& other);

} // namespace Verifier
