// The engine's cutting road with real material: direct cuts, batches in
// serial and parallel runs, move states and masks, replay events.
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvTempFolder.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvVolumeSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test_engine_simulation
{

namespace
{

using qvvtest::FrameAt;
using Verifier::qvvEngine;
using Verifier::qvvToolMoveSimulationList;
using Point = cadcam::qvTPoint3d<float>;
typedef qvVeskanVerifier::VerificationResultVector Results;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const double kPi = 3.14159265358979323846;

// The stock of the volume cases: 40 x 20 x 20 with its top at z = 20.
const float kStockTop = 20.0f;
const float kPrecision = 0.2f;

// An end mill: cutting edge `flutes` long, the non-cutting edge up to 20,
// an arbor of 8 x 20 above it and a holder of 30 x 30.
cadcam::qvConstToolPtr EndMill(double diameter, double flutes)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(30, 30, kMetric), 20,
                              flutes, cadcam::qvArborDefinition<double>(8, 20, kMetric), kMetric)));
}

cadcam::qvConstToolPtr BallMill(double diameter, double flutes)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        diameter, cadcam::qvHolderDefinition<double>(30, 30, kMetric), 20, flutes,
        cadcam::qvArborDefinition<double>(8, 20, kMetric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, flutes, kMetric),
        kMetric)));
}

// The engine with its simulation state in view.
class SimulationEngine : public qvvEngine
{
public:
    SimulationEngine() { SuspendThreads(); }

    using qvvEngine::SimulateMovesUpTo;
    bool HasParallelSimulator() const { return !m_parallelSimulator.IsNull(); }
    const std::vector<Verifier::MoveCuttingResult>& CuttingResults() const
    {
        return m_cuttingResults;
    }
    // Simulates the whole list again from its first move, as a replay does.
    void Resimulate(bool allowParallel)
    {
        qvvToolMoveSimulationList& list = GetSimulationList();
        list.ResetEvents();
        list.SetNextMoveToSimulate(0);
        SimulateMovesUpTo(static_cast<uint32_t>(list.GetMoveCount()), allowParallel);
    }
    // The volume of what the nails hold once the intersectors' buffers are
    // in them; the run goes on afterwards.
    float Volume()
    {
        m_workpiece->FlushAllIntersectionStructures();
        return ComputeStockVolume();
    }
    // The same summed over the nails of the first view, boundary pair by
    // boundary pair: it does not rely on the volume bookkeeping.
    double NailVolume()
    {
        m_workpiece->FlushAllIntersectionStructures();
        typedef Verifier::qvvVolumeSelection::NailGridView View;
        Verifier::qvvExtFieldWorkpiece* ext =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(m_workpiece.GetPointer());
        Verifier::qvvFieldWorkpiece* field =
            dynamic_cast<Verifier::qvvFieldWorkpiece*>(m_workpiece.GetPointer());
        const View view =
            ext != nullptr
                ? View::OfListSurface(ext->GetView(Verifier::qvvExtFieldWorkpiece::VIEW_XYZ))
                : View::OfHeightField(field->GetGrid());
        double volume = 0.0;
        Verifier::qvvSurfaceElementList scratch;
        for (int32_t i = 0; i < view.GetUScaling().m_count; ++i)
            for (int32_t j = 0; j < view.GetVScaling().m_count; ++j)
            {
                const Verifier::qvvSurfaceElementList* nail = view.GetNail(i, j, scratch);
                if (nail == nullptr)
                    continue;
                const Verifier::qvvNailVector elements(nail->begin(), nail->end());
                for (size_t k = 0; k + 1 < elements.size(); k += 2)
                    volume += elements[k + 1].m_height - elements[k].m_height;
            }
        return volume * view.GetUScaling().m_step * view.GetVScaling().m_step;
    }
    // A view of the dexel stock, with the intersectors' buffers in it.
    const Verifier::qvvListSurface& DexelView(int view)
    {
        m_workpiece->FlushAllIntersectionStructures();
        Verifier::qvvExtFieldWorkpiece& ext =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece&>(*m_workpiece.GetPointer());
        return ext.GetView(static_cast<Verifier::qvvExtFieldWorkpiece::ViewIndex>(view));
    }
};

// A straight move split into `parts` moves.
void Segments(const std::function<void(const MATH::Frame<float>&, const MATH::Frame<float>&)>& cut,
              float x0, float x1, float y, float z, int parts)
{
    for (int i = 0; i < parts; ++i)
        cut(FrameAt(x0 + (x1 - x0) * i / parts, y, z),
            FrameAt(x0 + (x1 - x0) * (i + 1) / parts, y, z));
}

const char* ModelName(int model)
{
    return model == 1 ? "height field" : model == 2 ? "one-view dexels" : "three-view dexels";
}

// ---- removed volumes -------------------------------------------------------

enum class Road
{
    Direct,
    BatchSerial,
    BatchParallel
};

struct VolumeCase
{
    const char* name;
    std::function<cadcam::qvConstToolPtr()> tool;
    // Tip height of the move through the stock along x at y = 10.
    float tipZ;
    // The closed-form removed volume and the area of the cut faces inside
    // the stock (the sampling error is at most half a cell over them).
    double volume;
    double faceArea;
};

