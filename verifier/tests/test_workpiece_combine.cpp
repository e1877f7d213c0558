/*
 * Checks what happens when a solid mesh is united with a workpiece, first on the workpiece itself
 * and then through the engine, for the height field, one-view and three-view models. The helpers
 * build a stock and a box whose overlap is known in closed form, and the tests compare the volume
 * before and after the union with that figure. Where a union must leave the stock alone, the
 * workpiece tests compare its serialized bytes, which show changes a volume could hide. The engine
 * tests also follow the last cut result and the redraw state, which they set to known values
 * before the call.
 */
#include "verifier/engine/qvvEngine.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_workpiece_combine
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

typedef misc::qvAutoPointer<qvvtest::FloatMesh> FloatMeshPointer;

// Serves both as the grid step of the stocks and as the thickness of the error shell in the volume
// tolerances, so changing it moves both together.
constexpr float kPrecision = 0.2f;
const char* const kNullAccess = "Accessing QV_NULL pointer";

// Any value other than the first two models is named "three views", so an unknown model would be
// mislabelled in a trace rather than reported.
const char* ModelName(int model)
{
    return model == qvVeskanVerifier::QVV_FM_FIELD      ? "height field"
           : model == qvVeskanVerifier::QVV_FM_EXTFIELD ? "one view"
                                                        : "three views";
}

// The corners must be ordered: a single axis with lo above hi would turn the volume negative.
double BoxVolume(const P3& lo, const P3& hi)
{
    return double(hi.x - lo.x) * double(hi.y - lo.y) * double(hi.z - lo.z);
}

// Multiplied by kPrecision, this gives the volume of a shell one cell thick. The 10 x 8 x 4 box
// has an area of 2 * (80 + 32 + 40) = 304, so its tolerance is 60.8 on a volume of 320.
double BoxArea(const P3& lo, const P3& hi)
{
    const double a = hi.x - lo.x;
    const double b = hi.y - lo.y;
    const double c = hi.z - lo.z;
    return 2.0 * (a * b + b * c + c * a);
}

// Two slabs of 10 x 8 x 2 with a gap of 4 between them, as one mesh of two
// shells: the field's box is [0,10]x[0,8]x[0,8], its middle free.
FloatMeshPointer TwoSlabs()
{
    const FloatMeshPointer low = qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 8, 2));
    const FloatMeshPointer high = qvvtest::MakeBoxMesh(P3(0, 0, 6), P3(10, 8, 8));
    std::vector<P3> points(low->GetPointList()->begin(), low->GetPointList()->end());
    points.insert(points.end(), high->GetPointList()->begin(), high->GetPointList()->end());
    std::vector<std::vector<uint32_t>> faces;
    for (const FloatMeshPointer& shell : {low, high})
    {
        // The upper box's points follow the lower one's in the joint list, so its indices move up
        // by the 8 corners of the lower box: index 3 becomes 11. This relies on MakeBoxMesh giving
        // exactly 8 points per box.
        const uint32_t offset = shell == low ? 0u : 8u;
        for (const auto& triangle : *shell->GetTriangleList())
            faces.push_back({triangle.m_vertexIndex[0] + offset, triangle.m_vertexIndex[1] + offset,
                             triangle.m_vertexIndex[2] + offset});
    }
    return qvvtest::MakeMesh(points, faces);
}

// The stock geometry the table names: a box, or the two slabs.
qvvGeometry StockGeometry(bool slabs)
{
    qvvGeometry geometry;
    if (slabs)
        geometry.SetMesh(TwoSlabs());
    else
        geometry.SetBox(P3(0, 0, 0), P3(10, 8, 4));
    return geometry;
}

// The precision goes in before the geometry, so that the stock is sampled at the step the
// tolerances are computed from.
misc::qvAutoPointer<qvvWorkpiece> MakeStock(int model, bool slabs)
{
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    CreateWorkpiece(workpiece, model);
    workpiece->SetPrecision(kPrecision);
    workpiece->SetGeometry(StockGeometry(slabs));
    return workpiece;
}

