#pragma once

#include <string>
#include <vector>

#include <wx/listctrl.h>

// The rows of the move list: a block number and the move's axis values.
class qvVeskMoveList : public wxListCtrl
{
public:
    explicit qvVeskMoveList(wxWindow* parent);

    // Removes all rows.
    void Clear();
    // The columns' titles, then one row of cells per move; the marked row is
    // selected and kept in sight (-1 for none).
    void SetRows(const std::vector<std::string>& titles,
                 const std::vector<std::vector<std::string>>& rows, int marked);

    int GetRowCount() const { return GetItemCount(); }
    std::string GetCell(int row, int column) const;
    int GetMarkedRow() const { return m_marked; }

private:
    // A virtual list: cells are drawn from m_rows on demand, as inserting
    // items one by one measures every text on each refresh.
    wxString OnGetItemText(long item, long column) const override;

    std::vector<std::string> m_titles;
    std::vector<std::vector<std::string>> m_rows;
    int m_marked = -1;
};
