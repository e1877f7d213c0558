// The main window as a newcomer meets it, on a machine and a CL file of the
// test data: its title, its size and toolbars, the menus and their marks,
// the operation list, the machine tree's tool label and the help page.
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskMenuBar.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvFiles.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/display.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test_window_menus
{
namespace
{

// The file names matter beyond loading: the title test expects "mill5x_tt", "square5x.cl" and
// "table5x.cl" in the window's title.
const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
const std::string kSquares = std::string(QV_QVSIM_DATA_DIR) + "/square5x.cl";
const std::string kTable = std::string(QV_QVSIM_DATA_DIR) + "/table5x.cl";
const std::string kHelpPage = std::string(QV_SOURCE_DIR) + "/doc/veskan-help.html";
const int kCommandHelp = 2000;
// Darker than this in every channel: text on a light list.
const int kTextDark = 128;

// Binary mode keeps line ends as they are, so two files compare byte for byte. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The pixels of a window as the screen shows them.
wxImage Grab(const wxWindow& window)
{
    // Reads the screen, not the window, so anything lying on top would be in the picture. SetUp
    // raises the frame for that reason.
    const wxImage image = qvguitest::ReadScreenImage(
        wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()));
    EXPECT_TRUE(image.IsOk()) << "the screen cannot be read";
    // After a failed read the callers still get an image of the window's size, so their pixel
    // loops stay in range. The test has already been marked as failed by then.
    return image.IsOk() ? image : wxImage(window.GetClientSize());
}

bool IsDark(const wxImage& image, int x, int y)
{
    // One bright channel is enough to rule a pixel out: (127, 127, 127) is dark, (200, 0, 0) is
    // not.
    return image.GetRed(x, y) < kTextDark && image.GetGreen(x, y) < kTextDark &&
           image.GetBlue(x, y) < kTextDark;
}

// The item of a command in the menu or one of its submenus.
wxMenuItem* ItemOf(wxMenu& menu, int command)
{
    return menu.FindItem(GetItemIdOfCommand(command));
}

// The GUI of the 5-axis machine with the squares loaded through the builder.
class MainWindow : public ::testing::Test
{
protected:
    // Brings up wx, the GUI, the machine and the tool path in that order, then shows the window.
    // The tests rely on the job being loaded and the frame being on the screen.
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui_settings.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core->LoadMachineDefinition(kMachine, nullptr);
        m_controller.LoadToolPath(kSquares);
        // The outcome of the load is asked for separately, so a data file that did not load stops
        // the test here and not in some later check.
        ASSERT_TRUE(m_controller.IsToolPathInitialized());
        m_frame->Show();
        m_frame->Raise();
        platform::kit::PumpPending();
        // Run after the pending events, so that the refresh sees the state the load and the
        // showing have left behind.
        m_controller.UpdateGUI(true);
    }

    void TearDown() override
    {
        // The help page has a window of its own, found by name. In tests that did not open it the
        // lookup gives null.
        if (wxWindow* help = wxWindow::FindWindowByName("HelpWindow"))
            help->Destroy();
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Destroyed top-level windows are deleted only when events are handled, so this has to run
        // before wx is released.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // The popup of the menu-bar button as an opening brings it up: every
    // item asks the bar, and through it the frame, for its state.
    std::unique_ptr<wxMenu> Open(size_t index)
    {
        qvVeskMenuBar* bar = m_frame->GetVeskMenuBar();
        std::unique_ptr<wxMenu> menu(bar->MakePopupMenu(index));
        // UpdateUI sends an update event for the items to the bar's handler. Without it the marks
        // would be those the menu was built with, not the current state.
        if (menu != nullptr)
            menu->UpdateUI(bar->GetEventHandler());
        return menu;
    }

    // The popup that holds the command, opened.
    std::unique_ptr<wxMenu> OpenWith(int command)
    {
        // Opens the popups from left to right and keeps the first that holds the command; the
        // others are freed on the way. Null means that no popup has it.
        const size_t count = m_frame->GetVeskMenuBar()->GetButtons().size();
        for (size_t index = 0; index < count; ++index)
        {
            std::unique_ptr<wxMenu> menu = Open(index);
            if (menu != nullptr && ItemOf(*menu, command) != nullptr)
                return menu;
        }
        return nullptr;
    }

    // Stands before the controller, so the settings folder is destroyed after it.
    qvtest::TempSettingsHome m_home;
    qvguitest::BoxRecorder m_boxes;
    qvVeskGuiController m_controller;
    // Core and frame are the controller's and only borrowed here. ShutDown in TearDown ends their
    // use.
    qvVeskanFacade* m_core = nullptr;
    qvVeskFrame* m_frame = nullptr;
};

TEST_F(MainWindow, TheTitleNamesTheProgramTheMachineAndTheNcFile)
{
    // Derived from the running executable, so the expected title follows the name of the test
    // program.
    const std::string program =
        std::filesystem::path(platform::GetExecutablePath()).filename().string();
    // An em dash as UTF-8 bytes between two blanks. The escapes make the literal independent of
    // the encoding the compiler assumes for the source.
    const std::string dash = " \xE2\x80\x94 ";
    EXPECT_EQ(program + dash + "mill5x_tt" + dash + "square5x.cl",
              m_frame->GetTitle().utf8_string());
    // Another file loaded: the title follows at once.
    m_controller.LoadToolPath(kTable);
    EXPECT_EQ(program + dash + "mill5x_tt" + dash + "table5x.cl",
              m_frame->GetTitle().utf8_string());
    // A file that cannot be read leaves the job, and the title, as they were.
    m_controller.LoadToolPath(m_home.File("missing.cl"));
    EXPECT_EQ(program + dash + "mill5x_tt" + dash + "table5x.cl",
              m_frame->GetTitle().utf8_string());
}

TEST_F(MainWindow, EveryMenuOpensWithItsCheckAndRadioItems)
{
    const size_t count = m_frame->GetVeskMenuBar()->GetButtons().size();
    // A fatal check, so that a missing or extra menu is reported as such before the items are
    // searched.
    ASSERT_EQ(6u, count);
    // A failed wx check while the items ask for their state fails the test
    // (the test program's assertion handler).
    for (size_t index = 0; index < count; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_NE(nullptr, Open(index));
    }
    // Pairs a command with the kind its item must have. The kind decides how wx draws the mark and
    // whether choosing one item clears its neighbours.
    const struct
    {
        int command;
        wxItemKind kind;
    } items[] = {
        {35917, wxITEM_CHECK}, {35819, wxITEM_CHECK},  {35984, wxITEM_CHECK},
        {36209, wxITEM_RADIO}, {36207, wxITEM_RADIO},  {36208, wxITEM_RADIO},
        {36243, wxITEM_RADIO}, {36244, wxITEM_RADIO},  {36245, wxITEM_RADIO},
        {36239, wxITEM_RADIO}, {36240, wxITEM_CHECK},  {36241, wxITEM_CHECK},
        {36270, wxITEM_CHECK}, {36242, wxITEM_CHECK},  {35997, wxITEM_CHECK},
        {36210, wxITEM_CHECK}, {37388, wxITEM_RADIO},  {37389, wxITEM_RADIO},
        {37366, wxITEM_CHECK}, {35946, wxITEM_CHECK},  {36032, wxITEM_RADIO},
        {59393, wxITEM_CHECK}, {35775, wxITEM_NORMAL}, {35783, wxITEM_NORMAL},
    };
    for (const auto& item : items)
    {
        SCOPED_TRACE(item.command);
        std::unique_ptr<wxMenu> menu = OpenWith(item.command);
        // Checked before ItemOf is followed: OpenWith returns a menu only if it contains the
        // command, so the item cannot be null after this.
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(item.kind, ItemOf(*menu, item.command)->GetKind());
    }
}

// The cases run one after another on the same window, and each starts from what the one before
// left: "loop off" undoes "loop on", and the toolbar hidden in one case is shown again in the
// next. Keep their order when adding cases.
TEST_F(MainWindow, TheMarksFollowTheModeTheVisibilityAndThePlayback)
{
    using Controller = qvVeskGuiController;
    const struct
    {
        const char* name;
        std::function<void(qvVeskGuiController&, qvVeskFrame&)> act;
        // Only the commands listed are looked at. Hiding the control toolbar must clear 37366 and
        // leave 37367 marked, which shows that the two do not hang together.
        std::vector<int> checked;
        std::vector<int> unchecked;
    } cases[] = {
        {"kinematic mode",
         [](Controller& c, qvVeskFrame&) { c.ApplySimMode(Controller::Kinematic); },
         {36208},
         {36209}},
        {"tool path mode",
         [](Controller& c, qvVeskFrame&) { c.ApplySimMode(Controller::Backplot); },
         {36209},
         {36208}},
        {"loop on", [](Controller& c, qvVeskFrame&) { c.SetPlayLoop(true); }, {36210}, {}},
        {"loop off", [](Controller& c, qvVeskFrame&) { c.SetPlayLoop(false); }, {}, {36210}},
        {"control toolbar hidden",
         [](Controller&, qvVeskFrame& f) { f.ShowPane(qvVeskFrame::kToolbarControl, false); },
         {37367},
         {37366}},
        {"control toolbar shown",
         [](Controller&, qvVeskFrame& f) { f.ShowPane(qvVeskFrame::kToolbarControl, true); },
         {37366, 37367},
         {}},
        {"tool focus",
         [](Controller& c, qvVeskFrame&) { c.EnableToolFocus(true); },
         {35984},
         {35986}},
        {"machine focus",
         [](Controller& c, qvVeskFrame&) { c.EnableMachineFocus(true); },
         {35986},
         {35984, 35985}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act(m_controller, *m_frame);
        // Pending events run first, so that an effect that arrives by event is in place before the
        // menus are asked.
        platform::kit::PumpPending();
        for (const int command : c.checked)
        {
            SCOPED_TRACE(command);
            // A new popup is opened for each command, so its mark is asked for after the action
            // and is not left from an earlier look.
            std::unique_ptr<wxMenu> menu = OpenWith(command);
            ASSERT_NE(nullptr, menu);
            EXPECT_TRUE(ItemOf(*menu, command)->IsChecked());
        }
        for (const int command : c.unchecked)
        {
            SCOPED_TRACE(command);
            std::unique_ptr<wxMenu> menu = OpenWith(command);
            ASSERT_NE(nullptr, menu);
            EXPECT_FALSE(ItemOf(*menu, command)->IsChecked());
        }
    }
}

TEST_F(MainWindow, AtFirstStartTheWindowFillsTheScreenAndShowsEveryToolbarButton)
{
    // The display's client area leaves out what the desktop reserves, such as a task bar, so the
    // window is measured against the room it can really use.
    const wxRect area = wxDisplay().GetClientArea();
    // At least nine tenths of the width: on an area 1920 wide the window must have 1728 or more.
    EXPECT_GE(m_frame->GetSize().x, area.width * 9 / 10);
    EXPECT_LE(m_frame->GetSize().x, area.width);
    EXPECT_LE(m_frame->GetSize().y, area.height);
    if (area.width >= 1600)
    {
        EXPECT_GE(m_frame->GetSize().x, 1440);
    }
    // At the first-start width of this screen and of a 1280 x 1024 one.
    for (const int width : {m_frame->GetSize().x, 1216})
    {
        SCOPED_TRACE(width);
        // Both widths were worked out before the loop began, so the first round keeps the start
        // width and the second goes to 1216. The height stays as it is.
        m_frame->SetSize(width, m_frame->GetSize().y);
        // A resize is a request to the window system, so the test waits until the frame reports
        // the new width and then lets the layout follow.
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_frame->GetSize().x == width; }));
        platform::kit::PumpPending();
        // In screen coordinates, so that it can be compared with buttons of toolbars that have
        // origins of their own.
        const wxRect client(m_frame->ClientToScreen(wxPoint(0, 0)), m_frame->GetClientSize());
        for (const std::string& name : m_frame->GetToolbarNames())
        {
            qvVeskToolbar* toolbar = m_frame->GetToolbar(name);
            if (toolbar == nullptr || !toolbar->IsShown())
                continue;
            for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
            {
                const int index = static_cast<int>(i);
                const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(index);
                if (tool->GetKind() == wxITEM_SEPARATOR)
                    continue;
                // Names toolbar, command, kind and label, as a rectangle alone would not tell
                // which button was cut off.
                SCOPED_TRACE(name + " " + std::to_string(GetCommandOfItemId(tool->GetId())) +
                             " kind " + std::to_string(tool->GetKind()) + " " +
                             tool->GetLabel().utf8_string());
                // Neither cut by its toolbar nor by the window.
                const wxRect rect = toolbar->GetToolRect(tool->GetId());
                EXPECT_FALSE(rect.IsEmpty());
                // GetToolRect is relative to the toolbar, so it is first checked against the
                // toolbar's own area and then moved to the screen for the check against the
                // window.
                EXPECT_TRUE(wxRect(toolbar->GetClientSize()).Contains(rect));
                const wxRect onScreen(toolbar->ClientToScreen(rect.GetTopLeft()), rect.GetSize());
                EXPECT_TRUE(client.Contains(onScreen)) << onScreen.x << "," << onScreen.y << " "
                                                       << onScreen.width << "x" << onScreen.height;
            }
        }
    }
}

