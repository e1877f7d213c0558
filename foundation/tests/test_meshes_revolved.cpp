/*
 * Checks that tools become closed triangle meshes facing outwards, and that tools which cannot be
 * meshed are refused with a fixed code and text. The parameterised test takes tool factories from
 * a table, lets a mesh creator visit the tool, and compares the mesh volume with one worked out
 * separately from the tool's 2D profile. Later tests enter the same path lower down, at generic
 * parts that are offset and at profiles revolved into meridians and joined by the mesh factory. A
 * creator must have accepted a tool before GetMesh is called on it.
 */
#include "foundation/tools/qvMeshFactory.h"
#include "foundation/tools/qvRevolvedToolMeshCreator.h"
#include "foundation/tools/qvToolMeshCreator.h"

#include "test_profiles_mesh_checks.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_meshes_revolved
{

namespace
{

using namespace cadcam;
using meshes_test::CheckClosedOriented;
using meshes_test::NormalsFollowWinding;
using meshes_test::SignedVolume;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const measures::qvUnitsFactory::Units kInch = measures::qvUnitsFactory::INCH;
// Bit mask of the tool parts to mesh. Bit 1 selects the cutting parts; a mask of 0 selects nothing
// and gives an empty mesh.
const int kAllParts = 1 | 2 | 4 | 8;

// The table holds functions instead of tools, so a tool is constructed inside the test that uses
// it and a case can be copied freely.
typedef std::function<misc::qvAutoPointer<qvTool>()> ToolFactory;

// Each call of the returned function makes a new tool, owned by the pointer it returns.
template <class Tool> ToolFactory Default()
{
    return [] { return misc::qvAutoPointer<qvTool>(new Tool()); };
}

// A default generic tool has no parts; this one has a 10 mm cutter 20 long
// under a neck 15 long, on an arbor and in a holder.
misc::qvAutoPointer<qvTool> ExampleGenericTool()
{
    // Half profiles as (radius, height), so a radius of 5 is the 10 mm cutter. Both parts start at
    // their own height 0, although the neck sits on top of the cutter.
    const qvTPoint2d<double> cutter[3] = {{0, 0}, {5, 0}, {5, 20}};
    const qvTPoint2d<double> neck[3] = {{0, 0}, {4, 0}, {4, 15}};
    // The constructor takes the parts from the top down: holder, arbor, neck, cutter.
    return misc::qvAutoPointer<qvTool>(new qvGenericRevolvedTool(
        qvHolderDefinition<double>(30.0, 40.0, kMetric),
        qvArborDefinition<double>(12.0, 10.0, kMetric),
        qvNonCuttingPartDefinition<double>(CreateProfileSolid<double>(neck, 3, kMetric)),
        qvCuttingPartDefinition<double>(CreateProfileSolid<double>(cutter, 3, kMetric)), kMetric));
}

// A row may stop after name and make; the member defaults then mark it as a tool that must mesh.
struct ToolCase
{
    const char* name;
    ToolFactory make;
    // A tool whose profile would cross itself is refused with this
    // qvcadcamException instead of being meshed; 0 for a tool that meshes.
    uint32_t refusalCode = 0;
    // Read only when refusalCode is not 0, and compared as a whole string.
    const char* refusalText = "";
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name; without it a
// failing case would be shown as raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes diameter, length and units; the rows below repeat the tool's own diameter and shoulder
// length in it.
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

// A flat ring from radius 6 to 23, then a slight cone out to radius 25 at height 30. The profile
// does not start on the axis.
qvHolderDefinition<double> Holder()
{
    const qvTPoint2d<double> points[] = {{6, 0}, {23, 0}, {25, 30}};
    return qvHolderDefinition<double>(points, 3, kMetric);
}

// A cone from radius 3 to radius 4 over a height of 10, thinner than the 10 mm tools, so their
// profile steps inwards where the arbor begins.
qvArborDefinition<double> Arbor()
{
    const qvTPoint2d<double> points[] = {{3, 0}, {4, 10}};
    return qvArborDefinition<double>(points, 2, kMetric);
}

// Tool cannot be deduced from a lambda, so callers have to name it, as in Made<qvFaceMill>. The
// value that make returns is placed in a new heap object on each call.
template <class Tool> ToolFactory Made(std::function<Tool()> make)
{
    return [make] { return misc::qvAutoPointer<qvTool>(new Tool(make())); };
}

// Shared by the five pointed tools. It must match the thrown text letter for letter, wording
// included.
const char* const kTipAboveShoulder = "Tip and shoulder does not intersect each other.";

// Every tool type from its defaults, and the pointed and tapered types with a
// tip that ends within the flute. The defaults of those types (tip angle 1
// degree on a diameter of 1, taper 0.1 degree without outside diameter) have
// tips far longer than the tool, whose profiles would cross themselves.
std::vector<ToolCase> DefaultTools()
{
    return {
        {"FaceMill", Default<qvFaceMill>(), 2123,
         "Taper and shoulder does not intersect each other."},
        {"SpotDrill", Default<qvSpotDrill>(), 2112, kTipAboveShoulder},
        {"CtrDrill", Default<qvCtrDrill>(), 2112, kTipAboveShoulder},
        {"CSink", Default<qvCSink>(), 2112, kTipAboveShoulder},
        {"TapLH", Default<qvTapLH>(), 2112, kTipAboveShoulder},
        {"TapRH", Default<qvTapRH>(), 2112, kTipAboveShoulder},
        {"EndMill", Default<qvEndMill>()},
        {"SpherMill", Default<qvSpherMill>()},
        {"BullMill", Default<qvBullMill>()},
        {"RadMill", Default<qvRadMill>()},
        {"SlotMill", Default<qvSlotMill>()},
        {"ConvexTipMill", Default<qvConvexTipMill>()},
        {"LolMill", Default<qvLolMill>()},
        {"Drill", Default<qvDrill>()},
        {"Reamer", Default<qvReamer>()},
        {"CntrBore", Default<qvCntrBore>()},
        {"BoreBar", Default<qvBoreBar>()},
        {"BarrelMill", Default<qvBarrelMill>()},
        {"TaperMill", Default<qvTaperMill>()},
        {"DoveMill", Default<qvDoveMill>()},
        {"ChamferMill", Default<qvChamferMill>()},
        {"GenericRevolvedTool", ExampleGenericTool},
        {"FaceMill45", Made<qvFaceMill>(
                           []
                           {
                               // The taper runs from radius 5 out to radius 10 at 45 degrees, so
                               // it rises 5 and ends well under the shoulder at 25.
                               return qvFaceMill(10, Holder(), 40, 25, Arbor(), 0, 20, 45, 0,
                                                 Shoulder(10, 25, kMetric), kMetric);
                           })},
        {"SpotDrill90", Made<qvSpotDrill>(
                            [] {
                                // A 90 degree tip on a radius of 5 is a cone 5 high, far below the
                                // shoulder at 30.
                                return qvSpotDrill(10, Holder(), 40, 30, Arbor(), 90,
                                                   Shoulder(10, 30, kMetric), kMetric);
                            })},
        {"CtrDrill90", Made<qvCtrDrill>(
                           [] {
                               return qvCtrDrill(6, Holder(), 20, 15, Arbor(), 90, 60,
                                                 Shoulder(6, 15, kMetric), kMetric);
                           })},
        {"CSink90", Made<qvCSink>(
                        [] {
                            return qvCSink(10, Holder(), 40, 30, Arbor(), 0, 1, 90,
                                           Shoulder(10, 30, kMetric), kMetric);
                        })},
        {"TapLH118", Made<qvTapLH>(
                         []
                         {
                             // Half of 118 degrees is 59, so the cone is at most 5 / tan(59) = 3.0
                             // high and stays within the shoulder length of 30.
                             return qvTapLH(10, Holder(), 40, 30, Arbor(), 0, 1, 118, 1,
                                            Shoulder(10, 30, kMetric), kMetric);
                         })},
        {"TapRH118", Made<qvTapRH>(
                         []
                         {
                             return qvTapRH(10, Holder(), 40, 30, Arbor(), 0, 1, 118, 1,
                                            Shoulder(10, 30, kMetric), kMetric);
                         })},
    };
}

// Volume and surface of the solid of revolution of a half profile closed
// along the axis (Pappus, exact for the polygon).
void RevolvedVolumeAndSurface(const qv2dPolyLine<double>& profile, double& volume, double& surface)
{
    // The profile must have at least one point, because its first and last points are read below
    // to close the outline.
    std::vector<qvTPoint2d<double>> p;
    for (const auto& q : profile.GetPoints())
        p.push_back(q->GetCoordinates());
    // Close the outline with points on the axis at the last and first heights. If the profile
    // already starts or ends there, the extra segment has length 0 and adds nothing.
    p.push_back(qvTPoint2d<double>(0, p.back().y));
    p.insert(p.begin(), qvTPoint2d<double>(0, p.front().y));
    volume = 0;
    surface = 0;
    // For the profile (0,0), (3,0), (3,8) the side gives a volume of 8 * 27 * pi / 3 = 72 pi. The
    // surface is 9 pi for the bottom, 48 pi for the side and 9 pi for the top, 66 pi together.
    for (size_t i = 0; i + 1 < p.size(); ++i)
    {
        const qvTPoint2d<double>& a = p[i];
        const qvTPoint2d<double>& b = p[i + 1];
        // Frustum between the two radii.
        volume += M_PI * (b.y - a.y) * (a.x * a.x + a.x * b.x + b.x * b.x) / 3;
        // Lateral area of the frustum. With one radius 0 and equal heights it becomes the full
        // disc, so end faces are counted too.
        surface += M_PI * (a.x + b.x) * std::hypot(b.x - a.x, b.y - a.y);
    }
    // A profile listed from top to bottom sums to a negative volume. The sign is dropped only
    // after the sum, so that segments running back down an undercut still subtract.
    volume = std::fabs(volume);
}

class MeshesRevolvedDefaultTools : public testing::TestWithParam<ToolCase>
{
};

// Rows with a refusal code must throw while the tool is accepted; the others go on to the geometry
// checks.
TEST_P(MeshesRevolvedDefaultTools, MeshIsClosedOutwardAndHasThePappusVolume)
{
    const float chord = 0.01f;
    const misc::qvAutoPointer<qvTool> tool = GetParam().make();
    qvToolMeshCreator<float> creator(chord, 0.0f, kAllParts);
    if (GetParam().refusalCode != 0)
    {
        try
        {
            // The cast selects which visitor interface the tool dispatches on; the approximation
            // creator further down is passed as a qvToolVisitor instead.
            tool->AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
            ADD_FAILURE() << "meshed";
        }
        catch (const misc::qvException& e)
        {
            // The handler also catches derived classes, so typeid, which sees the dynamic type
            // through the reference, pins the exact class.
            EXPECT_EQ(typeid(e), typeid(qvcadcamException));
            EXPECT_EQ(e.GetErrorCode(), GetParam().refusalCode);
            EXPECT_EQ(e.GetErrorMessage(), GetParam().refusalText);
            EXPECT_TRUE(e.GetExceptionStack().empty());
        }
        // No creator was kept, so no mesh can be asked for.
        try
        {
            // The refusal must leave the creator without a result, not with a partly built mesh.
            creator.GetMesh(false);
            ADD_FAILURE() << "a mesh after the refusal";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
        }
        // The checks below need a mesh, which a refused tool does not have.
        return;
    }
    tool->AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
    const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
    // Fatal, since an empty mesh would make the checks that follow meaningless.
    ASSERT_GT(mesh->GetNumberOfTriangles(), 0u);
    EXPECT_EQ(mesh->GetUnits(), tool->GetUnits());
    EXPECT_EQ(CheckClosedOriented(*mesh), "");
    EXPECT_TRUE(NormalsFollowWinding(*mesh));

    // The reference volume comes from the 2D profile of the same tool, so it does not depend on
    // how the mesh was triangulated.
    qvRevolvedToolApproximationCreator<double> approximations(chord, 0.0);
    tool->AcceptVisitor(static_cast<qvToolVisitor&>(approximations));
    // All four part flags match kAllParts. The tolerance of 1e-5 is a thousandth of the chord, so
    // the error of the reference hardly counts in the comparison.
    const qv2dPolyLine<double> fine = approximations.GetApproximation()->GetPolygonizedProfile(
        qvProfilePartFlags(true, true, true, true), 1e-5);
    double volume = 0, surface = 0;
    // The allowed difference is a layer one chord thick over the whole surface. For a cylinder of
    // radius 3 and height 8 that is 0.01 * 66 pi = 2.07 on a volume of 226.2.
    RevolvedVolumeAndSurface(fine, volume, surface);
    const double meshVolume = SignedVolume(*mesh);
    // The signed volume is positive only if the triangles face outwards overall, which the
    // unsigned reference cannot show.
    EXPECT_GT(meshVolume, 0);
    // Facets and chords lie within the chord tolerance of the true surface.
    EXPECT_NEAR(meshVolume, volume, chord * surface);

    // Flipped, every triangle turns round; a second call builds the same mesh again.
    const misc::qvAutoPointer<qvTMesh<float>> flipped = creator.GetMesh(true);
    EXPECT_EQ(flipped->GetNumberOfTriangles(), mesh->GetNumberOfTriangles());
    // Reversed winding negates the signed volume; the margin is relative, so it suits small and
    // large tools alike.
    EXPECT_NEAR(SignedVolume(*flipped), -meshVolume, 1e-6 * meshVolume);
    EXPECT_EQ(creator.GetMesh(false)->GetNumberOfTriangles(), mesh->GetNumberOfTriangles());
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// limits what a row may be called.
std::string CaseName(const testing::TestParamInfo<ToolCase>& info)
{
    return info.param.name;
}

// The empty first argument leaves out the instantiation prefix, so test names begin with the suite
// name.
INSTANTIATE_TEST_SUITE_P(, MeshesRevolvedDefaultTools, testing::ValuesIn(DefaultTools()), CaseName);

TEST(MeshesRevolved, WireToolIsMeshedAsItsEndMill)
{
    const qvWireTool wire(6, 25, kInch);
    // The counterpart has the wire's diameter 6 and length 25, with default holder and arbor in
    // the same units.
    const qvEndMill endMill(6, qvHolderDefinition<double>(kInch), 25, 25,
                            qvArborDefinition<double>(kInch), kInch);
    // Both creators need the same chord, offset and part mask, or the meshes could not agree point
    // for point.
    qvToolMeshCreator<float> fromWire(0.001f, 0.0f, 1 | 2);
    qvToolMeshCreator<float> fromMill(0.001f, 0.0f, 1 | 2);
    wire.AcceptVisitor(static_cast<qvToolBranchVisitor&>(fromWire));
    endMill.AcceptVisitor(static_cast<qvToolBranchVisitor&>(fromMill));
    const misc::qvAutoPointer<qvTMesh<float>> a = fromWire.GetMesh(false);
    const misc::qvAutoPointer<qvTMesh<float>> b = fromMill.GetMesh(false);
    // Two empty meshes would pass the comparison below, so an empty one stops the test here.
    ASSERT_GT(a->GetNumberOfTriangles(), 0u);
    EXPECT_EQ(a->GetUnits(), kInch);
    // These counts must be fatal checks, because the loops index the second mesh with the sizes of
    // the first.
    ASSERT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints());
    ASSERT_EQ(a->GetNumberOfTriangles(), b->GetNumberOfTriangles());
    for (size_t i = 0; i < a->GetNumberOfPoints(); ++i)
    {
        const qvTPoint3d<float>& p = (*a->GetPointList())[i];
        const qvTPoint3d<float>& q = (*b->GetPointList())[i];
        // Exact equality is meant: the wire has to give the very same coordinates as the end mill,
        // not merely close ones.
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << i;
    }
    for (size_t i = 0; i < a->GetNumberOfTriangles(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ((*a->GetTriangleList())[i].m_vertexIndex[k],
                      (*b->GetTriangleList())[i].m_vertexIndex[k]);
}

TEST(MeshesRevolved, NoSelectedPartGivesAnEmptyMeshInTheToolUnits)
{
    const qvEndMill endMill(6, qvHolderDefinition<double>(kInch), 25, 25,
                            qvArborDefinition<double>(kInch), kInch);
    // Selecting no part is valid input: GetMesh returns a mesh without triangles, whereas a
    // creator that never accepted a tool throws.
    qvToolMeshCreator<float> creator(0.01f, 0.0f, 0);
    endMill.AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
    const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);
    // The units must come from the tool, as there is no geometry to carry them.
    EXPECT_EQ(mesh->GetUnits(), kInch);
}

TEST(MeshesRevolved, Errors)
{
    // run holds a whole failing scenario, so a case can fail in a constructor, in a visit or in
    // GetMesh.
    struct ErrorCase
    {
        const char* name;
        std::function<void()> run;
        uint32_t code;
        std::string message;
    };
    const std::vector<ErrorCase> cases = {
        {"no tool accepted", [] { qvToolMeshCreator<float>(0.01f, 0, 1).GetMesh(false); }, 0,
         "Accessing QV_NULL pointer"},
        {"wire tool in the revolved creator",
         [] { qvRevolvedToolMeshCreator<float>(qvWireTool(1, 2, kMetric), 0.01f, 0, 1); }, 0,
         "Not implemented for qvWireTool!"},
        {"lathe tool in the revolved creator",
         [] { qvRevolvedToolMeshCreator<float>(qvLatheTool(), 0.01f, 0, 1); }, 2176,
         "Couldn't handle qvLatheTool object"},
        {"abstract tool at the front door",
         []
         {
             // Overloads are chosen at compile time, so the cast reaches the Visit for the base
             // class although the object is an end mill. AcceptVisitor would have dispatched to
             // the concrete type.
             qvToolMeshCreator<float> creator(0.01f, 0, 1);
             creator.Visit(static_cast<const qvTool&>(qvEndMill()));
         },
         0, "Abstract class passed in ToolMeshCreator"},
        {"abstract revolved tool",
         []
         {
             // Constructing the creator with a concrete end mill must succeed; the error comes
             // from the direct call of the base class overload after it.
             const qvEndMill endMill;
             qvRevolvedToolMeshCreator<float> creator(endMill, 0.01f, 0, 1);
             creator.Visit(static_cast<const qvRevolvedTool&>(endMill));
         },
         0, "Abstract class passed in ToolMeshCreator"},
        {"chord tolerance too small",
         []
         {
             // The expected text shows the tolerance as 0 although 1e-7 is passed. The case does
             // not fix whether AcceptVisitor or GetMesh throws.
             qvToolMeshCreator<float> creator(1e-7f, 0, 1);
             qvEndMill().AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
             creator.GetMesh(false);
         },
         0, "Profile could not be revolved.(tolerance = 0)"},
    };
    for (const ErrorCase& c : cases)
    {
        // Adds the case name to failure output, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        try
        {
            c.run();
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), c.code);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
    }
}

// Wraps a half profile in a metric cutting part, returned through the base class pointer that the
// tool's part list stores.
misc::qvAutoPointer<qvToolPartDefinition<double>>
CuttingPart(const std::vector<qvTPoint2d<double>>& profile)
{
    return misc::qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        CreateProfileSolid<double>(profile.data(), static_cast<int>(profile.size()), kMetric)));
}

TEST(MeshesRevolved, GenericPartThatFallsApartWhenOffsetIsNamed)
{
    // Two blocks joined by a neck 2 wide: shrunk by 1.5 the neck vanishes and
    // the second part leaves two islands.
    const std::vector<qvTPoint2d<double>> block = {{0, 0}, {5, 0}, {5, 10}};
    // The neck has radius 1 between heights 4 and 5. An offset of 1.5 is more than that radius and
    // removes it, while the blocks of radius 5 keep 3.5.
    const std::vector<qvTPoint2d<double>> dumbbell = {{0, 0}, {5, 0}, {5, 4}, {1, 4},
                                                      {1, 5}, {5, 5}, {5, 9}, {0, 9}};
    struct PartsCase
    {
        const char* name;
        std::vector<std::vector<qvTPoint2d<double>>> parts;
        float tolerance;
        std::string message;
    };
    // The number in the message is the position of the failing part, counted from 1. Swapping the
    // two parts shows that it follows the order of the list. The texts end in a space, which is
    // compared too.
    const std::vector<PartsCase> cases = {
        {"second part",
         {block, dumbbell},
         1.5f,
         "Could not connect passed contours ( CUTTINGPART: 2 ) "},
        {"first part",
         {dumbbell, block},
         1.5f,
         "Could not connect passed contours ( CUTTINGPART: 1 ) "},
    };
    for (const PartsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvToolShaft::PartList parts;
        for (const auto& profile : c.parts)
            parts.push_back(CuttingPart(profile));
        const qvGenericRevolvedTool tool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                         qvArborDefinition<double>(12.0, 10.0, kMetric), parts,
                                         kMetric);
        // The second argument is the offset that shrinks the parts. Mask 1 keeps holder and arbor
        // out, so the message can concern nothing but the cutting parts.
        qvToolMeshCreator<float> creator(0.01f, c.tolerance, 1);
        try
        {
            // The error has to surface while the tool is accepted; GetMesh is not called here.
            tool.AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
    }
    // Shrunk by less than half the neck, the dumbbell stays one region.
    qvToolShaft::PartList parts;
    parts.push_back(CuttingPart(dumbbell));
    const qvGenericRevolvedTool tool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                     qvArborDefinition<double>(12.0, 10.0, kMetric), parts,
                                     kMetric);
    // An offset of 0.5 leaves the neck a radius of 0.5, so the two blocks stay joined.
    qvToolMeshCreator<float> creator(0.01f, 0.5f, 1);
    tool.AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator));
    const misc::qvAutoPointer<qvTMesh<float>> mesh = creator.GetMesh(false);
    EXPECT_EQ(CheckClosedOriented(*mesh), "");
    EXPECT_GT(SignedVolume(*mesh), 0);
}

