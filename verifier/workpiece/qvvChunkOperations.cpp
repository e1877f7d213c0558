/*
 * Splits a workpiece into its connected pieces, gives each piece a number, and removes or keeps
 * the pieces that a set of picks touches. Labelling follows the edges between neighbouring nail
 * boundaries, hands out provisional ids and records which ids turned out to mean the same piece; a
 * graph search then turns those pairs into consecutive numbers. The number is stored in the float
 * marker of the elements, where -1 means unlabelled, and that marker is the sole link to deletion,
 * so labelling has to run first. For three views the planes are labelled in parallel, with new ids
 * held in a store per plane until the threads have joined.
 */
#include "verifier/workpiece/qvvChunkOperations.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvHealDexelField2d.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"
#include "verifier/workpiece/qvvVolumeSelection.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <boost/property_map/shared_array_property_map.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

namespace Verifier
{

namespace
{

// Ids handed out are written into float markers between the view pairs;
// above this a float no longer holds every integer.
constexpr int32_t kLargestExactMarkerId = 1 << 24;

// Shared by both checks in TransformIdForCrossSection, so bad arguments and an overflowing result
// give the same message.
const char* const kTransformError =
    "Invalid input parameters in qvvChunkOperations::TransformIdForCrossSection!";

// Markers read as integers by truncation toward zero; NaN and markers
// beyond int32 read as the lowest int (never a chunk).
int32_t MarkerId(float marker)
{
    // The upper bound is the negated minimum because 2^31 is exact as a float while INT32_MAX is
    // not. Writing the test as a negated conjunction also sends NaN here, since every comparison
    // with NaN is false; the cast below is undefined for such values.
    if (!(marker > static_cast<float>(INT32_MIN) && marker < -static_cast<float>(INT32_MIN)))
        return INT32_MIN;
    return static_cast<int32_t>(marker);
}

// The first error of a parallel loop, in loop order, thrown after the join.
class ParallelErrors
{
public:
    // One slot per loop index, allocated before the loop, so threads write to different slots and
    // need no lock.
    explicit ParallelErrors(size_t count) : m_errors(count) {}

    // An exception must not leave the body of an OpenMP loop, so it is parked in the slot of its
    // index. The index has to be below the count given to the constructor.
    template <class TTask> void Run(size_t index, TTask task) noexcept
    {
        try
        {
            task();
        }
        catch (...)
        {
            m_errors[index] = std::current_exception();
        }
    }

