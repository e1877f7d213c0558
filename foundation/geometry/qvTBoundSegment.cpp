/*
 * Finds which stretches of a 3d segment are not covered by collinear neighbours and returns them
 * as new segments. Positions along a segment are distances from its start, and neighbours are
 * projected into that scale before intervals are compared. Length, direction and free intervals
 * are computed on first use and kept; the free intervals then shrink as SplitUncovered runs, on
 * neighbours too where multiple coverage is flagged. SplitIntoChains separately groups a cyclic
 * list of segments into connected runs.
 */
#include "foundation/geometry/qvTBoundSegment.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <algorithm>
#include <cmath>

namespace
{

template <class T> T SquaredLength(const cadcam::qvTPoint3d<T>& v)
{
    return v.Dot(v);
}

// [a, b] scaled into other parameters, ends swapped for a reversing map.
template <class T> void MapInterval(T origin, T ratio, T a, T b, T& low, T& high)
{
    low = origin + ratio * a;
    high = origin + ratio * b;
    if (ratio <= 0)
        std::swap(low, high);
}

} // namespace

template <class T>
qvTBoundSegment<T>::qvTBoundSegment(const Point& start, const Point& end)
    : m_start(start), m_end(end), m_length(0), m_lengthValid(false), m_direction(),
      m_directionValid(false), m_freeIntervals(), m_freeIntervalsMade(false),
      m_multiplyCovered(false)
{
}

template <class T> qvTBoundSegment<T>::~qvTBoundSegment() = default;

template <class T> T qvTBoundSegment<T>::GetLength() const
{
    if (!m_lengthValid)
    {
        m_length = (m_end - m_start).Length();
        m_lengthValid = true;
    }
    return m_length;
}

template <class T> typename qvTBoundSegment<T>::Point qvTBoundSegment<T>::GetDirection() const
{
    if (!m_directionValid)
    {
        const T length = GetLength();
        m_direction = Point();
        // A zero-length segment keeps the default point, which avoids a division by zero.
        if (length != 0)
        {
            const Point d = m_end - m_start;
            m_direction = Point(d.x / length, d.y / length, d.z / length);
        }
        m_directionValid = true;
    }
    return m_direction;
}

// Starts as the whole range from 0 to the length. SplitUncovered subtracts from this same object,
// so what it removes stays removed for later calls.
template <class T> misc::qvAutoPointer<qvIntervalVector> qvTBoundSegment<T>::GetFreeIntervals()
{
    if (!m_freeIntervalsMade)
    {
        m_freeIntervals =
            misc::qvAutoPointer<qvIntervalVector>(new qvIntervalVector(0.0, GetLength()));
        m_freeIntervalsMade = true;
    }
    return m_freeIntervals;
}

// t0 and t1 keep the order of the other segment's ends, so t1 < t0 means that it runs the opposite
// way; low and high are the same values sorted.
template <class T>
void qvTBoundSegment<T>::Project(const qvTBoundSegment& other, T& t0, T& t1, T& low, T& high) const
{
    const Point direction = GetDirection();
    t0 = (other.m_start - m_start).Dot(direction);
    t1 = (other.m_end - m_start).Dot(direction);
    low = std::min(t0, t1);
    high = std::max(t0, t1);
}

// Mere contact does not count: a neighbour ending at this start has high 0, and one starting at
// this end has low equal to the length.
template <class T> bool qvTBoundSegment<T>::Overlaps(T low, T high) const
{
    return high > 0 && low + static_cast<T>(cadcam::kBoundSegmentSlack) <= GetLength();
}

template <class T> T qvTBoundSegment<T>::SquaredDistanceToLine(const Point& point) const
{
    const Point direction = GetDirection();
    return SquaredDistanceToLine(point, (point - m_start).Dot(direction));
}

// Measures to the infinite line, as the parameter is not clamped to the segment. Callers that have
// already projected the point pass its parameter to save the work.
template <class T>
T qvTBoundSegment<T>::SquaredDistanceToLine(const Point& point, T parameter) const
{
    return SquaredLength(point - (m_start + GetDirection() * parameter));
}

