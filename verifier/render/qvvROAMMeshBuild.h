#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

namespace Verifier
{
namespace Roam
{

// The ROAM outputs collect into a working qvvVertexDataMesh: three points of
// its own per triangle, in corner order, and one record per triangle whose
// indices stay unassigned until MergeWorkingMesh.

// Drops a triangle with an edge shorter than the degenerate length; a corner
// that is not finite throws misc::qvException 3514 "Operation failed because
// meshes have infinity points" and leaves the mesh as it was.
void AddMeshTriangle(qvvVertexDataMesh& mesh, const qvvVertexDataPoint& p0,
                     const qvvVertexDataPoint& p1, const qvvVertexDataPoint& p2,
                     const qvvPoint3f& normal);

// Equal in every field, bit for bit as floats compare.
bool IsSameVertexData(const qvvVertexData& a, const qvvVertexData& b);

// The final mesh: corners sorted by position (stable), and a corner shares
// the point before it when both position and vertex data are equal. An
// empty working mesh gives an empty mesh.
misc::qvAutoPointer<qvvVertexDataMesh> MergeWorkingMesh(const qvvVertexDataMesh& mesh,
                                                        measures::qvUnitsFactory::Units units);

} // namespace Roam
} // namespace Verifier
