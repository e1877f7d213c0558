#pragma once

#include "verifier/api/qvVeskanVerifier.h"

namespace Verifier
{

// The radial axis of a rotational field: every distance from the turning
// axis that the cross-section of two scalings (the axes perpendicular to the
// turning axis) reaches, each range running from origin to origin + count *
// step. The result lies on the grid of b and keeps its step.
qvVeskanVerifier::FieldCoordinateScaling
GetRadialRange(const qvVeskanVerifier::FieldCoordinateScaling& a,
               const qvVeskanVerifier::FieldCoordinateScaling& b);

// [start, start + length] widened outward to whole steps of the reference.
qvVeskanVerifier::FieldCoordinateScaling
SnapRangeToGrid(float start, float length,
                const qvVeskanVerifier::FieldCoordinateScaling& reference);

// At least two lines; the stored length is count * step.
qvVeskanVerifier::FieldCoordinateScaling MakeScaling(float start, float length, float step);

} // namespace Verifier
