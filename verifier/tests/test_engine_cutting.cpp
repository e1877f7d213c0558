/*
 * Checks how the engine accepts cutting moves and what it does with them. Buffered calls append a
 * move for a later simulation, direct calls cut at once, and both must refuse bad input before the
 * list of moves changes. A subclass opens the engine's inner state to the tests, and a fixture
 * hands every test a new engine with neither stock nor tool. Further tests cover the settings that
 * new moves copy, recording and replay, events for the turning spindle, and the split of a move
 * into interpolation steps. There an init call must come first, and the step call is then repeated
 * until it answers false.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvTempFolder.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_engine_cutting
{

namespace
{

typedef MATH::Frame<float> Frame;
typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Quaternion<float> Quat;
using qvvtest::ErrorOf;
using qvvtest::FrameAt;
using qvvtest::kNoError;
using qvvtest::Wire;
using Verifier::qvvEngine;

// The refusal texts are compared as a whole, so a change to one character of the engine's wording
// fails the tests here.
const char* const kToolIndexText =
    "Cut-tool-index is not in range of current tools! Could not create new move!";
// The two literals join into one string. The blank that ends the first piece is part of the
// message.
const char* const kBufferedText =
    "There are buffered moves, that were not simulated yet. Can't simulate the current single "
    "move directly, call SimulateBufferedMoves() first!";
const char* const kNoWorkpieceText = "Oribel: Active workpiece is not initialized!";

// The engine with its cutting state in view.
class CuttingEngine : public qvvEngine
{
public:
    using qvvEngine::MakeVerificationResult;

    // These getters read protected members of the engine, so renaming one there breaks the build
    // here and not a test at run time.
    const Verifier::CutMethodStats& Stats() const { return m_callStats; }
    int32_t Operation() const { return m_operation; }
    int32_t OperationId() const { return m_operationId; }
    float MoveId() const { return m_moveId; }
    const Verifier::qvvAdditionalMoveParameters& Parameters() const { return m_moveParameters; }
    bool StopwatchRunning() const { return m_stopwatchRunning; }
    int32_t SmoothCuts() const { return m_smoothAnimation.GetCutCounter(); }
    // Refers to the move held by the list, without a copy. Fetch it anew after SetReset, because
    // index 0 then belongs to the next move appended.
    const Verifier::qvvToolMove& Move(size_t index) { return *GetSimulationList().GetMove(index); }
};

// The framework builds a new fixture for every test, so moves, tools and counters cannot leak from
// one test into the next.
class EngineCutting : public ::testing::Test
{
protected:
    // Kept out of the constructor because most tests here depend on the stock or the tool being
    // absent.
    void WithStockAndTool()
    {
        m_engine.SetStockCube(0, 0, 0, 10, 10, 10);
        // The 7 is the tool's id, not its index: the first tool set has index 0 in the parameters
        // of its moves.
        m_engine.SetTool(Wire(), 7);
    }

    CuttingEngine m_engine;
};

TEST_F(EngineCutting, EveryMoveKindRefusesAnAbsentToolAndAppendsNothing)
{
    // The lambdas below capture these two by reference, so they must be declared in a scope that
    // outlives the table.
    const P3 centre(0, 0, 0);
    const P3 normal(0, 0, 1);
    // Buffered forms need no stock; the direct ones are checked with one.
    const std::vector<std::pair<const char*, std::function<void(CuttingEngine&)>>> calls = {
        {"BufferedCut",
         [](CuttingEngine& e) { e.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0)); }},
        {"BufferedCircularCut", [&](CuttingEngine& e)
         { e.BufferedCircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), centre, normal); }},
        {"BufferedThreadCut", [](CuttingEngine& e)
         { e.BufferedThreadCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0), 1, 0, true); }},
        {"Cut", [](CuttingEngine& e) { e.Cut(FrameAt(0, 0, 0), FrameAt(1, 0, 0)); }},
        {"CircularCut", [&](CuttingEngine& e)
         { e.CircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), centre, normal); }},
        {"ThreadCut",
         [](CuttingEngine& e) { e.ThreadCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0), 1, 0, true); }},
    };
    // A new engine for every kind of move, so that a count of 0 speaks for this one call and not
    // for an earlier refusal.
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        CuttingEngine engine;
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        // Choosing a cut tool before any tool is accepted and changes nothing.
        engine.SetCurrentCutTool(0);
        // The text alone would not do. A move appended before the tool check would stay in the
        // list and make later direct cuts fail with the text about buffered moves.
        EXPECT_EQ(kToolIndexText, ErrorOf([&] { call.second(engine); }));
        EXPECT_EQ(0u, engine.GetSimulationList().GetMoveCount());
    }
}

TEST_F(EngineCutting, DirectCutWithoutStockIsRefusedBeforeItsMoveIsAppended)
{
    // With a tool in place the check of the tool index passes, which leaves the missing stock as
    // the reason to refuse.
    m_engine.SetTool(Wire(), 7);
    EXPECT_EQ(kNoWorkpieceText, ErrorOf([&] { m_engine.Cut(FrameAt(0, 0, 0), FrameAt(1, 0, 0)); }));
    EXPECT_EQ(0u, m_engine.GetSimulationList().GetMoveCount());
    // Nothing waits, so the next direct cut meets the same refusal, not the
    // buffered-moves one.
    const auto circular = [&]
    { m_engine.CircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), P3(0, 0, 0), P3(0, 0, 1)); };
    EXPECT_EQ(kNoWorkpieceText, ErrorOf(circular));
    EXPECT_EQ(kNoWorkpieceText,
              ErrorOf([&] { m_engine.ThreadCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0), 1, 0, true); }));
    EXPECT_EQ(0u, m_engine.GetSimulationList().GetMoveCount());
    // An empty list counts as fully simulated, and this is the state that a direct cut needs.
    EXPECT_TRUE(m_engine.GetSimulationList().AllMovesSimulated());
}

TEST_F(EngineCutting, DirectCutsAreRefusedWhileBufferedMovesWait)
{
    // Both are present, so the waiting move is the one thing left that can stop the direct cuts.
    WithStockAndTool();
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Cut", [&] { m_engine.Cut(FrameAt(1, 0, 0), FrameAt(2, 0, 0)); }},
        {"CircularCut", [&]
         { m_engine.CircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), P3(0, 0, 0), P3(0, 0, 1)); }},
        {"ThreadCut", [&] { m_engine.ThreadCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0), 1, 0, true); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        EXPECT_EQ(kBufferedText, ErrorOf(call.second));
        EXPECT_EQ(1u, m_engine.GetSimulationList().GetMoveCount());
        // The index stays at 0: a refused direct cut neither simulates the waiting move nor steps
        // over it.
        EXPECT_EQ(0u, m_engine.GetSimulationList().GetNextMoveToSimulate());
    }
}

TEST_F(EngineCutting, NewMovesCopyTheCurrentParametersAndCountOnFromZero)
{
    // A tool is enough here. Buffered moves are appended without a stock, since nothing is cut
    // yet.
    m_engine.SetTool(Wire(), 7);
    m_engine.SetMoveID(12.5f);
    m_engine.SetOperation(4);
    m_engine.SetMoveDescription("N10 G1");
    EXPECT_EQ(0, m_engine.SetRapidMode(true));
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    // Only the id and the rapid flag change between the moves. The operation and the description
    // must carry over to the second and the third move, and the first must keep its own id of
    // 12.5.
    m_engine.SetMoveID(13.0f);
    m_engine.SetRapidMode(false);
    m_engine.BufferedCircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), P3(0, 0, 0), P3(0, 0, 1));
    m_engine.BufferedThreadCut(FrameAt(0, 1, 0), FrameAt(0, 1, 5), 1.5f, 0.25f, true);

    // Fatal on a mismatch, because the loop below dereferences moves 0 to 2.
    ASSERT_EQ(3u, m_engine.GetSimulationList().GetMoveCount());
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Verifier::qvvToolMove& move = m_engine.Move(i);
        EXPECT_EQ(i, move.GetParameters().m_sequenceNumber);
        EXPECT_EQ(0, move.GetParameters().m_toolIndex);
        EXPECT_EQ(4u, move.GetParameters().m_operation);
        EXPECT_EQ("N10 G1", move.GetParameters().m_description);
        // A cut state of -1 marks a move that has not been simulated.
        EXPECT_EQ(-1, move.GetCutState());
    }
    EXPECT_EQ(12.5f, m_engine.Move(0).GetParameters().m_moveId);
    EXPECT_TRUE(m_engine.Move(0).GetParameters().m_rapid);
    EXPECT_EQ(13.0f, m_engine.Move(1).GetParameters().m_moveId);
    EXPECT_FALSE(m_engine.Move(1).GetParameters().m_rapid);
    // Each buffered move leaves its end as the tool's last position and is
    // counted for the smooth animation; the first starts the stopwatch.
    const Frame last = m_engine.GetSimulationList().GetTools()[0].m_lastToolPosition;
    const Frame end = m_engine.Move(2).GetTrace()->GetEndFrame();
    EXPECT_EQ(end.m_position.x, last.m_position.x);
    EXPECT_EQ(end.m_position.z, last.m_position.z);
    EXPECT_EQ(3, m_engine.SmoothCuts());
    EXPECT_TRUE(m_engine.StopwatchRunning());
    // Three moves are queued and the next one to simulate is still the first: buffering alone
    // simulates nothing.
    EXPECT_EQ(0u, m_engine.GetSimulationList().GetNextMoveToSimulate());

    // After a reset the numbering starts again.
    m_engine.SetReset();
    m_engine.SetTool(Wire(), 8);
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    EXPECT_EQ(0u, m_engine.Move(0).GetParameters().m_sequenceNumber);
}

TEST_F(EngineCutting, SimulateBufferedCutsWithNothingWaitingClearsTheVectorEvenWithoutStock)
{
    // Three results to start with, so that an empty vector afterwards proves that the call cleared
    // it.
    qvVeskanVerifier::VerificationResultVector results(3);
    // Compares addresses: the call answers with the caller's own vector, not with a copy.
    EXPECT_EQ(&results, &m_engine.SimulateBufferedCuts(results));
    EXPECT_TRUE(results.empty());

    // Waiting moves without a stock are refused and stay waiting.
    m_engine.SetTool(Wire(), 7);
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    results.resize(2);
    EXPECT_EQ(kNoWorkpieceText, ErrorOf([&] { m_engine.SimulateBufferedCuts(results); }));
    // The refusal comes before the vector is touched, so the two old entries are still there. A
    // caller must not take them for results after an error.
    EXPECT_EQ(2u, results.size());
    EXPECT_EQ(0u, m_engine.GetSimulationList().GetNextMoveToSimulate());
}

TEST(EngineCuttingDebug, DisabledMoveSimulationAnswersDefaultsAndWarnsOnce)
{
    // Declared before the engine, so the engine is built under these settings and destroyed before
    // they are taken back.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nDisableMoveSimulation=1\n");
    CuttingEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetTool(Wire(), 7);
    engine.SetMoveID(3.0f);

    qvVeskanVerifier::VerificationResultVector results;
    // Both start as true, so a false at the end must come from the calls.
    bool cut = true;
    bool threadCut = true;
    std::string error;
    const std::string out = qvvtest::OutputOf(
        [&]
        {
            cut = engine.Cut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
            engine.BufferedCut(FrameAt(1, 0, 0), FrameAt(2, 0, 0));
            engine.BufferedCut(FrameAt(2, 0, 0), FrameAt(3, 0, 0));
            // Collects results for the two buffered moves alone. The direct cut before them has
            // been dealt with already and adds no entry.
            engine.SimulateBufferedCuts(results);
            // A thread cut runs the same road for its one move.
            threadCut = engine.ThreadCut(FrameAt(0, 0, 0), FrameAt(0, 0, 5), 1, 0, true);
        },
        &error);
    // Checked first and fatal: had one call thrown, the calls after it would not have run and the
    // values below would mean nothing.
    ASSERT_EQ(kNoError, error);
    EXPECT_FALSE(cut);
    EXPECT_FALSE(threadCut);
    EXPECT_EQ(-1, engine.Move(0).GetCutState());

    ASSERT_EQ(2u, results.size());
    for (const qvVeskanVerifier::VerificationResult& result : results)
    {
        EXPECT_EQ(0, result.m_collisionMask);
        EXPECT_FALSE(result.m_cut);
        EXPECT_EQ(-1.0f, result.m_moveId);
        // The smallest int32_t, written as a difference because 2147483648 does not fit an int and
        // the minus sign would be applied only afterwards.
        EXPECT_EQ(-2147483647 - 1, result.m_toolId);
    }
    // Skipped moves still count as simulated, or the thread cut after them would have been
    // refused. The four moves are one cut, two buffered cuts and one thread cut.
    EXPECT_TRUE(engine.GetSimulationList().AllMovesSimulated());
    EXPECT_EQ(4u, engine.GetSimulationList().GetMoveCount());
    EXPECT_EQ(0u, engine.GetLastCutResult());
    // Counts the places where the marker occurs, restarting one character behind each hit. Three
    // calls had moves to simulate, yet one warning is expected.
    size_t warnings = 0;
    for (size_t at = out.find("WARNING: "); at != std::string::npos;
         at = out.find("WARNING: ", at + 1))
        ++warnings;
    EXPECT_EQ(1u, warnings) << out;
    EXPECT_NE(std::string::npos, out.find("DisableMoveSimulation")) << out;
}

TEST_F(EngineCutting, CallStatisticsCountOnEntryAlsoWhenTheCallFails)
{
    // No stock is set, so the direct cuts and the simulation below must fail. ErrorOf takes up
    // their exceptions and the test goes on to the counters.
    m_engine.SetTool(Wire(), 7);
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    m_engine.BufferedCut(FrameAt(1, 0, 0), FrameAt(2, 0, 0));
    m_engine.BufferedCircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), P3(0, 0, 0), P3(0, 0, 1));
    m_engine.BufferedThreadCut(FrameAt(0, 0, 0), FrameAt(0, 0, 5), 1, 0, true);
    ErrorOf([&] { m_engine.Cut(FrameAt(0, 0, 0), FrameAt(1, 0, 0)); });
    ErrorOf(
        [&]
        { m_engine.CircularCut(FrameAt(1, 0, 0), FrameAt(0, 1, 0), P3(0, 0, 0), P3(0, 0, 1)); });
    qvVeskanVerifier::VerificationResultVector results;
    ErrorOf([&] { m_engine.SimulateBufferedCuts(results); });

    const Verifier::CutMethodStats& stats = m_engine.Stats();
    EXPECT_EQ(1, stats.Cut);
    // Two calls give 2 here, while the counters of the other kinds are not touched by them.
    EXPECT_EQ(2, stats.BufferedCut);
    EXPECT_EQ(1, stats.CircularCut);
    // A buffered thread cut has no counter.
    EXPECT_EQ(1, stats.BufferedCircularCut);
    EXPECT_EQ(1, stats.SimulateBufferedCuts);
    // No wire cut was made, so a count here would mean that another method raises the wrong
    // counter.
    EXPECT_EQ(0, stats.WireCut);
}

TEST_F(EngineCutting, VerificationResultReportsOnlyTheCollisionsOfCheckedElements)
{
    // The id 42 and the move id 9 must both come back in the answer: the first belongs to the
    // tool, the second was copied into the move when it was buffered.
    m_engine.SetTool(Wire(), 42);
    m_engine.SetMoveID(9.0f);
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    Verifier::qvvTool& tool = *m_engine.GetSimulationList().GetTools()[0].m_tool;
    // The tool checks the cutting edge and the arbor only.
    tool.GetMoveModeFlags() = {true, false, true, false};

    struct Case
    {
        const char* name;
        std::vector<int32_t> collided;
        bool cut;
        int32_t mask;
    };
    const Case cases[] = {
        {"nothing", {}, false, 0},
        {"non-cutting edge alone", {1}, true, 0},
        {"edge and non-cutting edge", {0, 1}, true, 1},
        {"all four", {0, 1, 2, 3}, true, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Verifier::MoveCuttingResult result;
        // Marks element 0 as having cut without a collision: the middle flag is false here and
        // true in the loop below. The case with element 1 alone therefore expects a cut and a mask
        // of 0.
        if (c.cut)
            result.SetElementFlags(0, Verifier::ElementResultFlags(true, false, true),
                                   Verifier::MoveCuttingResult::Box());
        for (int32_t element : c.collided)
            result.SetElementFlags(element, Verifier::ElementResultFlags(true, true, true),
                                   Verifier::MoveCuttingResult::Box());
        // The result is filled by hand and converted directly, so no stock and no simulation are
        // needed.
        const qvVeskanVerifier::VerificationResult answer =
            m_engine.MakeVerificationResult(result, m_engine.Move(0));
        EXPECT_EQ(c.mask, answer.m_collisionMask);
        EXPECT_EQ(c.cut, answer.m_cut);
        EXPECT_EQ(9.0f, answer.m_moveId);
        EXPECT_EQ(42, answer.m_toolId);
    }
}

TEST_F(EngineCutting, ProcessWideAndTurningSettingsAreKept)
{
    EXPECT_EQ(0, m_engine.SetFeed(1200.0f));
    EXPECT_EQ(0, m_engine.SetSpindleSpeed(8000.0f));
    // Read before anything is set, so these two lines pin the defaults: the X axis and mode 2.
    EXPECT_EQ(qvVeskanVerifier::TRA_X, m_engine.GetTurningRotaryAxis());
    EXPECT_EQ(2, m_engine.GetTurningSpindleMode());
    m_engine.SetTurningRotaryAxis(qvVeskanVerifier::TRA_Z);
    m_engine.SetTurningSpindleMode(1);
    EXPECT_EQ(qvVeskanVerifier::TRA_Z, m_engine.GetTurningRotaryAxis());
    EXPECT_EQ(1, m_engine.GetTurningSpindleMode());
    m_engine.SetOperationId(77);
    EXPECT_EQ(77, m_engine.OperationId());
}

TEST_F(EngineCutting, ResetTurningSpindleModeQueuesAnAppliedEventOnlyWithAStock)
{
    // Without a stock the call is accepted quietly and leaves no event behind.
    m_engine.ResetTurningSpindleMode();
    EXPECT_TRUE(m_engine.GetSimulationList().GetEvents().empty());

    struct Case
    {
        const char* name;
        qvVeskanVerifier::WorkpieceRepresentation model;
    };
    for (const Case& c : {Case{"height field", qvVeskanVerifier::QVV_FM_FIELD},
                          Case{"extended field", qvVeskanVerifier::QVV_FM_EXTFIELD}})
    {
        SCOPED_TRACE(c.name);
        CuttingEngine engine;
        engine.ForceDataModel(c.model);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        engine.SetTool(Wire(), 7);
        engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
        engine.BufferedCut(FrameAt(1, 0, 0), FrameAt(2, 0, 0));
        // Pretends that the first of the two moves has been simulated, so the event must carry
        // index 1 and neither 0 nor 2.
        engine.GetSimulationList().SetNextMoveToSimulate(1);
        // Null for the height field, which has no such spindle state. The checks on that state are
        // skipped there, those on the event are not.
        auto* ext =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(engine.GetActiveWorkpiece().GetPointer());
        if (ext != nullptr)
        {
            // Both flags are raised by hand, so that the reset has something to clear.
            ext->GetTurningSpindleState().m_initialised = true;
            ext->GetTurningSpindleState().m_atEnd = true;
        }
        // Setting up the stock and the tool may have queued events of its own, so the growth is
        // compared and not the total.
        const size_t before = engine.GetSimulationList().GetEvents().size();
        engine.ResetTurningSpindleMode();

        const auto& events = engine.GetSimulationList().GetEvents();
        ASSERT_EQ(before + 1, events.size());
        bool found = false;
        for (const auto& indexed : events)
            if (dynamic_cast<Verifier::qvvToolMoveSimulationList::ResetTurningSpindleModeEvent*>(
                    indexed.m_event.GetPointer()) != nullptr)
            {
                found = true;
                EXPECT_EQ(1, indexed.m_moveIndex);
                // The event is applied as soon as it is queued, and the spindle state is already
                // cleared below although no simulation has run since.
                EXPECT_TRUE(indexed.m_event->IsApplied());
            }
        EXPECT_TRUE(found);
        if (ext != nullptr)
        {
            EXPECT_FALSE(ext->GetTurningSpindleState().m_initialised);
            EXPECT_FALSE(ext->GetTurningSpindleState().m_atEnd);
        }
    }
}

TEST(EngineCuttingDebug, SetOperationWritesItsDebugLine)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    CuttingEngine engine;
    engine.SetOperation(5);
    engine.SetOperationId(6);
    EXPECT_EQ(5, engine.Operation());
    bool operation = false;
    bool operationId = false;
    for (const std::string& line : capture.Lines())
    {
        // Once found, the flag stays true for the remaining lines. The search starts at the colon
        // and the tab, so the source name and line number before them do not matter, but the
        // signature text must match exactly.
        operation = operation ||
                    line.find(":\t virtual void QVVKV_API SetOperation(5) \n") != std::string::npos;
        operationId = operationId || line.find(":\t virtual void QVVKV_API SetOperationId(6) \n") !=
                                         std::string::npos;
    }
    EXPECT_TRUE(operation);
    EXPECT_TRUE(operationId);
}

TEST_F(EngineCutting, MoveSettingsSurviveARecordAndReplay)
{
    qvtest::TempFolder folder;
    const std::string log = folder.File("moves.csb");
    // Calls between the start and the stop go into the log. The axis and the spindle mode are set
    // away from their defaults, so a block lost in the replay would show.
    m_engine.StartRecord(log);
    m_engine.SetOperation(5);
    m_engine.SetOperationId(6);
    m_engine.SetFeed(100.0f);
    m_engine.SetSpindleSpeed(2000.0f);
    m_engine.SetRapidMode(true);
    m_engine.SetMoveID(7.5f);
    // The inner quotes check that the log can carry text containing its own kind of delimiter.
    m_engine.SetMoveDescription("N20 \"quoted\" X1");
    m_engine.SetTurningRotaryAxis(qvVeskanVerifier::TRA_Y);
    m_engine.SetTurningSpindleMode(0);
    m_engine.StopRecord();

    CuttingEngine replay;
    // One block per call; the end block ends the replay.
    EXPECT_EQ(9, qvvtest::ReplayAll(log, replay));
    EXPECT_EQ(5, replay.Operation());
    EXPECT_EQ(6, replay.OperationId());
    EXPECT_TRUE(replay.Parameters().m_rapid);
    EXPECT_EQ(7.5f, replay.MoveId());
    EXPECT_EQ("N20 \"quoted\" X1", replay.Parameters().m_description);
    EXPECT_EQ(qvVeskanVerifier::TRA_Y, replay.GetTurningRotaryAxis());
    EXPECT_EQ(0, replay.GetTurningSpindleMode());
}

// ---- cut interpolation ---------------------------------------------------------

TEST_F(EngineCutting, LinearInterpolationStepsChainToTheExactEndFrame)
{
    const Frame from(P3(0.0f, 0.0f, 0.0f), Quat());
    // 0.6 and 0.8 give a quaternion of length 1, since 0.36 + 0.64 = 1, so it needs no scaling
    // that could alter its values.
    const Frame to(P3(10.0f, 0.0f, 2.5f), Quat(0.0f, 0.6f, 0.0f, 0.8f));
    // The root of 106.25, about 10.31. A step of 1 then needs 11 steps and a step of 4 needs 3. A
    // step of 0 or less sets no bound and gives the whole move as one step.
    const long double length = std::sqrt(10.0L * 10.0L + 2.5L * 2.5L);
    struct Case
    {
        float step;
        int count;
    };
    // Steps of at most the length; none shorter than needed.
    for (const Case& c :
         {Case{1.0f, static_cast<int>(std::ceil(length / 1.0L))},
          Case{4.0f, static_cast<int>(std::ceil(length / 4.0L))}, Case{0.0f, 1}, Case{-1.0f, 1}})
    {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(c.count, m_engine.InitLinearCutInterpolation(c.step, from, to));
        Frame a;
        Frame b;
        Frame previous = from;
        int steps = 0;
        while (m_engine.GetNextInterpolationStep(a, b))
        {
            ++steps;
            // Compared exactly: a step must start with the very values on which the one before it
            // ended, or gaps would open between the partial cuts.
            EXPECT_EQ(previous.m_position.x, a.m_position.x);
            EXPECT_EQ(previous.m_position.z, a.m_position.z);
            const float dx = b.m_position.x - a.m_position.x;
            const float dz = b.m_position.z - a.m_position.z;
            if (c.step > 0)
            {
                // The small factor allows for float rounding in the positions and in this
                // calculation.
                EXPECT_LE(std::sqrt(dx * dx + dz * dz), c.step * 1.0001f);
            }
            previous = b;
        }
        EXPECT_EQ(c.count, steps);
        // Also exact. Adding up increments in float would miss the end by a little, so the last
        // step has to deliver the end frame itself, orientation included.
        EXPECT_EQ(to.m_position.x, previous.m_position.x);
        EXPECT_EQ(to.m_position.y, previous.m_position.y);
        EXPECT_EQ(to.m_position.z, previous.m_position.z);
        EXPECT_EQ(to.m_orientation.w, previous.m_orientation.w);
        EXPECT_EQ(to.m_orientation.y, previous.m_orientation.y);
    }
}

TEST_F(EngineCutting, CircularInterpolationUsesOneDegreeStepsAndEndsOnTheEndFrame)
{
    // A quarter circle of radius 10 about the Z axis, from the X axis to the Y axis: 90 degrees at
    // 1 degree a step make 90 steps.
    const Frame from(P3(10.0f, 0.0f, 0.0f), Quat());
    const Frame to(P3(0.0f, 10.0f, 0.0f), Quat());
    const P3 centre(0.0f, 0.0f, 0.0f);
    const P3 normal(0.0f, 0.0f, 1.0f);
    // No chord tolerance and no length bound: a quarter circle in 1 degree steps.
    const int count = m_engine.InitCircularCutInterpolation(0.0f, from, to, centre, normal, 0.0f);
    EXPECT_EQ(90, count);
    Frame a;
    Frame b;
    Frame last;
    int steps = 0;
    while (m_engine.GetNextInterpolationStep(a, b))
    {
        ++steps;
        // Every step end lies on the circle.
        const long double radius =
            std::sqrt(static_cast<long double>(b.m_position.x) * b.m_position.x +
                      static_cast<long double>(b.m_position.y) * b.m_position.y);
        EXPECT_NEAR(10.0L, radius, 1e-4L);
        last = b;
    }
    EXPECT_EQ(count, steps);
    // A cosine of 90 degrees computed in float leaves a tiny x and not 0, so equality holds only
    // if the last step hands out the given end frame.
    EXPECT_EQ(to.m_position.x, last.m_position.x);
    EXPECT_EQ(to.m_position.y, last.m_position.y);
    EXPECT_EQ(to.m_position.z, last.m_position.z);
}

TEST_F(EngineCutting, InterpolationStepBeforeAnyInitialisationIsRefused)
{
    // Neither init call has been made, so there is no move to divide, and the step call must throw
    // and not answer false as it does after the last step.
    Frame a;
    Frame b;
    EXPECT_EQ("Could not get interpolation-step without initialization!",
              ErrorOf([&] { m_engine.GetNextInterpolationStep(a, b); }));
}

} // namespace

} // namespace test_engine_cutting
