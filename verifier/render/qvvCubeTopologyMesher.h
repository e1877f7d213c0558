#pragma once

#include "verifier/collision/kblAABoundingBox.h"
#include "verifier/collision/kblCubeTopology.h"
#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblEdgeVertex.h"
#include "verifier/render/qvvTriangleCollector.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvBlockBoundaryGrid.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// Meshes one render cell of the dexel block: the cell is cut into cubes,
// halved where the surface inside is not flat, and in each final cube the
// boundaries the three nail families have on the cube's twelve edges are
// linked into cycles and handed to the triangle collector. One mesher per
// worker of the render manager; meshers share only the read-only workpiece.
//
// Cell, cube and nail coordinates are nail indices along the world axes
// (x, y, z); vertex positions, normals and the cube boxes are world values.
class qvvCubeTopologyMesher
{
public:
    typedef Korbel::CubeTopology::EdgeVertexLists EdgeVertexLists;

    static constexpr uint8_t kDefaultCellAlpha = 150;
    static constexpr uint16_t kDefaultMinimumCubeSize = 1;
    // InsertFeatureVertices: some pair of the cycle could not be resolved.
    static constexpr int kUnresolvedFeature = 99;

    qvvCubeTopologyMesher();
    ~qvvCubeTopologyMesher() = default;
    qvvCubeTopologyMesher(const qvvCubeTopologyMesher&) = delete;
    qvvCubeTopologyMesher& operator=(const qvvCubeTopologyMesher&) = delete;

    // Reads the boundaries of every nail of the three views that crosses the
    // cell [x, x + size]^3 and prepares the collector for it. The workpiece
    // needs its three views and its colour-scheme set.
    void SetupCell(uint32_t x, uint32_t y, uint32_t z, uint32_t size,
                   qvvExtFieldWorkpiece* workpiece, uint8_t alpha);
    // The whole cell; true without meshing when its origin lies outside the
    // field. False when a cube could not be meshed (the caller heals).
    bool MeshCell(uint8_t refineMode);
    // One cube of the cell, halved while it is larger than the minimum cube
    // size and (without test, or when NeedsRefinement) not flat. An odd
    // length is split into its half and the longer rest, so that a cell size
    // that is not a power of two still covers every cell.
    bool MeshCube(uint32_t x, uint32_t y, uint32_t z, uint32_t size, bool test);
    // Whether the boundaries inside the cube leave one plane (0.1 off it),
    // spread their normals (more than 0.01 per component, for cubes above
    // "DecimationNormalTestCubeSize") or differ in colour. A zero normal
    // throws qvcadcamException 2189.
    bool NeedsRefinement(uint32_t x, uint32_t y, uint32_t z, uint32_t size) const;
    // Fills the edge lists of the cube and returns the net number of edge
    // vertices (two within 0.1 on one edge cancel).
    int CollectEdgeVertices(uint32_t x, uint32_t y, uint32_t z, uint32_t size);
    // Cycles of the current edge lists, triangulated at once or left with
    // the collector until its next Flush (cycles with unresolved features).
    bool MeshCycles(const Korbel::AABoundingBox<float, 3>& box, const EdgeVertexLists& edges);
    // Feature vertices (kind 99) between consecutive vertices of the cycle
    // where the surface turns sharply inside a cube face; their number, or
    // kUnresolvedFeature.
    int InsertFeatureVertices(Korbel::Cycle& cycle) const;

    // The collector's triangles as 28-byte vertices and 32-bit indices into
    // the buffers bufferNames[cell] and bufferNames[cellCount + cell] (the
    // render manager's generated names). indexCount = 3 * triangles; without
    // triangles or without buffer entry points nothing is bound.
    void UploadTriangles(const std::vector<int32_t>& bufferNames, int32_t cell, int32_t cellCount,
                         uint32_t& indexCount);
    // The sharp-edge lines as 16-byte vertices into bufferNames[2N + cell]
    // and bufferNames[3N + cell]; indexCount = 2 * segments.
    void UploadEdgeLines(const std::vector<int32_t>& bufferNames, int32_t cell, int32_t cellCount,
                         uint32_t& indexCount);
    // The sharp-edge lines in immediate mode (while a cell's list compiles).
    void DrawEdgeLines();

    qvvTriangleCollector& GetCollector() { return m_collector; }
    const qvvTriangleCollector& GetCollector() const { return m_collector; }
    const EdgeVertexLists& GetEdgeLists() const { return m_edges; }
    void SetNoRefinementTest(bool on) { m_noRefinementTest = on; }
    void SetMinimumCubeSize(uint16_t size) { m_minimumCubeSize = size; }
    uint16_t GetMinimumCubeSize() const { return m_minimumCubeSize; }
    uint8_t GetCellAlpha() const { return m_cellAlpha; }
    bool IsCellValid() const { return m_cellValid; }
    const qvvBlockBoundaryGrid& GetViewGrid(int view) const { return m_viewGrids[view]; }
    // Cycle configurations seen so far (one entry per key).
    size_t GetCycleCacheSize() const { return m_cycleCache.size(); }

private:
    // Per cached cycle, the cube edges of its vertices in cycle order.
    typedef std::vector<std::vector<uint16_t>> CycleTopology;

    // A cube, or after halving an odd length a box: origin and cells per axis.
    struct Box
    {
        uint32_t m_origin[3];
        uint32_t m_extent[3];
        // The longest extent: the box's size in the refinement rules.
        uint32_t Size() const;
    };

    bool MeshBox(const Box& box, bool test);
    bool Refine(const Box& box);
    bool NeedsRefinement(const Box& box) const;
    int CollectEdgeVertices(const Box& box);
    bool IsInsideClipBox(const Box& box) const;
    // World coordinate of a nail index along a world axis.
    float ToWorld(int axis, uint32_t index) const;
    Korbel::AABoundingBox<float, 3> WorldBox(const Box& box) const;
    void FinishCycle(Korbel::Cycle& cycle);
    // The collector's lines once flushed: each segment nearer end first.
    std::vector<qvvTriangleCollector::Line> OrderedLines();
    qvvColor EdgeLineColor(bool upload) const;

    qvvExtFieldWorkpiece* m_workpiece = nullptr;
    EdgeVertexLists m_edges;
    qvvTriangleCollector m_collector;
    uint32_t m_cellOrigin[3] = {0, 0, 0};
    uint32_t m_cellSize = 0;
    uint32_t m_fieldSize[3] = {0, 0, 0};
    // Nail scalings of the world axes (first grid axes of XYZ, YZX, ZXY).
    qvVeskanVerifier::FieldCoordinateScaling m_scalings[3];
    uint8_t m_refineMode = 0;
    bool m_cellValid = false;
    // Views in the order XYZ, YZX, ZXY: view a has grid axes a, (a + 1) % 3
    // and its nails along (a + 2) % 3.
    qvvBlockBoundaryGrid m_viewGrids[3];
    bool m_noRefinementTest = false;
    uint8_t m_cellAlpha = kDefaultCellAlpha;
    uint16_t m_minimumCubeSize = kDefaultMinimumCubeSize;
    // The debug settings the cubes test, read once per cell: the settings
    // are shared by all workers and reading them takes a process-wide lock.
    bool m_clipDisplay = false;
    qvvDebugDisplayBox m_clipBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int64_t m_normalTestCubeSize = 1;
    // Keyed by which edges carry a vertex (bits 0..11) and their flags (bits
    // 12..23). Topology only: a hit builds fresh vertices from the cube.
    std::map<uint32_t, CycleTopology> m_cycleCache;
};

} // namespace Verifier
