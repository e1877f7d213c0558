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

    void Visit(const qv2dCurve<T>& curve) override;
    void Visit(qv2dCurve<T>& curve) override;
    void Visit(const qv2dPolyLine<T>& polyline) override;
    void Visit(qv2dPolyLine<T>& polyline) override;
    void Visit(const qv2dClosedContour<T>& contour) override;
    void Visit(qv2dClosedContour<T>& contour) override;
    void Visit(const qv2dContour<T>& contour) override;
    void Visit(qv2dContour<T>& contour) override;
    void Visit(const qv2dSpline<T>& spline) override;
    void Visit(qv2dSpline<T>& spline) override;
    void Visit(const qv2dEllipse<T>& ellipse) override;
    void Visit(qv2dEllipse<T>& ellipse) override;
    void Visit(const qv2dParabola<T>& parabola) override;
    void Visit(qv2dParabola<T>& parabola) override;
    void Visit(const qv2dArc<T>& arc) override;
    void Visit(qv2dArc<T>& arc) override;
    void Visit(const qv2dLine<T>& line) override;
    void Visit(qv2dLine<T>& line) override;
    void Visit(const qv2dPoint<T>& point) override;
    void Visit(qv2dPoint<T>& point) override;
    void Visit(const qv2dGeometry<T>& geometry) override;
    void Visit(qv2dGeometry<T>& geometry) override;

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