typedef qvMeshFactory::ProfileList ProfileList;

// An empty list gives a valid profile without points, which differs from the null pointer also
// tested in ValidateProfilesMessages.
misc::qvAutoPointer<qv3dPolyLine<float>> Profile3d(const std::vector<std::array<float, 3>>& points)
{
    misc::qvAutoPointer<qv3dPolyLine<float>> profile(new qv3dPolyLine<float>());
    for (const auto& p : points)
        profile->AddPoint(qv3dPoint<float>(p[0], p[1], p[2]));
    return profile;
}

TEST(MeshesRevolved, CylinderProfileBecomesAClosedCylinder)
{
    qv2dPolyLine<double> flat;
    for (const qv2dPoint<double>& p :
         {qv2dPoint<double>(0, 0), qv2dPoint<double>(3, 0), qv2dPoint<double>(3, 8)})
        flat.AddPoint(p);
    // The conversion maps (x, y) to (x, 0, y) and, because this profile ends at radius 3, adds (0,
    // 0, 8) to close the top on the axis.
    const misc::qvAutoPointer<qv3dPolyLine<float>> profile = ConvertProfileTo3d(flat);
    // Plain arrays can be compared and printed by EXPECT_EQ. Exact comparison works because these
    // small whole numbers have exact float values.
    std::vector<std::array<float, 3>> got;
    for (const auto& p : profile->GetPoints())
        got.push_back({p->GetX(), p->GetY(), p->GetZ()});
    EXPECT_EQ(got, (std::vector<std::array<float, 3>>{{0, 0, 0}, {3, 0, 0}, {3, 0, 8}, {0, 0, 8}}));

    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        ProfileList meridians;
        // Fills meridians with copies of the profile turned about the axis; the chord tolerance
        // decides how many there are.
        qvRevolveProfileSrv<float>(0.001f).Revolve(profile, meridians, true, 2, true);
        // The 3 after flip asks for both end caps; DescendingAndOffAxisProfilesAreCappedOutwards
        // passes 0 there to leave them out.
        const misc::qvAutoPointer<qvContainerMesh<float>> mesh =
            qvMeshFactory::CreateMeshFromProfiles(kMetric, meridians, flip, 3, 2, 0, 0);
        EXPECT_EQ(CheckClosedOriented(*mesh), "");
        const double n = static_cast<double>(meridians.size());
        // Area of the regular n-gon inscribed in the circle of radius 3, so the volume can be
        // checked tightly instead of against the round cylinder. With n = 4 it would be 0.5 * 4 *
        // 9 * 1 = 18, against 28.3 for the circle. It relies on the list not repeating the first
        // meridian at the end.
        const double polygonArea = 0.5 * n * 9 * std::sin(2 * M_PI / n);
        EXPECT_NEAR(SignedVolume(*mesh), (flip ? -1 : 1) * polygonArea * 8, 1e-3);
    }
}

