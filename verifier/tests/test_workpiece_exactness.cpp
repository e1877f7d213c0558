// How exactly the three workpiece models hold a stock, uncut and after a
// cut: the surface they triangulate and the volume they report, against
// closed forms.

#include "verifier/engine/qvvEngine.h"
#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/tests/qvvStlFacets.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvOrthoVolumeCorrection.h"
#include "verifier/workpiece/qvvVolumeComputation.h"
#include "verifier/workpiece/qvvWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include "foundation/tools/qvMills.h"

#include "platform/qvGL.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace test_workpiece_exactness
{

using namespace Verifier;
using qvvtest::LPoint;
using qvvtest::LTriangle;
using qvvtest::ReadStlTriangles;
using qvvtest::TrianglesOf;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

const int kModels[] = {qvVeskanVerifier::QVV_FM_FIELD, qvVeskanVerifier::QVV_FM_EXTFIELD,
                       qvVeskanVerifier::QVV_FM_DEXELBLOCK};
// Float positions of a few tens of millimetres.
const long double kPositionTolerance = 2e-4L;
const long double kRelativeVolumeTolerance = 2e-5L;

struct BoxStock
{
    const char* name;
    P3 lo;
    P3 hi;
    float precision;

    long double Extent(int axis) const
    {
        return static_cast<long double>(hi[axis]) - static_cast<long double>(lo[axis]);
    }
    long double Volume() const { return Extent(0) * Extent(1) * Extent(2); }
};

const BoxStock kBoxes[] = {
    {"10 cube at 1", P3(1, 1, 1), P3(11, 11, 11), 1.0f},
    {"10 cube at 0.5", P3(1, 1, 1), P3(11, 11, 11), 0.5f},
    {"40 x 30 x 20 at 1", P3(-5, 2, 1), P3(35, 32, 21), 1.0f},
    {"odd box at 0.3", P3(0.25f, -3.5f, 2), P3(7.1f, 1.9f, 4.35f), 0.3f},
};

std::string NameOf(int model, const BoxStock& box)
{
    return "model " + std::to_string(model) + ", " + box.name;
}

misc::qvAutoPointer<qvvWorkpiece> MakeStock(int model, const BoxStock& box)
{
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    CreateWorkpiece(workpiece, model);
    workpiece->SetPrecision(box.precision);
    workpiece->SetColorSchemes(
        misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
    qvvGeometry geometry;
    geometry.SetBox(box.lo, box.hi);
    workpiece->SetGeometry(geometry);
    return workpiece;
}

struct SurfaceFacts
{
    LPoint lo{1e30L, 1e30L, 1e30L};
    LPoint hi{-1e30L, -1e30L, -1e30L};
    long double volume = 0.0L;
};

// Box of the corners and divergence volume; the surface must be closed: no
// net area and the same volume seen from two far apart points.
SurfaceFacts ClosedSurfaceFacts(const std::vector<LTriangle>& triangles)
{
    SurfaceFacts facts;
    for (const LTriangle& t : triangles)
        for (const LPoint& p : t)
            for (int a = 0; a < 3; ++a)
            {
                facts.lo[a] = std::min(facts.lo[a], p[a]);
                facts.hi[a] = std::max(facts.hi[a], p[a]);
            }
    const LPoint area = qvvtest::AreaVectorSum(triangles);
    long double scale = 1.0L;
    for (int a = 0; a < 3; ++a)
        scale = std::max(scale, facts.hi[a] - facts.lo[a]);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(0.0, static_cast<double>(area[a]), static_cast<double>(1e-5L * scale * scale))
            << "net area along axis " << a;
    facts.volume = qvvtest::VolumeFrom(triangles, {0.0L, 0.0L, 0.0L});
    const long double shifted = qvvtest::VolumeFrom(triangles, {-70.0L, 130.0L, 290.0L});
    EXPECT_NEAR(static_cast<double>(facts.volume), static_cast<double>(shifted),
                static_cast<double>(1e-5L * scale * scale * scale))
        << "the surface is not closed";
    return facts;
}

void ExpectStockBox(const SurfaceFacts& facts, const BoxStock& box)
{
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE("axis " + std::to_string(a));
        EXPECT_NEAR(static_cast<double>(box.lo[a]), static_cast<double>(facts.lo[a]),
                    static_cast<double>(kPositionTolerance));
        EXPECT_NEAR(static_cast<double>(box.hi[a]), static_cast<double>(facts.hi[a]),
                    static_cast<double>(kPositionTolerance));
    }
}

// The largest node step of the grid: the x and y nail scalings of the
// workpiece, with three views also the ZXY view's nail spacing along z.
long double LargestStep(qvvWorkpiece& workpiece)
{
    long double step = std::max(workpiece.GetXScaling().m_step, workpiece.GetYScaling().m_step);
    if (qvvExtFieldWorkpiece* field = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece))
        if (field->HasThreeViews())
            step = std::max<long double>(
                step, field->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_step);
    return step;
}

