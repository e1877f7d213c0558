/*
 * Lets the user edit grid cells in place and paints them. One text editor and one combo editor are
 * refilled from the cell's item at the start of an edit, so nothing of the previous cell may
 * remain in them. A click on the spin control becomes a step: the step event goes out first, then
 * the buddy text changes, then wxEVT_SPIN reports the new position. At the end of an edit a false
 * result tells the grid to leave the cell as it is. The renderer reads the same items and leaves
 * out the spin buttons of a cell whose editor is open.
 */
#include "gui/shell/qvVeskGridCtrlEditors.h"

#include "foundation/misc/qvConversions.h"
#include "gui/shell/qvVeskGridCtrl.h"
#include "gui/shell/qvVeskGridCtrlItem.h"
#include "platform/kit/qvKitText.h"

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>

wxDEFINE_EVENT(QV_EVT_GRID_SPIN_DELTA, qvVeskGridSpinDeltaEvent);

namespace
{

// The arrows' half width; they are as high as half wide.
const int kArrowHalfWidth = 3;

// The arrow is centred in its half. In a half 10 high at y 0, cy is 5: the up arrow has its tip at
// 3 and its base at 6, the down arrow its tip at 7 and its base at 4.
void DrawSpinHalf(wxDC& dc, const wxRect& rect, bool up)
{
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(rect);
    const wxColour arrow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    dc.SetPen(wxPen(arrow));
    dc.SetBrush(wxBrush(arrow));
    const int cx = rect.x + rect.width / 2;
    const int cy = rect.y + rect.height / 2;
    const int tip = up ? cy - kArrowHalfWidth / 2 - 1 : cy + kArrowHalfWidth / 2 + 1;
    const int base = up ? tip + kArrowHalfWidth : tip - kArrowHalfWidth;
    const wxPoint points[] = {wxPoint(cx - kArrowHalfWidth, base),
                              wxPoint(cx + kArrowHalfWidth, base), wxPoint(cx, tip)};
    dc.DrawPolygon(3, points);
}

} // namespace

void DrawGridSpinButtons(wxDC& dc, const wxRect& rect)
{
    // With an odd height the lower half gets the extra pixel: 21 splits into 10 and 11. OnLeftDown
    // divides the same way, so a click acts on the half that is drawn under it.
    const int upper = rect.height / 2;
    DrawSpinHalf(dc, wxRect(rect.x, rect.y, rect.width, upper), true);
    DrawSpinHalf(dc, wxRect(rect.x, rect.y + upper, rect.width, rect.height - upper), false);
}

qvVeskGridSpinDeltaEvent::qvVeskGridSpinDeltaEvent(int id, int position, int delta)
    : wxCommandEvent(QV_EVT_GRID_SPIN_DELTA, id), m_position(position), m_delta(delta)
{
}

qvVeskGridSpinButton::qvVeskGridSpinButton(wxWindow* parent, wxTextCtrl* buddy)
    : wxControl(parent, kId, wxDefaultPosition, wxSize(kGridSpinWidth, kGridSpinWidth),
                wxBORDER_NONE),
      m_buddy(buddy)
{
    // OnPaint covers the whole client area, so the system need not erase the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvVeskGridSpinButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &qvVeskGridSpinButton::OnLeftDown, this);
    // The second press of two quick clicks arrives as a double click, not as a button press;
    // without this binding it would take no step.
    Bind(wxEVT_LEFT_DCLICK, &qvVeskGridSpinButton::OnLeftDown, this);
}

