#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"
#include "verifier/workpiece/qvvSurfaceElement.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

// Sort order before a merge or a normalisation: by height; at equal heights
// closing boundaries come before opening ones. A pending boundary is read
// inverted (its normal describes the volume to take away). A non-pending
// boundary with normal z exactly 0 is both and sorts between the two groups,
// as does a pending one with z exactly 0, which is neither.
bool LessForMerge(const qvvSurfaceElement& a, const qvvSurfaceElement& b);

// One nail: the material along one grid line as boundaries sorted by height,
// an entry (even position, normal z < 0) and an exit (odd position) per solid
// segment. A clean nail is sorted, even, and holds no pending boundary.
// Rasterisation appends boundaries without sorting and without updating the
// top height, so a top height that differs from the last height marks a nail
// waiting for a merge.
//
// Kept to the vector and one float: a one-segment nail is the unit of a
// workpiece of millions of cells.
class qvvSurfaceElementList : public qvvNailVector
{
public:
    // A fresh nail has no top height yet (the shared nails start so).
    qvvSurfaceElementList() = default;
    qvvSurfaceElementList(const qvvSurfaceElementList& other) = default;
    qvvSurfaceElementList(qvvSurfaceElementList&& other) = default;
    qvvSurfaceElementList& operator=(const qvvSurfaceElementList& other) = default;
    qvvSurfaceElementList& operator=(qvvSurfaceElementList&& other) = default;
    virtual ~qvvSurfaceElementList() = default;

    float GetTopHeight() const { return m_topHeight; }
    void SetTopHeight(float height) { m_topHeight = height; }

    // Removes the material of [from, to]. The boundary left at from gets the
    // lower data, the one at to the upper data. Boundaries within the
    // tolerance of a cut end go with the cut. Every change is reported to the
    // recorder and marked for the renderer. Refuses (false, nothing changed)
    // an inverted interval, NaN and normals pointing the wrong way; false also
    // when the interval meets no material.
    bool SubtractInterval(float from, float to, const qvvVertexData& lower,
                          const qvvVertexData& upper, const qvvCuttingResultContext& recorder,
                          const qvvExtFieldRenderUpdateProxy& marker, float tolerance);

    // Unites [from, to] with the material. False when refused (inverted, NaN,
    // normals pointing the wrong way) and when the interval lies inside a
    // segment already; true otherwise.
    bool AddInterval(float from, float to, const qvvVertexData& lower, const qvvVertexData& upper);

    // Positions [first, last) of the boundaries in [from - 1e-5, to + 1e-5].
    std::pair<size_type, size_type> FindRange(float from, float to) const;

    // Cut the material at a height; a segment spanning it ends there with a
    // flat boundary that keeps the segment's chunk id.
    void ClipAbove(float height);
    void ClipBelow(float height);
    void ClipBetween(float low, float high);

    // keep false: erases the boundaries whose marker is the chunk id; keep
    // true: all others. Returns the number erased.
    size_type EraseByMarker(int32_t chunkId, bool keep);
    // Erases the boundaries above the height and closes the nail there.
    void EraseAbove(float height);
    void EraseNegative();

    // Takes the volume that the pending boundaries describe out of the
    // non-pending material. True when material changed.
    bool MergePending(bool forced, bool startInside);
    bool MergePendingUnforced();
    // Steps of the merge, on the appended order and after sorting.
    void RemoveCoincident();
    bool DropTrailingPair();

    // Makes a freshly filled nail clean; mode 0 and 1 one-sided fills (1 also
    // closes the nail at the top height), mode 2 two-sided. A nail whose last
    // height is its cached top height has nothing appended and stays as it
    // is. Always true.
    bool Normalize(float topHeight, int32_t mode);
    void RemoveNearDuplicates();
    // Adds missing bottom or top boundaries (pending ones).
    void CloseNail(float topHeight, int32_t mode);

    // Removes, until none is left, consecutive pairs whose heights fall into
    // one bucket of the size. A size not above 0 is refused.
    void RemoveThinPairs(float bucketSize);

    bool AllPending() const;
    bool HasChunkId() const;
    void Clear();
    void UpdateTopHeight();

    static void FlipNormal(qvvSurfaceElement& element);
    // Entries get normal z <= 0, exits >= 0: with 1e-6 slack, or exactly.
    void OrientTolerant();
    void OrientStrict();
    // Unit normals alternating from the first entry (or from the last exit);
    // an odd nail gets a closing boundary. Throws 2189 for a zero normal
    // before anything is changed.
    void OrientTwoSided();

    // The cut tolerance of a field box: 1e-5 of its largest extent.
    static float ComputeBoxTolerance(const cadcam::qvTPoint3d<float>& minimum,
                                     const cadcam::qvTPoint3d<float>& maximum);

    // Calls of MergePending and MergePendingUnforced in this process.
    static uint64_t GetMergeCallCount();

private:
    float m_topHeight = -kMissingHeight;
};

} // namespace Verifier
