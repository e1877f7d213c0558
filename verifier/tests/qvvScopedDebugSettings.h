#pragma once

#include "testing/qvTempFolder.h"
#include "verifier/util/qvvEngineDebug.h"

#include <string>

namespace qvvtest
{

// Debug settings read from a settings file of its own while it lives, e.g.
// "[DebugEngine]\nHeal=0\n"; the built-in defaults again afterwards.
class ScopedDebugSettings
{
public:
    explicit ScopedDebugSettings(const std::string& iniText)
    {
        qvtest::WriteFileBytes(m_folder.File("DoduzuvoVozovo.ini"), iniText);
        qvvEngineDebug::SetSettingsFolder(m_folder.Path());
        qvvEngineDebug::Acquire(nullptr, false);
    }
    ~ScopedDebugSettings()
    {
        qvvEngineDebug::Release(nullptr);
        qvvEngineDebug::SetSettingsFolder(std::string());
    }
    ScopedDebugSettings(const ScopedDebugSettings&) = delete;
    ScopedDebugSettings& operator=(const ScopedDebugSettings&) = delete;

private:
    qvtest::TempFolder m_folder;
};

} // namespace qvvtest
