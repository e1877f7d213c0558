// The engine's comparison of the stock with the target: the comparer it
// makes, the cached gouge list with its limits and completion, and the gouge
// markers of the scene.
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvDistToolComparer.h"
#include "verifier/engine/qvvExtFieldWorkpieceComparer.h"
#include "verifier/engine/qvvFieldWorkpieceComparer.h"
#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvVolumeSelection.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_engine_comparison
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef qvVeskanVerifier::GougeReport Gouge;
typedef std::vector<Gouge> Gouges;
using qvvtest::ErrorOf;
using qvvtest::FrameAt;
using Verifier::qvvEngine;
using Verifier::qvvWorkpieceComparer;

// The value is -2 to the power 31, which a float holds exactly, so the tests can compare it with
// EXPECT_EQ instead of a tolerance.
const float kUnset = -2147483648.0f;

// What a comparer was asked, shared with the test after the engine dropped
// the comparer.
struct ComparerLog
{
    int deviations = 0;
    // Raised at the start of each report, so a report that throws counts as well.
    int reports = 0;
    // The only sign a test has that the engine let go of a scripted comparer, since by then its
    // own pointer to it would dangle.
    int destroyed = 0;
    float lastMaximum = 0.0f;
    qvVeskanVerifierProgressHandler* lastHandler = nullptr;
    // Thrown once by the next report.
    bool failNextReport = false;
};

// A comparer that answers prepared records (move indices in moveId).
class ScriptedComparer : public qvvWorkpieceComparer
{
public:
    // The stock and the move list go to the base class alone; the answers come from the prepared
    // gouges and the fixed distance. The log is shared, so it can still be read after the engine
    // has destroyed this object.
    ScriptedComparer(const misc::qvAutoPointer<Verifier::qvvWorkpiece>& stock,
                     Verifier::qvvToolMoveSimulationList* list, std::shared_ptr<ComparerLog> log,
                     Gouges gouges, float distance = 0.0f)
        : qvvWorkpieceComparer(stock, list), m_log(log), m_gouges(gouges), m_distance(distance)
    {
    }
    ~ScriptedComparer() override { ++m_log->destroyed; }

    void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) override
    {
        ++m_log->deviations;
        m_log->lastHandler = handler;
        // Sets the base class's flag as done, which Invalidate clears again; IsCalculated in the
        // tests shows the change.
        m_calculated = true;
    }
    // The point, the direction and the last argument are ignored: whatever is asked, the prepared
    // distance comes back unchanged.
    float CalcDistance(const Point&, const Point&, float) override { return m_distance; }
    void Invalidate() override { m_calculated = false; }
    // Counts the call and notes its arguments first, then either throws once or hands out the
    // prepared records. The maximum is only logged, not applied, so records above it are returned
    // as well; any filtering seen in a test is not done here.
    void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                        qvVeskanVerifierProgressHandler* handler) override
    {
        ++m_log->reports;
        m_log->lastMaximum = maxIgnoredGouge;
        m_log->lastHandler = handler;
        if (m_log->failNextReport)
        {
            // Cleared before the throw, so that the request after the failed one succeeds without
            // help from the test.
            m_log->failNextReport = false;
            // The list is left half made on purpose: a caller that passed its own list straight
            // through would show three records after the exception, and the failure test checks
            // that it does not.
            list.resize(3);
            throw misc::qvException(0, "cancelled", nullptr);
        }
        // Reached only when nothing was thrown, so a failed report does not mark the comparer as
        // calculated.
        m_calculated = true;
        list = m_gouges;
    }

private:
    std::shared_ptr<ComparerLog> m_log;
    Gouges m_gouges;
    float m_distance;
};

// An output that keeps what it was asked to draw.
class RecordingOutput : public Verifier::qvv3DOutput
{
public:
    // One drawn point label with the colours and transparency in force at that moment. These are
    // settings of the output and not arguments of the draw call, so they must be copied for each
    // label.
    struct Marker
    {
        P3 point;
        P3 direction;
        float pixels;
        std::string text;
        Verifier::qvvColor background;
        Verifier::qvvColor textColor;
        float transparency;
    };

    uint32_t CreateVertexArrayList(const Verifier::qvvTriangulationResult&) override { return 0; }
    uint32_t CreateMeshList(const misc::qvAutoPointer<Verifier::qvvVertexDataMesh>&, float) override
    {
        return 0;
    }
    void DrawDisplayList(uint32_t, float) override {}
    void DeleteDisplayList(uint32_t) override {}
    void DrawPointLabel(const Point& point, const Point& direction, float pixels,
                        const std::string& text) override
    {
        // The braces fill Marker in the order of its members; a member added or moved there has to
        // be matched here.
        markers.push_back({point, direction, pixels, text, GetLabelBackgroundColor(),
                           GetLabelTextColor(), GetLabelTransparency()});
    }
    void DrawDistanceLabel(const Point&, const Point&, const Point&, float,
                           const std::string&) override
    {
    }
    void DrawBoxLabel(const Point&, const Point&, const Point&, float, const std::string&) override
    {
    }

    // Grows over all frames and is never emptied, so two frames of 1000 markers leave 2000
    // entries.
    std::vector<Marker> markers;
};

class ProgressRecorder : public qvVeskanVerifierProgressHandler
{
public:
    // Each announced step is kept in order, repeats included, so a test can check how many
    // requests told the host something and not just the last one.
    void SetStepKind(int32_t kind) override { kinds.push_back(kind); }
    void SetRange(uint32_t) override {}
    void SetPosition(uint32_t) override {}
    uint32_t Advance(uint32_t) override { return 1000; }
    bool IsCanceled() override { return false; }

    std::vector<int32_t> kinds;
};

// The engine with its comparison state in view; the target is made on the
// calling thread.
class ComparisonEngine : public qvvEngine
{
public:
    // Runs before a test can set a stock or target, so no target job is started behind its back. A
    // test that wants the worker turns it on again with ActivateThreadsWithHandler.
    ComparisonEngine() { SuspendThreads(); }

    using qvvEngine::CalcDistanceToTarget;
    using qvvEngine::DrawGougeMarkers;
    using qvvEngine::GougeLabel;

