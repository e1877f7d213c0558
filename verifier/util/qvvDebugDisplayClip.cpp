/*
 * Holds one selected clip box with its active flag for the whole process and moves points into the
 * bounds in force. Both values share a mutex, but each setter locks it separately, so a new box
 * has to be stored before the flag is raised; otherwise a reader could briefly get the previous
 * box.
 */
#include "verifier/util/qvvDebugDisplayClip.h"

#include "verifier/util/qvvEngineDebug.h"

#include <mutex>

namespace Verifier
{
namespace
{

// The pick writes the box on the host's thread while drawing may read it.
std::mutex g_selectedBoxMutex;
qvvDebugDisplayBox g_selectedBox = {
    {-qvvEngineDebug::kFloatMax, -qvvEngineDebug::kFloatMax, -qvvEngineDebug::kFloatMax},
    {qvvEngineDebug::kFloatMax, qvvEngineDebug::kFloatMax, qvvEngineDebug::kFloatMax}};
bool g_selectedBoxActive = false;

} // namespace

void SetSelectedDebugDisplayBox(const qvvDebugDisplayBox& box)
{
    std::lock_guard<std::mutex> lock(g_selectedBoxMutex);
    g_selectedBox = box;
}

qvvDebugDisplayBox GetSelectedDebugDisplayBox()
{
    std::lock_guard<std::mutex> lock(g_selectedBoxMutex);
    return g_selectedBox;
}

void SetSelectedDebugDisplayBoxActive(bool active)
{
    std::lock_guard<std::mutex> lock(g_selectedBoxMutex);
    g_selectedBoxActive = active;
}

bool IsSelectedDebugDisplayBoxActive()
{
    std::lock_guard<std::mutex> lock(g_selectedBoxMutex);
    return g_selectedBoxActive;
}

qvvDebugDisplayBox GetDebugDisplayBox(const qvvEngineDebug& settings)
{
    {
        // Flag and box are read under a single lock, so no change can slip in between, as it could
        // with two getter calls.
        std::lock_guard<std::mutex> lock(g_selectedBoxMutex);
        if (g_selectedBoxActive)
            return g_selectedBox;
    }
    return {{settings.DisplayMinX, settings.DisplayMinY, settings.DisplayMinZ},
            {settings.DisplayMaxX, settings.DisplayMaxY, settings.DisplayMaxZ}};
}

void ClampToDebugDisplayBox(cadcam::qvTPoint3d<float>& point)
{
    // The shared pointer keeps this settings object alive for the whole call, so the switch and
    // the bounds come from the same object.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->ClipDisplay)
        return;
    const qvvDebugDisplayBox box = GetDebugDisplayBox(*settings);
    float* coordinates[3] = {&point.x, &point.y, &point.z};
    // All minima before the maxima: an inverted box leaves a low coordinate
    // at the maximum.
    for (int axis = 0; axis < 3; ++axis)
        if (*coordinates[axis] < box.m_min[axis])
            *coordinates[axis] = box.m_min[axis];
    // With minimum 5 and maximum 3, a coordinate of 1 is first raised to 5 and then lowered to 3.
    for (int axis = 0; axis < 3; ++axis)
        if (*coordinates[axis] > box.m_max[axis])
            *coordinates[axis] = box.m_max[axis];
}

} // namespace Verifier