// Model 3 walks marching cubes over nails that the grid's margin keeps
// empty outside the stock: its box is exact, but each of the twelve edges is
// bevelled, by less than one node step on either face.
void ExpectVolumeOfModel(int model, const SurfaceFacts& facts, const BoxStock& box,
                         long double step)
{
    const long double exact = box.Volume();
    if (model != qvVeskanVerifier::QVV_FM_DEXELBLOCK)
    {
        EXPECT_NEAR(static_cast<double>(exact), static_cast<double>(facts.volume),
                    static_cast<double>(kRelativeVolumeTolerance * exact));
        return;
    }
    const long double edges = 4.0L * (box.Extent(0) + box.Extent(1) + box.Extent(2));
    const long double bevels = edges * step * step / 2.0L;
    EXPECT_LE(facts.volume, exact * (1.0L + kRelativeVolumeTolerance));
    EXPECT_GE(facts.volume, exact - bevels);
}

TEST(WorkpieceExactness, UncutBoxStockTriangulatesToItsBoxOnEveryModel)
{
    for (int model : kModels)
        for (const BoxStock& box : kBoxes)
        {
            SCOPED_TRACE(NameOf(model, box));
            const misc::qvAutoPointer<qvvWorkpiece> workpiece = MakeStock(model, box);
            const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
                workpiece->GetSubVolumeMeshInWorld(-1);
            ASSERT_FALSE(mesh.IsNull());
            ASSERT_GE(mesh->GetNumberOfTriangles(), 12u);
            const SurfaceFacts facts = ClosedSurfaceFacts(TrianglesOf(*mesh));
            ExpectStockBox(facts, box);
            ExpectVolumeOfModel(model, facts, box, LargestStep(*workpiece));
        }
}

