#pragma once

#include "gui/analysis/qvVeskModalDialog.h"
#include "gui/core/qvVeskGuiControl.h"

class wxButton;

// Sets the shown machine axes by number: one label and edit per shown axis
// of the GUI state, written back into the state on OK.
class qvVeskDialogAxisValues : public qvVeskModalDialog, public qvVeskGuiControl
{
public:
    static constexpr int kIdSetAllZero = 2267;
    static constexpr int kIdFirstLabel = 2268;
    static constexpr int kIdFirstEdit = 2269;
    // Between one row's edit and the next one's.
    static constexpr int kRowGap = 3;

    explicit qvVeskDialogAxisValues(wxWindow* parent);
    ~qvVeskDialogAxisValues() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // Every shown axis' value in the state becomes 0, then the edits show it.
    void SetAllZero();

protected:
    void OnInitDialog() override;

private:
    bool m_initialised = false;
    wxButton* m_setAllZero = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
