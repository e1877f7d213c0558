/*
 * Exercises the kit's slider, text conversion, frame, bars, toolbars and file dialog on real
 * wxWidgets windows. Slider tests take a fresh slider from the KitBases fixture and check its
 * geometry, its painted pixels and the codes it sends its parent. Frame tests share a RoutingFrame
 * whose log collects, in order, what each handler and callback saw, so routing is checked by
 * comparing whole logs. Input is built by hand as wx events and processed at once, without a real
 * mouse, keyboard or focus change. Both fixtures destroy their frame after each test and pump
 * pending work, and the child windows go with the frame.
 */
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
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>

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

// A pixel counts as black when each channel is below 60, so (59, 59, 59) passes while (60, 0, 0)
// does not. The coordinates must lie inside the image.
bool IsBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// The slider as its own paint draws it.
wxImage Render(qvBcgSlider& slider)
{
    // The bitmap has exactly the client size, so positions from GetThumbRect and GetChannelRect
    // can be used directly as pixel positions in the image.
    const wxSize size = slider.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner scope ends the memory DC before the conversion, because a bitmap should not be
        // read while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        slider.Paint(dc);
    }
    return bitmap.ConvertToImage();
}

// Gives each slider test its own frame and panel. The frame is never shown; sliders are children
// of the panel, which also receives their scroll events.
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
        // wxWidgets deletes a destroyed top-level window later, from its pending list, so the pump
        // follows to finish that before the next test begins.
        m_frame->Destroy();
        PumpPending();
    }

    // Makes a slider with id 700 on the shared panel. The panel owns it, so a test that makes
    // several in a loop destroys each one itself to keep them from piling up.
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

// Checks the thumb at both ends and in the middle of the range, once for each orientation. The
// range runs from -100 to 100 so that a negative minimum is covered and 0 is the exact middle.
TEST_F(KitBases, SliderThumbTravelsTheChannel)
{
    for (const long style : {0L, qvBcgSlider::TBS_VERT})
    {
        SCOPED_TRACE(style);
        const bool vertical = style != 0;
        qvBcgSlider* slider =
            Slider(vertical ? wxSize(30, 200) : wxSize(200, 30), style, -100, 100);
        const wxRect channel = slider->GetChannelRect();
        // start and end pick the coordinate along the direction of travel, so the same
        // expectations serve both orientations. The end is one past the last pixel, unlike
        // wxRect::GetRight.
        const auto start = [vertical](const wxRect& r) { return vertical ? r.y : r.x; };
        const auto end = [vertical](const wxRect& r)
        { return vertical ? r.y + r.height : r.x + r.width; };
        // The slider is 200 pixels long in both orientations, so the channel runs from the margin
        // to 200 minus the margin.
        EXPECT_EQ(qvBcgSlider::kChannelMargin, start(channel));
        EXPECT_EQ(200 - qvBcgSlider::kChannelMargin, end(channel));
        // Positions outside the range are clamped: -500 becomes -100 and 500 becomes 100, with the
        // thumb flush against that end of the channel.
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
        // The slider is 30 pixels across, so the thumb fills what is left after taking kTickRoom
        // from both sides.
        EXPECT_EQ(30 - qvBcgSlider::kTickRoom,
                  vertical ? thumb.x + thumb.width : thumb.y + thumb.height);
        // The point combines the thumb's place along the travel with the channel's place across
        // it, so this holds only if the channel's near edge lies within the thumb's thickness.
        EXPECT_TRUE(
            thumb.Contains(vertical ? wxPoint(channel.x, thumb.y) : wxPoint(thumb.x, channel.y)));
        slider->Destroy();
    }
}

