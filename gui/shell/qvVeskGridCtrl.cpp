/*
 * Shows a property list as a grid whose cells are item objects, and tells the parent window when a
 * value changes. The table owns the items and names each cell's kind, by which the grid picks a
 * renderer and an editor. Host calls reach an item through GetItem, change it and repaint its
 * cell. User edits arrive by two paths, the editor's commit and the spin buttons, and both end in
 * SendCellChanged. Create must come first: until then there is no table, and the item calls do
 * nothing or report failure.
 */
#include "gui/shell/qvVeskGridCtrl.h"

#include "gui/core/qvVeskGuiFlagScope.h"
#include "gui/shell/qvVeskGridCtrlEditors.h"
#include "gui/shell/qvVeskGridCtrlItem.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

namespace
{

// The cell kinds, by which the grid finds each cell's editor.
const wxString kTypeItem = "qvVeskGridCtrlItem";
const wxString kTypeCombo = "qvVeskGridCtrlComboItem";
// What a host may read of a text: a path-sized buffer less its terminator.
const size_t kMaxTextLength = 259;

// The low and high words of an lParam.
intptr_t PackRowColumn(int row, int col)
{
    // Row 3 and column 2 give 0x00020003. Each part is cut to 16 bits, so a larger index wraps
    // here, while the event's own row and column keep the full numbers.
    return static_cast<intptr_t>((static_cast<uint32_t>(row) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(col) & 0xFFFFu) << 16));
}

wxColour FromRgb(uint32_t rgb)
{
    // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
    return wxColour(static_cast<unsigned char>(rgb & 0xFF),
                    static_cast<unsigned char>((rgb >> 8) & 0xFF),
                    static_cast<unsigned char>((rgb >> 16) & 0xFF));
}

} // namespace

// Carries the cell twice, packed for a reader of message parameters and as plain numbers for one
// that knows the event type. The sending grid's id is added in SendCellChanged.
qvVeskGridCellChangedEvent::qvVeskGridCellChangedEvent(int row, int col)
    : qvKitMessageEvent(qvVeskGridCtrl::kMsgCellChanged, 0, PackRowColumn(row, col)), m_row(row),
      m_column(col)
{
}

// The cells, row by row; each row owns its items.
class qvVeskGridCtrl::Table : public wxGridTableBase
{
public:
    int GetNumberRows() override { return static_cast<int>(m_rows.size()); }
    // The titles decide the number of columns, so a table without rows still has them. Each row
    // must hold exactly as many items as there are titles; Item relies on it.
    int GetNumberCols() override { return static_cast<int>(m_titles.size()); }

    wxString GetValue(int row, int col) override
    {
        const qvBcgGridItem* item = Item(row, col);
        return item != nullptr ? platform::kit::FromAnsi(item->GetText()) : wxString();
    }

    // An editor's text, read as a value of the item's kind; a text that is
    // none leaves the value.
    void SetValue(int row, int col, const wxString& value) override
    {
        qvBcgGridItem* item = Item(row, col);
        qvBcgGridValue typed;
        if (item != nullptr && item->GetValue().FromText(platform::kit::ToAnsi(value), typed))
            item->SetValue(typed);
    }

    // Asked per cell, so swapping a cell's item for one of another kind is enough to switch its
    // editor. A cell that does not exist counts as a plain item.
    wxString GetTypeName(int row, int col) override
    {
        return dynamic_cast<const qvVeskGridCtrlComboItem*>(Item(row, col)) != nullptr ? kTypeCombo
                                                                                       : kTypeItem;
    }

    wxString GetColLabelValue(int col) override
    {
        return col >= 0 && col < GetNumberCols() ? m_titles[col] : wxString();
    }
    void SetColLabelValue(int col, const wxString& title) override
    {
        if (col >= 0 && col < GetNumberCols())
            m_titles[col] = title;
    }

