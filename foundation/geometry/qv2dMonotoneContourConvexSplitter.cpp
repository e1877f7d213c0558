/*
 * Cuts a contour, which must not fall in y, into parts that a checker accepts as convex. A split
 * stores its tolerances, puts a checker on the stack and visits the elements; lines and arcs with
 * positive sweep go to AddElement, while other curves are first turned into chords that come back
 * through VisitLine. AddElement extends the last part or opens a new one, guided by the checker
 * and the last end point. All of this state sits in members, so an object can run one split at a
 * time, and elements must arrive in contour order.
 */
#include "foundation/geometry/qv2dMonotoneContourConvexSplitter.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dDerivativeCalculator.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace cadcam
{

namespace
{

template <class T> T Dot(const qv2dPoint<T>& a, const qv2dPoint<T>& b)
{
    return a.GetX() * b.GetX() + a.GetY() * b.GetY();
}

// Clears the current checker however the split ends; it lives on the split's stack.
template <class C> class qvCheckerScope
{
public:
    qvCheckerScope(C*& slot, C& checker) : m_slot(slot) { m_slot = &checker; }
    ~qvCheckerScope() { m_slot = nullptr; }
    // A copy's destructor would clear the slot while the first scope still needs it.
    qvCheckerScope(const qvCheckerScope&) = delete;
    qvCheckerScope& operator=(const qvCheckerScope&) = delete;

private:
    C*& m_slot;
};

} // namespace

template <class T>
bool qv2dMonotoneContourConvexSplitter<T>::YConvexChecker::Accepts(const qv2dGeometry<T>& element)
{
    qv2dDerivativeCalculator<T> calculator;
    element.AcceptVisitor(calculator);
    // Only the x components count. A part may run to the right and then turn to the left once;
    // m_rising is true during the first phase.
    const T sx = calculator.GetStartDerivative().GetX();
    const T ex = calculator.GetEndDerivative().GetX();
    const T eps = T(kSplitterDirectionZero);
    if (m_rising)
    {
        if (sx >= -eps && ex >= -eps)
            return true;
        // The one turn to the left, accepted within the same part.
        if (ex < -eps)
        {
            m_rising = false;
            return true;
        }
        return false;
    }
    if (sx <= eps && ex <= eps)
        return true;
    // The refused element opens the next part, so the state is set for that part from the
    // element's end direction. With straight elements of x direction 1, 1, -1, 1 and a rising
    // start, the third flips the state, and the fourth is refused and sets it back to true.
    m_rising = ex >= -eps;
    return false;
}

template <class T>
qv2dMonotoneContourConvexSplitter<T>::ConvexChecker::ConvexChecker(const qv2dGeometry<T>& contour)
{
    qv2dDerivativeCalculator<T> calculator;
    contour.AcceptVisitor(calculator);
    // The first element is therefore compared with the contour's own start direction.
    m_direction = calculator.GetStartDerivative();
}

template <class T>
bool qv2dMonotoneContourConvexSplitter<T>::ConvexChecker::Accepts(const qv2dGeometry<T>& element)
{
    qv2dDerivativeCalculator<T> calculator;
    element.AcceptVisitor(calculator);
    const qv2dPoint<T> s = calculator.GetStartDerivative();
    const qv2dPoint<T> e = calculator.GetEndDerivative();
    // The direction turned right by 90 degrees. Neither s nor e may point along n or backwards
    // along the direction by more than eps, which leaves left turns of up to 90 degrees. From (1,
    // 0), n is (0, -1): (0, 1) passes with the products -1 and 0, while (1, -1) gives 1 on n and
    // is refused.
    const qv2dPoint<T> n(m_direction.GetY(), -m_direction.GetX());
    const T eps = T(kSplitterDirectionZero);
    const bool accepted = Dot(n, s) <= eps && Dot(s, m_direction) >= -eps && Dot(n, e) <= eps &&
                          Dot(e, m_direction) >= -eps;
    // Updated on a refusal as well, because the refused element starts the next part.
    m_direction = e;
    return accepted;
}

template <class T>
qv2dMonotoneContourConvexSplitter<T>::qv2dMonotoneContourConvexSplitter()
    : m_polygonizationTolerance(T(0)), m_pointTolerance(T(0)), m_checker(nullptr)
{
}

template <class T>
misc::qvAutoPointer<typename qv2dMonotoneContourConvexSplitter<T>::PartVector>
qv2dMonotoneContourConvexSplitter<T>::SplitConvex(const qv2dContour<T>& contour,
                                                  T polygonizationTolerance, T pointTolerance)
{
    // Both tolerances must be in place before the visit: AddPolygonized reads this one, VisitLine
    // and AddElement the other.
    m_polygonizationTolerance = polygonizationTolerance;
    SetPointTolerance(contour, pointTolerance);
    ConvexChecker checker(contour);
    return SplitWithChecker(contour, checker);
}

template <class T>
misc::qvAutoPointer<typename qv2dMonotoneContourConvexSplitter<T>::PartVector>
qv2dMonotoneContourConvexSplitter<T>::SplitYConvex(const qv2dContour<T>& contour,
                                                   T polygonizationTolerance, T pointTolerance)
{
    m_polygonizationTolerance = polygonizationTolerance;
    SetPointTolerance(contour, pointTolerance);
    YConvexChecker checker;
    return SplitWithChecker(contour, checker);
}

template <class T>
void qv2dMonotoneContourConvexSplitter<T>::SetPointTolerance(const qv2dContour<T>& contour,
                                                             T pointTolerance)
{
    // Zero, a negative value or NaN falls through to a tolerance derived from the contour's size.
    if (pointTolerance > T(0))
    {
        m_pointTolerance = pointTolerance;
        return;
    }
    if (contour.IsEmpty())
    {
        // Nothing will be compared; the box of an empty contour is the sentinel.
        m_pointTolerance = T(0);
        return;
    }
    const qv2dBoundingBox<T>& box = contour.GetBoundingBox();
    const T width = box.m_max.x - box.m_min.x;
    const T height = box.m_max.y - box.m_min.y;
    // The longer side sets the scale: a box of 200 by 50 gives 200 times the factor.
    m_pointTolerance = T(kSplitterRelativePointTolerance) * (width > height ? width : height);
}

template <class T>
misc::qvAutoPointer<typename qv2dMonotoneContourConvexSplitter<T>::PartVector>
qv2dMonotoneContourConvexSplitter<T>::SplitWithChecker(const qv2dContour<T>& contour,
                                                       CheckerBase& checker)
{
    qvCheckerScope<CheckerBase> scope(m_checker, checker);
    m_parts.clear();
    if (!contour.IsEmpty())
    {
        // Lets an element that begins at the contour's start count as connected, so the checker
        // sees it and sets its state. A refusal there opens no extra part, since the first part is
        // still empty.
        m_lastEndPoint = *contour.GetStartPoint();
        VisitElements(contour);
    }
    if (!m_parts.empty() && m_parts.back()->IsEmpty())
        m_parts.pop_back();
    // A new vector with the same contour pointers, so the clear in the next split does not empty
    // the caller's list. An empty contour gives an empty vector, not a null pointer.
    return misc::qvAutoPointer<PartVector>(new PartVector(m_parts));
}

template <class T>
void qv2dMonotoneContourConvexSplitter<T>::VisitElements(const qv2dContour<T>& contour)
{
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
    {
        // The const reference picks the const AcceptVisitor, which for a line leaves the dirty
        // flag of its box alone.
        const qv2dGeometry<T>& item = *element;
        item.AcceptVisitor(*this);
    }
}

template <class T>
void qv2dMonotoneContourConvexSplitter<T>::VisitSegments(const qv2dPolyLine<T>& polyline)
{
    const typename qv2dPolyLine<T>::SegmentIterator end = polyline.SegmentsEnd();
    for (typename qv2dPolyLine<T>::SegmentIterator it = polyline.SegmentsBegin(); it != end; it++)
    {
        const qv2dLine<T>& segment = **it;
        segment.AcceptVisitor(*this);
    }
}

template <class T> void qv2dMonotoneContourConvexSplitter<T>::VisitLine(const qv2dLine<T>& line)
{
    const qv2dPoint<T> s = *line.GetStartPoint();
    const qv2dPoint<T> e = *line.GetEndPoint();
    // Tested before the direction, so a tiny falling line is dropped and does not throw.
    // m_lastEndPoint stays where it was, and the next element is measured from the last one kept.
    if (std::fabs(s.GetX() - e.GetX()) <= m_pointTolerance &&
        std::fabs(s.GetY() - e.GetY()) <= m_pointTolerance)
        return;
    // Horizontal lines pass, and so does a fall of up to kSplitterZero.
    if (e.GetY() < s.GetY() - T(kSplitterZero))
        throw misc::qvException(0, "Line is not y-monotone! Can't split contour into convex parts.",
                                nullptr);
    // The copy has its own points, so a part shares none with the input, and a chord does not
    // depend on the temporary polyline it came from.
    AddElement(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(line)));
}

