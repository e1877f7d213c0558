#pragma once

#include "platform/qvSharedLibrary.h"
#include "verifier/api/qvVerifierExports.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class qvVeskanVerifier;

// The host's side of the verification library: loads it by path, binds its
// three exports by name, accepts only the version it was built for, and
// creates and frees verifiers. Verifiers still alive when the library goes
// are freed first, so that no object outlives the code it belongs to.
class qvVerifierHost
{
public:
    qvVerifierHost() = default;
    ~qvVerifierHost();
    qvVerifierHost(const qvVerifierHost&) = delete;
    qvVerifierHost& operator=(const qvVerifierHost&) = delete;

    // Loads the library and binds its exports; false with GetLastError when
    // it cannot be loaded, lacks an export or has another version (then
    // nothing stays loaded). A loaded library is unloaded first.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return m_getVersion != nullptr; }

    const std::string& GetLastError() const { return m_lastError; }

    // The library's version; it may be asked before any verifier exists.
    int32_t GetVersion() const;

    // A new verifier, or null when the library could not allocate one. What
    // the library throws while creating it reaches the caller unchanged.
    qvVeskanVerifier* CreateVerifier();
    // Frees a verifier of this host; null is passed to the library, which
    // ignores it.
    void FreeVerifier(qvVeskanVerifier* verifier);

    size_t GetVerifierCount() const { return m_verifiers.size(); }

private:
    void RequireLoaded() const;

    platform::qvSharedLibrary m_library;
    Verifier::CreateVerifierFunction m_create = nullptr;
    Verifier::FreeVerifierFunction m_free = nullptr;
    Verifier::GetVerifierVersionFunction m_getVersion = nullptr;
    std::vector<qvVeskanVerifier*> m_verifiers;
    std::string m_lastError;
};
