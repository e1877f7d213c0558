/*
 * Checks the program's main frame: its panes, toolbars, menus, command routing, prompts, title,
 * layout and closing. The MainFrame tests build a bare frame with MakeFrame, which shows what the
 * frame does by itself; the ControlledFrame tests take the frame, the core and the view service
 * from a controller made by CreateTestGui. Expected values stand in tables that a loop compares
 * with the live windows, and small helpers turn menus, toolbars and bitmaps into plain vectors for
 * that. The GUI flags are shared by the whole process, so the MainFrame fixture resets them on
 * both sides of a test, and the tests that need a frame built with other flags set them before
 * making it. Deleting a frame takes a run of the event queue, hence the PumpPending calls after
 * Destroy.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMenuBar.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/qvVeskToolbarResources.h"
#include "gui/shell/qvVeskToolbarSpeed.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvBcgBar.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_main_frame
{
namespace
{

using namespace platform::kit;
using Names = std::vector<std::string>;

// The caption of a window or toolbar: its command's text, missing here.
std::string Label(int id)
{
    // The command table's text ids of the frame's windows and toolbars.
    const std::map<int, int> texts = {
        {178, 72},  {188, 72},   {180, 73},   {189, 73},   {143, 74},  {186, 74},  {146, 75},
        {187, 75},  {1191, 77},  {1192, 78},  {1194, 80},  {1195, 81}, {1196, 82}, {416, 101},
        {192, 101}, {1221, 137}, {1225, 141}, {2067, 103}, {486, 114}, {197, 114}, {582, 115},
        {198, 115}, {485, 126},  {196, 126},  {536, 135},  {200, 135}};
    // Label(178) gives "VeskCommand # 72", and so does Label(188): the small and the large
    // resource of a toolbar share one text. An id outside the table makes at() throw, which fails
    // the test instead of comparing against an invented caption.
    return "VeskCommand # " + std::to_string(texts.at(id));
}

// The pixels of a bitmap, to tell images apart.
std::vector<unsigned char> Pixels(const wxBitmap& bitmap)
{
    // The image holds three bytes per pixel, so a 16 by 16 picture gives 768 bytes. Alpha is kept
    // apart in wxImage and takes no part in the comparison, nor do width and height. The bitmap
    // has to be valid.
    const wxImage image = bitmap.ConvertToImage();
    // Copied out, because the buffer belongs to the image and goes with it at the end of the
    // function.
    return std::vector<unsigned char>(image.GetData(),
                                      image.GetData() + image.GetWidth() * image.GetHeight() * 3);
}

// A frame of its own, without controller.
class MainFrame : public ::testing::Test
{
protected:
    // Events left over from an earlier test are worked off first, so that they cannot reach the
    // new frame. The flags then start from small icons and no Exit toolbar, whatever ran before.
    void SetUp() override
    {
        PumpPending();
        qvVeskGuiFlags::SetAllowExitToolbar(false);
        qvVeskGuiFlags::SetLargeIcons(false);
    }
    void TearDown() override
    {
        // The handle is asked of the frame object itself, so a test that has already destroyed its
        // frame must have set m_frame to null. The second check covers a frame whose window is
        // gone while the object remains.
        if (m_frame != nullptr && IsWindowAlive(m_frame->GetFrameHandle()))
            m_frame->Destroy();
        // wx puts off the deletion of a top-level window; without this run the old frame would
        // live on into the next test.
        PumpPending();
        qvVeskGuiFlags::SetAllowExitToolbar(false);
        qvVeskGuiFlags::SetLargeIcons(false);
    }
    // Creates the frame and remembers it for TearDown. A failed Create is reported but the frame
    // is still returned, since a fatal assertion cannot be used in a function with a result. Only
    // the last frame is remembered: a test that makes a second one destroys the first itself.
    qvVeskFrame* MakeFrame()
    {
        m_frame = new qvVeskFrame;
        EXPECT_TRUE(m_frame->Create());
        return m_frame;
    }

    // Null while the test has no frame. The object is not deleted through this pointer but by wx,
    // after Destroy.
    qvVeskFrame* m_frame = nullptr;
};

// Compares the frame as Create leaves it with two tables, one of docked panes and one of tabbed
// pages. It then checks the toolbars' places in their row and that overwritten captions can be
// restored.
TEST_F(MainFrame, CreatesItsWindowsInOrderWithTheirIdsAndCaptions)
{
    qvVeskFrame* frame = MakeFrame();
    // A tabbed bar is a pane of its own whose name is derived from a page's name, so it is asked
    // of the kit and not written out here.
    const std::string reportTabs = qvBcgFrame::GetTabbedBarName(qvVeskFrame::kPaneReport);
    const std::string moveListTabs = qvBcgFrame::GetTabbedBarName(qvVeskFrame::kPaneMoveList);
    // The panes in the order they were docked; a tabbed bar takes its first
    // page's caption.
    const struct
    {
        std::string pane;
        std::string caption;
        // -1 means that the id is not checked for this row.
        int id;
    } expected[] = {
        {qvVeskFrame::kPaneGraphicsView, "", -1},
        {qvVeskFrame::kMenuBar, "VeskMenuBar # 1", -1},
        {qvVeskFrame::kToolbarVisibility, Label(146), 146},
        {qvVeskFrame::kToolbarView, Label(143), 143},
        {qvVeskFrame::kToolbarSettings, Label(180), 180},
        {qvVeskFrame::kToolbarControl, Label(178), 178},
        {qvVeskFrame::kToolbarFocus, Label(416), 416},
        {qvVeskFrame::kToolbarModes, Label(486), 486},
        {qvVeskFrame::kToolbarToolpath, Label(582), 582},
        {moveListTabs, Label(1194), -1},
        {reportTabs, Label(1192), -1},
        {qvVeskFrame::kPaneMoveSlider, Label(1196), -1},
    };
    wxAuiPaneInfoArray& panes = frame->GetDockManager().GetAllPanes();
    // Fatal, because the loop runs over the live panes and uses the same index in the table: one
    // pane too many would read past its end.
    ASSERT_EQ(sizeof expected / sizeof expected[0], panes.GetCount());
    for (size_t i = 0; i < panes.GetCount(); ++i)
    {
        SCOPED_TRACE(expected[i].pane);
        EXPECT_EQ(expected[i].pane, panes[i].name.utf8_string());
        EXPECT_EQ(expected[i].caption, panes[i].caption.utf8_string());
        if (expected[i].id != -1)
        {
            EXPECT_EQ(expected[i].id, panes[i].window->GetId());
        }
    }
    // The tabbed bars' pages, their ids, captions and icons; the axis
    // sliders start hidden, the first page of each stays selected.
    const struct
    {
        std::string tabs;
        const char* page;
        std::string caption;
        int id;
        // The id of the PNG the tab shows, as LoadPngIcon takes it.
        int icon;
        bool shown;
    } pages[] = {
        {moveListTabs, qvVeskFrame::kPaneMoveList, Label(1194), 1194, 310, true},
        {moveListTabs, qvVeskFrame::kPaneAxisSliders, Label(1195), -1, 313, false},
        {reportTabs, qvVeskFrame::kPaneReport, Label(1192), 1192, 312, true},
        {reportTabs, qvVeskFrame::kPaneMachineBar, Label(1191), 1191, 309, true},
        {reportTabs, qvVeskFrame::kPaneStats, Label(1221), 1221, 404, true},
        {reportTabs, qvVeskFrame::kPaneToolpathAnalysis, Label(2067), 2067, 444, true},
        {reportTabs, qvVeskFrame::kPaneSimulation, Label(1225), -1, 445, true},
    };
    // Collects the pages of each bar in table order, two for the move list's bar and five for the
    // report's, to be compared below with the order of the real tabs.
    std::map<std::string, Names> pageNames;
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.page);
        pageNames[page.tabs].push_back(page.page);
        EXPECT_EQ(page.tabs, frame->GetTabbedBarOf(page.page));
        EXPECT_EQ(page.caption, frame->GetPaneCaption(page.page));
        EXPECT_EQ(page.shown, frame->IsPaneShown(page.page));
        if (page.id != -1)
        {
            EXPECT_EQ(page.id, frame->GetPaneWindow(page.page)->GetId());
        }
        const wxIcon icon = frame->GetPaneIcon(page.page);
        // An invalid icon has no pixels to convert, so the test stops here. The icons are compared
        // by picture, since the expected one is loaded anew and is another object.
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(Pixels(wxBitmap(LoadPngIcon(page.icon))), Pixels(wxBitmap(icon)));
    }
    for (const auto& tabs : pageNames)
        EXPECT_EQ(tabs.second, frame->GetTabbedPages(tabs.first)) << tabs.first;
    EXPECT_TRUE(frame->GetPaneIcon(qvVeskFrame::kPaneMoveSlider).IsOk());

    // Toolbars dock side by side in their docking order.
    const Names docked = {qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarView,
                          qvVeskFrame::kToolbarSettings,   qvVeskFrame::kToolbarControl,
                          qvVeskFrame::kToolbarFocus,      qvVeskFrame::kToolbarModes,
                          qvVeskFrame::kToolbarToolpath};
    // Sorting a copy by dock_pos must leave it unchanged. The sort is stable, so equal positions
    // keep the listed order: 0, 10, 10 passes, while 10, 0 would swap two names and fail.
    Names byPosition = docked;
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [frame](const std::string& a, const std::string& b)
                     {
                         return frame->GetDockManager().GetPane(a).dock_pos <
                                frame->GetDockManager().GetPane(b).dock_pos;
                     });
    EXPECT_EQ(docked, byPosition);
    // The positions can only be compared along one row, so each toolbar must also be in row 0.
    for (const std::string& name : docked)
        EXPECT_EQ(0, frame->GetDockManager().GetPane(name).dock_row) << name;
    EXPECT_NE(nullptr, frame->GetStatusBar());
    EXPECT_EQ(qvVeskFrame::kCommandOtherBars, frame->GetWindowMenuPlaceholder());

    // The Exit toolbar keeps its text id, the others the first one.
    // A layout brings the titles it was saved with; the frame's come back,
    // on tabs too.
    frame->SetPaneCaption(qvVeskFrame::kToolbarControl, "saved");
    frame->SetPaneCaption(qvVeskFrame::kPaneStats, "saved");
    frame->SetBarCaptions();
    EXPECT_EQ(Label(178), frame->GetPaneCaption(qvVeskFrame::kToolbarControl));
    EXPECT_EQ(Label(1221), frame->GetPaneCaption(qvVeskFrame::kPaneStats));
}

// One frame answers for both sizes: the flag is read when GetToolbarResource is called, not when
// the frame is made. With it off the Control toolbar gives 178, with it on 188.
TEST_F(MainFrame, ToolbarResourcesFollowTheLargeIconsFlag)
{
    qvVeskFrame* frame = MakeFrame();
    const struct
    {
        const char* toolbar;
        int small;
        int large;
    } cases[] = {
        {qvVeskFrame::kToolbarControl, 178, 188},    {qvVeskFrame::kToolbarSettings, 180, 189},
        {qvVeskFrame::kToolbarView, 143, 186},       {qvVeskFrame::kToolbarFocus, 416, 192},
        {qvVeskFrame::kToolbarVisibility, 146, 187}, {qvVeskFrame::kToolbarModes, 486, 197},
        {qvVeskFrame::kToolbarToolpath, 582, 198},   {qvVeskFrame::kToolbarExit, 485, 196},
        {qvVeskFrame::kToolbarVerifier, 536, 200}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.toolbar);
        qvVeskGuiFlags::SetLargeIcons(false);
        EXPECT_EQ(row.small, frame->GetToolbarResource(row.toolbar));
        qvVeskGuiFlags::SetLargeIcons(true);
        EXPECT_EQ(row.large, frame->GetToolbarResource(row.toolbar));
    }
    // A name that is no toolbar gives 0 and not an error.
    EXPECT_EQ(0, frame->GetToolbarResource("Nothing"));
}

// The Settings > Toolbars list as the menu bar shows it.
std::unique_ptr<wxMenu> ToolbarsMenu()
{
    auto menu = std::make_unique<wxMenu>();
    // Nine commands, one for each toolbar in the list. They all start with the label "x", so
    // another label found later was put there by OnShowPopupMenu.
    for (int command = 37366; command <= 37374; ++command)
        menu->Append(GetWxCommandId(command), "x");
    return menu;
}

// Gives the labels in menu order, without mnemonic marks and accelerators, so that they can be
// compared with the plain captions.
Names Labels(const wxMenu& menu)
{
    Names labels;
    for (const wxMenuItem* item : menu.GetMenuItems())
        labels.push_back(item->GetItemLabelText().utf8_string());
    return labels;
}

// The same nine-item menu goes in for both rows. Without the Exit toolbar eight items come out,
// with it all nine, and each label is the caption that belongs to the icon size.
TEST_F(MainFrame, TheToolbarsListFollowsTheExitFlagAndTheIconSize)
{
    const struct
    {
        const char* name;
        bool exit;
        bool large;
        Names labels;
    } cases[] = {
        {"small, no exit",
         false,
         false,
         {Label(178), Label(180), Label(486), Label(416), Label(143), Label(146), Label(582),
          Label(536)}},
        {"large, exit",
         true,
         true,
         {Label(188), Label(189), Label(197), Label(192), Label(186), Label(187), Label(198),
          Label(196), Label(200)}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Both flags are set before MakeFrame, because the Exit toolbar's pane must already be
        // there, or be missing, when the frame has been created.
        qvVeskGuiFlags::SetAllowExitToolbar(row.exit);
        qvVeskGuiFlags::SetLargeIcons(row.large);
        qvVeskFrame* frame = MakeFrame();
        EXPECT_EQ(row.exit, frame->HasPane(qvVeskFrame::kToolbarExit));
        std::unique_ptr<wxMenu> menu = ToolbarsMenu();
        // Fills in the captions and, when the Exit toolbar is not allowed, takes its item out of
        // the menu.
        frame->OnShowPopupMenu(menu.get());
        EXPECT_EQ(row.labels, Labels(*menu));
        EXPECT_EQ(row.exit,
                  menu->FindItem(GetWxCommandId(qvVeskFrame::kCommandToolbarExit)) != nullptr);
        // The order matters: Destroy asks for the deletion, the pump carries it out, and the
        // pointer is cleared so that TearDown does not ask a deleted frame for its handle.
        frame->Destroy();
        PumpPending();
        m_frame = nullptr;
    }
}

// The fixture starts with the flag off, so the frame first refuses Exit. AllowExitToolbar changes
// the shared flag and the existing frame follows at once, without being rebuilt. TearDown puts the
// flag back for the next test.
TEST_F(MainFrame, ExitIsEnabledByTheExitFlag)
{
    qvVeskFrame* frame = MakeFrame();
    EXPECT_FALSE(frame->IsExitEnabled());
    frame->AllowExitToolbar();
    EXPECT_TRUE(qvVeskGuiFlags::GetAllowExitToolbar());
    EXPECT_TRUE(frame->IsExitEnabled());
}

// Global because the layout callback is a plain function pointer and cannot carry a counter of its
// own. A test sets it to zero before counting.
int g_layoutCalls = 0;
void CountLayout(platform::kit::qvBcgFrame*)
{
    ++g_layoutCalls;
}

// Goes through the three states of the callback: never set, set, and set back to null. The count
// moves from 0 to 1 in the middle one only, and a null callback must not be called.
TEST_F(MainFrame, UpdateAfterLayoutRunsTheCallbackWhenSet)
{
    qvVeskFrame* frame = MakeFrame();
    g_layoutCalls = 0;
    frame->UpdateAfterLayout();
    EXPECT_EQ(0, g_layoutCalls);
    frame->SetLayoutCallback(&CountLayout);
    frame->UpdateAfterLayout();
    EXPECT_EQ(1, g_layoutCalls);
    frame->SetLayoutCallback(nullptr);
    frame->UpdateAfterLayout();
    EXPECT_EQ(1, g_layoutCalls);
}

// The commands of a toolbar's buttons, separators as 0.
std::vector<int> ButtonCommands(const wxAuiToolBar& toolbar)
{
    std::vector<int> commands;
    // Walks by position, so that entry i of the result is tool i of the bar. Separators keep their
    // place as 0, which lines the list up with the one from ResourceCommands.
    for (size_t i = 0; i < toolbar.GetToolCount(); ++i)
    {
        const wxAuiToolBarItem* item = toolbar.FindToolByIndex(static_cast<int>(i));
        commands.push_back(item->GetKind() == wxITEM_SEPARATOR ? 0
                                                               : GetCommandOfItemId(item->GetId()));
    }
    return commands;
}

// The expected counterpart of ButtonCommands, read from the toolbar's resource in the same form,
// separators as 0. The resource must exist, as the found pointer is used at once.
std::vector<int> ResourceCommands(int resource)
{
    std::vector<int> commands;
    for (const qvVeskToolbarButtonResource& button : FindToolbarResource(resource)->buttons)
        commands.push_back(button.kind == qvVeskToolbarButtonResource::kSeparator ? 0
                                                                                  : button.command);
    return commands;
}

// Builds the frame once per icon size and compares each toolbar with its resource, button by
// button, then checks the size of the pictures. The Control toolbar needs an extra step, because a
// slider takes the place of one of its buttons.
TEST_F(MainFrame, EachToolbarCarriesTheButtonsOfItsResource)
{
    for (const bool large : {false, true})
    {
        SCOPED_TRACE(large ? "large" : "small");
        // Set before the frame is made, so that its toolbars are built from the resources of this
        // size.
        qvVeskGuiFlags::SetLargeIcons(large);
        qvVeskFrame* frame = MakeFrame();
        for (const char* name : {qvVeskFrame::kToolbarControl, qvVeskFrame::kToolbarSettings,
                                 qvVeskFrame::kToolbarView, qvVeskFrame::kToolbarFocus,
                                 qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarModes,
                                 qvVeskFrame::kToolbarToolpath})
        {
            SCOPED_TRACE(name);
            qvVeskToolbar* toolbar = frame->GetToolbar(name);
            ASSERT_NE(nullptr, toolbar);
            // Both ways to look up a toolbar must lead to the same object.
            EXPECT_EQ(toolbar, frame->FindToolbar(name));
            std::vector<int> expected = ResourceCommands(frame->GetToolbarResource(name));
            std::vector<int> shown = ButtonCommands(*toolbar);
            // Compared as text: name is a char pointer, and comparing two of those would compare
            // addresses.
            if (name == std::string(qvVeskFrame::kToolbarControl))
            {
                // The speed slider stands in its button's place.
                const auto at = std::find(expected.begin(), expected.end(), 35965);
                ASSERT_NE(expected.end(), at);
                // The index found in the resource list is valid for the toolbar too, because both
                // lists count separators.
                wxAuiToolBarItem* item =
                    toolbar->FindToolByIndex(static_cast<int>(at - expected.begin()));
                ASSERT_NE(nullptr, item->GetWindow());
                ASSERT_NE(nullptr, toolbar->FindSpeedButton(35965));
                EXPECT_EQ(toolbar->FindSpeedButton(35965)->GetSlider(), item->GetWindow());
                // The item there holds the slider's window and not a button with the command's id.
                // Once the window is known to be the right one, its entry is set to the command so
                // that the whole lists can be compared.
                shown[at - expected.begin()] = 35965;
            }
            EXPECT_EQ(expected, shown);
            const int size = large ? 24 : 16;
            // Every plain button shows a picture of that size.
            for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
            {
                const wxAuiToolBarItem* item = toolbar->FindToolByIndex(static_cast<int>(i));
                // Separators and the slider's item are left out, as they have no picture to
                // measure.
                if (item->GetKind() == wxITEM_NORMAL || item->GetKind() == wxITEM_CHECK)
                {
                    EXPECT_EQ(wxSize(size, size), item->GetBitmapFor(toolbar).GetSize())
                        << GetCommandOfItemId(item->GetId());
                }
            }
        }
        frame->Destroy();
        PumpPending();
        m_frame = nullptr;
    }
}

// Some buttons change their picture while their command stays the same. The test first checks that
// each of the six commands has an image of its own, then swaps images and looks at what the
// buttons show.
TEST_F(MainFrame, TheSwappedButtonImagesAreTheImagesOfTheirCommands)
{
    qvVeskFrame* frame = MakeFrame();
    // Create does not make this toolbar, so it is asked for here; otherwise GetToolbar would have
    // nothing to return for the verifier's buttons.
    frame->CreateVerifierToolbar();
    qvVeskToolbar* control = frame->GetToolbar(qvVeskFrame::kToolbarControl);
    qvVeskToolbar* verifier = frame->GetToolbar(qvVeskFrame::kToolbarVerifier);
    ASSERT_NE(nullptr, verifier);
    // The image a button was built with and the image listed for its command must have the same
    // index, or swapping back would not restore the first picture.
    EXPECT_EQ(GetToolbarButtonImage(*control, 35775), frame->GetCommandImageIndex(35775));
    EXPECT_EQ(GetToolbarButtonImage(*control, 36211), frame->GetCommandImageIndex(36211));
    EXPECT_EQ(GetToolbarButtonImage(*verifier, 37384), frame->GetCommandImageIndex(37384));
    // A command outside the swapped ones has no index and gives -1.
    EXPECT_EQ(-1, frame->GetCommandImageIndex(35777));
    // The six images are six pictures: each its command's own.
    const std::vector<wxBitmap>& cold = GetKitToolbarImages(kKitImagesCold);
    std::vector<std::vector<unsigned char>> seen;
    for (const int command : {35775, 35776, 36211, 37365, 37384, 37385})
    {
        SCOPED_TRACE(command);
        const int image = frame->GetCommandImageIndex(command);
        // The index is used on cold just below, so both ends of its range are checked with fatal
        // assertions: -1 would mean that the command has no image.
        ASSERT_GE(image, 0);
        ASSERT_LT(static_cast<size_t>(image), cold.size());
        // GetCommandImageIds fills six ids; the first is the one compared with the cold images.
        int ids[6];
        GetCommandImageIds(command, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
        wxImage own;
        ASSERT_TRUE(LoadGuiPng(ids[0], own));
        // The loaded image goes through a wxBitmap as well, so that both sides have had the same
        // conversion.
        EXPECT_EQ(Pixels(wxBitmap(own)), Pixels(cold[image]));
        // Searched before it is added: a picture that is already in the list would mean that two
        // commands look alike.
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), Pixels(cold[image])));
        seen.push_back(Pixels(cold[image]));
    }

    const struct
    {
        // The command whose button changes, and below it the command whose picture it gets. The
        // rows run in order: 35775 and 37384 change to the other picture and back to their own,
        // 36211 stays swapped.
        int button;
        int image;
        qvVeskToolbar* toolbar;
    } swaps[] = {{35775, 35776, control},
                 {35775, 35775, control},
                 {36211, 37365, control},
                 {37384, 37385, verifier},
                 {37384, 37384, verifier}};
    for (const auto& swap : swaps)
    {
        SCOPED_TRACE(std::to_string(swap.button) + " shows " + std::to_string(swap.image));
        frame->SetCommandImage(swap.button, swap.image);
        // The frame's record is checked here and the picture on the toolbar below, since one could
        // change without the other.
        EXPECT_EQ(swap.image, frame->GetCommandImage(swap.button));
        const wxAuiToolBarItem* item = swap.toolbar->FindTool(GetItemIdOfCommand(swap.button));
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(Pixels(cold[frame->GetCommandImageIndex(swap.image)]),
                  Pixels(item->GetBitmapFor(swap.toolbar)));
    }
}

TEST_F(MainFrame, TheMenuBarHoldsTheMainMenuNumberedAsItsTexts)
{
    // Made before the frame and kept to the end of the test, so that the menu is built with the
    // shipped German texts.
    qvguitest::ShippedTexts texts;
    qvVeskFrame* frame = MakeFrame();
    qvVeskMenuBar* bar = frame->GetVeskMenuBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(bar, frame->GetPaneWindow(qvVeskFrame::kMenuBar));
    // The popups in the order of the shipped popup texts: the menu's shape
    // and the numbering agree.
    std::vector<std::string> popups;
    // A std::function, because the walk calls itself. A popup is noted before its items are
    // walked, so a submenu stands after its parent and before the parent's next neighbour. Buttons
    // without items are plain commands and are left out.
    const std::function<void(const std::vector<qvVeskMenuButton>&)> walk =
        [&](const std::vector<qvVeskMenuButton>& buttons)
    {
        for (const qvVeskMenuButton& button : buttons)
            if (!button.items.empty())
            {
                // The button texts are in the ANSI code page; converted to UTF-8 they can be
                // compared with literals such as "Werkstück".
                popups.push_back(platform::kit::FromAnsi(button.text).utf8_string());
                walk(button.items);
            }
    };
    walk(bar->GetButtons());
    const std::vector<std::string> expected = {
        "&Datei",           "&Ansicht",   "Standardansichten",
        "Werkzeug",         "Werkstück",  "Rohteil",
        "Maschinengehäuse", "Fokus",      "Simulationsmodus",
        "Werkzeugbahn",     "Punkte",     "Darstellung",
        "&Maschine",        "&Steuerung", "&Einstellungen",
        "Symbolleisten",    "Fenster",    "Layouts",
        "Erscheinungsbild", "&Hilfe"};
    EXPECT_EQ(expected, popups);

    // The Toolbars list starts with its marker, the Windows menu ends with the
    // views' placeholder.
    const qvVeskMenuButton& settings = bar->GetButtons()[4];
    // Guards the fixed index 4 above, as the checks below are about this menu. The text is plain
    // ASCII, so it needs no conversion.
    ASSERT_EQ(std::string("&Einstellungen"), settings.text);
    // Finds an item by its text and returns a reference to it. For a text that is not there it
    // returns an empty button, static so that the reference stays valid; its items are empty,
    // which the ASSERT_FALSE checks catch before front or back is called.
    const auto popup = [&](const std::string& text) -> const qvVeskMenuButton&
    {
        for (const qvVeskMenuButton& item : settings.items)
            if (platform::kit::FromAnsi(item.text).utf8_string() == text)
                return item;
        static const qvVeskMenuButton none;
        return none;
    };
    ASSERT_FALSE(popup("Symbolleisten").items.empty());
    EXPECT_EQ(qvVeskFrame::kCommandToolbarsList, popup("Symbolleisten").items.front().command);
    ASSERT_FALSE(popup("Fenster").items.empty());
    EXPECT_EQ(qvVeskFrame::kCommandOtherBars, popup("Fenster").items.back().command);
    EXPECT_EQ(qvVeskFrame::kCommandLoadLayout, popup("Layouts").items.back().command);
}

// Looks at four buttons twice: after creation they are plain and have no menu, after a layout
// update each drops down its three commands. Nothing else about them may change, neither the
// picture nor the number of tools.
TEST_F(MainFrame, AfterALayoutTheVisibilityButtonsDropDownTheirMenus)
{
    qvVeskFrame* frame = MakeFrame();
    qvVeskToolbar* toolbar = frame->GetToolbar(qvVeskFrame::kToolbarVisibility);
    const struct
    {
        int button;
        std::vector<int> items;
    } cases[] = {{35939, {37321, 37322, 37323}},
                 {35818, {37324, 37325, 37326}},
                 {35921, {37340, 37341, 37342}},
                 {35918, {37362, 37363, 37364}}};
    // The pictures before the update, by button, for the comparison after it.
    std::map<int, std::vector<unsigned char>> images;
    for (const auto& row : cases)
    {
        EXPECT_EQ(nullptr, frame->GetVisibilityMenu(row.button));
        const wxAuiToolBarItem* item = toolbar->FindTool(GetItemIdOfCommand(row.button));
        ASSERT_NE(nullptr, item);
        EXPECT_FALSE(item->HasDropDown());
        images[row.button] = Pixels(item->GetBitmapFor(toolbar));
    }
    const size_t count = toolbar->GetToolCount();
    // Run twice, because layouts can be applied again and again: the second run must not add the
    // drop-downs or tools a second time.
    frame->UpdateAfterLayout();
    frame->UpdateAfterLayout();
    EXPECT_EQ(count, toolbar->GetToolCount());
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.button);
        // Looked up again and not kept from the first loop, so the check does not depend on the
        // tool objects surviving the update.
        const wxAuiToolBarItem* item = toolbar->FindTool(GetItemIdOfCommand(row.button));
        ASSERT_NE(nullptr, item);
        EXPECT_TRUE(item->HasDropDown());
        EXPECT_EQ(images[row.button], Pixels(item->GetBitmapFor(toolbar)));
        const wxMenu* menu = frame->GetVisibilityMenu(row.button);
        ASSERT_NE(nullptr, menu);
        std::vector<int> items;
        for (const wxMenuItem* entry : menu->GetMenuItems())
            items.push_back(GetCommandOfItemId(entry->GetId()));
        EXPECT_EQ(row.items, items);
        // Translated: each item's text is its command's menu text.
        EXPECT_EQ("VeskMenu # 131", menu->FindItemByPosition(0)->GetItemLabel().utf8_string());
    }
    // The other buttons stay plain.
    EXPECT_FALSE(toolbar->FindTool(GetItemIdOfCommand(35819))->HasDropDown());
}

// Adds three views, of which only one may appear: "Report" has command 0 and so cannot be called
// from a menu, and "Move list" is removed again before the menu opens.
TEST_F(MainFrame, TheWindowMenuListsOnlyViewsWithACommand)
{
    qvVeskFrame* frame = MakeFrame();
    auto view = [frame](const char* caption)
    {
        // The view is a child of the frame, which deletes it with its other children.
        platform::kit::qvBcgView* made = new platform::kit::qvBcgView;
        made->Create(frame, caption, wxID_ANY);
        return made;
    };
    platform::kit::qvBcgView* removed = view("Move list");
    frame->AddView(view("Statistics"), 5101);
    frame->AddView(view("Report"), 0);
    frame->AddView(removed, 5102);
    frame->RemoveView(removed);

    wxMenu windows;
    windows.Append(GetWxCommandId(5000), "First");
    windows.Append(GetWxCommandId(qvVeskFrame::kCommandOtherBars), "Other Bars");
    frame->OnShowPopupMenu(&windows);
    // The placeholder at the end is replaced by the listed views: "First", "Other Bars" becomes
    // "First", "Statistics". The new item carries the view's command, 5101.
    EXPECT_EQ((Names{"First", "Statistics"}), Labels(windows));
    EXPECT_NE(nullptr, windows.FindItem(GetWxCommandId(5101)));

    // Without the placeholder last, a popup is left as it is.
    wxMenu other;
    other.Append(GetWxCommandId(qvVeskFrame::kCommandOtherBars), "Other Bars");
    other.Append(GetWxCommandId(5000), "Last");
    frame->OnShowPopupMenu(&other);
    EXPECT_EQ((Names{"Other Bars", "Last"}), Labels(other));
}

// A window that records the commands it is offered and takes those it was told to.
class Target : public wxWindow
{
public:
    // The targets of a test write into one log, held by reference, so its order is the order in
    // which the windows were asked.
    Target(wxWindow* parent, const std::string& name, std::vector<std::string>& log,
           std::vector<int> takes)
        : wxWindow(parent, wxID_ANY), m_name(name), m_log(log), m_takes(std::move(takes))
    {
        Bind(wxEVT_MENU, &Target::OnCommand, this);
        Bind(wxEVT_UPDATE_UI, &Target::OnUpdate, this);
    }

private:
    // Events carry wx ids while takes lists the program's commands, so the id is translated back
    // first.
    bool Takes(int wxId) const
    {
        return std::find(m_takes.begin(), m_takes.end(), GetCommandOfWxId(wxId)) != m_takes.end();
    }
    // Logged even when the command is passed on, so the log shows who was asked as well as who
    // took it. Skip tells the sender that the event is still open for the next target.
    void OnCommand(wxCommandEvent& event)
    {
        m_log.push_back(m_name);
        if (!Takes(event.GetId()))
            event.Skip();
    }
    // Logged only when taken, unlike a command, so a target that passes leaves no trace here.
    // Enable(false) is the answer that the test reads back from the event.
    void OnUpdate(wxUpdateUIEvent& event)
    {
        if (!Takes(event.GetId()))
        {
            event.Skip();
            return;
        }
        m_log.push_back(m_name + " update");
        event.Enable(false);
    }

    std::string m_name;
    std::vector<std::string>& m_log;
    std::vector<int> m_takes;
};

// Sets up four targets in a row: a dead one, one that passes everything on, one that takes the
// command and one behind it that would take it too. The frame has handlers of its own, which show
// when a command gets as far as the frame.
TEST_F(MainFrame, CommandsReachTheFirstLiveTargetThatTakesThem)
{
    const int command = 35775;
    const int exitCommand = 57665;
    qvVeskFrame* frame = MakeFrame();
    std::vector<std::string> log;
    frame->Bind(
        wxEVT_MENU, [&log](wxCommandEvent&) { log.push_back("frame"); }, GetWxCommandId(command));
    frame->Bind(
        wxEVT_MENU, [&log](wxCommandEvent&) { log.push_back("frame exit"); },
        GetWxCommandId(exitCommand));
    auto* gone = new Target(frame, "gone", log, {command});
    auto* passes = new Target(frame, "passes", log, {});
    auto* takes = new Target(frame, "takes", log, {command, exitCommand});
    auto* later = new Target(frame, "later", log, {command});
    for (wxWindow* target : {static_cast<wxWindow*>(gone), static_cast<wxWindow*>(passes),
                             static_cast<wxWindow*>(takes), static_cast<wxWindow*>(later)})
        frame->AddCommandTarget(target);
    // Destroyed but not removed from the frame's targets, so the frame has to notice by itself
    // that the window no longer exists.
    gone->Destroy();

    // Sends the command as a menu would, with the wx id and the frame as source, and directly, so
    // the log is complete on return.
    const auto send = [frame](int id)
    {
        wxCommandEvent event(wxEVT_MENU, GetWxCommandId(id));
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    };
    send(command);
    // "gone" is left out, "passes" is asked and skips, "takes" ends the search. Neither "later"
    // nor the frame's own handler sees the command.
    EXPECT_EQ((Names{"passes", "takes"}), log);

    log.clear();
    send(exitCommand);
    // The frame handles this command before its targets: "takes" lists it too but is not asked.
    EXPECT_EQ(Names{"frame exit"}, log);

    // The command state is asked of the targets the same way.
    log.clear();
    wxUpdateUIEvent update(GetWxCommandId(command));
    update.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_EQ(Names{"takes update"}, log);
    EXPECT_FALSE(update.GetEnabled());

    // Without targets the frame serves its own commands.
    log.clear();
    frame->RemoveCommandTarget(passes);
    frame->RemoveCommandTarget(takes);
    frame->RemoveCommandTarget(later);
    // Removing a target that is no longer registered must do nothing.
    frame->RemoveCommandTarget(later);
    send(command);
    EXPECT_EQ(Names{"frame"}, log);
}

// A prompt callback writes its answer into the text; leaving it empty means that it has none and
// the next one is asked.
void PromptEmpty(unsigned, std::string& text)
{
    text.clear();
}
// Repeats the command in its answer, so the test also sees that the right number was passed on.
void PromptFirst(unsigned command, std::string& text)
{
    text = "first " + std::to_string(command);
}
void PromptSecond(unsigned, std::string& text)
{
    text = "second";
}

TEST_F(MainFrame, TheFirstNonEmptyPromptWins)
{
    qvVeskFrame* frame = MakeFrame();
    // The frame's own prompt answers from the tool tips, which hold no text here.
    EXPECT_EQ("", frame->GetMessageString(35775));
    frame->AddPromptCallback(&PromptEmpty);
    frame->AddPromptCallback(&PromptFirst);
    frame->AddPromptCallback(&PromptSecond);
    EXPECT_EQ("first 35775", frame->GetMessageString(35775));
    // The empty callback is still first in line, so the answer now comes from the second one, past
    // it.
    frame->RemovePromptCallback(&PromptFirst);
    EXPECT_EQ("second", frame->GetMessageString(35775));
    frame->RemovePromptCallback(&PromptSecond);
    EXPECT_EQ("", frame->GetMessageString(35775));
}

// The frame of a controller over the core stand-in.
class ControlledFrame : public ::testing::Test
{
protected:
    // The core's test hooks are reset before the controller makes a core. AcquireWx is paired with
    // the ReleaseWx in TearDown, which runs even when an assertion here has failed.
    void SetUp() override
    {
        ASSERT_TRUE(AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core = m_controller.GetCoreFacade();
        // The cast to the concrete class gives the tests its render count.
        m_service = static_cast<qvVeskanViewService*>(m_core->GetViewService());
    }
    void TearDown() override
    {
        // The controller goes first, while the resource library and wx are still there, and wx is
        // released last because the pump before it needs it. A test may have closed the frame
        // already, so ShutDown also gets a controller that has ended.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        PumpPending();
        ReleaseWx();
    }

    // Declared before the controller and so destroyed after it: the settings folder outlasts the
    // object that uses it.
    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    // This pointer and the two below are borrowed from the controller and must not be used once it
    // has shut down.
    qvVeskFrame* m_frame = nullptr;
    qvVeskanFacade* m_core = nullptr;
    qvVeskanViewService* m_service = nullptr;
};

// An object counts as available when at least one machine node of its type has geometry: type 6
// for the workpiece, 9 for the initial stock, 3 for the housing. Nodes of type 6 without and with
// geometry together give true; type 7 counts for none of the three.
TEST_F(ControlledFrame, ObjectsAreAvailableOnlyWhenANodeHasGeometry)
{
    const struct
    {
        const char* name;
        // The type of each node and whether it has geometry.
        std::vector<std::pair<int, bool>> nodes;
        bool workpiece, initialStock, housing;
    } cases[] = {
        {"none", {}, false, false, false},
        {"no geometry anywhere", {{6, false}, {9, false}, {3, false}}, false, false, false},
        {"second workpiece has geometry", {{6, false}, {6, true}}, true, false, false},
        {"initial stock", {{9, true}}, false, true, false},
        {"housing", {{3, true}}, false, false, true},
        {"a stock does not count", {{7, true}}, false, false, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        qvVeskanMDef& mdef = *m_core->GetMDef();
        // Starts an empty machine, so that no node of the row before is counted.
        mdef.New();
        int n = 0;
        for (const auto& node : row.nodes)
            qvshelltest::AddMachineNode(mdef, "node" + std::to_string(n++), node.first,
                                        node.second);
        // The next GUI update reads them.
        m_controller.UpdateGUI(true);
        EXPECT_EQ(row.workpiece, m_frame->IsWorkpieceAvailable());
        EXPECT_EQ(row.initialStock, m_frame->IsInitialStockAvailable());
        EXPECT_EQ(row.housing, m_frame->IsMachineHousingAvailable());
        EXPECT_EQ(row.workpiece, m_frame->IsMachineNodeTypeAvailable(6));
        EXPECT_EQ(row.initialStock, m_frame->IsMachineNodeTypeAvailable(9));
        EXPECT_EQ(row.housing, m_frame->IsMachineNodeTypeAvailable(3));
    }
    // The first node with geometry ends the search.
    qvVeskanMDef& mdef = *m_core->GetMDef();
    mdef.New();
    qvshelltest::AddMachineNode(mdef, "a", 6, false);
    qvshelltest::AddMachineNode(mdef, "b", 6, true);
    qvshelltest::AddMachineNode(mdef, "c", 6, true);
    // Forgets the reads made while the nodes were added, so that the list holds just those of the
    // query below.
    mdef.ClearReads();
    EXPECT_TRUE(m_frame->IsMachineNodeTypeAvailable(6));
    // "a" has no geometry and the search goes on, "b" has some and ends it, so "c" is not read.
    EXPECT_EQ((Names{"a", "b"}), mdef.GetReads());
    EXPECT_FALSE(m_frame->IsMachineNodeTypeAvailable(12));
}

TEST_F(ControlledFrame, TheUpdateMessageUpdatesTheCommandsAndRenders)
{
    // Counts the command-state queries that reach a window of the frame.
    int updates = 0;
    auto* probe = new wxWindow(m_frame, wxID_ANY);
    probe->Bind(wxEVT_UPDATE_UI, [&updates](wxUpdateUIEvent&) { ++updates; });
    // Renders may have happened while the GUI started, so the test counts from here.
    const int renders = m_service->GetRenderCount();
    // Sent and not posted: the handler has run when the call returns, and its effects can be
    // checked at once.
    SendWindowMessage(m_frame->GetFrameHandle(), kMsgTaskEnded, 0, 0);
    EXPECT_GT(updates, 0);
    EXPECT_EQ(renders + 1, m_service->GetRenderCount());
    // The probe goes before the loop runs again, as it has no further part in the test.
    probe->Destroy();

    // Posted, it waits for the loop.
    m_frame->PostUpdateUI();
    EXPECT_EQ(renders + 1, m_service->GetRenderCount());
    // Waits for more than renders + 1 and not for an exact number, since the loop may bring
    // further renders.
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_service->GetRenderCount() > renders + 1; }));

    // Without a controller the message does nothing.
    m_frame->SetGuiController(nullptr);
    // Counted anew, because the loop above may have rendered more than once.
    const int before = m_service->GetRenderCount();
    SendWindowMessage(m_frame->GetFrameHandle(), kMsgTaskEnded, 0, 0);
    EXPECT_EQ(before, m_service->GetRenderCount());
    // Linked again, so that TearDown shuts down a frame and controller that know each other.
    m_frame->SetGuiController(&m_controller);
}

TEST_F(ControlledFrame, TheTitleIsTheCoresCaption)
{
    // The escapes are the UTF-8 bytes of "ä". The frame takes the caption over while the loop
    // runs, hence the wait.
    m_core->SetCaption("Fr\xc3\xa4sen 5-Achs");
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&] { return m_frame->GetTitle().utf8_string() == "Fr\xc3\xa4sen 5-Achs"; }));
    // Without a caption or a document title: the program's name, no job yet.
    m_core->SetCaption("");
    // Taken from the running executable, so the test does not depend on its name. The title must
    // equal it exactly, with nothing added for a job.
    const std::string program =
        std::filesystem::path(platform::GetExecutablePath()).filename().string();
    ASSERT_TRUE(
        qvshelltest::PumpUntil([&] { return m_frame->GetTitle().utf8_string() == program; }));
}

TEST_F(ControlledFrame, ClosingSavesTheLayoutAndEndsTheController)
{
    // Read before closing, because Close ends the controller that supplies it.
    const std::string key = m_controller.GetLayoutRegistry();
    m_frame->Close();
    EXPECT_EQ(nullptr, m_controller.GetFrame());
    EXPECT_EQ(nullptr, m_controller.GetCoreFacade());
    EXPECT_TRUE(platform::SettingsKey::Exists(key));
    // Lets the closed frame be deleted before the fixture shuts down.
    PumpPending();
}

// The speed is the slider's position minus 12: 5 gives -7, 23 gives 11 and 12 gives 0. A slider of
// the same kind outside the toolbar must leave it alone.
TEST_F(ControlledFrame, AToolbarSliderSetsTheSpeedAndABarSliderDoesNot)
{
    // The Control toolbar's own speed slider, and a kit slider in a bar.
    qvVeskToolbarSpeed* button =
        m_frame->GetToolbar(qvVeskFrame::kToolbarControl)->FindSpeedButton(35965);
    ASSERT_NE(nullptr, button);
    platform::kit::qvBcgSlider* onToolbar = button->GetSlider();
    ASSERT_NE(nullptr, onToolbar);
    auto* inBar =
        new platform::kit::qvBcgSlider(m_frame->GetPaneWindow(qvVeskFrame::kPaneSimulation),
                                       wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    // Covers the positions used on the toolbar's slider, so a wrong speed could not be blamed on
    // the range.
    inBar->SetRange(1, 23);
    // Imitates the user: the position is set first, because a handler may read it from the slider,
    // then the scroll event for the given code is sent from that slider.
    const auto move = [](platform::kit::qvBcgSlider* slider, int value, int code)
    {
        slider->SetPos(value);
        wxScrollEvent event(platform::kit::qvBcgSlider::GetEventType(code), slider->GetId(), value);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    const struct
    {
        const char* name;
        platform::kit::qvBcgSlider* slider;
        int value;
        int code;
        short speed;
    } cases[] = {{"toolbar dragged to 5", onToolbar, 5, 5, -7},
                 {"bar leaves it", inBar, 20, 5, -7},
                 {"toolbar paged to 23", onToolbar, 23, 3, 11},
                 {"toolbar released at 12", onToolbar, 12, 8, 0}};
    // The rows build on each other. The bar's slider moves to 20, which would give 8, but the
    // speed stays at the -7 of the row before.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        move(row.slider, row.value, row.code);
        EXPECT_EQ(row.speed, m_controller.GetSimulationSpeed());
    }
    inBar->Destroy();
}

TEST_F(ControlledFrame, CustomisationFollowsTheControllersLayoutSettings)
{
    const bool allowed = m_controller.GetParams().GetLayoutParams().GetEnableToolbarCustomize();
    // First sets the opposite of the controller's toolbar setting, so that the call without
    // arguments has something to change back.
    m_frame->ApplyCustomizationSettings(!allowed, false);
    m_frame->ApplyCustomizationSettings();
    EXPECT_EQ(allowed, m_frame->IsCustomizeEnabled());
    EXPECT_EQ(m_controller.GetParams().GetLayoutParams().GetEnableControlBarMenu(),
              m_frame->IsControlBarMenuEnabled());
    // The overflow button is shown on a toolbar exactly when customising is allowed.
    for (const char* toolbar : {qvVeskFrame::kToolbarControl, qvVeskFrame::kToolbarToolpath})
        EXPECT_EQ(allowed, m_frame->FindToolbar(toolbar)->GetOverflowVisible()) << toolbar;
}

TEST_F(ControlledFrame, TheResourceErrorAndTheFullScreenCommand)
{
    {
        // Collects the texts of the message boxes. Its own block ends the recording before the
        // full-screen part.
        qvguitest::BoxRecorder boxes;
        m_frame->ShowResourceErrorMessage();
        EXPECT_EQ(std::vector<std::string>{GetResourceText(6, "ErrorMessages")}, boxes.Texts());
    }
    EXPECT_FALSE(m_frame->IsFullScreen());
    wxCommandEvent command(wxEVT_MENU, GetWxCommandId(qvVeskFrame::kCommandFullScreen));
    command.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_TRUE(m_frame->IsFullScreen());
    // The same event again: the command is a switch, so the second run leaves full screen.
    m_frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_FALSE(m_frame->IsFullScreen());
}

// A pane's rectangle on the screen.
wxRect ScreenRect(wxWindow* window)
{
    // Screen coordinates make windows with different parents comparable. The size is the whole
    // window's, borders included.
    return wxRect(window->GetScreenPosition(), window->GetSize());
}

// Compares positions on the real screen, not the docking data alone: toolbars between menu and
// view, the other panes on the side they are docked to, and the shown pages inside their bars. The
// last part reads pixels to see that the view is really drawn.
TEST_F(ControlledFrame, TheDefaultLayoutPlacesEachPaneAndToolbar)
{
    m_frame->SetSize(0, 0, 1280, 960);
    m_controller.ResetLayout();
    m_frame->Show();
    qvVeskViewGraphics* view = m_frame->GetGraphicsView();
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return view->IsShownOnScreen(); }));
    // The condition never holds, so this runs the loop to its time limit and lets the layout
    // settle before anything is measured. The result says nothing and is dropped.
    qvshelltest::PumpUntil([] { return false; }, 300);
    const wxRect centre = ScreenRect(view);
    // In a view that had collapsed, the comparisons of edges and the pixels read below would mean
    // little.
    ASSERT_GT(centre.width, 100);
    ASSERT_GT(centre.height, 100);

    // Where the default layout docks each window, against the view.
    const wxRect menu = ScreenRect(m_frame->GetPaneWindow(qvVeskFrame::kMenuBar));
    int checked = 0;
    for (const char* toolbar :
         {qvVeskFrame::kToolbarControl, qvVeskFrame::kToolbarSettings, qvVeskFrame::kToolbarView,
          qvVeskFrame::kToolbarFocus, qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarModes,
          qvVeskFrame::kToolbarToolpath})
    {
        SCOPED_TRACE(toolbar);
        wxWindow* window = m_frame->GetPaneWindow(toolbar);
        if (!m_frame->IsPaneShown(toolbar))
            continue;
        const wxRect rect = ScreenRect(window);
        // GetBottom is the last row inside the rectangle: a bar at y 30 with height 20 ends at 49,
        // so a view starting at 50 passes.
        EXPECT_LE(rect.GetBottom(), centre.GetTop());
        EXPECT_GE(rect.GetTop(), menu.GetBottom());
        ++checked;
    }
    // The loop passes over hidden toolbars, so the count makes sure that none was left out.
    EXPECT_EQ(7, checked);
    checked = 0;
    wxAuiManager& manager = m_frame->GetDockManager();
    for (const std::string& pane : {qvBcgFrame::GetTabbedBarName(qvVeskFrame::kPaneReport),
                                    qvBcgFrame::GetTabbedBarName(qvVeskFrame::kPaneMoveList),
                                    std::string(qvVeskFrame::kPaneMoveSlider)})
    {
        SCOPED_TRACE(pane);
        const wxAuiPaneInfo& info = manager.GetPane(pane);
        ASSERT_TRUE(info.IsOk());
        // A hidden or floating pane has no place beside the view; the count after the loop turns
        // such a pane into a failure.
        if (!info.IsShown() || info.IsFloating())
            continue;
        const wxRect rect = ScreenRect(info.window);
        ++checked;
        // The side is taken from the manager, and the window must really lie beyond that edge of
        // the view. A pane with another direction, such as the centre, fails in the default
        // branch.
        switch (info.dock_direction)
        {
        case wxAUI_DOCK_LEFT:
            EXPECT_LE(rect.GetRight(), centre.GetLeft());
            break;
        case wxAUI_DOCK_RIGHT:
            EXPECT_GE(rect.GetLeft(), centre.GetRight());
            break;
        case wxAUI_DOCK_BOTTOM:
            EXPECT_GE(rect.GetTop(), centre.GetBottom());
            break;
        case wxAUI_DOCK_TOP:
            EXPECT_LE(rect.GetBottom(), centre.GetTop());
            break;
        default:
            ADD_FAILURE() << "docked " << info.dock_direction;
        }
    }
    EXPECT_EQ(3, checked);
    // The shown tab of each tabbed bar lies inside it.
    for (const char* page : {qvVeskFrame::kPaneReport, qvVeskFrame::kPaneMoveList})
    {
        SCOPED_TRACE(page);
        const wxRect bar = ScreenRect(manager.GetPane(m_frame->GetTabbedBarOf(page)).window);
        const wxRect shown = ScreenRect(m_frame->GetPaneWindow(page));
        // The first page of each bar is the selected one, so it must be on the screen.
        EXPECT_TRUE(m_frame->GetPaneWindow(page)->IsShownOnScreen());
        EXPECT_TRUE(bar.Contains(shown)) << shown.x << "," << shown.y;
    }

    // The screen shows the core's scene in the view and something else
    // around it: the pixels at the view's centre and just above its top
    // differ.
    m_controller.ForceGLSceneRedraw();
    // The redraw has to reach the screen before the picture is taken.
    PumpPending();
    // One picture holds both points: it starts 40 pixels above the view and ends at the view's
    // bottom.
    const wxImage image = qvguitest::ReadScreenImage(
        wxRect(centre.x, centre.y - 40, centre.width, centre.height + 40));
    ASSERT_TRUE(image.IsOk()) << "the screen cannot be read";
    const int cx = centre.width / 2;
    // The view begins at row 40 of the picture, so with a height of 600 its middle is row 340.
    const int cy = 40 + centre.height / 2;
    const wxColour inside(image.GetRed(cx, cy), image.GetGreen(cx, cy), image.GetBlue(cx, cy));
    // Row 20 lies in the middle of the strip above the view. Only a difference between the two
    // colours is asked for, so the test does not depend on the scene's or the theme's colours.
    const wxColour above(image.GetRed(cx, 20), image.GetGreen(cx, 20), image.GetBlue(cx, 20));
    EXPECT_NE(inside, above);
}

} // namespace
} // namespace test_main_frame
