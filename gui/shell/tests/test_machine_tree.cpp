/*
 * Runs the machine definition tree against a real core, frame and controller and compares what the
 * tree shows with what the core holds. Nodes are put into the core directly, a rebuild brings them
 * into the tree, commands go in as wx events at the view, and the results are read back as labels,
 * menu lines or nested ID strings. Popup menus and file dialogs are replaced by runners, so no
 * test waits for a user. The later fixtures build on the first: one adds a small machine, the next
 * switches on edit mode.
 */
#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace machinetreetest
{

typedef qvVeskanMDefNode Node;
typedef std::vector<std::string> Names;

// Expected labels come from the same text resource the program uses, so the tests check which text
// is shown, not its wording. The default section holds the tree's own texts; others must be named.
std::string T(int id, const char* section = "mdtree")
{
    return GetResourceText(static_cast<uint32_t>(id), section);
}

std::string Text(const wxString& text)
{
    return platform::kit::ToAnsi(text);
}

// Siblings sorted: the core places new nodes by its own rules, the tree
// appends them.
std::string Shape(const std::string& id, std::vector<std::string> children)
{
    // The list is a copy, so sorting it leaves the caller's order alone. Two equal shapes
    // therefore say nothing about the order of siblings; tests that care about order compare
    // ChildLabels.
    std::sort(children.begin(), children.end());
    std::string shape = id;
    // The ID "X" with the children "t1(g)" and "a" gives "X(a,t1(g))". Without children the bare
    // ID remains, with no empty brackets.
    for (size_t i = 0; i < children.size(); ++i)
        shape += (i == 0 ? "(" : ",") + children[i] + (i + 1 == children.size() ? ")" : "");
    return shape;
}

// A node the test fills; the core names it by kind, ID and owner.
qvVeskanMDefNodePtr MakeNode(int kind, const std::string& id, const std::string& owner = "")
{
    // Only these three fields are set here. A test that needs the rest either fills it by hand or
    // lets GetNodeData read it from the core.
    qvVeskanMDefNodePtr node(Node::Alloc());
    node->m_kind = kind;
    node->m_id = id;
    node->m_owner = owner;
    return node;
}

// The menu as a line: commands by number, "-" for separators, submenus in
// braces.
std::string Describe(const wxMenu& menu)
{
    std::string text;
    // A menu with two commands, a separator and a submenu reads "37286 37287 - {37311 37312}".
    // Item IDs are turned back into command numbers, so the expectations don't depend on how wx
    // IDs are assigned.
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (!text.empty())
            text += " ";
        if (item->IsSeparator())
            text += "-";
        else if (item->GetSubMenu() != nullptr)
            text += "{" + Describe(*item->GetSubMenu()) + "}";
        else
            text += std::to_string(GetCommandOfItemId(item->GetId()));
    }
    return text;
}

class MachineTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs. The
        // pointer checks below rely on this, as the tests use the pointers without asking again.
        ASSERT_TRUE(platform::kit::AcquireWx());
        // Reset here and again in TearDown, so hooks are carried neither into a test nor out of
        // it.
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        m_view = m_frame->GetMachineTreeView();
        ASSERT_NE(nullptr, m_view);
        m_tree = m_view->GetTree();
        // Takes the place of the real popup: it notes the owner and the menu's line and answers
        // wxID_NONE, meaning nothing was chosen. The earlier runner is kept so that TearDown can
        // put it back.
        m_previousPopup = platform::kit::SetPopupMenuRunner(
            [this](wxWindow* owner, wxMenu& menu, const wxPoint&)
            {
                m_popupOwner = owner;
                m_popups.push_back(Describe(menu));
                return wxID_NONE;
            });
        // Each test starts from a new definition outside edit mode. Nodes added to it afterwards
        // reach the tree only when the test calls Build or sends another notification.
        m_core->GetMDef()->New();
        m_core->EditMachineDefinition(false);
    }
    void TearDown() override
    {
        // The runner captured this fixture, so it must be gone before the fixture is destroyed.
        platform::kit::SetPopupMenuRunner(m_previousPopup);
        // Tests install dialog runners that hold references to their own local variables; clearing
        // the runner keeps it from being called after those are gone.
        platform::kit::SetFileDialogRunner(nullptr);
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Events still waiting are handled while wx is there; the release that follows is the
        // counterpart of AcquireWx in SetUp.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    qvVeskanMDef& Definition() { return *m_core->GetMDef(); }

    // Adds through the core, below the node of that kind and ID.
    void CoreAdd(int parentKind, const std::string& parent, int kind, const std::string& id,
                 const std::string& owner = "")
    {
        // The tree isn't told about the new node. An ID that is already taken makes the core throw
        // a qvException, which the test of refused edits uses on purpose.
        qvVeskanMDefNodePtr parentNode = MakeNode(parentKind, parent);
        // A parent other than the machine is first completed from the core, because MakeNode knows
        // only its kind and ID. The machine is addressed by its kind alone.
        if (parentKind != Node::kMachine)
            Definition().GetNodeData(*parentNode);
        qvVeskanMDefNodePtr node = MakeNode(kind, id, owner);
        Definition().AddNode(*parentNode, *node);
    }

    // The controller's road: the loaded-machine notification builds the tree.
    void Build() { m_controller.OnNewMachineDefinitionLoadedNotification(); }

    // Searches by node ID, not by the shown text, so it still finds an item while details are on.
    // The parts of a tool carry the tool's ID too, and the tests count on getting the tool itself.
    // An unknown ID gives an item whose IsOk is false.
    wxTreeItemId Item(const std::string& id) const
    {
        return m_view->FindItemByName(m_tree->GetRootItem(), id);
    }
    void Select(const std::string& id)
    {
        const wxTreeItemId item = Item(id);
        // The assertion leaves only this helper, not the calling test: after a failure the test
        // goes on with the old selection.
        ASSERT_TRUE(item.IsOk()) << id;
        m_tree->SelectItem(item);
    }
    void Command(int command)
    {
        // The event carries the wx item ID that belongs to the command number and is processed at
        // once, so its effects can be checked as soon as this returns.
        wxCommandEvent event(wxEVT_MENU, GetItemIdOfCommand(command));
        event.SetEventObject(m_view);
        m_view->GetEventHandler()->ProcessEvent(event);
    }
    // Keeps the order in which the tree shows the children, unlike the shapes.
    Names ChildLabels(const wxTreeItemId& item) const
    {
        Names labels;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            labels.push_back(Text(m_tree->GetItemText(child)));
        return labels;
    }
    // IDs of the tree below the item, tool parts left out: "id(child,...)".
    std::string TreeShape(const wxTreeItemId& item) const
    {
        const Node* node = m_tree->GetItemNode(item);
        std::vector<std::string> children;
        wxTreeItemIdValue cookie;
        // Tool parts have kinds from kToolExtension upwards. They are items of the tree alone, so
        // they must be skipped for the result to match CoreShape.
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            if (m_tree->GetItemNode(child)->m_kind < Node::kToolExtension)
                children.push_back(TreeShape(child));
        return Shape(node->m_id, children);
    }
    // The same from the core, geometries first as the tree shows them.
    std::string CoreShape(const Node& node)
    {
        // GetChildren hands over nodes that the caller must free. Each level frees its own list,
        // and only after the recursion has turned the children into strings.
        std::vector<Node*> list;
        Definition().GetChildren(node, list);
        std::vector<std::string> children;
        for (const bool geometries : {true, false})
            for (Node* child : list)
                if ((child->m_kind == Node::kGeometry) == geometries)
                    children.push_back(CoreShape(*child));
        for (Node* child : list)
            Node::Free(child);
        return Shape(node.m_id, children);
    }
    std::string CoreShape()
    {
        // The machine is asked for with an empty ID; GetNodeData completes the node before the
        // walk starts from it.
        qvVeskanMDefNodePtr machine = MakeNode(Node::kMachine, "");
        Definition().GetNodeData(*machine);
        return CoreShape(*machine);
    }
    // The menu 624 the tree opens for the selected item; "" when it does not open.
    std::string ContextMenu()
    {
        // A null menu is the tree's way of saying that the selected node has nothing to offer.
        std::unique_ptr<wxMenu> menu = m_tree->MakeNodeContextMenu();
        return menu == nullptr ? "" : Describe(*menu);
    }
    bool IsEnabledInMenu(int command)
    {
        std::unique_ptr<wxMenu> menu = m_tree->MakeNodeContextMenu();
        EXPECT_NE(nullptr, menu);
        if (menu == nullptr)
            return false;
        // Runs the view's update handlers over the menu's items. Without this call the enabled
        // state would be that of a freshly made item and not the view's answer.
        menu->UpdateUI(m_view);
        wxMenuItem* item = menu->FindItem(GetItemIdOfCommand(command));
        // A missing entry counts as a failure of its own, so that a false result isn't mistaken
        // for a disabled entry.
        EXPECT_NE(nullptr, item) << command;
        return item != nullptr && item->IsEnabled();
    }

    // Declared before the controller and therefore destroyed after it: the folder with the
    // settings file outlives everything that may use it.
    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    // These pointers are borrowed from the controller and the frame. They are filled in SetUp and
    // not used once TearDown has shut the controller down.
    qvVeskFrame* m_frame = nullptr;
    qvVeskanFacade* m_core = nullptr;
    qvVeskViewMachineTree* m_view = nullptr;
    qvVeskMachineTree* m_tree = nullptr;
    platform::kit::qvKitPopupMenuRunner m_previousPopup;
    // One line for each menu opened, in order, so the size tells how often a menu came up.
    std::vector<std::string> m_popups;
    wxWindow* m_popupOwner = nullptr;
};

