#include "outside/veskan/core/qvToolpathGraphicIniParams.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvIniFileService.h"

namespace tpgraphic
{

namespace
{
const unsigned kValueLength = 256;

std::string Read(const std::string& section, const std::string& key, const std::string& file)
{
    return misc::qvIniFileService::GetIniString(section, key, std::string(), file, kValueLength);
}

// A missing or unreadable value keeps the default.
void ReadInt(const std::string& section, const std::string& key, const std::string& file,
             int& value)
{
    const std::string text = Read(section, key, file);
    if (text.empty())
        return;
    try
    {
        misc::StringToInt(text, value);
    }
    catch (const misc::qvException&)
    {
    }
}

void ReadUnsigned(const std::string& section, const std::string& key, const std::string& file,
                  unsigned& value)
{
    int read = static_cast<int>(value);
    ReadInt(section, key, file, read);
    if (read >= 0)
        value = static_cast<unsigned>(read);
}

void ReadFloat(const std::string& section, const std::string& key, const std::string& file,
               float& value)
{
    const std::string text = Read(section, key, file);
    if (text.empty())
        return;
    try
    {
        misc::StringToFloat(text, value);
    }
    catch (const misc::qvException&)
    {
    }
}

void ReadColor(const std::string& section, const std::string& prefix, const std::string& file,
               mmedia::qvColor& color)
{
    float red = color.GetRed();
    float green = color.GetGreen();
    float blue = color.GetBlue();
    ReadFloat(section, prefix + "Red", file, red);
    ReadFloat(section, prefix + "Green", file, green);
    ReadFloat(section, prefix + "Blue", file, blue);
    color = mmedia::qvColor(red, green, blue);
}

void Write(const std::string& section, const std::string& key, const std::string& value,
           const std::string& file)
{
    misc::qvIniFileService::WriteIniString(section, key, value, file);
}

void WriteFloat(const std::string& section, const std::string& key, float value,
                const std::string& file)
{
    Write(section, key, misc::from_value(value), file);
}

void WriteColor(const std::string& section, const std::string& prefix, const mmedia::qvColor& color,
                const std::string& file)
{
    WriteFloat(section, prefix + "Red", color.GetRed(), file);
    WriteFloat(section, prefix + "Green", color.GetGreen(), file);
    WriteFloat(section, prefix + "Blue", color.GetBlue(), file);
}
} // namespace

qvToolpathGraphicIniParams::qvToolpathGraphicIniParams()
    : m_drawMode(0), m_segmentsBeforeTool(0), m_segmentsAfterTool(0), m_toolAxisLength(10.0f),
      m_toolAxisByRadius(false), m_toolTipSize(3.0f), m_toolAxisColor(1.0f, 0.0f, 0.0f),
      m_toolTipColor(1.0f, 1.0f, 0.0f)
{
}

void qvToolpathGraphicIniParams::ReadIni(const std::string& section, const std::string& fileName)
{
    ReadInt(section, "tpDrawMode", fileName, m_drawMode);
    ReadUnsigned(section, "segmentsBeforeTool", fileName, m_segmentsBeforeTool);
    ReadUnsigned(section, "segmentsAfterTool", fileName, m_segmentsAfterTool);
    ReadFloat(section, "toolAxisLength", fileName, m_toolAxisLength);
    int byRadius = m_toolAxisByRadius ? 1 : 0;
    ReadInt(section, "toolAxisByToolRadius", fileName, byRadius);
    m_toolAxisByRadius = byRadius != 0;
    ReadColor(section, "tlAx", fileName, m_toolAxisColor);
    ReadColor(section, "tlTip", fileName, m_toolTipColor);
    ReadFloat(section, "tlTipSize", fileName, m_toolTipSize);
}

void qvToolpathGraphicIniParams::WriteIni(const std::string& section,
                                          const std::string& fileName) const
{
    Write(section, "tpDrawMode", misc::from_value(m_drawMode), fileName);
    Write(section, "segmentsBeforeTool", misc::from_value(m_segmentsBeforeTool), fileName);
    Write(section, "segmentsAfterTool", misc::from_value(m_segmentsAfterTool), fileName);
    WriteFloat(section, "toolAxisLength", m_toolAxisLength, fileName);
    Write(section, "toolAxisByToolRadius", m_toolAxisByRadius ? "1" : "0", fileName);
    WriteColor(section, "tlAx", m_toolAxisColor, fileName);
    WriteColor(section, "tlTip", m_toolTipColor, fileName);
    WriteFloat(section, "tlTipSize", m_toolTipSize, fileName);
}

} // namespace tpgraphic
