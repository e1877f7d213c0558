#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvRadialRange.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "qvvDebugCapture.h"
#include "qvvScopedDebugSettings.h"
#include "qvvTestFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_rotational_field
{

using namespace Verifier;
namespace rot = Verifier::qvvConvert3dToRotational;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

namespace
{

using qvtest::ExpectPlainError;

const char* const kOutOfRange = "Could not get dexel from dexelfield! Coordinates out of range!";

TEST(RotationalField, RadiusIsTheOverflowSafeHypot)
{
    struct Case
    {
        float u, v, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {3.0f, 4.0f, 5.0f},
        {-3.0f, 4.0f, 5.0f},
        {4.0f, -3.0f, 5.0f},
        {0.0f, -2.5f, 2.5f},
        {1e-30f, 0.0f, 1e-30f},
        {3e38f, 3e38f, 3e38f * std::sqrt(2.0f)}, // the squares would overflow
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v));
        EXPECT_FLOAT_EQ(c.expected, rot::Radius(c.u, c.v));
    }
}

TEST(RotationalField, TurningAxisGivesTheViewsTheirRoles)
{
    typedef misc::qvAutoPointer<int> Ptr;
    const Ptr xyz(new int(0)), yzx(new int(1)), zxy(new int(2));
    // (main, parallel, side) per axis.
    const int expected[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        Ptr main, parallel, side;
        AssignViewsByTurningAxis(xyz, yzx, zxy, main, parallel, side, axis);
        EXPECT_EQ(expected[axis][0], *main);
        EXPECT_EQ(expected[axis][1], *parallel);
        EXPECT_EQ(expected[axis][2], *side);
        // Shared, not copied: each view takes one role.
        EXPECT_EQ(2, xyz.GetCount());
        EXPECT_EQ(2, zxy.GetCount());
    }
    for (int axis : {-1, 3, 7})
    {
        SCOPED_TRACE(axis);
        Ptr main(new int(9)), parallel, side;
        ExpectPlainError([&]
                         { AssignViewsByTurningAxis(xyz, yzx, zxy, main, parallel, side, axis); },
                         "Unknown turning-axis!");
        EXPECT_EQ(9, *main);
        EXPECT_TRUE(parallel.IsNull());
    }
}

