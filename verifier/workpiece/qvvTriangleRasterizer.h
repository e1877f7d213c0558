#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/workpiece/qvvRasterizerDepth.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// A box of node coordinates reported as changed; a new record is all zeros.
struct qvvChangedBox
{
    float m_x0 = 0.0f;
    float m_y0 = 0.0f;
    float m_z0 = 0.0f;
    float m_x1 = 0.0f;
    float m_y1 = 0.0f;
    float m_z1 = 0.0f;
};

static_assert(sizeof(qvvChangedBox) == 24, "a changed box is six floats");

// True when a or b lies in [c, d] or c or d lies in [a, b].
bool IntervalsOverlap(float a, float b, float c, float d);

// Scan-line rasterizer of triangles into the nodes of a height field: every
// node a triangle covers is lowered to it (mode 1), raised to it (mode 2) or
// set to it (mode 3), or handed to a depth target instead.
class qvvTriangleRasterizer
{
public:
    enum Mode : int32_t
    {
        MODE_LOWER = 1,
        MODE_UPPER = 2,
        MODE_SET = 3
    };

    typedef cadcam::qvTPoint3d<float> Point;

    // countX * countY nodes over the box's x and y (node i at box minimum +
    // i * extent / (count - 1)); elements: the nodes row by row, or null when
    // only a depth target is written. A negative modeSign gives mode 1, a
    // positive one mode 2, zero mode 3. The border-box list starts with one
    // box over the whole grid, so the first flush marks everything. Negative
    // counts, or an element vector of fewer than countX * countY nodes, throw
    // misc::qvException.
    qvvTriangleRasterizer(int32_t countX, int32_t countY, float maxHeight, const Point& boxMin,
                          const Point& boxMax, qvvNailVector* elements, int32_t modeSign);
    qvvTriangleRasterizer(const qvvTriangleRasterizer&) = delete;
    qvvTriangleRasterizer& operator=(const qvvTriangleRasterizer&) = delete;

    // Points in the box's units; each becomes grid coordinates, z unchanged.
    // A vertex that is not finite there is refused with misc::qvException
    // before anything changes. In mode 2 (writing into the elements) a zero
    // normal throws qvcadcamException 2189, also before anything changes.
    void RasterizeTriangle(const Point& p0, const Point& p1, const Point& p2,
                           const qvvVertexData& data);
    // The same with the points already in grid coordinates.
    void RasterizeGridTriangle(const Point& p0, const Point& p1, const Point& p2,
                               const qvvVertexData& data);

    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    // Mode 1 counts a node only when it drops by more than this.
    void SetTolerance(float tolerance) { m_tolerance = tolerance; }
    float GetTolerance() const { return m_tolerance; }
    // Counts (and reports changed areas) without writing a node.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    bool IsDryRun() const { return m_dryRun; }
    // Not owned; null sends the nodes to the elements again.
    void SetDepthCallback(detail::qvvRasterizerDepth* callback) { m_depth = callback; }

    // Nodes lowered beyond the tolerance (mode 1) or raised (mode 2).
    int32_t GetChangedCount() const { return m_changedCount; }
    void SetChangedCount(int32_t count) { m_changedCount = count; }

    // The node rectangle the triangles reached (inclusive); empty, with the
    // minimum above the maximum, while HasChanged is false.
    bool HasChanged() const { return m_changed; }
    int32_t GetChangedFirstColumn() const { return m_changedFirstColumn; }
    int32_t GetChangedLastColumn() const { return m_changedLastColumn; }
    int32_t GetChangedFirstRow() const { return m_changedFirstRow; }
    int32_t GetChangedLastRow() const { return m_changedLastRow; }
    void ExtendChangedArea(int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                           int32_t lastRow);

    // The first box grows by every node reached; the owner empties the list
    // once it has marked what the boxes cover.
    void ExtendBorderBox(int32_t column, int32_t row);
    std::vector<qvvChangedBox>* GetBorderBoxes() { return &m_borderBoxes; }

    int32_t GetCountX() const { return m_lastColumn + 1; }
    int32_t GetCountY() const { return m_lastRow + 1; }
    float GetMaxHeight() const { return m_maxHeight; }

private:
    struct GridVertex
    {
        double x;
        double y;
        float z;
    };

    // Rows from lastRow down to firstRow between the left edge and the
    // right edge, both running down from the top of the half over span rows.
    void FillHalf(int32_t firstRow, int32_t lastRow, const GridVertex& leftTop,
                  const GridVertex& leftBottom, const GridVertex& rightTop,
                  const GridVertex& rightBottom, double span);
    void FillRow(int32_t row, double leftX, float leftZ, double rightX);
    void ApplyCell(int32_t column, int32_t row, float z);

    // Target node range.
    int32_t m_firstColumn;
    int32_t m_lastColumn;
    int32_t m_firstRow;
    int32_t m_lastRow;
    // Rows outside these are of no interest to the halves.
    float m_lowestRow;
    float m_highestRow;
    float m_maxHeight;

    qvvNailVector* m_elements;
    size_t m_nodeCount;
    int32_t m_stride;
    float m_originX;
    float m_originY;
    float m_inverseStepX;
    float m_inverseStepY;

    int32_t m_mode;
    bool m_dryRun = false;
    detail::qvvRasterizerDepth* m_depth = nullptr;
    float m_tolerance = 0.0f;
    int32_t m_changedCount = 0;

    bool m_changed = false;
    int32_t m_changedFirstColumn;
    int32_t m_changedLastColumn;
    int32_t m_changedFirstRow;
    int32_t m_changedLastRow;
    std::vector<qvvChangedBox> m_borderBoxes;

    // The triangle being filled.
    qvvVertexData m_data;
    float m_lowestZ = 0.0f;
    float m_zStep = 0.0f;
};

} // namespace Verifier
