#pragma once

#include "foundation/geometry/qvTVector3.h"

namespace mathdef
{

// The unsigned angle between two vectors in radians, 0 to pi; neither needs
// to be of unit length.
double AngleBetween(const qvTVector3<double>& a, const qvTVector3<double>& b);

} // namespace mathdef
