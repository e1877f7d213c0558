/*
 * Checks the collision pieces, solids of revolution about the z axis plus a flat disc, against
 * reference answers. The first group of tests builds each piece from a table that pairs a factory
 * with a matching meridian profile, then compares point, line, plane and radius queries with
 * oracles working on that profile, or with values worked out by hand. The motion tests move a
 * piece from one pose to another past a point, edge or triangle and compare the contact interval
 * in l, from 0 to 1, with a scan of the oracle distance or a closed form. Generators have fixed
 * seeds, so the draws repeat.
 */
#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKreisscheibe.h"
#include "verifier/collision/profKugel.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTorus.h"
#include "verifier/collision/profWerkzeugscheibe.h"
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

namespace test_collision_profiles
{

namespace
{

using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

// Ties a piece to its reference description. Factory and profile are filled in separately, so a
// changed size or height must be changed in both, and in rhoMax too.
struct PieceCase
{
    std::string name;
    // Returns a newly allocated object that the caller owns; the tests put it straight into a
    // unique_ptr.
    std::function<prof::Werkzeug*()> make;
    Profile profile;
    // Largest radius, for placing test geometry.
    double rhoMax;
};

// The last constructor argument is the height of the bottom, not of the centre: Kugel(1, 0.5) has
// its centre at 1.5. For a torus rhoMax is the sum of both radii, so (2, 1) gives 3 and (0.5, 1.5)
// gives 2. Torus(0,1,0) has no ring radius left and is a ball, and Zylinder_flach(2,1,0.5) sits
// exactly on the h = 2r limit.
std::vector<PieceCase> Pieces()
{
    using namespace collision_oracle;
    return {
        {"Kugel(1,0.5)", [] { return new prof::Kugel(1, 0.5); }, SphereProfile(1, 0.5), 1},
        {"Kugel(2,-1)", [] { return new prof::Kugel(2, -1); }, SphereProfile(2, -1), 2},
        {"Zylinder_hoch(10,1,0)", [] { return new prof::Zylinder_hoch(10, 1, 0); },
         CylinderProfile(10, 1, 0), 1},
        {"Zylinder_hoch(3,1,-1)", [] { return new prof::Zylinder_hoch(3, 1, -1); },
         CylinderProfile(3, 1, -1), 1},
        {"Zylinder_flach(1,2,0)", [] { return new prof::Zylinder_flach(1, 2, 0); },
         CylinderProfile(1, 2, 0), 2},
        {"Zylinder_flach(2,1,0.5)", [] { return new prof::Zylinder_flach(2, 1, 0.5); },
         CylinderProfile(2, 1, 0.5), 1},
        {"Torus(2,1,0)", [] { return new prof::Torus(2, 1, 0); }, TorusProfile(2, 1, 0), 3},
        {"Torus(0.5,1.5,-0.5)", [] { return new prof::Torus(0.5, 1.5, -0.5); },
         TorusProfile(0.5, 1.5, -0.5), 2},
        {"Torus(0,1,0)", [] { return new prof::Torus(0, 1, 0); }, TorusProfile(0, 1, 0), 1},
        {"Kreisscheibe(2,1)", [] { return new prof::Kreisscheibe(2, 1); }, DiscProfile(2, 1), 2},
        {"Kreisscheibe(1.5,-0.5)", [] { return new prof::Kreisscheibe(1.5, -0.5); },
         DiscProfile(1.5, -0.5), 1.5},
    };
}

// The solid pieces only (the motion tests take the disc on its own).
std::vector<PieceCase> SolidPieces()
{
    std::vector<PieceCase> all = Pieces();
    std::vector<PieceCase> solid;
    // RadiusAt throws for a disc, so loops that compare radii over a height range can run over
    // solid pieces only.
    for (const PieceCase& c : all)
        if (c.profile.solid)
            solid.push_back(c);
    return solid;
}

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

// Points in a box around the piece, on its surface and just off it, and near
// the axis: where the case analysis of the pieces changes.
std::vector<Vec3> SamplePoints(const PieceCase& c, std::mt19937& rng)
{
    const Real zLow = c.profile.zLow, zHigh = c.profile.zHigh;
    // The margin of 2 gives points outside as well as inside: with rhoMax 1, x and y are drawn
    // from -3 to 3. This is a square box, so its corners reach further from the axis than its
    // sides.
    std::uniform_real_distribution<double> rr(-c.rhoMax - 2, c.rhoMax + 2);
    std::uniform_real_distribution<double> rz(zLow - 2, zHigh + 2);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Vec3> points;
    for (int i = 0; i < 300; ++i)
        points.push_back(Vec3{rr(rng), rr(rng), rz(rng)});
    for (int i = 0; i < 200; ++i)
    {
        // Near the surface: a point of the profile, pushed off by +-1e-3.
        const Real z = zLow + (zHigh - zLow) * unit(rng);
        // Every third point is pulled in to a random fraction of the section radius. On a disc,
        // where the height range is a single value, these are the points that land close to the
        // face instead of the rim.
        const Real rho = c.profile.radius(z) * (i % 3 == 0 ? unit(rng) : 1.0);
        const Real phi = 6.283185307179586 * unit(rng);
        Vec3 p{rho * std::cos(phi), rho * std::sin(phi), z};
        const Real off = (i % 2 ? 1e-3 : -1e-3);
        // The radial sign follows i % 2 and the axial sign also depends on i % 4, so four
        // successive points go through all sign pairs: i = 0 moves in and down, 1 out and up, 2 in
        // and up, 3 out and down. Each push is about 1.4e-3 long in total.
        p = p + Vec3{off * std::cos(phi), off * std::sin(phi), (i % 4 < 2 ? off : -off)};
        points.push_back(p);
    }
    // Here x is below 1e-4 and y is 0, so the points sit almost on the axis, where the radial
    // direction is close to undefined. Heights run past both ends of the piece.
    for (int i = 0; i < 40; ++i)
        points.push_back(Vec3{1e-4 * unit(rng), 0, rz(rng)});
    return points;
}

TEST(CollisionPieces, PointQueriesAgreeWithMeridianOracle)
{
    for (const PieceCase& c : Pieces())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        // Seeding inside the loop keeps the pieces independent: a new table row does not change
        // the draws of the others. The same generator first makes the points and then goes on into
        // the check, so extra sample points would shift the later draws.
        std::mt19937 rng(7);
        const std::vector<Vec3> points = SamplePoints(c, rng);
        collision_oracle::ExpectPointQueriesAgree(*piece, c.profile, points, rng,
                                                  collision_oracle::WedgeDraw::EveryPoint);
    }
}

TEST(CollisionPieces, LineQueriesAgreeWithConvexMinimum)
{
    for (const PieceCase& c : Pieces())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        std::mt19937 rng(11);
        collision_oracle::LineChecks checks;
        checks.medialDiscMiss = true;
        // The first three values are the piece's largest radius and its height range, each widened
        // by 1.5. A ball of radius 1 with its bottom at 0.5 gives 2.5, -1 and 4.
        collision_oracle::ExpectLineQueriesAgree(*piece, c.profile, rng,
                                                 {c.rhoMax + 1.5, double(c.profile.zLow) - 1.5,
                                                  double(c.profile.zHigh) + 1.5, 60, 4, 0.5},
                                                 checks);
    }
}