// Renders the slider for each row and compares the set of pixel positions holding a tick with the
// set calculated from the row's values.
TEST_F(KitBases, SliderTicksLieWhereTheirValuesAre)
{
    const struct
    {
        const char* name;
        long style;
        int minimum, maximum, frequency;
        // The values that must carry a tick: the minimum plus multiples of the frequency, up to
        // the maximum. The maximum gets one only when a step lands on it, so 0..12 by 5 ends at
        // 10.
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
        // The getter returns the frequency as it was set, even 0 or -2; counting those as 1
        // happens only when the ticks are drawn.
        EXPECT_EQ(row.frequency, slider->GetTicFreq());
        slider->SetPos(row.maximum);
        const wxImage image = Render(*slider);
        const wxRect channel = slider->GetChannelRect();
        const wxRect thumb = slider->GetThumbRect();
        // Expected: the thumb's middle at each value.
        const int first = vertical ? channel.y + thumb.height / 2 : channel.x + thumb.width / 2;
        // The thumb's middle cannot reach the channel's ends, so values spread over the channel
        // length less one thumb length.
        const int usable = vertical ? channel.height - thumb.height : channel.width - thumb.width;
        std::set<int> expected;
        for (int value : row.values)
        {
            // A double, so that the division below keeps its fraction and adding 0.5 rounds to the
            // nearest pixel. With 120 usable pixels, value 5 of 0..12 lies 50 pixels after the
            // first tick. A span of 0, as in the 7..7 row, puts the single tick at the start
            // instead of dividing by zero.
            const double span = row.maximum - row.minimum;
            expected.insert(
                first +
                (span > 0 ? static_cast<int>((value - row.minimum) * usable / span + 0.5) : 0));
        }
        // Ticks stand 3 pixels long before the thumb's edge, none past it.
        const int length = vertical ? image.GetHeight() : image.GetWidth();
        std::set<int> found;
        // Walks every pixel along the travel, not just the expected places, so that stray ticks
        // are found too.
        for (int at = 0; at < length; ++at)
        {
            // The thumb's edges across the travel. They do not depend on the position, so one
            // thumb rectangle serves for the whole walk.
            const int before = vertical ? thumb.x : thumb.y;
            const int after = vertical ? thumb.x + thumb.width : thumb.y + thumb.height;
            const auto black = [&](int across)
            { return vertical ? IsBlack(image, across, at) : IsBlack(image, at, across); };
            // The middle pixel of the three decides whether a tick stands here; its neighbours are
            // then checked for the exact length. Reading before - 4 needs at least four pixels of
            // room ahead of the thumb.
            if (black(before - 2))
            {
                found.insert(at);
                EXPECT_TRUE(black(before - 3)) << at;
                EXPECT_TRUE(black(before - 1)) << at;
                EXPECT_FALSE(black(before - 4)) << at;
            }
            // Checked at every position and for every style, so the row styled for ticks on both
            // sides also expects none past the thumb.
            EXPECT_FALSE(black(after + 1)) << at;
        }
        EXPECT_EQ(expected, found);
        slider->Destroy();
    }
}

// With no usable length there is nowhere to spread the values. DrawTicks then still reports
// success but leaves the surface untouched.
TEST_F(KitBases, SliderTooShortForItsThumbDrawsNoTicks)
{
    qvBcgSlider* slider = Slider(wxSize(14, 30), 0, 0, 10);
    // Confirms that 14 pixels really is too short. If the margins or the thumb length change, the
    // test stops here rather than passing without testing anything.
    ASSERT_LE(slider->GetChannelRect().width - slider->GetThumbRect().width, 0);
    wxBitmap bitmap(14, 30, 24);
    wxMemoryDC dc(bitmap);
    // Clears to white first, since a new bitmap's content is not defined and could be mistaken for
    // ticks.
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
    // Binds one handler for each of the codes 0 to 8. The handlers capture this and are not
    // unbound, so the recorder must stay alive as long as the slider can send events to the
    // parent.
    explicit CodeRecorder(wxWindow* parent)
    {
        for (int code = 0; code <= 8; ++code)
        {
            const wxEventType type = qvBcgSlider::GetEventType(code);
            // The event types come from a call at run time, so each is wrapped in a tag that tells
            // Bind which event class the handler takes.
            parent->Bind(wxEventTypeTag<wxScrollEvent>(type),
                         [this](wxScrollEvent& event) {
                             // The event type is translated back to a code, so a recorded pair
                             // also proves that the two conversions agree.
                             codes.emplace_back(qvBcgSlider::GetTrackbarCode(event.GetEventType()),
                                                event.GetPosition());
                         });
        }
    }
    // Pairs of code and position, in the order received.
    std::vector<std::pair<int, int>> codes;
};