TEST(EngineSimulationVolume, SlotAndGrooveRemoveTheirClosedFormVolumeOnEveryModelAndRoad)
{
    const double length = 40.0;
    const VolumeCase cases[] = {
        // 6 wide, 5 deep: two walls and the floor.
        {"flat slot", [] { return EndMill(6, 10); }, kStockTop - 5, length * 6 * 5,
         length * (5 + 5 + 6)},
        // A ball of radius 3 centred on the top face: half a cylinder.
        {"ball groove", [] { return BallMill(6, 10); }, kStockTop - 3, length * kPi * 9 / 2,
         length * kPi * 3},
    };
    const Road roads[] = {Road::Direct, Road::BatchSerial, Road::BatchParallel};
    // Where the stock stands must not matter: heights count from its base.
    const Point placements[] = {Point(0, 0, 0), Point(-7.5f, 3.25f, -30.0f),
                                Point(12.0f, -4.0f, 17.5f)};
    for (const VolumeCase& c : cases)
        for (int model = 1; model <= 3; ++model)
            for (Road road : roads)
                for (const Point& at : placements)
                {
                    SCOPED_TRACE(std::string(c.name) + ", " + ModelName(model) + ", road " +
                                 std::to_string(static_cast<int>(road)) + ", stock at z " +
                                 std::to_string(at.z));
                    qvvtest::ScopedDebugSettings settings(
                        road == Road::BatchParallel
                            ? "[DebugEngine]\nUseParallelSolidIntersection="
                              "1\nParallelSolidThreadCount="
                              "3\n"
                            : "[DebugEngine]\nUseParallelSolidIntersection=0\n");
                    SimulationEngine engine;
                    engine.ForceDataModel(
                        static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
                    engine.SetPrecision(kPrecision);
                    engine.SetStockCube(at.x, at.y, at.z, at.x + 40, at.y + 20, at.z + kStockTop);
                    engine.SetTool(c.tool(), 5);
                    const double before = engine.Volume();

                    bool anyCut = false;
                    Results results;
                    if (road == Road::Direct)
                        Segments([&](const MATH::Frame<float>& a, const MATH::Frame<float>& b)
                                 { anyCut = engine.Cut(a, b) || anyCut; },
                                 at.x - 10, at.x + 50, at.y + 10, at.z + c.tipZ, 6);
                    else
                    {
                        Segments([&](const MATH::Frame<float>& a, const MATH::Frame<float>& b)
                                 { engine.BufferedCut(a, b); },
                                 at.x - 10, at.x + 50, at.y + 10, at.z + c.tipZ, 6);
                        engine.SimulateBufferedCuts(results);
                        ASSERT_EQ(6u, results.size());
                        for (const qvVeskanVerifier::VerificationResult& result : results)
                            anyCut = anyCut || result.m_cut;
                    }
                    // The dexel views buffer the cut, but each move still reports
                    // its own cut; every move is state 0.
                    EXPECT_TRUE(anyCut);
                    EXPECT_TRUE(engine.GetSimulationList().AllMovesSimulated());
                    for (size_t i = 0; i < engine.GetSimulationList().GetMoveCount(); ++i)
                        EXPECT_EQ(0, engine.GetSimulationList().GetMove(i)->GetCutState()) << i;
                    // Parallel runs took place where they were allowed.
                    EXPECT_EQ(road == Road::BatchParallel, engine.HasParallelSimulator());
                    const double removed = before - engine.Volume();
                    EXPECT_NEAR(c.volume, removed, c.faceArea * kPrecision / 2);
                }
}

// A nail that runs through the tool axis at the middle of the cutting edge
// for the whole move is cut by the swept-profile road like its neighbours.
// Tool r 2 with a cutting edge of 10, tip at the origin, moving 1 along the
// nail; the nail loses the tool's extent along it: [-2, 3] on the axis and
// [-sqrt(3.75), 1 + sqrt(3.75)] 0.5 beside it.
TEST(EngineSimulationDiscrete, ANailThroughTheToolAxisAtMidHeightIsCut)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nDiscrete5x=1\n"
                                          "UseParallelSolidIntersection=0\n");
    typedef Verifier::qvvExtFieldWorkpiece Views;
    // The tool lying along +y: a quarter turn about x.
    const float half = static_cast<float>(std::sqrt(0.5));
    const MATH::Quaternion<float> upright;
    const MATH::Quaternion<float> lying(half, -half, 0, 0);
    const float beside = static_cast<float>(std::sqrt(3.75));
    struct Case
    {
        const char* name;
        int model;
        MATH::Quaternion<float> orientation;
        Point end;
        int view;
        // The nail's place in the grid axes of its view.
        float u;
        float v;
        float removedFrom;
        float removedTo;
    };
    const Case cases[] = {
        {"three views, along x through the axis", 3, upright, Point(1, 0, 0), Views::VIEW_YZX, 0, 5,
         -2, 3},
        {"three views, along x beside the axis", 3, upright, Point(1, 0, 0), Views::VIEW_YZX, 0.5f,
         5, -beside, 1 + beside},
        {"three views, lying tool, along z through the axis", 3, lying, Point(0, 0, 1),
         Views::VIEW_XYZ, 0, 5, -2, 3},
        {"one view, lying tool, along z through the axis", 2, lying, Point(0, 0, 1),
         Views::VIEW_XYZ, 0, 5, -2, 3},
        {"one view, lying tool, along z beside the axis", 2, lying, Point(0, 0, 1), Views::VIEW_XYZ,
         -0.5f, 5, -beside, 1 + beside},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimulationEngine engine;
        qvVeskanVerifier& verifier = engine;
        verifier.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(c.model));
        verifier.SetPrecision(0.5f);
        // The tool's other parts stay outside: above z 10 upright, beyond y 10 lying.
        verifier.SetStockCube(-6, -4, -4, 6, 8, 8);
        verifier.SetTool(EndMill(4, 10), 5);

        // The nail nearest to (u, v); the move is shifted onto it across the
        // nail. Near 5 the shifted tip height is exact, so the nail meets the
        // axis exactly at mid-height.
        const Verifier::qvvListSurface& view = engine.DexelView(c.view);
        const qvVeskanVerifier::FieldCoordinateScaling& su = view.GetXScaling();
        const qvVeskanVerifier::FieldCoordinateScaling& sv = view.GetYScaling();
        const int i = static_cast<int>(std::lround((c.u - su.m_origin) / su.m_step));
        const int j = static_cast<int>(std::lround((c.v - sv.m_origin) / sv.m_step));
        const float u = su.m_origin + static_cast<float>(i) * su.m_step;
        const float v = sv.m_origin + static_cast<float>(j) * sv.m_step;
        ASSERT_NEAR(c.u, u, su.m_step);
        ASSERT_NEAR(c.v, v, sv.m_step);
        const Point shift =
            c.view == Views::VIEW_YZX ? Point(0, u - c.u, v - c.v) : Point(u - c.u, v - c.v, 0);
        const MATH::Frame<float> from(shift, c.orientation);
        const MATH::Frame<float> to(c.end + shift, c.orientation);
        verifier.Cut(from, to);

        const Verifier::qvvSurfaceElementList* nail = engine.DexelView(c.view).GetNail(i, j);
        ASSERT_NE(nullptr, nail);
        // World heights along the nail; the stock runs from -6 (x) or -4 (z).
        const float axial = view.GetOrigin()[2];
        std::vector<float> heights;
        for (const Verifier::qvvSurfaceElement& element : *nail)
            heights.push_back(element.m_height + axial);
        const float stockFrom = c.view == Views::VIEW_YZX ? -6.0f : -4.0f;
        const float stockTo = c.view == Views::VIEW_YZX ? 6.0f : 8.0f;
        ASSERT_EQ(4u, heights.size()) << "the nail was not cut";
        EXPECT_NEAR(stockFrom, heights[0], 1e-3);
        EXPECT_NEAR(c.removedFrom, heights[1], 0.01);
        EXPECT_NEAR(c.removedTo, heights[2], 0.01);
        EXPECT_NEAR(stockTo, heights[3], 1e-3);
    }
}