    bool HasComparer() const { return !m_comparer.IsNull(); }
    qvvWorkpieceComparer* Comparer() const { return m_comparer.GetPointer(); }
    bool ListValid() const { return m_gougeListValid; }
    // The comparer the engine uses from now on.
    void UseComparer(qvvWorkpieceComparer* comparer)
    {
        // The engine owns the comparer from here on and destroys it when it takes another one. A
        // null pointer leaves the engine without a comparer, so that the next comparison has to
        // make its own.
        m_comparer = misc::qvAutoPointer<qvvWorkpieceComparer>(comparer);
    }
    RecordingOutput& UseRecordingOutput()
    {
        // The plain pointer is kept so that the caller gets the recording type back. The reference
        // is good only as long as the engine keeps this output; a new stock drops it, so it must
        // be fetched after the stock is set.
        RecordingOutput* output = new RecordingOutput();
        m_output = misc::qvAutoPointer<Verifier::qvv3DOutput>(output);
        return *output;
    }
    // A cut reported by the road (what a simulated move that removed
    // material does to the comparison).
    void ReportCut() { MarkResultsStale(); }
};

// Builds a record as a comparer would give it, with the move's index in moveId; the engine
// replaces the index by the host's id when it finds the move. The description stays empty, and -1
// is the tool id when a test names none.
Gouge Record(uint32_t moveIndex, float deviation, int32_t toolId = -1, P3 position = P3())
{
    Gouge gouge;
    gouge.moveId = moveIndex;
    gouge.deviation = deviation;
    gouge.toolId = toolId;
    gouge.position = position;
    return gouge;
}

// The captured debug lines that hold `text`.
size_t LinesWith(const qvvtest::DebugCapture& capture, const std::string& text)
{
    // A line counts once even if the text stands in it twice, unlike in the overload for a whole
    // output.
    size_t count = 0;
    for (const std::string& line : capture.Lines())
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

// The times `text` stands in an output.
size_t LinesWith(const std::string& output, const std::string& text)
{
    size_t count = 0;
    // The search goes on one character after the last hit, so hits that overlap or share a line
    // are counted separately.
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

// An engine with a box stock and a box target whose comparer is scripted.
class EngineGouges : public ::testing::Test
{
protected:
    // Starts with no settings beyond the section name. A test that needs some calls Start again,
    // which makes a new engine, so its Script call has to come after that. The log is not renewed
    // and goes on counting.
    void SetUp() override { Start(""); }
    // The engine reads the debug settings when it is made.
    void Start(const std::string& settings)
    {
        // One settings file at a time.
        m_engine.reset();
        // The old settings are released in a step of their own because reset(new ...) builds the
        // new object before it destroys the old one, and the two would exist together for a
        // moment.
        m_settings.reset();
        m_settings.reset(new qvvtest::ScopedDebugSettings("[DebugEngine]\n" + settings));
        m_engine.reset(new ComparisonEngine());
        m_engine->SetStockCube(0, 0, 0, 10, 10, 10);
        // A failing ASSERT leaves only Start. Called from SetUp it keeps the test body from
        // running, but a body that calls Start itself carries on after the failure.
        ASSERT_EQ(
            0, m_engine->SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 8)), false, false));
    }
    void TearDown() override
    {
        // The engine goes first, while the settings it was made under are still in place.
        m_engine.reset();
        m_settings.reset();
    }
    void Script(const Gouges& gouges, float distance = 0.0f)
    {
        // Replaces the comparer the engine made at the end of SetTarget. It must follow every
        // Start or SetTarget of a test, as both leave the engine with a comparer of its own.
        m_engine->UseComparer(new ScriptedComparer(m_engine->GetActiveWorkpiece(),
                                                   &m_engine->GetSimulationList(), m_log, gouges,
                                                   distance));
    }
    Gouges List(float maximum = -0.1f)
    {
        Gouges list;
        // An EXPECT and not an ASSERT, since an ASSERT cannot be used in a function that returns a
        // value. After a failure the caller still gets the list as it is.
        EXPECT_EQ(0, m_engine->GetGougeList(maximum, list));
        return list;
    }

    std::unique_ptr<qvvtest::ScopedDebugSettings> m_settings;
    std::unique_ptr<ComparisonEngine> m_engine;
    // Shared by all comparers scripted in one test, so the counts run on when one replaces
    // another.
    std::shared_ptr<ComparerLog> m_log = std::make_shared<ComparerLog>();
};

// ---- the comparer factory ----------------------------------------------------------

TEST(EngineComparerFactory, MissingStockTargetOrKnownRepresentationIsRefused)
{
    ComparisonEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 5)), false, false));
    // A null pointer that stands in for whichever workpiece a case leaves out.
    const misc::qvAutoPointer<Verifier::qvvWorkpiece> none;
    const misc::qvAutoPointer<Verifier::qvvWorkpiece>& stock = engine.GetActiveWorkpiece();
    const misc::qvAutoPointer<Verifier::qvvWorkpiece>& target = engine.GetTargetWorkpiece();
    Verifier::qvvToolMoveSimulationList* list = &engine.GetSimulationList();
    struct Case
    {
        int32_t representation;
        bool withStock;
        bool withTarget;
        const char* error;
    };
    // Some cases are wrong in two ways and so fix the order of the checks: with neither stock nor
    // target the stock is named, and representation 0 without a stock still gives the stock
    // message and not the one about the representation.
    const Case cases[] = {
        // The stock is checked first, then the target, then the kind.
        {1, false, false, "No Stock specified for comparer"},
        {0, false, true, "No Stock specified for comparer"},
        {1, true, false, "No Target specified for comparer"},
        {0, true, true, "SPECIFIED REPRESENTATION HAS NO COMPARER"},
        {4, true, true, "SPECIFIED REPRESENTATION HAS NO COMPARER"},
        {-1, true, true, "SPECIFIED REPRESENTATION HAS NO COMPARER"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.representation);
        EXPECT_EQ(c.error, ErrorOf(
                               [&]
                               {
                                   Verifier::CreateWorkpieceComparer(
                                       c.representation, c.withStock ? stock : none,
                                       c.withTarget ? target : none, list);
                               }));
    }
}

