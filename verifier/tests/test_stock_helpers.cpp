/*
 * Exercises the Verifier geometry, mesh and interval helpers with Google Test. Hand-picked tables
 * cover the edge cases, and random input from fixed seeds is compared with slower references
 * worked out here: a determinant summed over permutations, normals recomputed from corners, dense
 * sampling of segments and intervals. Failure paths go through one set of wrappers that run a
 * call, catch the expected exception type and compare its code, indices and text. Each test builds
 * its own data and the file-level values are constants, so the tests can run in any order. Mesh
 * tests keep a copy of the mesh before the call, because the transforms change it in place.
 */
#include "verifier/workpiece/qvvEngagementHandling.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMathException.h"
#include "foundation/misc/qvRangeException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_stock_helpers
{

namespace
{

using Verifier::qvvFloatBox;
using Verifier::qvvFloatInterval;
using Verifier::qvvFloatIntervalNail;
using Verifier::qvvMatrix3x3;
using Verifier::qvvMatrix4x4;
using Verifier::qvvMeshTriangle;
using Verifier::qvvPoint2f;
using Verifier::qvvPoint3f;
using Verifier::qvvVertexDataMesh;
using Verifier::qvvVertexDataPoint;

// Compared in full with the exception text, so a change of wording in the library has to be
// repeated here.
const char* const kNullPointerText = "Accessing QV_NULL pointer";
const std::string kSingularText = "Determinant is zero, cannot find matrix inverse: Can compute "
                                  "inverse only for nonsingular matrices (det != 0)";

// Runs the call and hands the exception it must throw to the check.
template <class E>
void ExpectThrows(const std::function<void()>& call, const std::function<void(const E&)>& check)
{
    // The catch takes E by reference, so classes derived from E land here too and the check sees
    // the real object. An exception of an unrelated type is not caught and leaves the helper.
    try
    {
        call();
        // Reached only when the call returned normally. The failure is non-fatal, so the remaining
        // rows of a table still run.
        ADD_FAILURE() << "no exception";
    }
    catch (const E& error)
    {
        check(error);
    }
}

// Expects the general exception with error code 0 and exactly this text. The lambda captures by
// reference, which is fine because ExpectThrows runs it before returning.
void ExpectQvError(const std::function<void()>& call, const std::string& text)
{
    ExpectThrows<misc::qvException>(call,
                                    [&](const misc::qvException& error)
                                    {
                                        EXPECT_EQ(error.GetErrorCode(), 0u);
                                        EXPECT_EQ(error.GetErrorMessage(), text);
                                    });
}

// Takes the largest accepted index first and the offending index second. The message is rebuilt
// from the same two numbers, so for 4 and 5 it must read "Max index accepted: 4, index given: 5."
void ExpectIndexError(const std::function<void()>& call, unsigned int maxIndex, unsigned int index)
{
    ExpectThrows<misc::qvIdxRangeException<unsigned int>>(
        call,
        [&](const misc::qvIdxRangeException<unsigned int>& error)
        {
            EXPECT_EQ(error.GetMaxIndex(), maxIndex);
            EXPECT_EQ(error.GetIndex(), index);
            EXPECT_EQ(error.GetErrorMessage(),
                      "Index out of bounds. Max index accepted: " + std::to_string(maxIndex) +
                          ", index given: " + std::to_string(index) + ".");
        });
}

// Passes when the call reports a zero determinant, identified by type, code and text together. The
// 3x3 and 4x4 inverses and the mesh transforms must all fail in this same way.
void ExpectSingular(const std::function<void()>& call)
{
    ExpectThrows<misc::qvMathException>(call,
                                        [](const misc::qvMathException& error)
                                        {
                                            EXPECT_EQ(error.GetType(), 7);
                                            EXPECT_EQ(error.GetErrorCode(), 7108u);
                                            EXPECT_EQ(error.GetErrorMessage(), kSingularText);
                                        });
}

// Scaling -------------------------------------------------------------------

TEST(WorkpieceHelpers, FromLengthCountsAndSteps)
{
    // The counts follow floor(length / cell) whole cells, but at least one, and one more position
    // than cells. The step is then length / (count - 1), so the last position lands on the end of
    // the length. For 0.5 / 1.0 the floor is 0, it is raised to one cell, and the result is 2
    // positions 0.5 apart. A zero length keeps 2 positions with a step of 0.
    const struct
    {
        float origin, length, cell;
        int32_t count;
        float step;
    } cases[] = {
        {0.0f, 10.0f, 1.0f, 11, 1.0f},
        {0.0f, 0.5f, 1.0f, 2, 0.5f},
        {0.0f, 0.0f, 1.0f, 2, 0.0f},
        // floor(3 / 0.7) = 4 cells, five positions 0.75 apart.
        {-2.5f, 3.0f, 0.7f, 5, 0.75f},
        // One whole cell is two positions as well.
        {1.0f, 1.0f, 1.0f, 2, 1.0f},
        // A cell size far above the length.
        {0.0f, 4.0f, std::numeric_limits<float>::max(), 2, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.cell));
        const qvVeskanVerifier::FieldCoordinateScaling s =
            Verifier::FromLength(c.origin, c.length, c.cell);
        // The step is compared with a few units of rounding because it comes from a division.
        // Length and origin must come back unchanged, so they are compared exactly.
        EXPECT_EQ(s.m_count, c.count);
        EXPECT_FLOAT_EQ(s.m_step, c.step);
        EXPECT_EQ(s.m_length, c.length);
        EXPECT_EQ(s.m_origin, c.origin);
    }
}

TEST(WorkpieceHelpers, FromLengthRefusesWhatNoGridCanHold)
{
    // NaN compares false with everything, so a plain test such as length < 0 would let it pass.
    // Both arguments therefore get a NaN row and an infinity row.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string bad =
        "Can't build a field scaling from a negative or non-finite length or a non-positive cell "
        "size!";
    const struct
    {
        float length, cell;
        std::string text;
    } cases[] = {
        {nan, 1.0f, bad},
        {inf, 1.0f, bad},
        {-1.0f, 1.0f, bad},
        {10.0f, 0.0f, bad},
        {10.0f, -1.0f, bad},
        {10.0f, nan, bad},
        {10.0f, inf, bad},
        {0.0f, 0.0f, bad},
        // Finite, but the quotient overflows to infinity or leaves int32.
        {1e30f, 1e-30f, "Too many cells for a field scaling!"},
        {3e9f, 1.0f, "Too many cells for a field scaling!"},
    };
    // Both messages come from the same exception type, so the text is what tells a bad argument
    // from a quotient that is too large. The origin stays 0 since it plays no part in these
    // refusals.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.cell));
        ExpectQvError([&] { Verifier::FromLength(0.0f, c.length, c.cell); }, c.text);
    }
    // The largest count that fits is still built.
    EXPECT_EQ(Verifier::FromLength(0.0f, 1e9f, 1.0f).m_count, 1000000001);
}

