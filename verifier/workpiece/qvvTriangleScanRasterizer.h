#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvRasterizerDepth.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvSurfaceElementList;

// One triangle of a depth scan: three mesh points with their vertex data, in
// the axis order of the view, and the triangle normal.
class qvvVertexTriangle
{
public:
    typedef cadcam::qvTPointData<float, qvvVertexData> Point;

    qvvVertexTriangle() = default;
    // With flip the second and third points change places and the normal is
    // negated, so the triangle keeps facing the way its normal says.
    qvvVertexTriangle(const Point& first, const Point& second, const Point& third,
                      const cadcam::qvTPoint3d<float>& normal, bool flip);

    const Point& GetPoint(int i) const { return m_points[i]; }
    Point& GetPoint(int i) { return m_points[i]; }
    void SetCoordinates(int i, float x, float y, float z);
    void CopyPoint(const Point& point, int i);
    const cadcam::qvTPoint3d<float>& GetNormal() const { return m_normal; }

    // The first point's data with the triangle normal; the position is not read.
    qvvVertexData GetVertexDataAt(float x, float y) const;

private:
    Point m_points[3];
    cadcam::qvTPoint3d<float> m_normal;
};

// Scan converter of a dexel view: every grid cell a triangle covers gets a
// depth sample (the triangle's height there) or a face mark, written through
// the view's rasterizer target.
class qvvTriangleScanRasterizer
{
public:
    enum Action
    {
        ACTION_DEPTH = 0,
        ACTION_BOTTOM_FACE = 1,
        ACTION_TOP_FACE = 2
    };

    // nx, ny cells over the box's x and y; nails: the view's cells, read for
    // the reference height in mode 1. modeArgument < 0 gives mode 1 (samples
    // only below a nail's top), 0 mode 3, > 0 mode 2.
    qvvTriangleScanRasterizer(int32_t nx, int32_t ny, float maxHeight,
                              const cadcam::qvTPoint3d<float>& boxMin,
                              const cadcam::qvTPoint3d<float>& boxMax,
                              const std::vector<qvvSurfaceElementList*>* nails,
                              int32_t modeArgument);
    qvvTriangleScanRasterizer(const qvvTriangleScanRasterizer&) = delete;
    qvvTriangleScanRasterizer& operator=(const qvvTriangleScanRasterizer&) = delete;

    void SetDepthTarget(const misc::qvAutoPointer<detail::qvvRasterizerDepth>& target)
    {
        m_target = target;
    }

    // Scans one triangle given in view coordinates. A triangle whose
    // projection has no area is skipped.
    void ScanTriangle(const qvvVertexTriangle& triangle, Action action = ACTION_DEPTH);

    int32_t GetMode() const { return m_mode; }
    int32_t GetCountX() const { return m_nx; }
    int32_t GetCountY() const { return m_ny; }
    float GetMaxHeight() const { return m_maxHeight; }
    // Cells per unit along x and y, 1 along the nails.
    cadcam::qvTPoint3d<float> GetCellSize() const
    {
        return cadcam::qvTPoint3d<float>(m_scaleX, m_scaleY, 1.0f);
    }
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }

    // The cells the scanned triangles reached (columns and rows, inclusive);
    // empty while the minimum lies above the maximum.
    bool HasRange() const { return m_rangeFlag != 0; }
    int32_t GetMinColumn() const { return m_minColumn; }
    int32_t GetMaxColumn() const { return m_maxColumn; }
    int32_t GetMinRow() const { return m_minRow; }
    int32_t GetMaxRow() const { return m_maxRow; }
    void SetRange(bool flag, int32_t minColumn, int32_t maxColumn, int32_t minRow, int32_t maxRow);
    // Back to the empty range.
    void ResetRange();

private:
    struct GridPoint
    {
        float m_column;
        float m_row;
        float m_height;
        int m_source;
    };

    void ScanPart(const GridPoint& leftStart, const GridPoint& leftEnd, const GridPoint& rightStart,
                  const GridPoint& rightEnd, float lastRow, double& row, Action action);
    void Apply(int column, int row, Action action);
    void Widen(const GridPoint& point);

    int32_t m_nx;
    int32_t m_ny;
    float m_maxHeight;
    float m_originX;
    float m_originY;
    float m_scaleX;
    float m_scaleY;
    const std::vector<qvvSurfaceElementList*>* m_nails;
    int32_t m_mode;
    uint8_t m_rangeFlag = 0;
    int32_t m_minColumn;
    int32_t m_maxColumn;
    int32_t m_minRow;
    int32_t m_maxRow;
    misc::qvAutoPointer<detail::qvvRasterizerDepth> m_target;

    // The triangle being scanned, in grid coordinates.
    qvvVertexData m_data;
    cadcam::qvTPoint3d<float> m_planeNormal;
    cadcam::qvTPoint3d<float> m_planePoint;
    float m_lowest = 0.0f;
    float m_highest = 0.0f;
};

} // namespace Verifier