// --- the tree ----------------------------------------------------------------

TEST_F(MachineTree, AMachineWithoutChildrenIsOneItemWithTheMachinesName)
{
    Build();
    const wxTreeItemId root = m_tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    // The expected name is read from the core, so the test holds whatever name a new machine is
    // given.
    qvVeskanMDefNodePtr machine = MakeNode(Node::kMachine, "");
    Definition().GetNodeData(*machine);
    EXPECT_EQ(machine->m_displayName, Text(m_tree->GetItemText(root)));
    EXPECT_EQ(0u, m_tree->GetChildrenCount(root));
    // Each kind has a pair of images, the normal one and the one for a selected item; the
    // machine's pair is 0 and 1.
    EXPECT_EQ(0, m_tree->GetItemImage(root));
    EXPECT_EQ(1, m_tree->GetItemImage(root, wxTreeItemIcon_Selected));
}

TEST_F(MachineTree, GeometriesComeFirstAndAToolHasItsFourParts)
{
    // The geometries are added between other nodes and not in alphabetical order, so the expected
    // list tells grouping apart from sorting.
    CoreAdd(Node::kMachine, "", Node::kTranslationAxis, "X");
    CoreAdd(Node::kMachine, "", Node::kGeometry, "g_b");
    CoreAdd(Node::kMachine, "", Node::kTransformation, "t1");
    CoreAdd(Node::kMachine, "", Node::kGeometry, "g_a");
    CoreAdd(Node::kTransformation, "t1", Node::kTool, "tool1");
    Build();
    const wxTreeItemId root = m_tree->GetRootItem();
    // g_b and g_a move ahead of X and t1, yet each group keeps the order in which its nodes were
    // added.
    EXPECT_EQ((Names{"g_b", "g_a", "X", "t1"}), ChildLabels(root));
    EXPECT_EQ(CoreShape(), TreeShape(root));
    // A newly built tree is shown unfolded.
    EXPECT_TRUE(m_tree->IsSubtreeExpanded(root));

    const wxTreeItemId tool = Item("tool1");
    ASSERT_TRUE(tool.IsOk());
    EXPECT_EQ((Names{T(37), T(38), T(39), T(40)}), ChildLabels(tool));
    // In the order of the labels above: text 37 is the holder, 38 the extension, 39 the shank and
    // 40 the cutting part.
    const int kinds[] = {Node::kToolHolder, Node::kToolExtension, Node::kToolShank,
                         Node::kToolCutting};
    wxTreeItemIdValue cookie;
    int n = 0;
    for (wxTreeItemId part = m_tree->GetFirstChild(tool, cookie); part.IsOk();
         part = m_tree->GetNextChild(tool, cookie), ++n)
    {
        SCOPED_TRACE(n);
        const Node* node = m_tree->GetItemNode(part);
        EXPECT_EQ(kinds[n], node->m_kind);
        // A part has no ID of its own; only its kind tells it from the tool and from the other
        // parts.
        EXPECT_EQ("tool1", node->m_id);
        EXPECT_EQ(8, m_tree->GetItemImage(part));
        EXPECT_EQ(9, m_tree->GetItemImage(part, wxTreeItemIcon_Selected));
    }
    // The loop would also pass with no parts at all, so their number is checked as well.
    EXPECT_EQ(4, n);
}

