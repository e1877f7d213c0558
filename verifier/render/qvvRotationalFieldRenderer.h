#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/render/qvvEngineColorSchemes.h"
#include "verifier/render/qvvFieldSubVolumes2d.h"

#include <cstdint>

namespace Verifier
{

class qvvDexelField2d;

// Draws the solid of revolution of a rotational field about its rotary axis
// (0 X, 1 Y, 2 Z), block by block: the profile plane is cut into square
// blocks of S x S cells over the axial and the radial scaling, and a block
// is compiled again only when it is marked changed.
class qvvRotationalFieldRenderer
{
public:
    typedef qvvFieldRenderSubVolumes2d<qvVeskanVerifier::FieldCoordinateScaling,
                                       qvVeskanVerifier::FieldCoordinateScaling>
        RenderBlocks;

    // The field is not owned and must outlive the renderer. The threshold is
    // the corner threshold of the profile segments; the renderer is made
    // anew for another one.
    qvvRotationalFieldRenderer(qvvDexelField2d& field, int32_t blockSize, int32_t rotaryAxis,
                               float threshold, int32_t angleSteps);
    ~qvvRotationalFieldRenderer();
    qvvRotationalFieldRenderer(const qvvRotationalFieldRenderer&) = delete;
    qvvRotationalFieldRenderer& operator=(const qvvRotationalFieldRenderer&) = delete;

    // Every block changed.
    void MarkAllDirty();
    bool IsAnyDirty() const;

    // The colour-scheme set the blocks are coloured with; an empty pointer
    // goes back to the renderer's own default set. The renderer keeps the
    // set alive while it uses it.
    void SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes);
    const qvvEngineColorSchemes& GetActiveColorSchemes() const { return *m_activeSchemes; }

    qvvDexelField2d& GetField() const { return *m_field; }
    const RenderBlocks& GetBlocks() const { return m_blocks; }
    RenderBlocks& GetBlocks() { return m_blocks; }
    int32_t GetBlockSize() const { return m_blockSize; }
    int32_t GetRotaryAxis() const { return m_rotaryAxis; }
    float GetRenderParameter() const { return m_renderParameter; }
    int32_t GetAngleSteps() const { return m_angleSteps; }

private:
    qvvDexelField2d* m_field;
    RenderBlocks m_blocks;
    int32_t m_rotaryAxis;
    int32_t m_blockSize;
    float m_renderParameter;
    int32_t m_angleSteps;
    // The colour emitter: its own default set and the set in use.
    qvvEngineColorSchemes m_defaultSchemes;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_givenSchemes;
    const qvvEngineColorSchemes* m_activeSchemes;
};

} // namespace Verifier
