/*
 * Wraps the dynamic loader's calls for two uses: owning one dlopen handle, and asking what the
 * process already has loaded. The owning object keeps its handle from Load until Unload or
 * destruction, and stores the loader's text for failures of Load and GetSymbol. The free functions
 * hold no state; they read the loader's live map through dl_iterate_phdr or dladdr.
 * GetLoadedDependencies takes a snapshot of that map first and then walks the needed names within
 * the snapshot.
 */
#include "platform/qvSharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>

namespace platform
{

namespace
{

// What the loader's map says of one loaded object.
struct LoadedObject
{
    std::string path;
    std::string soname;
    std::vector<std::string> needed;
};

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The loaded objects that have a path (the program itself and the kernel's
// object have none), with the names their dynamic sections give.
std::vector<LoadedObject> ListLoadedObjects()
{
    std::vector<LoadedObject> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            // Returning 0 tells dl_iterate_phdr to go on to the next object; a name that is not an
            // absolute path is passed over here.
            if (info->dlpi_name == nullptr || info->dlpi_name[0] != '/')
                return 0;
            LoadedObject object;
            object.path = info->dlpi_name;
            const ElfW(Dyn)* dynamic = nullptr;
            // Program header addresses are relative to where the object was loaded, so the load
            // base is added to reach the dynamic section in memory.
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
                    dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr +
                                                                 info->dlpi_phdr[i].p_vaddr);
            if (dynamic != nullptr)
            {
                const char* strings = nullptr;
                // Names are kept as string table offsets until the whole section is read, because
                // DT_STRTAB may come after the entries that refer to it.
                std::vector<ElfW(Xword)> needed;
                ElfW(Xword) soname = 0;
                bool hasSoname = false;
                for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry)
                {
                    if (entry->d_tag == DT_STRTAB)
                    {
                        // The loader relocates this address on most targets;
                        // an unrelocated one is an offset from the base.
                        ElfW(Addr) address = entry->d_un.d_ptr;
                        // With a base of 0x7f0000000000, an entry of 0x500 lies below the base and
                        // becomes 0x7f0000000500; an entry already at or above the base is kept.
                        if (address < info->dlpi_addr)
                            address += info->dlpi_addr;
                        strings = reinterpret_cast<const char*>(address);
                    }
                    else if (entry->d_tag == DT_NEEDED)
                        needed.push_back(entry->d_un.d_val);
                    else if (entry->d_tag == DT_SONAME)
                    {
                        soname = entry->d_un.d_val;
                        hasSoname = true;
                    }
                }
                if (strings != nullptr)
                {
                    for (ElfW(Xword) offset : needed)
                        object.needed.push_back(strings + offset);
                    if (hasSoname)
                        object.soname = strings + soname;
                }
            }
            static_cast<std::vector<LoadedObject>*>(data)->push_back(object);
            return 0;
        },
        &objects);
    return objects;
}

bool IsSamePath(const std::string& first, const std::string& second)
{
    if (first == second)
        return true;
    // Different spellings or symbolic links can lead to one file, so the file system decides when
    // the texts differ. The error_code overload keeps a missing file from throwing; it counts as
    // not the same.
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}

std::string TakeLoaderError()
{
    // dlerror also clears the pending error, so it is called once and its text copied before a
    // later loader call can replace it.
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
    // The old library goes first, so a failed Load leaves nothing loaded, not the previous
    // library.
    Unload();
    // Discards any older pending error, so that the text taken after a failure belongs to this
    // dlopen.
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
        // Clearing the handle makes a second Unload harmless, including the one from the
        // destructor. Addresses obtained from GetSymbol must not be used after dlclose has
        // unmapped the library.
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
    // A symbol whose value really is null is also reported as a failure, then with the fallback
    // text. Success leaves an earlier m_lastError in place, so the returned pointer is what tells
    // the outcome.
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
            // The whole last component must match: "libfoo.so" does not find a library loaded as
            // "libfoo.so.1".
            if (last != *s.name)
                return 0;
            s.found = path;
            // A nonzero return ends the iteration, so the first match in the loader's order wins.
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

std::vector<LoadedLibrary> GetLoadedDependencies(const std::string& libraryPath)
{
    // The pointers used below point into this vector; it must stay unchanged until the walk ends.
    const std::vector<LoadedObject> objects = ListLoadedObjects();
    // The loader finds a needed name among the loaded objects by soname, or
    // by file name for an object without one.
    auto find = [&objects](const std::string& name) -> const LoadedObject*
    {
        for (const LoadedObject& object : objects)
            if (object.soname == name ||
                (object.soname.empty() && LastComponent(object.path) == name))
                return &object;
        return nullptr;
    };
    const LoadedObject* start = nullptr;
    for (const LoadedObject& object : objects)
        if (IsSamePath(object.path, libraryPath))
            start = &object;
    std::vector<LoadedLibrary> found;
    if (start == nullptr)
        return found;
    // The walk is breadth first. If A needs B and C, and B needs C and D, the result is B, C, D.
    // Putting the start in the set keeps it out of its own result when libraries need each other
    // in a circle.
    std::set<const LoadedObject*> seen{start};
    std::deque<const LoadedObject*> pending{start};
    while (!pending.empty())
    {
        const LoadedObject* object = pending.front();
        pending.pop_front();
        for (const std::string& name : object->needed)
        {
            const LoadedObject* library = find(name);
            // insert reports false in second for a library met before, so each is listed and
            // queued once. A needed name that matches no listed object is skipped.
            if (library == nullptr || !seen.insert(library).second)
                continue;
            found.push_back(LoadedLibrary{name, library->path});
            pending.push_back(library);
        }
    }
    return found;
}

bool IsSystemLibrary(const std::string& path)
{
    // The closing slash makes each entry match a whole folder name: "/lib/libm.so" matches, while
    // "/library/a.so" and "/usr/local/lib/a.so" do not. The test is on the text alone, so links
    // are not followed.
    static const char* const kFolders[] = {"/lib/",       "/lib32/",     "/lib64/",
                                           "/libx32/",    "/usr/lib/",   "/usr/lib32/",
                                           "/usr/lib64/", "/usr/libx32/"};
    for (const char* folder : kFolders)
        if (path.compare(0, std::strlen(folder), folder) == 0)
            return true;
    return false;
}

} // namespace platform
