#pragma once

#include <string>

#include "foundation/misc/qvColor.h"
#include "outside/veskan/core/qvToolpathColorSchemeList.h"

namespace tpgraphic
{

// Where the user stands in editing the thresholds of one kind of axis
// scheme; the core reads it on the next rebuild. All values 0 until set.
class qvTpIniAxisState
{
public:
    int GetModifyRow() const { return m_modifyRow; }
    void SetModifyRow(int row) { m_modifyRow = row; }
    int GetModifyVal() const { return m_modifyVal; }
    void SetModifyVal(int value) { m_modifyVal = value; }
    int GetRange() const { return m_range; }
    void SetRange(int range) { m_range = range; }
    int GetSchema() const { return m_schema; }
    void SetSchema(int schema) { m_schema = schema; }

private:
    int m_modifyRow = 0;
    int m_modifyVal = 0;
    int m_range = 0;
    int m_schema = 0;
};

// The tool-path graphic settings of the core: how the tool path is drawn and
// how the tool trace, the tool axis and the tool tip look. Kept in a section
// of the settings file.
class qvToolpathGraphicIniParams
{
public:
    qvToolpathGraphicIniParams();

    // Missing keys keep their defaults.
    void ReadIni(const std::string& section, const std::string& fileName);
    void WriteIni(const std::string& section, const std::string& fileName) const;

    int GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(int mode) { m_drawMode = mode; }
    unsigned GetSegmentsBeforeTool() const { return m_segmentsBeforeTool; }
    void SetSegmentsBeforeTool(unsigned count) { m_segmentsBeforeTool = count; }
    unsigned GetSegmentsAfterTool() const { return m_segmentsAfterTool; }
    void SetSegmentsAfterTool(unsigned count) { m_segmentsAfterTool = count; }
    float GetToolAxisLength() const { return m_toolAxisLength; }
    void SetToolAxisLength(float length) { m_toolAxisLength = length; }
    bool GetToolAxisByRadius() const { return m_toolAxisByRadius; }
    void SetToolAxisByRadius(bool byRadius) { m_toolAxisByRadius = byRadius; }
    float GetToolTipSize() const { return m_toolTipSize; }
    void SetToolTipSize(float size) { m_toolTipSize = size; }
    const mmedia::qvColor& GetToolAxisColor() const { return m_toolAxisColor; }
    void SetToolAxisColor(const mmedia::qvColor& color) { m_toolAxisColor = color; }
    const mmedia::qvColor& GetToolTipColor() const { return m_toolTipColor; }
    void SetToolTipColor(const mmedia::qvColor& color) { m_toolTipColor = color; }

    // The schemes of all draw modes, changed in place by the GUI.
    qvToolpathColorSchemeList& GetColorSchemeList() { return m_schemes; }
    const qvToolpathColorSchemeList& GetColorSchemeList() const { return m_schemes; }
    // The scheme a draw mode starts with; empty for modes whose entries come
    // from the loaded operations.
    static qvToolpathColorScheme GetDefaultColorScheme(int drawMode);

    // Turns smaller than these count as no reversal: rotary in 0..1, linear
    // in degrees 90..180.
    double GetRotaryAxisReversalThresholdAngle() const { return m_rotaryReversalAngle; }
    void SetRotaryAxisReversalThresholdAngle(double angle) { m_rotaryReversalAngle = angle; }
    double GetLiniarAxisReversalThresholdAngle() const { return m_linearReversalAngle; }
    void SetLiniarAxisReversalThresholdAngle(double angle) { m_linearReversalAngle = angle; }

    qvTpIniAxisState& GetTpIniAxisScale() { return m_axisScale; }
    const qvTpIniAxisState& GetTpIniAxisScale() const { return m_axisScale; }
    qvTpIniAxisState& GetTpIniAxisChange() { return m_axisChange; }
    const qvTpIniAxisState& GetTpIniAxisChange() const { return m_axisChange; }

    // How the path is rendered; the manager's rendering commands keep their
    // state here. Rendering mode: 1 all operations, 2 the current one.
    // Complementary mode: 2 follow, 3 trace, 4 segment. Tool-path position:
    // 1 the tool tip, 2 the tool centre.
    int GetRenderingMode() const { return m_renderingMode; }
    void SetRenderingMode(int mode) { m_renderingMode = mode; }
    int GetComplRenderingMode() const { return m_complRenderingMode; }
    void SetComplRenderingMode(int mode) { m_complRenderingMode = mode; }
    int GetToolpathPosition() const { return m_toolpathPosition; }
    void SetToolpathPosition(int position) { m_toolpathPosition = position; }
    bool GetCurrentMoveDisplay() const { return m_currentMoveDisplay; }
    void SetCurrentMoveDisplay(bool show) { m_currentMoveDisplay = show; }
    bool GetToolAxisDisplay() const { return m_toolAxisDisplay; }
    void SetToolAxisDisplay(bool show) { m_toolAxisDisplay = show; }
    bool GetToolTipPoints() const { return m_toolTipPoints; }
    void SetToolTipPoints(bool show) { m_toolTipPoints = show; }
    bool GetThickPoints() const { return m_thickPoints; }
    void SetThickPoints(bool thick) { m_thickPoints = thick; }
    bool GetThickLines() const { return m_thickLines; }
    void SetThickLines(bool thick) { m_thickLines = thick; }
    bool GetLeads() const { return m_leads; }
    void SetLeads(bool show) { m_leads = show; }
    bool GetLinks() const { return m_links; }
    void SetLinks(bool show) { m_links = show; }

private:
    int m_drawMode;
    unsigned m_segmentsBeforeTool;
    unsigned m_segmentsAfterTool;
    float m_toolAxisLength;
    bool m_toolAxisByRadius;
    float m_toolTipSize;
    mmedia::qvColor m_toolAxisColor;
    mmedia::qvColor m_toolTipColor;
    qvToolpathColorSchemeList m_schemes;
    double m_rotaryReversalAngle;
    double m_linearReversalAngle;
    qvTpIniAxisState m_axisScale;
    qvTpIniAxisState m_axisChange;
    int m_renderingMode;
    int m_complRenderingMode;
    int m_toolpathPosition;
    bool m_currentMoveDisplay;
    bool m_toolAxisDisplay;
    bool m_toolTipPoints;
    bool m_thickPoints;
    bool m_thickLines;
    bool m_leads;
    bool m_links;
};

} // namespace tpgraphic