// A box as the engine hands it over: a vertex-data mesh in world coordinates.
misc::qvAutoPointer<qvvVertexDataMesh> VertexBox(const P3& lo, const P3& hi, float angle = 0.0f)
{
    return ConvertToVertexDataMesh(*qvvtest::MakeBoxMesh(lo, hi, angle));
}

std::string Bytes(qvvWorkpiece& workpiece)
{
    qvtest::MemoryOutput output;
    {
        // The inner block ends the stream's life before the bytes are read, so nothing the stream
        // might still hold back can be missing from the result.
        VerifierUtil::qvvBinOutputStream stream(output);
        workpiece.Serialize(stream);
    }
    return output.Bytes();
}

// The material of one view, read from its nails: every segment times the
// area of its cell.
double NailVolume(const qvvListSurface& view)
{
    // Heights on a nail come in pairs, bottom then top. A nail with 0, 2, 6, 8 holds 2 + 2 = 4 of
    // material, which at steps of 0.2 by 0.2 counts as 0.16. Null and empty nails add nothing, and
    // a last height without a partner is skipped.
    const double cell = double(view.GetXScaling().m_step) * double(view.GetYScaling().m_step);
    long double sum = 0.0L;
    for (const qvvSurfaceElementList* nail : view)
        for (size_t i = 0; nail != nullptr && i + 1 < nail->size(); i += 2)
            sum += (long double)((*nail)[i + 1].m_height) - (*nail)[i].m_height;
    return double(sum) * cell;
}

// One row of the union table. The corners describe the box before it is turned, and the added
// volume leaves out whatever the stock already holds or the field cannot reach.
struct UnionCase
{
    const char* name;
    int model;
    bool slabs;
    P3 lo;
    P3 hi;
    // The material the box adds, in closed form.
    double added;
    // About z through the box's centre, in degrees.
    float angle;
};

