/*
 * Tests the posting of tool paths for a 3-axis machine by comparing the posted moves with
 * positions worked out independently. The helpers build a path from the inside out: points become
 * moves, moves become fits, fits become sections, and sections become the passes of a qvToolPath.
 * MakeCreator combines machine, parameters, origin and tool length, and Post turns the path into a
 * list of posted moves whose positions are then read back. The list stays with the creator and
 * grows from run to run, so tests that reuse a creator depend on the order of their calls.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSectionFit.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_3axis_creator
{
namespace
{

using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;
using Creator = qvPosted3axTPCreator;
using ListPointer = post::qvPosted3axListPointer;
using Arc = misc::qvAutoPointer<post::qvPostedArcMove>;

// The limits differ from axis to axis, so the limit quoted in an error message shows which axis
// was compared: 500 belongs to X, 400 to Y and 300 to Z.
const P kMin(-500.0, -400.0, -300.0);
const P kMax(500.0, 400.0, 300.0);
const P kZ(0.0, 0.0, 1.0);
const double kPi = 3.14159265358979323846;

// ------------------------------------------------------------------ oracle

// The machine position of a tool-path point, worked out apart from the
// creator in long double: the align matrix A turns the point, the workpiece
// matrix places it (R p + t), then the part origin and the tool length along
// the unit spindle are added.
struct LongPoint
{
    long double x, y, z;
};

LongPoint Apply(const Matrix* m, const LongPoint& p)
{
    // A null matrix stands for the identity, so callers can leave out either transform without
    // building one.
    if (m == nullptr)
        return p;
    const Matrix& a = *m;
    // Only the first three rows are read. The fourth column is added unscaled, which makes this a
    // transform of points; directions have to go through TurnedBack, which leaves the translation
    // out.
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + (long double)a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + (long double)a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + (long double)a(2, 3)};
}

struct ClosedForm
{
    // The matrices are borrowed, not owned: the MatrixPointer they were taken from has to outlive
    // this object. With the defaults, the result is the tool-path point itself, so a test sets
    // just the parts that its creator uses.
    const Matrix* align = nullptr;
    const Matrix* workpiece = nullptr;
    P origin;
    double toolLength = 0.0;
    P spindle = kZ;

    P operator()(const P& p) const
    {
        LongPoint q = Apply(workpiece, Apply(align, {p.x, p.y, p.z}));
        // Dividing by the spindle's length lets a test pass a direction of any length except zero.
        // For the spindle (0, 3, 4) s is 5, so a tool length of 137.5 gives l = 27.5 and adds (0,
        // 82.5, 110).
        const long double s =
            std::sqrt((long double)spindle.x * spindle.x + (long double)spindle.y * spindle.y +
                      (long double)spindle.z * spindle.z);
        const long double l = toolLength / s;
        return P(double(q.x + origin.x + l * spindle.x), double(q.y + origin.y + l * spindle.y),
                 double(q.z + origin.z + l * spindle.z));
    }
};

// The transpose of the rotation part: the direction that the matrix turns
// onto d.
P TurnedBack(const Matrix& m, const P& d)
{
    // The transpose is the inverse only for a pure rotation, so m must not scale or shear. The
    // translation column is not read, because a direction has no place.
    return P(m(0, 0) * d.x + m(1, 0) * d.y + m(2, 0) * d.z,
             m(0, 1) * d.x + m(1, 1) * d.y + m(2, 1) * d.z,
             m(0, 2) * d.x + m(1, 2) * d.y + m(2, 2) * d.z);
}

// A rotation by angle (radians) about a unit axis, with a translation.
MatrixPointer Rigid(const P& axis, double angle, const P& translation)
{
    // This is Rodrigues' formula, which needs an axis of unit length; any other length would scale
    // the result. An angle of 0 gives c = 1 and t = 0, which leaves the identity rotation and so a
    // pure translation.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    MatrixPointer m(new Matrix());
    // The assignments below cover just the first three rows, so anything else in the matrix keeps
    // its identity value.
    m->SetIdentity();
    Matrix& r = *m;
    r(0, 0) = t * x * x + c, r(0, 1) = t * x * y - s * z, r(0, 2) = t * x * z + s * y;
    r(1, 0) = t * x * y + s * z, r(1, 1) = t * y * y + c, r(1, 2) = t * y * z - s * x;
    r(2, 0) = t * x * z - s * y, r(2, 1) = t * y * z + s * x, r(2, 2) = t * z * z + c;
    r(0, 3) = translation.x, r(1, 3) = translation.y, r(2, 3) = translation.z;
    return m;
}

// Points compared exactly, coordinate by coordinate.
typedef std::array<double, 3> Triple;
Triple T(const P& p)
{
    return {p.x, p.y, p.z};
}
std::vector<Triple> T(const std::vector<P>& points)
{
    // Vectors of triples compare by length and order as well as by coordinate, so a single
    // EXPECT_EQ covers a whole posted list.
    std::vector<Triple> triples;
    for (const P& p : points)
        triples.push_back(T(p));
    return triples;
}

void ExpectNear(const P& expected, const P& actual, double tolerance)
{
    // EXPECT_NEAR accepts a difference up to and including the tolerance, so a tolerance of 0.0
    // demands equal coordinates.
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// ------------------------------------------------------------- fixtures

post::qv3axMachDef Machine(qvUnitsFactory::Units units = qvUnitsFactory::METRIC,
                           const P& spindle = kZ, const MatrixPointer& workpiece = MatrixPointer(),
                           const P& minimum = kMin, const P& maximum = kMax)
{
    return post::qv3axMachDef(units, spindle, minimum, maximum, P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                              workpiece, MatrixPointer(), false);
}

// No linear subdivision unless a test asks for it: one posted move per move.
post::qvLTXParam Parameters(post::qvLTXParam::MachineLimits limits = post::qvLTXParam::NO_LIMITS)
{
    // The duplicate filter, set through SetRunSwitch, is left at its default here. Tests that need
    // repeated moves to stay in the list switch it off themselves.
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetUseLinearStep(false);
    parameters.SetMachineLimits(limits);
    return parameters;
}

Creator MakeCreator(const post::qv3axMachDef& machine = Machine(),
                    const post::qvLTXParam& parameters = Parameters(), const P& origin = P(),
                    double toolLength = 0.0)
{
    // A new creator has no posted list; its pointer is null until the first run creates one.
    return Creator(machine, post::qv5axControlDef(), parameters, origin, toolLength,
                   post::qvMachDynamics());
}

MovePointer Move(const P& position, const P& orientation = kZ, double feed = 100.0,
                 bool rapid = false)
{
    // The orientation is passed on as given. It needs no unit length, and even the null vector
    // gets as far as Post, which then refuses it.
    return MovePointer(new cadcam::qv3axMove(position, orientation, feed, rapid, 0, 0.0));
}

cadcam::qvTPSectionFitPointer PolyLine(const std::vector<MovePointer>& moves)
{
    cadcam::qvTPSectionFitPointer fit(new cadcam::qvTPPolyLineFit());
    for (const MovePointer& move : moves)
        fit->push_back(move);
    return fit;
}

// An arc about +z through the given angles (degrees) at radius r around
// centre c; the start angle is the helix's start move, not one of its moves.
cadcam::qvTPSectionFitPointer ArcFit(const P& c, double r, double startDegrees,
                                     const std::vector<double>& degrees, const P& orientation = kZ)
{
    // The points stay at the height of c, so the fit is a flat arc although it is stored as a
    // helix.
    auto at = [&](double d)
    {
        const double a = d * kPi / 180.0;
        return P(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
    };
    cadcam::qvMoveList moves;
    for (double d : degrees)
        moves.push_back(Move(at(d), orientation));
    // The last angle decides the sweep, so degrees must not be empty and has to run steadily away
    // from the start angle. Falling angles give a negative sweep, and with it a negative tangent
    // below.
    const double sweep = (degrees.back() - startDegrees) * kPi / 180.0;
    // The tangent of a quarter of the sweep describes the arc: 0 to 90 degrees gives tan(22.5
    // degrees), about 0.414, and a half circle gives 1. It grows without bound towards a full
    // circle, so the sweep has to stay below 360 degrees.
    return cadcam::qvTPSectionFitPointer(
        new cadcam::qvTPHelixFit(Move(at(startDegrees), orientation), kZ, std::tan(sweep / 4.0),
                                 1e-6, 1.0, moves.begin(), moves.end()));
}

cadcam::qvTPSectionPointer Contour(const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    cadcam::qvTPSectionPointer section(new cadcam::qvTPContour(cadcam::qvTPAttributes()));
    for (const cadcam::qvTPSectionFitPointer& fit : fits)
        section->GetContainers().push_back(fit);
    return section;
}

cadcam::qvTPSectionPointer Link(int32_t type, const std::vector<MovePointer>& moves)
{
    // The type given here is the one that the posted moves of this section report later through
    // GetType.
    cadcam::qvTPSectionPointer section(new cadcam::qvTPLink(type));
    section->GetContainers().push_back(PolyLine(moves));
    return section;
}

// A tool path of passes, each one slice of the given sections.
typedef misc::qvAutoPointer<cadcam::qvToolPath> PathPointer;
PathPointer Path(const std::vector<std::vector<cadcam::qvTPSectionPointer>>& passes,
                 qvUnitsFactory::Units units = qvUnitsFactory::METRIC)
{
    // An empty list of sections still produces a pass with one empty slice. That differs from an
    // empty list of passes, which gives a path without any pass.
    PathPointer path(new cadcam::qvToolPath(units));
    for (const std::vector<cadcam::qvTPSectionPointer>& sections : passes)
    {
        cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
        cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
        for (const cadcam::qvTPSectionPointer& section : sections)
            slice->GetContainers().push_back(section);
        pass->GetContainers().push_back(slice);
        path->GetContainers().push_back(pass);
    }
    return path;
}

// One contour of the moves.
PathPointer MovesPath(const std::vector<MovePointer>& moves,
                      qvUnitsFactory::Units units = qvUnitsFactory::METRIC)
{
    // The outer braces list the passes and the inner ones the sections of a pass, so this is one
    // pass with one section.
    return Path({{Contour({PolyLine(moves)})}}, units);
}

PathPointer PointsPath(const std::vector<P>& points, const P& orientation = kZ)
{
    std::vector<MovePointer> moves;
    for (const P& p : points)
        moves.push_back(Move(p, orientation));
    return MovesPath(moves);
}

std::vector<P> MachinePositions(const ListPointer& list)
{
    // The positions are copied out, so they remain usable after the list is cleared or has grown
    // in a later run.
    std::vector<P> positions;
    for (const post::qvPosted3axMove& move : *list)
        positions.push_back(move.GetMachinePosition());
    return positions;
}

std::vector<P> PartPositions(const ListPointer& list)
{
    std::vector<P> positions;
    for (const post::qvPosted3axMove& move : *list)
        positions.push_back(move.GetPartPosition());
    return positions;
}

using qvtest::ExpectError;

void ExpectPostError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    // Fixes the exception type to qvPostException. Null pointers and null vectors are reported by
    // other classes, misc::qvException with code 0 and qvcadcamException with code 2189, so those
    // tests call ExpectError directly.
    ExpectError<post::qvPostException>(call, code, text);
}

const char* const kNot3ax =
    "Current toolpath is not for 3 axes machine. Posting process exception.";
const char* const kNullAccess = "Accessing QV_NULL pointer";

// ------------------------------------------------------------------ runs

TEST(ThreeAxisCreatorRun, AnEmptyFirstPassPostsNothingAndSkipsTheUnitCheck)
{
    // An inch machine would refuse every metric path that reaches the check.
    Creator creator = MakeCreator(Machine(qvUnitsFactory::INCH));
    // The list does not exist before the first run, and even a run without any move creates it.
    EXPECT_TRUE(creator.GetPostedList().IsNull());

    PathPointer none(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    const ListPointer list = creator.Post(*none, true);
    ASSERT_FALSE(list.IsNull());
    // Post returns the creator's own list and not a copy, which is why the count can be read
    // through either pointer.
    EXPECT_EQ(list, creator.GetPostedList());
    EXPECT_EQ(list->GetCount(), 0u);

    // The first pass decides, even when a later pass has moves.
    PathPointer emptyFirst = Path({{}, {Contour({PolyLine({Move(P(1, 2, 3))})})}});
    // The second pass holds one move, yet the same list comes back and stays empty: nothing after
    // an empty first pass is posted.
    EXPECT_EQ(creator.Post(*emptyFirst, true), list);
    EXPECT_EQ(list->GetCount(), 0u);

    // A null pass pointer is not treated like an empty pass. It is dereferenced, which raises the
    // pointer class's own error with code 0.
    PathPointer nullFirst(new cadcam::qvToolPath(qvUnitsFactory::METRIC));
    nullFirst->GetContainers().push_back(cadcam::qvTPPassPointer());
    ExpectError<misc::qvException>([&] { creator.Post(*nullFirst, true); }, 0, kNullAccess);
}

TEST(ThreeAxisCreatorRun, UnitsOfPathAndMachineMustAgree)
{
    struct Case
    {
        const char* name;
        qvUnitsFactory::Units machine, path;
        // 0 means that the path is posted; the text is not used then.
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"metric path, inch machine", qvUnitsFactory::INCH, qvUnitsFactory::METRIC, 5032,
         "Toolpath is in metric and machine definition is in inch."},
        {"inch path, metric machine", qvUnitsFactory::METRIC, qvUnitsFactory::INCH, 5033,
         "Toolpath is in inch and machine definition is in metric."},
        {"inch on inch", qvUnitsFactory::INCH, qvUnitsFactory::INCH, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case gets a new creator, because moves left by an earlier case would change the
        // counts.
        Creator creator = MakeCreator(Machine(c.machine));
        PathPointer path = MovesPath({Move(P(1, 2, 3))}, c.path);
        if (c.code == 0)
            EXPECT_EQ(creator.Post(*path, true)->GetCount(), 1u);
        else
        {
            ExpectPostError([&] { creator.Post(*path, true); }, c.code, c.text);
            // The list can be read, so it was created before the units were compared, and it is
            // empty, so the comparison came before the first move was posted.
            EXPECT_EQ(creator.GetPostedList()->GetCount(), 0u);
        }
    }
}

TEST(ThreeAxisCreatorRun, OrientationsMustBeTheSpindleWithinTheToolAxisTolerance)
{
    // (x, 0, 1) with x = 2^-27 normalises exactly: its squared distance to
    // the spindle is x^2 = 2^-54 in floating point as well.
    const double x = std::ldexp(1.0, -27);
    // The squared length 1 + 2^-54 rounds to 1 in double, so normalising leaves the components
    // unchanged and d is the exact squared distance. With it as the tolerance the path is refused,
    // and with a slightly larger one it posts, so the comparison is a strict less-than.
    const double d = x * x;
    struct Case
    {
        const char* name;
        P orientation;
        double tolerance; // 0: the default 1e-10
        bool posts;
    };
    // The squared distance is compared, not the distance itself. In the first case x is about
    // 3.2e-6, far above 1e-10, but its square 1e-11 is below and the path posts. In the second
    // case 2e-5 squared is 4e-10, which is too much.
    const Case cases[] = {
        {"squared distance 1e-11", P(std::sqrt(1e-11), 0, 1), 0.0, true},
        {"squared distance 4e-10", P(2e-5, 0, 1), 0.0, false},
        {"squared distance equal to the tolerance", P(x, 0, 1), d, false},
        {"squared distance just below the tolerance", P(x, 0, 1), d * (1 + 1e-15), true},
        {"unnormalised spindle direction", P(0, 0, 7), 0.0, true},
        {"opposite direction", P(0, 0, -1), 0.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam parameters = Parameters();
        // A tolerance of 0 in the table is a marker and is not handed to the parameters.
        if (c.tolerance != 0.0)
            parameters.SetToolPathTolerance(c.tolerance);
        Creator creator = MakeCreator(Machine(), parameters);
        // The first move is along the spindle: the last one is checked too.
        PathPointer path = MovesPath({Move(P(0, 0, 0)), Move(P(1, 0, 0), c.orientation)});
        if (c.posts)
            EXPECT_EQ(creator.Post(*path, true)->GetCount(), 2u);
        else
        {
            ExpectPostError([&] { creator.Post(*path, true); }, 5029, kNot3ax);
            // The valid first move is missing from the list too, so the orientations are all
            // checked before anything is posted.
            EXPECT_EQ(creator.GetPostedList()->GetCount(), 0u);
        }
    }

    Creator creator = MakeCreator();
    PathPointer zero = MovesPath({Move(P(0, 0, 0), P(0, 0, 0))});
    // The null vector fails while it is being normalised, before it can be compared with the
    // spindle, hence the geometry error 2189 and not the posting error 5029.
    ExpectError<qvcadcamException>([&] { creator.Post(*zero, true); }, 2189,
                                   "Can't normalize null vector.");
    // A machine without spindle direction is refused when it is set.
    ExpectError<qvcadcamException>([&]
                                   { MakeCreator(Machine(qvUnitsFactory::METRIC, P(0, 0, 0))); },
                                   2189, "Can't normalize null vector.");
    // Replacing the machine of an existing creator normalises the spindle just as the constructor
    // does, so it fails in the same way.
    ExpectError<qvcadcamException>(
        [&] { creator.SetMachDef(Machine(qvUnitsFactory::METRIC, P(0, 0, 0))); }, 2189,
        "Can't normalize null vector.");
}

TEST(ThreeAxisCreatorRun, AFixedTransformationPlacesATiltedPathWithoutTheSpindleCheck)
{
    // A unit vector that leans 0.5 radians from z towards y, far outside the default tolerance of
    // the spindle check.
    const P tilt(0.0, std::sin(0.5), std::cos(0.5));
    const std::vector<P> points = {P(1, 2, 3), P(-4, 5, 6), P(7, -8, 9)};
    PathPointer path = PointsPath(points, tilt);
    Creator creator = MakeCreator(Machine(), Parameters(), P(10, 20, 30), 50.0);
    // Without a transformation the same creator refuses the path, which shows that the later
    // success comes from the transformation alone.
    ExpectPostError([&] { creator.Post(*path, true); }, 5029, kNot3ax);

    misc::qvAutoPointer<post::qvTransformation3d> transformation(new post::qvTransformation3d);
    // Turning by -0.5 about x takes the tilt from 0.5 to 1.0 radian away from z. The turned
    // orientations therefore still miss the spindle, and the path can post only because the check
    // is skipped.
    const MatrixPointer rigid = Rigid(P(1, 0, 0), -0.5, P(3, -2, 1));
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            transformation->m_rotation[i][j] = (*rigid)(i, j);
        transformation->m_translation[i] = (*rigid)(i, 3);
    }
    creator.SetTransfor3d(transformation);
    EXPECT_EQ(creator.GetTransfor3d(), transformation);
    const std::vector<P> posted = MachinePositions(creator.Post(*path, true));
    ASSERT_EQ(posted.size(), points.size());
    // The transformation alone places the part: no origin, no tool length.
    ClosedForm oracle;
    oracle.workpiece = rigid.operator->();
    for (size_t i = 0; i < points.size(); ++i)
        ExpectNear(oracle(points[i]), posted[i], 1e-9);

    // A copied creator shares the same transformation object, whereas it starts without the posted
    // list of its source.
    const Creator copy(creator);
    EXPECT_EQ(copy.GetTransfor3d(), transformation);
}

TEST(ThreeAxisCreatorRun, LimitModesCheckTheTranslationalLimitsOrRefuseUnknownModes)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        uint32_t code; // 0: posts
        const char* text;
    };
    const char* const exceeded =
        "The machine limits are reached and exceeded for:\n\n\tX = 600.00 (max.500.00)";
    // Modes 1 and 3 compare the linear travel, so X = 600 fails against the maximum of 500. Modes
    // 0 and 2 leave the linear axes alone and post the same path.
    const Case cases[] = {
        {"none", 0, 0, ""},
        {"rotary only", 2, 0, ""},
        {"translational", 1, 5008, exceeded},
        {"both", 3, 5008, exceeded},
        {"unknown", 7, 5046, "Unknown machine limits."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cast lets the table hold a mode such as 7 that the parameters accept but the run
        // refuses.
        Creator creator =
            MakeCreator(Machine(), Parameters(post::qvLTXParam::MachineLimits(c.mode)));
        // The point outside the limits lies between two valid ones, so a count of 3 after the
        // error proves that the run did not stop at the offending move.
        PathPointer path = PointsPath({P(0, 0, 0), P(600, 0, 0), P(0, 0, 0)});
        if (c.code == 0)
            EXPECT_EQ(creator.Post(*path, true)->GetCount(), 3u);
        else
        {
            ExpectPostError([&] { creator.Post(*path, true); }, c.code, c.text);
            // Nothing is rolled back: the moves were posted before the check.
            EXPECT_EQ(creator.GetPostedList()->GetCount(), 3u);
        }
    }
}

TEST(ThreeAxisCreatorRun, DuplicatesWithinTheToleranceOfTheLastKeptMoveAreMerged)
{
    struct Case
    {
        const char* name;
        std::vector<double> xs;
        bool filter;
        std::vector<double> kept;
    };
    // The expected results place the tolerance between 0.6e-12, which is merged, and 1.2e-12,
    // which is kept. The creeping run also shows that a dropped move does not become the new
    // reference; otherwise 1.2e-12 would lie within the tolerance of 0.6e-12 and vanish.
    const Case cases[] = {
        {"5e-13 apart", {1, 1 + 5e-13}, true, {1}},
        {"2e-12 apart", {1, 1 + 2e-12}, true, {1, 1 + 2e-12}},
        // Each step is within the tolerance, the third move is not within
        // it of the kept first one.
        {"a creeping run", {0, 0.6e-12, 1.2e-12}, true, {0, 1.2e-12}},
        {"filter off", {1, 1, 1}, false, {1, 1, 1}},
        {"the first move stays", {5, 5, 6, 6}, true, {5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam parameters = Parameters();
        parameters.SetRunSwitch(c.filter);
        Creator creator = MakeCreator(Machine(), parameters);
        std::vector<P> points;
        for (double x : c.xs)
            points.push_back(P(x, 0, 0));
        const std::vector<P> posted = MachinePositions(creator.Post(*PointsPath(points), true));
        ASSERT_EQ(posted.size(), c.kept.size());
        // Compared exactly, because the earlier move of a merged pair has to survive unchanged: 1
        // and 1 + 5e-13 must leave 1 itself.
        for (size_t i = 0; i < posted.size(); ++i)
            EXPECT_EQ(posted[i].x, c.kept[i]);
    }

    // Also on its own, and across moves of an earlier run.
    Creator creator = MakeCreator();
    creator.Post(*PointsPath({P(1, 0, 0), P(2, 0, 0)}), true);
    post::qvLTXParam off = Parameters();
    off.SetRunSwitch(false);
    Creator unfiltered = MakeCreator(Machine(), off);
    // This hands over the moves at x = 1 and 2, so the next run starts behind a move that its own
    // first point repeats.
    unfiltered.SetPostedList(creator.GetPostedList());
    unfiltered.Post(*PointsPath({P(2, 0, 0), P(2, 0, 0), P(3, 0, 0)}), true);
    // Two moves handed over and three from this run, at x = 1, 2, 2, 2 and 3, none of them merged
    // because the switch is off.
    EXPECT_EQ(unfiltered.GetPostedList()->GetCount(), 5u);
    unfiltered.FilterDuplicateMoves();
    // Filtering by hand leaves x = 1, 2 and 3. It ignores the run switch and also merges the
    // repeat where the two runs meet.
    EXPECT_EQ(MachinePositions(unfiltered.GetPostedList()).size(), 3u);

    Creator fresh = MakeCreator();
    // Filtering needs an existing list, so on a creator that has not run yet it ends in the null
    // pointer error.
    ExpectError<misc::qvException>([&] { fresh.FilterDuplicateMoves(); }, 0, kNullAccess);
}

TEST(ThreeAxisCreatorRun, ASecondRunAppendsAndAClearedAppendFlagPutsTheRunInFront)
{
    const std::vector<P> first = {P(1, 0, 0), P(2, 0, 0)};
    const std::vector<P> second = {P(3, 0, 0), P(4, 0, 0), P(5, 0, 0)};
    Creator creator = MakeCreator();
    const ListPointer list = creator.Post(*PointsPath(first), true);
    EXPECT_EQ(creator.Post(*PointsPath(second), true), list);
    EXPECT_EQ(T(PartPositions(list)),
              T(std::vector<P>{first[0], first[1], second[0], second[1], second[2]}));

    // The run's moves keep their order, in front of those already posted.
    Creator front = MakeCreator();
    // On an empty list, putting the run in front gives the same result as appending it.
    front.PostRun(*PointsPath(first), true, false);
    EXPECT_EQ(T(PartPositions(front.GetPostedList())), T(first));
    // Inserting the moves one at a time at the front would leave 5, 4, 3, 1, 2. The expected order
    // is 3, 4, 5, 1, 2, so the run goes in as a block.
    front.PostRun(*PointsPath(second), true, false);
    EXPECT_EQ(T(PartPositions(front.GetPostedList())),
              T(std::vector<P>{second[0], second[1], second[2], first[0], first[1]}));
    // The flag applies to this call alone: after two runs placed in front, a run with true is
    // appended at the end.
    front.PostRun(*PointsPath({P(9, 0, 0)}), true, true);
    EXPECT_EQ(T(PartPositions(front.GetPostedList()).back()), T(P(9, 0, 0)));

    // A copy starts appending again and has no list of its own.
    const Creator copy(front);
    EXPECT_TRUE(copy.GetPostedList().IsNull());
}

TEST(ThreeAxisCreatorRun, EveryMachinePositionIsTheClosedForm)
{
    const P origin(12.5, -7.25, 40.0);
    const double toolLength = 137.5;
    // Rigid needs unit axes: (1, 2, 2) has length 3 and is scaled by 1/3, while (0, 0.6, 0.8)
    // below already has length 1.
    const MatrixPointer rotated = Rigid(P(1, 2, 2) * (1.0 / 3.0), 0.7, P(-30, 25, 15));
    const MatrixPointer translated = Rigid(kZ, 0.0, P(5, -6, 7));
    const MatrixPointer align = Rigid(P(0, 0.6, 0.8), -1.1, P(1, 2, 3));
    // Length 5, deliberately not a unit vector, so the tool length comes out right only if the
    // creator normalises the spindle.
    const P tilted = P(0, 3, 4);
    struct Case
    {
        const char* name;
        P spindle;
        MatrixPointer workpiece;
        MatrixPointer align;
    };
    const Case cases[] = {
        {"plain", kZ, MatrixPointer(), MatrixPointer()},
        {"tilted spindle", tilted, MatrixPointer(), MatrixPointer()},
        {"workpiece translation", kZ, translated, MatrixPointer()},
        {"rotated workpiece", kZ, rotated, MatrixPointer()},
        {"rotated workpiece, tilted spindle", tilted, rotated, MatrixPointer()},
        {"align matrix", kZ, MatrixPointer(), align},
        {"align matrix and rotated workpiece", tilted, rotated, align},
    };
    // The fixed seed repeats the same engine sequence on each run. The points drawn from it may
    // differ between standard libraries, which does no harm because the expected positions are
    // calculated from the same points.
    std::mt19937_64 random(54);
    std::uniform_real_distribution<double> coordinate(-90.0, 90.0);
    std::vector<P> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(P(coordinate(random), coordinate(random), coordinate(random)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Creator creator = MakeCreator(Machine(qvUnitsFactory::METRIC, c.spindle, c.workpiece),
                                      Parameters(), origin, toolLength);
        creator.SetAlignMatrix(c.align);
        // The orientation that align and workpiece turn onto the spindle.
        const P unit = c.spindle * (1.0 / c.spindle.Length());
        // The creator turns an orientation by align first and by the workpiece second, so undoing
        // it starts with the workpiece. In the reverse order, the case with both matrices would
        // miss the spindle and be refused with 5029.
        P orientation = c.workpiece.IsNull() ? unit : TurnedBack(*c.workpiece, unit);
        if (!c.align.IsNull())
            orientation = TurnedBack(*c.align, orientation);
        const std::vector<P> posted =
            MachinePositions(creator.Post(*PointsPath(points, orientation), false));
        ASSERT_EQ(posted.size(), points.size());
        ClosedForm oracle;
        oracle.align = c.align.IsNull() ? nullptr : c.align.operator->();
        oracle.workpiece = c.workpiece.IsNull() ? nullptr : c.workpiece.operator->();
        oracle.origin = origin;
        oracle.toolLength = toolLength;
        oracle.spindle = c.spindle;
        for (size_t i = 0; i < points.size(); ++i)
            ExpectNear(oracle(points[i]), posted[i], 1e-9);
    }
}

TEST(ThreeAxisCreatorRun, MovesKeepTheirSectionTypeSourceIndexAndForm)
{
    Creator creator = MakeCreator();
    PathPointer path = Path({{Link(2, {Move(P(0, 0, 50)), Move(P(0, 0, 10))}),
                              Contour({PolyLine({Move(P(5, 0, 0)), Move(P(10, 0, 0))})}),
                              Link(5, {Move(P(10, 0, 50))})}});
    // With false as the second argument the posted moves keep a link to their input move; the run
    // with true further down posts them without it.
    const ListPointer list = creator.Post(*path, false);
    // The two links report the types they were built with, 2 and 5, and the moves of the contour
    // report 6.
    const std::vector<int32_t> types = {2, 2, 6, 6, 5};
    ASSERT_EQ(list->GetCount(), types.size());
    int32_t index = 0;
    for (const post::qvPosted3axMove& move : *list)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(move.GetType(), types[index]);
        ASSERT_FALSE(move.HasNoInput());
        // The index counts on through the whole path and does not restart at a section: the first
        // contour move has index 2 and the move of the last link index 4.
        EXPECT_EQ(move.GetInputMoveIndex(), index);
        EXPECT_FALSE(move.IsInputInserted());
        ++index;
    }
    Creator compact = MakeCreator();
    for (const post::qvPosted3axMove& move : *compact.Post(*path, true))
        EXPECT_TRUE(move.HasNoInput());
}

TEST(ThreeAxisCreatorRun, MoveTimesComeFromTheDynamics)
{
    post::qvLTXParam parameters = Parameters();
    // The path repeats (30, 40, 0). With the filter on, that move would be merged and the zero
    // time expected for it could not be checked.
    parameters.SetRunSwitch(false);
    Creator creator(Machine(), post::qv5axControlDef(), parameters, P(), 0.0,
                    post::qvMachDynamics(qvUnitsFactory::METRIC, 600.0, 6000.0, 1.0));
    // The moves themselves carry a feed of 0, so the times have to rest on the rates given to the
    // dynamics.
    const ListPointer list =
        creator.Post(*MovesPath({Move(P(0, 0, 0), kZ, 0.0), Move(P(30, 40, 0), kZ, 0.0),
                                 Move(P(30, 40, 0), kZ, 0.0), Move(P(30, 40, 100), kZ, 0.0, true)}),
                     true);
    std::vector<double> times;
    for (const post::qvPosted3axMove& move : *list)
        times.push_back(move.GetTime());
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[0], 0.0);
    // 50 at the feed rate, nothing, then 100 at the rapid rate.
    EXPECT_GT(times[1], 0.0);
    EXPECT_EQ(times[2], 0.0);
    // The expected ratio is (100 / 6000) / (50 / 600) = 0.2. Comparing a ratio keeps the test
    // independent of the unit in which times are reported.
    EXPECT_NEAR(times[3] / times[1], (100.0 / 6000.0) / (50.0 / 600.0), 1e-12);
}

// -------------------------------------------------------------------- arcs

struct ArcRun
{
    // Both vectors have one entry for each posted move, so index i means the same move in either.
    // A null arc marks a move that is not part of an arc.
    std::vector<P> machine;
    std::vector<Arc> arcs;
};

ArcRun PostArcs(Creator& creator, const PathPointer& path)
{
    ArcRun run;
    for (post::qvPosted3axMove& move : *creator.Post(*path, true))
    {
        // The record is taken over as a pointer and not copied, which allows a test to check
        // whether two moves share one record.
        run.machine.push_back(move.GetMachinePosition());
        run.arcs.push_back(move.GetArcMoveReference());
    }
    return run;
}

TEST(ThreeAxisCreatorArcs, ArcMovesCarryTheirOwnRecordWithPlaceAndMachineCentre)
{
    const P centre(20, 10, -5);
    const double radius = 8.0;
    const P origin(1, 2, 3);
    const double toolLength = 40.0;
    // The line ends at (28, 10, -5), which is the arc's point at 0 degrees, 20 + 8 in x. ArcFit
    // leaves the start out of its moves, so the section before it has to supply that point. The
    // second arc starts at 90 degrees, where the first one ends.
    PathPointer path = Path(
        {{Contour({PolyLine({Move(P(0, 0, 0)), Move(P(28, 10, -5))}),
                   ArcFit(centre, radius, 0.0, {30.0, 60.0, 90.0}),
                   ArcFit(centre, radius, 90.0, {135.0, 180.0}), PolyLine({Move(P(0, 0, 0))})})}});
    Creator creator = MakeCreator(Machine(), Parameters(), origin, toolLength);
    const ArcRun run = PostArcs(creator, path);
    // Two moves from the first line, three and two from the arcs, and one from the last line.
    ASSERT_EQ(run.machine.size(), 8u);
    ClosedForm oracle;
    // With this origin and tool length the centre (20, 10, -5) is expected at (21, 12, 38), since
    // -5 + 3 + 40 = 38.
    oracle.origin = origin;
    oracle.toolLength = toolLength;
    // Here -1 stands for a move without a record. Within an arc, 0 is the first move, 1 an inner
    // one and 2 the last, so the arc of two moves goes straight from 0 to 2.
    const std::vector<int> places = {-1, -1, 0, 1, 2, 0, 2, -1};
    for (size_t i = 0; i < run.arcs.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (places[i] < 0)
        {
            EXPECT_TRUE(run.arcs[i].IsNull());
            continue;
        }
        ASSERT_FALSE(run.arcs[i].IsNull());
        const post::qvPostedArcMove& arc = *run.arcs[i];
        EXPECT_EQ(arc.m_place, places[i]);
        ExpectNear(centre, arc.m_centre, 1e-9);
        ExpectNear(oracle(centre), arc.m_machineCentre, 1e-9);
        // The posted move lies on the posted circle.
        const P d = run.machine[i] - arc.m_machineCentre;
        // Origin and tool length shift the move and the centre alike, so the radius is unchanged
        // and the arc stays flat in z.
        EXPECT_NEAR(std::hypot(d.x, d.y), radius, 1e-9);
        EXPECT_NEAR(d.z, 0.0, 1e-9);
    }
    // Every move owns its copy: places differ along one arc.
    EXPECT_NE(run.arcs[2].operator->(), run.arcs[3].operator->());
}

TEST(ThreeAxisCreatorArcs, MovesInsertedWithinAnArcCarryItsRecord)
{
    const P centre(0, 0, 0);
    post::qvLTXParam parameters = Parameters();
    parameters.SetUseLinearStep(true);
    // Neighbouring arc moves are 2 * 20 * sin(28.955 / 2 degrees) = 10 apart, well above this
    // step, so moves have to be inserted between them.
    parameters.SetLinearStep(2.5);
    Creator creator = MakeCreator(Machine(), parameters);
    // Moves 10 apart on a circle of radius 20: every gap is divided.
    PathPointer path = Path(
        {{Contour({PolyLine({Move(P(20, -10, 0))}), ArcFit(centre, 20.0, 0.0, {28.955, 57.91})})}});
    const ArcRun run = PostArcs(creator, path);
    // Gaps of 10 give 4 inserted moves each: 1 + 4 + ... before the arc's
    // first move, which lies 14.5 away from the line's move.
    ASSERT_GT(run.machine.size(), 3u);
    // The start of the arc is searched for and not assumed, because the number of moves inserted
    // ahead of it depends on the step.
    size_t firstArc = 0;
    while (firstArc < run.arcs.size() && run.arcs[firstArc].IsNull())
        ++firstArc;
    ASSERT_LT(firstArc, run.arcs.size());
    EXPECT_EQ(run.arcs[firstArc]->m_place, 0);
    // The final move of the path is the arc's own last move, so it has place 2 while the inserted
    // ones before it keep 0.
    EXPECT_EQ(run.arcs.back()->m_place, 2);
    // Inserted between the arc's first and last move: the place of the
    // record when they were made (the arc has no inner move).
    for (size_t i = firstArc + 1; i + 1 < run.arcs.size(); ++i)
    {
        ASSERT_FALSE(run.arcs[i].IsNull());
        EXPECT_EQ(run.arcs[i]->m_place, 0);
    }
    // The arc has two moves of its own, so more than two from here on means that some were
    // inserted within it.
    EXPECT_GT(run.arcs.size() - firstArc, 2u);
    // The line contributes a single move. Any further move ahead of the arc was inserted on the
    // way there, and it carries no record.
    EXPECT_GT(firstArc, 1u);
}

TEST(ThreeAxisCreatorArcs, TheMachineCentreFollowsTheTransformsOfTheArcMoves)
{
    const P centre(20, 10, -5);
    const double radius = 8.0;
    // The align turn takes the arc axis onto y, the workpiece turn about y
    // keeps it there (an axis off the machine axes is refused).
    const MatrixPointer rotated = Rigid(P(0, 1, 0), 0.9, P(-3, 4, 12));
    const MatrixPointer align = Rigid(P(1, 0, 0), kPi / 2, P(2, -1, 0));
    ClosedForm oracle;
    oracle.workpiece = rotated.operator->();
    oracle.align = align.operator->();
    oracle.origin = P(5, 6, 7);
    oracle.toolLength = 25.0;
    // This comes to (-sin 0.9, cos 0.9, 0), about (-0.783, 0.622, 0). The tool therefore lies in
    // the plane of the arc and not along its axis, yet the two turns bring it exactly onto the
    // spindle z, as the check demands.
    const P orientation = TurnedBack(*align, TurnedBack(*rotated, kZ));
    PathPointer path = Path({{Contour({ArcFit(centre, radius, 0.0, {45.0, 90.0}, orientation)})}});
    Creator creator = MakeCreator(Machine(qvUnitsFactory::METRIC, kZ, rotated), Parameters(),
                                  oracle.origin, oracle.toolLength);
    creator.SetAlignMatrix(align);
    const ArcRun run = PostArcs(creator, path);
    // The path consists of the arc alone, and its start at 0 degrees is not one of its moves, so
    // just the angles 45 and 90 are posted.
    ASSERT_EQ(run.machine.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_FALSE(run.arcs[i].IsNull());
        ExpectNear(oracle(centre), run.arcs[i]->m_machineCentre, 1e-9);
        // After the turns the arc no longer lies at a constant z, so the radius is measured in all
        // three coordinates.
        EXPECT_NEAR((run.machine[i] - run.arcs[i]->m_machineCentre).Length(), radius, 1e-9);
    }
}

// --------------------------------------------------- single moves, objects

TEST(ThreeAxisCreatorMoves, PostMoveTurnsPointAndDirectionByTheAlignMatrix)
{
    const P origin(1, 1, 1);
    Creator creator = MakeCreator(Machine(), Parameters(), origin, 10.0);
    const MovePointer move = Move(P(3, 4, 5));
    post::qvPosted3axMove plain = creator.PostMove(move, post::qvPostedMove::Types(4));
    // The point (3, 4, 5) plus the origin (1, 1, 1) plus 10 along z gives (4, 5, 16). These small
    // whole numbers are exact in double, so the tolerance can be 0.
    ExpectNear(P(4, 5, 16), plain.GetMachinePosition(), 0.0);
    EXPECT_EQ(plain.GetType(), 4);
    ASSERT_FALSE(plain.HasNoInput());
    // A single move does not come from a path, so it is marked as inserted and its index is 0,
    // although it does have an input move.
    EXPECT_TRUE(plain.IsInputInserted());
    EXPECT_EQ(plain.GetInputMoveIndex(), 0);

    // A half turn about x with a large translation: a direction turned as a
    // point would pick the translation up.
    const MatrixPointer align = Rigid(P(1, 0, 0), kPi, P(100, 200, 300));
    creator.SetAlignMatrix(align);
    const post::qvPosted3axMove aligned =
        creator.PostMove(Move(P(3, 4, 5), P(0, 0, -1)), post::qvPostedMove::CONTOUR);
    ClosedForm oracle;
    oracle.align = align.operator->();
    oracle.origin = origin;
    oracle.toolLength = 10.0;
    // The half turn takes (3, 4, 5) to (3, -4, -5), the translation to (103, 196, 295), and origin
    // and tool length to (104, 197, 306).
    ExpectNear(oracle(P(3, 4, 5)), aligned.GetMachinePosition(), 1e-9);
    // The direction (0, 0, -1) turns into (0, 0, 1). With the translation added it would have
    // become (100, 200, 301).
    ExpectNear(kZ, aligned.GetToolOrientation(), 1e-12);
    ExpectError<misc::qvException>(
        [&] { creator.PostMove(MovePointer(), post::qvPostedMove::CONTOUR); }, 0, kNullAccess);
}

TEST(ThreeAxisCreatorMoves, PostMoveWithinMachLimitsChecksByTheLimitMode)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool throws;
    };
    // A mode outside the known ones raises no error of its own here, unlike in a whole run, which
    // answers with 5046. The linear limits are checked as in mode 1.
    const Case cases[] = {
        {"none", 0, false},
        {"translational", 1, true},
        {"rotary", 2, false},
        {"both", 3, true},
        {"unknown as translational", 9, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Creator creator =
            MakeCreator(Machine(), Parameters(post::qvLTXParam::MachineLimits(c.mode)));
        // The result is a pair of pointers: the first holds the posted move, and the second stays
        // null for a move inside the limits.
        const auto inside =
            creator.PostMoveWithinMachLimits(Move(P(10, 0, 0)), post::qvPostedMove::CONTOUR);
        ASSERT_FALSE(inside.first.IsNull());
        EXPECT_TRUE(inside.second.IsNull());
        EXPECT_EQ(T(inside.first->GetMachinePosition()), T(P(10, 0, 0)));
        // Y = -412.5 lies below the minimum of -400, so this covers the lower limit and its min.
        // wording, where the run test exceeds a maximum.
        const MovePointer outside = Move(P(0, -412.5, 0));
        if (c.throws)
            ExpectPostError(
                [&] { creator.PostMoveWithinMachLimits(outside, post::qvPostedMove::CONTOUR); },
                5008,
                "The machine limits are reached and exceeded for:\n\n\tY = -412.50 (min.-400.00)");
        else
            EXPECT_EQ(T(creator.PostMoveWithinMachLimits(outside, post::qvPostedMove::CONTOUR)
                            .first->GetMachinePosition()),
                      T(P(0, -412.5, 0)));
    }
}

TEST(ThreeAxisCreatorObjects, SetMachDefAndAssignmentPostForTheNewMachine)
{
    const P origin(0, 0, 0);
    Creator creator = MakeCreator(Machine(), Parameters(), origin, 100.0);
    const post::qv3axMachDef down = Machine(qvUnitsFactory::METRIC, P(0, 0, -2));
    creator.SetMachDef(down);
    // The spindle was given as (0, 0, -2) and is stored with unit length.
    EXPECT_EQ(T(creator.GetMachDef().GetSpindleDirection()), T(P(0, 0, -1)));
    // The engine posts with the new spindle, which the check also uses.
    PathPointer path = PointsPath({P(1, 2, 3)}, P(0, 0, -1));
    // The tool length now points down: 3 - 100 = -97. A creator that had kept its old spindle
    // would refuse this orientation or give 103.
    EXPECT_EQ(T(MachinePositions(creator.Post(*path, true))), T(std::vector<P>{P(1, 2, -97)}));

    // A 5-axis definition gives its common part.
    misc::qvAutoPointer<post::qvMachDef> five(new post::qv5axMachDef(
        2, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(), P(), -90, -90, 90, 90,
        kMin, kMax, P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(), MatrixPointer(), false));
    Creator other(five, post::qv5axControlDef(), Parameters(), origin, 100.0,
                  post::qvMachDynamics());
    // The creator keeps a 3-axis definition and drops the rotary part, whatever kind it was built
    // from.
    EXPECT_EQ(other.GetMachDef().GetNumberOfAxes(), post::qvMachDef::AXES_3);
    EXPECT_EQ(T(MachinePositions(other.Post(*PointsPath({P(1, 2, 3)}), true))),
              T(std::vector<P>{P(1, 2, 103)}));
    const ListPointer kept = other.GetPostedList();
    // Assignment takes over the machine of the source, but the target goes on using the list
    // object it already had.
    other = creator;
    EXPECT_EQ(other.GetMachDef(), creator.GetMachDef());
    EXPECT_EQ(other.GetPostedList(), kept);
    // The list still holds the move posted before the assignment, which would otherwise come first
    // in the comparison below.
    other.ClearPostedList();
    EXPECT_EQ(T(MachinePositions(other.Post(*path, true))), T(std::vector<P>{P(1, 2, -97)}));

    // A 5-axis definition is accepted here as in the constructor, and its spindle replaces the one
    // that pointed down.
    creator.SetMachDef(five);
    EXPECT_EQ(T(creator.GetMachDef().GetSpindleDirection()), T(kZ));
    ExpectError<misc::qvException>(
        [&] { creator.SetMachDef(misc::qvAutoPointer<post::qvMachDef>()); }, 0, kNullAccess);
    ExpectError<misc::qvException>(
        [&]
        {
            // The exception comes out of the constructor, so the object never exists and its
            // destructor does not run.
            Creator none(misc::qvAutoPointer<post::qvMachDef>(), post::qv5axControlDef(),
                         Parameters(), origin, 0.0, post::qvMachDynamics());
        },
        0, kNullAccess);
}

TEST(ThreeAxisCreatorObjects, EqualityCopiesAndTheDefinitionPointer)
{
    Creator creator = MakeCreator();
    Creator copy(creator);
    // Neither creator has run yet, so both lists are null and everything else was copied.
    EXPECT_TRUE(copy == creator);
    creator.Post(*PointsPath({P(1, 0, 0)}), true);
    // Different posted-list objects.
    EXPECT_TRUE(copy != creator);
    // Handing over a null list does not make the two equal again, because creator still holds a
    // list with a move.
    copy.SetPostedList(ListPointer());
    EXPECT_TRUE(copy != creator);
    Creator other = MakeCreator(Machine(qvUnitsFactory::METRIC, P(1, 0, 0)));
    EXPECT_TRUE(other != MakeCreator());
    EXPECT_TRUE(creator == creator);

    const misc::qvAutoPointer<post::qvMachDef> pointer = creator.GetMachDefPtr();
    ASSERT_FALSE(pointer.IsNull());
    EXPECT_EQ(pointer->GetNumberOfAxes(), post::qvMachDef::AXES_3);
    EXPECT_TRUE(*pointer == creator.GetMachDef());
    // The pointer refers to a separate object with equal contents, not to the definition inside
    // the creator.
    EXPECT_NE(pointer.operator->(), &creator.GetMachDef());
    EXPECT_EQ(creator.GetInstanceType(), qvPostedTPCreator::INSTANCE_3AX);
}

TEST(ThreeAxisCreatorObjects, PostedListsAreSetClearedAndEmptiedWithTheCreator)
{
    // Declared outside the block so that the list outlives its creator and can be looked at
    // afterwards.
    ListPointer held;
    {
        Creator creator = MakeCreator();
        creator.Post(*PointsPath({P(1, 0, 0), P(2, 0, 0)}), true);
        Creator target = MakeCreator();
        target.SetPostedList(creator.GetPostedList());
        // SetPostedList copies the moves into a list of the target's own, so later changes to one
        // list do not show in the other.
        EXPECT_NE(target.GetPostedList(), creator.GetPostedList());
        EXPECT_EQ(T(PartPositions(target.GetPostedList())),
                  T(PartPositions(creator.GetPostedList())));
        // Its own list: the moves survive.
        target.SetPostedList(target.GetPostedList());
        // If the target were emptied before the moves were copied, handing it its own list would
        // leave nothing.
        EXPECT_EQ(target.GetPostedList()->GetCount(), 2u);
        target.SetPostedList(ListPointer());
        // A null list removes the moves but leaves an empty list object behind, so callers can
        // still read the count.
        ASSERT_FALSE(target.GetPostedList().IsNull());
        EXPECT_EQ(target.GetPostedList()->GetCount(), 0u);

        held = creator.GetPostedList();
        creator.ClearPostedList();
        // Clearing empties the shared list object and does not swap it for a new one, so everyone
        // who holds the pointer sees it become empty.
        EXPECT_EQ(held->GetCount(), 0u);
        creator.Post(*PointsPath({P(3, 0, 0)}), true);
        // The next run fills that same object again, and the held pointer sees the new move.
        EXPECT_EQ(held->GetCount(), 1u);
        Creator fresh = MakeCreator();
        // Clearing before the first run is allowed and does not create a list.
        fresh.ClearPostedList();
        EXPECT_TRUE(fresh.GetPostedList().IsNull());
    }
    // The creator empties its list on the way out.
    EXPECT_EQ(held->GetCount(), 0u);
}

// A creator that claims another instance type.
class OtherTypeCreator : public qvPosted3axTPCreator
{
public:
    OtherTypeCreator(InstanceType type)
        : qvPosted3axTPCreator(Machine(), post::qv5axControlDef(), Parameters(), P(), 0.0,
                               post::qvMachDynamics()),
          m_type(type)
    {
    }
    // Only the reported type changes. The object remains a qvPosted3axTPCreator, so a refusal by
    // the caster depends on this value and not on the C++ type.
    InstanceType GetInstanceType() const override { return m_type; }

private:
    InstanceType m_type;
};

TEST(ThreeAxisCreatorObjects, SafeCast3axGivesTheCreatorSharingTheCount)
{
    misc::qvAutoPointer<qvPostedTPCreator> base(new Creator(MakeCreator()));
    const misc::qvAutoPointer<qvPostedTPCreator>& constBase = base;
    misc::qvAutoPointer<Creator> cast = qvPostedTPCreatorCaster::SafeCast3ax(base);
    // One count for base and one for cast: the cast shares ownership and copies nothing.
    EXPECT_EQ(base.GetCount(), 2);
    misc::qvAutoPointer<Creator> constCast = qvPostedTPCreatorCaster::SafeCast3ax(constBase);
    EXPECT_EQ(base.GetCount(), 3);
    EXPECT_EQ(cast.operator->(), base.operator->());
    EXPECT_EQ(constCast.operator->(), base.operator->());
    // The overload for references returns the same object and has no part in the count.
    EXPECT_EQ(&qvPostedTPCreatorCaster::SafeCast3ax(*base), cast.operator->());
    base = misc::qvAutoPointer<qvPostedTPCreator>();
    // With base let go, cast and constCast are the two remaining owners and keep the creator
    // alive.
    EXPECT_EQ(cast.GetCount(), 2);

    misc::qvAutoPointer<qvPostedTPCreator> none;
    ExpectError<misc::qvException>([&] { qvPostedTPCreatorCaster::SafeCast3ax(none); }, 0,
                                   kNullAccess);

    // The object really is a 3-axis creator, but it reports another kind, and that is enough for
    // the refusal.
    const OtherTypeCreator fourAxis(qvPostedTPCreator::INSTANCE_4AX);
    ExpectPostError([&] { qvPostedTPCreatorCaster::SafeCast3ax(fourAxis); }, 5043,
                    "Wrong static method called.");
    const OtherTypeCreator seven(qvPostedTPCreator::InstanceType(7));
    // The type 7 is let through although it is not INSTANCE_3AX, so the cast refuses a known other
    // kind but does not insist on its own.
    EXPECT_EQ(&qvPostedTPCreatorCaster::SafeCast3ax(seven), &seven);
}

} // namespace
} // namespace test_3axis_creator
