#pragma once

#include "verifier/collision/profWerkzeug.h"

#include <memory>

// The tool pieces the collision-primitive parameters build for their
// envelope checks. Heights are along the tool axis from the profile offset.

namespace cc
{

// A cylinder when the radii agree within 1e-9, else the cone class of the
// radius order and the height. Throws prof::Werkzeugfehler for a height or
// radius below 1e-9.
std::unique_ptr<prof::Werkzeug> MakeConeProfile(double height, double bottomRadius,
                                                double topRadius, double offset);

// The barrel over the chord from (offset, bottomRadius) to (offset + height,
// topRadius) with an arc of arcRadius bulging away from the axis; a
// practically straight arc gives the cone or cylinder. Throws
// prof::Werkzeugfehler when the values describe no barrel.
std::unique_ptr<prof::Werkzeug> MakeBarrelProfile(double bottomRadius, double topRadius,
                                                  double height, double arcRadius, double offset);

// A lens, with a flat middle unless flatRadius is exactly 0. Throws
// prof::Werkzeugfehler for a height or width below 1e-9.
std::unique_ptr<prof::Werkzeug> MakeLensProfile(double lensHeight, double width, double flatRadius,
                                                double offset);

} // namespace cc