    bool InsertCols(size_t pos, size_t numCols) override
    {
        // A position past the end means appending, which also keeps the iterators below in range.
        pos = std::min(pos, m_titles.size());
        m_titles.insert(m_titles.begin() + pos, numCols, wxString());
        for (Row& row : m_rows)
        {
            // Items have a single owner and cannot be copied, so each new cell gets an item of its
            // own instead of one filled in many times.
            for (size_t i = 0; i < numCols; ++i)
                row.insert(row.begin() + pos + i, std::make_unique<qvVeskGridCtrlItem>());
        }
        // Sent only after titles and rows agree again, because the grid may read the table while
        // it handles the message.
        Notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, static_cast<int>(pos), static_cast<int>(numCols));
        return true;
    }

    bool AppendRows(size_t numRows) override
    {
        for (size_t i = 0; i < numRows; ++i)
        {
            Row row;
            // Fills the row to the full width at once, so no cell within the table's bounds is
            // without an item.
            for (size_t col = 0; col < m_titles.size(); ++col)
                row.push_back(std::make_unique<qvVeskGridCtrlItem>());
            m_rows.push_back(std::move(row));
        }
        Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows), 0);
        return true;
    }

    bool DeleteRows(size_t pos, size_t numRows) override
    {
        if (pos >= m_rows.size())
            return false;
        // The check above ensures that pos lies below the row count, so this unsigned subtraction
        // cannot wrap. Asking for 5 rows from position 8 of 10 deletes 2.
        numRows = std::min(numRows, m_rows.size() - pos);
        m_rows.erase(m_rows.begin() + pos, m_rows.begin() + pos + numRows);
        Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos), static_cast<int>(numRows));
        return true;
    }

    // The one place where indices are checked; a row or column outside the table gives null, and
    // callers take that as "no such cell".
    qvBcgGridItem* Item(int row, int col) const
    {
        if (row < 0 || col < 0 || row >= static_cast<int>(m_rows.size()) ||
            col >= static_cast<int>(m_titles.size()))
            return nullptr;
        return m_rows[row][col].get();
    }

    // Does no checks of its own: ReplaceItem has made sure that the cell exists and the item is
    // not null. The old item is destroyed here, so pointers to it end with this call.
    void Replace(int row, int col, std::unique_ptr<qvBcgGridItem> item)
    {
        m_rows[row][col] = std::move(item);
    }

private:
    typedef std::vector<std::unique_ptr<qvBcgGridItem>> Row;

    // Tells the grid to bring its own row and column counts into line. A table not yet attached to
    // a grid has no one to tell.
    void Notify(int id, int first, int second)
    {
        if (GetView() == nullptr)
            return;
        wxGridTableMessage message(this, id, first, second);
        GetView()->ProcessTableMessage(message);
    }

    std::vector<wxString> m_titles;
    std::vector<Row> m_rows;
};

qvVeskGridCtrl::qvVeskGridCtrl()
{
    // wx 3.2 leaves the editor's flag unset until Create, yet its destructor
    // reads it: a grid deleted before it became a window would crash.
    m_cellEditCtrlEnabled = false;
    Bind(wxEVT_SIZE, &qvVeskGridCtrl::OnSize, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &qvVeskGridCtrl::OnCellLeftClick, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &qvVeskGridCtrl::OnCellChanged, this);
    Bind(QV_EVT_GRID_SPIN_DELTA, &qvVeskGridCtrl::OnSpinDelta, this);
    // The spin buttons belong to the cell editor, a child window; their events travel up to the
    // grid and are caught here.
    Bind(wxEVT_SPIN, &qvVeskGridCtrl::OnSpin, this);
}

qvVeskGridCtrl::~qvVeskGridCtrl() = default;

HWND qvVeskGridCtrl::GetHwnd()
{
    // Null until Create has made the window, so a host can tell a bare wrapper from a living grid.
    return GetHandle() != nullptr ? platform::kit::ToHandle(this) : nullptr;
}

bool qvVeskGridCtrl::Create(HWND parent, const qvVeskGuiRect& rect, int id)
{
    // A second Create is refused, since the table and the editors below are set up once per grid.
    if (GetHandle() != nullptr || !platform::kit::IsWindowAlive(parent))
        return false;
    // The parent is also the window that receives the cell-changed messages.
    m_notifyWindow = parent;
    if (!wxGrid::Create(platform::kit::ToWindow(parent), id, wxPoint(rect.left, rect.top),
                        wxSize(rect.right - rect.left, rect.bottom - rect.top),
                        wxWANTS_CHARS | wxBORDER_SIMPLE))
        return false;
    // The true hands the table to the grid, which deletes it.
    SetTable(new Table, true, wxGridSelectCells);
    m_itemEditor = new qvVeskGridItemEditor(this);
    m_comboEditor = new qvVeskGridComboEditor(this);
    // Registering passes the renderer and the editor to the grid, which releases them;
    // m_itemEditor and m_comboEditor only point at them. Each kind gets its own renderer because
    // each registration gives up one reference.
    RegisterDataType(kTypeItem, new qvVeskGridCellRenderer, m_itemEditor);
    RegisterDataType(kTypeCombo, new qvVeskGridCellRenderer, m_comboEditor);
    HideColLabels();
    // With the labels hidden, the whole client width is left for SizeColumns to share out.
    HideRowLabels();
    // A list of properties, read more than edited: lines between the cells,
    // sizes fixed by the grid, texts kept in their cells, no cursor frame.
    EnableGridLines(true);
    DisableDragGridSize();
    DisableDragRowSize();
    DisableDragColSize();
    SetDefaultCellOverflow(false);
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    SizeColumns();
    Refresh();
    return true;
}

