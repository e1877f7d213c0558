/*
 * Checks how child windows follow the size of their parent. The resize manager moves or stretches
 * registered controls by the growth since it was attached; the scroll container puts up bars where
 * the content is larger than the client area, stretches the content where it is smaller, and
 * passes the resulting size to a layout manager. The tests call Resize, OnSize and OnHScroll
 * directly with the sizes and codes they want, then read the rectangles back from the real wx
 * windows. Attach comes before these calls, since it takes the measurements they start from.
 */
#include "platform/kit/qvBcgResizeManager.h"
#include "platform/kit/qvBcgScrollContainer.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace test_kit_layout
{
namespace
{

using namespace platform::kit;

// A hidden frame holding a borderless parent of a known size.
class KitLayout : public ::testing::Test
{
protected:
    // The frame owns the panel and the panel owns the children, so destroying the frame in
    // TearDown is enough to free them.
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "layout", wxDefaultPosition, wxSize(800, 600));
        m_parent =
            new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight), wxBORDER_NONE);
        // Sets the exact rectangle once more, because the tests compute growth from a parent of
        // 200 by 100.
        m_parent->SetSize(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        // wx puts off deleting a top-level window; pumping lets it happen before the next test
        // builds its own frame.
        m_frame->Destroy();
        PumpPending();
    }

    // The id matters only for controls that the manager looks up by id.
    wxWindow* Child(const wxRect& rect, int id = wxID_ANY)
    {
        wxWindow* child = new wxWindow(m_parent, id, rect.GetPosition(), rect.GetSize());
        child->SetSize(rect);
        return child;
    }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;
    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
};

// How each mode moves the edges: left, top, right, bottom, each by 0, the
// whole growth (2) or half of it (1), in x for left/right, in y for top/bottom.
struct ModeRule
{
    int mode;
    int left, top, right, bottom;
};
// Rows stand in the order of their modes. Mode 9, for example, keeps the left edge, moves top and
// bottom by half the growth and the right edge by all of it.
const ModeRule kModeRules[] = {
    {0, 0, 0, 2, 0}, {1, 0, 0, 0, 2}, {2, 0, 0, 2, 2},  {3, 0, 0, 0, 0},
    {4, 2, 0, 2, 0}, {5, 0, 2, 0, 2}, {6, 2, 2, 2, 2},  {7, 2, 0, 2, 2},
    {8, 1, 0, 2, 2}, {9, 0, 1, 2, 1}, {10, 0, 0, 1, 2},
};

int Shift(int rule, int delta)
{
    // Half of an odd growth is rounded down: 11 gives 5.
    return rule == 2 ? delta : rule == 1 ? delta / 2 : 0;
}

TEST_F(KitLayout, EveryModeMovesItsEdgesByTheGrowth)
{
    const wxRect start(10, 20, 30, 40);
    qvBcgResizeManager manager;
    std::vector<wxWindow*> controls;
    for (const ModeRule& rule : kModeRules)
    {
        // Controls are added in table order from one common rectangle, so controls[i] belongs to
        // kModeRules[i].
        controls.push_back(Child(start));
        manager.AddControl(controls.back(), rule.mode);
    }
    manager.Attach(m_parent);
    EXPECT_EQ(kWidth, manager.GetMinimumWidth());
    EXPECT_EQ(kHeight, manager.GetMinimumHeight());

    // Growths, then sizes below the attach size, which count as that size.
    const std::pair<int, int> sizes[] = {{240, 130}, {211, 100}, {200, 111}, {241, 131},
                                         {150, 60},  {213, 80},  {190, 117}};
    for (const auto& size : sizes)
    {
        // The sizes go up and down on purpose. Each layout starts from the rectangles at attach,
        // so 211x100 after 240x130 means a growth of 11 and 0, with nothing left from the step
        // before.
        manager.Resize(size.first, size.second);
        // Sizes below the attach size count as no growth: 150x60 gives 0 and 0, 190x117 gives 0
        // and 17.
        const int dx = std::max(size.first, kWidth) - kWidth;
        const int dy = std::max(size.second, kHeight) - kHeight;
        for (size_t index = 0; index < controls.size(); ++index)
        {
            const ModeRule& rule = kModeRules[index];
            SCOPED_TRACE("mode " + std::to_string(rule.mode) + " size " +
                         std::to_string(size.first) + "x" + std::to_string(size.second));
            // Mode 9 at 241x131 has dx 41 and dy 31. The left edge stays at 10, the top goes to 20
            // + 15 = 35, the right edge to 40 + 41 = 81 and the bottom to 60 + 15 = 75, which
            // makes a control of 71 by 40.
            const int left = start.x + Shift(rule.left, dx);
            const int top = start.y + Shift(rule.top, dy);
            const int right = start.x + start.width + Shift(rule.right, dx);
            const int bottom = start.y + start.height + Shift(rule.bottom, dy);
            EXPECT_EQ(wxRect(left, top, right - left, bottom - top), controls[index]->GetRect());
        }
    }
}

