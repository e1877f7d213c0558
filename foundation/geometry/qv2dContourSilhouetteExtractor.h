#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"

#include <utility>
#include <vector>

namespace cadcam
{

// Collects the silhouette of a contour at its largest x: the y intervals that
// the contour occupies on the vertical line there. Every element contributes
// its rightmost point; only vertical lines give intervals of positive length.
template <class T> class qv2dContourSilhouetteExtractor : public qv2dGeometryVisitor<T>
{
public:
    typedef std::vector<std::pair<T, T>> IntervalArray;

    // Empties the caller's intervals and resets the caller's maximum x.
    qv2dContourSilhouetteExtractor(IntervalArray& intervals, T& maximumX);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void Reset();
    void AddPoint(T x, T y);
    void VisitElements(const qv2dContour<T>& contour);

    IntervalArray& m_intervals;
    T& m_maximumX;
    T m_tolerance;
};

// The shortest run of the silhouette of a geometry at its largest x.
template <class T> void GetMinimalSilhouetteRun(const qv2dGeometry<T>& geometry, float& run);

// Sorted by low then high, the intervals form runs: an interval that starts no
// more than the tolerance before the current run's end continues it, across
// any gap; the result is the shortest run, 0 without intervals.
template <class T>
T GetMinimalRunLength(const std::vector<std::pair<T, T>>& intervals, T tolerance);

extern template class qv2dContourSilhouetteExtractor<double>;
extern template void GetMinimalSilhouetteRun<double>(const qv2dGeometry<double>&, float&);
extern template double GetMinimalRunLength<double>(const std::vector<std::pair<double, double>>&,
                                                   double);

} // namespace cadcam
