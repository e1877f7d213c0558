#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvColor.h"
#include "gui/analysis/qvColorListControlBase.h"

#include <wx/grid.h>

// The mechanics both colour lists share on a grid: column 0 a colour swatch,
// the other columns texts; cells are edited in place by
// qvColorListControlEdit, colours by a colour dialog.
class qvColorListGrid : public wxGrid, public qvColorListControlBase
{
public:
    // Shows the colour dialog: true and the chosen colour on OK. Tests put
    // their own in place of the modal dialog.
    typedef std::function<bool(wxWindow* parent, const wxColour& initial, wxColour& chosen)>
        ColourChooser;
    // Returns the chooser in use before.
    static ColourChooser SetColourChooser(ColourChooser chooser);

    static constexpr int kSwatchWidth = 18;

    qvColorListGrid(wxWindow* parent, qvColorListOwner* owner, wxWindowID id);
    ~qvColorListGrid() override;

    // Takes the manager's settings: their draw mode and its scheme, then
    // builds the columns and the rows.
    void Initialize(const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>& manager);
    // Stores the mode and the value kind it implies; an unknown mode throws
    // after it is stored.
    virtual void SetMode(int mode) = 0;
    void SetValueKind(ValueKind kind) { m_valueKind = kind; }
    virtual void UpdateColumns() = 0;
    void SetEditable(bool editable);

    int GetMode() const override { return m_drawMode; }
    bool IsEditable() const override { return m_isEditable; }
    void SetColorScheme(const tpgraphic::qvToolpathColorScheme& scheme) override
    {
        m_scheme = scheme;
    }
    tpgraphic::qvToolpathColorScheme& GetColorScheme() override { return m_scheme; }

    // A key as the list shows it and as typed keys reach the scheme; empty
    // when the key is no value of the list's kind.
    std::string FormatValue(const std::string& key) const;
    // The key between two keys, at the kind's precision; "undefined" for
    // texts.
    std::string MidValue(const std::string& low, const std::string& high) const;

    // The colour column 0 shows for the row.
    virtual mmedia::qvColor RowColour(int row) const = 0;

    // Opens the in-place editor over a cell; an open one ends first.
    void EditCell(int row, int col);
    // Takes the focus, which ends an open editor.
    void TakeFocus();
    // The open editor, or null.
    qvColorListControlEdit* GetEditor() const { return m_editor; }
    // The editor ends: committed when its text changed and is not empty.
    void EndLabelEdit(qvColorListControlEdit* editor, int row, int col, bool changed,
                      const std::string& text);
    // The colour dialog for the row's entry, as a double click on column 0.
    void EditRowColour(int row);
    // Rows the grid window shows at once, at least 1.
    int GetRowsPerPage() const;
    // Selected rows in ascending order.
    std::vector<int> GetSelectedRowList() const;

    static wxColour ToWxColour(const mmedia::qvColor& color);

    // The kind of the keys a draw mode's scheme holds.
    static ValueKind KindOfMode(int mode);

protected:
    // Stores the mode and its kind; false for a mode no list knows.
    bool StoreMode(int mode);
    // Digits of real keys.
    virtual int RealPrecision() const { return 2; }
    virtual void InsertColumns() = 0;
    virtual void CommitEdit(int row, int col, const std::string& text) = 0;
    // The entry behind a row's swatch, -1 when the row has none to edit.
    virtual int ColourEntryOfRow(int row) const = 0;
    virtual void RefreshRow(int row) = 0;

    void RemoveAllRows();
    void RemoveAllCols();
    int AppendRow();
    void SetColumn(int col, const std::string& title, int width);
    void SetCell(int row, int col, const std::string& text);
    // After a change of rows: the owner's commands and a repaint.
    void UpdateOwnerButtons();
    void MarkModified();
    // Refill, take the focus, repaint, refresh the owner's commands.
    void Refill();
    void SelectOnly(int row);
    std::string KeyAt(int entry) const;
    mmedia::qvColor ColourAt(int entry) const;

private:
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDoubleClick(wxGridEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnColumnSize(wxGridSizeEvent& event);
};