TEST_F(MachineTree, EachKindDrawsWithTheBitmapOfItsImage)
{
    // Image number: bitmap. A part's images are its tool's, past the list otherwise.
    const struct
    {
        int kind;
        // Numbers of the bitmaps in the resource, not positions in the image list; GetKindImage
        // supplies the position.
        int normal, selected;
    } rows[] = {{Node::kMachine, 647, 632},       {Node::kTranslationAxis, 643, 634},
                {Node::kTool, 627, 638},          {Node::kCollisionCheck, 631, 642},
                {Node::kMagazine, 647, 632},      {Node::kFixture, 629, 649},
                {Node::kToolExtension, 627, 638}, {Node::kToolShank, 627, 638}};
    wxImageList& images = m_tree->GetImages();
    EXPECT_EQ(qvVeskMachineTree::kImageCount, images.GetImageCount());
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        for (const bool selected : {false, true})
        {
            const int index = qvVeskMachineTree::GetKindImage(row.kind, selected);
            // Both limits are fatal, since the index is used to fetch a bitmap right below.
            ASSERT_GE(index, 0);
            ASSERT_LT(index, images.GetImageCount());
            wxImage expected;
            ASSERT_TRUE(LoadGuiPng(selected ? row.selected : row.normal, expected));
            const wxImage drawn = images.GetBitmap(index).ConvertToImage();
            // Every pixel of the drawing, apart from the masked magenta.
            int shown = 0;
            for (int y = 0; y < expected.GetHeight(); ++y)
                for (int x = 0; x < expected.GetWidth(); ++x)
                {
                    // Red 255, green 0 and blue 255 marks the transparent area. What colour is
                    // left under the mask doesn't matter, so those pixels aren't compared.
                    if (expected.GetRed(x, y) == 255 && expected.GetGreen(x, y) == 0 &&
                        expected.GetBlue(x, y) == 255)
                        continue;
                    ++shown;
                    EXPECT_EQ(expected.GetRed(x, y), drawn.GetRed(x, y)) << x << "," << y;
                    EXPECT_EQ(expected.GetGreen(x, y), drawn.GetGreen(x, y)) << x << "," << y;
                    EXPECT_EQ(expected.GetBlue(x, y), drawn.GetBlue(x, y)) << x << "," << y;
                }
            // Makes sure that something was really compared: a picture made almost wholly of the
            // mask colour would otherwise pass unnoticed.
            EXPECT_GT(shown, 16);
        }
    }
}

TEST_F(MachineTree, EveryKindHasItsShortAndDetailedLabel)
{
    const std::string dynamic = " [" + T(12) + "]";
    // Ends the label of both axis kinds. The limits -508 and 0 set in the loop below appear with
    // one decimal, and the brackets close those opened before the direction.
    const std::string limits = " " + T(8) + " [-508.0 , 0.0])]";
    const struct
    {
        const char* name;
        // Runs after the common values are set, so a row gives only what differs. The kinds are
        // written as plain numbers, which ties the test to the numbering itself as well as to the
        // labels.
        std::function<void(Node&)> fill;
        std::string shortLabel;
        // Where the resource has no text, the section and the number stand in for it, as in
        // "ToolTypes # 0". A kind beyond the last known one gives an empty label in both forms.
        std::string detailed;
    } rows[] = {
        {"machine", [](Node& n) { n.m_kind = 0, n.m_displayName = "Mill"; }, "Mill", "Mill"},
        {"translation axis", [](Node& n) { n.m_kind = 1; }, "N",
         "N [" + T(2) + " (1.00,0.50,-1.00" + limits},
        {"rotation axis", [](Node& n) { n.m_kind = 2; }, "N",
         "N [" + T(2) + " (1.00,0.50,-1.00 : 3.00,-2.00,0.25" + limits},
        {"geometry", [](Node& n) { n.m_kind = 3; }, "N", "N [part.stl]"},
        {"tool", [](Node& n) { n.m_kind = 4, n.m_toolType = 10; }, "N",
         "N [" + T(4) + " (" + T(10, "ToolTypes") + " " + T(10) + " 12.50)]"},
        {"tool of a type without text", [](Node& n) { n.m_kind = 4, n.m_toolType = 0; }, "N",
         "N [" + T(4) + " (ToolTypes # 0 " + T(10) + " 12.50)]"},
        {"transformation", [](Node& n) { n.m_kind = 5; }, "N", "N [" + T(3) + "]"},
        {"workpiece", [](Node& n) { n.m_kind = 6; }, "N", "N [part.stl " + T(6) + "]"},
        {"stock", [](Node& n) { n.m_kind = 7; }, "N", "N [part.stl " + T(49, "qvVeskan") + "]"},
        {"tool path", [](Node& n) { n.m_kind = 8; }, "N", "N [" + T(5) + "]"},
        {"initial stock", [](Node& n) { n.m_kind = 9; }, "N",
         "N [part.stl " + T(81, "qvVeskan") + "]"},
        {"collision check",
         [](Node& n)
         {
             // The two groups are joined differently, as "a, b" and as "c , d", and each is
             // followed by the dynamic mark. Empty groups leave just the two marks, as the next
             // row shows.
             n.m_kind = 10;
             n.m_group1 = {"a", "b"};
             n.m_group2 = {"c", "d"};
         },
         "N", "N [" + T(7) + " (a, b" + dynamic + " - c , d" + dynamic + ")]"},
        {"collision check with empty groups", [](Node& n) { n.m_kind = 10; }, "N",
         "N [" + T(7) + " (" + dynamic + " - " + dynamic + ")]"},
        {"magazine", [](Node& n) { n.m_kind = 11; }, T(174, "qvVeskan"), T(174, "qvVeskan")},
        {"head", [](Node& n) { n.m_kind = 12, n.m_displayName = "Head"; }, "N", "N"},
        {"fixture", [](Node& n) { n.m_kind = 13; }, "N", "N [part.stl " + T(6) + "]"},
        {"tool extension", [](Node& n) { n.m_kind = 14; }, T(38), T(38)},
        {"tool holder", [](Node& n) { n.m_kind = 15; }, T(37), T(37)},
        {"tool cutting part", [](Node& n) { n.m_kind = 16; }, T(40), T(40)},
        {"tool shank", [](Node& n) { n.m_kind = 17; }, T(39), T(39)},
        {"unknown kind", [](Node& n) { n.m_kind = 18; }, "", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        qvVeskanMDefNodePtr node = MakeNode(0, "N");
        // The direction is shown with two decimals, as (1.00,0.50,-1.00). All rows get all values,
        // so a label that took in a value foreign to its kind would show it; the centre, for one,
        // appears only for the rotation axis.
        node->m_direction[0] = 1.0f, node->m_direction[1] = 0.5f, node->m_direction[2] = -1.0f;
        node->m_center[0] = 3.0f, node->m_center[1] = -2.0f, node->m_center[2] = 0.25f;
        node->m_minimum = -508.0, node->m_maximum = 0.0;
        node->m_toolDiameter = 12.5;
        // The label shows only the file's name in lower case: this path becomes "part.stl".
        node->m_geometryFile = "/data/Machines/PART.STL";
        row.fill(*node);
        // Labels are made from a node alone, so these nodes need no place in the tree or the core.
        // The details flag is set both ways for each row, as it stays on from the row before.
        m_tree->SetShowDetails(false);
        EXPECT_EQ(row.shortLabel, m_tree->GetNodeLabel(*node));
        m_tree->SetShowDetails(true);
        EXPECT_EQ(row.detailed, m_tree->GetNodeLabel(*node));
    }
}

TEST_F(MachineTree, TheDetailsButtonChangesOnlyTheTexts)
{
    CoreAdd(Node::kMachine, "", Node::kTranslationAxis, "X");
    CoreAdd(Node::kTranslationAxis, "X", Node::kTransformation, "t1");
    CoreAdd(Node::kMachine, "", Node::kGeometry, "g");
    Build();
    // A selection and a folded branch are set up first, because a tree that was rebuilt instead of
    // relabelled would lose them.
    Select("g");
    m_tree->Collapse(Item("X"));
    const int image = m_tree->GetItemImage(Item("X"));
    Command(35993);
    EXPECT_TRUE(m_tree->GetShowDetails());
    // The item is found under its plain ID although its text now carries the details.
    EXPECT_EQ("t1 [" + T(3) + "]", Text(m_tree->GetItemText(Item("t1"))));
    EXPECT_EQ(Item("g"), m_tree->GetSelection());
    EXPECT_FALSE(m_tree->IsExpanded(Item("X")));
    EXPECT_EQ(image, m_tree->GetItemImage(Item("X")));
    // The same command switches back, and the short text returns.
    Command(35993);
    EXPECT_EQ("t1", Text(m_tree->GetItemText(Item("t1"))));
}

TEST_F(MachineTree, OnlyATransformationNamedAsAnAdapterFollowsTheHeads)
{
    // The name must begin with the adapter's name, but may go on after it: "head_adapter1" counts,
    // "x_head_adapter" and the shortened "head_adapte" don't.
    const struct
    {
        const char* id;
        bool adapter;
    } rows[] = {{"head_adapter1", true},
                {"x_head_adapter", false},
                {"fixture_adapter", true},
                {"workpiece_adapterB", true},
                {"head_adapte", false}};
    for (const auto& row : rows)
        CoreAdd(Node::kMachine, "", Node::kTransformation, row.id);
    // The transformations must be in the tree before their children are added to the core;
    // otherwise this build would already show the children and the notification would prove
    // nothing.
    Build();
    // Children the tree has not heard of yet.
    for (const auto& row : rows)
        CoreAdd(Node::kTransformation, row.id, Node::kGeometry, std::string(row.id) + "_g");
    m_controller.OnChangedHeads();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.id);
        // Tests both directions: an adapter has picked up its new geometry, while any other
        // transformation still lacks it in the tree.
        EXPECT_EQ(row.adapter, Item(std::string(row.id) + "_g").IsOk());
    }
}

