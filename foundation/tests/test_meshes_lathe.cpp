/*
 * Tests the meshes made for lathe tools, from single extruded solids up to the merged mesh of a
 * whole tool. Contours are extruded into prisms whose closure, winding, signed volume and extent
 * are compared with values worked out by hand. A part creator visits a solid definition, and the
 * lathe creator merges the insert and holder meshes that its selection bits ask for. Solids it
 * cannot handle and parts with different units must surface as exceptions with a fixed code and
 * message. The tools are assembled from small helper solids, a square prism and a tetrahedron, so
 * that every expected volume is simple.
 */
#include "foundation/tools/qvLatheToolMeshCreator.h"
#include "foundation/tools/qvToolMeshCreator.h"
#include "foundation/tools/qvToolPartMeshCreator.h"

#include "test_profiles_mesh_checks.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qvMeshBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace test_meshes_lathe
{

namespace
{

using namespace cadcam;
using meshes_test::CheckClosedOriented;
using meshes_test::NormalsFollowWinding;
using meshes_test::SignedVolume;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const measures::qvUnitsFactory::Units kInch = measures::qvUnitsFactory::INCH;

// The fifth point repeats the first to close the contour. Reading the same table backwards, 4 - k,
// gives the clockwise version with the same start point.
qv2dPolyLine<double> Square(double side, bool clockwise = false)
{
    qv2dPolyLine<double> square;
    const double corners[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    for (int k = 0; k < 5; ++k)
    {
        const int i = clockwise ? 4 - k : k;
        square.AddPoint(qv2dPoint<double>(corners[i][0], corners[i][1]));
    }
    return square;
}

// The base level and extrusion vector are in the solid's own axes. In the resulting mesh the
// extrusion's z component runs along y, as the expected extents show.
qvExtrudedSolidDefinition<double> Prism(const std::vector<qv2dPolyLine<double>>& contours,
                                        double baseLevel, const qv3dPoint<double>& extrusion,
                                        measures::qvUnitsFactory::Units units = kMetric)
{
    qvExtrudedSolidDefinition<double> solid(units);
    qvExtrudedContourSet<double> set;
    set.m_contours = contours;
    set.m_baseLevel = baseLevel;
    solid.SetContourSet(set);
    solid.SetExtrusionVector(extrusion);
    return solid;
}

// Starts inverted, so the first point replaces both limits on each axis. For a mesh without points
// it stays inverted.
struct Range
{
    double min[3] = {1e300, 1e300, 1e300};
    double max[3] = {-1e300, -1e300, -1e300};
};

template <class T> Range Extent(const qvContainerMesh<T>& mesh)
{
    Range r;
    for (const auto& p : *mesh.GetPointList())
    {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
        {
            r.min[k] = std::min(r.min[k], c[k]);
            r.max[k] = std::max(r.max[k], c[k]);
        }
    }
    return r;
}

struct PrismCase
{
    const char* name;
    bool clockwise;
    // A positive offset moves every face inward, the two ends included, and a negative one moves
    // them outward. With 1, the 10 x 10 x 5 prism becomes 8 x 8 x 3.
    double offset;
    qv3dPoint<double> extrusion;
    double volume;
    double volumeTolerance;
    Range extent; // of the contour plane x and z, and the levels along y
};

Range MakeRange(double x0, double y0, double z0, double x1, double y1, double z1)
{
    Range r;
    r.min[0] = x0, r.min[1] = y0, r.min[2] = z0;
    r.max[0] = x1, r.max[1] = y1, r.max[2] = z1;
    return r;
}

TEST(MeshesLathe, ExtrudedSquareGivesClosedOutwardPrism)
{
    // The corner arcs of the grown square are polygonized within 0.01.
    const double grownArea = 100 + 4 * 10 + M_PI;
    // The four corner arcs of radius 1 make up a full circle of length 2 pi. Chords at most 0.01
    // inside the arc lose at most that length times 0.01 in area, taken here over the height of 7,
    // from -1 to 6.
    const double chordLoss = 2 * M_PI * 0.01 * 7;
    // Both contour directions must give the same positive volume, so the creator may not depend on
    // the input order. In the sheared row the extrusion (2, 3, 5) shifts the far face by 2 in x
    // and 3 in z; the height stays 5, so the volume is still 500.
    const std::vector<PrismCase> cases = {
        {"plain", false, 0, qv3dPoint<double>(0, 0, 5), 500, 1e-9, MakeRange(0, 0, 0, 10, 5, 10)},
        {"clockwise contour", true, 0, qv3dPoint<double>(0, 0, 5), 500, 1e-9,
         MakeRange(0, 0, 0, 10, 5, 10)},
        {"positive offset shrinks", false, 1, qv3dPoint<double>(0, 0, 5), 8 * 8 * 3, 1e-9,
         MakeRange(1, 1, 1, 9, 4, 9)},
        {"positive offset, clockwise", true, 1, qv3dPoint<double>(0, 0, 5), 8 * 8 * 3, 1e-9,
         MakeRange(1, 1, 1, 9, 4, 9)},
        {"negative offset grows", false, -1, qv3dPoint<double>(0, 0, 5), grownArea * 7, chordLoss,
         MakeRange(-1, -1, -1, 11, 6, 11)},
        {"sheared", false, 0, qv3dPoint<double>(2, 3, 5), 500, 1e-9, MakeRange(0, 0, 0, 12, 5, 13)},
    };
    for (const PrismCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<qvTMesh<double>> mesh =
            CreateExtrudedMesh(Prism({Square(10, c.clockwise)}, 0, c.extrusion), c.offset, 0.01);
        EXPECT_EQ(CheckClosedOriented(*mesh), "");
        EXPECT_TRUE(NormalsFollowWinding(*mesh));
        EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.volumeTolerance);
        const Range r = Extent(*mesh);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(r.min[k], c.extent.min[k], 1e-9) << "axis " << k;
            EXPECT_NEAR(r.max[k], c.extent.max[k], 1e-9) << "axis " << k;
        }
        EXPECT_EQ(mesh->GetUnits(), kMetric);
    }
}

TEST(MeshesLathe, PrismWallHasTwoTrianglesPerEdgeAndFacesAtTheLevels)
{
    const misc::qvAutoPointer<qvTMesh<double>> mesh =
        CreateExtrudedMesh(Prism({Square(10)}, 2, qv3dPoint<double>(0, 0, 5)), 0, 0.01);
    // Four sides of two triangles, two end faces of two triangles each.
    ASSERT_EQ(mesh->GetNumberOfTriangles(), 12u);
    // The walls and the end faces share their points, four at each level.
    ASSERT_EQ(mesh->GetNumberOfPoints(), 8u);
    int walls = 0, bottom = 0, top = 0;
    for (const auto& t : *mesh->GetTriangleList())
    {
        const qvTPoint3d<double>& n = t.m_normal;
        // The extrusion is straight, so wall normals have a y of exactly zero. The sign of y then
        // tells the two end faces apart.
        if (n.y == 0)
            ++walls;
        else if (n.y < 0)
            ++bottom;
        else
            ++top;
    }
    EXPECT_EQ(walls, 8);
    EXPECT_EQ(bottom, 2);
    EXPECT_EQ(top, 2);
    const Range r = Extent(*mesh);
    // The base level 2 is the lower face and 2 + 5 = 7 the upper one, both without rounding.
    EXPECT_EQ(r.min[1], 2.0);
    EXPECT_EQ(r.max[1], 7.0);
}

TEST(MeshesLathe, ExtrusionWithoutContoursIsEmpty)
{
    // The offset is not zero, so shrinking must cope with an empty set too. The empty mesh still
    // takes its units from the solid.
    const misc::qvAutoPointer<qvTMesh<double>> mesh =
        CreateExtrudedMesh(Prism({}, 0, qv3dPoint<double>(0, 0, 5), kInch), 0.5, 0.01);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);
    EXPECT_EQ(mesh->GetUnits(), kInch);
}

