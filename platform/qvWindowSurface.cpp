#include "platform/qvWindowSurface.h"

#include <map>
#include <mutex>

namespace platform
{
namespace gl
{

namespace
{

std::mutex s_surfacesMutex;
std::map<HWND, qvWindowSurface*> s_surfaces;

} // namespace

void RegisterWindowSurface(HWND window, qvWindowSurface* surface)
{
    if (window == nullptr || surface == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_surfacesMutex);
    s_surfaces[window] = surface;
}

void UnregisterWindowSurface(HWND window, const qvWindowSurface* surface)
{
    std::lock_guard<std::mutex> lock(s_surfacesMutex);
    const auto found = s_surfaces.find(window);
    // A window that replaced its surface must not lose the new one to the
    // old one's late goodbye.
    if (found != s_surfaces.end() && (surface == nullptr || found->second == surface))
        s_surfaces.erase(found);
}

qvWindowSurface* FindWindowSurface(HWND window)
{
    std::lock_guard<std::mutex> lock(s_surfacesMutex);
    const auto found = s_surfaces.find(window);
    return found != s_surfaces.end() ? found->second : nullptr;
}

} // namespace gl
} // namespace platform
