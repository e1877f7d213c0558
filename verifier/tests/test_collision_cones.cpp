/*
 * Tests the four cone piece classes, narrowing and widening, flat and high, against a reference
 * profile built from the same height, radii and base position. A shared table of shapes feeds the
 * point, line, plane, radius and motion tests, each of which builds a fresh piece and its matching
 * oracle profile and compares their answers. The other tests check the classes against each other,
 * by mirroring and at the height where flat turns into high, and pin down refused shapes and
 * answers on the medial axis. Random input comes from generators with fixed seeds, created anew
 * for each shape.
 */
#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profZylinder.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_cones
{

namespace
{

using collision_oracle::FrustumProfile;
using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

// One shape, described twice: by the factory and by plain numbers. The oracle profile is built
// from the numbers alone, so they must equal the constructor arguments inside make, or a correct
// piece would be compared with a different cone.
struct ConeCase
{
    std::string name;
    // Returns a new object that the caller owns; the tests hand it to a unique_ptr at once. Each
    // call builds another piece, so no query state is carried from one test to the next.
    std::function<prof::Konus*()> make;
    // Height, bottom radius, top radius and z of the bottom face, in constructor order. The piece
    // spans z0 to z0 + h.
    double h, rb, rt, z0;
};

// Every class, with the tip inside, below and above the piece, slopes steep
// and shallow.
std::vector<ConeCase> Cones()
{
    return {
        {"rechts_flach(1,3,1,0)", [] { return new prof::Konus_rechts_flach(1, 3, 1, 0); }, 1, 3, 1,
         0},
        {"rechts_flach(3,2,1.5,-1)", [] { return new prof::Konus_rechts_flach(3, 2, 1.5, -1); }, 3,
         2, 1.5, -1},
        {"rechts_hoch(6,2,0.5,0.5)", [] { return new prof::Konus_rechts_hoch(6, 2, 0.5, 0.5); }, 6,
         2, 0.5, 0.5},
        {"rechts_hoch(10,1.2,1,-3)", [] { return new prof::Konus_rechts_hoch(10, 1.2, 1, -3); }, 10,
         1.2, 1, -3},
        {"links_flach(1,1,3,0)", [] { return new prof::Konus_links_flach(1, 1, 3, 0); }, 1, 1, 3,
         0},
        {"links_flach(3,1.5,2,-1)", [] { return new prof::Konus_links_flach(3, 1.5, 2, -1); }, 3,
         1.5, 2, -1},
        {"links_hoch(6,0.5,2,0.5)", [] { return new prof::Konus_links_hoch(6, 0.5, 2, 0.5); }, 6,
         0.5, 2, 0.5},
        {"links_hoch(10,1,1.2,-3)", [] { return new prof::Konus_links_hoch(10, 1, 1.2, -3); }, 10,
         1, 1.2, -3},
    };
}

// Turns a raw coordinate array, as the pieces take it, into the vector type that the oracle
// profile takes.
Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

// Points in a box around the piece, near its surface, near the axis, and on
// the medial axis of the meridian section (the mid-plane disc of a flat cone,
// the axis segment of a high one, the two rim bisectors).
std::vector<Vec3> SamplePoints(const ConeCase& c, std::mt19937& rng)
{
    const Profile p = FrustumProfile(c.h, c.rb, c.rt, c.z0);
    const double rMax = std::max(c.rb, c.rt);
    // A margin of 2 around the piece gives points outside as well as inside. The radial range is
    // used for both x and y, so the box is square in section and its corners lie further out than
    // its sides.
    std::uniform_real_distribution<double> rr(-rMax - 2, rMax + 2);
    std::uniform_real_distribution<double> rz(c.z0 - 2, c.z0 + c.h + 2);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Vec3> points;
    for (int i = 0; i < 300; ++i)
        points.push_back(Vec3{rr(rng), rr(rng), rz(rng)});
    for (int i = 0; i < 200; ++i)
    {
        const Real z = c.z0 + c.h * unit(rng);
        // Every third point gets a random fraction of the local radius and so falls inside the
        // section; the others stay at the side surface. The extra draw happens only for those
        // points, so changing the condition shifts all later random points.
        const Real rho = p.radius(z) * (i % 3 == 0 ? unit(rng) : 1.0);
        const Real phi = 6.283185307179586 * unit(rng);
        // The sign of the radial offset follows i % 2 and the sign of the z offset follows i % 4,
        // so four steps cover all sign pairs: i = 0 gives (-, -), 1 gives (+, +), 2 gives (-, +)
        // and 3 gives (+, -). Points thus land on both sides of the surface.
        const Real off = (i % 2 ? 1e-3 : -1e-3);
        points.push_back(Vec3{(rho + off) * std::cos(phi), (rho + off) * std::sin(phi),
                              z + (i % 4 < 2 ? off : -off)});
    }
    // At most 1e-4 off the axis, where the radial direction is nearly undefined and a division by
    // the radius is most delicate.
    for (int i = 0; i < 40; ++i)
        points.push_back(Vec3{1e-4 * unit(rng), 0, rz(rng)});
    // Built only to read the medial axis from its geometry, which the numbers in the case do not
    // hold.
    std::unique_ptr<prof::Konus> piece(c.make());
    const prof::KonusGeometry& g = piece->Geometry();
    for (int i = 0; i <= 20; ++i)
    {
        // Runs from 0 to 1 in steps of 0.05 with both ends included, so the rim of the disc and
        // the end points of the axis segment are sampled too.
        const double s = i / 20.0;
        if (piece->IsFlach())
            points.push_back(Vec3{s * g.m_discRadius, 0, g.m_zMid});
        else
            points.push_back(Vec3{0, 0, g.m_axisLow + s * (g.m_axisHigh - g.m_axisLow)});
    }
    return points;
}

TEST(CollisionCones, PointQueriesAgreeWithMeridianOracle)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        const Profile profile = FrustumProfile(c.h, c.rb, c.rt, c.z0);
        std::unique_ptr<prof::Konus> piece(c.make());
        // The generator is seeded inside the loop, so a shape gets the same sequence whatever
        // shapes come before it. SamplePoints advances it by reference and the oracle check then
        // continues from there, so the order of these two calls is part of the test input.
        std::mt19937 rng(7);
        const std::vector<Vec3> points = SamplePoints(c, rng);
        collision_oracle::ExpectPointQueriesAgree(*piece, profile, points, rng,
                                                  collision_oracle::WedgeDraw::EveryPoint);
    }
}

