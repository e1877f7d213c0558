/*
 * Numbers the connected material of a dexel view, carries those numbers from one view to another,
 * and answers pick and deviation queries on the nails. LabelChunks gathers labels in tables beside
 * the nails, joins them in a union-find while it walks the grid, and writes the final numbers into
 * the boundary markers at the end. The relabelling and cross-view passes then read and rewrite
 * those markers, so they need a finished labelling. CollectDeviationPoints reads the same marker
 * field as a deviation, so a labelling run before it replaces the values it looks for.
 * PickBoundary does not depend on the markers; it just copies them along with the boundary's data.
 */
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Verifier
{
namespace
{

// Marker of a boundary that belongs to no labelled segment.
constexpr float kUnlabelledMarker = -1.0f;
// Side-table entry of a record without a label yet.
constexpr int32_t kNoLabel = -1;
// Move value of a boundary that no move made.
constexpr float kNoMoveValue = -1.0f;
// Value of a pick that found no boundary; the selection code tests for it.
constexpr float kPickNotFoundValue = -42.0f;

// Float to int32 as the processor converts: toward zero, and the smallest
// int32 for everything outside the range (NaN included).
int32_t TruncSaturated(float value)
{
    // The range test is negated so that NaN, which fails both comparisons, lands in this branch
    // too. 2147483648 is one above the largest int32, hence the strict upper bound; converting a
    // value outside the range would be undefined behaviour.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Differs from plain truncation below zero: -0.5 becomes -1 here, while TruncSaturated alone gives
// 0.
int32_t FloorSaturated(float value)
{
    return TruncSaturated(std::floor(value));
}

// A boundary whose deviation counts for the gouge groups: a move made it and
// a comparison gave it a deviation within the limit.
bool IsCountedDeviation(const qvvVertexData& data, float limit)
{
    return data.m_marker != kUnsetMarker && data.m_value != kNoMoveValue && data.m_marker <= limit;
}

// Union-find over the labels made during one labelling. When two chunks meet,
// the chunk of the nail being visited gives its label to the merged one: the
// numbering is then the one of relabelling the neighbour's label away, at a
// cost that does not grow with the surface.
class ChunkLabels
{
public:
    // Ids are dense and start at 0, so an id is also the index into all three vectors. A new id is
    // its own root, with size 1 and itself as label.
    int32_t Create()
    {
        const int32_t id = static_cast<int32_t>(m_parent.size());
        m_parent.push_back(id);
        m_size.push_back(1);
        m_label.push_back(id);
        return id;
    }

    // Follows the parents to the root and hooks each visited id to its grandparent on the way,
    // which keeps later searches short. Roots and labels stay as they are.
    int32_t Find(int32_t id)
    {
        while (m_parent[id] != id)
        {
            m_parent[id] = m_parent[m_parent[id]];
            id = m_parent[id];
        }
        return id;
    }

    // The chunk of `absorbed` joins the one of `keeper`, under the keeper's
    // label.
    void Merge(int32_t absorbed, int32_t keeper)
    {
        int32_t a = Find(absorbed);
        int32_t k = Find(keeper);
        if (a == k)
            return;
        // Read before the swap, since afterwards k may be the absorbed root. The tree is hung by
        // size while the label is chosen by role: if the keeper has size 1 and label 5 and the
        // absorbed root 2 has size 3, root 5 goes under root 2, and root 2 then carries label 5.
        const int32_t kept = m_label[k];
        if (m_size[a] > m_size[k])
            std::swap(a, k);
        m_parent[a] = k;
        m_size[k] += m_size[a];
        m_label[k] = kept;
    }

    // 1, 2, ... for the surviving labels in the order of their creation; the
    // count of them is returned.
    int32_t Number(std::vector<int32_t>& numberOfId)
    {
        // A root's label is an id from its own tree, so two roots cannot share one. With ids 0, 1,
        // 2 and 0 absorbed by 1, labels 1 and 2 survive and get the numbers 1 and 2; numberOfId
        // becomes 1, 1, 2.
        const size_t count = m_parent.size();
        std::vector<uint8_t> survives(count, 0);
        for (size_t id = 0; id < count; ++id)
            if (m_parent[id] == static_cast<int32_t>(id))
                survives[static_cast<size_t>(m_label[id])] = 1;
        std::vector<int32_t> numberOfLabel(count, 0);
        int32_t next = 0;
        for (size_t label = 0; label < count; ++label)
            if (survives[label] != 0)
                numberOfLabel[label] = ++next;
        numberOfId.assign(count, 0);
        for (size_t id = 0; id < count; ++id)
            numberOfId[id] =
                numberOfLabel[static_cast<size_t>(m_label[Find(static_cast<int32_t>(id))])];
        return next;
    }

private:
    std::vector<int32_t> m_parent;
    // Sizes and labels are kept up to date at roots; the entries of absorbed ids are stale, so go
    // through Find before reading them.
    std::vector<int32_t> m_size;
    std::vector<int32_t> m_label;
};

// The labels of one labelling, kept beside the nails: a shared nail stands for
// many cells, and cells of different chunks must not see each other's labels.
class LabelTable
{
public:
    explicit LabelTable(const std::vector<qvvSurfaceElementList*>& cells)
    {
        // Running sums of the element counts: cells with 2, 0 and 4 elements give 0, 2, 2, 6. A
        // null cell takes no entries. The layout is fixed here, so a cell's element count must not
        // change while the table is in use.
        m_first.resize(cells.size() + 1);
        int64_t total = 0;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            m_first[i] = total;
            total += cells[i] == nullptr ? 0 : static_cast<int64_t>(cells[i]->size());
        }
        m_first[cells.size()] = total;
        m_labels.assign(static_cast<size_t>(total), kNoLabel);
    }

    // The label vector keeps its size after construction, so pointers to several cells can be held
    // at once. For a cell without elements the pointer must not be read: it is the start of the
    // next cell's entries or the end of the table.
    int32_t* Of(int64_t cell) { return m_labels.data() + m_first[static_cast<size_t>(cell)]; }

private:
    std::vector<int64_t> m_first;
    std::vector<int32_t> m_labels;
};

// Expected order of use: assign and connect over the whole grid, then Number once, then Markers
// per cell. The cell vector is held by reference, so a cell may be given a copy of its nail
// meanwhile, as long as the element count stays the same.
class ChunkLabelling
{
public:
    ChunkLabelling(const std::vector<qvvSurfaceElementList*>& cells)
        : m_cells(cells), m_table(cells)
    {
    }

    // The first entry speaks for the whole nail, because AssignNewLabels and ConnectNeighbour
    // leave no complete segment unlabelled. The nail needs at least one element.
    bool IsLabelled(int64_t cell) { return m_table.Of(cell)[0] != kNoLabel; }

    // Every segment of the nail gets a new label. An unpaired last boundary
    // belongs to no segment and stays without one.
    void AssignNewLabels(int64_t cell)
    {
        // The division drops an unpaired boundary: 5 elements make 2 segments, and the fifth entry
        // keeps kNoLabel and ends up with the marker -1.
        const size_t segments = m_cells[static_cast<size_t>(cell)]->size() / 2;
        int32_t* labels = m_table.Of(cell);
        for (size_t s = 0; s < segments; ++s)
            labels[2 * s] = labels[2 * s + 1] = m_labels.Create();
    }

    // Overlapping segments of the nail and its neighbour join one chunk; the
    // neighbour's other segments get new labels. False, with nothing joined,
    // for a neighbour without complete segments.
    bool ConnectNeighbour(int64_t cell, int64_t neighbourCell)
    {
        const qvvSurfaceElementList* nail = m_cells[static_cast<size_t>(cell)];
        const qvvSurfaceElementList* neighbour = m_cells[static_cast<size_t>(neighbourCell)];
        if (nail == nullptr || nail->size() < 2 || neighbour == nullptr || neighbour->size() < 2 ||
            neighbour->size() % 2 != 0)
            return false;
        // Both pointers stay valid while new labels are created below, since Create grows the
        // union-find and not this table.
        const int32_t* labels = m_table.Of(cell);
        int32_t* neighbourLabels = m_table.Of(neighbourCell);
        const size_t segments = nail->size() / 2;
        const size_t neighbourSegments = neighbour->size() / 2;
        for (size_t s = 0; s < segments; ++s)
        {
            const float p = (*nail)[2 * s].m_height;
            const float pEnd = (*nail)[2 * s + 1].m_height;
            const int32_t own = labels[2 * s + 1];
            if (own == kNoLabel)
                continue;
            for (size_t t = 0; t < neighbourSegments; ++t)
            {
                const float q = (*neighbour)[2 * t].m_height;
                const float qEnd = (*neighbour)[2 * t + 1].m_height;
                // Both intervals are closed, so touching is enough: 0 to 2 and 2 to 5 overlap
                // through the second half of the test, as 0 <= 2 and 2 >= 2.
                const bool overlap = (p <= qEnd && p >= q) || (p <= q && pEnd >= q);
                if (!overlap)
                    continue;
                // A neighbour segment that bridges two segments of this nail joins their chunks.
                // With own labels 0 and 1 it first takes 0; at the second segment 0 is merged into
                // 1, and label 1 survives.
                const int32_t other = neighbourLabels[2 * t + 1];
                if (other == kNoLabel)
                    neighbourLabels[2 * t] = neighbourLabels[2 * t + 1] = own;
                else
                    m_labels.Merge(other, own);
            }
        }
        // Without this step a neighbour touched just in its upper segment would look unlabelled to
        // IsLabelled. Its own visit would then assign new labels everywhere and lose the join made
        // above.
        for (size_t t = 0; t < neighbourSegments; ++t)
            if (neighbourLabels[2 * t] == kNoLabel)
                neighbourLabels[2 * t] = neighbourLabels[2 * t + 1] = m_labels.Create();
        return true;
    }

    // Call it after the last merge and before the first Markers, which looks its numbers up in the
    // table filled here.
    int32_t Number() { return m_labels.Number(m_numberOfId); }

    // The final markers of a cell's records.
    void Markers(int64_t cell, int32_t offset, std::vector<float>& markers)
    {
        const size_t count = m_cells[static_cast<size_t>(cell)]->size();
        const int32_t* labels = m_table.Of(cell);
        markers.resize(count);
        for (size_t k = 0; k < count; ++k)
            markers[k] =
                labels[k] == kNoLabel
                    ? kUnlabelledMarker
                    : static_cast<float>(m_numberOfId[static_cast<size_t>(labels[k])] + offset);
    }

private:
    const std::vector<qvvSurfaceElementList*>& m_cells;
    LabelTable m_table;
    ChunkLabels m_labels;
    std::vector<int32_t> m_numberOfId;
};

// The markers must hold at least as many entries as the nail has elements.
void WriteMarkers(qvvSurfaceElementList& nail, const std::vector<float>& markers)
{
    for (size_t k = 0; k < nail.size(); ++k)
        nail[k].m_data.m_marker = markers[k];
}

// Uses the same comparison as ReplaceLabel, so a shared nail is copied exactly when a marker in it
// would change.
bool HasLabel(const qvvSurfaceElementList& nail, int32_t label)
{
    return std::any_of(nail.begin(), nail.end(),
                       [label](const qvvSurfaceElement& element)
                       { return TruncSaturated(element.m_data.m_marker) == label; });
}

void ReplaceLabel(qvvSurfaceElementList& nail, int32_t oldLabel, int32_t newLabel)
{
    for (qvvSurfaceElement& element : nail)
        if (TruncSaturated(element.m_data.m_marker) == oldLabel)
            element.m_data.m_marker = static_cast<float>(newLabel);
}

} // namespace

int32_t qvvListSurface::LabelChunks(int32_t offset)
{
    if (empty())
        return 0;
    const int countX = m_xScaling.m_count;
    const int countY = m_yScaling.m_count;
    ChunkLabelling labelling(*this);
    // One pass in row order is enough. Looking right and down meets each pair of adjacent cells
    // once, and chunks that turn out to be connected later are joined in the union-find.
    for (int y = 0; y < countY; ++y)
    {
        for (int x = 0; x < countX; ++x)
        {
            const int64_t index = GetCellIndex(x, y);
            const qvvSurfaceElementList* nail = (*this)[static_cast<size_t>(index)];
            if (nail == nullptr || nail->size() < 2)
                continue;
            // The cell to the left or above may have labelled this nail already; new labels would
            // cut it off from that chunk.
            if (!labelling.IsLabelled(index))
                labelling.AssignNewLabels(index);
            // In the last column index + 1 would be the first cell of the next row, which is no
            // neighbour.
            if (x < countX - 1)
            {
                // Nails with fewer than two elements are filtered out here, so a failed
                // connection, and its log line, means that the neighbour has an odd number of
                // boundaries.
                const qvvSurfaceElementList* right = (*this)[static_cast<size_t>(index + 1)];
                if (right != nullptr && right->size() >= 2 &&
                    !labelling.ConnectNeighbour(index, index + 1))
                    QVV_DEBUG_LOG("MarkNeighborNail in X failed for Nail X = " + std::to_string(x) +
                                  " Y = " + std::to_string(y));
            }
            if (y < countY - 1)
            {
                const int64_t lowerIndex = index + countX;
                const qvvSurfaceElementList* lower = (*this)[static_cast<size_t>(lowerIndex)];
                if (lower != nullptr && lower->size() >= 2 &&
                    !labelling.ConnectNeighbour(index, lowerIndex))
                    QVV_DEBUG_LOG("MarkNeighborNail in Y failed for Nail X = " + std::to_string(x) +
                                  " Y = " + std::to_string(y));
            }
        }
    }
    const int32_t chunks = labelling.Number();

    // Private nails take their markers at once. A shared nail keeps the
    // markers most of its cells have; the other cells get copies of their own.
    qvvSurfaceElementList* const shared[4] = {&m_defaultNail, &m_emptyNail, &m_minNail, &m_maxNail};
    // Per shared nail, the distinct marker sets its cells ask for and how many cells ask for each.
    // If 7 cells of the default nail lie in chunk 1 and 3 in chunk 2, the shared nail takes chunk
    // 1 and those 3 cells get copies.
    std::map<std::vector<float>, int64_t> sharedCounts[4];
    std::vector<float> markers;
    auto sharedSlot = [&shared](const qvvSurfaceElementList* nail)
    {
        for (int slot = 0; slot < 4; ++slot)
            if (shared[slot] == nail)
                return slot;
        return -1;
    };
    for (size_t index = 0; index < size(); ++index)
    {
        qvvSurfaceElementList* nail = (*this)[index];
        if (nail == nullptr || nail->empty())
            continue;
        labelling.Markers(static_cast<int64_t>(index), offset, markers);
        const int slot = sharedSlot(nail);
        if (slot < 0)
            WriteMarkers(*nail, markers);
        else
            ++sharedCounts[slot][markers];
    }
    for (int slot = 0; slot < 4; ++slot)
    {
        if (sharedCounts[slot].empty())
            continue;
        // Points to a key inside the map, which is not modified any more. On equal counts the
        // strict comparison keeps the set that comes first in the map's order.
        const std::vector<float>* kept = nullptr;
        int64_t keptCount = 0;
        for (const auto& entry : sharedCounts[slot])
        {
            if (entry.second > keptCount)
            {
                kept = &entry.first;
                keptCount = entry.second;
            }
        }
        if (sharedCounts[slot].size() > 1)
        {
            // The markers are worked out again per cell instead of being stored for the whole
            // grid. MakePrivate replaces the cell's pointer, so copied cells no longer match the
            // shared nail.
            for (size_t index = 0; index < size(); ++index)
            {
                if ((*this)[index] != shared[slot])
                    continue;
                labelling.Markers(static_cast<int64_t>(index), offset, markers);
                if (markers != *kept)
                    WriteMarkers(*MakePrivate(static_cast<int64_t>(index)), markers);
            }
        }
        WriteMarkers(*shared[slot], *kept);
    }
    return chunks;
}

void qvvListSurface::RelabelFirstNails(int32_t oldLabel, int32_t newLabel, int64_t cellCount)
{
    if (oldLabel == newLabel)
        return;
    // A negative count covers no cell, and one beyond the grid covers the whole of it.
    const int64_t count =
        std::max<int64_t>(0, std::min<int64_t>(cellCount, static_cast<int64_t>(size())));
    // Over the whole grid a shared nail changes for all of its cells alike, so
    // it is relabelled once in place.
    const bool everyCell = count == static_cast<int64_t>(size());
    bool sharedDone[4] = {false, false, false, false};
    const qvvSurfaceElementList* const shared[4] = {&m_defaultNail, &m_emptyNail, &m_minNail,
                                                    &m_maxNail};
    for (int64_t index = 0; index < count; ++index)
    {
        qvvSurfaceElementList* nail = (*this)[static_cast<size_t>(index)];
        if (nail == nullptr)
            continue;
        if (IsSharedNail(nail))
        {
            // A shared nail without the old label needs no copy: it falls through to ReplaceLabel,
            // which finds nothing to change, so cells beyond the count see no difference.
            if (everyCell)
            {
                const int slot = static_cast<int>(std::find(shared, shared + 4, nail) - shared);
                if (sharedDone[slot])
                    continue;
                sharedDone[slot] = true;
            }
            else if (HasLabel(*nail, oldLabel))
                nail = MakePrivate(index);
        }
        ReplaceLabel(*nail, oldLabel, newLabel);
    }
}

// Covering the whole grid selects the in-place path, so no cell changes its nail and nail pointers
// held by callers stay valid.
void qvvListSurface::RelabelAll(int32_t oldLabel, int32_t newLabel)
{
    RelabelFirstNails(oldLabel, newLabel, static_cast<int64_t>(size()));
}

namespace
{

// Steps shared by the two directions of the cross-view unification: the
// cells a segment spans, clamped to the axis they run along.
template <class NailAt>
void UnifyAcrossView(qvvListSurface& surface, const qvvSurfaceElementList& nail, float b,
                     float cellsPerUnit, int32_t count, NailAt nailAt)
{
    // The height, along the other view's nails, at which this nail passes them. With 2 cells per
    // unit and b = 7 it is 3.5; a segment from 1.25 to 4 then visits the cells 2 to 7, the end
    // being exclusive.
    const float crossing = b / cellsPerUnit;
    const size_t segments = nail.size() / 2;
    for (size_t s = 0; s < segments; ++s)
    {
        const int32_t label = TruncSaturated(nail[2 * s].m_data.m_marker);
        const int32_t first = std::max(TruncSaturated(cellsPerUnit * nail[2 * s].m_height), 0);
        const int32_t last =
            std::min(TruncSaturated(cellsPerUnit * nail[2 * s + 1].m_height), count);
        for (int32_t i = first; i < last; ++i)
        {
            const qvvSurfaceElementList* other = nailAt(i);
            if (other == nullptr)
                continue;
            const size_t otherSegments = other->size() / 2;
            for (size_t t = 0; t < otherSegments; ++t)
            {
                const int32_t otherLabel = TruncSaturated((*other)[2 * t].m_data.m_marker);
                // The crossing must lie inside the segment by more than the slack at both ends, so
                // a nail that merely grazes a boundary joins nothing. The smaller label wins and
                // is applied to the whole view, which keeps the other chunk in one piece.
                // RelabelAll works in place here, so the pointer to the other nail survives the
                // call.
                if (label < otherLabel &&
                    (*other)[2 * t].m_height + kUnifyCrossingSlack < crossing &&
                    crossing < (*other)[2 * t + 1].m_height - kUnifyCrossingSlack)
                    surface.RelabelAll(otherLabel, label);
            }
        }
    }
}

} // namespace

void qvvListSurface::UnifyAcrossViewX(const qvvSurfaceElementList& nail, float a, float b,
                                      float cellsPerUnit)
{
    // The row stays fixed while i runs along x, hence the clamp to the x count; the Y variant
    // fixes the column instead. A row outside the grid yields null nails, which are skipped.
    const int32_t row = TruncSaturated(a);
    UnifyAcrossView(*this, nail, b, cellsPerUnit, m_xScaling.m_count,
                    [this, row](int32_t i) { return GetNail(static_cast<int>(i), row); });
}

void qvvListSurface::UnifyAcrossViewY(const qvvSurfaceElementList& nail, float a, float b,
                                      float cellsPerUnit)
{
    const int32_t column = TruncSaturated(a);
    UnifyAcrossView(*this, nail, b, cellsPerUnit, m_yScaling.m_count,
                    [this, column](int32_t i) { return GetNail(column, static_cast<int>(i)); });
}

int qvvListSurface::PickBoundary(const cadcam::qvTPoint3d<float>& p0,
                                 const cadcam::qvTPoint3d<float>& p1, PickResult& result) const
{
    const float middle = (p0.z + p1.z) / 2.0f;
    const qvvSurfaceElementList* nail = GetNail(p0.x, p0.y);
    // Starts far away so that the first boundary in range counts as an improvement. For a range
    // from 0 to 10 and boundaries at 1, 4 and 9 the middle is 5: 1 and then 4 improve, 9 does not,
    // and the result is 4 with a count of 2. At equal distance the earlier boundary stays.
    float best = -kMissingHeight;
    int count = 0;
    if (nail != nullptr)
    {
        for (const qvvSurfaceElement& element : *nail)
        {
            const float h = element.m_height;
            if (p0.z - m_precision <= h && h <= p1.z + m_precision &&
                std::fabs(middle - h) < std::fabs(middle - best))
            {
                result.x = p0.x;
                result.y = p0.y;
                result.z = h;
                result.m_data = element.m_data;
                best = h;
                ++count;
            }
        }
    }
    if (count > 0)
        return count;
    result.x = p0.x;
    result.y = p0.y;
    result.z = middle;
    // Of the data just the value is set; the other fields keep what the caller passed in. A return
    // of 1 can also mean one real hit, so the value is what tells the two apart.
    result.m_data.m_value = kPickNotFoundValue;
    return 1;
}

void qvvListSurface::CollectDeviationPoints(
    float threshold, IdGroups& groups, std::vector<qvVeskanVerifier::GougeReport>& points) const
{
    const float limit = m_precision / 1000.0f + threshold;
    const int countX = m_xScaling.m_count;
    const int countY = m_yScaling.m_count;
    for (int j = 0; j < countY; ++j)
    {
        for (int i = 0; i < countX; ++i)
        {
            const qvvSurfaceElementList* nail = GetNail(i, j);
            if (nail == nullptr)
                continue;
            // The first and last cells lie on the edges of the extent, hence the count minus one:
            // with 51 cells over a length of 100, cell 25 sits at 50 plus the origin. The count
            // along the axis must be above 1.
            const float cellX =
                static_cast<float>(i) * m_extent[0] / (m_countX - 1.0f) + m_origin[0];
            const float cellY =
                static_cast<float>(j) * m_extent[1] / (m_countY - 1.0f) + m_origin[1];
            for (size_t k = 0; k < nail->size(); ++k)
            {
                const qvvSurfaceElement& element = (*nail)[k];
                if (element.m_data.m_marker == kUnsetMarker ||
                    element.m_data.m_value == kNoMoveValue || !(element.m_data.m_marker <= limit))
                    continue;
                // Even elements are entries and odd ones exits. For heights 1, 3, 6, 8 the entry
                // at 6 gets b = 8 and c = 3, and the exit at 3 gets b = 1 and c = 6. Whether b
                // lies above or below the boundary tells FindNeighbourSegment which kind it is.
                // Missing neighbours become far heights that limit nothing.
                const float next = k + 1 < nail->size() ? (*nail)[k + 1].m_height : kMissingHeight;
                const float previous = k > 0 ? (*nail)[k - 1].m_height : -kMissingHeight;
                const bool entry = k % 2 == 0;
                const float b = entry ? next : previous;
                const float c = entry ? previous : next;
                const int32_t id = FloorSaturated(element.m_data.m_value);

                qvVeskanVerifier::GougeReport report;
                report.deviation = element.m_data.m_marker;
                report.position =
                    cadcam::qvTPoint3d<float>(cellX, cellY, m_origin[2] + element.m_height);
                report.moveId = static_cast<uint32_t>(id);
                report.toolId = 1;
                points.push_back(report);

                // Looking right and down compares each pair of adjacent cells once.
                const qvvSurfaceElementList* neighbours[2] = {
                    i + 1 < countX ? GetNail(i + 1, j) : nullptr,
                    j + 1 < countY ? GetNail(i, j + 1) : nullptr};
                for (const qvvSurfaceElementList* neighbour : neighbours)
                {
                    if (neighbour == nullptr)
                        continue;
                    float first = 0.0f;
                    float second = 0.0f;
                    qvvVertexData data;
                    // The neighbour's boundary must be a gouge candidate itself:
                    // an unset deviation is no gouge, and a boundary of the
                    // stock has no move to group.
                    if (!FindNeighbourSegment(*neighbour, element.m_height, b, c, first, second,
                                              data) ||
                        !IsCountedDeviation(data, limit))
                        continue;
                    // Equal ids are left out, because UniteIds would otherwise open a group
                    // holding the same id twice. A move that touches no other move therefore adds
                    // no group, though its points are still reported.
                    const int32_t otherId = FloorSaturated(data.m_value);
                    if (otherId != id)
                        UniteIds(groups, id, otherId);
                }
            }
        }
    }
}

bool qvvListSurface::FindNeighbourSegment(const qvvSurfaceElementList& nail, float a, float b,
                                          float c, float& first, float& second, qvvVertexData& data)
{
    if (nail.size() < 2)
        return false;
    const float lowest = nail.front().m_height;
    const float highest = nail.back().m_height;
    // Quick exit when the whole nail lies on one side of the span between a and b; merely touching
    // an end of the span counts as outside.
    if ((highest <= a && highest <= b) || (lowest >= a && lowest >= b))
        return false;
    const size_t segments = nail.size() / 2;
    if (a <= b)
    {
        for (size_t s = 0; s < segments; ++s)
        {
            const float h = nail[2 * s].m_height;
            const float hEnd = nail[2 * s + 1].m_height;
            // A segment that starts below the boundary's lower neighbour
            // belongs to that one; the segments above it still count.
            if (h < c)
                continue;
            // The segment either contains the entry or starts within the material above it, and
            // the lowest such segment wins. With a = 2, b = 6 and c = 0, a segment from 3 to 9
            // matches: first is 3 and second is 9.
            if ((h <= a && a <= hEnd) || (a <= h && h <= b))
            {
                first = h;
                second = hEnd;
                data = nail[2 * s].m_data;
                return true;
            }
        }
        return false;
    }
    bool found = false;
    for (size_t s = 0; s < segments; ++s)
    {
        const float h = nail[2 * s].m_height;
        const float hEnd = nail[2 * s + 1].m_height;
        // Heights ascend, so once an exit lies above the next entry the later ones do too.
        if (hEnd > c)
            break;
        if (h <= a && a <= hEnd)
        {
            first = hEnd;
            second = h;
            data = nail[2 * s + 1].m_data;
            return true;
        }
        // Kept as a candidate while the search goes on, since a later exit lies nearer to a. With
        // a = 8, b = 2 and c = 20, the segments 1 to 3 and 4 to 6 both qualify and the second one
        // stays: first is 6 and second is 4. The outputs are untouched when nothing matches.
        if (b <= hEnd && hEnd <= a)
        {
            first = hEnd;
            second = h;
            data = nail[2 * s + 1].m_data;
            found = true;
        }
    }
    return found;
}

void qvvListSurface::UniteIds(IdGroups& groups, int32_t x, int32_t y)
{
    auto lastGroupWith = [&groups](int32_t id)
    {
        for (size_t g = groups.size(); g > 0; --g)
            if (std::find(groups[g - 1].begin(), groups[g - 1].end(), id) != groups[g - 1].end())
                return static_cast<int64_t>(g - 1);
        return static_cast<int64_t>(-1);
    };
    const int64_t gx = lastGroupWith(x);
    const int64_t gy = lastGroupWith(y);
    if (gx < 0 && gy < 0)
    {
        // Starting from empty groups, an id ends up in at most one group: a new group is opened
        // just when neither id has one, and groups that share a connection are fused below.
        groups.push_back(std::vector<int32_t>{x, y});
        return;
    }
    if (gx < 0)
    {
        groups[static_cast<size_t>(gy)].push_back(x);
        return;
    }
    if (gy < 0)
    {
        groups[static_cast<size_t>(gx)].push_back(y);
        return;
    }
    if (gx == gy)
        return;
    std::vector<int32_t>& target = groups[static_cast<size_t>(gx)];
    const std::vector<int32_t>& source = groups[static_cast<size_t>(gy)];
    // The source must be copied before the erase, which destroys it and moves the groups behind it
    // down by one. Joining 2 and 3 in the groups 1, 2 and 3, 4 leaves the single group 1, 2, 3, 4.
    target.insert(target.end(), source.begin(), source.end());
    groups.erase(groups.begin() + gy);
}

} // namespace Verifier