TEST_F(MachineTree, ARealMachineShowsAsItsFile)
{
    // The core tells the controller, which builds the tree.
    m_core->LoadMachineDefinition(std::string(QV_MACHINES_DIR) + "/mill3x.xml", nullptr);
    const wxTreeItemId root = m_tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(CoreShape(), TreeShape(root));
    // Under Y the column comes before the axis Z that the file names first.
    EXPECT_EQ((Names{"column", "Z"}), ChildLabels(Item("Y")));
    // The false counts direct children only, here the four parts the tree adds below a tool.
    EXPECT_EQ(4u, m_tree->GetChildrenCount(Item("tool"), false));
    // The items were given their short texts when the machine was loaded, so the labels are
    // renewed after the switch.
    m_tree->SetShowDetails(true);
    m_tree->RefreshLabels();
    const std::string dynamic = " [" + T(12) + "]";
    EXPECT_EQ("head_table [" + T(7) + " (head, tool" + dynamic + " - bed , vise , workpiece" +
                  dynamic + ")]",
              Text(m_tree->GetItemText(Item("head_table"))));
    EXPECT_EQ("X [" + T(2) + " (1.00,0.00,0.00 " + T(8) + " [0.0 , 762.0])]",
              Text(m_tree->GetItemText(Item("X"))));
}

TEST_F(MachineTree, SelectingANodeHandsItOnAndHighlightsIt)
{
    CoreAdd(Node::kMachine, "", Node::kGeometry, "g");
    CoreAdd(Node::kMachine, "", Node::kTranslationAxis, "X");
    Build();
    Select("g");
    // Compares addresses: the controller holds the tree's own node, not a copy. That is why a
    // rebuild has to take the node away from it, as checked at the end.
    EXPECT_EQ(m_tree->GetItemNode(Item("g")), m_controller.GetSelectedMachineNode());
    EXPECT_EQ(Names{"g"}, Definition().GetHighlighted());
    Select("X");
    // The new selection replaces the highlight; g isn't kept beside X.
    EXPECT_EQ(Names{"X"}, Definition().GetHighlighted());
    // A new tree lets go of the old nodes first.
    Build();
    EXPECT_EQ(nullptr, m_controller.GetSelectedMachineNode());
}

// --- the context menu ----------------------------------------------------------

class MachineTreeMenu : public MachineTree
{
protected:
    // machine: X (axis) > t (transformation) > g (geometry); c (collision
    // check); magazine > head h > hg (geometry of the head).
    void SetUp() override
    {
        // The base comes first, as it creates the core and the empty definition that the nodes go
        // into.
        MachineTree::SetUp();
        CoreAdd(Node::kMachine, "", Node::kTranslationAxis, "X");
        CoreAdd(Node::kTranslationAxis, "X", Node::kTransformation, "t");
        CoreAdd(Node::kTransformation, "t", Node::kGeometry, "g");
        CoreAdd(Node::kMachine, "", Node::kCollisionCheck, "c");
        CoreAdd(Node::kMachine, "", Node::kMagazine, "");
        CoreAdd(Node::kMagazine, "", Node::kHead, "h");
        // The last argument names the head as owner, which marks the geometry as belonging to the
        // head and not to the machine.
        CoreAdd(Node::kHead, "h", Node::kGeometry, "hg", "h");
        Build();
    }
    void SelectMagazine()
    {
        // The magazine was added with an empty ID, so it can't be looked up by name; it is found
        // by kind among the machine's direct children.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
             child.IsOk(); child = m_tree->GetNextChild(m_tree->GetRootItem(), cookie))
            if (m_tree->GetItemNode(child)->m_kind == Node::kMagazine)
                m_tree->SelectItem(child);
    }
    std::string Deletable(const Node& node)
    {
        // Cut and delete appear together or not at all, depending on the core. The leading space
        // lets the result be appended to a menu line.
        return Definition().IsCanDelete(node) ? " 37316 37288" : "";
    }
};

