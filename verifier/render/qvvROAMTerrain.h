#pragma once

#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/render/qvvROAMParameters.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvTriangulator.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvBinarySTLWriter;
class qvvEngineColorSchemes;
class qvvFieldWorkpiece;
struct qvvTriangulationResult;

namespace Roam
{

class qvvROAMLandscape;
class qvvROAMVarianceTree;
struct qvvROAMGeometry;

// The ROAM state of one height-field workpiece: its parameters and sizes,
// the shared variance tree, and the top and bottom landscapes. The
// workpiece is not owned and must outlive the terrain.
class qvvROAMTerrain
{
public:
    typedef std::vector<qvvOpenGLRenderSubVolume> RenderBlocks;

    // Sizes rounded to whole patches, both landscapes built and not yet
    // tessellated. The landscapes' "Invalid ROAM patch size" and "Invalid
    // field size" pass through. threads: as SetThreadCount.
    explicit qvvROAMTerrain(qvvFieldWorkpiece& workpiece, int32_t threads = 0);
    ~qvvROAMTerrain();
    qvvROAMTerrain(const qvvROAMTerrain&) = delete;
    qvvROAMTerrain& operator=(const qvvROAMTerrain&) = delete;

    // The top threshold from the workpiece, then both landscapes over the
    // whole grid.
    void FullUpdate();
    // FullUpdate, then WriteSTL: the top's triangles are built as their
    // facets are written.
    void FullUpdateAndWriteSTL(qvvBinarySTLWriter& writer);
    // Appends the patch at (x / 32, y / 32), or all patches for x = -1, of
    // the top and then the bottom landscape.
    void Triangulate(qvvTriangulationResult& result, int32_t x, int32_t y, int32_t ignored0 = 0,
                     int32_t ignored1 = 0);
    void WriteSTL(qvvBinarySTLWriter& writer);
    // Updates both landscapes over each rectangle in turn and, after each,
    // flags the render blocks whose patch changed in either landscape.
    void UpdateRegions(const std::vector<qvvChangedCellRectangle>& rectangles,
                       RenderBlocks* blocks);
    // The merged mesh of the patch at (x / 32, y / 32), or of all patches for
    // x = -1, in the out pointer; unchanged when an error ends the build.
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildContainerMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, int32_t x, int32_t y);

    // Nail access; positions at or beyond the real nail counts read as
    // height 50.0, no marker and the default vertex data. Callers pass
    // non-negative indices.
    float GetHeight(int32_t column, int32_t row) const;
    float GetMarker(int32_t column, int32_t row, bool& set) const;
    const qvvVertexData& GetNailData(int32_t column, int32_t row) const;
    // Writes the vertex data of a nail (its height stays); nothing outside.
    void SetVertexData(int32_t column, int32_t row, const qvvVertexData& data);

    // precision / error divisor of the workpiece.
    float GetTopThreshold() const;
    void SetMarkersInError(uint8_t markers) { m_parameters.m_markersInError = markers; }
    // The threads of the parallel passes; 0, the default, takes the
    // library's OpenMP count. Every count gives the same triangles.
    void SetThreadCount(int32_t threads) { m_threadCount = threads; }
    int32_t GetThreadCount() const;
    void SetStockColor(const qvvColor& colour) { m_stockColor = colour; }
    const qvvColor& GetStockColor() const { return m_stockColor; }
    // Takes a new reference to the workpiece's colour-scheme set; an empty
    // set throws "Accessing QV_NULL pointer".
    void RefreshColorCache();
    // The cached set; null before the first refresh.
    const qvvEngineColorSchemes* GetColorSchemes() const { return m_colorSchemes.GetPointer(); }

    const qvvROAMParameters& GetParameters() const { return m_parameters; }
    const qvvROAMGeometry& GetGeometry() const { return *m_geometry; }
    const qvvROAMVarianceTree& GetVarianceTree() const { return *m_varianceTree; }
    qvvROAMLandscape& GetTopLandscape() const { return *m_top; }
    qvvROAMLandscape& GetBottomLandscape() const { return *m_bottom; }
    qvvFieldWorkpiece& GetWorkpiece() const { return *m_workpiece; }
    const qvvVertexData& GetDefaultVertexData() const { return m_defaultData; }

private:
    bool IsInside(int32_t column, int32_t row) const
    {
        return column < m_parameters.m_nailsX && row < m_parameters.m_nailsY;
    }

    qvvColor m_stockColor;
    qvvROAMParameters m_parameters;
    std::unique_ptr<qvvROAMGeometry> m_geometry;
    std::unique_ptr<qvvROAMVarianceTree> m_varianceTree;
    std::unique_ptr<qvvROAMLandscape> m_top;
    std::unique_ptr<qvvROAMLandscape> m_bottom;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_colorSchemes;
    qvvFieldWorkpiece* m_workpiece;
    qvvVertexData m_defaultData;
    int32_t m_threadCount = 0;
};

// Bytes a terrain over the workpiece needs: 1056 bytes per variance node of
// a patch tree, for every patch.
uint64_t EstimateLandscapeMemory(const qvvFieldWorkpiece& workpiece);

// A mesh corner with the triangle it belongs to and its corner there, for
// welding equal points of a triangle soup.
class qvvTriangleCornerVertex : public cadcam::qvTPointData<float, qvvVertexData>
{
public:
    typedef cadcam::qvTPointData<float, qvvVertexData> Base;

    qvvTriangleCornerVertex() = default;
    qvvTriangleCornerVertex(const Base& vertex, int32_t triangle, int32_t corner);
    qvvTriangleCornerVertex(const qvvTriangleCornerVertex& other) = default;
    qvvTriangleCornerVertex& operator=(const qvvTriangleCornerVertex& other) = default;
    ~qvvTriangleCornerVertex() = default;

    // The plain vertex: data and position, no triangle or corner.
    Base GetVertex() const;

    int32_t m_triangle = 0;
    int32_t m_corner = 0;
};

// Whether a's position precedes b's: by x, then y, then z. Equal positions
// give false; a NaN coordinate compares as neither smaller nor equal.
bool CompareVertexPosition(const qvvTriangleCornerVertex& a, const qvvTriangleCornerVertex& b);

} // namespace Roam
} // namespace Verifier
