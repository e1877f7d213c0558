/*
 * Draws a workpiece in fixed-function OpenGL, whole or cut by one or two section planes, and
 * closes the cuts with flat caps. The two public draw calls pack their arguments into a request
 * for DrawSectionedWorkpiece, which draws the body repeatedly under different clip planes. Its
 * stencil bit records whether a pixel was crossed an odd number of times, and caps are drawn where
 * that bit is set. Each body draw goes through DrawWorkpieceByKind, which picks the rotational
 * field, the render manager or the block-wise display lists. The steps hand their GL state on to
 * one another, so their order matters, and an attribute guard restores it at the end.
 */
#include "foundation/geometry/qv3dPoint.h"
#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererKR.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvOpenGLOutput.h"
#include "verifier/render/qvvParallelFor.h"
#include "verifier/render/qvvRotationalFieldRenderer.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/util/ProgressThrottle.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvRenderTolerances.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Vector;

const GLbitfield kPassAllAttributes = 0xFFFFF;
// Clip plane names start at GL_CLIP_PLANE0, which is not zero, so zero can mark a plane that was
// not allocated. Enable and Disable ignore it, which lets the section code switch all its planes
// without asking which ones exist.
const GLenum kNoPlane = 0;
// Blocks per thread whose meshes are built side by side before the run is
// drawn: the meshes of a whole field would double its buffers in memory.
constexpr size_t kPreparedBlocksPerThread = 16;

// Throws qvcadcamException 2189 for a zero vector.
Vector UnitOfPass(const Vector& v)
{
    const cadcam::qv3dPoint<float> unit = cadcam::qv3dPoint<float>(v).GetNormalized();
    return Vector(unit.GetX(), unit.GetY(), unit.GetZ());
}

Vector NormalOf(const qvvSectionPlane& plane)
{
    return Vector(plane.m_normal[0], plane.m_normal[1], plane.m_normal[2]);
}

void Enable(GLenum plane)
{
    if (plane != kNoPlane)
        platform::gl::Api().Enable(plane);
}

void Disable(GLenum plane)
{
    if (plane != kNoPlane)
        platform::gl::Api().Disable(plane);
}

void Switch(GLenum plane, bool on)
{
    if (on)
        Enable(plane);
    else
        Disable(plane);
}

// GL keeps the points with n * p + d >= 0. It transforms the equation by the modelview matrix
// current at this call, so the workpiece's matrix must already be loaded.
void SetPlane(GLenum plane, const Vector& n, float d)
{
    // Computed in floats, handed over as doubles.
    const GLdouble equation[4] = {n.x, n.y, n.z, d};
    platform::gl::Api().ClipPlane(plane, equation);
}

void ClearStencil()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.ClearStencil(0);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
}

// Only the stencil is written: every fragment toggles its bit.
void CountingState(GLenum function)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Disable(GL_CULL_FACE);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_STENCIL_TEST);
    // GL_ALWAYS toggles the bit for each fragment. GL_EQUAL lets through only pixels whose bit is
    // 1 and so can only clear it, once per pixel.
    gl.StencilFunc(function, 1, 1);
    // The bit is inverted whether the depth test passes or fails, so the parity does not depend on
    // what is already in the depth buffer.
    gl.StencilOp(GL_KEEP, GL_INVERT, GL_INVERT);
}

// Colour written; depth too unless the frame blends.
void VisibleMasks()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(gl.IsEnabled(GL_BLEND) ? GL_FALSE : GL_TRUE);
}

// Relies on a preceding CountingState for the enabled stencil test. A pixel that is drawn has its
// bit inverted to 0, so a second cap over the same pixel fails GL_EQUAL and is not blended or
// drawn twice.
void VisibleStencilState(GLenum function)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    VisibleMasks();
    gl.StencilFunc(function, 1, 1);
    gl.StencilOp(GL_KEEP, GL_INVERT, GL_INVERT);
}

void SetCulling(bool cull)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (cull)
        gl.Enable(GL_CULL_FACE);
    else
        gl.Disable(GL_CULL_FACE);
}

