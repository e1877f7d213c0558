/*
 * Checks how a tool path is turned to suit three-axis and four-axis machines, and how moves of
 * different kinds are copied into a five-axis move. Small builders turn a list of orientations
 * into a path and a spindle or rotary direction into a machine, so a table row needs little more
 * than vectors. The alignment tests ask whether path and machine already agree, then build the
 * matrix and apply it to a direction whose image is known. Refused input has tests of its own, and
 * the move test follows one target through several visits.
 */
#include "foundation/misc/qvcadcamException.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qvCNCMoveGrabber.h"
#include "post/library/qvPostException.h"
#include "post/library/qvToolpathAlignment.h"
#include "testing/qvExpectError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_toolpath_alignment
{
namespace
{

using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Move = misc::qvAutoPointer<cadcam::qvCNCMove>;

const P kMin(-500.0, -400.0, -300.0);
const P kMax(500.0, 400.0, 300.0);
const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);
// The tips of the three unit axes lie in the plane x + y + z = 1. Its normal (1, 1, 1) has this
// length, so dividing by it gives the unit axis that the tables expect.
const double kRoot3 = std::sqrt(3.0);

using qvtest::ExpectError;

const char* const kNullVector = "Can't normalize null vector.";

// One three-axis move per orientation, at distinct positions.
misc::qvAutoPointer<cadcam::qvToolPath> Path(const std::vector<P>& orientations)
{
    // Positions run (0, 0, 0), (1, 2, 0), (2, 4, 0), so moves with equal orientations still
    // differ. Orientations go in as given, even zero or not of unit length, because several tests
    // depend on that.
    misc::qvAutoPointer<cadcam::qvToolPath> path(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    double x = 0.0;
    for (const P& o : orientations)
    {
        Move move(new cadcam::qv3axMove());
        move->SetPosition(P(x, 2.0 * x, 0.0));
        move->SetOrientation(o);
        path->PushBack(move);
        x += 1.0;
    }
    return path;
}

post::qv3axMachDef Machine3ax(const P& spindle)
{
    // The spindle is handed over unscaled, so a test can pass five times Z or a null vector and
    // see what the alignment functions make of it.
    return post::qv3axMachDef(qvUnitsFactory::METRIC, spindle, kMin, kMax, kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), false);
}

post::qv4axMachDef Machine4ax(const P& spindle, const P& rotary)
{
    // A null rotary direction gets through construction; the error comes later, when an alignment
    // function uses the axis.
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, spindle,
                              rotary, P(), -120.0, 120.0, kMin, kMax, kX, kY, kZ, MatrixPointer(),
                              MatrixPointer(), false);
}

P Apply(const post::qvAlignMatrixPointer& m, const P& p)
{
    // Points are column vectors: the fourth column is added as a translation. The bottom row is
    // left out, so the result holds for matrices whose bottom row is 0, 0, 0, 1.
    const cadcam::qvMatrix<double, 4, 4>& r = *m;
    return P(r(0, 0) * p.x + r(0, 1) * p.y + r(0, 2) * p.z + r(0, 3),
             r(1, 0) * p.x + r(1, 1) * p.y + r(1, 2) * p.z + r(1, 3),
             r(2, 0) * p.x + r(2, 1) * p.y + r(2, 2) * p.z + r(2, 3));
}