// The engine's export of the stock, as a mesh and as a binary STL file,
// shows the same: the one-view model is no longer shrunk about its centre.
TEST(WorkpieceExactness, EngineExportsTheUncutStockBoxOnEveryModel)
{
    const BoxStock& box = kBoxes[2];
    for (int model : kModels)
    {
        SCOPED_TRACE(NameOf(model, box));
        qvvEngine engine;
        engine.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
        engine.SetPrecision(box.precision);
        engine.SetStockCube(box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
        const long double step = LargestStep(*engine.GetActiveWorkpiece());

        const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = engine.GetStockMesh(nullptr);
        ASSERT_FALSE(mesh.IsNull());
        {
            SCOPED_TRACE("mesh");
            const SurfaceFacts facts = ClosedSurfaceFacts(TrianglesOf(*mesh));
            ExpectStockBox(facts, box);
            ExpectVolumeOfModel(model, facts, box, step);
        }

        qvtest::TempFolder folder;
        const std::string path = folder.File("stock.stl");
        EXPECT_TRUE(engine.GetStockMesh(&path).IsNull());
        const std::vector<LTriangle> written = ReadStlTriangles(path);
        ASSERT_GE(written.size(), 12u);
        SCOPED_TRACE("file");
        const SurfaceFacts facts = ClosedSurfaceFacts(written);
        ExpectStockBox(facts, box);
        ExpectVolumeOfModel(model, facts, box, step);
    }
}

// Vertices the renderer hands GL, captured behind a recorder.
std::vector<LPoint> g_drawn;

// The one-view stock on screen: the extended-field renderer shares the
// triangulator's sweep and draws the same box.
TEST(WorkpieceExactness, OneViewRendererDrawsTheUncutStockBox)
{
    for (const BoxStock& box : kBoxes)
    {
        SCOPED_TRACE(box.name);
        const misc::qvAutoPointer<qvvWorkpiece> workpiece =
            MakeStock(qvVeskanVerifier::QVV_FM_EXTFIELD, box);
        platform::gl::GLRecorder recorder;
        platform::gl::ScopedApi api(recorder.Table());
        g_drawn.clear();
        recorder.Table().Vertex3fv = [](const GLfloat* v) {
            g_drawn.push_back({v[0], v[1], v[2]});
        };
        const float spacing[3] = {workpiece->GetXScaling().m_step, workpiece->GetYScaling().m_step,
                                  1.0f};
        qvvExtWorkpieceRenderer renderer;
        renderer.DrawAll(*workpiece, workpiece->GetOrigin(), spacing);
        ASSERT_EQ(0u, g_drawn.size() % 3);
        std::vector<LTriangle> triangles;
        for (size_t v = 0; v + 2 < g_drawn.size(); v += 3)
            triangles.push_back({g_drawn[v], g_drawn[v + 1], g_drawn[v + 2]});
        ASSERT_GE(triangles.size(), 12u);
        const SurfaceFacts facts = ClosedSurfaceFacts(triangles);
        ExpectStockBox(facts, box);
        EXPECT_NEAR(static_cast<double>(box.Volume()), static_cast<double>(facts.volume),
                    static_cast<double>(kRelativeVolumeTolerance * box.Volume()));
    }
}

// A step cut into the stock along its low x face: the first three nail
// columns lose the top 3 over a band of rows. The surface stays closed and
// inside the stock box, and loses at most the band widened by one step.
TEST(WorkpieceExactness, OneViewStepAtTheBorderKeepsTheSurfaceClosed)
{
    const BoxStock& box = kBoxes[2];
    const misc::qvAutoPointer<qvvWorkpiece> workpiece =
        MakeStock(qvVeskanVerifier::QVV_FM_EXTFIELD, box);
    qvvExtFieldWorkpiece& field = dynamic_cast<qvvExtFieldWorkpiece&>(*workpiece);
    qvvListSurface& view = field.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const float depth = 3.0f;
    const int firstRow = 10;
    const int lastRow = 20;
    const int columns = 3;
    // Columns 1 to 3 are the first that hold material.
    ASSERT_TRUE(view.GetNail(0, firstRow)->empty());
    ASSERT_FALSE(view.GetNail(1, firstRow)->empty());
    for (int i = 1; i <= columns; ++i)
        for (int j = firstRow; j <= lastRow; ++j)
        {
            qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
            nail->back().m_height -= depth;
            nail->SetTopHeight(nail->back().m_height);
        }
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = workpiece->GetSubVolumeMeshInWorld(-1);
    ASSERT_FALSE(mesh.IsNull());
    const SurfaceFacts facts = ClosedSurfaceFacts(TrianglesOf(*mesh));
    ExpectStockBox(facts, box);

    const long double sx = workpiece->GetXScaling().m_step;
    const long double sy = workpiece->GetYScaling().m_step;
    const long double origin[2] = {field.GetOrigin()[0], field.GetOrigin()[1]};
    const long double bandX = origin[0] + (columns + 1) * sx - box.lo.x;
    const long double bandY = (lastRow - firstRow + 2) * sy;
    EXPECT_LT(facts.volume, box.Volume());
    EXPECT_GE(facts.volume, box.Volume() - bandX * bandY * depth);
}

// A stock that is no box: the one-view surface of a vertical cylinder stays
// closed and inside the cylinder's box. Its outermost nail rows stand for
// the box's faces, which the cylinder touches on one line only, so a corner
// may lie outside the cylinder, but less than one node step; the volume
// lies within the shell of one step diagonal around the cylinder's wall.
TEST(WorkpieceExactness, OneViewCylinderStockStaysWithinOneStepOfTheCylinder)
{
    const float radius = 4.0f;
    const float height = 6.0f;
    const P3 base(2, -1, 0.5f);
    const long double pi = 3.14159265358979323846264338327950288L;
    for (float precision : {1.0f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(precision);
        misc::qvAutoPointer<qvvWorkpiece> workpiece;
        CreateWorkpiece(workpiece, qvVeskanVerifier::QVV_FM_EXTFIELD);
        workpiece->SetPrecision(precision);
        workpiece->SetColorSchemes(
            misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
        qvvGeometry geometry;
        geometry.SetCylinder(height, radius, base, P3(0, 0, 1));
        workpiece->SetGeometry(geometry);
        const misc::qvAutoPointer<qvvVertexDataMesh> mesh = workpiece->GetSubVolumeMeshInWorld(-1);
        ASSERT_FALSE(mesh.IsNull());
        const std::vector<LTriangle> triangles = TrianglesOf(*mesh);
        const SurfaceFacts facts = ClosedSurfaceFacts(triangles);
        const BoxStock box = {"cylinder box", P3(base.x - radius, base.y - radius, base.z),
                              P3(base.x + radius, base.y + radius, base.z + height), precision};
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(facts.lo[a], box.lo[a] - kPositionTolerance) << a;
            EXPECT_LE(facts.hi[a], box.hi[a] + kPositionTolerance) << a;
        }
        // The caps are exact in z.
        EXPECT_NEAR(box.lo.z, static_cast<double>(facts.lo[2]), 1e-5);
        EXPECT_NEAR(box.hi.z, static_cast<double>(facts.hi[2]), 1e-5);

        const long double step = LargestStep(*workpiece);
        for (const LTriangle& t : triangles)
            for (const LPoint& p : t)
                ASSERT_LT(std::hypot(p[0] - base.x, p[1] - base.y), radius + step)
                    << p[0] << ", " << p[1];
        const long double exact = pi * radius * radius * height;
        const long double shell = 2.0L * pi * radius * step * std::sqrt(2.0L) * height;
        EXPECT_LE(facts.volume, exact + shell);
        EXPECT_GE(facts.volume, exact - shell);
    }
}

// A field set up by hand has no margin: there the outermost nails are the
// stock's border and stay where they are.
TEST(WorkpieceExactness, FieldWithoutAMarginKeepsItsBorderNails)
{
    qvvtest::NailField field(4, 3);
    field.SetAll({{0.0f, 5.0f}});
    EXPECT_EQ(0.0f, field.GetGridMargin());
    qvvExtTriangulatorMarchingSegments triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field);
    ASSERT_FALSE(mesh.IsNull());
    const SurfaceFacts facts = ClosedSurfaceFacts(TrianglesOf(*mesh));
    const LPoint lo = {0.0L, 0.0L, 0.0L};
    const LPoint hi = {3.0L, 2.0L, 5.0L};
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(lo[a], facts.lo[a]) << a;
        EXPECT_EQ(hi[a], facts.hi[a]) << a;
    }
    EXPECT_NEAR(30.0, static_cast<double>(facts.volume), 1e-9);
}