qvvWorkpieceRenderer& RendererOf(const qvvWorkpiece& workpiece)
{
    const misc::qvAutoPointer<qvvWorkpieceRenderer>& renderer = workpiece.GetRenderer();
    if (renderer.IsNull())
        misc::ThrowNullPointerAccess();
    return *renderer;
}

// The grid the renderers draw in: origin at the field origin, one step per
// nail along x and y, heights as they are.
void GridOf(const qvvWorkpiece& workpiece, float origin[3], float step[3])
{
    const float* o = workpiece.GetOrigin();
    const float* size = workpiece.GetSize();
    for (int axis = 0; axis < 3; ++axis)
        origin[axis] = o[axis];
    // Nails sit on both borders, so n nails span n - 1 steps: a size of 100 with 101 nails gives a
    // step of 1. Both counts must be at least 2.
    step[0] = size[0] / (workpiece.GetNailCountX() - 1.0f);
    step[1] = size[1] / (workpiece.GetNailCountY() - 1.0f);
    step[2] = 1.0f;
}

// x with m x = b for the column-major 4 x 4 matrix m; false when singular.
bool Solve4(const double m[16], const double b[4], double x[4])
{
    double a[4][5];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            a[r][c] = m[c * 4 + r];
        a[r][4] = b[r];
    }
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot is rejected together with one that
        // is practically zero.
        if (!(std::fabs(a[pivot][c]) > 1e-300))
            return false;
        for (int k = 0; k < 5; ++k)
            std::swap(a[c][k], a[pivot][k]);
        for (int r = 0; r < 4; ++r)
        {
            if (r == c)
                continue;
            // The factor is taken before the inner loop, whose first step overwrites a[r][c].
            // Columns left of c are already zero in the pivot row, so the loop can start at c.
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 5; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        x[r] = a[r][4] / a[r][r];
    return true;
}

} // namespace

// Finds the eye as a homogeneous point in eye space, takes it back through the model view matrix
// and tests the sign of the plane equation. False also covers unusual projections and singular
// matrices: the caller then takes the longer stencil route, so false is the answer to give in
// doubt.
bool qvvOpenGLOutput::IsEyeOnPlaneSide(const double modelView[16], const double projection[16],
                                       const double plane[4])
{
    // The centre of projection in eye space: the origin of a perspective,
    // the point at infinity towards the viewer of an orthographic view.
    double eye[4] = {0.0, 0.0, 0.0, 0.0};
    // Here the clip w would depend on x or y, which neither a plain perspective nor an
    // orthographic projection does.
    if (projection[3] != 0.0 || projection[7] != 0.0)
        return false;
    // The sign tells which way depth grows. With projection[10] = -0.01 and projection[15] = 1 the
    // product is negative, depth grows towards negative z and the viewer is at +z. With an
    // identity model view and the plane (0, 0, 1, -5), side becomes 1 and the result is true.
    if (projection[11] == 0.0 && projection[15] != 0.0 && projection[10] != 0.0)
        eye[2] = projection[10] * projection[15] < 0.0 ? 1.0 : -1.0;
    else if (projection[15] == 0.0 && projection[11] != 0.0)
        eye[3] = 1.0;
    else
        return false;
    double world[4];
    if (!Solve4(modelView, eye, world))
        return false;
    // A homogeneous point may be scaled by any factor but zero; a negative w would turn the sign
    // of side round, so it is made positive first. For an orthographic view w is normally 0 and
    // only the direction counts.
    if (world[3] < 0.0)
        for (double& v : world)
            v = -v;
    const double side =
        plane[0] * world[0] + plane[1] * world[1] + plane[2] * world[2] + plane[3] * world[3];
    return std::isfinite(side) && side > 0.0;
}