// The bounds may come in either order: 10 and 0 give the range 0 to 10, and a position of 15
// becomes 10.
void qvVeskGridSpinButton::SetRange(int minimum, int maximum)
{
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

void qvVeskGridSpinButton::Step(int delta)
{
    // As an up-down control with an integer buddy: the buddy's number is the
    // position, unless it holds none.
    int position = m_position;
    if (qvBcgGridValue::ReadNumber(platform::kit::ToAnsi(m_buddy->GetValue()), position))
        m_position = position;
    qvVeskGridSpinDeltaEvent deltaEvent(GetId(), m_position, delta);
    deltaEvent.SetEventObject(this);
    // Handlers run before this returns, so a delta they set counts in the next line. With position
    // 7, range 0 to 10 and a delta changed to 5, the target 12 is clamped to 10.
    ProcessWindowEvent(deltaEvent);
    const long target = static_cast<long>(m_position) + deltaEvent.GetDelta();
    const int next = static_cast<int>(std::clamp<long>(target, m_minimum, m_maximum));
    // At the end of its range the control does not move.
    if (next == m_position)
        return;
    m_position = next;
    // ChangeValue sends no text event, unlike SetValue; the step is announced by the wxEVT_SPIN
    // below, when the text already holds the new number.
    m_buddy->ChangeValue(platform::kit::FromAnsi(misc::from_value(m_position)));
    wxSpinEvent spinEvent(wxEVT_SPIN, GetId());
    spinEvent.SetPosition(m_position);
    spinEvent.SetEventObject(this);
    ProcessWindowEvent(spinEvent);
}

void qvVeskGridSpinButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawGridSpinButtons(dc, wxRect(GetClientSize()));
}

void qvVeskGridSpinButton::OnLeftDown(wxMouseEvent& event)
{
    Step(event.GetY() < GetClientSize().y / 2 ? 1 : -1);
}

void qvVeskGridItemEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler)
{
    // The base class makes the text control, so Text() can be used only after this call. The spin
    // control is its sibling in the same parent, not its child.
    wxGridCellTextEditor::Create(parent, id, evtHandler);
    Text()->Bind(wxEVT_SET_CURSOR, &qvVeskGridItemEditor::OnSetCursor, this);
    m_spin = new qvVeskGridSpinButton(parent, Text());
    m_spin->Hide();
}

void qvVeskGridItemEditor::SetSize(const wxRect& rect)
{
    // Only a rectangle is passed in, so the cell is the one at the grid cursor. The answer is kept
    // for Show, which must therefore come after this call.
    const qvVeskGridCtrlItem* item = dynamic_cast<const qvVeskGridCtrlItem*>(
        m_owner->GetItem(m_owner->GetGridCursorRow(), m_owner->GetGridCursorCol()));
    m_spinShown = item != nullptr && item->HasSpin() && m_spin != nullptr;
    if (!m_spinShown)
    {
        wxGridCellTextEditor::SetSize(rect);
        return;
    }
    // The spin control takes the right end of the cell, as it is drawn there.
    const int width = std::min(kGridSpinWidth, rect.width);
    wxGridCellTextEditor::SetSize(wxRect(rect.x, rect.y, rect.width - width, rect.height));
    // GetRight is the last pixel inside the cell, hence the + 1. A cell at x 100 and 80 wide gives
    // the text 100 to 163 and the spin control 164 to 179.
    m_spin->SetSize(rect.GetRight() + 1 - width, rect.y, width, rect.height);
}

void qvVeskGridItemEditor::Show(bool show, wxGridCellAttr* attr)
{
    wxGridCellTextEditor::Show(show, attr);
    if (m_spin != nullptr)
        m_spin->Show(show && m_spinShown);
}

void qvVeskGridItemEditor::BeginEdit(int row, int col, wxGrid* grid)
{
    m_owner->SetClickedCell(row, col);
    const qvVeskGridCtrlItem* item =
        dynamic_cast<const qvVeskGridCtrlItem*>(m_owner->GetItem(row, col));
    m_arrowCursor = item != nullptr && item->IsArrowCursor();
    // The text control serves many cells, so the editable state and the cursor are set in both
    // directions at each start, not just switched on.
    Text()->SetEditable(item == nullptr || !item->IsReadOnly());
    Text()->SetCursor(m_arrowCursor ? wxCursor(wxCURSOR_ARROW) : wxNullCursor);
    if (item != nullptr && item->HasSpin())
    {
        // Only the range is set here; Step takes the position from the text when a step is made.
        m_spin->SetRange(item->GetSpinMinimum(), item->GetSpinMaximum());
    }
    wxGridCellTextEditor::BeginEdit(row, col, grid);
}

bool qvVeskGridItemEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                                   wxString* newval)
{
    const qvBcgGridItem* item = m_owner->GetItem(row, col);
    if (item == nullptr)
        return false;
    // Spin steps are in the cell already; a text that is no value of the
    // cell's kind leaves the value.
    const std::string text = platform::kit::ToAnsi(Text()->GetValue());
    qvBcgGridValue typed;
    // A cell that was 5 when the edit began and was stepped to 7 has the text 7 already. The base
    // class compares with the 5 it remembers and would report a second change.
    if (text == item->GetText() || !item->GetValue().FromText(text, typed))
        return false;
    return wxGridCellTextEditor::EndEdit(row, col, grid, oldval, newval);
}

