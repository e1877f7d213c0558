// Moves along a helix: the angle step from the chord tolerance and from the
// turn of the tool axis, the samples and the blended moves on the helix.
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/opbuilder/qvHelixMoveGenerator.h"
#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

namespace test_opbuilder_helix_moves
{

namespace
{

typedef cadcam::qvTPoint3d<double> P3;
typedef mathdef::qvTVector3<double> V3;
typedef misc::qvAutoPointer<cadcam::qvCNCMove> MovePtr;

const long double kPiL = 3.141592653589793238462643383279502884L;
const double kPi = static_cast<double>(kPiL);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tilted, shifted frame, so that no coordinate comes out by accident.
const V3 kOrigin(5, -3, 2);
const V3 kI(0.6, 0.8, 0);
const V3 kJ(0, 0, 1);
const V3 kK(0.8, -0.6, 0);

// The helix point in long double, from the frame and the parameters alone.
P3 HelixOracle(long double r, long double pitch, long double t)
{
    const long double c = r * std::cos(t), s = r * std::sin(t), h = pitch * t;
    return P3(static_cast<double>(kOrigin.x + c * kI.x + s * kJ.x + h * kK.x),
              static_cast<double>(kOrigin.y + c * kI.y + s * kJ.y + h * kK.y),
              static_cast<double>(kOrigin.z + c * kI.z + s * kJ.z + h * kK.z));
}

qvHelix3d MakeHelix(double r, double sweep, double pitch)
{
    return qvHelix3d(geoDef::qvTHelixBase<double>(r, sweep, pitch),
                     geoDef::qvTijkCoordSystem3d<double>(kOrigin, kI, kJ, kK),
                     qvHelix3d::ParentPointer());
}

enum Kind
{
    Plain,
    ThreeAxis,
    FiveAxis
};

MovePtr MakeMove(Kind kind, const P3& position, const P3& orientation, double feed)
{
    const cadcam::qvCNCMove move(position, orientation, feed, false, 3, 0.0);
    switch (kind)
    {
    case ThreeAxis:
        return MovePtr(new cadcam::qv3axMove(move));
    case FiveAxis:
        return MovePtr(new cadcam::qv5axMove(move, P3(1, 0, 0), P3(0, 1, 0), 2, true));
    default:
        return MovePtr(new cadcam::qvCNCMove(move));
    }
}

long double Distance(const P3& a, const P3& b)
{
    const long double dx = (long double)a.x - b.x, dy = (long double)a.y - b.y,
                      dz = (long double)a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance of p from the segment ab, in long double.
long double SegmentDistance(const P3& p, const P3& a, const P3& b)
{
    const long double ux = (long double)b.x - a.x, uy = (long double)b.y - a.y,
                      uz = (long double)b.z - a.z;
    const long double wx = (long double)p.x - a.x, wy = (long double)p.y - a.y,
                      wz = (long double)p.z - a.z;
    const long double uu = ux * ux + uy * uy + uz * uz;
    long double s = uu > 0 ? (wx * ux + wy * uy + wz * uz) / uu : 0;
    s = std::min(1.0L, std::max(0.0L, s));
    const long double dx = wx - s * ux, dy = wy - s * uy, dz = wz - s * uz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

long double Angle(const P3& a, const P3& b)
{
    const long double cx = (long double)a.y * b.z - (long double)a.z * b.y;
    const long double cy = (long double)a.z * b.x - (long double)a.x * b.z;
    const long double cz = (long double)a.x * b.y - (long double)a.y * b.x;
    const long double dot =
        (long double)a.x * b.x + (long double)a.y * b.y + (long double)a.z * b.z;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}

struct HelixCase
{
    const char* name;
    double radius, sweep, pitch, tolerance, maxDegrees;
    P3 startAxis, endAxis;
    Kind kind;
    int steps; // n: the moves are n + 1
};

void PrintTo(const HelixCase& c, std::ostream* out)
{
    *out << c.name;
}

class HelixMoves : public ::testing::TestWithParam<HelixCase>
{
};

TEST_P(HelixMoves, MovesSitOnTheHelixWithinTheToleranceAndTheTurn)
{
    const HelixCase& c = GetParam();
    const qvHelix3d helix = MakeHelix(c.radius, c.sweep, c.pitch);
    const P3 startPoint = HelixOracle(c.radius, c.pitch, 0);
    const P3 endPoint = HelixOracle(c.radius, c.pitch, c.sweep);
    const MovePtr start = MakeMove(c.kind, startPoint, c.startAxis, 100);
    const MovePtr end = MakeMove(c.kind, endPoint, c.endAxis, 300);
    const qvHelixMoveGenerator generator(&helix, start, end);
    const qvHelixMoveGenerator::MoveList list = generator.Generate(c.tolerance, c.maxDegrees);
    const std::vector<MovePtr> moves(list.begin(), list.end());
    ASSERT_EQ(static_cast<size_t>(c.steps) + 1, moves.size());

    const long double maxTurn = c.maxDegrees * kPiL / 180;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const cadcam::qvCNCMove& move = *moves[i];
        EXPECT_EQ(typeid(*start), typeid(move));
        const long double fraction = (long double)i / c.steps;
        // On the helix, at equal angle steps from 0 to the sweep.
        EXPECT_LE(Distance(HelixOracle(c.radius, c.pitch, fraction * c.sweep), move.GetPosition()),
                  1e-12);
        // Everything else blended by the place on the helix, within [0, 1].
        EXPECT_NEAR(static_cast<double>(100 + 200 * fraction), move.GetValue2(), 1e-9);
        EXPECT_NEAR(1.0, std::sqrt(move.GetOrientation().Dot(move.GetOrientation())), 1e-15);
        if (i == 0)
            continue;
        const cadcam::qvCNCMove& before = *moves[i - 1];
        const long double t0 = (long double)(i - 1) / c.steps * c.sweep;
        const long double t1 = fraction * c.sweep;
        // The chord between two moves stays within the tolerance of the helix.
        for (int k = 1; k < 16; ++k)
        {
            const P3 p = HelixOracle(c.radius, c.pitch, t0 + (t1 - t0) * k / 16);
            EXPECT_LE(SegmentDistance(p, before.GetPosition(), move.GetPosition()),
                      c.tolerance + 1e-12);
        }
        EXPECT_LE(Angle(before.GetOrientation(), move.GetOrientation()), maxTurn + 1e-12);
    }
    // The first and last moves are the start and the end move.
    EXPECT_LE(Distance(startPoint, moves.front()->GetPosition()), 1e-12);
    EXPECT_LE(Distance(endPoint, moves.back()->GetPosition()), 1e-12);
    EXPECT_LE(Angle(c.startAxis, moves.front()->GetOrientation()), 1e-15);
    EXPECT_LE(Angle(c.endAxis, moves.back()->GetOrientation()), 1e-15);
    EXPECT_EQ(100.0, moves.front()->GetValue2());
    EXPECT_EQ(300.0, moves.back()->GetValue2());
}

const P3 kZ(0, 0, 1);
const P3 kX(1, 0, 0);
// 10 degrees from z.
const P3 kTilted(std::sin(kPi / 18), 0, std::cos(kPi / 18));

INSTANTIATE_TEST_SUITE_P(
    Cases, HelixMoves,
    ::testing::Values(
        // 2 acos(0.999) = 0.08945 gives n = ceil(2 pi / 0.08945) = 71.
        HelixCase{"FullTurnByTolerance", 10, 2 * kPi, 0, 0.01, 5, kZ, kZ, Plain, 71},
        HelixCase{"RisingFullTurn", 10, 2 * kPi, 0.5, 0.01, 5, kZ, kZ, ThreeAxis, 71},
        // A tolerance of at least the radius gives a step of pi.
        HelixCase{"HalfTurnCoarse", 10, kPi, 0, 10, 5, kZ, kZ, Plain, 1},
        HelixCase{"FullTurnCoarse", 10, 2 * kPi, 1, 25, 5, kZ, kZ, FiveAxis, 2},
        // A negative sweep walks the helix backwards with the same steps.
        HelixCase{"NegativeSweep", 10, -2 * kPi, 0.5, 0.01, 5, kZ, kZ, Plain, 71},
        HelixCase{"NegativeSweepTurning", 10, -kPi, 0, 10, 5, kZ, kX, ThreeAxis, 18},
        // 90 degrees at 5 per step: 18 steps, whatever the sweep.
        HelixCase{"QuarterTurnOfTheAxis", 10, kPi, 0, 10, 5, kZ, kX, Plain, 18},
        HelixCase{"QuarterTurnOfTheAxisLongHelix", 10, 2 * kPi, 2, 10, 5, kZ, kX, FiveAxis, 18},
        // The tolerance step is the smaller one here.
        HelixCase{"ToleranceBeatsTheTurn", 10, 2 * kPi, 0, 0.01, 5, kZ, kTilted, FiveAxis, 71},
        // No sweep: the start and the end point, both on the start.
        HelixCase{"NoSweep", 10, 0, 0, 0.01, 5, kZ, kZ, Plain, 1}),
    [](const ::testing::TestParamInfo<HelixCase>& info) { return info.param.name; });

} // namespace

TEST(HelixSteps, ToleranceAndOrientationStepsAsTheirFormulas)
{
    const qvHelix3d helix = MakeHelix(10, 3.0, 0);
    EXPECT_NEAR(static_cast<double>(2 * std::acos(0.999L)), HelixToleranceStep(0.01, helix), 1e-15);
    EXPECT_EQ(kPi, HelixToleranceStep(10, helix));
    EXPECT_EQ(kPi, HelixToleranceStep(1e6, helix));
    // 3 x 5 degrees over a turn of 90 degrees.
    EXPECT_NEAR(3.0 / 18, HelixOrientationStep(5, helix, kZ, kX), 1e-15);
    EXPECT_NEAR(3.0 / 2, HelixOrientationStep(5, helix, kZ, kTilted), 1e-14);

    const std::list<qvHelixSample> samples = SampleHelix(helix, 1.0);
    ASSERT_EQ(4u, samples.size());
    EXPECT_EQ(0.0, samples.front().t);
    EXPECT_EQ(3.0, samples.back().t);
    // ceil(3 / 0.7) = 5.
    EXPECT_EQ(6u, SampleHelix(helix, 0.7).size());
}

TEST(HelixSteps, ATinyStepIsCappedAndStillEndsAtTheSweep)
{
    const qvHelix3d helix = MakeHelix(10, 3.0, 0);
    for (const double step : {1e-9, 1e-300, 5e-324})
    {
        SCOPED_TRACE(step);
        const std::list<qvHelixSample> samples = SampleHelix(helix, step);
        ASSERT_EQ(static_cast<size_t>(kMaxHelixSteps) + 1u, samples.size());
        EXPECT_EQ(3.0, samples.back().t);
        EXPECT_NEAR(3.0 / kMaxHelixSteps, std::next(samples.begin())->t, 1e-18);
    }
    // Just below the cap nothing changes.
    EXPECT_EQ(static_cast<size_t>(kMaxHelixSteps),
              SampleHelix(helix, 3.0 / (kMaxHelixSteps - 1)).size());
}

TEST(HelixSteps, RefusalsOfTheGenerator)
{
    const qvHelix3d helix = MakeHelix(10, kPi, 0);
    const P3 start = HelixOracle(10, 0, 0), end = HelixOracle(10, 0, kPi);
    const MovePtr plain = MakeMove(Plain, start, kZ, 1);
    const MovePtr plainEnd = MakeMove(Plain, end, kX, 1);
    struct Case
    {
        const char* name;
        MovePtr start, end;
        double tolerance, maxDegrees;
        bool cadcam;
        uint32_t code;
        std::string text;
    };
    const std::string invalid = "Polygonization tolerance is invalid.";
    const std::vector<Case> cases = {
        {"ZeroTolerance", plain, plainEnd, 0, 5, false, 0, invalid},
        {"NegativeTolerance", plain, plainEnd, -1, 5, false, 0, invalid},
        {"NaNTolerance", plain, plainEnd, kNaN, 5, false, 0, invalid},
        // A step far below what can be sampled.
        {"TinyTolerance", plain, plainEnd, 1e-300, 5, false, 0, invalid},
        {"NoStart", MovePtr(), plainEnd, 0.01, 5, false, 0, "Accessing QV_NULL pointer"},
        {"NoEnd", plain, MovePtr(), 0.01, 5, false, 0, "Accessing QV_NULL pointer"},
        {"ZeroAxis", plain, MakeMove(Plain, end, P3(0, 0, 0), 1), 0.01, 5, true, 2189,
         "Can't normalize null vector."},
        {"MixedKinds", plain, MakeMove(FiveAxis, end, kZ, 1), 0.01, 5, false, 0,
         "Mixed move type defined"},
        {"NoTurnAllowed", plain, plainEnd, 0.01, 0, false, 0, "Max angle allowed is invalid."},
        {"NaNTurn", plain, plainEnd, 0.01, kNaN, false, 0, "Max angle allowed is invalid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvHelixMoveGenerator generator(&helix, c.start, c.end);
        qvtest::ExpectError([&] { generator.Generate(c.tolerance, c.maxDegrees); }, c.cadcam,
                            c.code, c.text);
    }
    // With one orientation the maximum turn plays no part.
    const qvHelixMoveGenerator same(&helix, plain, MakeMove(Plain, end, kZ, 1));
    EXPECT_EQ(2u, same.Generate(10, 0).size());
    qvtest::ExpectPlainError([&] { HelixOrientationStep(5, helix, kZ, kZ); },
                             "Max angle allowed can not be computed for same orienteations");
}

} // namespace test_opbuilder_helix_moves