TEST(CollisionCones, LineQueriesAgreeWithConvexMinimum)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        const Profile profile = FrustumProfile(c.h, c.rb, c.rt, c.z0);
        std::unique_ptr<prof::Konus> piece(c.make());
        const double rMax = std::max(c.rb, c.rt);
        std::mt19937 rng(11);
        collision_oracle::LineChecks checks;
        checks.wedge = true;
        collision_oracle::ExpectLineQueriesAgree(
            *piece, profile, rng, {rMax + 1.5, c.z0 - 1.5, c.z0 + c.h + 1.5, 60, 4, 0.5}, checks);
    }
}

TEST(CollisionCones, PlaneQueriesAgreeWithConvexMinimum)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        const Profile profile = FrustumProfile(c.h, c.rb, c.rt, c.z0);
        std::unique_ptr<prof::Konus> piece(c.make());
        const double rMax = std::max(c.rb, c.rt);
        std::mt19937 rng(5);
        collision_oracle::ExpectPlaneQueriesAgree(
            *piece, profile, rng, {-rMax - 1, rMax + 1, c.z0 - 1, c.z0 + c.h + 1, 60, 25});
    }
}

// A widening cone is the narrowing one reflected in its mid-plane: distances
// agree, normals and contact points come back reflected.
TEST(CollisionCones, LinksIsTheMirrorOfRechts)
{
    const struct
    {
        const char* name;
        double h, rb, rt, z0;
        bool flat;
    } shapes[] = {{"flat", 1, 3, 1, 0.25, true},
                  {"flat, tip above", 3, 2, 1.5, -4, true},
                  {"high", 6, 2, 0.5, 0.5, false},
                  {"high, tip above", 10, 1.2, 1, -12, false}};
    for (const auto& sh : shapes)
    {
        SCOPED_TRACE(sh.name);
        // The two classes are siblings, so the conditional operator finds no common pointer type
        // by itself. Casting one branch to the base lets the other convert to it.
        std::unique_ptr<prof::Konus> rechts(
            sh.flat
                ? static_cast<prof::Konus*>(new prof::Konus_rechts_flach(sh.h, sh.rb, sh.rt, sh.z0))
                : new prof::Konus_rechts_hoch(sh.h, sh.rb, sh.rt, sh.z0));
        // The same height and base, with the radii swapped: 3 below and 1 above becomes 1 below
        // and 3 above.
        std::unique_ptr<prof::Konus> links(
            sh.flat
                ? static_cast<prof::Konus*>(new prof::Konus_links_flach(sh.h, sh.rt, sh.rb, sh.z0))
                : new prof::Konus_links_hoch(sh.h, sh.rt, sh.rb, sh.z0));
        // Twice the mid-plane height, so z maps to zm2 - z and the two end faces change places.
        // For z0 = 0.25 and h = 1 it is 1.5, which sends 0.25 to 1.25 and back.
        const double zm2 = 2 * sh.z0 + sh.h;
        auto mirror = [zm2](const double v[3], double out[3])
        {
            out[0] = v[0];
            out[1] = v[1];
            out[2] = zm2 - v[2];
        };
        // Directions have no position, so only the z sign flips; adding zm2 here would bend them.
        auto mirrorDir = [](const double v[3], double out[3])
        {
            out[0] = v[0];
            out[1] = v[1];
            out[2] = -v[2];
        };
        // Takes the narrowing cone's result first and the widening one's second. The flag chooses
        // between reflecting a position, with the zm2 offset, and a direction, without it.
        auto expectMirrored = [&](const double a[3], const double b[3], bool point)
        {
            EXPECT_NEAR(a[0], b[0], 1e-9);
            EXPECT_NEAR(a[1], b[1], 1e-9);
            EXPECT_NEAR(a[2], point ? zm2 - b[2] : -b[2], 1e-9);
        };
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> rr(-sh.rb - 1.5, sh.rb + 1.5);
        std::uniform_real_distribution<double> rz(sh.z0 - 1.5, sh.z0 + sh.h + 1.5);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 300; ++i)
        {
            const double P[3] = {rr(rng), rr(rng), rz(rng)};
            // Left at its random length for the line queries, so those must cope with directions
            // that are not unit vectors. Every fifth one is made parallel to the axis, a case that
            // random draws would practically never hit.
            double d[3] = {unit(rng), unit(rng), unit(rng)};
            if (i % 5 == 0)
                d[0] = d[1] = 0;
            SCOPED_TRACE(::testing::Message() << P[0] << " " << P[1] << " " << P[2] << " d " << d[0]
                                              << " " << d[1] << " " << d[2]);
            double Pm[3], dm[3];
            mirror(P, Pm);
            mirrorDir(d, dm);
            double nr[3], nl[3], dr, dl;
            rechts->PointContact(P, nullptr, nullptr, nullptr, nullptr, nr, &dr);
            links->PointContact(Pm, nullptr, nullptr, nullptr, nullptr, nl, &dl);
            EXPECT_NEAR(dr, dl, 1e-12);
            expectMirrored(nr, nl, false);
            // The contact point is read from the piece itself rather than from an output argument,
            // so it is compared here, before LineContact runs on the same objects.
            expectMirrored(rechts->m_contactPoint, links->m_contactPoint, true);

            rechts->LineContact(P, d, nullptr, nullptr, nr, &dr);
            links->LineContact(Pm, dm, nullptr, nullptr, nl, &dl);
            EXPECT_NEAR(dr, dl, 1e-9);

            // The plane query gets a unit normal, unlike the line query above, which gets d as
            // drawn.
            const double ln = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const double n[3] = {d[0] / ln, d[1] / ln, d[2] / ln};
            double nmir[3];
            mirrorDir(n, nmir);
            EXPECT_NEAR(rechts->PlaneDistance(P, n, nr), links->PlaneDistance(Pm, nmir, nl), 1e-9);

            EXPECT_NEAR(rechts->RadiusAt(P[2]), links->RadiusAt(Pm[2]), 1e-12);
        }
    }
}

