/*
 * Tests the matrix helpers for identity, scaling, minors, determinants, inverses, rotation between
 * two directions, parallelism and the split of a 4x4 matrix into rotation and translation.
 * Expected values come from plain arithmetic written out here, such as Product,
 * EliminationDeterminant, Determinant3 and Apply, so an error in the library cannot cancel itself
 * out. Matrices act on column vectors, with the translation in column 3. Random inputs come from
 * generators with fixed seeds, so adding or removing a draw changes the later inputs of that test.
 * A tolerance of 0.0 or EXPECT_EQ marks results that must come out exact.
 */
#include "foundation/misc/qvMathException.h"
#include "foundation/post/TransfMatrix.h"
#include "foundation/post/qvMatrixHelpers.h"

#include "test_error_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace test_post_matrices
{

namespace
{

using Matrix3 = cadcam::qvMatrix<double, 3, 3>;
using Matrix4 = cadcam::qvMatrix<double, 4, 4>;
using Point = cadcam::qvTPoint3d<double>;

// Nothing here relies on what a default-constructed matrix holds: each one is set to the identity
// or filled completely before it is read.
Matrix4 Identity4()
{
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// Row by column multiplication, kept apart from the library so that it can judge the library's
// inverses and rotations. The result goes into a separate matrix, so a and b may be the same
// object.
Matrix4 Product(const Matrix4& a, const Matrix4& b)
{
    Matrix4 p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(i, k) * b(k, j);
            p(i, j) = sum;
        }
    return p;
}

// Returns the largest absolute deviation of a single element, not a sum, so a bound on it holds
// for each element whatever the matrix size.
double MaxDistanceFromIdentity(const Matrix4& m)
{
    double worst = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            worst = std::max(worst, std::fabs(m(i, j) - (i == j ? 1.0 : 0.0)));
    return worst;
}

// Determinant by Gaussian elimination with partial pivoting.
double EliminationDeterminant(Matrix4 m)
{
    // The matrix arrives by value, so elimination may overwrite it. Subtracting a multiple of one
    // row from another leaves the determinant unchanged and a swap flips its sign, so the result
    // is the signed product of the pivots.
    double determinant = 1.0;
    for (int c = 0; c < 4; ++c)
    {
        // Taking the largest remaining entry of the column keeps the factors f at magnitude 1 or
        // less, which limits the growth of rounding errors.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m(r, c)) > std::fabs(m(pivot, c)))
                pivot = r;
        // If even the largest candidate is zero, the rest of the column is zero and so is the
        // determinant. Returning here also keeps the division below from dividing by zero.
        if (m(pivot, c) == 0.0)
            return 0.0;
        if (pivot != c)
        {
            for (int j = 0; j < 4; ++j)
                std::swap(m(c, j), m(pivot, j));
            determinant = -determinant;
        }
        determinant *= m(c, c);
        for (int r = c + 1; r < 4; ++r)
        {
            // The row update starts at column c because the entries further left in these rows
            // were eliminated in earlier rounds and are not read again.
            const double f = m(r, c) / m(c, c);
            for (int j = c; j < 4; ++j)
                m(r, j) -= f * m(c, j);
        }
    }
    return determinant;
}

// Expands the upper left 3x3 block along its first row. Row 3 and the translation column are left
// out, so the sign tells a rotation (+1) from a reflection (-1).
double Determinant3(const Matrix4& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// A rotation about a unit axis by an angle, written out element by element.
Matrix4 RigidTransform(const Point& axis, double angle, const Point& shift)
{
    // The axis must have unit length, or the block is not a rotation. For the axis (0, 0, 1) and
    // 90 degrees, c = 0, s = 1 and t = 1 give m(0, 1) = -1 and m(1, 0) = 1, so x turns to y.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    // Starting from the identity supplies the last row 0 0 0 1, which the assignments below do not
    // touch.
    Matrix4 m = Identity4();
    m(0, 0) = t * x * x + c;
    m(0, 1) = t * x * y - s * z;
    m(0, 2) = t * x * z + s * y;
    m(1, 0) = t * x * y + s * z;
    m(1, 1) = t * y * y + c;
    m(1, 2) = t * y * z - s * x;
    m(2, 0) = t * x * z - s * y;
    m(2, 1) = t * y * z + s * x;
    m(2, 2) = t * z * z + c;
    m(0, 3) = shift.x;
    m(1, 3) = shift.y;
    m(2, 3) = shift.z;
    return m;
}

// Three independent normal values have no preferred direction, so the normalised point is spread
// evenly over the sphere. Scaling a point from a cube would favour the corners.
Point RandomUnit(std::mt19937& random)
{
    std::normal_distribution<double> normal;
    for (;;)
    {
        const Point p(normal(random), normal(random), normal(random));
        const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // A very short draw would lose accuracy in the division, or divide by zero, so it is
        // thrown away and the loop draws again.
        if (length > 1e-3)
            return Point(p.x / length, p.y / length, p.z / length);
    }
}

// Leaves out column 3 on purpose: the points passed in are directions, which a translation must
// not move.
Point Apply(const Matrix4& m, const Point& p)
{
    return Point(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z,
                 m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z,
                 m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z);
}

// With a tolerance of 0.0 the comparison still passes for equal values, so callers use that to
// demand exact results.
void ExpectPoint(const Point& expected, const Point& actual, double tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// ---- identity test and scaling

TEST(MatrixIdentity, Table)
{
    // Each case replaces a single element of an identity matrix. The pair 1e-5 and 1.1e-5 against
    // a tolerance of 1e-5 shows that the bound is inclusive. The last case matters because any
    // comparison with NaN is false: a check that looks for a difference above the tolerance would
    // accept it.
    const struct
    {
        const char* name;
        int row;
        int column;
        double value;
        double tolerance;
        bool identity;
    } cases[] = {
        {"exact", 0, 0, 1.0, 0.0, true},
        {"off-diagonal at the tolerance", 1, 2, 1e-5, 1e-5, true},
        {"off-diagonal beyond the tolerance", 1, 2, 1.1e-5, 1e-5, false},
        {"negative off-diagonal", 3, 0, -1e-5, 1e-5, true},
        {"diagonal inside", 2, 2, 1.0 - 1e-6, 1e-5, true},
        {"diagonal beyond", 3, 3, 1.0 - 2e-5, 1e-5, false},
        {"translation", 0, 3, 1.0, 1e-5, false},
        {"last row", 3, 2, 0.5, 1e-5, false},
        {"not a number", 1, 1, std::nan(""), 1e-5, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4 m = Identity4();
        m(c.row, c.column) = c.value;
        EXPECT_EQ(c.identity, m.IsIdentity(c.tolerance));
    }
}

// The values run from -7.5 to 7.5 without a zero, so an element that was skipped shows up.
// Doubling and negating are exact in binary, hence the exact comparison.
TEST(MatrixScale, EveryElement)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m_values[i] = i - 7.5;
    m.Scale(-2.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(-2.0 * (i - 7.5), m.m_values[i]) << i;
}

// ---- minors, determinants, inverses

Matrix4 Counting()
{
    // The elements are stored row by row: index 6 is row 1, column 2 and gets 12. Each row is row
    // 0 plus a constant, so the rank is 2 and the matrix is singular, which the determinant and
    // inverse tests rely on.
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m_values[i] = 10.0 * (i / 4) + (i % 4); // element (r, c) = 10 r + c
    return m;
}

TEST(MatrixMinor, StrikesOutTheRowAndColumn)
{
    const Matrix4 m = Counting();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            const Matrix3 minor = mathdef::Minor4x4(m, row, column);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    // Indices at or past the struck row or column move up by one. With row 1
                    // struck, the minor's rows 0, 1, 2 come from rows 0, 2, 3. As each element of
                    // Counting names its own position, a wrong source shows in the failing value.
                    const int r = i < row ? i : i + 1;
                    const int c = j < column ? j : j + 1;
                    EXPECT_EQ(10.0 * r + c, minor(i, j));
                }
        }
}

TEST(MatrixDeterminant, AgainstElimination)
{
    Matrix4 diagonal = Identity4();
    for (int i = 0; i < 4; ++i)
        diagonal(i, i) = i + 1.0;
    // The diagonal is 1, 2, 3, 4, so the product is 24. These are small whole numbers, which
    // doubles hold exactly.
    EXPECT_EQ(24.0, mathdef::Determinant4x4(diagonal));

    Matrix4 swapped = Identity4(); // rows 0 and 2 exchanged
    swapped(0, 0) = swapped(2, 2) = 0.0;
    swapped(0, 2) = swapped(2, 0) = 1.0;
    // One exchange of two rows of the identity gives -1, so this catches a wrong sign in the
    // expansion.
    EXPECT_EQ(-1.0, mathdef::Determinant4x4(swapped));

    // The dependent rows must cancel to exactly zero, not to a small remainder, because the
    // inverse decides on singularity from this value.
    EXPECT_EQ(0.0, mathdef::Determinant4x4(Counting()));

    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (int n = 0; n < 100; ++n)
    {
        Matrix4 m;
        for (double& e : m.m_values)
            e = value(random);
        SCOPED_TRACE(n);
        EXPECT_NEAR(EliminationDeterminant(m), mathdef::Determinant4x4(m), 1e-12);
    }
}

TEST(MatrixDeterminant, FloatMatricesOfTheKinematicTree)
{
    using Matrix4f = cadcam::qvMatrix<float, 4, 4>;
    // With the last row 0 0 0 1 the determinant equals that of the upper left block. The mirrored
    // z gives -1 and the shift of 120 must not change it.
    Matrix4f mirror;
    mirror.SetIdentity();
    mirror(2, 2) = -1.0f;
    mirror(0, 3) = 120.0f; // translations do not count
    EXPECT_EQ(-1.0f, mathdef::Determinant4x4Float(mirror));

    // A turn of 30 degrees about z, with and without a mirrored x.
    Matrix4f turn;
    turn.SetIdentity();
    turn(0, 0) = turn(1, 1) = std::cos(0.5235988f);
    turn(1, 0) = std::sin(0.5235988f);
    turn(0, 1) = -turn(1, 0);
    EXPECT_NEAR(1.0f, mathdef::Determinant4x4Float(turn), 1e-6f);
    // Negating one column flips the sign of the determinant, so the same turn must now give -1.
    for (int row = 0; row < 4; ++row)
        turn(row, 0) = -turn(row, 0);
    EXPECT_NEAR(-1.0f, mathdef::Determinant4x4Float(turn), 1e-6f);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int n = 0; n < 100; ++n)
    {
        Matrix4f m;
        Matrix4 wide;
        // Both matrices receive the same float, and a float converts to double without loss. The
        // difference measured below therefore comes from the arithmetic and not from the input.
        for (int i = 0; i < 16; ++i)
            wide.m_values[i] = m.m_values[i] = value(random);
        SCOPED_TRACE(n);
        EXPECT_NEAR(EliminationDeterminant(wide), mathdef::Determinant4x4Float(m), 1e-4);
    }
}

// The input runs down the columns while m_values runs along the rows: values[1] lands in row 1,
// column 0, and values[4] in row 0, column 1.
TEST(MatrixFromColumns, ValuesFillColumnsFromTheTop)
{
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = i;
    const Matrix4 m = Matrix4::SetFromColumns(values);
    const double rows[4][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m(r, c), rows[r][c]) << r << ", " << c;

    // The identity equals its transpose, so reading its row-ordered storage as columns must give
    // it back unchanged.
    const Matrix4 identity = Identity4();
    const Matrix4 same = Matrix4::SetFromColumns(identity.m_values);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(same.m_values[i], identity.m_values[i]);
}

TEST(MatrixInverse, Translation)
{
    Matrix4 m = Identity4();
    m(0, 3) = 1.0;
    m(1, 3) = 2.0;
    m(2, 3) = 3.0;
    const Matrix4 inverse = mathdef::Invert4x4(m);
    Matrix4 expected = Identity4();
    expected(0, 3) = -1.0;
    expected(1, 3) = -2.0;
    expected(2, 3) = -3.0;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected.m_values[i], inverse.m_values[i]) << i;
}

// Rigid matrices have shifts of up to 100 per axis next to rotation entries of at most 1, which
// tests mixed magnitudes. The general ones have a free last row, so a shortcut that assumes 0 0 0
// 1 there would fail. Their inverse is checked from both sides.
TEST(MatrixInverse, ProductIsIdentityForRigidAndGeneralMatrices)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-3.1, 3.1);
    for (int n = 0; n < 100; ++n)
    {
        SCOPED_TRACE(n);
        const Matrix4 rigid =
            RigidTransform(RandomUnit(random), angle(random),
                           Point(100 * value(random), 100 * value(random), 100 * value(random)));
        EXPECT_LE(MaxDistanceFromIdentity(Product(rigid, mathdef::Invert4x4(rigid))), 1e-12);

        // Diagonally dominant, so well conditioned; nothing special in the last row.
        Matrix4 general;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                general(i, j) = value(random) + (i == j ? 3.0 : 0.0);
        const Matrix4 inverse = mathdef::Invert4x4(general);
        EXPECT_LE(MaxDistanceFromIdentity(Product(general, inverse)), 1e-12);
        EXPECT_LE(MaxDistanceFromIdentity(Product(inverse, general)), 1e-12);
    }
}

