#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvInterleavedStructures.h"
#include "verifier/util/qvvSerializable.h"
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"
#include "verifier/workpiece/qvvRasterizerDepth.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace misc
{
class qvBIBasicTypes;
class qvBinOutputStream;
} // namespace misc

namespace Verifier
{

class qvvIntersectionStructure;
class qvvTriangleScanRasterizer;

// Closed or open polylines, tested in a plane by the even-odd rule.
typedef std::vector<std::vector<cadcam::qvTPoint3d<float>>> qvvContours;

// One view of a dexel workpiece: a grid of cells, each holding the nail that
// runs along the view's nail axis through the cell. The surface is itself the
// vector of cells (index x + countX * y). Cells of uniform material share one
// of four nails embedded here (empty, default, min, max); a cell gets a nail
// of its own when it is written.
class qvvListSurface : public std::vector<qvvSurfaceElementList*>,
                       public detail::qvvRasterizerDepth,
                       public VerifierUtil::qvvSerializable
{
public:
    typedef std::vector<qvvOpenGLRenderSubVolume> RenderBlocks;
    typedef qvvInterleavedStructures<qvvIntersectionStructure, qvvListSurface>
        IntersectionStructures;

    // Cells per edge of a render block; neighbouring blocks share a row and a
    // column, so a block spans one cell more.
    static constexpr int32_t kBlockSize = 16;

    // nailAxis: 0 x, 1 y, 2 z.
    explicit qvvListSurface(int32_t nailAxis);
    ~qvvListSurface() override;
    qvvListSurface(const qvvListSurface&) = delete;
    qvvListSurface& operator=(const qvvListSurface&) = delete;

    // Set-up. Initialize builds a grid of empty cells, the render blocks and
    // the rasterizer; it may be repeated.
    void Initialize(const float extent[3], const float origin[3], float precisionX,
                    float precisionY);
    void InitDefaultNail(float bottom, float top);
    void InitMinNail(float height);
    void InitMaxNail(float height);
    // World heights; every cell then shares the default nail.
    void FillWithDefaultNail(float zmin, float zmax);
    void GetDefaultNailRange(float& bottom, float& top) const;
    void ResetToEmpty();
    void ResetCell(int x, int y);
    // Gives every cell still on the min or max nail a copy of its own.
    void UnifyDanglingNails();
    // Frees the nails and the grid storage; the shared nails stay.
    void Release();
    // Deletes the private nails; their cells go back to the empty nail. What
    // the intersection structures still buffer is written out first.
    void DestroyField();

    // The per-thread cutting structures of this view: a single-core one from
    // Initialize on, interleaved ones as the workpiece asks. Initialize and
    // Release write out and drop the old ones while their nails still live.
    IntersectionStructures& GetIntersectionStructures() { return *m_structures; }
    const IntersectionStructures& GetIntersectionStructures() const { return *m_structures; }

    // Cell access. Out of the grid the bounded accessors answer null; the float
    // forms truncate toward zero first.
    const qvvSurfaceElementList* GetNail(int x, int y) const;
    const qvvSurfaceElementList* GetNail(float x, float y) const;
    // The cell's private nail, made from a copy when it shares one.
    qvvSurfaceElementList* GetNailForWrite(int x, int y);
    qvvSurfaceElementList* GetNailForWrite(float x, float y);
    qvvSurfaceElementList* GetNailForWriteAt(int64_t index);
    // Unbounded in x and y (a row wraps); the cell index is checked.
    qvvSurfaceElementList* GetCell(int x, int y) const;
    qvvSurfaceElementList*& GetCellRef(int x, int y);
    int64_t GetCellIndex(int x, int y) const;

    // Rasterizer target.
    bool IsInsideGrid(int a, int x, int y, int b) const override;
    int AddDepth(float x, float y, float height, const qvvVertexData& data) override;
    int SetMinDepth(int x, int y) override;
    int SetMaxDepth(int x, int y) override;

    // The rasterizer's cells per unit length along x and y, 1 along z.
    cadcam::qvTPoint3d<float> GetCellSize() const;
    // Makes the next rasterisation finish over the whole grid.
    void MarkAllForRasterization();

    // Whole-surface passes; each answers whether a nail changed and marks the
    // render blocks of changed cells unless said otherwise.
    bool NormalizeAll(int32_t mode);
    bool MergePendingAll();
    // Inclusive cell range, clamped. Forced: a cell of appended boundaries only
    // is emptied, any other merged as starting inside the appended volume when
    // its lowest appended boundary leaves it (a tool reaching below the field).
    bool MergePendingInRange(int x0, int x1, int y0, int y1, bool forced);
    bool MergePendingAllCells(bool forced);
    // World heights; marks nothing.
    bool ClipHeights(float zlow, float zhigh);
    // World coordinates of the surface's grid axes.
    bool CropToBox(float x0, float y0, float x1, float y1);
    bool IsRangeUntouched(int x0, int x1, int y0, int y1) const;
    uint64_t RemoveChunkElements(int32_t chunkId, bool keep);

    // Render blocks.
    void MarkCellChanged(int x, int y);
    void MarkBoxChanged(const cadcam::qvTPoint3d<float>& boxMin,
                        const cadcam::qvTPoint3d<float>& boxMax);
    void CollectDisplayLists(std::vector<int32_t>& lists);

    float GetMaxPlaneDistance(const cadcam::qvTPoint3d<float>& point,
                              const cadcam::qvTPoint3d<float>& direction,
                              const qvvContours& contours) const;
    // Even-odd test of a point against the contours, in the plane through
    // planePoint with the given normal; a point on a contour is inside.
    static bool IsPointInsideContours(const qvvContours& contours,
                                      const cadcam::qvTPoint3d<float>& point,
                                      const cadcam::qvTPoint3d<float>& planeNormal,
                                      const cadcam::qvTPoint3d<float>& planePoint);

    // Stream: the cell count, then per cell its element count and elements.
    // Counts take 2 bytes on a compact stream; a count that does not fit is
    // refused before anything is written.
    void Serialize(misc::qvBinOutputStream& stream, bool compact) const;
    // All or nothing: on any error the surface stays as it was.
    void Deserialize(misc::qvBIBasicTypes& reader);
    // The same record in a verifier binary file (never compact).
    void Serialize(VerifierUtil::qvvBinOutputStream& stream) override;
    void Deserialize(VerifierUtil::qvvBinInputStream& stream) override;

    // --- Chunks and queries -------------------------------------------------
    typedef std::vector<std::vector<int32_t>> IdGroups;
    typedef cadcam::qvTPointData<float, qvvVertexData> PickResult;

    // Numbers the connected material of this view: segments of neighbouring
    // cells (right and lower) that overlap belong to one chunk. Labels are
    // offset + 1, offset + 2, ... in the order the chunks were first met and
    // go to the markers of both boundaries of every segment; boundaries that
    // are not part of a segment get -1. Cells that share a nail but end in
    // different chunks get nails of their own. Returns the chunk count.
    int32_t LabelChunks(int32_t offset);
    // Markers that truncate to oldLabel become newLabel, in the first
    // cellCount cells (a shared nail is copied for a cell first, unless every
    // cell is covered) or in every cell.
    void RelabelFirstNails(int32_t oldLabel, int32_t newLabel, int64_t cellCount);
    void RelabelAll(int32_t oldLabel, int32_t newLabel);
    // Merges the chunk labels of a nail of the first view into this view: the
    // cells (i, a) (X) or (a, i) (Y) that the nail's segments span, i from
    // cellsPerUnit times the segment's heights, whose segments contain
    // b / cellsPerUnit take the nail's label when it is the smaller.
    void UnifyAcrossViewX(const qvvSurfaceElementList& nail, float a, float b, float cellsPerUnit);
    void UnifyAcrossViewY(const qvvSurfaceElementList& nail, float a, float b, float cellsPerUnit);
    // The boundary of cell (p0.x, p0.y) within [p0.z, p1.z] (widened by the
    // precision) that lies closest to the middle of the two. Returns the
    // number of improvements; when none, 1 with the middle point and value
    // -42 (callers test for it).
    int PickBoundary(const cadcam::qvTPoint3d<float>& p0, const cadcam::qvTPoint3d<float>& p1,
                     PickResult& result) const;
    // One report per boundary with a move and a deviation up to the threshold
    // (plus a thousandth of the precision); the moves of such boundaries that
    // touch across neighbouring cells are united into groups.
    void CollectDeviationPoints(float threshold, IdGroups& groups,
                                std::vector<qvVeskanVerifier::GougeReport>& points) const;
    // The segment of the nail that continues the boundary at height a of a
    // neighbouring nail: a <= b for an entry (b its exit, c the exit below),
    // a > b for an exit (b its entry, c the entry above).
    static bool FindNeighbourSegment(const qvvSurfaceElementList& nail, float a, float b, float c,
                                     float& first, float& second, qvvVertexData& data);
    static void UniteIds(IdGroups& groups, int32_t x, int32_t y);
    // --- end of chunks and queries ------------------------------------------

    // Bytes of the nails as a 32-bit build lays them out: 4 + per cell 24 + 32
    // per element, shared nails counted at every cell.
    uint64_t EstimateMemory() const;

    // State.
    bool IsInitialized() const { return m_initialized != 0; }
    int32_t GetNailAxis() const { return m_nailAxis; }
    const float* GetExtent() const { return m_extent; }
    const float* GetOrigin() const { return m_origin; }
    float GetPrecision() const { return m_precision; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetXScaling() const { return m_xScaling; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetYScaling() const { return m_yScaling; }
    float GetCountX() const { return m_countX; }
    float GetCountY() const { return m_countY; }
    int32_t GetBlocksX() const { return m_blocksX; }
    int32_t GetBlocksY() const { return m_blocksY; }
    const misc::qvAutoPointer<RenderBlocks>& GetRenderBlocks() const { return m_renderBlocks; }
    const misc::qvAutoPointer<qvvTriangleScanRasterizer>& GetRasterizer() const
    {
        return m_rasterizer;
    }

    const qvvSurfaceElementList& GetDefaultNail() const { return m_defaultNail; }
    const qvvSurfaceElementList& GetEmptyNail() const { return m_emptyNail; }
    const qvvSurfaceElementList& GetMinNail() const { return m_minNail; }
    const qvvSurfaceElementList& GetMaxNail() const { return m_maxNail; }
    // Whether the nail is one of the four embedded ones.
    bool IsSharedNail(const qvvSurfaceElementList* nail) const;

    // The owning workpiece's flag; this class only clears it.
    void SetMeshOperationFlag(uint8_t flag) { m_meshOperationFlag = flag; }

private:
    int64_t CheckedCellIndex(int x, int y) const;
    int64_t BoundedCellIndex(int x, int y) const;
    qvvSurfaceElementList* MakePrivate(int64_t index);
    void SetCellShared(int64_t index, qvvSurfaceElementList* shared);
    // Puts a face's shared nail (own) into a cell; with the opposite face
    // already there, the cell gets the default nail.
    int SetFaceDepth(int x, int y, qvvSurfaceElementList& own,
                     const qvvSurfaceElementList& opposite, const char* uninitialized);
    void AllocateRenderBlocks();
    void MarkBlock(int x, int y);
    void MarkCellsOfNail(const qvvSurfaceElementList* nail);
    // change(nail) for every cell's nail; the cells of a nail it reports
    // changed are marked for redrawing.
    template <class TChange> void ChangeEveryCell(TChange change);
    void ClampRange(int& x0, int& x1, int& y0, int& y1) const;
    static void InitSharedNail(qvvSurfaceElementList& nail, float height, float normalZ);
    // Flushes and deletes every intersection structure; never throws.
    void DropIntersectionStructures();

    int32_t m_workpieceIntegers[4] = {0, 0, 0, 0};
    float m_extent[3] = {0.0f, 0.0f, 0.0f};
    qvVeskanVerifier::FieldCoordinateScaling m_xScaling;
    qvVeskanVerifier::FieldCoordinateScaling m_yScaling;
    float m_countX = 0.0f;
    float m_countY = 0.0f;
    float m_origin[3] = {0.0f, 0.0f, 0.0f};
    float m_workpieceFloats[9] = {};
    float m_precision = 0.0f;
    misc::qvAutoPointer<RenderBlocks> m_renderBlocks;
    int32_t m_blockSize = 0;
    int32_t m_blocksX = 0;
    int32_t m_blocksY = 0;
    uint8_t m_meshOperationFlag = 0;
    misc::qvAutoPointer<qvvTriangleScanRasterizer> m_rasterizer;
    uint8_t m_initialized = 0;
    int32_t m_nailAxis;
    qvvSurfaceElementList m_defaultNail;
    qvvSurfaceElementList m_emptyNail;
    qvvSurfaceElementList m_minNail;
    qvvSurfaceElementList m_maxNail;
    std::unique_ptr<IntersectionStructures> m_structures;
};

} // namespace Verifier