qvVeskGridCtrl::Table* qvVeskGridCtrl::GetItemTable() const
{
    // Null before Create, which is why the callers test the result.
    return dynamic_cast<Table*>(GetTable());
}

qvBcgGridItem* qvVeskGridCtrl::GetItem(int row, int col) const
{
    const Table* table = GetItemTable();
    return table != nullptr ? table->Item(row, col) : nullptr;
}

bool qvVeskGridCtrl::IsCell(int row, int col) const
{
    return GetItem(row, col) != nullptr;
}

// Takes over the item in any case; when the cell does not exist the new item is simply freed. On
// success the read-only mark is renewed, since the new item may allow what the old one did not.
bool qvVeskGridCtrl::ReplaceItem(int row, int col, std::unique_ptr<qvBcgGridItem> item)
{
    if (!IsCell(row, col) || item == nullptr)
        return false;
    // The open editor belongs to the item that goes: what it holds is kept.
    if (IsEditing(row, col))
        DisableCellEditControl();
    GetItemTable()->Replace(row, col, std::move(item));
    UpdateReadOnly(row, col);
    return true;
}

void qvVeskGridCtrl::UpdateReadOnly(int row, int col)
{
    // The grid looks at its own cell attribute, not at the item, so the two have to be kept in
    // step. The cell must exist; the item is used unchecked.
    SetReadOnly(row, col, !GetItem(row, col)->IsAllowEdit());
}

bool qvVeskGridCtrl::IsEditing(int row, int col) const
{
    // The grid has one editor at a time and it sits at the cursor, so comparing with the cursor's
    // cell is enough.
    return IsCellEditControlShown() && GetGridCursorRow() == row && GetGridCursorCol() == col;
}

// Remembers the cell to which OnSpin will apply a step; -1 and -1 stand for none.
void qvVeskGridCtrl::SetClickedCell(int row, int col)
{
    m_clickedRow = row;
    m_clickedColumn = col;
}

// Leads from a cell hidden in a merged range to the range's top left cell. There the grid reports
// offsets that are zero or negative: with (2,0) and (2,1) merged, (2,1) yields 0 and -1 and so
// becomes (2,0). Other cells stay as they are.
void qvVeskGridCtrl::GetMainCell(int& row, int& col) const
{
    int rows = 0;
    int cols = 0;
    if (GetCellSize(row, col, &rows, &cols) == CellSpan_Inside)
    {
        row += rows;
        col += cols;
    }
}

wxRect qvVeskGridCtrl::GetOwnCellRect(int row, int col) const
{
    // Built from the single row and column, so a merged range does not widen it. The position is
    // in the grid's unscrolled coordinates.
    return wxRect(GetColLeft(col), GetRowTop(row), GetColSize(col), GetRowSize(row));
}

// A merged range is drawn by its main cell, so a change to a covered cell has to repaint that one.
void qvVeskGridCtrl::RefreshCellNow(int row, int col)
{
    int mainRow = row;
    int mainCol = col;
    GetMainCell(mainRow, mainCol);
    RefreshBlock(mainRow, mainCol, mainRow, mainCol);
}

void qvVeskGridCtrl::InsertColumn(int index, const std::string& title)
{
    Table* table = GetItemTable();
    if (table == nullptr || index < 0)
        return;
    // An index past the end appends the column; a negative one was refused above.
    const int col = std::min(index, GetNumberCols());
    InsertCols(col, 1);
    table->SetColLabelValue(col, platform::kit::FromAnsi(title));
    SizeColumns();
}

void qvVeskGridCtrl::AddRow()
{
    if (GetItemTable() != nullptr)
        AppendRows(1);
}

void qvVeskGridCtrl::SetIntValue(int row, int col, int value)
{
    qvBcgGridItem* item = GetItem(row, col);
    // While a spin step is being reported, integer writes from the host are dropped here. Double
    // and text writes are not held back.
    if (m_spinUpdating || item == nullptr)
        return;
    item->SetValue(qvBcgGridValue(value));
    RefreshCellNow(row, col);
}

