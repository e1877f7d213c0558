/*
 * Checks the GUI's drawings as pixels, first as loaded by their IDs and then as a toolbar shows
 * them on the X screen. Colours turns an image into a plain list of blended colours, and nearly
 * everything builds on it: the counts of colours, the test for grey, and the maps that use the
 * list as a key to find two equal pictures. The command images come from the command table, the
 * other icons from lists of IDs kept here. The screen tests need a display on which the frame can
 * be raised and read.
 */
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvXWindows.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_command_images
{
namespace
{

// In the order of the table's six image columns, so one index k serves the names, the columns and
// the loaded images: k < 3 is small, and k % 3 gives the state.
const char* const kStateNames[6] = {"small normal", "small highlighted", "small disabled",
                                    "large normal", "large highlighted", "large disabled"};

// The pixels as opaque colours: alpha blended onto white, as a light
// toolbar shows them.
std::vector<uint32_t> Colours(const wxImage& image)
{
    std::vector<uint32_t> colours;
    const bool alpha = image.HasAlpha();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const int a = alpha ? image.GetAlpha(x, y) : 255;
            // Red is shifted in first, so the result reads 0xRRGGBB. Pure red at alpha 128 keeps
            // 255 in red and gets 255 * 127 / 255 = 127 in the other two channels: 0xFF7F7F.
            uint32_t rgb = 0;
            for (const int channel :
                 {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)})
                rgb = rgb << 8 | static_cast<uint32_t>((channel * a + 255 * (255 - a)) / 255);
            colours.push_back(rgb);
        }
    return colours;
}

// Counted after blending, so colours hidden under fully clear pixels all fall together as white.
size_t DistinctColours(const wxImage& image)
{
    const std::vector<uint32_t> colours = Colours(image);
    return std::set<uint32_t>(colours.begin(), colours.end()).size();
}

// The largest difference between the channels of any pixel: 0 for greys.
int MostSaturation(const wxImage& image)
{
    int most = 0;
    for (const uint32_t rgb : Colours(image))
    {
        const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        // A grey such as 0x808080 gives 0, while 0xE69600 gives 230 - 0 = 230. One coloured pixel
        // is enough to raise the result for the whole image.
        most = std::max(most, std::max({r, g, b}) - std::min({r, g, b}));
    }
    return most;
}

// The records are pointed to and not copied, so the table has to outlive the result. A -1 in the
// first image column marks a command without images.
std::vector<const qvVeskCommandRecord*> CommandsWithImages()
{
    std::vector<const qvVeskCommandRecord*> commands;
    for (const qvVeskCommandRecord& record : GetCommandTable())
        if (record[kColumnSmallNormal] != -1)
            commands.push_back(&record);
    return commands;
}

// Every command's six images, loaded by the GUI's loader.
class CommandImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const qvVeskCommandRecord* record : CommandsWithImages())
        {
            std::vector<wxImage>& images = m_images[(*record)[kColumnCommand]];
            for (int k = 0; k < 6; ++k)
            {
                wxImage image;
                EXPECT_TRUE(LoadGuiPng((*record)[kColumnSmallNormal + k], image))
                    << (*record)[kColumnCommand] << " " << kStateNames[k];
                // An image that failed to load is added as well, so that the index of each later
                // image still matches its state.
                images.push_back(image);
            }
        }
    }

    std::map<int, std::vector<wxImage>> m_images;
};