    void RethrowFirst() const
    {
        for (const std::exception_ptr& error : m_errors)
            if (error)
                std::rethrow_exception(error);
    }

private:
    std::vector<std::exception_ptr> m_errors;
};

// Every distinct nail of a surface once: shared nails stand in many cells.
template <class TVisit> void ForEachDistinctNail(qvvListSurface& surface, TVisit visit)
{
    // Has room for four distinct shared nails, which is the limit this walk relies on. Nails that
    // are not shared are visited directly, without being remembered.
    const qvvSurfaceElementList* sharedDone[4] = {nullptr, nullptr, nullptr, nullptr};
    for (qvvSurfaceElementList* nail : surface)
    {
        if (nail == nullptr)
            continue;
        if (surface.IsSharedNail(nail))
        {
            if (std::find(sharedDone, sharedDone + 4, nail) != sharedDone + 4)
                continue;
            *std::find(sharedDone, sharedDone + 4, nullptr) = nail;
        }
        visit(*nail);
    }
}

// Labels one grid cell: the extractor fills the queue with the cell's boundary points, and PopEdge
// hands them out as edges until none is left. AssignIds treats its first argument's segment
// partner as well, so calling it in both directions brings in the partner of p and the partner of
// q. The queue is passed in so that its memory is reused from cell to cell.
template <class TField>
void LabelCell(
    qvvDexelFieldEdgeExtractor2d<TField, TField, qvvLabellingCellBoundaryPoint>& extractor,
    TField& fieldX, TField& fieldY, int32_t a, int32_t b,
    std::deque<qvvLabellingCellBoundaryPoint>& points, int32_t& counter,
    qvvChunkOperations::EquivalenceSet& set, int32_t slice, int32_t sliceCount, int32_t base,
    qvvChunkOperations::IdStore& store)
{
    extractor.ExtractCellEdges(fieldX, fieldY, a, b, points);
    qvvLabellingCellBoundaryPoint p;
    qvvLabellingCellBoundaryPoint q;
    while (extractor.PopEdge(points, p, q))
    {
        qvvChunkOperations::AssignIds(*p.m_element, *p.m_nail, *q.m_element, *q.m_nail, counter,
                                      set, slice, sliceCount, base, store);
        qvvChunkOperations::AssignIds(*q.m_element, *q.m_nail, *p.m_element, *p.m_nail, counter,
                                      set, slice, sliceCount, base, store);
    }
}

} // namespace

// --- Id store ----------------------------------------------------------------

int32_t qvvChunkOperations::IdStore::Get(const qvvSurfaceElement& element,
                                         const qvvSurfaceElementList& nail) const
{
    // An id set during the current pass wins over the marker, which still holds what an earlier
    // pass wrote. The element must lie in the nail's own storage, because its index is taken from
    // the address difference. The cast only matches the key type of the map.
    const auto found = m_ids.find(const_cast<qvvSurfaceElementList*>(&nail));
    if (found != m_ids.end())
    {
        const size_t k = static_cast<size_t>(&element - nail.data());
        if (k < found->second.size() && found->second[k] != kNoId)
            return found->second[k];
    }
    return MarkerId(element.m_data.m_marker);
}

// Keeps the id beside the nail instead of in the marker, so parallel slices can go on reading the
// markers. The store refers to nails by address and to elements by index, so nails must not be
// edited while it is in use.
void qvvChunkOperations::IdStore::Set(const qvvSurfaceElement& element, qvvSurfaceElementList& nail,
                                      int32_t id)
{
    std::vector<int32_t>& ids = m_ids[&nail];
    if (ids.size() != nail.size())
        ids.resize(nail.size(), kNoId);
    ids[static_cast<size_t>(&element - nail.data())] = id;
}

// Writes the stored ids as they are. This suits a single cross section with base -1, where encoded
// and final ids are equal; LabelViewPair has to translate them first.
void qvvChunkOperations::IdStore::WriteMarkers() const
{
    ForEach([](qvvSurfaceElement& element, int32_t id)
            { element.m_data.m_marker = static_cast<float>(id); });
}

// --- Labelling -----------------------------------------------------------------

int32_t qvvChunkOperations::MarkChunks(qvvWorkpiece* workpiece, const qvvTurningSpindleState* state,
                                       int32_t turningAxis)
{
    // Picks the labelling by workpiece type and returns the number of ids in use. The rotational
    // field comes first when the spindle state asks for it; a null state rules it out. The debug
    // switch for old chunks affects only the workpiece with views, not the height field.
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    if (qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(workpiece))
    {
        if (state != nullptr && UseRotationalField(*state, *ext))
            return MarkChunksInRotationalField(
                ext->GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(turningAxis,
                                                                                    true));
        if (qvvEngineDebug::GetInstance()->UseOldChunks)
            return ext->LabelChunks();
        return MarkChunksInThreeViews(*ext);
    }
    if (qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(workpiece))
        return field->LabelChunks();
    throw misc::qvException(0, "Unknown workpiece-type in qvvChunkOperations::MarkChunks!",
                            nullptr);
}

// Labels the rotational field as one cross section. With base -1, one slice and slice 0 the
// encoding yields the local id itself, so counter + 1 is the number of ids handed out.
int32_t qvvChunkOperations::MarkChunksInRotationalField(qvvDexelField2d& field)
{
    HealDexelField2d(field);
    ResetChunkIds(field.GetFieldX().GetNails());
    ResetChunkIds(field.GetFieldY().GetNails());
    int32_t counter = -1;
    EquivalenceSet set;
    IdStore store;
    LabelCrossSection(field.GetFieldX(), field.GetFieldY(), counter, set, 0, 1, -1, store);
    // MergeIds reads old ids from the markers, so they must be written before the reduction is
    // applied.
    store.WriteMarkers();
    // Without reduction the ids stay provisional: one piece may carry several, and the returned
    // count is that of ids rather than of pieces.
    if (!qvvEngineDebug::GetInstance()->ReduceChunks)
        return counter + 1;
    Components components;
    const int32_t chunks = ReduceIds(set, counter, components);
    MergeIds(components, field.GetFieldX());
    MergeIds(components, field.GetFieldY());
    return chunks;
}

// Labels the planes of the three view pairs one pair after another, then reduces all ids at once.
// The pairs share one counter and one set of equivalences, and the markers left by one pair are
// read by the next, which is how a piece is recognised across the views.
int32_t qvvChunkOperations::MarkChunksInThreeViews(qvvExtFieldWorkpiece& workpiece)
{
    // One view has no cross sections: its own labelling.
    if (!workpiece.HasThreeViews())
        return workpiece.LabelChunks();
    // The labels must see every cut.
    workpiece.FlushAllIntersectionStructures();
    const qvvListSurfaceView views[3] = {
        qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)),
        qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX)),
        qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY))};

    {
        // The markers must be back at -1 before the first pair, or ids of an earlier labelling
        // would be read as current ones.
        ParallelErrors errors(3);
#pragma omp parallel for schedule(static, 1)
        for (int v = 0; v < 3; ++v)
            errors.Run(static_cast<size_t>(v),
                       [&views, v]() { ResetChunkIds(*views[v].GetSurface()); });
        errors.RethrowFirst();
    }

    int32_t counter = -1;
    EquivalenceSet set;
    // The order of the pairs lets each view serve once as the rows and once as the columns, so its
    // nails are compared with those of both other views. The calls run in sequence because each
    // starts from the counter the one before it left.
    LabelViewPair(views[0], views[1], counter, set);
    LabelViewPair(views[2], views[0], counter, set);
    LabelViewPair(views[1], views[2], counter, set);

    if (!qvvEngineDebug::GetInstance()->ReduceChunks)
        return counter + 1;
    // No edge was found, so no marker holds an id and there is nothing to renumber.
    if (counter < 0)
        return 0;
    Components components;
    const int32_t chunks = ReduceIds(set, counter, components);
    ParallelErrors errors(3);