TEST(CollisionPieces, PlaneQueriesAgreeWithConvexMinimum)
{
    for (const PieceCase& c : Pieces())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        std::mt19937 rng(5);
        // The ranges start from the piece's own extent and add 1 on each side, so planes that miss
        // the piece can occur beside planes that cut it.
        collision_oracle::ExpectPlaneQueriesAgree(*piece, c.profile, rng,
                                                  {-c.rhoMax - 1, c.rhoMax + 1,
                                                   double(c.profile.zLow) - 1,
                                                   double(c.profile.zHigh) + 1, 36, 25});
    }
}

TEST(CollisionPieces, RadiusAtFollowsTheProfile)
{
    for (const PieceCase& c : SolidPieces())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        const double zLow = double(c.profile.zLow), zHigh = double(c.profile.zHigh);
        // The 41 heights include both ends, where a ball's radius falls to 0 while a cylinder's
        // keeps its full value.
        for (int i = 0; i <= 40; ++i)
        {
            const double z = zLow + (zHigh - zLow) * i / 40.0;
            EXPECT_NEAR(piece->RadiusAt(z), double(c.profile.radius(z)), 1e-12) << z;
        }
        // One representable step outside the height range must already give exactly 0. For a
        // cylinder this is a jump from the full radius, so a tolerance around the ends in RadiusAt
        // would fail here.
        EXPECT_EQ(piece->RadiusAt(std::nextafter(zLow, -1e300)), 0.0);
        EXPECT_EQ(piece->RadiusAt(std::nextafter(zHigh, 1e300)), 0.0);
    }
    // The disc throws even at its own height, 1, so the refusal does not depend on the height
    // asked for.
    prof::Kreisscheibe disc(2, 1);
    EXPECT_THROW(disc.RadiusAt(1), prof::Werkzeugfehler);
}

