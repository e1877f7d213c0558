#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/render/qvvSubVolumeAxis.h"
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// A 2d field cut into render blocks: one entry per block, row by row (block
// (i, j) at i + j * block count x), the blocked form of both axes and the two
// field scalings. The renderers set up the entries.
template <class TScalingX, class TScalingY, class TSubVolume> class qvvFieldSubVolumes2d
{
public:
    typedef std::vector<TSubVolume> SubVolumes;

    qvvFieldSubVolumes2d(const TScalingX& scalingX, const TScalingY& scalingY, int32_t blockSizeX,
                         int32_t blockSizeY)
        : m_axisX(scalingX, blockSizeX), m_axisY(scalingY, blockSizeY), m_scalingX(scalingX),
          m_scalingY(scalingY)
    {
        m_subVolumes.resize(
            static_cast<size_t>(m_axisX.m_blockCount > 0 ? m_axisX.m_blockCount : 0) *
            static_cast<size_t>(m_axisY.m_blockCount > 0 ? m_axisY.m_blockCount : 0));
    }

    // Frees the entry buffer; the entries need nothing of their own.
    virtual ~qvvFieldSubVolumes2d() { SubVolumes().swap(m_subVolumes); }

    qvvFieldSubVolumes2d(const qvvFieldSubVolumes2d&) = default;
    qvvFieldSubVolumes2d& operator=(const qvvFieldSubVolumes2d&) = default;

    size_t GetCount() const { return m_subVolumes.size(); }
    SubVolumes& GetSubVolumes() { return m_subVolumes; }
    const SubVolumes& GetSubVolumes() const { return m_subVolumes; }
    // Block (i, j); outside the grid std::out_of_range.
    TSubVolume& At(int32_t i, int32_t j) { return m_subVolumes.at(Index(i, j)); }
    const TSubVolume& At(int32_t i, int32_t j) const { return m_subVolumes.at(Index(i, j)); }

    const SubVolumeAxis& GetAxisX() const { return m_axisX; }
    const SubVolumeAxis& GetAxisY() const { return m_axisY; }
    const TScalingX& GetScalingX() const { return m_scalingX; }
    const TScalingY& GetScalingY() const { return m_scalingY; }

private:
    size_t Index(int32_t i, int32_t j) const
    {
        if (i < 0 || j < 0 || i >= m_axisX.m_blockCount || j >= m_axisY.m_blockCount)
            return m_subVolumes.size();
        return static_cast<size_t>(i) + static_cast<size_t>(j) * m_axisX.m_blockCount;
    }

    SubVolumes m_subVolumes;
    SubVolumeAxis m_axisX;
    SubVolumeAxis m_axisY;
    TScalingX m_scalingX;
    TScalingY m_scalingY;
};

// The render blocks of a dexel field as the renderers draw them.
template <class TScalingX = qvVeskanVerifier::FieldCoordinateScaling,
          class TScalingY = qvVeskanVerifier::FieldCoordinateScaling>
class qvvFieldRenderSubVolumes2d
    : public qvvFieldSubVolumes2d<TScalingX, TScalingY, qvvOpenGLRenderSubVolume>
{
public:
    using qvvFieldSubVolumes2d<TScalingX, TScalingY,
                               qvvOpenGLRenderSubVolume>::qvvFieldSubVolumes2d;
    ~qvvFieldRenderSubVolumes2d() override = default;
};

} // namespace Verifier