#pragma omp parallel for schedule(static, 1)
    for (int v = 0; v < 3; ++v)
        errors.Run(static_cast<size_t>(v),
                   [&views, &components, v]() { MergeIds(components, views[v]); });
    errors.RethrowFirst();
    return chunks;
}

// Labels the planes two views have in common: slice l joins row l of the first view with column l
// of the second. Slices run in parallel on private counters, sets and stores; afterwards the
// private ids are mapped to consecutive global ones. The result does not depend on the number of
// threads or on which slice finishes first.
void qvvChunkOperations::LabelViewPair(const qvvListSurfaceView& a, const qvvListSurfaceView& b,
                                       int32_t& counter, EquivalenceSet& set)
{
    const int32_t sliceCount = b.GetXScaling().m_count;
    if (sliceCount <= 0)
        return;
    // Ids up to base come from earlier pairs and are final for now; larger ones belong to this
    // pair and still need translation.
    const int32_t base = counter;
    // Starting at -1 makes the first local id of a slice 0 and lets counter + 1 be the number of
    // ids it used, also when it used none.
    std::vector<int32_t> counters(static_cast<size_t>(sliceCount), -1);
    std::vector<EquivalenceSet> sets(static_cast<size_t>(sliceCount));
    std::vector<IdStore> stores(static_cast<size_t>(sliceCount));

    {
        ParallelErrors errors(static_cast<size_t>(sliceCount));
#pragma omp parallel for schedule(dynamic, 1)
        for (int32_t l = 0; l < sliceCount; ++l)
        {
            const size_t s = static_cast<size_t>(l);
            errors.Run(s,
                       [&, l, s]()
                       {
                           qvvListSurfaceLine row(a, qvvListSurfaceLine::ROW, l);
                           qvvListSurfaceLine column(b, qvvListSurfaceLine::COLUMN, l);
                           LabelCrossSection(row, column, counters[s], sets[s], l, sliceCount, base,
                                             stores[s]);
                       });
        }
        errors.RethrowFirst();
    }

    // Global ids slice by slice, local id by local id: the slice's first
    // global id plus its local id. The encoded ids of a slice all exceed base
    // and ids of earlier pairs never do.
    std::vector<int64_t> firstGlobal(static_cast<size_t>(sliceCount));
    // With counter 9 and slices that used 3, 0 and 2 ids, the first global ids are 10, 13 and 13,
    // and the counter ends at 14. The sum is kept in 64 bits so that it cannot wrap before the
    // check below.
    int64_t next = static_cast<int64_t>(counter) + 1;
    for (size_t s = 0; s < firstGlobal.size(); ++s)
    {
        firstGlobal[s] = next;
        next += static_cast<int64_t>(counters[s]) + 1;
    }
    // Checked before any id of this pair reaches a marker, since two ids rounded to the same float
    // would merge separate pieces.
    if (next - 1 >= kLargestExactMarkerId)
        throw misc::qvException(0, "Too many chunk ids in qvvChunkOperations::LabelViewPair!",
                                nullptr);
    counter = static_cast<int32_t>(next - 1);
    auto toGlobal = [base, sliceCount, &firstGlobal](int32_t id, int32_t slice)
    {
        if (id <= base)
            return id;
        // Inverts TransformIdForCrossSection. With base 9, three slices and slice 2, the encoded
        // id 15 gives (15 - 9 - 1 - 2) / 3 = 1, which is global id 14 if the slice starts at 13.
        const int64_t local = (static_cast<int64_t>(id) - base - 1 - slice) / sliceCount;
        return static_cast<int32_t>(firstGlobal[static_cast<size_t>(slice)] + local);
    };
    // Runs on one thread because all slices insert into the same set.
    for (int32_t l = 0; l < sliceCount; ++l)
        for (const auto& pair : sets[static_cast<size_t>(l)])
            set.insert(std::make_pair(toGlobal(pair.first, l), toGlobal(pair.second, l)));

    ParallelErrors errors(static_cast<size_t>(sliceCount));
#pragma omp parallel for schedule(dynamic, 1)
    // Starts only after every slice has been labelled, since labelling reads the markers that are
    // overwritten here.
    for (int32_t l = 0; l < sliceCount; ++l)
    {
        const size_t s = static_cast<size_t>(l);
        errors.Run(s,
                   [&, l, s]()
                   {
                       stores[s].ForEach(
                           [&toGlobal, l](qvvSurfaceElement& element, int32_t id)
                           { element.m_data.m_marker = static_cast<float>(toGlobal(id, l)); });
                       stores[s].Clear();
                   });
    }
    errors.RethrowFirst();
}

