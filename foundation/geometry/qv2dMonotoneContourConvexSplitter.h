#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

namespace cadcam
{

// Cuts a contour climbing in y into consecutive parts that each pass one
// convexity criterion. Parts hold copies of lines and counter-clockwise arcs
// only; every other curved element is replaced by its chords.
template <class T> class qv2dMonotoneContourConvexSplitter : public qv2dGeometryVisitor<T>
{
public:
    typedef std::vector<misc::qvAutoPointer<qv2dContour<T>>> PartVector;

    // Decides whether an element that connects may continue the current part.
    struct CheckerBase
    {
        virtual bool Accepts(const qv2dGeometry<T>& element) = 0;

    protected:
        // Checkers live on the stack of a split and are never deleted through this.
        ~CheckerBase() = default;
    };

    // Within one part the x direction of travel turns at most once, from
    // outwards to inwards.
    struct YConvexChecker : public CheckerBase
    {
        YConvexChecker() : m_rising(true) {}
        bool Accepts(const qv2dGeometry<T>& element) override;

        bool m_rising;
    };

    // Each element turns left of the previous end direction by at most 90 degrees.
    struct ConvexChecker : public CheckerBase
    {
        explicit ConvexChecker(const qv2dGeometry<T>& contour);
        bool Accepts(const qv2dGeometry<T>& element) override;

        qv2dPoint<T> m_direction;
    };

    qv2dMonotoneContourConvexSplitter();

    misc::qvAutoPointer<PartVector> SplitConvex(const qv2dContour<T>& contour,
                                                T polygonizationTolerance, T pointTolerance);
    misc::qvAutoPointer<PartVector> SplitYConvex(const qv2dContour<T>& contour,
                                                 T polygonizationTolerance, T pointTolerance);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void SetPointTolerance(const qv2dContour<T>& contour, T pointTolerance);
    misc::qvAutoPointer<PartVector> SplitWithChecker(const qv2dContour<T>& contour,
                                                     CheckerBase& checker);
    void VisitElements(const qv2dContour<T>& contour);
    void VisitSegments(const qv2dPolyLine<T>& polyline);
    void VisitLine(const qv2dLine<T>& line);
    void VisitArc(const qv2dArc<T>& arc);
    void AddPolygonized(const qv2dGeometry<T>& element);
    void AddElement(const misc::qvAutoPointer<qv2dGeometry<T>>& element);

    T m_polygonizationTolerance;
    T m_pointTolerance;
    PartVector m_parts;
    qv2dPoint<T> m_lastEndPoint;
    CheckerBase* m_checker;
};

extern template class qv2dMonotoneContourConvexSplitter<double>;

} // namespace cadcam
