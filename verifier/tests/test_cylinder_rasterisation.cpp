/*
 * Checks the cylinder that is cut into a field of vertical nails. The constructor of
 * qvvCylinderRasterizer refuses degenerate input and turns the cylinder so that its axis points
 * up; IntersectNail then gives the z interval and the surface normals for one x, y position.
 * RasterizeCylinderIntoView does this for the nails of a view and stores an entry and an exit
 * element in every nail that is hit. Stored heights count from the nail origin, so with the view
 * used here they are z + 1.
 */
#include "verifier/workpiece/qvvCylinderRasterizer.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test_cylinder_rasterisation
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;

namespace
{

TEST(CylinderRasterisation, ZeroAxisRadiusOrHeightIsRefused)
{
    struct Case
    {
        P3 axis;
        float radius;
        float height;
        const char* text;
    };
    // The limits are tolerances, not exact zeros: an axis of length 0.0009 is refused too, and so
    // is a radius of 1e-6 with either sign.
    const Case cases[] = {
        {P3(0, 0, 0), 1.0f, 1.0f, "Cannot rasterize cylinder with zero cylinder-axis!"},
        {P3(0, 0, 0.0009f), 1.0f, 1.0f, "Cannot rasterize cylinder with zero cylinder-axis!"},
        {P3(0, 0, 1), 1e-6f, 1.0f, "Cannot rasterize cylinder with zero radius!"},
        {P3(0, 0, 1), -1e-6f, 1.0f, "Cannot rasterize cylinder with zero radius!"},
        {P3(0, 0, 1), 1.0f, 1e-6f, "Cannot rasterize cylinder with zero height!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            qvvCylinderRasterizer cylinder(c.axis, P3(0, 0, 0), c.radius, c.height);
            // FAIL returns from the whole test, so the cases after an accepted one are not tried.
            FAIL() << "accepted";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(std::string(c.text), e.GetErrorMessage());
            EXPECT_EQ(0u, e.GetErrorCode());
        }
    }
}

// A view of 21 x 21 nails with unit steps from (-10, -10), nail origin -1.
void SetUpView(qvvListSurface& surface)
{
    // An extent of 20 at step 1 has nails at both ends, hence 21 per direction: index i lies at
    // -10 + i.
    const float extent[3] = {20.0f, 20.0f, 30.0f};
    const float origin[3] = {-10.0f, -10.0f, -1.0f};
    surface.Initialize(extent, origin, 1.0f, 1.0f);
}

TEST(CylinderRasterisation, VerticalCylinderGivesEveryCoveredNailItsHeight)
{
    qvvListSurface surface(2);
    SetUpView(surface);
    // With the base at x = 0.5, the squared distances of the nails are whole numbers plus 0.25.
    // The nearest to 4.2 * 4.2 = 17.64 are 16.25 and 18.25, so no nail is close enough to the
    // outline for rounding to decide.
    const P3 base(0.5f, -1.0f, 2.0f);
    const float radius = 4.2f;
    RasterizeCylinderIntoView(qvvListSurfaceView(surface),
                              qvvCylinderRasterizer(P3(0, 0, 3), base, radius, 10.0f));
    int covered = 0;
    for (int i = 0; i < 21; ++i)
    {
        for (int j = 0; j < 21; ++j)
        {
            const double x = -10.0 + i - base.x;
            const double y = -10.0 + j - base.y;
            const bool inside = x * x + y * y <= radius * radius;
            const qvvSurfaceElementList& nail = *surface.GetNail(i, j);
            ASSERT_EQ(inside ? 2u : 0u, nail.size()) << i << ", " << j;
            if (!inside)
                continue;
            ++covered;
            // The base at z = 2 lies 3 above the nail origin -1, and the top 10 higher. The axis
            // (0, 0, 3) gives only the direction; its length does not stretch the height.
            EXPECT_EQ(3.0f, nail[0].m_height);
            EXPECT_EQ(13.0f, nail[1].m_height);
            EXPECT_EQ(-1.0f, nail[0].m_data.m_normalZ);
            EXPECT_EQ(1.0f, nail[1].m_data.m_normalZ);
            EXPECT_EQ(-1.0f, nail[0].m_data.m_value);
            EXPECT_EQ(-2147483648.0f, nail[1].m_data.m_marker);
        }
    }
    // The count comes from the test's own circle and amounts to 56. It guards against a setup in
    // which no nail is inside and the checks above never run.
    EXPECT_GT(covered, 40);
}

TEST(CylinderRasterisation, NegativeHeightIsTheCylinderBelowTheBase)
{
    // Going 10 down from z = 12 fills the same space as going 10 up from z = 2, and the first form
    // is converted to the second.
    const qvvCylinderRasterizer down(P3(0, 0, 1), P3(0, 0, 12), 3.0f, -10.0f);
    const qvvCylinderRasterizer up(P3(0, 0, 1), P3(0, 0, 2), 3.0f, 10.0f);
    EXPECT_EQ(up.GetBase().z, down.GetBase().z);
    EXPECT_EQ(1.0f, down.GetAxis().z);
    EXPECT_EQ(10.0f, down.GetHeight());
    // A downward axis is turned up as well.
    const qvvCylinderRasterizer flipped(P3(0, 0, -2), P3(0, 0, 12), 3.0f, 10.0f);
    EXPECT_EQ(2.0f, flipped.GetBase().z);
    P3 n0, n1;
    float a0, a1, b0, b1;
    // Only the intervals are compared; the normals share n0 and n1, and the second call overwrites
    // them.
    ASSERT_TRUE(down.IntersectNail(1.0f, 1.0f, a0, a1, n0, n1));
    ASSERT_TRUE(up.IntersectNail(1.0f, 1.0f, b0, b1, n0, n1));
    EXPECT_EQ(b0, a0);
    EXPECT_EQ(b1, a1);
}

TEST(CylinderRasterisation, HorizontalCylinderGivesTheChordAndNothingBeyondTheCaps)
{
    const float radius = 3.0f;
    const qvvCylinderRasterizer cylinder(P3(1, 0, 0), P3(0, 1, 5), radius, 10.0f);
    // 0 and 10 are the positions of the two caps, which still belong to the cylinder.
    for (float x : {0.0f, 2.5f, 10.0f})
    {
        for (float y : {1.0f, 2.0f, -1.5f, 3.9f})
        {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const float d = y - 1.0f;
            float zmin, zmax;
            P3 entry, exit;
            ASSERT_TRUE(cylinder.IntersectNail(x, y, zmin, zmax, entry, exit));
            // Half the chord at distance d from the axis: for y = 2, d is 1 and half is sqrt(8) =
            // 2.83, so the nail is inside from 2.17 to 7.83.
            const float half = std::sqrt(radius * radius - d * d);
            EXPECT_NEAR(5.0f - half, zmin, 1e-5f);
            EXPECT_NEAR(5.0f + half, zmax, 1e-5f);
            // Outward normals of the mantle, perpendicular to the axis.
            EXPECT_NEAR(0.0f, entry.x, 1e-6f);
            EXPECT_NEAR(d / radius, entry.y, 1e-5f);
            EXPECT_NEAR(-half / radius, entry.z, 1e-5f);
            EXPECT_NEAR(half / radius, exit.z, 1e-5f);
        }
    }
    float zmin, zmax;
    P3 entry, exit;
    // Distance 3.5 from the axis is more than the radius, so the nail misses the mantle and the
    // result is false.
    EXPECT_FALSE(cylinder.IntersectNail(5.0f, 4.5f, zmin, zmax, entry, exit));
    // Beyond a cap the result is still true, but one limit is pushed out to 3e38 or -3e38, which
    // makes the interval empty. A caller has to compare zmin with zmax and must not rely on the
    // return value alone.
    ASSERT_TRUE(cylinder.IntersectNail(-0.5f, 1.0f, zmin, zmax, entry, exit));
    EXPECT_EQ(3e38f, zmin);
    ASSERT_TRUE(cylinder.IntersectNail(10.5f, 1.0f, zmin, zmax, entry, exit));
    EXPECT_EQ(-3e38f, zmax);

    // Filled into a view: nails beyond the caps stay empty.
    qvvListSurface surface(2);
    SetUpView(surface);
    RasterizeCylinderIntoView(qvvListSurfaceView(surface), cylinder);
    EXPECT_TRUE(surface.GetNail(9, 11)->empty()); // x = -1
    // Index 21 is one past the last nail and gives a null pointer, unlike a nail that exists but
    // is empty.
    EXPECT_TRUE(surface.GetNail(21 - 0, 11) == nullptr);
    EXPECT_EQ(2u, surface.GetNail(15, 11)->size()); // x = 5, on the axis
    EXPECT_NEAR(5.0f - 3.0f + 1.0f, (*surface.GetNail(15, 11))[0].m_height, 1e-5f);
    EXPECT_EQ(2u, surface.GetNail(20, 11)->size()); // x = 10: on the top cap counts
}

TEST(CylinderRasterisation, NailOnTheOutlineGetsAZeroLengthInterval)
{
    qvvListSurface surface(2);
    SetUpView(surface);
    RasterizeCylinderIntoView(qvvListSurfaceView(surface),
                              qvvCylinderRasterizer(P3(1, 0, 0), P3(-5, 0, 4), 3.0f, 8.0f));
    // At y = 3 the nail just touches the mantle of radius 3, so half the chord is 0. Entry and
    // exit are both stored, at the axis height 4 plus 1 for the nail origin.
    const qvvSurfaceElementList& outline = *surface.GetNail(10, 13); // (0, 3)
    ASSERT_EQ(2u, outline.size());
    EXPECT_EQ(outline[0].m_height, outline[1].m_height);
    EXPECT_NEAR(5.0f, outline[0].m_height, 1e-5f);
    EXPECT_TRUE(surface.GetNail(10, 14)->empty()); // (0, 4)
}

} // namespace

} // namespace test_cylinder_rasterisation
