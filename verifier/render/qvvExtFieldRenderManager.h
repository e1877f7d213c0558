#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/render/qvvCellBox.h"
#include "verifier/render/qvvExtFieldRenderObserver.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvWorkpieceRenderCells.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace cadcam
{
template <class T> class qvTMesh;
} // namespace cadcam

namespace Verifier
{

class qvvEngineColorSchemes;
class qvvExtFieldWorkpiece;
class qvvTriangulationWorkers;
class RenderInstance;
struct qvvRenderCell;

// Renders the dexel block (three-view extended field) cube by cube. The
// cutting code only marks changed world boxes; the next update
// re-triangulates the changed cells, 20 at a time, and keeps each cell's
// surface in a display list or in vertex buffers until it changes again.
// The same update serves a host observer, the STL export and the mesh
// export. A nail box below is a range of nail indices [x0, x1] x [y0, y1] x
// [z0, z1] along the world axes.
class qvvExtFieldRenderManager : public qvvWorkpieceRenderCells
{
public:
    typedef cadcam::qvTPoint3d<float> Point;
    typedef std::vector<misc::qvAutoPointer<cadcam::qvTMesh<float>>> GroupMeshes;
    typedef std::vector<int32_t> GroupIds;

    // Cells triangulated together, one per worker.
    static constexpr int kBatchSize = 20;

    // One exported triangle of the stock box: three world corner points.
    struct CornerTriangle
    {
        Point m_corners[3];
    };
    // One triangle of a mesh export: its corners and the group id of its
    // first corner.
    struct ExportedTriangle
    {
        Point m_corners[3];
        int32_t m_groupId;
    };

    explicit qvvExtFieldRenderManager(qvvExtFieldWorkpiece* workpiece);
    ~qvvExtFieldRenderManager() override;
    qvvExtFieldRenderManager(const qvvExtFieldRenderManager&) = delete;
    qvvExtFieldRenderManager& operator=(const qvvExtFieldRenderManager&) = delete;

    // A fresh instance over the workpiece's current grid, every cell
    // changed. Throws misc::qvException (0) "Can't create render-instance
    // for simple dexel-field. Please use 3-ortho-field!" or "Can't create
    // render-instance for non initialized workpiece!" and then keeps the
    // instance it held.
    void CreateRenderInstance();
    // Creates the instance when none is held.
    RenderInstance& GetRenderInstance();
    bool HasRenderInstance() const override { return !m_renderInstance.IsNull(); }
    // Releases the instance with its lists and buffers.
    void DeleteRenderInstance() override;
    // An instance is held and its changed box is not all zeros.
    bool HasPendingChanges() const override;

    // Flags the cells and nail groups a changed world box touches; nothing
    // without an instance.
    void MarkChangedSubVolumes2d(const cadcam::qv3dBoundingBox<float>& box) override;
    // The cells of the box no longer show the stock; nothing without an
    // instance or three views.
    void MarkChangedSubVolumes3d(const cadcam::qv3dBoundingBox<float>& box) override;
    // Every cell's untouched flag (three views only; creates the instance).
    void SetSubVolumes3dState(uint8_t value) override;
    // A cell is untouched while every nail of its box is a shared default
    // nail (three views only; creates the instance).
    void RecomputeSubVolumes3dState() override;
    // Every cell and nail group changed, the whole grid pending, the update
    // counter 0; nothing without an instance.
    void InvalidateAll() override;

    // Re-triangulates the changed cells. Without observer and export the
    // cells get their lists or buffers; an observer receives the triangles,
    // lines and clearings of the cells; the export flag writes every
    // triangle of the workpiece to the output mesh (with group meshes: one
    // mesh per group id, in the order the ids first occur) or, without one,
    // to the workpiece's triangle sink. Returns the number of cells that
    // could not be triangulated even after both heals. Group meshes without
    // group ids throw "Accessing QV_NULL pointer".
    int32_t UpdateRenderData(
        cadcam::qvTMesh<float>* mesh, bool exportAll, qvvExtFieldRenderObserver* observer,
        const misc::qvAutoPointer<GroupMeshes>& groupMeshes = misc::qvAutoPointer<GroupMeshes>(),
        const misc::qvAutoPointer<GroupIds>& groupIds = misc::qvAutoPointer<GroupIds>());
    // Draws the stored cells (lists or buffers) and the nail-group debug
    // view.
    void Draw();

    // Whether a cell (world corner, cell sizes) lies in front of the frame
    // plane; every cell does while the frames are the construction values.
    bool IsCellInFront(float x0, float y0, float z0, float sx, float sy, float sz) const;

    // An untouched cell into the display list being compiled: the part of
    // the stock box inside the cell as quads in the colour of the first nail
    // element of the box (nothing when there is none), and, when the
    // colour-scheme set shows sharp edges, the box edges through the cell.
    void DrawUntouchedCell(qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0,
                           int32_t y1, int32_t z0, int32_t z1);
    // The faces of the (clipped) material box that pass through the cell,
    // and the box edges through it collected into the edge segments.
    void DrawStockBoxFaces(qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0,
                           int32_t y1, int32_t z0, int32_t z1);
    // The faces of the (clipped) stock geometry box inside the cell as
    // triangles, two per face piece, for exports.
    void CollectUntouchedCellTriangles(const qvvExtFieldWorkpiece& workpiece, int32_t x0,
                                       int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                                       std::vector<CornerTriangle>& triangles) const;
    // The collected segments as unlit lines.
    void DrawEdgeSegments() const;