TEST(CollisionPieces, WorkedExamples)
{
    struct Case
    {
        const char* name;
        std::function<prof::Werkzeug*()> make;
        // Distance from the origin to the farthest point of the piece. Zylinder_hoch(10,1,-8)
        // spans -8 to 2, so the lower rim decides: sqrt(1 + 64) = sqrt(65). For Torus(2,1,0) the
        // ring lies at radius 2 and height 1, which gives sqrt(5) plus the tube radius 1.
        double reach;
        // Heights outside the piece expect 0. Torus(2,1,0) gives 2 + 1 = 3 at mid height and 2 at
        // z = 0, where only the flat part remains. The list is empty for the disc because RadiusAt
        // would throw.
        std::vector<std::pair<double, double>> radii; // (z, RadiusAt)
    };
    const Case cases[] = {
        {"Kugel(1,0)", [] { return new prof::Kugel(1, 0); }, 2, {{1, 1}, {2.5, 0}, {0, 0}}},
        {"Kugel(1,-3)", [] { return new prof::Kugel(1, -3); }, 3, {{-2, 1}}},
        {"Zylinder_hoch(10,1,0)",
         [] { return new prof::Zylinder_hoch(10, 1, 0); },
         std::sqrt(101.0),
         {{0, 1}, {10, 1}, {10.5, 0}}},
        {"Zylinder_hoch(10,1,-8)",
         [] { return new prof::Zylinder_hoch(10, 1, -8); },
         std::sqrt(65.0),
         {{-8, 1}}},
        {"Torus(2,1,0)",
         [] { return new prof::Torus(2, 1, 0); },
         std::sqrt(5.0) + 1,
         {{1, 3}, {2, 2}, {0, 2}, {2.5, 0}, {-0.5, 0}}},
        {"Kreisscheibe(3,4)", [] { return new prof::Kreisscheibe(3, 4); }, 5, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        EXPECT_DOUBLE_EQ(piece->m_reach, c.reach);
        for (const auto& zr : c.radii)
            EXPECT_DOUBLE_EQ(piece->RadiusAt(zr.first), zr.second) << zr.first;
    }
}

TEST(CollisionPieces, ImpossibleSizesThrow)
{
    // The rows pin down which side of each limit is allowed. A length of exactly 1e-9 passes and
    // 5e-10 throws. The height h = 2r belongs to Zylinder_flach alone, and Zylinder_hoch starts
    // just above it, so each ratio of height to radius fits one of the two classes. A ring radius
    // of 0 is accepted, but a negative one is not.
    const struct
    {
        const char* name;
        std::function<void()> build;
        bool throws;
    } cases[] = {
        {"Kugel r below 1e-9", [] { prof::Kugel(5e-10, 0); }, true},
        {"Kugel r = 1e-9", [] { prof::Kugel(1e-9, 0); }, false},
        {"Zylinder_hoch h = 2r", [] { prof::Zylinder_hoch(2, 1, 0); }, true},
        {"Zylinder_hoch h just above 2r", [] { prof::Zylinder_hoch(2 + 1e-12, 1, 0); }, false},
        {"Zylinder_flach h = 2r", [] { prof::Zylinder_flach(2, 1, 0); }, false},
        {"Zylinder_flach h just above 2r", [] { prof::Zylinder_flach(2 + 1e-12, 1, 0); }, true},
        {"Zylinder_flach h below 1e-9", [] { prof::Zylinder_flach(5e-10, 1, 0); }, true},
        {"Zylinder_hoch r below 1e-9", [] { prof::Zylinder_hoch(1, 5e-10, 0); }, true},
        {"Torus b below 1e-9", [] { prof::Torus(2, 5e-10, 0); }, true},
        {"Torus R < 0", [] { prof::Torus(-1e-6, 1, 0); }, true},
        {"Torus R = 0", [] { prof::Torus(0, 1, 0); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.throws)
            EXPECT_THROW(c.build(), prof::Werkzeugfehler);
        else
            EXPECT_NO_THROW(c.build());
    }
}

// The places where the closest surface point is not unique: the special
// distance, result true, zero normal, sides untouched.
TEST(CollisionPieces, DegenerateInteriorPoints)
{
    // The distance is minus the depth to the nearest surface. At height 8.5 in the tall cylinder
    // the top is 1.5 away but the wall only 1, so the answer is still -1. In the flat one, (1, 0,
    // 0.5) is 1 from the wall and 0.5 from both faces, hence -0.5 with two equally near points.
    const struct
    {
        const char* name;
        std::function<prof::Werkzeug*()> make;
        double p[3];
        double dist;
    } cases[] = {
        {"tall axis", [] { return new prof::Zylinder_hoch(10, 1, 0); }, {0, 0, 5}, -1},
        {"tall axis end", [] { return new prof::Zylinder_hoch(10, 1, 0); }, {0, 0, 8.5}, -1},
        {"flat medial disc", [] { return new prof::Zylinder_flach(1, 2, 0); }, {1, 0, 0.5}, -0.5},
        {"flat h = 2r centre", [] { return new prof::Zylinder_flach(2, 1, 0); }, {0, 0, 1}, -1},
        {"sphere centre", [] { return new prof::Kugel(1, 0); }, {0, 0, 1}, -1},
        {"torus disc", [] { return new prof::Torus(2, 1, 0); }, {1, 0, 1}, -1},
        {"torus ring", [] { return new prof::Torus(2, 1, 0); }, {0, 2, 1}, -1},
    };
    const double wl[3] = {0.3, 0.2, 0.9};
    const double wh[3] = {-0.4, 0.1, -0.8};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<prof::Werkzeug> piece(c.make());
        // Marker values: the sides must still read 99 after the call although wedge vectors are
        // supplied, while the normal starts at 7 so that a query which left it unwritten would
        // fail the zero check.
        int sideLow = 99, sideHigh = 99;
        double normal[3] = {7, 7, 7}, dist = 0;
        EXPECT_TRUE(piece->PointDistance(c.p, wl, &sideLow, wh, &sideHigh, normal, &dist));
        EXPECT_DOUBLE_EQ(dist, c.dist);
        EXPECT_EQ(sideLow, 99);
        EXPECT_EQ(sideHigh, 99);
        EXPECT_LT(std::abs(normal[0]) + std::abs(normal[1]) + std::abs(normal[2]), 1e-9);
    }
}

// Points and planes whose answers are known by hand.
TEST(CollisionPieces, HandCases)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    prof::Zylinder_flach flat(1, 2, 0);
    prof::Torus torus(2, 1, 0);
    prof::Kugel sphere(1, 0);
    prof::Kreisscheibe disc(2, 1);
    // Expected values come from simple triangles. From (0, 4, 14) to the tall cylinder's top rim
    // at (0, 1, 10) the offset is (0, 3, 4): distance 5, normal (0, 0.6, 0.8). The normal points
    // from the piece towards the query point, and inside the solid towards the nearest surface.
    const struct
    {
        const char* name;
        prof::Werkzeug* piece;
        double p[3];
        double dist;
        double normal[3];
    } points[] = {
        {"tall beside the axis", &tall, {0.5, 0, 5}, -0.5, {1, 0, 0}},
        {"tall above the top", &tall, {0.3, 0.2, 12}, 2, {0, 0, 1}},
        {"tall beyond the top rim", &tall, {0, 4, 14}, 5, {0, 0.6, 0.8}},
        {"flat near the wall", &flat, {1.8, 0, 0.5}, -0.2, {1, 0, 0}},
        {"flat below", &flat, {0, -1, -3}, 3, {0, 0, -1}},
        {"torus above", &torus, {0, 0, 3}, 1, {0, 0, 1}},
        {"torus beside", &torus, {4, 0, 1}, 1, {1, 0, 0}},
        {"disc above the face", &disc, {0.5, 0.5, 3.5}, 2.5, {0, 0, 1}},
        {"disc in the face", &disc, {1, 1, 1}, 0, {0, 0, 0}},
        {"disc beyond the rim", &disc, {0, -5, 5}, 5, {0, -0.6, 0.8}},
    };
    for (const auto& c : points)
    {
        SCOPED_TRACE(c.name);
        double normal[3] = {0, 0, 0}, dist;
        EXPECT_TRUE(c.piece->PointDistance(c.p, nullptr, nullptr, nullptr, nullptr, normal, &dist));
        EXPECT_NEAR(dist, c.dist, 1e-12);
        // At distance 0 on the disc's face both sides are equally near, so the normal of that row
        // is not compared.
        if (c.dist != 0)
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(normal[i], c.normal[i], 1e-12);
        }
    }

    double n[3];
    double contact[3];
    const double c0[3] = {4, 0, 1};
    // The contact point is read from the piece's own member, which the next query on the same
    // piece replaces, so each check has to follow its call directly. From (4, 0, 1) the nearest
    // tube point lies at x = 2 + 1 = 3; from (1, 0, 5) it is on the flat top at z = 2.
    torus.PointContact(c0, nullptr, nullptr, nullptr, nullptr, n, contact);
    EXPECT_NEAR(torus.m_contactPoint[0], 3, 1e-12);
    const double c1[3] = {1, 0, 5};
    torus.PointContact(c1, nullptr, nullptr, nullptr, nullptr, n, contact);
    EXPECT_NEAR(torus.m_contactPoint[2], 2, 1e-12);

    const double up[3] = {0, 0, 1};
    const double across[3] = {1, 0, 0};
    // The result is the smallest signed distance over all points of the plane. The plane x = 0.4
    // passes the tall cylinder's axis at 0.4, giving 0.4 - 1 = -0.6. The plane x = 1.5 still
    // crosses the torus's inner disc, where the depth is 1 and no direction is preferred, so the
    // normal is zero.
    const struct
    {
        const char* name;
        prof::Werkzeug* piece;
        double Q[3];
        // Points at up or across, which must outlive the table. The resulting normal need not
        // equal it: for the plane x = -1.5 it turns to (-1, 0, 0), away from the piece.
        const double* n;
        double dist;
        double normal[3];
    } planes[] = {
        {"tall horizontal mid", &tall, {0, 0, 5}, up, -1, {0, 0, 1}},
        {"flat horizontal mid", &flat, {3, 3, 0.5}, up, -0.5, {0, 0, 1}},
        {"tall vertical at 0.4", &tall, {0.4, 0, 0}, across, -0.6, {1, 0, 0}},
        {"tall vertical at 1.5", &tall, {1.5, 0, 0}, across, 0.5, {1, 0, 0}},
        {"tall vertical at -1.5", &tall, {-1.5, 0, 0}, across, 0.5, {-1, 0, 0}},
        {"torus horizontal through the disc", &torus, {0, 0, 1}, up, -1, {0, 0, 0}},
        {"torus horizontal above", &torus, {0, 0, 3}, up, 1, {0, 0, 1}},
        {"torus vertical at 2.5", &torus, {2.5, 0, 0}, across, -0.5, {1, 0, 0}},
        {"torus vertical at 1.5", &torus, {1.5, 0, 0}, across, -1, {0, 0, 0}},
        {"sphere through the centre", &sphere, {0, 0, 1}, across, -1, {-1, 0, 0}},
    };
    for (const auto& c : planes)
    {
        SCOPED_TRACE(c.name);
        double normal[3];
        EXPECT_NEAR(c.piece->PlaneDistance(c.Q, c.n, normal), c.dist, 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(normal[i], c.normal[i], 1e-12);
    }
    const double centre[3] = {0, 0, 1};
    // When the plane passes through the centre of the ball, the contact point is the centre
    // itself, (0, 0, 1), and not a point on the surface.
    sphere.PlaneContact(centre, across, n);
    EXPECT_NEAR(sphere.m_contactPoint[0], 0, 1e-12);
    EXPECT_NEAR(sphere.m_contactPoint[2], 1, 1e-12);
}

