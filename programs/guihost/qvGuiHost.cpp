/*
 * Loads a GUI library and turns its exported names into typed function pointers, all or none: one
 * export that cannot be found undoes the whole load. Load calls Unload first, so neither pointers
 * nor error text carry over from an earlier library.
 */
#include "programs/guihost/qvGuiHost.h"

bool qvGuiHost::Load(const std::string& path)
{
    Unload();
    if (!m_library.Load(path))
    {
        m_lastError = m_library.GetLastError();
        return false;
    }
    CreateVeskanGui = reinterpret_cast<CreateFunction>(Bind("CreateVeskanGui"));
    FreeVeskanGui = reinterpret_cast<FreeFunction>(Bind("FreeVeskanGui"));
    FilterDllMsg = reinterpret_cast<FilterFunction>(Bind("FilterDllMsg"));
    CreateZeltVeskanGui = reinterpret_cast<CreateFunction>(Bind("CreateZeltVeskanGui"));
    FreeZEltVeskanGui = reinterpret_cast<FreeFunction>(Bind("FreeZEltVeskanGui"));
    LoadLayoutFromFile = reinterpret_cast<LoadLayoutFunction>(Bind("LoadLayoutFromFile"));
    if (!CreateVeskanGui || !FreeVeskanGui || !FilterDllMsg || !CreateZeltVeskanGui ||
        !FreeZEltVeskanGui || !LoadLayoutFromFile)
    {
        // Unload clears m_lastError, so the text that Bind left there is copied first and put back
        // afterwards.
        const std::string error = m_lastError;
        Unload();
        m_lastError = error;
        return false;
    }
    return true;
}

void qvGuiHost::Unload()
{
    CreateVeskanGui = nullptr;
    FreeVeskanGui = nullptr;
    FilterDllMsg = nullptr;
    CreateZeltVeskanGui = nullptr;
    FreeZEltVeskanGui = nullptr;
    LoadLayoutFromFile = nullptr;
    m_library.Unload();
    m_lastError.clear();
}

void* qvGuiHost::Bind(const char* name)
{
    void* symbol = m_library.GetSymbol(name);
    // Load goes on binding after a miss; the empty check keeps the text of the first one.
    if (symbol == nullptr && m_lastError.empty())
        m_lastError = m_library.GetLastError();
    return symbol;
}
