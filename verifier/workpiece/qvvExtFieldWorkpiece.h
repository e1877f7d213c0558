#pragma once

#include "verifier/api/qvvQuaternion.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvCuttingResultCallbacks.h"
#include "verifier/workpiece/qvvIntersectorMaps.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvOrthoVolumeCorrection.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"
#include "verifier/workpiece/qvvVolumeComputation.h"
#include "verifier/workpiece/qvvWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceRenderCells.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvExtFieldRenderManager;

// The workpiece of nails: one view (XYZ: grid over x and y, nails along z)
// for QVV_FM_EXTFIELD, three orthogonal views (also YZX: grid y, z, nails
// along x; ZXY: grid z, x, nails along y) for QVV_FM_DEXELBLOCK. Nail heights
// are stored from the origin of each view's nail axis.
class qvvExtFieldWorkpiece : public qvvWorkpiece
{
public:
    enum ViewIndex : int32_t
    {
        VIEW_XYZ = 0,
        VIEW_YZX = 1,
        VIEW_ZXY = 2,
        VIEW_COUNT = 3
    };

    // The turning intersectors, one map per interleaving.
    typedef qvvInterleavedStructures<qvvTurningIntersectorMap, qvvExtFieldWorkpiece>
        ExtIntersectorMaps;

    qvvExtFieldWorkpiece();
    ~qvvExtFieldWorkpiece() override;

    void Serialize(VerifierUtil::qvvBinOutputStream& stream) override;
    void Deserialize(VerifierUtil::qvvBinInputStream& stream) override;
    // Bytes of the nails: 128 a cell, 384 with three views.
    uint64_t EstimateNailMemory(float cellSize, const qvvFloatBox& box) override;
    void GetDeviationExtent(float& minimum, float& maximum) override;
    int32_t LabelChunks() override;
    uint64_t DeleteOrKeepChunkElements(int32_t chunk, bool keep) override;

