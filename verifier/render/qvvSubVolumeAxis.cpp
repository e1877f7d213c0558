#include "verifier/render/qvvSubVolumeAxis.h"

#include "foundation/misc/qvException.h"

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
    m_blockCount =
        m_nailCount >= 0 ? (m_nailCount + blockSize - 1) / blockSize : m_nailCount / blockSize;
    m_blockLength = m_cellSize * static_cast<float>(blockSize);
    m_coveredLength = m_blockLength * static_cast<float>(m_blockCount);
}

} // namespace Verifier
