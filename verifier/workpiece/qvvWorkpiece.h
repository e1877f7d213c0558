#pragma once

#include "foundation/geometry/qvTMeshVNorm.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/util/qvvInterleavedStructures.h"
#include "verifier/workpiece/qvvCuttingResultCallbacks.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"
#include "verifier/workpiece/qvvSolidIntersectorMap.h"
#include "verifier/workpiece/qvvTriangulationResult.h"
#include "verifier/workpiece/qvvTriangulator.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"
#include "verifier/workpiece/qvvWorkpieceInterface.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"
#include "verifier/workpiece/qvvWorkpieceVisitor.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvBinarySTLWriter;
struct qvvTurningSpindleState;

// The base of the dexel workpiece kinds: units, box, constraint box, nail
// grid scalings, the per-interleave intersector maps of parallel cutting,
// the render blocks, the triangulator and renderer, the cached volume.
class qvvWorkpiece : public qvvWorkpieceInterface
{
public:
    typedef std::vector<qvvOpenGLRenderSubVolume> RenderBlocks;
    typedef qvvInterleavedStructures<qvvSolidIntersectorMap, qvvWorkpiece> IntersectorMaps;
    typedef qvvCuttingResultCallbacks::ResultList CuttingResults;

    struct FieldScalings
    {
        qvVeskanVerifier::FieldCoordinateScaling m_x;
        qvVeskanVerifier::FieldCoordinateScaling m_y;
        qvVeskanVerifier::FieldCoordinateScaling m_z;
    };

    qvvWorkpiece();
    ~qvvWorkpiece() override;

    // Units and box from the geometry (within the constraint box), then
    // Initialize.
    void SetGeometry(const qvvGeometry& geometry) override;

