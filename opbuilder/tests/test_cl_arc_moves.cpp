// CL arc moves: the bulge of a radius, and the helix fit from the previous
// move to the arc's end, checked against circles and helices of the test's own.
#include "foundation/opbuilder/qvArcSectionFit.h"
#include "foundation/post/qvToolPath.h"
#include "opbuilder/qvCLArcMoves.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvHelixOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace test_cl_arc_moves
{

namespace
{

typedef cadcam::qvTPoint3d<double> P3;
typedef long double LD;
typedef misc::qvAutoPointer<cadcam::qvCNCMove> MovePtr;

const LD kPiL = 3.141592653589793238462643383279502884L;
const char* const kInvalidRadius = "Invalid radius for given start and end positions";

using qvtest::AngleBetween;
using qvtest::HelixOracle;
using qvtest::L;
using namespace qvtest::ldvec;
typedef V L3;

// The sweep of an arc of radius |r| over a chord: the shorter arc for r >= 0,
// the longer one for r < 0, from the half angle of the chord.
LD SweepOf(LD chord, LD r)
{
    const LD half = std::asin(std::min(1.0L, chord / (2.0L * std::fabs(r))));
    return r < 0 ? 2.0L * kPiL - 2.0L * half : 2.0L * half;
}

misc::qvAutoPointer<qvCLFile> MakeFile()
{
    misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return misc::qvAutoPointer<qvCLFile>(
        new qvCLFile(machine, P3(0.0, 0.0, 0.0), post::qvLTXParam::MachineLimits(0)));
}

MovePtr FiveAxisMove(const P3& position, const P3& orientation, double feed, bool rapid)
{
    return MovePtr(
        new cadcam::qv5axMove(position, orientation, P3(), P3(), 0, false, feed, rapid, 0, 0.0));
}

struct BulgeCase
{
    std::string name;
    P3 start;
    P3 end;
    double radius;
    LD sweep;
};

std::ostream& operator<<(std::ostream& out, const BulgeCase& c)
{
    return out << c.name;
}

std::vector<BulgeCase> BulgeCases()
{
    const P3 s(1.0, 2.0, 3.0);
    const P3 e = s + P3(1.0, 2.0, 2.0); // a chord of 3 off the axes
    return {
        {"Sixty", P3(0, 0, 0), P3(10, 0, 0), 10.0, kPiL / 3.0L},
        {"ThreeHundred", P3(0, 0, 0), P3(10, 0, 0), -10.0, 5.0L * kPiL / 3.0L},
        {"HalfCircle", P3(0, 0, 0), P3(10, 0, 0), 5.0, kPiL},
        {"HalfCircleNegative", P3(0, 0, 0), P3(10, 0, 0), -5.0, kPiL},
        // 16 R^2 - 4 c^2 is about -1.6e-13 here: still a half circle.
        {"HalfCircleWithinTolerance", P3(0, 0, 0), P3(1, 0, 0), 0.5 - 1e-14, kPiL},
        {"HalfCircleNegativeWithinTolerance", P3(0, 0, 0), P3(1, 0, 0), -(0.5 - 1e-14), kPiL},
        // A chord so short that 16 R^2 - 4 c^2 is within the tolerance of 0
        // even for no radius: a half circle too.
        {"TinyChordNoRadius", P3(0, 0, 0), P3(1e-7, 0, 0), 0.0, kPiL},
        {"OffTheAxes", s, e, 2.5, SweepOf(3.0L, 2.5L)},
        {"OffTheAxesLong", s, e, -2.5, SweepOf(3.0L, -2.5L)},
        // A flat arc: the bulge is tiny and must keep its digits.
        {"LargeRadius", P3(0, 0, 0), P3(0.01, 0, 0), 1000.0, SweepOf(0.01L, 1000.0L)},
    };
}

class ArcBulge : public ::testing::TestWithParam<BulgeCase>
{
};

TEST_P(ArcBulge, IsTheTangentOfAQuarterOfTheSweep)
{
    const BulgeCase& c = GetParam();
    const LD expected = std::tan(c.sweep / 4.0L);
    const double bulge = ArcBulgeFromRadius(c.start, c.end, c.radius);
    EXPECT_NEAR(bulge, static_cast<double>(expected), 1e-13 * static_cast<double>(expected));
}

INSTANTIATE_TEST_SUITE_P(Radii, ArcBulge, ::testing::ValuesIn(BulgeCases()),
                         [](const ::testing::TestParamInfo<BulgeCase>& info)
                         { return info.param.name; });

TEST(ArcBulgeRefusals, RadiiThatCannotSpanTheChordThrow25054)
{
    struct Refused
    {
        const char* name;
        P3 end;
        double radius;
    };
    const Refused cases[] = {
        // 16 R^2 - 4 c^2 is about -1.6e-11: beyond the tolerance.
        {"JustBelowHalfChord", P3(1, 0, 0), 0.5 - 1e-12},
        {"Small", P3(1, 0, 0), 0.4},
        {"SmallNegative", P3(1, 0, 0), -0.4},
        {"Zero", P3(1, 0, 0), 0.0},
        {"NoChord", P3(0, 0, 0), 5.0},
        {"NotANumber", P3(1, 0, 0), std::numeric_limits<double>::quiet_NaN()},
        {"Infinite", P3(1, 0, 0), std::numeric_limits<double>::infinity()},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::ExpectError<qvCimCLParserException>(
            [&] { ArcBulgeFromRadius(P3(0, 0, 0), c.end, c.radius); }, 25054, kInvalidRadius);
    }
}

TEST(CLParserException, KeepsItsClassAndTakesTheTextOfItsCode)
{
    const qvCimCLParserException e(25054);
    EXPECT_EQ(e.GetErrorMessage(), kInvalidRadius);
    qvtest::ExpectError<qvCimCLParserException>([&] { e.GetCopy()->Throw(); }, 25054,
                                                kInvalidRadius);
    const qvCimCLParserException unknown(24999, &e);
    EXPECT_EQ(unknown.GetErrorCode(), 24999u);
    EXPECT_EQ(unknown.GetErrorMessage(), "Unknown exception.");
    ASSERT_EQ(unknown.GetExceptionStack().size(), 1u);
    EXPECT_EQ(unknown.GetExceptionStack().front().first, 25054u);
}

// One CL arc move: the previous move, the end as the file gives it, the
// normal, the radius and the tool axes.
struct ArcMoveCase
{
    std::string name;
    P3 start;
    P3 end;
    P3 normal;
    double radius;
    P3 startAxis;
    P3 endAxis;
    double feed;
    int32_t rapid;
    // The sweep the arc must take, in radians.
    LD sweep;
};

std::ostream& operator<<(std::ostream& out, const ArcMoveCase& c)
{
    return out << c.name;
}

const P3 kUp(0.0, 0.0, 1.0);
const P3 kTilted(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);

std::vector<ArcMoveCase> ArcMoveCases()
{
    const P3 s(5.0, -3.0, 2.0);
    // In the tilted plane, a chord of 4 sqrt(5).
    const P3 inPlane = s + P3(2.0, -1.0, 0.0) * 4.0;
    const LD chord = 4.0L * std::sqrt(5.0L);
    const P3 turned(0.0, std::sin(0.8), std::cos(0.8));
    return {
        {"InPlaneShort", P3(10, 0, 0), P3(0, 10, 0), kUp, 10.0, kUp, kUp, 200.0, 0, kPiL / 2.0L},
        {"InPlaneLong", P3(10, 0, 0), P3(0, 10, 0), kUp, -10.0, kUp, kUp, 200.0, 0,
         3.0L * kPiL / 2.0L},
        {"HalfCircle", P3(10, 0, 0), P3(-10, 0, 0), kUp, 10.0, kUp, kUp, 200.0, 0, kPiL},
        {"HalfCircleWithinTolerance", P3(10, 0, 0), P3(-10, 0, 0), kUp, -(10.0 - 1e-15), kUp, kUp,
         200.0, 0, kPiL},
        {"RisingTilted", s, inPlane + kTilted * 6.0, kTilted, 7.0, kTilted, kTilted, 150.0, 0,
         SweepOf(chord, 7.0L)},
        {"RisingLongTurningAxis", s, inPlane + kTilted * 6.0, kTilted, -7.0, kTilted, turned, 150.0,
         0, SweepOf(chord, -7.0L)},
        {"SinkingRapidTurningAxis", P3(10, 0, 5), P3(0, -10, -5), kUp, -10.0, kUp, turned, 0.0, 1,
         3.0L * kPiL / 2.0L},
    };
}

// The helix of the case: the circle through the start and the end's foot in
// the start plane, of the case's radius, turning counter-clockwise about the
// normal, rising evenly to the end.
HelixOracle HelixOf(const ArcMoveCase& c)
{
    const L3 s = L(c.start);
    const L3 n = Unit(L(c.normal));
    const LD height = Dot(L(c.end) - s, n);
    const L3 foot = L(c.end) - n * height;
    const L3 chord = foot - s;
    const LD half = Length(chord) / 2.0L;
    const LD radius = std::fabs(static_cast<LD>(c.radius));
    const LD offset = std::sqrt(std::max(0.0L, radius * radius - half * half));
    const L3 centre =
        s + chord * 0.5L + Cross(n, Unit(chord)) * (c.sweep > kPiL ? -offset : offset);
    return HelixOracle(s, n, centre, radius, height, c.sweep);
}

class ArcMove : public ::testing::TestWithParam<ArcMoveCase>
{
};

TEST_P(ArcMove, FollowsTheHelixFromThePreviousMoveToTheEnd)
{
    const ArcMoveCase& c = GetParam();
    const misc::qvAutoPointer<qvCLFile> file = MakeFile();
    const double tolerance = file->GetTolerance();
    ASSERT_EQ(tolerance, 0.01);
    const MovePtr previous = FiveAxisMove(c.start, c.startAxis, 80.0, false);
    const cadcam::qvTPHelixFit fit =
        MakeArcMoveHelixFit(previous, file, c.end, c.endAxis, c.feed, c.rapid, c.normal, c.radius);
    const HelixOracle helix = HelixOf(c);

    EXPECT_EQ(fit.GetStartMove().GetPointer(), previous.GetPointer());
    EXPECT_NEAR(fit.GetAxisDirection().Dot(c.normal), 1.0, 1e-12);
    EXPECT_NEAR(fit.GetBulge(), static_cast<double>(std::tan(c.sweep / 4.0L)), 1e-12);
    EXPECT_EQ(fit.GetDistanceTolerance(), tolerance);
    EXPECT_EQ(fit.GetAngleTolerance(), 3.0);

    ASSERT_GE(fit.size(), 2u);
    EXPECT_LT(Length(L(fit.front()->GetPosition()) - L(c.start)), 1e-9L);
    EXPECT_LT(AngleBetween(fit.front()->GetOrientation(), c.startAxis), 1e-12L);

    const LD maxStep = 3.0L * kPiL / 180.0L;
    LD before = -1.0L;
    const cadcam::qvCNCMove* last = nullptr;
    for (const MovePtr& move : fit)
    {
        const P3& p = move->GetPosition();
        const LD t = helix.AngleOf(p);
        SCOPED_TRACE(static_cast<double>(t));
        // On the circle of the radius, at the height its angle gives.
        const L3 d = L(p) - helix.centre;
        const LD along = Dot(d, helix.axis);
        EXPECT_LT(std::fabs(Length(d - helix.axis * along) - helix.radius), 1e-9L);
        EXPECT_LT(std::fabs(Dot(L(p) - helix.s, helix.axis) - helix.rise * t / helix.sweep), 1e-9L);
        EXPECT_GT(t, before);
        if (last != nullptr)
        {
            // Every step after the start runs at the arc's feed, not blended
            // from the move before (80, not rapid).
            EXPECT_EQ(move->GetValue2(), c.feed);
            EXPECT_EQ(move->GetFlag(), c.rapid != 0);
            const P3& q = last->GetPosition();
            for (int k = 1; k < 32; ++k)
            {
                const L3 onChord = L(q) + (L(p) - L(q)) * (k / 32.0L);
                EXPECT_LE(helix.DistanceBetween(onChord, before, t), tolerance * (1.0L + 1e-9L));
            }
            EXPECT_LE(AngleBetween(last->GetOrientation(), move->GetOrientation()),
                      maxStep * (1.0L + 1e-9L));
        }
        before = t;
        last = move.GetPointer();
    }
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(c.sweep), 1e-9);

    // The last move is the end move: the given pose and values, nothing else.
    const cadcam::qv5axMove* end = dynamic_cast<const cadcam::qv5axMove*>(last);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetPosition().x, c.end.x);
    EXPECT_EQ(end->GetPosition().y, c.end.y);
    EXPECT_EQ(end->GetPosition().z, c.end.z);
    EXPECT_EQ(end->GetOrientation().x, c.endAxis.x);
    EXPECT_EQ(end->GetOrientation().y, c.endAxis.y);
    EXPECT_EQ(end->GetOrientation().z, c.endAxis.z);
    EXPECT_EQ(end->GetValue2(), c.feed);
    EXPECT_EQ(end->GetFlag(), c.rapid != 0);
    EXPECT_EQ(end->GetMoveType(), 1);
    EXPECT_EQ(end->GetValue1(), 0.0);
    EXPECT_EQ(end->GetIntValue(), 0);
    EXPECT_EQ(end->GetAuxInteger(), 0);
    EXPECT_FALSE(end->GetAuxVectorsPresent());
    EXPECT_EQ(Length(L(end->GetAuxVector1())), 0.0L);
    EXPECT_EQ(Length(L(end->GetAuxVector2())), 0.0L);
}