TEST_F(MachineTreeMenu, AHeadsNewIdReachesEveryNodeBelowIt)
{
    // As after the property view renamed the head.
    m_tree->GetItemNode(Item("h"))->m_id = "h2";
    // Passes the renamed head's ID down as owner. Nodes outside a head keep an empty owner, and so
    // does the head itself.
    m_tree->PropagateOwnerNames();
    EXPECT_EQ("h2", m_tree->GetItemNode(Item("hg"))->m_owner);
    EXPECT_EQ("", m_tree->GetItemNode(Item("g"))->m_owner);
    EXPECT_EQ("", m_tree->GetItemNode(Item("h2"))->m_owner);
}

TEST_F(MachineTreeMenu, ItemsFollowKindEditModeAndClipboard)
{
    // Each of these strings is one submenu as Describe writes it. They are named because many rows
    // share them.
    const std::string translation = "{37295 37296 37297 37301}";
    const std::string rotation = "{37298 37299 37300 37302}";
    const std::string sets = "{37311 37312}";
    const std::string dynamic = "{37307 37317 37309 37310 37313 37308 37311 37312}";
    const std::string collision = "{37387 37294}";
    // The order of the rows matters: those that expect no paste entry although the machine is
    // selected must run before any row has copied something.
    const struct
    {
        const char* name;
        const char* select; // "" the magazine
        int kind;
        bool edit;
        const char* clipboard; // copied first; "" none
        std::string menu;
    } rows[] = {
        // Without a copy first: the clipboard keeps what a row copied.
        {"machine", "", Node::kMachine, false, "", "37286 37287"},
        {"machine editing", "", Node::kMachine, true, "",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37306} " + sets +
             " 37293 " + collision + " 37392"},
        {"transformation editing", "t", Node::kTransformation, true, "",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37390 37306} " +
             dynamic + " 37293 - 37314"},
        {"geometry", "g", Node::kGeometry, false, "", "37283 37284"},
        {"collision check", "c", Node::kCollisionCheck, false, "", ""},
        {"collision check editing", "c", Node::kCollisionCheck, true, "", "37314"},
        {"magazine", "", Node::kMagazine, false, "", ""},
        {"magazine editing", "", Node::kMagazine, true, "", "37391"},
        {"head", "h", Node::kHead, false, "", ""},
        {"a head's node shows no show or hide", "hg", Node::kGeometry, false, "", ""},
        {"a head's node editing", "hg", Node::kGeometry, true, "", "37314"},
        {"machine editing with a copy", "", Node::kMachine, true, "g",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37306} " + sets +
             " 37293 " + collision + " 37392 - 37315"},
        {"machine pastes a collision check", "", Node::kMachine, true, "c",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37306} " + sets +
             " 37293 " + collision + " 37392 - 37315"},
        {"axis", "X", Node::kTranslationAxis, false, "g", "37286 37287"},
        {"axis editing", "X", Node::kTranslationAxis, true, "g",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37390 37306} " +
             sets + " 37293 - 37314 37315"},
        {"axis takes no collision check", "X", Node::kTranslationAxis, true, "c",
         "37286 37287 - " + translation + " " + rotation + " {37303 37304 37305 37390 37306} " +
             sets + " 37293 - 37314"},
        {"geometry editing", "g", Node::kGeometry, true, "g", "37283 37284 - 37314"},
        {"head editing", "h", Node::kHead, true, "g",
         translation + " " + rotation + " {37303 37304 37305 37306} " + dynamic +
             " 37293 - 37314 37315"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row copies and selects outside edit mode and gets its own mode only afterwards, so
        // the mode of the row before has no influence.
        m_core->EditMachineDefinition(false);
        if (*row.clipboard != '\0')
        {
            Select(row.clipboard);
            Command(37314);
        }
        if (*row.select == '\0' && row.kind == Node::kMagazine)
            SelectMagazine();
        else if (*row.select == '\0')
            m_tree->SelectItem(m_tree->GetRootItem());
        else
            Select(row.select);
        // The mode is set last, just before the menu is made, because the entries depend on it.
        m_core->EditMachineDefinition(row.edit);
        // Cut and delete as far as the core lets the node go.
        std::string expected = row.menu;
        // The machine itself is left out: its menu has neither cut nor delete. For "geometry
        // editing" the line becomes "37283 37284 - 37314 37316 37288" if the core lets g go, and
        // otherwise ends with 37314.
        if (row.edit && row.kind != Node::kMachine)
        {
            const std::string cut = Deletable(*m_tree->GetItemNode(m_tree->GetSelection()));
            // The magazine's menu has no copy entry and so no separator yet; it gets one only when
            // cut and delete follow, as in "37391 - 37316 37288".
            expected += (row.kind == Node::kMagazine && !cut.empty() ? " -" : "") + cut;
        }
        // An exception is reported with the core's message as a failure of this row, and the
        // remaining rows still run.
        try
        {
            EXPECT_EQ(expected, ContextMenu());
        }
        catch (const misc::qvException& e)
        {
            ADD_FAILURE() << qvVeskExceptionHandler::GetErrorMsg(e);
        }
    }
}

TEST_F(MachineTreeMenu, ShowFullTreeOnlyWhileSomethingIsFolded)
{
    // The tree has just been built and is fully unfolded, so the extra entry is absent at first.
    Select("X");
    EXPECT_EQ("37286 37287", ContextMenu());
    // Folds a node below the selected one: the entry looks at the whole branch, not just at the
    // selected item.
    m_tree->Collapse(Item("t"));
    EXPECT_EQ("37286 37287 37282", ContextMenu());
    Command(37282);
    EXPECT_TRUE(m_tree->IsSubtreeExpanded(Item("X")));
}

TEST_F(MachineTreeMenu, VisibilityTextsFollowTheNode)
{
    Select("g");
    std::unique_ptr<wxMenu> menu = m_tree->MakeNodeContextMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(T(31), Text(menu->FindItem(GetItemIdOfCommand(37283))->GetItemLabelText()));
    EXPECT_EQ(T(32), Text(menu->FindItem(GetItemIdOfCommand(37284))->GetItemLabelText()));
    Command(37283);
    Command(37284);
    // A fresh node read from the core shows what the two commands changed there, independently of
    // the tree's own node.
    qvVeskanMDefNodePtr node = MakeNode(Node::kGeometry, "g");
    Definition().GetNodeData(*node);
    // The texts are chosen when the menu is made, so the change shows only in a new one.
    menu = m_tree->MakeNodeContextMenu();
    // The text follows the state: 31 for a visible node, 30 for a hidden one. The check below it
    // establishes that the node really is hidden now.
    EXPECT_EQ(node->m_visible ? T(31) : T(30),
              Text(menu->FindItem(GetItemIdOfCommand(37283))->GetItemLabelText()));
    EXPECT_FALSE(node->m_visible);
    EXPECT_EQ(node->m_transparency > 0.0f ? T(33) : T(32),
              Text(menu->FindItem(GetItemIdOfCommand(37284))->GetItemLabelText()));
}