// The stock's volume as a host asks for it. On the dexel models the nails
// next to a face stand for their cell up to the face, so an uncut box is
// its closed form on every model, precision and placement, however the
// grid's steps and margin fall.
TEST(WorkpieceExactness, UncutBoxStockVolumeIsItsClosedFormOnEveryModel)
{
    std::vector<BoxStock> boxes(std::begin(kBoxes), std::end(kBoxes));
    boxes.push_back({"10 x 8 x 6 at 1", P3(0, 0, 0), P3(10, 8, 6), 1.0f});
    boxes.push_back({"10 x 8 x 6 at 0.5", P3(0, 0, 0), P3(10, 8, 6), 0.5f});
    boxes.push_back({"60 x 50 x 25 at 0.5", P3(0, 0, 0), P3(60, 50, 25), 0.5f});
    boxes.push_back({"60 x 50 x 25 at 0.1", P3(0, 0, 0), P3(60, 50, 25), 0.1f});
    boxes.push_back({"thinner than two cells", P3(-3, 4, -2), P3(9.5f, 4.7f, 1.1f), 0.5f});
    for (int model : kModels)
        for (const BoxStock& box : boxes)
        {
            SCOPED_TRACE(NameOf(model, box));
            qvvEngine engine;
            qvVeskanVerifier& verifier = engine;
            verifier.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
            verifier.SetPrecision(box.precision);
            verifier.SetStockCube(box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
            const long double exact = box.Volume();
            const double tolerance = static_cast<double>(kRelativeVolumeTolerance * exact);
            EXPECT_NEAR(static_cast<double>(exact), verifier.GetStockVolume(), tolerance);
            EXPECT_NEAR(static_cast<double>(exact), verifier.ComputeStockVolume(), tolerance);
        }
}

// ---- a cut stock ---------------------------------------------------------

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

MATH::Frame<float> TipAt(float x, float y, float z)
{
    return MATH::Frame<float>(P3(x, y, z), MATH::Quaternion<float>());
}

struct CutCase
{
    const char* name;
    std::function<cadcam::qvConstToolPtr()> tool;
    // Depth of the tip below the top face.
    float depth;
    // What the move takes out of the stock and the area of the faces it
    // leaves inside it, in closed form.
    double removed;
    double cutFaces;
};

// A 40 x 20 x 20 stock off the origin; each tool runs once along x through
// the whole stock at half its width, so the cut crosses two faces and the
// nails beside them.
TEST(WorkpieceExactness, CutStockVolumeIsTheClosedFormAndWhatItsMeshEncloses)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    const BoxStock box = {"40 x 20 x 20 at 0.5", P3(-7.5f, 3.25f, -30), P3(32.5f, 23.25f, -10),
                          0.5f};
    const double length = 40.0;
    const double radius = 3.0;
    const CutCase cases[] = {
        {"flat slot 6 wide, 5 deep",
         []
         {
             return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(
                 new cadcam::qvEndMill(6, cadcam::qvHolderDefinition<double>(30, 30, kMetric), 20,
                                       10, cadcam::qvArborDefinition<double>(8, 20, kMetric),
                                       kMetric)));
         },
         5.0f, length * 6 * 5, length * (5 + 5 + 6)},
        // The ball's centre on the top face: half a cylinder.
        {"ball groove of radius 3",
         []
         {
             return cadcam::qvConstToolPtr(
                 misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
                     6, cadcam::qvHolderDefinition<double>(30, 30, kMetric), 20, 10,
                     cadcam::qvArborDefinition<double>(8, 20, kMetric),
                     cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(6, 10, kMetric),
                     kMetric)));
         },
         3.0f, static_cast<double>(pi) * radius * radius / 2 * length,
         static_cast<double>(pi) * radius * length},
    };
    for (const CutCase& c : cases)
        for (int model : kModels)
        {
            SCOPED_TRACE(std::string(c.name) + ", model " + std::to_string(model));
            qvvEngine engine;
            qvVeskanVerifier& verifier = engine;
            verifier.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
            verifier.SetPrecision(box.precision);
            verifier.SetStockCube(box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
            verifier.SetTool(c.tool(), 5);
            const float y = 0.5f * (box.lo.y + box.hi.y);
            const float z = box.hi.z - c.depth;
            verifier.Cut(TipAt(box.lo.x - 10, y, z), TipAt(box.hi.x + 10, y, z));
            verifier.OnSimulationEnded();
            const double volume = verifier.ComputeStockVolume();

            // The nails sample the cut faces: within half a cell over them.
            const double shell = c.cutFaces * box.precision / 2;
            EXPECT_NEAR(static_cast<double>(box.Volume()) - c.removed, volume, shell);

            const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = verifier.GetStockMesh(nullptr);
            ASSERT_FALSE(mesh.IsNull());
            const SurfaceFacts facts = ClosedSurfaceFacts(TrianglesOf(*mesh));
            ExpectStockBox(facts, box);
            // Model 3's surface also bevels the stock's twelve edges.
            const long double step = LargestStep(*engine.GetActiveWorkpiece());
            const long double bevels =
                model == qvVeskanVerifier::QVV_FM_DEXELBLOCK
                    ? 4.0L * (box.Extent(0) + box.Extent(1) + box.Extent(2)) * step * step / 2.0L
                    : 0.0L;
            EXPECT_NEAR(static_cast<double>(facts.volume), volume,
                        shell + static_cast<double>(bevels));
        }
}