// The plane passes through q with normal n, which need not have unit length but must not be zero.
// Returns the distance, or -1 when p lies behind the plane; out is set in both cases. For p = (0,
// 0, 5), n = (0, 0, 2) and q = 0, t is -10 / 4 = -2.5, out is the origin and the result is 5.
float ProjectPointOntoPlane(const Vector& p, const Vector& n, const Vector& q, Vector& out)
{
    const float t = -(n * (p - q)) / (n * n);
    out = p + n * t;
    if (t > 0.0f)
        return -1.0f;
    return (p - out).Length();
}

// Nothing is reserved here: a plane is free as long as it is disabled, so two calls without an
// Enable in between return the same plane. A pass with sections and a bottom cap holds five at
// once, and GL guarantees six.
uint32_t qvvOpenGLOutput::AllocateClipPlane() const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    GLint count = 0;
    gl.GetIntegerv(GL_MAX_CLIP_PLANES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLenum plane = GL_CLIP_PLANE0 + static_cast<GLenum>(i);
        if (!gl.IsEnabled(plane))
            return plane;
    }
    throw misc::qvException(0, "OpenGL Output - Draw - No more free clip planes available!",
                            nullptr);
}

bool qvvOpenGLOutput::DrawWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                    qvVeskanVerifierProgressHandler* progress)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kPassAllAttributes);
    CaptureMatrices();
    // Set before GL_COLOR_MATERIAL is enabled, because from then on the current colour is written
    // at once into whichever material parameters are selected.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_COLOR_MATERIAL);
    if (qvvEngineDebug::GetInstance()->WireFrameWholeMesh)
    {
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.Disable(GL_LIGHTING);
    }
    gl.Enable(GL_CULL_FACE);
    WorkpieceDrawRequest request;
    request.m_workpiece = workpiece;
    request.m_progress = progress;
    DrawSectionedWorkpiece(request);
    return true;
}

// Shares the section and cap logic with DrawWorkpiece but sets up no lighting, culling or polygon
// mode, so those come from the caller.
void qvvOpenGLOutput::DrawRotationalWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                              qvvUpdatedRenderable_RotationalFieldInstance* field,
                                              int32_t turningAxis, float rotationalValue,
                                              qvVeskanVerifierProgressHandler* progress)
{
    CaptureMatrices();
    WorkpieceDrawRequest request;
    request.m_workpiece = workpiece;
    request.m_progress = progress;
    request.m_rotational = true;
    request.m_rotationalField = field;
    request.m_turningAxis = turningAxis;
    request.m_rotationalValue = rotationalValue;
    DrawSectionedWorkpiece(request);
}

// Runs up to seven times in one pass, with a wedge cut, section caps and a bottom cap. It must
// therefore leave clip planes, masks and stencil settings to the caller and produce the same
// surface each time, or the parities no longer add up.
void qvvOpenGLOutput::DrawWorkpieceByKind(const WorkpieceDrawRequest& request)
{
    if (request.m_workpiece.IsNull())
        misc::ThrowNullPointerAccess();
    qvvWorkpiece& workpiece = *request.m_workpiece;
    if (request.m_rotational)
    {
        if (request.m_rotationalField == nullptr)
            misc::ThrowNullPointerAccess();
        const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = workpiece.GetColorSchemes();
        // The value is handed over as its complement: 0.25 becomes 0.75.
        request.m_rotationalField
            ->GetRenderer(request.m_turningAxis, schemes, 1.0f - request.m_rotationalValue)
            .Render();
        return;
    }
    qvvWorkpieceRenderer& renderer = RendererOf(workpiece);
    qvvExtFieldWorkpiece* extField = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    // Both conditions are needed: an extended field with another renderer goes through the block
    // lists below.
    if (extField != nullptr && dynamic_cast<qvv3OrthoWorkpieceRendererKR*>(&renderer) != nullptr)
    {
        qvvExtFieldRenderManager& manager = extField->GetRenderManager();
        manager.UpdateRenderData(nullptr, false, nullptr);
        manager.Draw();
        return;
    }
    const misc::qvAutoPointer<qvvWorkpiece::RenderBlocks> blocks = workpiece.GetRenderSubVolumes();
    if (blocks.IsNull())
        misc::ThrowNullPointerAccess();
    float origin[3];
    float step[3];
    GridOf(workpiece, origin, step);
    DrawRenderSubVolumes(*blocks, workpiece, origin, step, request.m_progress);
}

