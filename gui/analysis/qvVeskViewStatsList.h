#pragma once

#include <wx/bitmap.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

// The statistics pane's property list: a plain grid of groups and rows.
class qvVeskViewStatsList : public wxPropertyGrid
{
public:
    qvVeskViewStatsList(wxWindow* parent, int id);
};

// A group row: a category in the grid's own category colours, which is what
// marks the groups apart from the rows.
class qvVeskGroupProperty : public wxPropertyCategory
{
public:
    qvVeskGroupProperty(const wxString& label, const wxString& name);
};

// A value row that can show an icon before its name.
class qvVeskIconedProperty : public wxStringProperty
{
public:
    // Only display kind 2 shows the icon.
    static constexpr int kIconDisplayKind = 2;

    // The icon is the GUI library's PNG of the id; a missing one shows none.
    qvVeskIconedProperty(const wxString& label, const wxString& name, int displayKind,
                         unsigned imageId);

    // Puts the icon into a name cell of that size: scaled down to fit it,
    // never enlarged, its aspect kept.
    void FitIcon(int cellWidth, int cellHeight);
    bool ShowsIcon() const { return m_shown.IsOk(); }
    const wxBitmap& GetShownIcon() const { return m_shown; }
    int GetDisplayKind() const { return m_displayKind; }

private:
    int m_displayKind;
    wxBitmap m_image;
    wxBitmap m_shown;
};
