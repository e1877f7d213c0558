/*
 * Checks the value types that carry coordinates and the functions that move them: vectors, points,
 * boxes, matrices, and the rotation and transform helpers. Tests built with TYPED_TEST run once
 * for float and once for double, while the plain ones fix one type. Each test builds its own
 * objects, so no state is shared and the order of tests does not matter. Many results are exact
 * and compared with EXPECT_EQ; rounded ones get a tolerance.
 */
#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvTVector3.h"
#include "foundation/geometry/qvvVertexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace test_geometry_values
{

namespace
{

using cadcam::qv3dBoundingBox;
using cadcam::qvMatrix;
using cadcam::qvTPoint3d;
using mathdef::qvTVector3;

template <class T> class GeometryValues : public ::testing::Test
{
};
using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GeometryValues, CoordinateTypes);

// Callers name T explicitly. With deduction, the box would give float or double and a literal such
// as 1 would give int, and the call would not compile.
template <class T>
void ExpectCorners(const qv3dBoundingBox<T>& box, T x0, T y0, T z0, T x1, T y1, T z1)
{
    EXPECT_EQ(box.m_min.x, x0);
    EXPECT_EQ(box.m_min.y, y0);
    EXPECT_EQ(box.m_min.z, z0);
    EXPECT_EQ(box.m_max.x, x1);
    EXPECT_EQ(box.m_max.y, y1);
    EXPECT_EQ(box.m_max.z, z1);
}

TYPED_TEST(GeometryValues, NormalizeTreatsTinyVectorsAsZero)
{
    using T = TypeParam;
    struct Case
    {
        qvTVector3<T> in;
        qvTVector3<T> out;
    };
    // The second vector has length 1e-13, so dividing by it would give a unit vector; the expected
    // zero shows that a threshold applies. The last has length 5, hence 3/5 and -4/5.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{T(1e-13), 0, 0}, {0, 0, 0}},
        {{0, 0, 2}, {0, 0, 1}},
        {{3, 0, -4}, {T(0.6), 0, T(-0.8)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in.x);
        const qvTVector3<T> copy = c.in.Normalized();
        // The comparison is made in float precision even when T is double, within four units in
        // the last place.
        EXPECT_FLOAT_EQ(copy.x, c.out.x);
        EXPECT_FLOAT_EQ(copy.y, c.out.y);
        EXPECT_FLOAT_EQ(copy.z, c.out.z);
        qvTVector3<T> inPlace = c.in;
        inPlace.Normalize();
        // Both forms must agree to the last bit, so there is no tolerance here.
        EXPECT_EQ(inPlace.x, copy.x);
        EXPECT_EQ(inPlace.z, copy.z);
    }
    // The copy leaves its source alone.
    const qvTVector3<T> source(0, 0, 2);
    (void)source.Normalized();
    EXPECT_EQ(source.z, T(2));
}

TYPED_TEST(GeometryValues, PointArithmeticAndCrossOrder)
{
    using T = TypeParam;
    const qvTPoint3d<T> a(1, 2, 3);
    const qvTPoint3d<T> b(4, 5, 6);
    const qvTPoint3d<T> sum = a + b;
    const qvTPoint3d<T> scaled = T(2) * a;
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Swapped operands would flip
    // the signs.
    const qvTPoint3d<T> cross = a.Cross(b);
    EXPECT_EQ(sum.z, T(9));
    EXPECT_EQ((a - b).x, T(-3));
    EXPECT_EQ((-a).y, T(-2));
    EXPECT_EQ(scaled.z, (a * T(2)).z);
    EXPECT_EQ(a.Dot(b), T(32));
    // a x b, not b x a.
    EXPECT_EQ(cross.x, T(-3));
    EXPECT_EQ(cross.y, T(6));
    EXPECT_EQ(cross.z, T(-3));
    // 9 + 16 + 144 = 169, whose root is exactly 13 in both types.
    EXPECT_EQ(qvTPoint3d<T>(3, 4, 12).Length(), T(13));
    const qvTPoint3d<T> origin;
    EXPECT_EQ(origin.x + origin.y + origin.z, T(0));
}

TEST(GeometryValues, FloatPointOrderIsLexicographicAndExact)
{
    struct Case
    {
        qvTPoint3d<float> a;
        qvTPoint3d<float> b;
        bool less;
    };
    // Comparisons with a NaN are false, so a NaN in x gives false in both directions and neither
    // point sorts before the other.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, false},
        {{1, 5, 5}, {2, 0, 0}, true},
        {{2, 0, 0}, {1, 5, 5}, false},
        {{1, 2, 9}, {1, 3, 0}, true},
        {{1, 2, 3}, {1, 2, 4}, true},
        {{nan, 0, 0}, {1, 0, 0}, false},
        {{1, 0, 0}, {nan, 0, 0}, false},
        // A NaN in y stops the comparison although z would decide.
        {{1, nan, 0}, {1, 0, 5}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TYPED_TEST(GeometryValues, EmptyBoxIsTheSentinel)
{
    using T = TypeParam;
    const T v = cadcam::qvBoxSentinel<T>::Value();
    // Both sides are widened to double so that one line serves both types. The float sentinel has
    // to go through 3e38f, because 3e38 as a double is a different number.
    EXPECT_EQ(double(v), (std::is_same<T, float>::value ? double(3e38f) : 1e308));
    EXPECT_LT(v, std::numeric_limits<T>::max());

    // The minimum starts at the large value and the maximum at its negative, so the first ordinary
    // point lies below one and above the other and sets both corners.
    qv3dBoundingBox<T> box;
    ExpectCorners<T>(box, v, v, v, -v, -v, -v);
    EXPECT_FALSE(box.IsBox3dSet());

    box.AddPoint(1, 2, 3);
    EXPECT_TRUE(box.IsBox3dSet());
    EXPECT_TRUE(box.IsBox3dZeroSize());
    ExpectCorners<T>(box, 1, 2, 3, 1, 2, 3);

    // Any one value off the sentinel, and an inverted box, count as set.
    qv3dBoundingBox<T> nearlyEmpty;
    nearlyEmpty.m_max.z = 0;
    EXPECT_TRUE(nearlyEmpty.IsBox3dSet());
    qv3dBoundingBox<T> inverted;
    inverted.m_min = qvTPoint3d<T>(1, 1, 1);
    inverted.m_max = qvTPoint3d<T>(0, 0, 0);
    EXPECT_TRUE(inverted.IsBox3dSet());
}

TYPED_TEST(GeometryValues, BoxFromCornersInAnyOrder)
{
    using T = TypeParam;
    // Only y is given in descending order, 5 then 2, so the corners have to be sorted per axis and
    // not swapped as whole points.
    const qv3dBoundingBox<T> box(qvTPoint3d<T>(1, 5, 3), qvTPoint3d<T>(4, 2, 6));
    ExpectCorners<T>(box, 1, 2, 3, 4, 5, 6);
    EXPECT_FALSE(box.IsBox3dZeroSize());
}

TYPED_TEST(GeometryValues, BoxUnionReplacesUnsetAndSinglePointBoxes)
{
    using T = TypeParam;
    const qv3dBoundingBox<T> unit(qvTPoint3d<T>(1, 1, 1), qvTPoint3d<T>(2, 2, 2));

    // A single point is replaced, not kept.
    qv3dBoundingBox<T> point;
    // Were the point at the origin kept, the union would start at 0, 0, 0 instead of 1, 1, 1.
    point.AddPoint(0, 0, 0);
    point += unit;
    ExpectCorners<T>(point, 1, 1, 1, 2, 2, 2);

    qv3dBoundingBox<T> empty;
    empty += unit;
    ExpectCorners<T>(empty, 1, 1, 1, 2, 2, 2);

    // A set box ignores the empty one and grows with a real one.
    qv3dBoundingBox<T> grown = unit;
    grown += qv3dBoundingBox<T>();
    ExpectCorners<T>(grown, 1, 1, 1, 2, 2, 2);
    // This box reaches out only at x = -1 and z = 3; its other values lie within the unit box and
    // must leave those sides unchanged.
    grown += qv3dBoundingBox<T>(qvTPoint3d<T>(-1, 1.5, 1.5), qvTPoint3d<T>(0, 1.5, 3));
    ExpectCorners<T>(grown, -1, 1, 1, 2, 2, 3);

    // Source and target are the same object here, and an empty box must still be empty afterwards.
    qv3dBoundingBox<T> self;
    self += self;
    EXPECT_FALSE(self.IsBox3dSet());
}

TEST(GeometryValues, RotationMatrixTakesDegreesAndTheRightHandRule)
{
    struct Case
    {
        qvTPoint3d<double> axis;
        double degrees;
        qvTPoint3d<double> in;
        qvTPoint3d<double> out;
    };
    const Case cases[] = {
        {{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, -90, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, 180, {1, 2, 3}, {-1, -2, 3}},
        {{0, 0, 1}, 45, {1, 0, 0}, {std::sqrt(0.5), std::sqrt(0.5), 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        qvMatrix<double, 4, 4> m;
        cadcam::CreateRotationMatrix(m, c.axis, c.degrees);
        qvTPoint3d<double> p = c.in;
        cadcam::Transform(p, m);
        // The cosine of 90 degrees does not come out as exactly zero once the angle is in radians,
        // so a small tolerance is needed.
        EXPECT_NEAR(p.x, c.out.x, 1e-15);
        EXPECT_NEAR(p.y, c.out.y, 1e-15);
        EXPECT_NEAR(p.z, c.out.z, 1e-15);
        // Row 3 and column 3 stay those of the identity.
        EXPECT_EQ(m(3, 3), 1.0);
        EXPECT_EQ(m(0, 3), 0.0);
        EXPECT_EQ(m(3, 0), 0.0);
    }

    qvMatrix<double, 4, 4> zero;
    cadcam::CreateRotationMatrix(zero, qvTPoint3d<double>(0, 0, 1), 0);
    qvMatrix<double, 4, 4> identity;
    identity.SetIdentity();
    // At zero degrees the sine is 0 and the cosine 1, so the result is exact. A negative zero
    // would also pass, as it compares equal to zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.m_values[i], identity.m_values[i]);

    // An unchecked zero axis leaves cos on the diagonal.
    qvMatrix<double, 4, 4> degenerate;
    cadcam::CreateRotationMatrix(degenerate, qvTPoint3d<double>(0, 0, 0), 60);
    // The terms with axis components vanish and cos 60 = 0.5 remains, so the matrix scales instead
    // of rotating. Callers must pass a unit axis.
    EXPECT_NEAR(degenerate(0, 0), 0.5, 1e-15);
    EXPECT_EQ(degenerate(0, 1), 0.0);
    EXPECT_NEAR(degenerate(2, 2), 0.5, 1e-15);
}

TEST(GeometryValues, MatricesAreStoredRowByRow)
{
    qvMatrix<double, 3, 3> m;
    m.SetIdentity();
    // Row 0, column 2 is element 0 * 3 + 2 = 2. Column by column it would be element 6.
    m(0, 2) = 7;
    EXPECT_EQ(m.m_values[2], 7.0);
    EXPECT_EQ(m.m_values[4], 1.0);

    qvMatrix<float, 4, 4> a;
    for (int i = 0; i < 16; ++i)
        a.m_values[i] = static_cast<float>(i);
    qvMatrix<float, 4, 1> v;
    v.m_values[0] = 1;
    v.m_values[1] = 0;
    v.m_values[2] = 0;
    v.m_values[3] = 1;
    // Element (i, j) is 4i + j, so row i gives 4i + 4i + 3: 3, 11 and 27 for rows 0, 1 and 3.
    const qvMatrix<float, 4, 1> r = a * v;
    // Row i contributes elements (i, 0) and (i, 3).
    EXPECT_EQ(r.m_values[0], 3.0f);
    EXPECT_EQ(r.m_values[1], 11.0f);
    EXPECT_EQ(r.m_values[3], 27.0f);
}

TYPED_TEST(GeometryValues, TransformIgnoresTheFourthRow)
{
    using T = TypeParam;
    qvMatrix<T, 4, 4> m;
    m.SetIdentity();
    qvTPoint3d<T> p(1, 2, 3);
    cadcam::Transform(p, m);
    EXPECT_EQ(p.x, T(1));
    EXPECT_EQ(p.z, T(3));

    // With a division by the fourth coordinate x would be (1 + 10) / 2 = 5.5. The expected 11
    // shows that there is none.
    m(3, 3) = 2;
    m(0, 3) = 10;
    cadcam::Transform(p, m);
    EXPECT_EQ(p.x, T(11));
    EXPECT_EQ(p.y, T(2));
    EXPECT_EQ(p.z, T(3));

    // Swapping x and y must read both old values.
    qvMatrix<T, 4, 4> swap;
    swap.SetIdentity();
    swap(0, 0) = swap(1, 1) = 0;
    swap(0, 1) = swap(1, 0) = 1;
    qvTPoint3d<T> q(1, 2, 3);
    cadcam::Transform(q, swap);
    EXPECT_EQ(q.x, T(2));
    EXPECT_EQ(q.y, T(1));
}

TEST(GeometryValues, FloatRigidTransformAndRotation)
{
    // A quarter turn about z, row by row.
    const float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    qvTPoint3d<float> p(1, 2, 3);
    cadcam::Rotate(p, r);
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.z, 3.0f);

    qvTPoint3d<float> q(1, 2, 3);
    // The rotation comes first and the offset after it: -2 + 10 = 8. The other order would give x
    // = -22.
    cadcam::Transform(q, r, qvTPoint3d<float>(10, 20, 30));
    EXPECT_EQ(q.x, 8.0f);
    EXPECT_EQ(q.y, 21.0f);
    EXPECT_EQ(q.z, 33.0f);
}

TEST(GeometryValues, VertexPointStartsWithTheVerifierDefaults)
{
    const cadcam::qvTPointData<float, Verifier::qvvVertexData> vertex;
    EXPECT_EQ(vertex.m_data.m_normalX, 0.0f);
    EXPECT_EQ(vertex.m_data.m_normalY, 0.0f);
    EXPECT_EQ(vertex.m_data.m_normalZ, 1.0f);
    EXPECT_EQ(vertex.m_data.m_value, -1.0f);
    // This is minus two to the power 31, which a float holds exactly, so testing for equality
    // works.
    EXPECT_EQ(vertex.m_data.m_marker, -2147483648.0f);
    EXPECT_EQ(0, vertex.m_data.m_flag);
    EXPECT_EQ(0, vertex.m_data.m_pending);
    EXPECT_EQ(vertex.x, 0.0f);
    EXPECT_EQ(vertex.z, 0.0f);

    cadcam::qvTPointData<float, Verifier::qvvVertexData> moved;
    moved.x = 3;
    moved.y = 4;
    // z was never set and counts as 0, so the differences are 3, 4 and -12.
    EXPECT_EQ(moved.Distance(qvTPoint3d<float>(0, 0, 12)), 13.0f);

    const cadcam::qvTPoint2d<float> pan;
    EXPECT_EQ(pan.x + pan.y, 0.0f);
}

} // namespace

} // namespace test_geometry_values
