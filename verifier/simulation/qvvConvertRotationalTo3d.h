#pragma once

#include "verifier/simulation/qvvTListSurface_NailSetAdapter.h"

namespace Verifier
{

class qvvDexelField2d;

// Takes what a lathe tool removed from a rotational field (the field's
// material is what is left) out of the nails of the three views of an
// extended-field workpiece, in the frame whose turning axis is X. The field
// is only read; the adapters' counters and group marks are updated from the
// OpenMP workers.
namespace qvvConvertRotationalTo3d
{

// Nails perpendicular to the axis, first radial view: the adapter's first
// axis is the axial axis, which must match the field's axial scaling (else
// "Rotational-scaling does not match underlying x-scaling of dexel-field in
// SubtractInvertedRotational_From3d_YorZNails!", thrown before any nail is
// touched). True when a nail changed.
bool SubtractInvertedRotational_From3d_YorZNails(const qvvDexelField2d& field,
                                                 qvvListSurfaceNailSetAdapter& adapter);
// The second radial view, through the exchanged copy of its adapter: the
// first, interleaved axis is the axial axis.
bool SubtractInvertedRotational_From3d_YorZNails(const qvvDexelField2d& field,
                                                 qvvListSurfaceNailSetAdapterExchanged& adapter);

// Nails parallel to the axis (the axial view), through the exchanged copy of
// its adapter: each nail at radius R loses what the profile's boundary at R
// leaves outside the material. True when a nail changed.
bool SubtractInvertedRotational_From3d_XNails(const qvvDexelField2d& field,
                                              qvvListSurfaceNailSetAdapterExchanged& adapter);

} // namespace qvvConvertRotationalTo3d
} // namespace Verifier
