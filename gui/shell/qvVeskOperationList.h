#pragma once

#include <string>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"

#include <wx/listctrl.h>

class qvVeskGuiState;

// The operations of the tool path, one row each, the current one marked.
class qvVeskOperationList : public wxListCtrl, public qvVeskGuiControl
{
public:
    explicit qvVeskOperationList(wxWindow* parent);

    // One row per operation of the core.
    void Refill();
    // Marks the core's current operation when it is not the one marked.
    void ShowCurrentOperation(qvVeskGuiState& state);

    int GetRowCount() const { return GetItemCount(); }
    std::string GetCell(int row, int column) const;
    // -1 when none is marked.
    long GetMarkedRow() const { return m_marked; }

private:
    struct Row
    {
        long number;
        std::string comment;
        unsigned moves;
    };

    // Rows are drawn from m_rows on demand (a virtual list): filling ten
    // thousand rows one by one measures every text and takes seconds.
    wxString OnGetItemText(long item, long column) const override;

    std::vector<Row> m_rows;
    long m_marked = -1;
};
