/*
 * Puts a text field over one grid cell, takes the keys that lead to other cells and hands the text
 * back to the list. The field itself never moves: the key handlers ask the list for EditCell,
 * which ends this editor and creates a new one. Loss of focus, a move and Escape all lead to End,
 * which does its work once, reports through EndLabelEdit and leaves the destruction to the
 * application.
 */
#include "gui/analysis/qvColorListControlEdit.h"

#include "gui/analysis/qvColorListGrid.h"
#include "platform/kit/qvKitText.h"

#include <wx/app.h>

qvColorListControlEdit::qvColorListControlEdit(qvColorListGrid* list, int row, int col,
                                               const std::string& text, const wxRect& rect,
                                               long alignment)
    : wxTextCtrl(list->GetGridWindow(), wxID_ANY, platform::kit::FromAnsi(text), rect.GetPosition(),
                 rect.GetSize(),
                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | alignment),
      m_list(list), m_row(row), m_col(col), m_initialText(text)
{
    SetFont(list->GetDefaultCellFont());
    // The process styles above let Enter and Tab arrive here instead of serving dialog navigation.
    Bind(wxEVT_KEY_DOWN, &qvColorListControlEdit::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &qvColorListControlEdit::OnKeyUp, this);
    Bind(wxEVT_KILL_FOCUS, &qvColorListControlEdit::OnKillFocus, this);
    SetFocus();
    SelectAll();
}

void qvColorListControlEdit::OnKeyDown(wxKeyEvent& event)
{
    if (!HandleKeyDown(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
        event.Skip();
}

void qvColorListControlEdit::OnKeyUp(wxKeyEvent& event)
{
    if (!HandleKeyUp(event.GetKeyCode()))
        event.Skip();
}

void qvColorListControlEdit::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    End();
}

// Tab runs along the row and wraps into the next one, skipping column 0, which is the swatch; with
// Shift it goes backwards. At either end of the list the key is still taken, but the editor stays.
bool qvColorListControlEdit::HandleKeyDown(int keyCode, bool ctrl, bool shift)
{
    if (m_list == nullptr || m_ended)
        return false;
    const int rows = m_list->GetNumberRows();
    const int lastRow = rows - 1;
    switch (keyCode)
    {
    case WXK_TAB:
        if (shift)
        {
            if (m_col > 1)
                MoveTo(m_row, m_col - 1);
            else if (m_row > 0)
                MoveTo(m_row - 1, m_list->GetNumberCols() - 1);
        }
        else if (m_col + 1 < m_list->GetNumberCols())
            MoveTo(m_row, m_col + 1);
        else if (m_row < lastRow)
            MoveTo(m_row + 1, 1);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // In the last row this reopens the same cell, which commits a changed text.
        MoveTo(m_row < lastRow ? m_row + 1 : m_row, m_col);
        return true;
    case WXK_ESCAPE:
        // Must be set before TakeFocus, which calls End at once, and End reads the flag.
        m_cancelled = true;
        m_list->TakeFocus();
        return true;
    case WXK_UP:
        if (!ctrl)
            return false;
        if (m_row > 0)
            MoveTo(m_row - 1, m_col);
        return true;
    case WXK_DOWN:
        if (!ctrl)
            return false;
        if (m_row < lastRow)
            MoveTo(m_row + 1, m_col);
        return true;
    case WXK_HOME:
        if (!ctrl)
            return false;
        MoveTo(0, m_col);
        return true;
    case WXK_END:
        if (!ctrl)
            return false;
        MoveTo(lastRow, m_col);
        return true;
    default:
        return false;
    }
}

bool qvColorListControlEdit::HandleKeyUp(int keyCode)
{
    if (m_list == nullptr || m_ended)
        return false;
    const int page = m_list->GetRowsPerPage();
    const int lastRow = m_list->GetNumberRows() - 1;
    if (keyCode == WXK_PAGEUP)
    {
        // The target is held to the list: from row 3, a page of 10 goes up to row 0.
        MoveTo(m_row - page > 0 ? m_row - page : 0, m_col);
        return true;
    }
    if (keyCode == WXK_PAGEDOWN)
    {
        MoveTo(m_row + page < lastRow ? m_row + page : lastRow, m_col);
        return true;
    }
    return false;
}

void qvColorListControlEdit::MoveTo(int row, int col)
{
    // The list ends this editor before it opens the next one.
    if (row >= 0)
        m_list->EditCell(row, col);
}

void qvColorListControlEdit::End()
{
    if (m_ended)
        return;
    // Set before Hide, as hiding the field can take its focus and call End again.
    m_ended = true;
    const std::string text = platform::kit::ToAnsi(GetValue());
    const bool changed = !m_cancelled && text != m_initialText;
    Hide();
    // Not deleted here: End runs inside this editor's own handlers.
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(this);
    // The member is cleared before the call, so this editor sends nothing more to the list while
    // EndLabelEdit refills rows.
    qvColorListGrid* list = m_list;
    m_list = nullptr;
    if (list != nullptr)
        list->EndLabelEdit(this, m_row, m_col, changed, text);
}
