/*
 * Holds two things for the whole process: a pointer to the application object constructed last,
 * and the host's identity, which exists apart from any such object and is guarded by its own
 * mutex.
 */
#include "platform/kit/qvKitApp.h"

#include <mutex>

namespace platform
{
namespace kit
{
namespace
{

qvKitApp* g_instance = nullptr;

struct HostIdentity
{
    std::mutex mutex;
    // A flag of its own, so an identity made of empty strings still counts as set.
    bool set = false;
    std::string registryKey;
    std::string profileName;
};

// Built on first use, so a host may set it from its own static constructors.
HostIdentity& GetHost()
{
    static HostIdentity host;
    return host;
}

} // namespace

qvKitApp::qvKitApp()
{
    g_instance = this;
}

qvKitApp::~qvKitApp()
{
    // When a newer object has taken the place, destroying the older one must leave it registered.
    if (g_instance == this)
        g_instance = nullptr;
}

qvKitApp* qvKitApp::GetInstance()
{
    return g_instance;
}

void qvKitApp::SetHostIdentity(const std::string& registryKey, const std::string& profileName)
{
    HostIdentity& host = GetHost();
    std::lock_guard<std::mutex> lock(host.mutex);
    host.set = true;
    host.registryKey = registryKey;
    host.profileName = profileName;
}

bool qvKitApp::GetHostIdentity(std::string& registryKey, std::string& profileName)
{
    HostIdentity& host = GetHost();
    std::lock_guard<std::mutex> lock(host.mutex);
    if (!host.set)
        return false;
    // Both strings are copied under one lock, so they come from the same SetHostIdentity call.
    registryKey = host.registryKey;
    profileName = host.profileName;
    return true;
}

bool qvKitApp::HasHost()
{
    HostIdentity& host = GetHost();
    std::lock_guard<std::mutex> lock(host.mutex);
    return host.set;
}

void qvKitApp::ClearHostIdentity()
{
    HostIdentity& host = GetHost();
    std::lock_guard<std::mutex> lock(host.mutex);
    host.set = false;
    host.registryKey.clear();
    host.profileName.clear();
}

} // namespace kit
} // namespace platform
