/*
 * Posts small tool paths through the four-axis creator and compares the moves, their order, flags,
 * angles and errors with values worked out independently. A Rig gathers a machine, parameters,
 * control, origin and tool length and builds a creator from them; Path turns plain move rows into
 * a tool path. The central check undoes the rotation of a posted move in long double, which should
 * give back its own part position and tool axis, and for moves taken from the path also the source
 * move after its placement. The creator keeps its list and its table-rotation step between runs,
 * so several tests post more than once on one creator and depend on that order.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_4axis_creator
{
namespace
{

using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;
using Creator = qvPosted4axTPCreator;

// The digits go beyond double, so where long double is the wider type the expected values carry
// less rounding error than the posted ones they are compared with.
const long double kPi = 3.14159265358979323846264338327950288L;

// ---- The test's own geometry, in long double ----

struct L3
{
    long double x, y, z;
};

L3 ToL(const P& p)
{
    return {p.x, p.y, p.z};
}
L3 operator+(const L3& a, const L3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
L3 operator-(const L3& a, const L3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
L3 operator*(long double s, const L3& a)
{
    return {s * a.x, s * a.y, s * a.z};
}
long double Dot(const L3& a, const L3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The sign order is the right-handed one, x cross y gives +z. Turn gets its sense of rotation from
// here, so swapping the terms would flip every expected angle.
L3 Cross(const L3& a, const L3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be null, since its length is a divisor.
L3 Unit(const L3& a)
{
    return (1.0L / std::sqrt(Dot(a, a))) * a;
}

// Right-handed turn of the point by the angle in degrees about the line
// through the point c along d (Rodrigues).
L3 Turn(const L3& p, const L3& direction, const L3& c, long double degrees)
{
    // The direction may have any length but zero. The formula below needs a unit vector, otherwise
    // the turned point would be scaled as well.
    const L3 d = Unit(direction);
    const L3 v = p - c;
    const long double a = degrees * kPi / 180.0L;
    // For example, (0, 1, 0) turned by 90 about x: the cosine term vanishes, the cross product
    // gives (0, 0, 1), the part along the axis is 0, so the result is (0, 0, 1).
    const L3 turned =
        std::cos(a) * v + std::sin(a) * Cross(d, v) + ((1.0L - std::cos(a)) * Dot(d, v)) * d;
    return turned + c;
}

// Row-major 3 x 4 map: rotation and translation.
struct Affine
{
    // The default is the identity, so a plain Affine() stands for a path that is not moved at all.
    // Code that sums into the entries has to clear them first.
    long double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    L3 t{0, 0, 0};

    L3 Point(const L3& p) const { return Direction(p) + t; }
    // Leaves the translation out, because a tool axis has no place in space. Positions go through
    // Point, orientations through this.
    L3 Direction(const L3& p) const
    {
        return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z,
                r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
                r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
    }
};

// Turn about x by the angle, then the translation.
Affine TurnAboutX(long double degrees, const L3& t)
{
    Affine a;
    // The signs match Turn about +x. An orientation made by AtAngle(a) therefore becomes AtAngle(a
    // - degrees): the table then has that much less to turn to bring it onto the spindle.
    const long double c = std::cos(degrees * kPi / 180.0L), s = std::sin(degrees * kPi / 180.0L);
    a.r[1][1] = c;
    a.r[1][2] = -s;
    a.r[2][1] = s;
    a.r[2][2] = c;
    a.t = t;
    return a;
}

MatrixPointer ToMatrix(const Affine& a)
{
    MatrixPointer m(new cadcam::qvMatrix<double, 4, 4>());
    // The loops fill the upper three rows only, so the last row (0, 0, 0, 1) comes from here. The
    // translation goes into the last column, as for column vectors.
    m->SetIdentity();
    const long double t[3] = {a.t.x, a.t.y, a.t.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            (*m)(row, column) = static_cast<double>(a.r[row][column]);
        (*m)(row, 3) = static_cast<double>(t[row]);
    }
    return m;
}

// The tolerance is absolute and holds for each coordinate separately. A miss does not stop the
// test, so one run can show several wrong coordinates.
void ExpectNear(const L3& expected, const P& actual, double tolerance, const std::string& what)
{
    EXPECT_NEAR(static_cast<double>(expected.x), actual.x, tolerance) << what;
    EXPECT_NEAR(static_cast<double>(expected.y), actual.y, tolerance) << what;
    EXPECT_NEAR(static_cast<double>(expected.z), actual.z, tolerance) << what;
}

// ---- Machines, paths, creators ----

struct Machine
{
    // The defaults describe a table about +x through the origin, a spindle along +z and travels
    // wide enough for the small paths used here. A test sets just the fields it is about. A null
    // workpiece pointer means that no workpiece transform is given.
    int32_t configuration = post::qv4axMachDef::ROTARY_TABLE;
    P spindle{0, 0, 1};
    P axis{1, 0, 0};
    P axisPoint{0, 0, 0};
    double minAngle = -360.0, maxAngle = 360.0;
    P minimum{-1e4, -1e4, -1e4}, maximum{1e4, 1e4, 1e4};
    MatrixPointer workpiece;
    measures::qvUnitsFactory::Units units = qvUnitsFactory::METRIC;

    // Reads the fields at the time of the call. Changing a configuration, axis or limit afterwards
    // has no effect on a definition already built, so a test sets its fields before it calls Make.
    post::qv4axMachDef Definition() const
    {
        return post::qv4axMachDef(configuration, units, spindle, axis, axisPoint, minAngle,
                                  maxAngle, minimum, maximum, P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                                  workpiece, MatrixPointer(), true);
    }
};

// The rapid flag comes last and has a default, so that rows may give just a position and an
// orientation.
struct Move
{
    P position;
    P orientation;
    bool rapid = false;
};

// The orientation that the table about +x turns onto the spindle (0, 0, 1)
// by the angle.
P AtAngle(double degrees)
{
    // Angles a full turn apart give the same vector up to rounding, so a path cannot say which
    // turn it means: AtAngle(-160) and AtAngle(200) are one orientation. Which of them is posted
    // depends on the creator's fitting and winding, and that is what the angle tests look at.
    const double a = degrees * static_cast<double>(kPi) / 180.0;
    return P(0.0, std::sin(a), std::cos(a));
}

misc::qvAutoPointer<cadcam::qvToolPath>
Path(const std::vector<Move>& moves, measures::qvUnitsFactory::Units units = qvUnitsFactory::METRIC)
{
    misc::qvAutoPointer<cadcam::qvToolPath> path(new cadcam::qvToolPath(units));
    for (const Move& m : moves)
    {
        // The raw pointer lives only until PushBack, where a MovePointer takes it over.
        cadcam::qv3axMove* move = new cadcam::qv3axMove();
        move->SetPosition(m.position);
        move->SetOrientation(m.orientation);
        move->SetValue2(500.0);
        move->SetFlag(m.rapid);
        path->PushBack(MovePointer(move));
    }
    return path;
}

// Moves only where the path has them: no intermediate moves.
post::qvLTXParam WithoutInterpolation()
{
    // Tests that count moves or address them by index need this. With the linear and the angle
    // step switched off, what remains beyond the path's own moves are the pairs inserted at large
    // angle jumps and the moves of a rewind.
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetUseLinearStep(false);
    parameters.SetAngleStep(0.0);
    return parameters;
}

struct Rig
{
    Machine machine;
    // Interpolation stays as the parameters set it by default. A test that expects an exact number
    // of moves replaces them by WithoutInterpolation.
    post::qvLTXParam parameters = post::qvLTXParam(qvUnitsFactory::METRIC);
    post::qv5axControlDef control;
    P origin{0, 0, 0};
    double toolLength = 0.0;

    // Being const, it can build several independent creators from one setup. Tests also copy a
    // Rig, change one field and build a second creator to compare.
    Creator Make() const
    {
        return Creator(machine.Definition(), control, parameters, origin, toolLength,
                       post::qvMachDynamics());
    }
};

std::vector<post::qvPosted4axMove> Moves(const Creator& creator)
{
    // Returns copies, so the result stays valid when the creator posts again or is destroyed. A
    // null list, as before the first run, gives an empty vector.
    std::vector<post::qvPosted4axMove> moves;
    if (!creator.GetPostedList().IsNull())
        for (const post::qvPosted4axMove& m : *creator.GetPostedList())
            moves.push_back(m);
    return moves;
}

std::vector<double> Angles(const Creator& creator)
{
    std::vector<double> angles;
    for (const post::qvPosted4axMove& m : Moves(creator))
        angles.push_back(m.GetAngle());
    return angles;
}

void ExpectAngles(const std::vector<double>& expected, const Creator& creator, double tolerance)
{
    const std::vector<double> angles = Angles(creator);
    // A wrong count ends this helper before the loop could read past the shorter list. It does not
    // end the calling test, which goes on with its next line.
    ASSERT_EQ(expected.size(), angles.size());
    for (size_t i = 0; i < angles.size(); ++i)
        EXPECT_NEAR(expected[i], angles[i], tolerance) << "move " << i;
}

using qvtest::ExpectError;

// ---- The oracle: every posted move brought back to the part ----

// The tip in part coordinates and the tool axis of a posted move, from its
// machine position and angle alone: a table turns the part about its axis
// line, a head turns the tool about the line through the machine point
// plus the axis point.
void ExpectMoveComesBack(const Rig& setup, const post::qvPosted4axMove& move,
                         const std::string& what)
{
    const Machine& m = setup.machine;
    // The spindle is made a unit vector because it is multiplied by the tool length below. The
    // rotary axis may stay as it is, since Turn normalizes it.
    const L3 s = Unit(ToL(m.spindle)), d = ToL(m.axis), a = ToL(m.axisPoint);
    const L3 machine = ToL(move.GetMachinePosition());
    const long double angle = move.GetAngle();
    const L3 lift = static_cast<long double>(setup.toolLength) * s;
    L3 tip, axis;
    if (m.configuration == post::qv4axMachDef::ROTARY_TABLE)
    {
        // Undoes the posting in reverse order: take off the tool length, turn back about the axis
        // line, take off the origin. With the axis x through the origin, length 75 and angle 90,
        // the tip (1, 2, 3) is posted at (1, -3, 77); taking off the length gives (1, -3, 2) and
        // turning by -90 gives (1, 2, 3) again.
        tip = Turn(machine - lift, d, a, -angle) - ToL(setup.origin);
        // A direction is turned about the origin, not about the axis point, or the offset of the
        // axis would leak into it.
        axis = Turn(s, d, L3{0, 0, 0}, -angle);
    }
    else
    {
        // The pivot is at machine + a, and the arm from it to the tip turns with the head. At
        // angle 0 the axis point cancels and the tip is machine - lift - origin. At 90 about x,
        // with the axis point (0, 4, 120) and length 60, the arm (0, 4, 180) becomes (0, -180, 4),
        // so the tip before the origin is machine + (0, 184, 116).
        tip = machine + a - Turn(a + lift, d, L3{0, 0, 0}, angle) - ToL(setup.origin);
        axis = Turn(s, d, L3{0, 0, 0}, angle);
    }
    // Both sides come from the posted move, so this proves that its fields agree with each other
    // and with the machine. It does not prove that the move belongs to the path;
    // ExpectListComesBack adds that for moves with a source.
    ExpectNear(tip, move.GetPartPosition(), 1e-9, what + " tip");
    ExpectNear(axis, move.GetToolOrientation(), 1e-9, what + " axis");
}

// Moves posted from a path move (not inserted) also reach that move as the
// align matrix and the workpiece transform place it.
void ExpectListComesBack(const Rig& setup, const Creator& creator, const std::vector<Move>& path,
                         const Affine& place)
{
    const std::vector<post::qvPosted4axMove> moves = Moves(creator);
    ASSERT_FALSE(moves.empty());
    int fromPath = 0;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const post::qvPosted4axMove& move = moves[i];
        const std::string what = "move " + std::to_string(i);
        ExpectMoveComesBack(setup, move, what);
        // The index is used as a source only when the move has an input record and is not an
        // inserted one. An inserted move carries the index of a neighbour but lies elsewhere, so
        // comparing it with that source would fail.
        if (move.HasNoInput() || move.IsInputInserted())
            continue;
        // Uses at(), so an index outside the path throws and fails the test instead of reading
        // past the vector.
        const Move& source = path.at(static_cast<size_t>(move.GetInputMoveIndex()));
        ExpectNear(place.Point(ToL(source.position)), move.GetPartPosition(), 1e-9,
                   what + " source tip");
        ExpectNear(place.Direction(ToL(source.orientation)), move.GetToolOrientation(), 1e-9,
                   what + " source axis");
        ++fromPath;
    }
    // The number of source moves must match exactly, so a lost or doubled move is noticed. For
    // that reason the paths given here must not hold duplicates that the creator would filter out.
    EXPECT_EQ(static_cast<int>(path.size()), fromPath);
}

// A wavy line whose orientation swings about x, smoothly or, with jumps,
// from -70 to 70 degrees and back at every move.
std::vector<Move> SwingingPath(int count, bool jumps)
{
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i)
    {
        const double t = i / 4.0;
        // The smooth swing stays within 60 degrees and changes by at most about 10.5 per move (60
        // * 0.7 / 4). With jumps, neighbours are 140 degrees apart, enough for the creator to
        // insert a retract and an approach.
        const double angle = jumps ? (i % 2 == 0 ? -70.0 : 70.0) : 60.0 * std::sin(0.7 * t);
        // Moves 3, 10, 17 and so on are rapid, so both kinds of move pass through the check.
        moves.push_back(
            {P(3.0 * i - 20.0, 10.0 * std::sin(t), 5.0 * std::cos(t)), AtAngle(angle), i % 7 == 3});
    }
    return moves;
}

// ---- Tests ----

TEST(FourAxisCreator, EveryPostedMoveComesBackThroughTheRotation)
{
    // The cases add one influence after another: axis offset with origin and tool length, align
    // matrix, workpiece transform, then the head in place of the table and large jumps. The name
    // of the first case to fail hints at the influence that is wrong.
    struct Case
    {
        const char* name;
        int32_t configuration;
        P axisPoint;
        P origin;
        double toolLength;
        bool align;
        bool workpiece;
        bool jumps;
    };
    const Case cases[] = {
        {"table through the origin", post::qv4axMachDef::ROTARY_TABLE, P(), P(), 0.0, false, false,
         false},
        {"table off the origin", post::qv4axMachDef::ROTARY_TABLE, P(10, -20, 30), P(1, 2, 3), 75.0,
         false, false, false},
        {"table with align matrix", post::qv4axMachDef::ROTARY_TABLE, P(10, -20, 30), P(1, 2, 3),
         75.0, true, false, false},
        {"table with workpiece transform", post::qv4axMachDef::ROTARY_TABLE, P(10, -20, 30),
         P(1, 2, 3), 75.0, true, true, false},
        {"head", post::qv4axMachDef::ROTARY_HEAD, P(0, 4, 120), P(-5, 0, 2), 60.0, false, false,
         false},
        {"head with align matrix", post::qv4axMachDef::ROTARY_HEAD, P(0, 4, 120), P(-5, 0, 2), 60.0,
         true, false, false},
        {"table, large jumps", post::qv4axMachDef::ROTARY_TABLE, P(10, -20, 30), P(1, 2, 3), 75.0,
         true, false, true},
    };
    // Both transforms turn about x, which is also the rotary axis. The orientations therefore stay
    // perpendicular to it, as a four-axis path needs; a turn about another axis would make the
    // creator refuse the path.
    const Affine align = TurnAboutX(20.0L, L3{5, -3, 2});
    const Affine workpiece = TurnAboutX(-35.0L, L3{-7, 11, 4});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig setup;
        setup.machine.configuration = c.configuration;
        setup.machine.axisPoint = c.axisPoint;
        setup.origin = c.origin;
        setup.toolLength = c.toolLength;
        // The workpiece transform belongs to the machine definition and has to be there before
        // Make. The align matrix is set on the finished creator.
        if (c.workpiece)
            setup.machine.workpiece = ToMatrix(workpiece);
        if (c.jumps)
            setup.parameters = WithoutInterpolation();
        Creator creator = setup.Make();
        Affine place;
        if (c.align)
        {
            creator.SetAlignMatrix(ToMatrix(align));
            place = align;
        }
        // The align matrix acts first and the workpiece transform second, so the expected map is
        // their product in that order. The product includes the align matrix unconditionally, so a
        // case with a workpiece also needs its align flag set.
        if (c.workpiece)
        {
            Affine both;
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                {
                    // The entry starts as part of an identity matrix and must be cleared before
                    // the products are summed.
                    both.r[r][k] = 0;
                    for (int j = 0; j < 3; ++j)
                        both.r[r][k] += workpiece.r[r][j] * align.r[j][k];
                }
            // The translation of the align matrix is itself moved by the workpiece transform:
            // workpiece rotation times align.t, plus the workpiece translation.
            both.t = workpiece.Point(align.t);
            place = both;
        }
        const std::vector<Move> path = SwingingPath(40, c.jumps);
        creator.PostRun(*Path(path), false, true);
        ExpectListComesBack(setup, creator, path, place);
        if (c.jumps)
        {
            // Retract and approach pairs were inserted and come back as well.
            EXPECT_GT(creator.GetPostedList()->GetCount(), path.size());
        }
    }
}

// A single rotary axis can bring a tool onto the spindle only if both make the same angle with
// that axis. Here this means 90 degrees, so any x component of the orientation is an error. The
// rows sit on both sides of the tolerance: 5e-11 passes, 1e-9 does not.
TEST(FourAxisCreator, OrientationsMustKeepTheSpindleAngleWithTheAxis)
{
    const char* const text =
        "Current toolpath is not for 4 axes machine. Posting process exception.";
    struct Case
    {
        const char* name;
        double tiltAlongAxis;
        bool refused;
    };
    const Case cases[] = {
        {"perpendicular", 0.0, false},
        {"within the tool-axis tolerance", 5e-11, false},
        {"beyond it", 1e-9, true},
        {"tilted", 0.1, true},
    };
    {
        Rig setup;
        Creator creator = setup.Make();
        // The null orientation in the second move fails earlier, while it is normalized, and with
        // another exception type than the angle check.
        ExpectError<qvcadcamException>(
            [&] {
                creator.Post(*Path({{P(), AtAngle(0.0)}, {P(1, 0, 0), P()}}), false);
            },
            2189, "Can't normalize null vector.");
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig setup;
        setup.parameters = WithoutInterpolation();
        Creator creator = setup.Make();
        const P o = AtAngle(30.0);
        // The first move is valid in every row, so the second one alone decides the outcome.
        const std::vector<Move> path = {{P(0, 0, 0), AtAngle(10.0)},
                                        {P(1, 0, 0), P(c.tiltAlongAxis, o.y, o.z)}};
        if (c.refused)
            ExpectError<post::qvPostException>([&] { creator.Post(*Path(path), false); }, 5030,
                                               text);
        else
            EXPECT_EQ(2u, creator.Post(*Path(path), false)->GetCount());
    }
}

// The constructor takes a pointer to the base definition, so the kind of machine can be checked at
// run time only. A three-axis definition and a null pointer fail with different exception types; a
// four-axis one is accepted and can be read back.
TEST(FourAxisCreator, ConstructionTakesOnlyAFourAxisDefinition)
{
    const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    misc::qvAutoPointer<post::qvMachDef> three(new post::qv3axMachDef(
        qvUnitsFactory::METRIC, P(0, 0, 1), P(-1, -1, -1), P(1, 1, 1), P(1, 0, 0), P(0, 1, 0),
        P(0, 0, 1), MatrixPointer(), MatrixPointer(), true));
    ExpectError<post::qvPostException>(
        [&] {
            Creator creator(three, post::qv5axControlDef(), parameters, P(), 0.0,
                            post::qvMachDynamics());
        },
        5043, "Wrong static method called.");
    ExpectError<misc::qvException>(
        [&]
        {
            Creator creator(misc::qvAutoPointer<post::qvMachDef>(), post::qv5axControlDef(),
                            parameters, P(), 0.0, post::qvMachDynamics());
        },
        0, "Accessing QV_NULL pointer");
    misc::qvAutoPointer<post::qvMachDef> four(new post::qv4axMachDef(Machine().Definition()));
    Creator creator(four, post::qv5axControlDef(), parameters, P(), 0.0, post::qvMachDynamics());
    EXPECT_EQ(qvPostedTPCreator::INSTANCE_4AX, creator.GetInstanceType());
    EXPECT_EQ(post::qv4axMachDef::ROTARY_TABLE, creator.GetMachDef().GetConfiguration());
}

// A table along the spindle, a machine that reaches x only near 0 and y
// from -100 to 1: a point 50 from the axis fits only on the -y half axis,
// the last of the four table-rotation steps.
Rig TableRotationSetup()
{
    Rig setup;
    setup.machine.axis = P(0, 0, 1);
    // A point at radius 50 gives x = 50 on the +x half axis, y = 50 on +y and x = -50 on -x, each
    // outside these limits. On -y it gives y = -50, which lies between -100 and 1.
    setup.machine.minimum = P(-1, -100, -100);
    setup.machine.maximum = P(1, 1, 100);
    // The rotary travel is practically open, so that translation alone decides whether a step
    // fits.
    setup.machine.minAngle = -1e5;
    setup.machine.maxAngle = 1e5;
    setup.parameters = WithoutInterpolation();
    setup.parameters.SetInterpolationType(4);
    setup.parameters.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    return setup;
}

std::vector<Move> Circle(double radius, int count)
{
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i)
    {
        // Neighbours are 0.4 radians apart at the same radius. The table can bring each of them to
        // the same x and y by its angle alone, so just the angle and z differ between the posted
        // moves.
        const double a = 0.4 * i;
        moves.push_back({P(radius * std::cos(a), radius * std::sin(a), -1.0 * i), P(0, 0, 1)});
    }
    return moves;
}

TEST(FourAxisCreator, TableRotationPostsAgainUntilThePathFits)
{
    const Rig setup = TableRotationSetup();
    Creator creator = setup.Make();
    // Close to the axis: fits at once, on the +x half axis.
    const std::vector<Move> near = Circle(0.5, 3);
    // The last argument appends the run behind the moves already posted; the second PostRun below
    // relies on that to keep these three in front.
    creator.PostRun(*Path(near), false, true);
    ASSERT_EQ(3u, creator.GetPostedList()->GetCount());
    for (const post::qvPosted4axMove& m : Moves(creator))
    {
        EXPECT_NEAR(0.5, m.GetMachinePosition().x, 1e-12);
        EXPECT_NEAR(0.0, m.GetMachinePosition().y, 1e-12);
    }
    // Far from it: the fourth posting fits. The attempts leave nothing behind
    // and the earlier run's moves stay in front.
    const std::vector<Move> far = Circle(50.0, 4);
    creator.PostRun(*Path(far), false, true);
    const std::vector<post::qvPosted4axMove> moves = Moves(creator);
    ASSERT_EQ(7u, moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const bool first = i < 3;
        // The input index counts within its own run, so the list reads 0, 1, 2 and then 0, 1, 2,
        // 3.
        EXPECT_EQ(first ? static_cast<int>(i) : static_cast<int>(i - 3),
                  moves[i].GetInputMoveIndex());
        EXPECT_NEAR(first ? 0.5 : 0.0, moves[i].GetMachinePosition().x, 1e-9) << i;
        EXPECT_NEAR(first ? 0.0 : -50.0, moves[i].GetMachinePosition().y, 1e-9) << i;
    }
    for (size_t i = 0; i < moves.size(); ++i)
        ExpectMoveComesBack(setup, moves[i], "move " + std::to_string(i));
    // The table stays at its last step: a later path that leaves the limits
    // has no step left.
    ExpectError<post::qvPostException>(
        [&] { creator.PostRun(*Path(Circle(150.0, 2)), false, true); }, 5008,
        "The machine limits are reached and exceeded for:\n\n\tY = -150.00 (min.-100.00)");
}

// At radius 150 the -y half axis fails too, because -150 is below -100. The message names Y, so
// the error of the last step is the one that reaches the caller, not the X error of the first.
TEST(FourAxisCreator, APathThatNeverFitsThrowsTheLimitMessage)
{
    Creator creator = TableRotationSetup().Make();
    ExpectError<post::qvPostException>(
        [&] { creator.PostRun(*Path(Circle(150.0, 3)), false, true); }, 5008,
        "The machine limits are reached and exceeded for:\n\n\tY = -150.00 (min.-100.00)");
    // Without limit checks the table is not turned: the first move stays at +x.
    Rig unchecked = TableRotationSetup();
    // With nothing checked, the first attempt counts as fitting although x = 150 is far outside
    // the maximum of 1.
    unchecked.parameters.SetMachineLimits(post::qvLTXParam::NO_LIMITS);
    Creator free = unchecked.Make();
    free.PostRun(*Path(Circle(150.0, 3)), false, true);
    EXPECT_NEAR(150.0, Moves(free).front().GetMachinePosition().x, 1e-9);
}

// A full turn is added or taken off only if the result lies within the limits: 90 becomes -270 in
// [-360, 0]. For [0, 90], -160 would become 200, which is outside too, so the angle stays as it
// was and no error is expected here.
TEST(FourAxisCreator, AnglesAreFittedIntoTheRotaryLimitsWhereOneTurnDoes)
{
    struct Case
    {
        double minAngle, maxAngle, posted, expected;
    };
    const Case cases[] = {
        {-360.0, 0.0, 90.0, -270.0},
        {0.0, 360.0, -10.0, 350.0},
        {0.0, 90.0, -160.0, -160.0},
        {-90.0, 90.0, 45.0, 45.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.posted) + " in [" + std::to_string(c.minAngle) + ", " +
                     std::to_string(c.maxAngle) + "]");
        Rig setup;
        setup.machine.minAngle = c.minAngle;
        setup.machine.maxAngle = c.maxAngle;
        setup.parameters = WithoutInterpolation();
        Creator creator = setup.Make();
        creator.Post(*Path({{P(1, 2, 3), AtAngle(c.posted)}}), false);
        ExpectAngles({c.expected}, creator, 1e-9);
        ExpectMoveComesBack(setup, Moves(creator).front(), "fitted");
    }
    // An angle that one turn cannot bring into [0, 90] stays: 200, wound by
    // the first run, is kept when the second run fits the list again.
    Rig setup;
    setup.machine.minAngle = 0.0;
    setup.machine.maxAngle = 90.0;
    setup.parameters = WithoutInterpolation();
    Creator creator = setup.Make();
    // The second angle comes in as -160 and is wound to 200, 50 degrees from its neighbour at 150
    // instead of 310. A turn less would give -210 and -160, both outside [0, 90], so both angles
    // stay.
    creator.Post(*Path({{P(0, 0, 0), AtAngle(150.0)}, {P(1, 0, 0), AtAngle(-160.0)}}), false);
    ExpectAngles({150.0, 200.0}, creator, 1e-9);
    // The step from 200 down to 85 is 115 degrees, less than half a turn, so 85 needs no winding
    // and no retract is inserted.
    creator.Post(*Path({{P(2, 0, 0), AtAngle(85.0)}}), false);
    ExpectAngles({150.0, 200.0, 85.0}, creator, 1e-9);
}

TEST(FourAxisCreator, WindingKeepsNeighboursWithinHalfATurn)
{
    Rig setup;
    setup.machine.minAngle = 0.0;
    setup.machine.maxAngle = 360.0;
    setup.parameters = WithoutInterpolation();
    Creator creator = setup.Make();
    creator.Post(*Path({{P(0, 0, 0), AtAngle(-10.0)},
                        {P(1, 0, 0), AtAngle(10.0)},
                        {P(2, 0, 0), AtAngle(30.0)}}),
                 false);
    // The first angle, -10, is fitted to 350. The next ones, 10 and 30, lie in the range already
    // but are wound on to 370 and 390 to stay 20 degrees from their neighbours. Short steps thus
    // win over the limits, even past 360.
    ExpectAngles({350.0, 370.0, 390.0}, creator, 1e-9);
    for (const post::qvPosted4axMove& m : Moves(creator))
        ExpectMoveComesBack(setup, m, "wound");
}

TEST(FourAxisCreator, LargeAngleJumpsGetARetractAndAnApproach)
{
    // A feed move whose rotation exceeds the jump limit would drag the tool through the part while
    // the table turns. The creator instead leaves along the tool axis, turns while clear of the
    // part and comes back, so two moves become four.
    Rig setup;
    setup.parameters = WithoutInterpolation();
    const P first(0, 0, 0), second(10, 0, 0);
    {
        SCOPED_TRACE("0 then 150");
        Creator creator = setup.Make();
        creator.Post(*Path({{first, AtAngle(0.0)}, {second, AtAngle(150.0)}}), false);
        const std::vector<post::qvPosted4axMove> moves = Moves(creator);
        ASSERT_EQ(4u, moves.size());
        const double distance = setup.parameters.GetRetractDistance();
        const post::qvPosted4axMove& retract = moves[1];
        const post::qvPosted4axMove& approach = moves[2];
        EXPECT_FALSE(moves[0].IsRapid());
        EXPECT_TRUE(retract.IsRapid());
        EXPECT_TRUE(approach.IsRapid());
        EXPECT_FALSE(moves[3].IsRapid());
        // The retract keeps the old angle and the approach already has the new one, so the
        // rotation happens between them, away from the part.
        EXPECT_NEAR(0.0, retract.GetAngle(), 1e-9);
        EXPECT_NEAR(150.0, approach.GetAngle(), 1e-9);
        ExpectNear(ToL(first) + static_cast<long double>(distance) * ToL(AtAngle(0.0)),
                   retract.GetPartPosition(), 1e-9, "retract");
        // The offset follows the tool axis in part coordinates: at 150 degrees it is (0, 0.5,
        // -0.866) times the distance. The table turns this onto +z, so in the machine the tool
        // still comes straight down along the spindle.
        ExpectNear(ToL(second) + static_cast<long double>(distance) * ToL(AtAngle(150.0)),
                   approach.GetPartPosition(), 1e-9, "approach");
        // Each takes the block of the move it comes from, marked inserted.
        EXPECT_EQ(0, retract.GetInputMoveIndex());
        EXPECT_EQ(1, approach.GetInputMoveIndex());
        EXPECT_TRUE(retract.IsInputInserted());
        EXPECT_TRUE(approach.IsInputInserted());
        EXPECT_FALSE(moves[3].IsInputInserted());
        for (size_t i = 0; i < moves.size(); ++i)
            ExpectMoveComesBack(setup, moves[i], "move " + std::to_string(i));
    }
    {
        SCOPED_TRACE("retract to the machine limits");
        Rig limits = setup;
        // In this mode the height comes from the machine and not from the retract distance: both
        // inserted moves have to lie at the upper z limit of 40.
        limits.machine.maximum.z = 40.0;
        limits.parameters.SetRetractToMachineLimits(true);
        Creator creator = limits.Make();
        creator.Post(*Path({{first, AtAngle(0.0)}, {second, AtAngle(150.0)}}), false);
        const std::vector<post::qvPosted4axMove> moves = Moves(creator);
        ASSERT_EQ(4u, moves.size());
        for (size_t i : {1, 2})
        {
            EXPECT_TRUE(moves[i].IsRapid());
            EXPECT_NEAR(40.0, moves[i].GetMachinePosition().z, 1e-9);
            EXPECT_EQ(static_cast<int32_t>(i - 1), moves[i].GetInputMoveIndex());
            EXPECT_TRUE(moves[i].IsInputInserted());
        }
        for (size_t i = 0; i < moves.size(); ++i)
            ExpectMoveComesBack(limits, moves[i], "move " + std::to_string(i));
    }
    {
        SCOPED_TRACE("a rapid move");
        Creator creator = setup.Make();
        creator.Post(*Path({{first, AtAngle(0.0)}, {second, AtAngle(150.0), true}}), false);
        // The target move is already rapid, so no pair is put in front of it although the step is
        // the same 150 degrees.
        EXPECT_EQ(2u, creator.GetPostedList()->GetCount());
    }
    {
        SCOPED_TRACE("a step equal to the threshold");
        Creator probe = setup.Make();
        const std::vector<Move> path = {{first, AtAngle(0.0)}, {second, AtAngle(120.0)}};
        probe.Post(*Path(path), false);
        const std::vector<double> angles = Angles(probe);
        ASSERT_EQ(2u, angles.size());
        // The limit has to equal the creator's own step to the last bit. The angle has gone
        // through sine, cosine and back, so 120.0 itself may miss it; a first run supplies the
        // real value.
        const double step = mathdef::AngleDifference(angles[0], angles[1]);
        EXPECT_NEAR(120.0, step, 1e-9);
        Rig equal = setup;
        equal.parameters.SetLargeAngleJumpLimit(step);
        Creator atThreshold = equal.Make();
        atThreshold.Post(*Path(path), false);
        EXPECT_EQ(2u, atThreshold.GetPostedList()->GetCount());
        Rig below = setup;
        // The next smaller double puts the step just above the limit. Together with the equal case
        // this fixes the comparison: a pair is inserted for a step greater than the limit, not for
        // one equal to it.
        below.parameters.SetLargeAngleJumpLimit(std::nextafter(step, 0.0));
        Creator belowThreshold = below.Make();
        belowThreshold.Post(*Path(path), false);
        EXPECT_EQ(4u, belowThreshold.GetPostedList()->GetCount());
    }
}

TEST(FourAxisCreator, ControlModeWrapsTheAnglesLast)
{
    struct Case
    {
        post::qv5axControlDef::angleLimit mode;
        std::vector<double> expected;
    };
    // Winding first gives 170, 190, 180. The control range is applied after that: in the -180 to
    // 180 mode 190 becomes -170, while 180 stays on its edge. If winding came last, -170 would
    // turn into 190 again.
    const Case cases[] = {
        {post::qv5axControlDef::NO_LIMIT, {170.0, 190.0, 180.0}},
        {post::qv5axControlDef::LIMIT_180_180, {170.0, -170.0, 180.0}},
        {post::qv5axControlDef::LIMIT_0_360, {170.0, 190.0, 180.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rig setup;
        setup.parameters = WithoutInterpolation();
        setup.control.SetFirstAngleLimit(c.mode);
        // The second mode does not touch the one angle.
        setup.control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_0_360);
        Creator creator = setup.Make();
        creator.Post(*Path({{P(0, 0, 0), AtAngle(170.0)},
                            {P(1, 0, 0), AtAngle(-170.0)},
                            {P(2, 0, 0), AtAngle(180.0)}}),
                     false);
        ExpectAngles(c.expected, creator, 1e-9);
    }
}

// With false as the last argument the new run goes in front of the earlier moves, without
// reversing them: the second path's 5, 6 come before the first path's 0, 1.
TEST(FourAxisCreator, AppendClearPutsTheRunInFrontInItsOrder)
{
    Rig setup;
    setup.parameters = WithoutInterpolation();
    Creator creator = setup.Make();
    creator.PostRun(*Path({{P(0, 0, 0), AtAngle(0.0)}, {P(1, 0, 0), AtAngle(5.0)}}), false, true);
    creator.PostRun(*Path({{P(5, 0, 0), AtAngle(10.0)}, {P(6, 0, 0), AtAngle(15.0)}}), false,
                    false);
    std::vector<double> x;
    for (const post::qvPosted4axMove& m : Moves(creator))
        x.push_back(m.GetPartPosition().x);
    EXPECT_EQ((std::vector<double>{5, 6, 0, 1}), x);
}

TEST(FourAxisCreator, SetMachDefAndAssignmentPostForTheNewMachine)
{
    Rig first;
    first.parameters = WithoutInterpolation();
    // The two rigs differ in the machine alone, so a result that matches the second rig shows that
    // the creator has dropped the first definition.
    Rig second = first;
    second.machine.axisPoint = P(40, -30, 25);
    second.machine.configuration = post::qv4axMachDef::ROTARY_HEAD;
    const std::vector<Move> path = {{P(1, 2, 3), AtAngle(25.0)}, {P(4, 5, 6), AtAngle(-40.0)}};
    {
        SCOPED_TRACE("SetMachDef");
        Creator creator = first.Make();
        misc::qvAutoPointer<post::qvMachDef> definition(
            new post::qv4axMachDef(second.machine.Definition()));
        creator.SetMachDef(definition);
        const post::qv4axMachDef now =
            post::qvMachDefUtils::Cast4axMachDef(*creator.GetMachDefPtr());
        EXPECT_EQ(post::qv4axMachDef::ROTARY_HEAD, now.GetConfiguration());
        EXPECT_EQ(40.0, now.GetRotaryAxisPoint().x);
        creator.Post(*Path(path), false);
        // The oracle runs with the second rig. A creator that still used the table, or the old
        // axis point, would post moves that do not come back through the head's kinematics.
        ExpectListComesBack(second, creator, path, Affine());
    }
    {
        SCOPED_TRACE("operator=");
        Creator creator = first.Make();
        const Creator other = second.Make();
        creator = other;
        creator.Post(*Path(path), false);
        ExpectListComesBack(second, creator, path, Affine());
    }
}

// The mode chooses which limits count: an angle of 31 and a height of 50 are both too large, yet
// each mode reports just its own kind and NO_LIMITS reports neither. The angle 30.00005 exceeds
// the limit by 0.00005 and still passes.
TEST(FourAxisCreator, ListLimitsByTheLimitMode)
{
    const std::string header = "The machine limits are reached and exceeded for:\n\n\t";
    // The last move is posted at machine z 50 when high.
    struct Case
    {
        const char* name;
        int32_t mode;
        double lastAngle;
        bool high;
        uint32_t error;
        std::string text;
    };
    const Case cases[] = {
        {"none", post::qvLTXParam::NO_LIMITS, 31.0, true, 0, ""},
        {"rotary within the list tolerance", post::qvLTXParam::ROTARY_LIMITS, 30.00005, false, 0,
         ""},
        {"rotary beyond it", post::qvLTXParam::ROTARY_LIMITS, 31.0, true, 5008,
         header + "First Rot. Axis = 31.00 (max.30.00)"},
        {"translational", post::qvLTXParam::TRANSLATION_LIMITS, 31.0, true, 5008,
         header + "Z = 50.00 (max.40.00)"},
        {"both", post::qvLTXParam::ALL_LIMITS, 25.0, true, 5008, header + "Z = 50.00 (max.40.00)"},
        {"both, within", post::qvLTXParam::ALL_LIMITS, 25.0, false, 0, ""},
        {"unknown", 7, 0.0, false, 5046, "Unknown machine limits."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig setup;
        setup.machine.minAngle = -30.0;
        setup.machine.maxAngle = 30.0;
        setup.machine.minimum = P(-100, -100, -40);
        setup.machine.maximum = P(100, 100, 40);
        setup.parameters = WithoutInterpolation();
        setup.parameters.SetMachineLimits(static_cast<post::qvLTXParam::MachineLimits>(c.mode));
        const double a = c.lastAngle * static_cast<double>(kPi) / 180.0;
        // The high point lies 50 from the table axis along its own tool direction, so the table
        // turns it to (2, 0, 50) whatever the angle is. The height can therefore break the limit
        // of 40 independently of the angle.
        const P lastPosition = c.high ? P(2, 50 * std::sin(a), 50 * std::cos(a)) : P(2, 0, 0);
        Creator creator = setup.Make();
        const auto path = Path({{P(0, 0, 0), AtAngle(10.0)}, {lastPosition, AtAngle(c.lastAngle)}});
        if (c.error == 0)
        {
            creator.Post(*path, false);
        }
        else
        {
            ExpectError<post::qvPostException>([&] { creator.Post(*path, false); }, c.error,
                                               c.text);
        }
        // Nothing is rolled back: the posted moves stay.
        EXPECT_EQ(2u, creator.GetPostedList()->GetCount());
    }
}

// Posts one move outside any run and follows the order of its steps: fit into the rotary limits,
// wrap for the control, check. With limits from -360 to -5, 90 is fitted to -270, wrapped back to
// 90 by the 0 to 360 mode and then refused.
TEST(FourAxisCreator, SingleMovesAreFittedWrappedAndChecked)
{
    const std::string header = "The machine limits are reached and exceeded for:\n\n\t";
    struct Case
    {
        const char* name;
        int32_t mode;
        post::qv5axControlDef::angleLimit control;
        P position;
        double angle;
        double expected;
        uint32_t error;
        std::string text;
    };
    const Case cases[] = {
        {"no limits, no fitting", post::qvLTXParam::NO_LIMITS, post::qv5axControlDef::NO_LIMIT, P(),
         90.0, 90.0, 0, ""},
        {"rotary: fitted", post::qvLTXParam::ROTARY_LIMITS, post::qv5axControlDef::NO_LIMIT, P(),
         90.0, -270.0, 0, ""},
        {"rotary: within the move tolerance", post::qvLTXParam::ROTARY_LIMITS,
         post::qv5axControlDef::NO_LIMIT, P(), -4.995, -4.995, 0, ""},
        {"fitted, then wrapped by the control, then checked", post::qvLTXParam::ALL_LIMITS,
         post::qv5axControlDef::LIMIT_0_360, P(), 90.0, 0.0, 5008,
         header + "First Rot. Axis = 90.00 (max.-5.00)"},
        {"translational", post::qvLTXParam::TRANSLATION_LIMITS, post::qv5axControlDef::NO_LIMIT,
         P(150, 0, 0), -20.0, 0.0, 5008, header + "X = 150.00 (max.100.00)"},
        {"unknown", 9, post::qv5axControlDef::NO_LIMIT, P(), -20.0, 0.0, 5046,
         "Unknown machine limits."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig setup;
        setup.machine.minAngle = -360.0;
        setup.machine.maxAngle = -5.0;
        setup.machine.minimum = P(-100, -100, -100);
        setup.machine.maximum = P(100, 100, 100);
        setup.parameters.SetMachineLimits(static_cast<post::qvLTXParam::MachineLimits>(c.mode));
        setup.control.SetFirstAngleLimit(c.control);
        const Creator creator = setup.Make();
        cadcam::qv3axMove* move = new cadcam::qv3axMove();
        move->SetPosition(c.position);
        move->SetOrientation(AtAngle(c.angle));
        const MovePointer pointer(move);
        if (c.error != 0)
        {
            ExpectError<post::qvPostException>(
                [&] { creator.PostMoveWithinMachLimits(pointer, post::qvPostedMove::CONTOUR); },
                c.error, c.text);
            continue;
        }
        const auto pair = creator.PostMoveWithinMachLimits(pointer, post::qvPostedMove::CONTOUR);
        ASSERT_FALSE(pair.first.IsNull());
        // The second pointer stays null when a single move is enough.
        EXPECT_TRUE(pair.second.IsNull());
        EXPECT_NEAR(c.expected, pair.first->GetAngle(), 1e-9);
        ExpectMoveComesBack(setup, *pair.first, "single move");
        // A move posted on its own carries the inserted mark, since it has no place in a tool
        // path.
        EXPECT_TRUE(pair.first->IsInputInserted());
    }
}

// The single-move call has to apply the align matrix just as a run does. The matrix turns the
// orientation at 10 degrees by 30 about x, which leaves it at 10 - 30 = -20, the angle expected
// below.
TEST(FourAxisCreator, PostMoveAppliesTheAlignMatrix)
{
    Rig setup;
    setup.machine.axisPoint = P(3, 4, 5);
    setup.toolLength = 25.0;
    Creator creator = setup.Make();
    const Affine align = TurnAboutX(30.0L, L3{1, 2, 3});
    creator.SetAlignMatrix(ToMatrix(align));
    cadcam::qv3axMove* move = new cadcam::qv3axMove();
    move->SetPosition(P(7, 8, 9));
    move->SetOrientation(AtAngle(10.0));
    const post::qvPosted4axMove posted =
        creator.PostMove(MovePointer(move), post::qvPostedMove::CONTOUR);
    ExpectNear(align.Point(L3{7, 8, 9}), posted.GetPartPosition(), 1e-9, "tip");
    ExpectNear(align.Direction(ToL(AtAngle(10.0))), posted.GetToolOrientation(), 1e-9, "axis");
    EXPECT_NEAR(-20.0, posted.GetAngle(), 1e-9);
    ExpectMoveComesBack(setup, posted, "aligned");
    ExpectError<misc::qvException>(
        [&] { creator.PostMove(MovePointer(), post::qvPostedMove::CONTOUR); }, 0,
        "Accessing QV_NULL pointer");
}

// Follows the life of the posted list: null before the first run, shared with whoever asks for it,
// copied when it is set from outside, and emptied when its creator goes.
TEST(FourAxisCreator, PostedListsAreOwnedAndReplacedByCopies)
{
    Rig setup;
    setup.parameters = WithoutInterpolation();
    Creator creator = setup.Make();
    EXPECT_TRUE(creator.GetPostedList().IsNull());
    // An empty tool path leaves an empty list and checks no units.
    const auto inch = Path({}, qvUnitsFactory::INCH);
    EXPECT_EQ(0u, creator.Post(*inch, false)->GetCount());
    ExpectError<post::qvPostException>(
        [&] {
            creator.Post(*Path({{P(), AtAngle(0.0)}}, qvUnitsFactory::INCH), false);
        },
        5033, "Toolpath is in inch and machine definition is in metric.");
    // The compact form carries no record.
    creator.Post(*Path({{P(0, 0, 0), AtAngle(0.0)}, {P(1, 0, 0), AtAngle(5.0)}}), true);
    // Exactly two moves also shows that the refused inch path left nothing behind, since Post adds
    // to the list it finds.
    ASSERT_EQ(2u, creator.GetPostedList()->GetCount());
    for (const post::qvPosted4axMove& m : *creator.GetPostedList())
        EXPECT_TRUE(m.HasNoInput());
    // Given its own list, the creator keeps the moves in a new one.
    const Creator::PostedListPointer own = creator.GetPostedList();
    // The copy matters because a creator's destructor empties its list. Two creators sharing one
    // list would lose their moves when either of them is destroyed. Setting the creator's own list
    // must not clear it before the moves are copied, hence the count of two.
    creator.SetPostedList(own);
    EXPECT_NE(own.GetPointer(), creator.GetPostedList().GetPointer());
    EXPECT_EQ(2u, creator.GetPostedList()->GetCount());
    Creator other = setup.Make();
    other.SetPostedList(creator.GetPostedList());
    EXPECT_EQ(2u, other.GetPostedList()->GetCount());
    // A null pointer resets the list to an empty one, so callers may go on using it without a null
    // test.
    other.SetPostedList(Creator::PostedListPointer());
    ASSERT_FALSE(other.GetPostedList().IsNull());
    EXPECT_EQ(0u, other.GetPostedList()->GetCount());
    // A copy has no list until it posts; the destructor empties the list.
    const Creator copy(creator);
    EXPECT_TRUE(copy.GetPostedList().IsNull());
    // Holds a second reference that outlives the creator. The list object survives, but its moves
    // are gone after the block.
    Creator::PostedListPointer kept;
    {
        Creator gone = setup.Make();
        gone.Post(*Path({{P(), AtAngle(0.0)}}), false);
        kept = gone.GetPostedList();
        EXPECT_EQ(1u, kept->GetCount());
    }
    EXPECT_EQ(0u, kept->GetCount());
}

TEST(FourAxisCreator, AToolTiltedWithinTheToleranceTurnsTableRotationOff)
{
    Rig setup = TableRotationSetup();
    Creator creator = setup.Make();
    std::vector<Move> path = Circle(50.0, 3);
    // Still along the spindle within the tool-axis tolerance, but not exactly.
    path[1].orientation = P(1e-6, 0.0, 1.0);
    ExpectError<post::qvPostException>([&] { creator.Post(*Path(path), false); }, 5008,
                                       "The machine limits are reached and exceeded for:\n\n\tX = "
                                       "50.00 (max.1.00)");
}

// Line, a helix about z of three moves, line: the arc moves carry their
// record with places 0, 1, 2, and its machine centre is the posted centre.
misc::qvAutoPointer<cadcam::qvToolPath>
LineArcLine(const P& centre, double radius, const P& orientation, const P& before, const P& after)
{
    const P u(1, 0, 0), v(0, 1, 0), w(0, 0, 1);
    // Gives the point of the helix at a parameter in radians, with the shared orientation.
    auto at = [&](double t)
    { return qvtest::Move3ax(qvtest::CirclePoint(centre, u, v, radius, t, w, -0.5), orientation); };
    qvtest::PostToolPathBuilder builder;
    builder.Contour().Lines({qvtest::Move3ax(before, orientation)});
    // The first point is the start of the arc and does not become a move of its own, so the path
    // has 1 + 3 + 1 moves. The tangent of a quarter of the sweep, 0.9 radians here, is the bulge
    // of the arc from the start to at(0.9).
    builder.Helix(at(0.0), w, std::tan(0.9 / 4), {at(0.3), at(0.6), at(0.9)});
    builder.Lines({qvtest::Move3ax(after, orientation)});
    return builder.Get();
}

void ExpectArcRecords(const Rig& setup, const Creator& creator, const P& centre)
{
    const std::vector<post::qvPosted4axMove> moves = Moves(creator);
    // The fixed count is needed for the indices below: lines at 0 and 4, arc moves at 1 to 3.
    ASSERT_EQ(5u, moves.size());
    EXPECT_FALSE(moves[0].HasArcMove());
    EXPECT_FALSE(moves[4].HasArcMove());
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE("arc move " + std::to_string(i));
        ASSERT_TRUE(moves[i].HasArcMove());
        const post::qvPostedArcMove& arc = *moves[i].GetArcMove();
        EXPECT_EQ(i - 1, arc.m_place);
        ExpectNear(ToL(centre), arc.m_centre, 1e-9, "centre");
        // The machine centre comes back to the centre through the rotation
        // of the move it was posted with.
        post::qvPosted4axMove probe(arc.m_machineCentre, centre, moves[1].GetToolOrientation(),
                                    moves[1].GetAngle(), 0.0, false, post::qvPostedMove::CONTOUR);
        ExpectMoveComesBack(setup, probe, "machine centre");
    }
}

TEST(FourAxisCreator, ArcMovesCarryTheirRecordWithTheMachineCentre)
{
    Rig setup;
    setup.machine.axisPoint = P(10, -20, 30);
    setup.origin = P(1, 2, 3);
    setup.toolLength = 40.0;
    setup.parameters = WithoutInterpolation();
    const P centre(10, 5, 0);
    {
        SCOPED_TRACE("without align matrix");
        Creator creator = setup.Make();
        creator.Post(*LineArcLine(centre, 20.0, AtAngle(30.0), P(0, 0, 0), P(40, 40, 0)), false);
        ExpectArcRecords(setup, creator, centre);
    }
    {
        // The record is in the frame of the moves: its centre moves with them.
        SCOPED_TRACE("with a translating align matrix");
        Creator creator = setup.Make();
        // An angle of 0 leaves a pure shift. The orientations and angles stay as in the first
        // block and just the expected centre moves by (5, -3, 2).
        creator.SetAlignMatrix(ToMatrix(TurnAboutX(0.0L, L3{5, -3, 2})));
        creator.Post(*LineArcLine(centre, 20.0, AtAngle(30.0), P(0, 0, 0), P(40, 40, 0)), false);
        ExpectArcRecords(setup, creator, centre + P(5, -3, 2));
    }
}

TEST(FourAxisCreator, ATableRotationRestartStartsTheArcsAgain)
{
    // The arc fits at once, the last move only on the last step: three
    // restarts after the arc was posted.
    const Rig setup = TableRotationSetup();
    Creator creator = setup.Make();
    const P centre(0, 0, 0);
    // At radius 0.5 the first line and the arc fit on every half axis, while the end point at 50
    // fits on -y alone. Each restart thus comes after the whole arc was posted, and the places
    // must count from 0 again instead of going on from the discarded attempt.
    creator.Post(*LineArcLine(centre, 0.5, P(0, 0, 1), P(0.5, 0, 5), P(50, 0, -5)), false);
    ExpectArcRecords(setup, creator, centre);
    for (const post::qvPosted4axMove& m : Moves(creator))
        EXPECT_NEAR(0.0, m.GetMachinePosition().x, 1e-9);
}

// The path turns about y and could not be posted as it stands. With alignment switched on, the
// creator finds the turn itself, and the test reads its matrix back and uses it as the expected
// placement, without prescribing which of the possible turns it must choose.
TEST(FourAxisCreator, AutomaticAlignmentTurnsThePathOntoTheRotaryAxis)
{
    Rig setup;
    setup.parameters = WithoutInterpolation();
    setup.parameters.SetAlignToolPath(true);
    // The orientations turn about y, the machine's axis is x.
    std::vector<Move> path;
    for (int i = 0; i < 4; ++i)
    {
        const double a = 0.35 * i;
        path.push_back({P(5.0 * i, 1.0, 2.0), P(std::sin(a), 0.0, std::cos(a))});
    }
    Creator creator = setup.Make();
    creator.Post(*Path(path), false);
    // The matrix is dereferenced next, so the test must stop here if there is none.
    ASSERT_TRUE(creator.IsAlignMatrixValide());
    const cadcam::qvMatrix<double, 4, 4>& m = *creator.GetAlignMatrix();
    Affine place;
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
            place.r[r][k] = m(r, k);
    }
    place.t = L3{m(0, 3), m(1, 3), m(2, 3)};
    ExpectListComesBack(setup, creator, path, place);
    // Aligned already: no matrix.
    Creator aligned = setup.Make();
    aligned.Post(*Path({{P(), AtAngle(10.0)}, {P(1, 0, 0), AtAngle(20.0)}}), false);
    EXPECT_FALSE(aligned.IsAlignMatrixValide());
    // A single move gives no axis to turn onto a table along the spindle.
    Rig along = setup;
    // For a table along the spindle, the tool has to be parallel to the axis. The direction (0.6,
    // 0, 0.8) is about 36.9 degrees off.
    along.machine.axis = P(0, 0, 1);
    Creator single = along.Make();
    ExpectError<post::qvPostException>(
        [&] {
            single.Post(*Path({{P(), P(0.6, 0.0, 0.8)}}), false);
        },
        5044, "Toolpath can not be aligned with machine definition.");
}

// Comparing positions alone would drop the turn from 10 to 20 degrees, because the point (5, 0, 0)
// on the axis does not move. Of the four moves just the exact repeats may go.
TEST(FourAxisCreator, DuplicatesNeedTheSameMachinePositionAndAngle)
{
    // On the table axis a point keeps its machine position at every angle.
    Rig setup;
    setup.parameters = WithoutInterpolation();
    Creator creator = setup.Make();
    creator.Post(*Path({{P(5, 0, 0), AtAngle(10.0)},
                        {P(5, 0, 0), AtAngle(10.0)},
                        {P(5, 0, 0), AtAngle(20.0)},
                        {P(5, 0, 0), AtAngle(20.0)}}),
                 false);
    ExpectAngles({10.0, 20.0}, creator, 1e-9);
    Rig kept = setup;
    // With the switch off the repeated move stays in the list.
    kept.parameters.SetRunSwitch(false);
    Creator unfiltered = kept.Make();
    unfiltered.Post(*Path({{P(5, 0, 0), AtAngle(10.0)}, {P(5, 0, 0), AtAngle(10.0)}}), false);
    EXPECT_EQ(2u, unfiltered.GetPostedList()->GetCount());
}

// The orientations run from 130 to 270 in steps of 20, so the fourth, 190, leaves the travel. It
// has to be posted a full turn back, at -170, and the extra moves for this rewind make the list
// longer than the path.
TEST(FourAxisCreator, AllLimitsRewindAnglesWoundBeyondTheTravel)
{
    Rig setup;
    setup.machine.minAngle = -180.0;
    setup.machine.maxAngle = 180.0;
    setup.parameters = WithoutInterpolation();
    setup.parameters.SetMachineLimits(post::qvLTXParam::ALL_LIMITS);
    Creator creator = setup.Make();
    std::vector<Move> path;
    for (int i = 0; i < 8; ++i)
        path.push_back({P(4.0 * i, 3.0, 1.0), AtAngle(130.0 + 20.0 * i)});
    creator.Post(*Path(path), false);
    const std::vector<post::qvPosted4axMove> moves = Moves(creator);
    ASSERT_GT(moves.size(), path.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const std::string what = "move " + std::to_string(i);
        // The small margin allows for the tolerance of the list's limit check.
        EXPECT_GE(moves[i].GetAngle(), -180.0 - 1e-4) << what;
        EXPECT_LE(moves[i].GetAngle(), 180.0 + 1e-4) << what;
        ExpectMoveComesBack(setup, moves[i], what);
    }
}

TEST(FourAxisCreator, SafeCastsCheckTheInstance)
{
    misc::qvAutoPointer<qvPostedTPCreator> base(new Creator(Rig().Make()));
    const misc::qvAutoPointer<Creator> four = qvPostedTPCreatorCaster::SafeCast4ax(base);
    EXPECT_EQ(base.GetPointer(), four.GetPointer());
    // The cast shares ownership with the pointer it was given: base and four make two references
    // to one creator.
    EXPECT_EQ(2, base.GetCount());
    const misc::qvAutoPointer<qvPostedTPCreator>& constBase = base;
    EXPECT_EQ(base.GetPointer(), qvPostedTPCreatorCaster::SafeCast4ax(constBase).GetPointer());
    // The overload for references gives back the same object, not a copy.
    EXPECT_EQ(base.GetPointer(), &qvPostedTPCreatorCaster::SafeCast4ax(*base));
    // The object's own instance type is tested before the cast, so asking for the wrong kind ends
    // in an exception instead of a reference to a type the object does not have.
    ExpectError<post::qvPostException>([&] { qvPostedTPCreatorCaster::SafeCast3ax(*base); }, 5043,
                                       "Wrong static method called.");
    ExpectError<post::qvPostException>([&] { qvPostedTPCreatorCaster::SafeCast3ax(base); }, 5043,
                                       "Wrong static method called.");
    misc::qvAutoPointer<qvPostedTPCreator> null;
    ExpectError<misc::qvException>([&] { qvPostedTPCreatorCaster::SafeCast4ax(null); }, 0,
                                   "Accessing QV_NULL pointer");
}

} // namespace
} // namespace test_4axis_creator
