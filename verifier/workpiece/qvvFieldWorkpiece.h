#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/util/qvvInterleavedStructures.h"
#include "verifier/workpiece/qvvCuttingResultCallbacks.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvSolidIntersectorMap.h"
#include "verifier/workpiece/qvvTriangleRasterizer.h"
#include "verifier/workpiece/qvvVolumeComputation.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// The 3-axis workpiece: a regular grid of nodes over the XY rectangle of the
// stock, each holding the height of the material top above the base plane
// (the origin z); 0 means no material, -2147483648 never set.
class qvvFieldWorkpiece : public qvvWorkpiece
{
public:
    typedef qvvInterleavedStructures<qvvIntersectionStructure, qvvFieldWorkpiece>
        IntersectionStructures;

    qvvFieldWorkpiece();
    ~qvvFieldWorkpiece() override;

    // The height-field stream. A load is all or nothing: a refused stream
    // leaves the workpiece as it was.
    void Serialize(VerifierUtil::qvvBinOutputStream& stream) override;
    void Deserialize(VerifierUtil::qvvBinInputStream& stream) override;

    // 32 bytes per node of a grid over the XY extent of the box, or of the
    // constraint box when one is set.
    uint64_t EstimateNailMemory(float cellSize, const qvvFloatBox& box) override;
    // Smallest and largest node marker below the size z; both 0 when no node
    // has one.
    void GetDeviationExtent(float& minimum, float& maximum) override;
    // Mesh rasterisation into the grid: a dry run that tells whether the mesh
    // reaches below the surface by more than the tolerance; a cut; a cut by
    // the upward faces only, whose changes wait for FlushRasterizerChanges.
    bool TestMeshPenetration(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    bool CutWithMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    bool CutWithUpperFaces(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    // Connected material in the 4-neighbourhood, labelled 1.. in the node
    // markers; nodes without material get -1. Answers the number of chunks.
    int32_t LabelChunks() override;
    // Clears (height 0, marker -1) the nodes of the chunk, or with keep all
    // other nodes; answers how many. Render blocks are the caller's.
    uint64_t DeleteOrKeepChunkElements(int32_t chunk, bool keep) override;

    void Accept(qvvWorkpieceVisitor& visitor) override;
    void GetFieldScaling(qvVeskanVerifier::FieldCoordinateScaling& x,
                         qvVeskanVerifier::FieldCoordinateScaling& y,
                         qvVeskanVerifier::FieldCoordinateScaling& z) override;
    misc::qvAutoPointer<RenderBlocks> GetRenderSubVolumes() override;
    // Appends every block's display list (also -1) and forgets them.
    void ReleaseDisplayLists(std::vector<int32_t>& lists) override;
    // Whether a render block waits to be drawn again.
    bool HasRenderData(const qvvTurningSpindleState* turning) override;
    void MarkChangedBox(const qvvFloatBox& box, bool nailsOnly) override;
    // Only the XYZ list is possible; parts: cutting edge, non-cutting edge,
    // arbor, holder. Refused calls store nothing.
    void SetCuttingResultCallback(const uint8_t parts[4], CuttingResults* xyz, CuttingResults* zxy,
                                  CuttingResults* yzx) override;
    float GetPrecision() override;
    bool HasCuttingResultCallback() override;
    void SetInterleaving(const FieldInterleaving& interleaving, bool nailGroups) override;
    // Column tiles of ColumnTiles::Choose over whole nail groups, or those
    // FitColumnTiles laid for the count.
    FieldInterleaving GetColumnTileDivision(int32_t count) const;
    // Lays the tiles of `count` threads, whole nail groups wide, over grid
    // columns [first, last], which the moves to come reach, so that each
    // thread gets an even share of them; the tiles laid already stay while
    // no thread's share is an eighth above the even one, since new tiles
    // rebuild the threads' structures.
    void FitColumnTiles(int32_t count, int32_t first, int32_t last);
    // Column tiles: a thread then leaves out the moves that miss its tiles.
    FieldInterleaving GetParallelDivision(int32_t count) const override
    {
        return GetColumnTileDivision(count);
    }
    bool SetSingleCore(bool nailGroups) override;
    bool TestBoxAgainstNailGroups(const qvvFloatBox& box,
                                  const FieldInterleaving& interleaving) override;
    // The largest distance of a node top beyond the plane (on the side
    // against the direction) among those whose projection lies inside the
    // contours; -3e38 when none does.
    float GetMaxDistanceFromPlane(const qvvPoint3f& planePoint, const qvvPoint3f& direction,
                                  const qvvContours& contours) override;
    float GetVolume() override;
    float ComputeVolume() override;
    // Grid set-up, rasterisation of the geometry and volume.
    void Initialize() override;
    void RasterizeGeometry() override;
    // Hands over to the landscape's estimate of the renderer.
    uint64_t EstimateFieldMemory() override;
    // The mesh of the render block under the point; empty outside the field.
    misc::qvAutoPointer<qvvVertexDataMesh> GetSubVolumeMeshAt(const qvvPoint3f& point) override;
    void ReservedKindHook() override {}
    misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
    MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh) override;
    void ResetSurfaceMoves() override;
    void SetAllNailValues(float value) override;
    void FlushIntersectionStructures(const FieldInterleaving& interleaving) override;
    void ClearIntersectionStructures() override;
    void FlushAllIntersectionStructures() override;
    // A height field has no nails to repair and takes its target through
    // its geometry: these release the mesh and answer false.
    bool RepairNails(misc::qvAutoPointer<qvvVertexDataMesh> unused) override;
    bool RasterizeTarget(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    bool RasterizeTargetFresh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    // Mesh of one render block in world units relative to the origin, or of
    // the whole field for -1; empty without a triangulator or for an index
    // beyond the blocks.
    misc::qvAutoPointer<qvvVertexDataMesh> TriangulateSubvolumeToMesh(int32_t index) override;
    const qvvTriangulationResult* TriangulateSubvolume(qvvBinarySTLWriter* writer,
                                                       const qvvPoint3f& origin,
                                                       int32_t index) override;
    // A node rises to the top of the mesh's solid that stands on its
    // material or on the base plane; solid floating above the top cannot be
    // held by a height field and is left out.
    bool CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;

    // Turns the rasterizer's changed boxes into render-block marks (and into
    // the volume's changed region), then empties both lists.
    void FlushRasterizerChanges();
    // Grid, rasterizer and block layout for the precision, size and origin,
    // with default nodes.
    void SetUpGrid();

    bool IsInitialized() const { return m_initialized != 0; }
    bool IsRasterizing() const { return m_rasterizing != 0; }
    const qvvHeightFieldGrid& GetGrid() const { return m_grid; }
    qvvHeightFieldGrid& GetGrid() { return m_grid; }
    const misc::qvAutoPointer<qvvTriangleRasterizer>& GetHeightRasterizer() const
    {
        return m_heightRasterizer;
    }
    int32_t GetBlockEdge() const { return m_blockEdge; }
    int32_t GetBlocksX() const { return m_blocksX; }
    int32_t GetBlocksY() const { return m_blocksY; }
    const IntersectionStructures& GetIntersectionStructures() const { return m_structures; }
    IntersectionStructures& GetIntersectionStructures() { return m_structures; }
    const qvvCuttingResultCallbacks& GetCuttingResultCallbacks() const { return m_callbacks; }
    const qvvVolumeComputation& GetVolumeComputation() const { return m_volumeComputation; }

private:
    void BuildRenderBlocks();
    // Marks the blocks that hold a node of the rectangle (inclusive).
    void MarkBlocksOfNodes(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void InitializeVolume();
    void CheckRasterizer() const;
    // Flushes and deletes the intersectors of every structure while the grid
    // they write into still lives; never throws.
    void DropIntersectors();

    void RasterizeStock();
    void FillAsBox();
    void RasterizeCylinder();
    // Mode 2 raises the nodes to the mesh (stock), mode 1 lowers them.
    void RasterizeMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool raise);
    void RasterizeUpperFaces(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh);

    qvvCuttingResultCallbacks m_callbacks;
    IntersectionStructures m_structures;
    // The tiles FitColumnTiles laid; a count of 0 when none.
    ColumnTiles m_fittedTiles{1, 0, 0};
    qvvFieldWorkpiece* m_owner;
    qvvHeightFieldGrid m_grid;
    misc::qvAutoPointer<qvvTriangleRasterizer> m_heightRasterizer;
    int32_t m_blockEdge;
    int32_t m_blocksX;
    int32_t m_blocksY;
    std::vector<qvvChangedBox> m_changedBoxes;
    uint8_t m_rasterizing;
    uint8_t m_initialized;
    qvvVolumeComputation m_volumeComputation;
};

} // namespace Verifier