// Labels one plane spanned by two crossing sets of nails. It gathers the cells that hold a
// crossing, then walks from cell to neighbouring cell so that ids already given are met again
// soon, which keeps new ids and equivalences few. The order of the walk affects the provisional
// ids, not which elements end up connected.
template <class TField>
void qvvChunkOperations::LabelCrossSection(TField& fieldX, TField& fieldY, int32_t& counter,
                                           EquivalenceSet& set, int32_t slice, int32_t sliceCount,
                                           int32_t base, IdStore& store)
{
    typedef qvvEdgeFieldAccess<TField> Access;
    const qvVeskanVerifier::FieldCoordinateScaling& sx = Access::GetScaling(fieldX);
    const qvVeskanVerifier::FieldCoordinateScaling& sy = Access::GetScaling(fieldY);

    // Only cells with a crossing on one of their sides, in lexicographic
    // order; a flag per cell marks it visited.
    typedef std::pair<int32_t, int32_t> Cell;
    std::vector<Cell> cells;
    // A crossing on nail n lies between the cells n - 1 and n across the
    // nails, in the cell of its height along them.
    const auto addCrossings =
        [&cells](TField& field, const qvVeskanVerifier::FieldCoordinateScaling& nails,
                 const qvVeskanVerifier::FieldCoordinateScaling& heights, bool nailsAlongX)
    {
        for (int32_t n = 0; n < nails.m_count; ++n)
        {
            const qvvSurfaceElementList* nail = Access::GetNail(field, n);
            if (nail == nullptr)
                continue;
            for (const qvvSurfaceElement& element : *nail)
            {
                // Heights are stored relative to the field's own offset, so they are moved to the
                // origin of the crossing axis before the cell is looked up.
                const int32_t h = CellIndexOf(
                    element.m_height + Access::GetOffset(field) - heights.m_origin, heights);
                // A crossing on nail 5 at height cell 7 adds the cells (5, 7) and (4, 7) for nails
                // along x, and (7, 5) and (7, 4) for the other field. Nail 0 adds a cell with
                // index -1, which is kept and handed to the extractor like the others.
                cells.push_back(nailsAlongX ? Cell(n, h) : Cell(h, n));
                cells.push_back(nailsAlongX ? Cell(n - 1, h) : Cell(h, n - 1));
            }
        }
    };
    addCrossings(fieldX, sx, sy, true);
    addCrossings(fieldY, sy, sx, false);
    // Sorting allows the binary search below and places a cell's neighbours in the second index
    // right beside it; removing duplicates gives each cell one visited flag.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::vector<uint8_t> visited(cells.size(), 0);
    // The position of a cell still to visit, or cells.size().
    auto pending = [&cells, &visited](const Cell& cell, size_t hint)
    {
        // The hint is a guess that is verified before use, so a wrong or out-of-range one only
        // costs the binary search.
        if (hint < cells.size() && cells[hint] == cell)
            return visited[hint] == 0 ? hint : cells.size();
        const auto found = std::lower_bound(cells.begin(), cells.end(), cell);
        const size_t k = static_cast<size_t>(found - cells.begin());
        return k < cells.size() && cells[k] == cell && visited[k] == 0 ? k : cells.size();
    };

    qvvDexelFieldEdgeExtractor2d<TField, TField, qvvLabellingCellBoundaryPoint> extractor(
        &fieldX, &fieldY, nullptr, 0.0f);
    std::deque<qvvLabellingCellBoundaryPoint> points;
    size_t smallest = 0;
    for (;;)
    {
        // Visited flags are never cleared, so this position only moves forward and the search for
        // new starts passes over the list once in total.
        while (smallest < cells.size() && visited[smallest] != 0)
            ++smallest;
        if (smallest == cells.size())
            break;
        size_t k = smallest;
        for (;;)
        {
            const Cell cell = cells[k];
            LabelCell(extractor, fieldX, fieldY, cell.first, cell.second, points, counter, set,
                      slice, sliceCount, base, store);
            visited[k] = 1;
            // Walking on to a neighbour keeps the ids of one region together.
            const Cell neighbours[4] = {
                Cell(cell.first, cell.second + 1), Cell(cell.first + 1, cell.second),
                Cell(cell.first - 1, cell.second), Cell(cell.first, cell.second - 1)};
            // In sorted order (a, b + 1) can only stand at k + 1 and (a, b - 1) only at k - 1. For
            // k = 0 the subtraction wraps to the largest size_t, which fails the range test in
            // pending. The other two neighbours have no known position, so cells.size() stands for
            // no hint.
            const size_t hints[4] = {k + 1, cells.size(), cells.size(), k - 1};
            size_t next = cells.size();
            for (int n = 0; n < 4 && next == cells.size(); ++n)
                next = pending(neighbours[n], hints[n]);
            // A dead end: the outer loop restarts at the smallest unvisited cell. If that cell
            // touches labelled elements, AssignIds reuses their ids.
            if (next == cells.size())
                break;
            k = next;
        }
    }
}

