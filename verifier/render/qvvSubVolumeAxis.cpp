/*
 * Works out how one axis of a field splits into render blocks and reads the block size from the
 * debug settings, clamped to a usable range.
 */
#include "verifier/render/qvvSubVolumeAxis.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <string>

namespace Verifier
{

SubVolumeAxis::SubVolumeAxis(const qvVeskanVerifier::FieldCoordinateScaling& scaling,
                             int32_t blockSize)
    : m_nailCount(scaling.m_count), m_cellSize(scaling.m_step), m_scalingWord(scaling.m_length),
      m_origin(scaling.m_origin), m_blockSize(blockSize)
{
    // Counts are divided by it.
    if (blockSize < 1)
        throw misc::qvException(0, "Render block size must be at least 1", nullptr);
    // Rounds up, so a partly filled last block counts: 10 nails in blocks of 4 give 13 / 4 = 3.
    m_blockCount =
        m_nailCount >= 0 ? (m_nailCount + blockSize - 1) / blockSize : m_nailCount / blockSize;
    m_blockLength = m_cellSize * static_cast<float>(blockSize);
    // Whole blocks are measured, so this can exceed the nails' own extent: those 3 blocks span 12
    // cells, not 10.
    m_coveredLength = m_blockLength * static_cast<float>(m_blockCount);
}

int32_t GetRenderSubVolumeSize()
{
    const int32_t kSmallest = 1;
    const int32_t kLargest = 1024;
    const int32_t value = qvvEngineDebug::GetInstance()->SubVolumeSize;
    const int32_t size = std::max(kSmallest, std::min(kLargest, value));
    if (size != value)
        QVV_DEBUG_LOG("SubVolumeSize " + std::to_string(value) + " out of range, using " +
                      std::to_string(size));
    return size;
}

} // namespace Verifier