    void Accept(qvvWorkpieceVisitor& visitor) override;
    void GetFieldScaling(qvVeskanVerifier::FieldCoordinateScaling& x,
                         qvVeskanVerifier::FieldCoordinateScaling& y,
                         qvVeskanVerifier::FieldCoordinateScaling& z) override;
    misc::qvAutoPointer<RenderBlocks> GetRenderSubVolumes() override;
    void ReleaseDisplayLists(std::vector<int32_t>& lists) override;
    bool HasRenderData(const qvvTurningSpindleState* turning) override;
    void MarkChangedBox(const qvvFloatBox& box, bool nailsOnly) override;
    void SetCuttingResultCallback(const uint8_t parts[4], CuttingResults* xyz, CuttingResults* zxy,
                                  CuttingResults* yzx) override;
    float GetPrecision() override;
    bool HasCuttingResultCallback() override;
    // Also rebuilds the turning maps and the intersection structures of
    // every used view, then sets their nail-group flags.
    void SetInterleaving(const FieldInterleaving& interleaving, bool nailGroups) override;
    bool SetSingleCore(bool nailGroups) override;
    // True when a used view's nail groups show the box clear of material.
    bool TestBoxAgainstNailGroups(const qvvFloatBox& box,
                                  const FieldInterleaving& interleaving) override;
    // The turning map of the division, flushed and cleared; the view
    // structures of the division flushed and their maps cleared.
    void FlushIntersectionStructures(const FieldInterleaving& interleaving) override;
    void ClearIntersectionStructures() override;
    void FlushAllIntersectionStructures() override;
    float GetMaxDistanceFromPlane(const qvvPoint3f& planePoint, const qvvPoint3f& direction,
                                  const qvvContours& contours) override;
    float GetVolume() override;
    float ComputeVolume() override;
    // Grid set-up, rasterization of the geometry, volume.
    void Initialize() override;
    // Rasterizes the geometry into fresh nails of the same grid.
    void RasterizeGeometry() override;
    uint64_t EstimateFieldMemory() override;
    misc::qvAutoPointer<qvvVertexDataMesh> GetSubVolumeMeshAt(const qvvPoint3f& point) override;
    bool IsDexelField() const override { return true; }
    float GetTopHeight(float x, float y) override;
    void ReservedKindHook() override {}
    misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
    MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh) override;
    void ResetSurfaceMoves() override;
    void SetAllNailValues(float value) override;
    void ReleaseNails() override;
    bool RepairNails(misc::qvAutoPointer<qvvVertexDataMesh> unused) override;
    bool RasterizeTarget(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    bool RasterizeTargetFresh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    misc::qvAutoPointer<qvvVertexDataMesh> TriangulateSubvolumeToMesh(int32_t index) override;
    const qvvTriangulationResult* TriangulateSubvolume(qvvBinarySTLWriter* writer,
                                                       const qvvPoint3f& origin,
                                                       int32_t index) override;
    // Every view's nails get the mesh's intervals, within the field box (and
    // the constraint box when one is set).
    bool CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) override;
    virtual qvvListSurface& GetNails() { return m_views[VIEW_XYZ]; }

    // The nail of XYZ cell (i, j); null outside the grid.
    const qvvSurfaceElementList* GetNail(int i, int j) const;
    const qvvSurfaceElementList* GetNail(float i, float j) const;
    // The box of the material as the views' default nails give it.
    void GetMaterialBox(qvvPoint3f& minimum, qvvPoint3f& maximum);
    // Whether every cell of the ranges holds a shared default nail, in XYZ
    // (x, y), ZXY (z, x) and YZX (y, z); ranges are clamped.
    bool AreCellsDefault(int x0, int x1, int y0, int y1, int z0, int z1) const;

    // Three views only: both healing passes of the cell healer over the
    // whole grid with the workpiece tolerance, timed and with statistics.
    void HealAll();
    // The first pass; true without three views.
    bool HealAllFirstPass();
    void HealAllSecondPass();

    // Three views with "Heal" on: makes the cell corners of the nail box
    // agree in all views; whether that succeeded. True without doing
    // anything otherwise.
    bool HealCellsLocal(int x0, int x1, int y0, int y1, int z0, int z1);
    // Three views with "Heal" on: heals the nails of the box in every view,
    // then its corners. Nothing otherwise.
    void HealCellsLong(int x0, int x1, int y0, int y1, int z0, int z1);

    // The dexel block's renderer of cells; it lives and dies with the
    // workpiece. Null when no render manager factory is installed.
    qvvWorkpieceRenderCells* GetRenderCells() const { return m_renderManager.get(); }
    // The same as the render manager itself; defined with it, above. Without
    // one "Accessing QV_NULL pointer".
    qvvExtFieldRenderManager& GetRenderManager();
    const qvvExtFieldRenderManager& GetRenderManager() const;
    // Where an STL export of the render manager writes its triangles; the
    // engine installs it for the export.
    const misc::qvAutoPointer<qvvBinarySTLWriter>& GetTriangleSink() const
    {
        return m_triangleSink;
    }
    void SetTriangleSink(const misc::qvAutoPointer<qvvBinarySTLWriter>& sink)
    {
        m_triangleSink = sink;
    }

    bool HasThreeViews() const { return m_threeViews; }
    // Set by the creator right after construction.
    void SetThreeViews(bool threeViews) { m_threeViews = threeViews; }
    bool IsInitialized() const { return m_initialized; }
    // What the grid set-up added around the stock box on every side (0 before
    // the set-up): the stock's faces lie this far inside the field's box.
    float GetGridMargin() const { return m_gridMargin; }
    bool IsRasterizing() const { return m_rasterizing; }
    qvvListSurface& GetView(ViewIndex view) { return m_views[view]; }
    const qvvListSurface& GetView(ViewIndex view) const { return m_views[view]; }
    int32_t GetViewCount() const { return m_threeViews ? VIEW_COUNT : 1; }
    const qvvCuttingResultCallbacks& GetCuttingResultCallbacks(ViewIndex view) const
    {
        return m_callbacks[view];
    }
    const qvvVolumeComputation& GetVolumeComputation(ViewIndex view) const
    {
        return m_volumes[view];
    }
    ExtIntersectorMaps& GetExtIntersectorMaps() { return m_extMaps; }
    const ExtIntersectorMaps& GetExtIntersectorMaps() const { return m_extMaps; }

    // Read by the turning code.
    bool HasTurningCut() const { return m_turningCut; }
    void SetTurningCut(bool turningCut) { m_turningCut = turningCut; }
    bool IsRotational() const { return m_rotational; }
    void SetRotational(bool rotational) { m_rotational = rotational; }
    int32_t GetTurningAxis() const { return m_turningAxis; }
    void SetTurningAxis(int32_t axis) { m_turningAxis = axis; }
    // Set when a move that was not a turning move changed the material: the
    // ortho views hold what the rotational view does not know yet.
    bool IsOrthoChanged() const { return m_orthoChanged; }
    void SetOrthoChanged(bool changed) { m_orthoChanged = changed; }
    // The start and end frame of the last simulated move.
    void SetLastMoveFrames(const MATH::Frame<float>& start, const MATH::Frame<float>& end)
    {
        m_lastMoveStart = start;
        m_lastMoveEnd = end;
        m_hasLastMove = true;
    }
    bool HasLastMoveFrames() const { return m_hasLastMove; }
    const MATH::Frame<float>& GetLastMoveEndFrame() const { return m_lastMoveEnd; }
    // Its initialised and at-end flags: set by the move simulation, cleared
    // by a reset of the turning spindle mode (now and in replays).
    qvvTurningSpindleState& GetTurningSpindleState() { return m_turningSpindleState; }
    const qvvTurningSpindleState& GetTurningSpindleState() const { return m_turningSpindleState; }
    // The turning view of the workpiece for one axis at a time.
    qvvUpdatedRenderable_RotationalFieldInstance& GetRotationalFieldInstance()
    {
        return m_rotationalField;
    }
    const qvvUpdatedRenderable_RotationalFieldInstance& GetRotationalFieldInstance() const
    {
        return m_rotationalField;
    }
    // TriangulateSubvolume with the workpiece's own origin as the position.
    const qvvTriangulationResult* TriangulateSubvolumeAtOrigin(qvvBinarySTLWriter* writer,
                                                               int32_t index);

