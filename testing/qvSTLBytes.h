#pragma once

// Reading back the bytes of a binary STL file, as the tests of the writers see
// them: little-endian fields at fixed offsets.

#include "foundation/geometry/qvTPoint3d.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qvtest
{

constexpr std::size_t kSTLHeaderSize = 80;
constexpr std::size_t kSTLFacetSize = 50;

inline uint32_t Uint32At(const std::string& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

inline float FloatAt(const std::string& bytes, std::size_t offset)
{
    const uint32_t bits = Uint32At(bytes, offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// One facet record as read from the file.
struct STLFacet
{
    cadcam::qvTPoint3d<float> normal;
    std::array<cadcam::qvTPoint3d<float>, 3> corners;
    unsigned attribute;
};

inline STLFacet STLFacetAt(const std::string& bytes, std::size_t index)
{
    const std::size_t base = kSTLHeaderSize + 4 + kSTLFacetSize * index;
    const auto pointAt = [&](std::size_t offset)
    {
        return cadcam::qvTPoint3d<float>(FloatAt(bytes, offset), FloatAt(bytes, offset + 4),
                                         FloatAt(bytes, offset + 8));
    };
    STLFacet facet;
    facet.normal = pointAt(base);
    for (std::size_t c = 0; c < 3; ++c)
        facet.corners[c] = pointAt(base + 12 + 12 * c);
    facet.attribute = static_cast<unsigned char>(bytes.at(base + 48)) |
                      (static_cast<unsigned char>(bytes.at(base + 49)) << 8);
    return facet;
}

} // namespace qvtest
