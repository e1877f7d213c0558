#pragma once

#include "gui/analysis/qvVeskModalDialog.h"

class wxSpinButton;
class wxTextCtrl;

// The number of significant digits of the move list, 0 to 12.
class qvVeskDialogMoveListSettings : public qvVeskModalDialog
{
public:
    static constexpr int kIdLabel = 1202;
    static constexpr int kIdEdit = 2247;
    static constexpr int kIdSpin = 2248;
    static constexpr unsigned kMaximumPrecision = 12;

    explicit qvVeskDialogMoveListSettings(wxWindow* parent);
    ~qvVeskDialogMoveListSettings() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    unsigned GetPrecision() const { return m_precision; }
    void SetPrecision(unsigned precision) { m_precision = precision; }
    wxTextCtrl* GetEdit() const { return m_edit; }
    wxSpinButton* GetSpin() const { return m_spin; }

    // The edit lost the focus: a number beyond the limits is put back in.
    void OnEditKillFocus();

protected:
    void OnInitDialog() override;

private:
    unsigned m_precision = 0;
    wxTextCtrl* m_edit = nullptr;
    wxSpinButton* m_spin = nullptr;
};