TEST_F(CommandImages, EachIsAShadedDrawingAtBothSizes)
{
    // Counts distinct commands, since the map is keyed by command; giving images to a further
    // command means raising this number.
    ASSERT_EQ(m_images.size(), 92u);
    for (const auto& command : m_images)
        for (int k = 0; k < 6; ++k)
        {
            SCOPED_TRACE(std::to_string(command.first) + " " + kStateNames[k]);
            const wxImage& image = command.second[k];
            ASSERT_TRUE(image.IsOk());
            const int size = k < 3 ? 16 : 24;
            EXPECT_EQ(image.GetSize(), wxSize(size, size));
            // Anti-aliased edges and gradients, not a flat square of a few
            // colours: the large images carry many, the small ones still some.
            EXPECT_GE(DistinctColours(image), k < 3 ? 8u : 12u);
            // Drawn inside its square: some of it is clear, some covered.
            size_t clear = 0;
            size_t covered = 0;
            // Alpha below 16 counts as clear. An image without an alpha channel counts as covered
            // throughout and so fails the check for clear pixels.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    (image.HasAlpha() && image.GetAlpha(x, y) < 16 ? clear : covered) += 1;
            // The highlighted images are left out because their framed ground may fill the whole
            // square.
            if (k % 3 != 1)
            {
                EXPECT_GT(clear, 0u);
            }
            // An eighth of the square: more than 32 pixels of a small image and more than 72 of a
            // large one.
            EXPECT_GT(covered, static_cast<size_t>(size * size / 8));
        }
}

TEST_F(CommandImages, NoCommandSharesAnotherCommandsPicture)
{
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(kStateNames[k]);
        // A new map for each state, so a picture is compared only with other commands' pictures of
        // the same size and state.
        std::map<std::vector<uint32_t>, int> seen;
        for (const auto& command : m_images)
        {
            // emplace keeps the entry that is already there, so on a clash added.first names the
            // command that had the picture first.
            const auto added = seen.emplace(Colours(command.second[k]), command.first);
            EXPECT_TRUE(added.second) << command.first << " looks as " << added.first->second;
        }
    }
}

TEST_F(CommandImages, TheThreeStatesDifferAndDisabledIsGrey)
{
    for (const auto& command : m_images)
        for (const int set : {0, 3})
        {
            SCOPED_TRACE(std::to_string(command.first) + (set == 0 ? " small" : " large"));
            // set is the index of the normal image, 0 for small and 3 for large; the other two
            // states follow it directly.
            const wxImage& normal = command.second[set];
            const wxImage& highlighted = command.second[set + 1];
            const wxImage& disabled = command.second[set + 2];
            EXPECT_NE(Colours(normal), Colours(highlighted));
            EXPECT_NE(Colours(normal), Colours(disabled));
            EXPECT_NE(Colours(highlighted), Colours(disabled));
            // Greyed: no pixel keeps a colour, while the normal one has some.
            EXPECT_LE(MostSaturation(disabled), 2);
            EXPECT_GE(MostSaturation(normal), 20);
            // Highlighted on a framed ground: its corners are covered.
            const int last = highlighted.GetWidth() - 2;
            // The points lie one pixel inside the edge: in an image 16 wide, last is 14, so the
            // corners are taken at 1 and 14.
            for (const wxPoint corner :
                 {wxPoint(1, 1), wxPoint(last, 1), wxPoint(1, last), wxPoint(last, last)})
                EXPECT_GT(highlighted.GetAlpha(corner.x, corner.y), 200)
                    << corner.x << "," << corner.y;
        }
}

// The images outside the command table, by what shows them.
struct IconSet
{
    // Also becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must differ from set to set.
    const char* name;
    std::vector<int> ids;
    int size;
    bool masked;
};

// GoogleTest finds this through the type's namespace and uses it in its messages in place of a
// dump of the bytes.
void PrintTo(const IconSet& set, std::ostream* out)
{
    *out << set.name;
}

class WindowIcons : public ::testing::TestWithParam<IconSet>
{
};