// Across h = 2r the tall and the flat class describe the same solid: every
// query must change continuously.
TEST(CollisionPieces, TallAndFlatAgreeAtTheClassBoundary)
{
    prof::Zylinder_flach flat(2, 1, 0.5);
    // Zylinder_hoch throws at h = 2r exactly, so it is made 1e-10 taller. That difference alone
    // can move a distance by about 1e-10, which the tolerances below leave room for.
    prof::Zylinder_hoch tall(2 + 1e-10, 1, 0.5);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2.5, 2.5);
    for (int i = 0; i < 400; ++i)
    {
        // The shift of 1.5 centres the samples on the mid height, 0.5 + 2 / 2. The two overrides
        // below then hit the places where the closest surface point changes; when i is a multiple
        // of 35 both apply and the point is the centre itself.
        double p[3] = {u(rng), u(rng), u(rng) + 1.5};
        if (i % 5 == 0)
            p[0] = p[1] = 0; // on the axis
        if (i % 7 == 0)
            p[2] = 1.5; // in the mid-plane
        double n[3], a, b;
        flat.PointDistance(p, nullptr, nullptr, nullptr, nullptr, n, &a);
        tall.PointDistance(p, nullptr, nullptr, nullptr, nullptr, n, &b);
        EXPECT_NEAR(a, b, 1e-9) << p[0] << " " << p[1] << " " << p[2];

        double d[3] = {u(rng), u(rng), u(rng)};
        // Every third direction is vertical. When i is also a multiple of 5 the line runs along
        // the axis itself.
        if (i % 3 == 0)
            d[0] = d[1] = 0;
        flat.LineDistance(p, d, nullptr, nullptr, n, &a);
        tall.LineDistance(p, d, nullptr, nullptr, n, &b);
        EXPECT_NEAR(a, b, 1e-8) << "line " << p[0] << " " << p[1] << " " << p[2];

        // The plane query gets a unit normal, while the line query above takes the direction at
        // its drawn length.
        const double ln = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double un[3] = {d[0] / ln, d[1] / ln, d[2] / ln};
        EXPECT_NEAR(flat.PlaneDistance(p, un, n), tall.PlaneDistance(p, un, n), 1e-9);
    }
}

