/*
 * Prepares what a cut needs for one view of an extended-field workpiece: the tool trace in the
 * view's axes and the proxy that passes changes on for rendering. Both functions choose by the
 * same view constants, so the trace and the proxy of a cut must be made with the same view.
 */
#include "verifier/simulation/qvvViewTraces.h"

#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"

namespace Verifier
{

qvvRevolvedLinearToolTrace InView(const qvvRevolvedLinearToolTrace& trace, int view)
{
    if (view == qvvExtFieldWorkpiece::VIEW_YZX)
        return ToolTraceUtil::SwapToYZX(trace);
    if (view == qvvExtFieldWorkpiece::VIEW_ZXY)
        return ToolTraceUtil::SwapToZXY(trace);
    // The XYZ view lands here, as does any value that is neither YZX nor ZXY.
    return trace;
}

qvvExtFieldRenderUpdateProxy MakeRenderProxy(qvvExtFieldWorkpiece& workpiece, int view,
                                             bool smoothAnimation)
{
    if (!smoothAnimation)
        return qvvExtFieldRenderUpdateProxy();
    // The proxies tell the world axes of a view: XYZ, ZXY, YZX in mode order.
    int32_t mode = qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_1;
    if (view == qvvExtFieldWorkpiece::VIEW_ZXY)
        mode = qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_2;
    else if (view == qvvExtFieldWorkpiece::VIEW_YZX)
        mode = qvvExtFieldRenderUpdateProxy::UPDATE_VIEW_3;
    // The grid scalings and the origin belong to the single view, while the render cells come from
    // the workpiece as a whole.
    const qvvListSurface& surface = workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(view));
    qvvExtFieldRenderUpdateProxy proxy(mode, workpiece.GetRenderCells(), surface.GetXScaling(),
                                       surface.GetYScaling());
    // Nail heights count from the view's base.
    proxy.m_zOffset = surface.GetOrigin()[2];
    return proxy;
}

} // namespace Verifier