TEST_P(WindowIcons, AreDrawingsOfTheirSizeEachOfItsOwn)
{
    const IconSet& set = GetParam();
    // Filled anew for each set, so icons must differ within their set, while two sets may share a
    // picture.
    std::map<std::vector<uint32_t>, int> seen;
    for (const int id : set.ids)
    {
        SCOPED_TRACE(id);
        wxImage image;
        ASSERT_TRUE(LoadGuiPng(id, image));
        EXPECT_EQ(image.GetSize(), wxSize(set.size, set.size));
        EXPECT_GE(DistinctColours(image), 8u);
        EXPECT_TRUE(seen.emplace(Colours(image), id).second) << "looks as " << seen[Colours(image)];
        if (!set.masked)
        {
            EXPECT_TRUE(image.HasAlpha());
            continue;
        }
        // Shown through a magenta mask: opaque, magenta around the drawing,
        // and no pixel of the drawing itself turned magenta at an edge that
        // the mask would then cut away.
        EXPECT_FALSE(image.HasAlpha());
        size_t magenta = 0;
        size_t pinkish = 0;
        for (int y = 0; y < set.size; ++y)
            for (int x = 0; x < set.size; ++x)
            {
                const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                // Only the exact mask colour counts as magenta. A blend such as (230, 60, 230)
                // counts as pinkish, and a single such pixel fails the set.
                if (r == 255 && g == 0 && b == 255)
                    ++magenta;
                else if (r > 200 && b > 200 && g < 120)
                    ++pinkish;
            }
        EXPECT_GT(magenta, 0u);
        EXPECT_EQ(pinkish, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, WindowIcons,
    ::testing::Values(
        IconSet{"Report",
                {318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331},
                16,
                true},
        IconSet{"MachineTree",
                {647, 632, 643, 634, 644, 635, 640, 633, 627, 638, 625, 636,
                 628, 639, 646, 645, 626, 637, 630, 641, 631, 642, 629, 649},
                16,
                true},
        IconSet{"DockingWindows", {309, 310, 312, 313, 314, 404, 444, 445}, 16, false},
        IconSet{"Statistics", {981, 982, 983, 984, 985, 986}, 20, false}),
    [](const ::testing::TestParamInfo<IconSet>& info) { return std::string(info.param.name); });

TEST(ImageStrips, KeepTheirCellsAndTheMoveListsKindColours)
{
    // The cells stand side by side in one row, so 658 must be 32 by 16 pixels and 133 must be 30
    // by 10.
    const struct
    {
        int id;
        int cell;
        int cells;
    } strips[] = {{658, 16, 2}, {133, 10, 3}};
    for (const auto& strip : strips)
    {
        SCOPED_TRACE(strip.id);
        wxImage image;
        ASSERT_TRUE(LoadGuiPng(strip.id, image));
        EXPECT_EQ(image.GetSize(), wxSize(strip.cell * strip.cells, strip.cell));
        std::set<std::vector<uint32_t>> cells;
        for (int n = 0; n < strip.cells; ++n)
        {
            const wxImage cell =
                image.GetSubImage(wxRect(n * strip.cell, 0, strip.cell, strip.cell));
            EXPECT_GE(DistinctColours(cell), 6u) << n;
            // The first pixel of each cell, its top left corner, must be the magenta of the mask.
            EXPECT_EQ(0xFF00FFu, Colours(cell)[0]) << n;
            cells.insert(Colours(cell));
        }
        // Equal cells would fall together in the set and make it smaller than the strip.
        EXPECT_EQ(cells.size(), static_cast<size_t>(strip.cells));
    }
    // The move list tells its kinds by these middles.
    wxImage kinds;
    ASSERT_TRUE(LoadGuiPng(133, kinds));
    const uint32_t middles[] = {0x0000C8, 0xC80000, 0xE69600};
    // The index picks row 5 of the strip, which is 30 wide, and column 10 * n + 5. For the second
    // cell that is 150 + 15 = 165.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(middles[n], Colours(kinds)[5 * 30 + 10 * n + 5]) << n;
}

// The IDs include the table's own -1 for no image, and 648, which lies between two IDs that do
// have drawings. A failed load must also leave the image invalid.
TEST(ImageLoader, AnIdWithoutADrawingLoadsNothing)
{
    for (const int id : {-1, 0, 1, 299, 648, 100000})
    {
        SCOPED_TRACE(id);
        wxImage image;
        EXPECT_FALSE(LoadGuiPng(id, image));
        EXPECT_FALSE(image.IsOk());
    }
}

// A toolbar of large images in a shown frame, read back from the screen.
class ToolbarOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The icon size is a setting shared by the whole process, so the old value is kept for
        // TearDown. The new one is set before the toolbar is made.
        m_large = qvVeskGuiFlags::GetLargeIcons();
        qvVeskGuiFlags::SetLargeIcons(true);
        // Shot looks the window up by this title together with the process ID, so the two texts
        // must stay the same.
        m_frame = new wxFrame(nullptr, wxID_ANY, "command images on screen", wxPoint(40, 40),
                              wxSize(700, 140));
        m_toolbar = new qvVeskToolbar;
        CreateToolbar(*m_toolbar, m_frame, 188, 188);
        TranslateToolbarButtons(*m_toolbar, true);
        LoadCommandImages(nullptr, "");
        m_toolbar->SetPosition(wxPoint(0, 0));
        m_toolbar->SetSize(m_toolbar->GetBestSize());
        m_frame->Show();
    }
    void TearDown() override
    {
        m_frame->Destroy();
        platform::kit::PumpPending();
        qvVeskGuiFlags::SetLargeIcons(m_large);
        // Cleared only after the pump has let the frame and its toolbar go, so that no images stay
        // behind for later tests.
        GetImageMap().clear();
    }

    // The screen's pixels of the tool's image, once they hold still with
    // nothing of other tests above the frame.
    wxImage Shot(int tool)
    {
        qvtest::XDisplay display;
        const wxRect rect = m_toolbar->GetToolRect(tool);
        const wxSize image = m_toolbar->FindTool(tool)->GetBitmapFor(m_toolbar).GetSize();
        // The image is taken as centred in its button: half of the spare width and height is added
        // to the button's corner.
        const wxPoint at = m_toolbar->ClientToScreen(
            rect.GetPosition() + wxPoint((rect.width - image.x) / 2, (rect.height - image.y) / 2));
        std::vector<unsigned char> pixels;
        // Ends after three comparisons in a row without a change, which takes four equal readings,
        // or after 300 rounds of at least 20 ms each, about six seconds. In the second case the
        // last reading is used even though it was not steady.
        for (int steady = 0, round = 0; steady < 3 && round < 300; ++round)
        {
            platform::kit::PumpPending();
            wxMilliSleep(20);
            const std::vector<qvtest::XWindowState> ours =
                display.FindWindows("command images on screen", getpid());
            if (ours.empty() || !display.IsUncovered(ours.back().id))
            {
                if (!ours.empty())
                    display.Raise(ours.back().id);
                // Readings made while another window covered the frame do not count, so the steady
                // run starts again.
                steady = 0;
                continue;
            }
            std::vector<unsigned char> again = display.ReadScreen(at.x, at.y, image.x, image.y);
            steady = again == pixels ? steady + 1 : 0;
            pixels = std::move(again);
        }
        wxImage shot(image.x, image.y, false);
        // Three bytes per pixel, so 24 by 24 needs 1728. This also catches failed readings, since
        // empty results equal each other and would pass as steady.
        if (pixels.size() != static_cast<size_t>(image.x) * image.y * 3)
        {
            ADD_FAILURE() << "the screen cannot be read";
            return shot;
        }
        std::copy(pixels.begin(), pixels.end(), shot.GetData());
        return shot;
    }

    wxFrame* m_frame = nullptr;
    qvVeskToolbar* m_toolbar = nullptr;
    bool m_large = true;
};