struct KindCase
{
    int model;
    bool alwaysDistanceTool;
    const char* settings;
    // A reference, because std::type_info cannot be copied. The objects typeid refers to live
    // until the program ends, so the table may point at them.
    const std::type_info& kind;
};

TEST(EngineComparerFactory, RepresentationFlagAndModeChooseTheComparerKind)
{
    // The flag matters only for model 1, where it picks the distance tool variant. Model 2 gives
    // the same kind with and without it. For model 3 the setting decides: 5 by default and 4 give
    // the distance tool comparer, while 0 gives the dexel comparer even though the flag is set.
    const KindCase cases[] = {
        {1, false, "", typeid(Verifier::qvvFieldWorkpieceComparer)},
        {1, true, "", typeid(Verifier::qvvFieldWorkPieceComparerDistTool)},
        {2, false, "", typeid(Verifier::qvvExtFieldWorkpieceComparer)},
        {2, true, "", typeid(Verifier::qvvExtFieldWorkpieceComparer)},
        // "UseGECalculationMode" is 5 by default.
        {3, false, "", typeid(Verifier::qvvDistToolComparer)},
        {3, true, "UseGECalculationMode=4\n", typeid(Verifier::qvvDistToolComparer)},
        {3, true, "UseGECalculationMode=0\n", typeid(Verifier::qvvExtFieldWorkpieceComparer)},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.model) + (c.alwaysDistanceTool ? " always " : " ") +
                     c.settings);
        // Made before the engine, which reads the settings in its constructor; later changes would
        // not reach it. Each round has its own settings and its own engine.
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.settings);
        ComparisonEngine engine;
        // Has to come before the stock is made, as the model applies to the next stock and leaves
        // an existing one as it is.
        engine.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(c.model));
        engine.SetPrecision(0.5f);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 5)), false,
                                      c.alwaysDistanceTool));
        const misc::qvAutoPointer<qvvWorkpieceComparer> comparer =
            Verifier::CreateWorkpieceComparer(c.model, engine.GetActiveWorkpiece(),
                                              engine.GetTargetWorkpiece(),
                                              &engine.GetSimulationList());
        ASSERT_FALSE(comparer.IsNull());
        // Dereferencing the pointer makes typeid report the class of the object and not the base
        // class of the pointer.
        EXPECT_EQ(c.kind, typeid(*comparer));
        // The end of the target set-up made the same kind for the engine.
        ASSERT_TRUE(engine.HasComparer());
        EXPECT_EQ(c.kind, typeid(*engine.Comparer()));
    }
}

TEST(EngineComparerFactory, NewTargetDropsTheComparerAndTheNextListFitsItsFlag)
{
    ComparisonEngine engine;
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 5)), false, false));
    ASSERT_TRUE(engine.HasComparer());
    EXPECT_EQ(typeid(Verifier::qvvFieldWorkpieceComparer), typeid(*engine.Comparer()));
    // The same call with the flag set: the height field comparer from the first target must give
    // way to the distance tool one, without any gouge list being asked for in between.
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 6)), false, true));
    ASSERT_TRUE(engine.HasComparer());
    EXPECT_EQ(typeid(Verifier::qvvFieldWorkPieceComparerDistTool), typeid(*engine.Comparer()));
    // A new stock releases stock and target, and the comparer with them.
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_FALSE(engine.HasComparer());
    // Two blank records go in so that the refusal can be seen to leave the caller's list alone; an
    // empty list would look the same whether it was cleared or not.
    Gouges list(2);
    EXPECT_EQ(3, engine.GetGougeList(-0.1f, list));
    EXPECT_EQ(2u, list.size());
}

TEST(EngineComparerFactory, StockKeepsTheComparerOfItsOwnKindAfterForceDataModel)
{
    ComparisonEngine engine;
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 5)), false, false));
    // The next stock is to be three views; this one is still a height field.
    engine.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
    // Takes away the comparer that SetTarget made, so that CalculateGougeExcess has to create one
    // and choose its kind. It goes by the stock at hand and not by the model forced for later.
    engine.UseComparer(nullptr);
    engine.CalculateGougeExcess();
    ASSERT_TRUE(engine.HasComparer());
    EXPECT_EQ(typeid(Verifier::qvvFieldWorkpieceComparer), typeid(*engine.Comparer()));
}

TEST(EngineComparerFactory, TargetPreparedOnTheWorkerBringsItsComparer)
{
    // Threads on: the target and its comparer are made by the target job.
    qvvtest::RecordingHandler handler;
    // Declared after the handler, so it is destroyed first and the handler outlives the engine
    // that uses it.
    ComparisonEngine engine;
    engine.ActivateThreadsWithHandler(&handler);
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 5)), false, true));
    Gouges list(1);
    // The list waits for the job; an uncut stock has no gouge.
    EXPECT_EQ(0, engine.GetGougeList(-0.1f, list));
    EXPECT_TRUE(list.empty());
    // The comparer may be looked at only now: GetGougeList has waited for the job, and before that
    // the worker could still be making it.
    ASSERT_TRUE(engine.HasComparer());
    EXPECT_EQ(typeid(Verifier::qvvFieldWorkPieceComparerDistTool), typeid(*engine.Comparer()));
    engine.SuspendThreads();
}

// ---- deviations and distances --------------------------------------------------------

TEST_F(EngineGouges, DeviationsAndDistancesGoThroughTheComparer)
{
    ProgressRecorder progress;
    // The recorder is a local object while the engine lives until TearDown, so the test takes the
    // handler away again before it ends.
    m_engine->SetProgressHandler(&progress);
    Script({}, kUnset);
    m_engine->CalculateGougeExcess();
    EXPECT_EQ(1, m_log->deviations);
    EXPECT_EQ(&progress, m_log->lastHandler);
    // No value from the comparer is passed on as such: the caller keeps the
    // stored deviation.
    EXPECT_EQ(kUnset, m_engine->CalcDistanceToTarget(P3(1, 1, 9), P3(0, 0, 1), 0.0f));
    // A second scripted comparer, because the distance is fixed when one is made.
    Script({}, 0.75f);
    EXPECT_EQ(0.75f, m_engine->CalcDistanceToTarget(P3(1, 1, 9), P3(0, 0, 1), 0.0f));
    m_engine->SetProgressHandler(nullptr);
}