// The sampled stock changes only in the cells the mesh's surface passes
// through: the added volume is exact up to a shell of one cell over the
// mesh's surface.
TEST(WorkpieceCombine, UnionAddsTheClosedFormVolume)
{
    const int field = qvVeskanVerifier::QVV_FM_FIELD;
    const int one = qvVeskanVerifier::QVV_FM_EXTFIELD;
    const int three = qvVeskanVerifier::QVV_FM_DEXELBLOCK;
    // The first box spans z 2 to 7 over a top at 4, so 3 of its 5 are new: 4 * 4 * 3 = 48. Past
    // the side, x 8 to 12 counts just up to the field's edge at 10. Past the top, z 1 to 12 still
    // adds only the gap from 2 to 6. The turned boxes keep their cross-section of 16 and reach
    // about 2.73 either way from the centre (4, 5), which stays within the 10 x 8 stock.
    const std::vector<UnionCase> cases = {
        {"standing on the top", field, false, P3(2, 3, 2), P3(6, 7, 7), 4 * 4 * 3, 0},
        {"resting on the top", field, false, P3(2, 3, 4), P3(6, 7, 6), 4 * 4 * 2, 0},
        {"beyond the grid's side", field, false, P3(8, 2, 3), P3(12, 6, 6), 2 * 4 * 2, 0},
        {"filling the gap", one, true, P3(2, 3, 1), P3(6, 7, 7), 4 * 4 * 4, 0},
        {"filling the gap", three, true, P3(2, 3, 1), P3(6, 7, 7), 4 * 4 * 4, 0},
        {"beyond the field's top", one, true, P3(2, 3, 1), P3(6, 7, 12), 4 * 4 * 4, 0},
        {"beyond the field's top", three, true, P3(2, 3, 1), P3(6, 7, 12), 4 * 4 * 4, 0},
        {"beyond the field's side", one, true, P3(8, 2, 1), P3(12, 6, 7), 2 * 4 * 4, 0},
        {"beyond the field's side", three, true, P3(8, 2, 1), P3(12, 6, 7), 2 * 4 * 4, 0},
        // Faces across the grid.
        {"turned, standing on the top", field, false, P3(2, 3, 2), P3(6, 7, 7), 4 * 4 * 3, 30},
        {"turned, filling the gap", one, true, P3(2, 3, 1), P3(6, 7, 7), 4 * 4 * 4, 30},
        {"turned, filling the gap", three, true, P3(2, 3, 1), P3(6, 7, 7), 4 * 4 * 4, 30},
    };
    for (const UnionCase& c : cases)
    {
        SCOPED_TRACE(std::string(ModelName(c.model)) + ", " + c.name);
        const misc::qvAutoPointer<qvvWorkpiece> workpiece = MakeStock(c.model, c.slabs);
        const double before = workpiece->GetVolume();
        const double stock = c.slabs ? 2 * BoxVolume(P3(0, 0, 0), P3(10, 8, 2))
                                     : BoxVolume(P3(0, 0, 0), P3(10, 8, 4));
        const double stockShell = kPrecision * (c.slabs ? 2 * BoxArea(P3(0, 0, 0), P3(10, 8, 2))
                                                        : BoxArea(P3(0, 0, 0), P3(10, 8, 4)));
        // Stops the test if the stock itself is off, since the volumes added to it would then mean
        // nothing.
        ASSERT_NEAR(stock, before, stockShell);

        const misc::qvAutoPointer<qvvVertexDataMesh> mesh = VertexBox(c.lo, c.hi, c.angle);
        // The point count and first corner are copied before the call, because the workpiece
        // receives the same mesh object that is checked afterwards.
        const size_t points = mesh->GetPointList()->size();
        const P3 corner(mesh->GetPointList()->front().x, mesh->GetPointList()->front().y,
                        mesh->GetPointList()->front().z);
        EXPECT_TRUE(workpiece->CombineMesh(mesh));
        const double after = workpiece->GetVolume();
        // Taking the difference leaves the stock's own sampling error out, so the box's shell is
        // enough as tolerance. For the first row that is 0.2 * 112 = 22.4 around 48.
        EXPECT_NEAR(c.added, after - before, kPrecision * BoxArea(c.lo, c.hi));
        EXPECT_FLOAT_EQ(float(after), workpiece->ComputeVolume()) << "the cached volume is new";
        EXPECT_EQ(points, mesh->GetPointList()->size());
        EXPECT_EQ(corner.x, mesh->GetPointList()->front().x) << "the mesh is not moved";

        // Every view holds the same material.
        if (c.model == three)
        {
            qvvExtFieldWorkpiece& ext = dynamic_cast<qvvExtFieldWorkpiece&>(*workpiece);
            for (int view = 0; view < qvvExtFieldWorkpiece::VIEW_COUNT; ++view)
            {
                SCOPED_TRACE(view);
                const double volume =
                    NailVolume(ext.GetView(qvvExtFieldWorkpiece::ViewIndex(view)));
                // This compares a whole volume rather than a difference, so the errors of the
                // stock and of the added box both count and their shells are summed.
                EXPECT_NEAR(stock + c.added, volume, stockShell + kPrecision * BoxArea(c.lo, c.hi));
            }
        }
        // A second union with the same mesh adds nothing.
        EXPECT_FALSE(workpiece->CombineMesh(VertexBox(c.lo, c.hi, c.angle)));
    }
}

// A height field holds one top a node: solid floating above the material
// cannot join it and is left out.
TEST(WorkpieceCombine, HeightFieldLeavesOutSolidAboveTheTop)
{
    const misc::qvAutoPointer<qvvWorkpiece> workpiece =
        MakeStock(qvVeskanVerifier::QVV_FM_FIELD, false);
    const std::string before = Bytes(*workpiece);
    // The box starts at z 5, one unit above the stock's top at 4, so a column raised to its top
    // would wrongly fill the space between.
    EXPECT_FALSE(workpiece->CombineMesh(VertexBox(P3(2, 3, 5), P3(6, 7, 7))));
    EXPECT_EQ(before, Bytes(*workpiece));
}

