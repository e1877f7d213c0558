/*
 * Reads the start-up options from a settings file when the object is made and writes them back on
 * request, together with the user-interface state if asked. The interface state is never read
 * here: it holds the defaults of the class until the setters change it. Writing gathers all keys
 * in one batch, which Commit ends.
 */
#include "outside/veskan/core/qvVeskanIniParams.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvIniFileService.h"
#include "platform/qvPrivateProfile.h"

namespace
{

const char* const kSection = "startup";
// Long enough for any path the options hold.
const size_t kStringBufferSize = 4096;

// Written as a number because the constructor reads its switches with GetIniInt and compares them
// with 0.
std::string Flag(bool value)
{
    return value ? "1" : "0";
}

void Write(const std::string& key, const std::string& value, const std::string& fileName)
{
    platform::WritePrivateProfileString(kSection, key, value, fileName);
}

} // namespace

qvVeskanIniParams::qvVeskanIniParams(const std::string& fileName, int kind)
    : m_fileName(fileName), m_kind(kind)
{
    // A missing key leaves its text empty or its switch off. Any number other than 0 turns a
    // switch on, so autoload=2 counts as true. A number that is refused throws out of the
    // constructor, and no object is made.
    m_resourceFileName = GetIniString(kSection, "resourcefilename", "", fileName);
    m_crtKeyFileName = GetIniString(kSection, "currentkeyfile", "", fileName);
    m_defKeyFileName = GetIniString(kSection, "defaultkeyfile", "", fileName);
    m_autoLoad = GetIniInt(kSection, "autoload", 0, fileName) != 0;
    m_machineFileName = GetIniString(kSection, "machinefile", "", fileName);
    m_ncFileName = GetIniString(kSection, "ncfile", "", fileName);
    m_autoStart = GetIniInt(kSection, "autostart", 0, fileName) != 0;
}

// A number setting: a value that is not wholly a decimal integer is refused
// with its file, line and word, never read as a part of it or as 0.
int qvVeskanIniParams::GetIniInt(const std::string& section, const std::string& key,
                                 int defaultValue, const std::string& fileName)
{
    return misc::qvIniFileService::GetIniNumber(section, key, defaultValue, fileName);
}

std::string qvVeskanIniParams::GetIniString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue,
                                            const std::string& fileName)
{
    return platform::GetPrivateProfileString(section, key, defaultValue, kStringBufferSize,
                                             fileName);
}

// The start-up options are written even when nothing changed them, so a key that was missing from
// the file appears there with its default, such as autoload=0.
void qvVeskanIniParams::WriteVeskanIniParams(bool uiState) const
{
    // One rewrite of the file for all the keys.
    platform::PrivateProfileBatch batch(m_fileName);
    Write("resourcefilename", m_resourceFileName, m_fileName);
    Write("currentkeyfile", m_crtKeyFileName, m_fileName);
    Write("defaultkeyfile", m_defKeyFileName, m_fileName);
    Write("autoload", Flag(m_autoLoad), m_fileName);
    Write("machinefile", m_machineFileName, m_fileName);
    Write("ncfile", m_ncFileName, m_fileName);
    Write("autostart", Flag(m_autoStart), m_fileName);
    // Has to stay between the opening of the batch and Commit, so that the interface state goes
    // into the same rewrite as the options.
    if (uiState)
        WriteUiState();
    batch.Commit();
}

// Relies on the batch that its caller has opened. Objects with three states are written as numbers
// from their int members, plain switches as 1 or 0.
void qvVeskanIniParams::WriteUiState() const
{
    Write("showTool", misc::from_value(m_showTool), m_fileName);
    Write("showWorkpiece", misc::from_value(m_showWorkpiece), m_fileName);
    Write("showHousing", misc::from_value(m_showHousing), m_fileName);
    Write("showStock", misc::from_value(m_showStock), m_fileName);
    Write("showToolpath", Flag(m_showToolpath), m_fileName);
    Write("showInitialStock", Flag(m_showInitialStock), m_fileName);
    Write("showCompass", Flag(m_compass), m_fileName);
    Write("showRuler", Flag(m_ruler), m_fileName);
    Write("showCenterPointCore", Flag(m_centerPoint), m_fileName);
    Write("showMachineItemsInfo", Flag(m_machineItemsInfo), m_fileName);
    Write("focusTool", Flag(m_focusTool), m_fileName);
    Write("focusWorkpiece", Flag(m_focusWorkpiece), m_fileName);
    Write("SimulationMetrics", misc::from_value(m_simulationMetrics), m_fileName);
}
