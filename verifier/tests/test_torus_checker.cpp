/*
 * Checks a torus-shaped collision piece and the tolerance records used with it against
 * hand-computed values and a separate meridian profile. A checker is built from a base height, an
 * outer radius and a tube radius; setting a placement or a move then decides whether a pose or a
 * motion can be asked for. Contact during a move is tested through the motion, which is handed the
 * checker's piece, while point containment takes its own centre and axis and needs neither state.
 * The tolerance tests do not use the fixture.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTorusChecker.h"
#include "verifier/collision/qvCollRecords.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace test_torus_checker
{

namespace
{

using measures::qvUnitsFactory;

// Googletest builds a new fixture for each TEST_F, so a placement or move set in one test does not
// reach the next.
class TorusCheckerTest : public ::testing::Test
{
protected:
    // Outer radius 3 and tube radius 1: ring radius 2; the piece's origin 0.5
    // above the primitive's reference point.
    const double m_base = 0.5;
    const double m_outer = 3;
    const double m_tube = 1;
    const cc::qvTolerance m_tolerance{qvUnitsFactory::METRIC, 0.01};
    // Must stay behind the four members whose addresses it is given: members are initialised in
    // declaration order, so moving it up would hand the constructor values that are not yet set.
    prof::TorusChecker m_checker{&m_base, &m_outer, &m_tube, &m_tolerance};
};

TEST_F(TorusCheckerTest, RefusesChecksUntilAMoveOrAPlacementIsSet)
{
    EXPECT_THROW(m_checker.IsMoving(), prof::Tippunktfehler);
    EXPECT_THROW(m_checker.GetMotion(), prof::Tippunktfehler);
    EXPECT_THROW(m_checker.GetPose(), prof::Tippunktfehler);
    // A copy of an unset checker is unset too.
    prof::TorusChecker copy(m_checker);
    EXPECT_THROW(copy.GetMotion(), prof::Tippunktfehler);

    // Shape queries need no placement or move. The ring radius is outer minus tube, 3 - 1 = 2, and
    // the piece starts at height 0 in its own coordinates, so the base height of 0.5 is not part
    // of it.
    EXPECT_DOUBLE_EQ(m_checker.GetRingRadius(), 2);
    EXPECT_DOUBLE_EQ(m_checker.GetTubeRadius(), 1);
    auto* torus = dynamic_cast<prof::Torus*>(m_checker.GetPiece());
    ASSERT_NE(torus, nullptr);
    EXPECT_DOUBLE_EQ(torus->m_ringRadius, 2);
    EXPECT_DOUBLE_EQ(torus->m_zBottom, 0);
}

TEST_F(TorusCheckerTest, PlacementAndMoveSwitchTheState)
{
    cc::qvCollPose placement;
    placement.m_point[0] = 1;
    placement.m_point[1] = 2;
    placement.m_point[2] = 3;
    // Only two components are written, so the axis (1, 0, 0) relies on the default direction
    // having no y part.
    placement.m_direction[0] = 1;
    placement.m_direction[2] = 0;
    m_checker.SetPlacement(&placement);
    EXPECT_FALSE(m_checker.IsMoving());
    // The piece's origin sits base height along the axis.
    const double tip[3] = {1.5, 2, 3};
    double local[3];
    m_checker.GetPose().ToLocal(tip, local);
    EXPECT_NEAR(std::abs(local[0]) + std::abs(local[1]) + std::abs(local[2]), 0, 1e-12);
    const double along[3] = {2.5, 2, 3};
    m_checker.GetPose().ToLocal(along, local);
    EXPECT_NEAR(local[2], 1, 1e-12);

    // The start keeps its defaults, which puts the start tip at z = 0.5. The end axis becomes +y,
    // so the end tip is (10, 0, 0) + 0.5 * (0, 1, 0) = (10, 0.5, 0).
    cc::qvCollMotion move;
    move.m_endPoint[0] = 10;
    move.m_endDirection[1] = 1;
    move.m_endDirection[2] = 0;
    m_checker.SetMove(&move);
    EXPECT_TRUE(m_checker.IsMoving());
    const prof::Bewegung& motion = m_checker.GetMotion();
    EXPECT_DOUBLE_EQ(motion.m_startTip[2], 0.5);
    EXPECT_DOUBLE_EQ(motion.m_endTip[0], 10);
    EXPECT_DOUBLE_EQ(motion.m_endTip[1], 0.5);
    EXPECT_DOUBLE_EQ(motion.m_endTip[2], 0);

    // A copy keeps the state and owns its own piece and motion.
    prof::TorusChecker copy(m_checker);
    EXPECT_TRUE(copy.IsMoving());
    EXPECT_NE(copy.GetPiece(), m_checker.GetPiece());
    EXPECT_NE(&copy.GetMotion(), &m_checker.GetMotion());
    EXPECT_DOUBLE_EQ(copy.GetMotion().m_endTip[1], 0.5);

    // Going back to a placement must leave the copy moving; state shared between the two would
    // flip both.
    m_checker.SetPlacement(&placement);
    EXPECT_FALSE(m_checker.IsMoving());
    EXPECT_TRUE(copy.IsMoving());
}

// The torus of the checker swept sideways past points at the ring plane: a
// point is hit while its plan distance from the moving axis is at most
// outer radius (the horizontal section at the centre height).
TEST_F(TorusCheckerTest, MotionDrivesTheContactInterval)
{
    cc::qvCollMotion move;
    move.m_startPoint[0] = -6;
    move.m_endPoint[0] = 6;
    m_checker.SetMove(&move);
    const double zCentre = m_base + m_tube;
    for (const double y : {0.0, 1.5, 2.9, 3.1})
    {
        SCOPED_TRACE(y);
        const double X[3] = {0, y, zCentre};
        prof::Punkt point(X);
        double out[2];
        const int result =
            m_checker.GetMotion().ContactInterval(m_checker.GetPiece(), &point, out, 0, 1);
        if (y > m_outer)
        {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(result, 2);
        // The axis is at x = -6 + 12t and the point is hit while |x| <= half. For y = 1.5, half is
        // sqrt(9 - 2.25) = 2.598, so t runs from 0.2835 to 0.7165. For y = 0 there is still one
        // interval, 0.25 to 0.75, because the middle of the ring counts as solid.
        const double half = std::sqrt(m_outer * m_outer - y * y);
        EXPECT_NEAR(out[0], (6 - half) / 12, 1e-7);
        EXPECT_NEAR(out[1], (6 + half) / 12, 1e-7);
    }
}

TEST_F(TorusCheckerTest, ContainsPointAtItsBoundaries)
{
    // This is the middle of the tube's height, not the piece's origin, so the body reaches from z
    // = -1 to z = 1.
    const double centre[3] = {0, 0, 0};
    const double axis[3] = {0, 0, 1};
    // Points on the surface count as inside. At (2.001, 0, 1) the tube reaches only sqrt(1 -
    // 0.001^2) = 0.9999995, so that point is out by about 5e-7. The 45 degree points are nudged by
    // 1e-12 inwards and 1e-9 outwards because sqrt(0.5) is not exact in a double.
    const struct
    {
        const char* name;
        double X[3];
        bool inside;
    } cases[] = {
        {"axis at the centre height", {0, 0, 0}, true},
        {"top of the tube", {2, 0, 1}, true},
        {"just beside the top of the tube", {2.001, 0, 1}, false},
        {"just above the top", {1, 0, 1.000001}, false},
        {"outer equator", {0, -3, 0}, true},
        {"beyond the outer equator", {0, -3.000001, 0}, false},
        {"over the disc near the top", {0.5, 0.5, 0.999999}, true},
        {"on the tube at 45 degrees", {2 + std::sqrt(0.5), 0, std::sqrt(0.5) - 1e-12}, true},
        {"off the tube at 45 degrees", {2 + std::sqrt(0.5) + 1e-9, 0, std::sqrt(0.5)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_checker.ContainsPoint(centre, axis, c.X), c.inside) << c.name;
}

// Against the meridian oracle on a tilted, shifted torus.
TEST_F(TorusCheckerTest, ContainsPointAgreesWithMeridianOracle)
{
    using collision_oracle::Vec3;
    const double centre[3] = {1, -2, 0.5};
    const double axis[3] = {0.6, 0, 0.8};
    const collision_oracle::Profile torus = collision_oracle::TorusProfile(2, 1, -1);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-4, 4);
    int inside = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const double X[3] = {centre[0] + u(rng), centre[1] + u(rng), centre[2] + u(rng) / 2};
        const Vec3 v = collision_oracle::MakeVec(X) - collision_oracle::MakeVec(centre);
        const Vec3 a = collision_oracle::MakeVec(axis);
        // Reduces the point to profile coordinates, height along the axis and distance from it.
        // This needs an axis of unit length, which holds as 0.36 + 0.64 = 1. A negative signed
        // distance means inside.
        const collision_oracle::Real z = collision_oracle::Dot(v, a);
        const collision_oracle::Real rho = collision_oracle::Norm(v - z * a);
        const collision_oracle::Real d = torus.Signed(Vec3{rho, 0, z});
        // This close to the surface, rounding may decide either way.
        if (std::abs(d) < 1e-9)
            continue;
        inside += d < 0;
        EXPECT_EQ(m_checker.ContainsPoint(centre, axis, X), d < 0)
            << X[0] << " " << X[1] << " " << X[2];
    }
    // Keeps the comparison from passing on misses alone. The body fills a little under a fifth of
    // the 8 x 8 x 4 sampling box, so about 570 of the 3000 points should be inside.
    EXPECT_GT(inside, 300);
}

TEST(CheckTolerance, DistancesFromTheTolerance)
{
    // The check distance is a quarter of the tolerance, and for inches it is also divided by the
    // units factor: 0.01 / 4 / 25 = 0.0001.
    const struct
    {
        const char* name;
        qvUnitsFactory::Units units;
        double tolerance;
        double check;
        double factor;
    } cases[] = {
        {"metric 0.01", qvUnitsFactory::METRIC, 0.01, 0.0025, 1},
        {"metric 0.004", qvUnitsFactory::METRIC, 0.004, 0.001, 1},
        {"inch 0.01", qvUnitsFactory::INCH, 0.01, 0.0001, 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cc::qvCheckTolerance record(cc::qvTolerance(c.units, c.tolerance));
        EXPECT_DOUBLE_EQ(record.m_checkDistance, c.check);
        EXPECT_DOUBLE_EQ(record.GetRelativeCheckDistance(), c.check);
        EXPECT_DOUBLE_EQ(record.m_unitsFactor, c.factor);
        EXPECT_DOUBLE_EQ(record.m_length, 1);
    }
    cc::qvCheckTolerance record(cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    // A length of 8 gives 0.0025 / 8 = 0.0003125. The later 0.5 is stored but does not raise the
    // relative distance to 0.0025 / 0.5 = 0.005.
    record.SetLength(8);
    EXPECT_DOUBLE_EQ(record.GetRelativeCheckDistance(), 0.0003125);
    record.SetLength(0.5);
    EXPECT_DOUBLE_EQ(record.GetRelativeCheckDistance(), 0.0003125);
    EXPECT_DOUBLE_EQ(record.m_length, 0.5);
    // The argument n divides the check distance by 4^n: 0.0025 / 16 for 2, and 0.0025 * 4 = 0.01
    // for -1. The length set above plays no part.
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(0), 0.0025);
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(2), 0.00015625);
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(3), 0.0025 / 64);
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(-1), 0.01);

    // Changing units converts the value with 25.4 mm to the inch, not with the factor 25 of the
    // check record.
    cc::qvTolerance tolerance(qvUnitsFactory::METRIC, 0.254);
    tolerance.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(tolerance.GetValue(), 0.01);
    EXPECT_EQ(tolerance.GetUnits(), qvUnitsFactory::INCH);
}

} // namespace

} // namespace test_torus_checker
