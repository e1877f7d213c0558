/*
 * Checks helpers that reduce angles, count whole turns, test angular ranges, build a frame around
 * a direction and classify 4x4 matrices. Tables give inputs with exact expected results, and two
 * tests add seeded random inputs that are held to a property instead of a stored value. The
 * normalising and frame helpers write into their arguments, so each call gets a fresh copy of the
 * table entry. All rows of a table share the same assertion lines, so SCOPED_TRACE is what
 * identifies the failing row.
 */
#include "foundation/post/qvAngleHelpers.h"
#include "foundation/post/qvFrameHelpers.h"

#include "test_error_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace test_post_angles
{

namespace
{

using Point = cadcam::qvTPoint3d<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
const int kIntMax = std::numeric_limits<int>::max();

// std::to_string prints six fixed decimals, so angles that differ by less look identical in a
// failure message. The text is only used for traces and never compared.
std::string Describe(double a, double b)
{
    return std::to_string(a) + ", " + std::to_string(b);
}

TEST(AngleNormalizing, Table)
{
    // The first result lies in [0, 360), the second in (-180, 180]. The half turn therefore keeps
    // its positive sign: -180 and -540 both give +180 in either form, while 190 becomes 190 - 360
    // = -170. The comparison is exact, so these inputs must reduce without rounding error.
    const struct
    {
        double angle;
        double to360;
        double to180;
    } cases[] = {
        {-30.0, 330.0, -30.0},
        {720.0, 0.0, 0.0},
        {359.5, 359.5, -0.5},
        {190.0, 190.0, -170.0},
        {180.0, 180.0, 180.0},
        {-180.0, 180.0, 180.0},
        {540.0, 180.0, 180.0},
        {-540.0, 180.0, 180.0},
        {-190.0, 170.0, 170.0},
        {0.0, 0.0, 0.0},
        // 1e15 = 2777777777777 turns + 280, exactly representable.
        {1e15, 280.0, -80.0},
        {-1e15, 80.0, 80.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        double a = c.angle;
        NormalizeAngle360(a);
        EXPECT_EQ(c.to360, a);
        // A second copy is needed because the first call has already replaced a with its reduced
        // value, which would hide how the other helper treats large or negative input.
        double b = c.angle;
        NormalizeAngle180(b);
        EXPECT_EQ(c.to180, b);
    }
}

TEST(AngleNormalizing, NonFiniteAnglesBecomeNaN)
{
    for (const double angle : {kNaN, kInfinity, -kInfinity})
    {
        SCOPED_TRACE(angle);
        double a = angle;
        NormalizeAngle360(a);
        // NaN compares unequal even to itself, so these inputs can't sit in the table above with
        // its EXPECT_EQ.
        EXPECT_TRUE(std::isnan(a));
        double b = angle;
        NormalizeAngle180(b);
        EXPECT_TRUE(std::isnan(b));
    }
}

TEST(AngleTurnCount, Table)
{
    // The result is the number of full turns to add to b to bring it next to a: for 0 and -700 it
    // is 2, since -700 + 720 = 20. Halfway cases have two equally near answers, and the rows fix
    // which one is returned. Counts too large for int, and infinity, saturate at plus or minus
    // kIntMax, and NaN on either side gives 0.
    const struct
    {
        double a;
        double b;
        int turns;
    } cases[] = {
        {0.0, -700.0, 2},
        {10.0, 370.0, -1},
        {10.0, 190.0, 0}, // exactly half a turn away
        {10.0, -170.0, 0},
        {0.0, 540.0, -2}, // b - 720 lies exactly 180 below a
        {0.0, -181.0, 1},
        {0.0, 181.0, -1},
        {100.0, 100.0 + 360.0 * 1000 + 10.0, -1000},
        {0.0, 1e300, -kIntMax},
        {0.0, -1e300, kIntMax},
        {0.0, kInfinity, -kIntMax},
        {0.0, kNaN, 0},
        {kNaN, 0.0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.a, c.b));
        EXPECT_EQ(c.turns, AngleTurnCount(c.a, c.b));
    }
}

TEST(AngleTurnCount, ShiftBringsTheSecondAngleWithinHalfATurn)
{
    // The fixed seed makes a run repeatable with the same standard library. Angles up to 5000
    // either way put the pair as much as 10000 degrees apart, so counts up to about 28 turns
    // occur.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> angle(-5000.0, 5000.0);
    for (int i = 0; i < 200; ++i)
    {
        const double a = angle(random);
        const double b = angle(random);
        SCOPED_TRACE(Describe(a, b));
        const int k = AngleTurnCount(a, b);
        // Checks the defining property, not a particular count, so either answer passes at an
        // exact half turn. The 1e-9 absorbs rounding in the shifted sum.
        EXPECT_LE(std::fabs(b + 360.0 * k - a), 180.0 + 1e-9);
    }
}

TEST(AngleRange, Table)
{
    // The range runs upwards from start to end, and the tolerance widens it at both ends with the
    // limits included: 350 to 370 with tolerance 5 begins at 345, so 345 is inside and 344 is not.
    // Widening 0 to 359 by 1 gives 361 degrees, which covers the whole circle. In the -90 to 90
    // rows, 270 is the same direction as the start and so counts as inside.
    const struct
    {
        double start;
        double end;
        double angle;
        double tolerance;
        bool inside;
    } cases[] = {
        {350.0, 370.0, 5.0, 0.0, true}, // across 0
        {350.0, 370.0, 180.0, 0.0, false},
        {350.0, 370.0, 345.0, 5.0, true},
        {350.0, 370.0, 344.0, 5.0, false},
        {10.0, 50.0, 55.0, 5.0, true},
        {10.0, 50.0, 56.0, 5.0, false},
        {10.0, 50.0, 5.0, 5.0, true},
        {10.0, 50.0, 4.0, 5.0, false},
        {10.0, 50.0, 370.0 + 20.0, 0.0, true}, // the angle is reduced too
        {20.0, 20.0, 200.0, 0.0, true},        // end equal to start: every angle
        {20.0, 20.0, 19.0, 0.0, true},
        {0.0, 360.0, 123.0, 0.0, true},
        {0.0, 359.0, 359.5, 1.0, true}, // widened to the whole circle
        {-90.0, 90.0, 270.0, 0.0, true},
        {-90.0, 90.0, 180.0, 0.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.start, c.end) + " @ " + std::to_string(c.angle));
        EXPECT_EQ(c.inside, IsAngleInRange(c.start, c.end, c.angle, c.tolerance));
    }
}

TEST(AngleDifference, Table)
{
    // The difference is unsigned and takes the shorter way round, so it stays within 0 to 180: 350
    // and 10 are 20 apart in either order, and 90 and -90 give 180.
    const struct
    {
        double a;
        double b;
        double difference;
    } cases[] = {
        {350.0, 10.0, 20.0}, {10.0, 350.0, 20.0}, {0.0, 180.0, 180.0},  {-90.0, 270.0, 0.0},
        {720.0, 1.0, 1.0},   {-1.0, 1.0, 2.0},    {90.0, -90.0, 180.0}, {100.0, 250.0, 150.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.a, c.b));
        EXPECT_DOUBLE_EQ(c.difference, mathdef::AngleDifference(c.a, c.b));
    }
}