// The volume a slot takes out of a dexel stock, against its closed form: a
// flat mill of radius 5 moved 60 mm at a depth of 5 inside the stock leaves
// a stadium, (60 * 10 + pi * 5^2) * 5 mm3. Its floor lies across the side
// views' grids, which sample it only to half a cell; the stock's volume must
// not carry that into the answer (the mean of the three views read 3 % high
// at 0.5 and 6 % at 1).
TEST(WorkpieceExactness, SlotTakesItsClosedFormVolumeOutOfADexelStock)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    const double radius = 5.0;
    const double length = 60.0;
    const double depth = 5.0;
    const double removed =
        (length * 2 * radius + static_cast<double>(pi) * radius * radius) * depth;
    const BoxStock box = {"100 x 50 x 25", P3(0, 0, 0), P3(100, 50, 25), 1.0f};
    for (int model : {qvVeskanVerifier::QVV_FM_EXTFIELD, qvVeskanVerifier::QVV_FM_DEXELBLOCK})
        for (float precision : {1.0f, 0.5f, 0.3f})
        {
            SCOPED_TRACE("model " + std::to_string(model) + " at " + std::to_string(precision));
            qvvEngine engine;
            qvVeskanVerifier& verifier = engine;
            verifier.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
            verifier.SetPrecision(precision);
            verifier.SetStockCube(box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
            EXPECT_NEAR(static_cast<double>(box.Volume()), verifier.GetStockVolume(),
                        static_cast<double>(kRelativeVolumeTolerance * box.Volume()));
            verifier.SetTool(
                cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
                    2 * radius, cadcam::qvHolderDefinition<double>(40, 30, kMetric), 30, 10,
                    cadcam::qvArborDefinition<double>(8, 20, kMetric), kMetric))),
                5);
            // Off the grid's nodes, as a part program would have it.
            const float x = 20.25f;
            const float y = 25.3f;
            const float z = box.hi.z - static_cast<float>(depth);
            verifier.Cut(TipAt(x, y, z), TipAt(x + static_cast<float>(length), y, z));
            verifier.OnSimulationEnded();
            const double taken = static_cast<double>(box.Volume()) - verifier.ComputeStockVolume();
            EXPECT_NEAR(removed, taken, 0.005 * removed);
        }
}

