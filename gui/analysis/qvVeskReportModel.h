#pragma once

#include <wx/dataview.h>

class qvVeskReportGrid;
class wxImageList;

// The report grid's layout as the data view reads it: operation groups,
// their type groups, the rows. Items are the grid's nodes.
class qvVeskReportModel : public wxDataViewModel
{
public:
    qvVeskReportModel(const qvVeskReportGrid& grid, const wxImageList& images);

    // The grid goes before the view lets go of the model.
    void Detach() { m_grid = nullptr; }

    bool IsContainer(const wxDataViewItem& item) const override;
    wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    unsigned int GetChildren(const wxDataViewItem& item,
                             wxDataViewItemArray& children) const override;
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const override;
    bool SetValue(const wxVariant& value, const wxDataViewItem& item, unsigned int column) override;
    int Compare(const wxDataViewItem& a, const wxDataViewItem& b, unsigned int column,
                bool ascending) const override;

private:
    const qvVeskReportGrid* m_grid;
    const wxImageList& m_images;
};