void qvVeskGridCtrl::SetDoubleValue(int row, int col, double value)
{
    if (qvBcgGridItem* item = GetItem(row, col))
    {
        item->SetValue(qvBcgGridValue(value));
        RefreshCellNow(row, col);
    }
}

void qvVeskGridCtrl::SetTextValue(int row, int col, const std::string& value)
{
    if (qvBcgGridItem* item = GetItem(row, col))
    {
        item->SetValue(qvBcgGridValue(value));
        RefreshCellNow(row, col);
    }
}

bool qvVeskGridCtrl::GetIntValue(int row, int col, int& value)
{
    const qvBcgGridItem* item = GetItem(row, col);
    return item != nullptr && item->GetValue().ToInt(value);
}

bool qvVeskGridCtrl::GetDoubleValue(int row, int col, double& value)
{
    const qvBcgGridItem* item = GetItem(row, col);
    return item != nullptr && item->GetValue().ToDouble(value);
}

bool qvVeskGridCtrl::GetTextValue(int row, int col, std::string& value)
{
    const qvBcgGridItem* item = GetItem(row, col);
    if (item == nullptr)
        return false;
    // Longer texts are cut to 259 characters without notice, and the call still succeeds.
    value = item->GetText().substr(0, kMaxTextLength);
    return true;
}

void qvVeskGridCtrl::AllowEdit(int row, int col, bool allow)
{
    if (qvBcgGridItem* item = GetItem(row, col))
    {
        // The item's flag comes first, because UpdateReadOnly reads it back to set the grid's
        // attribute.
        item->AllowEdit(allow);
        UpdateReadOnly(row, col);
    }
}

void qvVeskGridCtrl::MergeCells(int row1, int col1, int row2, int col2)
{
    if (!IsCell(row1, col1) || !IsCell(row2, col2))
        return;
    // The corners may come in any order: (4,2) and (4,1) give top 4, left 1 and a size of one row
    // by two columns.
    const int top = std::min(row1, row2);
    const int left = std::min(col1, col2);
    SetCellSize(top, left, std::abs(row2 - row1) + 1, std::abs(col2 - col1) + 1);
    // The range shows the first cell's value; its spin buttons go to the
    // second cell's place.
    qvVeskGridCtrlItem* first = dynamic_cast<qvVeskGridCtrlItem*>(GetItem(row1, col1));
    qvVeskGridCtrlItem* second = dynamic_cast<qvVeskGridCtrlItem*>(GetItem(row2, col2));
    if (first != nullptr && first->HasSpin() && second != nullptr)
    {
        // Only the display of the buttons moves to the second cell; the first item keeps its
        // value, range and spin control.
        first->SetShowSpin(false);
        second->SetShowSpin(true);
        second->SetArrowCursor(true);
    }
}

void qvVeskGridCtrl::SetComboItem(int row, int col, const std::vector<std::string>& options)
{
    // The emptiness test has to stand first, since the first option becomes the cell's starting
    // value. An empty list leaves the cell unchanged.
    if (options.empty() || !ReplaceItem(row, col,
                                        std::make_unique<qvVeskGridCtrlComboItem>(
                                            qvBcgGridValue(options.front()), options)))
        return;
    RefreshBlock(row, 0, row, GetNumberCols() - 1);
}

// The item is set up completely before it goes into the table, because ReplaceItem asks it at once
// whether editing is allowed.
void qvVeskGridCtrl::SetSpinItem(int row, int col, int value, int minimum, int maximum, int data,
                                 bool readOnly)
{
    auto item = std::make_unique<qvVeskGridCtrlItem>(qvBcgGridValue(value));
    item->EnableSpinControl(true, minimum, maximum);
    item->SetShowSpin(true);
    item->SetReadOnly(readOnly);
    item->SetArrowCursor(true);
    item->SetSpinData(data);
    if (ReplaceItem(row, col, std::move(item)))
        RefreshBlock(row, 0, row, GetNumberCols() - 1);
}

int qvVeskGridCtrl::GetRowPixelHeight(int row)
{
    return row >= 0 && row < GetNumberRows() ? GetRowSize(row) : 0;
}

void qvVeskGridCtrl::AdjustLayout()
{
    SizeColumns();
    ForceRefresh();
}

void qvVeskGridCtrl::RemoveAllRows()
{
    if (GetItemTable() == nullptr)
        return;
    // Closes the editor while its row still exists, since closing may write the text back to the
    // item.
    DisableCellEditControl();
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    // Otherwise a later spin step could land in whatever new row takes the old index.
    SetClickedCell(-1, -1);
    AdjustLayout();
}