TEST(CollisionPieces, TruncationCapsFollowTheRadius)
{
    prof::Kugel sphere(1, 0);
    {
        // The ball's centre is at height 1, so the cut at 1.5 has radius sqrt(1 - 0.25) =
        // sqrt(0.75). At height 0 the radius is 0 and there is no lower cap, so callers must test
        // the pointer before using it.
        prof::Werkzeugscheibe cut(&sphere, 0, 1.5);
        EXPECT_EQ(cut.GetLowerCap(), nullptr); // no radius at the bottom
        ASSERT_NE(cut.GetUpperCap(), nullptr);
        EXPECT_DOUBLE_EQ(cut.GetUpperCap()->m_radius, std::sqrt(0.75));
        EXPECT_DOUBLE_EQ(cut.GetUpperCap()->m_height, 1.5);
        EXPECT_EQ(cut.GetProfile(), &sphere);
    }
    prof::Torus torus(2, 1, 0);
    // Both cuts go through the torus body: at 0.5 the radius is 2 + sqrt(1 - 0.25), and at 1 it is
    // the full 3.
    prof::Werkzeugscheibe cut(&torus, 0.5, 1);
    ASSERT_NE(cut.GetLowerCap(), nullptr);
    EXPECT_DOUBLE_EQ(cut.GetLowerCap()->m_radius, 2 + std::sqrt(0.75));
    EXPECT_DOUBLE_EQ(cut.GetUpperCap()->m_radius, 3);
    EXPECT_EQ(cut.GetLowerHeight(), 0.5);
    EXPECT_EQ(cut.GetUpperHeight(), 1);
    // The lower height must be strictly below the upper one; equal heights throw just as swapped
    // ones do.
    EXPECT_THROW(prof::Werkzeugscheibe(&sphere, 1, 1), prof::Werkzeugfehler);
    EXPECT_THROW(prof::Werkzeugscheibe(&sphere, 1.2, 1), prof::Werkzeugfehler);
}

