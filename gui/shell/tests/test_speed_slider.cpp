/*
 * Checks where the speed slider puts its tick marks by drawing the ticks alone on white and
 * reading back the black pixels. A helper scans one line parallel to the channel, and the tests
 * compare the positions it finds with positions worked out from the channel and thumb rectangles.
 * The same checks serve horizontal and vertical sliders, with the axes swapped.
 */
#include "gui/shell/qvVeskSliderSpeed.h"
#include "platform/kit/qvKitLoop.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

namespace test_speed_slider
{
namespace
{

// The slider's ticks alone, drawn on white: the positions along the
// channel of the black pixels on a line parallel to it.
std::vector<int> BlackAlong(qvVeskSliderSpeed& slider, int across)
{
    // The line to scan is a row for a horizontal slider and a column for a vertical one. Positions
    // come back in rising order, each once.
    const wxSize size = slider.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The DC must be gone before the bitmap is converted, hence the block.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        slider.DrawTicks(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::vector<int> found;
    const int along = slider.IsVertical() ? size.y : size.x;
    for (int i = 0; i < along; ++i)
    {
        const int x = slider.IsVertical() ? across : i;
        const int y = slider.IsVertical() ? i : across;
        if (image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0)
            found.push_back(i);
    }
    return found;
}

class SpeedSlider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "speed", wxDefaultPosition, wxSize(400, 400));
    }
    void TearDown() override
    {
        // The frame's deletion is deferred until pending events run.
        m_frame->Destroy();
        platform::kit::PumpPending();
    }

    wxFrame* m_frame = nullptr;
};

TEST_F(SpeedSlider, DrawsATickPerLevelLongAtTheEndsAndTheMiddle)
{
    struct Case
    {
        const char* name;
        long style;
        wxSize size;
        int frequency;
    };
    // The frequency of 5 still expects 23 ticks.
    const Case cases[] = {
        {"horizontal", qvVeskSliderSpeed::TBS_TOP, wxSize(137, 30), 1},
        {"vertical", qvVeskSliderSpeed::TBS_TOP | qvVeskSliderSpeed::TBS_VERT, wxSize(30, 137), 1},
        {"a tick frequency is ignored", qvVeskSliderSpeed::TBS_TOP, wxSize(200, 30), 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The slider lives on the stack, so it leaves its parent at the end of the pass, before
        // TearDown destroys the frame.
        qvVeskSliderSpeed slider(m_frame, wxID_ANY, wxPoint(0, 0), c.size, c.style);
        slider.SetRange(1, 23);
        slider.SetTicFreq(c.frequency);
        // A level that is neither an end nor the middle, so a long tick drawn at the current
        // position would be noticed.
        slider.SetPos(7);
        const bool vertical = slider.IsVertical();
        const wxRect channel = slider.GetChannelRect();
        const wxRect thumb = slider.GetThumbRect();
        const int extent = vertical ? thumb.height : thumb.width;
        // The thumb's centre travels from half a thumb inside the channel's start to half a thumb
        // before its end, and the ticks mark that centre.
        const int start = (vertical ? channel.y : channel.x) + extent / 2;
        const int pixels = (vertical ? channel.height : channel.width) - extent;
        // 23 levels have 22 gaps; with more than 22 pixels no two ticks share a pixel, which the
        // comparison of lists relies on.
        ASSERT_GT(pixels, 22);
        // Level i stands (i - 1) * pixels / 22 from the start, rounded.
        std::vector<int> all;
        std::vector<int> longOnes;
        for (int level = 1; level <= 23; ++level)
        {
            // Adding 0.5 and cutting off rounds to the nearest pixel: with 100 pixels of travel,
            // level 2 stands at 5 and level 12 at 50.
            const int at = static_cast<int>(start + (level - 1) * pixels / 22.0 + 0.5);
            all.push_back(at);
            if (level == 1 || level == 12 || level == 23)
                longOnes.push_back(at);
        }
        // Ticks end at the thumb's top (left) edge: 3 pixels, or 5 for long ones.
        const int edge = vertical ? thumb.x : thumb.y;
        EXPECT_EQ(all, BlackAlong(slider, edge - 1));
        EXPECT_EQ(all, BlackAlong(slider, edge - 3));
        EXPECT_EQ(longOnes, BlackAlong(slider, edge - 4));
        EXPECT_EQ(longOnes, BlackAlong(slider, edge - 5));
        EXPECT_TRUE(BlackAlong(slider, edge).empty());
    }
}

TEST_F(SpeedSlider, AChannelNoLongerThanTheThumbHasNoTicks)
{
    // The channel is the width less the margins; the thumb takes all of it.
    const int width = qvVeskSliderSpeed::kThumbLength + 2 * qvVeskSliderSpeed::kChannelMargin;
    qvVeskSliderSpeed slider(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(width, 30),
                             qvVeskSliderSpeed::TBS_TOP);
    slider.SetRange(1, 23);
    // Confirms that the thumb has no travel left, the condition this test is about.
    ASSERT_LE(slider.GetChannelRect().width - slider.GetThumbRect().width, 0);
    // Scans the full height of 30, so a stray tick at any distance from the channel is found.
    for (int across = 0; across < 30; ++across)
        EXPECT_TRUE(BlackAlong(slider, across).empty()) << across;
}

TEST_F(SpeedSlider, NudgingKeepsTheSize)
{
    // A position away from the origin, so a nudge that reset it would show.
    qvVeskSliderSpeed slider(m_frame, wxID_ANY, wxPoint(3, 4), wxSize(137, 30),
                             qvVeskSliderSpeed::TBS_TOP);
    qvVeskSliderSpeed::NudgeWindowSize(&slider);
    EXPECT_EQ(wxSize(137, 30), slider.GetSize());
    EXPECT_EQ(wxPoint(3, 4), slider.GetPosition());
}

} // namespace
} // namespace test_speed_slider
