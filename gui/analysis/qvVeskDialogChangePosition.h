#pragma once

#include <string>

#include "gui/analysis/qvVeskModalDialog.h"

class wxStaticText;
class wxTextCtrl;

// Asks for a slider position between two limits.
class qvVeskDialogChangePosition : public qvVeskModalDialog
{
public:
    static constexpr int kIdEdit = 1124;
    static constexpr int kIdLabel = 2270;

    qvVeskDialogChangePosition(int minimum, int maximum, int value, const std::string& caption,
                               const std::string& label, wxWindow* parent);
    ~qvVeskDialogChangePosition() override;

    bool TransferDataToWindow() override;
    // A value that is not a whole number or lies outside the limits is
    // refused with a message, and the edit keeps the focus.
    bool TransferDataFromWindow() override;

    int GetValue() const { return m_value; }
    wxTextCtrl* GetEdit() const { return m_edit; }

protected:
    void OnInitDialog() override;

private:
    int m_value;
    int m_minimum;
    int m_maximum;
    std::string m_caption;
    std::string m_label;
    wxTextCtrl* m_edit = nullptr;
    wxStaticText* m_labelText = nullptr;
};