// Both calls are tried twice, first with nothing loaded and then with a stock alone. The distance
// is plain 0 each time, the deviation run passes without effect, and no comparer comes into being.
TEST(EngineComparison, WithoutStockOrTargetThereIsNothingToCompare)
{
    ComparisonEngine engine;
    EXPECT_EQ(0.0f, engine.CalcDistanceToTarget(P3(1, 1, 1), P3(0, 0, 1), 0.0f));
    engine.CalculateGougeExcess();
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_EQ(0.0f, engine.CalcDistanceToTarget(P3(1, 1, 1), P3(0, 0, 1), 0.0f));
    engine.CalculateGougeExcess();
    EXPECT_FALSE(engine.HasComparer());
}

// ---- the gouge list ---------------------------------------------------------------------

struct LimitCase
{
    size_t gouges;
    const char* settings;
    // The number of records in the list the caller gets, which is also the number of debug lines
    // about single gouges.
    size_t expected;
    // The limit the shortening line names, or null when nothing is cut.
    const char* shortenedTo;
};

TEST(EngineGougeLimit, LongListsKeepTheGougesOfTheFirstMoves)
{
    // The limit cuts only longer lists: 150 records shrink to the default 100, while exactly 100
    // pass without a message. A limit of 0 empties the list, and -1 read as unsigned is above any
    // count here, so all 150 stay.
    const LimitCase cases[] = {
        {150, "", 100, "100"},
        {100, "", 100, nullptr},
        {150, "MaxNumberOfGougesToReport=0\n", 0, "0"},
        {150, "MaxNumberOfGougesToReport=200\n", 150, nullptr},
        // A negative count is a huge unsigned one.
        {150, "MaxNumberOfGougesToReport=-1\n", 150, nullptr},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.gouges) + " " + c.settings);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nShowDebugMessages=1\n") +
                                              c.settings);
        ComparisonEngine engine;
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        ASSERT_EQ(0,
                  engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 8)), false, false));
        // Move indices 3, 10, 17, ... in a shuffled order, each its own gouge.
        Gouges gouges;
        // Deviation and index come from the same i, so a record can be recognised after sorting: i
        // = 2 gives move index 17 with -0.502. A sort that moved the ids without their deviations
        // would be noticed.
        for (size_t i = 0; i < c.gouges; ++i)
            gouges.push_back(Record(static_cast<uint32_t>(3 + 7 * i), -0.5f - 0.001f * i));
        // The fixed seed gives the same shuffle in each run of a build, so a failure can be
        // repeated.
        std::shuffle(gouges.begin(), gouges.end(), std::mt19937(7));
        auto log = std::make_shared<ComparerLog>();
        engine.UseComparer(new ScriptedComparer(engine.GetActiveWorkpiece(),
                                                &engine.GetSimulationList(), log, gouges));
        // Capturing starts after the set-up, so the counts below cover just the one list request.
        qvvtest::DebugCapture capture;
        Gouges list;
        EXPECT_EQ(0, engine.GetGougeList(-0.1f, list));
        ASSERT_EQ(c.expected, list.size());
        // For a limit of 100 the kept indices run from 3 to 696, whatever order the comparer gave
        // them in. Cutting the list before sorting it would leave a random choice and fail here.
        for (size_t i = 0; i < list.size(); ++i)
        {
            // The smallest move indices in order, no move is found for them.
            EXPECT_EQ(3 + 7 * i, list[i].moveId) << i;
            EXPECT_FLOAT_EQ(-0.5f - 0.001f * i, list[i].deviation) << i;
            EXPECT_EQ("", list[i].description);
        }
        if (c.shortenedTo == nullptr)
            EXPECT_EQ(0u, LinesWith(capture, " The number of "));
        else
            EXPECT_EQ(1u, LinesWith(capture, " The number of " + std::to_string(c.gouges) +
                                                 "extends the maxlimit of " + c.shortenedTo +
                                                 " gouges, shortening the list."));
        // Only the kept records are completed.
        EXPECT_EQ(c.expected, LinesWith(capture, "GOUGE ("));
    }
}

TEST_F(EngineGouges, RecordsOfOneMoveKeepTheComparersOrder)
{
    // Above the 300 records used, so that the default limit of 100 does not shorten the list.
    Start("MaxNumberOfGougesToReport=1000\n");
    // Many records on three moves: an unstable sort would mix them.
    Gouges gouges;
    // Since 7 leaves 1 when divided by 3, the index runs 0, 1, 2, 0, 1, 2 and each move gets 100
    // records. Move 0 has i = 0, 3, 6 with -0.2, -0.203, -0.206, so within one move the deviation
    // falls in the order the comparer gave.
    for (int i = 0; i < 300; ++i)
        gouges.push_back(Record(static_cast<uint32_t>((i * 7) % 3), -0.2f - 0.001f * i));
    Script(gouges);
    const Gouges list = List();
    ASSERT_EQ(gouges.size(), list.size());
    for (size_t i = 1; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_LE(list[i - 1].moveId, list[i].moveId);
        // The comparer gave deeper records later within a move.
        if (list[i - 1].moveId == list[i].moveId)
        {
            // Strictly greater, because no two records share a deviation; one swapped pair inside
            // a move is enough to fail.
            EXPECT_GT(list[i - 1].deviation, list[i].deviation);
        }
    }
}

