#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/util/qvvColor.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// Renders the dexel block (three-view extended field) cube by cube. A nail
// box below is a range of nail indices [x0, x1] x [y0, y1] x [z0, z1] along
// the world axes.
class qvvExtFieldRenderManager
{
public:
    typedef cadcam::qvTPoint3d<float> Point;

    // One exported triangle of the stock box: three world corner points.
    struct CornerTriangle
    {
        Point m_corners[3];
    };

    explicit qvvExtFieldRenderManager(qvvExtFieldWorkpiece* workpiece);
    ~qvvExtFieldRenderManager();
    qvvExtFieldRenderManager(const qvvExtFieldRenderManager&) = delete;
    qvvExtFieldRenderManager& operator=(const qvvExtFieldRenderManager&) = delete;

    // An untouched cell into the display list being compiled: the part of
    // the stock box inside the cell as quads in the colour of the first nail
    // element of the box (nothing when there is none), and, when the
    // colour-scheme set shows sharp edges, the box edges through the cell.
    void DrawUntouchedCell(qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0,
                           int32_t y1, int32_t z0, int32_t z1);
    // The faces of the (clipped) material box that pass through the cell,
    // and the box edges through it collected into the edge segments.
    void DrawStockBoxFaces(qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0,
                           int32_t y1, int32_t z0, int32_t z1);
    // The faces of the (clipped) stock geometry box inside the cell as
    // triangles, two per face piece, for exports.
    void CollectUntouchedCellTriangles(const qvvExtFieldWorkpiece& workpiece, int32_t x0,
                                       int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                                       std::vector<CornerTriangle>& triangles) const;
    // The collected segments as unlit lines.
    void DrawEdgeSegments() const;

    // Two points per segment.
    const std::vector<Point>& GetEdgeSegments() const { return m_edgeSegments; }
    qvvExtFieldWorkpiece* GetWorkpiece() const { return m_workpiece; }

private:
    std::vector<Point> m_edgeSegments;
    qvvExtFieldWorkpiece* m_workpiece;
};

// The scheme colour of the first nail element inside the half-open cell box
// [x0, x1) x [y0, y1) x [z0, z1) (clamped to the field): XYZ nails first,
// then ZXY, then YZX. False, colour unchanged, when no element is inside.
// Needs the workpiece's colour-scheme set ("Accessing QV_NULL pointer").
bool FindFirstMaterialColor(const qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1,
                            int32_t y0, int32_t y1, int32_t z0, int32_t z1, qvvColor& colour);

} // namespace Verifier
