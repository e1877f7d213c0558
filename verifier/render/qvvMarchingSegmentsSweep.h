#pragma once

#include "verifier/render/qvvDexelCaseTable.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvSurfaceElementList;
struct qvvSurfaceElement;

// Takes the triangles of a marching-segments sweep, in field space (x nail
// column, y nail row, z height above the field bottom; the outermost columns
// and rows that can hold material at the stock's faces instead).
class qvvMarchingSegmentsSink
{
public:
    typedef qvvVertexDataPoint Vertex;

    virtual ~qvvMarchingSegmentsSink() = default;
    virtual void AddSweepTriangle(const Vertex& a, const Vertex& b, const Vertex& c) = 0;
};

// The surface of a one-view nail field, swept in blocks of 2 x 2 nails from
// the top down, one material boundary per step: each step is one layer of a
// dexel cube whose case comes from the cube case table. Flat caps of the
// first layers are merged into strips along a column and into areas across
// columns. The marching-segments triangulator and the extended-field
// renderer share it; only their sinks and side-wall bounds differ.
//
// All state of a block lives here, so a sweep allocates nothing.
class qvvMarchingSegmentsSweep
{
public:
    typedef qvvVertexDataPoint Vertex;

    // Layers whose flat caps are merged.
    static constexpr int kMergedLayers = 8;

    qvvMarchingSegmentsSweep();

    // Blocks with origins xMin <= x < xMax and yMin <= y < yMax, in steps of
    // one. A triangle lying wholly in x = 0, y = 0, x = wallX or y = wallY is
    // a side wall at the field border and gets value -1 on its vertices.
    void Run(const qvvExtFieldWorkpiece& workpiece, float xMin, float xMax, float yMin, float yMax,
             float wallX, float wallY, qvvMarchingSegmentsSink& sink);
    // The blocks between consecutive nodes of the ascending nail columns
    // and rows: a coarser grid of the same field when nodes are left out.
    void Run(const qvvExtFieldWorkpiece& workpiece, const std::vector<float>& columns,
             const std::vector<float>& rows, float wallX, float wallY,
             qvvMarchingSegmentsSink& sink);
    // The nodes of the blocks with origins first <= x < end, one nail apart:
    // every stride-th nail (counted from 0) and those a stride leaving them
    // out would change: the ends, the nail before the end (a wall there),
    // the field's first and last nails and the outermost nails of the
    // stock's faces with their outer neighbours. All nodes for stride 1.
    static std::vector<float> StrideNodes(const qvvExtFieldWorkpiece& workpiece, int axis,
                                          float first, float end, int stride);

private:
    struct Slot
    {
        Vertex m_corners[4];
        uint8_t m_case = 0;
    };

    // The outermost nails that can hold material stand for the stock's faces:
    // the grid's margin keeps the nails beyond them empty, so a wall on them
    // would lie up to a cell inside the stock. Node positions in field space.
    struct StockFaces
    {
        bool m_active = false;
        float m_lowNode = 0.0f;
        float m_lowFace = 0.0f;
        float m_highNode = 0.0f;
        float m_highFace = 0.0f;

        void SetUp(float margin, float size, float nailCount);
        float Place(float node) const;
    };

    void SweepBlock(float x0, float x1, float y0, float y1);
    void AdvanceCorners();
    // Whether corner k is at an element of its nail, and that element.
    bool HasCurrent(int k) const;
    const qvvSurfaceElement& Current(int k) const;
    // Whether corner k has an element just below its current position.
    bool HasBelow(int k) const;
    const qvvSurfaceElement& Below(int k) const;
    bool IsFlatBlock() const;
    void MakeCornerVertex(int k, const qvvSurfaceElement& element, Vertex& vertex) const;
    // The vertex of a cube edge for the current step; false when the edge
    // gives none.
    bool EdgeVertex(int edge, Vertex& vertex) const;
    void EmitTableTriangles();
    void HandleFlatCap(int layer);
    void Flush(int32_t& flag, const Slot& slot);
    void SettleAreas();

    const qvvExtFieldWorkpiece* m_workpiece;
    qvvMarchingSegmentsSink* m_sink;
    float m_wallX;
    float m_wallY;
    StockFaces m_facesX;
    StockFaces m_facesY;
    // Nail columns and rows of the current block's corners.
    float m_x;
    float m_y;
    float m_xNext;
    float m_yNext;
    const qvvSurfaceElementList* m_nails[4];
    // Index of each corner's current element; the element count before the
    // first step, negative once the nail is used up (or missing).
    int32_t m_count[4];
    bool m_stepParity;
    uint8_t m_case;
    int32_t m_stripFlags[kMergedLayers];
    Slot m_strips[kMergedLayers];
    int32_t m_areaFlags[kMergedLayers];
    Slot m_areas[kMergedLayers];
    // Own copy: the flat-quad diagonal is rewritten per block and step.
    qvvDexelCaseTable m_table;
};

} // namespace Verifier
