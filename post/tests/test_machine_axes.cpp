/*
 * Tests linear and rotary machine axes, first singly and then joined into a small machine. The
 * single-axis tests set a value, placement, limit or scale and compare the status, fields,
 * matrices and observer notices with expected ones. Expected matrices come from separate oracle
 * functions, so the axis code is not compared with itself. The fixture then hangs a tool branch
 * and a workpiece branch on one base and checks that both ends follow the ordered product of all
 * motions above them.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvMills.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdKinematicTree.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvValueValidator.h"
#include "post/tests/machine_model_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_machine_axes
{

namespace
{

using namespace machine_model_oracle;
using cadcam::qvTPoint3d;
using measures::qvUnitsFactory;
using veskan::mkdKinematicObjectPointer;
using veskan::mkdMatrix;
using veskan::mkdRotationalAxis;
using veskan::mkdTranslationalAxis;

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;

typedef std::array<long double, 3> Vector;

// Widening float to long double loses nothing, so rounding in these tests comes from the code
// under test or from the final narrowing.
Vector ToVector(const qvTPoint3d<float>& p)
{
    return Vector{p.x, p.y, p.z};
}

// A tolerance of 0, used for stored directions, demands equal values; EXPECT_NEAR accepts a
// difference up to and including the bound.
void ExpectPointNear(const qvTPoint3d<float>& actual, const Vector& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, static_cast<double>(expected[0]), tolerance);
    EXPECT_NEAR(actual.y, static_cast<double>(expected[1]), tolerance);
    EXPECT_NEAR(actual.z, static_cast<double>(expected[2]), tolerance);
}

// Multiplies in the oracle's arithmetic and rounds only the finished point to float, so a
// deviation points to the matrix rather than to applying it.
qvTPoint3d<float> Apply(const mkdMatrix& m, const qvTPoint3d<float>& p)
{
    const Vector q = ExactApply(ToExact(m), ToVector(p));
    return qvTPoint3d<float>(static_cast<float>(q[0]), static_cast<float>(q[1]),
                             static_cast<float>(q[2]));
}

TEST(MachineAxisValue, ANewAxisStartsAtZeroWithinLimitsOfAThousand)
{
    // The direction has length 2, so reading back exactly (0, 0, 1) shows that the constructor
    // normalised it.
    const mkdTranslationalAxis axis("z", qvTPoint3d<float>(0, 0, 2), kMetric);
    EXPECT_EQ(axis.GetValue(), 0.0);
    EXPECT_EQ(axis.GetMinValue(), -1000.0);
    EXPECT_EQ(axis.GetMaxValue(), 1000.0);
    EXPECT_EQ(axis.GetInitialAxisValue(), 0.0);
    EXPECT_FALSE(axis.HasValueValidator());
    // Stored normalised, in both direction fields.
    ExpectPointNear(axis.GetDirection(), {0, 0, 1}, 0);
    ExpectPointNear(axis.GetLocalDirection(), {0, 0, 1}, 0);
    ExpectMatrixEqual(axis.GetLocalMatrix(), veskan::IdentityMatrix());
}

// A value for SetValue and the code it must return: 100 for accepted, 0 for below the minimum, 1
// for above the maximum, 2 for refused by the validator.
struct StatusCase
{
    double value;
    int status;
};

// Both limits are inclusive, so 1000.0 gives 100 while -1000.000001 gives 0. The status is only a
// report: -4000.0 is stored and moves the axis all the same, so a caller that must stay within the
// limits has to look at the returned code.
TEST(MachineAxisValue, TheStatusReportsTheLimitsAndTheAxisMovesInEveryCase)
{
    const std::vector<StatusCase> cases = {
        {1000.0, 100}, {1000.5, 1},   {-1000.0, 100}, {-1000.000001, 0},
        {0.0, 100},    {250.25, 100}, {-4000.0, 0},   {1e6, 1},
    };
    // One axis serves all cases, which also shows that a value is an absolute position: nothing
    // left over from the case before may add to the matrix.
    mkdTranslationalAxis axis("z", qvTPoint3d<float>(0, 0, 2), kMetric);
    for (const StatusCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(axis.SetValue(c.value), c.status);
        EXPECT_EQ(axis.GetValue(), c.value);
        mkdMatrix expected = veskan::IdentityMatrix();
        // Row 2, column 3 is the z translation. The matrix is float while the value stays double:
        // -1000.000001 is kept as given by GetValue but becomes -1000 in the matrix.
        expected(2, 3) = static_cast<float>(c.value);
        ExpectMatrixEqual(axis.GetLocalMatrix(), expected);
        ExpectMatrixEqual(axis.GetWorldMatrix(), expected);
    }
}

// A refusal by the validator outranks the limits: 1500 is above the maximum of 1000 yet returns 2.
// Only a listed value gets as far as the limits, so 2000, which is in the list, returns 1.
TEST(MachineAxisValue, ARejectingValidatorReportsTwoEvenOutsideTheLimits)
{
    mkdRotationalAxis axis("c", qvTPoint3d<float>(0, 0, 1), qvTPoint3d<float>(), kMetric);
    misc::qvListBasedDiscreteValueValidator<double>* list =
        new misc::qvListBasedDiscreteValueValidator<double>();
    list->AddValue(0.0);
    list->AddValue(90.0);
    list->AddValue(2000.0);
    // The getter gives access to the axis's own pointer, so assigning to its result installs the
    // validator.
    axis.GetValueValidator() = mkdRotationalAxis::ValueValidatorPointer(list);
    ASSERT_TRUE(axis.HasValueValidator());

    const std::vector<StatusCase> cases = {
        {90.0, 100}, {45.0, 2}, {1500.0, 2}, {-1500.0, 2}, {2000.0, 1},
    };
    for (const StatusCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(axis.SetValue(c.value), c.status);
        EXPECT_EQ(axis.GetValue(), c.value);
        // Without a placement the local matrix is the pure motion, and this must hold for refused
        // values too.
        ExpectMatrixEqual(axis.GetLocalMatrix(), axis.GetMotionMatrix());
    }
    // The allowed value below a raised minimum is below the limits.
    axis.SetMinValue(100.0);
    EXPECT_EQ(axis.SetValue(90.0), 0);

    // A copy shares the validator.
    const mkdRotationalAxis copy(axis);
    // Both axes hold the same validator object, so a change to its list would count for both;
    // limits and value are copied per axis.
    EXPECT_EQ(copy.GetValueValidator().GetPointer(), axis.GetValueValidator().GetPointer());
    EXPECT_EQ(copy.GetMinValue(), 100.0);
    EXPECT_EQ(copy.GetValue(), 90.0);
}

TEST(MachineAxisValue, TheLimitSettersNeitherMoveNorNotify)
{
    // Declared before the axis and so destroyed after it, which keeps the pointer held by the axis
    // valid for the axis's whole life.
    RecordingObserver observer;
    mkdTranslationalAxis axis("x", qvTPoint3d<float>(1, 0, 0), kMetric);
    axis.SetValue(3.0);
    // Attached after the first SetValue, so that move leaves no notice in the list.
    axis.SetObserver(&observer);
    axis.SetMinValue(-5);
    axis.SetMaxValue(5);
    axis.SetInitialAxisValue(1);
    axis.SetLocalDirection(qvTPoint3d<float>(0, 1, 0));
    axis.SetDirection(qvTPoint3d<float>(0, 1, 0));
    EXPECT_TRUE(observer.m_notices.empty());
    // The matrix still shows the 3 units along x: changing a direction does not recompute it, only
    // the next SetValue does.
    EXPECT_EQ(axis.GetLocalMatrix()(0, 3), 3.0f);
    // The next value moves along the new local direction.
    axis.SetValue(2.0);
    ASSERT_EQ(observer.m_notices.size(), 1u);
    EXPECT_TRUE(observer.m_notices[0].world);
    EXPECT_EQ(axis.GetLocalMatrix()(0, 3), 0.0f);
    EXPECT_EQ(axis.GetLocalMatrix()(1, 3), 2.0f);
}

TEST(MachineAxisValue, AZeroDirectionIsRefused)
{
    const qvTPoint3d<float> zero(0, 0, 0);
    ExpectError([&] { mkdTranslationalAxis("x", zero, kMetric); }, 2189,
                "Can't normalize null vector.");
    ExpectError([&] { mkdRotationalAxis("c", zero, qvTPoint3d<float>(1, 2, 3), kMetric); }, 2189,
                "Can't normalize null vector.");
    // The checks above compare code and text; this one names the class that a caller can catch.
    EXPECT_THROW(mkdTranslationalAxis("x", zero, kMetric), qvcadcamException);
}

// The direction (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0), so a value of 10 moves by (6, 8,
// 0). Neither 0.6 nor 0.8 is exact in float, hence the tolerance.
TEST(MachineAxisMotion, ATranslationMovesAlongTheUnitDirection)
{
    mkdTranslationalAxis axis("u", qvTPoint3d<float>(3, 4, 0), kMetric);
    axis.SetValue(10.0);
    ExpectMatrixNear(axis.GetMotionMatrix(), ExactTranslation(6, 8, 0), 0, 1e-6L);
}

TEST(MachineAxisMotion, AQuarterTurnAboutZThroughTenZeroZero)
{
    mkdRotationalAxis axis("c", qvTPoint3d<float>(0, 0, 1), qvTPoint3d<float>(10, 0, 0), kMetric);
    EXPECT_EQ(axis.SetValue(90.0), 100);
    // Relative to the base point the input is (10, 0, 0). A positive quarter turn takes that to
    // (0, 10, 0), and adding the base point back gives (10, 10, 0).
    const qvTPoint3d<float> moved = Apply(axis.GetLocalMatrix(), qvTPoint3d<float>(20, 0, 0));
    ExpectPointNear(moved, {10, 10, 0}, 1e-5);
    // The base point stays where it is.
    ExpectPointNear(Apply(axis.GetLocalMatrix(), qvTPoint3d<float>(10, 0, 5)), {10, 0, 5}, 1e-5);
}

// The direction need not have unit length, as with (1, 2, 2) of length 3, and the base point may
// be any point on the line of rotation.
struct RotationCase
{
    Vector direction;
    Vector basePoint;
    double degrees;
};

TEST(MachineAxisMotion, ARotationTurnsAboutTheLineThroughTheBasePoint)
{
    // The angles include negative ones, one of more than two full turns, one close to zero and one
    // just short of a half turn.
    const std::vector<RotationCase> cases = {
        {{1, 0, 0}, {0, 50, 100}, 30.0}, {{0, 1, 0}, {-20, 0, 7}, -135.0},
        {{1, 2, 2}, {3, -4, 5}, 271.5},  {{-0.3, 0.2, 0.9}, {100, 200, -50}, 720.25},
        {{0, 0, -1}, {0, 0, 0}, -1e-3},  {{2, -1, 0.5}, {-250, 12.5, 80}, 179.999},
    };
    for (const RotationCase& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // The axis gets its input rounded to float while the oracle gets the unrounded numbers, so
        // the comparison also covers the rounding of the arguments.
        mkdRotationalAxis axis("r",
                               qvTPoint3d<float>(static_cast<float>(c.direction[0]),
                                                 static_cast<float>(c.direction[1]),
                                                 static_cast<float>(c.direction[2])),
                               qvTPoint3d<float>(static_cast<float>(c.basePoint[0]),
                                                 static_cast<float>(c.basePoint[1]),
                                                 static_cast<float>(c.basePoint[2])),
                               kMetric);
        axis.SetValue(c.degrees);
        ExpectMatrixNear(axis.GetLocalMatrix(),
                         ExactRotationAboutLine(c.direction, c.basePoint, c.degrees));
    }
}

TEST(MachineAxisPlacement, APlacementTurnsTheDirectionAndKeepsTheMotion)
{
    RecordingObserver observer;
    mkdRotationalAxis axis("a", qvTPoint3d<float>(0, 0, 1), qvTPoint3d<float>(10, 0, 0), kMetric);
    // Turned before it is placed, so the test can show that a placement keeps an existing motion
    // instead of resetting it.
    axis.SetValue(30.0);
    const mkdMatrix motion = axis.GetLocalMatrix();
    axis.SetObserver(&observer);
    const Exact placement =
        ExactProduct(ExactTranslation(5, -6, 7), ExactRotationAboutLine({1, 0, 0}, {0, 0, 0}, 90));
    axis.SetMatrix(ToFloat(placement));

    EXPECT_EQ(axis.GetValue(), 30.0);
    ExpectMatrixEqual(axis.GetLocalMatrix(), motion);
    ExpectPointNear(axis.GetLocalDirection(), {0, 0, 1}, 0);
    // The placement's quarter turn about x takes (0, 0, 1) to (0, -1, 0). Its shift by (5, -6, 7)
    // must not enter, because a direction has no position.
    ExpectPointNear(axis.GetDirection(), {0, -1, 0}, 1e-6);
    ExpectMatrixNear(axis.GetWorldMatrix(), ExactProduct(placement, ToExact(motion)));
    // The placement notice, then exactly one world notice.
    ASSERT_EQ(observer.m_notices.size(), 2u);
    EXPECT_FALSE(observer.m_notices[0].world);
    // The placement recorded with the first notice is still the old one, the identity; the second
    // notice carries the finished world matrix.
    ExpectMatrixEqual(observer.m_notices[0].storedPlacement, veskan::IdentityMatrix());
    EXPECT_TRUE(observer.m_notices[1].world);
    ExpectMatrixEqual(observer.m_notices[1].first, axis.GetWorldMatrix());
}

// The limits of a slide are lengths, so -100 and 200 become -2540 and 5080. The limits of a rotary
// axis are angles and stay, and its base point is the length to scale. Neither kind touches the
// current value, the local matrix or the initial matrix.
TEST(MachineAxisScaling, ATranslationalAxisScalesItsLimitsARotationalAxisItsBasePoint)
{
    const mkdMatrix initialValue = DistinctMatrix(3.0f);
    for (const bool rotational : {false, true})
    {
        SCOPED_TRACE(rotational ? "rotational" : "translational");
        std::unique_ptr<veskan::mkdAxis> axis;
        if (rotational)
            axis.reset(new mkdRotationalAxis("c", qvTPoint3d<float>(0, 0, 1),
                                             qvTPoint3d<float>(1.5f, -2.0f, 3.25f), kMetric));
        else
            axis.reset(new mkdTranslationalAxis("x", qvTPoint3d<float>(1, 0, 0), kMetric));
        axis->SetMinValue(-100.0);
        axis->SetMaxValue(200.0);
        axis->SetInitialAxisValue(5.0);
        axis->SetValue(7.0);
        axis->SetInitialValue(initialValue);
        const mkdMatrix local = axis->GetLocalMatrix();

        axis->Scale(qvUnitsFactory::INCH, 25.4);

        EXPECT_EQ(axis->GetValue(), 7.0);
        ExpectMatrixEqual(axis->GetInitialValue(), initialValue);
        ExpectMatrixEqual(axis->GetLocalMatrix(), local);
        const double factor = rotational ? 1.0 : 25.4;
        EXPECT_EQ(axis->GetMinValue(), -100.0 * factor);
        EXPECT_EQ(axis->GetMaxValue(), 200.0 * factor);
        EXPECT_EQ(axis->GetInitialAxisValue(), 5.0 * factor);
        if (rotational)
        {
            const qvTPoint3d<float>& base = static_cast<mkdRotationalAxis&>(*axis).GetBasePoint();
            // The factor is 25.4f because equality is demanded: with a double factor the right
            // side would be a double, and 38.1 as a double differs from its float form.
            EXPECT_EQ(base.x, 1.5f * 25.4f);
            EXPECT_EQ(base.y, -2.0f * 25.4f);
            EXPECT_EQ(base.z, 3.25f * 25.4f);
        }
    }
}

// A machine built in code: a frame carrying X, Y and Z slides with a head and
// its tool on one side, and an A-C trunnion table with the workpiece on the
// other.
class BuiltMachine : public testing::Test
{
protected:
    BuiltMachine()
        : m_tree(true), m_base(new veskan::mkdCoordinateTransform("base", kMetric)),
          m_x(new mkdTranslationalAxis("X", qvTPoint3d<float>(1, 0, 0), kMetric)),
          m_y(new mkdTranslationalAxis("Y", qvTPoint3d<float>(0, 1, 0), kMetric)),
          m_z(new mkdTranslationalAxis("Z", qvTPoint3d<float>(0, 0, 1), kMetric)),
          m_head(new veskan::mkdCoordinateTransform("head", kMetric)),
          m_a(new mkdRotationalAxis("A", qvTPoint3d<float>(1, 0, 0), qvTPoint3d<float>(0, 50, 100),
                                    kMetric)),
          m_c(new mkdRotationalAxis("C", qvTPoint3d<float>(0, 0, 1), qvTPoint3d<float>(10, 20, 0),
                                    kMetric)),
          m_workpiece(new veskan::mkdWorkPiece(
              "part", TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), "part.stl", kMetric))
    {
        const misc::qvAutoPointer<cadcam::qvTool> tool(new cadcam::qvEndMill(
            10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
            cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
        m_tool = mkdKinematicObjectPointer(new veskan::mkdHeldTool(
            "tool", tool, 0.5, "", mmedia::qvAppearance(), mmedia::qvAppearance(),
            mmedia::qvAppearance(), mmedia::qvAppearance(), kMetric));

        // A fixed lift of 150 along z combined with a tilt of 20 degrees about y. No axis changes
        // it, so it is the last factor in the expected tool matrix.
        m_headOffset = ExactProduct(ExactTranslation(0, 0, 150),
                                    ExactRotationAboutLine({0, 1, 0}, {0, 0, 0}, 20));
        Head().SetLocalMatrix(ToFloat(m_headOffset));

        // AddChild returns the node of the new child, which then serves as the parent of the next.
        // The nesting fixes the order of the matrix factors: base, X, Y, Z, head on one side and
        // base, A, C on the other.
        const auto base = m_tree.AddTopLevel(m_base);
        const auto x = m_tree.AddChild(base, m_x);
        const auto y = m_tree.AddChild(x, m_y);
        const auto z = m_tree.AddChild(y, m_z);
        m_tree.AddChild(m_tree.AddChild(z, m_head), m_tool);
        const auto a = m_tree.AddChild(base, m_a);
        m_tree.AddChild(m_tree.AddChild(a, m_c), m_workpiece);
    }

    veskan::mkdCoordinateTransform& Head()
    {
        return static_cast<veskan::mkdCoordinateTransform&>(*m_head);
    }
    // The cast is unchecked, so pass only pointers that hold an axis.
    veskan::mkdAxis& Axis(const mkdKinematicObjectPointer& axis)
    {
        return static_cast<veskan::mkdAxis&>(*axis);
    }

    veskan::mkdKinematicTree m_tree;
    // These are the objects in the tree themselves, so a test moves the machine by setting values
    // here and reads the outcome from m_tool and m_workpiece.
    mkdKinematicObjectPointer m_base, m_x, m_y, m_z, m_head, m_a, m_c, m_workpiece, m_tool;
    Exact m_headOffset;
};

TEST_F(BuiltMachine, ToolAndWorkpieceFollowTheProductsOfTheMotions)
{
    // A fixed seed repeats the same sequence on each run, so a failing round can be run again.
    std::mt19937 random(20261216);
    // The ranges lie within the default limits of -1000 to 1000, which is why each SetValue below
    // can be expected to return 100.
    std::uniform_real_distribution<double> slide(-500.0, 500.0);
    std::uniform_real_distribution<double> tilt(-120.0, 120.0);
    std::uniform_real_distribution<double> turn(-400.0, 400.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Carried from round to round: a round that does not place the base goes on with the last
    // placement.
    Exact base = ExactIdentity();
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        // Every other round the whole machine is placed anew, before or after
        // the axes move.
        const bool moveBase = round % 2 == 1;
        // Rounds 1, 5, 9 place the base before the axes move and rounds 3, 7, 11 after, so both
        // orders must give the same products.
        const bool baseFirst = round % 4 == 1;
        // Adding 2 keeps the third component of the direction at 1 or more, so the vector cannot
        // be null.
        const Exact newBase =
            ExactProduct(ExactTranslation(slide(random), slide(random), slide(random)),
                         ExactRotationAboutLine({unit(random), unit(random), unit(random) + 2.0L},
                                                {0, 0, 0}, turn(random)));
        if (moveBase)
        {
            // Rounded to float and widened again because the tree receives the float matrix; the
            // expectation has to start from the same numbers.
            base = ToExact(ToFloat(newBase));
            if (baseFirst)
                m_base->SetMatrix(ToFloat(newBase));
        }
        const double x = slide(random), y = slide(random), z = slide(random);
        const double a = tilt(random), c = turn(random);
        std::vector<std::pair<veskan::mkdAxis*, double>> moves = {
            {&Axis(m_x), x}, {&Axis(m_y), y}, {&Axis(m_z), z}, {&Axis(m_a), a}, {&Axis(m_c), c}};
        // The outcome may depend on the values but not on the order in which the axes receive
        // them.
        std::shuffle(moves.begin(), moves.end(), random);
        for (const auto& move : moves)
            EXPECT_EQ(move.first->SetValue(move.second), 100);
        if (moveBase && !baseFirst)
            m_base->SetMatrix(ToFloat(newBase));

        const Exact head =
            ExactProduct(ExactProduct(ExactProduct(ExactProduct(base, ExactTranslation(x, 0, 0)),
                                                   ExactTranslation(0, y, 0)),
                                      ExactTranslation(0, 0, z)),
                         m_headOffset);
        // The tilt stands left of the turn: A carries C, so the line of C through (10, 20, 0) is
        // itself swung by A.
        const Exact table =
            ExactProduct(ExactProduct(base, ExactRotationAboutLine({1, 0, 0}, {0, 50, 100}, a)),
                         ExactRotationAboutLine({0, 0, 1}, {10, 20, 0}, c));
        ExpectMatrixNear(m_tool->GetMatrix(), head);
        ExpectMatrixNear(Head().GetWorldMatrix(), head);
        ExpectMatrixNear(m_workpiece->GetMatrix(), table);

        // The axes' world directions follow their frames.
        Vector xDirection{base[0], base[4], base[8]};
        // Elements 0, 4 and 8 are the first column, which is where the base takes the x direction.
        ExpectPointNear(Axis(m_x).GetDirection(), xDirection, 1e-5);
        // The turn of C is left out because a rotation does not change its own axis. Elements 2, 6
        // and 10 are where the frame takes the z direction.
        const Exact aWorld = ExactProduct(base, ExactRotationAboutLine({1, 0, 0}, {0, 50, 100}, a));
        ExpectPointNear(Axis(m_c).GetDirection(), {aWorld[2], aWorld[6], aWorld[10]}, 1e-5);
    }
}

} // namespace

} // namespace test_machine_axes