int qvvOpenGLOutput::ChoosePictureNailStride(qvvWorkpiece& workpiece, const float origin[3],
                                             const float step[3], int limit) const
{
    GLint viewport[4] = {0, 0, 0, 0};
    platform::gl::Api().GetIntegerv(GL_VIEWPORT, viewport);
    const int window[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    const float low[3] = {0.0f, 0.0f, 0.0f};
    // The box is given in grid units: nail indices along x and y, and a true height along z, where
    // GridOf sets the step to 1.
    const float high[3] = {workpiece.GetNailCountX() - 1.0f, workpiece.GetNailCountY() - 1.0f,
                           workpiece.GetSize()[2]};
    return std::min(limit, qvvSimpleTriangulator::ChooseNailStride(
                               m_modelView, m_projection, window, origin, step, low, high));
}

namespace
{

// The renderer's stride for the picture. A block built at another stride
// no longer fits the picture (too coarse) or its neighbours (their common
// edges would not meet): it is marked changed.
template <class Renderer>
void ApplyNailStride(Renderer& renderer, std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                     int stride)
{
    renderer.SetNailStride(stride);
    for (size_t b = 0; b < subVolumes.size(); ++b)
    {
        // A stride of 0 gives nothing to compare and leaves the block alone. If the picture now
        // wants 4, a block built at 2 is marked here and rebuilt by the loop in
        // DrawRenderSubVolumes.
        const int built = renderer.GetBlockStride(static_cast<int32_t>(b));
        if (subVolumes[b].m_changed == 0 && built != 0 && built != stride)
            subVolumes[b].m_changed = 1;
    }
}

} // namespace

void qvvOpenGLOutput::ChooseHeightFieldStride(qvvSimpleTriangulator& renderer,
                                              std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                                              qvvWorkpiece& workpiece, const float origin[3],
                                              const float step[3])
{
    ApplyNailStride(
        renderer, subVolumes,
        ChoosePictureNailStride(workpiece, origin, step, renderer.GetNailStrideLimit()));
}

void qvvOpenGLOutput::ChooseExtFieldStride(qvvExtWorkpieceRenderer& renderer,
                                           std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                                           qvvWorkpiece& workpiece, const float origin[3],
                                           const float step[3])
{
    ApplyNailStride(
        renderer, subVolumes,
        ChoosePictureNailStride(workpiece, origin, step, renderer.GetNailStrideLimit()));
}

// Rebuilds the display lists of changed blocks and calls the lists of all blocks. Rebuilding
// clears the change mark, so the repeated draws of a section pass normally just replay the lists
// made by the first one.
void qvvOpenGLOutput::DrawRenderSubVolumes(std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                                           qvvWorkpiece& workpiece, const float origin[3],
                                           const float step[3],
                                           qvVeskanVerifierProgressHandler* progress)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const size_t n = subVolumes.size();
    ProgressThrottle stepper;
    stepper.Start(progress, static_cast<uint32_t>(n), true);
    // Comes before the stride is chosen, which reads m_modelView and m_projection.
    CaptureMatrices();

    qvvWorkpieceRenderer& renderer = RendererOf(workpiece);
    qvvSimpleTriangulator* heightField = dynamic_cast<qvvSimpleTriangulator*>(&renderer);
    if (heightField != nullptr)
    {
        // The block count and buffers must be in place before the stride is chosen and the meshes
        // are prepared, as both refer to blocks by index.
        heightField->SetBlockCount(static_cast<int32_t>(n));
        heightField->CreateBlockBuffers();
        if (heightField->GetBlockBuffers().AreBuffersSupported())
            ChooseHeightFieldStride(*heightField, subVolumes, workpiece, origin, step);
    }
    qvvExtWorkpieceRenderer* extField = dynamic_cast<qvvExtWorkpieceRenderer*>(&renderer);
    if (extField != nullptr)
        ChooseExtFieldStride(*extField, subVolumes, workpiece, origin, step);
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    // Asked only once a block is drawn again.
    int deviationScheme = -1;
    const auto deviation = [&]()
    {
        if (deviationScheme < 0)
            deviationScheme = workpiece.GetColorSchemes()->GetScheme() ==
                                      qvvVertexDataVisualizer::kDeviationScheme
                                  ? 1
                                  : 0;
        return deviationScheme == 1;
    };
    // The height field's block meshes need no GL: those of a run of blocks
    // are built on all threads, then the run is drawn block by block.
    const bool prepare =
        heightField != nullptr && heightField->GetBlockBuffers().AreBuffersSupported();
    // With 8 threads a run has 128 blocks, so 300 blocks are prepared at i = 0, 128 and 256, the
    // last time 44 of them. An empty list of blocks skips the loop, so the remainder by run is not
    // evaluated then.
    const size_t run =
        prepare ? kPreparedBlocksPerThread * static_cast<size_t>(ResolveThreadCount(0)) : n;
    // Releases the meshes of the last run on leaving the method, also when a block throws halfway
    // through.
    struct DropPrepared
    {
        qvvSimpleTriangulator* renderer;
        ~DropPrepared()
        {
            if (renderer != nullptr)
                renderer->DropPreparedBlockMeshes();
        }
    } dropPrepared{prepare ? heightField : nullptr};
    for (size_t i = 0; i < n; ++i)
    {
        if (prepare && i % run == 0)
        {
            std::vector<qvvSimpleTriangulator::BlockRequest> requests;
            for (size_t k = i; k < std::min(n, i + run); ++k)
            {
                const qvvOpenGLRenderSubVolume& b = subVolumes[k];
                // Must stay the same condition as the one for full below, so that exactly the
                // blocks which go through DrawBlock get a prepared mesh. An untouched block needs
                // the full mesh only under the deviation scheme.
                if (b.m_changed != 0 && (b.m_untouched == 0 || deviation()))
                    requests.push_back({static_cast<int32_t>(k), b.m_firstColumn, b.m_lastColumn,
                                        b.m_firstRow, b.m_lastRow});
            }
            // Without requests, the meshes of the previous run would otherwise stay in memory
            // during this one.
            if (requests.empty())
                heightField->DropPreparedBlockMeshes();
            else
                heightField->PrepareBlockMeshes(workpiece, origin, step, requests);
        }
        qvvOpenGLRenderSubVolume& block = subVolumes[i];
        // DrawBlock receives only column and row ranges, so the renderer has to be told the
        // block's index beforehand.
        if (heightField != nullptr)
            heightField->SetCurrentBlock(static_cast<int32_t>(i));
        if (extField != nullptr)
            extField->SetCurrentBlock(static_cast<int32_t>(i));
        bool fresh = false;
        if (block.m_changed != 0)
        {
            DeleteDisplayList(static_cast<uint32_t>(block.m_displayList));
            // Forgotten at once, so that a failed GenLists or a throw does not leave the block
            // pointing at a deleted list. It then stays marked as changed and is tried again at
            // the next draw.
            block.m_displayList = -1;
            const GLuint id = gl.GenLists(1);
            if (id != 0)
            {
                const bool full = block.m_untouched == 0 || deviation();
                // A throw deletes the half list and leaves the block marked.
                qvvDisplayListGuard list(id);
                if (full)
                    renderer.DrawBlock(workpiece, origin, step, block.m_firstColumn,
                                       block.m_lastColumn, block.m_firstRow, block.m_lastRow);
                else
                    renderer.DrawUntouchedBlock(workpiece, origin, step, block.m_firstColumn,
                                                block.m_lastColumn, block.m_firstRow,
                                                block.m_lastRow);
                // The block takes over the list only after the guard has let go of it; from then
                // on m_displayList is what keeps track of it.
                list.Commit();
                block.m_displayList = static_cast<int32_t>(id);
                block.m_changed = 0;
                fresh = true;
            }
        }
        const GLuint id = static_cast<GLuint>(block.m_displayList);
        // The sign is tested first because -1 stands for no list and would turn into a huge
        // unsigned id.
        if (block.m_displayList > 0 && gl.IsList(id))
        {
            // Independent of the filled drawing below: with both options on, a block is drawn as
            // lines and then again as filled triangles. New-mesh lines show only in the draw that
            // built the list.
            if (debug->WireFrameWholeMesh || (debug->WireFrameNewMesh && fresh))
            {
                gl.Disable(GL_LIGHTING);
                gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                gl.CallList(id);
                gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                gl.Enable(GL_LIGHTING);
            }
            if (debug->ShowFilledTriangles)
            {
                gl.Enable(GL_LIGHTING);
                gl.CallList(id);
            }
        }
        stepper.Step();
    }
    // The buffers are drawn once for all blocks, so this has to follow the loop that rebuilds the
    // changed ones.
    if (heightField != nullptr)
        heightField->DrawBlockBuffers();
}

