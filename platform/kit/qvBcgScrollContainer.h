#pragma once

#include "platform/kit/qvVeskGuiLayoutManager.h"

class wxPanel;
class wxScrollBar;
class wxScrollEvent;
class wxWindow;

namespace platform
{
namespace kit
{

// Shows a content window larger than its bar: the content sits in a plain
// child panel of the bar, and scroll bars appear beside it when the bar is
// smaller than the content.
class qvBcgScrollContainer
{
public:
    // Scroll codes as the scroll bars give them.
    static constexpr int kLineUp = 0;
    static constexpr int kLineDown = 1;
    static constexpr int kPageUp = 2;
    static constexpr int kPageDown = 3;
    static constexpr int kThumbPosition = 4;
    static constexpr int kThumbTrack = 5;
    static constexpr int kTop = 6;
    static constexpr int kBottom = 7;
    static constexpr int kEndScroll = 8;
    // Pixels of one line.
    static constexpr int kLineStep = 20;
    // Control ids of the bars.
    static constexpr int kHorizontalBarId = 1;
    static constexpr int kVerticalBarId = 2;

    qvBcgScrollContainer();
    ~qvBcgScrollContainer();
    qvBcgScrollContainer(const qvBcgScrollContainer&) = delete;
    qvBcgScrollContainer& operator=(const qvBcgScrollContainer&) = delete;

    // When enabled, the content moves into the container and its size now
    // is the content size; else sizes only go to the layout manager.
    void Attach(wxWindow* parent, qvVeskGuiLayoutManager* layoutManager, wxWindow* content,
                bool enabled);
    // The owner's new client size.
    void OnSize(int width, int height);
    // Scroll bar messages; those of other bars are ignored.
    void OnHScroll(int code, int position, wxScrollBar* bar);
    void OnVScroll(int code, int position, wxScrollBar* bar);

    // The owner sets these when its content changes size, then calls OnSize.
    void SetContentSize(int width, int height);
    int GetContentWidth() const { return m_contentWidth; }
    int GetContentHeight() const { return m_contentHeight; }

    wxPanel* GetContainer() const { return m_container; }
    wxScrollBar* GetHorizontalBar() const { return m_horizontalBar; }
    wxScrollBar* GetVerticalBar() const { return m_verticalBar; }

    // The bars' thickness: a vertical bar's width and, as the horizontal
    // bar's height, the width of its arrow.
    static int GetVerticalBarWidth();
    static int GetHorizontalBarHeight();

private:
    void Layout(int width, int height);
    void Scroll(int code, int position, wxScrollBar* bar, bool horizontal);
    void OnBarScroll(wxScrollEvent& event);
    wxScrollBar* CreateBar(bool horizontal);
    void DestroyBar(wxScrollBar*& bar);

    bool m_enabled = false;
    bool m_busy = false;
    wxScrollBar* m_horizontalBar = nullptr;
    wxScrollBar* m_verticalBar = nullptr;
    wxPanel* m_container = nullptr;
    // Where the content is scrolled to.
    int m_horizontalPosition = 0;
    int m_verticalPosition = 0;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    wxWindow* m_content = nullptr;
    wxWindow* m_parent = nullptr;
    qvVeskGuiLayoutManager* m_layoutManager = nullptr;
};

} // namespace kit
} // namespace platform