TEST_F(ToolbarOnScreen, ButtonsShowTheirDrawingsAndDisabledOnesGreyed)
{
    std::vector<int> tools;
    for (size_t i = 0; i < m_toolbar->GetToolCount(); ++i)
    {
        const wxAuiToolBarItem* item = m_toolbar->FindToolByIndex(static_cast<int>(i));
        // Separators have no image that Shot could measure.
        if (item->GetKind() != wxITEM_SEPARATOR)
            tools.push_back(item->GetId());
    }
    ASSERT_GE(tools.size(), 4u);
    EXPECT_EQ(m_toolbar->FindTool(tools[0])->GetBitmapFor(m_toolbar).GetSize(), wxSize(24, 24));
    std::map<std::vector<uint32_t>, int> seen;
    for (const int tool : tools)
    {
        SCOPED_TRACE(GetCommandOfItemId(tool));
        const wxImage shot = Shot(tool);
        EXPECT_GE(DistinctColours(shot), 12u);
        EXPECT_GE(MostSaturation(shot), 20);
        EXPECT_TRUE(seen.emplace(Colours(shot), tool).second);
    }
    m_toolbar->EnableTool(tools[0], false);
    // Enabling or disabling a tool changes only its state; the repaint is requested here and
    // carried out while Shot pumps.
    m_toolbar->Refresh();
    const wxImage disabled = Shot(tools[0]);
    // Looser than the 2 allowed for the image alone, because the shot also holds the toolbar's
    // ground behind the clear pixels.
    EXPECT_LE(MostSaturation(disabled), 12);
    EXPECT_GE(DistinctColours(disabled), 6u);
}

