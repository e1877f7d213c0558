/*
 * Checks how commands get their texts, menu labels, toolbar buttons and pictures from the GUI's
 * resource library and command table. A fixture points the library at a small texts file, so a
 * label such as CmdRun or MenuRun tells which section answered. The picture tests follow one path:
 * a toolbar is made from resource 178, TranslateToolbarButtons records which image index belongs
 * to which command, and LoadCommandImages uses up that record to put pictures into the kit's
 * lists. The texts file, the icon size and the image map are shared by the whole process, so the
 * fixture resets them after each test.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskMenuBar.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/qvVeskToolbarResources.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace test_commands
{
namespace
{

// Texts of our own, so that each section's answer is told apart; the id of
// -1 (4294967295 unsigned) has a text that only a lookup of it would give.
const char* const kTexts = "[VeskCommand]\n"
                           "1=CmdRun\n"
                           "4=CmdStop\n"
                           "5=\n"
                           "72=CmdControl\n"
                           "83=CmdSpeed\n"
                           "4294967295=asked\n"
                           "[VeskMenu]\n"
                           "1=MenuRun\n"
                           "4=MenuStop\n"
                           "[VeskTip]\n"
                           "1=TipRun\n"
                           "[VeskMenuBar]\n"
                           "1=Bar\n"
                           "2=P1\n"
                           "3=P2\n"
                           "13=P3\n"
                           "4=P4\n"
                           "[ToolTips]\n"
                           "12=SpeedTip\n";

// The GUI's texts are ours for the test, the build's afterwards.
class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string path = m_folder.File("texts.txt");
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // SetFile finds a complete file.
        std::ofstream(path) << kTexts;
        GetGuiResourceDll().SetFile(path);
        m_largeIcons = qvVeskGuiFlags::GetLargeIcons();
        m_frame = new wxFrame(nullptr, wxID_ANY, "commands");
    }
    void TearDown() override
    {
        // The toolbars from MakeToolbar are children of the frame and go with it, so the tests do
        // not delete them.
        m_frame->Destroy();
        qvVeskGuiFlags::SetLargeIcons(m_largeIcons);
        // Image indexes recorded by one test would otherwise be picked up by a later test's
        // LoadCommandImages.
        GetImageMap().clear();
        GetGuiResourceDll().SetFile(QV_GUI_GERMAN_TEXTS_FILE);
    }

    // A toolbar of the frame from a resource.
    qvVeskToolbar* MakeToolbar(int resource)
    {
        // A plain new, because the parent window owns the toolbar once it is created. One number
        // serves as resource and as window id, which is why GetId later gives 178.
        auto* toolbar = new qvVeskToolbar;
        CreateToolbar(*toolbar, m_frame, resource, resource);
        return toolbar;
    }

    // Lives longer than TearDown, so the texts file exists until the library has been moved off
    // it.
    qvtest::TempFolder m_folder;
    wxFrame* m_frame = nullptr;
    // The icon size found by SetUp, given back by TearDown.
    bool m_largeIcons = true;
};

// Whether the bitmap shows exactly the GUI's picture of the id.
::testing::AssertionResult ShowsPicture(const wxBitmap& bitmap, int id)
{
    wxImage expected;
    if (!LoadGuiPng(id, expected))
        return ::testing::AssertionFailure() << "no picture " << id;
    const wxImage shown = bitmap.ConvertToImage();
    // The sizes must agree before the loops run, since those read both images at the same
    // coordinates. Only red, green and blue are compared; alpha and mask do not count.
    if (shown.GetSize() != expected.GetSize())
        return ::testing::AssertionFailure()
               << "size " << shown.GetWidth() << "x" << shown.GetHeight() << " for picture " << id;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (shown.GetRed(x, y) != expected.GetRed(x, y) ||
                shown.GetGreen(x, y) != expected.GetGreen(x, y) ||
                shown.GetBlue(x, y) != expected.GetBlue(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of " << id;
    return ::testing::AssertionSuccess();
}

// Needs no fixture, as it reads numbers and pictures but no texts. The set of commands ends up as
// large as the table, so no command has two records.
TEST(CommandTable, HasEveryRecordWithItsTextsAndImages)
{
    const auto& table = GetCommandTable();
    ASSERT_EQ(table.size(), 155u);
    std::set<int> commands;
    int withImages = 0;
    for (const qvVeskCommandRecord& record : table)
    {
        SCOPED_TRACE(record[kColumnCommand]);
        commands.insert(record[kColumnCommand]);
        // The three text columns hold the same number, so changing one of them alone breaks this
        // rule.
        EXPECT_EQ(record[kColumnText], record[kColumnMenuButtonText]);
        EXPECT_EQ(record[kColumnText], record[kColumnPrompt]);
        int present = 0;
        // The pictures are the last six of the ten columns, three small ones before three large
        // ones, with -1 for none.
        for (int column = kColumnSmallNormal; column < 10; ++column)
            if (record[column] != -1)
            {
                ++present;
                // Every image the table names is carried by the library.
                wxImage image;
                EXPECT_TRUE(LoadGuiPng(record[column], image)) << record[column];
                // For command 35775 this means 16 pixels for 229, 230 and 231, and 24 pixels for
                // 721, 723 and 724.
                EXPECT_EQ(image.GetWidth(), column < kColumnLargeNormal ? 16 : 24);
            }
        // A record has the full set of pictures or none; a partial set would leave a button
        // without a picture in some state or size.
        EXPECT_TRUE(present == 0 || present == 6) << present;
        withImages += present == 6 ? 1 : 0;
    }
    EXPECT_EQ(commands.size(), 155u);
    EXPECT_EQ(withImages, 92);
    // A list of images given one by one, not as a range.
    const qvVeskCommandRecord run = {35775, 1, 1, 1, 229, 230, 231, 721, 723, 724};
    ASSERT_NE(FindCommandRecord(35775), nullptr);
    EXPECT_EQ(*FindCommandRecord(35775), run);
    EXPECT_EQ(FindCommandRecord(1234), nullptr);
    int ids[6];
    GetCommandImageIds(36245, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    EXPECT_EQ(std::vector<int>(ids, ids + 6), (std::vector<int>{512, 583, 510, 912, 943, 910}));
    // The array still holds the six ids of the call before, so this also shows that a command
    // without pictures overwrites all of them with -1.
    GetCommandImageIds(57665, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    EXPECT_EQ(std::vector<int>(ids, ids + 6), std::vector<int>(6, -1));
}

TEST_F(Commands, TextsComeFromTheirSectionsOrShowTheirLabel)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The table leads from a command to a text number, and the section is then asked for that
    // number: 35775 has number 1, which is CmdRun in one section and TipRun in another. A number
    // the section lacks gives the section's name and the number, as for 35776 with number 3. Menu
    // bar titles have their own table: popup 3 has number 13, so it is P3 and not the P4 under
    // number 4. Past that table the number is -1.
    const Case cases[] = {
        {"command without record", GetCommandText(1234), "1234"},
        {"empty without record", GetCommandTextOrEmpty(1234), ""},
        {"tip without record", GetTipText(1234), ""},
        {"command text", GetCommandText(35775), "CmdRun"},
        {"command text or empty", GetCommandTextOrEmpty(35775), "CmdRun"},
        {"tip", GetTipText(35775), "TipRun"},
        {"toolbar caption", GetCommandText(178), "CmdControl"},
        {"missing command text", GetCommandText(35776), "VeskCommand # 3"},
        {"missing tip", GetTipText(35777), "VeskTip # 4"},
        {"an empty text stays empty", GetCommandText(35778), ""},
        {"missing text", GetResourceTextOrLabel(999, "VeskCommand"), "VeskCommand # 999"},
        {"-1 is never asked", GetResourceTextOrLabel(-1, "VeskCommand"), "VeskCommand # -1"},
        {"though it has a text", GetResourceText(4294967295u, "VeskCommand"), "asked"},
        {"menu bar title", GetMenuBarText(0), "Bar"},
        {"first popup", GetMenuBarText(1), "P1"},
        {"third popup", GetMenuBarText(3), "P3"},
        {"popup past the table", GetMenuBarText(22), "VeskMenuBar # -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

// Popups are counted from 1, each before the ones inside it: first is 1, nested is 2, and third,
// back on the outer level, is 3. A popup inserted in front therefore shifts the titles of those
// after it.
TEST_F(Commands, MenusNumberTheirPopupsInPreOrder)
{
    wxMenu menu;
    menu.Append(GetItemIdOfCommand(35775), "run");
    menu.AppendSeparator();
    auto* first = new wxMenu;
    first->Append(GetItemIdOfCommand(35777), "stop");
    auto* nested = new wxMenu;
    // Command 1234 has no record in the table, so translation has to leave this label alone.
    nested->Append(1234, "own");
    first->AppendSubMenu(nested, "nested");
    menu.AppendSubMenu(first, "first");
    menu.AppendSubMenu(new wxMenu, "third");
    menu.Append(GetItemIdOfCommand(35776), "pause");

    TranslateMenu(menu);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabel(), "MenuRun");
    // A separator keeps its position and its empty label, and it takes no popup number.
    EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel(), "");
    EXPECT_EQ(menu.FindItemByPosition(2)->GetItemLabel(), "P1");
    EXPECT_EQ(first->FindItemByPosition(0)->GetItemLabel(), "MenuStop");
    EXPECT_EQ(first->FindItemByPosition(1)->GetItemLabel(), "P2");
    EXPECT_EQ(nested->FindItemByPosition(0)->GetItemLabel(), "own");
    EXPECT_EQ(menu.FindItemByPosition(3)->GetItemLabel(), "P3");
    // 35776 has text number 3, which the menu section lacks, so the item shows the fallback label.
    EXPECT_EQ(menu.FindItemByPosition(4)->GetItemLabel(), "VeskMenu # 3");

    // The menu bar's buttons walk the same way; a reset brings back the
    // library's texts, not the menu's.
    qvVeskMenuBar bar;
    // The bar is local to the test, so it is destroyed before TearDown destroys its parent frame.
    ASSERT_TRUE(bar.Create(m_frame, wxID_ANY));
    wxMenu barMenu;
    auto* file = new wxMenu;
    file->Append(GetItemIdOfCommand(35777), "stop");
    auto* sub = new wxMenu;
    sub->Append(GetItemIdOfCommand(35775), "run");
    file->AppendSubMenu(sub, "sub");
    barMenu.AppendSubMenu(file, "file");
    auto* second = new wxMenu;
    second->Append(GetItemIdOfCommand(35776), "pause");
    barMenu.AppendSubMenu(second, "second");
    // The menu is handed over untranslated, so the texts below are the bar's own work. The count
    // includes nested popups: file is 1, sub is 2 and second is 3, although the bar has just two
    // buttons.
    bar.SetDefaultMenu(barMenu);
    ASSERT_EQ(bar.GetButtons().size(), 2u);
    EXPECT_EQ(bar.GetButtons()[0].text, "P1");
    EXPECT_EQ(bar.GetButtons()[0].items[0].text, "MenuStop");
    EXPECT_EQ(bar.GetButtons()[0].items[1].text, "P2");
    EXPECT_EQ(bar.GetButtons()[0].items[1].items[0].text, "MenuRun");
    EXPECT_EQ(bar.GetButtons()[1].text, "P3");
    EXPECT_EQ(bar.GetToolCount(), 2u);
    bar.RestoreInitialButtons();
    EXPECT_EQ(bar.GetButtons()[0].items[0].text, "MenuStop");
    // The caller owns the popup. Declared after the bar, it is also destroyed before it.
    std::unique_ptr<wxMenu> popup(bar.MakePopupMenu(0));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->FindItemByPosition(0)->GetItemLabel(), "MenuStop");
    EXPECT_TRUE(bar.SaveState("ignored"));
    EXPECT_TRUE(bar.LoadState("ignored"));
}

// Both causes must surface as the same exception, with code 0 and one fixed message, so a caller
// cannot tell them apart by it.
TEST_F(Commands, AToolbarThatCannotBeMadeThrowsAndStaysUnmade)
{
    struct Case
    {
        const char* name;
        wxWindow* parent;
        int resource;
    };
    const Case cases[] = {{"unknown resource", m_frame, 4711}, {"no parent", nullptr, 178}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // When creation fails no parent takes the toolbar over, so the test has to own it.
        std::unique_ptr<qvVeskToolbar> toolbar(new qvVeskToolbar);
        try
        {
            CreateToolbar(*toolbar, c.parent, c.resource, c.resource);
            // Notes the failure without leaving the test, so the checks after the catch still run
            // for this case.
            ADD_FAILURE() << "no exception";
        }
        catch (const qvVeskException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), "fail to create");
        }
        // Neither a window nor a link to the parent may remain after the throw, even in the case
        // whose parent was valid.
        EXPECT_EQ(toolbar->GetHandle(), nullptr);
        EXPECT_EQ(toolbar->GetParent(), nullptr);
    }
}

TEST_F(Commands, ToolbarsTakeTheirButtonsTextsAndTips)
{
    qvVeskToolbar* toolbar = MakeToolbar(178);
    const qvVeskToolbarResource* resource = FindToolbarResource(178);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(toolbar->GetToolCount(), resource->buttons.size());
    EXPECT_EQ(toolbar->GetLabel(), "CmdControl");
    EXPECT_EQ(toolbar->GetId(), 178);
    // The images of a resource come once: a second toolbar shares them.
    qvVeskToolbar* second = MakeToolbar(178);
    EXPECT_EQ(GetToolbarButtonImage(*second, 35775), GetToolbarButtonImage(*toolbar, 35775));

    // With false the labels are translated but nothing is recorded, which the check for an empty
    // map confirms.
    TranslateToolbarButtons(*toolbar, false);
    EXPECT_EQ(toolbar->FindTool(GetItemIdOfCommand(35775))->GetLabel(), "CmdRun");
    EXPECT_TRUE(GetImageMap().empty());
    // Tips: the table's text; without one the kit's own, the label.
    toolbar->AddTool(GetItemIdOfCommand(1234), "own", wxBitmap(16, 16));
    // The tip is CmdRun, from the command section, although the texts also hold TipRun for this
    // command. 1234 falls back to the label it was just added with, and 4711, which has neither,
    // gives an empty tip.
    EXPECT_EQ(toolbar->GetButtonToolTip(35775), "CmdRun");
    EXPECT_EQ(toolbar->GetButtonToolTip(1234), "own");
    EXPECT_EQ(toolbar->GetButtonToolTip(4711), "");
}

TEST_F(Commands, RecordingMapsPlainButtonsByImageAndUserButtonsByUserImage)
{
    qvVeskToolbar* toolbar = MakeToolbar(178);
    const int runImage = GetToolbarButtonImage(*toolbar, 35775);
    ASSERT_GE(runImage, 0);
    wxAuiToolBarItem* stop = toolbar->FindTool(GetItemIdOfCommand(35777));
    const int stopImage = GetButtonImageIndex(*stop);
    // The user image replaces the button's own index as the key of the record. Adding 100 keeps
    // that key apart from Run's, so the two entries cannot overwrite each other.
    SetButtonUserImage(*stop, runImage + 100);
    EXPECT_TRUE(IsUserButton(*stop));

    TranslateToolbarButtons(*toolbar, true);
    EXPECT_EQ(GetImageMap()[runImage], 35775);
    EXPECT_EQ(GetImageMap()[runImage + 100], 35777);
    // Asked with count, because the subscript would insert the key it looks for.
    EXPECT_EQ(GetImageMap().count(stopImage), 0u);

    // Other modules' texts come from their function; separators are left.
    GetImageMap().clear();
    // The map was just cleared, so the entry for Run below can only come from this call. The
    // function receives the command and not a text number, hence T35775.
    TranslateToolbarButtonsWith(
        *toolbar, [](int command) { return "T" + std::to_string(command); }, true);
    EXPECT_EQ(toolbar->FindTool(GetItemIdOfCommand(35775))->GetLabel(), "T35775");
    EXPECT_EQ(GetImageMap()[runImage], 35775);
}

TEST_F(Commands, ImagesFillTheKitListsFromTheLargeOrSmallSet)
{
    struct Case
    {
        const char* name;
        bool large;
        int main, cold, disabled;
    };
    // The ids are Run's pictures: cold is the one shown at rest, main the one shown under the
    // mouse.
    const Case cases[] = {{"large", true, 723, 721, 724}, {"small", false, 230, 229, 231}};
    qvVeskToolbar* toolbar = MakeToolbar(178);
    const int image = GetToolbarButtonImage(*toolbar, 35775);
    ASSERT_GE(image, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLargeIcons(c.large);
        // Recorded again in each pass, because LoadCommandImages empties the map.
        TranslateToolbarButtons(*toolbar, true);
        LoadCommandImages(nullptr, "");
        EXPECT_TRUE(GetImageMap().empty());
        EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesMain)[image], c.main));
        EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesCold)[image], c.cold));
        EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesDisabled)[image], c.disabled));
        // The button shows them.
        const wxAuiToolBarItem* run = toolbar->FindTool(GetItemIdOfCommand(35775));
        EXPECT_TRUE(ShowsPicture(run->GetBitmapBundle().GetBitmap(wxDefaultSize), c.cold));
        EXPECT_TRUE(ShowsPicture(run->GetHoverBitmapBundle().GetBitmap(wxDefaultSize), c.main));
        EXPECT_TRUE(
            ShowsPicture(run->GetDisabledBitmapBundle().GetBitmap(wxDefaultSize), c.disabled));
        // One index is used in all these lists, so they must stay equally long; otherwise a
        // button's index could miss its picture in one of them.
        const size_t count = GetKitToolbarImages(kKitImagesMain).size();
        EXPECT_EQ(GetKitToolbarImages(kKitImagesCold).size(), count);
        EXPECT_EQ(GetKitToolbarImages(kKitImagesDisabled).size(), count);
        EXPECT_EQ(GetMasterImages(kLargeDisabledImages).size(), count);
    }
    // Without a new recording, a reload keeps what the lists have.
    SetLargeIcons(true);
    // The small pass left 229 at this index. With an empty map there is no command to look up, yet
    // switching to large brings 721, so the large pictures of the earlier pass must have been
    // kept.
    LoadCommandImages(nullptr, "");
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesCold)[image], 721));
}

// Another module's lookup: the Run button shows the Stop command's images.
void StopImages(int, int& a, int& b, int& c, int& d, int& e, int& f)
{
    // The command asked for is disregarded; the six outputs are passed on in the table's order.
    GetCommandImageIds(35777, a, b, c, d, e, f);
}

TEST_F(Commands, ImagesComeFromTheLookupAndTheAlternateFolder)
{
    SetLargeIcons(true);
    qvVeskToolbar* toolbar = MakeToolbar(178);
    const int image = GetToolbarButtonImage(*toolbar, 35775);
    TranslateToolbarButtons(*toolbar, true);
    // Run's index now gets 728, Stop's large picture at rest, where the table would give 721.
    LoadCommandImages(&StopImages, "");
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesCold)[image], 728));

    // A folder of pictures by id: what it has replaces the GUI's own.
    wxImage red(24, 24);
    // 24 by 24 is the size of the large set, and 721 is Run's large picture at rest, so the file
    // replaces just that one.
    red.SetRGB(wxRect(0, 0, 24, 24), 255, 0, 0);
    ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(m_folder.File("721.png")), wxBITMAP_TYPE_PNG));
    TranslateToolbarButtons(*toolbar, true);
    LoadCommandImages(nullptr, m_folder.Path());
    const wxImage cold = GetKitToolbarImages(kKitImagesCold)[image].ConvertToImage();
    EXPECT_EQ(cold.GetRed(12, 12), 255);
    EXPECT_EQ(cold.GetGreen(12, 12), 0);
    // The folder has no 723, so this picture still comes from the GUI.
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesMain)[image], 723));
    // A path that is not a folder is no source.
    TranslateToolbarButtons(*toolbar, true);
    // Getting 721 back also shows that the red picture does not linger from the load before.
    LoadCommandImages(nullptr, m_folder.File("721.png"));
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesCold)[image], 721));
}

TEST_F(Commands, AddedImagesIconsAndTheReportList)
{
    SetLargeIcons(false);
    // The lists are shared and may have grown in earlier tests, so the checks are relative to
    // their present sizes.
    const size_t kitCount = GetKitToolbarImages(kKitImagesMain).size();
    const size_t masterCount = GetMasterImages(kSmallHighlightedImages).size();
    // The result is the new place in the master lists, which equals their old size. With small
    // icons the kit lists receive 230 and 229, while the master lists take the large pictures as
    // well, hence 723.
    const int index = AddCommandImage(229, 230, 231, 721, 723, 724);
    EXPECT_EQ(index, static_cast<int>(masterCount));
    ASSERT_EQ(GetKitToolbarImages(kKitImagesMain).size(), kitCount + 1);
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesMain).back(), 230));
    EXPECT_TRUE(ShowsPicture(GetKitToolbarImages(kKitImagesCold).back(), 229));
    EXPECT_TRUE(ShowsPicture(GetMasterImages(kLargeHighlightedImages).back(), 723));

    EXPECT_TRUE(LoadPngIcon(309).IsOk());
    EXPECT_EQ(LoadPngIcon(309).GetWidth(), 16);
    // An id without a picture gives an icon that is not OK, not an exception.
    EXPECT_FALSE(LoadPngIcon(1).IsOk());

    wxImageList list;
    CreateReportImageList(list);
    EXPECT_EQ(list.GetImageCount(), 14);
    int width = 0;
    int height = 0;
    list.GetSize(0, width, height);
    EXPECT_EQ(wxSize(width, height), wxSize(16, 16));
    // Magenta is the clear colour: a corner pixel is masked.
    const wxImage first = list.GetBitmap(0).ConvertToImage();
    // The bitmap may carry its transparency as a mask or as alpha, so either form is accepted.
    EXPECT_TRUE(first.HasMask() || first.HasAlpha());
    if (first.HasAlpha())
        EXPECT_EQ(first.GetAlpha(0, 0), 0);
    else
        EXPECT_TRUE(first.IsTransparent(0, 0));
}

TEST_F(Commands, DialogTextsGoToTheControlsThatExist)
{
    // The test's own texts have no qvVeskan section, so this test switches to the shipped file;
    // TearDown sets the same one again.
    GetGuiResourceDll().SetFile(QV_GUI_GERMAN_TEXTS_FILE);
    auto* label = new wxStaticText(m_frame, 2063, "template");
    // Only 2063 has a control in the frame; the other two pairs must be passed over without harm
    // to the first.
    const qvVeskDialogText pairs[] = {{2063, 125}, {2074, 176}, {4711, 999}};
    // The size is passed in bytes, not as a number of pairs.
    SetDialogTexts(*m_frame, pairs, sizeof(pairs));
    EXPECT_EQ(label->GetLabel().utf8_string(), GetResourceText(125, "qvVeskan"));
}

} // namespace
} // namespace test_commands
