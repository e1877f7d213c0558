/*
 * Checks how a profile is turned about a coordinate axis into a list of rotated copies, the
 * meridians. The service derives the number of copies from the largest radius and its chord
 * tolerance, rotates the profile by equal steps and appends the results to the caller's list. The
 * tests cover the count, a single rotation and the full turn separately, and also the inputs
 * refused before anything is appended. Axes are numbered 0, 1, 2 for x, y, z.
 */
#include "foundation/tools/qvRevolveProfileSrv.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace test_profiles_revolve
{

namespace
{

using cadcam::qv3dPoint;
using cadcam::qv3dPolyLine;
typedef cadcam::qvRevolveProfileSrv<float> Service;
typedef Service::ProfilePtr ProfilePtr;

// Returns a newly allocated polyline on each call, so cases do not share profiles.
ProfilePtr Profile(const std::vector<std::array<float, 3>>& points)
{
    ProfilePtr profile(new qv3dPolyLine<float>());
    for (const std::array<float, 3>& p : points)
        profile->AddPoint(qv3dPoint<float>(p[0], p[1], p[2]));
    return profile;
}

struct CountCase
{
    const char* name;
    float radius;
    float tolerance;
    int axis;
    int expected;
};

TEST(ProfilesRevolve, SegmentCountFollowsChordTolerance)
{
    // The step is 2 * acos(1 - tolerance / radius). For 100 and 0.001 that is about 0.008944, and
    // 2 pi divided by it is 702.48, giving 702. Radius 1 with 1e-5 has the same ratio and so the
    // same count. Radius 10 with 0.01 would need about 70 and is raised to the minimum of 120.
    const std::vector<CountCase> cases = {
        {"R 10 tol 0.01 stays at the minimum", 10, 0.01f, 2, 120},
        {"R 100 tol 0.001", 100, 0.001f, 2, 702},
        {"radius within the tolerance", 0.5f, 1.0f, 2, 120},
        {"R 1 tol 1e-5", 1, 1e-5f, 2, 702},
        // arccos in single precision would give 0 here; the count is capped.
        {"tiny tolerance is capped", 1e6f, 2e-6f, 2, 10000},
        {"axis 0 measures y", 100, 0.001f, 0, 702},
    };
    // The radius is the largest magnitude in the profile: the widest point has a negative x for
    // axis 2, and a smaller positive one follows it. The 1e9 decoy would push the count to the
    // minimum if it were measured.
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Axis 0 takes the radius from y, the others from x: the other coordinate is a decoy.
        const ProfilePtr profile =
            c.axis == 0 ? Profile({{1e9f, 0, 0}, {5, c.radius, 3}, {5, -0.5f * c.radius, 4}})
                        : Profile({{0, 1e9f, 0}, {-c.radius, 7, 0}, {0.5f * c.radius, 9, 0}});
        EXPECT_EQ(Service(c.tolerance).GetSegmentCount(profile, c.axis), c.expected);
    }
}

// A radius of 1e-7 already counts as zero, and so does a tolerance of exactly 1e-6. When both are
// zero the message names the radius, so the order of the two checks is part of what is tested.
TEST(ProfilesRevolve, RefusesProfilesOnTheAxisAndZeroTolerance)
{
    struct ErrorCase
    {
        const char* name;
        ProfilePtr profile;
        float tolerance;
        const char* message;
    };
    const std::vector<ErrorCase> cases = {
        {"on the axis", Profile({{0, 0, 0}, {1e-7f, 0, 5}}), 0.01f,
         "Profile could not be revolved. ( maxRadius = 0)"},
        {"no points", Profile({}), 0.01f, "Profile could not be revolved. ( maxRadius = 0)"},
        {"radius is checked first", Profile({{0, 0, 0}}), 0,
         "Profile could not be revolved. ( maxRadius = 0)"},
        {"zero tolerance", Profile({{0, 0, 0}, {5, 0, 0}}), 0,
         "Profile could not be revolved.(tolerance = 0)"},
        {"tolerance 1e-6", Profile({{5, 0, 0}}), 1e-6f,
         "Profile could not be revolved.(tolerance = 0)"},
        {"NaN tolerance", Profile({{5, 0, 0}}), std::nanf(""),
         "Profile could not be revolved.(tolerance = 0)"},
        {"empty pointer", ProfilePtr(), 0.01f, "Accessing QV_NULL pointer"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Service::ProfileList meridians;
        // One meridian is present beforehand, so the size check after the call can tell an
        // untouched list from one that was cleared or extended.
        meridians.push_back(Profile({{1, 2, 3}}));
        try
        {
            Service(c.tolerance).Revolve(c.profile, meridians, false, 2, true);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
        EXPECT_EQ(meridians.size(), 1u);
    }
}

TEST(ProfilesRevolve, RotatesAboutEachAxis)
{
    const float a = static_cast<float>(M_PI / 6);
    const float c = std::cos(a), s = std::sin(a);
    struct RotateCase
    {
        int axis;
        bool heightFromZ;
        std::array<float, 3> expected; // of the input point (2, 3, 4)
    };
    // The angle is 30 degrees, so for axis 2 the x value 2 becomes about (1.732, 1) in the plane.
    // The flag picks the height there: z = 4 when true, y = 3 when false. Axis 0 takes its radius
    // from y and keeps x.
    const std::vector<RotateCase> cases = {{2, true, {2 * c, 2 * s, 4}},
                                           {2, false, {2 * c, 2 * s, 3}},
                                           {1, false, {2 * c, 3, 2 * s}},
                                           {0, false, {2, 3 * c, 3 * s}}};
    const ProfilePtr profile = Profile({{2, 3, 4}, {0, 0, 7}});
    for (const RotateCase& rc : cases)
    {
        SCOPED_TRACE(testing::Message() << "axis " << rc.axis << " fromZ " << rc.heightFromZ);
        const ProfilePtr rotated =
            Service(0.01f).RotateProfile(profile, a, rc.axis, rc.heightFromZ);
        ASSERT_EQ(rotated->GetPoints().size(), 2u);
        const qv3dPoint<float>& p = *rotated->GetPoints().front();
        EXPECT_FLOAT_EQ(p.GetX(), rc.expected[0]);
        EXPECT_FLOAT_EQ(p.GetY(), rc.expected[1]);
        EXPECT_FLOAT_EQ(p.GetZ(), rc.expected[2]);
        // A radius of exactly 0 stays exactly on the axis.
        const qv3dPoint<float>& q = *rotated->GetPoints().back();
        const float onAxis[3] = {q.GetX(), q.GetY(), q.GetZ()};
        // The second input point has x = y = 0, so its radius is 0 about any of the axes. Exact
        // comparison is intended, because poles of neighbouring meridians must coincide without a
        // tolerance.
        for (int k = 0; k < 3; ++k)
        {
            if (k != rc.axis)
            {
                EXPECT_EQ(onAxis[k], 0.0f);
            }
        }
    }
}

TEST(ProfilesRevolve, RevolveAppendsProfileThenCopiesInIncreasingAngle)
{
    const ProfilePtr profile = Profile({{0, 0, 0}, {100, 0, 0}, {100, 0, 50}, {0, 0, 50}});
    Service::ProfileList meridians;
    Service(0.001f).Revolve(profile, meridians, false, 2, true);
    ASSERT_EQ(meridians.size(), 702u);
    // The first meridian is the caller's own object, not a copy, so later changes to it would show
    // in the list.
    EXPECT_EQ(meridians.front().GetPointer(), profile.GetPointer());
    // Below any angle reached in the loop, so the first meridian at angle 0 passes the strict
    // comparison.
    double previous = -1;
    for (const ProfilePtr& m : meridians)
    {
        ASSERT_EQ(m->GetPoints().size(), 4u);
        // Takes the second point, (100,0,0) before rotation; the first lies on the axis and has no
        // angle. One dereference is for the iterator, the other for the pointer it holds.
        const qv3dPoint<float>& p = **std::next(m->GetPoints().begin());
        EXPECT_NEAR(std::hypot(p.GetX(), p.GetY()), 100.0, 1e-4);
        EXPECT_EQ(p.GetZ(), 0.0f);
        double angle = std::atan2(p.GetY(), p.GetX());
        // atan2 turns negative past half a turn, so 2 pi is added to keep the angles rising. The
        // small margin keeps a rounding error just below 0 from being taken for a full turn.
        if (angle < -1e-6)
            angle += 2 * M_PI;
        EXPECT_GT(angle, previous);
        previous = angle;
    }
    // The last copy stops one step short of the full turn, since at 2 pi it would repeat the first
    // meridian.
    EXPECT_NEAR(previous, 2 * M_PI * 701 / 702, 1e-4);
}

} // namespace

} // namespace test_profiles_revolve
