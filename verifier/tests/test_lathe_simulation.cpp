// Lathe-tool moves through the engine: turned volumes, refused workpieces
// and interleavings, and a check-only holder that collides.
#include "verifier/engine/qvvEngine.h"

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "verifier/simulation/qvvLatheToolSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvLatheInserts.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace test_lathe_simulation
{

namespace
{

using qvvtest::FrameAt;
using Verifier::qvvEngine;
typedef cadcam::qvTPoint3d<float> P3;
typedef qvVeskanVerifier::VerificationResultVector Results;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const double kPi = 3.14159265358979323846;

// The stock: x from 0 to 20, a square of half width 5 about the x axis.
const float kHalfWidth = 5.0f;
const float kLength = 20.0f;
const float kPrecision = 0.1f;
// Every pass starts here and runs past the stock's end, so that the insert
// (0.5 wide along the axis) turns kLength - kPassStart of it.
const float kPassStart = 5.0f;
const double kTurned = kLength - kPassStart;

using qvvtest::RectangleSolid;

// Profile x runs along the turning axis, profile y (tool z) outwards from the
// tip: the insert covers radii tip + [0, insertTop], the holder tip +
// [holderBottom, holderBottom + 7].
cadcam::qvConstToolPtr LatheTool(double insertTop, double holderBottom)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvLatheTool(
        cadcam::qvCuttingPartDefinition<double>(RectangleSolid(0.0, 0.5, 0.0, insertTop)),
        cadcam::qvHolderDefinition<double>(
            RectangleSolid(0.0, 0.5, holderBottom, holderBottom + 7.0)),
        kMetric)));
}

class LatheEngine : public qvvEngine
{
public:
    explicit LatheEngine(qvVeskanVerifier::WorkpieceRepresentation model)
    {
        SuspendThreads();
        ForceDataModel(model);
        SetPrecision(kPrecision);
        SetStockCube(0, -kHalfWidth, -kHalfWidth, kLength, kHalfWidth, kHalfWidth);
    }

    // One pass with the tip at the radius, along the axis past the end.
    void Pass(float radius)
    {
        Cut(FrameAt(kPassStart, 0, radius), FrameAt(kLength + 2, 0, radius));
    }

    // The turned material reaches the nails when the turning buffers are
    // written out at the end of the simulation.
    double TurnedVolume()
    {
        OnSimulationEnded();
        return ComputeStockVolume();
    }
};

// Area of the square of half width h inside the disc of radius r: the disc
// less the four caps beyond the sides.
double SquareInsideDisc(double r)
{
    const double h = kHalfWidth;
    if (r <= h)
        return kPi * r * r;
    if (r >= h * std::sqrt(2.0))
        return 4.0 * h * h;
    const double half = std::acos(h / r);
    const double cap = r * r * half - h * std::sqrt(r * r - h * h);
    return kPi * r * r - 4.0 * cap;
}

double SquareOutsideDisc(double r)
{
    return 4.0 * kHalfWidth * kHalfWidth - SquareInsideDisc(r);
}

