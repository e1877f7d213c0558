#pragma once

#include "foundation/geometry/qvTPoint3d.h"

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvWorkpiece;
class qvvNailGroupField;

// Debug drawing of a dexel model's raw data over the normal rendering, with
// the fixed-function calls of the current GL context. The renderers call
// each drawing per render block with its cell ranges [x0, x1), [y0, y1),
// [z0, z1) when its setting is on; the drawings read the views and their
// own per-view switches ("ShowZNails", "ShowXNails", "ShowYNails") and the
// display clip box. Views are drawn in their own grid axes, the YZX view
// turned with RotateViewToX and the ZXY view with RotateViewToY. Nail colours:
// Z nails blue, X nails red, Y nails green; a nail still shared with its
// surface's default nail at half intensity. Every colour has alpha 127.

// "ShowSegments": material intervals as lines (line width 2), cut to the
// block's height range and the clip box.
void DrawNailSegments(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                      int z1);
// "ShowPoints": interval ends as points (point size 4).
void DrawNailPoints(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                    int z1);
// "ShowNormals": the normal at every interval end, as long as the smallest
// grid step times "NormalizedNormalsCoefficient". A zero normal throws
// cadcam 2189.
void DrawNailNormals(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                     int z1);
// "ShowCrossSections" (three views): per slice plane of the block that passes
// the clip box, the material contours that the nails of a view pair cut into
// it, with their corners rebuilt; lines of width 1. XYZ with YZX in the
// planes y = const (yellow, needs "ShowZNails" and "ShowXNails"), YZX with
// ZXY in z = const (cyan, "ShowXNails" and "ShowYNails"), ZXY with XYZ in
// x = const (magenta, "ShowYNails" and "ShowZNails"). Reading the nails makes
// the shared ones of those lines private.
void DrawCrossSections(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                       int z1);
// "DrawCubes" while the clip is active: grey outlines of the cells of the
// ranges that lie inside the clip box. The ranges must lie in the grid.
void DrawCellCubes(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1);
// "ShowDefects" (three views): yellow points of size 10 at the nodes where
// the three views disagree on material; answers their count and writes the
// debug line "Number of defects drawn: " count when there are any. The
// ranges must lie in the grid.
int DrawDefects(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1);

// "ShowNailGroups", one view's groups, in the colour and placement the
// caller set: per interval group the outline of each height range between
// two consecutive free intervals, i.e. where the group may hold material.
void DrawNailGroupBoxes(const qvvNailGroupField& groups);

// The engine's pick with "SelectClipDisplay" = halfWidth: stores in the
// selected display clip box the cells within halfWidth cells of the point on
// each axis, widened by a tenth of a step on both sides. It does not
// activate the box.
void SetDebugClipBoxAroundPoint(const cadcam::qvTPoint3d<float>& point, int halfWidth,
                                qvvWorkpiece& workpiece);

} // namespace Verifier