    virtual void Accept(qvvWorkpieceVisitor& visitor) = 0;
    virtual void GetFieldScaling(qvVeskanVerifier::FieldCoordinateScaling& x,
                                 qvVeskanVerifier::FieldCoordinateScaling& y,
                                 qvVeskanVerifier::FieldCoordinateScaling& z) = 0;
    virtual misc::qvAutoPointer<RenderBlocks> GetRenderSubVolumes() = 0;
    virtual void ReleaseDisplayLists(std::vector<int32_t>& lists) = 0;
    virtual bool HasRenderData(const qvvTurningSpindleState* turning) = 0;
    // Box in world coordinates; nailsOnly leaves the render manager alone.
    virtual void MarkChangedBox(const qvvFloatBox& box, bool nailsOnly) = 0;
    virtual void SetGeometryAndRasterize(const qvvGeometry& geometry);
    // parts: cutting edge, non-cutting edge, arbor, holder.
    virtual void SetCuttingResultCallback(const uint8_t parts[4], CuttingResults* xyz,
                                          CuttingResults* zxy, CuttingResults* yzx) = 0;
    virtual float GetPrecision() = 0;
    virtual bool HasCuttingResultCallback() = 0;
    // Rebuilds the intersector maps for the division count (1 counts as 0).
    virtual void SetInterleaving(const FieldInterleaving& interleaving, bool nailGroups);
    // The division (number 0) that `count` parallel threads cut this model
    // with: interleaved rows.
    virtual FieldInterleaving GetParallelDivision(int32_t count) const
    {
        return FieldInterleaving(count, 0);
    }
    virtual bool SetSingleCore(bool nailGroups) { return nailGroups; }
    // Box in world coordinates; true when it surely meets no material.
    virtual bool TestBoxAgainstNailGroups(const qvvFloatBox& box,
                                          const FieldInterleaving& interleaving) = 0;
    virtual float GetMaxDistanceFromPlane(const qvvPoint3f& planePoint, const qvvPoint3f& direction,
                                          const qvvContours& contours) = 0;
    virtual float GetVolume() = 0;
    virtual float ComputeVolume() = 0;
    // A fresh single-core intersector map and no interleaved ones; the kinds
    // then set up their grid.
    virtual void Initialize();
    virtual void RasterizeGeometry() = 0;
    virtual uint64_t EstimateFieldMemory() = 0;
    virtual void RefreshTriangulator();
    virtual misc::qvAutoPointer<qvvVertexDataMesh> GetSubVolumeMeshAt(const qvvPoint3f& point);
    virtual bool IsDexelField() const { return false; }
    virtual float GetTopHeight(float x, float y);
    // Reserved; empty in every kind.
    virtual void ReservedKindHook() = 0;
    virtual misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
    MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh) = 0;
    virtual void ResetSurfaceMoves();
    virtual void SetAllNailValues(float value) = 0;
    virtual void ReleaseNails() {}
    virtual void FlushIntersectionStructures(const FieldInterleaving& interleaving);
    // A tool change on one interleaving (tool: the first index of the new
    // active tools): what was cut with the old tools goes into the nails and
    // their intersectors are never used again.
    virtual void OnToolChange(int32_t /*tool*/, const FieldInterleaving& interleaving)
    {
        FlushIntersectionStructures(interleaving);
    }
    virtual void ClearIntersectionStructures();
    virtual void FlushAllIntersectionStructures() {}
    virtual bool RepairNails(misc::qvAutoPointer<qvvVertexDataMesh> unused) = 0;
    virtual bool RasterizeTarget(misc::qvAutoPointer<qvvVertexDataMesh> mesh) = 0;
    virtual bool RasterizeTargetFresh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) = 0;
    // -1 for the whole field.
    virtual misc::qvAutoPointer<qvvVertexDataMesh> TriangulateSubvolumeToMesh(int32_t index) = 0;
    virtual const qvvTriangulationResult*
    TriangulateSubvolume(qvvBinarySTLWriter* writer, const qvvPoint3f& origin, int32_t index);
    // Reserved; empty in every kind.
    virtual void ReservedTailHook() {}
    // Unites the volume of the closed mesh (world coordinates) with the
    // material; whether the workpiece changed. The mesh is not modified.
    virtual bool CombineMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh) = 0;

    // Takes effect at the next SetGeometry.
    void SetConstraintBox(const qvvPoint3f& minimum, const qvvPoint3f& maximum);
    bool HasConstraintBox() const { return m_constraintBoxSet; }
    void ClearConstraintBox() { m_constraintBoxSet = false; }
    const qvvPoint3f& GetConstraintMin() const { return m_constraintMin; }
    const qvvPoint3f& GetConstraintMax() const { return m_constraintMax; }

    qvvPoint3f ToLocal(const qvvPoint3f& point) const;
    qvvPoint3f ToWorld(const qvvPoint3f& point) const;
    FieldScalings GetFieldScalings();
    // The tolerance, or 0.001 of the geometry box's largest extent when it
    // is not above 1e-6.
    float GetTolerance() const;
    void SetTolerance(float tolerance) { m_tolerance = tolerance; }
    // The step bound the move simulation splits curved traces with: the
    // engine's stock set-up gives precision x 0.125; unset (0) falls back to
    // the same product of the current precision.
    float GetBasePrecisionValue();
    void SetBasePrecisionValue(float value) { m_basePrecisionValue = value; }

    const misc::qvAutoPointer<qvvTriangulator>& GetTriangulator() const { return m_triangulator; }
    // The divisor of the precision that gives the triangulators' error bound.
    float GetTriangulatorFactor() const { return m_triangulatorFactor; }
    void SetTriangulator(const misc::qvAutoPointer<qvvTriangulator>& triangulator);
    const misc::qvAutoPointer<qvvWorkpieceRenderer>& GetRenderer() const { return m_renderer; }
    void SetRenderer(const misc::qvAutoPointer<qvvWorkpieceRenderer>& renderer);
    // An empty set throws "Accessing QV_NULL pointer".
    misc::qvAutoPointer<qvvEngineColorSchemes> GetColorSchemes() const;
    void SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes);

    // The memory state (0 fine .. 3 not enough) of a grid over the box.
    int CheckMemoryFor(float cellSize, const qvvFloatBox& box);
    // Whether a 12-triangle mesh has a vertex at every corner of the
    // geometry's box and none elsewhere.
    bool IsBoxMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const;
    void TransformMeshToLocal(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const;
    void TransformMeshToWorld(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const;
    misc::qvAutoPointer<qvvVertexDataMesh> GetSubVolumeMeshInWorld(int32_t index);
    bool RasterizeTargetInLocal(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh);

    bool IsTarget() const { return m_isTarget; }
    void SetTarget(bool target) { m_isTarget = target; }
    // 1 marks the distance-tool comparer: its target needs no rasterisation.
    uint8_t GetComparerKind() const { return m_comparerKind; }
    void SetComparerKind(uint8_t kind) { m_comparerKind = kind; }
    float GetCachedVolume() const { return m_volume; }
    const IntersectorMaps& GetIntersectorMaps() const { return m_intersectorMaps; }
    IntersectorMaps& GetIntersectorMaps() { return m_intersectorMaps; }
    const misc::qvAutoPointer<RenderBlocks>& GetSubVolumeList() const { return m_subVolumes; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetXScaling() const { return m_xScaling; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetYScaling() const { return m_yScaling; }
    float GetNailCountX() const { return m_nailCountX; }
    float GetNailCountY() const { return m_nailCountY; }
    bool AreAxesIdentity() const { return m_axesIdentity; }
    const qvvMatrix3x3& GetAxesMatrix() const { return m_axesMatrix; }

protected:
    void ResetAxes();
    // One node step as a length along x and y, 1 along the nails.
    void GetNodeSpacing(float spacing[3]) const;
    // A mesh the triangulator built in node units, scaled to lengths.
    void ScaleNodesToLengths(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const;

    IntersectorMaps m_intersectorMaps;
    float m_tolerance;
    float m_basePrecisionValue = 0.0f;
    float m_volume;
    misc::qvAutoPointer<RenderBlocks> m_subVolumes;
    qvVeskanVerifier::FieldCoordinateScaling m_xScaling;
    qvVeskanVerifier::FieldCoordinateScaling m_yScaling;
    float m_nailCountX;
    float m_nailCountY;
    qvvPoint3f m_axes[3];
    bool m_axesIdentity;
    misc::qvAutoPointer<qvvTriangulator> m_triangulator;
    // Kept with the triangulator.
    float m_triangulatorFactor;
    misc::qvAutoPointer<qvvWorkpieceRenderer> m_renderer;
    bool m_constraintBoxSet;
    qvvPoint3f m_constraintMin;
    qvvPoint3f m_constraintMax;
    qvvMatrix3x3 m_axesMatrix;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_colorSchemes;
    int32_t m_mode;
    float m_valueRangeMin;
    float m_valueRangeMax;
    bool m_isTarget;
    bool m_flag;
    uint8_t m_comparerKind;
};

} // namespace Verifier
