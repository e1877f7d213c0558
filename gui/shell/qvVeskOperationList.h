#pragma once

#include <string>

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
    long m_marked = -1;
};
