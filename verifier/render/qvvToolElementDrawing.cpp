/*
 * Places the parts of a tool in the scene and draws each through a display list that the element
 * keeps between draws. DrawTool picks the visible parts and hands them one by one to
 * DrawToolElement, which replays the element's list if there is one and otherwise builds it from
 * the mesh.
 */
#include "verifier/render/qvvToolElementDrawing.h"

#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvDepthRasterization.h"

namespace Verifier
{

namespace
{

constexpr float kOpaque = 0.0f;

} // namespace

void DrawToolElement(const misc::qvAutoPointer<qvv3DOutput>& output,
                     const MATH::Frame<float>& frame, qvvToolElement& element,
                     const qvvColor& colour)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvMatrixGuard matrix; // a failure cannot leave the placement on the stack
    // Translate comes before rotate, so a vertex is first turned about the element's own origin
    // and then moved to the frame's position; swapped, the offset itself would be turned too.
    gl.Translated(frame.m_position.x, frame.m_position.y, frame.m_position.z);
    const cadcam::qvTPoint3d<float> axis = frame.m_orientation.GetAxis();
    gl.Rotated(frame.m_orientation.GetAngleDegrees(), axis.x, axis.y, axis.z);

    if (element.GetDisplayList() != qvvToolElement::kNoDisplayList)
    {
        output->DrawDisplayList(static_cast<uint32_t>(element.GetDisplayList()), kOpaque);
        return;
    }

    const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = element.GetMesh();
    // An element without triangles gets no list id, so its mesh is looked at again on the next
    // draw.
    if (mesh.IsNull() || mesh->GetNumberOfTriangles() == 0)
        return;
    const misc::qvAutoPointer<qvvVertexDataMesh> copy = ConvertToVertexDataMesh(*mesh);
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = output->GetColorSchemes();
    if (schemes.IsNull())
        throw misc::qvException(0, "No visualizer to draw tool-element available!", nullptr);
    // Must precede CreateMeshList, which draws the mesh while compiling it.
    schemes->SetMeshColor(colour);
    element.SetMeshVisualizer(output);
    // The list is drawn once while it is built; a failed build stays -1 and
    // is tried again next time.
    const uint32_t list = output->CreateMeshList(copy, kOpaque);
    if (list != 0)
        element.SetDisplayList(static_cast<int32_t>(list));
}

void DrawTool(const qvvToolDrawRequest& request)
{
    if (request.m_tool == nullptr)
        misc::ThrowNullPointerAccess();
    for (int32_t type = 0; type < kToolElementCount; ++type)
    {
        if (!request.m_visible[type])
            continue;
        const misc::qvAutoPointer<qvvToolElement>& element = request.m_tool->GetElement(type);
        DrawToolElement(request.m_output, request.m_frame, *element, request.m_colors[type]);
    }
}

} // namespace Verifier