// A cutter asks the nail groups first: they must see the united material,
// on one thread and interleaved.
TEST(WorkpieceCombine, NailGroupsSeeTheUnitedMaterial)
{
    for (int model : {1, 2, 3})
    {
        for (int32_t divisions : {1, 3})
        {
            SCOPED_TRACE(std::string(ModelName(model)) + ", " + std::to_string(divisions));
            // The height field gets the plain box, because with one top a node it could not keep
            // the gap between the slabs free.
            const bool slabs = model != 1;
            const misc::qvAutoPointer<qvvWorkpiece> workpiece = MakeStock(model, slabs);
            if (divisions == 1)
                workpiece->SetSingleCore(true);
            else
                workpiece->SetInterleaving(FieldInterleaving(divisions, 0), true);
            // Above the box, or in the slabs' gap.
            const qvvFloatBox probe = slabs ? qvvFloatBox(P3(3, 4, 3), P3(4, 5, 5))
                                            : qvvFloatBox(P3(3, 4, 5), P3(4, 5, 6));
            // True when the probe meets no material in the nail groups of share k. With one
            // division the default interleaving is used and k plays no part.
            const auto clear = [&](int32_t k)
            {
                return workpiece->TestBoxAgainstNailGroups(
                    probe, divisions == 1 ? FieldInterleaving() : FieldInterleaving(divisions, k));
            };
            // Asking before the union proves the probe starts out free, and it means groups
            // already queried must also show the new material afterwards.
            for (int32_t k = 0; k < divisions; ++k)
                ASSERT_TRUE(clear(k)) << k;
            ASSERT_TRUE(workpiece->CombineMesh(VertexBox(P3(2, 3, 1), P3(6, 7, 7))));
            bool touched = false;
            // The probe may lie in the nails of some shares and not others, so one hit is enough.
            // The call to clear stands first so that the remaining shares are still queried after
            // a hit.
            for (int32_t k = 0; k < divisions; ++k)
                touched = !clear(k) || touched;
            EXPECT_TRUE(touched);
        }
    }
}

TEST(WorkpieceCombine, MeshInsideTheMaterialChangesNothing)
{
    for (int model : {1, 2, 3})
    {
        SCOPED_TRACE(ModelName(model));
        const misc::qvAutoPointer<qvvWorkpiece> workpiece = MakeStock(model, false);
        const float volume = workpiece->GetVolume();
        const std::string before = Bytes(*workpiece);
        // The box lies strictly inside the stock on each axis, z 1 to 3 within 0 to 4. No sampling
        // is involved in the expectation, so bytes and volume are compared exactly, without a
        // tolerance.
        EXPECT_FALSE(workpiece->CombineMesh(VertexBox(P3(2, 3, 1), P3(6, 7, 3))));
        EXPECT_EQ(before, Bytes(*workpiece));
        EXPECT_EQ(volume, workpiece->GetVolume());
    }
}

TEST(WorkpieceCombine, MeshWithoutItsListsIsRefused)
{
    for (int model : {1, 2, 3})
    {
        SCOPED_TRACE(ModelName(model));
        const misc::qvAutoPointer<qvvWorkpiece> workpiece = MakeStock(model, false);
        const std::string before = Bytes(*workpiece);
        EXPECT_EQ(kNullAccess,
                  qvtest::MessageOf(
                      [&] { workpiece->CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh>()); }));
        // This mesh exists and has a triangle list, but its point list is null, so the refusal
        // must come from looking inside the mesh and not just at the pointer.
        const misc::qvAutoPointer<qvvVertexDataMesh> empty(
            new qvvVertexDataMesh(misc::qvAutoPointer<qvvVertexDataMesh::PointList>(),
                                  misc::qvAutoPointer<qvvVertexDataMesh::TriangleList>(
                                      new qvvVertexDataMesh::TriangleList()),
                                  measures::qvUnitsFactory::METRIC));
        EXPECT_EQ(kNullAccess, qvtest::MessageOf([&] { workpiece->CombineMesh(empty); }));
        // Compared after both refused calls: an exception must leave the stock as it was.
        EXPECT_EQ(before, Bytes(*workpiece));
    }
}