// At h = 2 sqrt(rb rt) the rim bisectors meet on the axis at zMid; the flat
// class there and the high class just above answer alike.
TEST(CollisionCones, HighAndFlatAgreeAtTheClassBoundary)
{
    const struct
    {
        double rb, rt, z0;
    } shapes[] = {{4, 1, 0.5}, {1, 4, -1}, {2.25, 1, 0}};
    for (const auto& sh : shapes)
    {
        // For radii 4 and 1 this gives 4, for 2.25 and 1 it gives 3. These roots are exact in
        // double, so the flat constructor sees the limit itself and not a value rounded past it.
        const double h = 2 * std::sqrt(sh.rb * sh.rt);
        SCOPED_TRACE(::testing::Message() << sh.rb << " " << sh.rt << " h " << h);
        const bool links = sh.rb < sh.rt;
        std::unique_ptr<prof::Konus> flat(
            links ? static_cast<prof::Konus*>(new prof::Konus_links_flach(h, sh.rb, sh.rt, sh.z0))
                  : new prof::Konus_rechts_flach(h, sh.rb, sh.rt, sh.z0));
        // The high classes refuse the limit itself, so the height is raised by 1e-10. That changes
        // distances far less than the 1e-8 allowed below.
        std::unique_ptr<prof::Konus> high(
            links ? static_cast<prof::Konus*>(
                        new prof::Konus_links_hoch(h + 1e-10, sh.rb, sh.rt, sh.z0))
                  : new prof::Konus_rechts_hoch(h + 1e-10, sh.rb, sh.rt, sh.z0));
        // The disc shrinks to a point here. Its radius is the mean radius minus half the slant
        // length: for 4, 1 and h = 4 that is 2.5 - sqrt(16 + 9) / 2 = 0.
        EXPECT_NEAR(flat->Geometry().m_discRadius, 0.0, 1e-12);
        EXPECT_NEAR(high->Geometry().m_axisLow, high->Geometry().m_axisHigh, 1e-6);
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> rr(-5, 5);
        std::uniform_real_distribution<double> rz(sh.z0 - 1, sh.z0 + h + 1);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 300; ++i)
        {
            const double P[3] = {rr(rng), rr(rng), rz(rng)};
            double d[3] = {unit(rng), unit(rng), unit(rng)};
            const double ln = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (double& x : d)
                x /= ln;
            SCOPED_TRACE(::testing::Message() << P[0] << " " << P[1] << " " << P[2]);
            double n1[3], n2[3], d1, d2;
            flat->PointDistance(P, nullptr, nullptr, nullptr, nullptr, n1, &d1);
            high->PointDistance(P, nullptr, nullptr, nullptr, nullptr, n2, &d2);
            EXPECT_NEAR(d1, d2, 1e-8);
            flat->LineDistance(P, d, nullptr, nullptr, n1, &d1);
            high->LineDistance(P, d, nullptr, nullptr, n2, &d2);
            EXPECT_NEAR(d1, d2, 1e-8);
            EXPECT_NEAR(flat->PlaneDistance(P, d, n1), high->PlaneDistance(P, d, n2), 1e-8);
        }
    }
}

