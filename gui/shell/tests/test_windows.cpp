/*
 * These tests drive the shell and analysis windows over a real core, without a GUI controller. The
 * fixture loads a small set of operations and supplies a hidden parent frame. A test then builds
 * one window, hands it state, a manager or a window message, and reads the result back from its
 * rows, lists and combo box. The windows share the core, so windows must go before the core does.
 */
#include "gui/analysis/qvColorListControl.h"
#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/analysis/qvVeskViewStatsList.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskBarSimulation.h"
#include "gui/shell/qvVeskBarSimulationContainer.h"
#include "gui/shell/qvVeskDialogAxisSliders.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/stattext.h>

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
        // Dropping a core that may still exist first keeps its operations and colour schemes out
        // of this test.
        qvVeskanFacade::Destroy();
        m_core = qvVeskanFacade::Create(nullptr, nullptr, qvVeskanStartUpParams(""), nullptr);
        Load(core_fixtures::ThreeOperations());
        m_frame = new wxFrame(nullptr, wxID_ANY, "windows");
    }
    void TearDown() override
    {
        // wxWidgets deletes a top-level window later, from the event loop. Pumping here lets the
        // frame and its children go while the core still exists; destroying the core first would
        // leave live windows over a dead core.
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
    // Both indices count from zero. With the loaded operations, Move(2, 1) is the last move of the
    // last operation, and operation 1 has no move to ask for.
    qvVeskanComplexMoveIterator Move(size_t operation, size_t index) const
    {
        return core_fixtures::MoveAt(*m_core, operation, index);
    }

    // Released through the facade's static Destroy, not deleted here.
    qvVeskanFacade* m_core = nullptr;
    // Parent of the windows under test. wxWidgets deletes children with their parent, so tests
    // must not delete them.
    wxFrame* m_frame = nullptr;
};

TEST_F(Windows, AxisBarHasARowPerVisibleAxis)
{
    qvVeskBarAxisSliders* bar = new qvVeskBarAxisSliders(m_frame);
    qvVeskDialogAxisSliders* dialog = bar->GetDialog();
    qvVeskGuiState state;
    // An empty state gives no rows, and the dialog hides instead of showing an empty box.
    bar->UpdateAxes(state, true, false);
    EXPECT_TRUE(dialog->GetRows().empty());
    EXPECT_FALSE(dialog->IsShown());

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
    // C goes in first and Y is hidden, so neither the order added nor the count of axes matches
    // the rows expected below.
    state.AddAxis(axis("C", 1, 90, true));
    state.AddAxis(axis("X", 0, 50, true));
    state.AddAxis(axis("Y", 0, 0, false));
    state.AddAxis(axis("Z", 0, -100, true));
    bar->UpdateAxes(state, true, false);
    // Linear axes first, hidden ones left out.
    std::vector<std::string> names;
    for (const auto& row : dialog->GetRows())
        names.push_back(row->name);
    EXPECT_EQ((std::vector<std::string>{"X", "Z", "C"}), names);
    EXPECT_TRUE(dialog->IsShown());
    // Both lambdas fetch the rows anew on each call, so they stay valid after a later update.
    const auto valueText = [dialog](size_t row)
    { return dialog->GetRows()[row]->valueLabel->GetLabel().utf8_string(); };
    const auto position = [dialog](size_t row) { return dialog->GetRows()[row]->slider->GetPos(); };
    // Three decimals without a controller: 100 slider steps a unit, the
    // maximum at the top (-10000) and the minimum at the bottom (10000).
    EXPECT_EQ("50.000", valueText(0));
    // The position is the value times -100: X at 50 gives -5000, and Z at its minimum of -100
    // gives 10000.
    EXPECT_EQ(-5000, position(0));
    EXPECT_EQ(10000, position(1));

    // Without rebuild the rows stay and take the values.
    state.GetAxesBegin()->value = -50;
    // The state's first axis is C, but its row is the third. The new value must therefore reach
    // row 2, where -50 gives 5000.
    bar->UpdateAxes(state, false, false);
    ASSERT_EQ(3u, dialog->GetRows().size());
    EXPECT_EQ("-50.000", valueText(2));
    EXPECT_EQ(5000, position(2));
}