// The template is defined in this source file, so code elsewhere can link only to the field types
// instantiated here: plain fields for the rotational case and lines of a view for the planes.
template void qvvChunkOperations::LabelCrossSection<qvvDexelField1d>(qvvDexelField1d&,
                                                                     qvvDexelField1d&, int32_t&,
                                                                     EquivalenceSet&, int32_t,
                                                                     int32_t, int32_t, IdStore&);
template void qvvChunkOperations::LabelCrossSection<qvvListSurfaceLine>(qvvListSurfaceLine&,
                                                                        qvvListSurfaceLine&,
                                                                        int32_t&, EquivalenceSet&,
                                                                        int32_t, int32_t, int32_t,
                                                                        IdStore&);

// Makes a, b and the other end of a's segment one piece. The highest id among them goes to the
// unlabelled ones; different ids are not overwritten but recorded as equal and resolved later by
// ReduceIds. If none has an id, all get a new one.
void qvvChunkOperations::AssignIds(const qvvSurfaceElement& a, qvvSurfaceElementList& nailA,
                                   const qvvSurfaceElement& b, qvvSurfaceElementList& nailB,
                                   int32_t& counter, EquivalenceSet& set, int32_t slice,
                                   int32_t sliceCount, int32_t base, IdStore& store)
{
    // The partner bounds the same segment: the exit after an entry, the
    // entry before an exit. An odd nail's last entry has none.
    const size_t indexA = static_cast<size_t>(&a - nailA.data());
    // Even indices are entries and odd ones exits, so index 2 pairs with 3 and 3 with 2.
    // Subtracting is fine for odd indices, which are at least 1.
    const size_t indexC = indexA % 2 == 0 ? indexA + 1 : indexA - 1;
    const qvvSurfaceElement* c = indexC < nailA.size() ? &nailA[indexC] : nullptr;

    struct Member
    {
        const qvvSurfaceElement* element;
        qvvSurfaceElementList* nail;
        int32_t id;
    };
    Member members[3] = {{&a, &nailA, store.Get(a, nailA)},
                         {&b, &nailB, store.Get(b, nailB)},
                         {c, &nailA, c != nullptr ? store.Get(*c, nailA) : -1}};
    const int32_t count = c != nullptr ? 3 : 2;
    // Anything below 0 is unlabelled.
    int32_t h = -1;
    for (int32_t k = 0; k < count; ++k)
        h = std::max(h, members[k].id);
    if (h < 0)
    {
        counter += 1;
        const int32_t id = TransformIdForCrossSection(counter, base, sliceCount, slice);
        for (int32_t k = 0; k < count; ++k)
            store.Set(*members[k].element, *members[k].nail, id);
        return;
    }
    // With ids -1 for a, 7 for b and 4 for the partner, h is 7: a receives 7, the pair (4, 7) is
    // recorded and the partner keeps 4.
    for (int32_t k = 0; k < count; ++k)
    {
        if (members[k].id < 0)
            store.Set(*members[k].element, *members[k].nail, h);
        else if (members[k].id != h)
            set.insert(std::make_pair(members[k].id, h));
    }
}