TEST(CollisionPieces, HorizontalSegmentThroughTheAxisOffTheDisc)
{
    // The axis crossing lies off the segment and both ends lie beyond the ring
    // radius: the contact point cannot be placed, the distance still can.
    prof::Torus torus(2, 1, 0);
    // The segment runs from x = 3 to x = 5 at height 4. Its nearest end would be sqrt(10) - 1,
    // about 2.16, from the torus, but the expected distance is 2, the gap between the whole line
    // and the flat top at height 2.
    const double Q[3] = {3, 0, 4};
    const double d[3] = {2, 0, 0};
    double n[3], dist;
    EXPECT_TRUE(torus.LineDistance(Q, d, nullptr, nullptr, n, &dist));
    EXPECT_DOUBLE_EQ(dist, 2);
    EXPECT_THROW(torus.LineContact(Q, d, nullptr, nullptr, n, &dist), prof::Werkzeugfehler);
    // The same segment starts at x = 3, beyond this disc's radius 2, so here too no contact point
    // can be placed.
    prof::Kreisscheibe disc(2, 0);
    EXPECT_THROW(disc.LineContact(Q, d, nullptr, nullptr, n, &dist), prof::Werkzeugfehler);
}

// ----------------------------------------------------------------------------
// Contact intervals of moving pieces.

enum class SimplexKind
{
    Point,
    Edge,
    Triangle
};

// One motion from position P0 with axis A0 to position P1 with axis A1, and the simplex it may
// meet. No expected interval is stored, because it depends on the piece and is worked out by the
// scan.
struct MotionCase
{
    const char* name;
    double P0[3], A0[3], P1[3], A1[3];
    SimplexKind kind;
    // Simplex corners in units: x, y as given, z relative to the piece's mid
    // height (added at run time).
    double v[3][3];
    // Used when A0 and A1 are opposite, since two opposite directions do not fix a turning axis;
    // null otherwise. Only the oracle receives it. Bewegung gets just the two poses, so this must
    // name the axis Bewegung picks by itself.
    const double* halfTurnAxis;
};

const double kXAxis[3] = {1, 0, 0};
// One over the square root of two, so that (kS, 0, kS) is a unit axis tilted by 45 degrees.
const double kS = 0.7071067811865476;

std::vector<MotionCase> MotionCases()
{
    // Corners that a row leaves out are filled with zeros and not read, because the test loops
    // only over the corners its kind has.
    return {
        {"translation through a point",
         {-8, 0.2, 0},
         {0, 0, 1},
         {8, 0.2, 0},
         {0, 0, 1},
         SimplexKind::Point,
         {{0, 0, 0.3}},
         nullptr},
        {"translation past a point",
         {-8, 5, 0},
         {0, 0, 1},
         {8, 5, 0},
         {0, 0, 1},
         SimplexKind::Point,
         {{0, 0, 0}},
         nullptr},
        {"pure rotation",
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 0},
         {1, 0, 0},
         SimplexKind::Point,
         {{0, 0.1, 0}},
         nullptr},
        {"half turn",
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 0},
         {0, 0, -1},
         SimplexKind::Point,
         {{0.1, 0, 0}},
         kXAxis},
        {"turn and travel",
         {-3, 0, 0},
         {0, 0, 1},
         {3, 0, 1},
         {kS, 0, kS},
         SimplexKind::Point,
         {{0, 0.2, 0}},
         nullptr},
        {"penetrating at both ends",
         {-0.1, 0, 0},
         {0, 0, 1},
         {0.1, 0, 0},
         {0, 0, 1},
         SimplexKind::Point,
         {{0, 0, 0}},
         nullptr},
        {"standstill inside",
         {0.1, 0, 0},
         {0, 0, 1},
         {0.1, 0, 0},
         {0, 0, 1},
         SimplexKind::Point,
         {{0, 0, 0}},
         nullptr},
        {"standstill outside",
         {9, 0, 0},
         {0, 0, 1},
         {9, 0, 0},
         {0, 0, 1},
         SimplexKind::Point,
         {{0, 0, 0}},
         nullptr},
        {"edge across the path",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         SimplexKind::Edge,
         {{0.5, -6, -0.3}, {0.5, 6, 0.4}},
         nullptr},
        {"vertical edge",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         SimplexKind::Edge,
         {{0, 0.4, -7}, {0, 0.4, 7}},
         nullptr},
        {"edge under rotation",
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 0},
         {0, 1, 0},
         SimplexKind::Edge,
         {{-4, 0, 0}, {4, 0.5, 0.1}},
         nullptr},
        {"triangle across the path",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         SimplexKind::Triangle,
         {{0, -6, -1}, {0, 6, -1}, {0.5, 0, 2}},
         nullptr},
        {"triangle above, moving up",
         {0, 0, -9},
         {0, 0, 1},
         {0.5, 0.2, 0},
         {0, 0, 1},
         SimplexKind::Triangle,
         {{-9, -9, 0.3}, {9, -9, 0.3}, {0, 9, 0.3}},
         nullptr},
        {"triangle under a turn",
         {0, 0, -0.5},
         {0, 0, 1},
         {1, 0, -0.5},
         {kS, kS, 0},
         SimplexKind::Triangle,
         {{2, -5, -5}, {2, 5, -5}, {2, 0, 6}},
         nullptr},
    };
}