// Cross sections of the two perpendicular axes, each [origin, origin +
// count * step], against the radii worked out by hand; the result lies on b's
// grid and counts at least two lines.
TEST(RotationalField, RadialRangeCoversTheCrossSection)
{
    struct Case
    {
        const char* name;
        Scaling a, b;
        float origin;
        int32_t count;
    };
    const Case cases[] = {
        // Both straddle 0: [0, hypot(4, 3) = 5] on b's unit grid from -3.
        {"both straddle", qvvtest::MakeScaling(8, 1.0f, -4.0f),
         qvvtest::MakeScaling(6, 1.0f, -3.0f), 0.0f, 6},
        // Only a straddles: from b's smaller end 2 to hypot(4, 6) = 7.211 -> 8.
        {"a straddles", qvvtest::MakeScaling(8, 1.0f, -4.0f), qvvtest::MakeScaling(4, 1.0f, 2.0f),
         2.0f, 7},
        // Only b straddles: from a's smaller end 1.5 (cell from 1) to hypot(3.5, 2) = 4.03 -> 5.
        {"b straddles", qvvtest::MakeScaling(4, 0.5f, 1.5f), qvvtest::MakeScaling(4, 1.0f, -2.0f),
         1.0f, 5},
        // Neither: from hypot(3, 4) = 5 to hypot(5, 6) = 7.81 -> [5, 8] on the half grid.
        {"neither", qvvtest::MakeScaling(2, 1.0f, 3.0f), qvvtest::MakeScaling(4, 0.5f, 4.0f), 5.0f,
         7},
        // A range ending at 0 counts as reaching the axis.
        {"touching 0", qvvtest::MakeScaling(3, 1.0f, -3.0f), qvvtest::MakeScaling(2, 1.0f, 0.0f),
         0.0f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Scaling r = GetRadialRange(c.a, c.b);
        EXPECT_FLOAT_EQ(c.origin, r.m_origin);
        EXPECT_EQ(c.b.m_step, r.m_step);
        EXPECT_EQ(c.count, r.m_count);
        EXPECT_FLOAT_EQ(c.b.m_step * static_cast<float>(c.count), r.m_length);
    }
    // A degenerate range still gives two lines.
    const Scaling one = MakeScaling(3.0f, 0.0f, 1.0f);
    EXPECT_EQ(2, one.m_count);
    EXPECT_FLOAT_EQ(3.0f, one.m_origin);
}

// One list surface of unit cells and its adapter; the test writes nails by hand.
class RotationalHandView : public ::testing::Test
{
protected:
    // X lines 0..4 at x = 0..4, Y lines 0..6 at y = -3..3, nail origin -5.
    RotationalHandView() : m_surface(2)
    {
        const float extent[3] = {4.0f, 6.0f, 10.0f};
        const float origin[3] = {0.0f, -3.0f, -5.0f};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
    }

    static qvvVertexData Normal(float x, float y, float z)
    {
        qvvVertexData data;
        data.m_normalX = x;
        data.m_normalY = y;
        data.m_normalZ = z;
        return data;
    }

    // Material at absolute heights [from, to] (the surface origin is -5).
    void Add(int i, int j, float from, float to)
    {
        ASSERT_TRUE(m_surface.GetNailForWrite(i, j)->AddInterval(
            from + 5.0f, to + 5.0f, Normal(0, 0, -1), Normal(0, 0, 1)));
    }

    // Every nail of the view cuts the circle of radius r about the X axis.
    void FillDisc(float r)
    {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 7; ++j)
            {
                const float y = static_cast<float>(j) - 3.0f;
                if (std::fabs(y) < r)
                {
                    const float h = std::sqrt(r * r - y * y);
                    Add(i, j, -h, h);
                }
            }
    }

    qvvListSurface m_surface;
};

TEST_F(RotationalHandView, IsRotationalAcceptsADiscAndRefusesAMovedBoundary)
{
    const qvvListSurfaceView adapter(m_surface);
    EXPECT_TRUE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f)) << "all nails empty";
    FillDisc(2.5f);
    EXPECT_TRUE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f));
    // The tolerance is at least 0.001 of the Y length (6): 0.006.
    struct Case
    {
        float shift, tolerance;
        bool rotational;
    };
    const Case cases[] = {
        {0.004f, 0.0f, true},
        {0.01f, 0.0f, false},
        {0.01f, 0.02f, true},
        {0.01f, 0.005f, false}, // below 0.006: the latter counts
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shift) + " / " + std::to_string(c.tolerance));
        qvvSurfaceElementList& nail = *m_surface.GetNailForWrite(2, 4);
        const float saved = nail[1].m_height;
        nail[1].m_height += c.shift;
        EXPECT_EQ(c.rotational, rot::IsRotational<rot::DirectOrientation>(adapter, c.tolerance));
        nail[1].m_height = saved;
    }
}

TEST_F(RotationalHandView, IsRotationalComparesEveryNailOfALineOutermostFirst)
{
    const qvvListSurfaceView adapter(m_surface);
    // A tube of radii 1.5 and 2.5 in line 1: pairs (outer, outer), (inner, inner).
    for (int j = 0; j < 7; ++j)
    {
        const float y = static_cast<float>(j) - 3.0f;
        const float outer = std::sqrt(std::max(0.0f, 6.25f - y * y));
        const float inner = std::sqrt(std::max(0.0f, 2.25f - y * y));
        if (std::fabs(y) < 1.5f)
        {
            Add(1, j, -outer, -inner);
            Add(1, j, inner, outer);
        }
        else if (std::fabs(y) < 2.5f)
            Add(1, j, -outer, outer);
    }
    EXPECT_TRUE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f));
    // Another line may hold other radii.
    Add(3, 3, -1.0f, 1.0f);
    EXPECT_TRUE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f));
    // A second nail of line 3 with another outer radius breaks it.
    Add(3, 4, -2.0f, 2.0f);
    EXPECT_FALSE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f));
}

