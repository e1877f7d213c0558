#include "gui/core/qvVeskGuiResources.h"

#include "foundation/post/qvResourceDll.h"
#include "platform/qvSharedLibrary.h"

namespace qvVeskGuiExeStub
{

// Generated at build time from the presentation program (EmbedBytes.cmake).
extern const unsigned char kBytes[];
extern const size_t kBytesSize;

} // namespace qvVeskGuiExeStub

misc::qvResourceDll& GetGuiResourceDll()
{
    static misc::qvResourceDll resources;
    return resources;
}

std::string GetResourceText(uint32_t id, const std::string& section)
{
    return GetGuiResourceDll().GetMsg(id, section);
}

std::string GetResourceTextOrLabel(int id, const std::string& section)
{
    std::string text = section + " # " + std::to_string(id);
    if (id == -1)
        return text;
    try
    {
        text = GetResourceText(static_cast<uint32_t>(id), section);
    }
    catch (...)
    {
    }
    return text;
}

qvVeskGuiResource FindGuiResource(const std::string& type, unsigned id)
{
    qvVeskGuiResource resource;
    if (type == kExeStubResourceType && id == kExeStubResourceId)
    {
        resource.data = qvVeskGuiExeStub::kBytes;
        resource.size = qvVeskGuiExeStub::kBytesSize;
    }
    return resource;
}

std::string GetGuiLibraryPath()
{
    return platform::GetModulePath(reinterpret_cast<const void*>(&GetGuiLibraryPath));
}
