#pragma once

#include "verifier/render/qvvMarchingSegmentsSweep.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <cstdint>
#include <vector>

class qvvEngineDebug;

namespace Verifier
{

class qvvExtFieldWorkpiece;
struct qvvSurfaceElement;

// Draws the one-view extended field block by block in immediate mode, as
// the output compiles it into display lists: the marching-segments sweep
// with every triangle coloured and sent to GL. The debug setting
// "DumpNailSegmentsToTriangleLines " shows the raw nail segments instead:
// 1 as thin quads, 2 as lines, 3 the nails of every view as lines or points.
class qvvExtWorkpieceRenderer : public qvvWorkpieceRenderer, private qvvMarchingSegmentsSink
{
public:
    // Triangles flatter than this (|n.z| of the unit face normal) keep
    // their vertex normals; steeper ones are flat shaded.
    static constexpr float kSmoothNormalZ = 0.23f;
    // Width of the debug quads, in lengths of the workpiece tolerance.
    static constexpr float kSegmentQuadWidth = 10.0f;
    static constexpr int kMaxNailStride = 16;

    qvvExtWorkpieceRenderer();
    ~qvvExtWorkpieceRenderer() override;

    // The whole field with its border walls.
    void DrawAll(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    // Blocks x0 <= x < x1, y0 <= y < y1 with x0, y0 at least -1 and x1, y1
    // at most the nail counts.
    void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale, int x0, int x1,
                   int y0, int y1) override;

    // The surface samples every stride-th nail and the nails that keep its
    // walls in place (qvvMarchingSegmentsSweep::StrideNodes); 1, the
    // default, every nail. The output picks the stride from the picture's
    // pixel size, up to the limit, and names the block it draws next so
    // that a block drawn at another stride is drawn again.
    void SetNailStride(int stride) { m_nailStride = stride < 1 ? 1 : stride; }
    int GetNailStride() const { return m_nailStride; }
    void SetNailStrideLimit(int limit) { m_nailStrideLimit = limit < 1 ? 1 : limit; }
    int GetNailStrideLimit() const { return m_nailStrideLimit; }
    void SetCurrentBlock(int32_t block) { m_currentBlock = block; }
    // The stride of the block's last surface drawing; 0 before the first.
    int GetBlockStride(int32_t block) const
    {
        return block >= 0 && static_cast<size_t>(block) < m_blockStrides.size()
                   ? m_blockStrides[static_cast<size_t>(block)]
                   : 0;
    }

private:
    void AddSweepTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;
    // Field-space vertices, mapped to world, coloured and emitted.
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    qvvColor VertexColor(const qvvVertexData& data) const;
    void DrawSegmentQuads(int64_t step);
    void DrawSegmentLines(int64_t step);
    void DrawViewSegments(int64_t step, const qvvEngineDebug& settings);
    Vertex ElementVertex(float x, float y, const qvvSurfaceElement& element) const;

    qvvMarchingSegmentsSweep m_sweep;
    qvvExtFieldWorkpiece* m_field;
    float m_x0;
    float m_x1;
    float m_y0;
    float m_y1;
    // "UseFlatShading", read once per block.
    bool m_flatShading;
    int m_nailStride = 1;
    int m_nailStrideLimit = kMaxNailStride;
    int32_t m_currentBlock = -1;
    std::vector<int> m_blockStrides;
};

} // namespace Verifier
