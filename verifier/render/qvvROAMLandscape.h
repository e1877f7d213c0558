#pragma once

#include "verifier/render/qvvROAMTreeNodePool.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvBinarySTLWriter;
struct qvvTriangulationResult;

namespace Roam
{

class qvvROAMPatchBase;
class qvvROAMTerrain;
class qvvROAMVarianceTree;
struct qvvROAMGeometry;
struct qvvROAMParameters;

// The patch rectangle of an update: first and last column and row.
struct qvvROAMPatchRectangle
{
    int32_t m_firstColumn = 0;
    int32_t m_firstRow = 0;
    int32_t m_lastColumn = -1;
    int32_t m_lastRow = -1;
};

// One surface of a terrain as a grid of patches: the top follows the nail
// heights, the bottom lies flat at 0 under the material.
class qvvROAMLandscape
{
public:
    // Throws qvvException "Invalid ROAM patch size" or "Invalid field size"
    // for sizes the patches cannot cover. The bottom landscape shares the
    // top landscape's holes flags (holesFlags); the top passes null.
    qvvROAMLandscape(qvvROAMTerrain* terrain, const qvvROAMGeometry* geometry,
                     const qvvROAMVarianceTree* varianceTree, uint8_t top, uint8_t* holesFlags);
    ~qvvROAMLandscape();
    qvvROAMLandscape(const qvvROAMLandscape&) = delete;
    qvvROAMLandscape& operator=(const qvvROAMLandscape&) = delete;

    // A changed value reaches every patch and makes the next update full.
    void SetThreshold(float threshold);
    float GetThreshold() const { return m_threshold; }
    // Re-tessellates the patches under the cell rectangle (all of them on a
    // full update); nothing when x0 >= x1 or y0 >= y1.
    void Update(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Update without building the triangles of the patches it changed: it
    // answers them, for the triangles to be built as the STL is written.
    std::vector<int32_t> UpdateTrees(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Outputs of the patch at column x / 32, row y / 32, or of every patch
    // for x = -1.
    void Triangulate(qvvTriangulationResult& result, int32_t x, int32_t y);
    void WriteContainerMesh(qvvVertexDataMesh& mesh, int32_t x, int32_t y);
    void WriteSTL(qvvBinarySTLWriter& writer);
    // WriteSTL with the triangles of the unbuilt patches built first, each
    // with the facets of its run.
    void BuildAndWriteSTL(qvvBinarySTLWriter& writer, const std::vector<int32_t>& unbuilt);
    int32_t GetPatchIndex(int32_t column, int32_t row) const;

    bool IsTop() const { return m_top != 0; }
    bool IsFullUpdatePending() const { return m_fullUpdate != 0; }
    qvvROAMTerrain* GetTerrain() const { return m_terrain; }
    const qvvROAMGeometry* GetGeometry() const { return m_geometry; }
    const qvvROAMVarianceTree* GetVarianceTree() const { return m_varianceTree; }
    const qvvROAMParameters* GetParameters() const { return m_parameters; }
    size_t GetPatchCount() const { return m_patches.size(); }
    qvvROAMPatchBase& GetPatch(size_t index) const { return *m_patches[index]; }
    qvvROAMTreeNodePool& GetPool() { return m_pool; }
    const qvvROAMTreeNodePool& GetPool() const { return m_pool; }
    uint8_t* GetChangedFlags() const { return m_changedFlags.get(); }
    uint8_t* GetHolesFlags() const { return m_holesFlags; }
    const qvvROAMPatchRectangle& GetLastPatchRectangle() const { return m_patchRectangle; }
    // The patch rectangle that Update takes for a cell rectangle.
    qvvROAMPatchRectangle GetPatchRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;

private:
    void LinkPatches();
    // The patch of a render block's first cell, or null outside the grid.
    qvvROAMPatchBase* GetPatchAtCell(int32_t x, int32_t y) const;

    qvvROAMTerrain* m_terrain;
    const qvvROAMGeometry* m_geometry;
    const qvvROAMVarianceTree* m_varianceTree;
    const qvvROAMParameters* m_parameters;
    uint8_t m_top;
    std::vector<std::unique_ptr<qvvROAMPatchBase>> m_patches;
    qvvROAMTreeNodePool m_pool;
    float m_threshold;
    uint8_t m_fullUpdate;
    std::unique_ptr<uint8_t[]> m_changedFlags;
    std::unique_ptr<uint8_t[]> m_ownHolesFlags;
    uint8_t* m_holesFlags;
    qvvROAMPatchRectangle m_patchRectangle;
};

} // namespace Roam
} // namespace Verifier