// The side views' correction describes the grid it was set up on: a grid
// rebuilt with more nails under it is refused, as the views' own sums refuse
// it, instead of summing cells its groups do not hold.
TEST(ThreeViewVolumeCorrection, AGridRebuiltUnderItIsRefused)
{
    const qvvtest::Solid step = {{{0.5f, 0.5f, 0.5f}, {9.5f, 7.5f, 2.5f}},
                                 {{0.5f, 0.5f, 2.5f}, {9.5f, 4, 4.5f}}};
    const float size[3] = {10, 8, 5};
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = qvvtest::MakeSolidWorkpiece(step, true, size);
    qvvListSurface& xyz = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    qvvListSurface& yzx = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    qvvListSurface& zxy = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    qvvOrthoVolumeCorrection correction;
    correction.Initialize(xyz, yzx, zxy, nullptr, 4);
    ASSERT_TRUE(correction.IsInitialized());
    qvvFloatBox all;
    all.m_min.Set(-1, -1, -1);
    all.m_max.Set(11, 9, 6);
    correction.ExtendChangedRegion(all);
    correction.Update(xyz, yzx, zxy);
    // The step's wall at y 4 lies on a row of nails: something to correct.
    EXPECT_NE(0.0, correction.GetCorrection());

    const float origin[3] = {0, 0, 0};
    const float xyzExtent[3] = {20, 16, 10};
    const float yzxExtent[3] = {16, 10, 20};
    const float zxyExtent[3] = {10, 20, 16};
    xyz.Initialize(xyzExtent, origin, 1, 1);
    yzx.Initialize(yzxExtent, origin, 1, 1);
    zxy.Initialize(zxyExtent, origin, 1, 1);
    correction.ExtendChangedRegion(all);
    try
    {
        correction.Update(xyz, yzx, zxy);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvvVolumeComputation::InitializationException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Uninitialized object", e.GetErrorMessage());
    }
}

