/*
 * Finds an operation's colour in the scheme and packs it into one integer. The output is assigned
 * only after both lookups succeed, so a false return leaves it unchanged.
 */
#include "gui/core/qvVeskOperationColours.h"

#include <algorithm>
#include <string>

#include "outside/veskan/core/qvToolpathColorScheme.h"

bool GetOperationColorRef(const tpgraphic::qvToolpathColorScheme& scheme, int operationIndex,
                          uint32_t& colorRef)
{
    tpgraphic::qvToolpathColorScheme::OpInfoStruct info;
    if (scheme.GetOpInfoList().empty() || !scheme.GetOpInfo(operationIndex, info))
        return false;
    // The record's third field names the entry.
    std::string key;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    if (!scheme.GetRGB(info.m_toolIndex, key, red, green, blue))
        return false;
    // Clamps first, then truncates: 0.5 gives 127, and 1.7 gives 255 without spilling into the
    // next byte.
    const auto byte = [](float component)
    { return static_cast<uint32_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f); };
    colorRef = byte(red) | (byte(green) << 8) | (byte(blue) << 16);
    return true;
}
