/*
 * Lays out a grid of child windows and finds them purely by window id, so hiding or showing a row
 * is mostly a matter of renumbering ids. CreateStatic has to run first, since it sets the counts,
 * the row heights and the event handlers. A kit message can then hide or show a row and a sash
 * drag can change a height; both end in RecalcLayout, as does resizing. Columns share the width
 * evenly and have no stored size.
 */
#include "gui/shell/qvVeskSplitter.h"

#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitMessageEvent.h"

#include <algorithm>

namespace
{

const int kDefaultRowHeight = 100;

} // namespace

int qvVeskSplitter::GetPaneWindowId(int row, int column)
{
    return platform::kit::GetWxCommandId(GetPaneId(row, column));
}

qvVeskSplitter::qvVeskSplitter(bool fixed) : m_fixed(fixed) {}

qvVeskSplitter::~qvVeskSplitter() = default;

bool qvVeskSplitter::CreateStatic(wxWindow* parent, int rows, int columns, int id)
{
    // Pane ids advance by 16 per row, so a column 16 would take the id of column 0 in the next
    // row.
    if (rows < 1 || columns < 1 || rows > 16 || columns > 16)
        return false;
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN))
        return false;
    m_rows = rows;
    m_columns = columns;
    m_rowHeights.assign(static_cast<size_t>(rows), kDefaultRowHeight);
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskSplitter::OnKitMessage, this);
    Bind(wxEVT_SIZE, &qvVeskSplitter::OnSize, this);
    Bind(wxEVT_MOTION, &qvVeskSplitter::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &qvVeskSplitter::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &qvVeskSplitter::OnMouse, this);
    return true;
}

// There is no range check: an id that no child carries gives null. ShowRow relies on this to reach
// the parked row, which lies past the last counted one.
wxWindow* qvVeskSplitter::GetPane(int row, int column) const
{
    for (wxWindow* child : GetChildren())
        if (child->GetId() == GetPaneWindowId(row, column))
            return child;
    return nullptr;
}

void qvVeskSplitter::SetRowInfo(int row, int idealHeight)
{
    // Tested against the vector, which keeps its size while a row is hidden. Nothing moves on
    // screen until RecalcLayout runs.
    if (row >= 0 && row < static_cast<int>(m_rowHeights.size()))
        m_rowHeights[static_cast<size_t>(row)] = std::max(0, idealHeight);
}

int qvVeskSplitter::GetRowHeight(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rowHeights.size())
               ? m_rowHeights[static_cast<size_t>(row)]
               : 0;
}

void qvVeskSplitter::HideRow(int row)
{
    if (m_rows < 2 || m_hiddenRow != -1 || row < 0 || row >= m_rows)
        return;
    m_hiddenRow = row;
    int activeRow = -1;
    int activeColumn = -1;
    // The focus has to leave before the pane is hidden and renumbered. The last row wraps to the
    // first: of three rows, hiding row 2 passes the focus to row 0.
    if (GetActivePane(&activeRow, &activeColumn) != nullptr && activeRow == row)
        SetActivePane((row + 1) % m_rows, activeColumn);
    for (int column = 0; column < m_columns; ++column)
    {
        wxWindow* hidden = GetPane(row, column);
        // Parked under the id of the row past the last.
        if (hidden != nullptr)
        {
            hidden->Hide();
            hidden->SetId(GetPaneWindowId(m_rows, column));
        }
        // Ascending order lets each pane take the id just freed above it, so GetPane never meets
        // two children with one id. Hiding row 0 of three turns rows 0, 1, 2 into 3, 0, 1.
        for (int below = row + 1; below < m_rows; ++below)
            if (wxWindow* pane = GetPane(below, column))
                pane->SetId(GetPaneWindowId(below - 1, column));
    }
    --m_rows;
    m_rowHeights[static_cast<size_t>(m_rows)] = m_rowHeights[static_cast<size_t>(row)];
    RecalcLayout();
}

void qvVeskSplitter::ShowRow()
{
    if (m_hiddenRow == -1)
        return;
    const int hiddenRow = m_hiddenRow;
    // Counting up first gives back the row number HideRow parked under: when three rows became
    // two, the parked row was 3, and rows is 3 again here.
    const int rows = ++m_rows;
    m_hiddenRow = -1;
    for (int column = 0; column < m_columns; ++column)
    {
        wxWindow* parked = GetPane(rows, column);
        if (parked != nullptr)
            parked->Show();
        // Descending, the reverse of HideRow, because the free id is now at the bottom. With row 0
        // of three hidden, row 1 moves to 2, then 0 to 1, and the parked pane takes the 0 left
        // over.
        for (int row = rows - 2; row >= hiddenRow; --row)
            if (wxWindow* pane = GetPane(row, column))
                pane->SetId(GetPaneWindowId(row + 1, column));
        if (parked != nullptr)
            parked->SetId(GetPaneWindowId(hiddenRow, column));
    }
    RecalcLayout();
}

