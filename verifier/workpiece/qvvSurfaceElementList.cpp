/*
 * Keeps the material along one nail as boundaries ordered by height, entries at even and exits at
 * odd indices, and edits it in two ways. Intervals are subtracted, added or clipped directly,
 * which relies on the nail being sorted and alternating already. Boundaries may also wait
 * unsorted, the nail's own mixed with pending ones, until MergePending sweeps through them upwards
 * or Normalize sorts, thins and closes them. Both of these leave the last height in m_topHeight
 * and skip a nail whose last height still equals it, unless the merge is forced. The interval and
 * clip edits do not refresh that value.
 */
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include "foundation/misc/qvcadcamException.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace Verifier
{

namespace
{

// Merges run in parallel on different nails.
std::atomic<uint64_t> s_mergeCalls{0};

// An interval inverted by less than the slack is closed to an empty one; a
// NaN bound or a clearly inverted interval is refused.
bool UsableInterval(float from, float& to)
{
    if (std::isnan(from) || std::isnan(to))
        return false;
    // The upper bound is a reference, so the caller goes on with the closed interval.
    if (from >= to && from - to < kInvertedIntervalSlack)
        to = from;
    return !(from > to);
}

// A normal pointing down marks a bottom of material; a z of exactly 0 counts as an exit here,
// which is why stored normals are tilted off zero.
bool IsEntry(const qvvSurfaceElement& element)
{
    return element.m_data.m_normalZ < 0.0f;
}

// 0 closing only, 2 opening only, 1 both or neither: a strict weak order
// that keeps every "closing before opening" of the merge order.
int MergeRank(const qvvSurfaceElement& element)
{
    const float z = element.m_data.m_normalZ;
    // The signs swap for pending boundaries because entering the pending volume ends the material.
    // With own material 0..10 and pending 5..10, the own exit at 10 (rank 0) must come before the
    // pending exit at 10 (rank 2); the other way round the sweep would leave an empty segment
    // 10..10.
    const bool closing = element.m_data.m_pending != 0 ? z < 0.0f : z >= 0.0f;
    const bool opening = element.m_data.m_pending != 0 ? z > 0.0f : z <= 0.0f;
    if (closing && !opening)
        return 0;
    if (opening && !closing)
        return 2;
    return 1;
}

// The x86 conversion of the original: whatever an int32 cannot hold becomes
// INT32_MIN, so both unset markers meet no chunk id but INT32_MIN.
int32_t MarkerAsInteger(float marker)
{
    // Written as a negated range test so that NaN takes this branch too; casting such a value to
    // int32_t would be undefined.
    if (!(marker >= -2147483648.0f && marker < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(marker);
}

// Element first, key second: the argument order std::lower_bound calls with, while
// std::upper_bound needs the reverse order of KeyBelowHeight.
bool HeightBelowKey(const qvvSurfaceElement& element, float height)
{
    return element.m_height < height;
}

bool KeyBelowHeight(float height, const qvvSurfaceElement& element)
{
    return height < element.m_height;
}

// Without a result list nothing is recorded. Heights are shifted by the recorder's axial shift, so
// callers pass plain nail heights, and they must do so before overwriting the boundary they
// report.
void Record(const qvvCuttingResultContext& recorder, float value, float first, float second,
            int32_t kind)
{
    if (recorder.m_results == nullptr)
        return;
    qvvCuttingResultRecord record;
    record.m_column = recorder.m_column;
    record.m_row = recorder.m_row;
    record.m_value = value;
    record.m_firstHeight = first + recorder.m_axialShift;
    record.m_secondHeight = second + recorder.m_axialShift;
    record.m_kind = kind;
    recorder.m_results->push_back(record);
}

// The id keeps its default of -1, unlike that of a boundary moved in place.
qvvSurfaceElement MakeElement(float height, const qvvVertexData& data)
{
    qvvSurfaceElement element;
    element.m_height = height;
    element.m_data = data;
    return element;
}

// The chunk id is read before the attributes are reset, since it is the one thing carried over. A
// marker's fraction is lost and an unset marker becomes 0.
void SetFlatBoundary(qvvSurfaceElement& element, float height, float normalZ)
{
    const int32_t chunk = GetChunkId(element.m_data);
    element.m_height = height;
    element.m_data = qvvVertexData();
    element.m_data.m_normalZ = normalZ;
    element.m_data.m_marker = static_cast<float>(chunk);
}

} // namespace

bool LessForMerge(const qvvSurfaceElement& a, const qvvSurfaceElement& b)
{
    // NaN heights sort last, so that a broken fill cannot upset the sort.
    const bool aNan = std::isnan(a.m_height);
    const bool bNan = std::isnan(b.m_height);
    if (aNan || bNan)
    {
        // Exactly one NaN: the other one sorts first. Two NaN heights fall through to the rank,
        // which keeps the order consistent.
        if (aNan != bNan)
            return bNan;
    }
    else
    {
        if (a.m_height < b.m_height)
            return true;
        if (b.m_height < a.m_height)
            return false;
    }
    return MergeRank(a) < MergeRank(b);
}

// Cuts from..to out of the nail and tells whether it changed. Each segment touched is shortened,
// split or removed; the interval's ends become new boundaries with the given attributes. All
// refusals come before the first write, so false leaves the nail as it was.
bool qvvSurfaceElementList::SubtractInterval(float from, float to, const qvvVertexData& lowerData,
                                             const qvvVertexData& upperData,
                                             const qvvCuttingResultContext& recorder,
                                             const qvvExtFieldRenderUpdateProxy& marker,
                                             float tolerance)
{
    if (!UsableInterval(from, to))
        return false;

    // The boundary at from is the top of the material below it, the one at to
    // the bottom of the material above.
    qvvVertexData lower = lowerData;
    // The cut takes effect at once, so its boundaries are stored as the nail's own and a later
    // merge does not read them as pending.
    qvvVertexData upper = upperData;
    lower.m_pending = 0;
    upper.m_pending = 0;
    if (std::fabs(lower.m_normalZ) <= kFlatNormalZ)
        lower.m_normalZ = kTiltedNormalZ;
    else if (lower.m_normalZ < 0.0f)
        return false;
    // A nearly horizontal normal gets a definite z, as the sign of z tells entries from exits
    // elsewhere; a normal clearly facing the wrong way refuses the cut.
    if (std::fabs(upper.m_normalZ) <= kFlatNormalZ)
        upper.m_normalZ = -kTiltedNormalZ;
    else if (upper.m_normalZ > 0.0f)
        return false;

    // lo counts the boundaries at or below from, and hi those below to. An odd count means that
    // the height lies within a segment, since each entry there is still waiting for its exit.
    const auto loIt = std::upper_bound(begin(), end(), from, KeyBelowHeight);
    const auto hiIt = std::lower_bound(loIt, end(), to, HeightBelowKey);
    size_type lo = static_cast<size_type>(loIt - begin());
    size_type hi = static_cast<size_type>(hiIt - begin());
    const size_type count = size();
    qvvSurfaceElementList& self = *this;

    // A sliver thinner than the tolerance is not kept.
    if ((lo & 1) != 0 && std::fabs(self[lo - 1].m_height - from) <= tolerance)
        --lo;
    // With a tolerance of 0.01, cutting 3..9.995 from the segment 0..10 steps hi past the exit at
    // 10, so the rest 9.995..10 goes with the cut and 0..3 remains.
    if ((hi & 1) != 0 && hi < count && std::fabs(self[hi].m_height - to) <= tolerance)
        ++hi;

    if (lo == hi)
    {
        // An even index means both ends fall into the same gap, where there is nothing to cut.
        if ((hi & 1) == 0)
            return false;
        // Strictly inside one segment: open a hole.
        const qvvSurfaceElement bottom = MakeElement(from, lower);
        // For example, 3..5 out of 0..10 inserts both at index 1 and gives 0, 3, 5, 10.
        const qvvSurfaceElement top = MakeElement(to, upper);
        const qvvSurfaceElement pair[2] = {bottom, top};
        insert(begin() + static_cast<difference_type>(hi), pair, pair + 2);
        Record(recorder, lower.m_value, from, to, 3);
        marker.MarkChangedRange(from, to);
        return true;
    }

    // Cutting 5..25 from 0..10 and 20..30 starts with lo = 1 and hi = 3: the entry at 20 rises to
    // 25, the exit at 10 drops to 5, and no whole segment is left between them to erase.
    if ((hi & 1) != 0)
    {
        // The entry of the segment that contains to moves up to it.
        --hi;
        qvvSurfaceElement& entry = self[hi];
        // Recorded and marked first, while the entry still holds its old height.
        Record(recorder, upper.m_value, entry.m_height, to, 0);
        marker.MarkChangedRange(entry.m_height, to);
        entry.m_height = to;
        entry.m_data = upper;
    }
    if ((lo & 1) != 0)
    {
        // The exit of the segment that contains from moves down to it.
        qvvSurfaceElement& exit = self[lo];
        Record(recorder, lower.m_value, exit.m_height, from, 0);
        marker.MarkChangedRange(from, exit.m_height);
        exit.m_height = from;
        exit.m_data = lower;
        ++lo;
    }
    // Both indices are even by now, so the range holds whole segments and erasing it keeps entries
    // and exits alternating.
    for (size_type p = lo; p + 1 < hi; p += 2)
    {
        Record(recorder, lower.m_value, self[p + 1].m_height, self[p].m_height, 2);
        marker.MarkChangedRange(self[p].m_height, self[p + 1].m_height);
    }
    erase(begin() + static_cast<difference_type>(lo), begin() + static_cast<difference_type>(hi));
    return true;
}

// Unites from..to with the material and tells whether the nail changed. It recognises the ends by
// their normals rather than by index, so each stored z must have the right sign.
bool qvvSurfaceElementList::AddInterval(float from, float to, const qvvVertexData& lowerData,
                                        const qvvVertexData& upperData)
{
    if (!UsableInterval(from, to))
        return false;

    // The boundary at from is a bottom, the one at to a top.
    qvvVertexData lower = lowerData;
    qvvVertexData upper = upperData;
    lower.m_pending = 0;
    upper.m_pending = 0;
    if (lower.m_normalZ > 0.0f || upper.m_normalZ < 0.0f)
        return false;
    // A zero z would read as an exit in IsEntry and as neither end in the test for a positive z
    // below.
    if (lower.m_normalZ == 0.0f)
        lower.m_normalZ = -kTiltedNormalZ;
    if (upper.m_normalZ == 0.0f)
        upper.m_normalZ = kTiltedNormalZ;

    // Both searches include equal heights, so touching segments join: adding 10..15 to 0..10 finds
    // the exit at 10 and moves it to 15 instead of inserting a pair.
    auto s = std::lower_bound(begin(), end(), from, HeightBelowKey);
    auto e = std::upper_bound(s, end(), to, KeyBelowHeight);
    if (s == e)
    {
        // Next to an exit: the interval lies inside material already.
        if (s != end() && s != begin() && s->m_data.m_normalZ >= 0.0f)
            return false;
        const qvvSurfaceElement pair[2] = {MakeElement(from, lower), MakeElement(to, upper)};
        insert(s, pair, pair + 2);
        return true;
    }
    // If the lowest boundary covered is an entry, it is reused as the new bottom. If it is an
    // exit, from lies in material that already has its bottom, and the exit is erased below.
    if (s != end() && IsEntry(*s))
    {
        s->m_height = from;
        s->m_data = lower;
        ++s;
    }
    if (e != begin())
    {
        // Mirrors the bottom: a covered exit becomes the new top, while a covered entry means that
        // material continues above to. Adding 5..25 to 0..10 and 20..30 keeps neither 10 nor 20
        // and leaves 0..30.
        const auto b = e - 1;
        if (b->m_data.m_normalZ > 0.0f)
        {
            b->m_height = to;
            b->m_data = upper;
            e = b;
        }
    }
    // What remains in the range are boundaries buried inside the united segment.
    if (s < e)
        erase(s, e);
    return true;
}

// Gives the half-open index range of the boundaries within the interval, widened by the slack at
// both ends. The bounds must be in order: for a clearly inverted interval the first index can
// exceed the second.
std::pair<qvvSurfaceElementList::size_type, qvvSurfaceElementList::size_type>
qvvSurfaceElementList::FindRange(float from, float to) const
{
    // In single precision, as the heights are.
    const float low = from - kRangeSearchSlack;
    const float high = to + kRangeSearchSlack;
    const auto first = std::lower_bound(begin(), end(), low, HeightBelowKey);
    const auto last = std::upper_bound(begin(), end(), high, KeyBelowHeight);
    return {static_cast<size_type>(first - begin()), static_cast<size_type>(last - begin())};
}

// Removes the material above the height; a NaN height changes nothing.
void qvvSurfaceElementList::ClipAbove(float height)
{
    if (std::isnan(height))
        return;
    size_type u =
        static_cast<size_type>(std::upper_bound(begin(), end(), height, KeyBelowHeight) - begin());
    if (u == size())
        return;
    // An odd index is the exit of a segment cut through by the height. Clipping 0..10 and 20..30
    // at 5 finds index 1, moves that exit to 5 and erases from index 2 on.
    if ((u & 1) != 0)
    {
        SetFlatBoundary((*this)[u], height, 1.0f);
        ++u;
    }
    erase(begin() + static_cast<difference_type>(u), end());
}

void qvvSurfaceElementList::ClipBelow(float height)
{
    if (std::isnan(height))
        return;
    size_type u =
        static_cast<size_type>(std::upper_bound(begin(), end(), height, KeyBelowHeight) - begin());
    // Here the entry just before is the one to move. Clipping 0..10 and 20..30 at 25 gives u = 3,
    // raises the entry at index 2 to 25 and erases the two boundaries before it.
    if ((u & 1) != 0)
    {
        SetFlatBoundary((*this)[u - 1], height, -1.0f);
        --u;
    }
    erase(begin(), begin() + static_cast<difference_type>(u));
}

// With low above high nothing survives: the second clip finds no paired boundary above low.
void qvvSurfaceElementList::ClipBetween(float low, float high)
{
    ClipAbove(high);
    ClipBelow(low);
}

// Erases the boundaries with the chunk id or, with keep set, those without it, and returns their
// number. Each is judged alone, so a segment stays paired only if both its ends match alike.
// Markers are truncated, 7.9 matching 7, and an unset one does not match id 0, although GetChunkId
// returns 0 for it.
qvvSurfaceElementList::size_type qvvSurfaceElementList::EraseByMarker(int32_t chunkId, bool keep)
{
    const size_type before = size();
    erase(std::remove_if(begin(), end(),
                         [chunkId, keep](const qvvSurfaceElement& element)
                         { return (MarkerAsInteger(element.m_data.m_marker) == chunkId) != keep; }),
          end());
    const size_type erased = before - size();
    if (erased != 0)
        UpdateTopHeight();
    return erased;
}

// Closes the nail again only if something was erased: 0..10 loses its exit at 10 for a height of
// 5, and CloseNail adds one at 5. A nail left empty stays empty.
void qvvSurfaceElementList::EraseAbove(float height)
{
    const size_type before = size();
    erase(std::remove_if(begin(), end(),
                         [height](const qvvSurfaceElement& element)
                         { return element.m_height > height; }),
          end());
    if (size() != before)
        CloseNail(height, 1);
}

void qvvSurfaceElementList::EraseNegative()
{
    erase(std::remove_if(begin(), end(),
                         [](const qvvSurfaceElement& element) { return element.m_height < 0.0f; }),
          end());
}

// Takes the pending volume out of the nail's own material and returns whether that changed it.
// startInside says that the pending volume already holds below the lowest boundary.
bool qvvSurfaceElementList::MergePending(bool forced, bool startInside)
{
    s_mergeCalls.fetch_add(1, std::memory_order_relaxed);
    // Unforced, an equal last height is taken to mean that nothing was added, so a change that
    // leaves the last height alone needs the forced call.
    if (!forced && (empty() || back().m_height == m_topHeight))
        return false;
    // Pending boundaries alone bound no material of the nail, so there is nothing to cut and the
    // nail becomes empty. An empty nail in a forced call takes this way as well.
    if (std::all_of(begin(), end(),
                    [](const qvvSurfaceElement& element) { return element.m_data.m_pending != 0; }))
    {
        Clear();
        return false;
    }
    // Runs before the sort, so it compares neighbours in the stored order and not in the order of
    // heights.
    RemoveCoincident();
    std::sort(begin(), end(), LessForMerge);
    if (forced && DropTrailingPair())
        return true;

    // A: inside the nail's own material; B: inside the pending volume.
    bool insideMaterial = false;
    bool insidePending = startInside;
    bool changed = false;
    size_type kept = 0;
    // With own material 0..10 and pending 4..6, the pending entry at 4 is turned into an exit and
    // the pending exit at 6 into an entry, giving 0, 4, 6, 10. With pending 8..12 the own exit at
    // 10 is dropped inside the volume and 12 lies outside the material, leaving 0..8.
    for (size_type r = 0; r < size(); ++r)
    {
        // A copy, because kept boundaries are packed to the front of the same vector; kept never
        // passes r.
        qvvSurfaceElement element = (*this)[r];
        const bool entry = IsEntry(element);
        bool keep = false;
        if (element.m_data.m_pending == 0)
        {
            if (entry ? (!insideMaterial && !insidePending) : (insideMaterial && !insidePending))
                keep = true;
            else
                changed = true;
            // Tracked even for a dropped boundary, so that leaving the pending volume knows
            // whether material goes on there.
            insideMaterial = entry;
        }
        else
        {
            // A pending boundary inside the material becomes a boundary of it,
            // facing the other way.
            if (insideMaterial && insidePending != entry)
            {
                keep = true;
                element.m_data.m_pending = 0;
                FlipNormal(element);
                changed = true;
            }
            insidePending = entry;
        }
        if (keep)
            (*this)[kept++] = element;
    }
    erase(begin() + static_cast<difference_type>(kept), end());
    UpdateTopHeight();
    return changed;
}

bool qvvSurfaceElementList::MergePendingUnforced()
{
    return MergePending(false, false);
}

// Thins neighbours of exactly equal height. An entry followed by another entry keeps the first; a
// boundary followed by an exit gives way to that exit. An exit followed by an entry keeps both,
// since one segment ends where the next begins.
void qvvSurfaceElementList::RemoveCoincident()
{
    if (size() < 2)
        return;
    qvvSurfaceElementList& self = *this;
    size_type kept = 1;
    for (size_type r = 1; r < size(); ++r)
    {
        const qvvSurfaceElement& p = self[r];
        const qvvSurfaceElement& q = self[kept - 1];
        if (p.m_height == q.m_height)
        {
            const float qz = q.m_data.m_normalZ;
            const float pz = p.m_data.m_normalZ;
            if (qz < 0.0f && pz <= 0.0f)
                continue; // p goes; the next one meets q again
            if (pz > 0.0f)
            {
                self[kept - 1] = p; // q goes
                continue;
            }
        }
        self[kept++] = p;
    }
    erase(begin() + static_cast<difference_type>(kept), end());
}

// Looks at the last two boundaries of at least four, provided the one before them is not pending.
// In sorted order it drops an exit followed by a higher entry, an entry that has no exit above it.
bool qvvSurfaceElementList::DropTrailingPair()
{
    const size_type count = size();
    if (count < 4 || (*this)[count - 3].m_data.m_pending != 0)
        return false;
    const qvvSurfaceElement& last = (*this)[count - 1];
    const qvvSurfaceElement& previous = (*this)[count - 2];
    const bool lastEntry = IsEntry(last);
    const bool previousEntry = IsEntry(previous);
    if ((last.m_height < previous.m_height && previousEntry && !lastEntry) ||
        (last.m_height > previous.m_height && !previousEntry && lastEntry))
    {
        erase(end() - 2, end());
        UpdateTopHeight();
        return true;
    }
    return false;
}

// Puts an unsorted nail into alternating order. Mode 2 works from the directions of the normals;
// the other modes keep heights from 0 upwards, and mode 1 also limits them to topHeight.
bool qvvSurfaceElementList::Normalize(float topHeight, int32_t mode)
{
    if (empty() || back().m_height == m_topHeight)
        return true;
    // The order depends on the pending marks, so they may be cleared only after the sort.
    std::sort(begin(), end(), LessForMerge);
    RemoveNearDuplicates();
    for (qvvSurfaceElement& element : *this)
        element.m_data.m_pending = 0;
    if (mode == 2)
    {
        OrientTwoSided();
    }
    else
    {
        if (mode == 1)
            EraseAbove(topHeight);
        EraseNegative();
        // Closing has to follow the erasing: for -5..10 the entry at -5 is gone, and mode 1 puts a
        // new one at 0 below the exit at 10.
        CloseNail(topHeight, mode);
        OrientTolerant();
    }
    UpdateTopHeight();
    return true;
}

// Needs sorted heights. Each boundary is compared with the last one kept, so a slow run does not
// collapse completely: at 0, 0.8 and 1.6 times the tolerance, the second goes and the third stays.
// An entry close to an exit is kept, as the two bound a thin segment or gap.
void qvvSurfaceElementList::RemoveNearDuplicates()
{
    if (size() < 2)
        return;
    qvvSurfaceElementList& self = *this;
    size_type kept = 1;
    for (size_type r = 1; r < size(); ++r)
    {
        const qvvSurfaceElement& p = self[r];
        const qvvSurfaceElement& q = self[kept - 1];
        const bool near = q.m_height - kNearDuplicateHeight <= p.m_height &&
                          p.m_height <= q.m_height + kNearDuplicateHeight;
        if (near && IsEntry(p) == IsEntry(q))
            continue;
        self[kept++] = p;
    }
    erase(begin() + static_cast<difference_type>(kept), end());
}

// Supplies missing end boundaries, marked pending, and then makes the normals alternate. Mode 0
// adds a bottom at 0 if the count is odd and the first height positive; mode 1 goes by the normals
// of the first and last boundary. Other modes and empty nails are left alone.
void qvvSurfaceElementList::CloseNail(float topHeight, int32_t mode)
{
    if (empty())
        return;
    if (mode == 0)
    {
        if (size() % 2 == 1 && front().m_height > 0.0f)
        {
            insert(begin(), qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 1));
            OrientStrict();
        }
    }
    else if (mode == 1)
    {
        if (front().m_data.m_normalZ >= 0.0f)
            insert(begin(), qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 1));
        if (back().m_data.m_normalZ < 0.0f)
            push_back(qvvSurfaceElement(topHeight, 0.0f, 0.0f, 1.0f, 1));
        OrientStrict();
    }
}

void qvvSurfaceElementList::RemoveThinPairs(float bucketSize)
{
    // Also refuses a NaN bucket size.
    if (!(bucketSize > 0.0f))
        return;
    // Cancelling equal neighbours is confluent: a stack gives the same result
    // as restarting from the front after every removal.
    qvvSurfaceElementList& self = *this;
    size_type kept = 0;
    for (size_type r = 0; r < size(); ++r)
    {
        // Neighbours cancel if they share a bucket, not by their distance: with size 0.5, 1.1 and
        // 1.4 both fall into bucket 2 and go, while 0.9 and 1.1 stay. Removing two at a time
        // preserves the alternation of the rest. Truncation makes bucket 0 reach to both sides of
        // zero.
        const float bucket = std::trunc(self[r].m_height / bucketSize);
        if (kept > 0 && std::trunc(self[kept - 1].m_height / bucketSize) == bucket)
        {
            --kept;
            continue;
        }
        self[kept++] = self[r];
    }
    erase(begin() + static_cast<difference_type>(kept), end());
}

// True for an empty nail as well.
bool qvvSurfaceElementList::AllPending() const
{
    return std::all_of(begin(), end(),
                       [](const qvvSurfaceElement& element)
                       { return element.m_data.m_pending != 0; });
}

// Judges by the first boundary alone, and a nail with fewer than two boundaries has no id.
bool qvvSurfaceElementList::HasChunkId() const
{
    return size() >= 2 && front().m_data.m_marker > 0.0f;
}

// The cached height is reset along with the boundaries, so that it does not describe the removed
// ones.
void qvvSurfaceElementList::Clear()
{
    clear();
    m_topHeight = kMissingHeight;
}

void qvvSurfaceElementList::UpdateTopHeight()
{
    m_topHeight = empty() ? kMissingHeight : back().m_height;
}

// Reverses the whole vector, so the surface keeps its inclination and only changes the side it
// faces.
void qvvSurfaceElementList::FlipNormal(qvvSurfaceElement& element)
{
    element.m_data.m_normalX = -element.m_data.m_normalX;
    element.m_data.m_normalY = -element.m_data.m_normalY;
    element.m_data.m_normalZ = -element.m_data.m_normalZ;
}

// Even indices should face down and odd ones up; a wrong sign within the tolerance is left as it
// is.
void qvvSurfaceElementList::OrientTolerant()
{
    for (size_type k = 0; k < size(); ++k)
    {
        const float sign = (k & 1) != 0 ? 1.0f : -1.0f;
        if (sign * (*this)[k].m_data.m_normalZ < -kOrientTolerance)
            FlipNormal((*this)[k]);
    }
}

// The same alternation without a tolerance, for use after CloseNail has shifted the indices.
void qvvSurfaceElementList::OrientStrict()
{
    for (size_type k = 0; k < size(); ++k)
    {
        const float z = (*this)[k].m_data.m_normalZ;
        if ((k & 1) != 0 ? z < 0.0f : z >= 0.0f)
            FlipNormal((*this)[k]);
    }
}

// Normalises the normals and makes them alternate, trusting one end of the nail: the first
// boundary if it faces down, otherwise the last, which is then made to face up. An odd count gets
// its missing partner at the opposite end.
void qvvSurfaceElementList::OrientTwoSided()
{
    if (empty())
        return;
    // Checked for the whole nail first, so that no normal has been altered when the exception
    // leaves.
    for (const qvvSurfaceElement& element : *this)
    {
        const qvvVertexData& data = element.m_data;
        if (data.m_normalX == 0.0f && data.m_normalY == 0.0f && data.m_normalZ == 0.0f)
            throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    }

    const bool fromFront = front().m_data.m_normalZ < 0.0f;
    const size_type count = size();
    for (size_type i = 0; i < count; ++i)
    {
        qvvVertexData& data = (*this)[i].m_data;
        // Counted from the trusted end. With z signs +, -, + the count runs from the back: the
        // last faces up, the middle down and the first up, so nothing is flipped and an entry is
        // missing below.
        const bool odd = ((fromFront ? i : count - 1 - i) & 1) != 0;
        const bool wasDown = data.m_normalZ < 0.0f;
        // In double, so that tiny normals do not underflow to a zero length.
        const double x = data.m_normalX;
        const double y = data.m_normalY;
        const double z = data.m_normalZ;
        const double length = std::sqrt(x * x + y * y + z * z);
        data.m_normalX = static_cast<float>(x / length);
        data.m_normalY = static_cast<float>(y / length);
        data.m_normalZ = static_cast<float>(z / length);
        if (std::fabs(data.m_normalZ) <= kTwoSidedFlatNormalZ)
        {
            const bool up = fromFront ? odd : !odd;
            data.m_normalZ = up ? kTwoSidedFlatNormalZ : -kTwoSidedFlatNormalZ;
        }
        else if (fromFront ? wasDown == odd : wasDown != odd)
        {
            data.m_normalX = -data.m_normalX;
            data.m_normalY = -data.m_normalY;
            data.m_normalZ = -data.m_normalZ;
        }
    }

    if (count % 2 == 0)
        return;
    if (fromFront)
    {
        const qvvSurfaceElement last = back();
        if (last.m_height < kMissingHeight)
        {
            // The step grows with the height because a fixed small one would vanish in float
            // rounding at large heights; the minimum serves heights near zero.
            const float offset =
                std::max(std::fabs(last.m_height) * kCloseOffsetFactor, kCloseOffsetMinimum);
            push_back(qvvSurfaceElement(last.m_height + offset, -last.m_data.m_normalX,
                                        -last.m_data.m_normalY, -last.m_data.m_normalZ, 1));
        }
    }
    else
    {
        // The missing boundary is an entry, so it goes below the first one, with the opposite
        // normal.
        const qvvSurfaceElement first = front();
        if (first.m_height > -kMissingHeight)
        {
            const float offset =
                std::max(std::fabs(first.m_height) * kCloseOffsetFactor, kCloseOffsetMinimum);
            insert(begin(), qvvSurfaceElement(first.m_height - offset, -first.m_data.m_normalX,
                                              -first.m_data.m_normalY, -first.m_data.m_normalZ, 1));
        }
    }
}

// Scales with the longest side of the box, so that the tolerance follows the size of the part.
float qvvSurfaceElementList::ComputeBoxTolerance(const cadcam::qvTPoint3d<float>& minimum,
                                                 const cadcam::qvTPoint3d<float>& maximum)
{
    const float extent =
        std::max({maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z});
    return kBoxToleranceFactor * extent;
}

// Counts calls that returned early too, since the counter is raised on entry. Relaxed order
// suffices for a plain count that guards no other data.
uint64_t qvvSurfaceElementList::GetMergeCallCount()
{
    return s_mergeCalls.load(std::memory_order_relaxed);
}

} // namespace Verifier
