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

// Height-field renderers. Heights (world units) this close are one height:
// flat blocks, plateau nails, rims and corners at a reference height.
constexpr float kHeightFieldHeightTolerance = 0.00001f;
// Field heights of the bottom of the border walls (cut by the output's clip
// plane at the workpiece bottom) and of an untouched block's stock box.
constexpr float kHeightFieldWallBottom = -1000.0f;
constexpr float kStockBoxBottom = -10.0f;
// Quadtree mesher: normals and edges within this angle (degrees) of one
// plane are flat.
constexpr float kQuadtreeFlatAngle = 2.5f;
// A triangle whose face normal meets its first corner's normal at a dot
// product of at most this is flat shaded.
constexpr float kQuadtreeSmoothDot = 0.5f;
// Rims of steep walls, in grid units: a flat-shaded triangle spanning more
// than this in height marks its edges that rise less than the rim rise
// between ends whose normals point up by more than the rim normal z.
constexpr float kQuadtreeRimSpan = 4.0f;
constexpr float kQuadtreeRimRise = 1.0f;
constexpr float kQuadtreeRimNormalZ = 0.9f;
// Block mesh: a move shorter than this is a point.
constexpr float kToolPathPointLength = 1e-6f;
// Sharp-edge splitter: planes whose normals' cross product has a component
// sum below this are parallel, and so is a line whose direction meets a
// plane's normal at a dot product below it.
constexpr double kSplitParallelTolerance = 1e-8;
// Dexel walk: the top crossing is taken this far below its height, so that
// an element on a layer plane belongs to the layer below it.
constexpr float kWalkCrossingOffset = 0.0001f;

// ROAM output: a top triangle whose unit face normal has a z below this is
// drawn flat shaded, with vertices of its own.
constexpr float kRoamSmoothNormalZ = 0.7f;
// A mesh triangle with an edge whose squared length is below this is dropped.
constexpr float kRoamDegenerateEdge2 = 1e-24f;

// Section planes: a normal component below this does not give the offset.
constexpr float kSectionAxisTolerance = 1e-5f;
// Added to each section offset, so the cut face lies just inside the kept side.
constexpr float kSectionShiftBias = 1e-5f;
// The bottom clip plane lies this far above the workpiece bottom.
constexpr float kBottomClipLift = 0.0001f;
// A cap normal this close to z takes x as its reference axis.
constexpr float kCapAxisTolerance = 0.0001f;

} // namespace Verifier