// ---- states, masks and results -----------------------------------------------

class EngineSimulation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.SetPrecision(0.5f);
        m_engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
    }

    SimulationEngine m_engine;
};

TEST_F(EngineSimulation, StockGetsTheTraceStepBoundOfItsPrecision)
{
    // An eighth of the cell size.
    EXPECT_FLOAT_EQ(0.0625f, m_engine.GetActiveWorkpiece()->GetBasePrecisionValue());
}

TEST_F(EngineSimulation, MoveStatesTellCollisionsChangesAndMovesInTheAir)
{
    // Only the cutting edge (5 long) cuts; the non-cutting edge above it is
    // checked, so a move 8 deep collides with it.
    m_engine.SetCuttingPart(true, false, false, false);
    m_engine.SetMoveModes(true, true, false, false);
    m_engine.SetTool(EndMill(6, 5), 3);
    m_engine.SetMoveID(11.0f);

    EXPECT_FALSE(m_engine.Cut(FrameAt(-10, 10, 30), FrameAt(50, 10, 30)));
    EXPECT_EQ(0u, m_engine.GetLastCutResult());
    EXPECT_TRUE(m_engine.Cut(FrameAt(-10, 4, kStockTop - 3), FrameAt(50, 4, kStockTop - 3)));
    EXPECT_EQ(0u, m_engine.GetLastCutResult());
    EXPECT_TRUE(m_engine.Cut(FrameAt(-10, 14, kStockTop - 8), FrameAt(50, 14, kStockTop - 8)));
    EXPECT_EQ(2u, m_engine.GetLastCutResult());

    const qvvToolMoveSimulationList& list = m_engine.GetSimulationList();
    ASSERT_EQ(3u, list.GetMoveCount());
    EXPECT_EQ(-1, list.GetMove(0)->GetCutState());
    EXPECT_EQ(0, list.GetMove(1)->GetCutState());
    EXPECT_EQ(1, list.GetMove(2)->GetCutState());
    // The tool entry remembers where the last move ended.
    EXPECT_EQ(50.0f, list.GetTools()[0].m_lastToolPosition.m_position.x);
}

