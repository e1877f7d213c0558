#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvMeshTriangle.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTMeshVNorm.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

typedef cadcam::qvTPoint3d<float> qvvPoint3f;
typedef cadcam::qvTPoint2d<float> qvvPoint2f;
// A workpiece mesh whose vertices carry their vertex data.
typedef cadcam::qvTPointData<float, qvvVertexData> qvvVertexDataPoint;
typedef cadcam::qvContainerMesh<float, qvvVertexDataPoint, qvvPoint3f> qvvVertexDataMesh;
typedef cadcam::qvMeshTriangle<qvvPoint3f> qvvMeshTriangle;

// Minimum and maximum corner; the empty box holds +3e38 minima and -3e38 maxima.
typedef cadcam::qv3dBoundingBox<float> qvvFloatBox;

// Float matrices stored row by row.
typedef cadcam::qvMatrix<float, 2, 2> qvvMatrix2x2;
typedef cadcam::qvMatrix<float, 3, 3> qvvMatrix3x3;
typedef cadcam::qvMatrix<float, 4, 4> qvvMatrix4x4;

// The plain nail of an interval set: sorted, non-overlapping (low, high) pairs.
typedef std::pair<float, float> qvvFloatInterval;
typedef std::vector<qvvFloatInterval> qvvFloatIntervalNail;

// Scaling and boxes

// hypot(a, b) as larger * sqrt(1 + (smaller / larger)^2): no overflow of the squares.
float SafeHypot(float a, float b);

// (axial, radius) = (p.z, hypot(p.x, p.y)) of a point in the frame whose z
// axis is the rotation axis.
void ToRotationalCoordinates(const qvvPoint3f& point, float& axial, float& radius);

// A grid axis over length: floor(length / cellSize) + 1 positions, at least 2,
// step = length / (count - 1). A length that is negative or not finite, a cell
// size that is not positive or not finite, or a count beyond int32 is refused
// with misc::qvException, since no grid can be built from it.
qvVeskanVerifier::FieldCoordinateScaling FromLength(float origin, float length, float cellSize);

// False only for the empty box.
bool IsBox3dSet(const qvvFloatBox& box);
// Touching boxes overlap.
bool BoxesOverlap(const qvvFloatBox& a, const qvvFloatBox& b);

// Both components within 1e-6 of 0.
bool IsZero2dTol6(const qvvPoint2f& vector);
// The third component within 1e-6 of 0.
bool IsZeroTol6(const qvvPoint3f& vector);
// The first two components, or (0, 1) when both are within 1e-6 of 0.
qvvPoint2f MakeDirection2d(const qvvPoint3f& vector);

// Matrices

qvvMatrix3x3 Identity3x3();
qvvMatrix3x3 Transpose3x3(const qvvMatrix3x3& matrix);
qvvMatrix4x4 Transpose4x4(const qvvMatrix4x4& matrix);
// The matrix without the given row and column.
qvvMatrix2x2 Minor3x3(const qvvMatrix3x3& matrix, int row, int column);
qvvMatrix3x3 Minor4x4(const qvvMatrix4x4& matrix, int row, int column);
float Determinant2x2(const qvvMatrix2x2& matrix);
// Rule of Sarrus.
float Determinant3x3(const qvvMatrix3x3& matrix);
// Expansion along the first row.
float Determinant4x4(const qvvMatrix4x4& matrix);
// A determinant of exactly 0 throws misc::qvMathException type 7 "Can compute
// inverse only for nonsingular matrices (det != 0)".
qvvMatrix3x3 Inverse3x3(const qvvMatrix3x3& matrix);
qvvMatrix4x4 Inverse4x4(const qvvMatrix4x4& matrix);

// The triangle normal multiplied by the matrix and normalised; a zero normal
// stays. The 4x4 form treats the normal as a direction (no translation).
void TransformNormal(const qvvMatrix3x3& matrix, qvvMeshTriangle& triangle);
void TransformNormal(const qvvMatrix4x4& matrix, qvvMeshTriangle& triangle);

// Every vertex p becomes matrix * p + translation, every triangle normal is
// carried by the transposed inverse. A missing list throws "Accessing QV_NULL
// pointer" and a singular matrix (with triangles) its math error, both before
// anything changes.
void TransformMesh(qvvVertexDataMesh& mesh, const qvvMatrix3x3& matrix,
                   const qvvPoint3f& translation);
// The same with a 4x4 transformation (translation in column 3).
void TransformMesh4x4(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                      const qvvMatrix4x4& matrix);
// The 3x3 as the upper-left block of an identity 4x4.
void ScaleMesh3x3(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, const qvvMatrix3x3& matrix);

// Meshes

// Corner above 2: misc::qvIdxRangeException<unsigned int> with limit 2.
uint32_t GetTriangleVertexIndex(const qvvMeshTriangle& triangle, unsigned int corner);
// The vertex record of a corner; a triangle index at or beyond the count
// throws misc::qvIdxRangeException<unsigned int> with limit count - 1, a
// corner above 2 with limit 2.
const qvvVertexDataPoint& GetTriangleCornerData(const qvvVertexDataMesh& mesh,
                                                unsigned int triangle, unsigned int corner);
qvvPoint3f GetTriangleCornerPosition(const qvvVertexDataMesh& mesh, unsigned int triangle,
                                     unsigned int corner);

// The vertex-normal mesh of a mesh (crease angle 15); an empty pointer throws
// "Accessing QV_NULL pointer".
misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh);

// Float-interval nails

// The first interval whose high end is above x, or the end.
qvvFloatIntervalNail::iterator FindFirstAbove(qvvFloatIntervalNail& nail, float x);
// The last interval whose low end is below x, or the end when none is.
qvvFloatIntervalNail::iterator FindLastBelow(qvvFloatIntervalNail& nail, float x);
// Removes [from, to] from the nail; nothing happens when to <= from.
void SubtractFloatInterval(qvvFloatIntervalNail& nail, float from, float to);
// The nail becomes the one interval over all finite floats.
void FillFloatInterval(qvvFloatIntervalNail& nail);

// Segment distances

// Shortest distance between the segments a0-a1 and b0-b1, with the closest
// points on each. For (nearly) parallel segments the closest pair is not
// unique: it is then taken from segment a's start, or with parallelFromEnd
// from its end. A degenerate segment counts as a point.
float SegmentSegmentDistance(const qvvPoint3f& a0, const qvvPoint3f& a1, const qvvPoint3f& b0,
                             const qvvPoint3f& b1, bool parallelFromEnd, qvvPoint3f& closestOnA,
                             qvvPoint3f& closestOnB);
// Distance from the point to the segment a-b.
float PointSegmentDistance(const qvvPoint3f& point, const qvvPoint3f& a, const qvvPoint3f& b);

} // namespace Verifier