// The determinant here is 1e-300, tiny but still a normal double, and the inverse must exist. A
// threshold such as 1e-12 in place of the comparison with zero would break this.
TEST(MatrixInverse, NearlySingularIsInverted)
{
    Matrix4 m = Identity4();
    m(3, 3) = 1e-300;
    const Matrix4 inverse = mathdef::Invert4x4(m);
    EXPECT_DOUBLE_EQ(1e300, inverse(3, 3));
    EXPECT_EQ(1.0, inverse(0, 0));
}

TEST(MatrixInverse, SingularThrows7108)
{
    Matrix4 zeroColumn = Identity4();
    zeroColumn(2, 2) = 0.0;
    Matrix4 repeatedRow = Counting(); // its rows are linearly dependent
    // Two ways to be singular: a column of zeros, and rows that depend on each other without a
    // zero column. Both must be refused with the same code, type and text.
    for (const Matrix4* m : {&zeroColumn, &repeatedRow})
    {
        try
        {
            mathdef::Invert4x4(*m);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvMathException& e)
        {
            EXPECT_EQ(7108u, e.GetErrorCode());
            EXPECT_EQ(misc::qvMathException::ZERO_DETERMINANT, e.GetType());
            EXPECT_EQ("Determinant is zero, cannot find matrix inverse: Can compute inverse only "
                      "for nonsingular matrices (det != 0)",
                      e.GetErrorMessage());
        }
    }
}

