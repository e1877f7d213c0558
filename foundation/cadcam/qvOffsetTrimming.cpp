/*
 * Trims contours against cutters, which yield the parameter intervals of an element to keep, and
 * against circles, which replace an element by its remaining pieces. SplitIntoGroups cuts a
 * contour into short runs so that one box test can dismiss many elements. TrimGroups and
 * TrimGroupsByCutters both work through the cutters in bucket order and merge the survivors into
 * one group, so a contour needs splitting again before the circle pass can profit from group
 * boxes. Cutters and circle visitors carry the result of a visit themselves, so it is read right
 * after the visit.
 */
#include "foundation/cadcam/qvOffsetTrimming.h"

#include "foundation/cadcam/qv2dCutCircleVisitor.h"
#include "foundation/cadcam/qv2dSubGeometryCalculator.h"
#include "foundation/cadcam/qvBoxGrid.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace intersect
{

namespace
{

bool Overlap(double aMinX, double aMinY, double aMaxX, double aMaxY,
             const cadcam::qv2dBoundingBox<double>& b)
{
    // The comparisons include equality, so boxes that merely touch count as overlapping and their
    // contents still get the exact test.
    return aMinX <= b.m_max.x && aMinY <= b.m_max.y && aMaxX >= b.m_min.x && aMaxY >= b.m_min.y;
}

bool Overlap(const cadcam::qv2dBoundingBox<double>& a, const cadcam::qv2dBoundingBox<double>& b)
{
    return Overlap(a.m_min.x, a.m_min.y, a.m_max.x, a.m_max.y, b);
}

void CheckPointer(bool isNull)
{
    if (isNull)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

} // namespace

// Cuts the curve into consecutive runs of roughly n^0.2 elements, keeping their order and sharing
// the elements. The groups are cleared before the curve is read, so the curve must not be one of
// them.
void SplitIntoGroups(const cadcam::qv2dContour<double>& curve, qvGroupList& groups)
{
    groups.clear();
    if (curve.IsEmpty())
        return;
    const std::vector<misc::qvAutoPointer<cadcam::qv2dGeometry<double>>> elements(
        curve.GetElements().begin(), curve.GetElements().end());
    const std::size_t n = elements.size();
    // For n = 10 the power is 6.3, so b = 6, c = 1, e = 4 and step = 4. The loop then makes the
    // runs 0-2, 3-4, 5-6, 7-8 and 9. The early return for an empty curve keeps b at 1 or more, so
    // neither division meets a zero.
    const std::size_t b = static_cast<std::size_t>(std::pow(static_cast<double>(n), 0.8));
    const std::size_t c = n / b;
    const std::size_t e = n - b * c;
    const double step = static_cast<double>(e) / static_cast<double>(c);
    double acc = 0;
    groups.emplace_back();
    for (std::size_t i = 0; i < n; ++i)
    {
        groups.back().PushBack(elements[i]);
        // Index 0 is excluded because 0 % c is 0 and would close the first group after one
        // element.
        if (i % c == 0 && i != 0)
        {
            acc += step;
            // The remainder is spread over the groups as extra elements.
            if (acc >= 1)
            {
                ++i;
                // The extra element may lie past the end. Leaving the loop here avoids reading
                // elements[n].
                if (i == n)
                    break;
                groups.back().PushBack(elements[i]);
                acc -= 1;
            }
            // Opened even when no element is left, so the last group can be empty: n = 3 gives the
            // run 0-2 and then an empty group. Code that takes a group's box has to test IsEmpty
            // first.
            groups.emplace_back();
        }
    }
}

qvBucketList BuildCutterBuckets(const qvCutterList& cutters)
{
    qvBucketList buckets;
    const std::size_t n = cutters.size();
    // Bucket size for n cutters: n = 50 gives sqrt(25) + 1 = 6, hence eight full buckets and one
    // of two. The added 1 keeps k above zero for the modulo below.
    const std::size_t k = static_cast<std::size_t>(std::sqrt(0.5 * static_cast<double>(n)) + 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i % k == 0)
            buckets.emplace_back();
        qvCutterBucket& bucket = buckets.back();
        const misc::qvAutoPointer<qv2dCutter<double>>& cutter = cutters[i];
        CheckPointer(cutter.IsNull());
        // Boxes are computed on first need and kept in the cutter, so later passes can read them
        // directly.
        if (!cutter->IsBoxValid())
            cutter->CalculateBoundingBox();
        const cadcam::qv2dBoundingBox<double>& box = cutter->GetBox();
        bucket.m_minX = std::min(bucket.m_minX, box.m_min.x);
        bucket.m_minY = std::min(bucket.m_minY, box.m_min.y);
        bucket.m_maxX = std::max(bucket.m_maxX, box.m_max.x);
        bucket.m_maxY = std::max(bucket.m_maxY, box.m_max.y);
        bucket.m_cutters.push_back(cutter);
    }
    // Only the buckets are sorted, by their lower left corner. Inside a bucket the cutters keep
    // their input order.
    std::sort(buckets.begin(), buckets.end(),
              [](const qvCutterBucket& a, const qvCutterBucket& b)
              { return a.m_minX < b.m_minX || (a.m_minX == b.m_minX && a.m_minY < b.m_minY); });
    return buckets;
}

cadcam::qv2dContour<double> TrimElement(const cadcam::qv2dGeometry<double>& element,
                                        const qvBucketList& buckets)
{
    const cadcam::qv2dBoundingBox<double> box = element.GetBoundingBox();
    // Begins with the whole element, parameters 0 to 1, and narrows it cutter by cutter. If one
    // cutter keeps 0 to 0.6 and the next 0.4 to 1, what remains is 0.4 to 0.6. Once nothing
    // remains, no further cutter can bring anything back, so both loops stop.
    qvIntervalVector kept(0, 1);
    for (const qvCutterBucket& bucket : buckets)
    {
        if (kept.IsEmpty())
            break;
        if (!Overlap(bucket.m_minX, bucket.m_minY, bucket.m_maxX, bucket.m_maxY, box))
            continue;
        for (const misc::qvAutoPointer<qv2dCutter<double>>& cutter : bucket.m_cutters)
        {
            CheckPointer(cutter.IsNull());
            if (!cutter->IsBoxValid())
                cutter->CalculateBoundingBox();
            if (!Overlap(cutter->GetBox(), box))
                continue;
            // The visit leaves its answer inside the cutter, so the intervals have to be fetched
            // before this cutter visits another element.
            element.AcceptVisitor(*cutter);
            IntersectDoubleIntervals(kept, cutter->GetKeptIntervals(), 0);
            if (kept.IsEmpty())
                break;
        }
    }
    return SplitByIntervals(element, kept);
}

void TrimGroups(const qvBucketList& buckets, qvGroupList& groups)
{
    // Survivors are gathered apart because the groups are still being read. Afterwards they form
    // the one remaining group, which is empty if no piece was longer than the minimum length.
    cadcam::qv2dContour<double> survivors;
    for (const cadcam::qv2dContour<double>& group : groups)
        for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& element : group.GetElements())
        {
            CheckPointer(element.IsNull());
            const cadcam::qv2dContour<double> pieces = TrimElement(*element, buckets);
            for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& piece :
                 pieces.GetElements())
                if (piece->GetLength() > cadcam::kOffsetMinPieceLength)
                    survivors.PushBack(piece);
        }
    groups.clear();
    groups.push_back(survivors);
}