TEST_F(Windows, DrawModeMessageSetsTheManagersDrawMode)
{
    // The bar docks in a kit frame; its lists' titles are interface texts.
    qvguitest::ShippedTexts texts;
    qvBcgFrame* frame = new qvBcgFrame;
    ASSERT_TRUE(frame->Create(nullptr, "analysis", wxDefaultPosition, wxSize(300, 200),
                              wxDEFAULT_FRAME_STYLE));
    qvVeskBarToolpathAnalysis* bar = new qvVeskBarToolpathAnalysis;
    ASSERT_TRUE(bar->CreateBar(frame, qvVeskBarToolpathAnalysis::kCommandId,
                               qvVeskBarToolpathAnalysis::kTemplateId));
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager = m_core->GetToolpathManager();
    ASSERT_FALSE(manager.IsNull());
    // Mode 0 is set before the bar gets the manager, so the combo's selection below is known.
    manager->GetGraphicIniParams().SetDrawMode(0);
    bar->SetToolpathManager(manager);
    EXPECT_EQ(manager.GetPointer(), bar->GetToolpathManager().GetPointer());
    // The stand-in offers every draw mode.
    EXPECT_EQ(18u, bar->GetDrawModeCombo()->GetCount());
    EXPECT_EQ(0, bar->GetDrawModeCombo()->GetSelection());

    // Taken before the message, to show that one change of mode applies the settings exactly once.
    const int applied = manager->GetApplyGraphicSettingsCount();
    // A posted message is handled only when the loop runs, hence the pumping that follows. The
    // last argument carries the mode.
    EXPECT_TRUE(PostWindowMessage(bar->GetHandle(), kMsgDrawMode, 0, 2));
    EXPECT_TRUE(
        qvshelltest::PumpUntil([&] { return manager->GetGraphicIniParams().GetDrawMode() == 2; }));
    EXPECT_EQ(applied + 1, manager->GetApplyGraphicSettingsCount());
    EXPECT_EQ(2, bar->GetDrawModeCombo()->GetSelection());

    // The core's schemes reach the list only for the scheme drawn.
    tpgraphic::qvToolpathColorScheme byTool(1);
    byTool.AddRGB("4", 1, 0, 0);
    tpgraphic::qvToolpathColorScheme byOperation(2);
    byOperation.AddRGB("1", 0, 1, 0);
    byOperation.AddRGB("2", 0, 0, 1);
    m_core->SetToolColorScheme(byTool);
    m_core->SetOperationColorScheme(byOperation);
    bar->OnToolColorSchemeChanged();
    // Mode 2 is drawn, so the tool scheme leaves the list empty, while the operation scheme brings
    // its two entries.
    EXPECT_EQ(0u, bar->GetFirstList()->GetColorScheme().Size());
    bar->OnOperationColorSchemeChanged();
    EXPECT_EQ(2u, bar->GetFirstList()->GetColorScheme().Size());
    // Sent, not posted: the bar has handled it on return, so no pumping is needed. Mode 1 swaps in
    // the tool scheme's single entry.
    SendWindowMessage(bar->GetHandle(), kMsgDrawMode, 0, 1);
    EXPECT_EQ(1, manager->GetGraphicIniParams().GetDrawMode());
    EXPECT_EQ(1u, bar->GetFirstList()->GetColorScheme().Size());
    frame->Destroy();
}

// The statistics' rows and values come through the controller: without one
// (before the controller sets itself, after the frame lets it go) the view
// builds nothing and every update is skipped.
TEST_F(Windows, StatisticsWithoutAControllerStayEmpty)
{
    qvVeskViewStats* stats = new qvVeskViewStats(m_frame);
    // A current move is set so that missing data cannot be why the view stays empty.
    m_core->SetCurrentMove(Operation(2), Move(2, 1));
    stats->BuildProperties();
    stats->Refresh();
    stats->UpdateMoveGroup(true);
    EXPECT_EQ(0u, stats->GetList()->GetRoot()->GetChildCount());
    EXPECT_TRUE(stats->GetTotals().GetRecords().empty());
    // Clearing must also work when nothing was built.
    stats->ClearProperties();
    EXPECT_EQ(0u, stats->GetList()->GetRoot()->GetChildCount());
}

TEST_F(Windows, FrameHoldsTheWindowsAsPanesAndRecordsButtonImages)
{
    qvVeskFrame* frame = new qvVeskFrame;
    ASSERT_TRUE(frame->Create());
    const std::vector<std::pair<const char*, wxWindow*>> panes = {
        {qvVeskFrame::kPaneMoveSlider, frame->GetBarMoveSlider()},
        {qvVeskFrame::kPaneMoveList, frame->GetBarMoveList()},
        {qvVeskFrame::kPaneSimulation, frame->GetBarSimulationContainer()},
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
    // A command with no image recorded answers with its own id.
    EXPECT_EQ(35775, frame->GetCommandImage(35775));
    frame->SetCommandImage(35775, 35776);
    frame->SetCommandImage(36211, 37365);
    EXPECT_EQ(35776, frame->GetCommandImage(35775));
    EXPECT_EQ(37365, frame->GetCommandImage(36211));
    // Recording a command's own id brings back its own image.
    frame->SetCommandImage(35775, 35775);
    EXPECT_EQ(35775, frame->GetCommandImage(35775));
    frame->UpdateObjectAvailability();
    // The deletion is completed by the pumping in TearDown, before the core goes.
    frame->Destroy();
}

} // namespace
} // namespace test_windows
