/*
 * Tests the fitting of toolpath moves to a helix, the checker that decides whether a move lies on
 * one, and the pitch calculation. Moves are generated from angles on a unit helix about z, so each
 * expected result can be worked out by hand from an angle, a radius and a lift. The fit is tested
 * by building it from a start move and a range, changing it, and reading its moves back as whole
 * degrees. The checker is tested directly against a half turn with a distance and an angle
 * tolerance. Refusals are part of the contract: the tests pin the error text, and that a refused
 * change leaves the fit's moves as they were.
 */
#include "test_toolpaths_helpers.h"

#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/tools/qvHelixMoveChecker.h"
#include "foundation/tools/qvTPHelixFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace test_toolpaths_helix
{

using cadcam::qvHelixMoveChecker;
using cadcam::qvMoveList;
using cadcam::qvTPHelixFit;
using cadcam::qvTPoint3d;
using toolpaths_test::ExpectError;
using toolpaths_test::ExpectNullAccess;
using toolpaths_test::MakeMove;
using toolpaths_test::Move;

namespace
{

constexpr double kPi = 3.14159265358979323846;
// Radians per degree: multiplying by it turns degrees into radians, dividing by it turns radians
// back into degrees.
constexpr double kDegree = kPi / 180.0;
// Rise along z per radian of the test helix.
constexpr double kRise = 0.5;

// Expected when a fit holds a single move: that move is both first and last, so there is no place
// between the two for a new one.
const char* const kBeforeFirst = "Moves can not be inserted before the first move of the helix";
// Expected when an erased range touches either end of the fit, even if the tolerances would allow
// the chord that is left.
const char* const kRemoveEnds = "first and last moves can not be removed from a helixfit";
// Expected for a move that is off the curve and also for a good move whose chord to a neighbour
// strays too far, so the text alone does not tell the two apart.
const char* const kOffHelix = "Move insertion does not approximate anymore to the helix parameters";

// A move on the test helix about z: unit radius, starting at (1, 0, 0).
Move HelixMove(double degrees, double radius = 1.0, double lift = 0.0)
{
    // The height follows the angle alone, so changing the radius moves a point straight outwards.
    // HelixMove(90) gives a = 1.571 and the point (0, 1, 0.785); with radius 1.5 it is (0, 1.5,
    // 0.785). The lift is added last and shifts z only.
    const double a = degrees * kDegree;
    return MakeMove(radius * std::cos(a), radius * std::sin(a), kRise * a + lift);
}

// Gives a move of another kind with the same position and orientation, so that a check which
// refuses it can only be reacting to the kind.
Move FiveAxisMove(const Move& like)
{
    Move move(new cadcam::qv5axMove());
    move->SetPosition(like->GetPosition());
    move->SetOrientation(like->GetOrientation());
    return move;
}

// Kept at unit length because neither the fit nor the pitch calculation normalises its axis; a
// length of 2 changes the results, as the long axis cases show.
const qvTPoint3d<double> kAxisZ(0.0, 0.0, 1.0);

// A helix fit from the start at 0 degrees through moves at the given angles;
// the last angle is 180, so the half turn has bulge 1.
qvTPHelixFit MakeFit(const std::vector<double>& degrees, double distance, double angle)
{
    qvMoveList moves;
    for (double d : degrees)
        moves.push_back(HelixMove(d));
    // The start move is passed apart from the range and does not become one of the fit's own
    // moves. Bulge is the tangent of a quarter of the sweep, tan(180 / 4) = 1, so a list ending at
    // another angle would need another bulge here.
    return qvTPHelixFit(HelixMove(0.0), kAxisZ, 1.0, distance, angle, moves.begin(), moves.end());
}

// The angles of the moves of a fit, rounded to whole degrees.
std::vector<double> Angles(const qvTPHelixFit& fit)
{
    // Holds only the moves after the start, because iterating the fit does not visit its start
    // move. Heights are not looked at.
    std::vector<double> angles;
    for (const Move& move : fit)
    {
        const qvTPoint3d<double>& p = move->GetPosition();
        // The trip through cosine, sine and atan2 leaves tiny errors, so rounding is what lets the
        // lists be compared exactly. The sign of a half turn survives: sin(180 degrees) comes out
        // a hair above zero and gives 180, sin(-180 degrees) a hair below and gives -180.
        angles.push_back(std::round(std::atan2(p.y, p.x) / kDegree));
    }
    return angles;
}

// Selects which fields of a case are read: both pushes use the new angle and radius, Erase uses
// the two indices.
enum class Change
{
    PushBack,
    PushFront,
    Erase
};

// One change to a fit and its outcome. The chords matter most: pushing 150 into 60, 120, 180 makes
// two chords of 30 degrees, 0.034 off the circle, which pass at 0.05 and fail at 0.01. The chord
// from 60 to 120 is 0.134 off and does not stop the push, so only the segments next to the new
// move count. Erasing 60 from between 30 and 90 leaves a 60 degree chord, accepted at 0.15 and
// refused at 0.1.
struct HelixChangeCase
{
    // Used as the suffix of the test name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    // Angles of the moves after the start. The last must be 180 to agree with the bulge that
    // MakeFit passes.
    std::vector<double> degrees;
    // The largest allowed distance from the helix, applied to the changed move and to the
    // midpoints of its chords.
    double distance;
    // In degrees. Zero refuses even a move whose orientation matches, which is why the zero
    // tolerance cases expect an error.
    double angle;
    Change change;
    // The new move's angle and radius, or the erased index range.
    double newDegrees;
    // The test helix has radius 1, so 1.5 puts the move 0.5 off the curve, far beyond the 0.05
    // tolerance of that case.
    double newRadius;
    // The range is half open: 1 and 2 erase just the second move, while 4 and 6 on a list of six
    // run up to the end and so include the last move.
    size_t eraseFirst;
    size_t eraseLast;
    const char* error; // nullptr when the change is accepted
    // Read only when the change is accepted. Refused cases leave it empty, because the test then
    // compares with the angles taken before the change.
    std::vector<double> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const HelixChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolpathHelixFitChanges : public ::testing::TestWithParam<HelixChangeCase>
{
};

// Runs one change and checks the whole list of angles, which shows where a move went as well as
// whether it was taken. A push at the back lands before the last move and a push at the front
// after the first, so both ends of the helix stay fixed.
TEST_P(ToolpathHelixFitChanges, AreAcceptedOnlyWhileTheMovesFollowTheHelix)
{
    const HelixChangeCase& c = GetParam();
    qvTPHelixFit fit = MakeFit(c.degrees, c.distance, c.angle);
    // Taken before the change, as it is the only record of what a refused change must leave
    // behind.
    const std::vector<double> before = Angles(fit);
    // Wrapped in a lambda so that the same change can be run directly or handed to ExpectError,
    // which has to make the call itself to see the exception.
    auto apply = [&]
    {
        switch (c.change)
        {
        case Change::PushBack:
            fit.PushBack(HelixMove(c.newDegrees, c.newRadius));
            break;
        case Change::PushFront:
            fit.PushFront(HelixMove(c.newDegrees, c.newRadius));
            break;
        case Change::Erase:
            // The indices are turned into iterators at the moment of the call. An index of 6 on
            // six moves gives cend(), which is valid as the end of a range.
            fit.Erase(std::next(fit.cbegin(), c.eraseFirst), std::next(fit.cbegin(), c.eraseLast));
            break;
        }
    };
    if (c.error == nullptr)
    {
        apply();
        EXPECT_EQ(c.expected, Angles(fit));
    }
    else
    {
        ExpectError<misc::qvException>(apply, 0, c.error);
        // A refused change must not leave the new move in the list or an erased one out of it.
        EXPECT_EQ(before, Angles(fit));
    }
}

// Chords of 30 degrees leave the midpoint 0.034 inside the unit circle, of 60
// degrees 0.134.
INSTANTIATE_TEST_SUITE_P(Cases, ToolpathHelixFitChanges,
                         ::testing::Values(HelixChangeCase{"PushBackGoesBeforeTheLastMove",
                                                           {60, 120, 180},
                                                           0.05,
                                                           1.0,
                                                           Change::PushBack,
                                                           150,
                                                           1.0,
                                                           0,
                                                           0,
                                                           nullptr,
                                                           {60, 120, 150, 180}},
                                           HelixChangeCase{"PushFrontGoesAfterTheFirstMove",
                                                           {30, 90, 180},
                                                           0.05,
                                                           1.0,
                                                           Change::PushFront,
                                                           60,
                                                           1.0,
                                                           0,
                                                           0,
                                                           nullptr,
                                                           {30, 60, 90, 180}},
                                           HelixChangeCase{"PushBackOfAMoveOffTheCircle",
                                                           {60, 120, 180},
                                                           0.05,
                                                           1.0,
                                                           Change::PushBack,
                                                           150,
                                                           1.5,
                                                           0,
                                                           0,
                                                           kOffHelix,
                                                           {}},
                                           HelixChangeCase{
                                               "PushBackWhoseMidpointsLeaveTheTolerance",
                                               {60, 120, 180},
                                               0.01,
                                               1.0,
                                               Change::PushBack,
                                               150,
                                               1.0,
                                               0,
                                               0,
                                               kOffHelix,
                                               {}},
                                           HelixChangeCase{"PushBackWithAZeroAngleTolerance",
                                                           {60, 120, 180},
                                                           0.05,
                                                           0.0,
                                                           Change::PushBack,
                                                           150,
                                                           1.0,
                                                           0,
                                                           0,
                                                           kOffHelix,
                                                           {}},
                                           HelixChangeCase{"PushBackOnASingleMove",
                                                           {180},
                                                           0.05,
                                                           1.0,
                                                           Change::PushBack,
                                                           90,
                                                           1.0,
                                                           0,
                                                           0,
                                                           kBeforeFirst,
                                                           {}},
                                           HelixChangeCase{"PushFrontOnASingleMove",
                                                           {180},
                                                           0.05,
                                                           1.0,
                                                           Change::PushFront,
                                                           90,
                                                           1.0,
                                                           0,
                                                           0,
                                                           kBeforeFirst,
                                                           {}},
                                           HelixChangeCase{"EraseInTheMiddle",
                                                           {30, 60, 90, 120, 150, 180},
                                                           0.15,
                                                           1.0,
                                                           Change::Erase,
                                                           0,
                                                           0,
                                                           1,
                                                           2,
                                                           nullptr,
                                                           {30, 90, 120, 150, 180}},
                                           HelixChangeCase{"EraseLeavingTooLongAChord",
                                                           {30, 60, 90, 120, 150, 180},
                                                           0.1,
                                                           1.0,
                                                           Change::Erase,
                                                           0,
                                                           0,
                                                           1,
                                                           2,
                                                           kOffHelix,
                                                           {}},
                                           HelixChangeCase{"EraseWithAZeroAngleTolerance",
                                                           {30, 60, 90, 120, 150, 180},
                                                           0.15,
                                                           0.0,
                                                           Change::Erase,
                                                           0,
                                                           0,
                                                           1,
                                                           2,
                                                           kOffHelix,
                                                           {}},
                                           HelixChangeCase{"EraseFromTheFirstMove",
                                                           {30, 60, 90, 120, 150, 180},
                                                           1.0,
                                                           1.0,
                                                           Change::Erase,
                                                           0,
                                                           0,
                                                           0,
                                                           1,
                                                           kRemoveEnds,
                                                           {}},
                                           HelixChangeCase{"EraseToTheEnd",
                                                           {30, 60, 90, 120, 150, 180},
                                                           1.0,
                                                           1.0,
                                                           Change::Erase,
                                                           0,
                                                           0,
                                                           4,
                                                           6,
                                                           kRemoveEnds,
                                                           {}}),
                         [](const ::testing::TestParamInfo<HelixChangeCase>& info)
                         { return std::string(info.param.name); });

// Arguments for one refused construction. Each case spoils a single argument and keeps the rest
// valid, so the expected error can have only one cause.
struct ConstructionCase
{
    const char* name;
    bool nullStart;
    bool nullLast;
    // Takes precedence over nullLast: with an empty range there is no last move to be null.
    bool empty;
    double bulge;
    // Must have unit length. The helix end lies pi / 2 above the start, and only a unit normal
    // takes exactly that rise away when the end is projected onto the start plane.
    qvTPoint3d<double> axis;
    uint32_t code;
    const char* error;
};

void PrintTo(const ConstructionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolpathHelixFitConstruction : public ::testing::TestWithParam<ConstructionCase>
{
};

// Checks that bad arguments are refused in the constructor itself, before any other method of the
// fit is called.
TEST_P(ToolpathHelixFitConstruction, RefusesParametersThatGiveNoHelix)
{
    const ConstructionCase& c = GetParam();
    qvMoveList moves;
    if (!c.empty)
        moves.push_back(c.nullLast ? Move() : HelixMove(180.0));
    const Move start = c.nullStart ? Move() : HelixMove(0.0);
    // The fit is a temporary that nothing uses; only the exception from its constructor is of
    // interest.
    ExpectError<misc::qvException>(
        [&] { qvTPHelixFit(start, c.axis, c.bulge, 0.1, 1.0, moves.begin(), moves.end()); }, c.code,
        c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolpathHelixFitConstruction,
    ::testing::Values(
        ConstructionCase{"EmptyRange", false, false, true, 1.0, kAxisZ, 0,
                         "Invalid helix fit parameters, empty list of points is not allowed"},
        ConstructionCase{"ZeroBulge", false, false, false, 0.0, kAxisZ, 0,
                         "Zero bulge factor not allowed"},
        ConstructionCase{"NullStartMove", true, false, false, 1.0, kAxisZ, 0,
                         "Accessing QV_NULL pointer"},
        ConstructionCase{"NullLastMove", false, true, false, 1.0, kAxisZ, 0,
                         "Accessing QV_NULL pointer"},
        // A long axis projects the rising end off the start plane.
        ConstructionCase{"AxisNotOfUnitLength", false, false, false, 1.0,
                         qvTPoint3d<double>(0, 0, 2), 0,
                         "start and end point must be in the same plane defined by normalToPlane"}),
    [](const ::testing::TestParamInfo<ConstructionCase>& info)
    { return std::string(info.param.name); });

// Covers what a fit keeps from its constructor and the helix it derives. The pointer comparisons
// show that the fit shares the caller's move objects and does not clone them, so editing a move
// through one handle is seen through the other.
TEST(ToolpathHelixFit, KeepsItsParametersAndCopiesTheRange)
{
    qvMoveList moves;
    moves.push_back(HelixMove(90));
    moves.push_back(HelixMove(180));
    const Move start = HelixMove(0);
    // Starts at the second move on purpose: a fit that took the whole list, not just the range
    // given, would have size 2 and the 90 degree move in front.
    qvTPHelixFit fit(start, kAxisZ, 1.0, 0.25, 2.0, std::next(moves.begin()), moves.end());
    EXPECT_EQ(start.GetPointer(), fit.GetStartMove().GetPointer());
    EXPECT_EQ(1.0, fit.GetBulge());
    EXPECT_EQ(0.25, fit.GetDistanceTolerance());
    EXPECT_EQ(2.0, fit.GetAngleTolerance());
    ASSERT_EQ(1u, fit.size());
    EXPECT_EQ(moves.back().GetPointer(), fit.front().GetPointer());

    const qvTPHelixFit::Helix helix = fit.BuildHelix();
    // Bulge 1 means a sweep of 4 * atan(1) = pi.
    EXPECT_NEAR(kPi, helix.GetBaseGeometry3d().GetSweepAngle(), 1e-12);
    // Pitch here is the rise per radian, not per full turn: the end lies pi / 2 above the start
    // over a sweep of pi, which gives 0.5.
    EXPECT_NEAR(kRise, helix.GetBaseGeometry3d().GetPitch(), 1e-12);
    EXPECT_NEAR(1.0, helix.GetBaseGeometry3d().GetRadius(), 1e-12);
}

// Arguments for one pitch calculation. The result is the rise from p to q along the axis divided
// by s: in the rising case 3 / (pi / 2) = 6 / pi, about 1.91, and negative when q lies below p.
struct PitchCase
{
    const char* name;
    qvTPoint3d<double> axis;
    qvTPoint3d<double> p;
    qvTPoint3d<double> q;
    // The divisor, used as given. Zero is allowed and follows floating point rules: a rise of 1
    // gives infinity instead of an error.
    double s;
    double expected; // compared exactly when infinite
};

void PrintTo(const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolpathHelixPitch : public ::testing::TestWithParam<PitchCase>
{
};

// The fit only supplies the axis here. The points p and q come from the case and need not lie on
// its helix.
TEST_P(ToolpathHelixPitch, IsTheSignedRisePerUnitOfTheDivisor)
{
    const PitchCase& c = GetParam();
    // A flat half turn, so that any axis along z builds.
    qvMoveList moves;
    // The end has the same height as the start, so there is no rise to project away and the axis
    // of length 2 is accepted, unlike in the construction cases.
    moves.push_back(MakeMove(-1.0));
    const qvTPHelixFit fit(MakeMove(1.0), c.axis, 1.0, 0.1, 1.0, moves.begin(), moves.end());
    const double pitch = fit.GetPitchFraction(c.p, c.q, c.s);
    // Infinity needs an exact comparison: EXPECT_NEAR would subtract infinity from infinity, get
    // NaN and fail.
    if (std::isinf(c.expected))
        EXPECT_EQ(c.expected, pitch);
    else
        EXPECT_NEAR(c.expected, pitch, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolpathHelixPitch,
    ::testing::Values(PitchCase{"Rising", kAxisZ, {1, 0, 0}, {0, 1, 3}, kPi / 2, 6 / kPi},
                      PitchCase{"Falling", kAxisZ, {1, 0, 0}, {0, 1, -3}, kPi / 2, -6 / kPi},
                      PitchCase{"InThePlane", kAxisZ, {1, 0, 0}, {0, 1, 0}, 2.5, 0.0},
                      // The axis is not normalised: the rise 2 counts twice its length.
                      PitchCase{"LongAxis", {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, 1.0, 4.0},
                      PitchCase{"ZeroDivisor",
                                kAxisZ,
                                {0, 0, 0},
                                {0, 0, 1},
                                0.0,
                                std::numeric_limits<double>::infinity()}),
    [](const ::testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

// Stands apart from the table because NaN is not equal to itself, so neither comparison used there
// could pass. With p and q at the same height the division is 0 / 0.
TEST(ToolpathHelixPitchLimits, ZeroDivisorInThePlaneIsNotANumber)
{
    qvMoveList moves;
    moves.push_back(MakeMove(-1.0));
    const qvTPHelixFit fit(MakeMove(1.0), kAxisZ, 1.0, 0.1, 1.0, moves.begin(), moves.end());
    EXPECT_TRUE(std::isnan(fit.GetPitchFraction({1, 0, 0}, {0, 1, 0}, 0.0)));
}

// The test helix as a checker sees it: half a turn from (1, 0, 0).
class ToolpathHelixChecker : public ::testing::Test
{
protected:
    // Builds the helix straight from geometry and not through a fit, so a fault in fitting cannot
    // hide one in checking. The arc runs from (1, 0, 0) to (-1, 0, 0) with bulge 1, and kRise
    // makes it climb to pi / 2, where m_end lies.
    ToolpathHelixChecker()
        : m_helix(geoDef::CreateHelixGeometry(
              geoDef::CreateArcCircleGeometry(
                  mathdef::qvTVector3<double>(1, 0, 0), mathdef::qvTVector3<double>(-1, 0, 0),
                  mathdef::qvTVector3<double>(0, 0, 1), 1.0, geoDef::qvParentLocationPointer()),
              kRise, geoDef::qvParentLocationPointer())),
          m_start(HelixMove(0)), m_end(HelixMove(180))
    {
    }

    // Makes a new checker for each pair of tolerances, distance first and then the angle in
    // degrees. It is given the address of m_helix, which lives as long as the fixture and so
    // outlasts every checker made here.
    qvHelixMoveChecker Checker(double distance, double angle) const
    {
        return qvHelixMoveChecker(&m_helix, m_start, m_end, distance, angle);
    }

    qvHelixMoveChecker::Helix m_helix;
    Move m_start;
    Move m_end;
};

// One move to check with its tolerances. The table is local to a fixture test because some of its
// moves are the fixture's own start and end.
struct CheckCase
{
    const char* name;
    Move move;
    double distance;
    double angle;
    bool expected;
};

// Leans the orientation from z towards x by the given angle, keeping unit length. It changes the
// move it is handed and returns the same one, so pass a freshly made move: tilting m_start or
// m_end would alter what the checker compares with.
Move Tilted(const Move& move, double degrees)
{
    move->SetOrientation(
        qvTPoint3d<double>(std::sin(degrees * kDegree), 0.0, std::cos(degrees * kDegree)));
    return move;
}

// The position of a move gives its angle about the axis, and the move is then compared with the
// one predicted at that angle. The angle is not cut off at the end of the sweep: a point at 2 * pi
// - 0.1, about 6.18, passes when its height is 3.09, although the helix itself stops at pi.
TEST_F(ToolpathHelixChecker, MovesAreComparedWithTheMoveTheHelixPredicts)
{
    // An angle in radians, small enough to count as rounding noise around zero. The case at -0.001
    // radians is beyond that: it wraps to almost a full turn, where the predicted height is about
    // 3.14, while the move lies near 0.
    const double tiny = 1e-13;
    const CheckCase cases[] = {
        {"TheStartMove", m_start, 1e-9, 1.0, true},
        {"OnTheHelix", HelixMove(90), 1e-9, 1.0, true},
        {"TheEndMove", m_end, 1e-9, 1.0, true},
        {"LiftedWithinTheTolerance", HelixMove(90, 1.0, 0.05), 0.1, 1.0, true},
        {"LiftedBeyondTheTolerance", HelixMove(90, 1.0, 0.05), 0.01, 1.0, false},
        // Just below angle 0 still counts as the start.
        {"JustBelowTheStart", MakeMove(std::cos(-tiny), std::sin(-tiny), 0.0), 1e-9, 1.0, true},
        // Further below, the angle wraps to the end of a full turn.
        {"BelowTheStartAtTheStartHeight", HelixMove(-0.001 / kDegree), 1e-3, 1.0, false},
        {"BelowTheStartOneTurnUp",
         MakeMove(std::cos(-0.1), std::sin(-0.1), kRise * (2 * kPi - 0.1)), 1e-9, 1.0, true},
        {"TiltedWithinTheAngle", Tilted(HelixMove(90), 2.0), 1e-9, 5.0, true},
        {"TiltedBeyondTheAngle", Tilted(HelixMove(90), 2.0), 1e-9, 1.0, false},
        {"ZeroAngleTolerance", HelixMove(90), 1e-9, 0.0, false},
        {"AnotherMoveKind", FiveAxisMove(HelixMove(90)), 1e-9, 1.0, false},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Checker(c.distance, c.angle).CheckMove(c.move));
    }
}

// The chord from 90 to 180 degrees has its midpoint at cos(45 degrees) = 0.707 from the axis, so
// 0.293 inside. Its height matches the helix at 135 degrees, which leaves the radial gap as the
// only error and lets 0.3 pass and 0.2 fail.
TEST_F(ToolpathHelixChecker, AMidpointIsBuiltOnlyAfterTheMoveItselfPasses)
{
    // Halfway between 90 and 180 degrees lies 0.29 inside the circle.
    EXPECT_TRUE(Checker(0.3, 1.0).CheckMoveAndMidpoint(HelixMove(90), m_end));
    EXPECT_FALSE(Checker(0.2, 1.0).CheckMoveAndMidpoint(HelixMove(90), m_end));

    // A neighbour of another kind cannot be blended with the move.
    const Move mixed = FiveAxisMove(m_end);
    // The move is 1.0 off the circle, so the answer is false before any blending is tried. The
    // same neighbour with a move on the helix gets as far as the blend and throws.
    EXPECT_FALSE(Checker(0.3, 1.0).CheckMoveAndMidpoint(HelixMove(90, 2.0), mixed));
    ExpectError<misc::qvException>(
        [&] { Checker(0.3, 1.0).CheckMoveAndMidpoint(HelixMove(90), mixed); }, 0,
        "Mixed move type defined");
}

// The arguments are the new move, then its neighbours before and after. Both chords span 90
// degrees and stray by 0.293, so at 0.3 the two segments hold and at 0.05 the first already fails.
TEST_F(ToolpathHelixChecker, AnInsertionTestsTheSecondSegmentOnlyWhenTheFirstHolds)
{
    EXPECT_TRUE(Checker(0.3, 1.0).CheckInsertion(HelixMove(90), m_start, m_end));
    EXPECT_FALSE(Checker(0.05, 1.0).CheckInsertion(HelixMove(90), m_start, m_end));

    const Move mixed = FiveAxisMove(m_end);
    // The first segment fails: the second one is never blended.
    EXPECT_FALSE(Checker(0.05, 1.0).CheckInsertion(HelixMove(90), m_start, mixed));
    // At 0.3 the first segment holds, so the check goes on to the second and meets the neighbour
    // of another kind.
    ExpectError<misc::qvException>(
        [&] { Checker(0.3, 1.0).CheckInsertion(HelixMove(90), m_start, mixed); }, 0,
        "Mixed move type defined");
}

// Covers a missing move, helix, start and end, one at a time. Construction and check sit in the
// same lambda, so the test does not fix which of the two raises the error.
TEST_F(ToolpathHelixChecker, MissingObjectsAreNullAccesses)
{
    ExpectNullAccess([&] { Checker(0.1, 1.0).CheckMove(Move()); });
    ExpectNullAccess(
        [&] { qvHelixMoveChecker(nullptr, m_start, m_end, 0.1, 1.0).CheckMove(HelixMove(90)); });
    ExpectNullAccess(
        [&] { qvHelixMoveChecker(&m_helix, Move(), m_end, 0.1, 1.0).CheckMove(HelixMove(90)); });
    ExpectNullAccess(
        [&] { qvHelixMoveChecker(&m_helix, m_start, Move(), 0.1, 1.0).CheckMove(HelixMove(90)); });
}

TEST_F(ToolpathHelixChecker, StartAndEndMovesOfDifferentKindsCannotBeBlended)
{
    // Built outside the lambda, so construction must succeed with mixed kinds. The error belongs
    // to CheckMove, which blends the start and end moves to predict the one it compares with.
    const qvHelixMoveChecker checker(&m_helix, m_start, FiveAxisMove(m_end), 0.1, 1.0);
    ExpectError<misc::qvException>([&] { checker.CheckMove(HelixMove(90)); }, 0,
                                   "Mixed move type defined");
}

// A clockwise helix (negative bulge) turns through negative angles; its moves
// are measured in its own direction, whichever way it rises.
TEST(ToolpathHelixClockwise, MovesOnAClockwiseHelixAreRecognised)
{
    // Both signs are run because turning direction and rise are independent: the helix climbs for
    // the first value and descends for the second while turning clockwise in both.
    for (double rise : {kRise, -kRise})
    {
        SCOPED_TRACE(rise);
        // The minus sign makes z grow with the amount turned: at -90 degrees and rise 0.5 the
        // height is 0.785. The lift moves a point off the curve without changing its angle.
        auto on = [rise](double degrees, double lift = 0.0)
        {
            const double a = degrees * kDegree;
            return MakeMove(std::cos(a), std::sin(a), -rise * a + lift);
        };
        qvMoveList moves{on(-90), on(-180)};
        // The tolerance of 0.3 is needed by the erase further down, which leaves a chord of 90
        // degrees with a midpoint 0.293 off. The checker below has its own much tighter 1e-9, as
        // it looks at single moves and no midpoints.
        qvTPHelixFit fit(on(0), kAxisZ, -1.0, 0.3, 1.0, moves.begin(), moves.end());
        const qvTPHelixFit::Helix helix = fit.BuildHelix();
        const qvHelixMoveChecker checker(&helix, fit.GetStartMove(), fit.back(), 1e-9, 1.0);
        // A move at 45 degrees is 315 degrees along a clockwise helix. With rise 0.5 the predicted
        // height there is 2.75 while the move lies at -0.39, so it is refused.
        const struct
        {
            const char* name;
            Move move;
            bool expected;
        } cases[] = {
            {"TheStartMove", fit.GetStartMove(), true}, {"AQuarterTurn", on(-90), true},
            {"ThreeEighths", on(-135), true},           {"TheEndMove", fit.back(), true},
            {"Lifted", on(-45, 0.01), false},           {"TheOtherWayRound", on(45), false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.expected, checker.CheckMove(c.move));
        }
        fit.PushBack(on(-135));
        EXPECT_EQ((std::vector<double>{-90, -135, -180}), Angles(fit));
        // From the second move up to, but not including, the last: this takes out just the move at
        // -135 that was pushed before.
        fit.Erase(std::next(fit.cbegin()), std::prev(fit.cend()));
        EXPECT_EQ((std::vector<double>{-90, -180}), Angles(fit));
    }
}

// The angle is given in degrees and kept as its cosine, cos(60) = 0.5. That value goes through a
// conversion to radians, so it is compared within a few rounding steps, while the distance is
// returned unchanged and compared exactly.
TEST_F(ToolpathHelixChecker, KeepsTheCosineOfTheAngle)
{
    EXPECT_DOUBLE_EQ(0.5, Checker(0.1, 60.0).GetOrientationCosine());
    EXPECT_EQ(0.1, Checker(0.1, 60.0).GetPositionTolerance());
}

} // namespace

} // namespace test_toolpaths_helix
