/*
 * Serves interface texts, embedded bytes and the library's own path. Text requests all end at one
 * shared resource object; the plain lookup lets exceptions through, while the two built on it
 * replace a failure with a label or the message's own words. Embedded data is returned as pointers
 * into compiled-in tables, not as copies.
 */
#include "gui/core/qvVeskGuiResources.h"

#include "foundation/post/qvResourceDll.h"
#include "platform/qvSharedLibrary.h"

#include <algorithm>

namespace qvVeskGuiExeStub
{

// Generated at build time from the presentation program (EmbedBytes.cmake).
extern const unsigned char kBytes[];
extern const size_t kBytesSize;

} // namespace qvVeskGuiExeStub

namespace qvVeskGuiImages
{

// Generated at build time from the shell's images, sorted by id.
struct Entry
{
    unsigned id;
    const char* data;
    size_t size;
};
extern const Entry kEntries[];
extern const size_t kEntryCount;

} // namespace qvVeskGuiImages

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
    // Prepared first and overwritten only by a successful lookup: id 7 in section "Menu" yields
    // "Menu # 7" when the lookup throws.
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

std::string GetResourceText(const qvVeskGuiMessage& message)
{
    try
    {
        return GetResourceText(message.id, "MessageBox");
    }
    catch (...)
    {
        return message.fallback;
    }
}

qvVeskGuiResource FindGuiResource(const std::string& type, unsigned id)
{
    qvVeskGuiResource resource;
    if (type == kExeStubResourceType && id == kExeStubResourceId)
    {
        resource.data = qvVeskGuiExeStub::kBytes;
        resource.size = qvVeskGuiExeStub::kBytesSize;
    }
    else if (type == kSvgResourceType)
    {
        const qvVeskGuiImages::Entry* end =
            qvVeskGuiImages::kEntries + qvVeskGuiImages::kEntryCount;
        // Binary search, so kEntries must stay ascending by id. It stops at the first id not below
        // the key: with ids 3 and 8, asking for 5 stops at 8, hence the equality check.
        const qvVeskGuiImages::Entry* found = std::lower_bound(
            qvVeskGuiImages::kEntries, end, id,
            [](const qvVeskGuiImages::Entry& e, unsigned key) { return e.id < key; });
        if (found != end && found->id == id)
        {
            resource.data = reinterpret_cast<const unsigned char*>(found->data);
            resource.size = found->size;
        }
    }
    return resource;
}

std::string GetGuiLibraryPath()
{
    // The function's own address lies inside this library, which is what identifies the module to
    // the platform call.
    return platform::GetModulePath(reinterpret_cast<const void*>(&GetGuiLibraryPath));
}
