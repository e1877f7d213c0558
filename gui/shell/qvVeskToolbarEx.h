#pragma once

#include "gui/shell/qvVeskGuiFactory.h"
#include "platform/kit/qvBcgToolbar.h"

class wxChoice;

// A toolbar the factory makes for another module: the toolbar bar of the
// kit behind the module's toolbar wrapper.
class qvVeskToolbarEx : public platform::kit::qvBcgToolbarBar, public qvVeskGuiToolbarWrapper
{
public:
    // No window yet: CreateToolbar (qvVeskCommandImages.h) makes it.
    qvVeskToolbarEx();
    ~qvVeskToolbarEx() override;

    HWND GetHwnd() override;
    void SetButtonStyle(int command, unsigned style) override;
    bool IsButtonChecked(int command) override;
    bool ToggleButtonCheck(int command) override;
    int GetButtonImage(int command) override;
    void SetButtonImage(int command, int image) override;
    void AddComboBox(int command, const std::vector<std::string>& items) override;
    void SelectComboItem(int command, int item) override;
    int GetComboSelection(int command) override;
    void SetTextFunction(qvVeskGuiTextFunction text, bool recordImages) override;
    void UpdateButtons() override;
    bool IsInMouseClick() override { return m_inClick; }

    // The text function's text when one is set.
    std::string GetButtonText(unsigned command) override;

    // The command-state update runs inside the click flag too.
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;
    bool ProcessEvent(wxEvent& event) override;

private:
    wxChoice* FindComboBox(int command) const;

    qvVeskGuiTextFunction m_textFunction = nullptr;
    bool m_inClick = false;
};