private:
    // Refuses a stored grid that is not a grid, does not fit into memory or
    // has more cells than the stream has bytes for (each cell is stored with
    // at least its element count of `countBytes`).
    static float GridCellSize(float extent, float precision);
    static void CheckLoadableGrid(float precision, const float corners[6], bool threeViews,
                                  uint64_t readableBytes, uint32_t countBytes);
    void SetUpViews(const float cellSize[3]);
    void RasterizeGeometryIntoViews();
    void RasterizeMesh();
    void RasterizeBox();
    void RasterizeCylinder();
    void RasterizeOffsetMesh();
    void ClipViewsToConstraintBox();
    void RepairViews();
    void AttachVolumes();
    float StockVolume();
    bool SkipsTargetRasterization() const;
    void MarkAllSubVolumesChanged();
    template <class TApply> void ForEachElement(TApply apply);
    // Flushes and deletes every intersector while the nails still live;
    // never throws.
    void DropIntersectors();
    void SetNailGroupFlags(int32_t count, bool nailGroups);

    // Volume computations in view order (XYZ, YZX, ZXY).
    qvvVolumeComputation m_volumes[VIEW_COUNT];
    // With three views: where the side views measure a wall the XYZ view
    // only samples.
    qvvOrthoVolumeCorrection m_orthoVolume;
    ExtIntersectorMaps m_extMaps;
    bool m_turningCut;
    bool m_rotational;
    int32_t m_turningAxis;
    bool m_orthoChanged = false;
    bool m_hasLastMove = false;
    MATH::Frame<float> m_lastMoveStart;
    MATH::Frame<float> m_lastMoveEnd;
    qvvTurningSpindleState m_turningSpindleState;
    bool m_displayListsPending;
    qvvListSurface m_views[VIEW_COUNT];
    qvvCuttingResultCallbacks m_callbacks[VIEW_COUNT];
    // The cell sizes the grid was set up with, per world axis.
    float m_cellSize[3];
    float m_gridMargin;
    bool m_rasterizing;
    bool m_initialized;
    bool m_threeViews;
    qvvPoint3f m_materialMin;
    qvvPoint3f m_materialMax;
    misc::qvAutoPointer<qvvBinarySTLWriter> m_triangleSink;
    // After the views: its render instance goes before the nails it read.
    std::unique_ptr<qvvWorkpieceRenderCells> m_renderManager;
    // Last, so that it goes before the views its adapters read.
    qvvUpdatedRenderable_RotationalFieldInstance m_rotationalField;
};

} // namespace Verifier
