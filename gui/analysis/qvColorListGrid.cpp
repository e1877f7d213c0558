/*
 * Holds what both colour lists share: grid setup, cell and colour editing, key conversion and
 * helpers for rows and selection. Initialize takes the scheme of the current draw mode and has the
 * derived class build columns and rows. A click opens an editor through EditCell; when it ends,
 * EndLabelEdit passes a changed text to the derived CommitEdit, while a double click on the swatch
 * goes to EditRowColour. One editor is open at a time, and clicking, scrolling or resizing a
 * column first calls TakeFocus, which ends it synchronously.
 */
#include "gui/analysis/qvColorListGrid.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvColorListControlEdit.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/dc.h>
#include <wx/utils.h>

namespace
{

const float kComponentScale = 255.0f;

// The colour goes in and out as wxColour's packed value; chosen is written only when the dialog
// was confirmed.
bool ShowColourDialog(wxWindow* parent, const wxColour& initial, wxColour& chosen)
{
    uint32_t color = initial.GetRGB();
    if (platform::kit::RunColourDialog(color, color, platform::kit::ToHandle(parent)) !=
        platform::kit::kKitColourOk)
        return false;
    chosen.SetRGB(color);
    return true;
}

// One chooser serves all lists; as a local static it is made on first use, whatever the order in
// which globals are set up.
qvColorListGrid::ColourChooser& Chooser()
{
    static qvColorListGrid::ColourChooser chooser = ShowColourDialog;
    return chooser;
}

// Column 0: the row's colour over the whole cell, selected or not.
class qvColorSwatchRenderer : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int,
              bool) override
    {
        // wxGrid hands the renderer its base type; the cast gets at RowColour, and any other grid
        // gets black.
        const qvColorListGrid* list = dynamic_cast<const qvColorListGrid*>(&grid);
        const wxColour colour =
            list != nullptr ? qvColorListGrid::ToWxColour(list->RowColour(row)) : *wxBLACK;
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int, int) override
    {
        return wxSize(qvColorListGrid::kSwatchWidth, grid.GetDefaultRowSize());
    }
    wxGridCellRenderer* Clone() const override { return new qvColorSwatchRenderer; }
};

std::string IntegerText(int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%i", value);
    return buffer;
}

} // namespace

// Returns the chooser used before, so a caller can put it back later; an empty argument restores
// the standard dialog.
qvColorListGrid::ColourChooser qvColorListGrid::SetColourChooser(ColourChooser chooser)
{
    ColourChooser previous = std::move(Chooser());
    Chooser() = chooser ? std::move(chooser) : ColourChooser(ShowColourDialog);
    return previous;
}

qvColorListGrid::qvColorListGrid(wxWindow* parent, qvColorListOwner* owner, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS),
      qvColorListControlBase(owner)
{
    // Starts without columns: they need the derived class's InsertColumns, which a virtual call
    // from this constructor cannot reach, so Initialize adds them.
    CreateGrid(0, 0, wxGridSelectRows);
    HideRowLabels();
    // Cells change only through the list's own editor and dialog.
    EnableEditing(false);
    EnableGridLines(true);
    DisableDragRowSize();
    SetDefaultCellTextColour(*wxBLACK);
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &qvColorListGrid::OnCellLeftClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &qvColorListGrid::OnCellLeftDoubleClick, this);
    Bind(wxEVT_GRID_COL_SIZE, &qvColorListGrid::OnColumnSize, this);
    Bind(wxEVT_SCROLLWIN_TOP, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &qvColorListGrid::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &qvColorListGrid::OnScroll, this);
}

qvColorListGrid::~qvColorListGrid()
{
    // The editor is a child of the grid window and goes with it.
    if (m_editor != nullptr)
        m_editor->Detach();
    m_editor = nullptr;
}

void qvColorListGrid::Initialize(
    const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>& manager)
{
    // A plain shared owner: the manager lives while anyone holds it.
    m_manager = manager;
    const tpgraphic::qvToolpathGraphicIniParams& params = m_manager->GetGraphicIniParams();
    const int mode = params.GetDrawMode();
    const tpgraphic::qvToolpathColorSchemeList schemes = params.GetColorSchemeList();
    // From here on the edits go to this copy, not to the manager's list.
    m_scheme = schemes.GetToolpathColorScheme(mode);
    // Must precede InsertColumns and FillList, which depend on the mode and value kind it sets.
    SetMode(mode);
    TakeFocus();
    RemoveAllRows();
    RemoveAllCols();
    InsertColumns();
    FillList();
}

void qvColorListGrid::SetEditable(bool editable)
{
    m_isEditable = editable;
    FillList();
}

// Only stores and judges; the derived SetMode turns a false result into an exception.
bool qvColorListGrid::StoreMode(int mode)
{
    m_drawMode = mode;
    m_valueKind = KindOfMode(mode);
    // Negative modes are as unknown as those above the last.
    return mode >= 0 && mode <= tpgraphic::qvToolpathColorScheme::kLastDrawMode;
}

