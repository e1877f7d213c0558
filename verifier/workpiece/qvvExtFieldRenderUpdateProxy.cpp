/*
 * Turns a height change on one nail into a box in world axes and passes it to both change targets.
 * The constructor fixes the view mode and derives the half sizes from the cell steps. MarkBox then
 * reads the current column, row and offset, so these must be set before a range is marked.
 */
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"

#include "foundation/misc/qvException.h"

#include <algorithm>

namespace Verifier
{

namespace
{
// Share of a cell step by which a changed box reaches beyond its nail.
const float kChangedBoxCellShare = 0.1f;
} // namespace

qvvExtFieldRenderUpdateProxy::qvvExtFieldRenderUpdateProxy(
    int32_t mode, qvvRenderChangeTargets* renderManager,
    const qvVeskanVerifier::FieldCoordinateScaling& scalingX,
    const qvVeskanVerifier::FieldCoordinateScaling& scalingY)
    : m_mode(mode), m_renderManager(renderManager), m_scalingX(scalingX), m_scalingY(scalingY)
{
    if (mode == UPDATE_NOTHING)
    {
        throw misc::qvException(0,
                                "Create of qvvExtFieldRenderUpdateProxy with renderManager but "
                                "UPDATE_NOTHING-mode! Possible error here.",
                                nullptr);
    }
    m_halfSizeX = kChangedBoxCellShare * scalingX.m_step;
    m_halfSizeY = kChangedBoxCellShare * scalingY.m_step;
    // Gives the box thickness even when both heights are equal: steps of 1 and 0.5 give half sizes
    // of 0.1, 0.05 and 0.05.
    m_halfSizeZ = std::min(m_halfSizeX, m_halfSizeY);
}

void qvvExtFieldRenderUpdateProxy::MarkBox(float low, float high) const
{
    // With a step of 0.5 and an origin of 10, column 4 is centred at 12.
    const float centreX = m_scalingX.m_step * static_cast<float>(m_column) + m_scalingX.m_origin;
    const float centreY = m_scalingY.m_step * static_cast<float>(m_row) + m_scalingY.m_origin;
    const cadcam::qvTPoint3d<float> localMin(centreX - m_halfSizeX, centreY - m_halfSizeY,
                                             low + m_zOffset - m_halfSizeZ);
    const cadcam::qvTPoint3d<float> localMax(centreX + m_halfSizeX, centreY + m_halfSizeY,
                                             high + m_zOffset + m_halfSizeZ);
    cadcam::qv3dBoundingBox<float> box;
    switch (m_mode)
    {
    case UPDATE_VIEW_1:
        box.m_min = localMin;
        box.m_max = localMax;
        break;
    case UPDATE_VIEW_2:
        // Permuting both corners alike keeps each minimum below its maximum, so the corners need
        // no new sorting.
        box.m_min.Set(localMin.y, localMin.z, localMin.x);
        box.m_max.Set(localMax.y, localMax.z, localMax.x);
        break;
    case UPDATE_VIEW_3:
        box.m_min.Set(localMin.z, localMin.x, localMin.y);
        box.m_max.Set(localMax.z, localMax.x, localMax.y);
        break;
    default:
        // A mode outside the three views marks nothing.
        return;
    }
    m_renderManager->MarkChangedSubVolumes2d(box);
    m_renderManager->MarkChangedSubVolumes3d(box);
}

} // namespace Verifier
