/*
 * Binds the verification library at run time and keeps the list of the verifiers made through it.
 * Load sets the three function pointers only once all exports are found and the version matches;
 * until then asking for the version, creating and freeing throw. The list ties creation, freeing
 * and unloading together: what is still on it is freed before the library goes.
 */
#include "verifier/host/qvVerifierHost.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cstdio>

qvVerifierHost::~qvVerifierHost()
{
    Unload();
}

bool qvVerifierHost::Load(const std::string& path)
{
    Unload();
    if (!m_library.Load(path))
    {
        m_lastError = m_library.GetLastError();
        return false;
    }
    // Each lookup runs only when the one before it succeeded, so a null version stands for any
    // missing export and the library's last error belongs to the first one that failed.
    void* create = m_library.GetSymbol(Verifier::kCreateVerifierExport);
    void* release = create ? m_library.GetSymbol(Verifier::kFreeVerifierExport) : nullptr;
    void* version = release ? m_library.GetSymbol(Verifier::kGetVerifierVersionExport) : nullptr;
    if (version == nullptr)
    {
        m_lastError = m_library.GetLastError();
        m_library.Unload();
        return false;
    }
    const Verifier::GetVerifierVersionFunction getVersion =
        reinterpret_cast<Verifier::GetVerifierVersionFunction>(version);
    const int32_t found = getVersion();
    if (found != Verifier::kVerifierVersion)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "verifier version 0x%08X is not the required 0x%08X",
                      static_cast<unsigned>(found),
                      static_cast<unsigned>(Verifier::kVerifierVersion));
        m_lastError = text;
        m_library.Unload();
        return false;
    }
    // Set last, since IsLoaded reads m_getVersion: a refused library never counts as loaded.
    m_create = reinterpret_cast<Verifier::CreateVerifierFunction>(create);
    m_free = reinterpret_cast<Verifier::FreeVerifierFunction>(release);
    m_getVersion = getVersion;
    m_lastError.clear();
    return true;
}

void qvVerifierHost::Unload()
{
    if (!IsLoaded())
        return;
    // Newest first, the reverse of creation.
    while (!m_verifiers.empty())
    {
        qvVeskanVerifier* verifier = m_verifiers.back();
        m_verifiers.pop_back();
        m_free(verifier);
    }
    m_create = nullptr;
    m_free = nullptr;
    m_getVersion = nullptr;
    m_library.Unload();
}

int32_t qvVerifierHost::GetVersion() const
{
    RequireLoaded();
    return m_getVersion();
}

qvVeskanVerifier* qvVerifierHost::CreateVerifier()
{
    RequireLoaded();
    // Room is made before the verifier exists, so push_back cannot throw and lose a verifier that
    // nobody would free.
    m_verifiers.reserve(m_verifiers.size() + 1);
    qvVeskanVerifier* verifier = m_create();
    if (verifier != nullptr)
        m_verifiers.push_back(verifier);
    return verifier;
}

void qvVerifierHost::FreeVerifier(qvVeskanVerifier* verifier)
{
    RequireLoaded();
    if (verifier != nullptr)
    {
        // The pointer is only compared here, so a foreign one is refused before the library sees
        // it.
        const auto found = std::find(m_verifiers.begin(), m_verifiers.end(), verifier);
        if (found == m_verifiers.end())
            throw misc::qvException(0, "The verifier was not created by this host.", nullptr);
        m_verifiers.erase(found);
    }
    m_free(verifier);
}

void qvVerifierHost::RequireLoaded() const
{
    if (!IsLoaded())
        throw misc::qvException(0, "No verifier library is loaded.", nullptr);
}
