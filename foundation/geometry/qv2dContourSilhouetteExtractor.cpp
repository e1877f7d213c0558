/*
 * Visits a 2d geometry to gather the y intervals at its largest x, then measures the shortest run
 * among them. Contours and polylines send their elements back to the same visitor, while lines,
 * arcs and points end up as intervals in the caller's vector. That vector and the largest x so far
 * are shared by the whole walk: an element clearly further right empties the vector, one clearly
 * further left is ignored, and one within the tolerance is added. Other element kinds throw and
 * end the walk.
 */
#include "foundation/geometry/qv2dContourSilhouetteExtractor.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

// Below every x: the first element met resets the silhouette.
constexpr double kNoSilhouetteX = -1e308;
constexpr double kNoRun = 1e308;

[[noreturn]] void Unsupported()
{
    throw misc::qvException(0, "Not supported by qv2dContourSilhouetteExtractor!", nullptr);
}

} // namespace

template <class T>
qv2dContourSilhouetteExtractor<T>::qv2dContourSilhouetteExtractor(IntervalArray& intervals,
                                                                  T& maximumX)
    : m_intervals(intervals), m_maximumX(maximumX),
      m_tolerance(static_cast<T>(kSilhouetteTolerance))
{
    // Both references belong to the caller and may hold old or unset values, so they must be set
    // before the first comparison.
    Reset();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Reset()
{
    m_intervals.clear();
    m_maximumX = static_cast<T>(kNoSilhouetteX);
}

// With a tolerance well below 1 and the maximum at 5, an x of 4 is dropped, an x of 5 joins the
// intervals already held, and an x of 7 discards them and becomes the new maximum.
template <class T> void qv2dContourSilhouetteExtractor<T>::AddPoint(T x, T y)
{
    if (x < m_maximumX - m_tolerance)
        return;
    if (x > m_maximumX + m_tolerance)
        Reset();
    m_intervals.push_back(std::make_pair(y, y));
    m_maximumX = std::max(m_maximumX, x);
}

template <class T>
void qv2dContourSilhouetteExtractor<T>::VisitElements(const qv2dContour<T>& contour)
{
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
    {
        // The const reference selects the const AcceptVisitor. A nested contour comes back here
        // and adds to the same intervals.
        const qv2dGeometry<T>& e = *element;
        e.AcceptVisitor(*this);
    }
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dCurve<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dCurve<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    VisitElements(polyline);
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dPolyLine<T>& polyline)
{
    VisitElements(polyline);
}

template <class T>
void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dSpline<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dSpline<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dEllipse<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dEllipse<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dParabola<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dParabola<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dArc<T>& arc)
{
    const qv2dPoint<T>& c = *arc.GetCenter();
    const T rightX = c.GetX() + arc.GetRadius();
    const T a = arc.GetStartAngle();
    const T s = arc.GetSweepAngle();
    const T angleTolerance = static_cast<T>(kSilhouetteTolerance);
    // The arc passes the circle's rightmost point when it reaches 0 or 360.
    bool reachesRight = std::fabs(s) <= angleTolerance;
    // The arc runs from a to a + s. A start at 300 with a sweep of 90 ends at 390 and passes the
    // right side, as does 30 with a sweep of -60, ending at -30; 30 with a sweep of 60 does not.
    // The tests count on a start angle from 0 up to a full turn.
    if (s > T(0) && a + s >= static_cast<T>(kSilhouetteFullTurn))
        reachesRight = true;
    if (s < T(0) && a + s <= angleTolerance)
        reachesRight = true;
    if (reachesRight)
    {
        AddPoint(rightX, c.GetY());
        return;
    }
    // An arc that misses the rightmost point has its largest x at one of its ends. One that starts
    // at 0 and sweeps upwards also lands here, and its start wins.
    const qv2dPoint<T>& start = *arc.GetStartPoint();
    const qv2dPoint<T>& end = *arc.GetEndPoint();
    const qv2dPoint<T>& right = start.GetX() >= end.GetX() ? start : end;
    AddPoint(right.GetX(), right.GetY());
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dArc<T>& arc)
{
    // Without the cast, overload resolution would pick this same function again and recurse
    // without end.
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dLine<T>& line)
{
    const qv2dPoint<T>& p0 = *line.GetStartPoint();
    const qv2dPoint<T>& p1 = *line.GetEndPoint();
    const T x0 = p0.GetX();
    const T x1 = p1.GetX();
    if (std::fabs(x0 - x1) <= m_tolerance)
    {
        if (x0 < m_maximumX - m_tolerance)
            return;
        if (x0 > m_maximumX + m_tolerance)
            Reset();
        // The whole line lies on the silhouette, so it adds its full height, low end first as
        // GetMinimalRunLength expects: (5, 8) to (5, 2) gives (2, 8).
        const T y0 = p0.GetY();
        const T y1 = p1.GetY();
        m_intervals.push_back(std::make_pair(std::min(y0, y1), std::max(y0, y1)));
        m_maximumX = std::max(m_maximumX, std::max(x0, x1));
        return;
    }
    const qv2dPoint<T>& right = x1 < x0 ? p0 : p1;
    AddPoint(right.GetX(), right.GetY());
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dPoint<T>& point)
{
    AddPoint(point.GetX(), point.GetY());
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dPoint<T>& point)
{
    AddPoint(point.GetX(), point.GetY());
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(const qv2dGeometry<T>&)
{
    Unsupported();
}

template <class T> void qv2dContourSilhouetteExtractor<T>::Visit(qv2dGeometry<T>&)
{
    Unsupported();
}

template <class T> void GetMinimalSilhouetteRun(const qv2dGeometry<T>& geometry, float& run)
{
    typename qv2dContourSilhouetteExtractor<T>::IntervalArray intervals;
    T maximumX;
    qv2dContourSilhouetteExtractor<T> extractor(intervals, maximumX);
    geometry.AcceptVisitor(extractor);
    // An empty contour gives 0 here. If the visit throws, run keeps its old value.
    run = static_cast<float>(GetMinimalRunLength(intervals, static_cast<T>(kSilhouetteTolerance)));
}

// For (0, 4), (1, 2), (6, 7) and a small tolerance, the first run is 0 to 4. The next low end, 1,
// lies before 4, so length 4 is noted and a run starts at 1; 6 lies past 2 and extends that run to
// 7. The result is the smaller of 4 and 6.
template <class T> T GetMinimalRunLength(const std::vector<std::pair<T, T>>& intervals, T tolerance)
{
    if (intervals.empty())
        return T(0);
    std::vector<std::pair<T, T>> sorted(intervals);
    std::sort(sorted.begin(), sorted.end());
    T runStart = sorted.front().first;
    T runEnd = runStart;
    T shortest = static_cast<T>(kNoRun);
    for (const std::pair<T, T>& interval : sorted)
    {
        if (interval.first >= runEnd - tolerance)
        {
            // An interval that starts within the tolerance before the end may also finish before
            // it, and must not shorten the run.
            if (interval.second >= runEnd)
                runEnd = interval.second;
        }
        else
        {
            shortest = std::min(shortest, runEnd - runStart);
            runStart = interval.first;
            runEnd = interval.second;
        }
    }
    // The loop records a run only when the next one starts, so the last run is counted here.
    return std::min(shortest, runEnd - runStart);
}

template class qv2dContourSilhouetteExtractor<double>;
template void GetMinimalSilhouetteRun<double>(const qv2dGeometry<double>&, float&);
template double GetMinimalRunLength<double>(const std::vector<std::pair<double, double>>&, double);

} // namespace cadcam
