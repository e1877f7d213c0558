/*
 * Checks a percentage property of a wxPropertyGrid whose button opens a popup holding a slider.
 * The first two tests need no window: one converts between numbers and text, the other works out
 * where the popup goes. The rest share a fixture that builds a real frame, grid and property for
 * each test and counts the grid's change events. One of them takes a single edit from button click
 * through slider movement to loss of focus, feeding hand-made events straight to the slider's
 * handler. The last two paint the slider's ticks into a bitmap and look for black pixels.
 */
#include "gui/shell/qvVeskPopupSlider.h"
#include "gui/shell/qvVeskSliderInPlace.h"
#include "gui/shell/qvVeskSliderProp.h"
#include "platform/kit/qvKitLoop.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <vector>

namespace test_property_slider
{
namespace
{

TEST(PropertySlider, ShowsAWholePercentageAndReadsOneBack)
{
    struct Shown
    {
        long value;
        const char* text;
    };
    const Shown shown[] = {{37, "37%"}, {0, "0%"}, {100, "100%"}};
    qvVeskSliderProp property("Transparency", 0);
    for (const Shown& c : shown)
    {
        // The variant passed in supplies the number; the property itself stays at 0, so "37%"
        // can't come from its own value.
        wxVariant value(c.value);
        EXPECT_EQ(c.text, property.ValueToString(value).utf8_string()) << c.value;
    }
    struct Read
    {
        const char* text;
        bool converts;
        long value;
    };
    // Out of 0..100 and no number leave the old value.
    const Read read[] = {{"37", true, 37},   {"37%", true, 37}, {" 5 % ", true, 5},
                         {"100", true, 100}, {"101", false, 0}, {"-1", false, 0},
                         {"abc", false, 0},  {"", false, 0},    {"%", false, 0}};
    for (const Read& c : read)
    {
        SCOPED_TRACE(c.text);
        // A new, null variant for each text, so no number from an earlier row can make a later one
        // pass. Where the text is refused there is no number to compare, only the false result.
        wxVariant value;
        ASSERT_EQ(c.converts, property.StringToValue(value, c.text));
        if (c.converts)
        {
            EXPECT_EQ(c.value, value.GetLong());
        }
    }
}

TEST(PropertySlider, ThePopupOpensBelowTheRowUnlessTheScreenEnds)
{
    struct Case
    {
        const char* name;
        wxPoint corner;
        wxRect workArea;
        wxPoint expected;
    };
    // A 160 x 48 popup under a 20-pixel row, its right edge at the row's.
    const wxSize popup(160, 48);
    // The popup's x is the corner's less its width, 300 - 160 = 140, but not left of the work
    // area: 100 - 160 = -60 becomes 0, and 1100 - 160 = 940 becomes 1024 on the second screen. It
    // stays below while its bottom is no lower than the area's, as 720 + 48 = 768 just is. With
    // the area starting at 100, the limit is 100 + 668 = 768, so 700 + 48 = 748 still fits.
    const Case cases[] = {
        {"room below", wxPoint(300, 200), wxRect(0, 0, 1024, 768), wxPoint(140, 200)},
        {"just enough room", wxPoint(300, 720), wxRect(0, 0, 1024, 768), wxPoint(140, 720)},
        // 721 + 48 > 768: above the row, 721 - 48 - 20.
        {"near the bottom", wxPoint(300, 721), wxRect(0, 0, 1024, 768), wxPoint(140, 653)},
        {"left edge", wxPoint(100, 200), wxRect(0, 0, 1024, 768), wxPoint(0, 200)},
        // A work area below a top panel ends at its bottom, not its height.
        {"work area off the top", wxPoint(300, 700), wxRect(0, 100, 1024, 668), wxPoint(140, 700)},
        {"second screen", wxPoint(1100, 200), wxRect(1024, 0, 800, 600), wxPoint(1024, 200)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, qvVeskPopupSlider::Place(c.corner, 20, popup, c.workArea));
    }
}

// Gives each test its own live grid with one property at 20. The frame owns the grid and the grid
// owns the appended property, so the raw pointers here are only for access and end with the frame.
class PopupSlider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        m_frame = new wxFrame(nullptr, wxID_ANY, "properties", wxPoint(0, 0), wxSize(400, 300));
        m_grid = new wxPropertyGrid(m_frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300));
        m_property = new qvVeskSliderProp("Transparency", 20, "How much shows through", 7);
        m_grid->Append(m_property);
        // The handler captures the fixture, which outlives the grid because TearDown destroys the
        // frame first.
        m_grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent&) { ++m_changes; });
        m_frame->Show();
        platform::kit::PumpPending();
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion, so pending events are handled
        // before wx is released; the other order would leave the frame's deletion behind.
        m_frame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // The slider's ticks on white.
    static wxImage Ticks(qvVeskSliderInPlace& slider)
    {
        const wxSize size = slider.GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            slider.DrawTicks(dc);
        }
        return bitmap.ConvertToImage();
    }
    // Lists the x of each pure black pixel in row y, left to right, so the result compares
    // directly with a list of expected ticks. y must lie inside the image.
    static std::vector<int> BlackAlong(const wxImage& image, int y)
    {
        std::vector<int> found;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0)
                found.push_back(x);
        return found;
    }

    wxFrame* m_frame = nullptr;
    wxPropertyGrid* m_grid = nullptr;
    qvVeskSliderProp* m_property = nullptr;
    int m_changes = 0;
};