TEST(MeshesLathe, TwoContoursGiveTwoClosedPrisms)
{
    qv2dPolyLine<double> far;
    for (const qv2dPoint<double>& p : {qv2dPoint<double>(20, 0), qv2dPoint<double>(24, 0),
                                       qv2dPoint<double>(22, 3), qv2dPoint<double>(20, 0)})
        far.AddPoint(p);
    const misc::qvAutoPointer<qvTMesh<double>> mesh =
        CreateExtrudedMesh(Prism({Square(10), far}, 0, qv3dPoint<double>(0, 0, 2)), 0, 0.01);
    EXPECT_EQ(CheckClosedOriented(*mesh), "");
    // The square gives 100 * 2 = 200. The triangle has base 4 and height 3, so area 6, and adds
    // 12.
    EXPECT_NEAR(SignedVolume(*mesh), 200 + 6 * 2, 1e-9);
}

struct PartSolidCase
{
    const char* name;
    misc::qvAutoPointer<qvSolidDefinition<double>> solid;
    uint32_t code;
    const char* message;
};

TEST(MeshesLathe, PartMeshCreatorRefusesOtherSolids)
{
    const qv2dPolyLine<double> profile = Square(3);
    const std::vector<PartSolidCase> cases = {
        {"revolved",
         misc::qvAutoPointer<qvSolidDefinition<double>>(
             new qvRevolvedSolidDefinition<double>(profile, kMetric)),
         2170, "Couldn't handle revolved solid definition"},
    };
    for (const PartSolidCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvToolPartMeshCreator<double> creator(0, 0.01);
        try
        {
            // The solid is held by its base type; visiting is what leads the creator to the
            // overload for the concrete kind, and the exception passes back out through
            // AcceptVisitor.
            c.solid->AcceptVisitor(creator);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), c.code);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
    }
}

