#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/render/qvvBlockBuffers.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <array>
#include <cstdint>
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
    void BuildBlockBuffers(int colStart, int rowStart, int colEnd, int rowEnd);

    // The resolving passes of the block mesh: each appends three vertices of
    // its own and one triangle per triangle it is given.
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
    void AddEdge(const qvvBufferVertex& a, const qvvBufferVertex& b);

    void SplitSteepTriangle(const Triangle& triangle, std::vector<Triangle>& triangles,
                            std::vector<qvvBufferVertex>& vertices);
    Vector ToolMotionNormal(const qvvBufferVertex& lowestCut, const Vector& slope) const;
    void CollectBorderTriangleEdges(const Triangle& triangle,
                                    const std::vector<qvvBufferVertex>& vertices);
    void CollectBorderQuadEdges(const qvvBufferVertex corners[4]);
    void CollectColorEdges(const Triangle& triangle, const std::vector<qvvBufferVertex>& vertices,
                           const qvvColor& colour);
    void CollectSteepEdges(const std::vector<Triangle>& steepTriangles,
                           const std::vector<qvvBufferVertex>& vertices);
    qvvBufferVertex MakeNailVertex(int column, int row) const;

    qvvFieldWorkpiece* m_field = nullptr;
    qvvColor m_cachedColor;
    std::vector<Point> m_edgePoints;
    qvvBlockBuffers m_buffers;
};

} // namespace Verifier
