/*
 * Drives the facade through loading a machine file, loading a tool path, playing it and writing a
 * report. The facade is reached through static Create and Destroy, so the fixture tears it down
 * around each test to keep state from leaking. A recorder registered with it turns notifications
 * into short strings, which Take hands out and clears; most checks compare such sequences, so the
 * order of calls matters. Tool paths come either from a hand-built list that breaks the axis
 * limits or from a CL file read by the operation builder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_machine_and_cl
{

using namespace core_fixtures;
typedef std::vector<std::string> Events;

// A handle value made from a constant, not from a window that was created; it is just passed to
// Create.
HWND const kWindow = reinterpret_cast<HWND>(0x10);
const std::string kMachine = std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml";
const std::string kPocket = std::string(QV_QVSIM_DATA_DIR) + "/pocket3x.cl";

// Notes the range and position calls in order and ignores the rest. Setting m_cancel makes the
// next IsCanceled query answer true, which is how a test cancels a run.
class Progress : public qvIProgressHandler
{
public:
    bool IsCanceled() override { return m_cancel; }
    void SetRange(unsigned range) override { m_calls.push_back("range " + std::to_string(range)); }
    uint32_t SetPosition(unsigned at) override
    {
        m_calls.push_back("at " + std::to_string(at));
        return 0;
    }
    uint32_t Step(int) override { return 0; }
    void SetStepText(const char*) override {}
    void SetCaption(const char*) override {}
    void Begin() override {}
    void End() override {}
    void SetOptions(int) override {}

    bool m_cancel = false;
    std::vector<std::string> m_calls;
};

class MachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears a facade that earlier code in the same process may have left, so that Create
        // starts from nothing.
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        // Ticks play a share of a move.
        m_facade->SetSimulationMetrics(1);
        // The recorder needs the facade's pointer, so it comes after Create. Notifications sent
        // before the registration are not recorded.
        m_recorder = misc::qvAutoPointer<Recorder>(new Recorder(m_facade));
        m_facade->RegisterNotificationHandler(m_recorder);
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    Events Take()
    {
        // The swap empties the recorder, so a check sees just what was notified since the previous
        // Take. A forgotten Take makes the next comparison fail with old events.
        Events events;
        events.swap(m_recorder->m_events);
        return events;
    }
    // Moves below, above and without a value on the small mill
    // (X 0..500, Y 0..400, Z -400..0), and one within.
    void LoadOutOfRange()
    {
        OperationList list;
        // Counted from 0 these are moves 0 to 2, and the next operation's single move is 3. The
        // first has X -1 below 0, the second X 600 and Z 5 above their limits, the third no Y
        // value.
        list.push_back(Operation(1, "limits",
                                 {{{-1, 10, -10}, false, 1.0f, "N1"},
                                  {{600, 10, 5}, false, 1.0f, ""},
                                  {{10, std::nanf(""), -10}, false, 1.0f, ""}},
                                 {EndMill(1, 8.0, "")}));
        // The true marks a rapid move; the report test counts it as "rapid 1, feed 3".
        list.push_back(Operation(2, "", {{{10, 10, -10}, true, 1.0f, ""}}, {EndMill(2, 6.0, "")}));
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }

    qvVeskanFacade* m_facade = nullptr;
    misc::qvAutoPointer<Recorder> m_recorder;
};

// Only "true" (or no flag) gives an axis its slider; the flag of Y alone
// changes.
TEST_F(MachineTest, AnAxisWithoutSliderHasVisibilityRestrictions)
{
    const std::string original = qvtest::ReadFileBytes(kMachine);
    const std::string yFlag = "maxvalue=\"400.0\" valuetype=\"cont\" show_slider=\"true\"";
    // Has to stop the test here: with npos the replace below would throw, and the failure would no
    // longer say that the machine file's text has changed.
    ASSERT_NE(std::string::npos, original.find(yFlag));
    struct Case
    {
        const char* flag;
        bool restricted;
    };
    // The comparison is exact: "TRUE" hides the slider just as "false" does, while an empty value
    // counts as no flag.
    const Case cases[] = {{" show_slider=\"true\"", false},
                          {"", false},
                          {" show_slider=\"false\"", true},
                          {" show_slider=\"TRUE\"", true},
                          {" show_slider=\"\"", false}};
    qvtest::TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flag);
        std::string text = original;
        // Starts from the original text in each round and replaces limits and flag together, so
        // the empty row leaves the attribute out entirely.
        text.replace(text.find(yFlag), yFlag.size(),
                     std::string("maxvalue=\"400.0\" valuetype=\"cont\"") + c.flag);
        const std::string file = folder.File("machine.xml");
        qvtest::WriteFileBytes(file, text);
        m_facade->LoadMachineDefinition(file, nullptr);
        const std::vector<qvVeskanAxis>& axes = m_facade->GetAvailableAxes();
        ASSERT_EQ(3u, axes.size());
        EXPECT_FALSE(axes[0].HasVisibilityRestrictions());
        EXPECT_EQ(c.restricted, axes[1].HasVisibilityRestrictions());
        EXPECT_FALSE(axes[2].HasVisibilityRestrictions());
    }
}

TEST_F(MachineTest, AMachineGivesItsAxesAndLimits)
{
    m_facade->LoadMachineDefinition(kMachine, nullptr);
    EXPECT_EQ((Events{"14"}), Take());
    EXPECT_EQ(kMachine, m_facade->GetMachineFileName());
    const std::vector<qvVeskanAxis>& axes = m_facade->GetAvailableAxes();
    ASSERT_EQ(3u, axes.size());
    const std::vector<std::vector<double>> limits = {{0, 500}, {0, 400}, {-400, 0}};
    const char* const names[] = {"X", "Y", "Z"};
    for (size_t i = 0; i < axes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i], axes[i].GetAxisName());
        EXPECT_EQ(qvVeskanAxis::Linear, axes[i].GetAxisType());
        EXPECT_DOUBLE_EQ(limits[i][0], axes[i].GetMinValue());
        EXPECT_DOUBLE_EQ(limits[i][1], axes[i].GetMaxValue());
        EXPECT_FALSE(axes[i].HasVisibilityRestrictions());
    }
    // Machine axes are known without a tool path.
    EXPECT_DOUBLE_EQ(0.0, m_facade->GetAxisValue("Z"));

    // A file that is no machine drops the machine.
    qvtest::TempFolder folder;
    const std::string bad = folder.File("bad.xml");
    // The root element is not closed, so the text is not well-formed XML and the load fails.
    qvtest::WriteFileBytes(bad, "<machine_definition>");
    EXPECT_THROW(m_facade->LoadMachineDefinition(bad, nullptr), misc::qvException);
    // The event tells listeners that the loaded machine is gone. The second failing load starts
    // without a machine and therefore must not send it again.
    EXPECT_EQ((Events{"13"}), Take());
    EXPECT_FALSE(m_facade->IsMachineLoaded());
    EXPECT_EQ("", m_facade->GetMachineFileName());
    // Without a machine nothing is invalidated.
    EXPECT_THROW(m_facade->LoadMachineDefinition(bad, nullptr), misc::qvException);
    EXPECT_EQ(Events(), Take());
}

TEST_F(MachineTest, OutOfRangeKindsComeFromTheLimits)
{
    m_facade->LoadMachineDefinition(kMachine, nullptr);
    LoadOutOfRange();
    // At this speed a single Advance(1) plays the four moves to the end.
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_facade->Advance(1);
    // In the entries starting with 2 the axis letter is followed by the kind: 0 below the minimum,
    // 1 above the maximum, 2 no value. The number after @ is the move from 0, so X 600 gives X1@1.
    // X comes before Z within a move.
    EXPECT_EQ((Events{"14", "11", "4:2", "2:X0@0/100", "2:X1@1/100", "2:Z1@1/100", "2:Y2@2/100",
                      "6@3/100", "7", "5", "4:0"}),
              Take());
}

TEST_F(MachineTest, AClFileThroughTheBuilderPlaysToItsEnd)
{
    m_facade->LoadMachineDefinition(kMachine, nullptr);
    misc::qvAutoPointer<OperationList> list(new OperationList);
    // Starts as INCH so that METRIC afterwards proves the builder set it.
    measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::INCH;
    qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, kPocket, kMachine,
                                                    cadcam::qvTPoint3d<double>(0, 0, 0),
                                                    post::qvLTXParam::ALL_LIMITS, 0.01, "");
    EXPECT_EQ(measures::qvUnitsFactory::METRIC, units);
    m_facade->LoadOperations(*list, units, qvVeskanFacade::GraphicPointer());
    EXPECT_EQ((Events{"14", "11"}), Take());

    ASSERT_EQ(2u, m_facade->GetOperations().GetNumberOfOperations());
    EXPECT_EQ(13u, m_facade->GetOperations().GetNumberOfMoves());
    opCollection::qvVeskanOperationIterator op = m_facade->GetOperationsBegin();
    EXPECT_EQ(1, op.GetOperationNumber());
    // The builder keeps the comment as the file writes it.
    EXPECT_EQ("\"rough the pocket\"", op.GetComment());
    EXPECT_EQ(9u, op.GetNumberOfMoves());
    // A hard check, since GetToolsBegin is dereferenced next.
    ASSERT_EQ(1u, op.GetToolsCount());
    EXPECT_EQ(1, op.GetToolsBegin()->GetNumber());
    EXPECT_DOUBLE_EQ(10.0, op.GetToolsBegin()->GetDiameter());
    ++op;
    EXPECT_DOUBLE_EQ(6.0, op.GetToolsBegin()->GetDiameter());

    // Moves 2 and 3 differ by 30 in X alone: so do the tool tips.
    op = m_facade->GetOperationsBegin();
    opCollection::qvVeskanComplexMoveIterator move = op.GetMovesBegin();
    ++move;
    m_facade->SetCurrentMove(op, move);
    const cadcam::qvTPoint3d<float> a = m_facade->GetToolTipInWorkpieceCoordinates();
    ++move;
    m_facade->SetCurrentMove(op, move);
    const cadcam::qvTPoint3d<float> b = m_facade->GetToolTipInWorkpieceCoordinates();
    EXPECT_NEAR(30.0, std::fabs(b.x - a.x), 1e-3);
    EXPECT_NEAR(0.0, b.y - a.y, 1e-3);
    EXPECT_NEAR(0.0, b.z - a.z, 1e-3);

    // Setting the current move above may have notified too; stopping and then discarding the
    // events gives the run a clean start.
    m_facade->StopSimulation(true);
    Take();
    m_facade->SetSimulationSpeed(6);
    m_facade->RunSimulation();
    m_facade->Advance(20);
    const Events events = Take();
    // Guards front() and end() - 3 below, which need that many elements.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ("4:2", events.front());
    // The 13 moves count from 0, so the last is 12. The loop after this looks for the limit
    // violations, whose events start with 2, and expects none.
    EXPECT_EQ((Events{"6@12/100", "5", "4:0"}), Events(events.end() - 3, events.end()));
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "7"));
    for (const std::string& event : events)
        EXPECT_NE('2', event[0]) << event;
}

TEST_F(MachineTest, TheReportListsViolationsAndEvents)
{
    m_facade->LoadMachineDefinition(kMachine, nullptr);
    LoadOutOfRange();
    // The injected move numbers count from 0 over the whole list: 3 is reported as operation 2,
    // move 1, and 1 as operation 1, move 2.
    m_facade->InjectCollisionForTests(3, qvVeskanCollisionInformation("Spindle", "Table", 0, 1));
    m_facade->InjectVerificationFailureForTests(1, "Tool", "Stock", 0.25, 5);
    Take();
    qvtest::TempFolder folder;
    const std::string path = folder.File("report.txt");
    Progress progress;
    m_facade->SimulateAllAndWriteReport(path, &progress);
    // The range is the number of moves, and this short run reports its position once, at the end.
    EXPECT_EQ((std::vector<std::string>{"range 4", "at 4"}), progress.m_calls);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("simulation report\n"
              "machine: " +
                  kMachine +
                  " (axes X Y Z)\n"
                  "operations: 2, tools: 2, tool changes: 1\n"
                  "moves: 4 (rapid 1, feed 3)\n"
                  "axis-limit violations: 4\n"
                  "  operation 1, move 1 (N1): X -1.0000 beyond 0.0000\n"
                  "  operation 1, move 2: X 600.0000 beyond 500.0000\n"
                  "  operation 1, move 2: Z 5.0000 beyond 0.0000\n"
                  "  operation 1, move 3: Y is no value\n"
                  "collisions: 1\n"
                  "  operation 2, move 1: Spindle - Table\n"
                  "verification failures: 1\n"
                  "  operation 1, move 2: Tool - Stock, kinds 5\n"
                  "time: 4.000 s\n",
              text);
    // Quietly, and the position stays.
    EXPECT_EQ(Events(), Take());
    // Starts at 1.0 so that the 0.0 below can come only from the call.
    double completion = 1.0;
    EXPECT_EQ(0u, m_facade->GetCurrentMove(completion).GetNciNr());
    EXPECT_DOUBLE_EQ(0.0, completion);

    progress.m_cancel = true;
    const std::string canceled = folder.File("canceled.txt");
    qvtest::ExpectError<misc::qvException>(
        [&] { m_facade->SimulateAllAndWriteReport(canceled, &progress); }, 0,
        "The simulation was canceled.");
    // A canceled run must not leave a file, not even a partial one.
    EXPECT_FALSE(std::ifstream(canceled).good());
}

} // namespace test_machine_and_cl