// ---- perpendicular frame

void ExpectPoint(const Point& expected, const Point& actual, double tolerance)
{
    // With a tolerance of 0 this demands equal coordinates, though 0.0 and -0.0 still match.
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(PerpendicularFrame, FixedDirections)
{
    // These rows fix which of the many possible frames is chosen, not just that it is valid. Each
    // satisfies u x v = n; for n = (0, 0, 1), (-1, 0, 0) x (0, -1, 0) = (0, 0, 1).
    const struct
    {
        Point n;
        Point u;
        Point v;
    } cases[] = {
        // |y| <= |x| holds when both are 0.
        {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.n.x) + " " + std::to_string(c.n.y) + " " +
                     std::to_string(c.n.z));
        Point n = c.n;
        Point u;
        Point v;
        PerpendicularFrame(n, true, u, v);
        ExpectPoint(c.u, u, 0.0);
        ExpectPoint(c.v, v, 0.0);
    }
}

TEST(PerpendicularFrame, RightHandedOrthonormalForAnyDirection)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int i = 0; i < 200; ++i)
    {
        const Point given(coordinate(random), coordinate(random), coordinate(random));
        SCOPED_TRACE(i);
        Point n = given;
        Point u;
        Point v;
        PerpendicularFrame(n, false, u, v);
        // Measured on the untouched input, because n has been overwritten by the call and would
        // give a length of 1.
        const double length = std::sqrt(given.x * given.x + given.y * given.y + given.z * given.z);
        // n was normalised in place.
        ExpectPoint(Point(given.x / length, given.y / length, given.z / length), n, 1e-15);
        EXPECT_NEAR(1.0, u.x * u.x + u.y * u.y + u.z * u.z, 1e-14);
        EXPECT_NEAR(1.0, v.x * v.x + v.y * v.y + v.z * v.z, 1e-14);
        EXPECT_NEAR(0.0, u.x * n.x + u.y * n.y + u.z * n.z, 1e-15);
        EXPECT_NEAR(0.0, v.x * n.x + v.y * n.y + v.z * n.z, 1e-15);
        EXPECT_NEAR(0.0, u.x * v.x + u.y * v.y + u.z * v.z, 1e-15);
        // u x v = n for a right-handed frame.
        ExpectPoint(n, Point(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x),
                    1e-14);
    }
}

