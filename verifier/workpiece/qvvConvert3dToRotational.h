#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <cstdint>

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvSurfaceElementList;

// The rotational field of a turning workpiece: the material of one half
// meridian plane, read off the three ortho views. Field X (axial) has one
// line per axial position, its nails in distance from the axis; field Y
// (radial) one line per distance, its nails along the axis.
namespace qvvConvert3dToRotational
{

// The orientations of an adapter (qvvListSurfaceView). The adapter itself
// reads nail (i, j) of its own grid; what differs per orientation is how an
// element normal is read: a swapped adapter exchanges the x and y components.
// Every operation below is a template over one of these and must be given
// the orientation of the adapter it reads.
struct DirectOrientation
{
    static constexpr bool kSwapped = false;
    static constexpr qvvListSurfaceView::Orientation kOrientation = qvvListSurfaceView::DIRECT;
    // The normal component along the adapter's X axis, then along its Y axis.
    static float NormalAlongX(const qvvVertexData& data) { return data.m_normalX; }
    static float NormalAlongY(const qvvVertexData& data) { return data.m_normalY; }
};

struct SwappedOrientation
{
    static constexpr bool kSwapped = true;
    static constexpr qvvListSurfaceView::Orientation kOrientation = qvvListSurfaceView::SWAPPED;
    static float NormalAlongX(const qvvVertexData& data) { return data.m_normalY; }
    static float NormalAlongY(const qvvVertexData& data) { return data.m_normalX; }
};

// Distance from the turning axis of (u, v), in single precision without
// overflow of the squares (0 for (0, 0)).
float Radius(float u, float v);

// Nail (i, j) of the adapter; outside its grid: "Could not get dexel from
// dexelfield! Coordinates out of range!".
const qvvSurfaceElementList& GetAdapterNail(const qvvListSurfaceView& adapter, int32_t i,
                                            int32_t j);

// Whether every nail of each X line of the adapter cuts the same concentric
// surfaces, outermost first, each pair symmetric about the axis (the X axis
// of the adapter), within max(0.001 * Y length, tolerance).
template <class TOrientation> bool IsRotational(const qvvListSurfaceView& adapter, float tolerance);

// The test of a three-view workpiece for a turning axis (0 X, 1 Y, 2 Z): the
// main view directly and the side view swapped, with the workpiece
// tolerance. One view: "Please use 3ortho field for
// qvvConvert3dToRotational::IsRotational!".
bool IsRotational(qvvExtFieldWorkpiece& workpiece, int32_t turningAxis);

// Whether the adapter has a nail line through the axis: the floor or the
// ceiling of the Y index of coordinate 0 lies in [0, Y count).
bool HasCentralNailLine(const qvvListSurfaceView& adapter);
// The Y index whose coordinate is nearest to 0 (the ceiling on a tie);
// without one: "Cannot convert without central nail-line!".
int32_t GetCentralNailLine(const qvvListSurfaceView& adapter);

// Copies the nail line of the adapter through the axis into the 1d field,
// one source nail (i, central) into the field line nearest to its X
// coordinate, then clips the field nail to the field's range. Steps must
// agree within 1e-6.
template <class TOrientation>
void SetRotational_From_DexelLine(const qvvListSurfaceView& adapter, qvvDexelField1d& field);

// A fresh rotational field: axial scaling from the main view's direct
// adapter, radial scaling from the radial range of the parallel view's
// direct adapter; every nail holds its whole range as material.
misc::qvAutoPointer<qvvDexelField2d>
BuildRotationalField(const qvvListSurfaceView& mainAdapter,
                     const qvvListSurfaceView& parallelAdapter);

extern template bool IsRotational<DirectOrientation>(const qvvListSurfaceView&, float);
extern template bool IsRotational<SwappedOrientation>(const qvvListSurfaceView&, float);
extern template void SetRotational_From_DexelLine<DirectOrientation>(const qvvListSurfaceView&,
                                                                     qvvDexelField1d&);
extern template void SetRotational_From_DexelLine<SwappedOrientation>(const qvvListSurfaceView&,
                                                                      qvvDexelField1d&);

} // namespace qvvConvert3dToRotational
} // namespace Verifier
