// Helix fits built on an arc, and how such fits are added to a tool path.
#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/opbuilder/qvArcSectionFit.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "testing/qvExpectError.h"
#include "testing/qvHelixOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace test_opbuilder_arc_section_fit
{

namespace
{

typedef cadcam::qvTPoint3d<double> P3;
// Expected values are computed in long double, which is at least as precise as double, to keep the
// rounding of the reference small beside the tolerances.
typedef long double LD;
typedef misc::qvAutoPointer<cadcam::qvCNCMove> MovePtr;
typedef misc::qvAutoPointer<cadcam::qvToolPath> PathPtr;

const LD kPiL = 3.141592653589793238462643383279502884L;

using qvtest::AngleBetween;
using qvtest::HelixOracle;
using qvtest::L;
using namespace qvtest::ldvec;
typedef V L3;

// The helix on the arc from s, turning by sweep counter-clockwise about the
// unit axis and rising by the end's height above the start plane, from the
// chord and the sweep alone.
HelixOracle HelixOnChord(const P3& start, const P3& planeEnd, const P3& end, const L3& axis,
                         LD sweep)
{
    // Needs a chord that is not zero and a sweep strictly between 0 and a full turn, or the
    // division by the sine below fails.
    const L3 s = L(start);
    const L3 chord = L(planeEnd) - s;
    const LD c = Length(chord);
    // Half the chord is the radius times the sine of half the sweep. The quarter turn from (10, 0)
    // to (0, 10) has a chord of 14.142, and 14.142 / (2 * 0.7071) gives the radius 10.
    const LD radius = c / (2.0L * std::sin(sweep / 2.0L));
    const L3 middle = s + chord * 0.5L;
    // Moves from the middle of the chord towards the centre, to the left of the chord as seen
    // against the axis. Beyond half a turn the cosine is negative and the centre falls on the
    // other side, so no case distinction is needed.
    const L3 centre = middle + Cross(axis, Unit(chord)) * (radius * std::cos(sweep / 2.0L));
    // The rise is measured along the given axis. If a clockwise arc has its axis reversed, an end
    // above the plane gives a negative rise.
    return HelixOracle(s, axis, centre, radius, Dot(L(end) - s, axis), sweep);
}

// Only position, tool axis and feed differ between the moves of these tests, so the remaining
// constructor arguments are fixed here.
MovePtr FiveAxisMove(const P3& position, const P3& orientation, double feed)
{
    return MovePtr(
        new cadcam::qv5axMove(position, orientation, P3(), P3(), 0, false, feed, false, 0, 0.0));
}

// Converts the points to the vector type of the geometry code. The bulge goes through with its
// sign, which decides the direction of the turn.
cadcam::qvTPHelixFit::Arc MakeArc(const P3& start, const P3& end, const P3& normal, double bulge)
{
    return geoDef::CreateArcCircleGeometry(
        mathdef::qvTVector3<double>(start.x, start.y, start.z),
        mathdef::qvTVector3<double>(end.x, end.y, end.z),
        mathdef::qvTVector3<double>(normal.x, normal.y, normal.z), bulge,
        geoDef::qvParentLocationPointer());
}

// One arc of the table: the plane end, the normal, the bulge handed to the
// arc construction, the height of the end above the plane and the tool axes.
struct ArcCase
{
    // Becomes part of the test name, so it has to be unique and free of spaces and punctuation.
    std::string name;
    P3 start;
    P3 planeEnd;
    P3 normal;
    // The tangent of a quarter of the sweep: 1 is a half turn, smaller values turn less and larger
    // ones more. A negative value reverses the direction.
    double bulge;
    // Measured along the normal, so a negative height lies below the plane of the arc.
    double height;
    P3 startAxis;
    P3 endAxis;
    // The largest distance allowed between the helix and the straight line joining two
    // neighbouring moves.
    double tolerance;
    // The largest change of the tool axis from one move to the next, in degrees. It does not limit
    // the turn about the helix axis.
    double maxStepDegrees;
};

// Lets GoogleTest print a failing case by its name. It has to stay in the namespace of the type to
// be found.
std::ostream& operator<<(std::ostream& out, const ArcCase& c)
{
    return out << c.name;
}

// A unit normal of a tilted plane and a direction in it.
const P3 kTilted(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
// At right angles to the normal, as (2 * 1 - 1 * 2) / 3 = 0, but not of unit length: four times
// this vector is a chord of about 8.94.
const P3 kInTilted(2.0, -1.0, 0.0);
const P3 kUp(0.0, 0.0, 1.0);

std::vector<ArcCase> ArcCases()
{
    // The tangent of 22.5 degrees, about 0.414, is the bulge of a quarter turn. Its reciprocal,
    // about 2.414, is the bulge of the remaining three quarters.
    const double t8 = std::tan(static_cast<double>(kPiL) / 8.0);
    const P3 s(5.0, -3.0, 2.0);
    // Leans 1 radian, about 57.3 degrees, away from the z axis. With a limit of 2 degrees per
    // move, turning there from kUp takes at least 29 steps.
    const P3 tiltedAxis(0.0, std::sin(1.0), std::cos(1.0));
    // The cases cover turns below, at and above a half turn, both directions, flat, rising and
    // sinking ends, and a fixed or turning tool axis. The names of the two clockwise cases fit
    // their sweeps: a bulge of -2 turns by about 106 degrees and -0.5 by about 254.
    return {
        {"QuarterTurn", P3(10, 0, 0), P3(0, 10, 0), kUp, t8, 0.0, kUp, kUp, 0.01, 3.0},
        {"ThreeQuarterTurn", P3(10, 0, 0), P3(0, -10, 0), kUp, 1.0 / t8, 0.0, kUp, kUp, 0.01, 3.0},
        {"ClockwiseShort", s, s + kInTilted * 4.0, kTilted, -2.0, 0.0, kUp, kUp, 0.001, 3.0},
        {"ClockwiseLong", s, s + kInTilted * 4.0, kTilted, -0.5, 0.0, kUp, kUp, 0.01, 3.0},
        {"RisingHalfTurn", s, s + kInTilted * 4.0, kTilted, 1.0, 5.0, kUp, kUp, 0.01, 3.0},
        {"SinkingTurningAxis", P3(10, 0, 0), P3(0, 10, 0), kUp, t8, -3.0, kUp, tiltedAxis, 0.05,
         2.0},
        {"ClockwiseRisingTurningAxis", s, s + kInTilted * 2.0, kTilted, -0.3, 1.5, kTilted,
         tiltedAxis, 0.01, 3.0},
    };
}

// The turn and axis of the arc as the arc construction documents it: a
// positive bulge turns by 4 atan(b) about the normal, a negative one the
// other way round the same circle.
void ExpectedTurn(const ArcCase& c, L3& axis, LD& sweep, LD& bulge)
{
    // Must not be 0, as the negative branch divides by it.
    const LD b = c.bulge;
    if (b > 0)
    {
        axis = L(c.normal);
        sweep = 4.0L * std::atan(b);
        bulge = b;
    }
    else
    {
        // The axis is reversed so that the sweep and the bulge come out positive for clockwise
        // arcs as well.
        axis = L(c.normal) * -1.0L;
        sweep = 2.0L * kPiL - 4.0L * std::atan(-b);
        // The tangent of a quarter of the complementary sweep is the reciprocal of the given one:
        // -2 becomes 0.5, which matches the sweep of about 106 degrees.
        bulge = -1.0L / b;
    }
}

// Empty, as it just carries the table row to the tests.
class ArcHelixFit : public ::testing::TestWithParam<ArcCase>
{
};

// Builds a fit for one table row and checks it against a helix computed independently from the
// chord and the sweep. The moves must lie on the helix, advance from start to end, keep both
// limits, and be no more numerous than needed.
TEST_P(ArcHelixFit, MovesFollowTheHelixWithinTheLimits)
{
    const ArcCase& c = GetParam();
    // The end is lifted off the plane along the normal, while the arc itself is still built to
    // planeEnd. The normal has unit length, so height is a true distance.
    const P3 end = c.planeEnd + c.normal * c.height;
    const MovePtr first = FiveAxisMove(c.start, c.startAxis, 100.0);
    const MovePtr last = FiveAxisMove(end, c.endAxis, 250.0);
    const cadcam::qvTPHelixFit fit(first, last, MakeArc(c.start, c.planeEnd, c.normal, c.bulge),
                                   c.tolerance, c.maxStepDegrees);

    L3 axis;
    LD sweep, bulge;
    ExpectedTurn(c, axis, sweep, bulge);
    const HelixOracle helix = HelixOnChord(c.start, c.planeEnd, end, axis, sweep);

    EXPECT_EQ(fit.GetStartMove().GetPointer(), first.GetPointer());
    EXPECT_NEAR(fit.GetAxisDirection().x, static_cast<double>(axis.x), 1e-12);
    EXPECT_NEAR(fit.GetAxisDirection().y, static_cast<double>(axis.y), 1e-12);
    EXPECT_NEAR(fit.GetAxisDirection().z, static_cast<double>(axis.z), 1e-12);
    // The tolerance is relative here, because the bulge may be well above or below 1.
    EXPECT_NEAR(fit.GetBulge(), static_cast<double>(bulge), 1e-12 * static_cast<double>(bulge));
    EXPECT_EQ(fit.GetDistanceTolerance(), c.tolerance);
    EXPECT_EQ(fit.GetAngleTolerance(), c.maxStepDegrees);

    ASSERT_GE(fit.size(), 2u);
    EXPECT_LT(Length(L(fit.front()->GetPosition()) - L(c.start)), 1e-9L);
    // The last move is the very object passed in, not a copy at the same place. For the first one
    // the lines above check the position.
    EXPECT_EQ(fit.back().GetPointer(), last.GetPointer());

    const LD maxStep = c.maxStepDegrees * kPiL / 180.0L;
    // Lies below the start angle 0, so the first move passes the check for rising angles.
    LD previousAngle = -1.0L;
    const cadcam::qvCNCMove* previous = nullptr;
    for (const MovePtr& move : fit)
    {
        const P3& p = move->GetPosition();
        const LD t = helix.AngleOf(p);
        // Measures the move against the helix point at the same angle, so an error in the radius,
        // the height or the centre shows up.
        EXPECT_LT(Length(L(p) - helix.At(t)), 1e-9L) << "at angle " << static_cast<double>(t);
        // Strictly rising, so no move may be repeated or lie behind the one before.
        EXPECT_GT(t, previousAngle);
        if (previous != nullptr)
        {
            const P3& q = previous->GetPosition();
            // Samples 31 inner points of the straight line between two moves. The distance is
            // asked for the part of the helix between their two angles, so that another part
            // passing nearby cannot hide an error.
            for (int k = 1; k < 32; ++k)
            {
                const LD f = k / 32.0L;
                const L3 onChord = L(q) + (L(p) - L(q)) * f;
                EXPECT_LE(helix.DistanceBetween(onChord, previousAngle, t),
                          c.tolerance * (1.0L + 1e-9L));
            }
            // The small factor leaves room for rounding where a step uses up the limit exactly.
            EXPECT_LE(AngleBetween(previous->GetOrientation(), move->GetOrientation()),
                      maxStep * (1.0L + 1e-9L));
        }
        previousAngle = t;
        previous = move.GetPointer();
    }
    // The last angle must reach the full sweep. A fit along the short way round instead of the
    // long one would stop early.
    EXPECT_NEAR(static_cast<double>(previousAngle), static_cast<double>(sweep), 1e-9);
    EXPECT_LT(AngleBetween(fit.front()->GetOrientation(), c.startAxis), 1e-12L);

    // With equal tool axes the angle limit plays no part, and the number of moves can be predicted
    // exactly.
    if (AngleBetween(c.startAxis, c.endAxis) == 0.0L)
    {
        // The tolerance alone spaces the moves: no more of them than its step needs.
        const LD step = 2.0L * std::acos(1.0L - c.tolerance / helix.radius);
        // A chord over the angle step departs from the circle by radius * (1 - cos(step / 2)). For
        // the quarter turn, radius 10 and tolerance 0.01 give a step of about 0.0894, so 1.5708 /
        // 0.0894 is rounded up to 18 steps and 19 moves.
        EXPECT_EQ(fit.size(), static_cast<size_t>(std::ceil(sweep / step)) + 1u);
    }

    // Axis and bulge as stored give the same helix again.
    const cadcam::qvTPHelixFit::Helix rebuilt = fit.BuildHelix();
    for (LD f : {0.0L, 0.25L, 0.5L, 0.8L, 1.0L})
    {
        // The parameter is the angle turned since the start, in radians, so sweep * f walks
        // through the whole helix.
        const mathdef::qvTVector3<double> q = rebuilt.Evaluate(static_cast<double>(sweep * f));
        EXPECT_LT(Length(L3{q.x, q.y, q.z} - helix.At(sweep * f)), 1e-9L) << "fraction " << f;
    }
}

// A copied fit refers to the same move objects, and its helix values are taken over and not
// computed anew.
TEST_P(ArcHelixFit, CopySharesTheMovesAndKeepsTheHelixValues)
{
    const ArcCase& c = GetParam();
    const MovePtr first = FiveAxisMove(c.start, c.startAxis, 0.0);
    const MovePtr last = FiveAxisMove(c.planeEnd + c.normal * c.height, c.endAxis, 0.0);
    const cadcam::qvTPHelixFit fit(first, last, MakeArc(c.start, c.planeEnd, c.normal, c.bulge),
                                   c.tolerance, c.maxStepDegrees);
    const cadcam::qvTPHelixFit copy(fit);
    // Must hold before the loop, which tests just one of the two iterators for its end.
    ASSERT_EQ(copy.size(), fit.size());
    for (auto a = fit.begin(), b = copy.begin(); a != fit.end(); ++a, ++b)
        EXPECT_EQ(a->GetPointer(), b->GetPointer());
    EXPECT_EQ(copy.GetStartMove().GetPointer(), first.GetPointer());
    // Exact equality is right for this and the following values, since a copy involves no
    // rounding.
    EXPECT_EQ(copy.GetAxisDirection().x, fit.GetAxisDirection().x);
    EXPECT_EQ(copy.GetAxisDirection().y, fit.GetAxisDirection().y);
    EXPECT_EQ(copy.GetAxisDirection().z, fit.GetAxisDirection().z);
    EXPECT_EQ(copy.GetBulge(), fit.GetBulge());
    EXPECT_EQ(copy.GetDistanceTolerance(), fit.GetDistanceTolerance());
    EXPECT_EQ(copy.GetAngleTolerance(), fit.GetAngleTolerance());
}

// Uses the case names as test names in place of running numbers.
INSTANTIATE_TEST_SUITE_P(Arcs, ArcHelixFit, ::testing::ValuesIn(ArcCases()),
                         [](const ::testing::TestParamInfo<ArcCase>& info)
                         { return info.param.name; });

// The constructor must refuse a null start or end, a tolerance of 0 and an arc without a turn. The
// arc and the moves are otherwise valid, so each call has a single reason to fail.
TEST(ArcHelixFitRefusals, NullMovesAndABadToleranceThrow)
{
    const cadcam::qvTPHelixFit::Arc arc = MakeArc(P3(10, 0, 0), P3(0, 10, 0), kUp, 0.5);
    const MovePtr start = FiveAxisMove(P3(10, 0, 0), kUp, 0.0);
    const MovePtr end = FiveAxisMove(P3(0, 10, 1), kUp, 0.0);
    const char* const nullText = "Accessing QV_NULL pointer";
    qvtest::ExpectError<misc::qvException>(
        [&] { cadcam::qvTPHelixFit(MovePtr(), end, arc, 0.01, 3.0); }, 0, nullText);
    qvtest::ExpectError<misc::qvException>(
        [&] { cadcam::qvTPHelixFit(start, MovePtr(), arc, 0.01, 3.0); }, 0, nullText);
    qvtest::ExpectError<misc::qvException>([&] { cadcam::qvTPHelixFit(start, end, arc, 0.0, 3.0); },
                                           0, "Polygonization tolerance is invalid.");
    // An arc of radius 10 whose sweep is 0. Its bulge is the tangent of 0, and a helix cannot be
    // rebuilt from that.
    const cadcam::qvTPHelixFit::Arc flat(
        geoDef::qvTArcCircleBase<double>(10.0, 0.0, 0.0),
        geoDef::qvTijCoordSystem3d<double>(mathdef::qvTVector3<double>(0, 0, 0),
                                           mathdef::qvTVector3<double>(1, 0, 0),
                                           mathdef::qvTVector3<double>(0, 1, 0)),
        geoDef::qvParentLocationPointer());
    qvtest::ExpectError<misc::qvException>([&]
                                           { cadcam::qvTPHelixFit(start, end, flat, 0.01, 3.0); },
                                           0, "Zero bulge factor not allowed");
}

// Uses an arc whose start angle is not 0 and whose centre is not the origin. A fit that measured
// its angles from the x axis of the arc's system would be turned by 60 degrees and miss the
// expected curve.
TEST(ArcHelixFitStartAngle, TheHelixBeginsWhereTheArcBegins)
{
    // An arc about (1, 2, 0) of radius 5 from 60 to 150 degrees; the end lies 2 above.
    const LD r = 5.0L, from = kPiL / 3.0L, sweep = kPiL / 2.0L, rise = 2.0L;
    const L3 centre{1.0L, 2.0L, 0.0L};
    // The expected point after turning by t from the start. The height grows in proportion and
    // reaches 2 at the full sweep.
    auto at = [&](LD t) {
        return centre + L3{r * std::cos(from + t), r * std::sin(from + t), rise * t / sweep};
    };
    auto point = [](const L3& p)
    { return P3(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)); };
    // Radius, start angle and sweep in radians, in a system at the centre with its axes along x
    // and y.
    const cadcam::qvTPHelixFit::Arc arc(
        geoDef::qvTArcCircleBase<double>(5.0, static_cast<double>(from),
                                         static_cast<double>(sweep)),
        geoDef::qvTijCoordSystem3d<double>(mathdef::qvTVector3<double>(1, 2, 0),
                                           mathdef::qvTVector3<double>(1, 0, 0),
                                           mathdef::qvTVector3<double>(0, 1, 0)),
        geoDef::qvParentLocationPointer());
    const cadcam::qvTPHelixFit fit(FiveAxisMove(point(at(0.0L)), kUp, 0.0),
                                   FiveAxisMove(point(at(sweep)), kUp, 0.0), arc, 0.01, 3.0);
    LD before = -1.0L;
    for (const MovePtr& move : fit)
    {
        const L3 d = L(move->GetPosition()) - centre;
        // The directions run from 60 to 150 degrees, well inside the range of atan2, so the angle
        // does not jump and needs no unwrapping.
        const LD t = std::atan2(d.y, d.x) - from;
        EXPECT_GT(t, before);
        EXPECT_LT(Length(L(move->GetPosition()) - at(t)), 1e-9L);
        before = t;
    }
    // Together with the rising angles this shows that the moves cover the whole arc.
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(sweep), 1e-9);
}

// Tool paths built up to a given depth, for the append table.
enum class Shape
{
    Empty,
    PassOnly,
    SliceOnly,
    ContourLast,
    LinkLast,
    EmptyLastPass
};

struct AppendCase
{
    std::string name;
    Shape shape;
    // The number of passes expected after both appends. It exceeds 1 just where the path already
    // had two.
    size_t passes;
    size_t sectionsInLastSlice;
    // Whether the last section is expected to be a link. If not, it must be a contour.
    bool intoLink;
};

std::ostream& operator<<(std::ostream& out, const AppendCase& c)
{
    return out << c.name;
}

// A path of the shape; where it has sections, a contour with one polyline
// fit comes first, so that a fit can be seen landing elsewhere.
PathPtr MakePath(Shape shape)
{
    PathPtr path(new cadcam::qvToolPath(measures::qvUnitsFactory::METRIC));
    if (shape == Shape::Empty)
        return path;
    cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
    // The pass is added before it is filled. The path holds a pointer to the same object, so
    // whatever is put into the pass below also appears in the path.
    path->GetContainers().push_back(pass);
    if (shape == Shape::PassOnly)
        return path;
    // The earlier pass is complete down to a section and the last one is empty. A fit that went to
    // the nearest existing section would land in the wrong pass.
    if (shape == Shape::EmptyLastPass)
    {
        pass->EnsureSlice();
        pass->GetContainers().back()->EnsureSection();
        path->GetContainers().push_back(cadcam::qvTPPassPointer(new cadcam::qvTPPass()));
        return path;
    }
    cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
    pass->GetContainers().push_back(slice);
    if (shape == Shape::SliceOnly)
        return path;
    cadcam::qvTPSectionPointer contour(new cadcam::qvTPContour(cadcam::qvTPAttributes()));
    contour->GetContainers().push_back(
        cadcam::qvTPSectionFitPointer(new cadcam::qvTPPolyLineFit()));
    slice->GetContainers().push_back(contour);
    // The link follows the contour, so the contour is no longer the last section and its polyline
    // fit must stay alone there.
    if (shape == Shape::LinkLast)
        slice->GetContainers().push_back(cadcam::qvTPSectionPointer(new cadcam::qvTPLink(3)));
    return path;
}

class AppendSectionFitTable : public ::testing::TestWithParam<AppendCase>
{
};

// Appends two fits to a path of the given depth. Missing levels must be created once, by the first
// append, and the second fit must reuse them and follow the first.
TEST_P(AppendSectionFitTable, TwoArcsLandInOrderInTheLastSection)
{
    const AppendCase& c = GetParam();
    const PathPtr path = MakePath(c.shape);
    // Three points on a circle of radius 10. Move b ends the first quarter turn and begins the
    // second, so the two fits share it.
    const MovePtr a = FiveAxisMove(P3(10, 0, 0), kUp, 0.0);
    const MovePtr b = FiveAxisMove(P3(0, 10, 0), kUp, 0.0);
    const MovePtr d = FiveAxisMove(P3(-10, 0, 0), kUp, 0.0);
    const double t8 = std::tan(static_cast<double>(kPiL) / 8.0);
    const cadcam::qvTPHelixFit first(a, b, MakeArc(P3(10, 0, 0), P3(0, 10, 0), kUp, t8), 0.01, 3.0);
    const cadcam::qvTPHelixFit second(b, d, MakeArc(P3(0, 10, 0), P3(-10, 0, 0), kUp, t8), 0.01,
                                      3.0);
    AppendSectionFit(path, first);
    AppendSectionFit(path, second);

    // The counts show that a level that exists is reused: a new pass, slice or section for each
    // append would raise them.
    ASSERT_EQ(path->GetContainers().size(), c.passes);
    const cadcam::qvTPSliceList& slices = path->GetContainers().back()->GetContainers();
    ASSERT_EQ(slices.size(), 1u);
    const cadcam::qvTPSectionList& sections = slices.back()->GetContainers();
    ASSERT_EQ(sections.size(), c.sectionsInLastSlice);
    const cadcam::qvTPSection& last = *sections.back();
    EXPECT_EQ(dynamic_cast<const cadcam::qvTPLink*>(&last) != nullptr, c.intoLink);
    EXPECT_EQ(dynamic_cast<const cadcam::qvTPContour*>(&last) != nullptr, !c.intoLink);

    // The section's own fits, if it had any, stay in front of the two copies.
    const cadcam::qvTPSectionFitList& fits = last.GetContainers();
    // Stepping back two places from the end, as done next, needs at least two fits.
    ASSERT_GE(fits.size(), 2u);
    const cadcam::qvTPHelixFit* one =
        dynamic_cast<const cadcam::qvTPHelixFit*>(std::prev(fits.end(), 2)->GetPointer());
    const cadcam::qvTPHelixFit* two =
        dynamic_cast<const cadcam::qvTPHelixFit*>(fits.back().GetPointer());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The contour of ContourLast brings its own polyline fit, which makes three. In the other
    // shapes the receiving section held no fit before.
    EXPECT_EQ(fits.size(), c.shape == Shape::ContourLast ? 3u : 2u);
    // The path must hold copies, since the fits passed in are local objects with a lifetime of
    // their own.
    EXPECT_NE(one, &first);
    EXPECT_NE(two, &second);
    // The copies still refer to the original moves, so no move is duplicated.
    EXPECT_EQ(one->GetStartMove().GetPointer(), a.GetPointer());
    EXPECT_EQ(two->GetStartMove().GetPointer(), b.GetPointer());
    EXPECT_EQ(one->front().GetPointer(), first.front().GetPointer());
    EXPECT_EQ(two->back().GetPointer(), second.back().GetPointer());
    // Both fits count in full, although the first ends where the second starts. The polyline fit
    // that some shapes already contain adds nothing, as it is empty.
    EXPECT_EQ(path->GetMoveCount(), first.size() + second.size());
}

// Just two rows differ from a path with one pass and one section. LinkLast keeps the contour
// beside the link, and EmptyLastPass keeps its earlier pass.
INSTANTIATE_TEST_SUITE_P(
    Paths, AppendSectionFitTable,
    ::testing::Values(AppendCase{"Empty", Shape::Empty, 1, 1, false},
                      AppendCase{"PassWithoutSlice", Shape::PassOnly, 1, 1, false},
                      AppendCase{"SliceWithoutSection", Shape::SliceOnly, 1, 1, false},
                      AppendCase{"ContourLast", Shape::ContourLast, 1, 1, false},
                      AppendCase{"LinkLast", Shape::LinkLast, 1, 2, true},
                      AppendCase{"EmptyLastPass", Shape::EmptyLastPass, 2, 1, false}),
    [](const ::testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

// A null pointer at the place where the fit should go must raise an error and leave the path as it
// was, neither filling the gap nor falling back to an earlier container.
TEST(AppendSectionFitRefusals, NullPathOrContainerAppendsNothing)
{
    const cadcam::qvTPHelixFit fit(FiveAxisMove(P3(10, 0, 0), kUp, 0.0),
                                   FiveAxisMove(P3(0, 10, 0), kUp, 0.0),
                                   MakeArc(P3(10, 0, 0), P3(0, 10, 0), kUp, 0.5), 0.01, 3.0);
    const char* const nullText = "Accessing QV_NULL pointer";
    qvtest::ExpectError<misc::qvException>([&] { AppendSectionFit(PathPtr(), fit); }, 0, nullText);

    const PathPtr path = MakePath(Shape::ContourLast);
    // The null pass is now the last one, behind a complete pass that could have taken the fit.
    path->GetContainers().push_back(cadcam::qvTPPassPointer());
    qvtest::ExpectError<misc::qvException>([&] { AppendSectionFit(path, fit); }, 0, nullText);
    EXPECT_EQ(path->GetContainers().size(), 2u);
    // With the null pass removed, the move count covers the remaining pass. It is 0, so the fit
    // did not end up in the contour there.
    path->GetContainers().pop_back();
    EXPECT_EQ(path->GetMoveCount(), 0u);

    const PathPtr sliceless = MakePath(Shape::SliceOnly);
    // The same one level down: the last slice is null, while a usable one stands before it. The
    // size of 2 below shows that no third slice was added.
    sliceless->GetContainers().back()->GetContainers().push_back(cadcam::qvTPSlicePointer());
    qvtest::ExpectError<misc::qvException>([&] { AppendSectionFit(sliceless, fit); }, 0, nullText);
    EXPECT_EQ(sliceless->GetContainers().back()->GetContainers().size(), 2u);
}

} // namespace

} // namespace test_opbuilder_arc_section_fit