INSTANTIATE_TEST_SUITE_P(Arcs, ArcMove, ::testing::ValuesIn(ArcMoveCases()),
                         [](const ::testing::TestParamInfo<ArcMoveCase>& info)
                         { return info.param.name; });

TEST(ArcMoveInToolPath, TwoArcsInARowShareOneContourAndChain)
{
    const misc::qvAutoPointer<qvCLFile> file = MakeFile();
    const misc::qvAutoPointer<cadcam::qvToolPath> path(
        new cadcam::qvToolPath(measures::qvUnitsFactory::METRIC));
    const MovePtr previous = FiveAxisMove(P3(10, 0, 0), kUp, 80.0, false);
    const cadcam::qvTPHelixFit first =
        MakeArcMoveHelixFit(previous, file, P3(0, 10, 1), kUp, 80.0, 0, kUp, 10.0);
    AppendSectionFit(path, first);
    // The next arc starts from the last move of the path, as the reader does.
    MovePtr last;
    for (const MovePtr& move : *path)
        last = move;
    const cadcam::qvTPHelixFit second =
        MakeArcMoveHelixFit(last, file, P3(-10, 0, 2), kUp, 80.0, 0, kUp, 10.0);
    AppendSectionFit(path, second);

    ASSERT_EQ(path->GetContainers().size(), 1u);
    const cadcam::qvTPSliceList& slices = path->GetContainers().front()->GetContainers();
    ASSERT_EQ(slices.size(), 1u);
    ASSERT_EQ(slices.front()->GetContainers().size(), 1u);
    const cadcam::qvTPSection& section = *slices.front()->GetContainers().front();
    EXPECT_NE(dynamic_cast<const cadcam::qvTPContour*>(&section), nullptr);
    ASSERT_EQ(section.GetContainers().size(), 2u);
    const cadcam::qvTPHelixFit* one =
        dynamic_cast<const cadcam::qvTPHelixFit*>(section.GetContainers().front().GetPointer());
    const cadcam::qvTPHelixFit* two =
        dynamic_cast<const cadcam::qvTPHelixFit*>(section.GetContainers().back().GetPointer());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->GetStartMove().GetPointer(), previous.GetPointer());
    EXPECT_EQ(two->GetStartMove().GetPointer(), one->back().GetPointer());
    const P3& end = two->back()->GetPosition();
    EXPECT_EQ(end.x, -10.0);
    EXPECT_EQ(end.y, 0.0);
    EXPECT_EQ(end.z, 2.0);
}