void ExpectNear(const P& expected, const P& actual, double tolerance = 1e-12)
{
    // Each component is compared on its own. A tolerance of 0.0, as the move test passes, demands
    // equal values.
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectPureRotation(const post::qvAlignMatrixPointer& m)
{
    // The image of the origin is the translation column, so this demands a zero translation. The
    // turn itself is checked by the callers, through a direction they map.
    ExpectNear(P(), Apply(m, P()));
    EXPECT_EQ(1.0, (*m)(3, 3));
}

// One path with its expected answer. The axis is compared even when none is found: it is then the
// first orientation, or the zero vector for the paths of two moves or none.
struct AxisCase
{
    const char* name;
    std::vector<P> orientations;
    bool found;
    P axis; // up to its sign when found
};

TEST(ToolpathRotaryAxis, NormalOfTheCircleThroughThreeDistinctOrientations)
{
    // With lengths 3, 0.5 and 2 the tips would span a plane with normal (1/3, 2, 1/2). The
    // expected axis is still (1, 1, 1) / root 3, so orientations must be brought to unit length
    // before the circle is laid through them.
    const std::vector<AxisCase> cases = {
        {"great circle", {kX, kY, P(-1, 1, 0)}, true, kZ},
        {"unit axes", {kX, kY, kZ}, true, P(1, 1, 1) * (1.0 / kRoot3)},
        {"unit axes, not of unit length",
         {kX * 3.0, kY * 0.5, kZ * 2.0},
         true,
         P(1, 1, 1) * (1.0 / kRoot3)},
        // Parallels of the first or second orientation are passed over.
        {"repeats are skipped", {kX, -kX, kY, kY * 2.0, -kY, kX, P(-1, 1, 0)}, true, kZ},
        // An opposite direction counts as parallel.
        {"opposite third", {kX, kY, -kX}, false, kX},
        {"all parallel", {kZ, -kZ, kZ * 2.0, kZ}, false, kZ},
        {"two moves", {kX, kY}, false, P()},
        {"no move", {}, false, P()},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<cadcam::qvToolPath> path = Path(c.orientations);
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool found = !c.found;
        const P axis = post::FindToolpathRotaryAxis(*path, found);
        EXPECT_EQ(c.found, found);
        // A circle's normal may point either way, so the expected axis is flipped to the side of
        // the answer. Without a circle the sign counts: X, Y, -X must give X and not -X.
        if (c.found && axis.Dot(c.axis) < 0.0)
            ExpectNear(-c.axis, axis);
        else
            ExpectNear(c.axis, axis);
    }
}

TEST(ToolpathAlignment, ThreeAxesTurnTheFirstOrientationOntoTheSpindle)
{
    // Only the first orientation decides: Z, 3Z, X counts as aligned to a Z spindle although its
    // last move lies across it. The tilted row has directions (0, 1, 1) and (1, 0, 1), whose
    // cosine is 1/2, so its matrix turns by 60 degrees.
    const struct
    {
        const char* name;
        P spindle;
        std::vector<P> orientations;
        bool aligned;
    } cases[] = {
        {"along the spindle", kZ, {kZ, kZ * 3.0, kX}, true},
        {"spindle not of unit length", kZ * 5.0, {kZ, kY}, true},
        {"a quarter turn off", kZ, {kX, kZ}, false},
        {"opposite", kZ, {-kZ}, false},
        {"tilted spindle", P(0, 1, 1), {P(1, 0, 1), kZ}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<cadcam::qvToolPath> path = Path(c.orientations);
        const post::qv3axMachDef machine = Machine3ax(c.spindle);
        EXPECT_EQ(c.aligned, post::IsToolpathAlignedToSpindle(*path, machine));
        const post::qvAlignMatrixPointer m = post::Create3axAlignMatrix(*path, machine);
        const double s = 1.0 / c.spindle.Length();
        const P first = c.orientations.front() * (1.0 / c.orientations.front().Length());
        // Both sides are scaled to unit length, since a pure rotation keeps lengths: a spindle of
        // 5Z gives s = 0.2 and the target Z.
        ExpectNear(c.spindle * s, Apply(m, first));
        ExpectPureRotation(m);
    }
}

TEST(ToolpathAlignment, FourAxesTurnThePathAxisOntoTheRotaryAxis)
{
    // Parallel and opposite both count as aligned to the rotary axis. When all orientations are
    // parallel, the question is whether turning about the rotary axis can bring them to the
    // spindle: X reaches Z about Y, but Y itself stays where it is.
    const struct
    {
        const char* name;
        P rotary;
        std::vector<P> orientations;
        bool aligned;
        P from; // what the matrix turns
        P onto;
    } cases[] = {
        {"axis along the rotary axis", kZ, {kX, kY, P(-1, 1, 0)}, true, kZ, kZ},
        {"axis opposite the rotary axis", -kZ, {kX, kY, P(-1, 1, 0)}, true, kZ, -kZ},
        {"axis across the rotary axis", kX, {kX, kY, P(-1, 1, 0)}, false, kZ, kX},
        {"axis of the unit axes", kZ, {kX, kY, kZ}, false, P(1, 1, 1) * (1.0 / kRoot3), kZ},
        // Without an axis the first orientation goes onto the spindle.
        {"all parallel, spindle reachable", kY, {kX, kX, -kX}, true, kX, kZ},
        {"all parallel, spindle not reachable", kY, {kY, kY, kY}, false, kY, kZ},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<cadcam::qvToolPath> path = Path(c.orientations);
        const post::qv4axMachDef machine = Machine4ax(kZ, c.rotary);
        EXPECT_EQ(c.aligned, post::IsToolpathAlignedToRotaryAxis(*path, machine));
        const post::qvAlignMatrixPointer m = post::Create4axAlignMatrix(*path, machine);
        bool found = false;
        // Asked again only for the sign. In the row with rotary axis -Z, a found axis of -Z makes
        // the matrix take -Z to -Z, while a found axis of Z makes it take Z to -Z.
        const P axis = post::FindToolpathRotaryAxis(*path, found);
        // The found axis has its own sign; the matrix follows it.
        const P from = axis.Dot(c.from) < 0.0 ? -c.from : c.from;
        ExpectNear(c.onto, Apply(m, from));
        ExpectPureRotation(m);
    }
}

TEST(ToolpathAlignment, AShortPathCannotBeAlignedForFourAxes)
{
    // With only two moves there is no path axis. The question is still answered, and of these rows
    // it is true only where the rotary axis is perpendicular to the spindle; building a matrix is
    // refused in each row, even the aligned one.
    const struct
    {
        const char* name;
        P rotary;
        bool aligned;
    } cases[] = {
        {"rotary axis across the spindle", kX, true},
        {"rotary axis along the spindle", kZ, false},
        {"rotary axis tilted", P(1, 0, 1), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<cadcam::qvToolPath> path = Path({kX, kY});
        const post::qv4axMachDef machine = Machine4ax(kZ, c.rotary);
        EXPECT_EQ(c.aligned, post::IsToolpathAlignedToRotaryAxis(*path, machine));
        ExpectError<post::qvPostException>([&] { post::Create4axAlignMatrix(*path, machine); },
                                           5044,
                                           "Toolpath can not be aligned with machine definition.");
    }
}

TEST(ToolpathAlignment, NullDirectionsAndEmptyPathsAreRefused)
{
    // The zero orientation stands first in one path and third in the other, because the spindle
    // check looks at the first move while the axis search must read on to a third direction.
    const misc::qvAutoPointer<cadcam::qvToolPath> zeroFirst = Path({P(), kX, kY});
    const misc::qvAutoPointer<cadcam::qvToolPath> zeroLater = Path({kX, kY, P(), kZ});
    const misc::qvAutoPointer<cadcam::qvToolPath> good = Path({kX, kY, kZ});
    const misc::qvAutoPointer<cadcam::qvToolPath> empty = Path({});
    const post::qv3axMachDef machine3 = Machine3ax(kZ);
    const post::qv3axMachDef noSpindle = Machine3ax(P());
    const post::qv4axMachDef machine4 = Machine4ax(kZ, kX);
    const post::qv4axMachDef noRotary = Machine4ax(kZ, P());
    bool found = false;
    // The calls are stored and run later in the loop. They hold references to the paths, the
    // machines and the flag above, which therefore have to outlive this vector.
    const std::vector<std::function<void()>> nullVectors = {
        [&] { post::IsToolpathAlignedToSpindle(*zeroFirst, machine3); },
        [&] { post::Create3axAlignMatrix(*good, noSpindle); },
        [&] { post::FindToolpathRotaryAxis(*zeroLater, found); },
        [&] { post::IsToolpathAlignedToRotaryAxis(*good, noRotary); },
        [&] { post::Create4axAlignMatrix(*good, noRotary); },
    };
    for (size_t i = 0; i < nullVectors.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectError<cadcam::qvcadcamException>(nullVectors[i], 2189, kNullVector);
    }
    // An empty path fails on its missing first move, with code 0 and another exception type than a
    // null vector. The axis search accepts such a path, as the table row without moves shows.
    ExpectError<misc::qvException>([&] { post::IsToolpathAlignedToSpindle(*empty, machine3); }, 0,
                                   "Accessing QV_NULL pointer");
    ExpectError<misc::qvException>([&] { post::Create3axAlignMatrix(*empty, machine3); }, 0,
                                   "Accessing QV_NULL pointer");
}

TEST(CNCMoveGrabber, EveryKindBecomesAFiveAxisMove)
{
    cadcam::qv3axMove three;
    three.SetPosition(P(1, 2, 3));
    three.SetOrientation(P(0, 0.6, 0.8));
    three.SetValue2(250.0);
    three.SetFlag(true);
    three.SetIntValue(4);
    // Prefilled with values that differ from those of the first source, so each check below proves
    // that a member was overwritten.
    cadcam::qv5axMove target(P(9, 9, 9), kX, kY, kZ, 7, true, 10.0, false, 1, 2.0);
    post::qvCNCMoveGrabber grabber(target);
    three.AcceptVisitor(grabber);
    ExpectNear(P(1, 2, 3), target.GetPosition(), 0.0);
    ExpectNear(P(0, 0.6, 0.8), target.GetOrientation(), 0.0);
    // A three-axis move has no auxiliary vectors of its own. Its position and orientation are put
    // there, the integer drops from 7 to 0 and the present flag from true to false.
    ExpectNear(P(1, 2, 3), target.GetAuxVector1(), 0.0);
    ExpectNear(P(0, 0.6, 0.8), target.GetAuxVector2(), 0.0);
    EXPECT_EQ(0, target.GetAuxInteger());
    EXPECT_FALSE(target.GetAuxVectorsPresent());
    EXPECT_EQ(250.0, target.GetValue2());
    EXPECT_TRUE(target.GetFlag());
    EXPECT_EQ(4, target.GetIntValue());

    const cadcam::qv5axMove five(P(4, 5, 6), kY, P(7, 8, 9), kX, 3, true, 80.0, false, 2, 5.0);
    cadcam::qv5axMove copy(five);
    // The same grabber and target are used again, so nothing of the three-axis move may remain:
    // the present flag has to come back to true and the integer becomes 3.
    copy.AcceptVisitor(grabber);
    ExpectNear(P(4, 5, 6), target.GetPosition(), 0.0);
    ExpectNear(kY, target.GetOrientation(), 0.0);
    ExpectNear(P(7, 8, 9), target.GetAuxVector1(), 0.0);
    ExpectNear(kX, target.GetAuxVector2(), 0.0);
    EXPECT_EQ(3, target.GetAuxInteger());
    EXPECT_TRUE(target.GetAuxVectorsPresent());
    EXPECT_EQ(80.0, target.GetValue2());
    EXPECT_EQ(5.0, target.GetValue1());

    // A plain move leaves the target as it was.
    cadcam::qvCNCMove plain;
    plain.SetPosition(P(-1, -1, -1));
    // The refusal comes before the target is written, so the position (4, 5, 6) and the integer 3
    // of the previous visit are still there.
    ExpectError<post::qvPostException>([&] { plain.AcceptVisitor(grabber); }, 2503,
                                       "Use of a member function of an abstract class.");
    ExpectNear(P(4, 5, 6), target.GetPosition(), 0.0);
    EXPECT_EQ(3, target.GetAuxInteger());
}

} // namespace
} // namespace test_toolpath_alignment
