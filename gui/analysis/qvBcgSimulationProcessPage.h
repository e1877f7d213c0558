#pragma once

#include <string>

#include "gui/analysis/qvBcgPropertySheet.h"

class CFontStatic;
class qvVeskGuiControllerParams;
class qvVeskGuiNotificationHandler;

// The settings sheet's first page: which events the core reports during the
// simulation, whether geometry collision checking stays on while material
// verification runs, and the core's collision control and display units as
// the controller found them (shown, not edited).
class qvBcgSimulationProcessPage : public qvBcgPropertyPage
{
public:
    qvBcgSimulationProcessPage(qvVeskGuiNotificationHandler* handler,
                               qvVeskGuiControllerParams& params, bool collisionEngineAvailable,
                               bool verificationMode, const std::string& iniFileName);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnKillActive() override;
    bool OnSetActive() override;
    bool DoDataExchange(bool save) override;

protected:
    void CreateControls(HWND page) override;
    void OnCommand(int id) override;
    intptr_t LoadDefaults() override;
    // Hooks of the page's family, empty here.
    virtual void ShowValues() {}
    virtual void StoreValues() {}

private:
    void SetLabelTexts();
    void SetValueTexts();

    qvVeskGuiNotificationHandler* m_handler;
    qvVeskGuiControllerParams& m_params;
    bool m_collisionEngineAvailable;
    bool m_verificationMode;
    const std::string& m_iniFileName;
    CFontStatic* m_collisionControl = nullptr;
    CFontStatic* m_tolerance = nullptr;
    CFontStatic* m_betweenMoves = nullptr;
    CFontStatic* m_units = nullptr;
};