// Climbs from the focused window through its parents, so focus in a control inside a pane counts
// for that pane. When null is returned, row and column keep their old values.
wxWindow* qvVeskSplitter::GetActivePane(int* row, int* column) const
{
    const wxWindow* focus = wxWindow::FindFocus();
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
        {
            wxWindow* pane = GetPane(r, c);
            for (const wxWindow* w = focus; pane != nullptr && w != nullptr; w = w->GetParent())
                if (w == pane)
                {
                    if (row != nullptr)
                        *row = r;
                    if (column != nullptr)
                        *column = c;
                    return pane;
                }
        }
    return nullptr;
}

void qvVeskSplitter::SetActivePane(int row, int column, wxWindow* window)
{
    wxWindow* target = window != nullptr ? window : GetPane(row, column);
    if (target != nullptr)
        target->SetFocus();
}

void qvVeskSplitter::RecalcLayout()
{
    const wxSize client = GetClientSize();
    const int width = client.x;
    int top = 0;
    for (int row = 0; row < m_rows; ++row)
    {
        const bool last = row == m_rows - 1;
        // With a client height of 200 and row 0 set to 120, the last row starts at 124 and gets
        // 76. The clamp at 0 prevents negative heights once the rows above have used up the
        // window.
        const int height =
            last ? std::max(0, client.y - top)
                 : std::min(m_rowHeights[static_cast<size_t>(row)], std::max(0, client.y - top));
        for (int column = 0; column < m_columns; ++column)
        {
            const int left = width * column / m_columns;
            // Each column but the last gives up its right edge to the sash. Three columns in 300
            // pixels span 0 to 96, 100 to 196 and 200 to 300.
            const int right =
                width * (column + 1) / m_columns - (column + 1 < m_columns ? kSashSize : 0);
            if (wxWindow* pane = GetPane(row, column))
                pane->SetSize(left, top, std::max(0, right - left), height);
        }
        top += height + kSashSize;
    }
}

void qvVeskSplitter::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    if (event.GetNumber() == kMsgShowRow)
    {
        if (event.GetWParam() != 0)
            ShowRow();
        else
            HideRow(static_cast<int>(event.GetLParam()));
        event.SetResult(0);
        return;
    }
    // Answered with 0 and not skipped, so it is not passed on as other unknown messages are.
    if (event.GetNumber() == kMsgQuery)
    {
        event.SetResult(0);
        return;
    }
    event.Skip();
}

void qvVeskSplitter::OnSize(wxSizeEvent& event)
{
    RecalcLayout();
    event.Skip();
}

int qvVeskSplitter::HitSash(int y) const
{
    int top = 0;
    for (int row = 0; row + 1 < m_rows; ++row)
    {
        // With heights of 100 the first sash covers y 100 to 103 and the second 204 to 207. The
        // last row has no sash below it, so a single row gives -1.
        top += m_rowHeights[static_cast<size_t>(row)];
        if (y >= top && y < top + kSashSize)
            return row;
        top += kSashSize;
    }
    return -1;
}

void qvVeskSplitter::OnMouse(wxMouseEvent& event)
{
    // A fixed splitter shows no split cursor and is never dragged.
    if (m_fixed)
    {
        event.Skip();
        return;
    }
    if (event.LeftDown())
    {
        m_draggedSash = HitSash(event.GetY());
        // The capture keeps motion events coming here while the pointer is over a pane or outside
        // the splitter.
        if (m_draggedSash != -1)
            CaptureMouse();
    }
    else if (event.LeftUp() && m_draggedSash != -1)
    {
        m_draggedSash = -1;
        // The capture may already be gone, and wx asserts when a window releases a mouse it does
        // not hold.
        if (HasCapture())
            ReleaseMouse();
    }
    else if (event.Dragging() && m_draggedSash != -1)
    {
        int top = 0;
        for (int row = 0; row < m_draggedSash; ++row)
            top += m_rowHeights[static_cast<size_t>(row)] + kSashSize;
        // The new height is the pointer's distance from the top of the row. Dragging sash 1 to y
        // 150 under a first row of 100 gives 150 - 104 = 46; SetRowInfo turns a negative distance
        // into 0.
        SetRowInfo(m_draggedSash, event.GetY() - top);
        RecalcLayout();
    }
    SetCursor(m_draggedSash != -1 || HitSash(event.GetY()) != -1 ? wxCursor(wxCURSOR_SIZENS)
                                                                 : wxNullCursor);
    event.Skip();
}
