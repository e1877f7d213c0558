#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskBarSimulation.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/odcombo.h>

#include <string>
#include <vector>

namespace test_windows
{
namespace
{

using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;
using namespace platform::kit;

// A core with the fixtures' three operations (3 moves, none, 2 moves) and a
// hidden frame to hold the windows.
class Windows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        m_core = qvVeskanFacade::Create(nullptr, nullptr, qvVeskanStartUpParams(""), nullptr);
        Load(core_fixtures::ThreeOperations());
        m_frame = new wxFrame(nullptr, wxID_ANY, "windows");
    }
    void TearDown() override
    {
        m_frame->Destroy();
        PumpPending();
        qvVeskanFacade::Destroy();
    }

    void Load(core_fixtures::OperationList list)
    {
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    qvVeskanOperationIterator Operation(size_t index) const
    {
        return core_fixtures::OperationAt(*m_core, index);
    }
    qvVeskanComplexMoveIterator Move(size_t operation, size_t index) const
    {
        return core_fixtures::MoveAt(*m_core, operation, index);
    }

    qvVeskanFacade* m_core = nullptr;
    wxFrame* m_frame = nullptr;
};

TEST_F(Windows, MoveSliderRangesFollowTheOperations)
{
    typedef qvVeskSliderMove::Interval Interval;
    qvVeskBarMoveSlider* bar = new qvVeskBarMoveSlider(m_frame);
    qvVeskSliderMove* slider = bar->GetSlider();
    EXPECT_FALSE(slider->HasRanges());

    struct Case
    {
        int metrics;
        std::vector<Interval> intervals;
        // Where the move of block 1 halfway and the first move of the last
        // operation stand.
        double halfwaySecond;
        double lastStart;
    };
    // Times: 1, 2, 3 seconds, then 1.5 and 0.5; the empty operation has none.
    const Case cases[] = {
        {1, {{0, 3}, {3, 3}, {3, 5}}, 1.5, 3.0},
        {2, {{0, 6}, {6, 6}, {6, 8}}, 2.0, 6.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.metrics);
        m_core->SetSimulationMetrics(c.metrics);
        slider->Reset();
        EXPECT_EQ(c.intervals, slider->GetIntervals());
        bar->AddEventMark(qvVeskBarMoveSlider::kCollision, Move(0, 1), 0.5);
        bar->AddEventMark(qvVeskBarMoveSlider::kOutOfRange, Move(2, 0), 0.0);
        bar->AddEventMark(qvVeskBarMoveSlider::kCollision, Move(2, 0), 0.0);
        EXPECT_EQ((std::vector<double>{c.halfwaySecond, c.lastStart}),
                  bar->GetEventMarks(qvVeskBarMoveSlider::kCollision));
        EXPECT_EQ((std::vector<double>{c.lastStart}),
                  bar->GetEventMarks(qvVeskBarMoveSlider::kOutOfRange));
        EXPECT_TRUE(bar->GetEventMarks(qvVeskBarMoveSlider::kVerificationFailure).empty());
        bar->SetProgressPosition(*Move(2, 0));
        EXPECT_EQ(c.lastStart, bar->GetProgressPosition());

        bar->ClearEventMarks();
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_TRUE(bar->GetEventMarks(kind).empty()) << kind;
    }

    // Without operations there are no ranges, and a position is not taken.
    Load({});
    slider->Reset();
    EXPECT_FALSE(slider->HasRanges());

    bar->EnableSlider(false);
    EXPECT_FALSE(bar->IsSliderEnabled());
    bar->EnableSlider(true);
    EXPECT_TRUE(bar->IsSliderEnabled());

    slider->RebuildEventLines();
    EXPECT_EQ((std::vector<int>{3, 4, 5}), slider->GetEventLineTypes(0));
    EXPECT_EQ((std::vector<int>{2}), slider->GetEventLineTypes(1));
    EXPECT_EQ((std::vector<int>{6, 7, 8, 9}), slider->GetEventLineTypes(2));
}

TEST_F(Windows, MoveListShowsTheRowsAroundTheCurrentMove)
{
    // One operation of 30 moves along X, then the fixtures' first one.
    std::vector<core_fixtures::Move> moves;
    for (int i = 0; i < 30; ++i)
        moves.push_back({{float(i), 0.5f, 0}, false, 1.0f, ""});
    core_fixtures::OperationList list;
    list.push_back(core_fixtures::Operation(1, "long", moves, {}, {"X", "Y", "Z"}));
    list.push_back(core_fixtures::ThreeOperations().front());
    Load(list);

    qvVeskBarMoveList* bar = new qvVeskBarMoveList(m_frame);
    qvVeskDialogMoveList* dialog = bar->GetMoveListDialog();
    qvVeskMoveList* rows = dialog->GetMoveList();
    dialog->SetOperationsEnd(m_core->GetOperationsEnd());

    struct Case
    {
        const char* name;
        size_t operation;
        size_t move;
        int count;
        int marked;
        std::string firstBlock;
    };
    const Case cases[] = {
        {"at the start", 0, 0, 11, 0, "0"},
        {"in the middle", 0, 15, 21, 10, "5"},
        {"near the end", 0, 27, 13, 10, "17"},
        {"a short operation", 1, 1, 3, 1, "30"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_core->SetCurrentMove(Operation(c.operation), Move(c.operation, c.move));
        dialog->UpdateContent();
        EXPECT_EQ(c.count, rows->GetRowCount());
        EXPECT_EQ(c.marked, rows->GetMarkedRow());
        EXPECT_EQ(c.firstBlock, rows->GetCell(0, 0));
    }
    // Block, then the axes in the operation's order with the core's precision.
    EXPECT_EQ("31", rows->GetCell(1, 0));
    EXPECT_EQ("10.000", rows->GetCell(1, 1));
    m_core->SetMoveListTextPrecision(1);
    dialog->RefreshRows();
    EXPECT_EQ("10.0", rows->GetCell(1, 1));
    EXPECT_EQ("0.0", rows->GetCell(1, 3));

    // Clear empties the list.
    rows->Clear();
    EXPECT_EQ(0, rows->GetRowCount());

    dialog->ResetSlider(29);
    dialog->SetSliderPosition(12);
    EXPECT_EQ(29, dialog->GetSliderMaximum());
    EXPECT_EQ(12, dialog->GetSliderPosition());
    dialog->ResetSlider(0);
    EXPECT_EQ(0, dialog->GetSliderMaximum());
}

TEST_F(Windows, OperationListHasOneRowPerOperationAndMarksTheCurrent)
{
    qvVeskBarMoveList* bar = new qvVeskBarMoveList(m_frame);
    qvVeskOperationList* list = bar->GetOperationList();
    list->Refill();
    ASSERT_EQ(3, list->GetRowCount());
    const std::vector<std::vector<std::string>> expected = {
        {"10", "rough", "3"}, {"20", "empty", "0"}, {"30", "finish", "2"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(expected[row][column], list->GetCell(row, column)) << row << "/" << column;

    qvVeskGuiState state;
    list->ShowCurrentOperation(state);
    EXPECT_EQ(0, list->GetMarkedRow());
    m_core->SetCurrentOperation(Operation(2));
    list->ShowCurrentOperation(state);
    EXPECT_EQ(2, list->GetMarkedRow());
    EXPECT_EQ(wxLIST_STATE_SELECTED, list->GetItemState(2, wxLIST_STATE_SELECTED));
    EXPECT_EQ(0, list->GetItemState(0, wxLIST_STATE_SELECTED));

    Load({});
    list->Refill();
    EXPECT_EQ(0, list->GetRowCount());
    list->ShowCurrentOperation(state);
    EXPECT_EQ(-1, list->GetMarkedRow());
}

TEST_F(Windows, AxisBarHasARowPerVisibleAxis)
{
    qvVeskBarAxisSliders* bar = new qvVeskBarAxisSliders(m_frame);
    qvVeskGuiState state;
    bar->RefreshSliders(state, true, false);
    EXPECT_TRUE(bar->GetRows().empty());
    EXPECT_FALSE(bar->IsPanelShown());

    auto axis = [](const char* name, int type, double value, bool visible)
    {
        qvVeskGuiAxisRepresentation entry;
        entry.name = name;
        entry.type = type;
        entry.value = value;
        entry.minimum = -100;
        entry.maximum = 100;
        entry.visible = visible;
        return entry;
    };
    state.AddAxis(axis("C", 1, 90, true));
    state.AddAxis(axis("X", 0, 50, true));
    state.AddAxis(axis("Y", 0, 0, false));
    state.AddAxis(axis("Z", 0, -100, true));
    bar->RefreshSliders(state, true, false);
    // Linear axes first, hidden ones left out.
    std::vector<std::string> names;
    for (const qvVeskBarAxisSliders::Row& row : bar->GetRows())
        names.push_back(row.name);
    EXPECT_EQ((std::vector<std::string>{"X", "Z", "C"}), names);
    EXPECT_TRUE(bar->IsPanelShown());
    EXPECT_EQ("50.000", bar->GetValueText(0));
    EXPECT_EQ(750, bar->GetSliderPosition(0));
    EXPECT_EQ(0, bar->GetSliderPosition(1));

    // Without rebuild the rows stay and take the values.
    state.GetAxesBegin()->value = -50;
    bar->RefreshSliders(state, false, false);
    ASSERT_EQ(3u, bar->GetRows().size());
    EXPECT_EQ("-50.000", bar->GetValueText(2));
    EXPECT_EQ(250, bar->GetSliderPosition(2));
}

TEST_F(Windows, DrawModeMessageSetsTheManagersDrawMode)
{
    qvVeskBarToolpathAnalysis* bar = new qvVeskBarToolpathAnalysis(m_frame);
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager = m_core->GetToolpathManager();
    ASSERT_FALSE(manager.IsNull());
    manager->GetGraphicIniParams().SetDrawMode(0);
    bar->SetToolpathManager(manager);
    EXPECT_EQ(manager.GetPointer(), bar->GetToolpathManager().GetPointer());
    EXPECT_EQ(3u, bar->GetDrawModeCombo()->GetCount());
    EXPECT_EQ(0, bar->GetDrawModeCombo()->GetSelection());

    const int applied = manager->GetApplyGraphicSettingsCount();
    EXPECT_TRUE(PostWindowMessage(bar->GetHandle(), kMsgDrawMode, 0, 2));
    EXPECT_TRUE(qvshelltest::PumpUntil([bar] { return bar->GetDrawMode() == 2; }));
    EXPECT_EQ(2, manager->GetGraphicIniParams().GetDrawMode());
    EXPECT_EQ(applied + 1, manager->GetApplyGraphicSettingsCount());
    EXPECT_EQ(2, bar->GetDrawModeCombo()->GetSelection());

    // The colours are recomputed only for the scheme that is drawn.
    bar->RefreshToolColorScheme();
    bar->RefreshOperationColorScheme();
    EXPECT_EQ(1, bar->GetToolColorScheme());
    EXPECT_EQ(2, bar->GetOperationColorScheme());
    EXPECT_EQ(std::vector<int>{2}, manager->GetPreparedColorSchemes());
    SendWindowMessage(bar->GetHandle(), kMsgDrawMode, 0, 1);
    EXPECT_EQ(1, bar->GetDrawMode());
    bar->RefreshToolColorScheme();
    EXPECT_EQ((std::vector<int>{2, 1}), manager->GetPreparedColorSchemes());
}

TEST_F(Windows, StatisticsShowTheCurrentMoveAndTotals)
{
    qvguitest::ShippedTexts texts; // the tool's text
    qvVeskViewStats* stats = new qvVeskViewStats(m_frame);
    EXPECT_EQ((std::vector<std::string>{"Move", "Operation", "Totals", "Tool", "Axes"}),
              stats->GetGroupNames());
    m_core->SetCurrentMove(Operation(2), Move(2, 1));
    stats->RefreshValues();
    EXPECT_EQ("4", stats->GetValue("Move", "Block"));
    EXPECT_EQ("30", stats->GetValue("Operation", "Number"));
    EXPECT_EQ("finish", stats->GetValue("Operation", "Comment"));
    EXPECT_EQ("3", stats->GetValue("Totals", "Operations"));
    EXPECT_EQ("5", stats->GetValue("Totals", "Moves"));
    stats->Reset();
    EXPECT_EQ("", stats->GetValue("Move", "Block"));
    EXPECT_EQ("", stats->GetValue("Totals", "Moves"));
}

TEST_F(Windows, FrameHoldsTheWindowsAsPanesAndRecordsButtonImages)
{
    qvVeskFrame* frame = new qvVeskFrame;
    ASSERT_TRUE(frame->Create());
    const std::vector<std::pair<const char*, wxWindow*>> panes = {
        {qvVeskFrame::kPaneMoveSlider, frame->GetBarMoveSlider()},
        {qvVeskFrame::kPaneMoveList, frame->GetBarMoveList()},
        {qvVeskFrame::kPaneSimulation, frame->GetBarSimulation()},
        {qvVeskFrame::kPaneAxisSliders, frame->GetBarAxisSliders()},
        {qvVeskFrame::kPaneReport, frame->GetViewReport()},
        {qvVeskFrame::kPaneStats, frame->GetViewStats()},
        {qvVeskFrame::kPaneToolpathAnalysis, frame->GetBarToolpathAnalysis()}};
    for (const auto& pane : panes)
    {
        SCOPED_TRACE(pane.first);
        ASSERT_NE(nullptr, pane.second);
        EXPECT_EQ(pane.second, frame->GetPaneWindow(pane.first));
    }
    EXPECT_EQ(35775, frame->GetCommandImage(35775));
    frame->SetCommandImage(35775, 35776);
    frame->SetCommandImage(36211, 37365);
    EXPECT_EQ(35776, frame->GetCommandImage(35775));
    EXPECT_EQ(37365, frame->GetCommandImage(36211));
    frame->SetCommandImage(35775, 35775);
    EXPECT_EQ(35775, frame->GetCommandImage(35775));
    frame->UpdateObjectAvailability();
    frame->Destroy();
}

} // namespace
} // namespace test_windows