// ---- rotation between directions

void ExpectProperRotationOnto(const Point& u, const Point& v, const Point& origin, double tolerance)
{
    // The first argument is the target and the second the source: the matrix must turn v onto u.
    const Matrix4 r = RotationMatrixBetweenVectors(u, v, origin);
    ExpectPoint(u, Apply(r, v), tolerance);
    // The shift is cleared in a copy, because with it the product of transpose and matrix would
    // not be the identity even for a perfect rotation.
    Matrix4 rotation = r;
    for (int i = 0; i < 3; ++i)
        rotation(i, 3) = 0.0;
    Matrix4 transposed;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            transposed(i, j) = rotation(j, i);
    EXPECT_LE(MaxDistanceFromIdentity(Product(transposed, rotation)), 1e-14);
    // A reflection also has a transpose that is its inverse, so the check above would accept it.
    // The determinant of +1 rules it out.
    EXPECT_NEAR(1.0, Determinant3(r), 1e-14);
    // The origin must arrive in column 3 unchanged, neither rotated nor rounded.
    EXPECT_EQ(origin.x, r(0, 3));
    EXPECT_EQ(origin.y, r(1, 3));
    EXPECT_EQ(origin.z, r(2, 3));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(0.0, r(3, j));
    EXPECT_EQ(1.0, r(3, 3));
}

