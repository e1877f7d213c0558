#include "gui/analysis/qvVeskReportModel.h"

#include "gui/analysis/qvVeskReportGrid.h"
#include "platform/kit/qvKitText.h"

#include <wx/imaglist.h>

namespace
{

const qvVeskReportNode* NodeOf(const wxDataViewItem& item)
{
    return static_cast<const qvVeskReportNode*>(item.GetID());
}

wxDataViewItem ItemOf(const qvVeskReportNode* node)
{
    return wxDataViewItem(const_cast<qvVeskReportNode*>(node));
}

int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

qvVeskReportModel::qvVeskReportModel(const qvVeskReportGrid& grid, const wxImageList& images)
    : m_grid(&grid), m_images(images)
{
}

bool qvVeskReportModel::IsContainer(const wxDataViewItem& item) const
{
    return !item.IsOk() || NodeOf(item)->isGroup;
}

wxDataViewItem qvVeskReportModel::GetParent(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return wxDataViewItem();
    return ItemOf(NodeOf(item)->parent);
}

unsigned int qvVeskReportModel::GetChildren(const wxDataViewItem& item,
                                            wxDataViewItemArray& children) const
{
    if (m_grid == nullptr)
        return 0;
    if (!item.IsOk())
    {
        for (const qvVeskReportGroup* group : m_grid->GetOperationGroups())
            children.push_back(ItemOf(group));
        return static_cast<unsigned int>(m_grid->GetOperationGroups().size());
    }
    const qvVeskReportNode* node = NodeOf(item);
    if (!node->isGroup)
        return 0;
    const qvVeskReportGroup* group = static_cast<const qvVeskReportGroup*>(node);
    for (const qvVeskReportGroup* inner : group->groups)
        children.push_back(ItemOf(inner));
    for (const qvVeskReportRow* row : group->rows)
        children.push_back(ItemOf(row));
    return static_cast<unsigned int>(group->groups.size() + group->rows.size());
}

void qvVeskReportModel::GetValue(wxVariant& value, const wxDataViewItem& item,
                                 unsigned int column) const
{
    const qvVeskReportNode* node = NodeOf(item);
    if (column == qvVeskReportGrid::kBlockColumn)
    {
        // The block column draws groups and rows itself.
        value = wxVariant(static_cast<void*>(const_cast<qvVeskReportNode*>(node)));
        return;
    }
    if (node == nullptr || node->isGroup)
    {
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
        value = wxVariant(static_cast<long>(row.tool));
        break;
    case qvVeskReportGrid::kOperationColumn:
        value = wxVariant(static_cast<long>(row.operation));
        break;
    case qvVeskReportGrid::kMessageColumn:
        value = wxVariant(platform::kit::FromAnsi(row.message));
        break;
    default:
        value = wxVariant(wxString());
        break;
    }
}

bool qvVeskReportModel::SetValue(const wxVariant&, const wxDataViewItem&, unsigned int)
{
    return false;
}

int qvVeskReportModel::Compare(const wxDataViewItem& a, const wxDataViewItem& b,
                               unsigned int column, bool ascending) const
{
    const qvVeskReportNode* first = NodeOf(a);
    const qvVeskReportNode* second = NodeOf(b);
    if (first->isGroup && second->isGroup)
    {
        // Groups stay in the order of their operation and type.
        const qvVeskReportGroup* x = static_cast<const qvVeskReportGroup*>(first);
        const qvVeskReportGroup* y = static_cast<const qvVeskReportGroup*>(second);
        const int byOperation = Sign(static_cast<int64_t>(x->operation) - y->operation);
        return byOperation != 0
                   ? byOperation
                   : Sign(static_cast<int64_t>(x->type) - static_cast<int64_t>(y->type));
    }
    if (first->isGroup != second->isGroup)
        return first->isGroup ? -1 : 1;
    const qvVeskReportRow& x = *static_cast<const qvVeskReportRow*>(first);
    const qvVeskReportRow& y = *static_cast<const qvVeskReportRow*>(second);
    const int result = qvVeskReportGrid::CompareRows(x, y, static_cast<int>(column), ascending);
    // Equal rows keep the order they came in.
    return result != 0 ? result : Sign(static_cast<int64_t>(x.id) - static_cast<int64_t>(y.id));
}
