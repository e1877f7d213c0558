#pragma once

#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"

namespace Verifier
{

class qvvExtFieldWorkpiece;

// A trace in the coordinates of a view of an extended field (XYZ unchanged).
qvvRevolvedLinearToolTrace InView(const qvvRevolvedLinearToolTrace& trace, int view);

// The render-update proxy of a view: one that updates nothing without smooth
// animation, else one that marks the changed cells in world coordinates.
qvvExtFieldRenderUpdateProxy MakeRenderProxy(qvvExtFieldWorkpiece& workpiece, int view,
                                             bool smoothAnimation);

} // namespace Verifier
