#pragma once

#include <string>

#include "platform/qvSharedLibrary.h"

class qvVeskanGui;
struct MSG;

// A host's side of the GUI library: loads it by absolute path and binds its
// exports by name, as a CAM host or the presentation program does.
class qvGuiHost
{
public:
    typedef qvVeskanGui* (*CreateFunction)();
    typedef void (*FreeFunction)(qvVeskanGui*);
    typedef int (*FilterFunction)(MSG*);
    typedef void (*LoadLayoutFunction)(const char*);

    // False with GetLastError when the library cannot be loaded or lacks an
    // export; then nothing stays loaded.
    bool Load(const std::string& path);
    void Unload();
    const std::string& GetLastError() const { return m_lastError; }

    CreateFunction CreateVeskanGui = nullptr;
    FreeFunction FreeVeskanGui = nullptr;
    FilterFunction FilterDllMsg = nullptr;
    CreateFunction CreateZeltVeskanGui = nullptr;
    FreeFunction FreeZEltVeskanGui = nullptr;
    LoadLayoutFunction LoadLayoutFromFile = nullptr;

private:
    void* Bind(const char* name);

    platform::qvSharedLibrary m_library;
    std::string m_lastError;
};