TEST(WorkpieceHelpers, RotationalCoordinatesDoNotOverflow)
{
    const struct
    {
        qvvPoint3f point;
        float radius;
    } cases[] = {
        {qvvPoint3f(3.0f, 4.0f, 7.0f), 5.0f},
        {qvvPoint3f(-3.0f, -4.0f, -1.0f), 5.0f},
        {qvvPoint3f(0.0f, 0.0f, 2.0f), 0.0f},
        {qvvPoint3f(0.0f, -2.0f, 0.0f), 2.0f},
        // The plain sum of squares overflows here ...
        {qvvPoint3f(3e37f, 4e37f, 0.0f), 5e37f},
        // ... and underflows to 0 here.
        {qvvPoint3f(3e-30f, 4e-30f, 0.0f), 5e-30f},
    };
    for (const auto& c : cases)
    {
        // No expected radius is negative, so a radius that was left unwritten cannot pass. The
        // axial coordinate is the plain z, sign included, and is compared exactly.
        float axial = -1.0f;
        float radius = -1.0f;
        Verifier::ToRotationalCoordinates(c.point, axial, radius);
        EXPECT_EQ(axial, c.point.z);
        EXPECT_FLOAT_EQ(radius, c.radius);
    }
}

// Boxes and 2d directions -----------------------------------------------------

qvvFloatBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Builds a box from its lower and upper corner; the callers here pass each lower coordinate
    // first.
    return qvvFloatBox(qvvPoint3f(x0, y0, z0), qvvPoint3f(x1, y1, z1));
}

TEST(WorkpieceHelpers, BoxesSetAndOverlapping)
{
    // A fresh box counts as not set. One point is enough to set it, even though the box then has
    // no extent in any direction.
    qvvFloatBox box;
    EXPECT_FALSE(Verifier::IsBox3dSet(box));
    box.AddPoint(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Verifier::IsBox3dSet(box));

    // Boxes are closed: sharing a face counts as overlap, while a gap of 0.01 along a single axis
    // is enough to separate them. The rows put the gap on each axis and, for x and z, on both
    // sides, so that every axis has to be looked at.
    const qvvFloatBox a = Box(0, 0, 0, 1, 1, 1);
    const struct
    {
        qvvFloatBox b;
        bool overlap;
    } cases[] = {
        {Box(0.5f, 0.5f, 0.5f, 2, 2, 2), true}, {Box(0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f), true},
        {Box(-1, -1, -1, 2, 2, 2), true},       {Box(1, 0, 0, 2, 1, 1), true}, // touching
        {Box(0, 0, -1, 1, 1, 0), true},         {Box(1.01f, 0, 0, 2, 1, 1), false},
        {Box(0, 1.01f, 0, 1, 2, 1), false},     {Box(0, 0, 1.01f, 1, 1, 2), false},
        {Box(-2, 0, 0, -0.01f, 1, 1), false},   {Box(0, 0, -2, 1, 1, -0.01f), false},
    };
    for (const auto& c : cases)
    {
        // The relation has to be symmetric. Swapping the arguments also turns "a contains b" into
        // "a lies inside b", so both forms of containment are covered.
        EXPECT_EQ(Verifier::BoxesOverlap(a, c.b), c.overlap);
        EXPECT_EQ(Verifier::BoxesOverlap(c.b, a), c.overlap);
    }
}

TEST(WorkpieceHelpers, ZeroTestsAndDirections)
{
    // The tolerance of 1e-6 is inclusive and applies to the magnitude of each component by itself,
    // so one component of 2e-6 is enough to make the vector non-zero.
    EXPECT_TRUE(Verifier::IsZero2dTol6(qvvPoint2f(1e-6f, -1e-6f)));
    EXPECT_FALSE(Verifier::IsZero2dTol6(qvvPoint2f(2e-6f, 0.0f)));
    EXPECT_FALSE(Verifier::IsZero2dTol6(qvvPoint2f(0.0f, -2e-6f)));
    // Only the third component decides.
    EXPECT_TRUE(Verifier::IsZeroTol6(qvvPoint3f(5.0f, 5.0f, 1e-7f)));
    EXPECT_FALSE(Verifier::IsZeroTol6(qvvPoint3f(0.0f, 0.0f, 1e-5f)));

    // The direction is made from x and y, and z is ignored. It is not normalised: (0.3, -0.4) has
    // length 0.5 and must come back unchanged.
    const qvvPoint2f kept = Verifier::MakeDirection2d(qvvPoint3f(0.3f, -0.4f, 9.0f));
    EXPECT_EQ(kept.x, 0.3f);
    EXPECT_EQ(kept.y, -0.4f);
    // When x and y are both within tolerance there is no usable direction, and (0, 1) is returned
    // instead. The large z must not prevent this.
    const qvvPoint2f fallback = Verifier::MakeDirection2d(qvvPoint3f(1e-7f, -1e-7f, 1.0f));
    EXPECT_EQ(fallback.x, 0.0f);
    EXPECT_EQ(fallback.y, 1.0f);
}

// Matrices --------------------------------------------------------------------

template <int N>
cadcam::qvMatrix<float, N, N> Product(const cadcam::qvMatrix<float, N, N>& a,
                                      const cadcam::qvMatrix<float, N, N>& b)
{
    // Sums in double and rounds once per entry, so that the tolerance in ExpectIdentity is left
    // for the error of the inverse and not used up by this product.
    cadcam::qvMatrix<float, N, N> c;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < N; ++k)
                sum += double(a(i, k)) * double(b(k, j));
            c(i, j) = static_cast<float>(sum);
        }
    return c;
}

// Leibniz: the sum over all permutations, independent of any expansion.
template <int N> double LeibnizDeterminant(const cadcam::qvMatrix<float, N, N>& m)
{
    // The permutation has to start sorted. std::next_permutation returns false only when it wraps
    // round to ascending order, so any other start would skip terms. That gives 6 terms for N = 3
    // and 24 for N = 4.
    int p[N];
    for (int i = 0; i < N; ++i)
        p[i] = i;
    double sum = 0.0;
    do
    {
        // The parity of the inversions gives the sign of the term. The permutation {1, 0, 2} has
        // one inverted pair, so m(0,1) * m(1,0) * m(2,2) enters with a minus.
        int inversions = 0;
        for (int i = 0; i < N; ++i)
            for (int j = i + 1; j < N; ++j)
                inversions += p[i] > p[j] ? 1 : 0;
        double term = inversions % 2 == 0 ? 1.0 : -1.0;
        for (int i = 0; i < N; ++i)
            term *= m(i, p[i]);
        sum += term;
    } while (std::next_permutation(p, p + N));
    return sum;
}

