/*
 * Declares both approximation classes through one macro, each paired with the mill whose profile
 * it builds.
 */
#pragma once

#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTypedToolApproximation.h"

namespace cadcam
{

QV_TYPED_APPROXIMATION(qvBarrelMillApproximation, qvBarrelMill)
QV_TYPED_APPROXIMATION(qvConvexTipMillApproximation, qvConvexTipMill)

} // namespace cadcam