TEST(EngineSimulationMasks, BatchMasksHoldOnlyTheCheckedElements)
{
    struct Case
    {
        const char* name;
        bool checkNonCuttingEdge;
        const char* settings;
        int32_t deepMask;
    };
    const Case cases[] = {
        {"checked", true, "[DebugEngine]\n", 2},
        {"not checked", false, "[DebugEngine]\n", 0},
        {"collision results off", true, "[DebugEngine]\nDisableColResult=1\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.settings);
        SimulationEngine engine;
        engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
        engine.SetCuttingPart(true, false, false, false);
        engine.SetMoveModes(true, c.checkNonCuttingEdge, false, false);
        engine.SetTool(EndMill(6, 5), 3);
        engine.SetMoveID(4.5f);
        engine.BufferedCut(FrameAt(-10, 4, kStockTop - 3), FrameAt(50, 4, kStockTop - 3));
        engine.BufferedCut(FrameAt(-10, 14, kStockTop - 8), FrameAt(50, 14, kStockTop - 8));
        engine.BufferedCut(FrameAt(-10, 10, 30), FrameAt(50, 10, 30));
        Results results;
        qvvtest::OutputOf([&] { engine.SimulateBufferedCuts(results); });
        ASSERT_EQ(3u, results.size());
        EXPECT_EQ(0, results[0].m_collisionMask);
        EXPECT_EQ(c.deepMask, results[1].m_collisionMask);
        EXPECT_EQ(0, results[2].m_collisionMask);
        // The cut flags stay whatever happens to the masks.
        EXPECT_TRUE(results[0].m_cut);
        EXPECT_TRUE(results[1].m_cut);
        EXPECT_FALSE(results[2].m_cut);
        for (const qvVeskanVerifier::VerificationResult& result : results)
        {
            EXPECT_EQ(4.5f, result.m_moveId);
            EXPECT_EQ(3, result.m_toolId);
        }
        // The state is the simulation's, whatever the host is told.
        const int32_t deepState = c.checkNonCuttingEdge ? 1 : 0;
        EXPECT_EQ(deepState, engine.GetSimulationList().GetMove(1)->GetCutState());
        EXPECT_EQ(-1, engine.GetSimulationList().GetMove(2)->GetCutState());
        // A batch leaves the direct cut's mask alone.
        EXPECT_EQ(0u, engine.GetLastCutResult());
    }
}

TEST_F(EngineSimulation, ThreadCutAnswersTheOrOfItsResults)
{
    m_engine.SetCuttingPart(true, false, false, false);
    m_engine.SetMoveModes(true, true, false, false);
    m_engine.SetTool(EndMill(6, 5), 3);
    // A thread of pitch 0 is the straight move.
    EXPECT_TRUE(m_engine.ThreadCut(FrameAt(-10, 10, kStockTop - 8), FrameAt(50, 10, kStockTop - 8),
                                   0, 0, true));
    EXPECT_EQ(2u, m_engine.GetLastCutResult());
    EXPECT_TRUE(m_engine.GetSimulationList().AllMovesSimulated());
    EXPECT_EQ(1, m_engine.GetSimulationList().GetMove(0)->GetCutState());

    EXPECT_FALSE(m_engine.ThreadCut(FrameAt(-10, 10, 30), FrameAt(50, 10, 30), 0, 0, true));
    EXPECT_EQ(0u, m_engine.GetLastCutResult());
}

TEST_F(EngineSimulation, DirectCutWaitsForTheBatchAndTheRoadGoesOnAfterIt)
{
    m_engine.SetTool(EndMill(6, 10), 3);
    m_engine.BufferedCut(FrameAt(-10, 10, 15), FrameAt(50, 10, 15));
    EXPECT_EQ("There are buffered moves, that were not simulated yet. Can't simulate the current "
              "single move directly, call SimulateBufferedMoves() first!",
              qvvtest::ErrorOf([&] { m_engine.Cut(FrameAt(-10, 4, 15), FrameAt(50, 4, 15)); }));
    EXPECT_EQ(1u, m_engine.GetSimulationList().GetMoveCount());
    EXPECT_EQ(-1, m_engine.GetSimulationList().GetMove(0)->GetCutState());

    Results results;
    m_engine.SimulateBufferedCuts(results);
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].m_cut);
    // The same groove again removes nothing.
    EXPECT_FALSE(m_engine.Cut(FrameAt(-10, 10, 15), FrameAt(50, 10, 15)));
    EXPECT_TRUE(m_engine.Cut(FrameAt(-10, 4, 15), FrameAt(50, 4, 15)));
    EXPECT_EQ(3u, m_engine.GetSimulationList().GetMoveCount());
    EXPECT_TRUE(m_engine.GetSimulationList().AllMovesSimulated());
}

TEST(EngineSimulationSerialParallel, BatchResultsAndStockAgreeForEveryThreadCount)
{
    // A zigzag of short moves, some in the air, some cutting.
    auto run = [](const std::string& settingsText, Results& results)
    {
        qvvtest::ScopedDebugSettings settings(settingsText);
        SimulationEngine engine;
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        engine.SetPrecision(0.5f);
        engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
        engine.SetTool(EndMill(4, 10), 3);
        for (int i = 0; i < 24; ++i)
        {
            const float z = i % 3 == 0 ? 30.0f : kStockTop - 1.0f - (i % 5);
            engine.SetMoveID(static_cast<float>(i));
            engine.BufferedCut(FrameAt(-5.0f + 2 * i, 2.0f + (i % 4) * 4, z),
                               FrameAt(-3.0f + 2 * i, 18.0f - (i % 3) * 5, z));
        }
        engine.SimulateBufferedCuts(results);
        return engine.Volume();
    };
    Results serial;
    const float serialVolume = run("[DebugEngine]\nUseParallelSolidIntersection=0\n", serial);
    ASSERT_EQ(24u, serial.size());
    for (int threads = 2; threads <= 4; ++threads)
        for (int packet : {1, 7, 50000})
        {
            SCOPED_TRACE(std::to_string(threads) + " threads, packets of " +
                         std::to_string(packet));
            Results parallel;
            const float volume =
                run("[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=" +
                        std::to_string(threads) +
                        "\nParallelSolidMovePacketSize=" + std::to_string(packet) + "\n",
                    parallel);
            EXPECT_FLOAT_EQ(serialVolume, volume);
            ASSERT_EQ(serial.size(), parallel.size());
            for (size_t i = 0; i < serial.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(serial[i].m_cut, parallel[i].m_cut);
                EXPECT_EQ(serial[i].m_collisionMask, parallel[i].m_collisionMask);
                EXPECT_EQ(serial[i].m_moveId, parallel[i].m_moveId);
            }
        }
}

