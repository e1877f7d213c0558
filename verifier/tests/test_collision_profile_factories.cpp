/*
 * Checks which concrete profile class the cone, barrel and lens factories build for given
 * dimensions, and which dimensions they refuse with prof::Werkzeugfehler. The cone and barrel
 * tests walk a table of named rows: a refused row ends at the expected throw, while the others
 * build a piece, identify it by dynamic_cast and compare its radius at both ends with the input.
 * The lens test makes the same kinds of check directly on a few calls.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profLinse.h"
#include "verifier/collision/profTonne.h"
#include "verifier/collision/profZylinder.h"
#include "verifier/collision/qvCollProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace test_collision_profile_factories
{

namespace
{

TEST(CollisionProfileFactories, ConeChoosesTheClass)
{
    enum Kind
    {
        RF,
        RH,
        LF,
        LH,
        ZF,
        ZH,
        Throws
    };
    // The rows sit on both sides of each limit. With radii 4 and 1 the border is 2 * sqrt(4 * 1) =
    // 4, and h = 4 itself still counts as flat. For near-equal radii of 1 the same formula gives
    // 2, so h = 2 is flat and h = 3 is tall.
    const struct
    {
        const char* name;
        double h, r1, r2;
        Kind kind;
    } cases[] = {
        {"narrowing, h = 2 sqrt(r1 r2)", 4, 4, 1, RF},
        {"narrowing, just above", 4 + 1e-9, 4, 1, RH},
        {"widening, h = 2 sqrt(r1 r2)", 4, 1, 4, LF},
        {"widening, just above", 4 + 1e-9, 1, 4, LH},
        {"narrowing, low", 0.5, 3, 1, RF},
        {"widening, high", 20, 1, 1.5, LH},
        {"radii within 1e-9, flat", 2, 1, 1 + 0.9e-9, ZF},
        {"radii within 1e-9, tall", 3, 1 + 0.9e-9, 1, ZH},
        {"radii 2e-9 apart", 3, 1 + 2e-9, 1, RH},
        {"h below 1e-9", 0.5e-9, 1, 2, Throws},
        {"first radius below 1e-9", 1, 0.5e-9, 2, Throws},
        {"second radius below 1e-9", 1, 2, 0.5e-9, Throws},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.kind == Throws)
        {
            EXPECT_THROW(cc::MakeConeProfile(c.h, c.r1, c.r2, 0.5), prof::Werkzeugfehler);
            continue;
        }
        const std::unique_ptr<prof::Werkzeug> piece = cc::MakeConeProfile(c.h, c.r1, c.r2, 0.5);
        prof::Werkzeug* w = piece.get();
        // Each cast is compared with the expected kind, so a row fails both when its own class is
        // absent and when another class matches.
        EXPECT_EQ(dynamic_cast<prof::Konus_rechts_flach*>(w) != nullptr, c.kind == RF);
        EXPECT_EQ(dynamic_cast<prof::Konus_rechts_hoch*>(w) != nullptr, c.kind == RH);
        EXPECT_EQ(dynamic_cast<prof::Konus_links_flach*>(w) != nullptr, c.kind == LF);
        EXPECT_EQ(dynamic_cast<prof::Konus_links_hoch*>(w) != nullptr, c.kind == LH);
        EXPECT_EQ(dynamic_cast<prof::Zylinder_flach*>(w) != nullptr, c.kind == ZF);
        EXPECT_EQ(dynamic_cast<prof::Zylinder_hoch*>(w) != nullptr, c.kind == ZH);
        // The first radius is the bottom one, the piece starts at the given height.
        EXPECT_NEAR(w->RadiusAt(0.5), c.r1, 1e-15);
        // Looser than the bottom check because a cylinder has one radius: in the rows 0.9e-9 apart
        // it keeps the first, so the top misses r2 by that much.
        EXPECT_NEAR(w->RadiusAt(0.5 + c.h), c.r2, 1e-8);
    }
}

// The barrel class is the one whose own constructor accepts the values; a
// nearly straight arc gives the cone or cylinder of its chord.
TEST(CollisionProfileFactories, BarrelChoosesTheClassOrTheChord)
{
    enum Kind
    {
        Tall,
        Flat,
        Chord,
        Throws
    };
    // In the slim row the arc bulges 6 - sqrt(36 - 25), about 2.68, beyond the end radius 1, so
    // the widest diameter of about 7.37 stays below the height 10. In the squat row it is about
    // 8.34 against a height of 2.
    const struct
    {
        const char* name;
        // a and b are the radii at the bottom and top, c is the height, R the arc radius and e the
        // height where the piece starts.
        double a, b, c, R, e;
        Kind kind;
    } cases[] = {
        {"symmetric, slim", 1, 1, 10, 6, 0, Tall},
        {"symmetric, squat", 4, 4, 2, 3, 0, Flat},
        {"half circle, R = h/2", 1, 1, 4, 2, 0.5, Flat},
        {"asymmetric", 2, 3, 5, 4, 1, Flat},
        {"arc radius 1e6 over a chord of 10", 2, 2, 10, 1e6, 0, Chord},
        {"arc radius 1e6, tapered chord", 2, 2.5, 10, 1e6, 0, Chord},
        {"arc shorter than half the chord", 1, 1, 10, 4.9, 0, Throws},
        {"height below 1e-9", 1, 1, 0.5e-9, 3, 0, Throws},
        {"radius below 1e-9", 0.5e-9, 1, 2, 3, 0, Throws},
        {"centre above the piece", 1, 5, 1, 2.5, 0, Throws},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.kind == Throws)
        {
            EXPECT_THROW(cc::MakeBarrelProfile(c.a, c.b, c.c, c.R, c.e), prof::Werkzeugfehler);
            continue;
        }
        const std::unique_ptr<prof::Werkzeug> piece =
            cc::MakeBarrelProfile(c.a, c.b, c.c, c.R, c.e);
        prof::Werkzeug* w = piece.get();
        EXPECT_NEAR(w->RadiusAt(c.e), c.a, 1e-9);
        EXPECT_NEAR(w->RadiusAt(c.e + c.c), c.b, 1e-9);
        // An arc of radius 1e6 over a chord of 10 bulges only about 100 / 8e6 = 1.25e-5, so these
        // rows must not yield a barrel class.
        if (c.kind == Chord)
        {
            EXPECT_EQ(dynamic_cast<prof::AsyTonne*>(w), nullptr);
            EXPECT_TRUE(dynamic_cast<prof::Zylinder*>(w) || dynamic_cast<prof::Konus*>(w));
            continue;
        }
        const bool tall = dynamic_cast<prof::AsyTonne_hoch*>(w) != nullptr;
        const bool flat = dynamic_cast<prof::AsyTonne_flach*>(w) != nullptr;
        EXPECT_EQ(tall, c.kind == Tall);
        EXPECT_EQ(flat, c.kind == Flat);
        // The other class refuses the same values.
        if (tall)
        {
            EXPECT_THROW(prof::AsyTonne_flach(c.a, c.b, c.c, c.R, c.e), prof::Werkzeugfehler);
        }
        if (flat)
        {
            EXPECT_THROW(prof::AsyTonne_hoch(c.a, c.b, c.c, c.R, c.e), prof::Werkzeugfehler);
        }
    }
}

TEST(CollisionProfileFactories, LensIsFlatUnlessTheFlatRadiusIsZero)
{
    const std::unique_ptr<prof::Werkzeug> plain = cc::MakeLensProfile(2, 4, 0, 0);
    EXPECT_NE(dynamic_cast<prof::Linse*>(plain.get()), nullptr);
    const std::unique_ptr<prof::Werkzeug> flat = cc::MakeLensProfile(2, 6, 1, 0);
    EXPECT_NE(dynamic_cast<prof::Linse_flach*>(flat.get()), nullptr);
    // Height 1 is the middle of a lens of height 2 starting at 0, where the radius is half of the
    // second argument: 6 / 2 = 3.
    EXPECT_NEAR(flat->RadiusAt(1), 3, 1e-9);
    EXPECT_THROW(cc::MakeLensProfile(0.5e-9, 4, 0, 0), prof::Werkzeugfehler);
    EXPECT_THROW(cc::MakeLensProfile(2, 0.5e-9, 0, 0), prof::Werkzeugfehler);
}

} // namespace

} // namespace test_collision_profile_factories