// Interleaves the local ids of the slices so that slices running at once cannot produce the same
// id, and so that each result exceeds base.
int32_t qvvChunkOperations::TransformIdForCrossSection(int32_t localId, int32_t base,
                                                       int32_t sliceCount, int32_t slice)
{
    // A base of -1 is valid and means that no id has been handed out yet. A slice count of 0 is
    // refused too, as no slice is below it.
    if (localId < 0 || base < -1 || sliceCount < 0 || slice < 0 || slice >= sliceCount)
        throw misc::qvException(0, kTransformError, nullptr);
    // With base 9, three slices, slice 2 and local id 1 this is 9 + 3 + 2 + 1 = 15. The values
    // grow with the slice count, hence the 64-bit arithmetic and the check against int32.
    const int64_t id =
        static_cast<int64_t>(base) + static_cast<int64_t>(localId) * sliceCount + slice + 1;
    if (id > INT32_MAX)
        throw misc::qvException(0, kTransformError, nullptr);
    return static_cast<int32_t>(id);
}

// Treats ids as graph vertices and recorded pairs as edges, so the connected components are the
// pieces. With highest id 4 and the pairs (0, 2) and (2, 3), components becomes 0, 1, 0, 0, 2 and
// the result is 3. An id without a pair forms a piece of its own.
int32_t qvvChunkOperations::ReduceIds(const EquivalenceSet& set, int32_t highestId,
                                      Components& components)
{
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
    // A highest id of -1 means no ids and gives an empty graph.
    Graph graph(static_cast<Graph::vertices_size_type>(std::max(highestId + 1, 0)));
    for (const auto& pair : set)
    {
        const int32_t larger = std::max(pair.first, pair.second);
        if (pair.first < 0 || pair.second < 0)
            continue;
        while (boost::num_vertices(graph) < static_cast<Graph::vertices_size_type>(larger) + 1)
            boost::add_vertex(graph);
        boost::add_edge(static_cast<Graph::vertex_descriptor>(pair.first),
                        static_cast<Graph::vertex_descriptor>(pair.second), graph);
    }
    // One entry per vertex: ids the pairs added beyond the highest one are
    // numbered too.
    const size_t vertices = boost::num_vertices(graph);
    components.assign(vertices, 0);
    // Taking the address of the first entry below requires at least one.
    if (vertices == 0)
        return 0;
    boost::shared_array_property_map<boost::default_color_type,
                                     boost::property_map<Graph, boost::vertex_index_t>::const_type>
        colours(vertices, boost::get(boost::vertex_index, graph));
    return static_cast<int32_t>(
        boost::connected_components(graph, &components[0], boost::color_map(colours)));
}

// Replaces a provisional id by its piece number. It must run once per element, because the new
// number would pass as an old id: with components 0, 1, 0, 0, 2 the id 4 becomes 2, and a second
// run would turn it into 0. Elements still at -1 or beyond the table keep their marker and are
// only logged.
void qvvChunkOperations::MergeIdOnElem(const Components& components, qvvSurfaceElement& element)
{
    const int32_t id = MarkerId(element.m_data.m_marker);
    if (id >= 0 && static_cast<size_t>(id) < components.size())
    {
        element.m_data.m_marker = static_cast<float>(components[static_cast<size_t>(id)]);
        return;
    }
    QVV_DEBUG_LOG("Out of range id in qvvChunkOperations::MergeIdOnElem!");
    QVV_DEBUG_LOG("oldId=" + std::to_string(id));
}

void qvvChunkOperations::MergeIds(const Components& components, const qvvDexelField1d& field)
{
    for (qvvSurfaceElementList* nail : field.GetNails())
        if (nail != nullptr)
            for (qvvSurfaceElement& element : *nail)
                MergeIdOnElem(components, element);
}