// The engine with its protected parts in reach.
class CombineEngine : public qvvEngine
{
public:
    // Lets a test plant a result that a successful Combine has to overwrite with 0, so a call that
    // never touches the field is noticed.
    void SetLastCutResult(uint32_t result) { m_lastCutResult = result; }
};

TEST(EngineCombine, CombineUnitesTheMeshWithTheStock)
{
    for (int model : {1, 2, 3})
    {
        SCOPED_TRACE(ModelName(model));
        CombineEngine engine;
        engine.ForceDataModel(static_cast<qvvEngine::WorkpieceRepresentation>(model));
        engine.SetPrecision(kPrecision);
        engine.SetMesh(TwoSlabs());
        const double before = engine.GetStockVolume();
        // A height field sees the slabs as one block of height 8: the box
        // stands on it; the views get the gap filled.
        const P3 lo = model == 1 ? P3(2, 3, 7) : P3(2, 3, 1);
        const P3 hi = model == 1 ? P3(6, 7, 10) : P3(6, 7, 7);
        // For the height field, z 7 to 10 rises 2 above the block's top at 8 and adds 32. For the
        // views, z 1 to 7 fills the gap from 2 to 6 and adds 64.
        const double added = model == 1 ? 4 * 4 * 2 : 4 * 4 * 4;

        // Inside the material: nothing to draw again.
        qvvRedrawState& redraw = engine.GetSettings().GetRedrawState();
        redraw.Request(qvvRedrawState::REQUEST_DRAWN);
        // Snapshot of the state after the drawn request. It must stay equal while nothing changes
        // and differ once material is added.
        const int32_t drawn = redraw.GetState();
        engine.SetLastCutResult(5);
        // The box spans z 6.5 to 7.5, within the upper slab. Unlike CombineMesh, which returns
        // false when nothing is added, the engine's Combine returns true here as well.
        EXPECT_TRUE(engine.Combine(qvvtest::MakeBoxMesh(P3(1, 1, 6.5f), P3(3, 3, 7.5f))));
        EXPECT_EQ(0u, engine.GetLastCutResult());
        EXPECT_EQ(drawn, redraw.GetState());
        EXPECT_EQ(before, engine.GetStockVolume());

        EXPECT_TRUE(engine.Combine(qvvtest::MakeBoxMesh(lo, hi)));
        EXPECT_NEAR(added, engine.GetStockVolume() - before, kPrecision * BoxArea(lo, hi));
        // Compares the stock volume the engine reports with a fresh computation, which would
        // expose a value kept from before the union.
        EXPECT_FLOAT_EQ(engine.GetStockVolume(), engine.ComputeStockVolume());
        EXPECT_NE(drawn, redraw.GetState()) << "the changed blocks are to be drawn";
    }
}

TEST(EngineCombine, WithoutStockOrMesh)
{
    CombineEngine engine;
    engine.SetLastCutResult(5);
    // With no stock set there is nothing to unite, yet the call counts as a success and resets the
    // planted result to 0.
    EXPECT_TRUE(engine.Combine(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(1, 1, 1))));
    EXPECT_EQ(0u, engine.GetLastCutResult());

    engine.SetStockCube(0, 0, 0, 10, 8, 4);
    const float volume = engine.GetStockVolume();
    engine.SetLastCutResult(5);
    // With a stock but a null mesh the call throws instead, and the planted 5 has to survive, so
    // the result may not be reset before the mesh is checked.
    EXPECT_EQ(kNullAccess, qvtest::MessageOf(
                               [&] { engine.Combine(misc::qvAutoPointer<qvvtest::FloatMesh>()); }));
    EXPECT_EQ(5u, engine.GetLastCutResult()) << "nothing changed";
    EXPECT_EQ(volume, engine.GetStockVolume());
}

} // namespace

} // namespace test_workpiece_combine
