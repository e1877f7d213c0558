#pragma once

#include <string>

class qvVeskanIniParams;

// What the core starts with: the interface texts, the key maps, and the
// machine and NC file to load at start.
class qvVeskanStartUpParams
{
public:
    explicit qvVeskanStartUpParams(const qvVeskanIniParams& ini);
    // Only the interface texts; nothing loaded at start.
    explicit qvVeskanStartUpParams(const std::string& resourceFileName);

    const std::string& GetResourceFileName() const { return m_resourceFileName; }
    void SetResourceFileName(const std::string& fileName) { m_resourceFileName = fileName; }
    const std::string& GetCrtKeyFileName() const { return m_crtKeyFileName; }
    const std::string& GetDefKeyFileName() const { return m_defKeyFileName; }
    bool GetAutoLoad() const { return m_autoLoad; }
    const std::string& GetMachineDefinitionFileName() const { return m_machineFileName; }
    const std::string& GetNCFileName() const { return m_ncFileName; }
    bool GetAutoStart() const { return m_autoStart; }

private:
    std::string m_resourceFileName;
    std::string m_crtKeyFileName;
    std::string m_defKeyFileName;
    bool m_autoLoad = false;
    std::string m_machineFileName;
    std::string m_ncFileName;
    bool m_autoStart = false;
};