TEST(RotationBetweenVectors, XOntoY)
{
    // The target is x and the source is y. The expected second column (1, 0, 0) is the image of y,
    // and the first column (0, -1, 0) that of x.
    const Matrix4 r = RotationMatrixBetweenVectors(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 0));
    const double expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], r.m_values[i], 1e-15) << i;
}

TEST(RotationBetweenVectors, EqualDirectionsGiveTheIdentityWithTheOrigin)
{
    const Point origin(4, -5, 6);
    for (const Point& d : {Point(0, 0, 1), Point(0.6, 0, 0.8), Point(-1, 0, 0)})
    {
        const Matrix4 r = RotationMatrixBetweenVectors(d, d, origin);
        Matrix4 rotation = r;
        for (int i = 0; i < 3; ++i)
            rotation(i, 3) = 0.0;
        // The tolerance is zero, so equal directions may leave no rounding residue, even for (0.6,
        // 0, 0.8), whose components have no exact binary form.
        EXPECT_TRUE(rotation.IsIdentity(0.0));
        EXPECT_EQ(4.0, r(0, 3));
        EXPECT_EQ(-5.0, r(1, 3));
        EXPECT_EQ(6.0, r(2, 3));
    }
}

TEST(RotationBetweenVectors, ProperRotationForAnyUnitPair)
{
    std::mt19937 random(29);
    for (int n = 0; n < 300; ++n)
    {
        SCOPED_TRACE(n);
        const Point u = RandomUnit(random);
        const Point v = RandomUnit(random);
        ExpectProperRotationOnto(u, v, Point(1, 2, 3), 1e-14);
    }
}