void qvvChunkOperations::MergeIds(const Components& components, const qvvListSurfaceView& view)
{
    // A shared nail stands in several cells, so a plain loop over the surface would renumber its
    // elements more than once.
    ForEachDistinctNail(*view.GetSurface(),
                        [&components](qvvSurfaceElementList& nail)
                        {
                            for (qvvSurfaceElement& element : nail)
                                MergeIdOnElem(components, element);
                        });
}

// Sets the elements to unlabelled; null entries stand for positions without a nail and are
// skipped.
void qvvChunkOperations::ResetChunkIds(const std::vector<qvvSurfaceElementList*>& nails)
{
    for (qvvSurfaceElementList* nail : nails)
        if (nail != nullptr)
            for (qvvSurfaceElement& element : *nail)
                element.m_data.m_marker = -1.0f;
}

// --- Deletion --------------------------------------------------------------------

void qvvChunkOperations::DeleteOrKeepChunk(qvvWorkpiece* workpiece,
                                           const qvvTurningSpindleState* state, int32_t turningAxis,
                                           const std::vector<cadcam::qvTPoint3d<float>>& picks,
                                           float radius, bool keep)
{
    // An empty selection deletes nothing, but with keep set it goes on and removes everything,
    // because no piece was chosen to stay.
    if (!keep && picks.empty())
        return;
    // Selection copies markers into its hits, so the piece numbers must be fresh before it runs. A
    // null workpiece is rejected in here, ahead of the dereferences below.
    MarkChunks(workpiece, state, turningAxis);
    const qvvTurningSpindleState noTurning;
    const qvvTurningSpindleState& spindle = state != nullptr ? *state : noTurning;
    const qvVeskanVerifier::TurningRotaryAxis axis =
        static_cast<qvVeskanVerifier::TurningRotaryAxis>(turningAxis);
    qvvVolumeSelection::Output hits;
    std::vector<int32_t> ids;
    qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(workpiece);

    if (ext != nullptr && state != nullptr && UseRotationalField(*state, *ext))
    {
        qvvUpdatedRenderable_RotationalFieldInstance& instance = ext->GetRotationalFieldInstance();
        // This has to be the field that was just labelled, hence the same axis and flag as in
        // MarkChunks.
        qvvDexelField2d& field = instance.GetUpdatedRotationalFieldInstance(turningAxis, true);
        // The axial field's nails run along the distance from the axis.
        for (const cadcam::qvTPoint3d<float>& pick : picks)
            qvvVolumeSelection::SelectTouchedNailsOnRotationalField(field.GetFieldX(), axis, pick,
                                                                    radius, hits);
        for (const qvvVertexData& hit : hits)
            ids.push_back(MarkerId(hit.m_marker));
        DeleteOrKeepInField2d(field, ids, keep);
        // This branch edits the rotational field alone and returns before the view and block
        // updates further down.
        instance.MarkRendererDirty();
        return;
    }

    // Hits of all picks accumulate in one list. Several hits on one piece do no harm, since the
    // ids become a set before removal.
    for (const cadcam::qvTPoint3d<float>& pick : picks)
        qvvVolumeSelection::SelectTouchedNails(*workpiece, spindle, axis, pick, radius, hits);
    for (const qvvVertexData& hit : hits)
        ids.push_back(MarkerId(hit.m_marker));
    if (qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(workpiece))
        DeleteOrKeepInHeightField(*field, ids, keep);
    else if (ext != nullptr)
    {
        DeleteOrKeepInThreeViews(*ext, ids, keep);
        qvvWorkpieceRenderCells* cells = ext->GetRenderCells();
        if (ext->HasThreeViews() && cells != nullptr)
        {
            // The cached cells were built from elements that may be gone now.
            cells->InvalidateAll();
            cells->SetSubVolumes3dState(0);
        }
        // The turning view is rebuilt from the views when next asked for.
        ext->GetRotationalFieldInstance().SetDirty(true);
    }
    else
        throw misc::qvException(0, "Unknown field-model in qvvChunkOperations::DeleteOrKeepChunk!",
                                nullptr);

    MarkVolumeChanged(*workpiece);
    misc::qvAutoPointer<qvvWorkpiece::RenderBlocks> blocks = workpiece->GetRenderSubVolumes();
    if (blocks.IsNull())
        misc::ThrowNullPointerAccess();
    // Deletion can reach any part of the volume, so all blocks are flagged as changed rather than
    // only those near the picks.
    for (qvvOpenGLRenderSubVolume& block : *blocks)
    {
        block.m_changed = 1;
        block.m_untouched = 0;
    }
}