// True when two neighbours cover a common stretch of this segment. With length 10, neighbours over
// 0 to 6 and 4 to 10 give true, while 0 to 6 and 6 to 10 only abut and give false.
template <class T>
bool qvTBoundSegment<T>::IsMultiplyCovered(const Neighbours& neighbours, T squaredTolerance) const
{
    const T slack = static_cast<T>(cadcam::kBoundSegmentSlack);
    const T length = GetLength();
    qvIntervalVector covered;
    for (const misc::qvAutoPointer<qvTBoundSegment>& pointer : neighbours)
    {
        const qvTBoundSegment& other = *pointer;
        T t0, t1, low, high;
        Project(other, t0, t1, low, high);
        if (!Overlaps(low, high))
            continue;
        // One direction is enough: the ends of a short segment can lie close to a long one's line
        // even when the short one's line, extended, misses the long one's far ends.
        const bool collinear = (squaredTolerance >= other.SquaredDistanceToLine(m_start) &&
                                squaredTolerance >= other.SquaredDistanceToLine(m_end)) ||
                               (squaredTolerance >= SquaredDistanceToLine(other.m_start, t0) &&
                                squaredTolerance >= SquaredDistanceToLine(other.m_end, t1));
        if (!collinear)
            continue;
        T a = std::max(low, T(0));
        T b = std::min(high, length);
        if (a == b)
            continue;
        // Shrinking both ends keeps neighbours that merely abut, or overlap by rounding, from
        // counting as double coverage.
        a += slack;
        b -= slack;
        if (a >= b)
            continue;
        for (std::size_t i = 0; i < covered.GetNumberOfIntervals(); ++i)
        {
            const T c = static_cast<T>(covered.GetLow(i));
            const T d = static_cast<T>(covered.GetHigh(i));
            if ((a < c && c < b) || (a < d && d < b) || (c < a && a < d) || (c < b && b < d) ||
                (a == c && b == d))
                return true;
        }
        covered.AddDoubleInterval(a, b, 0.0);
    }
    return false;
}

