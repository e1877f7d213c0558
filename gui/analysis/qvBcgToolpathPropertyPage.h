#pragma once

#include <cstdint>
#include <string>

#include "gui/analysis/qvBcgPropertySheet.h"

class qvOwnerDrawButton;
class qvVeskGuiControllerParams;
class qvVeskGuiNotificationHandler;

// The settings sheet's third page: how much of the tool path the backplot
// draws behind and ahead of the tool, the drawn tool axis (a fixed length
// or the tool's radius) with its colour, and the size and colour of the
// tool-tip points. The page keeps its own copy of the values from
// construction until OK.
class qvBcgToolpathPropertyPage : public qvBcgPropertyPage
{
public:
    qvBcgToolpathPropertyPage(qvVeskGuiNotificationHandler* handler,
                              qvVeskGuiControllerParams& params, const std::string& iniFileName);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool DoDataExchange(bool save) override;

    // The first rule the values break is reported; false then.
    bool ValidateValues();

    unsigned GetSegmentsBeforeTool() const { return m_segmentsBeforeTool; }
    unsigned GetSegmentsAfterTool() const { return m_segmentsAfterTool; }
    float GetToolAxisLength() const { return m_toolAxisLength; }
    float GetToolTipSize() const { return m_toolTipSize; }
    int GetToolAxisByRadius() const { return m_toolAxisByRadius; }
    uint32_t GetToolAxisColor() const { return m_toolAxisColor; }
    uint32_t GetToolTipColor() const { return m_toolTipColor; }

protected:
    void CreateControls(HWND page) override;
    void OnCommand(int id) override;
    intptr_t LoadDefaults() override;
    // Writes the values into the controls.
    virtual void ShowValues();

private:
    void ReadValues();
    void SetLabelTexts();
    void OnToolAxisColor();
    void OnToolTipColor();
    void ChooseColor(qvOwnerDrawButton* button, uint32_t& color);

    qvOwnerDrawButton* m_toolAxisButton = nullptr;
    qvOwnerDrawButton* m_toolTipButton = nullptr;
    uint32_t m_toolAxisColor = 0;
    uint32_t m_toolTipColor = 0;
    qvVeskGuiControllerParams* m_params;
    const std::string& m_iniFileName;
    unsigned m_maxSegments;
    unsigned m_segmentsBeforeTool = 0;
    unsigned m_segmentsAfterTool = 0;
    float m_toolAxisLength = 0.0f;
    float m_toolTipSize = 0.0f;
    int m_toolAxisByRadius = 0;
    qvVeskGuiNotificationHandler* m_handler;
};