// Near 0 and near a half turn the cross product of the two directions almost vanishes, so the
// rotation axis is hard to determine. The table approaches both ends in steps, and the loop at the
// end adds exactly opposite axes, for which the cross product is zero.
TEST(RotationBetweenVectors, OppositeAndNearlyParallelPairs)
{
    std::mt19937 random(31);
    const struct
    {
        const char* name;
        double angle; // between v and u, radians
    } cases[] = {
        {"parallel", 0.0},
        {"1e-13 apart", 1e-13},
        {"1e-9 apart", 1e-9},
        {"1e-6 apart", 1e-6},
        {"1e-3 apart", 1e-3},
        {"opposite", M_PI},
        {"1e-13 from opposite", M_PI - 1e-13},
        {"1e-9 from opposite", M_PI - 1e-9},
        {"1e-6 from opposite", M_PI - 1e-6},
    };
    for (const auto& c : cases)
    {
        for (int n = 0; n < 20; ++n)
        {
            SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(n));
            // u is v turned by the angle towards a perpendicular p.
            const Point v = RandomUnit(random);
            Point p = RandomUnit(random);
            // Subtracting the part of p along v leaves a vector perpendicular to v, which is then
            // brought to unit length. With both of unit length and at right angles, cs * v + sn *
            // p is again a unit vector at the wanted angle from v.
            const double along = p.x * v.x + p.y * v.y + p.z * v.z;
            p = Point(p.x - along * v.x, p.y - along * v.y, p.z - along * v.z);
            const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            p = Point(p.x / length, p.y / length, p.z / length);
            const double cs = std::cos(c.angle);
            const double sn = std::sin(c.angle);
            const Point u(cs * v.x + sn * p.x, cs * v.y + sn * p.y, cs * v.z + sn * p.z);
            // This tolerance covers only how well v lands on u. The orthogonality and determinant
            // bounds inside the helper stay at 1e-14.
            ExpectProperRotationOnto(u, v, Point(0, 0, 0), 2e-12);
        }
    }
    // Exactly opposite axes: a half turn, not the point reflection.
    for (const Point& d : {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)})
        ExpectProperRotationOnto(d, Point(-d.x, -d.y, -d.z), Point(0, 0, 0), 0.0);
}

// The dot product of the raw vectors is 1.0000001, above the largest possible cosine. The result
// must still be the exact identity, so the lengths may not leak into the angle.
TEST(RotationBetweenVectors, UnequalLengthsAlongOneLineDoNotThrow)
{
    const Matrix4 r =
        RotationMatrixBetweenVectors(Point(0, 0, 1), Point(0, 0, 1.0000001), Point(0, 0, 0));
    EXPECT_TRUE(r.IsIdentity(0.0));
}

TEST(RotationBetweenVectors, ZeroDirectionThrows2189)
{
    const Point zero;
    const Point z(0, 0, 1);
    // Both orders are tried, so that a null vector is noticed as target and as source.
    for (const auto& pair : {std::make_pair(zero, z), std::make_pair(z, zero)})
    {
        qvtest::ExpectError([&pair]
                            { RotationMatrixBetweenVectors(pair.first, pair.second, Point()); },
                            true, 2189, "Can't normalize null vector.");
    }
}

// ---- parallel test, 3x3 helpers, transform record

