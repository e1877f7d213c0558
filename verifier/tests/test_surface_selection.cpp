#include "verifier/engine/qvvSurfaceSelection.h"

#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace test_surface_selection
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
using Verifier::qvvExtFieldWorkpiece;
using Verifier::qvvFieldWorkpiece;
using Verifier::qvvSurfaceSelection;
using Verifier::qvvTurningSpindleState;

constexpr float kUnset = -2147483648.0f;
// Heights go through the workpiece origin and back in single precision.
constexpr float kCoordinateTolerance = 1e-4f;

template <class TWorkpiece> void SetBox(TWorkpiece& workpiece, const P3& lo, const P3& hi)
{
    workpiece.SetPrecision(1.0f);
    Verifier::qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    workpiece.SetGeometry(geometry);
}

std::unique_ptr<qvvExtFieldWorkpiece> MakeExtBox(bool threeViews, const P3& lo, const P3& hi)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(threeViews);
    SetBox(*workpiece, lo, hi);
    return workpiece;
}

// A solid cylinder of radius 4 and length 10 centred on the origin along the
// axis, in three views.
std::unique_ptr<qvvExtFieldWorkpiece> MakeTurnedCylinder(int axis)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(0.5f);
    P3 direction(0, 0, 0);
    (axis == 0 ? direction.x : axis == 1 ? direction.y : direction.z) = 1.0f;
    Verifier::qvvGeometry geometry;
    geometry.SetCylinder(10.0f, 4.0f, direction * -5.0f, direction);
    workpiece->SetGeometry(geometry);
    return workpiece;
}

void ExpectFresh(const qvvSurfaceSelection::Result& result)
{
    EXPECT_EQ(0.0f, result.x);
    EXPECT_EQ(0.0f, result.y);
    EXPECT_EQ(0.0f, result.z);
    EXPECT_EQ(0.0f, result.m_data.m_normalX);
    EXPECT_EQ(0.0f, result.m_data.m_normalY);
    EXPECT_EQ(1.0f, result.m_data.m_normalZ);
    EXPECT_EQ(-1.0f, result.m_data.m_value);
    EXPECT_EQ(kUnset, result.m_data.m_marker);
    EXPECT_EQ(0, result.m_data.m_flag);
    EXPECT_EQ(0, result.m_data.m_pending);
}

// A result that a failed search must overwrite with the fresh record.
qvvSurfaceSelection::Result Dirty()
{
    qvvSurfaceSelection::Result result;
    result.x = result.y = result.z = 7.0f;
    result.m_data.m_normalZ = -1.0f;
    result.m_data.m_marker = 3.0f;
    result.m_data.m_flag = 1;
    return result;
}

std::string Text(const P3& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           ")";
}

// ---- height field ------------------------------------------------------------

// Every node carries its own marker, so a pick tells which node it read: the
// node of the truncated quotients, the position the point itself.
TEST(SurfaceSelection, HeightFieldReadsTheNodeOfTheTruncatedCell)
{
    qvvFieldWorkpiece workpiece;
    SetBox(workpiece, P3(0, 0, 0), P3(10, 10, 5));
    Verifier::qvvHeightFieldGrid& grid = workpiece.GetGrid();
    ASSERT_EQ(11, grid.GetScalingX().m_count);
    ASSERT_EQ(11, grid.GetScalingY().m_count);
    ASSERT_EQ(1.0f, grid.GetScalingX().m_step);
    ASSERT_EQ(0.0f, workpiece.GetOrigin()[0]);
    ASSERT_EQ(0.0f, workpiece.GetOrigin()[1]);
    for (int32_t row = 0; row < 11; ++row)
        for (int32_t column = 0; column < 11; ++column)
        {
            Verifier::qvvSurfaceElement& node = grid.GetElement(column, row);
            node.m_data.m_marker = static_cast<float>(column + 100 * row);
            node.m_data.m_value = static_cast<float>(row);
            node.m_data.m_normalX = 0.25f;
        }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        P3 point;
        bool found;
        int column;
        int row;
    } cases[] = {
        {P3(3.3f, 4.7f, 9.0f), true, 3, 4},
        {P3(0.2f, 0.2f, -3.0f), true, 0, 0},
        {P3(9.99f, 9.99f, 0.0f), true, 9, 9},
        // The last node has a cell of its own.
        {P3(10.5f, 5.0f, 0.0f), true, 10, 5},
        // Truncation toward zero keeps a point just before the origin in 0.
        {P3(-0.5f, 2.0f, 0.0f), true, 0, 2},
        {P3(11.2f, 5.0f, 0.0f), false, 0, 0},
        {P3(5.0f, -1.5f, 0.0f), false, 0, 0},
        {P3(5.0f, 1e30f, 0.0f), false, 0, 0},
        {P3(nan, 5.0f, 0.0f), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.point));
        qvvSurfaceSelection::Result result = Dirty();
        qvvTurningSpindleState state;
        ASSERT_EQ(c.found, qvvSurfaceSelection::SelectClosestPoint(
                               workpiece, state, qvVeskanVerifier::TRA_X, c.point, result));
        if (!c.found)
        {
            ExpectFresh(result);
            continue;
        }
        EXPECT_EQ(static_cast<float>(c.column + 100 * c.row), result.m_data.m_marker);
        EXPECT_EQ(static_cast<float>(c.row), result.m_data.m_value);
        EXPECT_EQ(0.25f, result.m_data.m_normalX);
        EXPECT_EQ(c.point.x, result.x);
        EXPECT_EQ(c.point.y, result.y);
        EXPECT_EQ(c.point.z, result.z);
    }
}

