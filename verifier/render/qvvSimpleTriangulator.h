#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/render/qvvBlockBuffers.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <array>
#include <cstdint>
#include <exception>
#include <vector>

namespace Verifier
{

class qvvFieldWorkpiece;
struct qvvSurfaceElement;

// The renderer of the height-field workpiece. Each render block's surface is
// drawn from its block buffers when the driver has them, else in immediate
// mode through the quadtree mesher; blocks touching the field border get
// vertical walls, untouched blocks a plain stock box. The surface is open at
// the bottom: the output clips it at the workpiece bottom and closes it with
// DrawBottomCap.
class qvvSimpleTriangulator : public qvvWorkpieceRenderer
{
public:
    typedef std::array<uint32_t, 3> Triangle;
    typedef cadcam::qvTPoint3d<float> Vector;
    typedef std::array<float, 3> Point;

    // A cut wall's normal as "DebugDrawings" shows it: the corner, its
    // nearest tool-path point at the corner's height and the normal's tip.
    struct NormalTrace
    {
        Vector m_corner;
        Vector m_nearest;
        Vector m_tip;
    };

    // What a block's buffers are made of, worked out apart from GL so that
    // blocks can be built side by side: a flat block is one quad in the
    // colour of its first nail; any other one vertices, triangles, the edge
    // lines and the normal traces, drawn and uploaded afterwards.
    struct BlockMesh
    {
        bool m_flat = false;
        qvvColor m_flatColor;
        std::vector<qvvBufferVertex> m_vertices;
        std::vector<Triangle> m_triangles;
        std::vector<Point> m_edgePoints;
        std::vector<NormalTrace> m_normalTraces;
    };

    // A render block for PrepareBlockMeshes: its index among the blocks and
    // its nails as DrawBlock takes them.
    struct BlockRequest
    {
        int32_t m_block;
        int m_colStart;
        int m_colEnd;
        int m_rowStart;
        int m_rowEnd;
    };

    qvvSimpleTriangulator();
    ~qvvSimpleTriangulator() override;

    bool NeedsBottomCap() const override { return true; }
    // Every nail of the field: columns 0 .. x count - 1, rows 0 .. y count - 1.
    void DrawAll(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    // The bottom quad of the given workpiece with the given origin and scale.
    void DrawBottomCap(qvvWorkpiece& workpiece, const float* origin, const float* scale) override;
    // Nail columns and rows, both ends included; ends beyond the field are
    // taken back to its last nail, starts below 0 to 0.
    void DrawBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale, int colStart,
                   int colEnd, int rowStart, int rowEnd) override;
    void DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin, const float* scale,
                            int colStart, int colEnd, int rowStart, int rowEnd) override;

    // The block buffers as the output drives them: the block count before a
    // frame, the current block before each block.
    qvvBlockBuffers& GetBlockBuffers() { return m_buffers; }
    const qvvBlockBuffers& GetBlockBuffers() const { return m_buffers; }
    void SetBlockCount(int32_t count) { m_buffers.SetBlockCount(count); }
    // The threads that build block meshes; 0, the default, takes the
    // library's OpenMP count.
    void SetThreadCount(int32_t threads) { m_threadCount = threads; }
    // Builds the meshes of the blocks side by side, when the blocks are
    // drawn from buffers: the DrawBlock of such a block then draws and
    // uploads what was built (and throws what its build threw). Nothing of
    // GL is touched; the prepared meshes stay until dropped.
    void PrepareBlockMeshes(qvvWorkpiece& workpiece, const float* origin, const float* scale,
                            const std::vector<BlockRequest>& blocks);
    void DropPreparedBlockMeshes() { m_prepared.clear(); }
    // The surface of a block's buffers samples every stride-th nail (and the
    // block's last ones); 1, the default, every nail. The output picks the
    // largest stride whose cells stay within a pixel of the picture.
    void SetNailStride(int stride) { m_nailStride = stride < 1 ? 1 : stride; }
    int GetNailStride() const { return m_nailStride; }
    // The stride of the block's last buffer build; 0 before the first.
    int GetBlockStride(int32_t block) const
    {
        return block >= 0 && static_cast<size_t>(block) < m_blockStrides.size()
                   ? m_blockStrides[static_cast<size_t>(block)]
                   : 0;
    }
    // first, first + stride, ... below last, then last; empty when last < first.
    static std::vector<int> StrideNails(int first, int last, int stride);
    // The largest power of two up to kMaxNailStride whose run of nails
    // spans at most one pixel anywhere on the box of field points
    // (columns, rows, heights) under the column-major matrices and viewport;
    // 1 when a corner lies behind the eye or the matrices are degenerate.
    static constexpr int kMaxNailStride = 16;
    static int ChooseNailStride(const double modelView[16], const double projection[16],
                                const int viewport[4], const float* origin, const float* scale,
                                const float boxLow[3], const float boxHigh[3]);
    // The largest stride the output may pick; 1 draws the full nail grid.
    void SetNailStrideLimit(int limit) { m_nailStrideLimit = limit < 1 ? 1 : limit; }
    int GetNailStrideLimit() const { return m_nailStrideLimit; }
    void SetCurrentBlock(int32_t block) { m_buffers.SetCurrentBlock(block); }
    void CreateBlockBuffers() { m_buffers.CreateBlockBuffers(); }
    void DrawBlockBuffers() const { m_buffers.DrawBlockBuffers(); }
    void ReleaseBlockBuffers() { m_buffers.ReleaseBlockBuffers(); }

    // World points, taken in pairs as the edge lines of the last block.
    const std::vector<Point>& GetEdgePoints() const { return m_edgePoints; }