TEST_F(KitLayout, HalvesSplitAnOddGrowth)
{
    // Two halves side by side: +11 moves the right one by 5 and widens the
    // left one by 5.
    wxWindow* left = Child(wxRect(0, 0, 100, 50));
    wxWindow* right = Child(wxRect(100, 0, 100, 50));
    qvBcgResizeManager manager;
    manager.AddControl(left, qvBcgResizeManager::kLeftHalf);
    manager.AddControl(right, qvBcgResizeManager::kRightHalf);
    manager.Attach(m_parent);
    // The right control's left edge moves by 5 and its right edge by the whole 11, so its width is
    // 106. The odd pixel goes there, and the two controls still touch at 105.
    manager.Resize(kWidth + 11, kHeight);
    EXPECT_EQ(wxRect(0, 0, 105, 50), left->GetRect());
    EXPECT_EQ(wxRect(105, 0, 106, 50), right->GetRect());
}

TEST_F(KitLayout, RecordsFollowTheirControls)
{
    qvBcgResizeManager manager;
    // Registered by id before the control exists, and by handle.
    manager.AddControlById(501, qvBcgResizeManager::kWidth);
    ASSERT_EQ(1u, manager.GetRecords().size());
    // A record may exist without a window; the lookup is repeated on later layouts.
    EXPECT_EQ(nullptr, manager.GetRecords()[0].window);
    wxWindow* byHandle = Child(wxRect(0, 60, 50, 10));
    manager.Attach(m_parent);
    manager.AddControl(byHandle, qvBcgResizeManager::kMoveX);
    // A control added after Attach is measured at once, against the parent's width of 200.
    EXPECT_EQ(kWidth, manager.GetRecords()[1].referenceWidth);

    // Removing a window never added changes nothing.
    wxWindow* stranger = Child(wxRect(0, 0, 5, 5));
    manager.RemoveControl(stranger);
    EXPECT_EQ(2u, manager.GetRecords().size());

    // The missing control is skipped until it appears; then it is found
    // and laid out from its rectangle as measured at attach (none: 0 wide).
    manager.Resize(kWidth + 10, kHeight);
    EXPECT_EQ(wxPoint(10, 60), byHandle->GetPosition());
    wxWindow* late = Child(wxRect(5, 5, 20, 20), 501);
    manager.Resize(kWidth + 20, kHeight);
    EXPECT_EQ(ToHandle(late), manager.GetRecords()[0].window);
    // The record was measured as 0 by 0, so a growth of 20 in width gives 20 by 0, whatever size
    // the control was created with.
    EXPECT_EQ(wxSize(20, 0), late->GetSize());

    // A control moved by its owner is measured again.
    byHandle->SetSize(30, 70, 50, 10);
    // The test never resizes the panel itself, so the new rectangle is taken as the one for a
    // width of 200. Laying out for 220 then moves it from 30 to 50.
    manager.UpdateControl(byHandle);
    manager.Resize(kWidth + 20, kHeight);
    EXPECT_EQ(wxPoint(50, 70), byHandle->GetPosition());

    // A destroyed control is skipped, and its record kept.
    byHandle->Destroy();
    // The record still refers to the destroyed window, so the layout has to notice that it is gone
    // before touching it.
    manager.Resize(kWidth + 30, kHeight);
    EXPECT_EQ(2u, manager.GetRecords().size());
    manager.RemoveControl(late);
    EXPECT_EQ(1u, manager.GetRecords().size());
}