TEST_F(EngineGouges, EmptyListSaysSo)
{
    Start("ShowDebugMessages=1\n");
    Script({});
    qvvtest::DebugCapture capture;
    // Starts with two records to show that a request without gouges clears what the caller passed
    // in.
    Gouges list(2);
    EXPECT_EQ(0, m_engine->GetGougeList(-0.25f, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(1u, LinesWith(capture, "Begin - GetGougeList(-0.25 )"));
    EXPECT_EQ(1u, LinesWith(capture, "no gouges found !!!"));
    EXPECT_EQ(1u, LinesWith(capture, "GetGougeList( ) - Done in "));
}

TEST_F(EngineGouges, DisabledReportAsksNoComparerAndLeavesTheList)
{
    Start("DisableGougeReport=1\n");
    Script({Record(0, -0.5f)});
    qvVeskanVerifierColorScheme* scheme = m_engine->GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
    // Differs from the -0.5 asked for below. A normal request writes its maximum into this scheme,
    // so the old -0.25 proves that the disabled report returns before that step.
    scheme->SetLimit(-0.25f);
    Gouges list(3);
    qvvtest::OutputOf([&] { EXPECT_EQ(0, m_engine->GetGougeList(-0.5f, list)); });
    EXPECT_EQ(3u, list.size());
    EXPECT_EQ(0, m_log->reports);
    EXPECT_EQ(-0.25f, scheme->GetLimit());
}

// The steps run on one engine and build on each other, so their order matters and reports is a
// running total. An unchanged total means that the cached list was used.
TEST_F(EngineGouges, CachedListIsReusedUntilTheMaximumACutOrTheOffsetChanges)
{
    ProgressRecorder progress;
    m_engine->SetProgressHandler(&progress);
    Script({Record(0, -0.5f)});
    struct Step
    {
        const char* name;
        std::function<void()> before;
        float maximum;
        int reports;
        float deviation;
    };
    // The offset is taken off the comparer's value: -0.5 with 0.25 gives -0.75. Setting the offset
    // it already has keeps the cache. The last step asks for -0.1 again and still costs a report,
    // because only the list of the latest maximum is kept.
    const Step steps[] = {
        {"first", [] {}, -0.1f, 1, -0.5f},
        {"same maximum", [] {}, -0.1f, 1, -0.5f},
        {"another maximum", [] {}, -0.2f, 2, -0.5f},
        {"a cut", [&] { m_engine->ReportCut(); }, -0.2f, 3, -0.5f},
        {"the same offset", [&] { m_engine->SetDeviationOffset(0.0f); }, -0.2f, 3, -0.5f},
        {"another offset", [&] { m_engine->SetDeviationOffset(0.25f); }, -0.2f, 4, -0.75f},
        {"the old maximum again", [] {}, -0.1f, 5, -0.75f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.before();
        const Gouges list = List(step.maximum);
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(step.reports, m_log->reports);
        EXPECT_EQ(step.maximum, m_log->lastMaximum);
        EXPECT_FLOAT_EQ(step.deviation, list[0].deviation);
        EXPECT_TRUE(m_engine->ListValid());
        // The deviation scheme holds the maximum and the offset.
        qvVeskanVerifierColorScheme* scheme =
            m_engine->GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
        EXPECT_EQ(step.maximum, scheme->GetLimit());
        EXPECT_EQ(m_engine->GetDeviationOffset(), scheme->GetOffset());
    }
    // Every request told the host a gouge list is made, and the comparer got
    // the host's handler.
    EXPECT_EQ(std::vector<int32_t>(7, 3), progress.kinds);
    EXPECT_EQ(&progress, m_log->lastHandler);
    // A cut leaves only the changed elements to compare again.
    EXPECT_TRUE(m_engine->Comparer()->IsCalculated());
    // The comparer itself survives the cut and merely loses its calculated state, so the scripted
    // object is still the one being asked on the next line.
    m_engine->ReportCut();
    EXPECT_FALSE(m_engine->Comparer()->IsCalculated());
    EXPECT_FALSE(m_engine->ListValid());
    m_engine->SetProgressHandler(nullptr);
}

TEST_F(EngineGouges, FailedReportLeavesNoListAndTheNextRequestAsksAgain)
{
    Script({Record(0, -0.5f)});
    m_log->failNextReport = true;
    // One record marks the caller's list. The comparer had resized the list it was given to three
    // before it threw, so a size of one afterwards shows that the engine does not work in the
    // caller's list.
    Gouges list(1);
    EXPECT_EQ("cancelled", ErrorOf([&] { m_engine->GetGougeList(-0.1f, list); }));
    EXPECT_EQ(1u, list.size());
    EXPECT_FALSE(m_engine->ListValid());
    EXPECT_EQ(1u, List().size());
    // The failed request and the repeated one: nothing of the first was kept as a result.
    EXPECT_EQ(2, m_log->reports);
}

TEST_F(EngineGouges, NewStockOrTargetDropsTheComparerAndItsList)
{
    Script({Record(0, -0.5f)});
    EXPECT_EQ(1u, List().size());
    ASSERT_EQ(0,
              m_engine->SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 7)), false, false));
    // The one destroyed is the scripted comparer; the engine has already put its own in its place,
    // which the next Script replaces without touching this count.
    EXPECT_EQ(1, m_log->destroyed);
    EXPECT_FALSE(m_engine->ListValid());
    Script({});
    // The same maximum as in the first request, so a cached list that outlived the target would
    // show up here with its one record.
    EXPECT_TRUE(List().empty());
    m_engine->SetReset();
    EXPECT_EQ(2, m_log->destroyed);
    EXPECT_FALSE(m_engine->HasComparer());
}

TEST_F(EngineGouges, RecordsAreCompletedFromTheirMoves)
{
    Start("ShowDebugMessages=1\n");
    // The moves run from x = 20 to 22, well away from the stock that ends at 10. They enter the
    // move list and remove nothing, so the records can be matched to known moves without a real
    // gouge.
    m_engine->SetTool(qvvtest::EndMill(2.0), 7);
    m_engine->SetMoveID(42.0f);
    m_engine->SetMoveDescription("N42 G1 X5");
    m_engine->BufferedCut(FrameAt(20, 20, 20), FrameAt(21, 20, 20));
    m_engine->SetTool(qvvtest::EndMill(3.0), 9);
    m_engine->SetMoveID(17.9f);
    m_engine->SetMoveDescription("");
    m_engine->BufferedCut(FrameAt(21, 20, 20), FrameAt(22, 20, 20));
    ASSERT_EQ(2u, m_engine->GetSimulationList().GetMoveCount());
    // With two moves in the list, indices 0 and 1 name a move, 2 equals the move count and 3 lies
    // beyond it, so each way of looking up a move is met once.
    Script({Record(0, -0.5f, 7), Record(1, -0.4f, 9), Record(2, -0.3f, 9), Record(3, -0.2f, 4)});
    qvvtest::DebugCapture capture;
    const Gouges list = List();
    ASSERT_EQ(4u, list.size());
    struct Expected
    {
        uint32_t moveId;
        const char* description;
        int32_t toolId;
    };
    const Expected expected[] = {
        {42, "N42 G1 X5", 7},
        // Truncated toward zero.
        {17, "", 9},
        // The index of the move count is the last move.
        {17, "", 9},
        // No move has this index: the record stays as the comparer made it.
        {3, "", 4},
    };
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].moveId, list[i].moveId);
        EXPECT_EQ(expected[i].description, list[i].description);
        EXPECT_EQ(expected[i].toolId, list[i].toolId);
    }
    // The expected text runs up to the line break, so it also checks that nothing follows the
    // description.
    EXPECT_EQ(1u, LinesWith(capture, "GOUGE (0) size:-0.5 move:42  desc:N42 G1 X5 \n"));
    EXPECT_EQ(1u, LinesWith(capture, "GOUGE (3) size:-0.2 move:3  desc: \n"));
}

