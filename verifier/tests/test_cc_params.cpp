/*
 * Pins down the values that the parameter classes of the collision kinds derive from their
 * dimensions, without asking for a contact anywhere. The tests follow one path: build the
 * parameters, set a pose or a motion, then read the stored records and compare them with numbers
 * worked out by hand. The last call wins, so a pose set after a motion puts the object at rest
 * again. Bad dimensions must throw from the constructor, and a copy must keep the state while
 * owning its own profile.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profLinse.h"
#include "verifier/collision/profZylinder.h"
#include "verifier/collision/qvCollParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test_cc_params
{

namespace
{

// Shared by all the tests here. The 0.0025 in the sphere's split count is a quarter of this 0.01.
const cc::qvTolerance kTolerance(measures::qvUnitsFactory::METRIC, 0.01);

// The direction may have any length: the cylinder test passes (0, 0, 2) and still expects a plain
// offset along the axis.
cc::qvCollPose Pose(double x, double y, double z, double dx, double dy, double dz)
{
    const double p[3] = {x, y, z}, d[3] = {dx, dy, dz};
    return cc::qvCollPose(p, d);
}

// Both points come first, then both directions, so a mixed-up argument would compile without
// complaint.
cc::qvCollMotion Move(const double p0[3], const double p1[3], const double d0[3],
                      const double d1[3])
{
    return cc::qvCollMotion(p0, p1, d0, d1);
}

// The bound is absolute and applies to each coordinate by itself.
void ExpectVec(const double* v, double x, double y, double z, double eps = 1e-12)
{
    EXPECT_NEAR(v[0], x, eps);
    EXPECT_NEAR(v[1], y, eps);
    EXPECT_NEAR(v[2], z, eps);
}

} // namespace

TEST(CcParamsTest, CylinderRecordsFollowPoseAndMotion)
{
    // Offset 0.5, radius 2, height 3 and tag 77, in that order.
    cc::qvCollCylinderParams c(0.5, 2.0, 3.0, 77u, kTolerance);
    EXPECT_EQ(c.GetTag(), 77u);
    EXPECT_FALSE(c.IsMoving());
    // At rest at the default pose the offset is already in the record.
    ExpectVec(c.GetStatic().m_baseCentre, 0, 0, 0.5);

    // The direction has length 2. The base lands at 3 + 0.5 = 3.5, where an axis left at that
    // length would give 4.
    c.SetPosition(Pose(1, 2, 3, 0, 0, 2));
    ExpectVec(c.GetStatic().m_baseCentre, 1, 2, 3.5);
    ExpectVec(c.GetStatic().m_topCentre, 1, 2, 6.5);

    // The digit in the record names is the end of the motion: 0 for the start, 1 for the end. The
    // top at the end lies at 0.5 + 3 = 3.5.
    const double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, up[3] = {0, 0, 1};
    c.SetMotion(Move(p0, p1, up, up));
    ASSERT_TRUE(c.IsMoving());
    EXPECT_FALSE(c.IsSplit());
    ExpectVec(c.GetPreCalc().m_B0, 0, 0, 0.5);
    ExpectVec(c.GetPreCalc().m_B1, 10, 0, 0.5);
    ExpectVec(c.GetPreCalc().m_T1, 10, 0, 3.5);

    // A motion that goes nowhere leaves it at rest at the start pose.
    const double q[3] = {4, 4, 4}, q2[3] = {4, 4, 4.00001};
    // The end is only 0.00001 higher. The base must be 4.5 to within 1e-12, so the start pose is
    // stored and not the end pose with 4.50001.
    c.SetMotion(Move(q, q2, up, up));
    EXPECT_FALSE(c.IsMoving());
    ExpectVec(c.GetStatic().m_baseCentre, 4, 4, 4.5);

    // A copy of a moving cylinder is moving with the same records.
    c.SetMotion(Move(p0, p1, up, up));
    const cc::qvCollCylinderParams copy(c);
    EXPECT_TRUE(copy.IsMoving());
    ExpectVec(copy.GetPreCalc().m_B1, 10, 0, 0.5);
    EXPECT_EQ(copy.GetRadius(), 2.0);
}

TEST(CcParamsTest, SphereLeverIncludesTheRadiusAndPlacesTheCentre)
{
    cc::qvCollSphereParams s(1.0, 4.0, kTolerance);
    // The lever reaches from the pose point to the sphere's centre: offset 1 plus radius 4. With
    // the axis along x the centre is therefore at (5, 0, 0).
    EXPECT_DOUBLE_EQ(s.GetLever(), 5.0);
    s.SetPosition(Pose(0, 0, 0, 1, 0, 0));
    ExpectVec(s.GetStatic().m_centre, 5, 0, 0);

    // A quarter turn about the tip: the lever of 5 needs pieces.
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
    s.SetMotion(Move(o, o, z, y));
    ASSERT_TRUE(s.IsMoving());
    EXPECT_TRUE(s.IsSplit());
    const int n = s.GetSubMotions().Count();
    // The expected number comes from SplitCount itself, so this pins the inputs (lever 5 and
    // 0.0025) and not a fixed count of pieces.
    EXPECT_EQ(n, cc::qvCollPrimitiveGeoParams::SplitCount(5.0, Move(o, o, z, y), 0.0025));
    // The last piece has to end exactly on the direction of the whole move, or the turn would stop
    // short.
    ExpectVec(s.GetSubMotions().At(n - 1)->m_endDirection, 0, 1, 0);

    // Without a turn: one piece, the precalculated values take the motion.
    const double e[3] = {3, 0, 0};
    s.SetMotion(Move(o, e, z, z));
    EXPECT_FALSE(s.IsSplit());
    // The base point of the record sits at the offset 1, not at the centre height 5.
    ExpectVec(s.GetPreCalc().m_B1, 3, 0, 1);
}

TEST(CcParamsTest, ConeHeightAndProfiles)
{
    struct Case
    {
        // A bottom narrower than the top makes a Konus_links, a wider one a Konus_rechts. Equal
        // radii make a Zylinder, and with radius 2 the height 4 still counts as flat.
        double bottom, top, height;
        const char* kind;
    } cases[] = {
        {2, 2, 10, "Zylinder_hoch"},     {2, 2, 4, "Zylinder_flach"},
        {1, 4, 10, "Konus_links_hoch"},  {1, 4, 3, "Konus_links_flach"},
        {4, 1, 10, "Konus_rechts_hoch"}, {4, 1, 3, "Konus_rechts_flach"},
        {2, 2, 0, "Zylinder_flach"},     {1, 3, 0, "Konus_links_flach"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.kind);
        const cc::qvCollConeParams cone(0.0, k.bottom, k.top, k.height, 0, kTolerance);
        prof::Werkzeug* p = cone.GetProfile();
        // Held as a string so that the comparisons below look at the text and not at pointers.
        const std::string kind = k.kind;
        bool matches = false;
        // A new kind needs a branch of its own, because the final else stands for
        // Konus_rechts_flach.
        if (kind == "Zylinder_hoch")
            matches = dynamic_cast<prof::Zylinder_hoch*>(p) != nullptr;
        else if (kind == "Zylinder_flach")
            matches = dynamic_cast<prof::Zylinder_flach*>(p) != nullptr;
        else if (kind == "Konus_links_hoch")
            matches = dynamic_cast<prof::Konus_links_hoch*>(p) != nullptr;
        else if (kind == "Konus_links_flach")
            matches = dynamic_cast<prof::Konus_links_flach*>(p) != nullptr;
        else if (kind == "Konus_rechts_hoch")
            matches = dynamic_cast<prof::Konus_rechts_hoch*>(p) != nullptr;
        else
            matches = dynamic_cast<prof::Konus_rechts_flach*>(p) != nullptr;
        EXPECT_TRUE(matches);
        if (k.height == 0)
        {
            // A height of zero is accepted and stored as exactly 1e-9, while a negative one
            // throws.
            EXPECT_EQ(cone.GetHeight(), 1e-9);
        }
        // A copy has its own profile of the same kind.
        const cc::qvCollConeParams copy(cone);
        EXPECT_NE(copy.GetProfile(), p);
        // Dereferencing the pointers makes typeid report the dynamic type, not the base Werkzeug.
        EXPECT_EQ(typeid(*copy.GetProfile()), typeid(*p));
    }
    EXPECT_THROW(cc::qvCollConeParams(0.0, 1.0, 2.0, -1.0, 0, kTolerance), prof::Werkzeugfehler);
}

TEST(CcParamsTest, BarrelArcAndItsMotion)
{
    // Arc radius A = 10 + 2, centre at radius -2; through the top rim (9, 8).
    cc::qvCollBarrelParams b(8.0, 9.0, 10.0, 2.0, 1.5, kTolerance);
    const double A = 12.0;
    // 121 is (9 + 2) squared, the top rim's distance from the arc centre. This gives zc = 8 -
    // sqrt(23), about 3.204.
    const double zc = 8.0 - std::sqrt(A * A - 121.0);
    // The bottom rim lies on the same circle.
    const double bottom = b.GetBottomRadius();
    // The bottom rim is at height 0, so its height difference to the centre is zc. The radius
    // comes to about 9.56.
    EXPECT_NEAR((bottom + 2.0) * (bottom + 2.0) + zc * zc, A * A, 1e-9);
    EXPECT_NE(b.GetProfile(), nullptr);
    EXPECT_FALSE(b.IsMoving());

    const double p0[3] = {1, 0, 0}, p1[3] = {5, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    b.SetMotion(Move(p0, p1, z, x));
    EXPECT_TRUE(b.IsMoving());
    EXPECT_FALSE(b.IsSplit()); // never subdivided
    ExpectVec(b.GetProfileMotion().m_startTip, 1, 0, 1.5);
    // The offset 1.5 follows the axis, which ends along x: 5 + 1.5 = 6.5.
    ExpectVec(b.GetProfileMotion().m_endTip, 6.5, 0, 0);

    b.SetPosition(Pose(0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(b.IsMoving());
    ExpectVec(b.GetPlacement().m_tip, 0, 0, 1.5);
    // A copy of a barrel at rest is at rest.
    const cc::qvCollBarrelParams copy(b);
    EXPECT_FALSE(copy.IsMoving());
    EXPECT_NE(copy.GetProfile(), b.GetProfile());

    // An arc that cannot reach the top rim.
    EXPECT_THROW(cc::qvCollBarrelParams(8.0, 30.0, 10.0, 2.0, 0.0, kTolerance),
                 prof::Werkzeugfehler);
}

TEST(CcParamsTest, LensHeightAndProfileKind)
{
    const cc::qvCollLensParams plain(5.0, 8.0, 0.0, 3, kTolerance, 0.0);
    // The half width 4 leaves sqrt(25 - 16) = 3 from centre to chord, so each cap is 2 high and
    // the lens 4.
    EXPECT_NEAR(plain.GetLensHeight(), 2.0 * (5.0 - 3.0), 1e-12);
    EXPECT_EQ(plain.GetHalfWidth(), 4.0);
    EXPECT_NE(dynamic_cast<prof::Linse*>(plain.GetProfile()), nullptr);

    const cc::qvCollLensParams flat(5.0, 8.0, 0.0, 3, kTolerance, 0.5);
    // The last argument shortens the half width from 4 to 3.5, giving a height of about 2.86, and
    // selects the flat profile.
    EXPECT_NEAR(flat.GetLensHeight(), 2.0 * (5.0 - std::sqrt(25.0 - 3.5 * 3.5)), 1e-12);
    EXPECT_NE(dynamic_cast<prof::Linse_flach*>(flat.GetProfile()), nullptr);

    // An arc of radius 3 cannot span a half width of 4.
    EXPECT_THROW(cc::qvCollLensParams(3.0, 8.0, 0.0, 3, kTolerance, 0.0), prof::Werkzeugfehler);
}

TEST(CcParamsTest, TruncatedSphereCutsAndMotion)
{
    cc::qvCollTruncatedSphereParams s(1.0, 5.0, kTolerance, 2.0, 9.0);
    // The centre is 5 above the lowest point. The cut at 2 is 3 away from it and leaves radius 4;
    // the cut at 9 is 4 away and leaves 3.
    EXPECT_NEAR(s.GetLowerCutRadius(), 4.0, 1e-12);
    EXPECT_NEAR(s.GetUpperCutRadius(), 3.0, 1e-12);

    s.SetPosition(Pose(0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(s.IsMoving());
    ExpectVec(s.GetProfileMotion().m_startTip, 0, 0, -1.0); // offset - lower cut
    ExpectVec(s.GetProfileMotion().m_endTip, 0, 0, -1.0);

    // A strong turn: the sphere parameters split it and keep the pieces.
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
    s.SetMotion(Move(o, o, z, y));
    EXPECT_TRUE(s.IsMoving());
    EXPECT_TRUE(s.IsSplit());
    EXPECT_GT(s.GetSubMotions().Count(), 1);
    // The tip stays 1 behind the pose point, now along y.
    ExpectVec(s.GetProfileMotion().m_endTip, 0, -1.0, 0);
}

TEST(CcParamsTest, TruncatedBarrelCutsAndStates)
{
    cc::qvCollTruncatedBarrelParams b(0.5, 8.0, 9.0, 10.0, 2.0, kTolerance, 1.0, 6.0);
    const double A = 12.0;
    const double zc = 8.0 - std::sqrt(A * A - 121.0);
    // With zc about 3.204 the cut radii come to about 9.80 and 9.67.
    EXPECT_NEAR(b.GetLowerCutRadius(), std::sqrt(A * A - (1.0 - zc) * (1.0 - zc)) - 2.0, 1e-12);
    EXPECT_NEAR(b.GetUpperCutRadius(), std::sqrt(A * A - (6.0 - zc) * (6.0 - zc)) - 2.0, 1e-12);
    // The plain barrel above reports rest straight after construction, so the two kinds differ
    // here.
    EXPECT_TRUE(b.IsMoving()); // until a pose or motion is set

    b.SetPosition(Pose(1, 1, 1, 0, 0, 1));
    EXPECT_FALSE(b.IsMoving());
    // The tip belongs to the uncut arc: 1 + offset 0.5 - lower cut 1 = 0.5.
    ExpectVec(b.GetProfileMotion().m_startTip, 1, 1, 0.5);

    const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, z[3] = {0, 0, 1};
    b.SetMotion(Move(p0, p1, z, z));
    EXPECT_TRUE(b.IsMoving());
    ExpectVec(b.GetProfileMotion().m_endTip, 2, 0, -0.5);
    const cc::qvCollTruncatedBarrelParams copy(b);
    EXPECT_TRUE(copy.IsMoving());
    EXPECT_NE(copy.GetProfile(), b.GetProfile());
    ExpectVec(copy.GetProfileMotion().m_endTip, 2, 0, -0.5);
}

} // namespace test_cc_params
