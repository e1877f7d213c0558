/*
 * Sends colours, normals and positions to OpenGL in immediate mode, taking the colours from the
 * emitter's active set. The Begin functions open a primitive that the caller has to end, and the
 * Emit functions belong between the two.
 */
#include "verifier/render/qvvColorEmitter.h"

#include "platform/qvGL.h"
#include "verifier/util/qvvColor.h"

namespace Verifier
{

void BeginSchemeQuadStrip()
{
    platform::gl::Api().Begin(GL_QUAD_STRIP);
}

void BeginSharpEdgeLineStrip(const qvvColorEmitter& emitter)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Begin(GL_LINE_STRIP);
    // One colour set after Begin holds for the whole strip, as long as the vertices are sent with
    // EmitPlainVertex.
    const qvvColor& colour = emitter.GetActive().GetSecondColor();
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
}

void EmitSchemeColoredVertex(const qvvColorEmitter& emitter,
                             const cadcam::qvTPoint3d<float>& position, const qvvVertexData& data)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const cadcam::qvTPoint3d<float> normal(data.m_normalX, data.m_normalY, data.m_normalZ);
    qvvColor colour = emitter.GetActive().GetMeshColor();
    emitter.GetActive().ComputeColor(data, position, normal, colour);
    // Colour and normal go first, because glVertex takes whatever is current at its call.
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    gl.Normal3f(data.m_normalX, data.m_normalY, data.m_normalZ);
    gl.Vertex3f(position.x, position.y, position.z);
}

void EmitPlainVertex(const cadcam::qvTPoint3d<float>& position)
{
    platform::gl::Api().Vertex3f(position.x, position.y, position.z);
}

} // namespace Verifier