// ---- gouge markers ------------------------------------------------------------------

TEST_F(EngineGouges, MarkersShowTheFirstThousandGougesInTheirColours)
{
    // Lets all 1500 records into the list, so that the 1000 markers counted below come from the
    // drawing's own limit and not from the list's.
    Start("MaxNumberOfGougesToReport=2000\n");
    Gouges gouges;
    // The indices fall from 1500 to 1 as i grows, so sorting turns the comparer's order around:
    // the first marker is i = 1499, with move index 1 and x = 14.99.
    for (uint32_t i = 0; i < 1500; ++i)
        gouges.push_back(Record(1500 - i, -0.5f, 3, P3(0.01f * i, 1.0f, 2.0f)));
    Script(gouges);
    m_engine->SetLabelTransparency(0.4f);
    m_engine->GetColorScheme(qvVeskanVerifier::WDM_DEVIATION)->SetLimit(-0.3f);
    // Fetched after Start has set the stock, since a new stock would drop this output and leave
    // the reference dangling.
    RecordingOutput& output = m_engine->UseRecordingOutput();
    // Invisible markers are not drawn.
    m_engine->DrawGougeMarkers();
    EXPECT_TRUE(output.markers.empty());
    EXPECT_EQ(0, m_log->reports);

    m_engine->SetGougeVisibility(true);
    m_engine->DrawGougeMarkers();
    // The maximum is the deviation scheme's.
    EXPECT_EQ(-0.3f, m_log->lastMaximum);
    ASSERT_EQ(1000u, output.markers.size());
    for (size_t i = 0; i < output.markers.size(); ++i)
    {
        SCOPED_TRACE(i);
        const RecordingOutput::Marker& marker = output.markers[i];
        // Sorted by move index: the comparer's last records come first.
        const float x = 0.01f * static_cast<float>(1499 - i);
        // An exact comparison works because x is computed by the same float product as the
        // record's position.
        EXPECT_EQ(x, marker.point.x);
        EXPECT_EQ(0.0f, marker.direction.x);
        EXPECT_EQ(0.0f, marker.direction.y);
        EXPECT_EQ(1.0f, marker.direction.z);
        EXPECT_EQ(20.0f, marker.pixels);
        EXPECT_EQ(0.4f, marker.transparency);
        // The bytes are copied into vectors for the comparison below, because EXPECT_EQ on two
        // plain arrays would compare their addresses.
        const uint8_t back[4] = {marker.background.GetRedByte(), marker.background.GetGreenByte(),
                                 marker.background.GetBlueByte(), marker.background.GetAlphaByte()};
        const uint8_t text[4] = {marker.textColor.GetRedByte(), marker.textColor.GetGreenByte(),
                                 marker.textColor.GetBlueByte(), marker.textColor.GetAlphaByte()};
        EXPECT_EQ(std::vector<uint8_t>({255, 191, 127, 127}), std::vector<uint8_t>(back, back + 4));
        EXPECT_EQ(std::vector<uint8_t>({127, 63, 0, 127}), std::vector<uint8_t>(text, text + 4));
        if (i == 0)
        {
            EXPECT_EQ("pnt : 14.990/1.000/2.000 ;dev (abs) : -0.5000 ;tool: 3;blk : 1;",
                      marker.text);
        }
    }
    // The next frame reuses the list.
    m_engine->DrawGougeMarkers();
    // Still one report for two drawn frames, as neither the maximum nor the stock changed between
    // them.
    EXPECT_EQ(1, m_log->reports);
    EXPECT_EQ(2000u, output.markers.size());
}

TEST(EngineGougeMarkers, WithoutStockOrTargetNoMarkerIsDrawn)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    ComparisonEngine engine;
    engine.SetGougeVisibility(true);
    qvvtest::DebugCapture capture;
    // Both rounds use the same engine and the same capture, so the message count runs on: 0 after
    // the round without a stock, 1 after the round with one.
    for (bool withStock : {false, true})
    {
        SCOPED_TRACE(withStock);
        if (withStock)
            engine.SetStockCube(0, 0, 0, 10, 10, 10);
        // A new stock drops the output: one for each frame.
        RecordingOutput& output = engine.UseRecordingOutput();
        engine.DrawGougeMarkers();
        EXPECT_TRUE(output.markers.empty());
        // Only a stock without target says so.
        EXPECT_EQ(withStock ? 1u : 0u, LinesWith(capture, "Not target part for gouge calculation"));
    }
}

struct LabelCase
{
    const char* name;
    float offset;
    Gouge gouge;
    const char* description;
    const char* expected;
};

