#include "platform/qvSharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace platform
{

namespace
{

std::string TakeLoaderError()
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string("unknown loader error");
}

} // namespace

qvSharedLibrary::~qvSharedLibrary()
{
    Unload();
}

bool qvSharedLibrary::Load(const std::string& path)
{
    Unload();
    dlerror();
    // Local binding keeps two loaded copies of one library apart, as separate
    // modules are on the system the host comes from.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        m_lastError = TakeLoaderError();
        return false;
    }
    m_lastError.clear();
    return true;
}

void qvSharedLibrary::Unload()
{
    if (m_handle)
    {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* qvSharedLibrary::GetSymbol(const std::string& name) const
{
    if (!m_handle)
    {
        m_lastError = "no library is loaded";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(m_handle, name.c_str());
    if (!symbol)
        m_lastError = TakeLoaderError();
    return symbol;
}

std::string FindLoadedLibrary(const std::string& fileName)
{
    struct Search
    {
        const std::string* name;
        std::string found;
    } search{&fileName, std::string()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            Search& s = *static_cast<Search*>(data);
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const size_t slash = path.find_last_of('/');
            const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
            if (last != *s.name)
                return 0;
            s.found = path;
            return 1;
        },
        &search);
    return search.found;
}

std::string GetModulePath(const void* address)
{
    Dl_info info;
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}

} // namespace platform
