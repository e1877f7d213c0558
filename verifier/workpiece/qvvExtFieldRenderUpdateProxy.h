#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>

namespace Verifier
{

// The render manager's side of a cut: both take a changed box in world axes.
class qvvRenderChangeTargets
{
public:
    virtual ~qvvRenderChangeTargets() = default;
    // Flags the render blocks the box touches.
    virtual void MarkChangedSubVolumes2d(const cadcam::qv3dBoundingBox<float>& box) = 0;
    // Invalidates the mesh instances the box touches.
    virtual void MarkChangedSubVolumes3d(const cadcam::qv3dBoundingBox<float>& box) = 0;
};

// Tells the renderer which part of one view's nail changed.
struct qvvExtFieldRenderUpdateProxy
{
    enum Mode : int32_t
    {
        UPDATE_NOTHING = 0,
        // World axes equal the view's axes.
        UPDATE_VIEW_1 = 1,
        // World = (local y, local z, local x).
        UPDATE_VIEW_2 = 2,
        // World = (local z, local x, local y).
        UPDATE_VIEW_3 = 3
    };

    qvvExtFieldRenderUpdateProxy()
    {
        m_scalingX.m_step = 1.0f;
        m_scalingY.m_step = 1.0f;
    }
    // A view's proxy: the changed boxes reach a tenth of a cell beyond the
    // nail, along the nail the smaller tenth. Mode UPDATE_NOTHING throws.
    qvvExtFieldRenderUpdateProxy(int32_t mode, qvvRenderChangeTargets* renderManager,
                                 const qvVeskanVerifier::FieldCoordinateScaling& scalingX,
                                 const qvVeskanVerifier::FieldCoordinateScaling& scalingY);

    // Hands the box of cell (m_column, m_row) between the two heights, widened
    // by the half sizes, to both change targets; lower height first.
    void MarkChangedRange(float low, float high) const
    {
        // Most cuts run without a renderer to tell: keep that path a test.
        if (m_mode != UPDATE_NOTHING && m_renderManager != nullptr)
            MarkBox(low, high);
    }

    int32_t m_mode = UPDATE_NOTHING;
    qvvRenderChangeTargets* m_renderManager = nullptr;
    qvVeskanVerifier::FieldCoordinateScaling m_scalingX;
    qvVeskanVerifier::FieldCoordinateScaling m_scalingY;
    float m_halfSizeX = 0.0f;
    float m_halfSizeY = 0.0f;
    float m_halfSizeZ = 0.0f;
    // Added to nail heights: the view's origin along the nail.
    float m_zOffset = 0.0f;
    int32_t m_column = 0;
    int32_t m_row = 0;

private:
    void MarkBox(float low, float high) const;
};

} // namespace Verifier