TEST_F(RotationalHandView, IsRotationalSkipsAnOddNailWithADebugLine)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    FillDisc(2.5f);
    // Three boundaries, which also break the symmetry if they were read.
    qvvSurfaceElementList& nail = *m_surface.GetNailForWrite(1, 3);
    nail.push_back(qvvSurfaceElement(9.0f, 0.0f, 0.0f, -1.0f, 0));
    const qvvListSurfaceView adapter(m_surface);
    qvvtest::DebugCapture capture;
    EXPECT_TRUE(rot::IsRotational<rot::DirectOrientation>(adapter, 0.0f));
    int lines = 0;
    for (const std::string& line : capture.Lines())
        if (line.find("Invalid element in dexelfield while in "
                      "qvvConvert3dToRotational::IsRotational") != std::string::npos)
            ++lines;
    EXPECT_EQ(1, lines);
}

TEST_F(RotationalHandView, SwappedAdapterReadsTheSurfaceTransposed)
{
    Add(3, 1, 0.0f, 1.0f);
    const qvvListSurfaceView swapped(m_surface, qvvListSurfaceView::SWAPPED);
    EXPECT_TRUE(swapped.IsSwapped());
    EXPECT_EQ(7, swapped.GetXScaling().m_count);
    EXPECT_EQ(5, swapped.GetYScaling().m_count);
    EXPECT_FLOAT_EQ(-3.0f, swapped.GetXScaling().m_origin);
    EXPECT_EQ(2u, rot::GetAdapterNail(swapped, 1, 3).size());
    EXPECT_TRUE(rot::GetAdapterNail(swapped, 3, 1).empty());
    ExpectPlainError([&] { rot::GetAdapterNail(swapped, 7, 0); }, kOutOfRange);
    ExpectPlainError([&] { rot::GetAdapterNail(swapped, 0, 5); }, kOutOfRange);
}

// The Y index nearest to 0 for Y lines at origin + k * step.
TEST(RotationalField, CentralNailLineIsTheLineNearestTheAxis)
{
    struct Case
    {
        Scaling y;
        int32_t expected; // -1: none
    };
    const Case cases[] = {
        {qvvtest::MakeScaling(7, 1.0f, -3.0f), 3},  // exactly on a line
        {qvvtest::MakeScaling(7, 1.0f, -3.4f), 3},  // 0.4 above line 3, 0.6 below line 4
        {qvvtest::MakeScaling(7, 1.0f, -3.6f), 4},  // line 4 is nearer
        {qvvtest::MakeScaling(7, 1.0f, -3.5f), 4},  // a tie takes the ceiling
        {qvvtest::MakeScaling(4, 1.0f, -3.5f), 3},  // the ceiling is off the grid
        {qvvtest::MakeScaling(3, 1.0f, 0.4f), 0},   // only the ceiling (0) is in the grid
        {qvvtest::MakeScaling(3, 1.0f, -2.5f), 2},  // only the floor (2)
        {qvvtest::MakeScaling(3, 1.0f, 1.0f), -1},  // the range does not reach 0
        {qvvtest::MakeScaling(3, 1.0f, -3.5f), -1}, // nor here
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.y.m_origin) + " count " + std::to_string(c.y.m_count));
        qvvListSurface surface(2);
        const float extent[3] = {1.0f, c.y.m_step * static_cast<float>(c.y.m_count - 1), 1.0f};
        const float origin[3] = {0.0f, c.y.m_origin, 0.0f};
        surface.Initialize(extent, origin, 1.0f, c.y.m_step);
        ASSERT_EQ(c.y.m_count, surface.GetYScaling().m_count);
        const qvvListSurfaceView adapter(surface);
        EXPECT_EQ(c.expected >= 0, rot::HasCentralNailLine(adapter));
        if (c.expected >= 0)
            EXPECT_EQ(c.expected, rot::GetCentralNailLine(adapter));
        else
            ExpectPlainError([&] { rot::GetCentralNailLine(adapter); },
                             "Cannot convert without central nail-line!");
    }
}

