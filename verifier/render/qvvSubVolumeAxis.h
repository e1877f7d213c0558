#pragma once

#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>

namespace Verifier
{

// One axis of a field cut into render blocks of a number of nails.
struct SubVolumeAxis
{
    int32_t m_nailCount = 0;
    float m_cellSize = 0.0f;
    // The third word of the scaling, copied unchanged.
    float m_scalingWord = 0.0f;
    float m_origin = 0.0f;
    int32_t m_blockSize = 1;
    int32_t m_blockCount = 0;
    float m_blockLength = 0.0f;
    float m_coveredLength = 0.0f;

    SubVolumeAxis() = default;
    // A block size below 1 is refused (misc::qvException 0, "Render block
    // size must be at least 1").
    SubVolumeAxis(const qvVeskanVerifier::FieldCoordinateScaling& scaling, int32_t blockSize);
};

// The debug key "SubVolumeSize" as a block size: values outside 1..1024
// would divide by zero or make every worker allocate huge grids, so they are
// clamped, with a debug line saying so.
int32_t GetRenderSubVolumeSize();

} // namespace Verifier
