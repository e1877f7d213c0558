/*
 * Tests how the engine sets up its stock and target workpieces and how it exports the stock. The
 * first group drives the engine through a subclass that opens some protected parts, and checks
 * settings, memory limits, refusals, traces and the target job, which runs on a worker thread and
 * must be waited for before its result is read. Helpers inject memory figures, hold that job at a
 * known step and build small box meshes. The second group goes through the host interface and
 * checks that exported dexel blocks are closed surfaces with the expected volume.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvSyncObjects.h"
#include "foundation/misc/qvTxtOutputStream.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvTempFolder.h"
#include "verifier/api/qvThreadHandlerInterface.h"
#include "verifier/api/qvVerifierExports.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvStlFacets.h"
#include "verifier/tests/qvvTextSink.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvMemoryStatus.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_engine_stock
{

namespace
{

using Verifier::qvvEngine;
using Verifier::qvvWorkpiece;
typedef cadcam::qvTMesh<float> Mesh;
typedef misc::qvAutoPointer<Mesh> MeshPointer;
typedef cadcam::qvTPoint3d<float> P3;
typedef qvvEngine::WorkpieceRepresentation Model;

// These texts are compared in full with the engine's messages, so they must match them character
// for character.
const char* const kNoStock = "SetTarget: no stock present. Please set stock first.";
const char* const kStockMemory =
    "Oribel: Not enough main memory for stock modell! Initialization canceled";
const char* const kTargetMemory =
    "Oribel: Not enough main memory for target modell! Initialization canceled";
const char* const kSlantedAxis = "qvvGeometry::SetCylinder:  Only orthogonal axis allowed e.g. "
                                 "(0,0,1) (0,1,0) (-1,0,0) (...).";
using qvvtest::CompleteErrorOf;
using qvvtest::EndMill;
using qvvtest::kGenerousMs;
using qvvtest::kNoError;
using qvvtest::kRunawayIdleCalls;
using qvvtest::OutputOf;
using qvvtest::TextSink;

// The engine with its protected parts in reach of the tests.
class StockEngine : public qvvEngine
{
public:
    // A target is built by a job, so tests call this before they look at the target; an error in
    // the job also comes out of this wait.
    void WaitForTargetJob() { WaitForTarget(); }
    void SetLastCutResult(uint32_t result) { m_lastCutResult = result; }
    bool TargetDisplayListValid() const { return m_targetDisplayListValid != 0; }
    // Sets the flag by hand, so a test can see a later call clear it without drawing anything.
    void MarkTargetDisplayListValid() { m_targetDisplayListValid = 1; }
};

// Memory figures of a machine of `total` bytes with `available` free while it lives.
class InjectedMemory
{
public:
    // Installing the source returns the one before it, which the destructor puts back. Nested
    // objects must therefore end in reverse order, as scopes do. The lambda copies both figures
    // and does not depend on the caller's variables.
    InjectedMemory(uint64_t total, uint64_t available)
        : m_previous(Verifier::SetMemoryStatusSource(
              [total, available]
              {
                  platform::MemoryStatus status;
                  status.m_totalPhys = total;
                  status.m_availPhys = available;
                  return status;
              }))
    {
    }
    ~InjectedMemory() { Verifier::SetMemoryStatusSource(m_previous); }
    // A copy would restore the previous source twice, the first time too early.
    InjectedMemory(const InjectedMemory&) = delete;
    InjectedMemory& operator=(const InjectedMemory&) = delete;

private:
    Verifier::qvvMemoryStatusSource m_previous;
};

// The bytes a stock of the model needs for the box at the cell size.
uint64_t NailBytes(int model, float cellSize, const P3& minimum, const P3& maximum)
{
    // A throwaway workpiece is made only to ask for its estimate. The memory tests scale their
    // figures from it, so they hold no fixed byte counts.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    Verifier::CreateWorkpiece(workpiece, model);
    Verifier::qvvFloatBox box;
    box.m_min = minimum;
    box.m_max = maximum;
    return workpiece->EstimateNailMemory(cellSize, box);
}

// A closed box of 12 outward triangles.
MeshPointer BoxMesh(const P3& a, const P3& b)
{
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is binary
    // 101, so it is (b.x, a.y, b.z).
    for (int i = 0; i < 8; ++i)
        points->push_back(P3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z));
    // Each face runs counter-clockwise seen from outside, provided a is the lower corner on every
    // axis. Face 0 goes 0, 2, 3: first along +y, then +x, which gives the normal -z. The rows pair
    // with the normals below by index.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const P3 normals[6] = {P3(0, 0, -1), P3(0, 0, 1),  P3(0, -1, 0),
                           P3(0, 1, 0),  P3(-1, 0, 0), P3(1, 0, 0)};
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    for (int f = 0; f < 6; ++f)
    {
        // Each quad is split along its diagonal from its first to its third corner, so face f
        // fills triangles 2f and 2f + 1. OpenBoxMesh relies on this order to find the top face at
        // 2 and 3.
        triangles->push_back(
            cadcam::qvMeshTriangle<P3>(faces[f][0], faces[f][1], faces[f][2], normals[f]));
        triangles->push_back(
            cadcam::qvMeshTriangle<P3>(faces[f][0], faces[f][2], faces[f][3], normals[f]));
    }
    return MeshPointer(new Mesh(points, triangles, measures::qvUnitsFactory::METRIC));
}

// A box open at the top: its repair adds walls from the rim down to z = 0.
MeshPointer OpenBoxMesh(const P3& a, const P3& b)
{
    const MeshPointer box = BoxMesh(a, b);
    Mesh::TriangleList& triangles = *box->GetTriangleList();
    // The two triangles of the top face (normal +z) go.
    triangles.erase(triangles.begin() + 2, triangles.begin() + 4);
    // Ten triangles are left, the number against which the repair tests measure whether walls were
    // added.
    return MeshPointer(
        new Mesh(box->GetPointList(), box->GetTriangleList(), measures::qvUnitsFactory::METRIC));
}

struct Box
{
    // The box starts inside out, so the first point added sets both corners. If no point is added
    // it stays inside out and fails ExpectBox.
    P3 m_min{3e38f, 3e38f, 3e38f};
    P3 m_max{-3e38f, -3e38f, -3e38f};
    void Add(const P3& p)
    {
        m_min = P3(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
        m_max = P3(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    }
};

void ExpectBox(const Box& box, const P3& minimum, const P3& maximum, float tolerance)
{
    EXPECT_NEAR(minimum.x, box.m_min.x, tolerance);
    EXPECT_NEAR(minimum.y, box.m_min.y, tolerance);
    EXPECT_NEAR(minimum.z, box.m_min.z, tolerance);
    EXPECT_NEAR(maximum.x, box.m_max.x, tolerance);
    EXPECT_NEAR(maximum.y, box.m_max.y, tolerance);
    EXPECT_NEAR(maximum.z, box.m_max.z, tolerance);
}

// The facet count of a binary STL file and the box of its corners.
uint32_t ReadStlBox(const std::string& path, Box& box)
{
    // The box is widened, not reset, so the caller passes a fresh one.
    const std::vector<qvvtest::StlFacet> facets = qvvtest::ReadStlFacets(path);
    for (const qvvtest::StlFacet& facet : facets)
        for (const P3& corner : facet.corner)
            box.Add(corner);
    return static_cast<uint32_t>(facets.size());
}

// Counts the host's handler calls; the idle calls bound a wait that never ends.
class CountingHandler : public qvThreadHandlerInterface
{
public:
    void IdleHandler() override
    {
        // The count runs over the handler's whole life, not per wait. Throwing turns a wait that
        // hangs into a failed test.
        if (++m_idle > kRunawayIdleCalls)
            throw std::runtime_error("the wait never ended");
    }
    void ExceptionHandler() override { ++m_exceptions; }
    int Exceptions() const { return m_exceptions; }

private:
    std::atomic<int> m_idle{0};
    std::atomic<int> m_exceptions{0};
};

// Holds the target job at its progress report until the test lets it go.
class GateProgress : public qvVeskanVerifierProgressHandler
{
public:
    void SetStepKind(int32_t kind) override
    {
        // Recorded before the gate, so a held step is listed too. The vector has no lock; tests
        // read it only after SetMesh has returned or the target job has been waited for.
        kinds.push_back(kind);
        // Step 1 is what the target job reports; SetMesh reports 2 and passes through even while
        // the gate is held.
        if (kind == 1 && m_hold)
        {
            m_reached.Set();
            // The wait is bounded, so a test that fails before Open cannot leave the worker
            // blocked for good.
            if (!m_gate.Lock(kGenerousMs))
                throw std::runtime_error("gate never opened");
        }
    }
    void SetRange(uint32_t) override {}
    void SetPosition(uint32_t) override {}
    uint32_t Advance(uint32_t) override { return 1000; }
    bool IsCanceled() override { return false; }

    // Must come before SetTarget, or the job may already be past its step when the gate closes.
    void Hold() { m_hold = true; }
    bool WaitReached() { return m_reached.Lock(kGenerousMs); }
    void Open()
    {
        // The flag goes down before the gate opens, so a later step 1, such as that of a second
        // target, runs through without stopping.
        m_hold = false;
        m_gate.Set();
    }
    std::vector<int32_t> kinds;

private:
    std::atomic<bool> m_hold{false};
    misc::qvEvent m_reached{false, false};
    misc::qvEvent m_gate{false, true};
};

TEST(EngineStock, ABoxStockOfEveryModelTakesTheEngineSettings)
{
    for (int model = 1; model <= 3; ++model)
    {
        SCOPED_TRACE(model);
        StockEngine engine;
        engine.ForceDataModel(static_cast<Model>(model));
        engine.SetPrecision(0.5f);
        engine.SetStockCube(0, 0, 0, 10, 8, 5);
        ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
        const qvvWorkpiece& stock = *engine.GetActiveWorkpiece();
        EXPECT_EQ(0.5f, stock.GetRequestedPrecision());
        EXPECT_EQ(8.0f, stock.GetGeometry().GetBoundingBox().m_max.y);
        EXPECT_EQ(qvvEngine::WDM_TOOL, engine.GetDrawMode());
        EXPECT_EQ(Verifier::qvvGeometry::GEOMETRY_BOX, stock.GetGeometry().GetKind());
    }
}

TEST(EngineStock, MemoryClassesWarnAndTheLastOneRefusesTheStock)
{
    const P3 minimum(0, 0, 0);
    const P3 maximum(100, 100, 10);
    // Taken for model 1 at cell size 1, while the cases below set neither on the engine. The
    // ratios hold only as long as the engine's defaults match these two values.
    const uint64_t need = NailBytes(1, 1.0f, minimum, maximum);
    const uint64_t total = need * 100;
    struct Case
    {
        uint64_t total;
        uint64_t available;
        const char* output;
        const char* error;
    };
    // With N for the need, the totals are 100N in the first three cases. All of it free gives no
    // warning, 10N free gives "low", and nothing free gives "critical" but still a stock. The last
    // case has N/2 in total, and there the stock is refused.
    const Case cases[] = {
        {total, total, "", kNoError},
        {total, total / 10, "WARNING: Memory is low\n", kNoError},
        {total, 0, "WARNING: Memory is critical\n", kNoError},
        {need / 2, need / 2, "", kStockMemory},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        StockEngine engine;
        // The tool is set before the stock so the last check can show that the tool list is
        // emptied, even when the stock is refused.
        engine.SetTools({{EndMill(), 1}});
        InjectedMemory memory(c.total, c.available);
        std::string error;
        EXPECT_EQ(c.output, OutputOf([&] { engine.SetStockCube(0, 0, 0, 100, 100, 10); }, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(std::string(c.error) == kNoError, !engine.GetActiveWorkpiece().IsNull())
            << "a refused stock leaves no active workpiece";
        EXPECT_TRUE(engine.GetSimulationList().GetTools().empty());
    }
}

TEST(EngineStock, TheMemoryRetryFallsBackOnlyToACoarserOldPrecision)
{
    const P3 minimum(0, 0, 0);
    const P3 maximum(100, 100, 10);
    const uint64_t coarse = NailBytes(1, 1.0f, minimum, maximum);
    const uint64_t fine = NailBytes(1, 0.1f, minimum, maximum);
    // Guards the choice of the total: twice the coarse need holds a stock at 1.0, while the fine
    // need is more than four times the coarse one and cannot fit.
    ASSERT_GT(fine, coarse * 4);
    const uint64_t total = coarse * 2;

    {
        SCOPED_TRACE("old precision coarser: retried and kept");
        StockEngine engine;
        engine.SetPrecision(1.0f);
        engine.SetStockCube(0, 0, 0, 100, 100, 10);
        engine.SetPrecision(0.1f);
        // Injected only after the first stock exists. That stock was built at 1.0, which makes 1.0
        // the old precision to fall back to when 0.1 does not fit.
        InjectedMemory memory(total, total);
        EXPECT_EQ("WARNING: Not enough memory! Try old Precision\n",
                  OutputOf([&] { engine.SetStockCube(0, 0, 0, 100, 100, 10); }));
        ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
        // The fallback is written back to the engine, so it also replaces the 0.1 the host had
        // asked for.
        EXPECT_EQ(1.0f, engine.GetPrecision());
        EXPECT_EQ(1.0f, engine.GetActiveWorkpiece()->GetRequestedPrecision());
    }
    {
        SCOPED_TRACE("old precision finer: no retry, no stock");
        StockEngine engine;
        engine.SetPrecision(0.1f);
        engine.SetStockCube(0, 0, 0, 100, 100, 10);
        engine.SetPrecision(1.0f);
        // Half the coarse need is too little even for 1.0. The old precision of 0.1 would need
        // still more, so no retry is announced; the earlier stock is gone as well, but the
        // requested precision stays.
        InjectedMemory memory(coarse / 2, coarse / 2);
        std::string error;
        EXPECT_EQ("", OutputOf([&] { engine.SetStockCube(0, 0, 0, 100, 100, 10); }, &error));
        EXPECT_EQ(kStockMemory, error);
        EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
        EXPECT_EQ(1.0f, engine.GetPrecision());
    }
}

TEST(EngineStock, AnUnknownDataModelIsRefusedBeforeTheOldStockGoes)
{
    StockEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    // Set after the stock, because a new stock empties the tool list. The tool still being there
    // at the end shows that the refusal came before that step.
    engine.SetTool(EndMill(), 3);
    const qvvWorkpiece* old = engine.GetActiveWorkpiece().GetPointer();
    // The models used in these tests are 1 to 3, so 7 names none of them. The value is accepted
    // here and refused only when a stock is to be built.
    engine.ForceDataModel(static_cast<Model>(7));
    EXPECT_EQ("NOT_IMPLEMENTED", CompleteErrorOf([&] { engine.SetStockCube(0, 0, 0, 5, 5, 5); }));
    EXPECT_EQ(old, engine.GetActiveWorkpiece().GetPointer());
    EXPECT_EQ(1u, engine.GetSimulationList().GetTools().size());
}

TEST(EngineStock, ACylinderAxisMustRunAlongACoordinateAxis)
{
    StockEngine engine;
    const P3 accepted[] = {P3(0, 0, 1), P3(0, 1, 0), P3(-1, 0, 0)};
    for (const P3& axis : accepted)
    {
        // The weights give each axis its own number in the trace: z shows as 4, y as 2 and -x as
        // -1.
        SCOPED_TRACE(axis.x + 2 * axis.y + 4 * axis.z);
        engine.SetStockCylinder(20, 5, P3(0, 0, 0), axis);
        ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
        EXPECT_EQ(Verifier::qvvGeometry::GEOMETRY_CYLINDER,
                  engine.GetActiveWorkpiece()->GetGeometry().GetKind());
    }
    const qvvWorkpiece* old = engine.GetActiveWorkpiece().GetPointer();
    EXPECT_EQ(kSlantedAxis,
              CompleteErrorOf([&] { engine.SetStockCylinder(20, 5, P3(0, 0, 0), P3(1, 1, 0)); }));
    EXPECT_EQ(old, engine.GetActiveWorkpiece().GetPointer()) << "the old stock stays";
}

TEST(EngineStock, ANewStockEmptiesTheToolList)
{
    StockEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetTools({{EndMill(), 1}, {EndMill(), 2}});
    engine.SetCurrentCutTool(1);
    engine.SetStockCube(0, 0, 0, 20, 10, 10);
    EXPECT_TRUE(engine.GetSimulationList().GetTools().empty());
    EXPECT_EQ(0u, engine.GetSimulationList().GetActiveToolBaseIndex());
    // Index 0 must stay selectable although the list is empty.
    EXPECT_NO_THROW(engine.SetCurrentCutTool(0));
}

TEST(EngineStock, SetMeshBuildsAStockOverTheMeshAndRefusesAnEmptyOne)
{
    StockEngine engine;
    engine.SetMesh(BoxMesh(P3(1, 2, 3), P3(11, 7, 9)));
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    EXPECT_EQ(Verifier::qvvGeometry::GEOMETRY_MESH,
              engine.GetActiveWorkpiece()->GetGeometry().GetKind());
    const qvvWorkpiece* old = engine.GetActiveWorkpiece().GetPointer();
    // The null mesh has to be noticed before the old stock is released, which the pointer check
    // below confirms.
    EXPECT_EQ("Accessing QV_NULL pointer", CompleteErrorOf([&] { engine.SetMesh(MeshPointer()); }));
    EXPECT_EQ(old, engine.GetActiveWorkpiece().GetPointer());
}

TEST(EngineStock, SetTargetWithoutAStockIsAnErrorWithResultThree)
{
    StockEngine engine;
    // Starts at a value the call is not expected to return, so the 3 must come from SetTarget. The
    // error arrives as written text and as this result, not as an exception.
    int result = -1;
    EXPECT_EQ(
        std::string("ERROR: ") + kNoStock + "\n",
        OutputOf([&]
                 { result = engine.SetTarget(BoxMesh(P3(0, 0, 0), P3(1, 1, 1)), false, false); }));
    EXPECT_EQ(3, result);
    // Waiting must also work when SetTarget refused and there is no target to wait for.
    engine.WaitForTargetJob();
    EXPECT_TRUE(engine.GetTargetWorkpiece().IsNull());
}

TEST(EngineStock, ATargetLiesOnTheStockGridAndAnEmptyMeshChangesNothing)
{
    for (int model = 1; model <= 3; ++model)
    {
        SCOPED_TRACE(model);
        StockEngine engine;
        engine.ForceDataModel(static_cast<Model>(model));
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        EXPECT_EQ(0, engine.SetTarget(BoxMesh(P3(2, 2, 0), P3(8, 8, 6)), false, false));
        engine.WaitForTargetJob();
        ASSERT_FALSE(engine.GetTargetWorkpiece().IsNull());
        const qvvWorkpiece& target = *engine.GetTargetWorkpiece();
        EXPECT_TRUE(target.IsTarget());
        // The mesh ends at 8 in x and 6 in z, yet the target's box ends at 10 in both: the target
        // takes the stock's box, so that the two lie on the same grid. The mesh keeps its own
        // smaller box.
        const Verifier::qvvFloatBox box = target.GetGeometry().GetBoundingBox();
        EXPECT_EQ(10.0f, box.m_max.x);
        EXPECT_EQ(10.0f, box.m_max.z);
        EXPECT_FALSE(engine.TargetDisplayListValid());

        const qvvWorkpiece* old = &target;
        // An empty mesh returns 0 just as a real target does, so the result alone does not tell
        // whether the target was replaced; the pointer does.
        EXPECT_EQ(0, engine.SetTarget(MeshPointer(), false, false));
        engine.WaitForTargetJob();
        EXPECT_EQ(old, engine.GetTargetWorkpiece().GetPointer());
    }
}

TEST(EngineStock, ResetToInitialStockBuildsStockAndTargetAgain)
{
    StockEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetTarget(BoxMesh(P3(2, 2, 0), P3(8, 8, 6)), false, false);
    engine.WaitForTargetJob();
    // Set after stock and target were built, so finding 0.5 in both shows that the reset really
    // built them again.
    engine.SetPrecision(0.5f);
    engine.ResetToInitialStock();
    // The new target is read below, so its job has to be finished first, as after SetTarget.
    engine.WaitForTargetJob();
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    ASSERT_FALSE(engine.GetTargetWorkpiece().IsNull());
    EXPECT_EQ(0.5f, engine.GetActiveWorkpiece()->GetRequestedPrecision());
    EXPECT_EQ(0.5f, engine.GetTargetWorkpiece()->GetRequestedPrecision());
    EXPECT_EQ(Verifier::qvvGeometry::GEOMETRY_BOX,
              engine.GetActiveWorkpiece()->GetGeometry().GetKind());
}

TEST(EngineStock, TheTargetJobRunsBesideTheHostAndASecondTargetWaitsForIt)
{
    StockEngine engine;
    CountingHandler handler;
    GateProgress progress;
    // The threads are suspended first and then started again with the test's handler, which counts
    // the exceptions and bounds the idle calls.
    engine.SuspendThreads();
    engine.ActivateThreadsWithHandler(&handler);
    engine.SetProgressHandler(&progress);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);

    progress.Hold();
    EXPECT_EQ(0, engine.SetTarget(BoxMesh(P3(2, 2, 0), P3(8, 8, 6)), false, false));
    // Returns once the job stands at the gate. From here until Open the target cannot be finished,
    // so the next check does not depend on timing.
    ASSERT_TRUE(progress.WaitReached());
    EXPECT_TRUE(engine.GetTargetWorkpiece().IsNull()) << "SetTarget returned before the target";
    progress.Open();

    // Its set-up releases the first target on the worker: no wait for itself.
    EXPECT_EQ(0, engine.SetTarget(BoxMesh(P3(1, 1, 0), P3(9, 9, 5)), false, false));
    engine.WaitForTargetJob();
    ASSERT_FALSE(engine.GetTargetWorkpiece().IsNull());
    // The first mesh ended at x = 8 and the second ends at 9, so this value tells which of the two
    // targets is in place.
    EXPECT_EQ(9.0f, engine.GetTargetWorkpiece()->GetGeometry().GetMesh()->GetBoundingBox().m_max.x);
    EXPECT_EQ(0, handler.Exceptions());
    // One step 1 from each of the two jobs, in a list that is complete because the second job has
    // been waited for.
    EXPECT_EQ((std::vector<int32_t>{1, 1}), progress.kinds);
    // The progress object was declared after the engine and is destroyed before it, so the engine
    // must let go of the pointer here.
    engine.SetProgressHandler(nullptr);
}

TEST(EngineStock, AFailedTargetJobReachesTheHostAtTheNextWait)
{
    StockEngine engine;
    CountingHandler handler;
    engine.SuspendThreads();
    engine.ActivateThreadsWithHandler(&handler);
    // Built while the memory figures are still the real ones; only the target is meant to fail.
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    {
        InjectedMemory memory(16, 16);
        std::string error;
        const std::string output = OutputOf(
            [&]
            {
                // Returns 0 although the job will fail: the host learns of the error only at the
                // wait.
                EXPECT_EQ(0, engine.SetTarget(BoxMesh(P3(2, 2, 0), P3(8, 8, 6)), false, false));
                // The wait stays inside the scope of the injected memory. If it came later, the
                // job could ask for memory figures after the real source was back.
                engine.WaitForTargetJob();
            },
            &error);
        EXPECT_EQ(kTargetMemory, error);
        EXPECT_EQ("WARNING: Memory is not available\n", output);
    }
    EXPECT_EQ(1, handler.Exceptions());
    EXPECT_TRUE(engine.GetTargetWorkpiece().IsNull());
    // The error was handed over once: the next wait is clean.
    EXPECT_NO_THROW(engine.WaitForTargetJob());
    EXPECT_EQ(1, handler.Exceptions());
}

TEST(EngineStock, UseGeCalculationModeDecidesTheDistanceTool)
{
    struct Case
    {
        const char* ini;
        bool argument;
        uint8_t comparerKind;
    };
    // Without the setting the argument decides: true gives comparer kind 1, false gives 0. Setting
    // 1 forces kind 0 and setting 2 forces kind 1, each tried here against the opposite argument.
    const Case cases[] = {{"", true, 1},
                          {"", false, 0},
                          {"Use3xGECalculationMode=1\n", true, 0},
                          {"Use3xGECalculationMode=2\n", false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ini) + (c.argument ? "true" : "false"));
        // Put in place before the engine is made and kept until after it is gone, so the setting
        // holds for the whole case.
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.ini);
        StockEngine engine;
        engine.ForceDataModel(qvvEngine::QVV_FM_DEXELBLOCK);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        engine.SetTarget(BoxMesh(P3(2, 2, 0), P3(8, 8, 6)), false, c.argument);
        engine.WaitForTargetJob();
        ASSERT_FALSE(engine.GetTargetWorkpiece().IsNull());
        EXPECT_EQ(c.comparerKind, engine.GetTargetWorkpiece()->GetComparerKind());
    }
}

TEST(EngineStock, TheConstrainAreaActsAtTheNextStock)
{
    StockEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetConstrainArea(true, cadcam::qvTPoint2d<float>(2, 3), cadcam::qvTPoint2d<float>(6, 7));
    bool enabled = false;
    cadcam::qvTPoint2d<float> minimum;
    cadcam::qvTPoint2d<float> maximum;
    engine.GetConstrainArea(enabled, minimum, maximum);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(2.0f, minimum.x);
    EXPECT_EQ(7.0f, maximum.y);
    EXPECT_EQ(10.0f, engine.GetActiveWorkpiece()->GetSize()[0]) << "the current stock stays";

    // The area now cuts the same box down to x from 2 to 6 and y from 3 to 7, so both sizes are 4
    // and the origin moves to x = 2, while z keeps its 10.
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    const qvvWorkpiece& stock = *engine.GetActiveWorkpiece();
    EXPECT_EQ(4.0f, stock.GetSize()[0]);
    EXPECT_EQ(4.0f, stock.GetSize()[1]);
    EXPECT_EQ(10.0f, stock.GetSize()[2]) << "the area limits x and y only";
    EXPECT_EQ(2.0f, stock.GetOrigin()[0]);
}

TEST(EngineStock, CombineZeroesTheLastCutResult)
{
    StockEngine engine;
    engine.SetLastCutResult(5);
    // No stock was set, and Combine still returns true and zeroes the result.
    EXPECT_TRUE(engine.Combine(BoxMesh(P3(0, 0, 0), P3(1, 1, 1))));
    EXPECT_EQ(0u, engine.GetLastCutResult());
    engine.SetLastCutResult(5);
    // The null mesh raises its error before the result is zeroed, so the 5 set above must survive.
    EXPECT_EQ("Accessing QV_NULL pointer", CompleteErrorOf([&] { engine.Combine(MeshPointer()); }));
    EXPECT_EQ(5u, engine.GetLastCutResult()) << "nothing changed";
}

TEST(EngineStock, TargetColourAndVisibility)
{
    StockEngine engine;
    engine.MarkTargetDisplayListValid();
    // The default target colour (255, 127, 127, 127) keeps the display list.
    engine.SetTargetColor(1.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(engine.TargetDisplayListValid());
    // Only the first component changes, and it is the red one, as the byte check shows. A colour
    // that really differs makes the display list invalid.
    engine.SetTargetColor(0.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(engine.TargetDisplayListValid());
    EXPECT_EQ(0u, engine.GetSettings().GetTargetColorSchemes()->GetMeshColor().GetRedByte());

    EXPECT_EQ(0, engine.SetTargetVisibility(true));
    EXPECT_TRUE(engine.GetSettings().m_showTarget);
}

TEST(EngineStock, GetStockMeshReturnsTheStockOrWritesItAsBinaryStl)
{
    StockEngine none;
    // Without a stock the call returns null and raises no error.
    EXPECT_TRUE(none.GetStockMesh(nullptr).IsNull());

    for (int model : {1, 2, 3})
    {
        SCOPED_TRACE(model);
        StockEngine engine;
        engine.ForceDataModel(static_cast<Model>(model));
        // The six values are two opposite corners. With a corner away from the origin, a mix-up of
        // corner and edge length would show in the boxes below.
        engine.SetStockCube(1, 2, 3, 11, 8, 7);
        qvtest::TempFolder folder;
        const std::string path = folder.File("stock.stl");
        // With a path the stock goes to the file and the returned mesh is null; with a null path,
        // as below, the mesh itself comes back.
        EXPECT_TRUE(engine.GetStockMesh(&path).IsNull());
        Box written;
        // A closed box needs at least 12 triangles; a model may split its faces further, so only
        // the lower bound is checked.
        EXPECT_GE(ReadStlBox(path, written), 12u);
        SCOPED_TRACE("file");
        ExpectBox(written, P3(1, 2, 3), P3(11, 8, 7), 1e-3f);

        const MeshPointer mesh = engine.GetStockMesh(nullptr);
        ASSERT_FALSE(mesh.IsNull());
        ASSERT_GE(mesh->GetNumberOfTriangles(), 12u);
        SCOPED_TRACE("mesh");
        Box returned;
        // Goes over the point list, not the triangles, so a stray point outside the stock would be
        // noticed even if no triangle used it.
        for (const P3& point : *mesh->GetPointList())
            returned.Add(point);
        ExpectBox(returned, P3(1, 2, 3), P3(11, 8, 7), 1e-3f);
    }
}

TEST(EngineStock, OnlyAThreeViewStockCanBeRotational)
{
    StockEngine engine;
    EXPECT_FALSE(engine.IsWorkpieceRotational());
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_FALSE(engine.IsWorkpieceRotational()) << "a height field";
    engine.ForceDataModel(qvvEngine::QVV_FM_DEXELBLOCK);
    engine.SetStockCylinder(20, 5, P3(0, 0, 0), P3(1, 0, 0));
    EXPECT_TRUE(engine.IsWorkpieceRotational());
    // This box has the same extents as the cylinder before it: 20 along x and from -5 to 5 in y
    // and z. The answer must therefore come from the kind of geometry, not from its size.
    engine.SetStockCube(0, -5, -5, 20, 5, 5);
    EXPECT_FALSE(engine.IsWorkpieceRotational());
}

TEST(EngineStock, WithoutALoggerTheStockCallsChangeNothing)
{
    StockEngine engine;
    engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>());
    const char* const kNoLogger = "Logger is null in qvvEngine";
    EXPECT_EQ(kNoLogger, CompleteErrorOf([&] { engine.SetStockCube(0, 0, 0, 1, 1, 1); }));
    EXPECT_EQ(kNoLogger,
              CompleteErrorOf([&] { engine.SetStockCylinder(1, 1, P3(), P3(0, 0, 1)); }));
    EXPECT_EQ(kNoLogger,
              CompleteErrorOf([&] { engine.SetMesh(BoxMesh(P3(0, 0, 0), P3(1, 1, 1))); }));
    // There is neither a stock nor a mesh here, yet the logger error is the one that comes: the
    // logger is checked first.
    EXPECT_EQ(kNoLogger, CompleteErrorOf([&] { engine.SetTarget(MeshPointer(), false, false); }));
    EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
}

TEST(EngineStock, StockAndTargetCallsWriteTheirTraces)
{
    StockEngine engine;
    engine.SuspendThreads();
    // The test keeps its own pointer to the sink after handing it to the trace stream, so it can
    // read what the engine writes.
    misc::qvAutoPointer<TextSink> sink(new TextSink());
    engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>(
        new ApiTraceStream(misc::qvAutoPointer<misc::qvTxtOutputStream>(sink))));
    struct Case
    {
        std::function<void()> call;
        const char* trace;
    };
    // The cases run in this order on one engine. The first ones leave a stock, without which
    // SetTarget would stop with an error. A target with a mesh writes two lines, an empty one only
    // the first, and the last two calls write none.
    const Case cases[] = {
        {[&] { engine.SetStockCube(0, 0, 0, 10, 10, 10); }, "qvvEngine::SetStockCube\n"},
        {[&] { engine.SetStockCylinder(20, 5, P3(0, 0, 0), P3(0, 0, 1)); },
         "qvvEngine::SetStockCylinder height=20.000000 radius=5.000000\n"},
        {[&] { engine.SetMesh(BoxMesh(P3(0, 0, 0), P3(10, 10, 10))); }, "qvvEngine::SetMesh \n"},
        {[&] { engine.SetTarget(BoxMesh(P3(1, 1, 0), P3(9, 9, 5)), true, false); },
         "qvvEngine::SetTarget bTryToCloseBorders=true\nqvvEngine::SetTarget\n"},
        {[&] { engine.SetTarget(MeshPointer(), false, false); },
         "qvvEngine::SetTarget bTryToCloseBorders=false\n"},
        {[&] { engine.SetTool(EndMill(), 7); }, "qvvEngine::SetTool toolId=7\n"},
        {[&] {
             engine.SetTools({{EndMill(), 1}});
         },
         "qvvEngine::SetTools\n"},
        {[&] { engine.SetConstrainArea(false, {}, {}); }, ""},
        {[&] { engine.SetTargetVisibility(true); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        c.call();
        // Each case compares only its own text, so Take has to hand out what was written since the
        // last call and leave the sink empty.
        EXPECT_EQ(c.trace, sink->Take());
    }
}

TEST(EngineStock, UseGeCalculationModeDecidesWhetherTheTargetIsRepaired)
{
    struct Case
    {
        const char* ini;
        bool closeBorders;
        bool repaired;
    };
    // Without the setting the closeBorders argument decides. Setting 1 turns the repair off
    // although it was asked for, and setting 2 turns it on although it was not.
    const Case cases[] = {{"", false, false},
                          {"", true, true},
                          {"Use3xGECalculationMode=1\n", true, false},
                          {"Use3xGECalculationMode=2\n", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ini) + (c.closeBorders ? "close" : "keep"));
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.ini);
        StockEngine engine;
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        const MeshPointer target = OpenBoxMesh(P3(2, 2, 0), P3(8, 8, 6));
        ASSERT_EQ(10u, target->GetNumberOfTriangles());
        engine.SetTarget(target, c.closeBorders, false);
        // The count is read only after the wait, when the job can no longer be changing the mesh.
        engine.WaitForTargetJob();
        // The repair works on the host's mesh in place.
        EXPECT_EQ(c.repaired, target->GetNumberOfTriangles() > 10u);
    }
}

TEST(EngineStock, SetMeshTellsTheHostAndRepairsTheMeshOnlyWhenAsked)
{
    for (bool repair : {false, true})
    {
        SCOPED_TRACE(repair);
        qvvtest::ScopedDebugSettings settings(repair ? "[DebugEngine]\nTryMeshRepair=1\n"
                                                     : "[DebugEngine]\n");
        StockEngine engine;
        GateProgress progress;
        engine.SetProgressHandler(&progress);
        // Ten triangles, with the top missing. The pointer is kept because a repair shows up as
        // extra triangles in this same mesh.
        const MeshPointer stock = OpenBoxMesh(P3(0, 0, 0), P3(10, 10, 6));
        engine.SetMesh(stock);
        // Step 2, once, whether or not the mesh is repaired; a target job reports step 1 instead.
        EXPECT_EQ(std::vector<int32_t>{2}, progress.kinds);
        EXPECT_EQ(repair, stock->GetNumberOfTriangles() > 10u);
        EXPECT_FALSE(engine.GetActiveWorkpiece().IsNull());
        engine.SetProgressHandler(nullptr);
    }
}

// ---- the dexel block's export ----------------------------------------------

typedef std::unique_ptr<qvVeskanVerifier, void (*)(qvVeskanVerifier*)> VerifierPointer;
using qvvtest::LPoint;
using qvvtest::LTriangle;

// Float corners of stocks a few tens of millimetres across.
const long double kOnFaceTolerance = 1e-4L;
// Relative to the size of the stock: EnclosedVolume multiplies it by the extent squared for areas
// and cubed for volumes. An extent of 10 allows 0.1 in area and 1 in volume, an extent of 40
// allows 1.6 and 64.
const long double kClosedTolerance = 1e-3L;

// A verifier as a host makes it, holding three-view dexel stocks.
VerifierPointer NewDexelBlockVerifier(float precision)
{
    // The verifier comes from CreateVerifier, so the pointer gives it back through FreeVerifier
    // and not through delete.
    VerifierPointer verifier(CreateVerifier(), &FreeVerifier);
    verifier->ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
    verifier->SetPrecision(precision);
    return verifier;
}

// The stock's export as returned mesh or as binary STL file.
std::vector<LTriangle> ExportedTriangles(qvVeskanVerifier& verifier, bool toFile)
{
    if (toFile)
    {
        qvtest::TempFolder folder;
        const std::string path = folder.File("stock.stl");
        EXPECT_TRUE(verifier.GetStockMesh(&path).IsNull());
        // The triangles are read into the result before the temporary folder goes out of scope.
        return qvvtest::ReadStlTriangles(path);
    }
    const MeshPointer mesh = verifier.GetStockMesh(nullptr);
    EXPECT_FALSE(mesh.IsNull());
    // EXPECT_FALSE records the failure but does not leave the function, so the null mesh must be
    // caught before it is dereferenced.
    if (mesh.IsNull())
        return {};
    return qvvtest::TrianglesOf(*mesh);
}

// The enclosed volume by the divergence theorem. A closed surface, even with
// T-junctions, has no net area and encloses the same volume seen from a far
// away point.
long double EnclosedVolume(const std::vector<LTriangle>& triangles, long double extent)
{
    const LPoint area = qvvtest::AreaVectorSum(triangles);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(0.0, double(area[a]), double(kClosedTolerance * extent * extent))
            << "net area along axis " << a;
    const long double volume = qvvtest::VolumeFrom(triangles, {0.0L, 0.0L, 0.0L});
    // Moving the reference point by q shifts the sum by a third of the dot product of q and the
    // net area. If one unit of area were missing along z, the 290 here would shift the volume by
    // about 97, far beyond the tolerance.
    const long double seenFromAfar = qvvtest::VolumeFrom(triangles, {-70.0L, 130.0L, 290.0L});
    EXPECT_NEAR(double(volume), double(seenFromAfar),
                double(kClosedTolerance * extent * extent * extent))
        << "the surface is not closed";
    return volume;
}

// Corners outside the box or, when onSurface, off its faces.
int CornersOffTheBox(const std::vector<LTriangle>& triangles, const P3& lo, const P3& hi,
                     bool onSurface)
{
    // Counts corners per triangle, so a misplaced point shared by several triangles counts once
    // for each of them. Callers expect zero.
    int off = 0;
    for (const LTriangle& t : triangles)
        for (const LPoint& p : t)
        {
            // A corner must be inside on all three axes but needs to touch a face on only one.
            // Both flags are needed, since a point can lie in the plane of a face and still be
            // beyond its edge.
            bool inside = true;
            bool onFace = false;
            for (int a = 0; a < 3; ++a)
            {
                // Distances inward from the lower and the upper face, negative outside. For an
                // upper face at 12, a corner at 12.00005 gives -0.00005, which is within the
                // tolerance and counts as inside and on the face.
                const long double below = p[a] - static_cast<long double>(lo[a]);
                const long double above = static_cast<long double>(hi[a]) - p[a];
                inside = inside && below > -kOnFaceTolerance && above > -kOnFaceTolerance;
                onFace = onFace || std::fabs(below) < kOnFaceTolerance ||
                         std::fabs(above) < kOnFaceTolerance;
            }
            if (!inside || (onSurface && !onFace))
                ++off;
        }
    return off;
}

struct ExportForm
{
    const char* name;
    float precision;
    bool toFile;
};

// Each precision is run through both ways out, because the returned mesh and the file may divide
// the surface differently.
const ExportForm kExportForms[] = {
    {"mesh at 1", 1.0f, false},
    {"STL at 1", 1.0f, true},
    {"mesh at 0.5", 0.5f, false},
    {"STL at 0.5", 0.5f, true},
};

// The box is drawn as its six faces, two triangles each: the export is
// that surface, edges sharp.
TEST(EngineStockExport, AnUncutDexelBlockExportsAsItsExactBox)
{
    const P3 lo(2, -3, 1);
    const P3 hi(12, 5, 7);
    for (const ExportForm& form : kExportForms)
    {
        SCOPED_TRACE(form.name);
        VerifierPointer verifier = NewDexelBlockVerifier(form.precision);
        verifier->SetStockCube(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        const std::vector<LTriangle> triangles = ExportedTriangles(*verifier, form.toFile);
        // The file takes the untouched cell's stock-box faces; the mesh meshes
        // every cell, whose cubes of several sizes meet in T-junctions.
        if (form.toFile)
        {
            EXPECT_EQ(12u, triangles.size());
            EXPECT_EQ(0, qvvtest::CountUnpairedEdges(triangles)) << "not a closed manifold";
        }
        // The box measures 10 by 8 by 6, which gives 480. The tolerance does not grow with the
        // cell size, since an uncut box must come out exact at both precisions.
        EXPECT_NEAR(480.0, double(EnclosedVolume(triangles, 10.0L)), 1e-3);
        EXPECT_EQ(0, CornersOffTheBox(triangles, lo, hi, true));
        // A second export gives the same: the first leaves nothing behind.
        EXPECT_EQ(triangles.size(), ExportedTriangles(*verifier, form.toFile).size());
    }
}

// A slot across part of the stock: cut cells are meshed, the others give
// their piece of the box, and both meet without a gap.
TEST(EngineStockExport, ACutDexelBlockEnclosesTheRemainingSolidWithinACellShell)
{
    const float diameter = 6.0f;
    const float depth = 5.0f;
    const float slotX = 8.0f;
    // 40 x 20 x 20 with the slot along y, open at both ends.
    const double remaining = 40.0 * 20 * 20 - 20.0 * diameter * depth;
    // Two walls of 5 and a floor of 6, each 20 long, make 320. Multiplied by the precision this
    // allows an error one cell thick over the cut surface: 320 at 1 and 160 at 0.5, around a
    // remaining volume of 15400.
    const double cutArea = 20.0 * (depth + depth + diameter);
    for (const ExportForm& form : kExportForms)
    {
        SCOPED_TRACE(form.name);
        VerifierPointer verifier = NewDexelBlockVerifier(form.precision);
        verifier->SetStockCube(0, 0, 0, 40, 20, 20);
        // The slot covers x from 5 to 11 and z from 15 to 20. The path from y = -10 to 30 runs
        // past the stock by more than the tool's radius of 3 on both sides, so no rounded end is
        // left inside.
        verifier->SetTool(EndMill(diameter), 1);
        // The dexel block buffers the cut; the export writes it into the nails.
        verifier->Cut(qvvtest::FrameAt(slotX, -10, 20 - depth),
                      qvvtest::FrameAt(slotX, 30, 20 - depth));
        const std::vector<LTriangle> triangles = ExportedTriangles(*verifier, form.toFile);
        EXPECT_NEAR(remaining, double(EnclosedVolume(triangles, 40.0L)), cutArea * form.precision);
        // The walls and floor of the slot lie inside the box, so the corners only have to stay
        // within it, not on its faces.
        EXPECT_EQ(0, CornersOffTheBox(triangles, P3(0, 0, 0), P3(40, 20, 20), false));
    }
}

} // namespace

} // namespace test_engine_stock
