#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvListSurface;

// The axis order of a dexel view: the third coordinate runs along its nails.
enum qvvDepthView : int32_t
{
    // (x, y, z)
    QVV_DEPTH_VIEW_XYZ = 0,
    // (z, x, y)
    QVV_DEPTH_VIEW_ZXY = 1,
    // (y, z, x)
    QVV_DEPTH_VIEW_YZX = 2
};

qvvPoint3f PermuteToView(const qvvPoint3f& point, qvvDepthView view);

// A mesh with default vertex data at every point; triangles (indices and
// normals) and units are copied. A missing point or triangle list throws
// "Accessing QV_NULL pointer".
misc::qvAutoPointer<qvvVertexDataMesh>
ConvertToVertexDataMesh(const cadcam::qvContainerMesh<float>& mesh);

// Adds the vector to every point; nothing for a vector not longer than 1e-6.
void TranslateMesh(qvvVertexDataMesh& mesh, const qvvPoint3f& vector);

// The depth rasterization of a closed mesh, given in the view's local
// coordinates, into one view: every triangle with an area in the nail plane
// is scanned into depth samples; triangles flat in the nail plane mark the
// bottom or top faces at the lowest and highest flat height. With flip the
// samples carry the negated triangle normals.
void RasterizeVertexMeshIntoView(qvvListSurface& surface, qvvDepthView view,
                                 const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip);

// The flat triangles of a view (indices into the mesh) between the lowest and
// highest flat height; sets up the view's default, min and max nails first.
void RasterizeFlatTriangles(qvvListSurface& surface, qvvDepthView view,
                            const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip,
                            const std::vector<uint32_t>& flatTriangles, float lowest,
                            float highest);

// Closes a rasterization of the view: no cell keeps pointing at the shared
// min or max nail.
void FinishRasterization(qvvListSurface& surface);

// The views in parallel OpenMP sections on min(physical cores, 3) threads:
// section 0 the XYZ view, 1 the ZXY view, 2 the YZX view (null views are
// skipped). The first error of a section is thrown after the join.
void RasterizeVertexMeshIntoViews(qvvListSurface* xyz, qvvListSurface* zxy, qvvListSurface* yzx,
                                  const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip);

} // namespace Verifier