TEST(EngineGougeLabel, LabelsTellPointDeviationToolAndBlock)
{
    // The absolute value is the record's plus the offset: -0.75 + 0.25 = -0.5, and the relative
    // one is shown only when there is an offset. A description gives its first token, with a
    // quoted one losing its quotes but keeping the blank inside; without a token the move id is
    // used. An id of 3000000000 read as signed would come out as -1294967296.
    const LabelCase cases[] = {
        {"numeric block", 0.0f, Record(42, -0.5f, 7, P3(1, 2, -3.5f)), "",
         "pnt : 1.000/2.000/-3.500 ;dev (abs) : -0.5000 ;tool: 7;blk : 42;"},
        // The record holds the deviation relative to the offset.
        {"offset", 0.25f, Record(42, -0.75f, 7, P3(1, 2, -3.5f)), "",
         "pnt : 1.000/2.000/-3.500 ;dev (abs) : -0.5000 ;dev (rel) : -0.7500 ;tool: 7;blk : 42;"},
        {"first token", 0.0f, Record(42, -0.12345f, 7, P3(0, 0, 0)), "N20 G1 X5",
         "pnt : 0.000/0.000/0.000 ;dev (abs) : -0.1235 ;tool: 7;blk : N20;"},
        {"quoted token", 0.0f, Record(42, -0.5f, 7, P3(0, 0, 0)), "\"N 20\" X1",
         "pnt : 0.000/0.000/0.000 ;dev (abs) : -0.5000 ;tool: 7;blk : N 20;"},
        {"blanks only", 0.0f, Record(42, -0.5f, -1, P3(0, 0, 0)), "   ",
         "pnt : 0.000/0.000/0.000 ;dev (abs) : -0.5000 ;tool: -1;blk : 42;"},
        // The block number is unsigned.
        {"large move id", 0.0f, Record(3000000000u, -0.5f, 7, P3(0, 0, 0)), "",
         "pnt : 0.000/0.000/0.000 ;dev (abs) : -0.5000 ;tool: 7;blk : 3000000000;"},
    };
    for (const LabelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComparisonEngine engine;
        engine.SetDeviationOffset(c.offset);
        // A copy, because the table is constant and the description has to be filled in, which
        // Record leaves empty.
        Gouge gouge = c.gouge;
        gouge.description = c.description;
        EXPECT_EQ(c.expected, engine.GougeLabel(gouge));
    }
}

// ---- end to end: real stock, target and moves ----------------------------------------------

const char* ModelName(int model)
{
    // Used for trace messages only; any value other than 1 and 2 is named as the three views.
    return model == 1 ? "height field" : model == 2 ? "one-view dexels" : "three-view dexels";
}

// The deviations stored in the stock's first view, element by element.
std::vector<float> StoredDeviations(Verifier::qvvWorkpiece& workpiece)
{
    typedef Verifier::qvvVolumeSelection::NailGridView View;
    // The list surface kind is tried first. If that cast fails the other pointer is used without a
    // check, so the workpiece must be one of these two kinds.
    Verifier::qvvExtFieldWorkpiece* ext = dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(&workpiece);
    Verifier::qvvFieldWorkpiece* field = dynamic_cast<Verifier::qvvFieldWorkpiece*>(&workpiece);
    const View view =
        ext != nullptr ? View::OfListSurface(ext->GetView(Verifier::qvvExtFieldWorkpiece::VIEW_XYZ))
                       : View::OfHeightField(field->GetGrid());
    std::vector<float> deviations;
    Verifier::qvvSurfaceElementList scratch;
    // Goes through the grid in a fixed order and skips places without a nail, so two results from
    // an uncut stock line up and can be compared as whole vectors. The scratch list is used again
    // for each nail, so a nail has to be read before the next one is fetched.
    for (int32_t i = 0; i < view.GetUScaling().m_count; ++i)
        for (int32_t j = 0; j < view.GetVScaling().m_count; ++j)
            if (const Verifier::qvvSurfaceElementList* nail = view.GetNail(i, j, scratch))
                for (const Verifier::qvvSurfaceElement& element : *nail)
                    deviations.push_back(element.m_data.m_marker);
    return deviations;
}

// A 40 x 20 x 20 stock over a target whose top lies at z = 15; an end mill
// of 6 with id 7 cuts a slot down to the target along y = 10. The host's move
// ids are its own block numbers, unrelated to the list's positions.
class EngineGougeRoad : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { Start(""); }
    // The engine reads the debug settings when it is made.
    void Start(const std::string& settings)
    {
        // The same order as in EngineGouges: the engine first, then the old settings, and only
        // then the new ones. A test that calls this again gets a fresh stock with just the slot in
        // it.
        m_engine.reset();
        m_settings.reset();
        m_settings.reset(new qvvtest::ScopedDebugSettings("[DebugEngine]\n" + settings));
        m_engine.reset(new ComparisonEngine());
        m_engine->ForceDataModel(
            static_cast<qvVeskanVerifier::WorkpieceRepresentation>(GetParam()));
        m_engine->SetPrecision(kPrecision);
        m_engine->SetStockCube(0, 0, 0, 40, 20, 20);
        ASSERT_EQ(0, m_engine->SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(40, 20, 15)), false,
                                         false));
        m_engine->SetTool(qvvtest::EndMill(6.0), 7);
        m_engine->SetMoveID(100.0f);
        m_engine->SetMoveDescription("N10 G1 Z15");
        // Runs from 10 before the stock to 10 behind it, so the slot is open at both ends. Its
        // floor at z = 15 meets the target's top exactly, which makes a deviation of 0 and no
        // gouge.
        m_engine->Cut(FrameAt(-10, 10, 15), FrameAt(50, 10, 15));
        m_engine->OnSimulationEnded();
    }
    void TearDown() override
    {
        m_engine.reset();
        m_settings.reset();
    }
    // One move 0.5 below the target inside the slot.
    void Gouge(float moveId, const char* description, float x0 = 12, float x1 = 28)
    {
        // The id and the description are set before the cut, because the move takes them over when
        // it is made. Inside this fixture and its tests the name Gouge means this function and not
        // the record type.
        m_engine->SetMoveID(moveId);
        m_engine->SetMoveDescription(description);
        m_engine->Cut(FrameAt(x0, 10, 14.5f), FrameAt(x1, 10, 14.5f));
        m_engine->OnSimulationEnded();
    }

    static constexpr float kPrecision = 0.25f;
    // Material missing below the target counts as a negative deviation, so a floor 0.5 too deep
    // gives -0.5 and passes this limit, while the slot's 0 does not.
    static constexpr float kMaxIgnored = -0.1f;
    std::unique_ptr<qvvtest::ScopedDebugSettings> m_settings;
    std::unique_ptr<ComparisonEngine> m_engine;
};

