// The drawing side of the rotational field instance: it makes and draws the
// renderer, which the workpiece holds only through qvvRotationalRenderChanges.
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/render/qvvRotationalFieldRenderer.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvRotationalDebugView.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Verifier
{
namespace
{

// A renderer is kept while the render parameter stays this close.
constexpr float kRenderParameterTolerance = 1e-6f;
// Angle steps of the solid of revolution.
constexpr int32_t kRendererAngleSteps = 48;
// One render block per this many nails of the longer family.
constexpr int32_t kNailsPerRenderBlock = 10;

} // namespace

// The downcast relies on m_renderer holding nothing but a qvvRotationalFieldRenderer, which is
// what PrepareRenderer stores. PrepareRenderer tests IsNull before it uses the result.
qvvRotationalFieldRenderer* qvvUpdatedRenderable_RotationalFieldInstance::GetRendererIfAny() const
{
    return static_cast<qvvRotationalFieldRenderer*>(m_renderer.GetPointer());
}

// Brings the field up to date first, then prepares the renderer without calling Render. The
// reference points into m_renderer, so it ends with DropRenderer, for instance when a later call
// brings another render parameter.
qvvRotationalFieldRenderer& qvvUpdatedRenderable_RotationalFieldInstance::GetRenderer(
    int32_t turningAxis, const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
    float renderParameter)
{
    qvvDexelField2d& field = GetUpdatedRotationalFieldInstance(turningAxis, true);
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (settings->RotationalDebugView)
    {
        qvvRotationalDebugView view(field, m_turningAxis);
        view.DrawRotationalDebugView();
    }
    qvvRotationalFieldRenderer& renderer = PrepareRenderer(field, schemes, renderParameter);
    if (settings->RotationalConversionView)
        DrawRotationalConversion(field);
    return renderer;
}

// Same steps as GetRenderer, but Render runs before the conversion view, so that view is drawn
// after the surface.
void qvvUpdatedRenderable_RotationalFieldInstance::Draw(
    int32_t turningAxis, const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
    float renderParameter)
{
    qvvDexelField2d& field = GetUpdatedRotationalFieldInstance(turningAxis, true);
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (settings->RotationalDebugView)
    {
        qvvRotationalDebugView view(field, m_turningAxis);
        view.DrawRotationalDebugView();
    }
    PrepareRenderer(field, schemes, renderParameter).Render();
    if (settings->RotationalConversionView)
        DrawRotationalConversion(field);
}

qvvRotationalFieldRenderer& qvvUpdatedRenderable_RotationalFieldInstance::PrepareRenderer(
    qvvDexelField2d& field, const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
    float renderParameter)
{
    // The null test must stay first, since the comparison dereferences the renderer. With a stored
    // parameter of 0.5, a request for 0.5000005 keeps the renderer and 0.501 drops it, so that the
    // next step builds a new one.
    if (!m_renderer.IsNull() && std::fabs(GetRendererIfAny()->GetRenderParameter() -
                                          renderParameter) > kRenderParameterTolerance)
        DropRenderer();
    if (m_renderer.IsNull())
    {
        // Integer division rounds down and the inner 1 is the floor: 250 and 90 nails give 25 and
        // 9, hence 25 blocks, while 5 and 8 nails give 0 and 0, hence 1.
        const int32_t blocks =
            std::max(std::max(1, field.GetFieldX().GetCount() / kNailsPerRenderBlock),
                     field.GetFieldY().GetCount() / kNailsPerRenderBlock);
        // Field, block count and axis are handed over only here. A kept renderer gets none of them
        // again.
        m_renderer = misc::qvAutoPointer<qvvRotationalFieldRenderer>(new qvvRotationalFieldRenderer(
            field, blocks, m_turningAxis, renderParameter, kRendererAngleSteps));
        if (m_renderer.IsNull())
            misc::ThrowNullPointerAccess();
    }
    qvvRotationalFieldRenderer& renderer = *GetRendererIfAny();
    // Runs on every call, so a kept renderer follows a change of schemes too. A null pointer
    // stands for a freshly made default set.
    if (schemes.IsNull())
        renderer.SetColorSchemes(
            misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
    else
        renderer.SetColorSchemes(schemes);
    return renderer;
}

} // namespace Verifier
