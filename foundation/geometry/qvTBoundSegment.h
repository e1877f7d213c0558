#pragma once

#include "foundation/geometry/qvIntervalVector.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

// A 3d segment that remembers which parts of it are still free, that is not
// yet claimed by an overlapping collinear segment. Free parts are parameters
// in length units from the start. Copies share the free intervals.
template <class T> class qvTBoundSegment
{
public:
    typedef cadcam::qvTPoint3d<T> Point;
    typedef std::vector<misc::qvAutoPointer<qvTBoundSegment>> Neighbours;

    qvTBoundSegment(const Point& start, const Point& end);
    qvTBoundSegment(const qvTBoundSegment& other) = default;
    qvTBoundSegment& operator=(const qvTBoundSegment& other) = default;
    virtual ~qvTBoundSegment();

    const Point& GetStart() const { return m_start; }
    const Point& GetEnd() const { return m_end; }
    T GetLength() const;
    // The unit direction; (0, 0, 0) for a segment of length 0.
    Point GetDirection() const;
    // Made on first use as [0, length]; the same vector on every call.
    misc::qvAutoPointer<qvIntervalVector> GetFreeIntervals();

    // The flag the edge collection stores from IsMultiplyCovered.
    void SetMultiplyCovered(bool covered) { m_multiplyCovered = covered; }

    // True when two different collinear neighbours (within the squared
    // distance) cover some part of this segment.
    bool IsMultiplyCovered(const Neighbours& neighbours, T squaredTolerance) const;
    // The parts of this segment that no collinear neighbour covers; updates
    // the free intervals of this segment and of the neighbours.
    misc::qvAutoPointer<std::vector<qvTBoundSegment>>
    SplitUncovered(misc::qvAutoPointer<Neighbours> neighbours, T squaredTolerance);

private:
    // The neighbour's ends as parameters along this segment, ascending.
    void Project(const qvTBoundSegment& other, T& t0, T& t1, T& low, T& high) const;
    bool Overlaps(T low, T high) const;
    T SquaredDistanceToLine(const Point& point) const;
    T SquaredDistanceToLine(const Point& point, T parameter) const;

    Point m_start;
    Point m_end;
    mutable T m_length;
    mutable bool m_lengthValid;
    mutable Point m_direction;
    mutable bool m_directionValid;
    misc::qvAutoPointer<qvIntervalVector> m_freeIntervals;
    bool m_freeIntervalsMade;
    bool m_multiplyCovered;
};

// Splits a cyclic sequence of segments into chains in which every segment
// ends where the next begins; the last chain ends at the first break.
template <class T>
misc::qvAutoPointer<std::vector<std::vector<qvTBoundSegment<T>>>>
SplitIntoChains(const std::vector<qvTBoundSegment<T>>& segments);

extern template class qvTBoundSegment<double>;
extern template misc::qvAutoPointer<std::vector<std::vector<qvTBoundSegment<double>>>>
SplitIntoChains(const std::vector<qvTBoundSegment<double>>& segments);
