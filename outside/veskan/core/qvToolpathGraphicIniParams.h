#pragma once

#include <string>

#include "foundation/misc/qvColor.h"

namespace tpgraphic
{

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

private:
    int m_drawMode;
    unsigned m_segmentsBeforeTool;
    unsigned m_segmentsAfterTool;
    float m_toolAxisLength;
    bool m_toolAxisByRadius;
    float m_toolTipSize;
    mmedia::qvColor m_toolAxisColor;
    mmedia::qvColor m_toolTipColor;
};

} // namespace tpgraphic
