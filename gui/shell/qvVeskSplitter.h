#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/window.h>

#include <vector>

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

// A splitter of rows and columns inside a docking pane. Its panes are child
// windows named by id: the pane of (row r, column c) has kFirstPaneId +
// 16 r + c. One row at a time can be hidden and shown again; a fixed
// splitter cannot be dragged.
class qvVeskSplitter : public wxWindow, public qvVeskGuiControl
{
public:
    static const int kFirstPaneId = 0xE900;
    // wParam non-zero shows the hidden row, 0 hides the row in lParam.
    static const unsigned kMsgShowRow = 0x46D;
    static const unsigned kMsgQuery = 0x46E;
    static const int kSashSize = 4;

    explicit qvVeskSplitter(bool fixed = false);
    ~qvVeskSplitter() override;

    // A static split of rows x columns; the panes are made by the caller as
    // children with the ids of GetPaneWindowId.
    bool CreateStatic(wxWindow* parent, int rows, int columns, int id = wxID_ANY);
    static int GetPaneId(int row, int column) { return kFirstPaneId + 16 * row + column; }
    // The wx id that carries the pane id (wx takes no id that large).
    static int GetPaneWindowId(int row, int column);
    wxWindow* GetPane(int row, int column) const;

    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    bool IsFixed() const { return m_fixed; }
    // -1 when no row is hidden.
    int GetHiddenRow() const { return m_hiddenRow; }

    // The height a row gets (the last visible one takes what is left).
    void SetRowInfo(int row, int idealHeight);
    int GetRowHeight(int row) const;

    // Hides the row: nothing unless there are two rows or more and none is
    // hidden. A pane of it with the focus hands it to the next row's pane.
    void HideRow(int row);
    // Shows the hidden row again in its place.
    void ShowRow();

    // The pane with the focus; null when the focus is in none of them.
    wxWindow* GetActivePane(int* row = nullptr, int* column = nullptr) const;
    // Gives the focus to the window, else to the pane at (row, column).
    void SetActivePane(int row, int column, wxWindow* window = nullptr);

    void RecalcLayout();

private:
    void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    // The row whose lower sash is at y; -1 for none.
    int HitSash(int y) const;

    bool m_fixed;
    int m_rows = 0;
    int m_columns = 0;
    int m_hiddenRow = -1;
    std::vector<int> m_rowHeights;
    int m_draggedSash = -1;
};
