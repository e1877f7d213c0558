/*
 * Supplies the workpiece code with grid scalings, box tests, matrix inverses, mesh transforms,
 * edits of interval nails and segment distances, as free functions that keep no state between
 * calls. The mesh transforms build on the matrix part: determinant, minors and inverse give the
 * transposed inverse that turns the normals, and it is ready before the first point moves. Nail
 * edits work in place on a list sorted along the nail, locating the affected intervals by binary
 * search and then trimming or erasing them. Distances take float points, calculate in double and
 * round at the end. Unusable scaling input and singular matrices are reported by exceptions.
 */
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMathException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Verifier
{
namespace
{

const char* const kSingularMatrixText =
    "Can compute inverse only for nonsingular matrices (det != 0)";
const char* const kBadScalingText =
    "Can't build a field scaling from a negative or non-finite length or a non-positive cell size!";
const char* const kTooManyCellsText = "Too many cells for a field scaling!";

// The count is floor + 1 and must stay an int32.
const double kMaxFloorCells = static_cast<double>(std::numeric_limits<int32_t>::max()) - 1.0;

// The checkerboard sign of a cofactor: (0,0) gives +1, (0,1) gives -1, (1,1) gives +1.
float Sign(int row, int column)
{
    return ((row + column) % 2 == 0) ? 1.0f : -1.0f;
}

[[noreturn]] void ThrowSingular()
{
    throw misc::qvMathException(kSingularMatrixText, misc::qvMathException::ZERO_DETERMINANT);
}

// n scaled to unit length; a zero result stays zero.
qvvPoint3f Normalized(const qvvPoint3f& n)
{
    const float length = n.Length();
    if (length == 0.0f)
        return n;
    return qvvPoint3f(n.x / length, n.y / length, n.z / length);
}

bool IsZeroVector(const qvvPoint3f& n)
{
    return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
}

qvvPoint3f Position(const qvvVertexDataPoint& point)
{
    return qvvPoint3f(point.x, point.y, point.z);
}

void SetPosition(qvvVertexDataPoint& point, const qvvPoint3f& position)
{
    point.x = position.x;
    point.y = position.y;
    point.z = position.z;
}

template <int N> using SquareMatrix = cadcam::qvMatrix<float, N, N>;

template <int N> SquareMatrix<N> TransposeOf(const SquareMatrix<N>& matrix)
{
    SquareMatrix<N> result;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            result(i, j) = matrix(j, i);
    return result;
}

// Copies the elements outside the given row and column. The target index runs on across the rows,
// so the kept elements stay packed in row order.
template <int N> SquareMatrix<N - 1> MinorOf(const SquareMatrix<N>& matrix, int row, int column)
{
    SquareMatrix<N - 1> minor;
    int target = 0;
    for (int i = 0; i < N; ++i)
    {
        if (i == row)
            continue;
        for (int j = 0; j < N; ++j)
        {
            if (j != column)
                minor.m_values[target++] = matrix(i, j);
        }
    }
    return minor;
}

// The adjugate over the determinant, the cofactors by the minors' own
// determinant.
template <int N>
SquareMatrix<N> InverseOf(const SquareMatrix<N>& matrix, float determinant,
                          float (*minorDeterminant)(const SquareMatrix<N - 1>&))
{
    // Only an exact zero is refused; a tiny determinant still divides and gives very large
    // elements.
    if (determinant == 0.0f)
        ThrowSingular();
    SquareMatrix<N> inverse;
    // The swapped indices on the left transpose the cofactors, which makes them the adjugate. For
    // a diagonal matrix 2, 4, 5 the determinant is 40 and element (0,0) becomes 20 / 40 = 0.5.
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            inverse(j, i) = Sign(i, j) * minorDeterminant(MinorOf<N>(matrix, i, j)) / determinant;
    return inverse;
}

// Only the upper 3x3 part acts on a normal.
template <int N> void TransformNormalBy(const SquareMatrix<N>& m, qvvMeshTriangle& triangle)
{
    const qvvPoint3f n = triangle.m_normal;
    // A zero normal has no direction to turn and is kept as zero.
    if (IsZeroVector(n))
        return;
    triangle.m_normal = Normalized(qvvPoint3f(m(0, 0) * n.x + m(0, 1) * n.y + m(0, 2) * n.z,
                                              m(1, 0) * n.x + m(1, 1) * n.y + m(1, 2) * n.z,
                                              m(2, 0) * n.x + m(2, 1) * n.y + m(2, 2) * n.z));
}

// Limits a line parameter to the segment, where 0 is its start and 1 its end. A NaN fails both
// comparisons and passes through.
double Clamp01(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

// Differences and products of float coordinates are held in double, so that the subtractions in
// the distance formulas lose fewer digits.
struct Vector3d
{
    double x;
    double y;
    double z;
};

Vector3d Difference(const qvvPoint3f& a, const qvvPoint3f& b)
{
    return Vector3d{double(a.x) - double(b.x), double(a.y) - double(b.y),
                    double(a.z) - double(b.z)};
}

double Dot(const Vector3d& a, const Vector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qvvPoint3f PointAt(const qvvPoint3f& start, const Vector3d& direction, double parameter)
{
    return qvvPoint3f(static_cast<float>(start.x + parameter * direction.x),
                      static_cast<float>(start.y + parameter * direction.y),
                      static_cast<float>(start.z + parameter * direction.z));
}

float Distance(const qvvPoint3f& a, const qvvPoint3f& b)
{
    const Vector3d d = Difference(a, b);
    return static_cast<float>(std::sqrt(Dot(d, d)));
}

} // namespace

// Scaling and boxes

float SafeHypot(float a, float b)
{
    // NaN is settled first because the result of std::max and std::min with a NaN depends on the
    // argument order.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<float>::quiet_NaN();
    a = std::fabs(a);
    b = std::fabs(b);
    const float larger = std::max(a, b);
    const float smaller = std::min(a, b);
    // Zero would make the ratio below 0 / 0, and infinity could make it infinity over infinity.
    if (larger == 0.0f || std::isinf(larger))
        return larger;
    // Squaring the ratio, which is at most 1, avoids the overflow that squaring large inputs would
    // cause. For 3 and 4 the ratio is 0.75, the root 1.25 and the result 5.
    const float ratio = smaller / larger;
    return larger * std::sqrt(1.0f + ratio * ratio);
}

// Coordinates about the Z axis with the angle dropped: (3, 4, 7) gives axial 7 and radius 5.
void ToRotationalCoordinates(const qvvPoint3f& point, float& axial, float& radius)
{
    axial = point.z;
    radius = SafeHypot(point.x, point.y);
}

// Lays nodes over a length so that the first and last fall on its ends. The step is therefore
// stretched from the requested cell size: length 10 with cell size 3 gives 3 whole cells, 4 nodes
// and a step of 10 / 3.
qvVeskanVerifier::FieldCoordinateScaling FromLength(float origin, float length, float cellSize)
{
    if (!std::isfinite(length) || !std::isfinite(cellSize) || length < 0.0f || !(cellSize > 0.0f))
        throw misc::qvException(0, kBadScalingText, nullptr);
    const float cells = std::floor(length / cellSize);
    // A quotient that overflowed to infinity lands here too.
    if (!(static_cast<double>(cells) <= kMaxFloorCells))
        throw misc::qvException(0, kTooManyCellsText, nullptr);

    qvVeskanVerifier::FieldCoordinateScaling scaling;
    const int32_t count = static_cast<int32_t>(cells);
    // m_count counts nodes, one more than cells. A length shorter than one cell still gets two
    // nodes, which keeps the divisor below at 1 or more; length 2 with cell size 5 gives a single
    // step of 2, and length 0 a step of 0.
    scaling.m_count = count != 0 ? count + 1 : 2;
    scaling.m_step = length / static_cast<float>(scaling.m_count - 1);
    scaling.m_length = length;
    scaling.m_origin = origin;
    return scaling;
}

bool IsBox3dSet(const qvvFloatBox& box)
{
    return box.IsBox3dSet();
}

// Boxes are closed: two that merely share a face, edge or corner count as overlapping. One
// separated axis is enough to rule an overlap out.
bool BoxesOverlap(const qvvFloatBox& a, const qvvFloatBox& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (b.m_min[axis] > a.m_max[axis] || b.m_max[axis] < a.m_min[axis])
            return false;
    }
    return true;
}

bool IsZero2dTol6(const qvvPoint2f& vector)
{
    return std::fabs(vector.x) <= kZeroVectorTolerance6 &&
           std::fabs(vector.y) <= kZeroVectorTolerance6;
}

bool IsZeroTol6(const qvvPoint3f& vector)
{
    return std::fabs(vector.z) <= kZeroVectorTolerance6;
}

// Drops z and does not normalise. When x and y both lie within the tolerance the direction is
// undefined and +Y stands in, so (0, 0, 5) gives (0, 1).
qvvPoint2f MakeDirection2d(const qvvPoint3f& vector)
{
    const qvvPoint2f direction(vector.x, vector.y);
    return IsZero2dTol6(direction) ? qvvPoint2f(0.0f, 1.0f) : direction;
}

// Matrices

qvvMatrix3x3 Identity3x3()
{
    qvvMatrix3x3 matrix;
    matrix.SetIdentity();
    return matrix;
}

qvvMatrix3x3 Transpose3x3(const qvvMatrix3x3& matrix)
{
    return TransposeOf<3>(matrix);
}

qvvMatrix4x4 Transpose4x4(const qvvMatrix4x4& matrix)
{
    return TransposeOf<4>(matrix);
}

qvvMatrix2x2 Minor3x3(const qvvMatrix3x3& matrix, int row, int column)
{
    return MinorOf<3>(matrix, row, column);
}

qvvMatrix3x3 Minor4x4(const qvvMatrix4x4& matrix, int row, int column)
{
    return MinorOf<4>(matrix, row, column);
}

float Determinant2x2(const qvvMatrix2x2& m)
{
    return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
}

float Determinant3x3(const qvvMatrix3x3& m)
{
    return m(0, 0) * m(1, 1) * m(2, 2) + m(0, 1) * m(1, 2) * m(2, 0) + m(0, 2) * m(1, 0) * m(2, 1) -
           m(0, 2) * m(1, 1) * m(2, 0) - m(0, 0) * m(1, 2) * m(2, 1) - m(0, 1) * m(1, 0) * m(2, 2);
}

// The foundation's expansion, which the machine model uses too.
float Determinant4x4(const qvvMatrix4x4& m)
{
    return mathdef::Determinant4x4Float(m);
}

qvvMatrix3x3 Inverse3x3(const qvvMatrix3x3& matrix)
{
    return InverseOf<3>(matrix, Determinant3x3(matrix), Determinant2x2);
}

qvvMatrix4x4 Inverse4x4(const qvvMatrix4x4& matrix)
{
    return InverseOf<4>(matrix, Determinant4x4(matrix), Determinant3x3);
}

void TransformNormal(const qvvMatrix3x3& matrix, qvvMeshTriangle& triangle)
{
    TransformNormalBy<3>(matrix, triangle);
}

void TransformNormal(const qvvMatrix4x4& matrix, qvvMeshTriangle& triangle)
{
    TransformNormalBy<4>(matrix, triangle);
}

// Points take the matrix and translation, normals the transposed inverse, which keeps them
// perpendicular under uneven scaling. With x doubled, the normal (1, 1, 0) must become (0.5, 1, 0)
// before normalising; the matrix itself would give (2, 1, 0).
void TransformMesh(qvvVertexDataMesh& mesh, const qvvMatrix3x3& matrix,
                   const qvvPoint3f& translation)
{
    qvvVertexDataMesh::PointList& points = *mesh.GetPointList();
    qvvVertexDataMesh::TriangleList& triangles = *mesh.GetTriangleList();
    // The inverse is taken first: a singular matrix leaves the mesh as it was.
    qvvMatrix3x3 normalMatrix = Identity3x3();
    // Without triangles there are no normals to turn, so no inverse is needed and even a singular
    // matrix is accepted.
    if (!triangles.empty())
        normalMatrix = Transpose3x3(Inverse3x3(matrix));
    for (qvvVertexDataPoint& point : points)
    {
        qvvPoint3f position = Position(point);
        cadcam::Transform(position, matrix.m_values, translation);
        SetPosition(point, position);
    }
    for (qvvMeshTriangle& triangle : triangles)
        TransformNormal(normalMatrix, triangle);
}

void TransformMesh4x4(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                      const qvvMatrix4x4& matrix)
{
    qvvVertexDataMesh::PointList& points = *mesh->GetPointList();
    qvvVertexDataMesh::TriangleList& triangles = *mesh->GetTriangleList();
    qvvMatrix4x4 normalMatrix;
    normalMatrix.SetIdentity();
    // As in TransformMesh, the inverse comes before any point is changed, so a singular matrix
    // throws with the mesh intact.
    if (!triangles.empty())
        normalMatrix = Transpose4x4(Inverse4x4(matrix));
    for (qvvVertexDataPoint& point : points)
    {
        qvvPoint3f position = Position(point);
        cadcam::Transform(position, matrix);
        SetPosition(point, position);
    }
    for (qvvMeshTriangle& triangle : triangles)
        TransformNormal(normalMatrix, triangle);
}

// Accepts any linear 3x3 matrix, not just a scaling. The rest of the embedding is identity, so no
// translation is added.
void ScaleMesh3x3(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, const qvvMatrix3x3& matrix)
{
    qvvMatrix4x4 embedded;
    embedded.SetIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            embedded(i, j) = matrix(i, j);
    TransformMesh4x4(mesh, embedded);
}

// Meshes

uint32_t GetTriangleVertexIndex(const qvvMeshTriangle& triangle, unsigned int corner)
{
    return triangle.GetTriangleVertexIndex(corner);
}

const qvvVertexDataPoint& GetTriangleCornerData(const qvvVertexDataMesh& mesh,
                                                unsigned int triangle, unsigned int corner)
{
    return mesh.GetTrianglePoint(triangle, corner);
}

qvvPoint3f GetTriangleCornerPosition(const qvvVertexDataMesh& mesh, unsigned int triangle,
                                     unsigned int corner)
{
    return Position(mesh.GetTrianglePoint(triangle, corner));
}

misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh)
{
    return misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>(new cadcam::qvTMeshVNorm<float>(mesh));
}

// Float-interval nails

qvvFloatIntervalNail::iterator FindFirstAbove(qvvFloatIntervalNail& nail, float x)
{
    // The search needs interval ends in ascending order. An interval ending exactly at x is passed
    // over, since it has nothing above x.
    return std::partition_point(nail.begin(), nail.end(),
                                [x](const qvvFloatInterval& interval)
                                { return !(interval.second > x); });
}

// Finds the last interval starting strictly below x; nail.end() means that none does, so callers
// must test for it before dereferencing.
qvvFloatIntervalNail::iterator FindLastBelow(qvvFloatIntervalNail& nail, float x)
{
    const qvvFloatIntervalNail::iterator firstNotBelow =
        std::partition_point(nail.begin(), nail.end(),
                             [x](const qvvFloatInterval& interval) { return interval.first < x; });
    return firstNotBelow == nail.begin() ? nail.end() : firstNotBelow - 1;
}

// Removes the range from..to from a nail whose intervals are sorted and disjoint. For 0..2, 4..6,
// 8..10 and the range 1..9, the first is cut to 0..1, the last to 9..10 and the middle one is
// erased.
void SubtractFloatInterval(qvvFloatIntervalNail& nail, float from, float to)
{
    if (to <= from)
        return;
    qvvFloatIntervalNail::iterator first = FindFirstAbove(nail, from);
    if (first == nail.end())
        return;
    qvvFloatIntervalNail::iterator last = FindLastBelow(nail, to);

    // A single interval is affected, and it may be split, trimmed at one end or erased. Taking
    // 3..5 from 0..10 leaves 0..3 and 5..10.
    if (first == last)
    {
        const float low = first->first;
        const float high = first->second;
        if (from > low)
        {
            first->second = from;
            // The insertion may invalidate both iterators, so nothing uses them after it.
            if (to < high)
                nail.insert(first + 1, qvvFloatInterval(to, high));
        }
        else if (high > to)
            first->first = to;
        else
            nail.erase(first);
        return;
    }

    if (last == nail.end())
        return;
    // An interval that keeps its lower part is stepped over, so that the erase below spares it.
    if (from > first->first)
    {
        first->second = from;
        ++first;
    }
    // A trimmed last interval stays outside the half-open erase range; otherwise the step forward
    // includes it. If the range lies in a gap, last starts one before first and this step makes
    // them equal, so nothing is erased.
    if (to < last->second)
        last->first = to;
    else
        ++last;
    // Only an unsorted nail could turn the range around.
    if (first < last)
        nail.erase(first, last);
}

void FillFloatInterval(qvvFloatIntervalNail& nail)
{
    // lowest() is the most negative float, whereas min() would be the smallest positive normal
    // one.
    nail.assign(1, qvvFloatInterval(std::numeric_limits<float>::lowest(),
                                    std::numeric_limits<float>::max()));
}

// Segment distances

float SegmentSegmentDistance(const qvvPoint3f& a0, const qvvPoint3f& a1, const qvvPoint3f& b0,
                             const qvvPoint3f& b1, bool parallelFromEnd, qvvPoint3f& closestOnA,
                             qvvPoint3f& closestOnB)
{
    // Parameters s on a and t on b of the closest points of the two lines,
    // each clamped to its segment; computed in double from the float ends.
    const Vector3d d1 = Difference(a1, a0);
    const Vector3d d2 = Difference(b1, b0);
    const Vector3d r = Difference(a0, b0);
    const double a = Dot(d1, d1);
    const double e = Dot(d2, d2);
    const double f = Dot(d2, r);
    double s = 0.0;
    double t = 0.0;
    // The degenerate cases are split off first because the general solution divides by both
    // squared lengths. Two points keep s and t at 0, so their start points are compared.
    if (a <= kDegenerateSegmentSquaredLength && e <= kDegenerateSegmentSquaredLength)
    {
        // Two points.
    }
    else if (a <= kDegenerateSegmentSquaredLength)
        t = Clamp01(f / e);
    else
    {
        const double c = Dot(d1, r);
        if (e <= kDegenerateSegmentSquaredLength)
            s = Clamp01(-c / a);
        else
        {
            const double b = Dot(d1, d2);
            const double denominator = a * e - b * b;
            // For nearly parallel lines the quotient is unreliable, so s is fixed at the end of a
            // that the caller chose. With exactly parallel segments this choice affects the
            // reported points, not the distance.
            if (denominator < kParallelSegmentDenominator)
                s = parallelFromEnd ? 1.0 : 0.0;
            else
                s = Clamp01((b * f - c * e) / denominator);
            // The point on b nearest to the point s on a, not yet limited to the segment.
            t = (b * s + f) / e;
            if (t < 0.0)
            {
                // Moving t to an end makes the earlier s outdated, so the start of b is projected
                // onto a again.
                t = 0.0;
                s = Clamp01(-c / a);
            }
            else if (t > 1.0)
            {
                t = 1.0;
                // The same projection for the far end of b, whose offset along a adds b to the
                // numerator.
                s = Clamp01((b - c) / a);
            }
        }
    }
    closestOnA = PointAt(a0, d1, s);
    closestOnB = PointAt(b0, d2, t);
    // Taken from the double parameters rather than from the two closest points, which are already
    // rounded to float.
    const Vector3d gap{r.x + s * d1.x - t * d2.x, r.y + s * d1.y - t * d2.y,
                       r.z + s * d1.z - t * d2.z};
    return static_cast<float>(std::sqrt(Dot(gap, gap)));
}

float PointSegmentDistance(const qvvPoint3f& point, const qvvPoint3f& a, const qvvPoint3f& b)
{
    const Vector3d direction = Difference(b, a);
    const double squaredLength = Dot(direction, direction);
    // A segment too short to give a direction is treated as its point a, which also avoids the
    // division below.
    if (squaredLength <= kDegenerateSegmentSquaredLength)
        return Distance(point, a);
    const Vector3d offset = Difference(point, a);
    // Projects the point onto the line and limits it to the segment. For point (6, 4, 0) and the
    // segment from the origin to (3, 0, 0), 18 / 9 = 2 is limited to 1, the gap is (3, 4, 0) and
    // the distance 5.
    const double parameter = Clamp01(Dot(offset, direction) / squaredLength);
    const Vector3d gap{offset.x - parameter * direction.x, offset.y - parameter * direction.y,
                       offset.z - parameter * direction.z};
    return static_cast<float>(std::sqrt(Dot(gap, gap)));
}

} // namespace Verifier
