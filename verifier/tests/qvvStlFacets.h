#pragma once

// The facets of a binary STL file read byte by byte, for tests that check
// what an export wrote against the shape it came from.

#include "foundation/geometry/qvTPoint3d.h"
#include "testing/qvTempFolder.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvvtest
{

struct StlFacet
{
    cadcam::qvTPoint3d<float> normal;
    cadcam::qvTPoint3d<float> corner[3];
};

// Throws when the file is shorter than its header or its size is not the
// one its facet count gives.
inline std::vector<StlFacet> ReadStlFacets(const std::string& path)
{
    const size_t kHeader = 80;
    const size_t kFacet = 50;
    const std::string bytes = qvtest::ReadFileBytes(path);
    if (bytes.size() < kHeader + 4)
        throw std::runtime_error("short STL file");
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + kHeader, 4);
    if (bytes.size() != kHeader + 4 + static_cast<size_t>(count) * kFacet)
        throw std::runtime_error("STL size does not match its count");
    std::vector<StlFacet> facets(count);
    for (uint32_t f = 0; f < count; ++f)
    {
        // The normal, then the three corners, as x, y, z floats.
        float values[12];
        std::memcpy(values, bytes.data() + kHeader + 4 + f * kFacet, sizeof(values));
        facets[f].normal = cadcam::qvTPoint3d<float>(values[0], values[1], values[2]);
        for (int c = 0; c < 3; ++c)
            facets[f].corner[c] =
                cadcam::qvTPoint3d<float>(values[3 + 3 * c], values[4 + 3 * c], values[5 + 3 * c]);
    }
    return facets;
}

} // namespace qvvtest
