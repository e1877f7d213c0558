#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskDialogCollCheckGroup.h"
#include "gui/analysis/qvVeskPPageCollCheck.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "gui/shell/tests/qvMachineBarTest.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/menu.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace test_collision_groups
{
namespace
{

using platform::kit::AcquireWx;
using platform::kit::PumpPending;
using platform::kit::ReleaseWx;
using Names = std::vector<std::string>;

const int kFirst = qvVeskPPageCollCheck::kFirstCandidate;

// The GUI with mill3x loaded, edited, its collision check "head_table"
// (group 1 head, tool; group 2 bed, vise, workpiece) selected.
class CollisionGroups : public qvshelltest::MachineBarTest
{
protected:
    void SetUp() override
    {
        MachineBarTest::SetUp();
        m_page = m_bar->GetPropertyView()->GetCollisionPage();
        m_controller.MachineEdit(true);
        Select("head_table");
    }
    void TearDown() override
    {
        platform::kit::SetPopupMenuRunner(nullptr);
        MachineBarTest::TearDown();
    }
    qvVeskDialogCollCheckGroup& Pane(int group) { return *m_page->GetPane(group); }
    NodePtr Check() { return Read(Node::kCollisionCheck, "head_table"); }
    // The add button of the pane, its menu answered by choosing the item at
    // that place (-1: none); the menu's names are kept.
    void Add(int group, int index)
    {
        platform::kit::SetPopupMenuRunner(
            [this, index](wxWindow* owner, wxMenu& menu, const wxPoint&)
            {
                EXPECT_EQ(m_frame, owner);
                m_offered.clear();
                for (wxMenuItem* item : menu.GetMenuItems())
                    m_offered.push_back(platform::kit::ToAnsi(item->GetItemLabelText()));
                return index < 0 ? wxID_NONE : menu.FindItemByPosition(index)->GetId();
            });
        Command(group, qvVeskDialogCollCheckGroup::kCommandAdd);
    }
    void Command(int group, int command)
    {
        wxCommandEvent event(wxEVT_MENU, GetItemIdOfCommand(command));
        event.SetEventObject(&Pane(group).GetToolbar());
        Pane(group).GetToolbar().ProcessWindowEvent(event);
        PumpPending();
    }
    bool Enabled(int group, int command)
    {
        Pane(group).GetToolbar().UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        return Pane(group).GetToolbar().GetToolEnabled(GetItemIdOfCommand(command));
    }

    qvVeskPPageCollCheck* m_page = nullptr;
    Names m_offered;
};

TEST_F(CollisionGroups, ThePageShowsTheTwoListsOfTheCheck)
{
    EXPECT_TRUE(m_page->IsShown());
    EXPECT_FALSE(m_bar->GetPropertyView()->GetPropertyList()->IsShown());
    EXPECT_EQ((Names{"head", "tool"}), Pane(0).GetListedNames());
    EXPECT_EQ((Names{"bed", "vise", "workpiece"}), Pane(1).GetListedNames());
    EXPECT_EQ(0, Pane(0).GetListBox()->GetSelection());
    EXPECT_EQ(0, Pane(1).GetListBox()->GetSelection());

    // Half the page each; an odd width leaves the last column uncovered.
    m_page->SetSize(301, 120);
    EXPECT_EQ(wxRect(0, 0, 150, 120), Pane(0).GetRect());
    EXPECT_EQ(wxRect(150, 0, 150, 120), Pane(1).GetRect());
}

TEST_F(CollisionGroups, TheMenuOffersWhatNeitherListHolds)
{
    // The machine's bodies in tree order: head, tool, column, bed, stock,
    // vise, workpiece; the lists hold all but column and stock.
    Add(0, -1);
    EXPECT_EQ((Names{"column", "stock"}), m_offered);
    EXPECT_EQ(m_offered, m_page->GetCandidates());

    // Chosen for the right list: it goes there and to the core's group 2.
    Add(1, 0);
    EXPECT_EQ((Names{"bed", "vise", "workpiece", "column"}), Pane(1).GetListedNames());
    EXPECT_EQ(3, Pane(1).GetListBox()->GetSelection());
    EXPECT_EQ((Names{"bed", "vise", "workpiece", "column"}), Check()->m_group2);
    EXPECT_EQ((Names{"head", "tool"}), Check()->m_group1);
    Add(0, 0);
    EXPECT_EQ((Names{"stock"}), m_offered);
    EXPECT_EQ((Names{"head", "tool", "stock"}), Check()->m_group1);

    // Now nothing is left to offer, and no menu opens.
    m_offered = {"not asked"};
    Add(0, 0);
    EXPECT_EQ((Names{"not asked"}), m_offered);

    // A name taken off a list is offered again.
    Pane(0).GetListBox()->SetSelection(0);
    Command(0, qvVeskDialogCollCheckGroup::kCommandRemove);
    Add(0, -1);
    EXPECT_EQ((Names{"head"}), m_offered);
}

TEST_F(CollisionGroups, OnlyTheCommandsOfTheMenuJustShownAddANameOnce)
{
    wxMenu menu;
    m_page->FillCandidateMenu(&menu);
    ASSERT_EQ((Names{"column", "stock"}), m_page->GetCandidates());
    const Names right = Check()->m_group2;
    // Past the candidates, below the range and past it: nothing.
    for (int command : {kFirst + 2, kFirst + 1000, kFirst - 1, kFirst + 1001})
    {
        SCOPED_TRACE(command);
        m_page->AddCandidate(command, 1);
        EXPECT_EQ(right, Check()->m_group2);
    }
    // The frame hands the menu's command on with the group it recorded.
    platform::kit::SetPopupMenuRunner([](wxWindow*, wxMenu&, const wxPoint&) { return wxID_NONE; });
    m_frame->ShowCollisionGroupMenu(wxPoint(0, 0), 1);
    EXPECT_EQ(1, m_frame->GetCollisionGroupValue());
    wxCommandEvent chosen(wxEVT_MENU, GetItemIdOfCommand(kFirst));
    m_frame->ProcessWindowEvent(chosen);
    EXPECT_EQ((Names{"bed", "vise", "workpiece", "column"}), Check()->m_group2);
    // The same command again, with no menu shown since: no second entry.
    m_frame->ProcessWindowEvent(chosen);
    EXPECT_EQ((Names{"bed", "vise", "workpiece", "column"}), Check()->m_group2);
}

TEST_F(CollisionGroups, RemovingKeepsASelectionInTheList)
{
    const struct
    {
        const char* name;
        int selected;
        Names left;
        int selection;
    } steps[] = {
        {"the last: the one before", 2, {"bed", "vise"}, 1},
        {"the first: the same place", 0, {"vise"}, 0},
        {"the only one: none", 0, {}, wxNOT_FOUND},
        {"nothing selected: nothing", wxNOT_FOUND, {}, wxNOT_FOUND},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.selected != wxNOT_FOUND)
            Pane(1).GetListBox()->SetSelection(step.selected);
        Command(1, qvVeskDialogCollCheckGroup::kCommandRemove);
        EXPECT_EQ(step.left, Pane(1).GetListedNames());
        EXPECT_EQ(step.left, Check()->m_group2);
        EXPECT_EQ(step.selection, Pane(1).GetListBox()->GetSelection());
    }
    EXPECT_EQ((Names{"head", "tool"}), Check()->m_group1);
}

TEST_F(CollisionGroups, TheButtonsWorkOnlyWhileTheMachineIsEdited)
{
    const struct
    {
        const char* name;
        bool edited;
        bool disabled;
        bool enabled;
    } cases[] = {
        {"edited", true, false, true},
        {"not edited", false, false, false},
        {"configuration disabled", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_core->EditMachineDefinition(c.edited);
        m_core->SetDisableMachineConfig(c.disabled);
        for (int group : {0, 1})
            for (int command : {qvVeskDialogCollCheckGroup::kCommandAdd,
                                qvVeskDialogCollCheckGroup::kCommandRemove})
                EXPECT_EQ(c.enabled, Enabled(group, command)) << group << " " << command;
    }
    m_core->SetDisableMachineConfig(false);
}

} // namespace
} // namespace test_collision_groups
