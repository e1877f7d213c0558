#include "outside/veskan/core/qvVeskanIniParams.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvIniFileService.h"

namespace
{
const char* const kSection = "startup";
const unsigned kValueLength = 256;

void Write(const std::string& key, const std::string& value, const std::string& file)
{
    misc::qvIniFileService::WriteIniString(kSection, key, value, file);
}

void WriteInt(const std::string& key, int value, const std::string& file)
{
    Write(key, misc::IntToString(value), file);
}
} // namespace

qvVeskanIniParams::qvVeskanIniParams(const std::string& fileName, int kind)
    : m_fileName(fileName), m_kind(kind)
{
    m_resourceFileName = GetIniString(kSection, "resourcefilename", "", fileName);
    m_crtKeyFileName = GetIniString(kSection, "crtkeyfilename", "", fileName);
    m_defKeyFileName = GetIniString(kSection, "defkeyfilename", "", fileName);
    m_autoLoad = GetIniInt(kSection, "autoload", 0, fileName) != 0;
    m_machineFileName = GetIniString(kSection, "machinefilename", "", fileName);
    m_ncFileName = GetIniString(kSection, "ncfilename", "", fileName);
    m_autoStart = GetIniInt(kSection, "autostart", 0, fileName) != 0;
}

int qvVeskanIniParams::GetIniInt(const std::string& section, const std::string& key,
                                 int defaultValue, const std::string& fileName)
{
    const std::string text =
        misc::qvIniFileService::GetIniString(section, key, "", fileName, kValueLength);
    int value = defaultValue;
    if (text.empty())
        return value;
    try
    {
        misc::StringToInt(text, value);
    }
    catch (const misc::qvException&)
    {
        value = defaultValue;
    }
    return value;
}

std::string qvVeskanIniParams::GetIniString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue,
                                            const std::string& fileName)
{
    return misc::qvIniFileService::GetIniString(section, key, defaultValue, fileName, kValueLength);
}

void qvVeskanIniParams::WriteVeskanIniParams(bool uiState) const
{
    Write("resourcefilename", m_resourceFileName, m_fileName);
    Write("crtkeyfilename", m_crtKeyFileName, m_fileName);
    Write("defkeyfilename", m_defKeyFileName, m_fileName);
    WriteInt("autoload", m_autoLoad ? 1 : 0, m_fileName);
    Write("machinefilename", m_machineFileName, m_fileName);
    Write("ncfilename", m_ncFileName, m_fileName);
    WriteInt("autostart", m_autoStart ? 1 : 0, m_fileName);
    if (!uiState)
        return;
    WriteInt("showTool", m_showTool, m_fileName);
    WriteInt("showWorkpiece", m_showWorkpiece, m_fileName);
    WriteInt("showHousing", m_showHousing, m_fileName);
    WriteInt("showStock", m_showStock, m_fileName);
    WriteInt("showToolpath", m_showToolpath ? 1 : 0, m_fileName);
    WriteInt("showInitialStock", m_showInitialStock ? 1 : 0, m_fileName);
    WriteInt("showCompass", m_compass ? 1 : 0, m_fileName);
    WriteInt("showRuler", m_ruler ? 1 : 0, m_fileName);
    WriteInt("showCenter", m_centerPoint ? 1 : 0, m_fileName);
    WriteInt("showMachineItemsInfo", m_machineItemsInfo ? 1 : 0, m_fileName);
    WriteInt("focusTool", m_focusTool ? 1 : 0, m_fileName);
    WriteInt("focusWorkpiece", m_focusWorkpiece ? 1 : 0, m_fileName);
    WriteInt("SimulationMetrics", m_simulationMetrics, m_fileName);
}
