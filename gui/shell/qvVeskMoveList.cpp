#include "gui/shell/qvVeskMoveList.h"

#include <wx/wupdlock.h>

namespace
{

const int kColumnWidth = 80;

} // namespace

qvVeskMoveList::qvVeskMoveList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL)
{
}

void qvVeskMoveList::Clear()
{
    m_rows.clear();
    SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    SetItemCount(0);
    m_marked = -1;
    Refresh();
}

void qvVeskMoveList::SetRows(const std::vector<std::string>& titles,
                             const std::vector<std::vector<std::string>>& rows, int marked)
{
    wxWindowUpdateLocker hold(this);
    if (titles != m_titles)
    {
        ClearAll();
        for (const std::string& title : titles)
            AppendColumn(wxString::FromUTF8(title), wxLIST_FORMAT_RIGHT, kColumnWidth);
        m_titles = titles;
    }
    m_rows = rows;
    // Cells beyond the titles are not shown.
    for (std::vector<std::string>& cells : m_rows)
        if (cells.size() > titles.size())
            cells.resize(titles.size());
    if (m_marked >= 0 && m_marked < GetItemCount())
        SetItemState(m_marked, 0, wxLIST_STATE_SELECTED);
    SetItemCount(static_cast<long>(m_rows.size()));
    m_marked = marked >= 0 && marked < GetItemCount() ? marked : -1;
    if (m_marked >= 0)
    {
        SetItemState(m_marked, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        EnsureVisible(m_marked);
    }
    Refresh();
}

wxString qvVeskMoveList::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<size_t>(item) >= m_rows.size())
        return wxString();
    const std::vector<std::string>& cells = m_rows[static_cast<size_t>(item)];
    if (column < 0 || static_cast<size_t>(column) >= cells.size())
        return wxString();
    return wxString::FromUTF8(cells[static_cast<size_t>(column)]);
}

std::string qvVeskMoveList::GetCell(int row, int column) const
{
    return GetItemText(row, column).utf8_string();
}