// Drives the slider by keys and by mouse and compares the full sequence of codes. Each completed
// action closes with TB_ENDTRACK at the final position.
TEST_F(KitBases, SliderTellsItsParentTheTrackbarCodes)
{
    typedef std::vector<std::pair<int, int>> Codes;
    const int line = qvBcgSlider::TB_LINEDOWN;
    const int end = qvBcgSlider::TB_ENDTRACK;
    const struct
    {
        const char* name;
        int key;
        // Every row starts from 50 in the range 0..100 with page size 10, so a line step gives 49
        // or 51 and a page step 40 or 60. Left and up lower the value, right and down raise it.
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
        // A press followed by its release, because the expected sequence covers the whole
        // keystroke. A key the slider has no use for must send nothing at all, not even an end.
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
        // The hand-made events carry no button state, so during a drag the slider has to remember
        // the earlier press by itself.
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    slider->SetPos(50);
    // Taken at position 50. The two clicks below page to 40 and back to 50, so this rectangle is
    // valid again when the drag begins.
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
    // Grips the thumb three pixels in from its edge. The drag must count from this point;
    // otherwise the thumb would jump by the offset on the first move.
    const wxPoint grip(thumb.x + 3, middle);
    mouse(wxEVT_LEFT_DOWN, grip);
    // Half the usable length to the right is half the range further.
    const int usable = channel.width - thumb.width;
    // A quarter of the range past 50 gives 75. The next move is measured from the grip as well,
    // not from the last event: it asks for 150 and is clamped to 100.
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
    // The subtraction makes this hold exactly when the line-up event maps to code 0, which sets it
    // apart from the -1 given for an event that is no scroll event.
    EXPECT_EQ(-1, qvBcgSlider::GetTrackbarCode(wxEVT_SCROLL_LINEUP) - 1);
}

// Sends the focus events directly, so the flag is shown to follow the events and not which window
// really has the focus.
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

// A kit frame that notes what reached its own handlers.
class RoutingFrame : public qvBcgFrame
{
public:
    RoutingFrame()
    {
        // The frame is default-constructed and then created in a second step, so the handlers are
        // bound only once the window exists.
        Create(nullptr, "routing", wxDefaultPosition, wxSize(400, 300), wxDEFAULT_FRAME_STYLE);
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { log.push_back("frame " + Name(event)); });
        Bind(wxEVT_UPDATE_UI,
             [this](wxUpdateUIEvent& event)
             {
                 // Answers for a single id and skips the rest. A skipped update event stays
                 // unanswered, which lets a test see a command that nobody serves.
                 if (event.GetId() == servedId)
                     event.Enable(true);
                 else
                     event.Skip();
             });
    }
    void OnAfterLayout() override { log.push_back("after layout"); }

    // Turns the wx id back into the kit's command number, so logs read in the numbers the tests
    // send.
    static std::string Name(const wxEvent& event)
    {
        return std::to_string(GetCommandOfWxId(event.GetId()));
    }

    std::vector<std::string> log;
    // Holds a wx id, not a command number, so callers convert with GetWxCommandId first. The
    // initial wxID_NONE serves no command.
    int servedId = wxID_NONE;
};

// A window that handles the commands it is told to, and notes all it sees.
wxWindow* Target(RoutingFrame* frame, const std::string& name, const std::set<int>& handled)
{
    // The frame owns the new window. Creating it does not register it; the test has to call
    // AddCommandTarget.
    wxWindow* target = new wxWindow(frame, wxID_ANY);
    target->Bind(wxEVT_MENU,
                 [frame, name, handled](wxCommandEvent& event)
                 {
                     // Logged before the decision, so a target that was asked but declined shows
                     // up too. Skipping is how it declines and lets the next one be tried.
                     frame->log.push_back(name + " " + RoutingFrame::Name(event));
                     if (handled.count(GetCommandOfWxId(event.GetId())) == 0)
                         event.Skip();
                 });
    target->Bind(wxEVT_UPDATE_UI,
                 [name, handled](wxUpdateUIEvent& event)
                 {
                     if (handled.count(GetCommandOfWxId(event.GetId())) == 0)
                         event.Skip();
                     else
                         event.Enable(name == "first");
                 });
    return target;
}

