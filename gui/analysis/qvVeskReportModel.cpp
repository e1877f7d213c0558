/*
 * Turns the grid's tree of groups and rows into the flat list of lines the control shows, and
 * answers its questions about cells. ShowLayout takes a new list from the grid, compares it with
 * m_shown and tells the control either which lines differ or to start over. m_shown and the line
 * number stored in each node have to agree, since ItemOf checks one against the other. The nodes
 * are the grid's, so Detach drops them when the grid goes first.
 */
#include "gui/analysis/qvVeskReportModel.h"

#include "gui/analysis/qvVeskReportGrid.h"
#include "platform/kit/qvKitText.h"

#include <wx/imaglist.h>

namespace
{

// The lines of longer that shorter lacks, when shorter is longer without
// them, in the same order, and they are fewer than the lines kept.
bool Extra(const std::vector<qvVeskReportNode*>& longer,
           const std::vector<qvVeskReportNode*>& shorter, std::vector<unsigned int>& lines)
{
    size_t kept = 0;
    for (size_t line = 0; line < longer.size(); ++line)
    {
        // With A B C D against A C D, B goes into lines as 1 and kept ends at 3, which gives true.
        // As many extra lines as shorter has are still accepted; one more gives up, so an empty
        // shorter list fails at the first line of longer.
        if (kept < shorter.size() && longer[line] == shorter[kept])
            ++kept;
        else if (lines.size() >= shorter.size())
            return false;
        else
            lines.push_back(static_cast<unsigned int>(line));
    }
    return kept == shorter.size();
}

} // namespace

qvVeskReportModel::qvVeskReportModel(const qvVeskReportGrid& grid, const wxImageList& images)
    : m_grid(&grid), m_images(images)
{
}

void qvVeskReportModel::Detach()
{
    m_grid = nullptr;
    // Emptied before Reset, so a cell asked for from then on finds no node.
    m_shown.clear();
    Reset(0);
}

bool qvVeskReportModel::ShowLayout(bool keep)
{
    if (m_grid == nullptr)
        return false;
    std::vector<qvVeskReportNode*> next;
    m_grid->ListShown(next);
    const bool grows = next.size() >= m_shown.size();
    std::vector<unsigned int> lines;
    const bool kept = keep && (grows ? Extra(next, m_shown, lines) : Extra(m_shown, next, lines));
    m_shown.swap(next);
    // The new list and its numbers are in place before the control is told, as it may ask for
    // cells or items in return.
    Number();
    if (!kept)
    {
        Reset(static_cast<unsigned int>(m_shown.size()));
        return true;
    }
    if (grows)
    {
        // In rising order: each line is where the control's list has it by
        // then.
        for (const unsigned int line : lines)
            RowInserted(line);
    }
    else
    {
        wxArrayInt gone;
        for (const unsigned int line : lines)
            gone.push_back(static_cast<int>(line));
        // These are positions in the old list, which is what the control still holds here.
        RowsDeleted(gone);
    }
    return false;
}

void qvVeskReportModel::Number()
{
    for (size_t line = 0; line < m_shown.size(); ++line)
        m_shown[line]->line = line;
}

const qvVeskReportNode* qvVeskReportModel::NodeOf(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return nullptr;
    const unsigned int row = GetRow(item);
    return row < m_shown.size() ? m_shown[row] : nullptr;
}

wxDataViewItem qvVeskReportModel::ItemOf(const qvVeskReportNode* node) const
{
    // The line may be left from an earlier layout, so the node must also be found there.
    if (node == nullptr || node->line >= m_shown.size() || m_shown[node->line] != node)
        return wxDataViewItem();
    return GetItem(static_cast<unsigned int>(node->line));
}

void qvVeskReportModel::NodeChanged(const qvVeskReportNode* node, unsigned int column)
{
    if (ItemOf(node).IsOk())
        RowValueChanged(static_cast<unsigned int>(node->line), column);
}

void qvVeskReportModel::GetValueByRow(wxVariant& value, unsigned int line,
                                      unsigned int column) const
{
    const qvVeskReportNode* node = line < m_shown.size() ? m_shown[line] : nullptr;
    if (column == qvVeskReportGrid::kBlockColumn)
    {
        // The block column draws groups and rows itself.
        value = wxVariant(static_cast<void*>(const_cast<qvVeskReportNode*>(node)));
        return;
    }
    // Groups are lines too: every cell takes a value of its column's type.
    if (node == nullptr || node->isGroup)
    {
        if (column == qvVeskReportGrid::kTypeColumn)
            value << wxBitmapBundle();
        else
            value = wxVariant(wxString());
        return;
    }
    const qvVeskReportRow& row = *static_cast<const qvVeskReportRow*>(node);
    switch (column)
    {
    case qvVeskReportGrid::kTypeColumn:
        value << m_images.GetBitmap(qvVeskReportGrid::TypeImage(row.type));
        break;
    case qvVeskReportGrid::kToolColumn:
        value = wxVariant(wxString::Format("%d", row.tool));
        break;
    case qvVeskReportGrid::kOperationColumn:
        value = wxVariant(wxString::Format("%d", row.operation));
        break;
    case qvVeskReportGrid::kMessageColumn:
        value = wxVariant(platform::kit::FromAnsi(row.message));
        break;
    default:
        value = wxVariant(wxString());
        break;
    }
}

bool qvVeskReportModel::SetValueByRow(const wxVariant&, unsigned int, unsigned int)
{
    // Cells are not edited through the model.
    return false;
}
