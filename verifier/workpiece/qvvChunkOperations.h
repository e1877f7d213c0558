#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvDexelField1d;
class qvvDexelField2d;
class qvvExtFieldWorkpiece;
class qvvFieldWorkpiece;
class qvvListSurfaceView;
class qvvWorkpiece;
struct qvvTurningSpindleState;

// Chunks: pieces of material that no longer touch. Labelling walks plane
// cross sections of the dexel model, joins the boundaries that an edge of a
// cell or a segment of a nail connects, and numbers the classes of joined
// boundaries 0, 1, 2 ... in their markers. Deletion removes the boundaries of
// chosen chunks from every nail.
class qvvChunkOperations
{
public:
    // Pairs of ids that name one chunk.
    typedef std::set<std::pair<int32_t, int32_t>> EquivalenceSet;
    // Final chunk per raw id.
    typedef std::vector<int32_t> Components;

    // The ids of one cross section while it is labelled. Slice-encoded ids
    // outgrow the 24 bits a float marker holds exactly, so they live here
    // until they are compacted; a boundary without an entry reads its marker.
    class IdStore
    {
    public:
        int32_t Get(const qvvSurfaceElement& element, const qvvSurfaceElementList& nail) const;
        void Set(const qvvSurfaceElement& element, qvvSurfaceElementList& nail, int32_t id);
        // Every stored id as (boundary, id).
        template <class TVisit> void ForEach(TVisit visit) const
        {
            for (const auto& entry : m_ids)
            {
                qvvSurfaceElementList& nail = *entry.first;
                const std::vector<int32_t>& ids = entry.second;
                for (size_t k = 0; k < ids.size(); ++k)
                    if (ids[k] != kNoId)
                        visit(nail[k], ids[k]);
            }
        }
        void Clear() { m_ids.clear(); }
        // Writes every stored id into its marker.
        void WriteMarkers() const;

    private:
        static constexpr int32_t kNoId = INT32_MIN;

        std::unordered_map<qvvSurfaceElementList*, std::vector<int32_t>> m_ids;
    };

    // --- Labelling -----------------------------------------------------------
    // Ext-field workpiece: the rotational field when the spindle state uses it,
    // the views' own labelling with "UseOldChunks" or with one view, else the
    // three views; height field: its own labelling. Answers the chunk count.
    static int32_t MarkChunks(qvvWorkpiece* workpiece, const qvvTurningSpindleState* state,
                              int32_t turningAxis);
    // Heals the field first; labelled sequentially.
    static int32_t MarkChunksInRotationalField(qvvDexelField2d& field);
    // The views of an ext-field workpiece share one grid, so their pairs
    // always match. One view is labelled by the view's own labelling.
    static int32_t MarkChunksInThreeViews(qvvExtFieldWorkpiece& workpiece);

    // Labels the slices of a view pair in parallel; fresh ids are handed out
    // slice by slice after the counter and written into the markers.
    static void LabelViewPair(const qvvListSurfaceView& a, const qvvListSurfaceView& b,
                              int32_t& counter, EquivalenceSet& set);
    // One cross section: field X and field Y are the two fields of a 2d field
    // (qvvDexelField1d) or a row of A and a column of B (qvvListSurfaceLine).
    // Ids go to the store, not to the markers.
    template <class TField>
    static void LabelCrossSection(TField& fieldX, TField& fieldY, int32_t& counter,
                                  EquivalenceSet& set, int32_t slice, int32_t sliceCount,
                                  int32_t base, IdStore& store);
    // Joins the boundaries an edge connects, and each to its partner in its
    // nail (the entry or exit of the same segment).
    static void AssignIds(const qvvSurfaceElement& a, qvvSurfaceElementList& nailA,
                          const qvvSurfaceElement& b, qvvSurfaceElementList& nailB,
                          int32_t& counter, EquivalenceSet& set, int32_t slice, int32_t sliceCount,
                          int32_t base, IdStore& store);
    // base + local * sliceCount + slice + 1; refuses what breaks the encoding
    // (and what would leave int32).
    static int32_t TransformIdForCrossSection(int32_t localId, int32_t base, int32_t sliceCount,
                                              int32_t slice);
    // Numbers the classes of equivalent ids 0 .. n - 1 by their smallest id;
    // components gets one entry per graph vertex. Answers n.
    static int32_t ReduceIds(const EquivalenceSet& set, int32_t highestId, Components& components);
    // Ids outside the components stay (and are reported with the debug
    // messages on).
    static void MergeIdOnElem(const Components& components, qvvSurfaceElement& element);
    static void MergeIds(const Components& components, const qvvDexelField1d& field);
    // Each distinct nail of the view's surface once.
    static void MergeIds(const Components& components, const qvvListSurfaceView& view);
    // Markers to -1 (not yet labelled).
    static void ResetChunkIds(const std::vector<qvvSurfaceElementList*>& nails);

    // --- Deletion ------------------------------------------------------------
    // Labels afresh, collects the ids the picks touch and deletes those chunks
    // (keep false) or all others (keep true). Keep false without picks does
    // nothing; keep true without picks deletes all material.
    static void DeleteOrKeepChunk(qvvWorkpiece* workpiece, const qvvTurningSpindleState* state,
                                  int32_t turningAxis,
                                  const std::vector<cadcam::qvTPoint3d<float>>& picks, float radius,
                                  bool keep);
    static void DeleteOrKeepInField1d(qvvDexelField1d& field, const std::vector<int32_t>& ids,
                                      bool keep);
    static void DeleteOrKeepInField2d(qvvDexelField2d& field, const std::vector<int32_t>& ids,
                                      bool keep);
    static void DeleteOrKeepInView(const qvvListSurfaceView& view, const std::vector<int32_t>& ids,
                                   bool keep);
    // YZX, ZXY, then XYZ (the views the workpiece has).
    static void DeleteOrKeepInThreeViews(qvvExtFieldWorkpiece& workpiece,
                                         const std::vector<int32_t>& ids, bool keep);
    // A removed node gets height 0 and marker -1.
    static void DeleteOrKeepInHeightField(qvvFieldWorkpiece& workpiece,
                                          const std::vector<int32_t>& ids, bool keep);
    // Deleted chunks lie anywhere: the whole workpiece box counts as changed
    // for the volume bookkeeping (the render blocks are the callers').
    static void MarkVolumeChanged(qvvWorkpiece& workpiece);
    // A boundary stays when (its id is in the set) equals keep; the others
    // keep their order.
    static void RemoveChunkElements(const std::vector<qvvSurfaceElementList*>& nails,
                                    const std::set<int32_t>& ids, bool keep);
};

} // namespace Verifier
