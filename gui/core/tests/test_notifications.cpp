/*
 * Drives the GUI's notification handler and checks what the user and the simulation get out of it.
 * The fixture builds a real controller, swaps the notice box runner for one that records each box
 * and answers from a script, and reaches the handler through the controller's core facade. A test
 * normally loads operations, switches on the notices it needs, starts the run, raises an event,
 * and then reads the simulation state, the recorded boxes, the marks on the event line and the
 * rows of the report. Marks and rows are checked apart from boxes, because an event can leave them
 * without asking the user anything. The parameterised suites hold tables of cases that run through
 * a shared test body.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/post/qvResourceDll.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvMills.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitApp.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvFiles.h"
#include "testing/qvTempFolder.h"

namespace test_notifications
{

using qvguitest::StartupKeys;

using qvguitest::BoxRecorder;
typedef qvVeskanPluginNotificationHandler::oorType OorType;
typedef std::list<qvVeskanCADCAMInputOperation> OperationList;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// Results of the three buttons of a notice box. The scripted runner returns them as the user's
// answer, and NoticeTest checks that the box pairs them with its captions.
const int kShowAll = 5;
const int kYes = 6;
const int kNo = 7;
// Heads the plain boxes for an unknown exception. The box for a qvException carries its complete
// message without this prefix.
const char* const kBoxPrefix = "Error occured in program: \n";

// One operation of a test: its number, its tools' numbers and its moves'
// X, Y, Z.
struct OperationSpec
{
    long number;
    std::vector<long> tools;
    // Each inner vector is one move, and its length sets the move's axis count. Operations names
    // three axes, so three values belong here.
    std::vector<std::vector<float>> moves;
};

// Builds end mills that differ in their number only. In the tool change cases two tool lists can
// therefore differ just by the numbers, their order and their count.
cadcam::qvEnrichedTool Mill(long number)
{
    return cadcam::qvEnrichedTool(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
            8.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
            cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric)),
        "mill", "", number, 0.01);
}

// Turns the specs into the core's input operations, keeping their order, so an index into the
// specs is also the operation index that Visit and MoveAt take.
OperationList Operations(const std::vector<OperationSpec>& specs)
{
    OperationList list;
    for (const OperationSpec& spec : specs)
    {
        // A new tool path for each operation, so the operations do not share their moves.
        misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> posted(new cadcam::qvEnrichedPostedTP);
        for (const std::vector<float>& values : spec.moves)
        {
            cadcam::qvEnrichedPostedMove move(static_cast<uint32_t>(values.size()));
            for (size_t i = 0; i < values.size(); ++i)
                move.SetAxisValue(i, values[i]);
            // Time and feed rate are the same for all moves; the specs vary positions, not timing.
            move.SetTime(1.0f);
            move.SetFeedRate(600.0f);
            posted->AddMove(move);
        }
        std::vector<cadcam::qvEnrichedTool> tools;
        for (long number : spec.tools)
            tools.push_back(Mill(number));
        qvVeskanCADCAMInputOperation operation;
        operation.SetNumber(spec.number);
        operation.SetAxisNames({"X", "Y", "Z"});
        operation.SetTools(tools);
        operation.SetEnrichedPostedTP(posted);
        list.push_back(operation);
    }
    return list;
}

// One operation of five moves along X.
OperationList FiveMoves()
{
    // Operation 1 with tool 1 and X from 0 to 4, so move index and X value agree: MoveAt(0, 3) is
    // the move to X = 3.
    return Operations({{1, {1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}}});
}

// A notice box as the kit's runner saw it.
struct Notice
{
    std::string caption;
    std::string text;
    platform::kit::qvKitMessageBoxButtons buttons;
    int defaultResult;
};

// A GUI on the core stand-in; notice boxes answered from a script, plain
// boxes recorded.
class NotificationTest : public ::testing::Test
{
protected:
    // Sets up in a fixed order: toolkit, clean test hooks, box runner, controller, GUI. The runner
    // comes before CreateGUI so that a notice box raised while the GUI is built would be recorded
    // instead of waiting for a user.
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_ini = m_folder.File("gui_settings.ini");
        // The lambda holds this and reads m_controller, so it may run only while the fixture and
        // its controller live. TearDown puts the previous runner back for that reason.
        m_previousRunner = platform::kit::SetMessageBoxRunner(
            [this](const std::string& caption, const std::string& text,
                   const platform::kit::qvKitMessageBoxButtons& buttons, int defaultResult)
            {
                // Recorded before m_duringBox runs, so a box whose callback throws still counts in
                // m_notices.
                m_notices.push_back({caption, text, buttons, defaultResult});
                m_playingDuringBox.push_back(m_controller->GetPlayStatus());
                if (m_duringBox)
                    m_duringBox();
                const size_t index = m_notices.size() - 1;
                // The nth box takes the nth answer; boxes beyond the script take their default.
                // With m_answers = {kNo}, the first box has index 0 and gets kNo, while a second
                // has index 1, which is not below the size 1, and gets defaultResult.
                return index < m_answers.size() ? m_answers[index] : defaultResult;
            });
        m_controller.reset(new qvVeskGuiController);
        qvVeskanStartUpParams startUp(QV_GUI_GERMAN_TEXTS_FILE);
        qvVeskGuiLayoutParams layout;
        qvVeskGuiStartUpParams record(startUp, layout);
        m_controller->CreateGUI(nullptr, QV_GUI_GERMAN_TEXTS_FILE, record, m_ini);
        platform::kit::PumpPending();
        ASSERT_NE(Core(), nullptr);
        qvVeskGuiControllerParams& params = m_controller->GetParams();
        // All four notices start switched off, so a test sees only the boxes it asks for and can
        // tell which setting caused them.
        params.SetNotifyCollision(false);
        params.SetNotifyMismatch(false);
        params.SetNotifyOutOfLimits(false);
        params.SetNotifyVerification(false);
    }

    // Undoes SetUp and the process-wide state a test may have changed. The controller goes before
    // the core facade is destroyed, and the toolkit is released last, after the pending events
    // have been pumped.
    void TearDown() override
    {
        // The automation switch is static, so leaving it on would silence the boxes of later
        // tests.
        qvVeskanUtilsForAutomation::SetAutomationEnabled(false);
        m_controller.reset();
        // The GUI's texts outlive the GUI; later tests expect none.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::SetMessageBoxRunner(m_previousRunner);
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    qvVeskanFacade* Core() { return m_controller->GetCoreFacade(); }
    qvVeskanPluginNotificationHandler& Handler()
    {
        // Gives the handler that belongs to the core, so a test can call its slots directly and
        // needs no simulation that provokes the event.
        return *Core()->GetNotificationHandler().GetPointer();
    }

    // Loads the operations and pumps the pending events, so a test goes on only after the GUI has
    // had its turn.
    void Load(OperationList operations)
    {
        Core()->LoadOperations(operations, qvVeskanFacade::kMetric,
                               qvVeskanFacade::GraphicPointer());
        platform::kit::PumpPending();
    }

    // The move of an operation, by indexes.
    opCollection::qvVeskanOperationIterator OperationAt(size_t index)
    {
        return core_fixtures::OperationAt(*Core(), index);
    }
    opCollection::qvVeskanComplexMoveIterator MoveAt(size_t operation, size_t index)
    {
        return core_fixtures::MoveAt(*Core(), operation, index);
    }
    // Moves the current position. During a run this is also how the stop conditions get to see a
    // new block, without any clock.
    void Visit(size_t operation, size_t move)
    {
        Core()->SetCurrentMove(OperationAt(operation), MoveAt(operation, move));
    }
    // In these tests 0 is stopped, 1 paused and 2 running.
    int CoreState() { return Core()->GetSimulationStatus().GetState(); }
    // Intervals on the event line of a kind: 0 out of range, 1 collision,
    // 2 verification; marks on one block make one.
    size_t Marks(int kind)
    {
        return m_controller->GetFrame()
            ->GetBarMoveSlider()
            ->GetSlider()
            ->GetEventLines()
            .GetLine(kind)
            ->intervals.size();
    }
    // Report rows of the types from..to.
    size_t Rows(int from, int to)
    {
        // Reads the grid behind the report view, so the count comes from the data and not from
        // what is drawn.
        const qvVeskReportGrid& grid =
            m_controller->GetFrame()->GetViewReport()->GetReport()->GetGrid();
        // Rows whose id is still in the pending list are left out of the count.
        const std::vector<uint64_t>& pending = grid.GetPending();
        size_t count = 0;
        // The condition adds 1 or 0 for each row: both ends of the type range are inclusive.
        // Rows(3, 5) counts types 3, 4 and 5.
        for (const qvVeskReportRow* row : grid.GetRows())
            count += row->type >= static_cast<uint32_t>(from) &&
                     row->type <= static_cast<uint32_t>(to) &&
                     std::find(pending.begin(), pending.end(), row->id) == pending.end();
        return count;
    }
    // The three helpers split the row types without overlap: 2 for collisions, 3 to 5 for range
    // events, 6 to 9 for verification. Rows(2, 9) covers them together.
    size_t CollisionRows() { return Rows(2, 2); }
    size_t OutOfRangeRows() { return Rows(3, 5); }
    size_t VerificationRows() { return Rows(6, 9); }

    // Declared first and so destroyed last, after the members that may still use files in it.
    qvtest::TempSettingsHome m_folder;
    std::string m_ini;
    // Records the plain boxes, such as error messages. Notice boxes with the three buttons go to
    // m_notices instead.
    BoxRecorder m_boxes;
    std::unique_ptr<qvVeskGuiController> m_controller;
    std::vector<Notice> m_notices;
    // Runs parallel to m_notices: entry i tells whether playback was on while box i was open.
    std::vector<bool> m_playingDuringBox;
    // Answers in the order of the boxes; left empty, each box gets its default.
    std::vector<int> m_answers;
    // Optional work done while a box is open. It may throw, which sends the exception through the
    // handler that opened the box.
    std::function<void()> m_duringBox;
    platform::kit::qvKitMessageBoxRunner m_previousRunner;
};

// ---- The exception barrier -------------------------------------------------

struct BarrierCase
{
    const char* name;
    // Runs inside the notice box of a collision.
    std::function<void()> fault;
    // The plain boxes expected, in order. An entry equal to kFetchError is replaced by the real
    // error text when the test runs.
    std::vector<std::string> boxes;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of the
// raw bytes of the struct. The other case types have one too.
void PrintTo(const BarrierCase& c, std::ostream* out)
{
    *out << c.name;
}

class BarrierTest : public NotificationTest, public ::testing::WithParamInterface<BarrierCase>
{
};

// Stands for the error text of the failed fetch of text 16.
const char* const kFetchError = "<fetch error>";

// Repeats the failing fetch and returns its message, so the expected text need not be written down
// here. It needs the texts to be unloaded already. If the fetch succeeds it returns an empty
// string, which the caller reports as a failure.
std::string FetchError()
{
    try
    {
        GetResourceText(16, "ErrorMessages");
    }
    catch (const misc::qvException& e)
    {
        return e.GetCompleteErrorMessage();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

// The fault is thrown from inside the box runner, with OnCollisionEvent still on the stack. Were
// it to leave the handler, GoogleTest would fail the test at that call, so getting to the checks
// shows that it was caught.
TEST_P(BarrierTest, NothingReachesTheCoreAndTheUserSeesWhatFailed)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyCollision(true);
    m_duringBox = GetParam().fault;
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("head", "table", 0.5, 0.25));
    // A copy, because the parameter is const and the placeholder has to be replaced.
    std::vector<std::string> expected = GetParam().boxes;
    for (std::string& box : expected)
        if (box == kFetchError)
        {
            // Asked for only after the event, since it is the case's fault that unloads the texts
            // and makes the fetch fail.
            box = FetchError();
            EXPECT_FALSE(box.empty());
        }
    EXPECT_EQ(m_boxes.Texts(), expected);

    // The next notification is handled normally.
    m_duringBox = nullptr;
    // The case that unloads the texts ends here; a second notice needs them for its caption and
    // buttons.
    if (GetGuiResourceDll().IsLoaded())
    {
        Handler().OnCollisionEvent(qvVeskanCollisionInformation("head", "table", 0.5, 0.25));
        // Two in all: the first box was recorded before its callback threw. The number of plain
        // boxes must not have grown.
        EXPECT_EQ(m_notices.size(), 2u);
        EXPECT_EQ(m_boxes.Texts().size(), expected.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, BarrierTest,
    ::testing::Values(BarrierCase{"QvExceptionShowsItsCompleteMessage",
                                  []
                                  {
                                      // A chain of two, to show that the box gives the whole
                                      // chain: the inner message follows the outer one in
                                      // brackets.
                                      const misc::qvException inner(2, "inner", nullptr);
                                      throw misc::qvException(1, "outer", &inner);
                                  },
                                  {"outer( inner )"}},
                      BarrierCase{"AnythingElseShowsText16",
                                  [] { throw 42; },
                                  {std::string(kBoxPrefix) + "Unbekannte Ausnahme! "}},
                      BarrierCase{
                          "AFailingTextFetchShowsItsErrorThenTheFallback",
                          []
                          {
                              // Unloading while the box is open leaves the handler without text 16
                              // when it wants to report the 42. Two boxes follow: the error of the
                              // fetch, then the built-in English text in place of the German one.
                              GetGuiResourceDll().Unload();
                              throw 42;
                          },
                          {kFetchError, std::string(kBoxPrefix) + "Unknown Exception occured!"}}),
    [](const ::testing::TestParamInfo<BarrierCase>& info) { return info.param.name; });

TEST_F(NotificationTest, AnyStatusButRunningAndPausedIsAStop)
{
    Load(FiveMoves());
    Core()->RunSimulation();
    ASSERT_TRUE(m_controller->GetPlayStatus());
    // 3 is none of the states 0, 1 and 2 that the other tests meet, so it stands for any
    // unexpected status.
    qvVeskanSimulationStatus odd(3);
    Handler().OnChangedSimulationState(odd);
    EXPECT_FALSE(m_controller->GetPlayStatus());
}

TEST_F(NotificationTest, SlotsTheGuiLeavesAloneChangeNothing)
{
    Load(FiveMoves());
    // A position away from the start, so that a slot that reset or moved it would show in the last
    // check.
    Visit(0, 2);
    qvVeskanPluginNotificationHandler& handler = Handler();
    handler.OnChangedTools();
    handler.OnPickStockPoint(cadcam::qvTPoint2d<double>(1, 2));
    handler.OnPickToolpathPoint(cadcam::qvTPoint3d<float>(1, 2, 3));
    handler.OnVerificationStarted(nullptr, 1);
    handler.OnReserved29();
    handler.OnReserved30();
    handler.OnLog("text");
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(CoreState(), 0);
    // Filled by GetCurrentMove, whose signature asks for it; the test looks only at the move
    // returned.
    double completion = 0;
    EXPECT_EQ(Core()->GetCurrentMove(completion), MoveAt(0, 2));
}

// The order matters here: the box must open while playback is still on, and the pause comes after
// it. The final state alone could not show this.
TEST_F(NotificationTest, SimulationErrorShowsItsBoxBeforeThePause)
{
    Load(FiveMoves());
    m_controller->RunSimulation();
    bool playingAtBox = false;
    // Replaces the plain box handler for one call, because the play status has to be read at the
    // moment the box opens.
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
        [&](const std::string&, const std::string&, uint32_t)
        {
            playingAtBox = m_controller->GetPlayStatus();
            return platform::MessageBoxAnswerOk;
        });
    Handler().OnSimulationError(misc::qvException(3, "core failed", nullptr));
    // Put back at once, since the lambda refers to local variables of this test.
    platform::SetMessageBoxHandler(previous);
    EXPECT_TRUE(playingAtBox);
    EXPECT_FALSE(m_controller->GetPlayStatus());
    EXPECT_EQ(CoreState(), 1);
}

// ---- Presentations ---------------------------------------------------------

TEST_F(NotificationTest, EachPresentationCarriesNewLayoutAndSettingsFiles)
{
    std::vector<qvVeskanDependence> files;
    Handler().OnCreatePresentation(files);
    // The second call appends to the same list, so two files for each call make four. The first
    // pair is at 0 and 1, the second at 2 and 3.
    Handler().OnCreatePresentation(files);
    ASSERT_EQ(files.size(), 4u);
    const char* const names[] = {"default.layout", "gui_settings.ini", "default.layout",
                                 "gui_settings.ini"};
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(files[i].GetFlag());
        // The stored names repeat from call to call; only the paths on disk must differ, as
        // checked after the loop.
        EXPECT_EQ(files[i].GetStoredName(), names[i]);
        EXPECT_TRUE(misc::qvFileSystem::FileExists(files[i].GetFilePath()));
    }
    EXPECT_NE(files[0].GetFilePath(), files[2].GetFilePath());
    EXPECT_NE(files[1].GetFilePath(), files[3].GetFilePath());
    // Finding a known key shows that the settings were really written to the file and that it is
    // not just an empty one.
    EXPECT_NE(StartupKeys(files[1].GetFilePath()).count("NotifyCol"), 0u);
}

TEST_F(NotificationTest, APresentationLeavesNoTemporaryFilesBehind)
{
    std::vector<std::string> carried;
    const std::string folder = m_folder.File("presentation");
    m_controller->CreatePresentation(folder, true, "Demo");
    EXPECT_TRUE(m_boxes.Texts().empty());
    // The core packed both files before they went.
    EXPECT_TRUE(misc::qvFileSystem::FileExists(folder + "/default.layout"));
    EXPECT_TRUE(misc::qvFileSystem::FileExists(folder + "/gui_settings.ini"));

    // The handler's own records name the files it made; none is left.
    std::vector<qvVeskanDependence> files;
    // A direct call, with no presentation being packed, leaves its files on disk and gives the
    // test their paths.
    Handler().OnCreatePresentation(files);
    for (const qvVeskanDependence& file : files)
        carried.push_back(file.GetFilePath());
    // Finishing a presentation removes the files the handler has made, including those of the
    // direct call before it.
    m_controller->CreatePresentation(folder, true, "Again");
    for (const std::string& path : carried)
        EXPECT_FALSE(misc::qvFileSystem::FileExists(path)) << path;
}

TEST_F(NotificationTest, AFailedPresentationIsReportedAndItsFilesRemoved)
{
    std::vector<qvVeskanDependence> files;
    // Makes files ahead of the failure, so the test has paths to look for afterwards.
    Handler().OnCreatePresentation(files);
    // A file where the presentation's folder should go.
    const std::string blocked = m_folder.File("blocked");
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // presentation is created. A folder cannot be made where a plain file already has the name.
    std::ofstream(blocked) << "x";
    m_controller->CreatePresentation(blocked, true, "Demo");
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    for (const qvVeskanDependence& file : files)
        EXPECT_FALSE(misc::qvFileSystem::FileExists(file.GetFilePath()));
}

// ---- Stop conditions -------------------------------------------------------

struct StopCase
{
    const char* name;
    std::vector<OperationSpec> operations;
    // Applied after loading and before the run starts.
    std::function<void(qvVeskGuiControllerParams&)> settings;
    // (operation, move) in visiting order while running.
    std::vector<std::pair<size_t, size_t>> visits;
    // The visit at which the run stops; -1 for none.
    int stopAt;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

// Gives one operation with tool 1 whose Y and Z stay at 0, so nothing but X can meet a condition.
std::vector<OperationSpec> AlongX(const std::vector<float>& xs)
{
    OperationSpec spec{1, {1}, {}};
    for (float x : xs)
        spec.moves.push_back({x, 0, 0});
    return {spec};
}

// Visits the first count moves of operation 0 in order, so the visit index equals the move index.
std::vector<std::pair<size_t, size_t>> Each(size_t count)
{
    std::vector<std::pair<size_t, size_t>> visits;
    for (size_t i = 0; i < count; ++i)
        visits.push_back({0, i});
    return visits;
}

// The value is passed as text because the digits written decide how near is near enough. The cases
// show a distance of 0.1 for "10.5" and of 1 for "10" and "10.".
void StopAtX(qvVeskGuiControllerParams& p, const char* text)
{
    p.SetEnableXStopValue(true);
    p.SetXStopValue(text);
}

// Operation 1 has two moves and operation 2 has three, with X running on from 0 to 4. Z stays at
// 0, so the cases differ only in tools and settings.
std::vector<OperationSpec> TwoOperations(std::vector<long> first, std::vector<long> second)
{
    return {{1, first, {{0, 0, 0}, {1, 0, 0}}}, {2, second, {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}}};
}

// All five moves of TwoOperations in order. Visit 2 is the first one in the second operation,
// which is where a change of tools or operation shows.
const std::vector<std::pair<size_t, size_t>> kAcrossTwo = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};

class StopConditionTest : public NotificationTest, public ::testing::WithParamInterface<StopCase>
{
};

// Walks the visits until the core reports a stop and compares the index of that visit. A case with
// stopAt 2 thus also proves that visits 0 and 1 did not stop the run.
TEST_P(StopConditionTest, TheRunStopsWhereTheConditionIsMet)
{
    const StopCase& c = GetParam();
    Load(Operations(c.operations));
    GetParam().settings(m_controller->GetParams());
    Core()->RunSimulation();
    // The conditions act on a running simulation only, so a run that did not start would make the
    // cases expecting -1 pass for the wrong reason.
    ASSERT_EQ(CoreState(), 2);
    int stoppedAt = -1;
    for (size_t i = 0; i < c.visits.size() && stoppedAt < 0; ++i)
    {
        Visit(c.visits[i].first, c.visits[i].second);
        // Only 0 counts as a stop; a pause would give 1 and be missed on purpose.
        if (CoreState() == 0)
            stoppedAt = static_cast<int>(i);
    }
    EXPECT_EQ(stoppedAt, c.stopAt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopConditionTest,
    ::testing::Values(
        StopCase{"TenPointFiveFromBelowStopsAtTenPointFour", AlongX({10.3f, 10.39f, 10.4f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10.5"); }, Each(3), 2},
        StopCase{"TenPointFiveFromAboveStopsAtTenPointSix", AlongX({10.7f, 10.61f, 10.6f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10.5"); }, Each(3), 2},
        StopCase{"TenStopsAtNine", AlongX({8.0f, 8.99f, 9.0f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10"); }, Each(3), 2},
        StopCase{"TenStopsAtElevenFromAbove", AlongX({12.0f, 11.01f, 11.0f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10"); }, Each(3), 2},
        StopCase{"TenWithATrailingPointIsTen", AlongX({8.5f, 9.5f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10."); }, Each(2), 1},
        StopCase{"AValueNeverReachedNeverStops", AlongX({1.0f, 2.0f, 3.0f}),
                 [](qvVeskGuiControllerParams& p) { StopAtX(p, "10.5"); }, Each(3), -1},
        StopCase{"ZLeavingByMoreThanAMillionthStops",
                 {{1, {1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 5e-7f}, {3, 0, 1e-5f}}}},
                 [](qvVeskGuiControllerParams& p) { p.SetEnableZStopChange(true); },
                 Each(4),
                 3},
        StopCase{"SameToolsInTheSameOrderGoOn", TwoOperations({1, 2}, {1, 2}),
                 [](qvVeskGuiControllerParams& p) { p.SetStopOnToolChange(true); }, kAcrossTwo, -1},
        StopCase{"SameToolsInAnotherOrderStop", TwoOperations({1, 2}, {2, 1}),
                 [](qvVeskGuiControllerParams& p) { p.SetStopOnToolChange(true); }, kAcrossTwo, 2},
        StopCase{"AnotherToolCountStops", TwoOperations({1, 2}, {1}),
                 [](qvVeskGuiControllerParams& p) { p.SetStopOnToolChange(true); }, kAcrossTwo, 2},
        StopCase{"StopAtInModeZeroStopsAtTheOperationChange", TwoOperations({1}, {1}),
                 [](qvVeskGuiControllerParams& p)
                 {
                     // Mode 0 is given neither an operation number nor a block; the run stops at
                     // visit 2, the first move of the other operation.
                     p.SetStopAtBlockId(true);
                     p.SetStopMode(0);
                 },
                 kAcrossTwo, 2},
        StopCase{"StopAtInModeOneStopsAtTheBlockOfTheOperation", TwoOperations({1}, {1}),
                 [](qvVeskGuiControllerParams& p)
                 {
                     // Block 3 is met at visit 3, the second move of operation 2. That fits a
                     // count from 0 through both operations: 0 and 1 in the first, 2 to 4 in the
                     // second.
                     p.SetStopAtBlockId(true);
                     p.SetStopMode(1);
                     p.SetStopOperationNumber(2);
                     p.SetBlockId(3);
                 },
                 kAcrossTwo, 3},
        StopCase{"StopAtInModeOneIgnoresTheBlockInAnotherOperation", TwoOperations({1}, {1}),
                 [](qvVeskGuiControllerParams& p)
                 {
                     // The same block with operation 1, which holds only blocks 0 and 1. Block 3
                     // is passed in operation 2, so the two settings must match together.
                     p.SetStopAtBlockId(true);
                     p.SetStopMode(1);
                     p.SetStopOperationNumber(1);
                     p.SetBlockId(3);
                 },
                 kAcrossTwo, -1}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// Runs first and then pauses, so the position changes in state 1. X = 10.5 would meet the
// condition exactly, while the start at 10.0 is outside the 0.1 limit.
TEST_F(NotificationTest, APositionWhileNotStartedAppliesNoCondition)
{
    Load(Operations(AlongX({10.0f, 10.5f})));
    StopAtX(m_controller->GetParams(), "10.5");
    Core()->RunSimulation();
    Core()->PauseSimulation();
    ASSERT_EQ(CoreState(), 1);
    Visit(0, 1);
    EXPECT_EQ(CoreState(), 1);
}

// The first run starts at Z = 0 and stops at Z = 2. The second starts there and meets Z = 2 again.
// Had the reference stayed at 0, this unchanged height would have stopped the run once more.
TEST_F(NotificationTest, EveryRunTakesANewReferenceForTheChangeStops)
{
    Load(Operations({{1, {1}, {{0, 0, 0}, {0, 0, 2}, {0, 0, 2}}}}));
    m_controller->GetParams().SetEnableZStopChange(true);
    Core()->RunSimulation();
    Visit(0, 1);
    ASSERT_EQ(CoreState(), 0);
    Core()->RunSimulation();
    Visit(0, 2);
    EXPECT_EQ(CoreState(), 2);
}

// The loop setting stays on for both halves. With the fast flag set the last step stops the run
// anyway, and the restart count remains at 1.
TEST_F(NotificationTest, TheLastStepRestartsInALoopAndStopsInAFastRun)
{
    Load(FiveMoves());
    m_controller->SetPlayLoop(true);
    Core()->RunSimulation();
    Handler().OnLastSimulationStepCompleted();
    EXPECT_EQ(Core()->GetRestartCount(), 1);
    EXPECT_EQ(CoreState(), 2);
    m_controller->SetFastSimulationsFlag(true);
    Handler().OnLastSimulationStepCompleted();
    EXPECT_EQ(Core()->GetRestartCount(), 1);
    EXPECT_EQ(CoreState(), 0);
}

TEST_F(NotificationTest, AGougeReportInvalidatedTwiceActsOnce)
{
    Load(FiveMoves());
    qvVeskanGougeReport report;
    report.AddEntry({0.1f, 1, 2, 3, 4});
    Handler().OnGougeReport(report);
    EXPECT_TRUE(m_controller->IsGougeListValid());
    Handler().OnGougeReportInvalidate();
    EXPECT_FALSE(m_controller->IsGougeListValid());
    // The list is already invalid at this point; the repeated call must neither change that nor
    // open a box.
    Handler().OnGougeReportInvalidate();
    EXPECT_FALSE(m_controller->IsGougeListValid());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// ---- Notices ---------------------------------------------------------------

struct NoticeCase
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in its suite.
    const char* name;
    std::function<void(qvVeskGuiControllerParams&)> settings;
    std::function<void(qvVeskanPluginNotificationHandler&)> event;
    // Empty: no box.
    std::string caption;
    std::string text;
    // The report has no type for an unknown kind.
    size_t rows = 1;
};

void PrintTo(const NoticeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the kind as a plain number, so that a test can also pass 3, for which the notices have no
// text.
void OutOfRange(qvVeskanPluginNotificationHandler& handler, const char* axis, int kind)
{
    const OorType type = static_cast<OorType>(kind);
    handler.OnOutOfRangeEvent(axis, type);
}

class NoticeTest : public NotificationTest, public ::testing::WithParamInterface<NoticeCase>
{
};

// Checks mark and row first, then the box in full: caption, text, buttons and default. A case
// without a caption must produce no box at all.
TEST_P(NoticeTest, TheBoxSaysWhatHappened)
{
    const NoticeCase& c = GetParam();
    Load(FiveMoves());
    c.settings(m_controller->GetParams());
    c.event(Handler());
    // The mark and the row come whether or not a box does.
    EXPECT_EQ(Marks(0) + Marks(1), 1u);
    EXPECT_EQ(Rows(2, 9), c.rows);
    if (c.caption.empty())
    {
        EXPECT_TRUE(m_notices.empty());
        return;
    }
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].caption, c.caption);
    EXPECT_EQ(m_notices[0].text, c.text);
    const platform::kit::qvKitMessageBoxButtons buttons = {
        {"Zeigt alle", kShowAll}, {"Ja", kYes}, {"Nein", kNo}};
    EXPECT_EQ(m_notices[0].buttons, buttons);
    EXPECT_EQ(m_notices[0].defaultResult, kYes);
}

// The shipped texts in the ANSI code page.
const char* const kAbove = "Wert\xfc"
                           "berschreitung";
// One literal is enough here, as the s after \xe4 is no hex digit and ends the escape. In kAbove
// the b and e that follow \xfc would be read as part of it, hence the two pieces.
const char* const kInvalid = "Unzul\xe4ssiger Wert";

void NotifyOutOfLimits(qvVeskGuiControllerParams& p)
{
    p.SetNotifyOutOfLimits(true);
}

void NotifyMismatch(qvVeskGuiControllerParams& p)
{
    p.SetNotifyMismatch(true);
}

// Kinds 0 and 1, below and above the range, follow NotifyOutOfLimits; kind 2, an invalid value,
// follows NotifyMismatch. Each setting is also tried with the other's kind, which must stay quiet.
// The axis goes in brackets after the caption: kind 0 on X gives "Wertunterschreitung (X)." and
// then the question on a new line.
INSTANTIATE_TEST_SUITE_P(
    Events, NoticeTest,
    ::testing::Values(
        NoticeCase{"BelowTheMinimum", NotifyOutOfLimits,
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "X", 0); },
                   "Wertunterschreitung", "Wertunterschreitung (X).\nSimulation fortsetzen?"},
        NoticeCase{"AboveTheMaximum", NotifyOutOfLimits,
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "B", 1); }, kAbove,
                   std::string(kAbove) + " (B).\nSimulation fortsetzen?"},
        NoticeCase{"AnInvalidValueFollowsNotifyMismatch", NotifyMismatch,
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "Z", 2); }, kInvalid,
                   std::string(kInvalid) + " (Z).\nSimulation fortsetzen?"},
        NoticeCase{"AnInvalidValueIgnoresNotifyOutOfLimits", NotifyOutOfLimits,
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "Z", 2); }, "", ""},
        NoticeCase{"ALimitIgnoresNotifyMismatch", NotifyMismatch,
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "X", 0); }, "", ""},
        NoticeCase{"AnUnknownKindHasNoBox",
                   [](qvVeskGuiControllerParams& p)
                   {
                       // Both settings are on, so it is the unknown kind that keeps the box away
                       // and not a setting.
                       NotifyOutOfLimits(p);
                       NotifyMismatch(p);
                   },
                   [](qvVeskanPluginNotificationHandler& h) { OutOfRange(h, "X", 3); }, "", "", 0},
        NoticeCase{"ACollisionIsQuietUnlessAskedFor", NotifyOutOfLimits,
                   [](qvVeskanPluginNotificationHandler& h)
                   { h.OnCollisionEvent(qvVeskanCollisionInformation("a", "b", 0, 0)); },
                   "", ""}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return info.param.name; });

// The other tests compare boxes with these literals. If the text file changes, this test shows the
// cause directly.
TEST_F(NotificationTest, TheShippedTextsAreTheOnesQuoted)
{
    EXPECT_EQ(GetResourceText(5, "qvVeskan"), "Wertunterschreitung");
    EXPECT_EQ(GetResourceText(74, "qvVeskan"), "Simulation fortsetzen?");
    EXPECT_EQ(GetResourceText(12, "qvVeskan"), "Kollision erkannt");
    EXPECT_EQ(GetResourceText(73, "qvVeskan"), "Kollisionen mit dem Material");
    // The texts are in the ANSI code page.
    EXPECT_EQ(GetResourceText(15, "qvVeskan"), kAbove);
    EXPECT_EQ(GetResourceText(6, "qvVeskan"), kInvalid);
}

// The run is paused while the box is open and resumes after Yes, with the fast flag restored as
// well.
TEST_F(NotificationTest, YesPausesForTheBoxAndGoesOnFastAgain)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyCollision(true);
    m_controller->SetFastSimulationsFlag(true);
    m_controller->RunSimulation();
    m_answers = {kYes};
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("a", "b", 0, 0));
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_FALSE(m_playingDuringBox[0]);
    EXPECT_TRUE(m_controller->GetPlayStatus());
    EXPECT_TRUE(m_controller->IsFastSimulationsFlagEnabled());
    EXPECT_EQ(CoreState(), 2);
}

// The same start as with Yes, but the answer leaves the run paused, state 1 and not 0, and clears
// the fast flag.
TEST_F(NotificationTest, NoStaysPausedWithoutFastRun)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyCollision(true);
    m_controller->SetFastSimulationsFlag(true);
    m_controller->RunSimulation();
    m_answers = {kNo};
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("a", "b", 0, 0));
    EXPECT_FALSE(m_controller->GetPlayStatus());
    EXPECT_FALSE(m_controller->IsFastSimulationsFlagEnabled());
    EXPECT_EQ(CoreState(), 1);
}

TEST_F(NotificationTest, ShowAllSwitchesTheNoticeOffInTheFileAndGoesOn)
{
    Load(FiveMoves());
    qvVeskGuiControllerParams& params = m_controller->GetParams();
    params.SetNotifyCollision(true);
    // The other notices are on so that the file can show that only the answered one is switched
    // off.
    params.SetNotifyMismatch(true);
    params.SetNotifyVerification(true);
    m_controller->SetFastSimulationsFlag(true);
    m_controller->RunSimulation();
    m_answers = {kShowAll};
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 0), "tool", "stock", 0.5, 1);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].caption, "Kollisionen mit dem Material");
    // Read back from the settings file, which must hold the change as soon as the box is answered.
    const std::map<std::string, std::string> keys = StartupKeys(m_ini);
    EXPECT_EQ(keys.at("NotifyCol"), "1");
    EXPECT_EQ(keys.at("NotifyMismatch"), "1");
    // Off since SetUp, not because of the answer.
    EXPECT_EQ(keys.at("NotifyOOL"), "0");
    EXPECT_EQ(keys.at("NotifyVrf"), "0");
    EXPECT_FALSE(params.GetNotifyVerification());
    EXPECT_TRUE(m_controller->GetPlayStatus());
    EXPECT_TRUE(m_controller->IsFastSimulationsFlagEnabled());

    // Later failures ask no more.
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 1), "tool", "stock", 0.5, 1);
    // This failure is on another move, so the quiet comes from the setting and not from a block
    // already reported.
    EXPECT_EQ(m_notices.size(), 1u);
}

TEST_F(NotificationTest, NoInAFastRunJumpsToTheFailureWhichThenAsksNoMore)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyVerification(true);
    m_controller->SetFastSimulationsFlag(true);
    m_controller->RunSimulation();
    // One answer for each of the two boxes expected; the failure in between must not use one up.
    m_answers = {kNo, kNo};
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 3), "tool", "stock", 0.5, 1);
    ASSERT_EQ(m_notices.size(), 1u);
    double completion = 0;
    // The position was at the start of the run; No has moved it to the block that failed.
    EXPECT_EQ(Core()->GetCurrentMove(completion), MoveAt(0, 3));
    EXPECT_TRUE(m_controller->IsVerificationFailureReported());

    // At that block: no box; the mark falls on the first one's and the
    // report has the block already.
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 3), "tool", "stock", 0.7, 1);
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(Marks(2), 1u);
    EXPECT_EQ(VerificationRows(), 1u);

    // Once the position leaves the block, boxes come again.
    Visit(0, 4);
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 4), "tool", "stock", 0.2, 1);
    EXPECT_EQ(m_notices.size(), 2u);
    // This box is answered with No as well, yet the flag stays cleared.
    EXPECT_FALSE(m_controller->IsVerificationFailureReported());
}

TEST_F(NotificationTest, UnderAutomationNoBoxAndNoPause)
{
    Load(FiveMoves());
    qvVeskGuiControllerParams& params = m_controller->GetParams();
    params.SetNotifyCollision(true);
    params.SetNotifyOutOfLimits(true);
    params.SetNotifyVerification(true);
    m_controller->RunSimulation();
    // Switched on after the run has started, so that the play status checked below is one the
    // events could have changed.
    qvVeskanUtilsForAutomation::SetAutomationEnabled(true);
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("a", "b", 0, 0));
    OutOfRange(Handler(), "X", 0);
    Handler().OnVerificationFailed(OperationAt(0), MoveAt(0, 0), "tool", "stock", 0.5, 1);
    EXPECT_TRUE(m_notices.empty());
    EXPECT_TRUE(m_controller->GetPlayStatus());
    EXPECT_EQ(CoreState(), 2);
    // Automation drops only the questions: each of the three events still leaves its mark and its
    // row.
    EXPECT_EQ(Marks(0), 1u);
    EXPECT_EQ(Marks(1), 1u);
    EXPECT_EQ(Marks(2), 1u);
    EXPECT_EQ(CollisionRows(), 1u);
    EXPECT_EQ(OutOfRangeRows(), 1u);
    EXPECT_EQ(VerificationRows(), 1u);
}

TEST_F(NotificationTest, InManualModeTheBoxHasAnEmptyFirstLineAndNoPause)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyCollision(true);
    m_controller->RunSimulation();
    // Set back straight after the event, so the mode covers just this one notice.
    Core()->GetViewService()->SetManualMode(true);
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("a", "b", 0, 0));
    Core()->GetViewService()->SetManualMode(false);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].caption, "Kollision erkannt");
    EXPECT_EQ(m_notices[0].text, "\nSimulation fortsetzen?");
    // Unlike the normal case, playback goes on while the box is open.
    EXPECT_TRUE(m_playingDuringBox[0]);
    EXPECT_EQ(Marks(1), 1u);
    // In manual mode the event leaves a mark but no row in the report.
    EXPECT_EQ(CollisionRows(), 0u);
}

TEST_F(NotificationTest, WithAMachineButNoToolPathEventsWaitInArrivalOrder)
{
    // A machine without operations: there is no block yet to which an event could belong, so the
    // controller keeps the events.
    Core()->LoadMachineDefinition(std::string(QV_MACHINES_DIR) + "/mill3x.xml", nullptr);
    platform::kit::PumpPending();
    m_controller->GetParams().SetNotifyCollision(true);
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("first", "a", 0, 0));
    OutOfRange(Handler(), "Y", 1);
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("second", "b", 0, 0));
    EXPECT_TRUE(m_notices.empty());
    // Collisions and range events wait in separate lists, so arrival order is kept within each
    // kind.
    const std::vector<qvVeskanCollisionInformation>& pending = m_controller->GetPendingCollisions();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].GetFirstObjectCollidingComponentId(), "first");
    EXPECT_EQ(pending[1].GetFirstObjectCollidingComponentId(), "second");
    ASSERT_EQ(m_controller->GetPendingOutOfRange().size(), 1u);
    EXPECT_EQ(m_controller->GetPendingOutOfRange()[0].axis, "Y");
    EXPECT_EQ(m_controller->GetPendingOutOfRange()[0].kind, 1);

    // The next tool path turns them into rows, in arrival order, with one
    // mark each kind.
    Load(FiveMoves());
    EXPECT_TRUE(m_controller->GetPendingCollisions().empty());
    EXPECT_TRUE(m_controller->GetPendingOutOfRange().empty());
    // Type 2 holds the collisions; the names show that "first" still comes before "second".
    const qvVeskReportEventMap::Groups& rows =
        m_controller->GetFrame()->GetViewReport()->GetEvents(2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.front().names, (std::vector<std::string>{"first", "a"}));
    EXPECT_EQ(rows.back().names, (std::vector<std::string>{"second", "b"}));
    EXPECT_EQ(CollisionRows(), 2u);
    // Both collisions land on the same block, so two rows share one mark.
    EXPECT_EQ(Marks(1), 1u);
    EXPECT_EQ(Marks(0), 1u);
    EXPECT_EQ(OutOfRangeRows(), 1u);
    // NotifyCollision is on, but events delivered late do not ask the user.
    EXPECT_TRUE(m_notices.empty());
}

// Nothing is loaded here. In contrast to the test with a machine, the events are not even kept for
// a later tool path.
TEST_F(NotificationTest, WithNeitherMachineNorToolPathEventsAreDropped)
{
    m_controller->GetParams().SetNotifyCollision(true);
    Handler().OnCollisionEvent(qvVeskanCollisionInformation("first", "a", 0, 0));
    OutOfRange(Handler(), "Y", 1);
    EXPECT_TRUE(m_notices.empty());
    EXPECT_TRUE(m_controller->GetPendingCollisions().empty());
    EXPECT_TRUE(m_controller->GetPendingOutOfRange().empty());
}

TEST_F(NotificationTest, AnInjectedCollisionDuringPlaybackAsksAndTheRunGoesOn)
{
    Load(FiveMoves());
    m_controller->GetParams().SetNotifyCollision(true);
    // Index 2 is the third move. The collision is raised by the core when the run gets there, and
    // not by a direct call to the handler as in the other collision tests.
    Core()->InjectCollisionForTests(2, qvVeskanCollisionInformation("head", "table", 0, 0));
    m_answers = {kYes};
    // Thirty ticks reach the third move by moves, whatever the clock.
    Core()->SetSimulationMetrics(1);
    m_controller->RunSimulation();
    Core()->Advance(30);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].caption, "Kollision erkannt");
    EXPECT_FALSE(m_playingDuringBox[0]);
    // Running again after Yes, so the box interrupted the run in the middle of Advance without
    // ending it.
    EXPECT_EQ(CoreState(), 2);
}

} // namespace test_notifications
