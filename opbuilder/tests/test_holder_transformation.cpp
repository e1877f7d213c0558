/*
 * Checks the 4x4 matrix that places the tool holder on a machine's spindle, and the factory
 * functions around it. The expected matrix turns the tool's (0, 0, 1) onto the unit spindle
 * direction d and moves the origin to s L d, where L is the length passed in and s is a sign that
 * depends on the machine kind. Kinds builds one definition of each kind for a given spindle, and
 * the holder tests run over that list or pick an entry by index. The last tests cover the
 * work-piece translation and the rotation between two directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "opbuilder/qvHolderTransformation.h"
#include "opbuilder/qvTransformationMatrixFactory.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvMatrixChecks.h"

namespace test_holder_transformation
{

using qvtest::ExpectError;
typedef cadcam::qvTPoint3d<double> P;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;
typedef misc::qvAutoPointer<Matrix> MatrixPointer;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;
typedef qvTransformationMatrixFactory Factory;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const P kLow(-1000.0, -1000.0, -1000.0);
const P kHigh(1000.0, 1000.0, 1000.0);
const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);

// One machine definition under test, with the sign s that its translation s L d must carry. The
// name labels failures, since one loop covers several kinds.
struct Kind
{
    const char* name;
    Definition definition;
    double sign;
};

// Every kind with the given spindle; only the 5-axis definition of
// configuration 0 has s = +1.
std::vector<Kind> Kinds(const P& spindle)
{
    // An empty pointer goes into both matrix arguments of every definition below.
    const MatrixPointer none;
    // The order matters to callers that index the result: 0 is 3 axes, 1 is 4 axes, 2 to 5 are the
    // 5-axis configurations 0 to 3, and 6 is 6 axes.
    std::vector<Kind> kinds;
    kinds.push_back({"3 axes",
                     Definition(new post::qv3axMachDef(kMetric, spindle, kLow, kHigh, kX, kY, kZ,
                                                       none, none, false)),
                     -1.0});
    kinds.push_back({"4 axes",
                     Definition(new post::qv4axMachDef(0, kMetric, spindle, kX, P(), -90.0, 90.0,
                                                       kLow, kHigh, kX, kY, kZ, none, none, false)),
                     -1.0});
    for (int configuration = 0; configuration <= 3; ++configuration)
    {
        static const char* names[] = {"5 axes, configuration 0", "5 axes, configuration 1",
                                      "5 axes, configuration 2", "5 axes, configuration 3"};
        kinds.push_back({names[configuration],
                         Definition(new post::qv5axMachDef(configuration, kMetric, spindle, kZ, kX,
                                                           P(), P(), -1e5, -1e5, 1e5, 1e5, kLow,
                                                           kHigh, kX, kY, kZ, none, none, false)),
                         configuration == 0 ? 1.0 : -1.0});
    }
    kinds.push_back({"6 axes",
                     Definition(new post::qv6axMachDef(0, 1, 1, kMetric, spindle, kZ, -kY, -kX, P(),
                                                       P(), P(), -1e5, -1e5, 1e5, 1e5, 0.0, kLow,
                                                       kHigh, kX, kY, kZ, none, none, false)),
                     -1.0});
    return kinds;
}

using qvtest::matrices::ExpectNear;
using qvtest::matrices::Rotation;

// Transform overwrites the point it is given, so a copy is mapped. The translation is applied as
// well as the rotation; callers that want the direction alone subtract the mapped origin.
P Mapped(const Matrix& m, const P& p)
{
    P q = p;
    cadcam::Transform(q, m);
    return q;
}

TEST(HolderTransformation, SpindleAlongZIsAPureTranslation)
{
    const double length = 25.0;
    for (const Kind& kind : Kinds(kZ))
    {
        Matrix expected;
        expected.SetIdentity();
        // With d = (0, 0, 1) no turn is needed and only z moves: +25 for 5-axis configuration 0,
        // -25 for the other kinds. Nothing is rounded, so the comparison allows no tolerance.
        expected(2, 3) = kind.sign * length;
        const Matrix m = HolderTransformation(*kind.definition, length);
        ExpectNear(m, expected, 0.0, kind.name);
        ExpectNear(Factory::CreateHolderTranformation(*kind.definition, length), m, 0.0, kind.name);
    }
}

TEST(HolderTransformation, OppositeSpindleIsAHalfTurnAboutY)
{
    const double length = 25.0;
    for (const Kind& kind : Kinds(-kZ))
    {
        Matrix expected = Rotation(kY, 180.0);
        // Here d = (0, 0, -1), so s L d has z = -s L: -25 for s = +1 and +25 for s = -1. The turn
        // itself could be about any axis perpendicular to z; the test pins it to y.
        expected(2, 3) = -kind.sign * length;
        const Matrix m = HolderTransformation(*kind.definition, length);
        ExpectNear(m, expected, 1e-15, kind.name);
        // A determinant of +1 rules out a mirror image, which could also send z to -z.
        EXPECT_NEAR(mathdef::Determinant4x4(m), 1.0, 1e-15) << kind.name;
        const P tip = Mapped(m, kZ);
        // The tool's (0, 0, 1) turns to z = -1 and is then shifted: -26 for s = +1, 24 for s = -1.
        EXPECT_NEAR(tip.z, -1.0 - kind.sign * length, 1e-14) << kind.name;
    }
}

TEST(HolderTransformation, OnlyTheSpindlesDirectionCounts)
{
    const std::vector<Kind> unit = Kinds(kZ);
    // Twice the unit vector. Normalizing divides 2 by 2 exactly, so the matrices must agree
    // without tolerance; a length leaking into the translation would give 20 instead of 10.
    const std::vector<Kind> longer = Kinds(P(0.0, 0.0, 2.0));
    for (size_t i = 0; i < unit.size(); ++i)
        ExpectNear(HolderTransformation(*longer[i].definition, 10.0),
                   HolderTransformation(*unit[i].definition, 10.0), 0.0, unit[i].name);
}

TEST(HolderTransformation, TiltedSpindle)
{
    // (1, 0, 0): a quarter turn about y, then -L along x (3 axes).
    const Kind three = Kinds(kX).front();
    Matrix expected = Rotation(kY, 90.0);
    expected(0, 3) = -10.0;
    const Matrix m = HolderTransformation(*three.definition, 10.0);
    ExpectNear(m, expected, 1e-15, "(1, 0, 0)");
    // The quarter turn takes (0, 0, 1) to (1, 0, 0), and the shift of -10 along x leaves it at x =
    // -9.
    const P x = Mapped(m, kZ);
    EXPECT_NEAR(x.x, 1.0 - 10.0, 1e-15);
    EXPECT_NEAR(x.z, 0.0, 1e-15);

    // (1, 2, 2): the unit direction d, the tool's (0, 0, 1) onto it and the
    // origin moved to s L d.
    const Kind five = Kinds(P(1.0, 2.0, 2.0))[2];
    // Guards the index 2 above: the numbers that follow hold only for the kind with s = +1.
    ASSERT_EQ(five.sign, 1.0);
    const Matrix n = HolderTransformation(*five.definition, 3.0);
    // The spindle (1, 2, 2) has length 3, so d = (1/3, 2/3, 2/3), and with L = 3 the origin lands
    // on (1, 2, 2).
    const P origin = Mapped(n, P());
    EXPECT_NEAR(origin.x, 1.0, 1e-14);
    EXPECT_NEAR(origin.y, 2.0, 1e-14);
    EXPECT_NEAR(origin.z, 2.0, 1e-14);
    // Subtracting the mapped origin removes the translation and leaves the turned tool axis, which
    // must be d.
    const P tip = Mapped(n, kZ);
    EXPECT_NEAR(tip.x - origin.x, 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(tip.y - origin.y, 2.0 / 3.0, 1e-14);
    EXPECT_NEAR(tip.z - origin.z, 2.0 / 3.0, 1e-14);
}

TEST(HolderTransformation, ZeroSpindleThrows2189)
{
    // The definitions are built outside the checked call, so a zero spindle has to pass their
    // constructors; the error is expected from the transformation, where the direction is
    // normalized.
    for (const Kind& kind : Kinds(P()))
        ExpectError<qvcadcamException>([&] { HolderTransformation(*kind.definition, 1.0); }, 2189,
                                       "Can't normalize null vector.");
}

TEST(TransformationMatrixFactory, HolderVectorHoldsOneMatrix)
{
    // The 5-axis definition of configuration 0, with s = +1.
    const Kind five = Kinds(-kZ)[2];
    const std::vector<Matrix> holders =
        Factory::CreateHoldersTranformationsVector(*five.definition, 4.0);
    ASSERT_EQ(holders.size(), 1u);
    ExpectNear(holders.front(), HolderTransformation(*five.definition, 4.0), 0.0, "holder");
}

TEST(TransformationMatrixFactory, WorkPieceTransformation)
{
    Matrix expected;
    expected.SetIdentity();
    expected(0, 3) = 10.0;
    expected(1, 3) = 20.0;
    expected(2, 3) = 30.0;
    const P position(10.0, 20.0, 30.0);
    ExpectNear(Factory::CreateWorkPieceTransformation(position), expected, 0.0, "work piece");
    const std::vector<Matrix> pieces = Factory::CreateWorkPiecesTransformationsVector(position);
    ASSERT_EQ(pieces.size(), 1u);
    ExpectNear(pieces.front(), expected, 0.0, "work-piece vector");
}

TEST(TransformationMatrixFactory, GenerateMatrix)
{
    Matrix identity;
    identity.SetIdentity();
    // Equal directions must give the identity exactly, not merely within rounding.
    ExpectNear(Factory::GenerateMatrix(kZ, kZ), identity, 0.0, "equal");

    struct Row
    {
        P from;
        P to;
    };
    // All directions have unit length, (0, 0.6, 0.8) included, because a rotation keeps length and
    // the mapped point is compared with the target itself. Opposite pairs are the special case:
    // their cross product is zero and gives no turning axis. They appear along each coordinate
    // axis and once off the axes.
    const std::vector<Row> rows = {
        {kZ, -kZ},
        {-kZ, kZ},
        {kX, -kX},
        {kY, -kY},
        {kZ, kX},
        {kX, kY},
        {P(0.0, 0.6, 0.8), P(0.0, -0.6, -0.8)},
        {P(0.0, 0.6, 0.8), P(0.8, 0.0, 0.6)},
    };
    for (const Row& row : rows)
    {
        const Matrix m = Factory::GenerateMatrix(row.from, row.to);
        EXPECT_NEAR(mathdef::Determinant4x4(m), 1.0, 1e-14)
            << row.from.x << row.from.y << row.from.z;
        const P mapped = Mapped(m, row.from);
        EXPECT_NEAR(mapped.x, row.to.x, 1e-15);
        EXPECT_NEAR(mapped.y, row.to.y, 1e-15);
        EXPECT_NEAR(mapped.z, row.to.z, 1e-15);
        // A rotation: orthonormal rows, no translation.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(m(i, 3), 0.0);
            EXPECT_EQ(m(3, i), 0.0);
            for (int j = 0; j < 3; ++j)
            {
                double dot = 0.0;
                for (int k = 0; k < 3; ++k)
                    dot += m(i, k) * m(j, k);
                // The dot product of two rows is 1 for a row with itself and 0 for different rows.
                // Together with the determinant of +1 above, this makes the upper 3x3 block a
                // proper rotation.
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-15);
            }
        }
        EXPECT_EQ(m(3, 3), 1.0);
    }
    // Opposite: a half turn, not the negated identity.
    const Matrix half = Factory::GenerateMatrix(kZ, -kZ);
    // The trace of a turn by angle a is 1 + 2 cos a, so -1 for 180 degrees; the negated identity
    // would give -3.
    EXPECT_NEAR(half(0, 0) + half(1, 1) + half(2, 2), -1.0, 1e-15);

    // A zero vector has no direction to turn from and ends in the same error as a zero spindle.
    ExpectError<qvcadcamException>([] { Factory::GenerateMatrix(P(), kZ); }, 2189,
                                   "Can't normalize null vector.");
}

} // namespace test_holder_transformation
