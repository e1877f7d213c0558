/*
 * Checks the functions that derive locked rotary angles, a spindle alignment, a combined tool
 * transform and a 3-axis part offset from a machine definition. The Make functions build metric
 * definitions in which a test varies a few inputs, such as angle limits, spindle or tool
 * transform. Results are compared with rotations and sums worked out separately, by hand or
 * through Times. Matrices act on column vectors: the translation sits in column 3, and the right
 * factor of a product is applied first. Failure cases pin both the error code and its text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "opbuilder/qvMachDefOrientation.h"
#include "opbuilder/qvTransformationMatrixFactory.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvMatrixChecks.h"

namespace test_machdef_orientation
{

using qvtest::ExpectError;
typedef cadcam::qvTPoint3d<double> P;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;
typedef misc::qvAutoPointer<Matrix> MatrixPointer;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// The CL reader's mark for an angle not set.
const double kNotSet = 1e308;
// The travel limits just fill constructor arguments; no expected value in these tests uses them.
const P kLow(-1000.0, -1000.0, -1000.0);
const P kHigh(1000.0, 1000.0, 1000.0);
const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);

// With the default null tool there is no tool transform, so the alignment depends on the spindle
// and the two angles alone.
Definition Make3ax(const P& spindle, const MatrixPointer& tool = MatrixPointer())
{
    return Definition(new post::qv3axMachDef(kMetric, spindle, kLow, kHigh, kX, kY, kZ,
                                             MatrixPointer(), tool, false));
}

// Equal limits give a locked axis, unequal ones a free axis; everything else about the machine
// stays fixed.
Definition Make4ax(double minAngle, double maxAngle)
{
    return Definition(new post::qv4axMachDef(1, kMetric, kZ, kX, P(), minAngle, maxAngle, kLow,
                                             kHigh, kX, kY, kZ, MatrixPointer(), MatrixPointer(),
                                             false));
}

// The parameters come in pairs per axis, but the constructor takes both minima and then both
// maxima. Make5ax(-100, 100, 0, 0) therefore passes -100, 0, 100, 0; keeping the pair order there
// would mix the limits of the two axes.
Definition Make5ax(double firstMin, double firstMax, double secondMin, double secondMax)
{
    return Definition(new post::qv5axMachDef(2, kMetric, kZ, kZ, kX, P(), P(), firstMin, secondMin,
                                             firstMax, secondMax, kLow, kHigh, kX, kY, kZ,
                                             MatrixPointer(), MatrixPointer(), false));
}

// The limits 10, 20, 10, 20 are two minima followed by two maxima, as in Make5ax. Such equal pairs
// would lock both axes of a 5-axis machine.
Definition Make6ax()
{
    // Every limit pair equal: still never locked.
    return Definition(new post::qv6axMachDef(0, 1, 1, kMetric, kZ, kZ, -kY, -kX, P(), P(), P(),
                                             10.0, 20.0, 10.0, 20.0, 0.0, kLow, kHigh, kX, kY, kZ,
                                             MatrixPointer(), MatrixPointer(), false));
}

using qvtest::matrices::ExpectNear;
using qvtest::matrices::Rotation;

// The test's own product, row by column.
Matrix Times(const Matrix& a, const Matrix& b)
{
    // The product goes into a separate matrix whose sixteen entries are all assigned below, so its
    // starting content does not matter. Times(a, b) turns by b first and by a second.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(i, k) * b(k, j);
            r(i, j) = sum;
        }
    return r;
}

void ExpectMaps(const Matrix& m, const P& from, const P& to, const std::string& what)
{
    // Transform changes the point it is given, so it works on a copy of the const input.
    P p = from;
    cadcam::Transform(p, m);
    // The tolerance is a few rounding steps for values near 1, which suits unit directions; longer
    // vectors would need a wider one.
    EXPECT_NEAR(p.x, to.x, 1e-15) << what;
    EXPECT_NEAR(p.y, to.y, 1e-15) << what;
    EXPECT_NEAR(p.z, to.z, 1e-15) << what;
}

// ---- GetLockedRotaryAngles

TEST(LockedRotaryAngles, FourAxes)
{
    struct Row
    {
        double minAngle;
        double maxAngle;
        bool locked;
        double first;
    };
    // The last row shows how strict the comparison is: doubles near 90 lie about 1.4e-14 apart, so
    // 90 + 1e-12 is a different number and the axis counts as free.
    const std::vector<Row> rows = {
        {90.0, 90.0, true, 90.0},
        {0.0, 0.0, true, 0.0},
        {-360.0, 360.0, false, kNotSet},
        {90.0, 90.0 + 1e-12, false, kNotSet},
    };
    for (const Row& row : rows)
    {
        // Both outputs start at kNotSet, so an axis that is not locked must still show that value
        // afterwards. A 4-axis machine has one rotary axis, hence second stays at kNotSet in each
        // row.
        double first = kNotSet;
        double second = kNotSet;
        EXPECT_EQ(GetLockedRotaryAngles(Make4ax(row.minAngle, row.maxAngle), first, second),
                  row.locked)
            << row.minAngle << " " << row.maxAngle;
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(second, kNotSet);
    }
}

TEST(LockedRotaryAngles, FiveAxes)
{
    struct Row
    {
        const char* name;
        double firstMin, firstMax, secondMin, secondMax;
        bool locked;
        double first, second;
    };
    // One locked axis is enough for a true result, so a caller must test each angle against
    // kNotSet. With the first axis fixed at 45, the outputs are 45 and kNotSet.
    const std::vector<Row> rows = {
        {"only the second at 0", -100.0, 100.0, 0.0, 0.0, true, kNotSet, 0.0},
        {"only the first at 45", 45.0, 45.0, -90.0, 90.0, true, 45.0, kNotSet},
        {"both", 30.0, 30.0, -15.0, -15.0, true, 30.0, -15.0},
        {"neither", -100.0, 100.0, -90.0, 90.0, false, kNotSet, kNotSet},
    };
    for (const Row& row : rows)
    {
        double first = kNotSet;
        double second = kNotSet;
        EXPECT_EQ(
            GetLockedRotaryAngles(Make5ax(row.firstMin, row.firstMax, row.secondMin, row.secondMax),
                                  first, second),
            row.locked)
            << row.name;
        EXPECT_EQ(first, row.first) << row.name;
        EXPECT_EQ(second, row.second) << row.name;
    }
}

TEST(LockedRotaryAngles, ThreeAndSixAxesLockNothing)
{
    for (const Definition& definition : {Make3ax(kZ), Make6ax()})
    {
        // Two different values that are neither 0 nor kNotSet reveal a write to either output, and
        // also a swap of the two.
        double first = 7.0;
        double second = 8.0;
        EXPECT_FALSE(GetLockedRotaryAngles(definition, first, second));
        EXPECT_EQ(first, 7.0);
        EXPECT_EQ(second, 8.0);
    }
    // A null definition is an error and not a machine without locked axes: the call throws instead
    // of returning false.
    double first = 0.0;
    double second = 0.0;
    ExpectError<misc::qvException>([&] { GetLockedRotaryAngles(Definition(), first, second); }, 0,
                                   "Accessing QV_NULL pointer");
}

// ---- CreateSpindleAlignment

TEST(SpindleAlignment, SpindleAlongTheToolGivesTheIdentityWhateverTheAngles)
{
    Matrix out;
    for (const auto& angles :
         {std::make_pair(0.0, 0.0), std::make_pair(30.0, 45.0), std::make_pair(-90.0, 180.0)})
    {
        CreateSpindleAlignment(out, Make3ax(kZ), angles.first, angles.second);
        // The zero tolerance demands exact zeros and ones. A quarter turn built from cosines, for
        // example, would leave about 6e-17 in place of a zero and fail.
        EXPECT_TRUE(out.IsIdentity(0.0)) << angles.first << " " << angles.second;
        // Only the direction counts: (0, 0, 2) is (0, 0, 1).
        CreateSpindleAlignment(out, Make3ax(P(0.0, 0.0, 2.0)), angles.first, angles.second);
        EXPECT_TRUE(out.IsIdentity(0.0)) << angles.first << " " << angles.second;
    }
}

TEST(SpindleAlignment, SpindleAlongXIsAQuarterTurnAboutY)
{
    Matrix out;
    const Matrix& result = CreateSpindleAlignment(out, Make3ax(kX), 0.0, 0.0);
    // The function hands back the very matrix it filled; comparing addresses rules out a copy.
    EXPECT_EQ(&result, &out);
    // The turn axis is z x s = (0, 0, 1) x (1, 0, 0) = (0, 1, 0) and the angle is acos(0) = 90
    // degrees.
    ExpectNear(out, Rotation(kY, 90.0), 1e-15, "(1, 0, 0)");
    ExpectMaps(out, kZ, kX, "z onto the spindle");
    // A spindle of another length, the same turn.
    CreateSpindleAlignment(out, Make3ax(P(3.0, 0.0, 0.0)), 0.0, 0.0);
    ExpectNear(out, Rotation(kY, 90.0), 1e-15, "(3, 0, 0)");
}

TEST(SpindleAlignment, OppositeSpindleIsAHalfTurnAboutY)
{
    Matrix out;
    // For s = -z the cross product z x s is zero and gives no axis, so this case needs a fixed
    // choice, and y is the one expected here.
    CreateSpindleAlignment(out, Make3ax(-kZ), 0.0, 0.0);
    ExpectNear(out, Rotation(kY, 180.0), 1e-15, "(0, 0, -1)");
    ExpectMaps(out, kZ, -kZ, "z onto -z");
    // Mirroring z would also take z onto -z, but with determinant -1; the value 1 shows a true
    // rotation.
    EXPECT_NEAR(mathdef::Determinant4x4(out), 1.0, 1e-15);
}

TEST(SpindleAlignment, AnglesTurnAboutTheToolFirstThenAboutTheAxis)
{
    Matrix out;
    CreateSpindleAlignment(out, Make3ax(kX), 10.0, 20.0);
    // The first angle adds to the turn about the axis, 90 + 10 = 100 degrees about y. The second
    // is a separate turn of 20 degrees about z, the right factor, so it acts before the tool is
    // tilted.
    ExpectNear(out, Times(Rotation(kY, 100.0), Rotation(kZ, 20.0)), 1e-15, "extra 10, tool 20");

    // A general spindle: the axis is z x s normalised, the angle acos(s . z).
    const P s(1.0, 2.0, 2.0);
    // The length of s is sqrt(1 + 4 + 4) = 3. The axis z x s is (-2, 1, 0) with length sqrt(5),
    // and acos(2 / 3) is about 48.19 degrees.
    const P unit(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
    const P axis = P(-2.0, 1.0, 0.0) * (1.0 / std::sqrt(5.0));
    const double angle = std::acos(2.0 / 3.0) * 180.0 / std::acos(-1.0);
    CreateSpindleAlignment(out, Make3ax(s), 0.0, 0.0);
    ExpectNear(out, Rotation(axis, angle), 1e-14, "(1, 2, 2)");
    ExpectMaps(out, kZ, unit, "z onto (1, 2, 2) / 3");
}

TEST(SpindleAlignment, ToolTransformThatTiltsTheToolReplacesTheSpindle)
{
    // The tool transform turns (0, 0, 1) onto (0, -1, 0): the alignment turns
    // z onto that direction and the spindle takes no part.
    MatrixPointer tool(new Matrix(Rotation(kX, 90.0)));
    (*tool)(0, 3) = 5.0;
    Matrix out;
    CreateSpindleAlignment(out, Make3ax(kX, tool), 0.0, 0.0);
    // The spindle along x would give a quarter turn about y instead, so this comparison tells
    // which of the two directions was used.
    ExpectNear(out, Rotation(kX, 90.0), 1e-15, "tilting tool transform");
    ExpectMaps(out, kZ, -kY, "z onto the transformed tool");
    // The tool transform's shift of 5 in x must not reach the alignment, which is a pure rotation.
    EXPECT_EQ(out(0, 3), 0.0);
}

TEST(SpindleAlignment, ToolTransformAlongZKeepsTheSpindle)
{
    // A turn about z and a translation leave the tool along z: v = t, s stays.
    MatrixPointer tool(new Matrix(Rotation(kZ, 30.0)));
    (*tool)(2, 3) = 100.0;
    // Comparing with the machine that has no tool transform shows that neither the 30 degree turn
    // nor the shift of 100 changes the result.
    Matrix withTool;
    Matrix without;
    CreateSpindleAlignment(withTool, Make3ax(kX, tool), 0.0, 0.0);
    CreateSpindleAlignment(without, Make3ax(kX), 0.0, 0.0);
    ExpectNear(withTool, without, 1e-15, "tool transform about z");
}

TEST(SpindleAlignment, Failures)
{
    Matrix out;
    ExpectError<misc::qvException>([&] { CreateSpindleAlignment(out, Definition(), 0.0, 0.0); }, 0,
                                   "Accessing QV_NULL pointer");
    // A zero spindle has no direction to align with, so the normalisation fails instead of
    // yielding a matrix.
    ExpectError<qvcadcamException>([&] { CreateSpindleAlignment(out, Make3ax(P()), 0.0, 0.0); },
                                   2189, "Can't normalize null vector.");
}

// ---- CombineToolTransforms

TEST(CombineToolTransforms, WithoutASecondTransformItIsTheHolderTransform)
{
    // The four spindles cover the separate cases of the alignment: along z, at a right angle,
    // opposite, and a general direction that is not of unit length.
    for (const P& spindle : {kZ, kX, -kZ, P(1.0, 2.0, 2.0)})
    {
        const Definition definition = Make3ax(spindle);
        Matrix out;
        const Matrix& result = CombineToolTransforms(out, definition, 50.0);
        EXPECT_EQ(&result, &out);
        // The tolerance is zero because the expected matrix comes from the factory with the same
        // definition and length, so no rounding difference is allowed.
        ExpectNear(out, qvTransformationMatrixFactory::CreateHolderTranformation(*definition, 50.0),
                   0.0, "no second transform");
    }
}

TEST(CombineToolTransforms, WithASecondTransformAgainstItsComposition)
{
    const Definition definition = Make3ax(kX);
    const double length = 50.0;
    // The axis is a unit vector, 0.36 + 0.64 = 1, and differs from the y axis of the first turn.
    // The two rotations therefore do not commute, and a swapped order fails.
    MatrixPointer second(new Matrix(Rotation(P(0.0, 0.6, 0.8), 30.0)));
    (*second)(0, 3) = 1.0;
    (*second)(1, 3) = 2.0;
    (*second)(2, 3) = 3.0;

    // T turns z onto x and moves by -L along the spindle.
    Matrix t = Rotation(kY, 90.0);
    t(0, 3) = -length;
    // Expected: the rotation R1 x R2, the translations added.
    Matrix r1 = t;
    Matrix r2 = *second;
    // Both translations are cleared so that the product holds rotation alone; otherwise R1 would
    // also turn the second translation.
    for (int i = 0; i < 3; ++i)
        r1(i, 3) = r2(i, 3) = 0.0;
    Matrix expected = Times(r1, r2);
    // The sum is (-50 + 1, 2, 3) = (-49, 2, 3). A plain matrix product T x T2 would first turn (1,
    // 2, 3) into (3, 2, -1) and end at (-47, 2, -1).
    for (int i = 0; i < 3; ++i)
        expected(i, 3) = t(i, 3) + (*second)(i, 3);

    Matrix out;
    CombineToolTransforms(out, definition, length, second);
    ExpectNear(out, expected, 1e-14, "with a second transform");
    // The split form: T2 x T1 x R1 x R2.
    Matrix t1;
    t1.SetIdentity();
    Matrix t2;
    t2.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        t1(i, 3) = t(i, 3);
        t2(i, 3) = (*second)(i, 3);
    }
    // With both translations to the left of the rotations nothing turns them, so they simply add
    // up, and this product must equal the sum form above.
    ExpectNear(out, Times(Times(t2, t1), Times(r1, r2)), 1e-14, "split form");

    ExpectError<misc::qvException>([&] { CombineToolTransforms(out, Definition(), 1.0); }, 0,
                                   "Accessing QV_NULL pointer");
}

// ---- Compute3axPartOffset

post::qv3axMachDef Make3axFrame(const P& spindle, const P& xAxis, const P& yAxis, const P& zAxis,
                                const MatrixPointer& tool)
{
    // The definition is returned by value because Compute3axPartOffset takes the object itself,
    // not a pointer to it.
    return post::qv3axMachDef(kMetric, spindle, kLow, kHigh, xAxis, yAxis, zAxis, MatrixPointer(),
                              tool, false);
}

TEST(Compute3axPartOffset, KeptMatrixAgainstAClosedForm)
{
    // Axis directions that are not the unit axes: a shear in x by y.
    const P xAxis(1.0, 0.0, 0.0);
    const P yAxis(0.5, 1.0, 0.0);
    const P zAxis(0.0, 0.0, 1.0);
    MatrixPointer tool(new Matrix());
    tool->SetIdentity();
    (*tool)(0, 3) = 1.0;
    (*tool)(1, 3) = -2.0;
    (*tool)(2, 3) = 4.0;
    const post::qv3axMachDef definition = Make3axFrame(kZ, xAxis, yAxis, zAxis, tool);
    // If the axes counted as identity, the conversion by the axes matrix would be skipped and the
    // shear would go untested, so the test stops here.
    ASSERT_FALSE(definition.AreAxesIdentity());

    const P machine(10.0, 20.0, 30.0);
    const P part(3.0, 4.0, 5.0);
    const double length = 7.0;
    // q: the inverse of the kept (inverse axes) matrix, the axes matrix A,
    // applied to the part point: A p = p.x X + p.y Y + p.z Z.
    const P q = xAxis * part.x + yAxis * part.y + zAxis * part.z;
    // m: machine point + L s - the holder translation.
    const P m = machine + kZ * length - P(1.0, -2.0, 4.0);
    const P expected = q - m;
    const P offset = Compute3axPartOffset(definition, machine, length, part);
    EXPECT_NEAR(offset.x, expected.x, 1e-12);
    EXPECT_NEAR(offset.y, expected.y, 1e-12);
    EXPECT_NEAR(offset.z, expected.z, 1e-12);
    // A p = (5, 4, 5), m = (9, 22, 33).
    EXPECT_NEAR(offset.x, -4.0, 1e-12);
    // These literals do not go through the point operators used for expected, so a wrong sign in
    // those operators cannot hide an error. For y: 4 - 22 = -18.
    EXPECT_NEAR(offset.y, -18.0, 1e-12);
    EXPECT_NEAR(offset.z, -28.0, 1e-12);
}

TEST(Compute3axPartOffset, SkipFlagLeavesThePartPoint)
{
    const post::qv3axMachDef definition = Make3axFrame(kX, kX, kY, kZ, MatrixPointer());
    ASSERT_TRUE(definition.AreAxesIdentity());
    // The machine point plus L s is (1 + 10, 2, 3) = (11, 2, 3), which gives the offset (-7, 4,
    // 5). Whole numbers of this size are exact in doubles, so the checks need no tolerance.
    const P offset = Compute3axPartOffset(definition, P(1.0, 2.0, 3.0), 10.0, P(4.0, 6.0, 8.0));
    // p - (machine + L s), s = (1, 0, 0).
    EXPECT_EQ(offset.x, 4.0 - 11.0);
    EXPECT_EQ(offset.y, 6.0 - 2.0);
    EXPECT_EQ(offset.z, 8.0 - 3.0);
}

TEST(Compute3axPartOffset, ZeroSpindleThrows2189)
{
    // The definition is built outside the checked call: constructing it with a zero spindle has to
    // succeed, and the error has to come from the offset computation.
    const post::qv3axMachDef definition = Make3axFrame(P(), kX, kY, kZ, MatrixPointer());
    ExpectError<qvcadcamException>([&] { Compute3axPartOffset(definition, P(), 1.0, P()); }, 2189,
                                   "Can't normalize null vector.");
}

} // namespace test_machdef_orientation
