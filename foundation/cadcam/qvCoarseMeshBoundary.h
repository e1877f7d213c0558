#pragma once

#include "foundation/cadcam/qvOpenMeshTraits.h"
#include "foundation/geometry/qvTBoundSegment.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <vector>

// One boundary edge; the point octree holds shared pointers to these.
struct patchSegsStruct
{
    misc::qvAutoPointer<qvTBoundSegment<double>> segment;
    bool used = false;
};

typedef std::vector<int32_t> qvBoundaryLoop;
typedef std::vector<cadcam::qvTPoint3d<double>> qvBoundaryPolyline;

// A few closed polylines around the open border of the mesh; each ends with
// its first point. Recomputes the mesh's face normals.
std::vector<qvBoundaryPolyline> GetCoarseBoundary(qvOpenTriMesh& mesh, double tolerance,
                                                  double firstTolerance);

// The vertex loops of the boundary, walked along the face side of each
// boundary edge. Every walk ends: at its start edge, at an edge already
// walked, or after as many steps as there are halfedges.
void CollectBoundaryLoops(qvOpenTriMesh& mesh, const OpenMesh::EPropHandleT<int>& marks,
                          std::vector<qvBoundaryLoop>& loops);

std::vector<qvBoundaryPolyline> BoundaryLoopsToPoints(const qvOpenTriMesh& mesh,
                                                      const std::vector<qvBoundaryLoop>& loops);

// Cancels edges that occur twice, trims edges that run within the tolerance
// of others and chains the rest into polylines.
void BuildCoarseBoundary(const std::vector<qvBoundaryPolyline>& loops, double tolerance,
                         std::vector<qvBoundaryPolyline>& polylines);

// Removes repeated points and spikes next to edges shorter than the
// tolerance. A closed polyline left with fewer than 3 points comes back
// empty.
void SimplifyBoundaryPolyline(qvBoundaryPolyline& polyline, double tolerance);