// A single closed tetrahedron, in double, outward.
qvTMesh<double> Tetrahedron(measures::qvUnitsFactory::Units units, double shift)
{
    const MeshBuildLists<double> lists = CreateMeshBuildLists<double>();
    // Three unit edges meet at a right angle, so the volume is 1/6 for any shift along x.
    const qvTPoint3d<double> a(shift, 0, 0), b(shift + 1, 0, 0), c(shift, 1, 0), d(shift, 0, 1);
    const qvTPoint3d<double> faces[4][3] = {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}};
    for (const auto& f : faces)
    {
        // The cross product of two edges follows the corner order of each face, so normal and
        // winding agree. It is not normalised: the slanted face gets (1, 1, 1).
        const qvTPoint3d<double> u(f[1].x - f[0].x, f[1].y - f[0].y, f[1].z - f[0].z);
        const qvTPoint3d<double> v(f[2].x - f[0].x, f[2].y - f[0].y, f[2].z - f[0].z);
        AddMeshTriangle(lists, f[0], f[1], f[2],
                        qvTPoint3d<double>(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z,
                                           u.x * v.y - u.y * v.x));
    }
    qvTMesh<double> mesh(units);
    FillMeshFromBuildLists(mesh, lists);
    return mesh;
}

// The units are taken from the mesh, so the solid and its contents cannot disagree. The concrete
// pointer is needed until SetMesh is done; after that the returned qvAutoPointer holds the solid
// by its base type.
misc::qvAutoPointer<qvSolidDefinition<double>> MeshSolid(const qvTMesh<double>& mesh)
{
    qvMeshSolidDefinition<double>* solid = new qvMeshSolidDefinition<double>(mesh.GetUnits());
    solid->SetMesh(mesh);
    return misc::qvAutoPointer<qvSolidDefinition<double>>(solid);
}

// The units argument describes the tool only. The insert and the holder bring their own, which is
// how a test can pair parts that do not match.
qvLatheTool LatheTool(const qvSolidDefinition<double>& insert,
                      const qvSolidDefinition<double>& holder,
                      measures::qvUnitsFactory::Units units = kMetric)
{
    return qvLatheTool(qvCuttingPartDefinition<double>(insert), qvHolderDefinition<double>(holder),
                       units);
}