namespace
{

// One group against one circle; true when an element of it was replaced.
bool CutGroup(qv2dCutCircleVisitor<double>& visitor, cadcam::qv2dContour<double>& group)
{
    bool changed = false;
    cadcam::qv2dContour<double>::Position position = group.GetElements().begin();
    while (position != group.GetElements().end())
    {
        // Copied rather than referenced, because Erase below destroys the list's own pointer.
        const misc::qvAutoPointer<cadcam::qv2dGeometry<double>> element = *position;
        CheckPointer(element.IsNull());
        element->AcceptVisitor(visitor);
        // State 0 leaves the element alone, 2 removes it without replacement, and any other value
        // swaps it for the visitor's pieces.
        const int state = visitor.GetState();
        if (state == 0)
        {
            ++position;
            continue;
        }
        changed = true;
        // The position moves on to the following element and the pieces go in before it, so they
        // keep the contour's order and this circle does not visit them again.
        position = group.Erase(position);
        // The visitor's pieces stay as they are until its next visit.
        if (state != 2)
            for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& piece :
                 visitor.GetPieces().GetElements())
                group.Insert(position, piece);
    }
    return changed;
}

cadcam::qvBoxGrid::Box GridBox(const cadcam::qv2dBoundingBox<double>& box)
{
    return {box.m_min.x, box.m_min.y, box.m_max.x, box.m_max.y};
}

} // namespace

