/*
 * Checks the two asymmetric barrel classes, flat and tall, against reference geometry worked out
 * separately in the test oracles. Tests that walk the kBarrels table pair the piece from Make with
 * the meridian profile or the arc centre of the same case, then compare distances, normals and
 * stored fields. Others build a barrel directly from its rim radii, height, arc radius and base
 * height and compare with closed forms. Signed distances are negative inside the barrel. Each test
 * builds its own pieces and random generator, so the tests share only constant data and can run in
 * any order.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profTonne.h"

#include "verifier/tests/qvvBarrelOracles.h"
#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_barrels
{

namespace
{

using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

using barrel_oracle::BarrelCase;
using barrel_oracle::BarrelProfile;
using barrel_oracle::CentreOracle;
using barrel_oracle::kBarrels;
using barrel_oracle::Make;
using barrel_oracle::Name;

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

// Tells whether the chosen class accepts the dimensions, by constructing a temporary and dropping
// it at once. Only Werkzeugfehler counts as a refusal; an exception of another type escapes and
// fails the calling test instead of passing for a rejected shape.
bool Builds(bool flat, double r1, double r2, double h, double R, double z0)
{
    try
    {
        if (flat)
            prof::AsyTonne_flach(r1, r2, h, R, z0);
        else
            prof::AsyTonne_hoch(r1, r2, h, R, z0);
        return true;
    }
    catch (const prof::Werkzeugfehler&)
    {
        return false;
    }
}

TEST(CollisionBarrels, PointQueriesAgreeWithMeridianOracle)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        const Profile profile = BarrelProfile(b);
        const double rhoMax = double(profile.radius(b.z0 + b.h / 2)) + 1;
        // The seed is fixed, so a failure can be repeated. The same generator is later handed to
        // the checking helper, so adding or removing a draw here also shifts the random values
        // used there.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> rr(-rhoMax - 1, rhoMax + 1);
        std::uniform_real_distribution<double> rz(b.z0 - 2, b.z0 + b.h + 2);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Vec3> points;
        for (int i = 0; i < 400; ++i)
            points.push_back(Vec3{rr(rng), rr(rng), rz(rng)});
        for (int i = 0; i < 200; ++i)
        {
            // Just off the arc, inside and out.
            const Real z = b.z0 + b.h * unit(rng);
            // The shift is horizontal, not along the arc's normal, so the point lies at most 1e-3
            // from the arc, and closer where the arc slopes. Odd i lands outside, even i inside,
            // which exercises both signs of the distance next to the surface.
            const Real rho = profile.radius(z) + (i % 2 ? 1e-3 : -1e-3);
            const Real phi = 6.283185307179586 * unit(rng);
            points.push_back(Vec3{rho * std::cos(phi), rho * std::sin(phi), z});
        }
        collision_oracle::ExpectPointQueriesAgree(*piece, profile, points, rng,
                                                  collision_oracle::WedgeDraw::CheckedPoints);
    }
}

TEST(CollisionBarrels, TallAxisBandFollowsTheBisectors)
{
    // An axis point is as far from the bottom disc as from the arc circle
    // where z - z0 = R - |(z - zc, rhoc)|: found by bisection.
    for (const BarrelCase& b : kBarrels)
    {
        // The axis band exists only where the arc is nearer to the middle of the axis than the
        // discs are. On a flat barrel the two equations below need not change sign in their
        // intervals.
        if (b.flat)
            continue;
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        Real zc, rhoc;
        CentreOracle(b, &zc, &rhoc);
        const Real z1 = b.z0 + Real(b.h), zm = b.z0 + Real(b.h) / 2;
        // Bisection that keeps lo on the side where f has its starting sign, so it needs a sign
        // change between lo and hi. Two hundred halvings go far past the precision needed for the
        // 1e-12 comparisons.
        auto root = [&](auto f, Real lo, Real hi)
        {
            for (int i = 0; i < 200; ++i)
            {
                const Real mid = (lo + hi) / 2;
                (f(mid) * f(lo) > 0 ? lo : hi) = mid;
            }
            return (lo + hi) / 2;
        };
        // Negative at the bottom disc, where the distance to the disc is zero, and positive at mid
        // height of a tall barrel. With r1 = r2 = 1, h = 10, R = 6, z0 = 0 the centre is (5,
        // -2.317) and the root is z = 2.817: the arc is 6 - hypot(2.183, 2.317) = 2.817 away too.
        const Real low =
            root([&](Real z) { return (z - b.z0) - (b.R - std::hypot(z - zc, rhoc)); }, b.z0, zm);
        // The same equation measured from the top disc. In the symmetric example above it gives 10
        // - 2.817 = 7.183.
        const Real high =
            root([&](Real z) { return (z1 - z) - (b.R - std::hypot(z - zc, rhoc)); }, zm, z1);
        EXPECT_NEAR(piece->m_axisLow, double(low), 1e-12);
        EXPECT_NEAR(piece->m_axisHigh, double(high), 1e-12);
        // Below the band the bottom disc is nearest, inside it a whole circle
        // of the arc (no single normal), above it the top disc.
        const struct
        {
            // The probes stay 1e-3 away from the band limits, because at a limit disc and arc are
            // equally near and the normal is not settled. That step is still small enough to catch
            // a misplaced limit.
            double z, nz;
        } probes[] = {{double(low) - 1e-3, -1},
                      {double(low) + 1e-3, 0},
                      {double(zm), 0},
                      {double(high) - 1e-3, 0},
                      {double(high) + 1e-3, 1}};
        for (const auto& q : probes)
        {
            SCOPED_TRACE(q.z);
            const double P[3] = {0, 0, q.z};
            double normal[3], dist;
            piece->PointDistance(P, nullptr, nullptr, nullptr, nullptr, normal, &dist);
            // Compared exactly: on the axis the normal must be a clean axial unit vector or a true
            // zero vector, without rounding residue in x or y.
            EXPECT_EQ(normal[0], 0);
            EXPECT_EQ(normal[1], 0);
            EXPECT_EQ(normal[2], q.nz);
            EXPECT_NEAR(dist, double(BarrelProfile(b).Signed(Vec3{0, 0, q.z})), 1e-12);
        }
    }
}

TEST(CollisionBarrels, LineQueriesAgreeWithConvexMinimum)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        const Profile profile = BarrelProfile(b);
        const double rhoMax = double(profile.radius(b.z0 + b.h / 2)) + 1;
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> rr(-rhoMax - 1, rhoMax + 1);
        std::uniform_real_distribution<double> rz(b.z0 - 1, b.z0 + b.h + 1);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 80; ++i)
        {
            double Q[3] = {rr(rng), rr(rng), rz(rng)};
            double d[3] = {unit(rng), unit(rng), unit(rng)};
            // Two degenerate families are mixed in, a quarter of the cases each. Here the
            // direction has no horizontal part, so the line keeps a constant distance from the
            // axis; below, the line meets the axis at Q, where the radial direction vanishes. The
            // remaining cases stay general.
            if (i % 4 == 1)
                d[0] = d[1] = 0; // parallel to the axis
            if (i % 4 == 2)
                Q[0] = Q[1] = 0; // through the axis
            collision_oracle::LineChecks checks;
            checks.window = 60;
            collision_oracle::ExpectLineQueryAgrees(*piece, profile, Q, d, checks, rng);
        }
    }
}

TEST(CollisionBarrels, NearlyHorizontalLineIsItsSegment)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        const Profile profile = BarrelProfile(b);
        const double rhoMax = double(profile.radius(b.z0 + b.h / 2)) + 1;
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> rr(-rhoMax - 1, rhoMax + 1);
        std::uniform_real_distribution<double> rz(b.z0 - 1, b.z0 + b.h + 1);
        for (int i = 0; i < 40; ++i)
        {
            // Segments of length ~3 with the axis approach before, in or
            // beyond them.
            const double Q[3] = {rr(rng), rr(rng), rz(rng)};
            // The z component is tiny but not zero, with alternating sign, so the query must
            // recognise a nearly horizontal line rather than an exactly horizontal one.
            const double d[3] = {rr(rng) * 0.4, rr(rng) * 0.4, i % 2 ? 1e-7 : -1e-7};
            SCOPED_TRACE(::testing::Message() << "Q " << Q[0] << " " << Q[1] << " " << Q[2] << " d "
                                              << d[0] << " " << d[1]);
            // A very short horizontal part would make the tilt count. With this limit the slope
            // stays at or below 1e-7 / 0.1 = 1e-6.
            if (std::hypot(d[0], d[1]) < 0.1)
                continue;
            // The reference minimum runs over parameters 0 to 1 only, from Q to Q + d. A steep
            // line is treated differently: in WorkedExample the vertical line from z = -5 finds
            // its depth at z = 2, seven direction lengths beyond Q.
            const Real expected = collision_oracle::LineMin(profile, V(Q), V(d), 0, 1);
            double normal[3], dist;
            piece->LineDistance(Q, d, nullptr, nullptr, normal, &dist);
            // Within the segment's own rise of the true minimum.
            EXPECT_NEAR(dist, double(expected), 2 * std::abs(d[2]));
        }
    }
}

TEST(CollisionBarrels, PlaneQueriesAgreeWithConvexMinimum)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        const Profile profile = BarrelProfile(b);
        const double rhoMax = double(profile.radius(b.z0 + b.h / 2)) + 1;
        std::mt19937 rng(5);
        collision_oracle::ExpectPlaneQueriesAgree(
            *piece, profile, rng, {-rhoMax, rhoMax, b.z0 - 1, b.z0 + b.h + 1, 36, 2 * rhoMax + 25});
    }
}

// The flat flag of the table must predict the accepting class, and the other class must refuse the
// same numbers, so that a caller can try both and never find two matches for these barrels.
TEST(CollisionBarrels, ExactlyOneClassAcceptsEachBarrel)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        EXPECT_EQ(Builds(true, b.r1, b.r2, b.h, b.R, b.z0), b.flat);
        EXPECT_EQ(Builds(false, b.r1, b.r2, b.h, b.R, b.z0), !b.flat);
        auto piece = Make(b);
        Real zc, rhoc;
        CentreOracle(b, &zc, &rhoc);
        EXPECT_NEAR(piece->m_centreZ, double(zc), 1e-12);
        EXPECT_NEAR(piece->m_centreRho, double(rhoc), 1e-12);
        // The reach is the farthest profile point from the tip, by sampling.
        Real far = 0;
        for (int i = 0; i <= 20000; ++i)
        {
            const Real z = b.z0 + b.h * Real(i) / 20000;
            far = std::max(far, std::hypot(z, BarrelProfile(b).radius(z)));
        }
        EXPECT_NEAR(piece->m_reach, double(far), 1e-6);
    }
}

TEST(CollisionBarrels, SymmetricBarrelIsTallWhenTheArcIsShort)
{
    // r1 = r2 = r: the centre is at mid height, rhoc = r - sqrt(R^2 - h^2/4).
    const struct
    {
        double r, h, R;
    } cases[] = {{1, 10, 6}, {1, 10, 5.2}, {2, 6, 4}, {0.5, 4, 2.1}, {1, 4, 3}, {3, 8, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.r << " " << c.h << " " << c.R);
        const double rhoc = c.r - std::sqrt(c.R * c.R - c.h * c.h / 4);
        // At mid height on the axis the arc is R - |rhoc| away and the discs h/2; the barrel is
        // tall when the arc is nearer. For {1, 10, 6}, rhoc = -2.317 and 6 - 5 = 1 < 2.317, so
        // tall. For {2, 6, 4}, rhoc = -0.646 and 4 - 3 = 1 > 0.646, so flat.
        const bool tall = rhoc < 0 && c.R - c.h / 2 < std::abs(rhoc);
        EXPECT_EQ(Builds(false, c.r, c.r, c.h, c.R, 0), tall);
        EXPECT_EQ(Builds(true, c.r, c.r, c.h, c.R, 0), !tall);
    }
}

TEST(CollisionBarrels, WorkedExample)
{
    prof::AsyTonne_flach piece(10, 10, 4, 3, 0);
    EXPECT_FALSE(Builds(false, 10, 10, 4, 3, 0));
    EXPECT_DOUBLE_EQ(piece.m_centreZ, 2);
    EXPECT_NEAR(piece.m_centreRho, 10 - std::sqrt(5.0), 1e-14);
    EXPECT_DOUBLE_EQ(piece.RadiusAt(0), 10);
    EXPECT_NEAR(piece.RadiusAt(2), 10 - std::sqrt(5.0) + 3, 1e-14);
    EXPECT_EQ(piece.RadiusAt(-0.1), 0);
    EXPECT_EQ(piece.RadiusAt(4.1), 0);
    // The medial disc: every point of it is h/2 deep.
    const double centre[3] = {0, 0, 2};
    // The presets are values no correct answer has: the zeros checked below must really have been
    // written, while side must keep its 99, since without a single normal there is no wedge side
    // to report.
    double normal[3] = {7, 7, 7}, dist;
    int side = 99;
    const double wedge[3] = {0, 0, 1};
    EXPECT_TRUE(piece.PointDistance(centre, wedge, &side, wedge, &side, normal, &dist));
    EXPECT_EQ(dist, -2);
    EXPECT_EQ(side, 99);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[2], 0);
    const double vertical[3] = {0, 0, 1};
    // The line runs sqrt(10) = 3.16 from the axis, well within the medial disc, whose radius is 10
    // - sqrt(5) + 3 - 2 = 8.76. It therefore reaches the full depth h/2 = 2.
    const double Q[3] = {3, 1, -5};
    EXPECT_TRUE(piece.LineDistance(Q, vertical, nullptr, nullptr, normal, &dist));
    EXPECT_DOUBLE_EQ(dist, -2);
    // The vector named up points down. The last check relies on that: for the plane at z = 5, one
    // above the top disc, the returned normal is +1, so it follows the plane's position and not
    // the sign of the normal passed in.
    const double mid[3] = {0, 0, 2}, up[3] = {0, 0, -1};
    EXPECT_EQ(piece.PlaneDistance(mid, up, normal), -2);
    const double above[3] = {0, 0, 5};
    EXPECT_EQ(piece.PlaneDistance(above, up, normal), 1);
    EXPECT_EQ(normal[2], 1);
}

TEST(CollisionBarrels, HorizontalPlaneThroughATallBarrel)
{
    // Symmetric tall barrel: centre (5, 1 - sqrt(11)). The deepest point of a
    // horizontal section is on the axis, nearer to the arc than to the discs.
    prof::AsyTonne_hoch piece(1, 1, 10, 6, 0);
    const double rhoc = 1 - std::sqrt(11.0);
    const struct
    {
        // The axis band here is 2.817 to 7.183. Heights 5 and 3.5 fall inside it and take the arc
        // distance, 3.683 and 3.240; 0.5 and 9.75 fall outside and take the distance to the nearer
        // disc.
        double b, expected;
    } cases[] = {{5, -(6 - std::abs(rhoc))},
                 {3.5, -(6 - std::hypot(1.5, rhoc))},
                 {0.5, -0.5},
                 {9.75, -0.25}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.b);
        const double Q[3] = {0.3, -0.2, c.b}, n[3] = {0, 0, 1};
        double normal[3];
        EXPECT_NEAR(piece.PlaneDistance(Q, n, normal), c.expected, 1e-12);
        EXPECT_EQ(normal[2], 1);
    }
}

TEST(CollisionBarrels, HalfCircleArcIsTheShortestAccepted)
{
    // R = h/2 with equal rims: a half circle about (zm, r), a flat barrel whose
    // medial disc reaches the rim radius.
    prof::AsyTonne_flach piece(2, 2, 4, 2, 1);
    EXPECT_NEAR(piece.m_centreRho, 2, 1e-15);
    EXPECT_NEAR(piece.m_centreZ, 3, 1e-15);
    EXPECT_NEAR(piece.m_discRadius, 2, 1e-15);
    EXPECT_DOUBLE_EQ(piece.RadiusAt(3), 4);
    // Shortening R by one part in 1e12 leaves it below half the chord, so no arc can join the
    // rims. Neither class may absorb this in a tolerance.
    EXPECT_FALSE(Builds(true, 2, 2, 4, 2 * (1 - 1e-12), 1));
    EXPECT_FALSE(Builds(false, 2, 2, 4, 2 * (1 - 1e-12), 1));
}

TEST(CollisionBarrels, ImpossibleShapesThrow)
{
    // Both classes must refuse each row, so a shape turned down by one cannot slip through as the
    // other. A rim of 1e-10 already counts as missing, and R = 1.9 cannot span the chord of 4,
    // which needs at least 2.
    const struct
    {
        double r1, r2, h, R;
    } cases[] = {
        {1, 1, 0, 5},     // no height
        {0, 1, 2, 5},     // no bottom rim
        {1, 1e-10, 2, 5}, // no top rim
        {1, 1, 4, 1.9},   // arc shorter than half the chord
        {1, 5, 1, 2.5},   // centre below the bottom
        {5, 1, 1, 2.5},   // centre above the top
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.r1 << " " << c.r2 << " " << c.h << " " << c.R);
        EXPECT_FALSE(Builds(true, c.r1, c.r2, c.h, c.R, 0));
        EXPECT_FALSE(Builds(false, c.r1, c.r2, c.h, c.R, 0));
    }
}

// Checks that the reported crossings are genuine and in ascending order. It does not check that
// none is missing: a count of zero passes.
TEST(CollisionBarrels, BisectorCrossingsLieOnTheBisectors)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        Real zc, rhoc;
        CentreOracle(b, &zc, &rhoc);
        const Real z1 = b.z0 + Real(b.h), zm = b.z0 + Real(b.h) / 2;
        for (double k : {0.0, 0.3, -0.7, 2.0})
        {
            for (double w : {0.1, 1.0, 3.0})
            {
                SCOPED_TRACE(::testing::Message() << "k " << k << " w " << w);
                double z[2];
                for (int upper = 0; upper < 2; ++upper)
                {
                    const int count = upper ? piece->UpperBisectorCrossings(k, w, z)
                                            : piece->LowerBisectorCrossings(k, w, z);
                    // The array has room for two heights, so a larger count must stop the test
                    // before the loop reads past its end. Entries from count onwards are not read.
                    ASSERT_LE(count, 2);
                    if (count == 2)
                    {
                        EXPECT_LE(z[0], z[1]);
                    }
                    for (int i = 0; i < count; ++i)
                    {
                        // On the meridian line, and on the bisector's circle
                        // condition |X - c| = |R - distance to the disc plane|.
                        const Real rho = w + k * (z[i] - zm);
                        const Real toCentre = std::hypot(z[i] - zc, rho - rhoc);
                        const Real toDisc = upper ? z1 - z[i] : z[i] - b.z0;
                        EXPECT_NEAR(double(toCentre), double(std::abs(Real(b.R) - toDisc)), 1e-9);
                    }
                }
            }
        }
    }
}

// Barrels of both classes moving through points and edges, also while the
// axis turns: the contact interval matches a sampled scan along the path.
TEST(CollisionBarrels, ContactIntervalAgreesWithSampling)
{
    // Each motion gives a start position and axis, an end position and axis, a flag that is true
    // for an edge, and the one or two obstacle points. The axes are unit vectors, also the tilted
    // (0.6, 0, 0.8). In the last motion the position stays put and only the axis turns, from z to
    // y.
    const std::vector<collision_oracle::ContactCase> motions = {
        {"through a point", {-14, 0.2, 0}, {0, 0, 1}, {14, 0.2, 0}, {0, 0, 1}, false, {{0, 0, 0}}},
        {"past a point", {-14, 12, 0}, {0, 0, 1}, {14, 12, 0}, {0, 0, 1}, false, {{0, 0, 0}}},
        {"down onto a point", {0.3, 0, 9}, {0, 0, 1}, {0.3, 0, -9}, {0, 0, 1}, false, {{0, 0, 0}}},
        {"turn and travel", {-3, 0, 0}, {0, 0, 1}, {3, 0, 1}, {0.6, 0, 0.8}, false, {{0, 0.2, 0}}},
        {"across an edge",
         {-14, 0, 0},
         {0, 0, 1},
         {14, 0, 0},
         {0, 0, 1},
         true,
         {{0.5, -12, -0.3}, {0.5, 12, 0.4}}},
        {"edge under rotation",
         {0, 0, -1},
         {0, 0, 1},
         {0, 0, -1},
         {0, 1, 0},
         true,
         {{-6, 0, 0}, {6, 0.5, 0.1}}},
    };
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = Make(b);
        collision_oracle::ExpectContactIntervalAgrees(*piece, BarrelProfile(b), motions,
                                                      b.z0 + b.h / 2);
    }
}

} // namespace

} // namespace test_collision_barrels