TEST_F(MainWindow, TheOperationListShowsEachOperationsNumberAndComment)
{
    qvVeskOperationList* list = m_frame->GetBarMoveList()->GetOperationList();
    // Taken from the text table instead of being written out, so the test does not depend on the
    // language of the table.
    const std::string prefix = GetResourceText(127, "qvVeskan") + " ";
    ASSERT_EQ(2, list->GetRowCount());
    // Each row: the text, the number, and the comment the file gives.
    const char* const comments[] = {"square 1", "square 2"};
    int number = 0;
    for (auto op = m_core->GetOperationsBegin(); op != m_core->GetOperationsEnd(); ++op, ++number)
    {
        SCOPED_TRACE(number);
        // Guards comments[number]: a third operation would otherwise read past the end of the
        // array.
        ASSERT_LT(number, 2);
        const std::string comment = op.GetOperationComment();
        EXPECT_NE(std::string::npos, comment.find(comments[number])) << comment;
        // Rows count from 0, the shown numbers from 1: row 0 reads prefix, "1: " and the first
        // operation's comment.
        EXPECT_EQ(prefix + std::to_string(number + 1) + ": " + comment, list->GetRowText(number));
    }
    wxListCtrl* control = nullptr;
    // The operation list is a container around the real list control, so the control is searched
    // for among its children.
    for (wxWindow* child : list->GetChildren())
        if (auto* found = wxDynamicCast(child, wxListCtrl))
            control = found;
    ASSERT_NE(nullptr, control);
    // The whole text is drawn: dark pixels of a row reach as far right as
    // the text is wide, not one letter.
    // The second row: the first is the current one, light text on the mark.
    wxRect row;
    ASSERT_TRUE(control->GetItemRect(1, row));
    // Measured with the control's own font, so the limit below follows the text's real width: a
    // text of 200 pixels needs ink at column 180 or beyond.
    const int textWidth = control->GetTextExtent(wxString::FromUTF8(list->GetRowText(1))).x;
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&]
        {
            // A new picture is taken on each poll, since the row may not have been drawn at the
            // first one.
            const wxImage picture = Grab(*control);
            int right = -1;
            // The row is clipped to the picture, as a partly visible row would lead outside the
            // image.
            for (int y = std::max(0, row.y); y < std::min(picture.GetHeight(), row.GetBottom());
                 ++y)
                for (int x = 0; x < picture.GetWidth(); ++x)
                    if (IsDark(picture, x, y))
                        right = std::max(right, x);
            return right >= textWidth * 9 / 10;
        }));
}