TEST(MeshesRevolved, DescendingAndOffAxisProfilesAreCappedOutwards)
{
    // Descending, not touching the axis: both cap fans are needed.
    const misc::qvAutoPointer<qv3dPolyLine<float>> profile = Profile3d({{2, 0, 5}, {2, 0, 1}});
    // The 3D profile is passed on as it stands, without ConvertProfileTo3d, so no axis points are
    // added and the ends remain open rings.
    ProfileList meridians;
    qvRevolveProfileSrv<float>(0.01f).Revolve(profile, meridians, true, 2, true);
    const misc::qvAutoPointer<qvContainerMesh<float>> capped =
        qvMeshFactory::CreateMeshFromProfiles(kMetric, meridians, false, 3, 2, 0, 0);
    EXPECT_EQ(CheckClosedOriented(*capped), "");
    // The profile runs from height 5 down to 1, yet the faces must still point outwards without
    // flip being set.
    EXPECT_GT(SignedVolume(*capped), 0);
    const misc::qvAutoPointer<qvContainerMesh<float>> open =
        qvMeshFactory::CreateMeshFromProfiles(kMetric, meridians, false, 0, 2, 0, 0);
    // A non-empty result describes a defect; here the two open ends must be reported.
    EXPECT_NE(CheckClosedOriented(*open), "");
    // A cap is a fan with one triangle per meridian, so two caps add 2n triangles, for example 16
    // with 8 meridians.
    EXPECT_EQ(open->GetNumberOfTriangles() + 2 * meridians.size(), capped->GetNumberOfTriangles());
}

