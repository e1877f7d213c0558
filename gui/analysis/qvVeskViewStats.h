#pragma once

#include <string>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class wxPropertyGrid;

// The statistics of the position: the move, its operation, the totals of
// the tool path, the tool and the axes, one property group each.
class qvVeskViewStats : public wxPanel, public qvVeskGuiControl
{
public:
    explicit qvVeskViewStats(wxWindow* parent);
    ~qvVeskViewStats() override;

    // Creates the groups and their properties for the loaded operations.
    void RebuildGroups();
    // Reads the values from the core and repaints.
    void RefreshValues();
    // Empties every value.
    void Reset();
    void Update(bool repaint);

    // The groups in order, and a property's text ("" for none).
    std::vector<std::string> GetGroupNames() const;
    std::string GetValue(const std::string& group, const std::string& label) const;

private:
    void SetValue(const std::string& group, const std::string& label, const std::string& value);
    void AddProperty(const std::string& group, const std::string& label);

    wxPropertyGrid* m_grid = nullptr;
};