TEST_F(MachineTreeMenu, TheHeadAdapterEntryNeedsAnAxisWithoutOne)
{
    m_core->EditMachineDefinition(true);
    Select("t");
    // t lies below the axis X, and that axis has no head adapter yet.
    EXPECT_NE(std::string::npos, ContextMenu().find("37390"));
    Command(37390);
    ASSERT_TRUE(Item("head_adapter").IsOk());
    Select("t");
    // The one adapter now below X rules out a second for the whole branch, whether t or X itself
    // is selected.
    EXPECT_EQ(std::string::npos, ContextMenu().find("37390"));
    Select("X");
    EXPECT_EQ(std::string::npos, ContextMenu().find("37390"));
    // No axis above: never.
    m_tree->SelectItem(m_tree->GetRootItem());
    EXPECT_EQ(std::string::npos, ContextMenu().find("37390"));
}

TEST_F(MachineTreeMenu, PasteIsEnabledOnlyWhereItFits)
{
    m_core->EditMachineDefinition(true);
    Select("g");
    // Copies a geometry, which the machine and an axis both accept.
    Command(37314);
    m_tree->SelectItem(m_tree->GetRootItem());
    EXPECT_TRUE(IsEnabledInMenu(37315));
    Select("X");
    EXPECT_TRUE(IsEnabledInMenu(37315));
    // Offered on a head, but not to be used there.
    Select("h");
    EXPECT_FALSE(IsEnabledInMenu(37315));
    // The tool-workpiece check needs workpieces and tools.
    m_tree->SelectItem(m_tree->GetRootItem());
    // The expected state is worked out from the core's two lists: one empty list is enough to
    // disable the entry.
    EXPECT_EQ(!Definition().GetWorkpieces().empty() && !Definition().GetTools().empty(),
              IsEnabledInMenu(37387));
}

TEST_F(MachineTreeMenu, ARightClickSelectsAndOpensTheMenuInTheView)
{
    const wxTreeItemId item = Item("g");
    // The event is made by hand with its item, as a right click arrives before the selection has
    // moved there. The tree must select the item first, since its menu is made for the selection.
    wxTreeEvent click(wxEVT_TREE_ITEM_RIGHT_CLICK, m_tree, item);
    click.SetPoint(wxPoint(5, 5));
    m_tree->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(item, m_tree->GetSelection());
    EXPECT_EQ((std::vector<std::string>{"37283 37284"}), m_popups);
    // The view owns the menu, so a chosen command goes to the view's handlers.
    EXPECT_EQ(m_view, m_popupOwner);
    // A collision check has nothing to offer: no menu opens.
    wxTreeEvent onCheck(wxEVT_TREE_ITEM_RIGHT_CLICK, m_tree, Item("c"));
    m_tree->GetEventHandler()->ProcessEvent(onCheck);
    // Still the one menu from the click on the geometry.
    EXPECT_EQ(1u, m_popups.size());
    // The keyboard's menu opens for the selection.
    Select("X");
    // wxDefaultPosition is how wx marks a context menu that was asked for by key, as there is no
    // mouse position to go with it.
    wxContextMenuEvent key(wxEVT_CONTEXT_MENU, m_tree->GetId(), wxDefaultPosition);
    key.SetEventObject(m_tree);
    m_tree->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(2u, m_popups.size());
}

// --- editing -------------------------------------------------------------------

class MachineTreeEditing : public MachineTreeMenu
{
protected:
    void SetUp() override
    {
        MachineTreeMenu::SetUp();
        // Comes after the base, which builds the small machine outside edit mode.
        m_core->EditMachineDefinition(true);
    }
};

TEST_F(MachineTreeEditing, NewNamesCountOnFromTheBase)
{
    m_tree->SelectItem(m_tree->GetRootItem());
    for (int i = 0; i < 3; ++i)
    {
        // A new node goes below the selected one, so the root is selected anew for every axis.
        m_tree->SelectItem(m_tree->GetRootItem());
        Command(37296);
    }
    EXPECT_TRUE(Item("Y").IsOk());
    EXPECT_TRUE(Item("Y1").IsOk());
    EXPECT_TRUE(Item("Y2").IsOk());
    EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    const struct
    {
        // A free name is returned as it is. For a taken one the number at its end is replaced by a
        // free one: with Y, Y1 and Y2 in the tree, both "Y" and "Y1" give "Y3".
        const char* base;
        const char* unique;
    } rows[] = {{"Q", "Q"},  {"Y", "Y3"}, {"Y1", "Y3"}, {"A1", "A1"},
                {"g", "g1"}, {"1", "1"},  {"t9", "t9"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.base);
        EXPECT_EQ(row.unique, m_view->MakeUniqueNodeName(row.base));
    }
    // Now A1 and 1 are taken as well. "A1" goes on to "A2", while "A" itself is still free and
    // stays without a number.
    CoreAdd(Node::kMachine, "", Node::kRotationAxis, "A1");
    CoreAdd(Node::kMachine, "", Node::kTranslationAxis, "1");
    Build();
    EXPECT_EQ("A2", m_view->MakeUniqueNodeName("A1"));
    EXPECT_EQ("A", m_view->MakeUniqueNodeName("A"));
    // The first character is never a number's.
    EXPECT_EQ("11", m_view->MakeUniqueNodeName("1"));
    // Names are kept whole, however long.
    const std::string longName(300, 'L');
    // At 300 characters the name would show any fixed limit on the way through the core, the tree
    // and the naming.
    CoreAdd(Node::kMachine, "", Node::kTransformation, longName);
    Build();
    EXPECT_EQ(longName, Text(m_tree->GetItemText(Item(longName))));
    EXPECT_EQ(longName + "1", m_view->MakeUniqueNodeName(longName));
}