TEST(AreParallel, Table)
{
    // These two angles bracket the tolerance of the parallel test: 1e-13 must pass and 1e-11 must
    // not. The cosine of each rounds to 1, so the difference lies in the y component alone. The
    // table also fixes that opposite vectors count as parallel, and that a zero vector does too.
    const double tiny = 1e-13;
    const double small = 1e-11;
    const struct
    {
        const char* name;
        Point a;
        Point b;
        bool parallel;
    } cases[] = {
        {"same", {0, 0, 1}, {0, 0, 1}, true},
        {"opposite", {0, 0, 1}, {0, 0, -1}, true},
        {"1e-13 radians apart", {1, 0, 0}, {std::cos(tiny), std::sin(tiny), 0}, true},
        {"1e-11 radians apart", {1, 0, 0}, {std::cos(small), std::sin(small), 0}, false},
        {"orthogonal", {1, 0, 0}, {0, 1, 0}, false},
        {"zero vector", {0, 0, 0}, {0, 1, 0}, true},
        {"scaled", {2, 4, 6}, {1, 2, 3}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.parallel, mathdef::AreParallel(c.a, c.b));
    }
}

// Filled(1.0) holds the rows 1 2 5, 10 17 26 and 37 50 65. The uneven steps make an exchanged row
// or column visible.
Matrix3 Filled(double first)
{
    Matrix3 m;
    for (int i = 0; i < 9; ++i)
        m.m_values[i] = first + i * i;
    return m;
}

TEST(Matrix3x3, AddScaleMultiplyAgainstWrittenOutArithmetic)
{
    const Matrix3 a = Filled(1.0);
    const Matrix3 b = Filled(-3.5);

    // Add3x3 adds into its first argument, so it works on a copy and a stays available for the
    // expected values.
    Matrix3 sum = a;
    mathdef::Add3x3(sum, b);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a.m_values[i] + b.m_values[i], sum.m_values[i]) << i;

    const Matrix3 scaled = mathdef::Scale3x3(a, 0.25);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.25 * a.m_values[i], scaled.m_values[i]) << i;

    // Both orders, so that swapped factors show.
    for (const auto& factors : {std::make_pair(a, b), std::make_pair(b, a)})
    {
        const Matrix3& l = factors.first;
        const Matrix3& r = factors.second;
        const Matrix3 product = mathdef::Multiply3x3(l, r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ(l(i, 0) * r(0, j) + l(i, 1) * r(1, j) + l(i, 2) * r(2, j),
                                 product(i, j))
                    << i << "," << j;
    }
}

TEST(TransfMatrix, EmptyPointerIsTheIdentity)
{
    // An empty pointer is a valid argument here and stands for no transformation: identity
    // rotation and zero shift.
    const TransfMatrix transform{misc::qvAutoPointer<Matrix4>()};
    EXPECT_TRUE(transform.m_rotation.IsIdentity(0.0));
    ExpectPoint(Point(0, 0, 0), transform.m_translation, 0.0);
}

TEST(TransfMatrix, SplitsRotationAndTranslationAndRotatesWithoutShifting)
{
    misc::qvAutoPointer<Matrix4> matrix(new Matrix4(Counting()));
    (*matrix)(3, 0) = 99.0; // row 3 plays no part
    const TransfMatrix transform(matrix);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(10.0 * i + j, transform.m_rotation(i, j));
    ExpectPoint(Point(3, 13, 23), transform.m_translation, 0.0);

    const Point p(1, -2, 0.5);
    Point rotated = p;
    // RotatePoint changes the point in place and ignores the translation. For (1, -2, 0.5) the
    // rows give -1, -6 and -11.
    mathdef::RotatePoint(rotated, transform);
    ExpectPoint(
        Point(0 * 1 + 1 * -2 + 2 * 0.5, 10 * 1 + 11 * -2 + 12 * 0.5, 20 * 1 + 21 * -2 + 22 * 0.5),
        rotated, 0.0);

    Point moved = p;
    // The same rotation with the shift (3, 13, 23) added afterwards gives 2, 7 and 12. All values
    // are exact, so the tolerance is zero.
    mathdef::TransformPoint(moved, transform.m_rotation, transform.m_translation);
    ExpectPoint(Point(rotated.x + 3, rotated.y + 13, rotated.z + 23), moved, 0.0);
}

} // namespace

} // namespace test_post_matrices
