#pragma once

namespace veskan
{

// Colour components closer than this are the same colour.
constexpr double kColorComponentTolerance = 1e-6;

} // namespace veskan