// Sends the command to the frame as if chosen from its menu. The number is converted to a wx id
// first, and the handlers convert it back.
void SendCommand(wxWindow* frame, int command)
{
    wxCommandEvent event(wxEVT_MENU, GetWxCommandId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// Gives each frame test a new RoutingFrame with an empty log and no targets, views or callbacks.
class KitFrame : public ::testing::Test
{
protected:
    void SetUp() override { m_frame = new RoutingFrame; }
    void TearDown() override
    {
        m_frame->Destroy();
        PumpPending();
    }
    RoutingFrame* m_frame = nullptr;
};

// The system's texts are Windows-1252 bytes: each byte is its own
// character, and a character the code page lacks comes back as '?'.
TEST(KitText, TextsCrossInTheAnsiCodePage)
{
    const struct
    {
        const char* name;
        // In the umlaut row the literal is split after \xFC because a hex escape takes in every
        // hex digit that follows, and the next letter, c, is one.
        std::string ansi;
        std::wstring wide;
    } cases[] = {
        {"ascii", "Layouts", L"Layouts"},
        {"umlauts",
         "Werkst\xFC"
         "ck Maschinengeh\xE4use",
         L"Werkst\u00FCck Maschinengeh\u00E4use"},
        {"upper half", "\x80\x9F\xA0\xFF", L"\u20AC\u0178\u00A0\u00FF"},
        {"unassigned bytes", "\x81\x8D", L"\u0081\u008D"},
        {"empty", "", L""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row is checked both ways. Bytes the code page leaves unassigned, such as 0x81, map
        // to the control character of the same number, so they survive the round trip too.
        EXPECT_EQ(wxString(row.wide), FromAnsi(row.ansi));
        EXPECT_EQ(row.ansi, ToAnsi(wxString(row.wide)));
    }
    // The Cyrillic letter and the emoji each become one '?', although the emoji lies beyond the
    // 16-bit range.
    EXPECT_EQ("a?b?", ToAnsi(wxString(L"a\u0416b\U0001F600")));
}

// Follows commands and state requests through targets in the order they were added, with the frame
// last, and then checks what happens when targets disappear.
TEST_F(KitFrame, CommandsTryTheTargetsBeforeTheFrame)
{
    typedef std::vector<std::string> Log;
    const int exitCommand = static_cast<int>(qvBcgFrame::kCommandAppExit);
    // Without targets the frame alone dispatches.
    SendCommand(m_frame, 36001);
    EXPECT_EQ(Log{"frame 36001"}, m_frame->log);

    // The first target also claims the exit command, so the last row proves that exit bypasses the
    // targets instead of merely finding no taker.
    wxWindow* first = Target(m_frame, "first", {36001, exitCommand});
    wxWindow* second = Target(m_frame, "second", {36001, 36002});
    m_frame->AddCommandTarget(first);
    m_frame->AddCommandTarget(second);
    const struct
    {
        int command;
        Log log;
    } cases[] = {
        {36001, {"first 36001"}},
        {36002, {"first 36002", "second 36002"}},
        {36003, {"first 36003", "second 36003", "frame 36003"}},
        // Exit from a menu goes to the frame, whoever else handles it.
        {exitCommand, {"frame " + std::to_string(exitCommand)}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.command);
        m_frame->log.clear();
        SendCommand(m_frame, row.command);
        EXPECT_EQ(row.log, m_frame->log);
    }

    // Command states: the first target that answers decides.
    wxUpdateUIEvent state(GetWxCommandId(36001));
    EXPECT_TRUE(m_frame->ProcessWindowEvent(state));
    EXPECT_TRUE(state.GetEnabled());
    wxUpdateUIEvent second2(GetWxCommandId(36002));
    EXPECT_TRUE(m_frame->ProcessWindowEvent(second2));
    // The first target skips 36002, so the answer comes from the second, which disables. The true
    // result above shows that it was answered at all.
    EXPECT_FALSE(second2.GetEnabled());

    // A target whose window is gone is skipped and stays listed; a removed
    // one is asked no more; removing one never added changes nothing.
    first->Destroy();
    PumpPending();
    m_frame->log.clear();
    SendCommand(m_frame, 36001);
    EXPECT_EQ(Log{"second 36001"}, m_frame->log);
    // The destroyed target keeps its place in the list. After the second is removed below, the one
    // entry left is that empty place, so 36001 falls to the frame.
    EXPECT_EQ(2u, m_frame->GetCommandTargets().size());
    m_frame->RemoveCommandTarget(m_frame);
    m_frame->RemoveCommandTarget(second);
    EXPECT_EQ(1u, m_frame->GetCommandTargets().size());
    m_frame->log.clear();
    SendCommand(m_frame, 36001);
    EXPECT_EQ(Log{"frame 36001"}, m_frame->log);
}

// The prompt callbacks answer by filling the text; leaving it empty counts as no answer and passes
// the question on.
void AnswerEvenCommands(unsigned command, std::string& text)
{
    if (command % 2 == 0)
        text = "even " + std::to_string(command);
}
void AnswerFours(unsigned command, std::string& text)
{
    if (command % 4 == 0)
        text = "four " + std::to_string(command);
}
// Registered first in the test, to show that an empty answer does not stop the search.
void AnswerNothing(unsigned, std::string& text)
{
    text.clear();
}

// 36004 divides by both 2 and 4, so two callbacks could answer and the order of registration
// decides. 36005 gets no callback answer and falls back to the menu's help, and 36007, which is in
// no menu, gives an empty text.
TEST_F(KitFrame, PromptsComeFromTheFirstCallbackThatAnswers)
{
    wxMenuBar* bar = new wxMenuBar;
    wxMenu* menu = new wxMenu;
    menu->Append(GetWxCommandId(36004), "Four", "menu help of 36004");
    menu->Append(GetWxCommandId(36005), "Five", "menu help of 36005");
    bar->Append(menu, "Menu");
    m_frame->SetMenuBar(bar);
    m_frame->AddPromptCallback(AnswerNothing);
    m_frame->AddPromptCallback(AnswerEvenCommands);
    m_frame->AddPromptCallback(AnswerFours);
    EXPECT_EQ("even 36004", m_frame->GetMessageString(36004));
    EXPECT_EQ("menu help of 36005", m_frame->GetMessageString(36005));
    EXPECT_EQ("", m_frame->GetMessageString(36007));
    m_frame->RemovePromptCallback(AnswerEvenCommands);
    // The second removal finds nothing and must leave the other callbacks in place.
    m_frame->RemovePromptCallback(AnswerEvenCommands);
    EXPECT_EQ("four 36004", m_frame->GetMessageString(36004));
    EXPECT_EQ("menu help of 36005", m_frame->GetMessageString(36005));
}

// The menu item with the placeholder command marks a menu as the window menu. Preparing that menu
// replaces the placeholder with one entry for each view that has a command.
TEST_F(KitFrame, WindowMenuListsTheViewsWithCommands)
{
    const unsigned placeholder = 36042;
    m_frame->SetWindowMenuPlaceholder(placeholder);
    qvBcgView* report = new qvBcgView;
    report->Create(m_frame, "Report", wxID_ANY);
    qvBcgView* hidden = new qvBcgView;
    hidden->Create(m_frame, "No entry", wxID_ANY);
    qvBcgView* stats = new qvBcgView;
    stats->Create(m_frame, "Statistics", wxID_ANY);
    m_frame->AddView(report, 36100);
    // Command 0 means the view gets no entry in the menu.
    m_frame->AddView(hidden, 0);
    m_frame->AddView(stats, 36101);
    // The frame serves only Report's command, so Report stays enabled while Statistics and
    // Toolbars, which nobody answers for, show as off.
    m_frame->servedId = GetWxCommandId(36100);

    const auto labels = [](wxMenu& menu)
    {
        std::vector<std::string> items;
        // A disabled item gets "(off)" after its label, so one list checks both order and state.
        // The separator appears as an empty string.
        for (const wxMenuItem* item : menu.GetMenuItems())
            items.push_back(item->GetItemLabelText().utf8_string() +
                            (item->IsEnabled() ? "" : " (off)"));
        return items;
    };
    typedef std::vector<std::string> Items;
    wxMenu windows;
    windows.Append(GetWxCommandId(36050), "Toolbars");
    windows.AppendSeparator();
    windows.Append(GetWxCommandId(placeholder), "Other Bars");
    // Opened through the frame's menu event, then once more.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, &windows);
        m_frame->ProcessWindowEvent(open);
        EXPECT_EQ((Items{"Toolbars (off)", "", "Report", "Statistics (off)"}), labels(windows));
    }
    // The caption as it is now; a removed view goes.
    report->SetLabel("Report 2");
    m_frame->RemoveView(stats);
    // Removing a view that is no longer listed changes nothing.
    m_frame->RemoveView(stats);
    m_frame->PrepareWindowMenu(&windows);
    EXPECT_EQ((Items{"Toolbars (off)", "", "Report 2"}), labels(windows));

    // Other popups are left alone.
    wxMenu other;
    // The item stays enabled although nobody serves 36051, so a menu without the placeholder keeps
    // its states as well as its items.
    other.Append(GetWxCommandId(36051), "Other");
    m_frame->PrepareWindowMenu(&other);
    EXPECT_EQ(Items{"Other"}, labels(other));
    wxMenu unset;
    unset.Append(GetWxCommandId(placeholder), "Other Bars");
    // A placeholder of 0 turns the feature off, and an item with the former placeholder command is
    // then left as it is.
    m_frame->SetWindowMenuPlaceholder(0);
    m_frame->PrepareWindowMenu(&unset);
    EXPECT_EQ(Items{"Other Bars"}, labels(unset));
}

RoutingFrame* g_layoutFrame = nullptr;
// The cast is valid only because the tests that install this callback use a RoutingFrame.
void NoteLayout(qvBcgFrame* frame)
{
    g_layoutFrame = static_cast<RoutingFrame*>(frame);
    g_layoutFrame->log.push_back("callback");
}

// Without a callback only the frame's own hook runs. With one, the callback comes first and
// receives the frame itself.
TEST_F(KitFrame, AfterLayoutRunsTheCallbackFirst)
{
    m_frame->UpdateAfterLayout();
    EXPECT_EQ(std::vector<std::string>{"after layout"}, m_frame->log);
    m_frame->log.clear();
    m_frame->SetLayoutCallback(NoteLayout);
    m_frame->UpdateAfterLayout();
    EXPECT_EQ((std::vector<std::string>{"callback", "after layout"}), m_frame->log);
    EXPECT_EQ(m_frame, g_layoutFrame);
    int state = 0;
    m_frame->SetModuleState(&state);
    EXPECT_EQ(&state, m_frame->GetModuleState());
}

// A bar that anchors one control to its right edge.
class AnchoredBar : public qvBcgBar
{
public:
    bool InitializeBar() override
    {
        qvBcgBar::InitializeBar();
        initialized = true;
        // Size and control are put in place before Attach, because the geometry at that moment is
        // the baseline for later moves: a bar 200 wide with the control at x 150.
        SetSize(200, 60);
        button = new wxWindow(this, 1101, wxPoint(150, 10), wxSize(40, 20));
        button->SetSize(150, 10, 40, 20);
        // The control is looked up by its id, so it must already exist as a child of the bar.
        AddControlById(1101, kMoveX);
        Attach(this);
        return true;
    }
    bool initialized = false;
    wxWindow* button = nullptr;
};

// Sends a size event by hand after setting the size, so the layout has run by the time this
// returns. The layout may run twice for one size and must then give the same result.
void Resize(wxWindow* window, const wxSize& size)
{
    window->SetSize(size);
    wxSizeEvent event(size, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(KitFrame, BarsAnchorTheirControlsAndViewsFillWithTheirContent)
{
    AnchoredBar* bar = new AnchoredBar;
    ASSERT_TRUE(bar->Create(m_frame, "Simulation", 1234, 659));
    // Create itself has run InitializeBar; the test never calls it.
    EXPECT_TRUE(bar->initialized);
    EXPECT_EQ(1234, bar->GetId());
    EXPECT_EQ(659, bar->GetTemplateId());
    EXPECT_EQ("Simulation", bar->GetLabel().utf8_string());
    EXPECT_EQ(m_frame, bar->GetParent());
    Resize(bar, wxSize(260, 60));
    // The bar grew from 200 to 260, so the control moves by the same 60, from 150 to 210. Its y
    // stays, since only kMoveX was asked for.
    EXPECT_EQ(wxPoint(210, 10), bar->button->GetPosition());
    // Never closer than at attach.
    Resize(bar, wxSize(100, 60));
    // Shrinking to 100 would put the control at 50, but it stops at its attached position even
    // though it then lies outside the bar.
    EXPECT_EQ(wxPoint(150, 10), bar->button->GetPosition());

    qvBcgView* view = new qvBcgView;
    ASSERT_TRUE(view->Create(m_frame, "Report", 4321));
    wxWindow* content = new wxWindow(view, wxID_ANY);
    view->SetContentWindow(content);
    EXPECT_EQ(content, view->GetContentWindow());
    Resize(view, wxSize(180, 90));
    EXPECT_EQ(view->GetClientSize(), content->GetSize());

    // A right click on a control opens no menu of the frame's; one on the
    // bar or the view itself goes on to the frame.
    int frameMenus = 0;
    // Context menu events travel up to the parent windows unless handled, so this counter shows
    // which clicks the bar and the view let through.
    m_frame->Bind(wxEVT_CONTEXT_MENU, [&frameMenus](wxContextMenuEvent&) { ++frameMenus; });
    const auto click = [](wxWindow* window)
    {
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, window->GetId(), wxPoint(5, 5));
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    };
    click(bar->button);
    click(content);
    EXPECT_EQ(0, frameMenus);
    click(bar);
    click(view);
    EXPECT_EQ(2, frameMenus);
}

// Gives a text for one command only.
class TextToolbar : public qvBcgToolbar
{
public:
    using qvBcgToolbar::qvBcgToolbar;
    std::string GetButtonText(unsigned command) override
    {
        // The empty text for other commands makes the toolbar fall back to the tool's own help.
        return command == 36101 ? "text of 36101" : "";
    }
};

TEST_F(KitFrame, ToolTipsComeFromTheButtonTexts)
{
    TextToolbar* toolbar = new TextToolbar(m_frame, wxID_ANY);
    qvBcgToolbar* plain = new qvBcgToolbar(m_frame, wxID_ANY);
    for (qvBcgToolbar* bar : {static_cast<qvBcgToolbar*>(toolbar), plain})
    {
        bar->AddTool(GetWxCommandId(36100), "a", wxBitmap(16, 16), "own help");
        bar->AddTool(GetWxCommandId(36101), "b", wxBitmap(16, 16), "own help b");
        bar->Realize();
    }
    EXPECT_EQ("own help", toolbar->GetToolTipText(GetWxCommandId(36100)));
    EXPECT_EQ("text of 36101", toolbar->GetToolTipText(GetWxCommandId(36101)));
    // The plain toolbar gives the command number as its button text, and that takes precedence
    // over the tool's own help.
    EXPECT_EQ("36100", plain->GetToolTipText(GetWxCommandId(36100)));

    // Pointing at a button puts its tip in place, and the own help stays
    // for the buttons without a text.
    toolbar->SetSize(200, 30);
    const wxRect rect = toolbar->GetToolRect(GetWxCommandId(36101));
    ASSERT_FALSE(rect.IsEmpty());
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(rect.GetPosition() + wxPoint(2, 2));
    motion.SetEventObject(toolbar);
    toolbar->GetEventHandler()->ProcessEvent(motion);
    // The text now stands in the tool's short help, which the motion event replaced; before that
    // it was "own help b".
    EXPECT_EQ("text of 36101", toolbar->GetToolShortHelp(GetWxCommandId(36101)));

    // The buttons ask for their states at once.
    bool disabled = false;
    // Handlers bound later are tried first, so this one sees the request before the one from
    // RoutingFrame's constructor.
    m_frame->Bind(wxEVT_UPDATE_UI,
                  [&disabled](wxUpdateUIEvent& event)
                  {
                      if (event.GetId() == GetWxCommandId(36100))
                      {
                          event.Enable(false);
                          disabled = true;
                      }
                      else
                          event.Skip();
                  });
    toolbar->UpdateButtons();
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(toolbar->GetToolEnabled(GetWxCommandId(36100)));

    qvBcgToolbarBar* fixed = new qvBcgToolbarBar(m_frame, wxID_ANY);
    EXPECT_TRUE(toolbar->KeepsStateInWorkspace());
    EXPECT_FALSE(fixed->KeepsStateInWorkspace());
    EXPECT_FALSE(fixed->IsListedInToolbars());
}

// Replaces the function that would show the dialog, so DoModal returns at once and the test sees
// exactly what it was given.
TEST_F(KitFrame, FileDialogPassesItsSettingsToTheRunner)
{
    std::vector<std::string> seen;
    int answer = kKitFileOk;
    const qvKitFileDialogRunner old = SetFileDialogRunner(
        [&](bool open, const std::string& extension, const std::string& name,
            const std::string& filter, std::string& path)
        {
            // The path goes in and out: it arrives holding the initial file name and on success is
            // replaced by the chosen path. It is left alone on cancel.
            seen = {open ? "open" : "save", extension, name, filter, path};
            if (answer == kKitFileOk)
                path = "/tmp/chosen.cl";
            return answer;
        });
    qvBcgDialogFile dialog(true, "cl", "start.cl", 0x1004,
                           "NC (*.cl;*.sim;*.bin)|*.cl;*.sim;*.bin||", ToHandle(m_frame));
    EXPECT_EQ(qvBcgDialogFile::kOk, dialog.DoModal());
    EXPECT_EQ((std::vector<std::string>{"open", "cl", "start.cl",
                                        "NC (*.cl;*.sim;*.bin)|*.cl;*.sim;*.bin||", "start.cl"}),
              seen);
    EXPECT_EQ("/tmp/chosen.cl", dialog.GetPathName());
    answer = kKitFileCancel;
    qvBcgDialogFile save(false, "xml", "", 0, "XML|*.xml||", nullptr);
    EXPECT_EQ(qvBcgDialogFile::kCancel, save.DoModal());
    EXPECT_EQ("", save.GetPathName());
    // The runner refers to local variables of this test, so the old one must be back before they
    // go. Only EXPECT checks come before this, so a failed one does not skip it.
    SetFileDialogRunner(old);
}

TEST_F(KitFrame, RefreshWindowLayoutKeepsTheSize)
{
    wxWindow* window = new wxWindow(m_frame, wxID_ANY, wxPoint(3, 4), wxSize(50, 40));
    window->SetSize(3, 4, 50, 40);
    RefreshWindowLayout(ToHandle(window));
    EXPECT_EQ(wxRect(3, 4, 50, 40), window->GetRect());
    // A null handle must be accepted and do nothing.
    RefreshWindowLayout(nullptr);
}

// One handler serves a plain item and a check item alike, as the frame's
// handlers serve a menu entry and a toolbar button: the plain item's check
// never reaches wx (which would fail its check), the check item takes it.
TEST_F(KitFrame, ACheckForAPlainMenuItemIsDropped)
{
    const int plain = GetWxCommandId(36300);
    const int check = GetWxCommandId(36301);
    const int radio = GetWxCommandId(36302);
    for (const int id : {plain, check, radio})
        m_frame->Bind(
            wxEVT_UPDATE_UI,
            [](wxUpdateUIEvent& event)
            {
                // Enabling comes along with the check, so the plain item shows that the rest of
                // the update still arrives when its check is dropped.
                event.Enable(true);
                event.Check(true);
            },
            id);
    wxMenu menu;
    menu.Append(plain, "plain");
    wxMenu* sub = new wxMenu;
    sub->AppendCheckItem(check, "check");
    // wx checks the first radio item of a group by default, so the update has to move the mark
    // from this one to the second.
    sub->AppendRadioItem(GetWxCommandId(36303), "first");
    sub->AppendRadioItem(radio, "second");
    menu.AppendSubMenu(sub, "sub");
    // The test program's assertion handler fails the test on a wx check.
    menu.UpdateUI(m_frame->GetEventHandler());
    EXPECT_TRUE(menu.FindItem(plain)->IsEnabled());
    EXPECT_TRUE(menu.FindItem(check)->IsChecked());
    EXPECT_TRUE(menu.FindItem(radio)->IsChecked());
    EXPECT_FALSE(menu.FindItem(GetWxCommandId(36303))->IsChecked());
}

// Toolbars at the top that do not fit beside each other open new rows, in
// the order they stand; wide enough, they share one row again.
TEST_F(KitFrame, ToolbarsThatDoNotFitGoToTheNextRow)
{
    // The widths differ so that the place where a row breaks depends on the order of the bars.
    const int widths[] = {150, 120, 200, 90};
    std::vector<wxAuiToolBar*> bars;
    for (size_t i = 0; i < 4; ++i)
    {
        wxAuiToolBar* bar = m_frame->AddToolbarPane("bar" + std::to_string(i), "bar");
        ASSERT_NE(nullptr, bar);
        bar->AddControl(new wxControl(bar, wxID_ANY, wxDefaultPosition, wxSize(widths[i], 20)));
        bar->Realize();
        bars.push_back(bar);
    }
    const auto rows = [&]
    {
        std::vector<int> row;
        for (wxAuiToolBar* bar : bars)
            row.push_back(m_frame->GetDockManager().GetPane(bar).dock_row);
        return row;
    };
    // Each bar's width as the frame counts it: the bar's own and its frame.
    std::vector<int> full;
    for (wxAuiToolBar* bar : bars)
        full.push_back(bar->GetBestSize().x);
    const struct
    {
        const char* name;
        int client;
        // The added pixels leave room for what the frame puts around the bars. In the second row
        // the third bar, over 200 wide, does not fit into the 60 to spare and opens row 1, where
        // the fourth still fits. The last row shows that wrapping starts afresh and does not keep
        // earlier breaks.
        std::vector<int> rows;
    } cases[] = {
        {"all in one row", full[0] + full[1] + full[2] + full[3] + 80, {0, 0, 0, 0}},
        {"the third does not fit", full[0] + full[1] + 60, {0, 0, 1, 1}},
        {"one a row", full[2] + 20, {0, 1, 2, 3}},
        {"all in one row again", full[0] + full[1] + full[2] + full[3] + 80, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_frame->SetClientSize(c.client, 300);
        // Lets the resize settle before wrapping, since the rows depend on the new client width.
        PumpPending();
        m_frame->WrapToolbarRows();
        EXPECT_EQ(c.rows, rows());
        // Every bar inside the frame's client area.
        for (wxAuiToolBar* bar : bars)
            EXPECT_LE(bar->GetPosition().x + bar->GetBestSize().x, m_frame->GetClientSize().x);
    }
}

} // namespace
} // namespace test_kit_bases