TEST(PerpendicularFrame, ZeroDirectionThrows2189)
{
    // The flag claiming a unit vector must not bypass the null check, so both values have to end
    // in the same error. The test relies on a default-constructed Point being the zero vector.
    for (const bool isUnit : {false, true})
    {
        SCOPED_TRACE(isUnit);
        qvtest::ExpectError(
            [isUnit]
            {
                Point n;
                Point u;
                Point v;
                PerpendicularFrame(n, isUnit, u, v);
            },
            true, 2189, "Can't normalize null vector.");
    }
}

// ---- placement matrices

cadcam::qvMatrix<float, 4, 4> Identity()
{
    cadcam::qvMatrix<float, 4, 4> m;
    m.SetIdentity();
    return m;
}

TEST(PlacementMatrix, OrthonormalAndConformation)
{
    // The angle is pi / 6, or 30 degrees. Rounded to float, the sine and cosine give rows that are
    // only approximately orthonormal, so this rotation also needs the check to have a tolerance.
    const float c30 = std::cos(0.5235987755982988f);
    const float s30 = std::sin(0.5235987755982988f);
    // Values are stored row by row, index = 4 * row + column, so 0, 5 and 10 are the scaling
    // diagonal and 3, 7 and 11 the translation. One or three negated axes mirror and change the
    // conformation, two make a half turn and do not. Every matrix that is not orthonormal is
    // expected to change it as well. An off-diagonal 4e-6 is tolerated in the rotation part, but
    // even 1e-30 in the last row is refused.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, float>> changes; // stored index, value
        bool orthonormal;
        bool changesConformation;
    } cases[] = {
        {"identity", {}, true, false},
        {"mirror in x", {{0, -1.0f}}, true, true},
        {"mirror in z", {{10, -1.0f}}, true, true},
        {"point reflection", {{0, -1.0f}, {5, -1.0f}, {10, -1.0f}}, true, true},
        {"half turn about z", {{0, -1.0f}, {5, -1.0f}}, true, false},
        {"rotation about z", {{0, c30}, {1, -s30}, {4, s30}, {5, c30}}, true, false},
        {"translation in column 3", {{3, 7.0f}, {7, -2.0f}, {11, 4.0f}}, true, false},
        {"projective last row", {{12, 5.0f}}, false, true},
        {"projective last row z", {{14, 1e-30f}}, false, true},
        {"uniform scale", {{0, 2.0f}, {5, 2.0f}, {10, 2.0f}}, false, true},
        {"within tolerance", {{1, 4e-6f}}, true, false},
        {"shear", {{1, 1e-3f}}, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cadcam::qvMatrix<float, 4, 4> m = Identity();
        for (const auto& change : c.changes)
            m.m_values[change.first] = change.second;
        EXPECT_EQ(c.orthonormal, IsOrthonormalMatrix(m));
        EXPECT_EQ(c.changesConformation, ChangesConformation(m));
    }
}

} // namespace

} // namespace test_post_angles
