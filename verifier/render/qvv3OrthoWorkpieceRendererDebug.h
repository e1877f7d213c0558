#pragma once

#include "verifier/render/qvv3OrthoWorkpieceRenderer.h"

namespace Verifier
{

class qvvSurfaceElementList;

// Shows the raw nails of the three-view dexel block instead of a surface:
// in every cell cube of the three grids the nail ends inside it as points
// (Z nails blue, X nails red, Y nails green) and, when it holds any, the
// cube's twelve edges in grey. Immediate mode, one Begin/End per point and
// line: meant for small regions under the debug clip.
class qvv3OrthoWorkpieceRendererDebug : public qvv3OrthoWorkpieceRenderer
{
public:
    qvv3OrthoWorkpieceRendererDebug();
    ~qvv3OrthoWorkpieceRendererDebug() override;

    // Cells x0 <= x < x1, y0 <= y < y1 (clamped to -1 and the nail counts)
    // and every layer from -1 on; the scale argument is not used.
    void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale, int x0, int x1,
                   int y0, int y1) override;
    void DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale,
                            int x0, int x1, int y0, int y1) override;

    // x0, x1, y0, y1, z0, z1 of the last draw.
    const float* GetCellRange() const { return m_cellRange; }

protected:
    void DrawCells();
    // A point of size 5 at the world position.
    void DrawPoint(const float position[3], const qvvColor& colour) const;
    // A line between two grid positions, mapped by the cell lengths and the
    // origin.
    void DrawLine(const float a[3], const float b[3], const qvvColor& colour) const;

private:
    // The ends of one nail within [from, to] (heights along the nail) as
    // points; position holds the other two coordinates and gets the height
    // at index along. The number drawn.
    int DrawNailEnds(const qvvSurfaceElementList* nail, float from, float to, float position[3],
                     int along, const qvvColor& colour) const;

    // Z nails at the vertical edges of corners 0..3, X nails at the x edges
    // from corners 0, 3, 7, 4, Y nails at the y edges from corners 0, 4, 5,
    // 1.
    const qvvSurfaceElementList* m_nails[12];
    float m_cellRange[6];
};

} // namespace Verifier