template <class T> void qv2dMonotoneContourConvexSplitter<T>::VisitArc(const qv2dArc<T>& arc)
{
    const T zero = T(kSplitterZero);
    if (std::fabs(arc.GetRadius()) <= zero || std::fabs(arc.GetSweepAngle()) <= zero)
        return;
    // An arc with negative sweep becomes chords, which takes a positive, finite polygonization
    // tolerance or the polygonizer throws. Other arcs are kept whole without a test in y, so the
    // caller must pass them already y-monotone.
    if (arc.GetSweepAngle() < -zero)
    {
        AddPolygonized(arc);
        return;
    }
    AddElement(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dArc<T>(arc)));
}

template <class T>
void qv2dMonotoneContourConvexSplitter<T>::AddPolygonized(const qv2dGeometry<T>& element)
{
    qv2dPolyLine<T> chords;
    PolygonizeGeometry(element, chords, m_polygonizationTolerance);
    VisitSegments(chords);
}

template <class T>
void qv2dMonotoneContourConvexSplitter<T>::AddElement(
    const misc::qvAutoPointer<qv2dGeometry<T>>& element)
{
    if (m_parts.empty())
        m_parts.push_back(misc::qvAutoPointer<qv2dContour<T>>(new qv2dContour<T>()));
    // With a tolerance of 0.01 and the last end at (10, 5), a start at (10.005, 5) connects, while
    // one at (10.02, 5) opens a new part.
    const qv2dPoint<T> s = *element->GetStartPoint();
    const qv2dPoint<T> e = *element->GetEndPoint();
    // The checker sees only connected elements, so a gap leaves its state alone.
    const bool connects = std::fabs(s.GetX() - m_lastEndPoint.GetX()) <= m_pointTolerance &&
                          std::fabs(s.GetY() - m_lastEndPoint.GetY()) <= m_pointTolerance;
    const bool continues = connects && m_checker->Accepts(*element);
    // A refused or detached element is still kept: it goes into a new part, or into the current
    // one if that is empty.
    if (!continues && !m_parts.back()->IsEmpty())
        m_parts.push_back(misc::qvAutoPointer<qv2dContour<T>>(new qv2dContour<T>()));
    // Stored as it is, without a copy, so callers must pass an element made for this part.
    m_parts.back()->PushBack(element);
    m_lastEndPoint = e;
}

