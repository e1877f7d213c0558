/*
 * Draws labels and colour swatches and judges them by their pixels. Most tests paint a control
 * into a bitmap over a known ground colour, with the frame never shown, then compare pixels
 * directly or reduce the picture to the count and bounds of its dark text pixels. Expectations for
 * text are relative, one drawing against another, so no font metrics are stored here. One swatch
 * test shows the frame instead and counts pixels through the X display. The fixture supplies the
 * frame and the panel whose font the labels follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/CFontStatic.h"
#include "gui/shell/qvOwnerDrawButton.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvDebugOutput.h"
#include "testing/qvXWindows.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace test_settings_controls
{

// 0xRRGGBB of a pixel.
uint32_t Pixel(const wxImage& image, int x, int y)
{
    return (uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

// 0x00BBGGRR as 0xRRGGBB.
uint32_t FromColorRef(uint32_t color)
{
    // Swaps the outer bytes and keeps green: 0x4080C0 becomes 0xC08040.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The swatch test repeats this colour as 0x123456, and FindInk takes its thresholds from it, so a
// change here has to keep both working.
const wxColour kGround(0x12, 0x34, 0x56);

// The inner block ends the memory DC before the conversion, so the bitmap is no longer selected
// into a DC when its pixels are read.
template <class Paint> wxImage Picture(const wxSize& size, Paint paint)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kGround));
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

// The ink of black text on the ground: its pixel count and its columns.
struct Ink
{
    // A count of 0 goes with bounds of -1, which means no ink was found.
    long count = 0;
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
};

// A pixel is ink when red is below 9 and blue below 43, half the ground's values. Pale antialiased
// edges therefore drop out, and green is not looked at.
Ink FindInk(const wxImage& image)
{
    Ink ink;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < kGround.Red() / 2 && image.GetBlue(x, y) < kGround.Blue() / 2)
            {
                ++ink.count;
                // The first hit must replace -1, because a plain minimum would stay at -1. The
                // maxima for right and bottom need no such case, as -1 is below any coordinate.
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class SettingsControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        m_frame = new wxFrame(nullptr, wxID_ANY, m_title, wxPoint(20, 20), wxSize(420, 260));
        m_panel = new wxPanel(m_frame);
        // Labels made on the panel draw in this font, so the font tests change it here rather than
        // on the label.
        m_panel->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS)));
    }

    void TearDown() override
    {
        // Destroy on a top-level window defers the deletion, so the pending events are run before
        // wx is released. The panel and the controls on it go with the frame.
        m_frame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    CFontStatic* Label(const wxString& text, int width = 300)
    {
        return new CFontStatic(m_panel, wxID_ANY, text, wxPoint(0, 0), wxSize(width, 40));
    }

    // Calls Draw directly, so no paint event or visible window is needed.
    static wxImage Paint(CFontStatic* label)
    {
        return Picture(label->GetClientSize(), [&](wxDC& dc) { label->Draw(dc); });
    }

    // The process id keeps the title apart from windows of other test runs on the same display.
    std::string m_title = "Settings controls " + std::to_string(getpid());
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    qvguitest::BoxRecorder m_boxes;
};

TEST_F(SettingsControls, ASwatchIsItsColourInsideAOnePixelBlackFrame)
{
    // The 3 by 3 swatch leaves a single pixel inside its frame. The row that is never set expects
    // the ground to show through, so the button must not fill its inside until it has a colour.
    const struct
    {
        const char* name;
        bool set;
        uint32_t color;
        wxSize size;
    } rows[] = {{"red", true, 0x0000FF, wxSize(38, 23)},
                {"odd shade", true, 0x4080C0, wxSize(25, 14)},
                {"white", true, 0xFFFFFF, wxSize(3, 3)},
                {"never set", false, 0, wxSize(20, 10)}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto* button = new qvOwnerDrawButton(m_panel, 2085, wxPoint(0, 0), row.size);
        if (row.set)
            button->SetBackgroundColor(row.color);
        const wxImage image = Picture(row.size, [&](wxDC& dc) { button->DrawItem(dc); });
        for (int y = 0; y < row.size.y; ++y)
            for (int x = 0; x < row.size.x; ++x)
            {
                const bool edge = x == 0 || y == 0 || x == row.size.x - 1 || y == row.size.y - 1;
                const uint32_t expected =
                    edge ? 0 : (row.set ? FromColorRef(row.color) : 0x123456u);
                ASSERT_EQ(Pixel(image, x, y), expected) << x << "," << y;
            }
        button->Destroy();
    }
}

TEST_F(SettingsControls, TheShownSwatchIsPaintedByItsWindow)
{
    // A colour nothing else on the screen has.
    const uint32_t color = 0x2A7F13; // 0x00BBGGRR: red 0x13, green 0x7F, blue 0x2A
    const wxSize size(40, 24);
    auto* button = new qvOwnerDrawButton(m_panel, 2086, wxPoint(30, 30), size);
    button->SetBackgroundColor(color);
    m_frame->Show();
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    qvtest::XWindowState window;
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&]
        {
            const auto found = display.FindWindows(m_title, getpid());
            if (found.empty())
                return false;
            window = found[0];
            return true;
        },
        5000));
    // Windows lying over the frame would hide swatch pixels from the count.
    display.Raise(window.id);
    // The frame takes one pixel on each side: 38 * 22 = 836 for this size.
    const long inside = long(size.x - 2) * (size.y - 2);
    long found = -1;
    qvshelltest::PumpUntil(
        [&]
        {
            // Repaints on every poll, since the first paint may come before the window is fully
            // up. The last count is checked after the loop, so a timeout reports the number found.
            button->Refresh();
            button->Update();
            found = display.CountWindowPixels(window.id, 0x13, 0x7F, 0x2A, 0);
            return found == inside;
        },
        5000);
    EXPECT_EQ(found, inside);
}

TEST_F(SettingsControls, AClickTellsTheParentOnlyWhileEnabled)
{
    auto* button = new qvOwnerDrawButton(m_panel, 1217, wxPoint(0, 0), wxSize(20, 10));
    std::vector<int> clicks;
    // The button event is a command event and propagates from the button to the panel, where it is
    // caught.
    m_panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicks.push_back(event.GetId()); });
    button->Click();
    button->Disable();
    button->Click();
    EXPECT_EQ(clicks, std::vector<int>{1217});
}

TEST_F(SettingsControls, AlignmentIsChosenByEveryCallWhileBoldStays)
{
    // In these rows 0x01 is bold, 0x20 centred and 0x80 right. A later call adds to bold but
    // replaces the alignment: 0x81 then 0x00 ends bold and left.
    const struct
    {
        const char* name;
        std::vector<uint8_t> styles;
        bool bold;
        int alignment; // -1 left, 0 centred, 1 right
    } rows[] = {{"plain", {}, false, -1},
                {"bold", {0x01}, true, -1},
                {"bold, then centred", {0x01, 0x20}, true, 0},
                {"centred and bold at once", {0x21}, true, 0},
                {"right", {0x80}, false, 1},
                {"centre wins over right", {0xA0}, false, 0},
                {"right, then left again", {0x81, 0x00}, true, -1}};
    CFontStatic* reference = Label("Kollision");
    const Ink plain = FindInk(Paint(reference));
    reference->SetFontStyle(0x01);
    const Ink bold = FindInk(Paint(reference));
    ASSERT_GT(plain.count, 0);
    // Bold has to exceed plain by more than a tenth, or the equal counts below could not tell the
    // two apart.
    ASSERT_GT(bold.count, plain.count + plain.count / 10);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new label for each row, because bold set by an earlier row would stay.
        CFontStatic* label = Label("Kollision");
        for (uint8_t style : row.styles)
            label->SetFontStyle(style);
        const Ink ink = FindInk(Paint(label));
        EXPECT_EQ(ink.count, row.bold ? bold.count : plain.count);
        const int width = label->GetClientSize().x;
        const int before = ink.left;
        // Blank columns right of the ink: in a width of 300, ink ending at column 299 leaves 0.
        // The slack of 2 allows for the letters' own side bearings and for odd remainders when
        // centring.
        const int after = width - 1 - ink.right;
        if (row.alignment < 0)
            EXPECT_LE(before, 2);
        else if (row.alignment > 0)
            EXPECT_LE(after, 2);
        else
            EXPECT_LE(std::abs(before - after), 2);
        label->Destroy();
    }
}

TEST_F(SettingsControls, AnAmpersandIsDrawnAsItIs)
{
    CFontStatic* label = Label("A&B");
    const wxImage drawn = Paint(label);
    wxFont font = m_panel->GetFont();
    // The comparison is pixel for pixel, so the font, weight, colour and origin must match what an
    // unstyled label draws.
    font.SetNumericWeight(400);
    auto text = [&](const wxString& shown)
    {
        return Picture(label->GetClientSize(),
                       [&](wxDC& dc)
                       {
                           dc.SetFont(font);
                           dc.SetTextForeground(*wxBLACK);
                           dc.DrawText(shown, 0, 0);
                       });
    };
    const wxImage asIs = text("A&B");
    // What would be left on screen if the ampersand were taken as a mnemonic mark.
    const wxImage mnemonic = text("AB");
    long sameAsIs = 0;
    long sameMnemonic = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x)
        {
            sameAsIs += Pixel(drawn, x, y) == Pixel(asIs, x, y);
            sameMnemonic += Pixel(drawn, x, y) == Pixel(mnemonic, x, y);
        }
    const long all = long(drawn.GetWidth()) * drawn.GetHeight();
    EXPECT_EQ(sameAsIs, all);
    EXPECT_LT(sameMnemonic, all);
}

TEST_F(SettingsControls, ALabelFollowsItsParentsFontAndWrapsAtWords)
{
    CFontStatic* label = Label("Zwischen Bewegungen", 400);
    label->SetFontStyle(0x01);
    const Ink small = FindInk(Paint(label));
    // The label already exists and is bold; the next paint must pick up the new size without
    // losing the style.
    m_panel->SetFont(wxFont(wxFontInfo(20).Family(wxFONTFAMILY_SWISS)));
    const Ink large = FindInk(Paint(label));
    EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
    EXPECT_TRUE(label->IsBold());
    // Too narrow for both words: the second goes below the first.
    label->SetSize(wxSize(large.right - large.left - 10, 80));
    const Ink wrapped = FindInk(Paint(label));
    // Two lines span at least two ink heights less a little slack: a one-line height of 25
    // requires more than 46.
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (large.bottom - large.top) - 4);
}

// A label whose font cannot be made.
class FontlessLabel : public CFontStatic
{
public:
    using CFontStatic::CFontStatic;

protected:
    wxFont MakeFont(const wxFont&) const override { return wxNullFont; }
};

TEST_F(SettingsControls, AFontThatCannotBeMadeDrawsInTheParentsFontAndLogsOnce)
{
    std::vector<std::string> lines;
    platform::DebugSink previous =
        platform::SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    CFontStatic* plain = Label("Ein");
    auto* fontless = new FontlessLabel(m_panel, 2263, "Ein", wxPoint(0, 0), wxSize(300, 40));
    // Asks for bold, yet the expected ink is that of a plain label, which shows the parent's font
    // is used unchanged.
    fontless->SetFontStyle(0x01);
    const Ink expected = FindInk(Paint(plain));
    const Ink first = FindInk(Paint(fontless));
    // The second paint fails to make the font again but must not log again.
    const Ink second = FindInk(Paint(fontless));
    // Restored before the checks, since the sink refers to a local vector.
    platform::SetDebugSink(previous);
    EXPECT_GT(expected.count, 0);
    EXPECT_EQ(first.count, expected.count);
    EXPECT_EQ(second.count, expected.count);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ZIDEZIVO: Font could not be created! (label 2263)");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

} // namespace test_settings_controls
