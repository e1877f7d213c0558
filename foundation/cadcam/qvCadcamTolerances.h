#pragma once

// Tolerances of the 2d cutting and spatial-search code. Each area adds its own block.

// Wild Magic adapter, contour split, y-monotone envelope, convex hull.
namespace cadcam
{
// Polygons whose area is at most this times their squared box diagonal are
// not triangulated (collinear points up to rounding) ...
constexpr double kWMZeroArea = 1e-12;
// ... and the triangles must add up to the polygon's area within this share.
constexpr double kWMTriangulationAreaCheck = 1e-9;
// Hulls whose area is at most this times their squared box diagonal are empty.
constexpr double kWMHullZeroArea = 1e-12;
// Positions, parameters, heights and angles of the split kernels.
constexpr double kSplitTolerance = 1e-12;
// A crossing this close to an end of the element only touches it.
constexpr double kSplitEndTouch = 1e-6;
// Heights, x positions and tangent cross products of the envelope sweep.
constexpr double kEnvelopeTolerance = 1e-12;
} // namespace cadcam

// Octrees and the coarse mesh boundary.
namespace cadcam
{
// Crossing parameters, plane positions and the nudge into the next cell.
constexpr double kOctreeTolerance = 1e-12;
// Box extents below this are widened so no cell size is zero.
constexpr double kCoarseBoundaryFlatExtent = 1e-12;
// Per cell of the line octree the box spans at least this many flat extents.
constexpr double kCoarseBoundaryCellExtentFactor = 10;
// Chains join a polyline only within 1.5 tolerances (squared factor).
constexpr double kCoarseBoundaryJoinFactor = 2.25;
// Neighbours closer than this are the same point.
constexpr double kCoarseBoundaryPointTolerance = 1e-12;
// Cosine of about 105 degrees: sharper corners next to a short edge go.
constexpr double kCoarseBoundarySpikeCosine = -0.2588;
} // namespace cadcam

// Point-to-mesh distance.
namespace distcalc
{
// A cached query point this close (squared) to a new one answers it.
constexpr double kProxyHitSquaredDistance = 1e-24;
// A point this close to a triangle lies on it.
constexpr float kOnTriangleDistance = 1e-6f;
// Added to the squared distance to the thread's last closest point when it
// bounds the next search.
constexpr float kLastPointBoundSlack = 1e-6f;
// Below this squared sine of the corner angle the plane of a triangle is
// rounding noise, and its edges give the distance.
constexpr float kDegenerateTriangleSine2 = 1e-12f;
// Pruning bounds are lowered by this share of the coordinate magnitude, so
// that float rounding of the planes, boxes and caches never drops the
// triangle that an exact scan would choose.
constexpr float kPruneSlack = 1e-5f;
} // namespace distcalc