void qvvOpenGLOutput::DrawSectionedWorkpiece(const WorkpieceDrawRequest& request)
{
    if (m_sectionSettings.IsNull() || request.m_workpiece.IsNull())
        misc::ThrowNullPointerAccess();
    const SectionSettings& settings = *m_sectionSettings;
    // The flags are nested: a secondary section counts only with a primary one, and a wedge only
    // with both.
    const bool A = settings.m_primary.m_enabled;
    const bool B = A && settings.m_secondary.m_enabled;
    const bool W = B && settings.wedgeCut;
    qvvWorkpiece& workpiece = *request.m_workpiece;
    qvvWorkpieceRenderer& R = RendererOf(workpiece);
    const bool cap = R.NeedsBottomCap();

    if (!A && !cap)
    {
        DrawWorkpieceByKind(request);
        return;
    }

    const platform::gl::GLApi& gl = platform::gl::Api();
    // Every clip plane of the pass goes with this push.
    qvvAttribGuard attributes(kPassAllAttributes);
    float o[3];
    float s[3];
    GridOf(workpiece, o, s);

    GLenum m = kNoPlane;
    GLenum t = kNoPlane;
    GLenum a = kNoPlane;
    GLenum u = kNoPlane;
    GLenum F = kNoPlane;
    if (A)
    {
        // Both normals must be non-zero even when only the primary section is enabled, because
        // UnitOfPass throws otherwise.
        const Vector nP = UnitOfPass(NormalOf(settings.m_primary));
        const float dP = settings.m_primary.GetShift() + kSectionShiftBias;
        const Vector nS = UnitOfPass(NormalOf(settings.m_secondary));
        const float dS = settings.m_secondary.GetShift() + kSectionShiftBias;
        // A plane counts as taken once enabled: each is enabled at once.
        m = AllocateClipPlane();
        // The planes m and t split space at the primary section, a and u at the secondary. Leaving
        // the bias aside, a normal (1, 0, 0) with shift 5 makes m keep x >= -5 and t keep x <= -5.
        SetPlane(m, nP, dP);
        Enable(m);
        t = AllocateClipPlane();
        SetPlane(t, -nP, -dP);
        Enable(t);
        a = AllocateClipPlane();
        SetPlane(a, nS, dS);
        Enable(a);
        u = AllocateClipPlane();
        SetPlane(u, -nS, -dS);
        Enable(u);
    }

    // Each step switches the planes it uses in the order F, m, t, a, u.
    const auto sectionPlanes = [&](bool mOn, bool tOn, bool aOn, bool uOn)
    {
        Switch(m, mOn);
        Switch(t, tOn);
        Switch(a, aOn);
        Switch(u, uOn);
    };
    const auto planes = [&](bool fOn, bool mOn, bool tOn, bool aOn, bool uOn)
    {
        Switch(F, fOn);
        sectionPlanes(mOn, tOn, aOn, uOn);
    };
    // Without a wedge cut the kept part lies on the kept side of both
    // planes; a wedge keeps what either plane keeps.
    const bool clipBySecondary = B && !W;

    const bool cullWhenCapping = settings.capSections;
    // Seen from above its bottom plane, a workpiece without sections hides
    // all of its bottom cap behind its own surface: counting the stencil
    // parity would draw the whole surface once more for nothing.
    const double bottom[4] = {0.0, 0.0, 1.0, -double(o[2]) - double(kBottomClipLift)};
    bool bottomHidden = false;
    if (cap && !A)
    {
        double modelView[16];
        double projection[16];
        gl.GetDoublev(GL_MODELVIEW_MATRIX, modelView);
        gl.GetDoublev(GL_PROJECTION_MATRIX, projection);
        bottomHidden = IsEyeOnPlaneSide(modelView, projection, bottom);
    }
    if (bottomHidden)
    {
        F = AllocateClipPlane();
        // Keeps heights above the origin by at least the lift: z - o[2] - kBottomClipLift >= 0,
        // the same plane that the eye was tested against.
        SetPlane(F, Vector(0.0f, 0.0f, 1.0f), -o[2] - kBottomClipLift);
        Enable(F);
    }
    else if (cap)
    {
        F = AllocateClipPlane();
        SetPlane(F, Vector(0.0f, 0.0f, 1.0f), -o[2] - kBottomClipLift);
        ClearStencil();
        // A line of sight crosses a closed surface an even number of times. With the bottom
        // clipped away, an odd count means that it passes through the opening, which is where the
        // cap belongs.
        planes(true, false, false, false, false);
        CountingState(GL_ALWAYS);
        DrawWorkpieceByKind(request);

        // F goes off so that it cannot clip the cap itself; the section planes now limit the cap
        // to the kept part.
        planes(false, true, false, clipBySecondary, false);
        SetCulling(cullWhenCapping);
        VisibleStencilState(GL_EQUAL);
        R.DrawBottomCap(workpiece, o, s);
        if (W)
        {
            // The rest of a wedge: beyond the primary plane but on the kept side of the secondary.
            // It adjoins the first part without overlapping it.
            planes(false, false, true, true, false);
            SetCulling(cullWhenCapping);
            VisibleStencilState(GL_EQUAL);
            R.DrawBottomCap(workpiece, o, s);
        }
        Enable(F);
    }

    // The visible workpiece.
    sectionPlanes(A, false, clipBySecondary, false);
    // Culling is off only for a workpiece that is cut and left open, since its inner faces can be
    // seen through the cut.
    SetCulling(!(A && !settings.capSections));
    VisibleMasks();
    gl.Disable(GL_STENCIL_TEST);
    ClearStencil();
    DrawWorkpieceByKind(request);
    if (W)
    {
        // Together with the draw above this gives the union that a wedge keeps: first x >= 0, then
        // x <= 0 with y >= 0 for normals +x and +y. Using the secondary plane alone would draw the
        // shared part twice.
        planes(true, false, true, true, false);
        DrawWorkpieceByKind(request);
    }

    if (A && settings.capSections)
    {
        // The primary cut face: parity of the part on the kept side.
        ClearStencil();
        planes(true, false, false, false, false);
        CountingState(GL_ALWAYS);
        DrawWorkpieceByKind(request);
        if (cap)
        {
            // The bottom cap closes the kept part from below. Where a line of sight leaves through
            // it, the bit is cleared, so the opening at the bottom is not mistaken for the cut
            // face.
            planes(false, true, false, false, false);
            CountingState(GL_EQUAL);
            R.DrawBottomCap(workpiece, o, s);
        }
        // Whole surface plus removed part leaves the parity of the kept part. A ray entering the
        // kept part and leaving through the removed one counts 2, then 1 more, and the odd bit
        // shows the cut face. One that crosses only the kept part counts 2 and shows nothing.
        planes(true, false, true, false, false);
        CountingState(GL_ALWAYS);
        DrawWorkpieceByKind(request);
        // The primary's own planes are off, as they could clip a cap lying on them. A plain double
        // cut shows the face on the kept side of the secondary plane; a wedge exposes it only
        // where the secondary plane removes material.
        planes(false, false, false, clipBySecondary, W);
        // CountingState switched culling off. The cap's front faces away from the kept part, so it
        // is drawn only when seen from the removed side.
        gl.Enable(GL_CULL_FACE);
        VisibleStencilState(GL_EQUAL);
        DrawSectionCap(workpiece, qvvSectionPlane(settings.m_primary));

        if (B)
        {
            // The secondary cut face, the roles of the pairs exchanged.
            ClearStencil();
            planes(true, false, false, false, false);
            CountingState(GL_ALWAYS);
            DrawWorkpieceByKind(request);
            if (cap)
            {
                planes(false, false, false, true, false);
                CountingState(GL_EQUAL);
                R.DrawBottomCap(workpiece, o, s);
            }
            planes(true, false, false, false, true);
            CountingState(GL_ALWAYS);
            DrawWorkpieceByKind(request);
            // Mirrors the primary face: limited to the kept side of the primary plane, or to its
            // removed side for a wedge.
            planes(false, !W, W, false, false);
            gl.Enable(GL_CULL_FACE);
            VisibleStencilState(GL_EQUAL);
            DrawSectionCap(workpiece, qvvSectionPlane(settings.m_secondary));
        }
        planes(false, false, false, false, false);
        gl.Enable(GL_DEPTH_TEST);
    }
}