// Gives the survivors TrimGroups would give for the same cutters, but in two passes: the first
// records which cutters each element meets, the second applies them. Knowing all meetings
// beforehand is what lets a cutter be released after its last use.
void TrimGroupsByCutters(qvCutterList cutters, qvGroupList& groups)
{
    // The order in which TrimElement meets the cutters: bucket by bucket.
    std::vector<misc::qvAutoPointer<qv2dCutter<double>>> ordered;
    {
        const qvBucketList buckets = BuildCutterBuckets(cutters);
        // Drops this function's other references. With the buckets gone at the end of the block,
        // the ordered list holds the last ones here, and resetting an entry can really free the
        // cutter.
        qvCutterList().swap(cutters);
        ordered.reserve(buckets.size() * (buckets.empty() ? 0 : buckets.front().m_cutters.size()));
        for (const qvCutterBucket& bucket : buckets)
            ordered.insert(ordered.end(), bucket.m_cutters.begin(), bucket.m_cutters.end());
    }
    std::vector<cadcam::qvBoxGrid::Box> boxes;
    boxes.reserve(ordered.size());
    // BuildCutterBuckets has already refused null cutters and computed each box, so neither check
    // is repeated.
    for (const misc::qvAutoPointer<qv2dCutter<double>>& cutter : ordered)
        boxes.push_back(GridBox(cutter->GetBox()));
    const cadcam::qvBoxGrid grid(boxes);

    // The cutters of each element, in that order; a cutter's box lies in its
    // bucket's box, so these are all the cutters that TrimElement visits.
    // Sized up front: growing large vectors makes the allocator merge all
    // its small free blocks each time.
    std::size_t count = 0;
    for (const cadcam::qv2dContour<double>& group : groups)
        count += group.GetCount();
    std::vector<const cadcam::qv2dGeometry<double>*> elements;
    elements.reserve(count);
    // Offsets into met: element e owns the entries from start[e] up to, but not including, start[e
    // + 1]. Elements meeting 2, 0 and 3 cutters give 0, 2, 2, 5.
    std::vector<uint32_t> start(1, 0);
    start.reserve(count + 1);
    std::vector<uint32_t> met;
    met.reserve(2 * count);
    // A cutter that no element meets keeps the initial 0, which is harmless because only cutters
    // listed in met are looked up.
    std::vector<std::size_t> lastUse(ordered.size(), 0);
    std::vector<std::size_t> candidates;
    for (const cadcam::qv2dContour<double>& group : groups)
        for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& element : group.GetElements())
        {
            CheckPointer(element.IsNull());
            const cadcam::qv2dBoundingBox<double> box = element->GetBoundingBox();
            grid.Query(GridBox(box), candidates);
            for (const std::size_t c : candidates)
                if (Overlap(boxes[c].minX, boxes[c].minY, boxes[c].maxX, boxes[c].maxY, box))
                {
                    met.push_back(static_cast<uint32_t>(c));
                    // The element is appended after this loop, so the size is its own index.
                    // Elements come in rising order, so the last write names the latest user.
                    lastUse[c] = elements.size();
                }
            // Plain pointers suffice because the groups own the elements and stay unchanged until
            // the second pass is done.
            elements.push_back(element.GetPointer());
            start.push_back(static_cast<uint32_t>(met.size()));
        }

    cadcam::qv2dContour<double> survivors;
    for (std::size_t e = 0; e < elements.size(); ++e)
    {
        qvIntervalVector kept(0, 1);
        for (uint32_t k = start[e]; k < start[e + 1] && !kept.IsEmpty(); ++k)
        {
            // Still set at this point, since an entry is reset only after the element recorded as
            // its last user. That reset covers the whole range, including cutters skipped because
            // kept ran empty.
            qv2dCutter<double>& cutter = *ordered[met[k]];
            elements[e]->AcceptVisitor(cutter);
            IntersectDoubleIntervals(kept, cutter.GetKeptIntervals(), 0);
        }
        const cadcam::qv2dContour<double> pieces = SplitByIntervals(*elements[e], kept);
        for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& piece : pieces.GetElements())
            if (piece->GetLength() > cadcam::kOffsetMinPieceLength)
                survivors.PushBack(piece);
        // Cutters that no later element meets give their memory back.
        for (uint32_t k = start[e]; k < start[e + 1]; ++k)
            if (lastUse[met[k]] == e)
                ordered[met[k]] = misc::qvAutoPointer<qv2dCutter<double>>();
    }
    groups.clear();
    groups.push_back(survivors);
}

