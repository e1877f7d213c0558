#pragma once

namespace Verifier
{

// Height-field triangle rasterizer, all in grid units (one node per unit).
// Vertices this close in y are one row: the smaller x comes first.
constexpr float kRasterSortTolerance = 0.001f;
// A triangle whose y extent is at most this has no area.
constexpr float kRasterFlatTolerance = 0.000001f;
// Split point and middle vertex this close in x: no area; an edge or half
// of a y (or x, z) difference this small counts as flat.
constexpr float kRasterEdgeTolerance = 0.001f;
// Row bounds are taken this much inside the half ...
constexpr float kRasterRowTolerance = 0.00001f;
// ... and column bounds this much outside the row.
constexpr float kRasterColumnTolerance = 0.001f;

// Output device: a list or mesh alpha of at most this magnitude is opaque.
constexpr float kOpaqueAlphaTolerance = 1e-6f;

} // namespace Verifier
