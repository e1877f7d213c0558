/*
 * Shows a content window inside a panel and scrolls it with bars that exist only while they are
 * needed. Attach comes first: it creates the panel and moves the content into it. OnSize then
 * leads to Layout, which chooses the bars, sizes panel and content, and passes the content's size
 * to the layout manager. Scroll events go through OnBarScroll to Scroll, which moves the content
 * to the negative of the stored position. When scrolling is disabled there is no panel, and OnSize
 * hands the size straight to the layout manager.
 */
#include "platform/kit/qvBcgScrollContainer.h"

#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <algorithm>

namespace platform
{
namespace kit
{
namespace
{

// The container's first size, in dialog units.
const wxSize kContainerDialogSize(186, 90);
// When the toolkit gives no metric.
const int kFallbackBarThickness = 16;

// wx reports an unsupported metric as -1; zero is replaced too, so the result is positive whenever
// the fallback is.
int MetricOr(wxSystemMetric metric, int fallback)
{
    const int value = wxSystemSettings::GetMetric(metric);
    return value > 0 ? value : fallback;
}

void DestroyIfAlive(wxWindow* window)
{
    // A window that went with its parent is only forgotten.
    if (IsWindowAlive(ToHandle(window)))
        window->Destroy();
}

} // namespace

qvBcgScrollContainer::qvBcgScrollContainer() = default;

qvBcgScrollContainer::~qvBcgScrollContainer()
{
    DestroyIfAlive(m_horizontalBar);
    DestroyIfAlive(m_verticalBar);
    // A content window that is still a child of the panel is destroyed along with it.
    DestroyIfAlive(m_container);
}

int qvBcgScrollContainer::GetVerticalBarWidth()
{
    return MetricOr(wxSYS_VSCROLL_X, kFallbackBarThickness);
}

int qvBcgScrollContainer::GetHorizontalBarHeight()
{
    return MetricOr(wxSYS_HSCROLL_ARROW_X, kFallbackBarThickness);
}

void qvBcgScrollContainer::Attach(wxWindow* parent, qvVeskGuiLayoutManager* layoutManager,
                                  wxWindow* content, bool enabled)
{
    m_parent = parent;
    m_layoutManager = layoutManager;
    m_content = content;
    m_enabled = enabled;
    // In this case the content keeps its own parent and no panel is made, which is why OnSize
    // tests for the panel.
    if (!m_enabled || m_parent == nullptr)
        return;
    m_container = new wxPanel(m_parent, wxID_ANY, wxDefaultPosition,
                              m_parent->ConvertDialogToPixels(kContainerDialogSize),
                              wxBORDER_NONE | wxTAB_TRAVERSAL);
    if (m_content != nullptr)
    {
        m_content->Reparent(m_container);
        // The content's size at this moment becomes the extent below which Layout brings in bars,
        // until SetContentSize changes it.
        const wxSize size = m_content->GetClientSize();
        m_contentWidth = size.x;
        m_contentHeight = size.y;
    }
    m_container->Show();
}

// Stores the extent without laying out again; the bars follow at the next OnSize that reaches
// Layout.
void qvBcgScrollContainer::SetContentSize(int width, int height)
{
    m_contentWidth = width;
    m_contentHeight = height;
}

void qvBcgScrollContainer::OnSize(int width, int height)
{
    if (!m_enabled)
    {
        if (m_layoutManager != nullptr)
            m_layoutManager->Resize(width, height);
        return;
    }
    // An empty area leaves the last layout and scroll positions as they are.
    if (m_container != nullptr && width > 0 && height > 0)
        Layout(width, height);
}

wxScrollBar* qvBcgScrollContainer::CreateBar(bool horizontal)
{
    // The bars are children of the parent and not of the panel, so they stay in place while the
    // content moves.
    wxScrollBar* bar =
        new wxScrollBar(m_parent, horizontal ? kHorizontalBarId : kVerticalBarId, wxDefaultPosition,
                        wxDefaultSize, horizontal ? wxSB_HORIZONTAL : wxSB_VERTICAL);
    if (!horizontal)
        bar->Disable();
    // The handler is bound to this object, so a bar must not outlive it; the destructor destroys
    // the bars that are left.
    const auto bind = [this, bar](const wxEventTypeTag<wxScrollEvent>& type)
    { bar->Bind(type, &qvBcgScrollContainer::OnBarScroll, this); };
    bind(wxEVT_SCROLL_LINEUP);
    bind(wxEVT_SCROLL_LINEDOWN);
    bind(wxEVT_SCROLL_PAGEUP);
    bind(wxEVT_SCROLL_PAGEDOWN);
    bind(wxEVT_SCROLL_THUMBRELEASE);
    bind(wxEVT_SCROLL_THUMBTRACK);
    bind(wxEVT_SCROLL_TOP);
    bind(wxEVT_SCROLL_BOTTOM);
    bind(wxEVT_SCROLL_CHANGED);
    return bar;
}

void qvBcgScrollContainer::DestroyBar(wxScrollBar*& bar)
{
    if (bar != nullptr)
        bar->Destroy();
    // The null pointer tells Layout to create a new bar when one is needed again.
    bar = nullptr;
}

void qvBcgScrollContainer::Layout(int cx, int cy)
{
    if (m_content == nullptr)
        return;
    // Scroll ignores events while this is set, so changes to the bars made here cannot move the
    // content halfway through the layout.
    m_busy = true;
    int horizontalPosition = m_horizontalBar != nullptr ? m_horizontalPosition : 0;
    int verticalPosition = m_verticalBar != nullptr ? m_verticalPosition : 0;

    const int v = GetVerticalBarWidth();
    const int h = GetHorizontalBarHeight();
    // For content of 300 x 200 in an area of 290 x 210 with bars 16 thick, only the width is short
    // at first. The horizontal bar then leaves a height of 194, which is less than 200, so the
    // vertical bar is needed as well.
    bool needHorizontal = h < cx && cx < m_contentWidth;
    bool needVertical = v < cy && cy < m_contentHeight;
    // One bar takes room from the other direction.
    if (!needVertical && needHorizontal && cy - h < m_contentHeight)
        needVertical = true;
    // No further pass is needed: if the test above added the vertical bar, the horizontal one was
    // already there.
    if (needVertical && !needHorizontal && cx - v < m_contentWidth)
        needHorizontal = true;
    const int w = needVertical ? cx - v : cx;
    const int p = needHorizontal ? cy - h : cy;

    if (needHorizontal)
    {
        if (m_horizontalBar == nullptr)
            m_horizontalBar = CreateBar(true);
        m_horizontalBar->SetSize(0, p, w, h);
        m_horizontalBar->Refresh();
        m_horizontalBar->Update();
    }
    else
        DestroyBar(m_horizontalBar);
    if (needVertical)
    {
        if (m_verticalBar == nullptr)
            m_verticalBar = CreateBar(false);
        m_verticalBar->SetSize(w, 0, v, p);
        m_verticalBar->Refresh();
        m_verticalBar->Update();
    }
    else
        DestroyBar(m_verticalBar);

    m_container->SetSize(0, 0, w, p);
    // The content is never smaller than its own extent and grows with the panel beyond that. The
    // layout manager gets this size and not the visible one, so anchored controls follow the
    // content's edges.
    const int contentWidth = std::max(w, m_contentWidth);
    const int contentHeight = std::max(p, m_contentHeight);
    m_content->SetSize(contentWidth, contentHeight);
    if (m_layoutManager != nullptr)
        m_layoutManager->Resize(contentWidth, contentHeight);

    // Limits the position to what can still be scrolled: an extent of 300 with a page of 274
    // allows at most 26, so an old position of 40 becomes 26. Range and page are set in pixels,
    // and Scroll reads them back from the bar.
    const auto setUp = [](wxScrollBar* bar, int& position, int extent, int page)
    {
        position = std::max(0, std::min(position, extent - page));
        bar->Enable();
        bar->SetScrollbar(position, page, extent, page);
        // Shown but idle while everything fits.
        bar->Enable(extent - page > 0);
    };
    if (needHorizontal)
        setUp(m_horizontalBar, horizontalPosition, m_contentWidth, w);
    else
        horizontalPosition = 0;
    if (needVertical)
        setUp(m_verticalBar, verticalPosition, m_contentHeight, p);
    else
        verticalPosition = 0;

    m_horizontalPosition = horizontalPosition;
    m_verticalPosition = verticalPosition;
    // A position of 1 gives the coordinate -1, which wx would take as unspecified without the
    // flag.
    m_content->Move(-horizontalPosition, -verticalPosition, wxSIZE_ALLOW_MINUS_ONE);
    m_busy = false;
}

void qvBcgScrollContainer::OnHScroll(int code, int position, wxScrollBar* bar)
{
    Scroll(code, position, bar, true);
}

void qvBcgScrollContainer::OnVScroll(int code, int position, wxScrollBar* bar)
{
    Scroll(code, position, bar, false);
}

void qvBcgScrollContainer::Scroll(int code, int position, wxScrollBar* bar, bool horizontal)
{
    wxScrollBar* own = horizontal ? m_horizontalBar : m_verticalBar;
    // Comparing with the current bar drops calls for a foreign bar or for the wrong direction.
    if (m_busy || bar == nullptr || bar != own || m_content == nullptr)
        return;
    const int minimum = 0;
    const int maximum = bar->GetRange();
    const int page = bar->GetPageSize();
    // The toolkit's bar may have moved itself already: the position the
    // content shows is the one scrolled from.
    int& stored = horizontal ? m_horizontalPosition : m_verticalPosition;
    const int current = stored;
    int next = current;
    switch (code)
    {
    case kLineUp:
        next = current - kLineStep;
        break;
    case kLineDown:
        next = current + kLineStep;
        break;
    case kPageUp:
        next = current - page;
        break;
    case kPageDown:
        next = current + page;
        break;
    case kThumbTrack:
        next = position;
        break;
    case kTop:
        next = minimum;
        break;
    case kBottom:
        next = maximum - page;
        break;
    // kThumbPosition and kEndScroll have no case of their own and leave the position unchanged;
    // dragging has already moved the content through kThumbTrack.
    default:
        break;
    }
    // With a range of 300 and a page of 274, a page down from 0 asks for 274 and ends at 26, where
    // the content's far edge meets the panel's.
    next = std::max(minimum, std::min(next, maximum - page));
    if (next == current || maximum - page <= minimum)
        return;
    stored = next;
    // Sets the bar to the limited position, which can differ from the one it moved to itself.
    bar->SetScrollbar(next, page, maximum, page);
    // The other direction keeps its offset, so scrolling sideways does not reset the vertical
    // position.
    const wxPoint at = m_content->GetPosition();
    if (horizontal)
        m_content->Move(-next, at.y, wxSIZE_ALLOW_MINUS_ONE);
    else
        m_content->Move(at.x, -next, wxSIZE_ALLOW_MINUS_ONE);
}

void qvBcgScrollContainer::OnBarScroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Event types not listed below, such as wxEVT_SCROLL_CHANGED, keep this code and move nothing.
    int code = kEndScroll;
    if (type == wxEVT_SCROLL_LINEUP)
        code = kLineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = kLineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = kPageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = kPageDown;
    else if (type == wxEVT_SCROLL_THUMBTRACK)
        code = kThumbTrack;
    else if (type == wxEVT_SCROLL_THUMBRELEASE)
        code = kThumbPosition;
    else if (type == wxEVT_SCROLL_TOP)
        code = kTop;
    else if (type == wxEVT_SCROLL_BOTTOM)
        code = kBottom;
    wxScrollBar* bar = dynamic_cast<wxScrollBar*>(event.GetEventObject());
    // A bar that is not the horizontal one is passed as vertical; Scroll then rejects it unless it
    // is the current vertical bar, and rejects null as well.
    Scroll(code, event.GetPosition(), bar, bar != nullptr && bar == m_horizontalBar);
}

} // namespace kit
} // namespace platform