TEST(CollisionCones, ConstructorsRefuseShapesOutsideTheClass)
{
    // Each refused shape breaks just one rule, so a throw can be traced to that rule. For radii 4
    // and 1 the limit is h = 4, which belongs to the flat classes: they accept 4 and refuse 4 +
    // 1e-9, while the high ones do the reverse.
    const struct
    {
        const char* name;
        std::function<void()> make;
        bool throws;
    } cases[] = {
        {"rechts_flach widening", [] { prof::Konus_rechts_flach(1, 1, 2, 0); }, true},
        {"rechts_flach equal radii", [] { prof::Konus_rechts_flach(1, 2, 2, 0); }, true},
        {"rechts_flach too high", [] { prof::Konus_rechts_flach(4 + 1e-9, 4, 1, 0); }, true},
        {"rechts_flach at the boundary", [] { prof::Konus_rechts_flach(4, 4, 1, 0); }, false},
        {"rechts_hoch at the boundary", [] { prof::Konus_rechts_hoch(4, 4, 1, 0); }, true},
        {"rechts_hoch just above", [] { prof::Konus_rechts_hoch(4 + 1e-9, 4, 1, 0); }, false},
        {"links_flach narrowing", [] { prof::Konus_links_flach(1, 2, 1, 0); }, true},
        {"links_hoch narrowing", [] { prof::Konus_links_hoch(9, 2, 1, 0); }, true},
        {"links_hoch at the boundary", [] { prof::Konus_links_hoch(4, 1, 4, 0); }, true},
        {"links_flach at the boundary", [] { prof::Konus_links_flach(4, 1, 4, 0); }, false},
        {"h below 1e-9", [] { prof::Konus_rechts_flach(0.5e-9, 2, 1, 0); }, true},
        {"top radius below 1e-9", [] { prof::Konus_rechts_hoch(5, 2, 0.5e-9, 0); }, true},
        {"bottom radius below 1e-9", [] { prof::Konus_links_hoch(5, 0.5e-9, 2, 0); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.throws)
            EXPECT_THROW(c.make(), prof::Werkzeugfehler);
        else
            EXPECT_NO_THROW(c.make());
    }
}

// Where the closest surface point is not unique the queries answer without a
// normal: the mid-plane disc of a flat cone and the axis of a high one.
TEST(CollisionCones, MedialAxisAnswers)
{
    const double wl[3] = {0.3, -0.2, 0.9};
    const double wh[3] = {-0.4, 0.1, -0.8};
    {
        prof::Konus_rechts_flach flat(1, 3, 1, 0.25);
        prof::Konus_links_flach wide(1, 1, 3, 0.25);
        for (prof::Konus* piece :
             {static_cast<prof::Konus*>(&flat), static_cast<prof::Konus*>(&wide)})
        {
            SCOPED_TRACE(piece->IsLinks() ? "links" : "rechts");
            // Lies in the mid-plane, 0.25 + 1 / 2 = 0.75, at radius 0.36. The disc reaches out to
            // 2 - sqrt(5) / 2 = 0.88, so both end faces are equally near and the side is further
            // away.
            const double P[3] = {0.3, -0.2, 0.75};
            // Marker values that show whether the query writes the side outputs. Without a normal
            // there is nothing to sort against wl and wh, so they must come back unchanged.
            int sideLow = 99, sideHigh = 99;
            double n[3], d;
            EXPECT_TRUE(piece->PointDistance(P, wl, &sideLow, wh, &sideHigh, n, &d));
            // Exact comparison works because 0.25, 0.75 and 1 are all exact in binary; other
            // values for z0 or h could need a tolerance.
            EXPECT_EQ(d, -0.5);
            EXPECT_EQ(n[0], 0.0);
            EXPECT_EQ(n[1], 0.0);
            EXPECT_EQ(n[2], 0.0);
            EXPECT_EQ(sideLow, 99);
            EXPECT_EQ(sideHigh, 99);
            const double up[3] = {0, 0, 1};
            const double Q[3] = {0.4, 0.1, 0.75};
            EXPECT_EQ(piece->PlaneDistance(Q, up, n), -0.5);
            // Twice unit length on purpose: the depth must not scale with the direction vector.
            // The line meets the disc at Q, where it is deepest, so the answer is again minus half
            // the height.
            const double vertical[3] = {0, 0, 2};
            EXPECT_TRUE(piece->LineDistance(Q, vertical, wl, wh, n, &d));
            EXPECT_EQ(d, -0.5);
        }
    }
    {
        prof::Konus_rechts_hoch high(6, 2, 0.5, 0.5);
        prof::Konus_links_hoch wide(6, 0.5, 2, 0.5);
        for (prof::Konus* piece :
             {static_cast<prof::Konus*>(&high), static_cast<prof::Konus*>(&wide)})
        {
            SCOPED_TRACE(piece->IsLinks() ? "links" : "rechts");
            const prof::KonusGeometry& g = piece->Geometry();
            const Profile profile = FrustumProfile(6, g.m_bottomRadius, g.m_topRadius, 0.5);
            // Stops the test if the axis segment is empty, since the samples below would then all
            // fall on one point or run backwards.
            ASSERT_LT(g.m_axisLow, g.m_axisHigh);
            for (double s : {0.0, 0.3, 0.5, 1.0})
            {
                const double P[3] = {0, 0, g.m_axisLow + s * (g.m_axisHigh - g.m_axisLow)};
                const double expected = double(profile.Signed(V(P)));
                double n[3], d;
                piece->PointDistance(P, nullptr, nullptr, nullptr, nullptr, n, &d);
                EXPECT_NEAR(d, expected, 1e-12);
                EXPECT_EQ(n[0], 0.0);
                EXPECT_EQ(n[1], 0.0);
                EXPECT_EQ(n[2], 0.0);
                // The horizontal plane through the axis point cuts as deep.
                const double up[3] = {0, 0, 1};
                EXPECT_NEAR(piece->PlaneDistance(P, up, n), expected, 1e-12);
            }
        }
    }
}

TEST(CollisionCones, RadiusAtFollowsTheProfile)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Konus> piece(c.make());
        // Beyond either end face the radius is zero, not an extension of the side line, while the
        // end faces themselves still count as part of the piece.
        EXPECT_EQ(piece->RadiusAt(c.z0 - 1e-12), 0.0);
        EXPECT_EQ(piece->RadiusAt(c.z0 + c.h + 1e-9), 0.0);
        EXPECT_NEAR(piece->RadiusAt(c.z0), c.rb, 1e-15);
        EXPECT_NEAR(piece->RadiusAt(c.z0 + c.h), c.rt, 1e-15);
        for (int i = 0; i <= 10; ++i)
        {
            // Similar triangles on the side line.
            const double z = c.z0 + c.h * i / 10.0;
            // Weights the two rim radii by height: for 3 and 1 at i = 5 it is (15 + 5) / 10 = 2.
            // Dividing last makes i = 10 land exactly on the top for these heights; a z just above
            // it would read as 0.
            EXPECT_NEAR(piece->RadiusAt(z), (c.rb * (10 - i) + c.rt * i) / 10.0, 1e-12);
        }
    }
}