// ---- extended field ------------------------------------------------------------

// The nearest boundary of the nail under the point in each view; one view
// searches only XYZ, so a point beside a wall finds the floor instead.
TEST(SurfaceSelection, ExtendedFieldFindsTheNearestBoundaryOfTheViews)
{
    struct Case
    {
        const char* name;
        P3 point;
        bool threeViews;
        bool found;
        P3 position;
        P3 normal;
    } cases[] = {
        {"above the top", P3(3.3f, 4.4f, 7.0f), false, true, P3(3.3f, 4.4f, 5.0f), P3(0, 0, 1)},
        {"below the bottom", P3(3.3f, 4.4f, -2.0f), false, true, P3(3.3f, 4.4f, 0.0f),
         P3(0, 0, -1)},
        {"beside a wall, one view", P3(1.3f, 5.2f, 2.2f), false, true, P3(1.3f, 5.2f, 0.0f),
         P3(0, 0, -1)},
        {"beside a wall, three views", P3(1.3f, 5.2f, 2.2f), true, true, P3(0.0f, 5.2f, 2.2f),
         P3(-1, 0, 0)},
        {"near the back, three views", P3(5.2f, 9.8f, 2.4f), true, true, P3(5.2f, 10.0f, 2.4f),
         P3(0, 1, 0)},
        {"above the top, three views", P3(3.3f, 4.4f, 5.3f), true, true, P3(3.3f, 4.4f, 5.0f),
         P3(0, 0, 1)},
        {"outside every grid", P3(30.0f, 30.0f, 30.0f), true, false, P3(), P3()},
        {"outside the grid, one view", P3(-30.0f, 3.0f, 2.0f), false, false, P3(), P3()},
    };
    std::unique_ptr<qvvExtFieldWorkpiece> workpieces[2] = {
        MakeExtBox(false, P3(0, 0, 0), P3(10, 10, 5)),
        MakeExtBox(true, P3(0, 0, 0), P3(10, 10, 5))};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSurfaceSelection::Result result = Dirty();
        qvvTurningSpindleState state;
        ASSERT_EQ(c.found, qvvSurfaceSelection::SelectClosestPoint(
                               *workpieces[c.threeViews ? 1 : 0], state, qvVeskanVerifier::TRA_X,
                               c.point, result));
        if (!c.found)
            continue;
        EXPECT_NEAR(c.position.x, result.x, kCoordinateTolerance);
        EXPECT_NEAR(c.position.y, result.y, kCoordinateTolerance);
        EXPECT_NEAR(c.position.z, result.z, kCoordinateTolerance);
        EXPECT_EQ(c.normal.x, result.m_data.m_normalX);
        EXPECT_EQ(c.normal.y, result.m_data.m_normalY);
        EXPECT_EQ(c.normal.z, result.m_data.m_normalZ);
    }
}

// In a cube the same arithmetic runs on every axis, so the views' candidates
// can be exactly equally near: XYZ wins over ZXY, and ZXY over YZX.
TEST(SurfaceSelection, EquallyNearViewsPreferXyzThenZxy)
{
    std::unique_ptr<qvvExtFieldWorkpiece> cube = MakeExtBox(true, P3(0, 0, 0), P3(10, 10, 10));
    struct Case
    {
        P3 point;
        P3 position;
        P3 normal;
    } cases[] = {
        // Floor, left and front wall all 1 away.
        {P3(1, 1, 1), P3(1, 1, 0), P3(0, 0, -1)},
        // Left and front wall 1 away, the floor and top 5.
        {P3(1, 1, 5), P3(1, 0, 5), P3(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.point));
        qvvSurfaceSelection::Result result;
        ASSERT_TRUE(qvvSurfaceSelection::SelectClosestPoint(
            *cube, qvvTurningSpindleState(), qvVeskanVerifier::TRA_X, c.point, result));
        EXPECT_NEAR(c.position.x, result.x, kCoordinateTolerance);
        EXPECT_NEAR(c.position.y, result.y, kCoordinateTolerance);
        EXPECT_NEAR(c.position.z, result.z, kCoordinateTolerance);
        EXPECT_EQ(c.normal.x, result.m_data.m_normalX);
        EXPECT_EQ(c.normal.y, result.m_data.m_normalY);
        EXPECT_EQ(c.normal.z, result.m_data.m_normalZ);
    }
}