    // The pieces of a block, with the state of the current draw call.
    void DrawSideWalls(int colStart, int rowStart, int colEnd, int rowEnd);
    void DrawStockBox(qvvWorkpiece& workpiece, const float* scale, const float* origin,
                      int colStart, int colEnd, int rowStart, int rowEnd);
    void DrawEdgeLines();
    void DrawImmediate(int colStart, int rowStart, int colEnd, int rowEnd);
    // The block's mesh (prepared, or built here), its edge lines and normal
    // traces drawn, its buffers uploaded.
    void BuildBlockBuffers(int colStart, int rowStart, int colEnd, int rowEnd);
    // The GL-free half of BuildBlockBuffers, with the state of the current
    // draw call; safe on several threads at once.
    void BuildBlockMesh(int colStart, int rowStart, int colEnd, int rowEnd, BlockMesh& mesh) const;

    // The resolving passes of the block mesh: each appends three vertices of
    // its own and one triangle per triangle it is given; edge lines go to
    // the edge points, normal traces are drawn.
    void ResolveColorSplitTriangles(std::vector<Triangle>& triangles,
                                    std::vector<qvvBufferVertex>& vertices,
                                    const std::vector<Triangle>& colorSplitTriangles);
    void ResolveSteepTriangles(std::vector<Triangle>& triangles,
                               std::vector<qvvBufferVertex>& vertices,
                               const std::vector<Triangle>& steepTriangles);
    qvvColor ChooseDeviationModeColor(const Triangle& triangle,
                                      const std::vector<qvvBufferVertex>& vertices) const;
    // Unit (b - a) x (c - b); (0, 0, 1) for a degenerate triangle.
    static Vector TriangleFaceNormal(const Triangle& triangle,
                                     const std::vector<qvvBufferVertex>& vertices);
    // The downhill direction around a nail (z = 0); zero within radius of
    // the field border.
    Vector NailNeighbourhoodSlope(int radius, int column, int row) const;
    // No neighbour is higher; false on the outermost ring of nails.
    bool IsPlateauNail(int column, int row) const;

private:
    // Keeps the workpiece (a height field), its colour-scheme set and the
    // transform; throws "Accessing QV_NULL pointer" without either.
    void BeginFieldDraw(qvvWorkpiece& workpiece, const float* origin, const float* scale);

    const qvvSurfaceElement& Nail(int column, int row) const;
    int CountX() const;
    int CountY() const;
    bool IsBorderNail(int column, int row) const;
    qvvColor NailColor(int column, int row) const;
    float WorldZ(float fieldHeight) const;
    Point WorldPoint(float column, float row, float fieldHeight) const;
    // A wall run along one border (Algorithms of the walls).
    void DrawWall(bool alongRows, int fixed, int from, int to, const float normal[3],
                  bool bottomFirst);
    void EmitCachedColorVertex(const float normal[3], const float position[3],
                               const qvvColor& colour);
    void AddEdge(const Point& a, const Point& b);
    void DrawNormalTraces(const std::vector<NormalTrace>& traces);

    // The passes of BuildBlockMesh write only into the mesh they are given.
    void ResolveColorSplitTriangles(std::vector<Triangle>& triangles,
                                    std::vector<qvvBufferVertex>& vertices,
                                    const std::vector<Triangle>& colorSplitTriangles,
                                    std::vector<Point>& edges) const;
    void ResolveSteepTriangles(std::vector<Triangle>& triangles,
                               std::vector<qvvBufferVertex>& vertices,
                               const std::vector<Triangle>& steepTriangles, BlockMesh& mesh) const;
    void SplitSteepTriangle(const Triangle& triangle, std::vector<Triangle>& triangles,
                            std::vector<qvvBufferVertex>& vertices, BlockMesh& mesh) const;
    Vector ToolMotionNormal(const qvvBufferVertex& lowestCut, const Vector& slope,
                            std::vector<NormalTrace>& traces) const;
    void CollectBorderTriangleEdges(const Triangle& triangle,
                                    const std::vector<qvvBufferVertex>& vertices,
                                    std::vector<Point>& edges) const;
    void CollectBorderQuadEdges(const qvvBufferVertex corners[4], std::vector<Point>& edges) const;
    void CollectColorEdges(const Triangle& triangle, const std::vector<qvvBufferVertex>& vertices,
                           const qvvColor& colour, std::vector<Point>& edges) const;
    void CollectSteepEdges(const std::vector<Triangle>& steepTriangles,
                           const std::vector<qvvBufferVertex>& vertices,
                           std::vector<Point>& edges) const;
    qvvBufferVertex MakeNailVertex(int column, int row) const;
    // The GL half: edge lines, normal traces, the flat quad or the upload.
    void DrawAndUploadBlockMesh(const BlockMesh& mesh, int colStart, int rowStart, int colEnd,
                                int rowEnd);

    // A block mesh built ahead, or the error its build threw.
    struct PreparedBlock
    {
        BlockRequest m_request;
        BlockMesh m_mesh;
        std::exception_ptr m_error;
    };
    // The prepared block of the current buffer block and these nails.
    const PreparedBlock* FindPrepared(int colStart, int rowStart, int colEnd, int rowEnd) const;

    qvvFieldWorkpiece* m_field = nullptr;
    qvvColor m_cachedColor;
    std::vector<Point> m_edgePoints;
    qvvBlockBuffers m_buffers;
    int32_t m_threadCount = 0;
    int m_nailStride = 1;
    int m_nailStrideLimit = kMaxNailStride;
    std::vector<int> m_blockStrides;
    // In block order.
    std::vector<PreparedBlock> m_prepared;
};

} // namespace Verifier