// The warm framed ground of a highlighted image: pixels of its orange hues.
size_t WarmPixels(const wxImage& image)
{
    size_t warm = 0;
    for (const uint32_t rgb : Colours(image))
    {
        const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        // (255, 200, 120) counts, with 255 - 120 = 135 between red and blue. White fails on its
        // green, and greys fail on the difference.
        warm += r > 190 && g > 120 && g < 250 && b < 200 && r - b > 50 ? 1 : 0;
    }
    return warm;
}

TEST_F(ToolbarOnScreen, TheButtonUnderThePointerShowsItsHighlightedImage)
{
    qvtest::XDisplay display;
    if (!display.HasTestInput())
        GTEST_SKIP() << "the display has no test input";
    // A button whose own drawing has nothing warm.
    display.MovePointer(0, 0);
    // The pointer waits in the screen's corner, outside the frame at (40, 40), so these shots show
    // no button highlighted.
    int tool = -1;
    wxImage normal;
    for (size_t i = 0; i < m_toolbar->GetToolCount() && tool == -1; ++i)
    {
        const wxAuiToolBarItem* item = m_toolbar->FindToolByIndex(static_cast<int>(i));
        if (item->GetKind() == wxITEM_SEPARATOR)
            continue;
        normal = Shot(item->GetId());
        // The loop stops at the first tool with few warm pixels, so normal is left holding that
        // tool's own shot for the comparison below.
        if (WarmPixels(normal) < 10)
            tool = item->GetId();
    }
    ASSERT_NE(tool, -1);
    SCOPED_TRACE(GetCommandOfItemId(tool));
    const wxRect rect = m_toolbar->GetToolRect(tool);
    const wxPoint middle = m_toolbar->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2);
    // In steps, as a hand moves it: the toolbar hears motion over it.
    for (int step = 4; step >= 0; --step)
    {
        // Runs from 8 pixels left of and 4 above the middle to the middle itself.
        ASSERT_TRUE(display.MovePointer(middle.x - 2 * step, middle.y - step));
        // The condition never holds, so this simply pumps for about 30 ms and its result is of no
        // interest.
        qvshelltest::PumpUntil([] { return false; }, 30);
    }
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&] { return m_toolbar->FindTool(tool)->GetState() & wxAUI_BUTTON_STATE_HOVER; }));
    const wxImage hovered = Shot(tool);
    EXPECT_NE(Colours(normal), Colours(hovered));
    // Well above the limit of 10 that chose the button, so the warm pixels must come from the
    // highlighted image.
    EXPECT_GT(WarmPixels(hovered), 100u);
    // Moves the pointer off the toolbar again, so that it does not highlight a button in a later
    // test.
    display.MovePointer(0, 0);
}

} // namespace
} // namespace test_command_images