TEST_F(MachineTreeEditing, PasteGivesNewIdsOnlyWhereTheOldOnesAreTaken)
{
    // Copying t takes the geometry g below it along, so a paste has to find names for two nodes.
    Select("t");
    Command(37314);
    Select("X");
    Command(37315);
    // t and g are still there: the copies are t1 and g1.
    ASSERT_TRUE(Item("t1").IsOk());
    EXPECT_EQ(Item("X"), m_tree->GetItemParent(Item("t1")));
    EXPECT_EQ(Item("t1"), m_tree->GetItemParent(Item("g1")));
    EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    // Cut and paste elsewhere: the old IDs are free again.
    Select("t");
    // Cutting removes the whole branch, so both t and g become free.
    Command(37316);
    EXPECT_FALSE(Item("t").IsOk());
    EXPECT_FALSE(Item("g").IsOk());
    m_tree->SelectItem(m_tree->GetRootItem());
    Command(37315);
    EXPECT_EQ(m_tree->GetRootItem(), m_tree->GetItemParent(Item("t")));
    EXPECT_EQ(Item("t"), m_tree->GetItemParent(Item("g")));
    EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    // The clipboard outlives a new tree.
    Build();
    // A rebuild discards the tree's nodes, so the clipboard must have its own. It keeps the
    // original ID, not the t1 that the first paste made from it.
    EXPECT_NE(nullptr, m_view->GetClipboard().node);
    EXPECT_EQ("t", m_view->GetClipboard().node->m_id);
}

TEST_F(MachineTree, DeletingAnAxisUpdatesTheAxesADeletionOfAGeometryNot)
{
    m_core->LoadMachineDefinition(std::string(QV_MACHINES_DIR) + "/mill3x.xml", nullptr);
    m_core->EditMachineDefinition(true);
    // The axis list as the controller shows it, with a mark of the test's
    // that only a new list drops.
    const auto axes = [this]
    {
        Names names;
        const qvVeskGuiState& state = m_controller.GetUIUpdateData();
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            names.push_back(axis->name);
        return names;
    };
    // The mark is an axis the core knows nothing about. It survives as long as the list is left
    // alone and vanishes once the list is made again from the machine.
    qvVeskGuiAxisRepresentation marker;
    marker.name = "marker";
    m_controller.GetUIUpdateData().AddAxis(marker);
    const Names before = axes();
    ASSERT_EQ((Names{"X", "Y", "Z", "marker"}), before);
    Select("column");
    // Deletes a geometry: the mark is still there afterwards, so the axes weren't read again.
    Command(37288);
    EXPECT_FALSE(Item("column").IsOk());
    EXPECT_EQ(before, axes());
    Select("Z");
    // Deletes an axis along with what hangs below it, here the spindle. The list is then made
    // anew, without Z and without the mark.
    Command(37288);
    EXPECT_FALSE(Item("Z").IsOk());
    EXPECT_FALSE(Item("spindle").IsOk());
    EXPECT_EQ((Names{"X", "Y"}), axes());
    EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
}

