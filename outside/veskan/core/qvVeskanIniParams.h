#pragma once

#include <string>

// The core's start-up options and user-interface state in a settings file,
// section "startup".
class qvVeskanIniParams
{
public:
    // kind 1: the settings file of the GUI.
    qvVeskanIniParams(const std::string& fileName, int kind);

    const std::string& GetFileName() const { return m_fileName; }

    // The start-up options, read by the constructor.
    const std::string& GetResourceFileName() const { return m_resourceFileName; }
    const std::string& GetCrtKeyFileName() const { return m_crtKeyFileName; }
    const std::string& GetDefKeyFileName() const { return m_defKeyFileName; }
    bool GetAutoLoad() const { return m_autoLoad; }
    const std::string& GetMachineDefinitionFileName() const { return m_machineFileName; }
    const std::string& GetNCFileName() const { return m_ncFileName; }
    bool GetAutoStart() const { return m_autoStart; }

    // The file's value of a key; the default when the file or the key is
    // missing. An integer that does not read is refused (qvmiscException
    // 2579 naming the file, the line and the value).
    static int GetIniInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName);
    static std::string GetIniString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName);

    // The user-interface state; 0 hidden, 1 shown, 2 transparent for the objects.
    void SetShowTool(int state) { m_showTool = state; }
    void SetShowWorkpiece(int state) { m_showWorkpiece = state; }
    void SetShowHousing(int state) { m_showHousing = state; }
    void SetShowStock(int state) { m_showStock = state; }
    void SetShowToolpath(bool show) { m_showToolpath = show; }
    void SetShowInitialStock(bool show) { m_showInitialStock = show; }
    void SetCoordinateSystemDisplayEnable(bool show) { m_compass = show; }
    void SetReferenceRulerDisplayEnabled(bool show) { m_ruler = show; }
    void SetShowCenterPoint(bool show) { m_centerPoint = show; }
    void SetShowMachineItemsInfo(bool show) { m_machineItemsInfo = show; }
    void SetFocusTool(bool focus) { m_focusTool = focus; }
    void SetFocusWorkpiece(bool focus) { m_focusWorkpiece = focus; }
    void SetSimulationMetrics(int metrics) { m_simulationMetrics = metrics; }

    // Writes the user-interface state into the file; uiState false writes
    // the start-up options only.
    void WriteVeskanIniParams(bool uiState) const;

private:
    void WriteUiState() const;

    std::string m_fileName;
    int m_kind;
    std::string m_resourceFileName;
    std::string m_crtKeyFileName;
    std::string m_defKeyFileName;
    bool m_autoLoad = false;
    std::string m_machineFileName;
    std::string m_ncFileName;
    bool m_autoStart = false;
    int m_showTool = 1;
    int m_showWorkpiece = 1;
    int m_showHousing = 1;
    int m_showStock = 1;
    bool m_showToolpath = true;
    bool m_showInitialStock = false;
    bool m_compass = true;
    bool m_ruler = true;
    bool m_centerPoint = false;
    bool m_machineItemsInfo = false;
    bool m_focusTool = false;
    bool m_focusWorkpiece = false;
    int m_simulationMetrics = 1;
};