TEST_F(MainWindow, TheMachineTreeLabelsTheToolWithItsTypeAndDiameter)
{
    qvVeskMachineTree* tree = m_frame->GetMachineTreeView()->GetTree();
    // The bracketed type and diameter are part of the label only while details are shown, so this
    // must come before the walk.
    tree->SetShowDetails(true);
    std::vector<std::string> labels;
    // A std::function and not auto, because the lambda calls itself by name.
    const std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item)
    {
        // An item may have no node. It is then not collected, but its children are still visited.
        const qvVeskanMDefNode* node = tree->GetItemNode(item);
        if (node != nullptr && node->m_kind == qvVeskanMDefNode::kTool)
            labels.push_back(tree->GetItemLabel(item));
        // Each level needs a cookie of its own, as the recursion runs while this level's children
        // are still being stepped through.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            walk(child);
    };
    walk(tree->GetRootItem());
    // Without a label the loop below would check nothing and pass.
    ASSERT_FALSE(labels.empty());
    // The file's first tool: a flat end mill of 10 mm.
    const std::string detail = " [" + GetResourceText(4, "mdtree") + " (" +
                               GetResourceText(10, "ToolTypes") + " " +
                               GetResourceText(10, "mdtree") + " 10.00)]";
    for (const std::string& label : labels)
    {
        // Keeps the subtraction in the next line from wrapping round. Only the end of the label is
        // compared, so the text before the bracket may be anything.
        ASSERT_GE(label.size(), detail.size());
        EXPECT_EQ(detail, label.substr(label.size() - detail.size())) << label;
    }
}

