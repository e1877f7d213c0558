/*
 * Keeps a two-dimensional rotational field in step with the three views of a workpiece and draws a
 * picture of its conversion. GetUpdatedRotationalFieldInstance leads through the whole path:
 * GetField builds adapters and an empty field for a turning axis, and UpdateField fills that field
 * while m_dirty is set. Each view is wrapped twice, direct and swapped, and the turning axis
 * decides which one serves as main, parallel or side. The renderer reads the field, so it is
 * dropped when the field is replaced and marked dirty when the field is refilled. The collected
 * points come from the full conversion and are read by DrawRotationalConversion.
 */
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvConvert3dToRotationalFull.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace Verifier
{
namespace
{

// Attribute groups of the conversion view: point, line and lighting.
constexpr GLbitfield kConversionViewAttributes = GL_POINT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT;
// The three GL bits are 0x02, 0x04 and 0x40, together 0x46.
static_assert(kConversionViewAttributes == 0x46, "point, line and lighting attributes");
// Normals of collected points are drawn this fraction of the finer step long.
constexpr float kNormalLineShare = 0.3f;

std::string SecondsText(const char* prefix, double seconds)
{
    std::ostringstream text;
    text << prefix << seconds << "s";
    return text.str();
}

void ThrowNull()
{
    misc::ThrowNullPointerAccess();
}

} // namespace

// Builds nothing yet; the first GetField call creates the adapters and the field.
qvvUpdatedRenderable_RotationalFieldInstance::qvvUpdatedRenderable_RotationalFieldInstance(
    qvvExtFieldWorkpiece& workpiece)
    : m_dirty(false), m_turningAxis(0), m_workpiece(workpiece)
{
}

qvvUpdatedRenderable_RotationalFieldInstance::~qvvUpdatedRenderable_RotationalFieldInstance()
{
    // The points first, then the renderer (it reads the field), the field and
    // the adapters, last declared first.
    DebugPoints().swap(m_debugPoints);
    m_renderer = misc::qvAutoPointer<qvvRotationalRenderChanges>();
    m_field = misc::qvAutoPointer<qvvDexelField2d>();
    m_sideSwapped = Adapter();
    m_parallelSwapped = Adapter();
    m_mainSwapped = Adapter();
    m_sideAdapter = Adapter();
    m_parallelAdapter = Adapter();
    m_mainAdapter = Adapter();
}

// The reference holds until Reset runs, which a call with another axis also causes. The field may
// still be unfilled here; UpdateField does that.
qvvDexelField2d& qvvUpdatedRenderable_RotationalFieldInstance::GetField(int32_t turningAxis)
{
    // Reset leaves the field null, so the code below builds a new one. CreateField stores the new
    // axis only at its end, so after a failure the next call tries again.
    if (turningAxis != m_turningAxis)
        Reset();
    if (!m_field.IsNull())
        return *m_field;
    CreateField(turningAxis);
    if (m_field.IsNull())
        ThrowNull();
    return *m_field;
}

void qvvUpdatedRenderable_RotationalFieldInstance::CreateField(int32_t turningAxis)
{
    if (!m_workpiece.HasThreeViews())
        throw misc::qvException(0,
                                "Cannot create rotational field for 5x-legacy model in "
                                "qvvUpdatedRenderable_RotationalFieldInstance::CreateField!",
                                nullptr);
    Adapter direct[3];
    Adapter swapped[3];
    for (int v = 0; v < 3; ++v)
    {
        qvvListSurface& surface =
            m_workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        direct[v] = Adapter(new qvvListSurfaceView(surface, qvvListSurfaceView::DIRECT));
        swapped[v] = Adapter(new qvvListSurfaceView(surface, qvvListSurfaceView::SWAPPED));
    }
    // Direct and swapped adapters go through the same assignment, so each role has both
    // orientations of one view.
    AssignViewsByTurningAxis(direct[0], direct[1], direct[2], m_mainAdapter, m_parallelAdapter,
                             m_sideAdapter, turningAxis);
    AssignViewsByTurningAxis(swapped[0], swapped[1], swapped[2], m_mainSwapped, m_parallelSwapped,
                             m_sideSwapped, turningAxis);

    // A workpiece without a grid fails here.
    qvVeskanVerifier::FieldCoordinateScaling x, y, z;
    m_workpiece.GetFieldScaling(x, y, z);

    // Released before the build, so that an exception leaves a null field and GetField does not
    // return the old one for the wrong axis.
    m_field = misc::qvAutoPointer<qvvDexelField2d>();
    if (m_sideAdapter.IsNull() || m_parallelAdapter.IsNull() || m_mainAdapter.IsNull())
        ThrowNull();
    m_field = qvvConvert3dToRotational::BuildRotationalField(*m_mainAdapter, *m_parallelAdapter);
    DropRenderer();
    m_turningAxis = turningAxis;
    // The new field has not been filled from the dexels, so the next update must run.
    m_dirty = true;
}

// Refills the given field from the views and stores on the workpiece whether it is rotational and
// about which axis. It needs the six adapters of CreateField, so it throws after a Reset until
// GetField has run again.
void qvvUpdatedRenderable_RotationalFieldInstance::UpdateField(qvvDexelField2d& field,
                                                               bool flushIntersections)
{
    if (m_mainAdapter.IsNull() || m_parallelAdapter.IsNull() || m_sideAdapter.IsNull() ||
        m_mainSwapped.IsNull() || m_parallelSwapped.IsNull() || m_sideSwapped.IsNull())
        throw misc::qvException(0,
                                "Field-adapter not initialized in "
                                "qvvUpdatedRenderable_RotationalFieldInstance::UpdateField!",
                                nullptr);
    misc::qvPerformanceTimer timer;
    timer.Start();
    // Both lines are emptied first, so nothing of the previous state mixes with the new
    // conversion.
    for (qvvDexelField1d* line : {&field.GetFieldX(), &field.GetFieldY()})
        for (qvvSurfaceElementList* nail : line->GetNails())
            nail->Clear();

    // Comes before the first read through the adapters, so that the tests and the conversion below
    // work on the same state of the views.
    if (flushIntersections)
        m_workpiece.FlushAllIntersectionStructures();

    const float t = m_workpiece.GetTolerance();
    const bool mainRotational =
        qvvConvert3dToRotational::IsRotational<qvvConvert3dToRotational::DirectOrientation>(
            *m_mainAdapter, t);
    const bool sideRotational =
        qvvConvert3dToRotational::IsRotational<qvvConvert3dToRotational::SwappedOrientation>(
            *m_sideSwapped, t);
    // Both views have to pass. UseRotationalField asks the workpiece for its rotational state in
    // mode 2.
    m_workpiece.SetRotational(mainRotational && sideRotational);
    m_workpiece.SetTurningAxis(m_turningAxis);

    const bool central = qvvConvert3dToRotational::HasCentralNailLine(*m_mainAdapter);
    // The short way needs a central nail line and both tests passed, or the full conversion
    // switched off. With the switch off even a workpiece that is not rotational goes this way;
    // with it on, one failed test is enough for the full conversion.
    const bool simple = (central && mainRotational && sideRotational) ||
                        !qvvEngineDebug::GetInstance()->FullRotationalConversion;
    if (simple)
    {
        // Each line of the field is filled from one view only: x from the main view, y from the
        // swapped parallel view.
        qvvConvert3dToRotational::SetRotational_From_DexelLine<
            qvvConvert3dToRotational::DirectOrientation>(*m_mainAdapter, field.GetFieldX());
        qvvConvert3dToRotational::SetRotational_From_DexelLine<
            qvvConvert3dToRotational::SwappedOrientation>(*m_parallelSwapped, field.GetFieldY());
        QVV_DEBUG_LOG(SecondsText("Rot-update (simple) needed ", timer.GetElapsedSeconds()));
    }
    else
    {
        // Both passes work on the same field, first with the main view and then with the swapped
        // side view leading. The parallel dexels follow last, on the field these passes have left.
        qvvConvert3dToRotational::UnifyRotational_With_OrthoDexels<
            qvvConvert3dToRotational::DirectOrientation>(*m_mainAdapter, *m_sideAdapter, field);
        qvvConvert3dToRotational::UnifyRotational_With_OrthoDexels<
            qvvConvert3dToRotational::SwappedOrientation>(*m_sideSwapped, *m_mainSwapped, field);
        QVV_DEBUG_LOG(SecondsText("Rot-update-ortho needed ", timer.GetElapsedSeconds()));
        // Restarted so that the next figure covers the parallel step alone. The figure before it
        // also includes the clearing, the flush and the rotational tests.
        timer.Start();
        qvvConvert3dToRotational::Reconstruct_ParallelDexels(*m_parallelAdapter, *m_mainAdapter,
                                                             *m_sideAdapter, field, m_debugPoints);
        QVV_DEBUG_LOG(SecondsText("Rot-update-parallel needed ", timer.GetElapsedSeconds()));
    }
    // Cleared only after the conversion is through: an exception on the way leaves the flag set,
    // and the next call fills the field again.
    m_dirty = false;
    MarkRendererDirty();
}

// The flush argument matters only when the field is dirty; otherwise the field is returned as it
// is and the workpiece is not touched.
qvvDexelField2d& qvvUpdatedRenderable_RotationalFieldInstance::GetUpdatedRotationalFieldInstance(
    int32_t turningAxis, bool flushIntersections)
{
    qvvDexelField2d& field = GetField(turningAxis);
    if (m_dirty)
        UpdateField(field, flushIntersections);
    return field;
}

// Turning axis, dirty flag and collected points stay. The null field is what makes the next
// GetField build everything again, and CreateField then sets the flag.
void qvvUpdatedRenderable_RotationalFieldInstance::Reset()
{
    m_field = misc::qvAutoPointer<qvvDexelField2d>();
    DropRenderer();
    m_mainAdapter = Adapter();
    m_parallelAdapter = Adapter();
    m_sideAdapter = Adapter();
    m_mainSwapped = Adapter();
    m_parallelSwapped = Adapter();
    m_sideSwapped = Adapter();
}

void qvvUpdatedRenderable_RotationalFieldInstance::DropRenderer()
{
    m_renderer = misc::qvAutoPointer<qvvRotationalRenderChanges>();
}

// False tells the caller that there is no renderer and nothing was marked.
bool qvvUpdatedRenderable_RotationalFieldInstance::MarkRendererDirty()
{
    if (m_renderer.IsNull())
        return false;
    m_renderer->MarkAllDirty();
    return true;
}

bool qvvUpdatedRenderable_RotationalFieldInstance::MarkRendererChangedRegion(float u0, float v0,
                                                                             float u1, float v1)
{
    if (m_renderer.IsNull())
        return false;
    m_renderer->MarkChangedRegion(u0, v0, u1, v1);
    return true;
}

// Speaks of the renderer only: without one the answer is false even while the field itself waits
// for an update.
bool qvvUpdatedRenderable_RotationalFieldInstance::IsRendererDirty() const
{
    return !m_renderer.IsNull() && m_renderer->IsAnyDirty();
}

// Draws in a plane with the axial position along x and the radius along y; the rotation below
// turns it to the current turning axis.
void qvvUpdatedRenderable_RotationalFieldInstance::DrawRotationalConversion(
    const qvvDexelField2d& field)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.PushMatrix();
    struct MatrixPop
    {
        // Takes the matrix back on every way out, exceptions included. The attribute guard is
        // declared later and therefore ends first.
        ~MatrixPop() { platform::gl::Api().PopMatrix(); }
    } matrixPop;
    qvvTurningTransformations::ApplyGlTurningAxisRotation(m_turningAxis);
    qvvAttribGuard attributes(kConversionViewAttributes);
    gl.Disable(GL_LIGHTING);

    gl.PointSize(4.0f);
    gl.Color3f(1.0f, 1.0f, 0.0f);
    {
        // The block ends the point list before the line widths below are set, as GL does not allow
        // that between begin and end.
        qvvBeginEndGuard points(GL_POINTS);
        for (const qvvConvert3dToRotational::qvvCollectedPoint& p : m_debugPoints)
            gl.Vertex3f(p.m_axial, p.m_radius, 0.0f);
    }

    const float h =
        std::min(field.GetFieldX().GetScaling().m_step, field.GetFieldY().GetScaling().m_step);
    for (const qvvConvert3dToRotational::qvvCollectedPoint& p : m_debugPoints)
    {
        // A point without a normal gets a thick cyan line across the drawing plane, from -h to h,
        // so it stands out from those with a direction.
        const float length = qvvConvert3dToRotational::Radius(p.m_nAxial, p.m_nRadial);
        if (length == 0.0f)
        {
            gl.LineWidth(5.0f);
            gl.Color3f(0.0f, 1.0f, 1.0f);
            qvvBeginEndGuard line(GL_LINES);
            gl.Vertex3f(p.m_axial, p.m_radius, -h);
            gl.Vertex3f(p.m_axial, p.m_radius, h);
        }
        else
        {
            // Makes each normal equally long whatever its own length: with h at 0.25 and a normal
            // of (3, 4) the scale is 0.015, and the line runs 0.045 and 0.06, which is 0.075 long.
            const float scale = kNormalLineShare * h / length;
            gl.LineWidth(1.0f);
            gl.Color3f(1.0f, 1.0f, 0.0f);
            qvvBeginEndGuard line(GL_LINES);
            gl.Vertex3f(p.m_axial, p.m_radius, 0.0f);
            gl.Vertex3f(p.m_axial + p.m_nAxial * scale, p.m_radius + p.m_nRadial * scale, 0.0f);
        }
    }

    // The adapter is null before the first CreateField and after a Reset; the nails are then left
    // out.
    if (!m_parallelAdapter.IsNull())
    {
        const qvvListSurfaceView& parallel = *m_parallelAdapter;
        const qvVeskanVerifier::FieldCoordinateScaling& xs = parallel.GetXScaling();
        const qvVeskanVerifier::FieldCoordinateScaling& ys = parallel.GetYScaling();
        const float zOffset = parallel.GetZOffset();
        gl.Color3f(0.0f, 0.5f, 0.0f);
        qvvBeginEndGuard lines(GL_LINES);
        for (int32_t i = 0; i < xs.m_count; ++i)
            for (int32_t j = 0; j < ys.m_count; ++j)
            {
                const qvvSurfaceElementList* nail = parallel.GetNail(i, j);
                if (nail == nullptr)
                    continue;
                // The distance from the axis folds all nails into one half plane: a nail at (3, 4)
                // is drawn at radius 5, on top of others equally far out.
                const float radius = qvvConvert3dToRotational::Radius(
                    static_cast<float>(i) * xs.m_step + xs.m_origin,
                    static_cast<float>(j) * ys.m_step + ys.m_origin);
                // Two neighbouring elements bound one segment. The test with e + 1 leaves out a
                // last element without a partner and also holds for an empty nail, where size() -
                // 1 would wrap around.
                for (size_t e = 0; e + 1 < nail->size(); e += 2)
                {
                    gl.Vertex3f((*nail)[e].m_height + zOffset, radius, 0.0f);
                    gl.Vertex3f((*nail)[e + 1].m_height + zOffset, radius, 0.0f);
                }
            }
    }
}

// Mode 1 asks for the field unconditionally, mode 2 only once the workpiece has a turning cut or
// counts as rotational; other modes do without it.
bool UseRotationalField(const qvvTurningSpindleState& state, const qvvExtFieldWorkpiece& workpiece)
{
    switch (state.m_mode)
    {
    case 1:
        return true;
    case 2:
        return workpiece.HasTurningCut() || workpiece.IsRotational();
    default:
        return false;
    }
}

} // namespace Verifier
