#include "gui/core/qvVeskGuiResources.h"

#include "foundation/post/qvResourceDll.h"

misc::qvResourceDll& GetGuiResourceDll()
{
    static misc::qvResourceDll resources;
    return resources;
}

std::string GetResourceText(uint32_t id, const std::string& section)
{
    return GetGuiResourceDll().GetMsg(id, section);
}
