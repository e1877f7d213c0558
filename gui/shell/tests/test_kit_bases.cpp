#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvBcgBar.h"
#include "platform/kit/qvBcgDialogFile.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvBcgToolbar.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_kit_bases
{
namespace
{

using namespace platform::kit;

bool IsBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// The slider as its own paint draws it.
wxImage Render(qvBcgSlider& slider)
{
    const wxSize size = slider.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        slider.Paint(dc);
    }
    return bitmap.ConvertToImage();
}

class KitBases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "bases", wxDefaultPosition, wxSize(600, 400));
        m_parent = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
    }
    void TearDown() override
    {
        m_frame->Destroy();
        PumpPending();
    }

    qvBcgSlider* Slider(const wxSize& size, long style, int minimum, int maximum)
    {
        qvBcgSlider* slider = new qvBcgSlider(m_parent, 700, wxPoint(0, 0), size, style);
        slider->SetSize(size);
        slider->SetRange(minimum, maximum);
        return slider;
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
};

TEST_F(KitBases, SliderThumbTravelsTheChannel)
{
    for (const long style : {0L, qvBcgSlider::TBS_VERT})
    {
        SCOPED_TRACE(style);
        const bool vertical = style != 0;
        qvBcgSlider* slider =
            Slider(vertical ? wxSize(30, 200) : wxSize(200, 30), style, -100, 100);
        const wxRect channel = slider->GetChannelRect();
        const auto start = [vertical](const wxRect& r) { return vertical ? r.y : r.x; };
        const auto end = [vertical](const wxRect& r)
        { return vertical ? r.y + r.height : r.x + r.width; };
        EXPECT_EQ(qvBcgSlider::kChannelMargin, start(channel));
        EXPECT_EQ(200 - qvBcgSlider::kChannelMargin, end(channel));
        slider->SetPos(-500);
        EXPECT_EQ(-100, slider->GetPos());
        EXPECT_EQ(start(channel), start(slider->GetThumbRect()));
        slider->SetPos(500);
        EXPECT_EQ(100, slider->GetPos());
        EXPECT_EQ(end(channel), end(slider->GetThumbRect()));
        // The middle of the range puts the thumb's middle at the channel's.
        slider->SetPos(0);
        const wxRect thumb = slider->GetThumbRect();
        EXPECT_EQ(start(channel) + (end(channel) - start(channel)) / 2,
                  start(thumb) + qvBcgSlider::kThumbLength / 2);
        // Room for ticks on both sides of the thumb, the channel across its middle.
        EXPECT_EQ(qvBcgSlider::kTickRoom, vertical ? thumb.x : thumb.y);
        EXPECT_EQ(30 - qvBcgSlider::kTickRoom,
                  vertical ? thumb.x + thumb.width : thumb.y + thumb.height);
        EXPECT_TRUE(
            thumb.Contains(vertical ? wxPoint(channel.x, thumb.y) : wxPoint(thumb.x, channel.y)));
        slider->Destroy();
    }
}

