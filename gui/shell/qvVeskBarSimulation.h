#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class wxCheckBox;
class wxOwnerDrawnComboBox;

// The simulation bar: where the simulation stops on its own, by operation.
class qvVeskBarSimulation : public wxPanel, public qvVeskGuiControl
{
public:
    explicit qvVeskBarSimulation(wxWindow* parent);
    ~qvVeskBarSimulation() override;

    // Refills the operation box from the core, the current operation
    // selected, and enables each stop condition by its check box.
    void Initialize();

    wxOwnerDrawnComboBox* GetOperationBox() const { return m_operations; }
    wxCheckBox* GetStopAtOperation() const { return m_stopAtOperation; }

private:
    void EnableByCheckBoxes();

    wxCheckBox* m_stopAtOperation = nullptr;
    // Drawn by wx itself: GTK's own combo box takes linear time for each
    // item it gets, too slow for ten thousand operations.
    wxOwnerDrawnComboBox* m_operations = nullptr;
};