qvColorListControlBase::ValueKind qvColorListGrid::KindOfMode(int mode)
{
    switch (mode)
    {
    case 4:
    case 5:
    case 8:
    case 9:
    case 11:
    case 12:
    case 16:
    case 17:
        return Real;
    case 6:
    case 7:
    case 10:
    case 13:
    case 14:
    case 15:
        return Text;
    default:
        return Integer;
    }
}

// Gives the key in the form the list shows and stores; texts pass unchanged. An empty result for a
// number means that it did not convert, which the CommitEdit overrides take as a refusal.
std::string qvColorListGrid::FormatValue(const std::string& key) const
{
    try
    {
        switch (m_valueKind)
        {
        case Integer:
        {
            int value = 0;
            misc::to_value(key, value);
            return IntegerText(value);
        }
        case Real:
        {
            float value = 0.0f;
            misc::to_value(key, value);
            return misc::from_double_value(value, RealPrecision());
        }
        case Text:
            return key;
        }
    }
    catch (const misc::qvException&)
    {
    }
    return std::string();
}

// Makes the key for a new entry between two others. Integer halves are truncated, so 3 and 8 give
// 5; the extremes -2147483648 and 2147483647 give -1. Texts have no middle and get a fixed word. A
// number that does not convert gives an empty string.
std::string qvColorListGrid::MidValue(const std::string& low, const std::string& high) const
{
    try
    {
        switch (m_valueKind)
        {
        case Integer:
        {
            int a = 0;
            int b = 0;
            misc::to_value(low, a);
            misc::to_value(high, b);
            // In 64 bits: the difference of two ints may not fit in one.
            const long long mid = a + (static_cast<long long>(b) - static_cast<long long>(a)) / 2;
            return misc::from_value(static_cast<int64_t>(mid));
        }
        case Real:
        {
            float a = 0.0f;
            float b = 0.0f;
            misc::to_value(low, a);
            misc::to_value(high, b);
            // At the precision the list shows, so a threshold between 0.001
            // and 0.002 does not come out as 0.
            return misc::from_double_value(a + (b - a) * 0.5, RealPrecision());
        }
        case Text:
            return "undefined";
        }
    }
    catch (const misc::qvException&)
    {
    }
    return std::string();
}

// One editor may be open, so the old one is ended and its text committed before a new one is made.
void qvColorListGrid::EditCell(int row, int col)
{
    if (m_editor != nullptr)
        TakeFocus();
    // Ending the editor may have refilled the rows.
    if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols())
        return;
    // Scrolling must come before the rectangle is taken. CellToRect counts from the top of the
    // whole grid, the editor from the visible part: with 100 pixels scrolled off, y = 140 becomes
    // 40.
    MakeCellVisible(row, col);
    wxRect rect = CellToRect(row, col);
    int x = 0;
    int y = 0;
    CalcScrolledPosition(rect.x, rect.y, &x, &y);
    rect.SetPosition(wxPoint(x, y));
    int horizontal = wxALIGN_LEFT;
    int vertical = wxALIGN_CENTRE;
    GetCellAlignment(row, col, &horizontal, &vertical);
    const long alignment = horizontal == wxALIGN_RIGHT    ? wxTE_RIGHT
                           : horizontal == wxALIGN_CENTRE ? wxTE_CENTRE
                                                          : wxTE_LEFT;
    const std::string text = platform::kit::ToAnsi(GetCellValue(row, col));
    // Not deleted by the list: the editor schedules its own destruction, and EndLabelEdit clears
    // this pointer.
    m_editor = new qvColorListControlEdit(this, row, col, text, rect, alignment);
}

void qvColorListGrid::TakeFocus()
{
    // The editor ends on losing the focus; ended here at once, so that
    // the list's next step sees its result whatever the window system does.
    if (m_editor != nullptr)
        m_editor->End();
    SetFocus();
}

void qvColorListGrid::EndLabelEdit(qvColorListControlEdit* editor, int row, int col, bool changed,
                                   const std::string& text)
{
    // Forgotten whether or not it sends a text: it is gone either way.
    if (m_editor == editor)
        m_editor = nullptr;
    // An emptied cell changes nothing: the old key stays. The pointer was cleared above, so a
    // TakeFocus during the commit does not try to end the same editor again.
    if (changed && !text.empty())
        CommitEdit(row, col, text);
}

void qvColorListGrid::EditRowColour(int row)
{
    if (!m_isEditable)
        return;
    const int entry = ColourEntryOfRow(row);
    std::string key;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    if (entry < 0 || !m_scheme.GetRGB(entry, key, red, green, blue))
        return;
    wxColour chosen;
    if (!Chooser()(this, ToWxColour(mmedia::qvColor(red, green, blue)), chosen))
    {
        Refresh();
        return;
    }
    bool edited = false;
    {
        // Scoped so that the busy cursor is gone before the message box can appear.
        wxBusyCursor wait;
        edited =
            m_scheme.EditRGB(key, chosen.Red() / kComponentScale, chosen.Green() / kComponentScale,
                             chosen.Blue() / kComponentScale);
    }
    if (!edited)
        qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kEditRgbFailed));
    RefreshRow(row);
    MarkModified();
    UpdateOwnerButtons();
    Refresh();
}