void CutGroupsByCircle(const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& vertex,
                       qvGroupList& groups, double distance)
{
    qv2dCutCircleVisitor<double> visitor(vertex, distance);
    const cadcam::qv2dBoundingBox<double> circleBox = visitor.GetBoundingBox();
    std::size_t j = 0;
    while (j < groups.size())
    {
        // After an erase the next group moves into slot j, so j advances only when the current
        // group stays.
        cadcam::qv2dContour<double>& group = groups[j];
        if (!group.IsEmpty() && Overlap(group.GetBoundingBox(), circleBox))
            CutGroup(visitor, group);
        if (group.IsEmpty())
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
        else
            ++j;
    }
}

// Has the effect of calling CutGroupsByCircle for each point in turn, with a grid to find the
// groups near a circle. Groups that become empty stay in place until the end, because the grid
// refers to them by index.
void CutGroupsByCircles(const std::vector<cadcam::qv2dPolyLine<double>>& polylines,
                        qvGroupList& groups, double distance)
{
    std::vector<cadcam::qvBoxGrid::Box> boxes;
    boxes.reserve(groups.size());
    // An empty group gets a placeholder box so that box j still belongs to group j. The IsEmpty
    // test below skips it whenever the grid offers it.
    for (const cadcam::qv2dContour<double>& group : groups)
        boxes.push_back(group.IsEmpty() ? cadcam::qvBoxGrid::Box{0, 0, 0, 0}
                                        : GridBox(group.GetBoundingBox()));
    cadcam::qvBoxGrid grid(boxes);
    std::vector<std::size_t> candidates;
    // Without any point no circle would have run and empty groups would have stayed, so the final
    // removal depends on this flag.
    bool anyVertex = false;
    for (const cadcam::qv2dPolyLine<double>& polyline : polylines)
        for (const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& point : polyline.GetPoints())
        {
            anyVertex = true;
            qv2dCutCircleVisitor<double> visitor(point, distance);
            const cadcam::qv2dBoundingBox<double> circleBox = visitor.GetBoundingBox();
            // Groups hold disjoint runs of elements, so the ones that share
            // cells with the circle may go in any order; ascending is the
            // order of the full walk.
            grid.Query(GridBox(circleBox), candidates);
            for (const std::size_t j : candidates)
            {
                cadcam::qv2dContour<double>& group = groups[j];
                // The grid keeps the boxes it was given, while earlier circles may have shrunk or
                // emptied the group, so its present state is tested again.
                if (group.IsEmpty() || !Overlap(group.GetBoundingBox(), circleBox))
                    continue;
                // Pieces may round a little past their element's box.
                if (CutGroup(visitor, group) && !group.IsEmpty())
                    grid.Grow(j, GridBox(group.GetBoundingBox()));
            }
        }
    // Every circle of the full walk drops the groups it finds empty.
    if (anyVertex)
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [](const cadcam::qv2dContour<double>& group)
                                    { return group.IsEmpty(); }),
                     groups.end());
}

} // namespace intersect
