#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/shell/qvVeskGuiGridWrapper.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"

#include <wx/grid.h>

class qvBcgGridItem;
class qvVeskGridItemEditor;
class qvVeskGridComboEditor;
class qvVeskGridSpinDeltaEvent;
class wxSpinEvent;

// The grid's change message: number, wParam 0 and lParam (row in the low 16
// bits, column in the high 16 bits) as hosts expect; row and column also as
// whole numbers.
class qvVeskGridCellChangedEvent : public platform::kit::qvKitMessageEvent
{
public:
    qvVeskGridCellChangedEvent(int row, int col);

    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }

    wxEvent* Clone() const override { return new qvVeskGridCellChangedEvent(*this); }

private:
    int m_row;
    int m_column;
};

// A table of editable cells that the GUI hands to host modules: plain cells
// of integers, reals or texts, drop-down cells and spin-edited integers.
// Every change the user makes reaches the parent given to Create as the
// change message. The clicked cell and the spin state are the grid's own, so
// grids edited in turn never write into each other's cells.
class qvVeskGridCtrl : public wxGrid, public qvVeskGuiGridWrapper
{
public:
    static constexpr unsigned kMsgCellChanged = platform::kit::kMsgUser + 112;
    // Every column gets it, so the automatic sizing shares the width equally.
    static constexpr int kColumnNominalWidth = 11111;

    // No window yet: Create makes it.
    qvVeskGridCtrl();
    ~qvVeskGridCtrl() override;

    HWND GetHwnd() override;
    bool Create(HWND parent, const qvVeskGuiRect& rect, int id) override;
    void InsertColumn(int index, const std::string& title) override;
    void AddRow() override;
    void SetIntValue(int row, int col, int value) override;
    void SetDoubleValue(int row, int col, double value) override;
    void SetTextValue(int row, int col, const std::string& value) override;
    bool GetIntValue(int row, int col, int& value) override;
    bool GetDoubleValue(int row, int col, double& value) override;
    bool GetTextValue(int row, int col, std::string& value) override;
    void AllowEdit(int row, int col, bool allow) override;
    void MergeCells(int row1, int col1, int row2, int col2) override;
    void SetComboItem(int row, int col, const std::vector<std::string>& options) override;
    void SetSpinItem(int row, int col, int value, int minimum, int maximum, int data,
                     bool readOnly) override;
    int GetRowPixelHeight(int row) override;
    void AdjustLayout() override;
    void RemoveAllRows() override;
    void SetTextColor(int row, int col, uint32_t rgb) override;

    // Null for a cell that does not exist.
    qvBcgGridItem* GetItem(int row, int col) const;
    // The row owns the item; false (the item dropped) for a cell that does
    // not exist.
    bool ReplaceItem(int row, int col, std::unique_ptr<qvBcgGridItem> item);

    HWND GetNotifyWindow() const { return m_notifyWindow; }
    bool IsSpinUpdating() const { return m_spinUpdating; }
    // The cell last clicked or edited, the main cell of a merged range; -1
    // before any.
    int GetClickedRow() const { return m_clickedRow; }
    int GetClickedColumn() const { return m_clickedColumn; }
    void SetClickedCell(int row, int col);
    // Whether the cell's editor is open.
    bool IsEditing(int row, int col) const;
    // The editor of plain and spin cells, null before Create.
    qvVeskGridItemEditor* GetItemEditor() const { return m_itemEditor; }
    qvVeskGridComboEditor* GetComboEditor() const { return m_comboEditor; }

    // The main cell of the merged range the cell belongs to, else the cell.
    void GetMainCell(int& row, int& col) const;
    // The cell's own rectangle in the grid window, merged or not; the grid
    // lines are its last column and row of pixels.
    wxRect GetOwnCellRect(int row, int col) const;

private:
    class Table;

    Table* GetItemTable() const;
    bool IsCell(int row, int col) const;
    // After a value changed: the cell shows it now.
    void RefreshCellNow(int row, int col);
    void UpdateReadOnly(int row, int col);
    void SizeColumns();
    void SendCellChanged(int row, int col);

    void OnSize(wxSizeEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnSpinDelta(qvVeskGridSpinDeltaEvent& event);
    void OnSpin(wxSpinEvent& event);

    // Receives the change message; not owned.
    HWND m_notifyWindow = nullptr;
    // While a spin step writes its value: integer writes are ignored.
    bool m_spinUpdating = false;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    // Owned by the grid's type registry.
    qvVeskGridItemEditor* m_itemEditor = nullptr;
    qvVeskGridComboEditor* m_comboEditor = nullptr;
};