// Draws one quad large enough for any cut through the workpiece's box. The stencil test and clip
// planes set by the caller trim it to the section, so they must be in place before the call.
void qvvOpenGLOutput::DrawSectionCap(qvvWorkpiece& workpiece, const qvvSectionPlane& plane)
{
    if (!plane.m_enabled)
        return;
    const Vector n = UnitOfPass(NormalOf(plane));
    const Vector m = -n;
    const float shift = plane.GetShift();
    const float* minimum = workpiece.GetOrigin();
    const float* size = workpiece.GetSize();
    const Vector extent(size[0], size[1], size[2]);
    const Vector centre = Vector(minimum[0], minimum[1], minimum[2]) + extent * 0.5f;
    Vector c;
    // The plane n * p + shift = 0 passes through m * shift, as m is -n. Only the projected centre
    // is used; the returned distance does not matter here.
    ProjectPointOntoPlane(centre, m, m * shift, c);
    // No point of the box is further from its centre than half the diagonal, and projecting does
    // not increase distances. A size of (3, 4, 12) has the diagonal 13, so h is 6.5 and the quad
    // measures 13 by 13.
    const float h = 0.5f * extent.Length();
    Vector r(0.0f, 0.0f, 1.0f);
    // The cross product with a nearly parallel axis would have almost no length to normalise, so a
    // plane facing up or down takes the x axis instead.
    if (1.0f - std::fabs(m * r) < kCapAxisTolerance)
        r = Vector(1.0f, 0.0f, 0.0f);
    const Vector e1 = UnitOfPass(m.Cross(r));
    const Vector e2 = m.Cross(e1);
    // Since e1 x e2 equals m, this order runs counter-clockwise about m and makes the side away
    // from the kept part the front. Reordering the corners would get the cap culled.
    const Vector corners[4] = {c - e1 * h - e2 * h, c + e1 * h - e2 * h, c + e1 * h + e2 * h,
                               c - e1 * h + e2 * h};

    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_COLOR_MATERIAL);
    const qvvColor& colour = m_sectionSettings->m_sectionColor;
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    // GL accepts little more than vertex attributes until the guard ends the primitive, so
    // lighting and colour are set before it.
    qvvBeginEndGuard quads(GL_QUADS);
    gl.Normal3fv(&m.x);
    for (const Vector& corner : corners)
        gl.Vertex3fv(&corner.x);
}

} // namespace Verifier
