#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/render/qvvROAMPatch.h"
#include "verifier/render/qvvROAMTreeNode.h"

#include <cstdint>
#include <memory>

namespace Verifier
{

class qvvEngineColorSchemes;

namespace Roam
{

class qvvROAMLandscape;
class qvvROAMTerrain;
class qvvROAMVarianceTree;
class qvvROAMWall;
struct qvvROAMGeometry;
struct qvvROAMParameters;

// The trees, variance and splitting of a patch; emission and the outputs
// are the derived patch's. The tessellation half lives in
// qvvROAMPatchBase.cpp, the emission, walls and outputs half in
// qvvROAMPatchBaseOutput.cpp.
class qvvROAMPatchBase : public qvvROAMPatch
{
public:
    // The four border walls, in output order.
    enum WallSide
    {
        BOTTOM_ROW_WALL = 0,
        LEFT_COLUMN_WALL,
        TOP_ROW_WALL,
        RIGHT_COLUMN_WALL,
        WALL_COUNT
    };

    qvvROAMPatchBase(qvvROAMLandscape* landscape, uint8_t top);
    // Clear, then both roots and the colour-scheme reference go.
    ~qvvROAMPatchBase() override;
    qvvROAMPatchBase(const qvvROAMPatchBase&) = delete;
    qvvROAMPatchBase& operator=(const qvvROAMPatchBase&) = delete;

    void Init(qvvROAMTreeNodePool* pool, int32_t column, int32_t row, int32_t index) override;
    void Clear() override;
    void SetThreshold(float threshold) override { m_threshold = threshold; }
    void ResetRoots() override;
    void RefreshColorSchemes() override;
    void ComputeVariance() override;
    void Tessellate() override;
    // The splits Tessellate makes from fresh roots by the variance alone;
    // forced splits of neighbours come on top.
    int64_t CountRequestedSplits() const;
    // Marks the walls for rebuilding, then BuildTriangles.
    void BuildPrimitive() override;
    // The derived patch's output, then each wall with the stock colour.
    void WriteContainerMesh(qvvVertexDataMesh& mesh) override;
    void WriteTriangulation(qvvTriangulationResult& result) override;
    void WriteSTL(qvvSTLFacetList& facets) override;
    qvvROAMTreeNode* GetRoot0() override { return &m_root0; }
    qvvROAMTreeNode* GetRoot1() override { return &m_root1; }
    // Returns every node below both roots to the pool.
    virtual void FreeTrees();
    virtual void AllocateVertexMap() {}
    virtual void ReleaseVertexMap() {}
    // Turns the leaves of both trees into the patch's triangle list.
    virtual void BuildTriangles() = 0;
    // The patch's own triangles, without the walls.
    virtual void WritePatchContainerMesh(qvvVertexDataMesh& mesh) = 0;
    virtual void WritePatchTriangulation(qvvTriangulationResult& result) = 0;
    virtual void WritePatchSTL(qvvSTLFacetList& facets) = 0;
    // 1 for a triangle kept, 0 for one dropped.
    virtual int32_t EmitTriangle(const qvvROAMPoint& p0, const qvvROAMPoint& p1,
                                 const qvvROAMPoint& p2, uint8_t store) = 0;

    // Splitting (also used by forced splits from neighbouring patches).
    void Split(qvvROAMTreeNode* node);
    void TryMerge(qvvROAMTreeNode* node);
    void MergeDiamond(qvvROAMTreeNode* node, qvvROAMTreeNode* partner);
    // The error of one variance node of one root (patch coordinates).
    float ComputeNodeVariance(int32_t root, int32_t heapIndex);
    // Whether the colour of grid point (x, y) differs from one of its four
    // neighbours in the field (top landscape).
    bool IsColorEdge(int32_t x, int32_t y) const;

    // Leaf walk of one tree: emits the leaves through Emit.
    void Traverse(qvvROAMTreeNode* node, qvvROAMPoint a, qvvROAMPoint b, qvvROAMPoint c,
                  int32_t depth);
    bool ChooseOtherDiagonal(const qvvROAMTreeNode* node, int32_t x, int32_t y) const;
    void Emit(const qvvROAMPoint& p0, const qvvROAMPoint& p1, const qvvROAMPoint& p2);

    // Height of patch point (x, y); 50.0 outside the field.
    float GetHeight(int32_t x, int32_t y) const;
    bool IsInField(int32_t x, int32_t y) const;

    int32_t GetColumn() const { return m_column; }
    int32_t GetRow() const { return m_row; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetOriginX() const { return m_originX; }
    int32_t GetOriginY() const { return m_originY; }
    bool IsTop() const { return m_top != 0; }
    float GetThreshold() const { return m_threshold; }
    const float* GetVariance(int32_t root) const
    {
        return root == 0 ? m_variance0.get() : m_variance1.get();
    }
    qvvROAMWall* GetWall(WallSide side) const { return m_walls[side]; }
    qvvROAMTerrain* GetTerrain() const { return m_terrain; }
    const qvvROAMGeometry* GetGeometry() const { return m_geometry; }
    const qvvROAMParameters* GetParameters() const { return m_parameters; }
    const qvvEngineColorSchemes* GetColorSchemes() const { return m_colorSchemes; }
    qvvROAMTreeNodePool* GetPool() const { return m_pool; }

protected:
    // Wall set-up and release of Init and Clear.
    void CreateWalls();
    void DeleteWalls();

    qvvROAMTerrain* m_terrain;
    const qvvROAMGeometry* m_geometry;
    qvvROAMLandscape* m_landscape;
    const qvvROAMParameters* m_parameters;
    int32_t m_column;
    int32_t m_row;
    int32_t m_index;
    int32_t m_originX;
    int32_t m_originY;
    uint8_t* m_changedFlags;
    uint8_t* m_holesFlags;
    const qvvEngineColorSchemes* m_colorSchemes;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_colorSchemesReference;
    qvvROAMTreeNode m_root0;
    qvvROAMTreeNode m_root1;
    uint8_t m_top;
    const qvvROAMVarianceTree* m_varianceTree;
    float m_threshold;
    std::unique_ptr<float[]> m_variance0;
    std::unique_ptr<float[]> m_variance1;
    const float* m_currentVariance;
    // Owned; absent where the patch has no border side.
    qvvROAMWall* m_walls[WALL_COUNT];
    qvvROAMTreeNodePool* m_pool;
    uint8_t m_verticalError;
    uint8_t m_storeTriangles;
    int32_t m_triangleCount;

private:
    void TessellateNode(qvvROAMTreeNode* node, int32_t heapIndex, int32_t depth);
    int64_t CountRequestedSplits(const float* variance, int32_t heapIndex, int32_t depth) const;
    void FreeBelow(qvvROAMTreeNode* node);
};

} // namespace Roam
} // namespace Verifier