TEST(LatheSimulation, TurningRemovesTheRingBetweenTheRadii)
{
    LatheEngine engine(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
    engine.SetTool(LatheTool(12.0, 20.0), 1);
    const double stock = engine.ComputeStockVolume();

    // The square turned round to R, then down to r.
    const double R = 4.0;
    const double r = 2.5;
    engine.Pass(static_cast<float>(R));
    const double round = engine.TurnedVolume();
    // Sampling: half a cell over the cut surfaces.
    const double tolerance = 2.0 * kPi * R * kTurned * kPrecision;
    EXPECT_NEAR(SquareOutsideDisc(R) * kTurned, stock - round, tolerance);

    engine.Pass(static_cast<float>(r));
    const double turned = engine.TurnedVolume();
    EXPECT_NEAR(kPi * (R * R - r * r) * kTurned, round - turned, tolerance);
}

TEST(LatheSimulation, CheckOnlyHolderCollidesAndCuts)
{
    struct Case
    {
        const char* name;
        float radius;
        bool collides;
        // Area of the section the insert and the holder turn away.
        double removed;
    };
    // The insert turns radii tip + [0, 1], the holder tip + [3, 10]; the
    // square's corners reach 5 sqrt 2 (about 7.07).
    const Case cases[] = {
        {"holder reaches the stock", 2.0f, true,
         SquareInsideDisc(3.0) - SquareInsideDisc(2.0) + SquareOutsideDisc(5.0)},
        {"holder clear of the stock", 4.5f, false, SquareInsideDisc(5.5) - SquareInsideDisc(4.5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LatheEngine engine(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        engine.SetTool(LatheTool(1.0, 3.0), 1);
        engine.SetCollisionTolerance(0.05f);
        // Only the insert cuts; the holder is checked.
        engine.SetCuttingPart(true, false, false, false);
        engine.SetMoveModes(true, false, false, true);
        const double stock = engine.ComputeStockVolume();
        engine.BufferedCut(FrameAt(kPassStart, 0, c.radius), FrameAt(kLength + 2, 0, c.radius));
        Results results;
        engine.SimulateBufferedCuts(results);
        ASSERT_EQ(1u, results.size());
        EXPECT_TRUE(results[0].m_cut);
        EXPECT_EQ(c.collides ? 8 : 0, results[0].m_collisionMask);
        const double tolerance = kPi * 7.0 * kTurned * kPrecision;
        EXPECT_NEAR(c.removed * kTurned, stock - engine.TurnedVolume(), tolerance);
    }
}

TEST(LatheSimulation, RefusesOtherWorkpiecesAndInterleavings)
{
    {
        SCOPED_TRACE("height field");
        LatheEngine engine(qvVeskanVerifier::QVV_FM_FIELD);
        engine.SetTool(LatheTool(12.0, 20.0), 1);
        EXPECT_EQ("Lathe-tool-simulation not supported on this workpiece-type! Please use a "
                  "5x-field!",
                  qvvtest::ErrorOf([&] { engine.Pass(2.0f); }));
    }
    {
        SCOPED_TRACE("several divisions");
        Verifier::qvvExtFieldWorkpiece workpiece;
        Verifier::qvvLatheCallRecord record;
        record.m_workpiece = &workpiece;
        record.m_interleaving = FieldInterleaving(2, 0);
        EXPECT_EQ(
            "Lathe-tool-simulation does not support multi-threading!",
            qvvtest::ErrorOf([&] { Verifier::qvvLatheToolSimulation::SimulateOneMove(record); }));
    }
    {
        SCOPED_TRACE("an element that is neither insert nor holder");
        Verifier::qvvExtFieldWorkpiece workpiece;
        Verifier::qvvTool tool(LatheTool(12.0, 20.0));
        Verifier::qvvToolMove move(
            new Verifier::qvvGeneralLinearToolTrace(FrameAt(0, 0, 1), FrameAt(1, 0, 1)),
            Verifier::qvvAdditionalMoveParameters());
        Verifier::ElementSimulationScratch scratch;
        for (int32_t type : {Verifier::NonCuttingEdge, Verifier::Arbor})
        {
            SCOPED_TRACE(type);
            const std::vector<Verifier::ToolElementEntry> elements = {
                {tool.GetElement(type).GetPointer(), false}};
            Verifier::qvvLatheCallRecord record;
            record.m_move = &move;
            record.m_tool = &tool;
            record.m_elements = &elements;
            record.m_workpiece = &workpiece;
            record.m_scratch = &scratch;
            EXPECT_EQ("Unsupported tool-element in lathe-simulation!",
                      qvvtest::ErrorOf(
                          [&] { Verifier::qvvLatheToolSimulation::SimulateOneMove(record); }));
        }
    }
}

} // namespace

} // namespace test_lathe_simulation
