/*
 * Exercises the shell's toolbars, the speed slider that stands in for a toolbar button, and the
 * splitter that can hide one of its rows, on real wx windows. The tests share a fixture that makes
 * a frame and points the process-wide text resource at a small table, so the expected texts are
 * known. The speed tests build a toolbar, swap the speed button in for its command, then turn,
 * dock or float the toolbar and look at the slider again. The splitter tests compare pane ids,
 * visibility and focus before, during and after a row is hidden. The speed level is kept for the
 * whole process, so it carries over from one test to the next.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/qvVeskToolbarSpeed.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_toolbars
{
namespace
{

// Windows made in a test are children of m_frame and go with it, so a test needs to destroy only
// those it makes in a loop.
class Toolbars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before SetFile gets the path. Entry 83 is the command's text and entry 12 the tool tip,
        // and they differ so that a test can tell which one was taken.
        std::ofstream(m_folder.File("texts.txt")) << "[VeskCommand]\n83=CmdSpeed\n"
                                                  << "[ToolTips]\n12=SpeedTip\n";
        GetGuiResourceDll().SetFile(m_folder.File("texts.txt"));
        m_frame = new wxFrame(nullptr, wxID_ANY, "toolbars", wxDefaultPosition, wxSize(600, 400));
    }
    void TearDown() override
    {
        // wx defers the deletion of a top-level window: Destroy queues it, and the event loop
        // deletes it later.
        m_frame->Destroy();
        // The resource object outlives the test, while the file in m_folder belongs to this test
        // alone, so the shared path is put back.
        GetGuiResourceDll().SetFile(QV_GUI_GERMAN_TEXTS_FILE);
    }

    // Gives a bare pointer, as the frame owns the toolbar. The resource it loads must contain
    // qvVeskToolbarSpeed::kCommand, since ReplaceButton looks for that button.
    qvVeskToolbar* MakeControlToolbar()
    {
        auto* toolbar = new qvVeskToolbar;
        CreateToolbar(*toolbar, m_frame, 178, 178);
        return toolbar;
    }

    qvtest::TempFolder m_folder;
    wxFrame* m_frame = nullptr;
};

// Follows one speed button from its making through a turn to vertical and back. The level has to
// survive each step, also where no slider exists yet.
TEST_F(Toolbars, TheSpeedButtonTakesThePlaceOfItsCommandAndTurnsWithTheToolbar)
{
    qvVeskToolbar* toolbar = MakeControlToolbar();
    // The index is taken before the swap, so that the later checks can prove the slider stands in
    // the same slot, not merely somewhere in the toolbar.
    const int place = toolbar->GetToolIndex(GetItemIdOfCommand(qvVeskToolbarSpeed::kCommand));
    ASSERT_NE(place, wxNOT_FOUND);
    const size_t count = toolbar->GetToolCount();
    auto owned = std::make_unique<qvVeskToolbarSpeed>();
    EXPECT_EQ(owned->GetText(), "CmdSpeed");
    // No slider exists yet. The level 7 is kept and must show up as the slider's position after
    // the swap.
    owned->SetSpeedLevel(7);
    // Ownership moves into the toolbar and `owned` is empty from here on. The returned pointer is
    // for use only and lives as long as the button.
    qvVeskToolbarSpeed* speed =
        toolbar->ReplaceButton(qvVeskToolbarSpeed::kCommand, std::move(owned));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(toolbar->FindSpeedButton(qvVeskToolbarSpeed::kCommand), speed);
    EXPECT_EQ(toolbar->GetToolCount(), count);
    EXPECT_EQ(toolbar->FindToolByIndex(place)->GetWindow(), speed->GetSlider());

    qvVeskSliderSpeed* slider = speed->GetSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetParent(), toolbar);
    EXPECT_EQ(slider->GetRangeMin(), 1);
    EXPECT_EQ(slider->GetRangeMax(), 23);
    EXPECT_EQ(slider->GetPos(), 7);
    EXPECT_EQ(slider->GetPageSize(), 1);
    EXPECT_FALSE(slider->IsVertical());
    // The slider is 137 long in either direction, and its other side comes from the toolbar's
    // button size: 137 x button.y when horizontal, button.x x 137 when vertical.
    const wxSize button = toolbar->GetDefaultButtonSize();
    EXPECT_EQ(speed->OnCalculateSize(true), wxSize(137, button.y));
    EXPECT_EQ(slider->GetSize().x, 137);

    speed->SetSpeedLevel(15);
    EXPECT_EQ(slider->GetPos(), 15);
    // The level can also be read without any button, since it is held per process. Tests that
    // check a position therefore set their own level first.
    EXPECT_EQ(qvVeskToolbarSpeed::GetProcessSpeedLevel(), 15);

    // Docked on a side: a vertical slider, same range and position.
    toolbar->SetLayoutOrientation(wxVERTICAL);
    // The slider is fetched again, as the pointer from before the turn must not be relied on once
    // the orientation has changed.
    qvVeskSliderSpeed* turned = speed->GetSlider();
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->IsVertical());
    EXPECT_EQ(turned->GetRangeMin(), 1);
    EXPECT_EQ(turned->GetRangeMax(), 23);
    EXPECT_EQ(turned->GetPos(), 15);
    EXPECT_EQ(turned->GetSize().y, 137);
    EXPECT_EQ(speed->OnCalculateSize(false), wxSize(button.x, 137));
    EXPECT_EQ(toolbar->FindToolByIndex(place)->GetWindow(), turned);
    // And back.
    toolbar->SetLayoutOrientation(wxHORIZONTAL);
    EXPECT_FALSE(speed->GetSlider()->IsVertical());
    EXPECT_EQ(speed->GetSlider()->GetPos(), 15);
}

// Here the turn comes from the dock layout instead of a direct SetLayoutOrientation call, and the
// level 9 has to come through it.
TEST_F(Toolbars, DockingOnASideTurnsTheSlider)
{
    wxAuiManager manager(m_frame);
    qvVeskToolbar* toolbar = MakeControlToolbar();
    qvVeskToolbarSpeed* speed = toolbar->ReplaceButton(qvVeskToolbarSpeed::kCommand,
                                                       std::make_unique<qvVeskToolbarSpeed>());
    ASSERT_NE(speed, nullptr);
    speed->SetSpeedLevel(9);
    manager.AddPane(toolbar, wxAuiPaneInfo().Name("control").ToolbarPane().Left());
    manager.Update();
    m_frame->Show();
    // The layout reaches the toolbar through events, so the test pumps until slider and toolbar
    // both report vertical instead of asking once.
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&] { return speed->GetSlider()->IsVertical() && !toolbar->IsHorizontal(); }));
    EXPECT_EQ(speed->GetSlider()->GetPos(), 9);
    EXPECT_EQ(speed->GetSlider()->GetRangeMax(), 23);
    // wx requires UnInit before the managed frame is destroyed, because the manager hooks into the
    // frame's event handling. TearDown destroys the frame right after the test.
    manager.UnInit();
}

// A docked toolbar sits in the frame, a floating one in a small frame of its own. The main frame
// must hear the slider in both places.
TEST_F(Toolbars, SpeedScrollsReachTheFrameOnceDockedOrFloating)
{
    wxAuiManager manager(m_frame);
    qvVeskToolbar* toolbar = MakeControlToolbar();
    qvVeskToolbarSpeed* speed = toolbar->ReplaceButton(qvVeskToolbarSpeed::kCommand,
                                                       std::make_unique<qvVeskToolbarSpeed>());
    ASSERT_NE(speed, nullptr);
    manager.AddPane(toolbar, wxAuiPaneInfo().Name("control").ToolbarPane().Top());
    manager.Update();
    int reached = 0;
    m_frame->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent&) { ++reached; });
    // The event is built by hand with the slider's id and object. ProcessEvent handles it before
    // returning, so `reached` can be read straight after. The slider is looked up on every call,
    // so the lambda stays right after the toolbar has floated.
    const auto scroll = [&]
    {
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, speed->GetSlider()->GetId(), 5, wxHORIZONTAL);
        event.SetEventObject(speed->GetSlider());
        speed->GetSlider()->GetEventHandler()->ProcessEvent(event);
    };
    scroll();
    // Exactly one: 0 means the scroll got lost on its way up, 2 that it was delivered twice.
    EXPECT_EQ(reached, 1);
    manager.GetPane("control").Float();
    manager.Update();
    // Proves that the toolbar has really left the main frame. Without it the second scroll could
    // just repeat the docked case.
    ASSERT_NE(toolbar->GetParent(), m_frame);
    reached = 0;
    scroll();
    EXPECT_EQ(reached, 1);
    manager.UnInit();
}

// A button outside a toolbar has no slider, takes no room and has no tip, yet it accepts a level.
TEST_F(Toolbars, ALevelSetWithoutSliderIsShownByTheNextSlider)
{
    auto owned = std::make_unique<qvVeskToolbarSpeed>();
    EXPECT_EQ(owned->GetSlider(), nullptr);
    EXPECT_EQ(owned->OnCalculateSize(true), wxSize(0, 0));
    EXPECT_EQ(owned->GetToolTipText(), "");
    owned->SetSpeedLevel(19);
    qvVeskToolbar* toolbar = MakeControlToolbar();
    qvVeskToolbarSpeed* speed =
        toolbar->ReplaceButton(qvVeskToolbarSpeed::kCommand, std::move(owned));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetSlider()->GetPos(), 19);
    // Any new button shows the level too.
    qvVeskToolbar* other = MakeControlToolbar();
    qvVeskToolbarSpeed* second =
        other->ReplaceButton(qvVeskToolbarSpeed::kCommand, std::make_unique<qvVeskToolbarSpeed>());
    // SetSpeedLevel was not called on this button. Its 19 comes from the level kept for the
    // process.
    EXPECT_EQ(second->GetSlider()->GetPos(), 19);
}

TEST_F(Toolbars, TheSpeedTipIsTheToolTipTextElseTheCommandText)
{
    struct Case
    {
        const char* name;
        const char* texts;
        std::string expected;
    };
    // The cases differ only in entry 12: filled, present but empty, and missing with its whole
    // section. The last two must both fall back to entry 83.
    const Case cases[] = {
        {"tool-tip text", "[VeskCommand]\n83=CmdSpeed\n[ToolTips]\n12=SpeedTip\n", "SpeedTip"},
        {"empty tool-tip text", "[VeskCommand]\n83=CmdSpeed\n[ToolTips]\n12=\n", "CmdSpeed"},
        {"no tool-tip text", "[VeskCommand]\n83=CmdSpeed\n", "CmdSpeed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(m_folder.File("tips.txt")) << c.texts;
        // The same path is written anew in each round, so SetFile is called again after the write
        // and before the toolbar is made.
        GetGuiResourceDll().SetFile(m_folder.File("tips.txt"));
        qvVeskToolbar* toolbar = MakeControlToolbar();
        toolbar->ReplaceButton(qvVeskToolbarSpeed::kCommand,
                               std::make_unique<qvVeskToolbarSpeed>());
        EXPECT_EQ(toolbar->GetButtonToolTip(qvVeskToolbarSpeed::kCommand), c.expected);
        // A child window is deleted at once by Destroy, so each round starts without the toolbar
        // of the round before.
        toolbar->Destroy();
    }
}

TEST_F(Toolbars, ShellToolbarsTipTheTableTextElseTheKitsOwnAndTellTheWorkspace)
{
    std::ofstream(m_folder.File("table.txt")) << "[VeskCommand]\n1=CmdRun\n";
    GetGuiResourceDll().SetFile(m_folder.File("table.txt"));
    struct Kind
    {
        const char* name;
        std::function<platform::kit::qvBcgToolbar*()> make;
        bool keepsState;
        bool listed;
    };
    const Kind kinds[] = {
        {"frame toolbar", [] { return new qvVeskToolbar; }, true, true},
        {"toolbar bar", [] { return new qvVeskToolbarBar; }, false, false},
    };
    // 35775 is in the resource and the table; 1234 and 1235 are in neither.
    struct Button
    {
        int command;
        // Null marks a button that the toolbar resource already brings along, so the loop below
        // does not add it a second time.
        const char* label;
        const char* help;
        std::string tip;
    };
    // The order of preference: the table's text, then the button's help, then its label. Command
    // 1234 has an empty help and so shows "own label", while 1235 has both and shows "own help".
    const Button buttons[] = {
        {35775, nullptr, nullptr, "CmdRun"},
        {1234, "own label", "", "own label"},
        {1235, "own label", "own help", "own help"},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        platform::kit::qvBcgToolbar* toolbar = kind.make();
        CreateToolbar(*toolbar, m_frame, 178, 178);
        for (const Button& button : buttons)
            if (button.label != nullptr)
                toolbar->AddTool(GetItemIdOfCommand(button.command), button.label, wxBitmap(16, 16),
                                 button.help);
        // Realize works out the item layout and with it the best size, so it has to precede
        // SetSize. GetToolRect below needs both.
        toolbar->Realize();
        toolbar->SetSize(toolbar->GetBestSize());
        EXPECT_EQ(toolbar->KeepsStateInWorkspace(), kind.keepsState);
        EXPECT_EQ(toolbar->IsListedInToolbars(), kind.listed);
        for (const Button& button : buttons)
        {
            SCOPED_TRACE(button.command);
            const int id = GetItemIdOfCommand(button.command);
            EXPECT_EQ(toolbar->GetToolTipText(id).utf8_string(), button.tip);
            // What the user sees once the mouse comes over the button.
            const wxRect rect = toolbar->GetToolRect(id);
            ASSERT_FALSE(rect.IsEmpty());
            // GetToolTipText gives the text on demand, but the short help is what wx displays. The
            // motion event, 2 pixels inside the button, is what must bring the two together.
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetPosition(rect.GetPosition() + wxPoint(2, 2));
            motion.SetEventObject(toolbar);
            toolbar->GetEventHandler()->ProcessEvent(motion);
            EXPECT_EQ(toolbar->GetToolShortHelp(id).utf8_string(), button.tip);
        }
        toolbar->Destroy();
    }
}

// A splitter of rows x 1 with a text pane per row, named by its first row.
struct SplitterFixture
{
    SplitterFixture(wxWindow* parent, int rows, bool fixed = false)
        : splitter(new qvVeskSplitter(fixed))
    {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(splitter->CreateStatic(parent, rows, 1));
        splitter->SetSize(200, 300);
        for (int row = 0; row < rows; ++row)
        {
            panes.push_back(new wxTextCtrl(splitter, qvVeskSplitter::GetPaneWindowId(row, 0)));
            splitter->SetRowInfo(row, 60);
        }
        splitter->RecalcLayout();
    }
    // Turns wx ids back into command ids. The result is in order of creation, not of current rows,
    // so an entry stays with its pane while rows move.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const wxWindow* pane : panes)
            ids.push_back(platform::kit::GetCommandOfWxId(pane->GetId()));
        return ids;
    }
    qvVeskSplitter* splitter;
    std::vector<wxWindow*> panes;
};

TEST_F(Toolbars, HidingAndShowingARowRestoresOrderAndIds)
{
    const int first = qvVeskSplitter::kFirstPaneId;
    struct Case
    {
        const char* name;
        int rows;
        int hidden;
        std::vector<int> idsWhileHidden;
    };
    // Rows lie 16 ids apart, and the hidden pane is parked one row past the end: first + 16 *
    // rows, so +32 with two rows and +48 with three. Rows below it move up by one: with row 1 of
    // three hidden, pane 2 goes from +32 to +16.
    const Case cases[] = {
        {"row 0 of two", 2, 0, {first + 32, first}},
        {"row 1 of two", 2, 1, {first, first + 32}},
        {"row 1 of three", 3, 1, {first, first + 48, first + 16}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SplitterFixture fixture(m_frame, c.rows);
        const std::vector<int> before = fixture.Ids();
        // Through the splitter's message, as its users send it.
        EXPECT_EQ(platform::kit::SendWindowMessage(platform::kit::ToHandle(fixture.splitter),
                                                   qvVeskSplitter::kMsgShowRow, 0, c.hidden),
                  0);
        EXPECT_EQ(fixture.splitter->GetHiddenRow(), c.hidden);
        EXPECT_EQ(fixture.splitter->GetRowCount(), c.rows - 1);
        EXPECT_EQ(fixture.Ids(), c.idsWhileHidden);
        EXPECT_FALSE(fixture.panes[static_cast<size_t>(c.hidden)]->IsShown());
        // A second row is not hidden while one is.
        fixture.splitter->HideRow(0);
        EXPECT_EQ(fixture.Ids(), c.idsWhileHidden);

        // A first parameter of 1 brings the hidden row back, where 0 hid the row named by the
        // second. Showing needs no row number, as the splitter remembers it.
        platform::kit::SendWindowMessage(platform::kit::ToHandle(fixture.splitter),
                                         qvVeskSplitter::kMsgShowRow, 1, 0);
        EXPECT_EQ(fixture.splitter->GetHiddenRow(), -1);
        EXPECT_EQ(fixture.splitter->GetRowCount(), c.rows);
        EXPECT_EQ(fixture.Ids(), before);
        for (const wxWindow* pane : fixture.panes)
            EXPECT_TRUE(pane->IsShown());
        EXPECT_EQ(fixture.splitter->GetPane(0, 0), fixture.panes[0]);
        // The panes stand in their rows again.
        EXPECT_LT(fixture.panes[0]->GetPosition().y, fixture.panes[1]->GetPosition().y);
        EXPECT_EQ(platform::kit::SendWindowMessage(platform::kit::ToHandle(fixture.splitter),
                                                   qvVeskSplitter::kMsgQuery, 0, 0),
                  0);
        fixture.splitter->Destroy();
    }
}

// The last row left must stay visible, and ShowRow with nothing hidden must leave the count alone.
TEST_F(Toolbars, AOneRowSplitterHidesNothing)
{
    SplitterFixture fixture(m_frame, 1);
    fixture.splitter->HideRow(0);
    EXPECT_EQ(fixture.splitter->GetHiddenRow(), -1);
    EXPECT_TRUE(fixture.panes[0]->IsShown());
    fixture.splitter->ShowRow();
    EXPECT_EQ(fixture.splitter->GetRowCount(), 1);
}

TEST_F(Toolbars, HidingTheFocusedRowMovesTheFocusToTheNextRow)
{
    SplitterFixture fixture(m_frame, 2);
    m_frame->Show();
    fixture.panes[0]->SetFocus();
    // Focus depends on the display server, so a server that gives none skips the test instead of
    // failing it.
    if (!qvshelltest::PumpUntil([&] { return wxWindow::FindFocus() == fixture.panes[0]; }))
        GTEST_SKIP() << "the X server gives no focus";
    // Starts at -1, so the 0 checked below can only have been written by GetActivePane.
    int row = -1;
    EXPECT_EQ(fixture.splitter->GetActivePane(&row), fixture.panes[0]);
    EXPECT_EQ(row, 0);
    fixture.splitter->HideRow(0);
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return wxWindow::FindFocus() == fixture.panes[1]; }));
}

} // namespace
} // namespace test_toolbars
