#pragma once

#include <string>

#include <wx/textctrl.h>

class qvColorListGrid;

// The in-place editor of a colour list's cell. It ends when it loses the
// focus: a changed text goes to the list, then the editor deletes itself.
class qvColorListControlEdit : public wxTextCtrl
{
public:
    // Created over the cell's rectangle in the list's grid window; takes the
    // focus and selects its text.
    qvColorListControlEdit(qvColorListGrid* list, int row, int col, const std::string& text,
                           const wxRect& rect, long alignment);

    int GetRow() const { return m_row; }
    int GetCol() const { return m_col; }

    // What the editor does with a key; true when it took it.
    bool HandleKeyDown(int keyCode, bool ctrl, bool shift);
    bool HandleKeyUp(int keyCode);
    // Ends the edit as losing the focus does; once.
    void End();
    // The list goes away first: nothing more is sent to it.
    void Detach() { m_list = nullptr; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void MoveTo(int row, int col);

    qvColorListGrid* m_list;
    int m_row;
    int m_col;
    std::string m_initialText;
    bool m_cancelled = false;
    bool m_ended = false;
};