TEST(ArcMoveRefusals, BadRadiusNoChordAndNullPointersThrow)
{
    const misc::qvAutoPointer<qvCLFile> file = MakeFile();
    const MovePtr previous = FiveAxisMove(P3(10, 0, 0), kUp, 80.0, false);
    // A chord of 10 sqrt(2) and a radius of 7.
    qvtest::ExpectError<qvCimCLParserException>(
        [&] { MakeArcMoveHelixFit(previous, file, P3(0, 10, 0), kUp, 0.0, 0, kUp, 7.0); }, 25054,
        kInvalidRadius);
    // Straight above the start: the end's foot is the start itself.
    qvtest::ExpectError<qvCimCLParserException>(
        [&] { MakeArcMoveHelixFit(previous, file, P3(10, 0, 5), kUp, 0.0, 0, kUp, 7.0); }, 25054,
        kInvalidRadius);
    const char* const nullText = "Accessing QV_NULL pointer";
    qvtest::ExpectError<misc::qvException>(
        [&] { MakeArcMoveHelixFit(MovePtr(), file, P3(0, 10, 0), kUp, 0.0, 0, kUp, 10.0); }, 0,
        nullText);
    qvtest::ExpectError<misc::qvException>(
        [&]
        {
            MakeArcMoveHelixFit(previous, misc::qvAutoPointer<qvCLFile>(), P3(0, 10, 0), kUp, 0.0,
                                0, kUp, 10.0);
        },
        0, nullText);
}

} // namespace

} // namespace test_cl_arc_moves