TEST_F(MachineTreeEditing, ARefusedEditIsToldOnceAndTheTreeFollowsTheCore)
{
    // The core holds a node the tree has not heard of, so the tree's new name
    // is taken there: the core refuses, partway through a paste.
    const struct
    {
        const char* name;
        int parentKind;
        const char* parent;
        int kind;
        const char* taken;
        std::function<void()> edit;
    } rows[] = {
        {"add", Node::kMachine, "", Node::kTranslationAxis, "Z",
         [this]
         {
             // The tree doesn't know the core's Z and takes the name for free, so the refusal
             // comes from the core.
             m_tree->SelectItem(m_tree->GetRootItem());
             Command(37297);
         }},
        {"paste", Node::kTranslationAxis, "X", Node::kGeometry, "g1",
         [this]
         {
             // In the tree t1 and g1 both look free. The paste first creates t1, then fails on g1,
             // which the core already has below X.
             Select("t");
             Command(37314);
             Select("X");
             Command(37315);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CoreAdd(row.parentKind, row.parent, row.kind, row.taken);
        std::string expected;
        try
        {
            // Adds the same node a second time on purpose: the core's refusal provides the message
            // that the edit must show later.
            CoreAdd(row.parentKind, row.parent, row.kind, row.taken);
        }
        catch (const misc::qvException& e)
        {
            expected = qvVeskExceptionHandler::GetErrorMsg(e);
        }
        ASSERT_FALSE(expected.empty());
        // Collects the texts of message boxes while the edit runs, so the comparison also proves
        // that there was exactly one.
        qvguitest::BoxRecorder boxes;
        row.edit();
        EXPECT_EQ(Names{expected}, boxes.Texts());
        // The node the tree didn't know is now shown: after a refusal the tree is brought in line
        // with the core.
        EXPECT_TRUE(Item(row.taken).IsOk());
        EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    }
    // What the paste made before the refusal stays, in the core and the tree.
    EXPECT_EQ(Item("X"), m_tree->GetItemParent(Item("t1")));
}

TEST_F(MachineTreeEditing, SetsAndChecksAreBuiltBelowTheSelection)
{
    Select("X");
    // Builds a transformation with a whole set of nodes below X and selects the transformation,
    // which is where the next checks pick it up.
    Command(37311);
    const wxTreeItemId set = m_tree->GetSelection();
    const Node* transformation = m_tree->GetItemNode(set);
    ASSERT_NE(nullptr, transformation);
    EXPECT_EQ(T(146, "qvVeskan"), transformation->m_id);
    EXPECT_EQ((Names{T(43, "qvVeskan"), T(151, "qvVeskan"), T(49, "qvVeskan"), T(81, "qvVeskan"),
                     T(44, "qvVeskan")}),
              ChildLabels(set));
    // The tool path gets a file name made from its own ID and ".asc".
    EXPECT_EQ(T(44, "qvVeskan") + ".asc",
              m_tree->GetItemNode(Item(T(44, "qvVeskan")))->m_geometryFile);
    // Below a head every node is the head's.
    Select("h");
    Command(37312);
    const wxTreeItemId tools = m_tree->GetSelection();
    EXPECT_EQ(T(147, "qvVeskan"), m_tree->GetItemNode(tools)->m_id);
    // The owner is passed down: the set's transformation and the tool below it both belong to h.
    EXPECT_EQ("h", m_tree->GetItemNode(tools)->m_owner);
    wxTreeItemIdValue cookie;
    const wxTreeItemId tool = m_tree->GetFirstChild(tools, cookie);
    EXPECT_EQ(Node::kTool, m_tree->GetItemNode(tool)->m_kind);
    EXPECT_EQ("h", m_tree->GetItemNode(tool)->m_owner);
    EXPECT_EQ(4u, m_tree->GetChildrenCount(tool, false));
    EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    // The tool-workpiece check takes both lists.
    m_tree->SelectItem(m_tree->GetRootItem());
    // The two sets made above supply the workpiece and the tool that this entry needs.
    Command(37387);
    const Node* check = m_tree->GetItemNode(m_tree->GetSelection());
    ASSERT_NE(nullptr, check);
    EXPECT_EQ(Node::kCollisionCheck, check->m_kind);
    EXPECT_EQ(T(149, "qvVeskan"), check->m_id);
    // The groups are compared with the core's lists, the order of the names included.
    EXPECT_EQ(Definition().GetWorkpieces(), check->m_group1);
    EXPECT_EQ(Definition().GetTools(), check->m_group2);
}

TEST_F(MachineTreeEditing, AGeometryAsksForItsFile)
{
    const struct
    {
        const char* name;
        int answer;
        bool added;
    } rows[] = {{"cancelled", platform::kit::kKitFileCancel, false},
                {"chosen", platform::kit::kKitFileOk, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string filter;
        bool open = false;
        // Answers in place of the file dialog and checks what it was asked. The variables are
        // captured by reference, so each row installs a runner of its own.
        platform::kit::SetFileDialogRunner(
            [&](bool isOpen, const std::string& extension, const std::string& initial,
                const std::string& f, std::string& path)
            {
                open = isOpen;
                filter = f;
                EXPECT_EQ("stl", extension);
                EXPECT_EQ("*.stl", initial);
                // The path is filled in even when the answer is cancel, so the first row also
                // proves that a path without consent is ignored.
                path = std::string(QV_MACHINES_DIR) + "/vise.stl";
                return row.answer;
            });
        Select("t");
        qvguitest::BoxRecorder boxes;
        Command(37293);
        EXPECT_TRUE(open);
        // Description and pattern alternate, separated by bars, and two bars end the list. The
        // second description has no text before its bracket.
        EXPECT_EQ(T(47, "qvVeskan") + " (*.stl)|*.stl| (*.asc)|*.asc||", filter);
        const wxTreeItemId item = Item(T(38, "qvVeskan"));
        // The cancelled row has to come first: once the geometry has been added, its name would be
        // found in either case.
        EXPECT_EQ(row.added, item.IsOk());
        if (item.IsOk())
        {
            EXPECT_EQ(std::string(QV_MACHINES_DIR) + "/vise.stl",
                      m_tree->GetItemNode(item)->m_geometryFile);
        }
        // Cancelling is no error and brings up no message.
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(CoreShape(), TreeShape(m_tree->GetRootItem()));
    }
}

TEST_F(MachineTreeEditing, SaveWithoutAFileNameAsksWhereToSave)
{
    // The command asks for a place only while the machine has no file name, so this has to hold
    // from the start.
    ASSERT_TRUE(m_core->GetMachineFileName().empty());
    int dialogs = 0;
    platform::kit::SetFileDialogRunner(
        [&](bool open, const std::string& extension, const std::string& initial,
            const std::string& filter, std::string&)
        {
            ++dialogs;
            EXPECT_FALSE(open);
            EXPECT_EQ("xml", extension);
            EXPECT_EQ("*.xml", initial);
            EXPECT_EQ(T(1, "qvVeskan") + " (*.xml)|*.xml| All files (*.*)|*.*||", filter);
            // Cancelling ends the save here, so the test writes no machine file.
            return platform::kit::kKitFileCancel;
        });
    qvguitest::BoxRecorder boxes;
    Command(35996);
    EXPECT_EQ(1, dialogs);
    EXPECT_TRUE(boxes.Texts().empty());
}

} // namespace machinetreetest

namespace machinetreetest
{

TEST_F(MachineTree, ToolbarButtonsFollowTheCore)
{
    const auto state = [this](int command)
    {
        // Asks the view as the toolbar would. The tick is counted only if a handler set one, so a
        // button without a ticked state reads the same as one that isn't ticked.
        wxUpdateUIEvent event(GetItemIdOfCommand(command));
        event.SetEventObject(m_view);
        m_view->GetEventHandler()->ProcessEvent(event);
        return std::string(event.GetEnabled() ? "enabled" : "disabled") +
               (event.GetSetChecked() && event.GetChecked() ? " ticked" : "");
    };
    const struct
    {
        const char* name;
        bool edit;
        bool disableConfig;
        // A disabled configuration outweighs the mode: the last row is in edit mode, yet its
        // button is neither enabled nor ticked.
        const char* editButton;
    } rows[] = {{"viewing", false, false, "enabled"},
                {"editing", true, false, "enabled ticked"},
                {"configuration disabled", true, true, "disabled"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_core->EditMachineDefinition(row.edit);
        m_core->SetDisableMachineConfig(row.disableConfig);
        EXPECT_EQ(row.editButton, state(35997));
        EXPECT_EQ("enabled", state(35994));
        EXPECT_EQ("enabled", state(35996));
    }
    EXPECT_EQ("enabled", state(35993));
    Command(35993);
    EXPECT_EQ("enabled ticked", state(35993));
    // The frame's menu reaches the view first.
    wxCommandEvent fromMenu(wxEVT_MENU, GetItemIdOfCommand(35993));
    // Sent to the frame and not to the view. The details were switched on just above, so finding
    // them off proves that the view handled the command.
    m_frame->ProcessWindowEvent(fromMenu);
    EXPECT_FALSE(m_tree->GetShowDetails());
    // The edit button switches the core's mode through the controller.
    m_core->SetDisableMachineConfig(false);
    // The last row left edit mode on and the configuration disabled. Both are undone so that the
    // button is usable and has something to switch.
    m_core->EditMachineDefinition(false);
    Command(35997);
    EXPECT_TRUE(m_core->IsMachineInEditMode());
}

} // namespace machinetreetest

namespace machinetreetest
{

TEST_F(MachineTreeEditing, ShowAndHideReachTheDynamicElementsBelow)
{
    Select("X");
    Command(37311);
    // Reads the state from the core by kind and name, as the commands must change the machine and
    // not just the tree.
    const auto visible = [this](int kind, int name)
    {
        qvVeskanMDefNodePtr node = MakeNode(kind, T(name, "qvVeskan"));
        Definition().GetNodeData(*node);
        return node->m_visible;
    };
    const struct
    {
        int kind;
        int name;
        // The fixture is the exception: it isn't among the dynamic elements and stays visible in
        // both passes.
        bool follows;
    } members[] = {{Node::kWorkpiece, 43, true},
                   {Node::kStock, 49, true},
                   {Node::kInitialStock, 81, true},
                   {Node::kToolPath, 44, true},
                   {Node::kFixture, 151, false}};
    // Hiding comes first, as the elements start out visible; the second pass then shows that they
    // come back.
    for (const bool show : {false, true})
    {
        SCOPED_TRACE(show);
        // Building the set moved the selection to its transformation, so X has to be selected
        // again before the command.
        Select("X");
        Command(show ? 37286 : 37287);
        for (const auto& member : members)
        {
            SCOPED_TRACE(member.kind);
            EXPECT_EQ(member.follows ? show : true, visible(member.kind, member.name));
        }
    }
}

} // namespace machinetreetest
