#pragma once

#include <cstdint>

namespace Verifier
{

// Texts that several of the engine's operations give.
inline constexpr const char* kNoActiveWorkpiece = "Oribel: Active workpiece is not initialized!";

// The names of the draw modes 0 to 7, as saved simulations store them.
inline constexpr const char* kDrawModeNames[] = {"WDM_SOLID",
                                                 "WDM_DEVIATION",
                                                 "WDM_TOOL",
                                                 "WDM_OPERATION",
                                                 "WDM_TOOL_PATH_SEGMENT_LENGTH",
                                                 "WDM_HEIGHT_CHANGE",
                                                 "WDM_ORIENTATION_CHANGE",
                                                 "WDM_CHUNKS"};
inline constexpr int32_t kDrawModeCount =
    static_cast<int32_t>(sizeof(kDrawModeNames) / sizeof(kDrawModeNames[0]));

// The name of a draw mode, or null outside 0 to 7.
inline const char* DrawModeName(int32_t mode)
{
    return mode >= 0 && mode < kDrawModeCount ? kDrawModeNames[mode] : nullptr;
}

} // namespace Verifier
