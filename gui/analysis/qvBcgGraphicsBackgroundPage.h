#pragma once

#include <string>

#include "gui/analysis/qvBcgPropertySheet.h"

class qvOwnerDrawButton;
class qvVeskGuiControllerParams;
class qvVeskGuiNotificationHandler;

// The settings sheet's second page: the 3D view's background (a solid
// colour or a two-colour gradient), where the coordinate cross and the
// ruler stand, the centre points and the length of the view's animations.
// A host can switch the whole page off with the settings file's
// "disablegraphicsandbackground".
class qvBcgGraphicsBackgroundPage : public qvBcgPropertyPage
{
public:
    qvBcgGraphicsBackgroundPage(qvVeskGuiNotificationHandler* handler,
                                qvVeskGuiControllerParams& params, const std::string& iniFileName);

    bool OnInitDialog() override;
    void OnOK() override;
    // Refused while the cross and the ruler would stand in one place.
    bool OnKillActive() override;
    bool OnSetActive() override;
    bool DoDataExchange(bool save) override;

    // Slider positions and animation lengths: 120 per step, 0 to 10 steps;
    // a length beyond the last step shows as none.
    static int AnimationPosition(unsigned length);
    static unsigned AnimationLength(int position);

protected:
    void CreateControls(HWND page) override;
    void OnCommand(int id) override;
    intptr_t LoadDefaults() override;
    virtual void ShowValues();
    virtual void StoreValues();

private:
    void SetLabelTexts();
    void UpdateEnableStates();
    void FillPositionList(int id, int position);
    // The position of the list's text; 0 when it is none of them.
    int ReadPosition(int id) const;
    void ChooseColor(qvOwnerDrawButton* button);
    uint32_t RecordColor(const qvOwnerDrawButton* button) const;

    qvVeskGuiNotificationHandler* m_handler;
    qvVeskGuiControllerParams& m_params;
    const std::string& m_iniFileName;
    qvOwnerDrawButton* m_solidButton = nullptr;
    qvOwnerDrawButton* m_startButton = nullptr;
    qvOwnerDrawButton* m_endButton = nullptr;
};