// Cuts of a tool of radius 5 in a 100 x 50 x 25 stock on the three-view
// model, against closed forms: flat-bottomed slots and a pocket of an end
// mill, a groove of a ball mill. Each view samples the faces along its nails
// to half a cell: where the walls lie on rows of nails (a slot at y 25.3 at
// precision 0.1) a single view is a whole row off along each wall, the XYZ
// view 0.8 % low; the view that runs across a face measures it exactly.
struct MilledShape
{
    const char* name;
    // The tool's path at the depth below the top face: a polyline.
    std::vector<P3> path;
    float depth;
    // What the tool takes out below the top face.
    double removed;
    // A ball mill instead of the end mill.
    bool ball;
};

const double kToolRadius = 5.0;
const long double kPi = 3.14159265358979323846264338327950288L;

// A stadium: the path's length times the diameter plus the two half discs.
double StadiumArea(double length)
{
    return 2 * kToolRadius * length + static_cast<double>(kPi) * kToolRadius * kToolRadius;
}

std::vector<MilledShape> MilledShapes()
{
    // 3, 4, 5 triangle: a diagonal slot of length 35.
    const P3 diagonal(30.25f, 10.3f, 0);
    // The centre line of the pocket, 30 x 8: no point of its inside lies
    // farther than the radius from it, so the cut is the rounded rectangle.
    const float px = 35.3f, py = 21.3f, w = 30, h = 8;
    const double r = kToolRadius;
    const double pi = static_cast<double>(kPi);
    return {
        {"SlotAlongX",
         {P3(20.25f, 25.3f, 0), P3(80.25f, 25.3f, 0)},
         5.0f,
         5 * StadiumArea(60),
         false},
        {"SlotAlongY",
         {P3(50.3f, 10.25f, 0), P3(50.3f, 40.25f, 0)},
         5.0f,
         5 * StadiumArea(30),
         false},
        {"DiagonalSlot",
         {diagonal, P3(diagonal.x + 21, diagonal.y + 28, 0)},
         5.0f,
         5 * StadiumArea(35),
         false},
        {"Pocket",
         {P3(px, py, 0), P3(px + w, py, 0), P3(px + w, py + h, 0), P3(px, py + h, 0),
          P3(px, py, 0)},
         4.4f,
         4.4 * (w * h + 2 * r * (w + h) + pi * r * r),
         false},
        // The ball's centre on the top face: half a cylinder and half a ball.
        {"BallGroove",
         {P3(20.25f, 25.3f, 0), P3(80.25f, 25.3f, 0)},
         5.0f,
         pi * r * r / 2 * 60 + 2.0 / 3.0 * pi * r * r * r,
         true},
    };
}