    // Engine flags copied at stock set-up.
    void SetNoRefinement(uint8_t value) { m_noRefinement = value; }
    void SetSequential(uint8_t value) { m_sequential = value; }
    // The export sets it to 1 for its duration.
    void SetMinimumCubeSize(int32_t size) { m_minimumCubeSize = size; }
    int32_t GetMinimumCubeSize() const { return m_minimumCubeSize; }

    int32_t GetSubVolumeSize() const { return m_subVolumeSize; }
    bool AreBuffersInUse() const { return m_buffersInUse; }
    int32_t GetUpdateCounter() const { return m_updateCounter; }
    int32_t GetCellCount() const { return m_cellCount; }
    // Triangles the workers produced in the last update.
    int32_t GetLastTriangleCount() const { return m_lastTriangleCount; }
    // The cells of the last update: those queued for triangulation, those
    // emptied, and those held back behind the frame plane.
    const std::vector<int32_t>& GetQueuedCells() const { return m_queue; }
    const std::vector<int32_t>& GetDeferredCells() const { return m_deferredCells; }
    // Two points per segment.
    const std::vector<Point>& GetEdgeSegments() const { return m_edgeSegments; }
    qvvExtFieldWorkpiece* GetWorkpiece() const { return m_workpiece; }

private:
    void CollectChangedCells(RenderInstance& instance, const CellBox& box);
    void CollectChangedCellsInFront(RenderInstance& instance, const CellBox& box);
    // A uniform cell keeps no list and no buffer contents.
    void EmptyCell(RenderInstance& instance, qvvRenderCell& cell, size_t index);
    void ShowUpdatedCell(const RenderInstance& instance, int32_t x, int32_t y, int32_t z) const;
    void ReportBatch(qvvExtFieldRenderObserver& observer, const int32_t batch[kBatchSize]);
    void ExportBatch(const int32_t batch[kBatchSize], bool toMesh,
                     std::vector<ExportedTriangle>& exported);
    void CompileCellList(int32_t cell, int32_t position);
    void UploadCellBuffers(int32_t cell, int32_t position);
    void DrawBuffers();
    void DrawLists();
    void DrawCellDebug(int32_t x, int32_t y, int32_t z);
    void DrawDebugNails();
    void BuildOutputMeshes(cadcam::qvTMesh<float>& mesh,
                           const std::vector<ExportedTriangle>& exported,
                           const misc::qvAutoPointer<GroupMeshes>& groupMeshes,
                           const misc::qvAutoPointer<GroupIds>& groupIds) const;
    void NailBoxOfCell(int32_t cell, int32_t& x, int32_t& y, int32_t& z) const;
    bool AreEdgesDrawn() const;
    qvvColor EdgeColour() const;

    bool m_flag;
    float m_framePoint[3];
    float m_frameOrientation[4];
    float m_secondFramePoint[3];
    float m_secondFrameOrientation[4];
    std::unique_ptr<qvvTriangulationWorkers> m_workers;
    int32_t m_subVolumeSize;
    bool m_buffersInUse;
    std::map<int32_t, int32_t> m_spareMap;
    std::vector<int32_t> m_spareVector;
    std::vector<int32_t> m_deferredCells;
    int32_t m_updateCounter;
    std::vector<Point> m_edgeSegments;
    int32_t m_cellCount;
    std::vector<int32_t> m_queue;
    std::vector<int32_t> m_clearedCells;
    uint8_t m_noRefinement;
    uint8_t m_sequential;
    int32_t m_minimumCubeSize;
    int32_t m_lastTriangleCount = 0;
    std::vector<ObserverTriangle> m_observerTriangles;
    std::vector<ObserverLine> m_observerLines;
    misc::qvAutoPointer<RenderInstance> m_renderInstance;
    qvvExtFieldWorkpiece* m_workpiece;
};

// The scheme colour of the first nail element inside the half-open cell box
// [x0, x1) x [y0, y1) x [z0, z1) (clamped to the field): XYZ nails first,
// then ZXY, then YZX. False, colour unchanged, when no element is inside.
// Needs the workpiece's colour-scheme set ("Accessing QV_NULL pointer").
bool FindFirstMaterialColor(const qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1,
                            int32_t y0, int32_t y1, int32_t z0, int32_t z1, qvvColor& colour);

// The faces of the stock box that pass through the world box, cut to it, as
// quads of the current colour; the stock box edges through the world box
// are appended to the edge points, two ends per edge.
void DrawStockBoxInBox(const cadcam::qvTPoint3d<float>& stockMin,
                       const cadcam::qvTPoint3d<float>& stockMax,
                       const cadcam::qvTPoint3d<float>& boxMin,
                       const cadcam::qvTPoint3d<float>& boxMax,
                       std::vector<cadcam::qvTPoint3d<float>>& edgePoints);

// The workpiece's colour-scheme set, kept alive by holder while the caller
// reads it; a workpiece without one is a null-pointer access.
const qvvEngineColorSchemes& SchemesOf(const qvvExtFieldWorkpiece& workpiece,
                                       misc::qvAutoPointer<qvvEngineColorSchemes>& holder);

} // namespace Verifier