// Sampled reference: minimum of the oracle distance over the simplex at the
// independent pose.
Real SimplexDistance(const Profile& profile, const collision_oracle::RodriguesMotion& m,
                     SimplexKind kind, const Vec3 v[3], Real l)
{
    // Moves the point into the piece's own frame at parameter l, so the profile can stay fixed and
    // upright while the pose changes.
    auto at = [&](const Vec3& X) { return profile.Signed(m.Local(X, l)); };
    if (kind == SimplexKind::Point)
        return at(v[0]);
    // The solids are convex, so the signed distance is convex along a straight edge and has no
    // separate local minima. A golden-section search relies on that.
    if (kind == SimplexKind::Edge)
        return collision_oracle::GoldenMin([&](Real s) { return at(v[0] + s * (v[1] - v[0])); }, 0,
                                           1, 60);
    return collision_oracle::TriangleMin(at, v[0], v[1], v[2], 32);
}

std::unique_ptr<prof::Simplex> MakeSimplex(SimplexKind kind, const double v[3][3])
{
    if (kind == SimplexKind::Point)
        return std::unique_ptr<prof::Simplex>(new prof::Punkt(v[0]));
    if (kind == SimplexKind::Edge)
        return std::unique_ptr<prof::Simplex>(new prof::Kante(v[0], v[1]));
    // Any kind other than Point or Edge is built as a triangle and reads three corners, so a new
    // kind needs its own branch before this line.
    return std::unique_ptr<prof::Simplex>(new prof::Dreieck(v[0], v[1], v[2]));
}

TEST(CollisionPieceMotion, ContactIntervalAgreesWithSampling)
{
    for (const PieceCase& c : SolidPieces())
    {
        SCOPED_TRACE(c.name);
        // The corner heights in the table are relative to this value, so one row meets pieces of
        // different height and position at a comparable place.
        const double zMid = double(c.profile.zLow + c.profile.zHigh) / 2;
        for (const MotionCase& mc : MotionCases())
        {
            SCOPED_TRACE(mc.name);
            const int corners =
                mc.kind == SimplexKind::Point ? 1 : (mc.kind == SimplexKind::Edge ? 2 : 3);
            double v[3][3];
            Vec3 vv[3];
            for (int i = 0; i < corners; ++i)
            {
                v[i][0] = mc.v[i][0];
                v[i][1] = mc.v[i][1];
                v[i][2] = mc.v[i][2] + zMid;
                vv[i] = V(v[i]);
            }
            // Rotating cases turn the piece's mid point onto the simplex.
            if (std::string(mc.name) == "pure rotation")
                vv[0] = Vec3{zMid * kS, 0.1, zMid * kS};
            // Halfway through a half turn about +x the z axis points along -y, which carries the
            // mid point to (0, -zMid, 0); the target lies 0.1 beside it. Likewise a quarter turn
            // from z to x passes (zMid * kS, 0, zMid * kS) at its middle. Both branches match the
            // name text, so renaming a row in the table would silently drop its target.
            if (std::string(mc.name) == "half turn")
                vv[0] = Vec3{0.1, -zMid, 0};
            // The overrides above change only vv, so the corners are copied back to give the
            // oracle and the tested simplex the same geometry.
            for (int i = 0; i < corners; ++i)
            {
                v[i][0] = double(vv[i].x);
                v[i][1] = double(vv[i].y);
                v[i][2] = double(vv[i].z);
            }
            const collision_oracle::RodriguesMotion oracle(mc.P0, mc.A0, mc.P1, mc.A1,
                                                           mc.halfTurnAxis);
            Real first = 0, last = 0;
            // Triangles use 60 instead of 2000 here, as each evaluation is itself a search over
            // the whole triangle.
            const bool hit = collision_oracle::ContactByScan(
                [&](Real l) { return SimplexDistance(c.profile, oracle, mc.kind, vv, l); },
                mc.kind == SimplexKind::Triangle ? 60 : 2000, &first, &last);

            std::unique_ptr<prof::Werkzeug> piece(c.make());
            std::unique_ptr<prof::Simplex> simplex = MakeSimplex(mc.kind, v);
            prof::Bewegung motion(mc.P0, mc.A0, mc.P1, mc.A1);
            double out[2] = {-1, -1};
            const int result = motion.ContactInterval(piece.get(), simplex.get(), out, 0, 1);
            // A result of 2 means both ends of the interval were written, even when the piece is
            // in contact throughout or does not move; 0 means no contact. A mismatch ends the
            // whole test, so later rows and pieces are not reached.
            ASSERT_EQ(result, hit ? 2 : 0);
            if (hit)
            {
                EXPECT_NEAR(out[0], double(first), 1e-6);
                EXPECT_NEAR(out[1], double(last), 1e-6);
            }
        }
    }
}

