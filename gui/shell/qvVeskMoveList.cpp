#include "gui/shell/qvVeskMoveList.h"

#include <wx/wupdlock.h>

namespace
{

const int kColumnWidth = 80;

} // namespace

qvVeskMoveList::qvVeskMoveList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL)
{
}

void qvVeskMoveList::Clear()
{
    DeleteAllItems();
    m_marked = -1;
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
    DeleteAllItems();
    for (size_t row = 0; row < rows.size(); ++row)
    {
        const long item = InsertItem(static_cast<long>(row), "");
        for (size_t cell = 0; cell < rows[row].size() && cell < titles.size(); ++cell)
            SetItem(item, static_cast<int>(cell), wxString::FromUTF8(rows[row][cell]));
    }
    m_marked = marked >= 0 && marked < GetItemCount() ? marked : -1;
    if (m_marked >= 0)
    {
        SetItemState(m_marked, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        EnsureVisible(m_marked);
    }
}

std::string qvVeskMoveList::GetCell(int row, int column) const
{
    return GetItemText(row, column).utf8_string();
}