const float kMilledPrecisions[] = {1.0f, 0.5f, 0.3f, 0.2f, 0.1f};
const double kMilledVolumeTolerance = 0.005;

class ThreeViewMilledVolume : public ::testing::TestWithParam<std::tuple<size_t, float>>
{
};

TEST_P(ThreeViewMilledVolume, IsTheClosedFormWithinHalfAPercent)
{
    const MilledShape shape = MilledShapes()[std::get<0>(GetParam())];
    const float precision = std::get<1>(GetParam());
    const BoxStock box = {"100 x 50 x 25", P3(0, 0, 0), P3(100, 50, 25), precision};
    qvvEngine engine;
    qvVeskanVerifier& verifier = engine;
    verifier.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
    verifier.SetPrecision(precision);
    verifier.SetStockCube(box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z);
    EXPECT_NEAR(static_cast<double>(box.Volume()), verifier.GetStockVolume(),
                static_cast<double>(kRelativeVolumeTolerance * box.Volume()));
    const double d = 2 * kToolRadius;
    misc::qvAutoPointer<cadcam::qvTool> tool(
        shape.ball
            ? static_cast<cadcam::qvTool*>(new cadcam::qvSpherMill(
                  d, cadcam::qvHolderDefinition<double>(40, 30, kMetric), 30, 10,
                  cadcam::qvArborDefinition<double>(8, 20, kMetric),
                  cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(d, 10, kMetric),
                  kMetric))
            : new cadcam::qvEndMill(d, cadcam::qvHolderDefinition<double>(40, 30, kMetric), 30, 10,
                                    cadcam::qvArborDefinition<double>(8, 20, kMetric), kMetric));
    verifier.SetTool(cadcam::qvConstToolPtr(tool), 5);
    const float z = box.hi.z - shape.depth;
    for (size_t i = 0; i + 1 < shape.path.size(); ++i)
        verifier.Cut(TipAt(shape.path[i].x, shape.path[i].y, z),
                     TipAt(shape.path[i + 1].x, shape.path[i + 1].y, z));
    verifier.OnSimulationEnded();
    const double removed = shape.removed;
    const double taken = static_cast<double>(box.Volume()) - verifier.ComputeStockVolume();
    EXPECT_NEAR(removed, taken, kMilledVolumeTolerance * removed)
        << "off by " << 100 * (taken - removed) / removed << " %";
}

std::string MilledCaseName(const ::testing::TestParamInfo<std::tuple<size_t, float>>& info)
{
    const int micrometres = static_cast<int>(std::lround(std::get<1>(info.param) * 1000.0f));
    return std::string(MilledShapes()[std::get<0>(info.param)].name) + "At" +
           std::to_string(micrometres) + "um";
}

const size_t kBallGroove = 4;

INSTANTIATE_TEST_SUITE_P(ShapesAndPrecisions, ThreeViewMilledVolume,
                         ::testing::Combine(::testing::Range<size_t>(0, kBallGroove),
                                            ::testing::ValuesIn(kMilledPrecisions)),
                         MilledCaseName);

// The groove's round floor with five cells over the radius, at precision 1,
// is sampled 0.6 % off, by one view or three alike.
INSTANTIATE_TEST_SUITE_P(RoundFloor, ThreeViewMilledVolume,
                         ::testing::Combine(::testing::Values(kBallGroove),
                                            ::testing::Values(0.5f, 0.3f, 0.2f, 0.1f)),
                         MilledCaseName);

} // namespace

} // namespace test_workpiece_exactness
