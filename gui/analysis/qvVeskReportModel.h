#pragma once

#include <vector>

#include <wx/dataview.h>

class qvVeskReportGrid;
struct qvVeskReportNode;
class wxImageList;

// The report grid's layout as the data view reads it: a flat list of the
// nodes shown, groups and rows in the grid's order; the control's item is
// the line. A tree model would cost the native control a walk along the
// siblings for every item, so a group of many rows took quadratic time.
class qvVeskReportModel : public wxDataViewVirtualListModel
{
public:
    qvVeskReportModel(const qvVeskReportGrid& grid, const wxImageList& images);

    // The grid goes before the view lets go of the model.
    void Detach();

    // Shows the grid's layout as it is now. With keep, when the nodes shown
    // before are all still shown (or all new ones were shown before), the
    // control is told of the lines that came or went only, and keeps its
    // selection and scroll position; otherwise, and when more changes than
    // stays, it gets the whole list anew. True when it did.
    bool ShowLayout(bool keep);

    // Null for an item that is not a line.
    const qvVeskReportNode* NodeOf(const wxDataViewItem& item) const;
    // Invalid for a node not shown.
    wxDataViewItem ItemOf(const qvVeskReportNode* node) const;
    const std::vector<qvVeskReportNode*>& GetShown() const { return m_shown; }
    // A cell of a shown node was changed; a node not shown is left alone.
    void NodeChanged(const qvVeskReportNode* node, unsigned int column);

    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override;
    bool SetValueByRow(const wxVariant& value, unsigned int row, unsigned int column) override;

private:
    void Number();

    const qvVeskReportGrid* m_grid;
    const wxImageList& m_images;
    std::vector<qvVeskReportNode*> m_shown;
};