template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dCurve<T>& curve)
{
    AddPolygonized(curve);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dCurve<T>& curve)
{
    AddPolygonized(curve);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    VisitSegments(polyline);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dPolyLine<T>& polyline)
{
    VisitSegments(polyline);
}
// Nested contours are flattened: their elements carry on the current part under the same checker.
template <class T>
void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dContour<T>& contour)
{
    VisitElements(contour);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dContour<T>& contour)
{
    VisitElements(contour);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dSpline<T>&)
{
    throw misc::qvException(0, "Splines not supported.  Can't split contour into convex parts.",
                            nullptr);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dSpline<T>& spline)
{
    // The cast selects the const overload; without it the call would recurse into itself.
    Visit(static_cast<const qv2dSpline<T>&>(spline));
}
// An ellipse makes a full turn, so its chords normally include falling ones, and VisitLine then
// throws.
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dEllipse<T>& ellipse)
{
    AddPolygonized(ellipse);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dEllipse<T>& ellipse)
{
    AddPolygonized(ellipse);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dParabola<T>& parabola)
{
    AddPolygonized(parabola);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dParabola<T>& parabola)
{
    AddPolygonized(parabola);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dArc<T>& arc)
{
    VisitArc(arc);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dArc<T>& arc)
{
    VisitArc(arc);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dLine<T>& line)
{
    VisitLine(line);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dLine<T>& line)
{
    VisitLine(line);
}
// A point has no extent to add, so it is passed over, and m_lastEndPoint and the checker keep
// their state.
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dPoint<T>&) {}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dPoint<T>&) {}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(const qv2dGeometry<T>& geometry)
{
    AddPolygonized(geometry);
}
template <class T> void qv2dMonotoneContourConvexSplitter<T>::Visit(qv2dGeometry<T>& geometry)
{
    AddPolygonized(geometry);
}

template class qv2dMonotoneContourConvexSplitter<double>;

} // namespace cadcam