// Entries in [-1, 1] plus a dominant diagonal: well conditioned.
template <int N> cadcam::qvMatrix<float, N, N> RandomMatrix(std::mt19937& random)
{
    // Each diagonal entry is a draw in [-1, 1] plus or minus N + 1, so its magnitude is at least
    // N, while the other entries of its row sum to at most N - 1 in magnitude. Such a strictly
    // dominant matrix cannot be singular. The random sign yields determinants of both signs.
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    cadcam::qvMatrix<float, N, N> m;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            m(i, j) =
                entry(random) + (i == j ? (entry(random) < 0 ? -1.0f : 1.0f) * float(N + 1) : 0.0f);
    return m;
}

// A tolerance of 0 asks for exact ones and zeros; the random trials pass a small rounding
// allowance. The failing entry is reported as row,column.
template <int N> void ExpectIdentity(const cadcam::qvMatrix<float, N, N>& m, float tolerance)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            EXPECT_NEAR(m(i, j), i == j ? 1.0f : 0.0f, tolerance) << i << "," << j;
}

TEST(WorkpieceHelpers, InversesOfIdentityAndRandomMatrices)
{
    // The identity has to invert without any rounding error, hence the tolerance of 0.
    const qvvMatrix3x3 identity3 = Verifier::Inverse3x3(Verifier::Identity3x3());
    ExpectIdentity(identity3, 0.0f);
    qvvMatrix4x4 identity4;
    identity4.SetIdentity();
    ExpectIdentity(Verifier::Inverse4x4(identity4), 0.0f);

    std::mt19937 random(20240611);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        const qvvMatrix3x3 m3 = RandomMatrix<3>(random);
        // The allowance is relative to the determinant, whose size changes a lot from trial to
        // trial. A fixed one would be too strict for large values or too loose for small ones.
        EXPECT_NEAR(Verifier::Determinant3x3(m3), LeibnizDeterminant(m3),
                    1e-4 * std::fabs(LeibnizDeterminant(m3)));
        // Both products are checked, with the inverse on the right and on the left, because
        // rounding affects the two differently and a transposed or misplaced cofactor shows up in
        // either.
        ExpectIdentity(Product(m3, Verifier::Inverse3x3(m3)), 1e-5f);
        ExpectIdentity(Product(Verifier::Inverse3x3(m3), m3), 1e-5f);

        const qvvMatrix4x4 m4 = RandomMatrix<4>(random);
        EXPECT_NEAR(Verifier::Determinant4x4(m4), LeibnizDeterminant(m4),
                    1e-4 * std::fabs(LeibnizDeterminant(m4)));
        ExpectIdentity(Product(m4, Verifier::Inverse4x4(m4)), 1e-5f);
        ExpectIdentity(Product(Verifier::Inverse4x4(m4), m4), 1e-5f);
    }
}

TEST(WorkpieceHelpers, SingularMatricesAreRefused)
{
    // Exactly representable entries, so the determinants are exactly 0.
    const float rows3[][9] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {1, 2, 3, 2, 4, 6, 0, 1, 5},
        {1, 0, 2, 0, 0, 0, 3, 1, 4},
    };
    // After the all-zero matrix come three dependent ones: the first and third rows average to the
    // second, the second row is twice the first, and a row is zero. Each is refused for its
    // determinant and not for a particular zero entry.
    for (const auto& values : rows3)
    {
        qvvMatrix3x3 m;
        std::copy(values, values + 9, m.m_values);
        ExpectSingular([&] { Verifier::Inverse3x3(m); });
    }
    const float rows4[][16] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {2, 1, 0, 3, 1, 1, 1, 1, 2, 1, 0, 3, 5, 0, 2, 1},
    };
    // The same idea for 4x4: evenly spaced rows, a last row of zeros, and a third row that repeats
    // the first.
    for (const auto& values : rows4)
    {
        qvvMatrix4x4 m;
        std::copy(values, values + 16, m.m_values);
        ExpectSingular([&] { Verifier::Inverse4x4(m); });
    }
}

// Mesh transforms -------------------------------------------------------------

qvvVertexDataPoint VertexAt(float x, float y, float z, float value)
{
    // The extra value labels the vertex, which lets the tests see whether a transform keeps each
    // vertex's data with its position.
    qvvVertexDataPoint point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.m_data.m_value = value;
    return point;
}

// Drops the attached data and keeps the position, so that vertices can be used with the point
// helpers.
qvvPoint3f At(const qvvVertexDataPoint& p)
{
    return qvvPoint3f(p.x, p.y, p.z);
}

// Divides by the length without a check, so a zero vector gives NaN. Callers need corners that
// span a real triangle.
qvvPoint3f Unit(const qvvPoint3f& v)
{
    const float length = v.Length();
    return qvvPoint3f(v.x / length, v.y / length, v.z / length);
}

// The normal of a triangle from its corners.
qvvPoint3f GeometricNormal(const qvvVertexDataMesh& mesh, unsigned int triangle)
{
    // The direction follows the corner order. For corners 0, 2, 1 of the tetrahedron the edges are
    // (0,3,0) and (2,0,0), their cross product is (0,0,-6), and the result is (0,0,-1), pointing
    // out of the bottom face.
    const qvvPoint3f a = At(mesh.GetTrianglePoint(triangle, 0));
    const qvvPoint3f b = At(mesh.GetTrianglePoint(triangle, 1));
    const qvvPoint3f c = At(mesh.GetTrianglePoint(triangle, 2));
    return Unit((b - a).Cross(c - a));
}

