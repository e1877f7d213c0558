#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>

namespace Verifier
{
class qvvListSurface;
class qvvToolElement;
} // namespace Verifier

namespace Korbel
{

// What a swept-profile cut stamps into the boundaries it leaves, and where
// it reports its changes; one context and proxy per field.
struct SweptProfileCut
{
    Verifier::qvvCutMarker m_marker;
    Verifier::qvvCuttingResultContext m_results[3];
    Verifier::qvvExtFieldRenderUpdateProxy m_renderUpdate[3];
};

// Takes from the nails the material the element's revolved profile sweeps on
// the move from start to end (orientation turning spherically). fields are
// the views with nails along z, x and y, in that order; a null one is
// skipped. Only the cells the move box covers are visited. True when a nail
// changed. A null point in the element's polygonised profile throws
// "Accessing QV_NULL pointer".
bool SubtractSweptProfile(Verifier::qvvListSurface* const fields[3],
                          const MATH::Frame<float>& start, const MATH::Frame<float>& end,
                          const Verifier::qvvToolElement& element,
                          const cadcam::qv3dBoundingBox<float>& moveBox,
                          const SweptProfileCut& cut);

} // namespace Korbel