TEST_P(EngineGougeRoad, CutToTheTargetGivesNoGougeAndOneDeepMoveGivesOne)
{
    SCOPED_TRACE(ModelName(GetParam()));
    Gouges list(1);
    ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    EXPECT_TRUE(list.empty());

    Gouge(250.0f, "N20 G1 Z14.5");
    ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    ASSERT_EQ(1u, list.size());
    EXPECT_NEAR(-0.5f, list[0].deviation, kPrecision / 2);
    // The host's id of the second move, whose position in the list is 1, so an index left in place
    // would be noticed.
    EXPECT_EQ(250u, list[0].moveId);
    EXPECT_EQ("N20 G1 Z14.5", list[0].description);
    EXPECT_EQ(7, list[0].toolId);
    // The deepest point lies on the floor of the deep move.
    EXPECT_NEAR(14.5f, list[0].position.z, kPrecision);
    // The cutter reaches its radius of 3 beyond both ends of its path, with one grid step of
    // tolerance: x may lie between 8.75 and 31.25.
    EXPECT_GE(list[0].position.x, 12.0f - 3.0f - kPrecision);
    EXPECT_LE(list[0].position.x, 28.0f + 3.0f + kPrecision);
}

TEST_P(EngineGougeRoad, OffsetLowersTheRecordsAndLeavesTheStoredDeviations)
{
    SCOPED_TRACE(ModelName(GetParam()));
    Gouge(1.0f, "N20");
    Gouges list;
    ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    ASSERT_EQ(1u, list.size());
    const float deviation = list[0].deviation;
    EXPECT_NEAR(-0.5f, deviation, kPrecision / 2);
    // Read after the first list, which has filled in the deviations. They must stay equal to the
    // last bit while the record goes from about -0.5 to about -1.
    const std::vector<float> stored = StoredDeviations(*m_engine->GetActiveWorkpiece());
    m_engine->SetDeviationOffset(0.5f);
    ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    ASSERT_EQ(1u, list.size());
    EXPECT_FLOAT_EQ(deviation - 0.5f, list[0].deviation);
    EXPECT_EQ(stored, StoredDeviations(*m_engine->GetActiveWorkpiece()));
}

TEST_P(EngineGougeRoad, ListIsReusedAndRebuiltAfterACut)
{
    SCOPED_TRACE(ModelName(GetParam()));
    // A new engine under new settings; the one from SetUp is gone, and with it its stock. The
    // capture follows, so it holds no lines from the set-up.
    Start("ShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    // The slots of the two deep moves lie 8 apart.
    Gouge(1.0f, "N20", 6, 12);
    Gouges list;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    EXPECT_EQ(1u, list.size());
    EXPECT_EQ(1u, LinesWith(capture, "Begin - GetGougeList("));
    // With the cutter's radius of 3 the first deep slot covers x from 3 to 15 and this one from 23
    // to 37. The gap keeps them from merging into one gouge, so two records with their own moves
    // are expected.
    Gouge(2.0f, "N30", 26, 34);
    ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
    EXPECT_EQ(2u, LinesWith(capture, "Begin - GetGougeList("));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(1u, list[0].moveId);
    EXPECT_EQ("N20", list[0].description);
    EXPECT_EQ(2u, list[1].moveId);
    EXPECT_EQ("N30", list[1].description);
}

TEST_P(EngineGougeRoad, DeviationsComputedFirstGiveTheSameGouge)
{
    SCOPED_TRACE(ModelName(GetParam()));
    Gouge(1.0f, "N20");
    // The host's order: the deviations, then the list, then another maximum.
    m_engine->CalculateGougeExcess();
    // The maxima are -0.1 and -0.2, and the gouge of -0.5 is deeper than both. The second value
    // cannot be answered from the cached list, so the comparer reports again on deviations that
    // are already there.
    for (float maximum : {kMaxIgnored, 2 * kMaxIgnored})
    {
        SCOPED_TRACE(maximum);
        Gouges list;
        ASSERT_EQ(0, m_engine->GetGougeList(maximum, list));
        ASSERT_EQ(1u, list.size());
        EXPECT_NEAR(-0.5f, list[0].deviation, kPrecision / 2);
        EXPECT_EQ(1u, list[0].moveId);
    }
}

TEST_P(EngineGougeRoad, UnsignedDistancesAreWarnedOfOnceWhereTheyHideTheGouges)
{
    SCOPED_TRACE(ModelName(GetParam()));
    const std::string warning = "WARNING: \"UseGECalculationMode\" 4 measures unsigned distances: "
                                "no gouges are reported.";
    // The set-up is captured as well because SetTarget makes the comparer. Adding the output of
    // the list request makes the check below hold for either place the warning may be printed.
    std::string output = qvvtest::OutputOf([&] { Start("UseGECalculationMode=4\n"); });
    Gouge(1.0f, "N20");
    Gouges list;
    output += qvvtest::OutputOf([&] { ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list)); });
    // Only the three views measure through the distance tool.
    const bool threeViews = GetParam() == 3;
    // Written as two numbers so that one line covers both outcomes: an empty list for the three
    // views, and a reported gouge for the other two models, which ignore this setting.
    EXPECT_EQ(threeViews ? 1u : 0u, list.empty() ? 1u : 0u);
    EXPECT_EQ(threeViews ? 1u : 0u, LinesWith(output, warning));
    // A new target makes a new comparer: the warning stays at one.
    output = qvvtest::OutputOf(
        [&]
        {
            // The same target again on the same engine, so the only thing that could bring the
            // warning back is the new comparer.
            ASSERT_EQ(0, m_engine->SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(40, 20, 15)),
                                             false, false));
            ASSERT_EQ(0, m_engine->GetGougeList(kMaxIgnored, list));
        });
    EXPECT_EQ(0u, LinesWith(output, warning));
}

// Each test of the road runs once for each model. GoogleTest allows only letters, digits and
// underscores in these names, so the texts of ModelName with their blanks and hyphens cannot be
// used here.
INSTANTIATE_TEST_SUITE_P(Models, EngineGougeRoad, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info)
                         {
                             return info.param == 1   ? std::string("HeightField")
                                    : info.param == 2 ? std::string("OneView")
                                                      : std::string("ThreeViews");
                         });

} // namespace

} // namespace test_engine_comparison
