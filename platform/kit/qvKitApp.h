#pragma once

#include <string>

namespace platform
{
namespace kit
{

// The application object of a GUI library: its registry key and profile
// name, from which the library's settings root is made. One per library; the
// library's own object registers itself on construction.
class qvKitApp
{
public:
    qvKitApp();
    virtual ~qvKitApp();
    qvKitApp(const qvKitApp&) = delete;
    qvKitApp& operator=(const qvKitApp&) = delete;

    // The library's object, null when none exists.
    static qvKitApp* GetInstance();

    // Run by the library when it starts and ends its GUI services.
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    const std::string& GetRegistryKey() const { return m_registryKey; }
    void SetRegistryKey(const std::string& key) { m_registryKey = key; }
    const std::string& GetProfileName() const { return m_profileName; }
    void SetProfileName(const std::string& name) { m_profileName = name; }

    // The identity of the host program's application, which a library may
    // adopt. A host program sets it before it creates the library's GUI; a
    // process without one has no host.
    static void SetHostIdentity(const std::string& registryKey, const std::string& profileName);
    // False, with both strings left unchanged, when no host identity is set.
    static bool GetHostIdentity(std::string& registryKey, std::string& profileName);
    static bool HasHost();
    static void ClearHostIdentity();

private:
    std::string m_registryKey;
    std::string m_profileName;
};

} // namespace kit
} // namespace platform