TEST_F(PopupSlider, TheSliderSetsThePropertyAndClosesWhenItLosesTheFocus)
{
    EXPECT_EQ("How much shows through", m_property->GetHelpString().utf8_string());
    EXPECT_EQ(reinterpret_cast<void*>(7), m_property->GetClientData());
    // Without an edit nothing is written.
    m_property->SetPercent(50);
    EXPECT_EQ(20, m_property->GetPercent());

    // Selecting with focus creates the text editor, which the property needs before its button can
    // open the popup and before a new percentage is taken.
    m_grid->SelectProperty(m_property, true);
    ASSERT_NE(nullptr, m_grid->GetEditorTextCtrl());
    m_property->OnClickButton();
    qvVeskPopupSlider* popup = m_property->GetPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(m_property->IsButtonPressed());
    qvVeskSliderInPlace* slider = popup->GetSlider();
    EXPECT_EQ(0, slider->GetRangeMin());
    EXPECT_EQ(100, slider->GetRangeMax());
    EXPECT_EQ(20, slider->GetPos());
    // The popup's right edge stands at the row's right end.
    const wxRect row = m_grid->GetPropertyRect(m_property, m_property);
    // Position plus size is the row's bottom right corner. It goes from the grid's scrolled
    // coordinates to client and then screen coordinates, the ones the popup's position is given
    // in.
    const wxPoint corner =
        m_grid->ClientToScreen(m_grid->CalcScrolledPosition(row.GetPosition() + row.GetSize()));
    platform::kit::PumpPending();
    EXPECT_EQ(corner.x, popup->GetScreenPosition().x + popup->GetSize().x);
    EXPECT_EQ(corner.y, popup->GetScreenPosition().y);
    EXPECT_GE(popup->GetClientSize().x, 160);

    // While the popup is open, editing stays unless the focus leaves for
    // another window.
    EXPECT_FALSE(m_property->IsEditActive());
    EXPECT_FALSE(m_property->CanEndEditOnFocusChange(slider));
    EXPECT_FALSE(m_property->CanEndEditOnFocusChange(popup));
    EXPECT_TRUE(m_property->CanEndEditOnFocusChange(m_grid));

    // Slider and event both carry 37, so the result is the same whichever of them the handler
    // reads.
    slider->SetPos(37);
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 37, wxHORIZONTAL);
    track.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ("37%", m_property->GetValueAsString().utf8_string());
    EXPECT_EQ(1, m_changes);
    // The same position again is no change.
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(1, m_changes);

    wxFocusEvent lost(wxEVT_KILL_FOCUS, slider->GetId());
    lost.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(lost);
    // The popup is looked for only after pending events are handled. From here on, the local popup
    // and slider pointers must not be used, as the property has let go of the popup.
    platform::kit::PumpPending();
    EXPECT_EQ(nullptr, m_property->GetPopup());
    EXPECT_FALSE(m_property->IsButtonPressed());
    EXPECT_TRUE(m_property->IsEditActive());
    EXPECT_EQ(37, m_property->GetPercent());
}

TEST_F(PopupSlider, TicksEveryTenUnitsBelowTheThumb)
{
    struct Case
    {
        const char* name;
        int width;
        int position;
    };
    const Case cases[] = {{"at 0", 160, 0}, {"at 37", 160, 37}, {"wide", 311, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Being on the stack, the slider is destroyed at the end of each pass and leaves its
        // parent's child list then, so the frame doesn't delete it again.
        qvVeskSliderInPlace slider(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(c.width, 28));
        slider.SetRange(0, 100);
        slider.SetPos(c.position);
        const wxRect channel = slider.GetChannelRect();
        const wxRect thumb = slider.GetThumbRect();
        // The thumb's centre travels from half a thumb inside the channel's left end to half a
        // thumb inside its right end, so ticks span the channel's width less one thumb.
        const int start = channel.x + thumb.width / 2;
        const int pixels = channel.width - thumb.width;
        // Eleven ticks make ten steps; with more than 10 pixels each step is over one pixel, so no
        // two ticks round to the same column and shorten the list found.
        ASSERT_GT(pixels, 10);
        std::vector<int> all;
        std::vector<int> longOnes;
        for (int value = 0; value <= 100; value += 10)
        {
            // value * pixels / 100 from the start, rounded.
            const int at = static_cast<int>(start + value * pixels / 100.0 + 0.5);
            all.push_back(at);
            if (value == 0 || value == 50 || value == 100)
                longOnes.push_back(at);
        }
        const wxImage image = Ticks(slider);
        const int below = thumb.y + thumb.height;
        // Ticks start right under the thumb, not a row earlier. Short ones cover three rows, and
        // those at 0, 50 and 100 go on for two more.
        EXPECT_TRUE(BlackAlong(image, below - 1).empty());
        EXPECT_EQ(all, BlackAlong(image, below));
        EXPECT_EQ(all, BlackAlong(image, below + 2));
        EXPECT_EQ(longOnes, BlackAlong(image, below + 3));
        EXPECT_EQ(longOnes, BlackAlong(image, below + 4));
    }
}

TEST_F(PopupSlider, AChannelNoLongerThanTheThumbHasNoTicks)
{
    // Pixel lengths 0 and -3.
    for (const int shortBy : {0, 3})
    {
        SCOPED_TRACE(shortBy);
        // The channel is the width less a margin at each end, so this leaves exactly one thumb
        // length, or 3 pixels less. The assertion below confirms that before the empty image is
        // taken as proof.
        const int width =
            qvVeskSliderInPlace::kThumbLength + 2 * qvVeskSliderInPlace::kChannelMargin - shortBy;
        qvVeskSliderInPlace slider(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(width, 28));
        slider.SetRange(0, 100);
        ASSERT_LE(slider.GetChannelRect().width - slider.GetThumbRect().width, 0);
        const wxImage image = Ticks(slider);
        for (int y = 0; y < image.GetHeight(); ++y)
            EXPECT_TRUE(BlackAlong(image, y).empty()) << y;
    }
}

} // namespace
} // namespace test_property_slider