// A tetrahedron whose stored normals are the geometric ones, and one extra
// triangle with a zero normal.
misc::qvAutoPointer<qvvVertexDataMesh> Tetrahedron()
{
    misc::qvAutoPointer<qvvVertexDataMesh> mesh(
        new qvvVertexDataMesh(measures::qvUnitsFactory::METRIC));
    qvvVertexDataMesh::PointList& points = *mesh->GetPointList();
    points.push_back(VertexAt(0.0f, 0.0f, 0.0f, 10.0f));
    points.push_back(VertexAt(2.0f, 0.0f, 0.0f, 11.0f));
    points.push_back(VertexAt(0.0f, 3.0f, 0.0f, 12.0f));
    points.push_back(VertexAt(0.5f, 0.5f, 1.5f, 13.0f));
    qvvVertexDataMesh::TriangleList& triangles = *mesh->GetTriangleList();
    // The corners are ordered so that the normals point outwards. The normals start empty and are
    // filled in the next loop, because GeometricNormal reads the corners through the mesh and
    // needs the triangles to be in place first.
    const uint32_t corners[][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    for (const auto& c : corners)
        triangles.emplace_back(c[0], c[1], c[2], qvvPoint3f());
    for (unsigned int t = 0; t < 4; ++t)
        triangles[t].m_normal = GeometricNormal(*mesh, t);
    // Triangle 4 reuses valid corners, but its stored normal is zero. Normalising that would
    // divide by zero, so it tests that a transform leaves such a normal alone.
    triangles.emplace_back(0, 1, 2, qvvPoint3f(0.0f, 0.0f, 0.0f));
    return mesh;
}

// Compares each component separately. A tolerance of 0 is used where a point must not have moved
// at all.
void ExpectNear(const qvvPoint3f& actual, const qvvPoint3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The transformed mesh against the transformed corners: vertices by the
// affine map written out, normals recomputed from the new corners.
void ExpectTransformed(const qvvVertexDataMesh& before, const qvvVertexDataMesh& after,
                       const std::function<qvvPoint3f(const qvvPoint3f&)>& map)
{
    // Fatal on purpose: the loop below indexes both point lists by the count of the first mesh.
    ASSERT_EQ(after.GetNumberOfPoints(), before.GetNumberOfPoints());
    for (unsigned int i = 0; i < before.GetNumberOfPoints(); ++i)
    {
        const qvvVertexDataPoint& p = (*after.GetPointList())[i];
        ExpectNear(At(p), map(At((*before.GetPointList())[i])), 1e-5f);
        // The attached value is not geometry, so it has to survive exactly.
        EXPECT_EQ(p.m_data.m_value, (*before.GetPointList())[i].m_data.m_value);
    }
    // Only the first four triangles have a true normal to compare with. Triangle 4 is checked
    // separately below, and a NaN there would fail the comparison with 0.
    for (unsigned int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE(t);
        ExpectNear(after.GetTriangleNormal(t), GeometricNormal(after, t), 1e-5f);
    }
    const qvvPoint3f zero = after.GetTriangleNormal(4);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(WorkpieceHelpers, TransformMeshCarriesNormalsWithTheSurface)
{
    // Shear and unequal scales (positive determinant): a plain product with
    // the matrix would tilt the normals off the faces.
    const float values[9] = {2.0f, 0.7f, 0.0f, 0.0f, 0.5f, 0.3f, 0.4f, 0.0f, 3.0f};
    // The nine values are copied row by row, the same layout the mapping lambda below writes out
    // as values[0] to values[2] for x, and so on.
    qvvMatrix3x3 m;
    std::copy(values, values + 9, m.m_values);
    // For edges u and v, cross(Mu, Mv) equals det(M) times the inverse transpose of M applied to
    // cross(u, v). With a negative determinant the normals recomputed from the corners would point
    // the opposite way to that transform, so the comparison needs a positive one. Here it is
    // 3.084.
    ASSERT_GT(Verifier::Determinant3x3(m), 0.0f);
    const qvvPoint3f t(1.0f, -2.0f, 5.0f);

    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = Tetrahedron();
    // Has to be taken before the call, since TransformMesh overwrites the points in place and
    // ExpectTransformed needs the old positions.
    const qvvVertexDataMesh before(*mesh);
    Verifier::TransformMesh(*mesh, m, t);
    ExpectTransformed(before, *mesh,
                      [&](const qvvPoint3f& p)
                      {
                          return qvvPoint3f(
                              values[0] * p.x + values[1] * p.y + values[2] * p.z + t.x,
                              values[3] * p.x + values[4] * p.y + values[5] * p.z + t.y,
                              values[6] * p.x + values[7] * p.y + values[8] * p.z + t.z);
                      });
}

TEST(WorkpieceHelpers, TransformMesh4x4AndScale)
{
    // Row by row again: the fourth column (4, -1, 0.5) is the translation and the last row is 0,
    // 0, 0, 1. The upper 3x3 part has determinant 3.036, positive as ExpectTransformed requires.
    const float values[16] = {1.5f, 0.0f, 0.2f, 4.0f, 0.3f, 1.0f, 0.0f, -1.0f,
                              0.0f, 0.6f, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f};
    qvvMatrix4x4 m;
    std::copy(values, values + 16, m.m_values);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = Tetrahedron();
    const qvvVertexDataMesh before(*mesh);
    Verifier::TransformMesh4x4(mesh, m);
    ExpectTransformed(before, *mesh,
                      [&](const qvvPoint3f& p)
                      {
                          return qvvPoint3f(
                              values[0] * p.x + values[1] * p.y + values[2] * p.z + values[3],
                              values[4] * p.x + values[5] * p.y + values[6] * p.z + values[7],
                              values[8] * p.x + values[9] * p.y + values[10] * p.z + values[11]);
                      });

    // The cell spacing of a triangulated block: x and y steps, 1 along the nail.
    qvvMatrix3x3 spacing = Verifier::Identity3x3();
    spacing(0, 0) = 0.25f;
    spacing(1, 1) = 4.0f;
    const misc::qvAutoPointer<qvvVertexDataMesh> scaled = Tetrahedron();
    const qvvVertexDataMesh unscaled(*scaled);
    // There is no translation here, so the expected map is just a factor per axis. The normals
    // still change direction, because 0.25 and 4 differ and the slanted faces tilt.
    Verifier::ScaleMesh3x3(scaled, spacing);
    ExpectTransformed(unscaled, *scaled,
                      [](const qvvPoint3f& p) { return qvvPoint3f(0.25f * p.x, 4.0f * p.y, p.z); });
}

TEST(WorkpieceHelpers, MeshTransformFailuresChangeNothing)
{
    // Flattens z to zero, which makes the determinant 0. A normal then has no inverse to be
    // carried by.
    qvvMatrix3x3 singular = Verifier::Identity3x3();
    singular(2, 2) = 0.0f;
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = Tetrahedron();
    const qvvVertexDataMesh before(*mesh);
    // The shift by (1, 1, 1) would move every vertex, so any vertex written before the exception
    // shows up in the exact comparison below. The inverse has to be found before the first point
    // is touched.
    ExpectSingular([&] { Verifier::TransformMesh(*mesh, singular, qvvPoint3f(1, 1, 1)); });
    ExpectSingular([&] { Verifier::ScaleMesh3x3(mesh, singular); });
    for (unsigned int i = 0; i < before.GetNumberOfPoints(); ++i)
        ExpectNear(At((*mesh->GetPointList())[i]), At((*before.GetPointList())[i]), 0.0f);

    // Without triangles no normal needs the inverse.
    qvvVertexDataMesh pointsOnly(measures::qvUnitsFactory::METRIC);
    // The same singular matrix is accepted here. The point (1, 2, 3) is flattened to (1, 2, 0) and
    // then shifted to (1, 2, 1).
    pointsOnly.GetPointList()->push_back(VertexAt(1.0f, 2.0f, 3.0f, 0.0f));
    Verifier::TransformMesh(pointsOnly, singular, qvvPoint3f(0.0f, 0.0f, 1.0f));
    ExpectNear(At((*pointsOnly.GetPointList())[0]), qvvPoint3f(1.0f, 2.0f, 1.0f), 0.0f);

    // Two meshes that each lack one list, while the other list comes from the tetrahedron. A
    // missing list is an error, unlike the empty triangle list just above.
    qvvVertexDataMesh noPoints(misc::qvAutoPointer<qvvVertexDataMesh::PointList>(),
                               mesh->GetTriangleList(), measures::qvUnitsFactory::METRIC);
    qvvVertexDataMesh noTriangles(mesh->GetPointList(),
                                  misc::qvAutoPointer<qvvVertexDataMesh::TriangleList>(),
                                  measures::qvUnitsFactory::METRIC);
    const qvvMatrix3x3 identity = Verifier::Identity3x3();
    ExpectQvError([&] { Verifier::TransformMesh(noPoints, identity, qvvPoint3f()); },
                  kNullPointerText);
    ExpectQvError([&] { Verifier::TransformMesh(noTriangles, identity, qvvPoint3f(1, 0, 0)); },
                  kNullPointerText);
    // Vertex 1 must still be at x = 2. Had the call on noTriangles shifted the tetrahedron's
    // points before failing, it would be at 3.
    ExpectNear(At((*mesh->GetPointList())[1]), qvvPoint3f(2.0f, 0.0f, 0.0f), 0.0f);
    ExpectQvError([&]
                  { Verifier::ScaleMesh3x3(misc::qvAutoPointer<qvvVertexDataMesh>(), identity); },
                  kNullPointerText);
}

// Triangle access -------------------------------------------------------------

TEST(WorkpieceHelpers, TriangleCornersAndTheirIndexLimits)
{
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = Tetrahedron();
    const qvvVertexDataMesh& m = *mesh;
    // Triangle 2 has the corners 1, 2, 3. Its corner 1 is therefore vertex 2, which carries the
    // value 12, and its corner 2 is vertex 3 at (0.5, 0.5, 1.5).
    const qvvMeshTriangle& triangle = (*m.GetTriangleList())[2];
    EXPECT_EQ(Verifier::GetTriangleVertexIndex(triangle, 0), 1u);
    EXPECT_EQ(Verifier::GetTriangleVertexIndex(triangle, 2), 3u);
    EXPECT_EQ(Verifier::GetTriangleCornerData(m, 2, 1).m_data.m_value, 12.0f);
    ExpectNear(Verifier::GetTriangleCornerPosition(m, 2, 2), qvvPoint3f(0.5f, 0.5f, 1.5f), 0.0f);

    const qvvVertexDataMesh empty(measures::qvUnitsFactory::METRIC);
    // With five triangles the largest triangle index is 4, and the largest corner index is 2. The
    // triangle is checked first: for 100 and 3 both are out of range, but the error names 100. In
    // the empty mesh index 0 is refused although it lies below the reported limit, so the decision
    // cannot rest on comparing the index with that limit.
    const struct
    {
        const qvvVertexDataMesh* mesh;
        unsigned int triangle, corner, maxIndex, index;
    } cases[] = {
        {&m, 5, 0, 4, 5},
        {&m, 100, 3, 4, 100},
        {&m, 0, 3, 2, 3},
        {&m, 4, 7, 2, 7},
        // No triangles: the limit is count - 1 in unsigned arithmetic.
        {&empty, 0, 0, 4294967295u, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.triangle) + "/" + std::to_string(c.corner));
        // Each row goes through both accessors, which have to agree on the order of the checks and
        // on the reported limits.
        ExpectIndexError([&] { Verifier::GetTriangleCornerData(*c.mesh, c.triangle, c.corner); },
                         c.maxIndex, c.index);
        ExpectIndexError([&]
                         { Verifier::GetTriangleCornerPosition(*c.mesh, c.triangle, c.corner); },
                         c.maxIndex, c.index);
    }
    ExpectIndexError([&] { Verifier::GetTriangleVertexIndex(triangle, 3); }, 2, 3);

    // With no triangle list at all, the null pointer is reported instead of an index error, even
    // for triangle 0.
    const qvvVertexDataMesh noTriangles(m.GetPointList(),
                                        misc::qvAutoPointer<qvvVertexDataMesh::TriangleList>(),
                                        measures::qvUnitsFactory::METRIC);
    ExpectQvError([&] { Verifier::GetTriangleCornerData(noTriangles, 0, 0); }, kNullPointerText);
    ExpectQvError([&] { Verifier::GetTriangleCornerPosition(noTriangles, 0, 0); },
                  kNullPointerText);
}

TEST(WorkpieceHelpers, VertexNormalMesh)
{
    ExpectQvError(
        [] { Verifier::MakeVertexNormalMesh(misc::qvAutoPointer<cadcam::qvTMesh<float>>()); },
        kNullPointerText);

    // A flat square of two triangles: every vertex normal is the square's.
    misc::qvAutoPointer<cadcam::qvTMesh<float>> square(
        new cadcam::qvTMesh<float>(measures::qvUnitsFactory::METRIC));
    // Both triangles are coplanar and wound the same way, so there is no crease between them and
    // each corner's normal can only be +z.
    cadcam::qvTMesh<float>::PointList& points = *square->GetPointList();
    points = {qvvPoint3f(0, 0, 0), qvvPoint3f(1, 0, 0), qvvPoint3f(1, 1, 0), qvvPoint3f(0, 1, 0)};
    square->GetTriangleList()->emplace_back(0, 1, 2, qvvPoint3f(0, 0, 1));
    square->GetTriangleList()->emplace_back(0, 2, 3, qvvPoint3f(0, 0, 1));
    const misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>> smooth =
        Verifier::MakeVertexNormalMesh(square);
    // The caller does not pass a crease angle, so 15 is the value MakeVertexNormalMesh picks by
    // itself.
    EXPECT_EQ(smooth->GetCreaseAngle(), 15.0);
    EXPECT_EQ(smooth->GetNumberOfTriangles(), 2u);
    // There must be one normal per point. The check is fatal, because an empty list would let the
    // loop below pass without looking at anything.
    ASSERT_EQ(smooth->GetVertexNormals().size(), smooth->GetNumberOfPoints());
    for (const qvvPoint3f& n : smooth->GetVertexNormals())
        ExpectNear(n, qvvPoint3f(0, 0, 1), 1e-6f);
}

// Float-interval nails --------------------------------------------------------

std::string Text(const qvvFloatIntervalNail& nail)
{
    // std::to_string writes six decimals, so comparing two texts compares the number of intervals
    // and their ends to that precision, and a failure shows both nails in readable form.
    std::string text;
    for (const qvvFloatInterval& interval : nail)
        text += "[" + std::to_string(interval.first) + "," + std::to_string(interval.second) + "]";
    return text;
}

TEST(WorkpieceHelpers, SubtractFloatIntervalCases)
{
    // Intervals overlapping [from, to] are trimmed, split or dropped, and the others stay. In the
    // third row [0,10] is cut to [0,5], [12,15] lies inside the range and disappears, and [18,25]
    // becomes [20,25]. An interval that only shares an end with the range is not touched, and no
    // piece of zero length is left behind.
    const struct
    {
        qvvFloatIntervalNail nail;
        float from, to;
        qvvFloatIntervalNail expected;
    } cases[] = {
        {{{0, 10}}, 2, 3, {{0, 2}, {3, 10}}},
        {{{0, 10}}, -1, 11, {}},
        {{{0, 10}, {12, 15}, {18, 25}}, 5, 20, {{0, 5}, {20, 25}}},
        // Trim one end, or both ends of neighbours.
        {{{0, 10}}, -5, 4, {{4, 10}}},
        {{{0, 10}}, 6, 30, {{0, 6}}},
        {{{0, 1}, {5, 6}}, 0.5f, 5.5f, {{0, 0.5f}, {5.5f, 6}}},
        // The range meets no material: gaps, beyond both ends, touching ends.
        {{{0, 1}, {5, 6}}, 2, 3, {{0, 1}, {5, 6}}},
        {{{0, 1}, {5, 6}}, 1, 5, {{0, 1}, {5, 6}}},
        {{{0, 1}, {5, 6}}, 7, 9, {{0, 1}, {5, 6}}},
        {{{0, 1}, {5, 6}}, -9, -7, {{0, 1}, {5, 6}}},
        // Inner intervals are removed whole.
        {{{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 1.5f, 6.5f, {{0, 1}, {6.5f, 7}}},
        {{{0, 1}, {2, 3}, {4, 5}}, -1, 5, {}},
        // An empty or inverted range does nothing; nor does an empty nail.
        {{{0, 10}}, 3, 3, {{0, 10}}},
        {{{0, 10}}, 4, 2, {{0, 10}}},
        {{}, 0, 1, {}},
    };
    for (const auto& c : cases)
    {
        // The call edits the nail in place, so each row works on a copy. The trace text is built
        // before the call and thus shows the input.
        qvvFloatIntervalNail nail = c.nail;
        SCOPED_TRACE(Text(nail) + " - [" + std::to_string(c.from) + "," + std::to_string(c.to) +
                     "]");
        Verifier::SubtractFloatInterval(nail, c.from, c.to);
        EXPECT_EQ(Text(nail), Text(c.expected));
    }
}

TEST(WorkpieceHelpers, SubtractFloatIntervalAgreesWithSampling)
{
    // Ends on a grid of halves, samples at odd quarters between them, so that
    // no sample lies on an end and membership is exact.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-40, 40);
    std::uniform_int_distribution<int> count(0, 6);
    for (int trial = 0; trial < 3000; ++trial)
    {
        // Draws up to 12 ends in [-40, 40] half units. Sorting and removing duplicates makes all
        // ends distinct, so the intervals built from consecutive pairs are non-empty and do not
        // touch. An odd end left over has no partner and is dropped.
        std::vector<int> ends;
        const int intervals = count(random);
        for (int i = 0; i < 2 * intervals; ++i)
            ends.push_back(coordinate(random));
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        if (ends.size() % 2 == 1)
            ends.pop_back();
        qvvFloatIntervalNail nail;
        for (size_t i = 0; i + 1 < ends.size(); i += 2)
            nail.emplace_back(ends[i] * 0.5f, ends[i + 1] * 0.5f);
        const qvvFloatIntervalNail original = nail;
        // The range is between -1.5 and 20 long, so empty and inverted ranges turn up as well, and
        // long ones can reach past the last interval.
        const float from = coordinate(random) * 0.5f;
        const float to = from + std::uniform_int_distribution<int>(-3, 40)(random) * 0.5f;
        SCOPED_TRACE(Text(original) + " - [" + std::to_string(from) + "," + std::to_string(to) +
                     "]");

        Verifier::SubtractFloatInterval(nail, from, to);

        // Both comparisons are strict. That loses nothing, because the samples do not fall on an
        // interval end.
        const auto inside = [](const qvvFloatIntervalNail& n, float x)
        {
            for (const qvvFloatInterval& interval : n)
                if (interval.first < x && x < interval.second)
                    return true;
            return false;
        };
        // The ends are multiples of 0.5 and x is such a multiple plus 0.125, so each half-unit
        // cell gets one sample and all these values are exact in binary. The samples run from
        // -22.375 to 22.625, beyond the intervals, which stay within -20 to 20.
        for (int q = -90; q <= 90; q += 2)
        {
            const float x = q * 0.25f + 0.125f;
            // Material remains where it was before, except strictly inside a range with to > from.
            const bool expected = inside(original, x) && !(to > from && from < x && x < to);
            ASSERT_EQ(inside(nail, x), expected) << "at " << x << " got " << Text(nail);
        }
        // Still a proper nail: sorted, disjoint, no empty interval.
        for (size_t i = 0; i < nail.size(); ++i)
        {
            ASSERT_LT(nail[i].first, nail[i].second) << Text(nail);
            if (i > 0)
            {
                // Strict, because the input ends are distinct and a cut leaves a gap of to - from
                // between its two pieces. Touching neighbours would mean that an interval was
                // split for nothing.
                ASSERT_LT(nail[i - 1].second, nail[i].first) << Text(nail);
            }
        }
    }
}

TEST(WorkpieceHelpers, FindAboveBelowAndFill)
{
    qvvFloatIntervalNail nail = {{0, 1}, {2, 3}, {4, 5}};
    // firstAbove is the first interval whose end is greater than x, and lastBelow the last one
    // whose start is less than x. Both comparisons are strict: at x = 1 the interval [0,1] no
    // longer counts as above, and at x = 2 the interval [2,3] does not yet count as below. Inside
    // an interval both give that interval, and end() means that there is none.
    const struct
    {
        float x;
        int firstAbove, lastBelow; // indices, 3 = end
    } cases[] = {
        {-1, 0, 3},   {0, 0, 3},    {0.5f, 0, 0}, {1, 1, 0}, {2, 1, 0},
        {2.5f, 1, 1}, {4.5f, 2, 2}, {5, 3, 2},    {9, 3, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Verifier::FindFirstAbove(nail, c.x) - nail.begin(), c.firstAbove);
        EXPECT_EQ(Verifier::FindLastBelow(nail, c.x) - nail.begin(), c.lastBelow);
    }
    qvvFloatIntervalNail empty;
    // With no intervals both searches return end(), so callers have to compare with it before
    // dereferencing.
    EXPECT_TRUE(Verifier::FindFirstAbove(empty, 0.0f) == empty.end());
    EXPECT_TRUE(Verifier::FindLastBelow(empty, 0.0f) == empty.end());

    // Replaces the three intervals with a single one from the lowest to the highest finite float,
    // which stands for uncut material everywhere.
    Verifier::FillFloatInterval(nail);
    ASSERT_EQ(nail.size(), 1u);
    EXPECT_EQ(nail[0].first, -3.4028235e38f);
    EXPECT_EQ(nail[0].second, 3.4028235e38f);
    // A full entry takes any finite cut.
    Verifier::SubtractFloatInterval(nail, 6.2f, 6.283185307179586f);
    EXPECT_EQ(Text(nail), Text({{-3.4028235e38f, 6.2f}, {6.283185307179586f, 3.4028235e38f}}));
}

// Engagement tracker ----------------------------------------------------------

Verifier::qvvCuttingResultRecord Record(float first, float second)
{
    // Sets just the two heights, the values the volume checks vary.
    Verifier::qvvCuttingResultRecord record;
    record.m_firstHeight = first;
    record.m_secondHeight = second;
    return record;
}

TEST(WorkpieceHelpers, EngagementRemovedVolume)
{
    typedef Verifier::qvvEngagementHandling Tracker;
    Tracker tracker;
    // The starting state: inactive, with no positions but a step of 1. With no records in any view
    // the volume is 0, so the average must not divide by a view count of zero.
    EXPECT_FALSE(tracker.IsActive());
    for (Tracker::Axis axis : {Tracker::AXIS_X, Tracker::AXIS_Y, Tracker::AXIS_Z})
    {
        EXPECT_EQ(tracker.GetScaling(axis).m_count, 0);
        EXPECT_EQ(tracker.GetScaling(axis).m_step, 1.0f);
        EXPECT_EQ(tracker.GetScaling(axis).m_origin, 0.0f);
    }
    EXPECT_EQ(tracker.ComputeRemovedVolume(), 0.0f);

    // Three steps that are not all equal let a view that multiplies the wrong pair of axes show up
    // in its cell area.
    tracker.GetScaling(Tracker::AXIS_X).m_step = 0.5f;
    tracker.GetScaling(Tracker::AXIS_Y).m_step = 0.5f;
    tracker.GetScaling(Tracker::AXIS_Z).m_step = 2.0f;
    // Only z nails: (2 + 1) x 0.5 x 0.5; the order of the heights does not matter.
    tracker.GetResults(Tracker::VIEW_XYZ) = {Record(0.0f, 2.0f), Record(6.0f, 5.0f)};
    EXPECT_FLOAT_EQ(tracker.ComputeRemovedVolume(), 0.75f);
    // Returns the value of the last computation, without a fresh sum.
    EXPECT_FLOAT_EQ(tracker.GetRemovedVolume(), 0.75f);

    // Three views measure one removal; each by its own cell area, averaged:
    // y nails lie over z and x (2 x 0.5), x nails over y and z (0.5 x 2).
    tracker.GetResults(Tracker::VIEW_ZXY) = {Record(1.0f, 1.5f)};
    // The second record has equal heights and adds nothing. The views give 0.75, 0.5 x 1 = 0.5 and
    // 1 x 1 = 1, and their mean is 2.25 / 3 = 0.75.
    tracker.GetResults(Tracker::VIEW_YZX) = {Record(-1.0f, 0.0f), Record(3.0f, 3.0f)};
    EXPECT_FLOAT_EQ(tracker.ComputeRemovedVolume(), (0.75f + 0.5f + 1.0f) / 3.0f);

    // A view without records does not count.
    tracker.GetResults(Tracker::VIEW_ZXY).clear();
    // The divisor is the number of views with records: 1.75 / 2 = 0.875, where dividing by three
    // would give about 0.583.
    EXPECT_FLOAT_EQ(tracker.ComputeRemovedVolume(), (0.75f + 1.0f) / 2.0f);

    tracker.ReleaseResults();
    for (Tracker::View view : {Tracker::VIEW_XYZ, Tracker::VIEW_ZXY, Tracker::VIEW_YZX})
    {
        EXPECT_TRUE(tracker.GetResults(view).empty());
        // A capacity of 0 means that the memory was given back; clear() alone would leave the
        // vector's capacity as it was.
        EXPECT_EQ(tracker.GetResults(view).capacity(), 0u);
    }
    EXPECT_EQ(tracker.ComputeRemovedVolume(), 0.0f);
}

// Segment distances -----------------------------------------------------------

qvvPoint3f Lerp(const qvvPoint3f& a, const qvvPoint3f& b, double s)
{
    // Works in double and rounds to float at the end. The parameter is not clamped, so values
    // outside 0 to 1 continue along the line, which the random parallel pairs below make use of.
    return qvvPoint3f(static_cast<float>(a.x + s * (double(b.x) - a.x)),
                      static_cast<float>(a.y + s * (double(b.y) - a.y)),
                      static_cast<float>(a.z + s * (double(b.z) - a.z)));
}

double Gap(const qvvPoint3f& p, const qvvPoint3f& q)
{
    // Converts before subtracting, so that the reference distances carry less rounding than the
    // float results they judge.
    const double dx = double(p.x) - q.x;
    const double dy = double(p.y) - q.y;
    const double dz = double(p.z) - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The smallest distance over a dense grid of parameter pairs.
double SampledSegmentDistance(const qvvPoint3f& a0, const qvvPoint3f& a1, const qvvPoint3f& b0,
                              const qvvPoint3f& b1, int samples)
{
    // Both ends of each segment are among the samples, so a minimum between end points is hit
    // exactly. Otherwise the result can only be too large, apart from rounding. The cost is
    // (samples + 1) squared pairs, about a million for 1000.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i <= samples; ++i)
    {
        const qvvPoint3f p = Lerp(a0, a1, double(i) / samples);
        for (int j = 0; j <= samples; ++j)
            best = std::min(best, Gap(p, Lerp(b0, b1, double(j) / samples)));
    }
    return best;
}

// Distance from p to the segment's line, 0 when p lies on the segment.
double OffSegment(const qvvPoint3f& p, const qvvPoint3f& a, const qvvPoint3f& b)
{
    // Takes the smallest gap to 20001 evenly spaced points, both ends included. The result can
    // exceed the true distance by up to half a step, so a point on the segment may give a small
    // value above 0. Equal ends simply give the distance to that point.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i <= 20000; ++i)
        best = std::min(best, Gap(p, Lerp(a, b, i / 20000.0)));
    return best;
}

TEST(WorkpieceHelpers, SegmentDistanceAgreesWithSampling)
{
    struct Case
    {
        qvvPoint3f a0, a1, b0, b1;
    };
    // Some distances are easy to check by hand: the first two pairs are 1 apart, the third leaves
    // a gap of 2 along its line, the two points (0,0,0) and (3,4,0) are 5 apart, and the skew pair
    // is closest from (1,0,0) to (2,1,1), the square root of 3.
    std::vector<Case> cases = {
        // Crossing, collinear overlapping (parallel), apart along one line.
        {qvvPoint3f(0, 0, 0), qvvPoint3f(2, 0, 0), qvvPoint3f(1, -1, 1), qvvPoint3f(1, 1, 1)},
        {qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0), qvvPoint3f(2, 0, 1), qvvPoint3f(6, 0, 1)},
        {qvvPoint3f(0, 0, 0), qvvPoint3f(1, 0, 0), qvvPoint3f(3, 0, 0), qvvPoint3f(5, 0, 0)},
        // Parallel, opposite directions, overlapping and not.
        {qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0), qvvPoint3f(5, 1, 0), qvvPoint3f(3, 1, 0)},
        {qvvPoint3f(0, 0, 0), qvvPoint3f(1, 1, 1), qvvPoint3f(3, 2, 2), qvvPoint3f(5, 4, 4)},
        {qvvPoint3f(-2, 0, 0), qvvPoint3f(-1, 0, 0), qvvPoint3f(1, 0.5f, 0),
         qvvPoint3f(3, 0.5f, 0)},
        // Degenerate: a point and a segment, two points.
        {qvvPoint3f(1, 1, 1), qvvPoint3f(1, 1, 1), qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0)},
        {qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0), qvvPoint3f(5, 2, 0), qvvPoint3f(5, 2, 0)},
        {qvvPoint3f(0, 0, 0), qvvPoint3f(0, 0, 0), qvvPoint3f(3, 4, 0), qvvPoint3f(3, 4, 0)},
        // Skew, closest points at ends.
        {qvvPoint3f(0, 0, 0), qvvPoint3f(1, 0, 0), qvvPoint3f(2, 1, 1), qvvPoint3f(2, 3, 1)},
    };
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    const auto randomPoint = [&]
    { return qvvPoint3f(coordinate(random), coordinate(random), coordinate(random)); };
    for (int i = 0; i < 40; ++i)
        cases.push_back({randomPoint(), randomPoint(), randomPoint(), randomPoint()});
    for (int i = 0; i < 20; ++i)
    {
        // Random parallel pairs: b along a's direction, offset and rescaled.
        const qvvPoint3f a0 = randomPoint();
        const qvvPoint3f a1 = randomPoint();
        const qvvPoint3f shift = randomPoint();
        // The two parameters reach from -3 to 3 in either order, so b may run with a or against
        // it, and may lie beside it or far beyond its ends. Rounding to float leaves the pairs
        // parallel only up to the last digits.
        const float s0 = coordinate(random);
        const float s1 = coordinate(random);
        cases.push_back({a0, a1, Lerp(a0, a1, s0) + shift, Lerp(a0, a1, s1) + shift});
    }

    const int samples = 1000;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const double sampled = SampledSegmentDistance(c.a0, c.a1, c.b0, c.b1, samples);
        // The grid misses the true minimum by at most half a step on each segment.
        const double slack = (Gap(c.a0, c.a1) + Gap(c.b0, c.b1)) / samples + 1e-5;
        // The flag chooses among equally close pairs, so the distance and the conditions on the
        // two points must hold for both settings.
        for (bool fromEnd : {false, true})
        {
            qvvPoint3f onA;
            qvvPoint3f onB;
            const float distance =
                Verifier::SegmentSegmentDistance(c.a0, c.a1, c.b0, c.b1, fromEnd, onA, onB);
            // Every sampled pair lies on the two segments, so the true minimum cannot be larger
            // than the best sample. The lower bound allows for the minimum falling between
            // samples: for two segments of length 4 the slack is 8 / 1000 = 0.008, plus rounding.
            EXPECT_LE(distance, sampled + 1e-5);
            EXPECT_GE(distance, sampled - slack);
            // The two output points must be the pair that realises the distance, and each has to
            // lie on its own segment rather than on the extended line.
            EXPECT_NEAR(Gap(onA, onB), distance, 1e-5);
            EXPECT_LT(OffSegment(onA, c.a0, c.a1), 1e-3);
            EXPECT_LT(OffSegment(onB, c.b0, c.b1), 1e-3);
        }
    }

    // The parallel flag picks the pair from a's start or from its end.
    qvvPoint3f onA;
    qvvPoint3f onB;
    // The segments run side by side from x = 2 to x = 4, and every pair with equal x there is 1
    // apart. Without the flag the answer is the pair nearest a's start, x = 2; with it the pair
    // nearest a's end, x = 4.
    EXPECT_FLOAT_EQ(Verifier::SegmentSegmentDistance(qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0),
                                                     qvvPoint3f(2, 0, 1), qvvPoint3f(6, 0, 1),
                                                     false, onA, onB),
                    1.0f);
    ExpectNear(onA, qvvPoint3f(2, 0, 0), 1e-6f);
    ExpectNear(onB, qvvPoint3f(2, 0, 1), 1e-6f);
    Verifier::SegmentSegmentDistance(qvvPoint3f(0, 0, 0), qvvPoint3f(4, 0, 0), qvvPoint3f(2, 0, 1),
                                     qvvPoint3f(6, 0, 1), true, onA, onB);
    ExpectNear(onA, qvvPoint3f(4, 0, 0), 1e-6f);
    ExpectNear(onB, qvvPoint3f(4, 0, 1), 1e-6f);
}

