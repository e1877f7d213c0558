/*
 * Joins loose contour elements end to end and turns the one chain that remains into a polyline.
 * ChainElements spreads the elements over a work set of buckets, seeds a chain with the first one
 * left and keeps asking FindNearestElement for the closest fit until nothing fits or the chain
 * closes. Each picked element leaves the work set, so the loops end when it runs dry.
 * ConnectContours then drops small chains, polygonizes the others and insists on a single result.
 */
#include "foundation/tools/qvConnectContours.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvToolTolerances.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cadcam
{

namespace
{

typedef misc::qvAutoPointer<qv2dGeometry<double>> Element;
typedef std::list<qv2dContour<double>> WorkSet;

// Names an element of the work set by its bucket and its place there. The iterators mean something
// only once they are filled in, and they are spent after RemoveCandidate.
struct Candidate
{
    bool found = false;
    WorkSet::iterator bucket;
    qv2dContour<double>::Position position;
};

double SquaredDistance(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    const double dx = a.GetX() - b.GetX();
    const double dy = a.GetY() - b.GetY();
    return dx * dx + dy * dy;
}

bool BoxesOverlap(const qv2dBoundingBox<double>& a, const qv2dBoundingBox<double>& b)
{
    return !(a.m_max.x < b.m_min.x || b.m_max.x < a.m_min.x || a.m_max.y < b.m_min.y ||
             b.m_max.y < a.m_min.y);
}

// Runs of consecutive elements, about sqrt(n) of them, so that the nearest
// search can skip whole runs by their boxes.
void FillWorkSet(const qv2dContour<double>& pieces, WorkSet& workSet)
{
    workSet.clear();
    const size_t n = pieces.GetCount();
    if (n == 0)
        return;
    // n is at least 1 here, so k is too and the division is defined. For n = 10 both k and m are
    // 3.
    const size_t k = static_cast<size_t>(std::floor(std::sqrt(static_cast<double>(n))));
    const size_t m = n / k;
    size_t index = 0;
    for (const Element& element : pieces.GetElements())
    {
        if (element.IsNull())
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        // A new bucket opens only while at least m elements are left, so the remainder joins the
        // last one: with n = 10 and m = 3 buckets open at 0, 3 and 6, and the last holds four
        // elements.
        if (workSet.empty() || (index % m == 0 && n - index >= m))
            workSet.emplace_back();
        workSet.back().PushBack(element);
        ++index;
    }
}

void RemoveCandidate(WorkSet& workSet, const Candidate& candidate)
{
    candidate.bucket->Erase(candidate.position);
    // No bucket may stay empty, because ChainElements takes the first element of the first bucket
    // without asking.
    if (candidate.bucket->IsEmpty())
        workSet.erase(candidate.bucket);
}

// The chain's box, grown element by element: the contour's own cache would
// walk the whole chain after every insertion.
void Enlarge(qv2dBoundingBox<double>& box, bool& empty, const qv2dGeometry<double>& element)
{
    const qv2dBoundingBox<double>& other = element.GetBoundingBox();
    if (empty)
    {
        box = other;
        empty = false;
        return;
    }
    box.m_min.x = std::min(box.m_min.x, other.m_min.x);
    box.m_min.y = std::min(box.m_min.y, other.m_min.y);
    box.m_max.x = std::max(box.m_max.x, other.m_max.x);
    box.m_max.y = std::max(box.m_max.y, other.m_max.y);
}

// The chain must already hold an element, since its end points are read here. An element can fit
// in two ways, its start at the chain's end or its end at the chain's start, and both gaps are
// measured.
Candidate FindNearestElement(const qv2dContour<double>& chain,
                             const qv2dBoundingBox<double>& chainBox, WorkSet& workSet,
                             double squaredTolerance)
{
    Candidate candidate;
    // Both chain ends lie in the chain's box, so a point within the tolerance of either lies in
    // the widened box, and skipping buckets outside it loses no match.
    const double widening = std::sqrt(squaredTolerance);
    qv2dBoundingBox<double> area = chainBox;
    area.m_min.x -= widening;
    area.m_min.y -= widening;
    area.m_max.x += widening;
    area.m_max.y += widening;
    const misc::qvAutoPointer<qv2dPoint<double>> chainStart = chain.GetStartPoint();
    const misc::qvAutoPointer<qv2dPoint<double>> chainEnd = chain.GetEndPoint();
    double best = kChainSearchStart;
    for (WorkSet::iterator bucket = workSet.begin(); bucket != workSet.end(); ++bucket)
    {
        if (!BoxesOverlap(bucket->GetBoundingBox(), area))
            continue;
        const qv2dContour<double>::ElementList& elements = bucket->GetElements();
        for (qv2dContour<double>::Position it = elements.begin(); it != elements.end(); ++it)
        {
            const double toEnd = SquaredDistance(*(*it)->GetStartPoint(), *chainEnd);
            // Both comparisons are strict: a gap equal to the tolerance is no match, and with a
            // tolerance of 0 nothing joins. A later fit must beat the best by more than
            // kChainPointTolerance, so among near equals the first one found stays.
            if (toEnd < squaredTolerance && toEnd < best - kChainPointTolerance)
            {
                candidate.found = true;
                candidate.bucket = bucket;
                candidate.position = it;
                best = toEnd;
            }
            const double toStart = SquaredDistance(*(*it)->GetEndPoint(), *chainStart);
            if (toStart < squaredTolerance && toStart < best - kChainPointTolerance)
            {
                candidate.found = true;
                candidate.bucket = bucket;
                candidate.position = it;
                best = toStart;
            }
        }
    }
    return candidate;
}

} // namespace

int ChainElements(const qv2dContour<double>& pieces, qvContourChainList& chains,
                  double joinTolerance)
{
    chains.clear();
    WorkSet workSet;
    FillWorkSet(pieces, workSet);
    const double squaredTolerance = joinTolerance * joinTolerance;
    while (!workSet.empty())
    {
        qv2dContour<double> chain;
        qv2dBoundingBox<double> chainBox;
        bool emptyBox = true;
        Candidate first;
        first.bucket = workSet.begin();
        first.position = first.bucket->GetElements().begin();
        chain.PushBack(*first.position);
        Enlarge(chainBox, emptyBox, **first.position);
        RemoveCandidate(workSet, first);
        for (;;)
        {
            const Candidate candidate =
                FindNearestElement(chain, chainBox, workSet, squaredTolerance);
            if (!candidate.found)
                break;
            // Fetched before RemoveCandidate makes the position unusable.
            const Element element = *candidate.position;
            Enlarge(chainBox, emptyBox, *element);
            // The candidate does not say which end it fits, so both gaps are measured again. When
            // they are about equal the element is appended; it goes to the front only if that gap
            // is clearly the smaller.
            const double e = SquaredDistance(*element->GetStartPoint(), *chain.GetEndPoint());
            const double f = SquaredDistance(*element->GetEndPoint(), *chain.GetStartPoint());
            if (e < squaredTolerance && e <= f + kChainPointTolerance)
                chain.PushBack(element);
            else if (f < squaredTolerance && f < e - kChainPointTolerance)
                chain.Insert(chain.GetElements().begin(), element);
            RemoveCandidate(workSet, candidate);
            // The ends have met, so the chain is closed, and what is left in the work set starts
            // further chains.
            if (chain.GetStartPoint()->Distance(*chain.GetEndPoint()) < kChainPointTolerance)
                break;
        }
        if (!chain.IsEmpty())
            chains.push_back(
                misc::qvAutoPointer<qv2dContour<double>>(new qv2dContour<double>(chain)));
    }
    return static_cast<int>(chains.size());
}

misc::qvAutoPointer<qv2dGeometry<double>>
ConnectContours(const qv2dContour<double>& pieces, double polygonizeTolerance, double joinTolerance)
{
    qvContourChainList chains;
    ChainElements(pieces, chains, joinTolerance);
    qv2dContour<double> result;
    for (qvContourChainList::reverse_iterator it = chains.rbegin(); it != chains.rend(); ++it)
    {
        const qv2dContour<double>& chain = **it;
        if (chain.IsEmpty())
            continue;
        // The box is measured, not the gap between the ends, so a closed chain is kept although
        // its ends coincide.
        const qv2dBoundingBox<double>& box = chain.GetBoundingBox();
        const double diagonal = std::hypot(box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y);
        if (!(diagonal > joinTolerance + kChainPointTolerance))
            continue;
        misc::qvAutoPointer<qv2dPolyLine<double>> polyline(new qv2dPolyLine<double>());
        qv2dGeometryPolygonizer<double> polygonizer(*polyline, polygonizeTolerance);
        chain.AcceptVisitor(polygonizer);
        result.PushBack(misc::StaticPointerCast<qv2dGeometry<double>>(polyline));
    }
    // Empty input ends here too, because without chains the count is 0.
    if (result.GetCount() != 1)
        throw qvcadcamException(qvcadcamException::CONTOURS_NOT_CONNECTED);
    return result.GetElements().front();
}

} // namespace cadcam
