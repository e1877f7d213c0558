/*
 * Checks how the machine model's kinematic objects place, scale, colour and copy themselves and
 * how they receive visitors. Matrices are compared with values worked out by the helpers of
 * machine_model_oracle, whose RecordingObserver also keeps the order of notices and the placement
 * stored when each one arrived. MeshKinds and Kinds are tables of factories, so one test body runs
 * over a whole list of classes. TriangleMesh is fed with the same three points each time, which
 * lets a scaling test compare a changed mesh with a new copy of its starting points. The verifier
 * and the two overload recorders replace a real receiver and write down what reached them.
 */
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolMeshCreator.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvKinematicObjectTypeValidator.h"
#include "post/tests/machine_model_oracle.h"
#include "testing/qvRecordingVerifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_kinematic_objects
{

namespace
{

using namespace machine_model_oracle;
using cadcam::qvTPoint3d;
using measures::qvUnitsFactory;
using veskan::mkdKinematicObject;
using veskan::mkdMatrix;
using veskan::mkdMeshPointer;

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;

// Notes the mesh colours it is given.
class ColourRecordingVerifier : public qvtest::RecordingVerifier
{
public:
    struct Colour
    {
        float red, green, blue, alpha;
    };
    // One entry per call, in call order, so that both the number of calls and their values can be
    // checked.
    std::vector<Colour> m_colours;

    // Does not pass the call on to the base class. The stock test counts on this when it expects
    // m_calls to stay empty.
    void SetMeshColor(float red, float green, float blue, float alpha) override
    {
        m_colours.push_back(Colour{red, green, blue, alpha});
    }
};

// Colour and alpha are set by separate calls, because qvColor is built here from the three colour
// parts alone.
mmedia::qvAppearance Appearance(float red, float green, float blue, float alpha)
{
    mmedia::qvAppearance appearance;
    appearance.SetColor(mmedia::qvColor(red, green, blue));
    appearance.SetAlpha(alpha);
    return appearance;
}

// The coordinates differ from each other and none is zero, so a skipped, swapped or doubly scaled
// coordinate gives a different number. Each call returns a new vector, which no scaling of a mesh
// can have touched.
std::vector<qvTPoint3d<float>> Points()
{
    return {qvTPoint3d<float>(1.5f, -2.25f, 3.0f), qvTPoint3d<float>(10.0f, 0.5f, -7.75f),
            qvTPoint3d<float>(-4.0f, 8.0f, 0.1f)};
}

// The world matrix is the placement times the local matrix, in that order. Two distinct matrices
// are used so that a product in the wrong order, or one that leaves out a factor, does not match.
TEST(KinematicObjectPlacement, WithoutObserverOnlyThePlacementChanges)
{
    veskan::mkdCoordinateTransform transform("t", kMetric);
    const mkdMatrix local = DistinctMatrix(1.0f);
    transform.SetLocalMatrix(local);
    const mkdMatrix placement = DistinctMatrix(-3.0f);
    transform.SetMatrix(placement);
    ExpectMatrixEqual(transform.GetMatrix(), placement);
    ExpectMatrixEqual(transform.GetLocalMatrix(), local);
    // Neither setter writes the initial value, so it is still the identity it had after
    // construction.
    ExpectMatrixEqual(transform.GetInitialValue(), veskan::IdentityMatrix());
    // The world matrix is a computed float product, so it is compared within tolerances, while the
    // stored matrices above must match exactly.
    ExpectMatrixNear(transform.GetWorldMatrix(), ExactProduct(ToExact(placement), ToExact(local)),
                     1e-4L, 1e-5L);
}

// Fixes the order that observers rely on. A placement notice comes before the new matrix is
// stored, and a world notice comes after it. A geometry gives the first kind, a transform gives
// both.
TEST(KinematicObjectPlacement, TheObserverSeesTheOldPlacementThenTheWorldMatrix)
{
    RecordingObserver observer;
    veskan::mkdPolygonalGeometry geometry("g", mkdMeshPointer(), "", kMetric);
    geometry.SetObserver(&observer);
    const mkdMatrix first = DistinctMatrix(2.0f);
    geometry.SetMatrix(first);
    geometry.SetMatrix(DistinctMatrix(5.0f));
    ASSERT_EQ(observer.m_notices.size(), 2u);
    // For a placement notice, first is the old matrix and second the new one. For a world notice,
    // first is the new world matrix.
    EXPECT_FALSE(observer.m_notices[0].world);
    EXPECT_EQ(observer.m_notices[0].object, &geometry);
    ExpectMatrixEqual(observer.m_notices[0].first, veskan::IdentityMatrix());
    ExpectMatrixEqual(observer.m_notices[0].second, first);
    // The object still held the identity when it gave notice. An observer that reads the placement
    // during this call therefore sees the old one.
    ExpectMatrixEqual(observer.m_notices[0].storedPlacement, veskan::IdentityMatrix());
    // The second change starts from what the first one stored, so the old matrix is now the first
    // placement.
    ExpectMatrixEqual(observer.m_notices[1].first, first);
    ExpectMatrixEqual(observer.m_notices[1].storedPlacement, first);

    // The same observer serves the transform, so the two notices of the geometry must go before
    // counting starts again.
    observer.m_notices.clear();
    veskan::mkdCoordinateTransform transform("t", kMetric);
    transform.SetObserver(&observer);
    const mkdMatrix local = DistinctMatrix(0.5f);
    transform.SetLocalMatrix(local);
    const mkdMatrix placement = DistinctMatrix(-1.0f);
    transform.SetMatrix(placement);
    // One notice comes from SetLocalMatrix and two from SetMatrix, first the placement and then
    // the world matrix that follows from it.
    ASSERT_EQ(observer.m_notices.size(), 3u);
    // The local change alone is a world change.
    EXPECT_TRUE(observer.m_notices[0].world);
    // The placement is still the identity here, so the world matrix equals the local one without
    // rounding.
    ExpectMatrixEqual(observer.m_notices[0].first, local);
    EXPECT_FALSE(observer.m_notices[1].world);
    ExpectMatrixEqual(observer.m_notices[1].storedPlacement, veskan::IdentityMatrix());
    ExpectMatrixEqual(observer.m_notices[1].second, placement);
    EXPECT_TRUE(observer.m_notices[2].world);
    // By now the placement is stored, so an observer may read it, or the world matrix, back from
    // the object.
    ExpectMatrixEqual(observer.m_notices[2].storedPlacement, placement);
    ExpectMatrixEqual(observer.m_notices[2].first, transform.GetWorldMatrix());
    ExpectMatrixNear(observer.m_notices[2].first, ExactProduct(ToExact(placement), ToExact(local)),
                     1e-4L, 1e-5L);

    // Cleared, the observer hears nothing more.
    transform.SetObserver(nullptr);
    transform.SetMatrix(local);
    EXPECT_EQ(observer.m_notices.size(), 3u);
}

// Copying a work piece copies the pointers to observer and mesh. Both objects then report to the
// same observer, and scaling the mesh through one would be seen through the other.
TEST(KinematicObjectPlacement, ACopyKeepsTheObserverAndSharesTheMesh)
{
    RecordingObserver observer;
    const mkdMeshPointer mesh = TriangleMesh(Points());
    veskan::mkdWorkPiece original("part", mesh, "part.stl", kMetric);
    original.SetObserver(&observer);
    const veskan::mkdWorkPiece copy(original);
    EXPECT_EQ(copy.GetObserver(), &observer);
    EXPECT_EQ(copy.GetMesh().GetPointer(), mesh.GetPointer());
    EXPECT_EQ(copy.GetName(), "part");
    EXPECT_EQ(copy.GetFileName(), "part.stl");
}

// The local, world and placement matrices are given other values than the identity, and they are
// read before the call, so any scaling of them would show in the exact comparisons afterwards.
TEST(KinematicObjectScaling, ATransformScalesOnlyTheTranslationOfItsInitialValue)
{
    veskan::mkdCoordinateTransform transform("t", kMetric);
    const mkdMatrix initial = DistinctMatrix(0.0f);
    transform.SetInitialValue(initial);
    transform.SetLocalMatrix(DistinctMatrix(7.0f));
    transform.SetMatrix(DistinctMatrix(9.0f));
    // Taken as copies before Scale, since the transform itself is about to change.
    const mkdMatrix local = transform.GetLocalMatrix();
    const mkdMatrix world = transform.GetWorldMatrix();
    const mkdMatrix placement = transform.GetMatrix();

    transform.Scale(qvUnitsFactory::INCH, 25.4);

    // Column 3 of the first three rows is the translation. The rotation part has no length in it
    // and must keep its values. The product uses 25.4f because the comparison is exact and a
    // double factor could round differently.
    mkdMatrix expected = initial;
    for (int row = 0; row < 3; ++row)
        expected(row, 3) = initial(row, 3) * 25.4f;
    ExpectMatrixEqual(transform.GetInitialValue(), expected);
    ExpectMatrixEqual(transform.GetLocalMatrix(), local);
    ExpectMatrixEqual(transform.GetWorldMatrix(), world);
    ExpectMatrixEqual(transform.GetMatrix(), placement);
}

// One kind of geometry with a mesh, built around the given mesh.
struct MeshKind
{
    const char* name;
    // Returns a raw pointer that the caller owns. The tests put it in a unique_ptr at once.
    std::function<mkdKinematicObject*(const mkdMeshPointer&)> make;
};

// The listed classes take the mesh in their constructor, apart from the dynamic geometry. A new
// class that carries a mesh gets its scaling checks by an entry here.
std::vector<MeshKind> MeshKinds()
{
    return {
        {"Polygonal", [](const mkdMeshPointer& m)
         { return new veskan::mkdPolygonalGeometry("g", m, "g.stl", kMetric); }},
        {"Dynamic",
         [](const mkdMeshPointer& m)
         {
             veskan::mkdDynamicGeometry* dynamic =
                 new veskan::mkdDynamicGeometry("d", "d.stl", kMetric);
             // The constructor takes no mesh, so it has to be set before the object can be scaled
             // like the others.
             dynamic->SetMesh(m);
             return dynamic;
         }},
        {"Stock", [](const mkdMeshPointer& m)
         { return new veskan::mkdStockGeometry("s", m, "s.stl", kMetric); }},
        {"InitialStock", [](const mkdMeshPointer& m)
         { return new veskan::mkdInitialStock("i", m, "i.stl", kMetric); }},
        {"WorkPiece", [](const mkdMeshPointer& m)
         { return new veskan::mkdWorkPiece("w", m, "w.stl", kMetric); }},
        {"Fixture",
         [](const mkdMeshPointer& m) { return new veskan::mkdFixture("f", m, "f.stl", kMetric); }},
        {"WireEDMHead", [](const mkdMeshPointer& m)
         { return new veskan::mkdWireEDMHead("e", m, "e.stl", "head", kMetric); }},
    };
}

// Returns a copy of the points as they are now, so a later scaling does not alter a result already
// taken. The mesh pointer is dereferenced and must not be empty.
std::vector<qvTPoint3d<float>> MeshPoints(const mkdMeshPointer& mesh)
{
    return *mesh->GetPointList();
}

// Scaling writes into the mesh that was handed in instead of making a new one. The vertices are
// read through a second pointer to that mesh, which would keep its old values if the object had
// replaced its own mesh.
TEST(KinematicObjectScaling, EveryMeshKindScalesItsSharedVerticesInPlace)
{
    for (const MeshKind& kind : MeshKinds())
    {
        SCOPED_TRACE(kind.name);
        const mkdMeshPointer mesh = TriangleMesh(Points());
        const mkdMeshPointer sharer = mesh;
        std::unique_ptr<mkdKinematicObject> object(kind.make(mesh));
        // Scaling moves vertices and must not touch the triangles, so their number is noted first
        // and compared at the end.
        const unsigned int triangles = mesh->GetNumberOfTriangles();
        object->Scale(qvUnitsFactory::INCH, 25.4);
        const std::vector<qvTPoint3d<float>> points = Points();
        ASSERT_EQ(MeshPoints(sharer).size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // The match is exact, so the factor has to be applied once and as a float. For the
            // second point, x goes from 10 to 10 * 25.4 = 254.
            EXPECT_EQ(MeshPoints(sharer)[i].x, points[i].x * 25.4f);
            EXPECT_EQ(MeshPoints(sharer)[i].y, points[i].y * 25.4f);
            EXPECT_EQ(MeshPoints(sharer)[i].z, points[i].z * 25.4f);
        }
        EXPECT_EQ(mesh->GetNumberOfTriangles(), triangles);
    }
}

TEST(KinematicObjectScaling, AUnitsChangeScalesTheMesh)
{
    const mkdMeshPointer mesh = TriangleMesh(Points());
    veskan::mkdFixture fixture("f", mesh, "", qvUnitsFactory::INCH);
    fixture.SetUnits(qvUnitsFactory::METRIC);
    EXPECT_EQ(fixture.GetUnits(), qvUnitsFactory::METRIC);
    EXPECT_FLOAT_EQ(MeshPoints(mesh)[1].x, 10.0f * 25.4f);
}

// One factor with its expected outcome. A case with a text expects an error, and a case without
// one expects the call to return.
struct ScaleCase
{
    const char* name;
    double factor;
    // When set, the object is built around an empty mesh pointer, and there are no vertices to
    // compare.
    bool emptyMesh;
    // Compared only when text is set, since the check of the error is the one place that reads it.
    uint32_t code;
    const char* text; // null: no error
    // Tells whether the vertices end up multiplied by the factor or keep their values. It has no
    // effect for an empty mesh.
    bool changes;
};

// Adds nothing to the gtest base. It gives the parameterised test its name and its parameter type.
class PolygonalScaling : public testing::TestWithParam<ScaleCase>
{
};

// Each case runs for all entries of MeshKinds, so the classes must agree on which factors they
// refuse and which they take as one. After a refusal the vertices are compared too, so an error
// raised halfway through the scaling would be noticed.
TEST_P(PolygonalScaling, RefusedOrNeutralFactorsLeaveTheMeshAsItWas)
{
    const ScaleCase& param = GetParam();
    for (const MeshKind& kind : MeshKinds())
    {
        SCOPED_TRACE(kind.name);
        const mkdMeshPointer mesh = param.emptyMesh ? mkdMeshPointer() : TriangleMesh(Points());
        std::unique_ptr<mkdKinematicObject> object(kind.make(mesh));
        // Wrapped in a lambda so that ExpectError can make the call itself and catch what it
        // throws.
        const auto scale = [&] { object->Scale(qvUnitsFactory::INCH, param.factor); };
        if (param.text != nullptr)
            ExpectError(scale, param.code, param.text);
        else
            scale();
        // MeshPoints would dereference the empty pointer, so the case ends with the check of the
        // error.
        if (param.emptyMesh)
            continue;
        const std::vector<qvTPoint3d<float>> points = Points();
        // The factor is narrowed to float before it multiplies. For 1.000002 that gives about
        // 1.00000203, which is 17 float steps above one, so the change remains visible in x.
        const float factor = param.changes ? static_cast<float>(param.factor) : 1.0f;
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(MeshPoints(mesh)[i].x, param.changes ? points[i].x * factor : points[i].x);
    }
}

// 1.0000005 counts as one and 1.000002 does not, so the tolerance lies between them. As a float
// the smaller factor is still four steps above one, so applying it would change x. The factor
// 1e-13 is positive and yet refused, so the lower limit lies somewhat above zero. An empty mesh is
// reported even for factor 0, which means the mesh is checked before the factor. The last argument
// makes the case name part of the test name.
INSTANTIATE_TEST_SUITE_P(
    , PolygonalScaling,
    testing::Values(ScaleCase{"NearlyOne", 1.0000005, false, 0, nullptr, false},
                    ScaleCase{"One", 1.0, false, 0, nullptr, false},
                    ScaleCase{"JustBeyondTheUnitTolerance", 1.000002, false, 0, nullptr, true},
                    ScaleCase{"Zero", 0.0, false, 0,
                              "Scale factor should be strictly greater than zero", false},
                    ScaleCase{"Negative", -1.0, false, 0,
                              "Scale factor should be strictly greater than zero", false},
                    ScaleCase{"Tiny", 1e-13, false, 0,
                              "Scale factor should be strictly greater than zero", false},
                    ScaleCase{"EmptyMeshAtOne", 1.0, true, 0, "Accessing QV_NULL pointer", false},
                    ScaleCase{"EmptyMeshAtZero", 0.0, true, 0, "Accessing QV_NULL pointer", false},
                    ScaleCase{"EmptyMesh", 25.4, true, 0, "Accessing QV_NULL pointer", false}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The dynamic geometry has to be given a mesh before it can be scaled, and until then its version
// is 0. The tool path accepts the same call without error, because there are no vertices that it
// would need.
TEST(KinematicObjectScaling, ADynamicGeometryStartsWithoutMeshAndAToolPathHasNone)
{
    veskan::mkdDynamicGeometry dynamic("d", "d.stl", kMetric);
    EXPECT_TRUE(dynamic.GetMesh().IsNull());
    EXPECT_EQ(dynamic.GetVersion(), 0);
    ExpectError([&] { dynamic.Scale(qvUnitsFactory::INCH, 25.4); }, 0, "Accessing QV_NULL pointer");
    veskan::mkdToolpathGeometry toolpath("tp", "path.nc", kMetric);
    toolpath.Scale(qvUnitsFactory::INCH, 25.4);
    EXPECT_EQ(toolpath.GetFileName(), "path.nc");
}

// The first call to SetAppearance sets both the default and the current appearance, and later
// calls replace only the current one. The default red therefore stays 0.1 while the current red
// becomes 0.9.
TEST(KinematicObjectAppearance, TheFirstAppearanceStaysTheDefault)
{
    veskan::mkdFixture fixture("f", mkdMeshPointer(), "", kMetric);
    fixture.SetAppearance(Appearance(0.1f, 0.2f, 0.3f, 0.25f));
    fixture.SetAppearance(Appearance(0.9f, 0.8f, 0.7f, 0.5f));
    EXPECT_EQ(fixture.GetDefaultAppearance().GetColor().GetRed(), 0.1f);
    EXPECT_EQ(fixture.GetDefaultAppearance().GetAlpha(), 0.25f);
    EXPECT_EQ(fixture.GetAppearance().GetColor().GetRed(), 0.9f);
    EXPECT_EQ(fixture.GetAppearance().GetAlpha(), 0.5f);
    // Its own appearance given back changes nothing.
    fixture.SetAppearance(fixture.GetAppearance());
    EXPECT_EQ(fixture.GetAppearance().GetColor().GetGreen(), 0.8f);
}

// The verifier gets one minus the alpha of the appearance. An alpha of 0.25 arrives as 0.75, and
// an alpha of 1 arrives as 0.
TEST(KinematicObjectAppearance, AStockHandsItsColourAndOpacityToItsVerifier)
{
    veskan::mkdStockGeometry stock("stock", TriangleMesh(Points()), "", kMetric);
    // Without a verifier there is nothing more to it.
    stock.SetAppearance(Appearance(0.5f, 0.5f, 0.5f, 0.0f));
    ColourRecordingVerifier verifier;
    // Attaching a verifier sends it no colour. The two entries counted below come from the two
    // calls that follow.
    stock.SetVerifier(&verifier);
    stock.SetAppearance(Appearance(0.25f, 0.5f, 0.75f, 0.25f));
    stock.SetAppearance(Appearance(1.0f, 0.0f, 0.125f, 1.0f));
    ASSERT_EQ(verifier.m_colours.size(), 2u);
    EXPECT_EQ(verifier.m_colours[0].red, 0.25f);
    EXPECT_EQ(verifier.m_colours[0].green, 0.5f);
    EXPECT_EQ(verifier.m_colours[0].blue, 0.75f);
    EXPECT_EQ(verifier.m_colours[0].alpha, 0.75f);
    EXPECT_EQ(verifier.m_colours[1].red, 1.0f);
    EXPECT_EQ(verifier.m_colours[1].blue, 0.125f);
    EXPECT_EQ(verifier.m_colours[1].alpha, 0.0f);
    // The colour is the one thing passed on, so a change of appearance does not make the verifier
    // do any other recorded work.
    EXPECT_TRUE(verifier.m_calls.empty());
    // The default was fixed by the call made before a verifier was attached.
    EXPECT_EQ(stock.GetDefaultAppearance().GetColor().GetRed(), 0.5f);

    // Once detached, the verifier hears of no further colours. It is also declared after the stock
    // and so destroyed before it, and the stock then keeps no pointer to it.
    stock.SetVerifier(nullptr);
    stock.SetAppearance(Appearance(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(verifier.m_colours.size(), 2u);
}

// Makes a new tool on each call. A test that compares tool pointers has to call it once and keep
// the result.
misc::qvAutoPointer<cadcam::qvTool> EndMill()
{
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

// The expected mesh is built here with qvToolMeshCreator from the same tool and tolerance, and
// compared by its numbers of triangles and points. Two tolerances are used to show that the
// argument has an influence on the mesh.
TEST(KinematicObjectHeldTool, TheMeshIsTheToolMeshOfAllPartsAtTheGivenTolerance)
{
    const misc::qvAutoPointer<cadcam::qvTool> tool = EndMill();
    std::vector<std::size_t> triangleCounts;
    for (const double tolerance : {0.001, 1.0})
    {
        SCOPED_TRACE(tolerance);
        // The four red values differ, so two appearances stored in each other's place would be
        // found below.
        const veskan::mkdHeldTool held("tool", tool, tolerance, "tool.stl",
                                       Appearance(0.1f, 0, 0, 0), Appearance(0.2f, 0, 0, 0),
                                       Appearance(0.3f, 0, 0, 0), Appearance(0.4f, 0, 0, 0),
                                       kMetric);
        cadcam::qvToolMeshCreator<float> creator(static_cast<float>(tolerance), 0.0f, 15);
        // The cast hands the creator over as a qvToolBranchVisitor, so the tool calls back through
        // that interface.
        tool->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(creator));
        const mkdMeshPointer expected = creator.GetMesh(false);
        ASSERT_FALSE(held.GetMesh().IsNull());
        EXPECT_EQ(held.GetMesh()->GetNumberOfTriangles(), expected->GetNumberOfTriangles());
        EXPECT_EQ(MeshPoints(held.GetMesh()).size(), MeshPoints(expected).size());
        triangleCounts.push_back(held.GetMesh()->GetNumberOfTriangles());
        // The held tool keeps the given instance and does not make a tool of its own.
        EXPECT_EQ(held.GetTool().GetPointer(), tool.GetPointer());
        EXPECT_EQ(held.GetMeshTolerance(), tolerance);
        EXPECT_EQ(held.GetFileName(), "tool.stl");
        // The arguments come as holder, arbor, non-cutting and cutting part.
        EXPECT_EQ(held.GetHolderAppearance().GetColor().GetRed(), 0.1f);
        EXPECT_EQ(held.GetArborAppearance().GetColor().GetRed(), 0.2f);
        EXPECT_EQ(held.GetNonCuttingAppearance().GetColor().GetRed(), 0.3f);
        EXPECT_EQ(held.GetCuttingAppearance().GetColor().GetRed(), 0.4f);
    }
    // The first count belongs to tolerance 0.001 and the second to 1.0. The finer one must need
    // more triangles, otherwise the tolerance was ignored or the part has no curved surface.
    EXPECT_GT(triangleCounts[0], triangleCounts[1]);
}

// The constructor itself throws, so there is never a held tool without a tool, and the mesh code
// need not deal with that case.
TEST(KinematicObjectHeldTool, AHeldToolNeedsATool)
{
    ExpectError(
        []
        {
            veskan::mkdHeldTool("tool", misc::qvAutoPointer<cadcam::qvTool>(), 0.01, "",
                                mmedia::qvAppearance(), mmedia::qvAppearance(),
                                mmedia::qvAppearance(), mmedia::qvAppearance(), kMetric);
        },
        0, "Accessing QV_NULL pointer");
}

// The overloads in their binding order.
enum Overload
{
    WIRE_EDM_HEAD,
    INITIAL_STOCK,
    STOCK,
    FIXTURE,
    WORK_PIECE,
    TRANSLATIONAL_AXIS,
    ROTATIONAL_AXIS,
    COORDINATE_TRANSFORM,
    HELD_TOOL,
    TOOLPATH,
    POLYGONAL,
    KINEMATIC_OBJECT
};

// Notes each call in a vector instead of keeping the last one, so an object that calls two
// overloads, or none, is told apart from one that calls the right overload once.
class OverloadRecorder : public veskan::mkdKOVisitor
{
public:
    std::vector<Overload> m_seen;
    void Visit(veskan::mkdWireEDMHead&) override { m_seen.push_back(WIRE_EDM_HEAD); }
    void Visit(veskan::mkdInitialStock&) override { m_seen.push_back(INITIAL_STOCK); }
    void Visit(veskan::mkdStockGeometry&) override { m_seen.push_back(STOCK); }
    void Visit(veskan::mkdFixture&) override { m_seen.push_back(FIXTURE); }
    void Visit(veskan::mkdWorkPiece&) override { m_seen.push_back(WORK_PIECE); }
    void Visit(veskan::mkdTranslationalAxis&) override { m_seen.push_back(TRANSLATIONAL_AXIS); }
    void Visit(veskan::mkdRotationalAxis&) override { m_seen.push_back(ROTATIONAL_AXIS); }
    void Visit(veskan::mkdCoordinateTransform&) override { m_seen.push_back(COORDINATE_TRANSFORM); }
    void Visit(veskan::mkdHeldTool&) override { m_seen.push_back(HELD_TOOL); }
    void Visit(veskan::mkdToolpathGeometry&) override { m_seen.push_back(TOOLPATH); }
    void Visit(veskan::mkdPolygonalGeometry&) override { m_seen.push_back(POLYGONAL); }
    // Meant for the base class. No entry of Kinds expects it, so a class whose Accept ends here
    // fails its case.
    void Visit(mkdKinematicObject&) override { m_seen.push_back(KINEMATIC_OBJECT); }
};

// Does the same for the const interface, which has its own set of overloads and is reached through
// the const version of Accept.
class ConstOverloadRecorder : public veskan::mkdKOConstVisitor
{
public:
    std::vector<Overload> m_seen;
    void Visit(const veskan::mkdWireEDMHead&) override { m_seen.push_back(WIRE_EDM_HEAD); }
    void Visit(const veskan::mkdInitialStock&) override { m_seen.push_back(INITIAL_STOCK); }
    void Visit(const veskan::mkdStockGeometry&) override { m_seen.push_back(STOCK); }
    void Visit(const veskan::mkdFixture&) override { m_seen.push_back(FIXTURE); }
    void Visit(const veskan::mkdWorkPiece&) override { m_seen.push_back(WORK_PIECE); }
    void Visit(const veskan::mkdTranslationalAxis&) override
    {
        m_seen.push_back(TRANSLATIONAL_AXIS);
    }
    void Visit(const veskan::mkdRotationalAxis&) override { m_seen.push_back(ROTATIONAL_AXIS); }
    void Visit(const veskan::mkdCoordinateTransform&) override
    {
        m_seen.push_back(COORDINATE_TRANSFORM);
    }
    void Visit(const veskan::mkdHeldTool&) override { m_seen.push_back(HELD_TOOL); }
    void Visit(const veskan::mkdToolpathGeometry&) override { m_seen.push_back(TOOLPATH); }
    void Visit(const veskan::mkdPolygonalGeometry&) override { m_seen.push_back(POLYGONAL); }
    void Visit(const mkdKinematicObject&) override { m_seen.push_back(KINEMATIC_OBJECT); }
};

struct KindCase
{
    const char* name;
    // Returns a new object that the caller owns. A factory is stored instead of an object, so each
    // test gets one that no other test has changed.
    std::function<mkdKinematicObject*()> make;
    // The overload that must be reached, which need not carry the name of the class, as the
    // dynamic geometry shows.
    Overload expected;
};

std::vector<KindCase> Kinds()
{
    // The axis lambdas capture this by value, because they are called after the function has
    // returned.
    const qvTPoint3d<float> z(0, 0, 1);
    return {
        {"WireEDMHead",
         [] { return new veskan::mkdWireEDMHead("e", mkdMeshPointer(), "", "h", kMetric); },
         WIRE_EDM_HEAD},
        {"InitialStock",
         [] { return new veskan::mkdInitialStock("i", mkdMeshPointer(), "", kMetric); },
         INITIAL_STOCK},
        {"Stock", [] { return new veskan::mkdStockGeometry("s", mkdMeshPointer(), "", kMetric); },
         STOCK},
        {"Fixture", [] { return new veskan::mkdFixture("f", mkdMeshPointer(), "", kMetric); },
         FIXTURE},
        {"WorkPiece", [] { return new veskan::mkdWorkPiece("w", mkdMeshPointer(), "", kMetric); },
         WORK_PIECE},
        {"TranslationalAxis", [z] { return new veskan::mkdTranslationalAxis("x", z, kMetric); },
         TRANSLATIONAL_AXIS},
        {"RotationalAxis",
         [z] { return new veskan::mkdRotationalAxis("c", z, qvTPoint3d<float>(), kMetric); },
         ROTATIONAL_AXIS},
        {"CoordinateTransform", [] { return new veskan::mkdCoordinateTransform("t", kMetric); },
         COORDINATE_TRANSFORM},
        {"HeldTool",
         []
         {
             // A real tool is needed here, since the constructor refuses an empty one. The mesh
             // pointers of the other entries may be empty because visiting does not touch them.
             return new veskan::mkdHeldTool("h", EndMill(), 0.5, "", mmedia::qvAppearance(),
                                            mmedia::qvAppearance(), mmedia::qvAppearance(),
                                            mmedia::qvAppearance(), kMetric);
         },
         HELD_TOOL},
        {"Toolpath", [] { return new veskan::mkdToolpathGeometry("p", "", kMetric); }, TOOLPATH},
        {"Polygonal",
         [] { return new veskan::mkdPolygonalGeometry("g", mkdMeshPointer(), "", kMetric); },
         POLYGONAL},
        // Dynamic geometry visits as a polygonal geometry.
        {"Dynamic", [] { return new veskan::mkdDynamicGeometry("d", "", kMetric); }, POLYGONAL},
    };
}

// Both versions of Accept are tried on the same object. Comparing with a vector of one element
// demands exactly one call of the expected overload.
TEST(KinematicObjectVisitors, EachKindReachesTheOverloadOfItsClass)
{
    for (const KindCase& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<mkdKinematicObject> object(kind.make());
        OverloadRecorder visitor;
        object->Accept(visitor);
        ConstOverloadRecorder constVisitor;
        // The object is not const, so the cast is needed to select the const version of Accept.
        static_cast<const mkdKinematicObject&>(*object).Accept(constVisitor);
        EXPECT_EQ(visitor.m_seen, std::vector<Overload>{kind.expected});
        EXPECT_EQ(constVisitor.m_seen, std::vector<Overload>{kind.expected});

        // The walking visitors ignore every concrete kind.
        veskan::mkdMSHelperKOVisitor helper(nullptr);
        object->Accept(helper);
        // The helper was built without a parent, and the visit must not give it one.
        EXPECT_TRUE(helper.GetParent().IsNull());
    }
}

// The object is a concrete transform, but the cast makes the compiler choose the overload for the
// base class. That overload throws, so a class which does not route itself to an overload of its
// own is noticed at run time.
TEST(KinematicObjectVisitors, TheWalkingVisitorRefusesTheAbstractOverload)
{
    veskan::mkdMSHelperKOVisitor helper(nullptr);
    veskan::mkdCoordinateTransform transform("t", kMetric);
    ExpectError([&] { helper.Visit(static_cast<mkdKinematicObject&>(transform)); }, 0,
                "Visiting abstract class is not allowed.");
}

// Runs two validators over each kind. Each may report only its own axis class, although both axes
// are visited, and its copy must be empty whenever nothing was found.
TEST(KinematicObjectVisitors, ATypeValidatorFindsOnlyItsExactKindAndCopiesIt)
{
    for (const KindCase& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<mkdKinematicObject> object(kind.make());
        veskan::qvKinematicObjectTypeValidator<veskan::mkdRotationalAxis> rotational;
        object->Accept(rotational);
        veskan::qvKinematicObjectTypeValidator<veskan::mkdTranslationalAxis> translational;
        object->Accept(translational);
        EXPECT_EQ(rotational.IsFound(), kind.expected == ROTATIONAL_AXIS);
        EXPECT_EQ(rotational.GetCopy().IsNull(), kind.expected != ROTATIONAL_AXIS);
        EXPECT_EQ(translational.IsFound(), kind.expected == TRANSLATIONAL_AXIS);
        EXPECT_EQ(translational.GetCopy().IsNull(), kind.expected != TRANSLATIONAL_AXIS);
    }

    veskan::mkdRotationalAxis axis("c", qvTPoint3d<float>(0, 0, 1), qvTPoint3d<float>(4, 5, 6),
                                   kMetric);
    // Gives the axis a state that the constructor does not set, so a copy made from the name and
    // direction alone would not pass.
    axis.SetValue(33.0);
    veskan::qvKinematicObjectTypeValidator<veskan::mkdRotationalAxis> validator;
    axis.Accept(validator);
    ASSERT_TRUE(validator.IsFound());
    // The validator holds an object of its own, so the result does not depend on the visited axis.
    EXPECT_NE(validator.GetCopy().GetPointer(), &axis);
    EXPECT_EQ(validator.GetCopy()->GetName(), "c");
    EXPECT_EQ(validator.GetCopy()->GetValue(), 33.0);
    EXPECT_EQ(validator.GetCopy()->GetBasePoint().y, 5.0f);
    // A later visit of another kind says not found.
    veskan::mkdCoordinateTransform transform("t", kMetric);
    // Uses the validator that has just found an axis. Its flag must follow the latest visit and
    // not stay set from an earlier one.
    transform.Accept(validator);
    EXPECT_FALSE(validator.IsFound());
}

} // namespace

} // namespace test_kinematic_objects
