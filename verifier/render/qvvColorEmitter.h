#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

namespace Verifier
{

// The colour source of a renderer's vertices and sharp-edge lines: a default
// set of its own and the set in use (not owned; the default one when none
// is given).
class qvvColorEmitter
{
public:
    qvvColorEmitter() : m_active(&m_default) {}
    qvvColorEmitter(const qvvColorEmitter&) = delete;
    qvvColorEmitter& operator=(const qvvColorEmitter&) = delete;

    // Null goes back to the own default set.
    void SetActive(const qvvEngineColorSchemes* schemes)
    {
        m_active = schemes == nullptr ? &m_default : schemes;
    }
    const qvvEngineColorSchemes& GetActive() const { return *m_active; }

private:
    qvvEngineColorSchemes m_default;
    const qvvEngineColorSchemes* m_active;
};

// glBegin(GL_QUAD_STRIP).
void BeginSchemeQuadStrip();
// glBegin(GL_LINE_STRIP) in the active set's sharp-edge colour.
void BeginSharpEdgeLineStrip(const qvvColorEmitter& emitter);
// The vertex colour of the active set for the data, then the data's normal,
// then the position.
void EmitSchemeColoredVertex(const qvvColorEmitter& emitter,
                             const cadcam::qvTPoint3d<float>& position, const qvvVertexData& data);
void EmitPlainVertex(const cadcam::qvTPoint3d<float>& position);

} // namespace Verifier