TEST_F(KitBases, SliderTicksLieWhereTheirValuesAre)
{
    const struct
    {
        const char* name;
        long style;
        int minimum, maximum, frequency;
        std::vector<int> values;
    } cases[] = {
        {"every 5 of 0..12", 0, 0, 12, 5, {0, 5, 10}},
        {"every 4 of 0..12", 0, 0, 12, 4, {0, 4, 8, 12}},
        {"frequency 0 counts as 1", 0, 0, 4, 0, {0, 1, 2, 3, 4}},
        {"negative frequency counts as 1", 0, 0, 3, -2, {0, 1, 2, 3}},
        {"from a negative minimum", 0, -10, 10, 10, {-10, 0, 10}},
        {"one value", 0, 7, 7, 1, {7}},
        {"no ticks style", qvBcgSlider::TBS_NOTICKS, 0, 12, 5, {}},
        {"vertical every 5 of 0..12", qvBcgSlider::TBS_VERT, 0, 12, 5, {0, 5, 10}},
        {"vertical, ticks both sides styled",
         qvBcgSlider::TBS_VERT | qvBcgSlider::TBS_BOTH,
         0,
         12,
         6,
         {0, 6, 12}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const bool vertical = (row.style & qvBcgSlider::TBS_VERT) != 0;
        qvBcgSlider* slider = Slider(vertical ? wxSize(30, 160) : wxSize(160, 30), row.style,
                                     row.minimum, row.maximum);
        slider->SetTicFreq(row.frequency);
        EXPECT_EQ(row.frequency, slider->GetTicFreq());
        slider->SetPos(row.maximum);
        const wxImage image = Render(*slider);
        const wxRect channel = slider->GetChannelRect();
        const wxRect thumb = slider->GetThumbRect();
        // Expected: the thumb's middle at each value.
        const int first = vertical ? channel.y + thumb.height / 2 : channel.x + thumb.width / 2;
        const int usable = vertical ? channel.height - thumb.height : channel.width - thumb.width;
        std::set<int> expected;
        for (int value : row.values)
        {
            const double span = row.maximum - row.minimum;
            expected.insert(
                first +
                (span > 0 ? static_cast<int>((value - row.minimum) * usable / span + 0.5) : 0));
        }
        // Ticks stand 3 pixels long before the thumb's edge, none past it.
        const int length = vertical ? image.GetHeight() : image.GetWidth();
        std::set<int> found;
        for (int at = 0; at < length; ++at)
        {
            const int before = vertical ? thumb.x : thumb.y;
            const int after = vertical ? thumb.x + thumb.width : thumb.y + thumb.height;
            const auto black = [&](int across)
            { return vertical ? IsBlack(image, across, at) : IsBlack(image, at, across); };
            if (black(before - 2))
            {
                found.insert(at);
                EXPECT_TRUE(black(before - 3)) << at;
                EXPECT_TRUE(black(before - 1)) << at;
                EXPECT_FALSE(black(before - 4)) << at;
            }
            EXPECT_FALSE(black(after + 1)) << at;
        }
        EXPECT_EQ(expected, found);
        slider->Destroy();
    }
}

TEST_F(KitBases, SliderTooShortForItsThumbDrawsNoTicks)
{
    qvBcgSlider* slider = Slider(wxSize(14, 30), 0, 0, 10);
    ASSERT_LE(slider->GetChannelRect().width - slider->GetThumbRect().width, 0);
    wxBitmap bitmap(14, 30, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    EXPECT_TRUE(slider->DrawTicks(dc));
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 30; ++y)
            ASSERT_FALSE(IsBlack(image, x, y)) << x << "," << y;
}

// Records what the slider tells its parent.
struct CodeRecorder
{
    explicit CodeRecorder(wxWindow* parent)
    {
        for (int code = 0; code <= 8; ++code)
        {
            const wxEventType type = qvBcgSlider::GetEventType(code);
            parent->Bind(wxEventTypeTag<wxScrollEvent>(type),
                         [this](wxScrollEvent& event) {
                             codes.emplace_back(qvBcgSlider::GetTrackbarCode(event.GetEventType()),
                                                event.GetPosition());
                         });
        }
    }
    std::vector<std::pair<int, int>> codes;
};

TEST_F(KitBases, SliderTellsItsParentTheTrackbarCodes)
{
    typedef std::vector<std::pair<int, int>> Codes;
    const int line = qvBcgSlider::TB_LINEDOWN;
    const int end = qvBcgSlider::TB_ENDTRACK;
    const struct
    {
        const char* name;
        int key;
        Codes codes;
    } keys[] = {
        {"right", WXK_RIGHT, {{line, 51}, {end, 51}}},
        {"down", WXK_DOWN, {{line, 51}, {end, 51}}},
        {"left", WXK_LEFT, {{qvBcgSlider::TB_LINEUP, 49}, {end, 49}}},
        {"up", WXK_UP, {{qvBcgSlider::TB_LINEUP, 49}, {end, 49}}},
        {"page up", WXK_PAGEUP, {{qvBcgSlider::TB_PAGEUP, 40}, {end, 40}}},
        {"page down", WXK_PAGEDOWN, {{qvBcgSlider::TB_PAGEDOWN, 60}, {end, 60}}},
        {"home", WXK_HOME, {{qvBcgSlider::TB_TOP, 0}, {end, 0}}},
        {"end", WXK_END, {{qvBcgSlider::TB_BOTTOM, 100}, {end, 100}}},
        {"other key", 'A', {}},
    };
    CodeRecorder recorder(m_parent);
    qvBcgSlider* slider = Slider(wxSize(200, 30), 0, 0, 100);
    slider->SetPageSize(10);
    for (const auto& row : keys)
    {
        SCOPED_TRACE(row.name);
        recorder.codes.clear();
        slider->SetPos(50);
        for (const wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP})
        {
            wxKeyEvent key(type);
            key.m_keyCode = row.key;
            key.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(key);
        }
        EXPECT_EQ(row.codes, recorder.codes);
    }

    // The mouse: a click beside the thumb pages toward it; dragging the
    // thumb tracks, and letting go gives the position and the end.
    const auto mouse = [slider](wxEventType type, const wxPoint& at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    slider->SetPos(50);
    const wxRect thumb = slider->GetThumbRect();
    const wxRect channel = slider->GetChannelRect();
    const int middle = thumb.y + thumb.height / 2;
    recorder.codes.clear();
    mouse(wxEVT_LEFT_DOWN, wxPoint(channel.x + 2, middle));
    mouse(wxEVT_LEFT_UP, wxPoint(channel.x + 2, middle));
    mouse(wxEVT_LEFT_DOWN, wxPoint(channel.GetRight() - 1, middle));
    mouse(wxEVT_LEFT_UP, wxPoint(channel.GetRight() - 1, middle));
    EXPECT_EQ(
        (Codes{{qvBcgSlider::TB_PAGEUP, 40}, {end, 40}, {qvBcgSlider::TB_PAGEDOWN, 50}, {end, 50}}),
        recorder.codes);

    recorder.codes.clear();
    const wxPoint grip(thumb.x + 3, middle);
    mouse(wxEVT_LEFT_DOWN, grip);
    // Half the usable length to the right is half the range further.
    const int usable = channel.width - thumb.width;
    mouse(wxEVT_MOTION, grip + wxPoint(usable / 4, 0));
    mouse(wxEVT_MOTION, grip + wxPoint(usable, 0));
    mouse(wxEVT_LEFT_UP, grip + wxPoint(usable, 0));
    EXPECT_EQ((Codes{{qvBcgSlider::TB_THUMBTRACK, 75},
                     {qvBcgSlider::TB_THUMBTRACK, 100},
                     {qvBcgSlider::TB_THUMBPOSITION, 100},
                     {end, 100}}),
              recorder.codes);
    EXPECT_EQ(100, slider->GetPos());

    EXPECT_EQ(-1, qvBcgSlider::GetTrackbarCode(wxEVT_MENU));
    EXPECT_EQ(-1, qvBcgSlider::GetTrackbarCode(wxEVT_SCROLL_LINEUP) - 1);
}

TEST_F(KitBases, SliderFocusFlagFollowsTheFocus)
{
    qvBcgSlider* slider = Slider(wxSize(100, 30), 0, 0, 10);
    EXPECT_FALSE(slider->HasFocusFlag());
    wxFocusEvent set(wxEVT_SET_FOCUS, slider->GetId());
    set.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(set);
    EXPECT_TRUE(slider->HasFocusFlag());
    wxFocusEvent kill(wxEVT_KILL_FOCUS, slider->GetId());
    kill.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(kill);
    EXPECT_FALSE(slider->HasFocusFlag());
}

} // namespace
} // namespace test_kit_bases