TEST(EngineSimulationFailure, FailingRunKeepsItsMovesWaitingAndTheNextBatchTriesAgain)
{
    const char* const settingsTexts[] = {
        "[DebugEngine]\nUseParallelSolidIntersection=0\n",
        "[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=3\n",
    };
    for (const char* settingsText : settingsTexts)
    {
        SCOPED_TRACE(settingsText);
        qvvtest::ScopedDebugSettings settings(settingsText);
        SimulationEngine engine;
        engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
        engine.SetTool(EndMill(4, 10), 3);
        for (int i = 0; i < 4; ++i)
            engine.BufferedCut(FrameAt(10.0f * i, 10, 18), FrameAt(10.0f * i + 10, 10, 18));
        // A wire cannot cut a height field; it shares the run of the mills.
        engine.SetTool(qvvtest::Wire(), 4);
        engine.BufferedCut(FrameAt(0, 5, 25), FrameAt(40, 5, 25));
        Results results(2);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            SCOPED_TRACE(attempt);
            EXPECT_EQ("Wire-simulation only supported for 5ax-mode. Please choose a "
                      "5ax-workpiece-model!",
                      qvvtest::ErrorOf([&] { engine.SimulateBufferedCuts(results); }));
            EXPECT_EQ(2u, results.size());
            EXPECT_EQ(0u, engine.GetSimulationList().GetNextMoveToSimulate());
            EXPECT_TRUE(engine.CuttingResults().empty());
            for (size_t i = 0; i < engine.GetSimulationList().GetMoveCount(); ++i)
                EXPECT_EQ(-1, engine.GetSimulationList().GetMove(i)->GetCutState()) << i;
        }
    }
}

TEST(EngineSimulationFailure, RunsBeforeTheFailingOneCountAsSimulated)
{
    const char* const settingsTexts[] = {
        "[DebugEngine]\nUseParallelSolidIntersection=0\n",
        "[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=2\n",
    };
    for (const char* settingsText : settingsTexts)
    {
        SCOPED_TRACE(settingsText);
        qvvtest::ScopedDebugSettings settings(settingsText);
        SimulationEngine engine;
        engine.SetPrecision(0.25f);
        engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
        const double before = engine.Volume();
        engine.SetTool(EndMill(4, 10), 3);
        for (int i = 0; i < 4; ++i)
            engine.BufferedCut(FrameAt(10.0f * i, 10, 18), FrameAt(10.0f * i + 10, 10, 18));
        // A lathe move is a run of its own, and it cannot cut a height field.
        engine.SetTool(
            cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool())),
            4);
        engine.BufferedCut(FrameAt(0, 5, 25), FrameAt(40, 5, 25));
        Results results;
        EXPECT_EQ("Lathe-tool-simulation not supported on this workpiece-type! Please use a "
                  "5x-field!",
                  qvvtest::ErrorOf([&] { engine.SimulateBufferedCuts(results); }));
        const qvvToolMoveSimulationList& list = engine.GetSimulationList();
        EXPECT_EQ(4u, list.GetNextMoveToSimulate());
        EXPECT_EQ(4u, engine.CuttingResults().size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(0, list.GetMove(i)->GetCutState()) << i;
        EXPECT_EQ(-1, list.GetMove(4)->GetCutState());
        // The slot of the finished run, 4 wide and 2 deep, with its round end.
        const double slot = 40.0 * 4 * 2 + kPi * 2 * 2 / 2 * 2;
        EXPECT_NEAR(slot, before - engine.Volume(), (40.0 * 8 + 40 * 4) * 0.25 / 2);
    }
}

// ---- replay events -------------------------------------------------------------

// A chunk event that only counts where and on which thread it is applied.
class CountingChunkEvent : public qvvToolMoveSimulationList::DeleteOrKeepChunksEvent
{
public:
    CountingChunkEvent()
        : DeleteOrKeepChunksEvent(Verifier::qvvTurningSpindleState(), qvVeskanVerifier::TRA_X, {},
                                  0.0f, false)
    {
    }
    void Apply(const qvvToolMoveSimulationList::ReplayContext& context) override
    {
        ++m_applied;
        m_index = context.m_moveIndex;
        m_onCallingThread = std::this_thread::get_id() == m_callingThread;
    }

    std::thread::id m_callingThread = std::this_thread::get_id();
    int m_applied = 0;
    int32_t m_index = -1;
    bool m_onCallingThread = false;
};

TEST(EngineSimulationEvents, WholeWorkpieceEventsApplyOnceOnTheCallingThread)
{
    const char* const settingsTexts[] = {
        "[DebugEngine]\nUseParallelSolidIntersection=0\n",
        "[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=3\n",
        "[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=4\n"
        "ParallelSolidMovePacketSize=4\n",
    };
    for (const char* settingsText : settingsTexts)
    {
        SCOPED_TRACE(settingsText);
        qvvtest::ScopedDebugSettings settings(settingsText);
        SimulationEngine engine;
        engine.SetStockCube(0, 0, 0, 40, 20, kStockTop);
        engine.SetTool(EndMill(4, 10), 3);
        for (int i = 0; i < 20; ++i)
            engine.BufferedCut(FrameAt(2.0f * i, 10, 18), FrameAt(2.0f * i + 2, 10, 18));
        // Before the first move, between moves 9 and 10, behind the last.
        std::vector<CountingChunkEvent*> events;
        for (int32_t index : {0, 10, 20})
        {
            CountingChunkEvent* event = new CountingChunkEvent();
            events.push_back(event);
            engine.GetSimulationList().AddEvent(
                index, misc::qvAutoPointer<qvvToolMoveSimulationList::Event>(event));
        }
        Results results;
        engine.SimulateBufferedCuts(results);
        ASSERT_EQ(20u, results.size());
        const int32_t indices[] = {0, 10, 20};
        for (size_t e = 0; e < events.size(); ++e)
        {
            SCOPED_TRACE(e);
            EXPECT_EQ(1, events[e]->m_applied);
            EXPECT_EQ(indices[e], events[e]->m_index);
            EXPECT_TRUE(events[e]->m_onCallingThread);
            // Still to be applied by the next re-simulation.
            EXPECT_FALSE(events[e]->IsApplied());
        }
    }
}

