/*
 * Checks the services that the frame offers a module through its factory: context menus, toolbars,
 * docked bars, dialog wrappers, bare controls and callbacks. The fixture creates a controller with
 * its frame, asks the frame for the factory and replaces the popup runner with one that records
 * the menu and returns at once, so no test waits for a user. A context menu is opened first and
 * shown only when events are pumped, which is why the menu tests check it in two steps. Wrappers
 * and windows have separate lifetimes, and several tests delete the window first and the wrapper
 * afterwards. Registrations and flags that outlive a fixture are reset in TearDown.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarEx.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskGridCtrl.h"
#include "gui/shell/qvVeskGuiDialogEx.h"
#include "gui/shell/qvVeskMenuResources.h"
#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskToolbarEx.h"
#include "gui/shell/tests/qvFactoryClient.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "platform/kit/qvBcgResizeManager.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_gui_factory
{
namespace
{

using namespace platform::kit;
using qvshelltest::PumpUntil;

// A menu resource of another module.
const int kModuleMenu = 30001;
// The View toolbar: small 143, large 186; its first button and a later one.
const int kViewSmall = 143;
const int kViewLarge = 186;
const int kFitToScreen = 35916;
const int kIsometric = 35915;
const int kTop = 35912;

// The label keeps any mnemonic and accelerator text, so comparisons see exactly what the menu item
// was given.
std::string Label(const wxMenuItem& item)
{
    return item.GetItemLabel().utf8_string();
}

// Every item's label in a pre-order walk, separators as "-".
void Labels(const wxMenu& menu, std::vector<std::string>& labels)
{
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        // The parent's label is written before those of its submenu, the same order in which the
        // text function is expected to be asked.
        labels.push_back(item->IsSeparator() ? "-" : Label(*item));
        if (item->GetSubMenu() != nullptr)
            Labels(*item->GetSubMenu(), labels);
    }
}

// The caller owns the returned menu and must hand it on, either to AppendSubMenu or to a
// unique_ptr. The text "-" stands for a separator, matching what Labels writes.
wxMenu* Popup(std::vector<std::string> items)
{
    auto* menu = new wxMenu;
    for (const std::string& item : items)
    {
        if (item == "-")
            menu->AppendSeparator();
        else
            menu->Append(wxID_ANY, wxString::FromUTF8(item));
    }
    return menu;
}

// What a module hands the frame's services.
int g_layouts = 0;
// The layout callback is a plain function pointer and can't capture anything, so the count is kept
// in a global that the test sets to zero first.
void CountLayout(qvBcgFrame*)
{
    ++g_layouts;
}
void Prompt(unsigned command, std::string& text)
{
    // The command number in the text shows that the frame passed on the command it was asked
    // about.
    text = "module " + std::to_string(command);
}
int g_lookups = 0;
void Lookup(int, int& a, int& b, int& c, int& d, int& e, int& f)
{
    ++g_lookups;
    // All six results are set to -1, as the test is interested only in how often the lookup is
    // called.
    a = b = c = d = e = f = -1;
}

class NotedProcess : public qvIProgressProcess
{
public:
    // Returns 0, which can be told apart from the -1 that Execute gives when the frame has no
    // controller.
    int Run(qvIProgressHandler* handler) override
    {
        ranWith = handler;
        return 0;
    }
    qvIProgressHandler* ranWith = nullptr;
};

// The frame of a controller over the core stand-in, and its factory as a
// module gets it: by message 0x62B to the frame's window.
class GuiFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        // The flag is global and decides which toolbar resource is used, so it is set before the
        // GUI is created.
        qvVeskGuiFlags::SetLargeIcons(false);
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        // The message result is a plain integer turned back into a pointer. It must therefore
        // already point to the factory part of the frame, since this cast can't adjust it.
        m_factory = reinterpret_cast<qvVeskGuiFactory*>(
            SendWindowMessage(m_frame->GetFrameHandle(), kMsgGuiFactory, 0, 0));
        ASSERT_NE(nullptr, m_factory);
        // The runner captures this fixture, so the previous one has to be put back before the
        // fixture is destroyed.
        m_previousPopups = SetPopupMenuRunner(
            [this](wxWindow* owner, wxMenu& menu, const wxPoint&)
            {
                // Only the latest popup is kept, while m_popups goes on counting.
                m_shown.clear();
                Labels(menu, m_shown);
                // Noted during the popup, because the menu counts as closed again once the runner
                // has returned.
                m_openWhileShown = m_factory->IsContextMenuOpen();
                ++m_popups;
                // A choice is sent by the test itself.
                if (m_choose)
                    m_choose(owner, menu);
                // Tells the caller that nothing was picked. A test that wants a choice sends the
                // command through m_choose instead.
                return wxID_NONE;
            });
        // The record of text calls is kept outside the fixture, so whatever an earlier test left
        // there is taken and dropped.
        qvfactoryclient::TakeTextCalls();
    }
    void TearDown() override
    {
        // The runners and the menu resource may hold lambdas that refer to the fixture or to a
        // test's locals, so they are withdrawn before anything is shut down.
        SetPopupMenuRunner(m_previousPopups);
        SetColourDialogRunner(nullptr);
        RegisterMenuResource(kModuleMenu, nullptr);
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Pending events are handled after the shutdown but while wx is still held.
        PumpPending();
        qvVeskGuiFlags::SetLargeIcons(false);
        ReleaseWx();
    }

    // What the window system tells a window whose size changed.
    static void Resized(wxWindow& window, const wxSize& size)
    {
        // The event is also sent by hand, so the layout has run by the time this returns, whether
        // or not the platform sends its own size event.
        window.SetSize(size);
        wxSizeEvent event(size, window.GetId());
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    }

    // The windows behind a toolbar's and a bar's wrappers.
    static qvVeskToolbarEx* ToolbarOf(qvVeskGuiToolbarWrapper* wrapper)
    {
        // Gives null when the wrapper has no window or the window is of another class, so the
        // tests assert the result before using it.
        return dynamic_cast<qvVeskToolbarEx*>(ToWindow(wrapper->GetHwnd()));
    }
    static qvVeskBarEx* BarOf(qvVeskGuiBarWrapper* wrapper)
    {
        return dynamic_cast<qvVeskBarEx*>(ToWindow(wrapper->GetHwnd()));
    }
    // A View toolbar in the parent (null: the frame's).
    qvVeskGuiToolbarWrapper* MakeViewToolbar(wxWindow* parent, int width)
    {
        return m_factory->CreateToolbarEx(ToHandle(parent), kViewSmall, kViewLarge, width);
    }

    // A plain window of the test, in the frame.
    wxPanel* MakePanel(const wxSize& size)
    {
        // The panel belongs to the frame, which deletes it if the test hasn't done so.
        auto* panel = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, size);
        return panel;
    }

    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    qvVeskFrame* m_frame = nullptr;
    qvVeskGuiFactory* m_factory = nullptr;
    qvKitPopupMenuRunner m_previousPopups;
    std::vector<std::string> m_shown;
    bool m_openWhileShown = false;
    int m_popups = 0;
    // Empty unless a test sets it. It runs inside the popup, with the menu's owner and the menu
    // itself, and plays the part of the user.
    std::function<void(wxWindow*, wxMenu&)> m_choose;
};

TEST_F(GuiFactory, TheFrameHandsOutItsFactoryOnItsMessage)
{
    // The frame has more than one base, and the factory part may lie at another address than the
    // frame. The static_cast makes that adjustment, so equality shows that the message returned
    // the right part.
    EXPECT_EQ(static_cast<qvVeskGuiFactory*>(m_frame), m_factory);
    EXPECT_EQ(m_frame->qvBcgFrame::GetModuleState(), m_factory->GetModuleState());
}

// The module's text function names the items of its menu by number.
struct MenuCase
{
    const char* name;
    // Builds a new menu on each call. The registered resource wraps it in a unique_ptr and so
    // takes ownership.
    std::function<wxMenu*()> build;
    // The numbers passed to the text function, in the order of the calls.
    std::vector<int> calls;
    // The labels of the menu that finally pops up, which can be fewer than the items that were
    // numbered.
    std::vector<std::string> shown;
};

class ContextMenuNumbering : public GuiFactory, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(ContextMenuNumbering, NumbersItemsFromTheTopAndShowsTheFirstPopup)
{
    const MenuCase& c = GetParam();
    RegisterMenuResource(kModuleMenu, [&c] { return std::unique_ptr<wxMenu>(c.build()); });
    qvfactoryclient::ShowContextMenu(*m_factory, kModuleMenu);
    // Nothing has been pumped yet, so the items must be numbered and named as soon as the menu is
    // opened, not when it is shown.
    EXPECT_EQ(c.calls, qvfactoryclient::TakeTextCalls());
    EXPECT_TRUE(m_factory->IsContextMenuOpen());
    // The menu counts as open from the request on, but the runner is called only while events are
    // pumped.
    ASSERT_TRUE(PumpUntil([this] { return m_popups == 1; }));
    EXPECT_EQ(c.shown, m_shown);
    EXPECT_TRUE(m_openWhileShown);
    // Closing needs no call from the module: the menu is closed once the popup has returned.
    EXPECT_FALSE(m_factory->IsContextMenuOpen());
}

const MenuCase kMenuCases[] = {
    // A (A1, A2), B: a submenu's first item takes its parent's number.
    {"SubmenuThenItem",
     []
     {
         // A is 0, A1 is 0 again and A2 is 1. The submenu takes up one place for itself and two
         // for its items, so B is 3. Because B is a plain item, the whole menu is shown rather
         // than the first submenu.
         auto* menu = new wxMenu;
         menu->AppendSubMenu(Popup({"A1", "A2"}), "A");
         menu->Append(wxID_ANY, "B");
         return menu;
     },
     {0, 0, 1, 3},
     {"text 0", "text 0", "text 1", "text 3"}},
    // Separators keep their place in the count and their look.
    {"SeparatorsCount",
     [] {
         // X is 0 and the separator uses up 1 without a call to the text function, so Y is 2.
         return Popup({"X", "-", "Y"});
     },
     {0, 2},
     {"text 0", "-", "text 2"}},
    // A menu of popups shows its first; the others are numbered too.
    {"MenuBarShowsItsFirstPopup",
     []
     {
         // P and X are 0 and Y is 1. P with its two items fills three places, so Q and its first
         // item Z are both 3. The popup holds only the contents of P.
         auto* menu = new wxMenu;
         menu->AppendSubMenu(Popup({"X", "Y"}), "P");
         menu->AppendSubMenu(Popup({"Z"}), "Q");
         return menu;
     },
     {0, 0, 1, 3, 3},
     {"text 0", "text 1"}},
};

// The name becomes part of the test's name, so it must be unique and consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Menus, ContextMenuNumbering, ::testing::ValuesIn(kMenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info)
                         { return std::string(info.param.name); });

TEST_F(GuiFactory, AContextMenuClosedBeforeItShowsNeverShows)
{
    RegisterMenuResource(kModuleMenu, [] { return std::unique_ptr<wxMenu>(Popup({"X"})); });
    m_factory->ShowContextMenu(kModuleMenu, nullptr);
    ASSERT_TRUE(m_factory->IsContextMenuOpen());
    // The menu is closed before any event is pumped, so the runner can't have been called yet.
    m_factory->CloseContextMenu();
    EXPECT_FALSE(m_factory->IsContextMenuOpen());
    // The condition never becomes true, so this pumps until its limit of 100 is used up and gives
    // a request that wasn't withdrawn the chance to show.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(0, m_popups);

    // Without a text function the items keep their texts; an unknown menu
    // opens nothing.
    m_factory->ShowContextMenu(kModuleMenu, nullptr);
    // The count is still 0 from the first part, so reaching 1 means that this second request was
    // shown.
    ASSERT_TRUE(PumpUntil([this] { return m_popups == 1; }));
    EXPECT_EQ(std::vector<std::string>{"X"}, m_shown);
    m_factory->ShowContextMenu(kModuleMenu + 1, nullptr);
    // No menu is registered under the next number, so the request must not leave the factory in
    // the open state.
    EXPECT_FALSE(m_factory->IsContextMenuOpen());
}

TEST_F(GuiFactory, AChosenCommandReachesTheModulesCommandTarget)
{
    const int command = 37999;
    RegisterMenuResource(kModuleMenu,
                         [command]
                         {
                             auto menu = std::make_unique<wxMenu>();
                             // Command numbers and wx ids are different number ranges. The kit's
                             // conversion is needed here and its inverse in the handler, otherwise
                             // the received value wouldn't compare with the command.
                             menu->Append(GetWxCommandId(command), "Pick");
                             return menu;
                         });
    wxPanel* target = MakePanel(wxSize(10, 10));
    int received = 0;
    // The handler refers to a local variable, which is good only because no menu event is sent to
    // the panel after the test body.
    target->Bind(wxEVT_MENU, [&received](wxCommandEvent& event)
                 { received = GetCommandOfWxId(event.GetId()); });
    m_factory->AddCommandTarget(ToHandle(target));
    // The user picks the item: the menu's owner gets the command.
    m_choose = [command](wxWindow* owner, wxMenu&)
    {
        // The event goes to the window that owns the menu and not to the panel, so it reaches the
        // panel only if the frame forwards commands to its registered targets.
        wxCommandEvent pick(wxEVT_MENU, GetWxCommandId(command));
        owner->GetEventHandler()->ProcessEvent(pick);
    };
    m_factory->ShowContextMenu(kModuleMenu, nullptr);
    ASSERT_TRUE(PumpUntil([this] { return m_popups == 1; }));
    // The choice is made inside the runner, so the command has arrived by the time the popup has
    // returned.
    EXPECT_EQ(command, received);
    // Removal only takes the window off the list. The panel itself stays alive as a child of the
    // frame.
    m_factory->RemoveCommandTarget(ToHandle(target));
    EXPECT_TRUE(m_frame->GetCommandTargets().end() ==
                std::find(m_frame->GetCommandTargets().begin(), m_frame->GetCommandTargets().end(),
                          target));
}

// Which resource a toolbar comes from, by the large-icons flag.
TEST_F(GuiFactory, AToolbarComesFromTheResourceOfTheIconSize)
{
    const struct
    {
        bool large;
        int small;
        int largeResource;
        int expected;
    } cases[] = {
        {false, kViewSmall, kViewLarge, kViewSmall},
        {true, kViewSmall, kViewLarge, kViewLarge},
        // One resource for both sizes gives the same toolbar either way.
        {false, kViewSmall, kViewSmall, kViewSmall},
        {true, kViewSmall, kViewSmall, kViewSmall},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.large) + " " + std::to_string(c.largeResource));
        // The flag is set before the toolbar is created, since it selects the resource at that
        // moment.
        qvVeskGuiFlags::SetLargeIcons(c.large);
        qvVeskGuiToolbarWrapper* wrapper =
            m_factory->CreateToolbarEx(nullptr, c.small, c.largeResource, 0);
        ASSERT_NE(nullptr, wrapper->GetHwnd());
        wxWindow* toolbar = ToWindow(wrapper->GetHwnd());
        // The toolbar's window id is its resource number, which shows the choice: with large icons
        // and the pair 143 and 186 it is 186.
        EXPECT_EQ(c.expected, toolbar->GetId());
        // Without a parent: a hidden child of the frame.
        EXPECT_EQ(m_frame, toolbar->GetParent());
        EXPECT_FALSE(toolbar->IsShown());
        m_factory->DestroyToolbarEx(wrapper);
    }
}

TEST_F(GuiFactory, AToolbarInTheModulesWindowSpansItsWidthWithoutGripper)
{
    wxPanel* parent = MakePanel(wxSize(400, 100));
    // The requested 321 is smaller than the parent's 400, so the check below can tell the argument
    // from the parent's own width.
    qvVeskGuiToolbarWrapper* wrapper = MakeViewToolbar(parent, 321);
    auto* toolbar = ToolbarOf(wrapper);
    ASSERT_NE(nullptr, toolbar);
    EXPECT_EQ(parent, toolbar->GetParent());
    EXPECT_TRUE(toolbar->IsShown());
    // The gripper is for dragging a docked toolbar, and one that sits in a module's window has to
    // do without it.
    EXPECT_EQ(0, toolbar->GetWindowStyleFlag() & wxAUI_TB_GRIPPER);
    const wxRect rect = toolbar->GetRect();
    EXPECT_EQ(wxPoint(0, 0), rect.GetPosition());
    EXPECT_EQ(321, rect.width);
    // Only the width comes from the caller. The height is the one the toolbar itself finds best.
    EXPECT_EQ(toolbar->GetBestSize().y, rect.height);
    // A toolbar whose window went with its parent is still destroyed safely;
    // a parent that is gone makes a toolbar without window.
    const HWND gone = ToHandle(parent);
    // wx deletes the toolbar along with its parent. The wrapper remains and has to notice this
    // before it is destroyed in turn.
    parent->Destroy();
    m_factory->DestroyToolbarEx(wrapper);
    m_factory->DestroyToolbarEx(nullptr);
    // The handle was taken while the panel existed and now names no window. The result is still a
    // wrapper, not null, so a module must look at GetHwnd.
    qvVeskGuiToolbarWrapper* orphan = m_factory->CreateToolbarEx(gone, kViewSmall, kViewLarge, 10);
    ASSERT_NE(nullptr, orphan);
    EXPECT_EQ(nullptr, orphan->GetHwnd());
    // Without a window the wrapper answers queries with -1 instead of reaching for a toolbar.
    EXPECT_EQ(-1, orphan->GetComboSelection(kTop));
    m_factory->DestroyToolbarEx(orphan);
}

TEST_F(GuiFactory, ComboBoxesReplaceButtonsOnlyWithItems)
{
    qvVeskGuiToolbarWrapper* wrapper =
        qvfactoryclient::CreateToolbar(*m_factory, nullptr, kViewSmall, 300);
    auto* toolbar = ToolbarOf(wrapper);
    ASSERT_NE(nullptr, toolbar);
    const int id = GetItemIdOfCommand(kIsometric);
    // The position is remembered so that the later checks can show that the box took the button's
    // place and wasn't added at the end.
    const int index = toolbar->GetToolIndex(id);

    // An empty list leaves the button; a plain button has no selection.
    EXPECT_EQ(-1, qvfactoryclient::AddComboBox(*wrapper, kIsometric, {}));
    // A tool that carries no window is still an ordinary button.
    EXPECT_EQ(nullptr, toolbar->FindTool(id)->GetWindow());
    EXPECT_EQ(-1, wrapper->GetComboSelection(kFitToScreen));
    // A command that isn't on the toolbar gets the same -1 as a button without a box.
    EXPECT_EQ(-1, wrapper->GetComboSelection(12345));

    // Items: a combo box in the button's place, the first item selected.
    EXPECT_EQ(0, qvfactoryclient::AddComboBox(*wrapper, kIsometric, {"one", "two", "three"}));
    EXPECT_EQ(index, toolbar->GetToolIndex(id));
    // The box is the window of the tool, found under the same item id as the button had.
    auto* combo = dynamic_cast<wxChoice*>(toolbar->FindTool(id)->GetWindow());
    ASSERT_NE(nullptr, combo);
    ASSERT_EQ(3u, combo->GetCount());
    EXPECT_EQ("two", combo->GetString(1).utf8_string());

    // Selecting notifies; an item past the list changes nothing.
    std::vector<int> notices;
    // Choice events are command events and travel from the box up to its parent, so listening on
    // the toolbar is enough.
    toolbar->Bind(wxEVT_CHOICE,
                  [&notices](wxCommandEvent& event) { notices.push_back(event.GetInt()); });
    const struct
    {
        int item;
        int selection;
        std::vector<int> notices;
    } selects[] = {{2, 2, {2}}, {3, 2, {2}}, {-1, 2, {2}}, {0, 0, {2, 0}}};
    // The rows build on each other. Item 2 is selected and notified. Items 3 and -1 lie outside 0
    // to 2, so the selection stays at 2 without a notice. Item 0 then adds the second notice.
    for (const auto& s : selects)
    {
        SCOPED_TRACE(s.item);
        wrapper->SelectComboItem(kIsometric, s.item);
        EXPECT_EQ(s.selection, wrapper->GetComboSelection(kIsometric));
        EXPECT_EQ(s.notices, notices);
    }
    // Selecting on a plain button does nothing.
    wrapper->SelectComboItem(kTop, 0);
    EXPECT_EQ(-1, wrapper->GetComboSelection(kTop));

    // A new list replaces the box in the same place.
    EXPECT_EQ(0, qvfactoryclient::AddComboBox(*wrapper, kIsometric, {"only"}));
    EXPECT_EQ(index, toolbar->GetToolIndex(id));
    // The pointer is fetched again because the earlier box has been replaced and must not be used
    // any more.
    combo = dynamic_cast<wxChoice*>(toolbar->FindTool(id)->GetWindow());
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(1u, combo->GetCount());
    m_factory->DestroyToolbarEx(wrapper);
}

TEST_F(GuiFactory, ButtonStylesCarryTheCheckedBit)
{
    qvVeskGuiToolbarWrapper* wrapper = MakeViewToolbar(nullptr, 0);
    auto* toolbar = ToolbarOf(wrapper);
    ASSERT_NE(nullptr, toolbar);
    const int id = GetItemIdOfCommand(kTop);
    EXPECT_FALSE(wrapper->IsButtonChecked(kTop));
    wrapper->SetButtonStyle(kTop, qvVeskGuiToolbarWrapper::kStyleChecked);
    EXPECT_TRUE(wrapper->IsButtonChecked(kTop));
    // The return value is the state after the toggle: the checked button gives false first, then
    // true.
    EXPECT_FALSE(wrapper->ToggleButtonCheck(kTop));
    EXPECT_TRUE(wrapper->ToggleButtonCheck(kTop));
    // The style is replaced as a whole and not added to, so setting only the disabled bit also
    // removes the check.
    wrapper->SetButtonStyle(kTop, qvVeskGuiToolbarWrapper::kStyleDisabled);
    EXPECT_FALSE(wrapper->IsButtonChecked(kTop));
    EXPECT_NE(0, toolbar->FindTool(id)->GetState() & wxAUI_BUTTON_STATE_DISABLED);
    // Bit 0x10 is not the checked bit.
    wrapper->SetButtonStyle(kTop, 0x10);
    EXPECT_FALSE(wrapper->IsButtonChecked(kTop));
    // Unknown commands.
    EXPECT_FALSE(wrapper->IsButtonChecked(12345));
    // An unknown command gives false both times, so false from a toggle doesn't prove that a
    // button was switched off.
    EXPECT_FALSE(wrapper->ToggleButtonCheck(12345));
    EXPECT_EQ(-1, wrapper->GetButtonImage(12345));

    // The image of another button, shown now.
    const int image = wrapper->GetButtonImage(kFitToScreen);
    // The index must be valid before it is given to another button, as -1 is the answer for an
    // unknown command.
    ASSERT_GE(image, 0);
    // The two images have to differ at first, otherwise the check after the change would prove
    // nothing.
    EXPECT_NE(image, wrapper->GetButtonImage(kTop));
    wrapper->SetButtonImage(kTop, image);
    EXPECT_EQ(image, wrapper->GetButtonImage(kTop));
    m_factory->DestroyToolbarEx(wrapper);
}

TEST_F(GuiFactory, TheTextFunctionNamesButtonsAndTheirTips)
{
    qvVeskGuiToolbarWrapper* wrapper = MakeViewToolbar(nullptr, 0);
    auto* toolbar = ToolbarOf(wrapper);
    ASSERT_NE(nullptr, toolbar);
    const int id = GetItemIdOfCommand(kTop);
    // Before: the kit's own tip, the command as a number.
    EXPECT_EQ(std::to_string(kTop), toolbar->GetToolTipText(id).utf8_string());
    qvfactoryclient::SetTextFunction(*wrapper, false);
    const std::vector<int> calls = qvfactoryclient::TakeTextCalls();
    // A toolbar passes the command itself to the text function, unlike a context menu, which
    // passes a number counted from the top.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), kTop));
    // The same text is used for the label and the tip, and it takes the place of the number shown
    // before.
    EXPECT_EQ(qvfactoryclient::TextOf(kTop), toolbar->FindTool(id)->GetLabel().utf8_string());
    EXPECT_EQ(qvfactoryclient::TextOf(kTop), toolbar->GetToolTipText(id).utf8_string());
    m_factory->DestroyToolbarEx(wrapper);
}

TEST_F(GuiFactory, ClicksAndStateUpdatesRunInsideTheClickFlag)
{
    wxPanel* parent = MakePanel(wxSize(400, 60));
    qvVeskGuiToolbarWrapper* wrapper = MakeViewToolbar(parent, 400);
    auto* toolbar = ToolbarOf(wrapper);
    ASSERT_NE(nullptr, toolbar);
    // Receives one entry from the click handler and one from the first state update after it.
    std::vector<bool> seen;
    toolbar->Bind(wxEVT_LEFT_DOWN,
                  [&seen, wrapper](wxMouseEvent& event)
                  {
                      // The flag is read while the event is being handled, the only time it should
                      // be set. Skip then lets the toolbar's own handling go on.
                      seen.push_back(wrapper->IsInMouseClick());
                      event.Skip();
                  });
    toolbar->Bind(wxEVT_UPDATE_UI,
                  [&seen, wrapper](wxUpdateUIEvent& event)
                  {
                      // An update can send many events, so only the first one after the click is
                      // noted. This keeps the expected list at two entries.
                      if (seen.size() == 1)
                          seen.push_back(wrapper->IsInMouseClick());
                      event.Skip();
                  });
    EXPECT_FALSE(wrapper->IsInMouseClick());
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(toolbar);
    // The event is passed to the toolbar itself, and the flag must be down again as soon as this
    // call returns.
    toolbar->ProcessEvent(down);
    EXPECT_FALSE(wrapper->IsInMouseClick());
    wrapper->UpdateButtons();
    EXPECT_FALSE(wrapper->IsInMouseClick());
    EXPECT_EQ((std::vector<bool>{true, true}), seen);
    m_factory->DestroyToolbarEx(wrapper);
}

TEST_F(GuiFactory, TheColourDialogStoresOnlyAChosenColour)
{
    const struct
    {
        const char* name;
        bool ok;
        uint32_t pick;
        bool chosen;
        COLORREF stored;
    } cases[] = {
        {"cancelled", false, 0x00FF00, false, 0xABCDEF},
        {"chosen", true, 0x0000FF, true, 0x0000FF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t initial = 0;
        // The runner refers to this row and to a local of this pass, so it is valid only until the
        // next runner replaces it.
        SetColourDialogRunner(
            [&c, &initial](uint32_t start, uint32_t& chosen)
            {
                initial = start;
                // On cancel the output is left alone. The stored colour must then still be the
                // caller's 0xABCDEF, and the row's green must not appear.
                if (c.ok)
                    chosen = c.pick;
                return c.ok ? kKitColourOk : kKitColourCancel;
            });
        const qvfactoryclient::ColourAnswer answer =
            qvfactoryclient::ChooseColor(*m_factory, 0x336699, 0xABCDEF);
        // The dialog has to open on the colour the module passed in, not on the value in its
        // storage.
        EXPECT_EQ(0x336699u, initial);
        EXPECT_EQ(c.chosen, answer.chosen);
        EXPECT_EQ(c.stored, answer.colour);
    }
    // No place to store it: the answer only.
    SetColourDialogRunner(
        [](uint32_t, uint32_t& chosen)
        {
            chosen = 1;
            return kKitColourOk;
        });
    EXPECT_TRUE(m_factory->ChooseColor(0, nullptr));
}

TEST_F(GuiFactory, ABarIsCaptionedByItsIdAndDocked)
{
    qvVeskGuiBarWrapper* wrapper = qvfactoryclient::CreateBar(*m_factory, 1234, nullptr, 0);
    ASSERT_NE(nullptr, wrapper->GetHwnd());
    auto* bar = BarOf(wrapper);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(1234, bar->GetId());
    // The caption is simply the bar's id written as text.
    EXPECT_EQ("1234", m_frame->GetPaneCaption(bar->GetPaneName()));
    EXPECT_TRUE(m_frame->GetDockManager().GetPane(bar).IsDocked());
    EXPECT_TRUE(wrapper->IsVisible());
    // No icon without its picture; another bar of the same id docks too.
    EXPECT_FALSE(m_frame->GetPaneIcon(bar->GetPaneName()).IsOk());
    qvVeskGuiBarWrapper* second = m_factory->CreateBarEx(1234, 312);
    auto* secondBar = BarOf(second);
    ASSERT_NE(nullptr, secondBar);
    // The pane name identifies a bar within the docking, so two bars with the same id still need
    // different names, although their captions are equal.
    EXPECT_NE(bar->GetPaneName(), secondBar->GetPaneName());
    EXPECT_EQ("1234", m_frame->GetPaneCaption(secondBar->GetPaneName()));
    // This bar was created with picture 312, while the first was given none.
    EXPECT_TRUE(m_frame->GetPaneIcon(secondBar->GetPaneName()).IsOk());

    wrapper->Show(false);
    EXPECT_FALSE(wrapper->IsVisible());
    wrapper->Show(true);
    EXPECT_TRUE(wrapper->IsVisible());

    // Destroyed: out of the docking and the window menu. A null bar is not
    // listed: the menu would have no name to show for it.
    const size_t before = m_frame->GetViews().size();
    m_factory->AddBarToWindowMenu(nullptr, 36102);
    EXPECT_EQ(before, m_frame->GetViews().size());
    m_factory->AddBarToWindowMenu(wrapper, 36101);
    ASSERT_EQ(1, std::count(m_frame->GetViews().begin(), m_frame->GetViews().end(), bar));
    const size_t views = m_frame->GetViews().size();
    // The name is copied first, because the bar no longer exists when its pane is looked up.
    const std::string name = bar->GetPaneName();
    m_factory->DestroyBarEx(wrapper);
    EXPECT_FALSE(m_frame->HasPane(name));
    // Destroying the bar also takes it out of the window menu, so the module has no separate call
    // to make.
    EXPECT_EQ(views - 1, m_frame->GetViews().size());
    m_factory->DestroyBarEx(wrapper);
    m_factory->DestroyBarEx(nullptr);
    m_factory->DestroyBarEx(second);
    // Lays out the remaining panes, which must work with both bars gone.
    m_frame->RecalcLayout();
}

TEST_F(GuiFactory, ABarLeavesTheDockingHoweverItIsDeleted)
{
    // Two bars as the tabs of one tabbed bar, deleted through the wrapper's
    // destructor and through the factory: the tabbed bar goes with the last.
    qvVeskGuiBarWrapper* first = m_factory->CreateBarEx(901, 0);
    qvVeskGuiBarWrapper* second = m_factory->CreateBarEx(902, 0);
    // Both names are copied while the bars exist, as they are needed after the deletion.
    const std::string firstName = BarOf(first)->GetPaneName();
    const std::string secondName = BarOf(second)->GetPaneName();
    ASSERT_TRUE(m_frame->AttachAsTab(secondName, firstName, false));
    // Joining two bars creates a tabbed bar with a pane name of its own, which is followed through
    // both deletions.
    const std::string tabs = m_frame->GetTabbedBarOf(firstName);
    ASSERT_FALSE(tabs.empty());
    m_factory->AddBarToWindowMenu(first, 36103);
    // Deletes the wrapper directly and bypasses the factory, so leaving the docking and the window
    // menu must be the work of its destructor.
    delete first;
    // One page is left and the tabbed bar stays. It is removed only when the second bar goes.
    EXPECT_EQ(std::vector<std::string>{secondName}, m_frame->GetTabbedPages(tabs));
    EXPECT_FALSE(m_frame->HasPane(firstName));
    EXPECT_EQ(0, std::count_if(m_frame->GetViews().begin(), m_frame->GetViews().end(),
                               [](const qvBcgView* view) { return view->GetId() == 901; }));
    m_factory->DestroyBarEx(second);
    EXPECT_FALSE(m_frame->HasPane(secondName));
    EXPECT_FALSE(m_frame->HasPane(tabs));
    // A layout and the pending events are run once more after the tabbed bar has gone.
    m_frame->RecalcLayout();
    PumpPending();
}

TEST_F(GuiFactory, ClosingABarWritesItsRegistryName)
{
    const struct
    {
        const char* name;
        const char* registryName;
        int expected;
    } cases[] = {{"named", "factoryBarClosed", 0}, {"unnamed", nullptr, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A bar without a registry name has nothing to write, so that row watches a value of its
        // own that should stay as it is.
        const char* value = c.registryName != nullptr ? c.registryName : "factoryBarUnnamed";
        // The three numbers keep the outcomes apart: 7 means untouched, 0 means written by the
        // close, and 5 would mean that no value was found.
        m_factory->WriteRegistry(value, 7);
        qvVeskGuiBarWrapper* wrapper =
            qvfactoryclient::CreateBar(*m_factory, 555, c.registryName, 7);
        auto* bar = BarOf(wrapper);
        ASSERT_NE(nullptr, bar);
        // Imitates a click on the pane's close button by sending the manager the event it would
        // get from the user. A plain Show(false) wouldn't take this path.
        wxAuiManagerEvent click(wxEVT_AUI_PANE_BUTTON);
        click.SetManager(&m_frame->GetDockManager());
        click.SetPane(&m_frame->GetDockManager().GetPane(bar));
        click.SetButton(wxAUI_BUTTON_CLOSE);
        m_frame->GetDockManager().ProcessEvent(click);
        EXPECT_FALSE(wrapper->IsVisible());
        EXPECT_EQ(c.expected, m_factory->ReadRegistry(value, 5));
        // The controller's static method reads the same store, so the value is not just kept
        // inside the factory.
        EXPECT_EQ(c.expected, qvVeskGuiController::ReadRegistry(value, 5));
        m_factory->DestroyBarEx(wrapper);
    }
}

TEST_F(GuiFactory, ABarHostsTheModulesWindowAndAnchorsItsControls)
{
    qvVeskGuiBarWrapper* wrapper = m_factory->CreateBarEx(4321, 0);
    auto* bar = BarOf(wrapper);
    ASSERT_NE(nullptr, bar);
    // Nothing to host: nothing made; the manager's slots wait for it.
    EXPECT_EQ(nullptr, wrapper->AttachWindow(nullptr, false));
    wrapper->RemoveControl(nullptr);
    wrapper->Resize(100, 100);
    // Removing a control and resizing don't create a manager. It comes into being with the first
    // control that is added.
    EXPECT_EQ(nullptr, bar->GetResizeManager());

    // This window is already a child of the bar, so attaching it only makes it the content.
    auto* content = new wxPanel(bar, wxID_ANY, wxDefaultPosition, wxSize(100, 80));
    auto* control = new wxPanel(content, wxID_ANY, wxPoint(10, 10), wxSize(30, 20));
    qvVeskGuiDialogWrapper* dialog = wrapper->AttachWindow(ToHandle(content), false);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(content, bar->GetContentWindow());
    Resized(*bar, wxSize(300, 200));
    // Without scrolling the content follows the bar's client area in both directions.
    EXPECT_EQ(bar->GetClientSize(), content->GetSize());

    // The manager attaches to the hosted window on the first control.
    wrapper->AddControl(ToHandle(control), qvBcgResizeManager::kWidth);
    ASSERT_NE(nullptr, bar->GetResizeManager());
    EXPECT_EQ(content, bar->GetResizeManager()->GetParentWindow());
    // The size is read after the control was added, so the extra 40 below is measured from the
    // size at which it was anchored.
    const wxSize before = content->GetSize();
    wrapper->Resize(before.x + 40, before.y);
    // The control is anchored by its width and takes the whole growth of the content: 30 + 40 =
    // 70.
    EXPECT_EQ(30 + 40, control->GetSize().x);
    wrapper->RemoveControl(ToHandle(control));
    // The manager stays when its last control is removed. Only the record goes.
    EXPECT_TRUE(bar->GetResizeManager()->GetRecords().empty());
    dialog->DestroyDialog();
    m_factory->DestroyBarEx(wrapper);
}

TEST_F(GuiFactory, AScrolledWindowGetsScrollBarsWhenTheBarIsSmaller)
{
    qvVeskGuiBarWrapper* wrapper = m_factory->CreateBarEx(4322, 0);
    auto* bar = BarOf(wrapper);
    ASSERT_NE(nullptr, bar);
    // The panel starts as a child of the frame, so finding it under the container below shows that
    // attaching moved it.
    auto* content = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxSize(600, 500));
    qvVeskGuiDialogWrapper* dialog = wrapper->AttachWindow(ToHandle(content), true);
    ASSERT_NE(nullptr, dialog);
    const qvBcgScrollContainer& scroll = bar->GetScrollContainer();
    ASSERT_NE(nullptr, scroll.GetContainer());
    EXPECT_EQ(scroll.GetContainer(), content->GetParent());
    // The size the window has when it is attached becomes the size of the scrolled content.
    EXPECT_EQ(600, scroll.GetContentWidth());
    EXPECT_EQ(500, scroll.GetContentHeight());
    // 300 by 250 is below 600 by 500 in both directions, so both scroll bars are needed and the
    // content keeps its full size.
    Resized(*bar, wxSize(300, 250));
    EXPECT_NE(nullptr, scroll.GetHorizontalBar());
    EXPECT_NE(nullptr, scroll.GetVerticalBar());
    EXPECT_EQ(wxSize(600, 500), content->GetSize());
    // Big enough: the bars go, the content fills the bar.
    Resized(*bar, wxSize(700, 600));
    EXPECT_EQ(nullptr, scroll.GetHorizontalBar());
    EXPECT_EQ(nullptr, scroll.GetVerticalBar());
    // The content grows with the bar beyond its original size instead of leaving an empty margin.
    EXPECT_EQ(bar->GetClientSize(), content->GetSize());
    dialog->DestroyDialog();
    m_factory->DestroyBarEx(wrapper);
}

TEST_F(GuiFactory, ADialogWrapperPaintsTheLooksBackground)
{
    wxDialog dialog(m_frame, wxID_ANY, "module", wxDefaultPosition, wxSize(120, 90));
    // Creating the wrapper is enough to give the dialog the look's background colour.
    qvVeskGuiDialogWrapper* wrapper = m_factory->CreateDialogWrapper(ToHandle(&dialog));
    const wxColour face = qvVeskGuiDialogEx::GetDialogColour();
    EXPECT_EQ(face, dialog.GetBackgroundColour());

    // The client area, read back from the picture.
    const wxSize client = dialog.GetClientSize();
    // The picture is 10 pixels larger than the client area each way, which leaves a margin where
    // painting too far would show.
    wxBitmap bitmap(client.x + 10, client.y + 10, 24);
    {
        // The block ends the device context and so releases the bitmap before it is turned into an
        // image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        EXPECT_TRUE(wrapper->OnEraseBackground(&dc));
    }
    const wxImage image = bitmap.ConvertToImage();
    const auto at = [&image](int x, int y)
    { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    EXPECT_EQ(face, at(0, 0));
    // The last pixel inside the client area is painted, while 5 pixels beyond its edge the red
    // remains.
    EXPECT_EQ(face, at(client.x - 1, client.y - 1));
    EXPECT_EQ(*wxRED, at(client.x + 5, client.y + 5));
    // A null context has nothing to paint on, yet the call still reports the background as
    // handled.
    EXPECT_TRUE(wrapper->OnEraseBackground(nullptr));

    // Labels, buttons and the dialog take the look's brush; edits their own.
    const struct
    {
        unsigned kind;
        bool brush;
    } kinds[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        // The brush comes back as an untyped pointer, and null means that the control keeps its
        // own colours.
        auto* brush = static_cast<wxBrush*>(wrapper->OnCtlColor(nullptr, nullptr, k.kind));
        EXPECT_EQ(k.brush, brush != nullptr);
        if (brush != nullptr)
        {
            EXPECT_EQ(face, brush->GetColour());
        }
    }
    EXPECT_FALSE(wrapper->PreTranslateMessage(nullptr));
    const qvVeskGuiMessageMap* map = wrapper->GetMessageMapInfo();
    ASSERT_NE(nullptr, map);
    // The map has neither a base nor entries, so a module that walks it finds nothing and stops at
    // once.
    EXPECT_EQ(nullptr, map->base);
    EXPECT_EQ(nullptr, map->entries);

    // An accelerator's command closes the open context menu; others not.
    RegisterMenuResource(kModuleMenu, [] { return std::unique_ptr<wxMenu>(Popup({"X"})); });
    m_factory->ShowContextMenu(kModuleMenu, nullptr);
    // The high word is 0, as for a menu or a button, so the menu stays open.
    EXPECT_FALSE(wrapper->OnCommand(35916, 0));
    EXPECT_TRUE(m_factory->IsContextMenuOpen());
    // The high word is 1, which marks an accelerator: (1 << 16) | 35916 is 101452. The menu
    // closes, but the result is still false, so the command isn't taken from the module.
    EXPECT_FALSE(wrapper->OnCommand((1u << 16) | 35916, 0));
    EXPECT_FALSE(m_factory->IsContextMenuOpen());
    // The wrapper is destroyed first. The dialog is a local object and goes at the end of the
    // test.
    wrapper->DestroyDialog();
    m_factory->DestroyDialogWrapper(m_factory->CreateDialogWrapper(nullptr));
    m_factory->DestroyDialogWrapper(nullptr);
}

TEST_F(GuiFactory, ControlsComeWithoutWindowsForTheModuleToCreate)
{
    HWND list = m_factory->CreateListCtrl();
    ASSERT_NE(nullptr, dynamic_cast<wxListCtrl*>(ToWindow(list)));
    // The kit's handle leads to a wx object that has no native window yet, so ToWindow works while
    // GetHandle is null.
    EXPECT_EQ(nullptr, ToWindow(list)->GetHandle());
    HWND slider = m_factory->CreateSlider();
    ASSERT_NE(nullptr, dynamic_cast<qvBcgSlider*>(ToWindow(slider)));
    EXPECT_EQ(nullptr, ToWindow(slider)->GetHandle());
    // A slider the module made a window of, inside its own window, gone
    // with that window, is still destroyed safely.
    wxPanel* parent = MakePanel(wxSize(100, 40));
    // This is the second step of wx's two-step creation, which the module does itself with its own
    // parent and size.
    ASSERT_TRUE(static_cast<qvBcgSlider*>(ToWindow(slider))
                    ->Create(parent, wxID_ANY, wxDefaultPosition, wxSize(90, 30)));
    parent->Destroy();
    // The slider was deleted with its parent, so the handle names nothing any more and the factory
    // has to recognise that.
    m_factory->DestroySlider(slider);
    m_factory->DestroyListCtrl(list);
    m_factory->DestroyListCtrl(nullptr);
    m_factory->DestroySlider(nullptr);
    // No tip control to give.
    EXPECT_EQ(nullptr, m_factory->CreateToolTip(m_frame->GetFrameHandle()));
    m_factory->DestroyToolTip(nullptr);
}

TEST_F(GuiFactory, AGridIsMadeWithoutWindowAndFilledByTheModule)
{
    qvVeskGuiGridWrapper* idle = m_factory->CreateGrid();
    ASSERT_NE(nullptr, idle);
    // The wrapper exists before its window does. The module creates the window later with a parent
    // of its choice.
    EXPECT_EQ(nullptr, idle->GetHwnd());
    m_factory->DestroyGrid(idle);
    m_factory->DestroyGrid(nullptr);

    wxPanel* parent = MakePanel(wxSize(300, 200));
    // The client code creates the grid, fills it and reads one number and one text back through
    // the wrapper.
    const qvfactoryclient::GridAnswer answer =
        qvfactoryclient::CreateGrid(*m_factory, ToHandle(parent));
    ASSERT_TRUE(answer.created);
    auto* grid = dynamic_cast<qvVeskGridCtrl*>(ToWindow(answer.grid->GetHwnd()));
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(parent, grid->GetParent());
    EXPECT_EQ(2, grid->GetNumberRows());
    EXPECT_EQ(7, answer.number);
    EXPECT_EQ("seven", answer.text);
    // Gone with its parent, then destroyed by the module: nothing happens.
    parent->Destroy();
    // Only the grid's window went with the panel. The wrapper still has to be given back.
    m_factory->DestroyGrid(answer.grid);
}

TEST_F(GuiFactory, ASplitterHasAViewOfEachClassInItsRows)
{
    wxPanel* parent = MakePanel(wxSize(200, 200));
    const struct
    {
        const char* top;
        const char* bottom;
        bool hasTop;
        bool hasBottom;
    } cases[] = {{"wxPanel", "wxPanel", true, true},
                 {"wxPanel", "noSuchView", true, false},
                 {nullptr, "wxPanel", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.top != nullptr ? c.top : "null") + "/" + c.bottom);
        // Views are created by class name. An unknown name or null leaves its row empty, but the
        // splitter is still made with two rows.
        HWND handle = m_factory->CreateSplitter(ToHandle(parent), c.top, c.bottom, 180);
        auto* splitter = dynamic_cast<qvVeskSplitter*>(ToWindow(handle));
        ASSERT_NE(nullptr, splitter);
        EXPECT_EQ(parent, splitter->GetParent());
        EXPECT_TRUE(splitter->IsShown());
        EXPECT_EQ(2, splitter->GetRowCount());
        EXPECT_EQ(1, splitter->GetColumnCount());
        EXPECT_EQ(c.hasTop, splitter->GetPane(0, 0) != nullptr);
        EXPECT_EQ(c.hasBottom, splitter->GetPane(1, 0) != nullptr);
        m_factory->DestroySplitter(handle);
    }
    // Without a parent no splitter is created at all, unlike a toolbar, which falls back to the
    // frame.
    EXPECT_EQ(nullptr, m_factory->CreateSplitter(nullptr, "wxPanel", "wxPanel", 100));
}

TEST_F(GuiFactory, AResizeManagerAnchorsTheDialogsControls)
{
    wxPanel* dialog = MakePanel(wxSize(200, 100));
    auto* control = new wxPanel(dialog, wxID_ANY, wxPoint(150, 10), wxSize(20, 20));
    qvVeskGuiLayoutManager* manager = m_factory->CreateResizeManager(ToHandle(dialog));
    ASSERT_NE(nullptr, manager);
    manager->AddControl(ToHandle(control), qvBcgResizeManager::kMoveX);
    // The new size is passed as numbers and only the width grows, by 30. The panel's own size
    // isn't changed by the test.
    manager->Resize(dialog->GetClientSize().x + 30, dialog->GetClientSize().y);
    // The control is moved along and not widened: 150 + 30 = 180.
    EXPECT_EQ(180, control->GetPosition().x);
    m_factory->DestroyResizeManager(manager);
    m_factory->DestroyResizeManager(nullptr);
}

TEST_F(GuiFactory, TheFrameServicesPassThrough)
{
    // Pending gouge rows of the report.
    qvVeskReport* report = m_frame->GetViewReport()->GetReport();
    ASSERT_NE(nullptr, report);
    m_factory->SetPendingGougeRows(true);
    EXPECT_TRUE(report->GetPendingGougeRows());
    m_factory->SetPendingGougeRows(false);
    EXPECT_FALSE(report->GetPendingGougeRows());

    // A command image of six pictures, the next index each time.
    const int first = m_factory->AddCommandImage(981, 982, 983, 984, 985, 986);
    // The same six pictures are added again and still get a new index, so equal images aren't
    // merged.
    EXPECT_EQ(first + 1, m_factory->AddCommandImage(981, 982, 983, 984, 985, 986));

    // The module's callbacks and lookup.
    g_layouts = 0;
    m_factory->SetLayoutCallback(&CountLayout);
    m_frame->UpdateAfterLayout();
    EXPECT_EQ(1, g_layouts);
    m_factory->SetLayoutCallback(nullptr);
    m_frame->UpdateAfterLayout();
    // The count stays at 1, so null has taken the callback away.
    EXPECT_EQ(1, g_layouts);
    m_factory->AddPromptCallback(&Prompt);
    EXPECT_EQ("module 37999", m_frame->GetMessageString(37999));
    m_factory->RemovePromptCallback(&Prompt);
    // With the module's function removed, the frame has no text of its own for this command.
    EXPECT_EQ("", m_frame->GetMessageString(37999));
    // The images a module's toolbar recorded come from its lookup.
    g_lookups = 0;
    qvVeskGuiToolbarWrapper* toolbar = MakeViewToolbar(nullptr, 0);
    m_factory->SetImageLookup(&Lookup);
    // No images have been recorded yet, so setting the lookup has nothing to ask for.
    EXPECT_EQ(0, g_lookups);
    qvfactoryclient::SetTextFunction(*toolbar, true);
    // The lookup is set a second time because setting it is what starts the questions, now that
    // images are recorded.
    m_factory->SetImageLookup(&Lookup);
    EXPECT_EQ(9, g_lookups);
    m_factory->DestroyToolbarEx(toolbar);
    m_factory->SetImageLookup(nullptr);

    // The process runs with the module's handler.
    qvguitest::NoProgressHandler handler;
    NotedProcess process;
    EXPECT_EQ(0, m_factory->Execute(&process, &handler));
    EXPECT_EQ(&handler, process.ranWith);

    // Without a controller: registry defaults, nothing written, nothing run.
    m_factory->WriteRegistry("factoryValue", 3);
    // Takes the controller away from the frame for the next few checks, though the controller
    // itself lives on.
    m_frame->SetGuiController(nullptr);
    EXPECT_EQ(9, m_factory->ReadRegistry("factoryValue", 9));
    m_factory->WriteRegistry("factoryValue", 4);
    // Cleared so that a run in spite of the lack of a controller would leave a visible trace.
    process.ranWith = nullptr;
    EXPECT_EQ(-1, m_factory->Execute(&process, &handler));
    EXPECT_EQ(nullptr, process.ranWith);
    // The link is restored before TearDown shuts the controller down. The value read next is still
    // 3, so the write of 4 was dropped and not merely delayed.
    m_frame->SetGuiController(&m_controller);
    EXPECT_EQ(3, m_factory->ReadRegistry("factoryValue", 9));
    // A null name can't be looked up and gives the default.
    EXPECT_EQ(9, m_factory->ReadRegistry(nullptr, 9));
}

} // namespace
} // namespace test_gui_factory