// Remembers the sizes it was given.
class RecordingLayout : public qvVeskGuiLayoutManager
{
public:
    // Adding and removing do nothing, as these tests look only at the sizes the container passes
    // on.
    void AddControl(HWND, int) override {}
    void RemoveControl(HWND) override {}
    void Resize(int width, int height) override { sizes.emplace_back(width, height); }
    std::vector<std::pair<int, int>> sizes;
};

class ScrollContainer : public KitLayout
{
protected:
    void Attach(const wxSize& content, bool enabled = true)
    {
        m_content = new wxPanel(m_parent, wxID_ANY, wxDefaultPosition, content, wxBORDER_NONE);
        m_content->SetSize(content);
        // With enabled set, the container moves the content into a window of its own; otherwise
        // the content keeps m_parent.
        m_container.Attach(m_parent, &m_layout, m_content, enabled);
    }

    RecordingLayout m_layout;
    qvBcgScrollContainer m_container;
    wxPanel* m_content = nullptr;
};

TEST_F(ScrollContainer, BarsAppearWhereTheContentDoesNotFit)
{
    const int v = qvBcgScrollContainer::GetVerticalBarWidth();
    const int h = qvBcgScrollContainer::GetHorizontalBarHeight();
    // The cases below take bars thinner than 50 pixels.
    ASSERT_GT(v, 5);
    ASSERT_LT(v, 50);
    ASSERT_GT(h, 5);
    ASSERT_LT(h, 50);
    const struct
    {
        const char* name;
        wxSize content;
        bool horizontal, vertical;
    } cases[] = {
        {"wider", wxSize(300, 200), true, false},
        {"taller", wxSize(200, 300), false, true},
        {"both", wxSize(300, 300), true, true},
        {"fits", wxSize(200, 200), false, false},
        // The horizontal bar leaves too little height; the vertical one too
        // little width.
        {"wider, nearly as tall", wxSize(300, 248), true, true},
        {"taller, nearly as wide", wxSize(248, 300), true, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // gtest builds the fixture once per test, so each row replaces the frame to start without
        // the windows of the row before.
        ScrollContainer::TearDown();
        ScrollContainer::SetUp();
        qvBcgScrollContainer container;
        wxPanel* content =
            new wxPanel(m_parent, wxID_ANY, wxDefaultPosition, row.content, wxBORDER_NONE);
        content->SetSize(row.content);
        RecordingLayout layout;
        container.Attach(m_parent, &layout, content, true);
        ASSERT_NE(nullptr, container.GetContainer());
        EXPECT_EQ(container.GetContainer(), content->GetParent());
        EXPECT_EQ(row.content, wxSize(container.GetContentWidth(), container.GetContentHeight()));

        container.OnSize(250, 250);
        // The visible area is the client area less the bars of this case; a vertical bar of 17
        // pixels would leave 233 of 250.
        const int w = row.vertical ? 250 - v : 250;
        const int p = row.horizontal ? 250 - h : 250;
        ASSERT_EQ(row.horizontal, container.GetHorizontalBar() != nullptr);
        ASSERT_EQ(row.vertical, container.GetVerticalBar() != nullptr);
        if (row.horizontal)
        {
            // The bar sits beside the container window, as a child of the parent. Its range is the
            // full content and its page the visible part.
            wxScrollBar* bar = container.GetHorizontalBar();
            EXPECT_EQ(wxRect(0, p, w, h), bar->GetRect());
            EXPECT_EQ(m_parent, bar->GetParent());
            EXPECT_EQ(row.content.x, bar->GetRange());
            EXPECT_EQ(w, bar->GetPageSize());
            EXPECT_EQ(0, bar->GetThumbPosition());
        }
        if (row.vertical)
        {
            wxScrollBar* bar = container.GetVerticalBar();
            EXPECT_EQ(wxRect(w, 0, v, p), bar->GetRect());
            EXPECT_EQ(row.content.y, bar->GetRange());
            EXPECT_EQ(p, bar->GetPageSize());
        }
        EXPECT_EQ(wxRect(0, 0, w, p), container.GetContainer()->GetRect());
        // Content smaller than the visible area is stretched to fill it, and larger content keeps
        // its size. In the "wider" case the width stays 300 while the height grows from 200 to p.
        const wxSize shown(std::max(w, row.content.x), std::max(p, row.content.y));
        EXPECT_EQ(wxRect(wxPoint(0, 0), shown), content->GetRect());
        // One OnSize gives one layout call, even when bars appear on the way.
        ASSERT_EQ(1u, layout.sizes.size());
        EXPECT_EQ(std::make_pair(shown.x, shown.y), layout.sizes[0]);
    }
}

TEST_F(ScrollContainer, LinesScrollTwentyPixelsUpToExtentLessPage)
{
    // At 250x250 only the width does not fit, so the farthest position is 300 - 250 = 50.
    Attach(wxSize(300, 200));
    m_container.OnSize(250, 250);
    wxScrollBar* bar = m_container.GetHorizontalBar();
    ASSERT_NE(nullptr, bar);
    const int y = m_content->GetPosition().y;
    // Each step goes on from the position of the one before. The third line down would reach 60
    // and stops at 50; a line up then gives 30. Paging would go past either end and is held there,
    // a thumb position is taken as given up to 50, and kEndScroll ignores its position of 10.
    const struct
    {
        int code;
        int position;
        int expected;
    } steps[] = {
        {qvBcgScrollContainer::kLineDown, 0, 20},    {qvBcgScrollContainer::kLineDown, 0, 40},
        {qvBcgScrollContainer::kLineDown, 0, 50},    {qvBcgScrollContainer::kLineDown, 0, 50},
        {qvBcgScrollContainer::kLineUp, 0, 30},      {qvBcgScrollContainer::kTop, 0, 0},
        {qvBcgScrollContainer::kLineUp, 0, 0},       {qvBcgScrollContainer::kBottom, 0, 50},
        {qvBcgScrollContainer::kThumbTrack, 33, 33}, {qvBcgScrollContainer::kThumbTrack, 400, 50},
        {qvBcgScrollContainer::kPageUp, 0, 0},       {qvBcgScrollContainer::kPageDown, 0, 50},
        {qvBcgScrollContainer::kEndScroll, 10, 50},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE("code " + std::to_string(step.code));
        m_container.OnHScroll(step.code, step.position, bar);
        EXPECT_EQ(step.expected, bar->GetThumbPosition());
        // Scrolling moves the content the opposite way: position 20 puts it at -20.
        EXPECT_EQ(wxPoint(-step.expected, y), m_content->GetPosition());
    }
    // Messages of another bar, or without a bar, are ignored.
    m_container.OnHScroll(qvBcgScrollContainer::kTop, 0, nullptr);
    m_container.OnVScroll(qvBcgScrollContainer::kTop, 0, bar);
    EXPECT_EQ(50, bar->GetThumbPosition());

    // A wider client keeps the position within the new extent less page.
    m_container.OnSize(280, 250);
    // The largest position is now 300 - 280 = 20, so the old 50 is pulled back to it.
    EXPECT_EQ(20, m_container.GetHorizontalBar()->GetThumbPosition());
    EXPECT_EQ(-20, m_content->GetPosition().x);
    // Once everything fits the bar goes and the content returns to 0.
    m_container.OnSize(320, 250);
    EXPECT_EQ(nullptr, m_container.GetHorizontalBar());
    EXPECT_EQ(wxPoint(0, 0), m_content->GetPosition());
}

TEST_F(ScrollContainer, SizesOfNothingAndDisabledContainers)
{
    Attach(wxSize(300, 200));
    // A size with a zero or negative side is dropped: no bars and no layout call.
    m_container.OnSize(0, 250);
    m_container.OnSize(250, -1);
    EXPECT_EQ(nullptr, m_container.GetHorizontalBar());
    EXPECT_TRUE(m_layout.sizes.empty());

    // Disabled: the content stays where it is and sizes go to the layout.
    qvBcgScrollContainer plain;
    RecordingLayout layout;
    wxPanel* content = new wxPanel(m_parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    plain.Attach(m_parent, &layout, content, false);
    EXPECT_EQ(nullptr, plain.GetContainer());
    EXPECT_EQ(m_parent, content->GetParent());
    plain.OnSize(250, 250);
    EXPECT_EQ(nullptr, plain.GetHorizontalBar());
    ASSERT_EQ(1u, layout.sizes.size());
    // The layout gets the client size as it is, although the content is 300 wide.
    EXPECT_EQ(std::make_pair(250, 250), layout.sizes[0]);
}

} // namespace
} // namespace test_kit_layout
