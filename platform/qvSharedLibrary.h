#pragma once

#include <string>
#include <vector>

namespace platform
{

// A shared library loaded at run time, its exports bound by name. Unloaded
// when the object goes.
class qvSharedLibrary
{
public:
    qvSharedLibrary() = default;
    ~qvSharedLibrary();
    qvSharedLibrary(const qvSharedLibrary&) = delete;
    qvSharedLibrary& operator=(const qvSharedLibrary&) = delete;

    // Loads the library with every symbol resolved at once; false with the
    // loader's text in GetLastError when it cannot.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    // The address of an export, or null (with GetLastError) when it has none.
    void* GetSymbol(const std::string& name) const;

    const std::string& GetLastError() const { return m_lastError; }

private:
    void* m_handle = nullptr;
    mutable std::string m_lastError;
};

// The path under which the process loaded a library of this file name (the
// last component, as "libLintrex.so"); empty when none is loaded.
std::string FindLoadedLibrary(const std::string& fileName);

// The path of the module (program or library) whose code or data holds the
// address; empty when no module holds it.
std::string GetModulePath(const void* address);

// A library that a loaded module needs: the name it is needed by (its
// soname) and the path it was loaded from.
struct LoadedLibrary
{
    std::string name;
    std::string path;
};

// The loaded libraries that the loaded library at this path needs, directly
// or through the libraries it needs, each once, nearest first; empty when no
// library is loaded from that path.
std::vector<LoadedLibrary> GetLoadedDependencies(const std::string& libraryPath);

// Whether the path lies in the system's own library folders, where every
// machine that runs the system has its copy.
bool IsSystemLibrary(const std::string& path);

} // namespace platform