// A field of five lines along the view's X axis (x = 0..4), its nails over
// [0, 3]: the copy of the central line keeps the positive half.
TEST_F(RotationalHandView, CentralLineIsCopiedIntoTheFieldAndClipped)
{
    Add(1, 3, -2.0f, 2.0f);
    Add(2, 3, -2.5f, -1.0f);
    Add(2, 3, 0.5f, 2.5f);
    Add(4, 3, -1.0f, 4.0f);
    Add(2, 4, -9.0f, 9.0f); // another line: not read
    qvvDexelField1d field(qvvtest::MakeScaling(5, 1.0f, 0.0f), 0.0f, 0.0f, 3.0f);
    for (qvvSurfaceElementList* nail : field.GetNails())
        nail->Clear();
    const qvvListSurfaceView adapter(m_surface);
    rot::SetRotational_From_DexelLine<rot::DirectOrientation>(adapter, field);
    const std::vector<std::vector<float>> expected = {
        {}, {0.0f, 2.0f}, {0.5f, 2.5f}, {}, {0.0f, 3.0f}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const qvvSurfaceElementList& nail = *field.GetNail(i);
        std::vector<float> heights;
        for (const qvvSurfaceElement& e : nail)
            heights.push_back(e.m_height);
        EXPECT_EQ(expected[static_cast<size_t>(i)], heights);
    }
    // The clipped entry of line 1 is a flat boundary, the kept exit the source's.
    EXPECT_FLOAT_EQ(-1.0f, (*field.GetNail(1))[0].m_data.m_normalZ);
    EXPECT_FLOAT_EQ(1.0f, (*field.GetNail(1))[1].m_data.m_normalZ);
}

TEST_F(RotationalHandView, SwappedCopyExchangesTheNormalComponents)
{
    // The swapped adapter's X runs along the surface's Y (y = -3..3), its
    // central line is the surface's X line at x = 0.
    qvvSurfaceElementList& nail = *m_surface.GetNailForWrite(0, 4);
    ASSERT_TRUE(nail.AddInterval(1.0f, 2.0f, Normal(0.6f, 0.0f, -0.8f), Normal(0.0f, 0.6f, 0.8f)));
    const qvvListSurfaceView swapped(m_surface, qvvListSurfaceView::SWAPPED);
    qvvDexelField1d field(qvvtest::MakeScaling(4, 1.0f, 0.0f), 0.0f, -10.0f, 10.0f);
    field.GetNail(1)->Clear();
    rot::SetRotational_From_DexelLine<rot::SwappedOrientation>(swapped, field);
    const qvvSurfaceElementList& copy = *field.GetNail(1);
    ASSERT_EQ(2u, copy.size());
    EXPECT_FLOAT_EQ(-4.0f, copy[0].m_height);
    EXPECT_FLOAT_EQ(-3.0f, copy[1].m_height);
    EXPECT_FLOAT_EQ(0.0f, copy[0].m_data.m_normalX);
    EXPECT_FLOAT_EQ(0.6f, copy[0].m_data.m_normalY);
    EXPECT_FLOAT_EQ(0.6f, copy[1].m_data.m_normalX);
    EXPECT_FLOAT_EQ(0.0f, copy[1].m_data.m_normalY);
}

