/*
 * Checks an engine through its public calls and, by way of a derived probe class, its thread
 * managers, inner calls and stopwatch. Debug settings, captured debug lines, a text sink and
 * call-log files make the results visible, so most checks compare exact text or state. A test that
 * depends on debug settings puts them in force before it builds the engine, since construction
 * already acts on them. The thread tests suspend the built-in handler before they activate a
 * recording one, then let that handler's idle callback release blocked jobs, which makes the order
 * of wait and work predictable.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvSyncObjects.h"
#include "foundation/misc/qvTxtOutputStream.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/CThreadHandlerAdapter.h"
#include "verifier/engine/qvvThread.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTextSink.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_engine_core
{

namespace
{

using Verifier::CThreadHandlerAdapter;
using Verifier::qvvEngine;
using Verifier::qvvThread;
using Verifier::qvvThreadManager;

using qvvtest::ExpectQvError;
using qvvtest::Gate;
using qvvtest::RecordingHandler;
using qvvtest::TextSink;

// The engine with its protected parts in reach of the tests.
class ProbeEngine : public qvvEngine
{
public:
    // Picks one of the engine's three thread managers without giving the tests the protected
    // members themselves.
    enum Manager
    {
        FIRST,
        DRAWING,
        TARGET
    };

    // Returns the engine's own manager by reference, so work added through it is what the engine's
    // waits and SuspendThreads deal with. Anything that is neither FIRST nor DRAWING selects the
    // target manager.
    qvvThreadManager& GetManager(Manager manager)
    {
        return manager == FIRST ? m_firstThreads
                                : (manager == DRAWING ? m_drawingThreads : m_targetThreads);
    }
    // Queues and starts a job as the target set-up does.
    void Queue(Manager manager, const std::function<void()>& job)
    {
        // The catcher holds an exception thrown by the job on the worker, where it would otherwise
        // have no handler. It comes out later, from the wait on that manager or as a report when
        // the engine is destroyed.
        misc::qvAutoPointer<qvvThread> thread = qvvThread::Create(
            misc::qvAutoPointer<misc::qvExceptionCatcher>(new misc::qvExceptionCatcher(job)));
        // The thread is added to its manager before it starts, so even a job that ends at once is
        // already known to the manager and a wait issued right after Queue finds it.
        GetManager(manager).Add(thread);
        thread->Start();
    }
    void Wait(Manager manager) { WaitFor(GetManager(manager)); }
    using qvvEngine::WaitForDrawing;
    using qvvEngine::WaitForTarget;

    using qvvEngine::StartStopwatch;
    // Makes a normally recorded call while an InnerCall object is alive. The call takes effect on
    // the engine but must leave no step in the call log; the end of the scope restores recording.
    void InnerSetPrecision(float precision)
    {
        InnerCall inner(*this);
        SetPrecision(precision);
    }
    // Throws while the InnerCall object is alive, so only its destructor, run by stack unwinding,
    // can bring the recording flag back.
    void InnerFailure()
    {
        InnerCall inner(*this);
        throw misc::qvException(0, "inner failure", nullptr);
    }
    // Reads the raw flag, because the tests need to see that it returns to exactly 1 after an
    // inner call.
    uint8_t GetRecordingFlag() const { return m_recording; }
};

// An engine whose API trace goes to a text sink the test can read. The stream made in the
// constructor and the sink member refer to the same TextSink through counted pointers, so the text
// stays readable while the engine goes on writing.
struct TracedEngine
{
    TracedEngine() : sink(new TextSink())
    {
        engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>(
            new ApiTraceStream(misc::qvAutoPointer<misc::qvTxtOutputStream>(sink))));
    }
    ProbeEngine engine;
    misc::qvAutoPointer<TextSink> sink;
};

// The messages of the engine's debug lines, without the file and line part.
std::vector<std::string> Messages(const std::vector<std::string>& lines)
{
    // Lines without the ORIBEL prefix or without the separator are dropped, so unrelated debug
    // output does not upset the expected counts.
    std::vector<std::string> messages;
    for (const std::string& line : lines)
    {
        // The separator is a colon, a tab and a space, hence the skip of three characters. For
        // example, "ORIBEL: qvvEngine.cpp (12):\t 1\n" yields "1\n"; the trailing newline stays,
        // and the expected strings include it.
        const size_t tab = line.find(":\t ");
        if (line.rfind("ORIBEL: ", 0) == 0 && tab != std::string::npos)
            messages.push_back(line.substr(tab + 3));
    }
    return messages;
}

// ------------------------------------------------------------ defaults

TEST(EngineCore, ANewEngineHasTheDefaultsOfItsSettings)
{
    // No stock is set here, so the tolerance factors come out unscaled: 1e-4 for collision and
    // 1e-6 for rapid moves, as if the largest dimension were 1.
    ProbeEngine engine;
    EXPECT_EQ(1.0f, engine.GetPrecision());
    EXPECT_EQ(qvVeskanVerifier::QVV_FM_FIELD, engine.GetDataModel());
    EXPECT_EQ(0.0f, engine.GetTargetTolerance());
    EXPECT_EQ(0.0f, engine.GetInitialStockTolerance());
    EXPECT_FLOAT_EQ(0.0001f, engine.GetCollisionTolerance());
    EXPECT_FLOAT_EQ(1e-6f, engine.GetRapidTolerance());
    // Unset: the collision tolerance, which is above the floor.
    EXPECT_FLOAT_EQ(0.0001f, engine.GetRapidAccelerationTolerance());
    EXPECT_TRUE(engine.IsAvailable());
    EXPECT_EQ(qvVeskanVerifier::WDM_TOOL, engine.GetDrawMode());
    EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
    EXPECT_TRUE(engine.GetTargetWorkpiece().IsNull());
    // "UseThreadedInitialization" is on by default.
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), engine.GetThreadHandler());
}

TEST(EngineCore, ConstructionAndDestructionWriteTheirLinesAlways)
{
    // The capture must exist before the engine, or the constructor's lines would be lost.
    qvvtest::DebugCapture capture;
    {
        ProbeEngine engine;
        // Without "ShowDebugMessages" only the settings' own line joins it.
        const std::vector<std::string> messages = Messages(capture.Lines());
        // An ASSERT, because the next checks index into the list and would read past its end if a
        // line were absent.
        ASSERT_EQ(2u, messages.size()) << ::testing::PrintToString(capture.Lines());
        EXPECT_NE(std::string::npos, messages[0].find("qvvEngineDebug: Monitoring "));
        EXPECT_EQ("qvvEngine::qvvEngine()\n", messages[1]);
        EXPECT_EQ(0u, capture.Lines()[1].find("ORIBEL: qvvEngine.cpp ("));
        // Leaves only what the destructor writes at the end of this block for the count below.
        capture.Clear();
    }
    const std::vector<std::string> messages = Messages(capture.Lines());
    ASSERT_EQ(1u, messages.size()) << ::testing::PrintToString(capture.Lines());
    EXPECT_EQ("qvvEngine::~qvvEngine()\n", messages[0]);
}

// The setting shows in two places: the handler is null when threaded initialization is off, and
// the constructor writes a matching debug line. ShowDebugMessages is on in both cases because the
// line appears only with it.
TEST(EngineCore, ThreadedInitialisationFollowsItsSetting)
{
    struct Case
    {
        const char* ini;
        bool threads;
        const char* line;
    };
    const Case cases[] = {
        {"[DebugEngine]\nShowDebugMessages=1\n", true, "Using Multithreaded Initialization\n"},
        {"[DebugEngine]\nShowDebugMessages=1\nUseThreadedInitialization=0\n", false,
         "NOT Using Multithreaded Initialization\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        // Declared before the engine, so the settings are in force while it is built and, by
        // reverse destruction order, until after it is gone.
        qvvtest::ScopedDebugSettings settings(c.ini);
        qvvtest::DebugCapture capture;
        ProbeEngine engine;
        EXPECT_EQ(c.threads, engine.GetThreadHandler() != nullptr);
        const std::vector<std::string> messages = Messages(capture.Lines());
        // Searches instead of comparing the whole list, as the constructor writes its other lines
        // into the same capture.
        EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), c.line));
    }
}

// ------------------------------------------------------------ tolerances

TEST(EngineCore, TolerancesTakeTheDebugOverrideThenTheSetValueThenTheFactor)
{
    struct Case
    {
        const char* name;
        const char* ini;
        float collisionSet, rapidSet, accelerationSet; // 3e38 leaves it unset
        float collision, rapid, acceleration;
    };
    // The marker for "no value set". The loop compares with it to decide which setters to call, so
    // an unset tolerance is one the engine itself has left untouched.
    const float unset = Verifier::qvvEngineSettings::kUnsetTolerance;
    // The last three numbers of a row are the expected results. An acceleration tolerance of 1e-9
    // is lifted to the floor of 1e-6. Left unset, it takes the collision tolerance in effect: 0.75
    // when that was set, or 2 when that comes from the override, while a rapid tolerance of 0.25
    // stays as set.
    const Case cases[] = {
        {"nothing set", "", unset, unset, unset, 1e-4f, 1e-6f, 1e-4f},
        {"set values", "", 0.5f, 0.25f, 0.125f, 0.5f, 0.25f, 0.125f},
        {"acceleration below the floor", "", unset, unset, 1e-9f, 1e-4f, 1e-6f, 1e-6f},
        {"acceleration follows the collision tolerance", "", 0.75f, unset, unset, 0.75f, 1e-6f,
         0.75f},
        {"overrides win",
         "[DebugEngine]\nCollisionTolerance=2\nRapidCollisionTolerance=3\n"
         "RapidAccelerationTolerance=4\n",
         0.5f, 0.25f, 0.125f, 2.0f, 3.0f, 4.0f},
        {"override of the collision tolerance only", "[DebugEngine]\nCollisionTolerance=2\n", unset,
         0.25f, unset, 2.0f, 0.25f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        ProbeEngine engine;
        // The setter is skipped for the marker instead of being called with it, so the row tests
        // the engine's initial state.
        if (c.collisionSet != unset)
            engine.SetCollisionTolerance(c.collisionSet);
        if (c.rapidSet != unset)
            engine.SetRapidTolerance(c.rapidSet);
        if (c.accelerationSet != unset)
            engine.SetRapidAccelerationTolerance(c.accelerationSet);
        EXPECT_FLOAT_EQ(c.collision, engine.GetCollisionTolerance());
        EXPECT_FLOAT_EQ(c.rapid, engine.GetRapidTolerance());
        EXPECT_FLOAT_EQ(c.acceleration, engine.GetRapidAccelerationTolerance());
        // Feeds the override, the set value and the factor to the shared helper directly; it must
        // agree with GetCollisionTolerance, which shows that the getter uses 1e-4 as its factor.
        EXPECT_FLOAT_EQ(c.collision, engine.GetEffectiveTolerance(
                                         qvvEngineDebug::GetInstance()->CollisionTolerance,
                                         engine.GetSettings().m_collisionTolerance, 1e-4f));
    }
}

// The largest side of the box is 250, so the unset collision tolerance is 250 * 1e-4 = 0.025 and
// the unset rapid tolerance 250 * 1e-6 = 0.00025. The acceleration tolerance follows the collision
// one.
TEST(EngineCore, UnsetTolerancesScaleWithTheLargestStockDimension)
{
    ProbeEngine engine;
    engine.SetStockCube(0.0f, 0.0f, 0.0f, 250.0f, 100.0f, 50.0f);
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    EXPECT_FLOAT_EQ(0.025f, engine.GetCollisionTolerance());
    EXPECT_FLOAT_EQ(0.00025f, engine.GetRapidTolerance());
    EXPECT_FLOAT_EQ(0.025f, engine.GetRapidAccelerationTolerance());
    // The floor is 1e-6 of the largest dimension.
    engine.SetRapidAccelerationTolerance(1e-9f);
    // The set value 1e-9 lies below the floor of 250 * 1e-6, so the floor is returned.
    EXPECT_FLOAT_EQ(0.00025f, engine.GetRapidAccelerationTolerance());
    engine.SetCollisionTolerance(0.5f);
    // A set value is absolute: it is not multiplied by the stock dimension.
    EXPECT_FLOAT_EQ(0.5f, engine.GetCollisionTolerance());

    // The initial-stock tolerance goes on to the stock.
    engine.SetInitialStockTolerance(0.01f);
    EXPECT_FLOAT_EQ(0.01f, engine.GetInitialStockTolerance());
    // The stock already existed when the tolerance was set, so the setter has to pass the value on
    // and not just keep it for the next stock.
    EXPECT_FLOAT_EQ(0.01f, engine.GetActiveWorkpiece()->GetTolerance());
}

TEST(EngineCore, TheCollisionOverrideWinsOverAStock)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nCollisionTolerance=0.125\n");
    ProbeEngine engine;
    engine.SetStockCube(0.0f, 0.0f, 0.0f, 250.0f, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(0.125f, engine.GetCollisionTolerance());
    engine.SetCollisionTolerance(0.5f);
    EXPECT_FLOAT_EQ(0.125f, engine.GetCollisionTolerance());
}

// ------------------------------------------------------------ API trace

TEST(EngineCore, TracedOperationsWriteTheirLineAndOthersNothing)
{
    // One call and the exact trace text it must produce; an empty text means that the call must
    // write nothing. The float values are written with six decimals.
    struct Case
    {
        const char* name;
        std::function<void(ProbeEngine&)> call;
        const char* trace;
    };
    const Case cases[] = {
        {"ForceDataModel",
         [](ProbeEngine& e) { EXPECT_EQ(0, e.ForceDataModel(qvVeskanVerifier::QVV_FM_EXTFIELD)); },
         "qvvEngine::ForceDataModel WorkpieceRepresentation=2\n"},
        {"SetPrecision", [](ProbeEngine& e) { e.SetPrecision(0.5f); },
         "qvvEngine::SetPrecision fPrecision=0.500000\n"},
        {"SetTargetTolerance", [](ProbeEngine& e) { e.SetTargetTolerance(0.25f); },
         "qvvEngine::SetTargetTolerance tol=0.250000\n"},
        {"SetCollisionTolerance", [](ProbeEngine& e) { e.SetCollisionTolerance(0.125f); },
         "qvvEngine::SetCollisionTolerance tol=0.125000\n"},
        {"SetRapidTolerance", [](ProbeEngine& e) { e.SetRapidTolerance(1.5f); },
         "qvvEngine::SetRapidTolerance tol=1.500000\n"},
        {"SetRapidAccelerationTolerance",
         [](ProbeEngine& e) { e.SetRapidAccelerationTolerance(2.0f); },
         "qvvEngine::SetRapidAccelerationTolerance tol=2.000000\n"},
        {"SetReset", [](ProbeEngine& e) { EXPECT_EQ(0, e.SetReset()); }, "qvvEngine::SetReset\n"},
        {"ResetToInitialStock", [](ProbeEngine& e) { e.ResetToInitialStock(); },
         "qvvEngine::ResetToInitialStock\n"},
        {"OnSimulationEnded", [](ProbeEngine& e) { e.OnSimulationEnded(); },
         "qvvEngine::OnSimulationEnded\n"},
        {"SetInitialStockTolerance", [](ProbeEngine& e) { e.SetInitialStockTolerance(0.5f); }, ""},
        {"getters",
         [](ProbeEngine& e)
         {
             e.GetPrecision();
             e.GetDataModel();
             e.GetCollisionTolerance();
             e.GetRapidTolerance();
             e.GetRapidAccelerationTolerance();
             e.GetTargetTolerance();
             e.GetInitialStockTolerance();
             e.IsAvailable();
         },
         ""},
        {"handlers and threads",
         [](ProbeEngine& e)
         {
             e.SetProgressHandler(nullptr);
             e.SuspendThreads();
             e.ActivateThreads();
             e.ActivateThreadsWithHandler(nullptr);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new engine and sink for each case keep the text of one call apart from that of the
        // others.
        TracedEngine traced;
        c.call(traced.engine);
        EXPECT_EQ(c.trace, traced.sink->Take());
    }
}

// The traced operations ask for the logger first, so with an empty one they throw and leave the
// engine as it was. The getters below prove this: precision is still 1 and not 0.5, and the
// tolerances still have their defaults.
TEST(EngineCore, AnEmptyLoggerFailsEveryTracedOperationBeforeItActs)
{
    ProbeEngine engine;
    engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>());
    const std::string text = "Logger is null in qvvEngine";
    ExpectQvError([&] { engine.SetPrecision(0.5f); }, text);
    ExpectQvError([&] { engine.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK); }, text);
    ExpectQvError([&] { engine.SetTargetTolerance(0.5f); }, text);
    ExpectQvError([&] { engine.SetCollisionTolerance(0.5f); }, text);
    ExpectQvError([&] { engine.SetRapidTolerance(0.5f); }, text);
    ExpectQvError([&] { engine.SetRapidAccelerationTolerance(0.5f); }, text);
    ExpectQvError([&] { engine.SetReset(); }, text);
    ExpectQvError([&] { engine.ResetToInitialStock(); }, text);
    ExpectQvError([&] { engine.OnSimulationEnded(); }, text);
    EXPECT_EQ(1.0f, engine.GetPrecision());
    EXPECT_EQ(qvVeskanVerifier::QVV_FM_FIELD, engine.GetDataModel());
    EXPECT_EQ(0.0f, engine.GetTargetTolerance());
    EXPECT_FLOAT_EQ(1e-4f, engine.GetCollisionTolerance());
    EXPECT_FLOAT_EQ(1e-6f, engine.GetRapidTolerance());

    // Untraced operations go on working.
    engine.SetInitialStockTolerance(0.5f);
    // This setter is not traced, which is why it works without a logger.
    EXPECT_EQ(0.5f, engine.GetInitialStockTolerance());

    // A logger again, and the operations trace again.
    misc::qvAutoPointer<TextSink> sink(new TextSink());
    engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>(
        new ApiTraceStream(misc::qvAutoPointer<misc::qvTxtOutputStream>(sink))));
    engine.SetPrecision(0.5f);
    EXPECT_EQ(0.5f, engine.GetPrecision());
    EXPECT_EQ("qvvEngine::SetPrecision fPrecision=0.500000\n", sink->Take());
}

// The engine holds the logger by reference count, not as a private copy, so the host can keep
// using it after the engine has gone.
TEST(EngineCore, TheLoggerIsSharedWithTheHost)
{
    misc::qvAutoPointer<TextSink> sink(new TextSink());
    const misc::qvAutoPointer<ApiTraceStream> logger(
        new ApiTraceStream(misc::qvAutoPointer<misc::qvTxtOutputStream>(sink)));
    {
        ProbeEngine engine;
        engine.SetLogger(logger);
        engine.SetLogger(logger);
        // One reference is the host's and one the engine's. Setting the same logger a second time
        // must neither add a reference nor release the one still in use.
        EXPECT_EQ(2, logger.GetCount());
        engine.SetReset();
    }
    EXPECT_EQ(1, logger.GetCount());
    // The trace holds the reset alone, so the destruction of the engine writes nothing to it.
    EXPECT_EQ("qvvEngine::SetReset\n", sink->Take());
}

// ------------------------------------------------------------ call log

TEST(EngineCore, TheCallLogHoldsWhatTheHostCalledWithoutTheUnrecordedOperations)
{
    // Records a run, then replays it step by step in a second engine. Two calls must be absent
    // from the log: the initial-stock tolerance, which is not a recorded operation, and the inner
    // precision of 4.
    qvtest::TempFolder folder;
    const std::string log = folder.File("core.csb");
    RecordingHandler handler;
    {
        ProbeEngine engine;
        engine.StartRecord(log);
        engine.SetPrecision(0.5f);
        engine.SetInitialStockTolerance(0.25f);
        engine.SetCollisionTolerance(0.125f);
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_EXTFIELD);
        engine.SetTargetTolerance(0.0625f);
        engine.SetRapidTolerance(1.5f);
        engine.SetRapidAccelerationTolerance(2.5f);
        // An inner call is not recorded, and the flag comes back after it,
        // also when the inner call fails.
        engine.InnerSetPrecision(4.0f);
        // Recording must be on again here, or every later call of the host would be missing from
        // the log.
        EXPECT_EQ(1, engine.GetRecordingFlag());
        ExpectQvError([&] { engine.InnerFailure(); }, "inner failure");
        EXPECT_EQ(1, engine.GetRecordingFlag());
        engine.SetReset();
        engine.ResetToInitialStock();
        engine.OnSimulationEnded();
        engine.SetPrecision(3.0f);
        // Recording stops before the engine is destroyed; otherwise the SuspendThreads made by the
        // destruction would be logged as an extra step.
        engine.StopRecord();
    }

    ProbeEngine replay;
    replay.StartReplay(log);
    std::vector<std::string> steps;
    // NextStep performs one logged call and returns its numbered text. An empty text marks the end
    // of the log, after which the engine is no longer replaying.
    for (std::string step = replay.NextStep(); !step.empty(); step = replay.NextStep())
        steps.push_back(step);
    // The numbers run without gaps although two calls were left out, so a step is counted when it
    // is written to the log. SetReset appears here under the name Reset.
    const std::vector<std::string> expected = {"1: SetPrecision(0.500000)",
                                               "2: SetCollisionTolerance(0.125000)",
                                               "3: ForceDataModel(2)",
                                               "4: SetTargetTolerance(0.062500)",
                                               "5: SetRapidTolerance(1.500000)",
                                               "6: SetRapidAccelerationTolerance(2.500000)",
                                               "7: Reset()",
                                               "8: ResetToInitialStock()",
                                               "9: OnSimulationEnded()",
                                               "10: SetPrecision(3.000000)"};
    EXPECT_EQ(expected, steps);
    EXPECT_FALSE(replay.IsReplaying());
    // The last precision in the log wins over the 0.5 of the first step.
    EXPECT_EQ(3.0f, replay.GetPrecision());
    EXPECT_FLOAT_EQ(0.125f, replay.GetCollisionTolerance());
    EXPECT_EQ(qvVeskanVerifier::QVV_FM_EXTFIELD, replay.GetDataModel());
    // Still the default, not the 0.25 set on the recording engine, because that call is not in the
    // log.
    EXPECT_EQ(0.0f, replay.GetInitialStockTolerance());
}

// The log gives no usable handler object of the host, so replaying ActivateThreadsWithHandler puts
// the built-in handler in its place. Five calls are recorded, including the second SuspendThreads,
// which changes nothing.
TEST(EngineCore, ThreadOperationsAreRecordedAndReplayActivatesTheBuiltInHandler)
{
    qvtest::TempFolder folder;
    const std::string log = folder.File("threads.csb");
    RecordingHandler handler;
    {
        ProbeEngine engine;
        engine.StartRecord(log);
        engine.SuspendThreads();
        engine.SuspendThreads();
        engine.ActivateThreadsWithHandler(&handler);
        engine.SuspendThreads();
        engine.ActivateThreads();
        engine.StopRecord();
    }
    ProbeEngine replay;
    replay.StartReplay(log);
    // Suspend, suspend, then the activation with the handler.
    for (int step = 0; step < 2; ++step)
        ASSERT_FALSE(replay.NextStep().empty()) << step;
    // Both suspensions have been replayed, so the handler the new engine started with is gone and
    // the activation can take effect.
    EXPECT_EQ(nullptr, replay.GetThreadHandler());
    const std::string activation = replay.NextStep();
    EXPECT_NE(std::string::npos, activation.find("ActivateThreadsWithHandler")) << activation;
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), replay.GetThreadHandler());
    ASSERT_FALSE(replay.NextStep().empty());
    EXPECT_EQ(nullptr, replay.GetThreadHandler());
    ASSERT_FALSE(replay.NextStep().empty());
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), replay.GetThreadHandler());
    EXPECT_EQ("", replay.NextStep());
}

TEST(EngineCore, WithCsbLogEnabledConstructionOpensTheCallLogThroughItsOwnCalls)
{
    qvtest::TempFolder folder;
    {
        // These settings end with the block, so the replaying engine below is built without
        // CsbLogEnabled and does not open a log of its own.
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nCsbLogEnabled=1\nLogFilesLocation=" +
                                              folder.Path() + "\nCsbLogFileNameRoot=core\n");
        ProbeEngine engine;
        // Recording is on though StartRecord was not called; the constructor did it.
        EXPECT_TRUE(engine.IsRecording());
        engine.SetPrecision(0.5f);
    }
    std::vector<std::string> logs;
    // The setting gives only the root of the file name, so the log is found by listing the folder,
    // which must hold exactly one file.
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder.Path()))
        logs.push_back(entry.path().string());
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(".csb", logs[0].substr(logs[0].size() - 4));

    ProbeEngine replay;
    replay.StartReplay(logs[0]);
    // ActivateThreads, then SetDrawMode(WDM_TOOL), then the host's call,
    // then the SuspendThreads of the destruction.
    EXPECT_FALSE(replay.NextStep().empty());
    EXPECT_EQ("2: SetDrawMode(2)", replay.NextStep());
    EXPECT_EQ("3: SetPrecision(0.500000)", replay.NextStep());
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), replay.GetThreadHandler());
    EXPECT_FALSE(replay.NextStep().empty());
    EXPECT_EQ(nullptr, replay.GetThreadHandler());
    EXPECT_EQ("", replay.NextStep());
}

// ------------------------------------------------------------ reset and end of run

TEST(EngineCore, ResetsWithoutAStockAreHarmless)
{
    // Two resets in a row and a return to an initial stock that was not set must all succeed and
    // leave both workpieces empty. The precision set before them survives.
    ProbeEngine engine;
    engine.SetPrecision(0.5f);
    EXPECT_EQ(0, engine.SetReset());
    EXPECT_EQ(0, engine.SetReset());
    engine.ResetToInitialStock();
    EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
    EXPECT_TRUE(engine.GetTargetWorkpiece().IsNull());
    EXPECT_EQ(0.5f, engine.GetPrecision());
}

// SetReset removes the workpiece but not what is needed to build it again, so ResetToInitialStock
// brings back a box of 20 x 10 x 5. The collision tolerance is a setting and outlives the reset.
TEST(EngineCore, ResetDropsTheStockAndResetToInitialStockBuildsItAgain)
{
    ProbeEngine engine;
    engine.SetCollisionTolerance(0.5f);
    engine.SetStockCube(0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f);
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    EXPECT_EQ(0, engine.SetReset());
    EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
    // A second reset, now without a stock, must succeed as well.
    EXPECT_EQ(0, engine.SetReset());
    EXPECT_FLOAT_EQ(0.5f, engine.GetCollisionTolerance());

    engine.ResetToInitialStock();
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    const float* size = engine.GetActiveWorkpiece()->GetSize();
    EXPECT_FLOAT_EQ(20.0f, size[0]);
    EXPECT_FLOAT_EQ(10.0f, size[1]);
    EXPECT_FLOAT_EQ(5.0f, size[2]);
}

TEST(EngineCore, ResetWritesItsDebugLines)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    ProbeEngine engine;
    // Created after the engine, so the constructor's lines stay out of the exact comparison.
    qvvtest::DebugCapture capture;
    engine.SetReset();
    const std::vector<std::string> expected = {"Begin - qvvEngine::Reset()\n",
                                               "qvvEngine::Reset() - done \n"};
    EXPECT_EQ(expected, Messages(capture.Lines()));
}

// Three ends of run are compared: before the stopwatch starts, after it has started, and once more
// afterwards. Only the second may write a duration, while the call statistics are written in all
// three.
TEST(EngineCore, TheEndOfARunWritesItsDurationOnlyAfterTheStopwatchStarted)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    ProbeEngine engine;
    qvvtest::DebugCapture capture;
    engine.OnSimulationEnded();
    // The call statistics report in every run.
    const std::vector<std::string> statistics = {"CutMethodStats\n"};
    EXPECT_EQ(statistics, Messages(capture.Lines()));

    capture.Clear();
    // Started directly, so the test needs no simulation to get a duration line.
    engine.StartStopwatch();
    engine.OnSimulationEnded();
    const std::vector<std::string> messages = Messages(capture.Lines());
    ASSERT_EQ(2u, messages.size()) << ::testing::PrintToString(messages);
    // The duration itself varies from run to run, so only the text before it and the closing "s."
    // are compared.
    EXPECT_EQ(0u, messages[0].find("Oribil-simulation ended after ")) << messages[0];
    EXPECT_EQ("s.\n", messages[0].substr(messages[0].size() - 3));
    EXPECT_EQ(statistics[0], messages[1]);

    // The stopwatch stopped with it.
    capture.Clear();
    engine.OnSimulationEnded();
    EXPECT_EQ(statistics, Messages(capture.Lines()));
}

TEST(EngineCore, TheEndOfARunMarksTheTurningStateOnlyWithTurningSpindleAtEnd)
{
    for (const bool atEnd : {false, true})
    {
        SCOPED_TRACE(atEnd);
        qvvtest::ScopedDebugSettings settings(atEnd ? "[DebugEngine]\nTurningSpindleAtEnd=1\n"
                                                    : "");
        ProbeEngine engine;
        // The data model must be chosen before the stock is set, because it decides the class of
        // workpiece the stock becomes; the cast below depends on that.
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_EXTFIELD);
        engine.SetStockCube(0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f);
        Verifier::qvvExtFieldWorkpiece* stock =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(engine.GetActiveWorkpiece().GetPointer());
        ASSERT_NE(nullptr, stock);
        engine.OnSimulationEnded();
        // The mark follows the setting, while m_initialised stays false in both cases: the end of
        // the run sets the mark without initialising the turning state.
        EXPECT_EQ(atEnd, stock->GetTurningSpindleState().m_atEnd);
        EXPECT_FALSE(stock->GetTurningSpindleState().m_initialised);
    }
}

// ------------------------------------------------------------ reports

TEST(EngineCore, ReportsGoToStandardOutputAndWithDebugMessagesToTheDebugger)
{
    struct Case
    {
        std::function<void(const std::string&)> report;
        const char* prefix;
    };
    const Case cases[] = {{&qvvEngine::ReportError, "ERROR: "},
                          {&qvvEngine::ReportWarning, "WARNING: "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        {
            // The first half runs without ShowDebugMessages: the report reaches standard output
            // and the debugger gets nothing. The block ends this capture before the second half
            // starts its own.
            qvvtest::DebugCapture capture;
            EXPECT_EQ(std::string(c.prefix) + "no stock\n",
                      qvvtest::OutputOf([&] { c.report("no stock"); }));
            EXPECT_TRUE(capture.Lines().empty());
        }
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
        qvvtest::DebugCapture capture;
        EXPECT_EQ(std::string(c.prefix) + "no stock\n",
                  qvvtest::OutputOf([&] { c.report("no stock"); }));
        const std::vector<std::string> expected = {std::string(c.prefix) + "no stock\n"};
        EXPECT_EQ(expected, Messages(capture.Lines()));
    }
}

// ------------------------------------------------------------ cutting-result callback

TEST(EngineCore, TheCuttingResultCallbackNeedsAStock)
{
    // No stock is set, so the call must fail with the missing-workpiece message, even though its
    // other pointers are null too.
    ProbeEngine engine;
    qvVeskanVerifier::FieldCoordinateScaling scalings[3];
    ExpectQvError(
        [&]
        {
            engine.SetCuttingResultCallback_And_GetTransformationInfo(
                scalings, qvVeskanVerifier::CuttingResultToolParts(), nullptr, nullptr, nullptr);
        },
        "Oribel: Active workpiece is not initialized!");
}

TEST(EngineCore, TheCuttingResultCallbackAttachesTheReceiverAndAnswersTheFieldScaling)
{
    ProbeEngine engine;
    engine.SetStockCube(0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f);
    ASSERT_FALSE(engine.GetActiveWorkpiece().IsNull());
    qvVeskanVerifier::CuttingResultToolParts parts;
    parts.m_cuttingEdge = true;
    qvVeskanVerifier::CuttingResultList results;

    // Refused before anything is attached.
    ExpectQvError(
        [&]
        {
            // The null scaling array must be refused first. If the receiver were attached before
            // that check, the failed call would leave a callback behind on the workpiece.
            engine.SetCuttingResultCallback_And_GetTransformationInfo(nullptr, parts, &results,
                                                                      nullptr, nullptr);
        },
        "Accessing QV_NULL pointer");
    EXPECT_FALSE(engine.GetActiveWorkpiece()->HasCuttingResultCallback());

    qvVeskanVerifier::FieldCoordinateScaling scalings[3];
    EXPECT_EQ(0, engine.SetCuttingResultCallback_And_GetTransformationInfo(
                     scalings, parts, &results, nullptr, nullptr));
    EXPECT_TRUE(engine.GetActiveWorkpiece()->HasCuttingResultCallback());
    qvVeskanVerifier::FieldCoordinateScaling expected[3];
    // The reference values come straight from the workpiece. The comparison is exact, without a
    // float tolerance, because the engine has to pass on the same numbers.
    engine.GetActiveWorkpiece()->GetFieldScaling(expected[0], expected[1], expected[2]);
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        EXPECT_EQ(expected[axis].m_count, scalings[axis].m_count);
        EXPECT_EQ(expected[axis].m_step, scalings[axis].m_step);
        EXPECT_EQ(expected[axis].m_length, scalings[axis].m_length);
        EXPECT_EQ(expected[axis].m_origin, scalings[axis].m_origin);
    }
    // One nail per unit of precision over the 20 x 10 box.
    EXPECT_GT(scalings[0].m_count, 0);
    EXPECT_GT(scalings[1].m_count, 0);
}

// ------------------------------------------------------------ engine-only operations

TEST(EngineCore, TheEngineOnlyOperations)
{
    ProbeEngine engine;
    Verifier::qvvEngineSettings& settings = engine.GetSettings();
    // Puts the redraw state in a known position first, so that the change made by
    // SetColorSchemeMode can be told from what was pending before.
    settings.GetRedrawState().Request(Verifier::qvvRedrawState::REQUEST_DRAWN);
    const int32_t drawn = settings.GetRedrawState().GetState();
    EXPECT_EQ(0, engine.SetColorSchemeMode(true));
    EXPECT_EQ(2, settings.GetWorkpieceColorSchemes()->GetScheme());
    // A full redraw is pending.
    Verifier::qvvRedrawState expected;
    expected.Request(Verifier::qvvRedrawState::REQUEST_DRAWN);
    EXPECT_EQ(drawn, expected.GetState());
    // Request returns the state that results from it. A second state object goes through the same
    // two requests, so the test needs no knowledge of how the states are encoded.
    EXPECT_EQ(expected.Request(Verifier::qvvRedrawState::REQUEST_FULL_REDRAW),
              settings.GetRedrawState().GetState());
    EXPECT_EQ(0, engine.SetColorSchemeMode(false));
    EXPECT_EQ(1, settings.GetWorkpieceColorSchemes()->GetScheme());

    // Both reserved operations answer 2 for these arguments, and the draw mode is the same after
    // them.
    EXPECT_EQ(2, engine.ReservedEngineOperation(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(2, engine.ReservedEngineOperation2(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(qvVeskanVerifier::WDM_TOOL, engine.GetDrawMode());
    // The first scheme is the deviation one and the second the tool one; the last check makes sure
    // that they are two separate objects.
    EXPECT_EQ(settings.GetColorSchemeIface(qvVeskanVerifier::WDM_DEVIATION),
              engine.GetFirstColorScheme());
    EXPECT_EQ(settings.GetColorSchemeIface(qvVeskanVerifier::WDM_TOOL),
              engine.GetSecondColorScheme());
    EXPECT_NE(engine.GetFirstColorScheme(), engine.GetSecondColorScheme());
}

// ------------------------------------------------------------ threads

TEST(EngineCoreThreads, AGivenHandlerWaitsUntilTheBuiltInOneIsSuspended)
{
    // An activation takes effect only while no handler is active, and SuspendThreads is what
    // clears the place. So the first activation is ignored, and later neither the second handler
    // nor the built-in one displaces the first.
    ProbeEngine engine;
    RecordingHandler first, second;
    ASSERT_EQ(&CThreadHandlerAdapter::GetInstance(), engine.GetThreadHandler());
    engine.ActivateThreadsWithHandler(&first);
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), engine.GetThreadHandler());
    engine.SuspendThreads();
    EXPECT_EQ(nullptr, engine.GetThreadHandler());
    engine.ActivateThreadsWithHandler(&first);
    EXPECT_EQ(&first, engine.GetThreadHandler());
    engine.ActivateThreadsWithHandler(&second);
    engine.ActivateThreads();
    EXPECT_EQ(&first, engine.GetThreadHandler());
    engine.SuspendThreads();
    engine.ActivateThreads();
    EXPECT_EQ(&CThreadHandlerAdapter::GetInstance(), engine.GetThreadHandler());
    // Nothing was waited for, so no callback came.
    EXPECT_EQ("", first.calls);
}

TEST(EngineCoreThreads, SuspendWritesItsStepsOnceAndTheSecondCallDoesNothing)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    ProbeEngine engine;
    qvvtest::DebugCapture capture;
    engine.SuspendThreads();
    std::vector<std::string> messages = Messages(capture.Lines());
    // Five fixed steps and one line with the time taken. The size is asserted because the iterator
    // range and the index below depend on it.
    ASSERT_EQ(6u, messages.size());
    const std::vector<std::string> steps = {"SuspendThreads() start\n", "1\n", "2\n", "3\n", "4\n"};
    EXPECT_EQ(steps, std::vector<std::string>(messages.begin(), messages.begin() + 5));
    EXPECT_EQ(0u, messages[5].find("SuspendThreads() - time in method: "));
    EXPECT_EQ("  sec.\n", messages[5].substr(messages[5].size() - 7));
    EXPECT_EQ(nullptr, engine.GetThreadHandler());

    capture.Clear();
    engine.SuspendThreads();
    // With no handler active, the call returns without even writing its start line.
    EXPECT_TRUE(Messages(capture.Lines()).empty());
}

TEST(EngineCoreThreads, AWaitCallsTheIdleHandlerWhileTheJobRuns)
{
    ProbeEngine engine;
    RecordingHandler handler;
    // Needed before the activation, which would be ignored while the built-in handler is active.
    engine.SuspendThreads();
    engine.ActivateThreadsWithHandler(&handler);
    Gate gate;
    bool done = false;
    // The job blocks on the gate until the third idle call opens it. The wait can therefore end
    // only after at least three callbacks, and if it stopped calling the handler, the test would
    // hang.
    handler.onIdle = [&](int call)
    {
        if (call == 3)
            gate.Open();
    };
    engine.Queue(ProbeEngine::TARGET,
                 [&]
                 {
                     gate.Pass();
                     done = true;
                 });
    engine.WaitForTarget();
    // Read without a lock, because the wait has returned and the job that writes it has ended.
    EXPECT_TRUE(done);
    ASSERT_GE(handler.idleTimes.size(), 3u);
    // Each pass waits at most the interval; the slack is for a loaded machine.
    for (size_t i = 1; i < handler.idleTimes.size(); ++i)
        EXPECT_LT(handler.idleTimes[i] - handler.idleTimes[i - 1], std::chrono::milliseconds(2000));
    // The recording handler notes an exception call as 'e' and an idle call as 'i'; this job does
    // not fail.
    EXPECT_EQ(std::string::npos, handler.calls.find('e'));

    // The queue is empty now: no further callback.
    handler.calls.clear();
    engine.WaitForTarget();
    engine.WaitForDrawing();
    EXPECT_EQ("", handler.calls);
}

// The worker's exception reaches the waiting thread in two ways: first through the handler's
// exception callback, then as an error thrown out of the wait. This must hold for each of the
// three managers.
TEST(EngineCoreThreads, AFailedJobCallsTheExceptionHandlerOnceThenItsErrorLeavesTheWait)
{
    const ProbeEngine::Manager managers[] = {ProbeEngine::FIRST, ProbeEngine::DRAWING,
                                             ProbeEngine::TARGET};
    for (ProbeEngine::Manager manager : managers)
    {
        SCOPED_TRACE(manager);
        ProbeEngine engine;
        RecordingHandler handler;
        engine.SuspendThreads();
        engine.ActivateThreadsWithHandler(&handler);
        engine.Queue(manager, [] { throw misc::qvException(0, "job failed", nullptr); });
        ExpectQvError([&] { engine.Wait(manager); }, "job failed");
        ASSERT_FALSE(handler.calls.empty());
        // Idle calls may come before it, depending on how fast the job fails, so only the last
        // entry and the number of 'e' entries are fixed.
        EXPECT_EQ('e', handler.calls.back());
        EXPECT_EQ(1u, std::count(handler.calls.begin(), handler.calls.end(), 'e'));

        // The failed job has left the queue, which stays usable.
        handler.calls.clear();
        // Waiting again must neither throw the old error a second time nor call the handler.
        engine.Wait(manager);
        EXPECT_EQ("", handler.calls);
        bool done = false;
        engine.Queue(manager, [&] { done = true; });
        engine.Wait(manager);
        EXPECT_TRUE(done);
    }
}

TEST(EngineCoreThreads, SuspendWaitsForTheWorkOfEveryManager)
{
    ProbeEngine engine;
    RecordingHandler handler;
    engine.SuspendThreads();
    engine.ActivateThreadsWithHandler(&handler);
    Gate gate;
    // Shared by three jobs on separate threads, so the increment is done under the mutex.
    int done = 0;
    std::mutex mutex;
    // The jobs can go on only once SuspendThreads waits and calls the handler. This shows that the
    // suspension waits with the given handler still in place and removes it afterwards.
    handler.onIdle = [&](int) { gate.Open(); };
    for (ProbeEngine::Manager manager :
         {ProbeEngine::FIRST, ProbeEngine::DRAWING, ProbeEngine::TARGET})
    {
        engine.Queue(manager,
                     [&]
                     {
                         gate.Pass();
                         std::lock_guard<std::mutex> lock(mutex);
                         ++done;
                     });
    }
    engine.SuspendThreads();
    // A count below three would mean that the suspension left out the work of one manager.
    EXPECT_EQ(3, done);
    EXPECT_EQ(nullptr, engine.GetThreadHandler());
}

// The job is held at the gate until SetReset waits for it, then looks at the active workpiece. If
// the reset dropped the stock before waiting, the job would find a null pointer and sawStock would
// stay false.
TEST(EngineCoreThreads, ResetLetsTheTargetJobFinishBeforeTheStockGoes)
{
    ProbeEngine engine;
    RecordingHandler handler;
    engine.SuspendThreads();
    engine.ActivateThreadsWithHandler(&handler);
    engine.SetStockCube(0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f);
    Gate gate;
    bool sawStock = false;
    handler.onIdle = [&](int) { gate.Open(); };
    engine.Queue(ProbeEngine::TARGET,
                 [&]
                 {
                     gate.Pass();
                     sawStock = !engine.GetActiveWorkpiece().IsNull();
                 });
    EXPECT_EQ(0, engine.SetReset());
    EXPECT_TRUE(sawStock);
    EXPECT_TRUE(engine.GetActiveWorkpiece().IsNull());
    // At least one idle call proves that the reset did wait, since the gate opens only from that
    // callback.
    EXPECT_NE(std::string::npos, handler.calls.find('i'));
}

TEST(EngineCoreThreads, WithoutAHandlerAWaitReturnsAtOnceAndTheEngineStillEndsItsWorkers)
{
    // The gate and the flag live outside the engine's block because the worker still uses them
    // while the engine is being destroyed.
    Gate gate;
    bool done = false;
    {
        ProbeEngine engine;
        engine.SuspendThreads();
        engine.Queue(ProbeEngine::TARGET,
                     [&]
                     {
                         gate.Pass();
                         done = true;
                     });
        // There is no handler, so the wait returns while the job is still blocked; the flag below
        // cannot have changed yet.
        engine.WaitForTarget();
        EXPECT_FALSE(done);
        // Must come before the end of the block. The destructor waits for the worker, which would
        // otherwise stay blocked at the gate and never end.
        gate.Open();
    }
    EXPECT_TRUE(done);
}

TEST(EngineCoreThreads, AnEngineWithFailedJobsReportsEachAsItGoes)
{
    // Declared outside the lambda because the engine's destruction still calls the handler, and
    // its record is read afterwards.
    RecordingHandler handler;
    const std::string output = qvvtest::OutputOf(
        [&]
        {
            // The engine lives inside the lambda, so the output of its destructor is part of the
            // captured text. Nothing waits for the two jobs, so their errors come up only there,
            // where they are reported as "ERROR: " lines instead of being thrown.
            ProbeEngine engine;
            engine.SuspendThreads();
            engine.ActivateThreadsWithHandler(&handler);
            engine.Queue(ProbeEngine::TARGET,
                         [] { throw misc::qvException(0, "lost job", nullptr); });
            engine.Queue(ProbeEngine::DRAWING,
                         [] { throw misc::qvException(0, "lost drawing", nullptr); });
        });
    EXPECT_NE(std::string::npos, output.find("ERROR: lost job\n")) << output;
    EXPECT_NE(std::string::npos, output.find("ERROR: lost drawing\n")) << output;
    // One exception callback for each failed job: the first failure does not keep the engine from
    // dealing with the other manager.
    EXPECT_EQ(2, std::count(handler.calls.begin(), handler.calls.end(), 'e')) << handler.calls;
}

} // namespace

} // namespace test_engine_core