// Reports the whole box of the workpiece as changed, from its origin to origin plus size, as a
// piece can extend far beyond where it was picked.
void qvvChunkOperations::MarkVolumeChanged(qvvWorkpiece& workpiece)
{
    const float* origin = workpiece.GetOrigin();
    const float* size = workpiece.GetSize();
    qvvFloatBox box;
    box.m_min = qvvPoint3f(origin[0], origin[1], origin[2]);
    box.m_max = qvvPoint3f(origin[0] + size[0], origin[1] + size[1], origin[2] + size[2]);
    workpiece.MarkChangedBox(box, true);
}

void qvvChunkOperations::DeleteOrKeepInField1d(qvvDexelField1d& field,
                                               const std::vector<int32_t>& ids, bool keep)
{
    RemoveChunkElements(field.GetNails(), std::set<int32_t>(ids.begin(), ids.end()), keep);
}

// Both fields were labelled together and share their numbers, so one id list removes a piece from
// both nail directions.
void qvvChunkOperations::DeleteOrKeepInField2d(qvvDexelField2d& field,
                                               const std::vector<int32_t>& ids, bool keep)
{
    DeleteOrKeepInField1d(field.GetFieldX(), ids, keep);
    DeleteOrKeepInField1d(field.GetFieldY(), ids, keep);
}

void qvvChunkOperations::DeleteOrKeepInView(const qvvListSurfaceView& view,
                                            const std::vector<int32_t>& ids, bool keep)
{
    const std::set<int32_t> idSet(ids.begin(), ids.end());
    // The distinct nails are gathered first because RemoveChunkElements takes a list of nails and
    // does not look for repeats.
    std::vector<qvvSurfaceElementList*> nails;
    ForEachDistinctNail(*view.GetSurface(),
                        [&nails](qvvSurfaceElementList& nail) { nails.push_back(&nail); });
    RemoveChunkElements(nails, idSet, keep);
}

// The numbers are common to the views, so each must be cut with the same ids or they would
// describe different solids. With one view only XYZ is present and only it is cut.
void qvvChunkOperations::DeleteOrKeepInThreeViews(qvvExtFieldWorkpiece& workpiece,
                                                  const std::vector<int32_t>& ids, bool keep)
{
    if (workpiece.HasThreeViews())
    {
        DeleteOrKeepInView(qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX)),
                           ids, keep);
        DeleteOrKeepInView(qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY)),
                           ids, keep);
    }
    DeleteOrKeepInView(qvvListSurfaceView(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)), ids,
                       keep);
}

// A height field has a fixed node per grid position, so nodes cannot be erased; a removed one
// drops to height 0 and becomes unlabelled.
void qvvChunkOperations::DeleteOrKeepInHeightField(qvvFieldWorkpiece& workpiece,
                                                   const std::vector<int32_t>& ids, bool keep)
{
    const std::set<int32_t> idSet(ids.begin(), ids.end());
    for (qvvSurfaceElement& node : workpiece.GetGrid().GetElements())
    {
        // The comparison covers both modes. With ids {2}, deleting hits nodes marked 2, while
        // keeping hits all others, including unlabelled ones at -1.
        if ((idSet.count(MarkerId(node.m_data.m_marker)) != 0) != keep)
        {
            node.m_height = 0.0f;
            node.m_data.m_marker = -1.0f;
        }
    }
}

// Erases the elements of the chosen pieces, or of all others when keep is set. AssignIds joins
// both ends of a segment, so after reduction they leave together and the entry and exit order of
// the rest holds.
void qvvChunkOperations::RemoveChunkElements(const std::vector<qvvSurfaceElementList*>& nails,
                                             const std::set<int32_t>& ids, bool keep)
{
    for (qvvSurfaceElementList* nail : nails)
    {
        if (nail == nullptr)
            continue;
        const size_t before = nail->size();
        // remove_if preserves the order of the surviving elements, which the alternation of
        // entries and exits depends on.
        nail->erase(
            std::remove_if(nail->begin(), nail->end(),
                           [&ids, keep](const qvvSurfaceElement& element)
                           { return (ids.count(MarkerId(element.m_data.m_marker)) != 0) != keep; }),
            nail->end());
        // A top height that is not the last height would read as a nail
        // waiting for a merge.
        if (nail->size() != before)
        {
            // Gives back unused memory, which may move the elements, so pointers into the nail do
            // not survive this call.
            nail->shrink_to_fit();
            nail->UpdateTopHeight();
        }
    }
}

} // namespace Verifier