// A vertical piece travelling sideways meets a point at height z exactly
// while the point lies within the horizontal section of radius RadiusAt(z):
// a closed form to measure grazing paths against.
TEST(CollisionPieceMotion, GrazingPathsAgreeWithClosedForm)
{
    // Added to the section radius to give the sideways offset of the path: negative values cut
    // slightly into the piece, 5e-10 misses by less than the touching band, and the last two miss
    // clearly.
    const double gaps[] = {-1e-7, -1e-9, 5e-10, 2e-8, 1e-7};
    for (const PieceCase& c : SolidPieces())
    {
        SCOPED_TRACE(c.name);
        const Real zLow = c.profile.zLow, zHigh = c.profile.zHigh;
        for (const double height : {0.5, 0.8})
        {
            // For the ball of radius 1 with its bottom at 0.5, the fraction 0.8 gives z = 2.1,
            // which is 0.6 above the centre, so rho is 0.8.
            const Real z = zLow + (zHigh - zLow) * height;
            const Real rho = c.profile.radius(z);
            for (const double gap : gaps)
            {
                SCOPED_TRACE(::testing::Message() << "height " << height << " gap " << gap);
                const double L = 6;
                const double y = double(rho) + gap;
                const double P0[3] = {-L, y, 0}, P1[3] = {L, y, 0}, A[3] = {0, 0, 1};
                const double X[3] = {0, 0, double(z)};
                prof::Bewegung motion(P0, A, P1, A);
                std::unique_ptr<prof::Werkzeug> piece(c.make());
                prof::Punkt point(X);
                double out[2];
                const int result = motion.ContactInterval(piece.get(), &point, out, 0, 1);
                // This limit splits the list: 2e-8 and 1e-7 must give no contact, while 5e-10
                // still counts as touching and goes on to the interval check.
                if (gap > 1e-8)
                {
                    EXPECT_EQ(result, 0);
                    continue;
                }
                ASSERT_EQ(result, 2);
                // Within the touching band of 1e-9 the contact is a point.
                const Real half = gap < 0 ? std::sqrt(rho * rho - Real(y) * y) : 0;
                // Half the chord cut by a path about 2e-9 inside the rim. On a grazing path a tiny
                // error in distance becomes a far larger one along the path: with rho = 1 it is
                // about 6.3e-5, or 5.3e-6 in l after dividing by 12. A fixed tight tolerance would
                // therefore fail.
                const Real bandHalf = std::sqrt(2 * rho * 2e-9L);
                const double tol = double(bandHalf / (2 * L)) + 1e-9;
                // The position is x = -L + 2 L l, so x = -half and x = +half turn into these two
                // values. With half = 0 both are 0.5, the middle of the path.
                EXPECT_NEAR(out[0], double((L - half) / (2 * L)), tol);
                EXPECT_NEAR(out[1], double((L + half) / (2 * L)), tol);
            }
        }
    }
}

// Truncated sphere: the cut piece's interval, then each cap disc over it.
TEST(CollisionPieceMotion, CapDiscsOfATruncatedSphere)
{
    prof::Kugel sphere(1, 0);
    prof::Werkzeugscheibe cut(&sphere, 0.5, 1.5);
    const struct
    {
        const char* name;
        double P0[3], P1[3], X[3];
        // Expected crossing of the lower and the upper cap; < 0: none.
        double lower, upper;
    } cases[] = {
        // Local height 3 - 6 l: the caps are crossed at l = 2.5/6 and 1.5/6.
        {"axial pass through both caps", {0, 0, -3}, {0, 0, 3}, {0.3, 0, 0}, 2.5 / 6, 1.5 / 6},
        // In the plane of the lower cap: it is touched over the chord.
        {"sideways in the lower cap's plane", {-3, 0, -0.5}, {3, 0, -0.5}, {0, 0, 0}, -2, -1},
    };
    const double A[3] = {0, 0, 1};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prof::Bewegung motion(c.P0, A, c.P1, A);
        prof::Punkt point(c.X);
        double outer[2];
        // The whole ball is tested first, and its interval then limits the search for the caps. In
        // the axial case the point at x = 0.3 is inside the ball for l from about 0.17 to 0.49,
        // which contains both cap crossings, 0.25 and about 0.417.
        ASSERT_EQ(motion.ContactInterval(&sphere, &point, outer, 0, 1), 2);
        double out[2];
        const int lowerResult =
            motion.ContactIntervalUnsigned(cut.GetLowerCap(), &point, out, outer[0], outer[1]);
        // A negative value for the lower cap selects the chord check below and still expects
        // contact; only for the upper cap does a negative value mean no contact.
        if (c.lower >= 0)
        {
            ASSERT_EQ(lowerResult, 2);
            // A cap has no thickness, so a straight pass through it touches at a single l and both
            // ends of the interval coincide.
            EXPECT_NEAR(out[0], c.lower, 1e-7);
            EXPECT_NEAR(out[1], c.lower, 1e-7);
        }
        else
        {
            // |x| <= sqrt(0.75) with x = -3 + 6 l.
            ASSERT_EQ(lowerResult, 2);
            EXPECT_NEAR(out[0], (3 - std::sqrt(0.75)) / 6, 1e-7);
            EXPECT_NEAR(out[1], (3 + std::sqrt(0.75)) / 6, 1e-7);
        }
        const int upperResult =
            motion.ContactIntervalUnsigned(cut.GetUpperCap(), &point, out, outer[0], outer[1]);
        // In the sideways case the point stays at local height 0.5, a full unit below the upper
        // cap, so the result there must be 0.
        if (c.upper >= 0)
        {
            ASSERT_EQ(upperResult, 2);
            EXPECT_NEAR(out[0], c.upper, 1e-7);
            EXPECT_NEAR(out[1], c.upper, 1e-7);
        }
        else
            EXPECT_EQ(upperResult, 0);
    }
}

} // namespace

} // namespace test_collision_profiles
