#include "verifier/render/qvvRotationalFieldRenderer.h"

#include "verifier/workpiece/qvvDexelField.h"

namespace Verifier
{

qvvRotationalFieldRenderer::qvvRotationalFieldRenderer(qvvDexelField2d& field, int32_t blockSize,
                                                       int32_t rotaryAxis, float threshold,
                                                       int32_t angleSteps)
    : m_field(&field), m_blocks(field.GetFieldX().GetScaling(), field.GetFieldY().GetScaling(),
                                blockSize, blockSize),
      m_rotaryAxis(rotaryAxis), m_blockSize(blockSize), m_renderParameter(threshold),
      m_angleSteps(angleSteps), m_activeSchemes(&m_defaultSchemes)
{
    MarkAllDirty();
}

// Members go last first: the colour sets, then the block grid.
qvvRotationalFieldRenderer::~qvvRotationalFieldRenderer() = default;

void qvvRotationalFieldRenderer::MarkAllDirty()
{
    for (qvvOpenGLRenderSubVolume& block : m_blocks.GetSubVolumes())
    {
        block.m_changed = 1;
        block.m_untouched = 0;
    }
}

bool qvvRotationalFieldRenderer::IsAnyDirty() const
{
    for (const qvvOpenGLRenderSubVolume& block : m_blocks.GetSubVolumes())
        if (block.m_changed != 0)
            return true;
    return false;
}

void qvvRotationalFieldRenderer::SetColorSchemes(
    const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes)
{
    m_givenSchemes = schemes;
    m_activeSchemes = schemes.IsNull() ? &m_defaultSchemes : schemes.GetPointer();
}

} // namespace Verifier