TEST_F(MainWindow, HelpShowsTheShippedPage)
{
    // Sends the command to the frame as a menu choice would, and a true result means that it was
    // handled.
    ASSERT_TRUE(platform::kit::RunWindowCommand(platform::kit::ToHandle(m_frame), kCommandHelp));
    platform::kit::PumpPending();
    // No message box may have come up, such as one that reports a page that was not found.
    EXPECT_TRUE(m_boxes.Texts().empty());
    auto* window = dynamic_cast<wxFrame*>(wxWindow::FindWindowByName("HelpWindow"));
    ASSERT_NE(nullptr, window);
    auto* page = dynamic_cast<wxHtmlWindow*>(window->FindWindow("HelpPage"));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("Machine simulation help", page->GetOpenedPageTitle().utf8_string());
    EXPECT_EQ("Machine simulation help", window->GetTitle().utf8_string());
    // The page beside the library is the one the suite ships.
    const std::filesystem::path shown(
        wxFileSystem::URLToFileName(page->GetOpenedPage()).GetFullPath().utf8_string());
    // Compares contents, not paths, so the page may be a copy in another place as long as it
    // matches byte for byte.
    EXPECT_EQ(ReadFile(kHelpPage), ReadFile(shown.string()));
    // And its text is on the screen.
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&]
        {
            const wxImage picture = Grab(*page);
            long dark = 0;
            for (int y = 0; y < picture.GetHeight(); ++y)
                for (int x = 0; x < picture.GetWidth(); ++x)
                    dark += IsDark(picture, x, y) ? 1 : 0;
            // An empty white page has next to no dark pixels, so more than 1000 means that text
            // has been drawn and not just that the window is open.
            return dark > 1000;
        }));
}

} // namespace
} // namespace test_window_menus
