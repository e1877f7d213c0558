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