// The order of calls matters, because splitting changes stored intervals. For three coincident
// segments flagged as multiply covered, splitting the first against the second uses up both; the
// third then finds nothing free in either and keeps its full length. A fully covered segment gives
// an empty list.
template <class T>
misc::qvAutoPointer<std::vector<qvTBoundSegment<T>>>
qvTBoundSegment<T>::SplitUncovered(misc::qvAutoPointer<Neighbours> neighbours, T squaredTolerance)
{
    const double slack = cadcam::kBoundSegmentSlack;
    misc::qvAutoPointer<std::vector<qvTBoundSegment>> result(new std::vector<qvTBoundSegment>());
    const T length = GetLength();
    if (length == 0)
    {
        result->push_back(*this);
        return result;
    }
    const misc::qvAutoPointer<qvIntervalVector> free = GetFreeIntervals();
    for (const misc::qvAutoPointer<qvTBoundSegment>& pointer : *neighbours)
    {
        qvTBoundSegment& other = *pointer;
        // Also protects the division by the neighbour's length further down.
        if (other.GetLength() == 0)
            continue;
        if (other.m_multiplyCovered && other.GetFreeIntervals()->IsEmpty())
            continue;
        if (free->IsEmpty())
            break;
        T t0, t1, low, high;
        Project(other, t0, t1, low, high);
        if (!Overlaps(low, high))
            continue;
        // Strict comparisons, unlike in IsMultiplyCovered: with a tolerance of 0 no neighbour
        // counts as collinear here.
        const bool collinear = (other.SquaredDistanceToLine(m_start) < squaredTolerance &&
                                other.SquaredDistanceToLine(m_end) < squaredTolerance) ||
                               (SquaredDistanceToLine(other.m_start, t0) < squaredTolerance &&
                                SquaredDistanceToLine(other.m_end, t1) < squaredTolerance);
        if (!collinear)
            continue;
        if (!m_multiplyCovered && !other.m_multiplyCovered)
        {
            free->SubtractInterval(low, high, slack);
            continue;
        }
        // Share the free parts: what this segment still has free is taken from
        // the neighbour, and what the neighbour had free from this segment.
        // Both sides work on copies: the neighbour may share this segment's
        // intervals.
        const misc::qvAutoPointer<qvIntervalVector> otherFree = other.GetFreeIntervals();
        const qvIntervalVector otherBefore(*otherFree);
        const qvIntervalVector mine(*free);
        const Point otherDirection = other.GetDirection();
        // Maps this segment's positions into the neighbour's. If the neighbour runs from 0 to 10
        // and this segment from 8 back to 3, then e = 8, f = 3 and the ratio is -5 / 5 = -1, so a
        // free part 1 to 2 becomes 6 to 7 there.
        const T e = (m_start - other.m_start).Dot(otherDirection);
        const T f = (m_end - other.m_start).Dot(otherDirection);
        const T ratio = (f - e) / length;
        for (std::size_t i = 0; i < mine.GetNumberOfIntervals(); ++i)
        {
            T a, b;
            MapInterval(e, ratio, static_cast<T>(mine.GetLow(i)), static_cast<T>(mine.GetHigh(i)),
                        a, b);
            otherFree->SubtractInterval(a, b, slack);
        }
        const T otherRatio = (t1 - t0) / other.GetLength();
        for (std::size_t i = 0; i < otherBefore.GetNumberOfIntervals(); ++i)
        {
            T a, b;
            MapInterval(t0, otherRatio, static_cast<T>(otherBefore.GetLow(i)),
                        static_cast<T>(otherBefore.GetHigh(i)), a, b);
            free->SubtractInterval(a, b, slack);
        }
    }
    const Point direction = GetDirection();
    for (std::size_t i = 0; i < free->GetNumberOfIntervals(); ++i)
        result->emplace_back(m_start + direction * static_cast<T>(free->GetLow(i)),
                             m_start + direction * static_cast<T>(free->GetHigh(i)));
    return result;
}

// The list is cyclic, the last segment being followed by the first, and ends must match exactly to
// connect. A list without breaks is a closed loop and comes back as one chain in its input order.
template <class T>
misc::qvAutoPointer<std::vector<std::vector<qvTBoundSegment<T>>>>
SplitIntoChains(const std::vector<qvTBoundSegment<T>>& segments)
{
    typedef std::vector<qvTBoundSegment<T>> Chain;
    misc::qvAutoPointer<std::vector<Chain>> result(new std::vector<Chain>());
    const std::size_t count = segments.size();
    if (count == 0)
        return result;
    auto same = [](const cadcam::qvTPoint3d<T>& a, const cadcam::qvTPoint3d<T>& b)
    { return a.x == b.x && a.y == b.y && a.z == b.z; };
    std::vector<bool> breaks(count, false);
    std::size_t first = count;
    for (std::size_t i = 0; i < count; ++i)
    {
        breaks[i] = !same(segments[i].GetEnd(), segments[(i + 1) % count].GetStart());
        if (breaks[i] && first == count)
            first = i;
    }
    if (first == count)
    {
        result->push_back(segments);
        return result;
    }
    Chain chain;
    // Starting just after the first break keeps a chain that runs over the end of the list in one
    // piece. With four segments and a break only after index 1, the order is 2, 3, 0, 1. The last
    // step lands on that break again, so the final chain is always stored.
    for (std::size_t step = 1; step <= count; ++step)
    {
        const std::size_t i = (first + step) % count;
        chain.push_back(segments[i]);
        if (breaks[i])
        {
            result->push_back(chain);
            chain.clear();
        }
    }
    return result;
}

// The template bodies are in this source file, so another coordinate type needs its own
// instantiation here.
template class qvTBoundSegment<double>;
template misc::qvAutoPointer<std::vector<std::vector<qvTBoundSegment<double>>>>
SplitIntoChains(const std::vector<qvTBoundSegment<double>>& segments);
