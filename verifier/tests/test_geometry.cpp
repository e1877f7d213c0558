/*
 * Checks that a geometry object keeps its kind number, bounding box, properties and shared mesh or
 * solid consistent while setters are called on it in turn. The tests go through the public setters
 * and read the state back with the getters, comparing boxes exactly. Input that must be refused is
 * given to a geometry that already holds a box, so a half-done change would show. Pointer use
 * counts tell what copies share. The last fixture switches debug messages on and compares the
 * logged text.
 */
#include "verifier/workpiece/qvvGeometry.h"

#include "foundation/misc/qvException.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace test_geometry
{

namespace
{

using Verifier::qvvGeometry;
typedef qvvGeometry::Point Point;
typedef qvvGeometry::Box Box;
typedef qvvGeometry::Mesh Mesh;

// Compared character for character with the exception text, including the two spaces after the
// colon.
const char* const kAxisText =
    "qvvGeometry::SetCylinder:  Only orthogonal axis allowed e.g. (0,0,1) (0,1,0) (-1,0,0) (...).";

// Compares exactly, so expected corners must be values the float arithmetic hits precisely. The
// checks are not fatal, so one wrong box reports each coordinate that differs.
void ExpectBox(const Box& box, const Point& min, const Point& max)
{
    EXPECT_EQ(min.x, box.m_min.x);
    EXPECT_EQ(min.y, box.m_min.y);
    EXPECT_EQ(min.z, box.m_min.z);
    EXPECT_EQ(max.x, box.m_max.x);
    EXPECT_EQ(max.y, box.m_max.y);
    EXPECT_EQ(max.z, box.m_max.z);
}

// A mesh of the given points and one triangle over the first three.
misc::qvAutoPointer<Mesh> MakeMesh(const std::vector<Point>& points,
                                   measures::qvUnitsFactory::Units units)
{
    // The point list is a copy of the argument. The triangle refers to indices 0, 1 and 2, so
    // callers pass at least three points.
    misc::qvAutoPointer<Mesh::PointList> list(new Mesh::PointList(points));
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList);
    triangles->push_back(Mesh::TriangleList::value_type(0, 1, 2, Point(0, 0, 1)));
    return misc::qvAutoPointer<Mesh>(new Mesh(list, triangles, units));
}

TEST(Geometry, FreshGeometryIsEmptyAndMetric)
{
    const qvvGeometry geometry;
    EXPECT_EQ(0, geometry.GetKind());
    // A minimum above the maximum on each axis is the empty state, which IsBox3dSet reports as not
    // set.
    ExpectBox(geometry.GetBoundingBox(), Point(3e38f, 3e38f, 3e38f), Point(-3e38f, -3e38f, -3e38f));
    EXPECT_FALSE(geometry.GetBoundingBox().IsBox3dSet());
    EXPECT_EQ("METRIC", geometry.GetProperty("measures"));
    EXPECT_TRUE(geometry.GetMesh().IsNull());
    EXPECT_TRUE(geometry.GetSolid().IsNull());
}

TEST(Geometry, CylinderBoxFollowsTheAxis)
{
    // The centre is the middle of one end face, not of the body, and the axis gives only the
    // direction. For "up z" the box runs from z = 3 to 3 + 10 = 13 and spans 1 - 2 to 1 + 2 in x.
    // For "down y" the axis component -3 does not scale anything: y runs from 2 down to 2 - 5 =
    // -3.
    const struct
    {
        const char* name;
        float length;
        float radius;
        Point centre;
        Point axis;
        Point min;
        Point max;
    } cases[] = {
        {"down z", 10, 2, Point(0, 0, 0), Point(0, 0, -1), Point(-2, -2, -10), Point(2, 2, 0)},
        {"up z", 10, 2, Point(1, 2, 3), Point(0, 0, 1), Point(-1, 0, 3), Point(3, 4, 13)},
        {"along y", 5, 1, Point(1, 2, 3), Point(0, 1, 0), Point(0, 2, 2), Point(2, 7, 4)},
        {"down y", 5, 1, Point(1, 2, 3), Point(0, -3, 0), Point(0, -3, 2), Point(2, 2, 4)},
        {"down x", 4, 0.5f, Point(1, 0, 0), Point(-1, 0, 0), Point(-3, -0.5f, -0.5f),
         Point(1, 0.5f, 0.5f)},
        // Components count by their integer part only.
        {"fractions", 4, 1, Point(0, 0, 0), Point(0.9f, 0, 1.7f), Point(-1, -1, 0), Point(1, 1, 4)},
        {"x with fraction of y", 2, 1, Point(0, 0, 0), Point(2.5f, -0.99f, 0), Point(0, -1, -1),
         Point(2, 1, 1)},
        // No component with an integer part: the point box.
        {"no axis", 4, 1, Point(5, 5, 5), Point(0.5f, 0.5f, 0), Point(0, 0, 0), Point(0, 0, 0)},
        {"NaN counts as zero", 3, 1, Point(0, 0, 0),
         Point(std::numeric_limits<float>::quiet_NaN(), 0, 1), Point(-1, -1, 0), Point(1, 1, 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvGeometry geometry;
        geometry.SetCylinder(c.length, c.radius, c.centre, c.axis);
        // The kind becomes that of a cylinder even for the "no axis" row, whose box collapses to
        // the origin instead of to its centre (5, 5, 5).
        EXPECT_EQ(4, geometry.GetKind());
        ExpectBox(geometry.GetBoundingBox(), c.min, c.max);
        // The parameters are kept as given.
        EXPECT_EQ(c.length, geometry.GetLength());
        EXPECT_EQ(c.radius, geometry.GetRadius());
        EXPECT_EQ(c.centre.x, geometry.GetPosition().x);
        EXPECT_EQ(c.centre.z, geometry.GetPosition().z);
        // The axis comes back untruncated, 1.7 in the "fractions" row. Only z is compared because
        // the NaN row has its NaN in x, and NaN is never equal to itself.
        EXPECT_EQ(c.axis.z, geometry.GetAxis().z);
    }
}

TEST(Geometry, SkewCylinderAxisIsRefusedWithoutChange)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Each axis has at least two components that count as non-zero, or one infinite component
    // beside a whole one. Infinity and 1e30 do not fit an int, so these rows check that huge
    // components are not taken for zero.
    const Point axes[] = {Point(1, 1, 0), Point(0, -1, 1.5f), Point(-2, 3, -4), Point(inf, 0, 1),
                          Point(1e30f, 1e30f, 0)};
    for (const Point& axis : axes)
    {
        SCOPED_TRACE(::testing::Message() << axis.x << " " << axis.y << " " << axis.z);
        qvvGeometry geometry;
        // Gives the geometry a state that differs from a fresh one, so that the checks after the
        // exception can tell "unchanged" from "reset".
        geometry.SetBox(Point(0, 0, 0), Point(1, 2, 3));
        try
        {
            geometry.SetCylinder(10, 2, Point(7, 7, 7), axis);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ(kAxisText, e.GetErrorMessage());
        }
        EXPECT_EQ(3, geometry.GetKind());
        ExpectBox(geometry.GetBoundingBox(), Point(0, 0, 0), Point(1, 2, 3));
        // Length and position still have their initial zeros although 10 and (7, 7, 7) were
        // passed: the axis has to be checked before any parameter is stored.
        EXPECT_EQ(0.0f, geometry.GetLength());
        EXPECT_EQ(0.0f, geometry.GetPosition().x);
    }
}

TEST(Geometry, BoxTakesCornersInAnyOrderAndSetBoundingBoxKeepsTheKind)
{
    qvvGeometry geometry;
    // Minimum and maximum are taken per coordinate: x has its minimum in the second corner, y in
    // the first.
    geometry.SetBox(Point(4, -1, 2), Point(-3, 5, 0));
    EXPECT_EQ(3, geometry.GetKind());
    ExpectBox(geometry.GetBoundingBox(), Point(-3, -1, 0), Point(4, 5, 2));

    Box replaced;
    replaced.m_min = Point(9, 9, 9);
    replaced.m_max = Point(1, 1, 1);
    geometry.SetBoundingBox(replaced);
    EXPECT_EQ(3, geometry.GetKind());
    // Stored as given, not reordered.
    ExpectBox(geometry.GetBoundingBox(), Point(9, 9, 9), Point(1, 1, 1));
}

TEST(Geometry, MeshBoxComesFromAllItsPoints)
{
    qvvGeometry geometry;
    // The fourth point is in no triangle and still counts.
    const misc::qvAutoPointer<Mesh> mesh =
        MakeMesh({Point(0, 0, 0), Point(2, 0, 1), Point(0, 3, -1), Point(-5, 1, 7)},
                 measures::qvUnitsFactory::METRIC);
    geometry.SetMesh(mesh);
    EXPECT_EQ(2, geometry.GetKind());
    // The minimum x of -5 and the maximum z of 7 come from the fourth point alone, so a box built
    // from the triangles would fail here.
    ExpectBox(geometry.GetBoundingBox(), Point(-5, 0, -1), Point(2, 3, 7));
    EXPECT_EQ(mesh.GetPointer(), geometry.GetMesh().GetPointer());

    // An empty pointer changes nothing; a box keeps the mesh.
    geometry.SetMesh(misc::qvAutoPointer<Mesh>());
    EXPECT_EQ(2, geometry.GetKind());
    EXPECT_EQ(mesh.GetPointer(), geometry.GetMesh().GetPointer());
    geometry.SetBox(Point(0, 0, 0), Point(1, 1, 1));
    EXPECT_EQ(3, geometry.GetKind());
    // A non-null mesh therefore does not mean that the geometry is a mesh; the kind decides.
    EXPECT_EQ(mesh.GetPointer(), geometry.GetMesh().GetPointer());

    // A mesh without points gives the empty box.
    geometry.SetMesh(misc::qvAutoPointer<Mesh>(new Mesh(measures::qvUnitsFactory::METRIC)));
    EXPECT_EQ(2, geometry.GetKind());
    EXPECT_FALSE(geometry.GetBoundingBox().IsBox3dSet());
}

TEST(Geometry, PropertiesHoldOneValuePerKey)
{
    qvvGeometry geometry;
    EXPECT_EQ("", geometry.GetProperty("absent"));
    geometry.SetProperty("colour", "red");
    // Setting a key again replaces its value, and the "measures" entry present from the start is
    // not disturbed by other keys.
    geometry.SetProperty("colour", "blue");
    EXPECT_EQ("blue", geometry.GetProperty("colour"));
    EXPECT_EQ("METRIC", geometry.GetProperty("measures"));
    geometry.SetProperty("", "empty key");
    EXPECT_EQ("empty key", geometry.GetProperty(""));
}

TEST(Geometry, CopiesShareTheMeshAndTheSolidButNotTheProperties)
{
    qvvGeometry original;
    const misc::qvAutoPointer<Mesh> mesh =
        MakeMesh({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}, measures::qvUnitsFactory::INCH);
    original.SetMesh(mesh);
    // One use is the local pointer, the other the geometry. Each further geometry below adds one:
    // 3 with the copy, 4 with the assigned one.
    ASSERT_EQ(2, mesh.GetCount());
    {
        qvvGeometry copy(original);
        EXPECT_EQ(3, mesh.GetCount());
        EXPECT_EQ(mesh.GetPointer(), copy.GetMesh().GetPointer());
        EXPECT_EQ(2, copy.GetKind());
        EXPECT_EQ("INCH", copy.GetProperty("measures"));
        ExpectBox(copy.GetBoundingBox(), Point(0, 0, 0), Point(1, 1, 0));

        // Properties, kind and box belong to each copy, so changing them must leave the original
        // as it was, even though both point to the same mesh.
        copy.SetProperty("measures", "METRIC");
        copy.SetBox(Point(5, 5, 5), Point(6, 6, 6));
        EXPECT_EQ("INCH", original.GetProperty("measures"));
        EXPECT_EQ(2, original.GetKind());
        ExpectBox(original.GetBoundingBox(), Point(0, 0, 0), Point(1, 1, 0));

        qvvGeometry assigned;
        // Starts as a cylinder of length 1 so that the assignment has something to overwrite; the
        // length must go back to 0 along with the new kind.
        assigned.SetCylinder(1, 1, Point(), Point(0, 0, 1));
        assigned = original;
        EXPECT_EQ(4, mesh.GetCount());
        EXPECT_EQ(2, assigned.GetKind());
        EXPECT_EQ(0.0f, assigned.GetLength());
    }
    // Destroying the copies released their shares.
    EXPECT_EQ(2, mesh.GetCount());

    misc::qvAutoPointer<Verifier::qvvOffsetMesh> solid(new Verifier::qvvOffsetMesh(0.5f, 0));
    original.SetSolid(solid);
    const qvvGeometry copy = original;
    EXPECT_EQ(solid.GetPointer(), copy.GetSolid().GetPointer());
    // The three uses are the local pointer, the original and the copy.
    EXPECT_EQ(3, solid.GetCount());
}

TEST(Geometry, SolidGivesBoxAndPositionAndAnEmptyOneIsRefused)
{
    misc::qvAutoPointer<Verifier::qvvOffsetMesh> solid(new Verifier::qvvOffsetMesh(0.5f, 0));
    solid->AddTriangle(Point(1, 2, 3), Point(4, -1, 3), Point(2, 2, 9), 0.25f, 1);
    qvvGeometry geometry;
    geometry.SetSolid(solid);
    EXPECT_EQ(5, geometry.GetKind());
    // The box spans exactly the triangle's corners; the 0.5 and 0.25 passed above do not widen it.
    ExpectBox(geometry.GetBoundingBox(), Point(1, -1, 3), Point(4, 2, 9));
    // The position is the minimum corner of the box, (1, -1, 3), which is none of the triangle's
    // own corners.
    EXPECT_EQ(1.0f, geometry.GetPosition().x);
    EXPECT_EQ(-1.0f, geometry.GetPosition().y);
    EXPECT_EQ(3.0f, geometry.GetPosition().z);

    qvvGeometry boxed;
    boxed.SetBox(Point(0, 0, 0), Point(1, 1, 1));
    try
    {
        // Unlike SetMesh, which ignores an empty pointer, SetSolid throws, and it does so before
        // kind, solid or box change.
        boxed.SetSolid(misc::qvAutoPointer<Verifier::qvvOffsetMesh>());
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    EXPECT_EQ(3, boxed.GetKind());
    EXPECT_TRUE(boxed.GetSolid().IsNull());
    ExpectBox(boxed.GetBoundingBox(), Point(0, 0, 0), Point(1, 1, 1));
}

// Debug messages on through a settings file of its own.
class GeometryDebugOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the switch no message would be logged and the line checks would fail for the
        // wrong reason. Clearing afterwards drops whatever was logged during construction.
        ASSERT_TRUE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
        m_capture.Clear();
    }

    // Compares only the tail because the source line number in the middle of a message may change.
    // The size test comes first, as the unsigned subtraction would wrap for a line shorter than
    // the tail.
    static bool EndsWith(const std::string& line, const std::string& tail)
    {
        return line.size() >= tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }

    // Declared before the settings, so it is constructed first and destroyed last and covers the
    // whole time the settings are active.
    qvvtest::DebugCapture m_capture;
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
};

TEST_F(GeometryDebugOn, MeasuresFollowTheMeshUnitsAndAreReplaced)
{
    const std::vector<Point> points = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
    qvvGeometry geometry;
    geometry.SetMesh(MakeMesh(points, measures::qvUnitsFactory::INCH));
    EXPECT_EQ("INCH", geometry.GetProperty("measures"));
    geometry.SetMesh(MakeMesh(points, measures::qvUnitsFactory::METRIC));
    EXPECT_EQ("METRIC", geometry.GetProperty("measures"));

    const std::vector<std::string> lines = m_capture.Lines();
    // One message for each SetMesh and none from the constructor or from reading properties.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].find("ORIBEL: qvvGeometry.cpp ("));
    EXPECT_TRUE(EndsWith(lines[0], "):\t WORKPIECE IS INCH\n")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], "):\t Workpiece is metric\n")) << lines[1];
}

} // namespace

} // namespace test_geometry