TEST(WorkpieceHelpers, PointSegmentDistanceAgreesWithSampling)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    const auto randomPoint = [&]
    { return qvvPoint3f(coordinate(random), coordinate(random), coordinate(random)); };
    for (int i = 0; i < 200; ++i)
    {
        const qvvPoint3f p = randomPoint();
        const qvvPoint3f a = randomPoint();
        // Every twentieth segment shrinks to a single point, 10 out of 200, where a projection
        // onto the segment would divide by a length of zero.
        const qvvPoint3f b = i % 20 == 0 ? a : randomPoint();
        const double sampled = OffSegment(p, a, b);
        const float distance = Verifier::PointSegmentDistance(p, a, b);
        EXPECT_LE(distance, sampled + 1e-5);
        // Allows one whole sampling step, twice the largest distance from a point on the segment
        // to its nearest sample.
        EXPECT_GE(distance, sampled - Gap(a, b) / 20000.0 - 1e-5);
    }
    // The point lies beyond the segment's end at x = 10, so the distance is taken to that end: 10
    // along and 5 across give the square root of 125. The distance to the endless line would be
    // only 5.
    EXPECT_FLOAT_EQ(Verifier::PointSegmentDistance(qvvPoint3f(20, 5, 0), qvvPoint3f(0, 0, 0),
                                                   qvvPoint3f(10, 0, 0)),
                    std::sqrt(125.0f));
}

} // namespace

} // namespace test_stock_helpers