TEST(MeshesRevolved, ValidateProfilesMessages)
{
    const std::string prefix = "qvMeshFactory::ValidateProfiles -> ";
    struct ValidateCase
    {
        const char* name;
        ProfileList profiles;
        std::string message;
    };
    // A list with too few profiles or unequal point counts gets a text of its own. A first profile
    // without points and a null entry both end in the null pointer text.
    const std::vector<ValidateCase> cases = {
        {"one profile",
         {Profile3d({{1, 0, 0}, {1, 0, 1}})},
         prefix + "Profile list must contain at least two profiles!"},
        {"no profiles", {}, prefix + "Profile list must contain at least two profiles!"},
        {"different counts",
         {Profile3d({{1, 0, 0}, {1, 0, 1}}), Profile3d({{0, 1, 0}, {0, 1, 1}, {0, 0, 2}})},
         prefix + "All profiles must contain the same number of points!"},
        {"empty first", {Profile3d({}), Profile3d({})}, "Accessing QV_NULL pointer"},
        {"missing profile",
         {Profile3d({{1, 0, 0}}), misc::qvAutoPointer<qv3dPolyLine<float>>()},
         "Accessing QV_NULL pointer"},
    };
    for (const ValidateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            // The result is dropped, since the call is made for its exception alone.
            qvMeshFactory::CreateMeshFromProfiles(kMetric, c.profiles, false, 3, 2, 0, 0);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), c.message);
        }
    }
}

} // namespace

} // namespace test_meshes_revolved