TEST(MeshesLathe, LatheToolMergesSelectedParts)
{
    const misc::qvAutoPointer<qvSolidDefinition<double>> insert =
        MeshSolid(Tetrahedron(kMetric, 0));
    // With base level 20 the holder spans y from 20 to 25, clear of the insert near the origin. No
    // points are shared, so triangle counts and volumes simply add up.
    const qvExtrudedSolidDefinition<double> holder =
        Prism({Square(10)}, 20, qv3dPoint<double>(0, 0, 5));
    const qvLatheTool tool = LatheTool(*insert, holder);
    struct SelectionCase
    {
        int selection;
        unsigned triangles;
        double volume;
    };
    // Bits 2 and 4 are not read by the lathe meshes.
    const std::vector<SelectionCase> cases = {{0, 0, 0},
                                              {2 | 4, 0, 0},
                                              {1, 4, 1.0 / 6},
                                              {8, 12, 500},
                                              {1 | 8, 16, 500 + 1.0 / 6},
                                              {15, 16, 500 + 1.0 / 6}};
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(c.selection);
        qvLatheToolMeshCreator<float> creator(tool, 0.01f, 0.0f, c.selection);
        const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
        EXPECT_EQ(mesh->GetNumberOfTriangles(), c.triangles);
        EXPECT_EQ(mesh->GetUnits(), kMetric);
        // The mesh is in float here, hence a looser tolerance than the 1e-9 used for the double
        // prisms.
        EXPECT_NEAR(SignedVolume(*mesh), c.volume, 1e-4);
        EXPECT_EQ(CheckClosedOriented(*mesh), "");
        // The flag is ignored and a second call starts from scratch.
        const misc::qvAutoPointer<qvTMesh<float>> again = creator.GetMesh(true);
        EXPECT_EQ(again->GetNumberOfTriangles(), c.triangles);
        EXPECT_NEAR(SignedVolume(*again), c.volume, 1e-4);
    }
}

TEST(MeshesLathe, FrontDoorChoosesTheLatheMeshes)
{
    const misc::qvAutoPointer<qvSolidDefinition<double>> insert =
        MeshSolid(Tetrahedron(kMetric, 0));
    const qvLatheTool tool =
        LatheTool(*insert, Prism({Square(10)}, 20, qv3dPoint<double>(0, 0, 5)));
    // Selection 9 is 1 | 8, insert and holder. Unlike the lathe creator, this one is not given the
    // tool at construction but receives it through the visit below, which must come before
    // GetMesh.
    qvToolMeshCreator<float> creator(0.01f, 0.0f, 9);
    tool.AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
    const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 16u);
    EXPECT_NEAR(SignedVolume(*mesh), 500 + 1.0 / 6, 1e-4);
}

TEST(MeshesLathe, ProfileToleranceInsetsExtrudedPartsOnly)
{
    const misc::qvAutoPointer<qvSolidDefinition<double>> insert =
        MeshSolid(Tetrahedron(kMetric, 0));
    const qvLatheTool tool = LatheTool(*insert, Prism({Square(10)}, 0, qv3dPoint<double>(0, 0, 5)));
    // A profile tolerance of 1 acts as the offset of the extruded holder, which shrinks to 8 * 8 *
    // 3 = 192. The insert is a ready mesh and keeps its 1/6.
    qvLatheToolMeshCreator<float> creator(tool, 0.01f, 1.0f, 1 | 8);
    const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
    EXPECT_NEAR(SignedVolume(*mesh), 8 * 8 * 3 + 1.0 / 6, 1e-4);
}

TEST(MeshesLathe, PartErrorsLeaveGetMesh)
{
    const misc::qvAutoPointer<qvSolidDefinition<double>> metricMesh =
        MeshSolid(Tetrahedron(kMetric, 0));
    const misc::qvAutoPointer<qvSolidDefinition<double>> inchMesh =
        MeshSolid(Tetrahedron(kInch, 5));
    const qvRevolvedSolidDefinition<double> revolved(Square(3), kMetric);
    struct ErrorCase
    {
        const char* name;
        qvLatheTool tool;
        int selection;
        uint32_t code;
        const char* message;
    };
    // The first row selects only the insert, so the revolved solid alone causes the error. In the
    // second row each part can be meshed by itself, and the failure comes when the inch mesh is
    // merged with the metric one.
    const std::vector<ErrorCase> cases = {
        {"revolved insert", LatheTool(revolved, *metricMesh), 1, 2170,
         "Couldn't handle revolved solid definition"},
        {"holder in other units", LatheTool(*metricMesh, *inchMesh), 9, 3512,
         "Could not merge two meshes with different units type"},
        // The default turning tool's parts are revolved solids.
        {"default tool", qvLatheTool(), 9, 2170, "Couldn't handle revolved solid definition"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Constructed outside the try block, so the expected error must come from GetMesh and not
        // from setting up the creator.
        qvLatheToolMeshCreator<float> creator(c.tool, 0.01f, 0.0f, c.selection);
        try
        {
            creator.GetMesh(false);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), c.code);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
    }
}

} // namespace

} // namespace test_meshes_lathe