void qvVeskGridItemEditor::Destroy()
{
    // The base class destroys only its own control. The spin control points to the text, so it
    // goes first, and the null pointer makes SetSize and Show pass it over.
    if (m_spin != nullptr)
    {
        m_spin->Destroy();
        m_spin = nullptr;
    }
    wxGridCellTextEditor::Destroy();
}

void qvVeskGridItemEditor::OnSetCursor(wxSetCursorEvent& event)
{
    if (m_arrowCursor)
        event.SetCursor(wxCursor(wxCURSOR_ARROW));
    else
        event.Skip();
}

void qvVeskGridComboEditor::BeginEdit(int row, int col, wxGrid* grid)
{
    const qvVeskGridCtrlComboItem* item =
        dynamic_cast<const qvVeskGridCtrlComboItem*>(m_owner->GetItem(row, col));
    // The list is filled before the base class starts, because that selects the cell's current
    // value among the options. Without an item it stays empty, and EndEdit then keeps the value.
    Combo()->Clear();
    if (item != nullptr)
    {
        for (const std::string& option : item->GetOptions())
            Combo()->Append(platform::kit::FromAnsi(option));
    }
    wxGridCellChoiceEditor::BeginEdit(row, col, grid);
}

bool qvVeskGridComboEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval,
                                    wxString* newval)
{
    // Without a chosen option the value stays.
    const qvBcgGridItem* item = m_owner->GetItem(row, col);
    const int chosen = Combo()->GetSelection();
    if (item == nullptr || chosen == wxNOT_FOUND ||
        platform::kit::ToAnsi(Combo()->GetString(chosen)) == item->GetText())
        return false;
    return wxGridCellChoiceEditor::EndEdit(row, col, grid, oldval, newval);
}

void qvVeskGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                                  int row, int col, bool isSelected)
{
    // This draws the background only. The string renderer's own Draw is passed over because the
    // text comes from the item below.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    const qvVeskGridCtrl* owner = dynamic_cast<const qvVeskGridCtrl*>(&grid);
    const qvBcgGridItem* item = owner != nullptr ? owner->GetItem(row, col) : nullptr;
    // This also returns for a grid of another class, so owner is not null in the loops below.
    if (item == nullptr)
        return;
    grid.DrawTextRectangle(dc, platform::kit::FromAnsi(item->GetText()), wxRect(rect).Deflate(2, 0),
                           wxALIGN_LEFT, wxALIGN_CENTRE_VERTICAL);
    // A merged range is drawn by its main cell: the spin buttons of every
    // cell it covers are drawn here, each at its own cell's right end.
    int rows = 1;
    int cols = 1;
    // For a covered cell GetCellSize gives offsets to the main cell, zero or negative, instead of
    // a size; such a cell counts as one by one.
    if (grid.GetCellSize(row, col, &rows, &cols) != wxGrid::CellSpan_Main)
        rows = cols = 1;
    for (int r = row; r < row + rows; ++r)
    {
        for (int c = col; c < col + cols; ++c)
        {
            const qvVeskGridCtrlItem* cell =
                dynamic_cast<const qvVeskGridCtrlItem*>(owner->GetItem(r, c));
            if (cell == nullptr || !cell->IsShowSpin() || owner->IsEditing(r, c))
                continue;
            // Relative to the main cell, inside the grid lines at the right
            // and the bottom.
            const wxRect own = owner->GetOwnCellRect(r, c);
            const wxRect main = owner->GetOwnCellRect(row, col);
            // With rect.x and main.x at 100 and a covered cell from 180 to 259, right is 259. The
            // buttons take 243 to 258 and leave pixel 259 to the grid line.
            const int right = rect.x + own.GetRight() - main.x;
            const int top = rect.y + own.y - main.y;
            const int width = std::min(kGridSpinWidth, own.width - 1);
            DrawGridSpinButtons(dc, wxRect(right - width, top, width, own.height - 1));
        }
    }
}