// A cone moving through points and edges: the contact interval matches a
// sampled scan of the oracle distance along the path.
TEST(CollisionCones, ContactIntervalAgreesWithSampling)
{
    // The offsets suit all shapes in Cones(), whose radii run from 0.5 to 3. A sideways offset of
    // 0.2 or 0.4 stays within the thinnest piece, while 5 misses the widest. The height 0.8 lies
    // between the end faces of each shape. The flag is true where the last list holds the two ends
    // of an edge and false where it holds a single point.
    const std::vector<collision_oracle::ContactCase> motions = {
        {"through a point", {-8, 0.2, 0}, {0, 0, 1}, {8, 0.2, 0}, {0, 0, 1}, false, {{0, 0, 0.8}}},
        {"past a point", {-8, 5, 0}, {0, 0, 1}, {8, 5, 0}, {0, 0, 1}, false, {{0, 0, 0.8}}},
        {"down onto a point", {0.3, 0, 6}, {0, 0, 1}, {0.3, 0, -6}, {0, 0, 1}, false, {{0, 0, 0}}},
        {"across an edge",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         true,
         {{0.5, -6, 0.3}, {0.5, 6, 1.1}}},
        {"along a vertical edge",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         true,
         {{0, 0.4, -7}, {0, 0.4, 7}}},
    };
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Konus> piece(c.make());
        collision_oracle::ExpectContactIntervalAgrees(*piece, FrustumProfile(c.h, c.rb, c.rt, c.z0),
                                                      motions);
    }
}

} // namespace

} // namespace test_collision_cones