// Both lower limits are 1: that of the row height keeps the division defined, that of the result
// lets a page key move by at least one row in a very low window.
int qvColorListGrid::GetRowsPerPage() const
{
    const int rowHeight = std::max(1, GetDefaultRowSize());
    return std::max(1, GetGridWindow()->GetClientSize().GetHeight() / rowHeight);
}

// Sorted and without duplicates whatever the grid reports, because callers use the first as the
// topmost row and delete from the last upwards.
std::vector<int> qvColorListGrid::GetSelectedRowList() const
{
    wxArrayInt selected = GetSelectedRows();
    std::vector<int> rows(selected.begin(), selected.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

wxColour qvColorListGrid::ToWxColour(const mmedia::qvColor& color)
{
    // Truncated toward zero, components held to 0..255.
    const auto byte = [](float component)
    {
        // A component of 0.5 gives 127.5 and so 127; one of 2.0 gives 510 and is held at 255.
        const int value = static_cast<int>(component * kComponentScale);
        return static_cast<unsigned char>(std::min(255, std::max(0, value)));
    };
    return wxColour(byte(color.GetRed()), byte(color.GetGreen()), byte(color.GetBlue()));
}

void qvColorListGrid::RemoveAllRows()
{
    ClearSelection();
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
}

void qvColorListGrid::RemoveAllCols()
{
    if (GetNumberCols() > 0)
        DeleteCols(0, GetNumberCols());
}

int qvColorListGrid::AppendRow()
{
    AppendRows(1);
    return GetNumberRows() - 1;
}

// Adds the missing columns up to col, so it serves both to create and to change them; width 0
// hides a column.
void qvColorListGrid::SetColumn(int col, const std::string& title, int width)
{
    if (col >= GetNumberCols())
        AppendCols(col + 1 - GetNumberCols());
    SetColLabelValue(col, platform::kit::FromAnsi(title));
    SetColSize(col, width);
    if (col == 0)
    {
        // The grid takes over the attribute, and the attribute the renderer, so neither is deleted
        // here.
        wxGridCellAttr* attr = new wxGridCellAttr;
        attr->SetRenderer(new qvColorSwatchRenderer);
        SetColAttr(0, attr);
    }
}

void qvColorListGrid::SetCell(int row, int col, const std::string& text)
{
    if (row >= 0 && row < GetNumberRows() && col >= 0 && col < GetNumberCols())
        SetCellValue(row, col, platform::kit::FromAnsi(text));
}

void qvColorListGrid::UpdateOwnerButtons()
{
    if (m_owner != nullptr)
        m_owner->UpdateToolbarButtons();
}

void qvColorListGrid::MarkModified()
{
    if (m_owner != nullptr)
        m_owner->SetModified(true);
}

void qvColorListGrid::Refill()
{
    FillList();
    TakeFocus();
    Refresh();
    UpdateOwnerButtons();
}

void qvColorListGrid::SelectOnly(int row)
{
    ClearSelection();
    if (row >= 0 && row < GetNumberRows())
    {
        SelectRow(row);
        SetGridCursor(row, 0);
    }
}

// The result of GetRGB is not looked at: the key starts out empty, and the CommitEdit overrides
// treat an empty one as no entry.
std::string qvColorListGrid::KeyAt(int entry) const
{
    std::string key;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    m_scheme.GetRGB(entry, key, red, green, blue);
    return key;
}

mmedia::qvColor qvColorListGrid::ColourAt(int entry) const
{
    std::string key;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    m_scheme.GetRGB(entry, key, red, green, blue);
    return mmedia::qvColor(red, green, blue);
}

// The event is not passed on, so the selection is decided here. Control toggles the row, Shift
// selects from the topmost selected row, and a plain click selects one row. With rows 2 and 5
// selected, Shift on row 4 leaves rows 2 to 4.
void qvColorListGrid::OnCellLeftClick(wxGridEvent& event)
{
    TakeFocus();
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (event.ControlDown())
    {
        if (IsInSelection(row, 0))
            DeselectRow(row);
        else
            SelectRow(row, true);
    }
    else if (event.ShiftDown() && !GetSelectedRowList().empty())
    {
        const int anchor = GetSelectedRowList().front();
        SelectBlock(std::min(anchor, row), 0, std::max(anchor, row), GetNumberCols() - 1);
    }
    else
    {
        SelectOnly(row);
    }
    if (col > 0)
        EditCell(row, col);
}

void qvColorListGrid::OnCellLeftDoubleClick(wxGridEvent& event)
{
    event.Skip();
    if (event.GetCol() == 0)
        EditRowColour(event.GetRow());
}

// The editor sits at fixed window coordinates and would stay behind while its cell moves, so it is
// ended first; Skip then lets the grid scroll.
void qvColorListGrid::OnScroll(wxScrollWinEvent& event)
{
    TakeFocus();
    event.Skip();
}

// A new width shifts or resizes cells under the editor, so it must not stay open.
void qvColorListGrid::OnColumnSize(wxGridSizeEvent& event)
{
    TakeFocus();
    event.Skip();
}