TEST(EngineSimulationEvents, ChunkDeletionAfterTenMovesIsRepeatedByAReplay)
{
    qvtest::TempFolder folder;
    for (int model = 1; model <= 3; model += 2)
        for (bool parallel : {false, true})
        {
            SCOPED_TRACE(std::string(ModelName(model)) + (parallel ? ", parallel" : ", serial"));
            qvvtest::ScopedDebugSettings settings(
                "[DebugEngine]\nParallelSolidThreadCount=2\nUseParallelSolidIntersection=" +
                std::string(parallel ? "1" : "0") + "\n");
            const auto setUp = [model](SimulationEngine& engine)
            {
                engine.ForceDataModel(
                    static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
                engine.SetPrecision(0.5f);
                engine.SetStockCube(0, 0, 0, 40, 20, 10);
            };
            SimulationEngine live;
            setUp(live);
            live.SetTool(EndMill(4, 15), 3);
            // Ten moves cut the stock through at x = 20 ...
            for (int i = 0; i < 10; ++i)
                live.BufferedCut(FrameAt(20, -10.0f + 4 * i, -1), FrameAt(20, -6.0f + 4 * i, -1));
            Results results;
            live.SimulateBufferedCuts(results);
            const double twoChunks = live.NailVolume();
            const double twoChunksKept = live.Volume();
            // ... the left chunk goes ...
            live.DeleteChunksTouching({cadcam::qvTPoint3d<float>(5, 10, 10)}, 1.0f);
            const double oneChunk = live.NailVolume();
            EXPECT_NEAR(0.5, oneChunk / twoChunks, 0.02);
            // The stock's own volume knows of the deletion.
            EXPECT_NEAR(0.5, live.Volume() / twoChunksKept, 0.02);
            // ... and ten more moves cut a groove 4 wide, 5 deep into the right one.
            for (int i = 0; i < 10; ++i)
                live.BufferedCut(FrameAt(30, -10.0f + 4 * i, 5), FrameAt(30, -6.0f + 4 * i, 5));
            live.SimulateBufferedCuts(results);
            // The groove takes 4 x 5 x 20 of the 18 x 20 x 10 chunk.
            EXPECT_NEAR(1.0 - 400.0 / 3600.0, live.NailVolume() / oneChunk, 0.02);
            const std::string file = folder.File("moves.bin");
            live.SerializeSimulatedMoveList(file, true);

            SimulationEngine replay;
            setUp(replay);
            replay.DeserializeSimulatedMoveList(file, true);
            ASSERT_EQ(20u, replay.GetSimulationList().GetMoveCount());
            replay.Resimulate(parallel);
            EXPECT_EQ(20u, replay.CuttingResults().size());
            // The deletion came back between the two sets of moves: earlier
            // it would take the whole stock, never it would leave both chunks.
            EXPECT_NEAR(live.NailVolume(), replay.NailVolume(), 1e-6 * twoChunks);
            EXPECT_NEAR(live.Volume(), replay.Volume(), 1e-5 * twoChunks);
        }
}

// ---- progress -------------------------------------------------------------------

class RecordingProgress : public qvVeskanVerifierProgressHandler
{
public:
    void SetStepKind(int32_t kind) override { kinds.push_back(kind); }
    void SetRange(uint32_t range) override { ranges.push_back(range); }
    void SetPosition(uint32_t position) override { positions.push_back(position); }
    uint32_t Advance(uint32_t steps) override
    {
        advanced += steps;
        ++calls;
        return answer;
    }
    bool IsCanceled() override { return false; }

    std::vector<int32_t> kinds;
    std::vector<uint32_t> ranges;
    std::vector<uint32_t> positions;
    uint32_t advanced = 0;
    uint32_t calls = 0;
    uint32_t answer = 1000;
};

TEST_F(EngineSimulation, BatchWithProgressReportsAboutOneHundredPacketsAdaptively)
{
    m_engine.SetTool(EndMill(4, 10), 3);
    // 251 moves: packets of 2, so 125 planned reports; the last packet of
    // one move is not reported.
    struct Case
    {
        const char* name;
        uint32_t answer;
        uint32_t calls;
        uint32_t advanced;
    };
    const Case cases[] = {
        // The interval stays 1.
        {"steady", 1000, 125, 125},
        // The interval doubles after each report: 1, 2, 4, ... 32 packets.
        {"idle", 100, 6, 63},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t first = m_engine.GetSimulationList().GetNextMoveToSimulate();
        for (int i = 0; i < 251; ++i)
            m_engine.BufferedCut(FrameAt(0.1f * i, 10, 18), FrameAt(0.1f * i + 0.1f, 10, 18));
        RecordingProgress progress;
        progress.answer = c.answer;
        m_engine.SimulateMovesUpTo(first + 251, false, &progress);
        EXPECT_EQ(std::vector<int32_t>({7}), progress.kinds);
        EXPECT_EQ(std::vector<uint32_t>({125}), progress.ranges);
        EXPECT_EQ(std::vector<uint32_t>({0}), progress.positions);
        EXPECT_EQ(c.calls, progress.calls);
        EXPECT_EQ(c.advanced, progress.advanced);
        EXPECT_EQ(251u, m_engine.CuttingResults().size());
        EXPECT_TRUE(m_engine.GetSimulationList().AllMovesSimulated());
    }
}

TEST_F(EngineSimulation, BatchStopIndexOutsideTheWaitingMovesIsRefused)
{
    m_engine.SetTool(EndMill(4, 10), 3);
    m_engine.BufferedCut(FrameAt(0, 10, 18), FrameAt(10, 10, 18));
    m_engine.BufferedCut(FrameAt(10, 10, 18), FrameAt(20, 10, 18));
    EXPECT_EQ("Stopping index is out of range, can't simulate tool-moves!",
              qvvtest::ErrorOf([&] { m_engine.SimulateMovesUpTo(3, false); }));
    m_engine.SimulateMovesUpTo(1, false);
    EXPECT_EQ("Stopping index is in the past, can't simulate tool-moves!",
              qvvtest::ErrorOf([&] { m_engine.SimulateMovesUpTo(0, false); }));
    EXPECT_EQ(1u, m_engine.GetSimulationList().GetNextMoveToSimulate());
    // The stop at the next move is no work at all.
    m_engine.SimulateMovesUpTo(1, false);
    EXPECT_TRUE(m_engine.CuttingResults().empty());
}

// ---- reads between cuts ---------------------------------------------------------

const qvVeskanVerifier::WorkpieceRepresentation kModels[] = {qvVeskanVerifier::QVV_FM_FIELD,
                                                             qvVeskanVerifier::QVV_FM_EXTFIELD,
                                                             qvVeskanVerifier::QVV_FM_DEXELBLOCK};

// A box stock from the origin, on the given model and precision.
void SetUpBox(qvVeskanVerifier& verifier, qvVeskanVerifier::WorkpieceRepresentation model,
              float precision, float x, float y, float z)
{
    verifier.ForceDataModel(model);
    verifier.SetPrecision(precision);
    verifier.SetStockCube(0, 0, 0, x, y, z);
}

// A slot of an end mill of radius r, depth d, its centre moving a length l
// inside the stock: the straight part and the two half discs of its ends.
double SlotVolume(double r, double d, double l)
{
    return (2 * r * l + kPi * r * r) * d;
}
double SlotFaceArea(double r, double d, double l)
{
    return 2 * l * d + 2 * kPi * r * d + 2 * r * l + kPi * r * r;
}

TEST(EngineReadsBetweenCuts, LiveVolumeCountsEveryCutAndMatchesTheReadBackStock)
{
    qvtest::TempFolder folder;
    const double slot = SlotVolume(5, 5, 60);
    const double tolerance = SlotFaceArea(5, 5, 60) * 0.5 / 2;
    for (qvVeskanVerifier::WorkpieceRepresentation model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseParallelSolidIntersection=0\n");
        const auto setUp = [model](qvVeskanVerifier& verifier)
        { SetUpBox(verifier, model, 0.5f, 100, 50, 20); };
        SimulationEngine engine;
        qvVeskanVerifier& verifier = engine;
        setUp(verifier);
        verifier.SetTool(EndMill(10, 10), 1);
        const double before = verifier.ComputeStockVolume();
        // A host's live display asks after every cut.
        EXPECT_TRUE(verifier.Cut(FrameAt(20, 25.25f, 15), FrameAt(80, 25.25f, 15)));
        const double afterFirst = verifier.ComputeStockVolume();
        EXPECT_TRUE(verifier.Cut(FrameAt(20, 10.25f, 15), FrameAt(80, 10.25f, 15)));
        const double afterSecond = verifier.ComputeStockVolume();
        EXPECT_NEAR(slot, before - afterFirst, tolerance);
        EXPECT_NEAR(2 * slot, before - afterSecond, 2 * tolerance);
        EXPECT_NEAR(afterSecond, verifier.GetStockVolume(), 1e-6 * before);

        const std::string file = folder.File("slots.wp");
        verifier.SerializeCurrentStock(file, false);
        SimulationEngine readBack;
        setUp(readBack);
        readBack.DeserializeCurrentStock(file, false);
        EXPECT_NEAR(readBack.ComputeStockVolume(), afterSecond, 1e-5 * before);
    }
}

TEST(EngineReadsBetweenCuts, ChunkDeletionRightAfterTheSeparatingCutSeesBothParts)
{
    for (qvVeskanVerifier::WorkpieceRepresentation model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        SimulationEngine engine;
        qvVeskanVerifier& verifier = engine;
        SetUpBox(verifier, model, 0.5f, 100, 50, 10);
        verifier.SetTool(EndMill(10, 15), 1);
        const double volume = verifier.ComputeStockVolume();
        const double nails = engine.NailVolume();
        // Through the whole stock at x 30: the part left of it goes.
        verifier.Cut(FrameAt(30, -10, -1), FrameAt(30, 60, -1));
        verifier.DeleteChunksTouching({Point(10, 25, 10)}, 0.5f);
        // What stays is the part right of the slot, 65 of the 100 in x; its
        // cut wall is off by half a cell at most.
        EXPECT_NEAR(0.65, verifier.ComputeStockVolume() / volume, 0.01);
        EXPECT_NEAR(0.65, engine.NailVolume() / nails, 0.01);
    }
}

TEST(EngineReadsBetweenCuts, GougeListAskedBeforeTheEndOfTheSimulationHoldsTheGouge)
{
    for (qvVeskanVerifier::WorkpieceRepresentation model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        SimulationEngine engine;
        qvVeskanVerifier& verifier = engine;
        SetUpBox(verifier, model, 0.25f, 20, 20, 10);
        ASSERT_EQ(0, verifier.SetTarget(qvvtest::MakeBoxMesh(Point(0, 0, 0), Point(20, 20, 9.8f)),
                                        false, false));
        verifier.SetTool(EndMill(4, 10), 1);
        verifier.SetMoveID(7);
        // A host's report before the job starts: nothing yet.
        std::vector<qvVeskanVerifier::GougeReport> none;
        ASSERT_EQ(0, verifier.GetGougeList(-0.1f, none));
        EXPECT_TRUE(none.empty());
        // The floor of the slot lies 0.3 below the target's top.
        verifier.Cut(FrameAt(-5, 10, 9.5f), FrameAt(25, 10, 9.5f));
        for (const char* when : {"before the end", "after the end"})
        {
            SCOPED_TRACE(when);
            std::vector<qvVeskanVerifier::GougeReport> list;
            ASSERT_EQ(0, verifier.GetGougeList(-0.1f, list));
            ASSERT_FALSE(list.empty());
            float deepest = 0.0f;
            for (const qvVeskanVerifier::GougeReport& gouge : list)
            {
                deepest = std::min(deepest, gouge.deviation);
                EXPECT_EQ(7u, gouge.moveId);
            }
            EXPECT_NEAR(-0.3f, deepest, 0.25f / 2);
            verifier.OnSimulationEnded();
        }
    }
}

// Raster passes at two levels with a rapid retract, a rapid move over and a
// rapid approach between every two passes: the rapid flag goes with each
// move, so one batch cuts what batches ended at every rapid switch cut, the
// same volume and the same STL bytes, on one thread and on four.
TEST(EngineReadsBetweenCuts, RapidsInsideABatchCutAsBatchesEndedAtEveryRapid)
{
    qvtest::TempFolder folder;
    const auto read = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (qvVeskanVerifier::WorkpieceRepresentation model : kModels)
        for (int threads : {1, 4})
        {
            SCOPED_TRACE(std::string(ModelName(model)) + ", " + std::to_string(threads) +
                         " threads");
            qvvtest::ScopedDebugSettings settings(
                "[DebugEngine]\nUseParallelSolidIntersection=1\nParallelSolidThreadCount=" +
                std::to_string(threads) + "\n");
            std::string stl[2];
            double volume[2] = {0.0, 0.0};
            size_t cutting[2] = {0, 0};
            for (int endAtRapids = 0; endAtRapids < 2; ++endAtRapids)
            {
                SimulationEngine engine;
                qvVeskanVerifier& verifier = engine;
                SetUpBox(verifier, model, 0.5f, 40, 30, 20);
                verifier.SetTool(EndMill(4, 20), 1);
                Results results;
                const auto simulate = [&]
                {
                    Results batch;
                    verifier.SimulateBufferedCuts(batch);
                    results.insert(results.end(), batch.begin(), batch.end());
                };
                float moveId = 0;
                int lastRapid = -1;
                const auto move = [&](bool rapid, Point from, Point to)
                {
                    if (endAtRapids != 0 && int(rapid) != lastRapid)
                        simulate();
                    lastRapid = int(rapid);
                    verifier.SetRapidMode(rapid);
                    verifier.SetMoveID(++moveId);
                    verifier.BufferedCut(FrameAt(from.x, from.y, from.z),
                                         FrameAt(to.x, to.y, to.z));
                };
                for (float z : {17.0f, 14.0f})
                    for (float y = 4; y <= 26; y += 3)
                    {
                        move(true, Point(-4, y, 25), Point(-4, y, z));
                        move(false, Point(-4, y, z), Point(44, y, z));
                        move(true, Point(44, y, z), Point(44, y, 25));
                        move(true, Point(44, y, 25), Point(-4, y + 3, 25));
                    }
                simulate();
                verifier.OnSimulationEnded();
                const std::string file =
                    folder.File("stock" + std::to_string(endAtRapids) + ".stl");
                verifier.GetStockMesh(&file);
                stl[endAtRapids] = read(file);
                volume[endAtRapids] = verifier.ComputeStockVolume();
                ASSERT_EQ(static_cast<size_t>(moveId), results.size());
                for (const qvVeskanVerifier::VerificationResult& result : results)
                    cutting[endAtRapids] += result.m_cut ? 1 : 0;
            }
            EXPECT_FALSE(stl[0].empty());
            EXPECT_TRUE(stl[0] == stl[1]);
            EXPECT_EQ(volume[1], volume[0]);
            EXPECT_EQ(cutting[1], cutting[0]);
            EXPECT_LT(volume[0], 40.0 * 30 * 20 - 40.0 * 24 * 5);
        }
}

// A cut reports what it removed itself, not what the move before it left.
TEST(EngineReadsBetweenCuts, EveryMoveReportsItsOwnCut)
{
    struct Move
    {
        float x0, y0, z0, x1, y1, z1;
        bool cuts;
    };
    // A slot, a move above the stock, a slot elsewhere, its chained
    // continuation in the air and a chained move back into the stock.
    const Move moves[] = {{20, 25, 15, 80, 25, 15, true},
                          {20, 10, 30, 80, 10, 30, false},
                          {20, 10, 15, 50, 10, 15, true},
                          {50, 10, 15, 50, 10, 30, false},
                          {50, 10, 30, 50, 40, 15, true}};
    for (qvVeskanVerifier::WorkpieceRepresentation model : kModels)
        for (bool batch : {false, true})
        {
            SCOPED_TRACE(std::string(ModelName(model)) + (batch ? ", batch" : ", direct"));
            qvvtest::ScopedDebugSettings settings(
                "[DebugEngine]\nUseParallelSolidIntersection=0\n");
            SimulationEngine engine;
            qvVeskanVerifier& verifier = engine;
            SetUpBox(verifier, model, 0.5f, 100, 50, 20);
            verifier.SetTool(EndMill(10, 10), 1);
            std::vector<bool> reported;
            for (const Move& m : moves)
            {
                const MATH::Frame<float> from = FrameAt(m.x0, m.y0, m.z0);
                const MATH::Frame<float> to = FrameAt(m.x1, m.y1, m.z1);
                if (batch)
                    verifier.BufferedCut(from, to);
                else
                    reported.push_back(verifier.Cut(from, to));
            }
            if (batch)
            {
                Results results;
                verifier.SimulateBufferedCuts(results);
                ASSERT_EQ(5u, results.size());
                for (const qvVeskanVerifier::VerificationResult& result : results)
                    reported.push_back(result.m_cut);
            }
            ASSERT_EQ(5u, reported.size());
            for (size_t i = 0; i < reported.size(); ++i)
                EXPECT_EQ(moves[i].cuts, reported[i]) << "move " << i;
        }
}

} // namespace

} // namespace test_engine_simulation