TEST_F(RotationalHandView, FieldLineOutOfRangeAndStepMismatchAreRefused)
{
    const qvvListSurfaceView adapter(m_surface);
    struct Case
    {
        Scaling scaling;
        const char* error; // null: accepted
    };
    const Case cases[] = {
        {qvvtest::MakeScaling(5, 1.0f + 2e-6f, 0.0f),
         "Scalings don't have equal scaling in "
         "qvvConvert3dToRotational::SetRotational_From_DexelLine!"},
        {qvvtest::MakeScaling(5, 1.0f + 1e-6f, 0.0f), nullptr},
        // Lines at 2, 3, 4: the sources at x = 0 and 1 fall below index 0.
        {qvvtest::MakeScaling(3, 1.0f, 2.0f), nullptr},
        // Lines at 0 .. 3: the source at x = 4 is beyond the last.
        {qvvtest::MakeScaling(4, 1.0f, 0.0f), "Index for 1d-dexelfield is out of range!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scaling.m_step) + " from " +
                     std::to_string(c.scaling.m_origin));
        qvvDexelField1d field(c.scaling, 0.0f, 0.0f, 3.0f);
        if (c.error != nullptr)
            ExpectPlainError(
                [&] { rot::SetRotational_From_DexelLine<rot::DirectOrientation>(adapter, field); },
                c.error);
        else
            rot::SetRotational_From_DexelLine<rot::DirectOrientation>(adapter, field);
    }
    // Without a central line (the Y lines all above the axis).
    qvvListSurface above(2);
    const float extent[3] = {4.0f, 2.0f, 1.0f};
    const float origin[3] = {0.0f, 1.0f, 0.0f};
    above.Initialize(extent, origin, 1.0f, 1.0f);
    qvvDexelField1d field(qvvtest::MakeScaling(5, 1.0f, 0.0f), 0.0f, 0.0f, 3.0f);
    ExpectPlainError(
        [&] {
            rot::SetRotational_From_DexelLine<rot::DirectOrientation>(qvvListSurfaceView(above),
                                                                      field);
        },
        "Cannot convert without central nail-line!");
}

TEST(RotationalField, FreshFieldHasTheAxialAndRadialScalings)
{
    // Main: X lines 0..10 along the axis; parallel: a cross section over
    // [-3, 3] x [-4, 4] with unit steps.
    qvvListSurface main(2), parallel(0);
    const float mainExtent[3] = {10.0f, 6.0f, 8.0f};
    const float mainOrigin[3] = {0.0f, -3.0f, -4.0f};
    main.Initialize(mainExtent, mainOrigin, 1.0f, 1.0f);
    const float parallelExtent[3] = {6.0f, 8.0f, 10.0f};
    const float parallelOrigin[3] = {-3.0f, -4.0f, 0.0f};
    parallel.Initialize(parallelExtent, parallelOrigin, 1.0f, 1.0f);
    const misc::qvAutoPointer<qvvDexelField2d> field =
        rot::BuildRotationalField(qvvListSurfaceView(main), qvvListSurfaceView(parallel));
    const qvvDexelField1d& axial = field->GetFieldX();
    const qvvDexelField1d& radial = field->GetFieldY();
    EXPECT_EQ(11, axial.GetCount());
    EXPECT_FLOAT_EQ(0.0f, axial.GetScaling().m_origin);
    EXPECT_FLOAT_EQ(0.0f, axial.GetOffset());
    // Ends -3 .. 4 and -4 .. 5 (count * step past the origin): up to
    // hypot(4, 5) = 6.40, on the unit grid from -4: [0, 7], eight lines.
    EXPECT_EQ(8, radial.GetCount());
    EXPECT_FLOAT_EQ(0.0f, radial.GetScaling().m_origin);
    EXPECT_FLOAT_EQ(1.0f, radial.GetScaling().m_step);
    EXPECT_FLOAT_EQ(0.0f, axial.GetRangeMinimum());
    EXPECT_FLOAT_EQ(8.0f, axial.GetRangeMaximum());
    EXPECT_FLOAT_EQ(0.0f, radial.GetRangeMinimum());
    EXPECT_FLOAT_EQ(10.0f, radial.GetRangeMaximum());
    const qvvSurfaceElementList& first = *axial.GetNail(0);
    ASSERT_EQ(2u, first.size());
    EXPECT_FLOAT_EQ(8.0f, first[1].m_height);
    EXPECT_FLOAT_EQ(-1.0f, first[0].m_data.m_normalZ);
}

TEST(RotationalField, WorkpieceTestNeedsThreeViews)
{
    qvvExtFieldWorkpiece workpiece;
    ExpectPlainError([&] { rot::IsRotational(workpiece, 0); },
                     "Please use 3ortho field for qvvConvert3dToRotational::IsRotational!");
}

} // namespace

} // namespace test_rotational_field
