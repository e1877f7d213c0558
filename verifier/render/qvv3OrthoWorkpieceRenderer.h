#pragma once

#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <cstdint>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// Draws the three-view dexel block in immediate mode into the display list
// the output has opened for a render block: the dexel marching-cubes walk
// over the block's cells, flat faces merged, every triangle split at its
// sharp edges when the colour-scheme set shows them, the crease and stock
// box edges as lines. Rebuilt from the nails at every call; the model is
// only read.
class qvv3OrthoWorkpieceRenderer : public qvvWorkpieceRenderer, public qvvDexelCubeWalk
{
public:
    // Values of "DumpNailSegmentsToTriangleLines ".
    enum DumpMode
    {
        DUMP_SURFACE = 0,
        DUMP_SEGMENT_TRIANGLES = 1,
        DUMP_SEGMENT_POINTS = 2,
        DUMP_NOTHING = 3
    };
    // Width of the dump-mode triangles in workpiece tolerances.
    static constexpr float kSegmentTriangleWidth = 10.0f;

    qvv3OrthoWorkpieceRenderer();
    ~qvv3OrthoWorkpieceRenderer() override;

    // Cells -1 to the (truncated) nail counts, so that the open cells outside
    // the outermost nails close the block's sides.
    void DrawAll(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    // Cells colStart <= x < colEnd, rowStart <= y < rowEnd, clamped to -1 and
    // the nail counts.
    void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale, int colStart,
                   int colEnd, int rowStart, int rowEnd) override;
    // The stock box of the block in the colour of its first nail element;
    // nothing when the block holds none.
    void DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale,
                            int colStart, int colEnd, int rowStart, int rowEnd) override;

    // colStart, colEnd, rowStart, rowEnd of the last call, clamped.
    const float* GetRange() const { return m_range; }

protected:
    // The workpiece as a dexel block with three views, its colour-scheme
    // set, scale and origin.
    qvvExtFieldWorkpiece& BeginBlock(qvvWorkpiece& workpiece, const float* origin,
                                     const float* scale);
    // The lines of the collected edge points, each segment's ends in a fixed
    // order, unlit and without stencil writes.
    void DrawEdgeSegments(const qvvColor& colour) const;
    // The stock box (within the constraint box) cut to the block's columns
    // and rows; its edges go to the edge points.
    void DrawStockBox(int colStart, int colEnd, int rowStart, int rowEnd);

    bool IsColumnWalked(float x) const override;
    bool IsRowWalked(float y) const override;
    void MapToWorld(Vertex& vertex) const override;

    qvvExtFieldWorkpiece* m_dexelWorkpiece = nullptr;
    float m_range[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    void DrawSurfacePass();
    void DrawOverlays();
    void DumpNailSegments(int mode);
    // Field-space vertex pair as points, mapped and held in the debug box.
    void EmitVertexPair(const Vertex& a, const Vertex& b);
    void DrawFieldData();
    // "DumpNailSkipStep" + 1, at least 1.
    static float NailStep();
};

} // namespace Verifier