// ---- rotational field --------------------------------------------------------

// While turning, the point stays where it is and the normal comes from the
// rotational field: along the axis on the axis, radial off it, in the same
// way for every turning axis.
TEST(SurfaceSelection, TurningStockAnswersFromTheRotationalField)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeTurnedCylinder(axis);
        const auto turningAxis = static_cast<qvVeskanVerifier::TurningRotaryAxis>(axis);
        qvvTurningSpindleState turning;
        turning.m_mode = 1;
        // Unit vectors: the axis and the two radial directions after it.
        P3 unit[3];
        for (int k = 0; k < 3; ++k)
        {
            unit[k] = P3(0, 0, 0);
            const int world = (axis + k) % 3;
            (world == 0 ? unit[k].x : world == 1 ? unit[k].y : unit[k].z) = 1.0f;
        }

        const P3 onAxis = unit[0] * 1.3f;
        qvvSurfaceSelection::Result result = Dirty();
        ASSERT_TRUE(qvvSurfaceSelection::SelectClosestPoint(*workpiece, turning, turningAxis,
                                                            onAxis, result));
        EXPECT_EQ(onAxis.x, result.x);
        EXPECT_EQ(onAxis.y, result.y);
        EXPECT_EQ(onAxis.z, result.z);
        const P3 axial(result.m_data.m_normalX, result.m_data.m_normalY, result.m_data.m_normalZ);
        EXPECT_EQ(1.0f, std::fabs(axial.x * unit[0].x + axial.y * unit[0].y + axial.z * unit[0].z))
            << Text(axial);
        EXPECT_EQ(1.0f, std::fabs(axial.x) + std::fabs(axial.y) + std::fabs(axial.z));

        // 6 off the axis in either radial direction: the mantle at 4 is
        // nearest, and the two normals are the same turned by a quarter.
        P3 radial[2];
        for (int k = 1; k < 3; ++k)
        {
            const P3 point = unit[0] * 1.3f + unit[k] * 6.0f;
            ASSERT_TRUE(qvvSurfaceSelection::SelectClosestPoint(*workpiece, turning, turningAxis,
                                                                point, result));
            EXPECT_EQ(point.x, result.x);
            radial[k - 1] =
                P3(result.m_data.m_normalX, result.m_data.m_normalY, result.m_data.m_normalZ);
        }
        auto along = [](const P3& v, const P3& u) { return v.x * u.x + v.y * u.y + v.z * u.z; };
        EXPECT_NEAR(1.0f, std::fabs(along(radial[0], unit[1])), 1e-6f) << Text(radial[0]);
        EXPECT_EQ(along(radial[0], unit[1]), along(radial[1], unit[2]));
        EXPECT_EQ(along(radial[0], unit[0]), along(radial[1], unit[0]));
        EXPECT_EQ(0.0f, along(radial[0], unit[2]));
        EXPECT_EQ(0.0f, along(radial[1], unit[1]));
    }
}

// Mode 0 never turns and mode 2 turns only while the workpiece's spindle
// flags say so; otherwise the views answer, with a point on the surface.
TEST(SurfaceSelection, SpindleModeDecidesBetweenViewsAndRotationalField)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeTurnedCylinder(0);
    // The mantle (4 away) is nearer than the end faces (4.7).
    const P3 onAxis(0.3f, 0.0f, 0.0f);
    // Built once, so that the views are searched although a field exists.
    workpiece->GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(0, true);
    struct Case
    {
        int mode;
        bool initialised;
        bool atEnd;
        bool rotational;
    } cases[] = {
        {0, false, false, false}, {0, true, true, false}, {1, false, false, true},
        {2, false, false, false}, {2, true, false, true}, {2, false, true, true},
        {3, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.initialised ? " initialised" : "") +
                     (c.atEnd ? " at end" : ""));
        workpiece->GetTurningSpindleState().m_initialised = c.initialised;
        workpiece->GetTurningSpindleState().m_atEnd = c.atEnd;
        qvvTurningSpindleState engine;
        engine.m_mode = c.mode;
        qvvSurfaceSelection::Result result;
        ASSERT_TRUE(qvvSurfaceSelection::SelectClosestPoint(
            *workpiece, engine, qvVeskanVerifier::TRA_X, onAxis, result));
        const float dy = result.y - onAxis.y;
        const float dz = result.z - onAxis.z;
        const float moved = std::sqrt(dy * dy + dz * dz);
        if (c.rotational)
        {
            EXPECT_EQ(0.0f, moved);
            EXPECT_EQ(1.0f, std::fabs(result.m_data.m_normalX));
        }
        else
        {
            // The mantle, within a cell of the radius.
            EXPECT_NEAR(4.0f, moved, 0.5f);
            EXPECT_EQ(0.0f, result.m_data.m_normalX);
        }
    }
}

} // namespace

} // namespace test_surface_selection