void qvVeskGridCtrl::SetTextColor(int row, int col, uint32_t rgb)
{
    if (!IsCell(row, col))
        return;
    // The colour is kept by the grid for the position, not by the item, so it stays when the item
    // is replaced.
    SetCellTextColour(row, col, FromRgb(rgb));
    RefreshCellNow(row, col);
}

// Runs when a column is added, when the window changes size and on AdjustLayout. Without a table,
// columns or room to share it leaves the sizes alone.
void qvVeskGridCtrl::SizeColumns()
{
    const int count = GetNumberCols();
    const int width = GetClientSize().x - GetRowLabelSize();
    if (GetItemTable() == nullptr || count == 0 || width <= 0)
        return;
    // Every column has the same nominal width, so each gets an equal share;
    // the last one takes what the division leaves.
    BeginBatch();
    // With 100 pixels and three columns the shares are 33, 33 and 34: left falls from 100 to 67 to
    // 34, and the last column takes it all, so no gap remains at the right edge.
    int left = width;
    for (int col = 0; col < count; ++col)
    {
        const int share = col + 1 < count ? width / count : left;
        SetColSize(col, share);
        left -= share;
    }
    // Ends the batch begun above, so the new widths are painted together and not column by column.
    EndBatch();
}

void qvVeskGridCtrl::SendCellChanged(int row, int col)
{
    qvVeskGridCellChangedEvent message(row, col);
    // Names this grid as the sender, so a parent with several grids can tell them apart.
    message.SetId(GetId());
    platform::kit::SendMessageEvent(m_notifyWindow, message);
}

void qvVeskGridCtrl::OnSize(wxSizeEvent& event)
{
    // Skipping lets the grid do its own work on the new size as well.
    event.Skip();
    SizeColumns();
}

// The event is not skipped, so the grid's usual click handling does not follow. The cursor has to
// be moved before the editor question, because that is asked about the cursor's cell; a read-only
// cell is only selected.
void qvVeskGridCtrl::OnCellLeftClick(wxGridEvent& event)
{
    int row = event.GetRow();
    int col = event.GetCol();
    // A click on a covered part of a merged range counts as one on its main cell, which holds the
    // shown value.
    GetMainCell(row, col);
    SetClickedCell(row, col);
    SetGridCursor(row, col);
    // As the kit does: a click opens the cell's editor at once.
    if (CanEnableCellControl())
        EnableCellEditControl();
}

// The path for values typed or chosen in an editor; spin steps are reported by OnSpin.
void qvVeskGridCtrl::OnCellChanged(wxGridEvent& event)
{
    event.Skip();
    SendCellChanged(event.GetRow(), event.GetCol());
}

void qvVeskGridCtrl::OnSpinDelta(qvVeskGridSpinDeltaEvent& event)
{
    // From an odd value a step goes by two; a zero step counts as downwards.
    if (event.GetPosition() % 2 != 0)
        event.SetDelta(event.GetDelta() > 0 ? 2 : -2);
}

void qvVeskGridCtrl::OnSpin(wxSpinEvent& event)
{
    // Only the spin buttons of the open item editor are meant; events from others are passed on
    // untouched.
    if (m_itemEditor == nullptr || !IsCellEditControlShown() ||
        event.GetEventObject() != m_itemEditor->GetSpin())
    {
        event.Skip();
        return;
    }
    int value = 0;
    // The value is read from the editor's text field, not from the event. A text that is no number
    // ends the step without a change.
    if (!qvBcgGridValue::ReadNumber(platform::kit::ToAnsi(m_itemEditor->GetTextCtrl()->GetValue()),
                                    value))
        return;
    // Goes by the remembered click. After RemoveAllRows that is -1 and -1, for which GetItem gives
    // null.
    qvVeskGridCtrlItem* item =
        dynamic_cast<qvVeskGridCtrlItem*>(GetItem(m_clickedRow, m_clickedColumn));
    if (item == nullptr || !item->HasSpin())
        return;
    // The host hears of the step while it is applied: its integer writes
    // then are ignored, so the step stands.
    qvVeskGuiFlagScope updating(m_spinUpdating);
    // The item is changed before the message goes out, so a host that reads the cell in its
    // handler gets the new value.
    item->SetValue(qvBcgGridValue(value));
    RefreshCellNow(m_clickedRow, m_clickedColumn);
    // Comes last because the host may replace items in its handler; the item pointer is not used
    // after this.
    SendCellChanged(m_clickedRow, m_clickedColumn);
}
