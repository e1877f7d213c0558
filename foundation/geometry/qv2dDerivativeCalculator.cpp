/*
 * Works out the directions in which a 2d element leaves its start and reaches its end, and stores
 * them for the two getters. The const and non-const visits of a kind share one implementation. A
 * contour or polyline takes its start direction from its first part and its end direction from its
 * last, by running the visitor on both. Every visit that succeeds overwrites both results, so they
 * must be read before the next visit. Kinds without a calculation throw.
 */
#include "foundation/geometry/qv2dDerivativeCalculator.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/misc/qvException.h"

namespace cadcam
{

namespace
{

[[noreturn]] void ThrowDerivativeError(const char* message)
{
    // A direct visit that throws leaves the previous results in place, so they must not be read as
    // belonging to the refused element.
    throw misc::qvException(0, message, nullptr);
}

} // namespace

// Before the first visit both results are (0, 0). Empty contours and polylines of fewer than 3
// points give the same pair, so a caller has to take a zero vector as no direction known.
template <class T>
qv2dDerivativeCalculator<T>::qv2dDerivativeCalculator()
    : m_startDerivative(T(0), T(0)), m_endDerivative(T(0), T(0))
{
}

template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dCurve<T>&)
{
    ThrowDerivativeError("Derivative-calc not implemented for 2d-curve");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dCurve<T>&)
{
    ThrowDerivativeError("Derivative-calc not implemented for 2d-curve");
}
// A polyline does not go through VisitContour, although it is a contour too: it has its own rule
// for few points.
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}
// The joint gets no special treatment: start and end come from the first and last stored elements,
// and the two directions may differ there.
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dContour<T>& contour)
{
    VisitContour(contour);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dContour<T>& contour)
{
    VisitContour(contour);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dSpline<T>&)
{
    ThrowDerivativeError("Not implemented");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dSpline<T>&)
{
    ThrowDerivativeError("Not implemented");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dEllipse<T>&)
{
    m_startDerivative = qv2dPoint<T>(T(1), T(0));
    m_endDerivative = qv2dPoint<T>(T(1), T(0));
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dEllipse<T>& ellipse)
{
    // The cast picks the const overload; a plain call would select this function again and never
    // return.
    Visit(static_cast<const qv2dEllipse<T>&>(ellipse));
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dParabola<T>& parabola)
{
    VisitParabola(parabola);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dParabola<T>& parabola)
{
    VisitParabola(parabola);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dArc<T>& arc)
{
    VisitArc(arc);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dArc<T>& arc)
{
    VisitArc(arc);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dLine<T>& line)
{
    VisitLine(line);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dLine<T>& line)
{
    VisitLine(line);
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dPoint<T>&)
{
    ThrowDerivativeError("Not defined for points");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dPoint<T>&)
{
    ThrowDerivativeError("Not defined for points");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(const qv2dGeometry<T>&)
{
    ThrowDerivativeError("Unable to visit abstract class");
}
template <class T> void qv2dDerivativeCalculator<T>::Visit(qv2dGeometry<T>&)
{
    ThrowDerivativeError("Unable to visit abstract class");
}

template <class T> void qv2dDerivativeCalculator<T>::VisitPolyLine(const qv2dPolyLine<T>& polyline)
{
    // A single segment is not enough for the direction at the joints.
    if (polyline.GetPointCount() < 3)
    {
        m_startDerivative = qv2dPoint<T>(T(0), T(0));
        m_endDerivative = qv2dPoint<T>(T(0), T(0));
        return;
    }
    typename qv2dPolyLine<T>::SegmentIterator first = polyline.SegmentsBegin();
    typename qv2dPolyLine<T>::SegmentIterator last = polyline.SegmentsEnd();
    // SegmentsEnd lies past the last segment. At least two segments exist here, so stepping back
    // is valid and first and last differ.
    --last;
    VisitLine(**first);
    // VisitLine writes both results, so the start has to be saved before the last segment is
    // visited. For (0, 0), (3, 0), (3, 4) the start is (1, 0) and the end (0, 1).
    const qv2dPoint<T> start = m_startDerivative;
    VisitLine(**last);
    m_startDerivative = start;
}

// Each element dispatches to its own visit, so a nested contour is resolved the same way down to
// its outer elements. With a single element, first and last are the same and it is visited twice.
// If the last element throws, both results are left as the first one set them.
template <class T> void qv2dDerivativeCalculator<T>::VisitContour(const qv2dContour<T>& contour)
{
    const typename qv2dContour<T>::ElementList& elements = contour.GetElements();
    if (elements.empty())
    {
        m_startDerivative = qv2dPoint<T>(T(0), T(0));
        m_endDerivative = qv2dPoint<T>(T(0), T(0));
        return;
    }
    const qv2dGeometry<T>& first = *elements.front();
    first.AcceptVisitor(*this);
    const qv2dPoint<T> start = m_startDerivative;
    const qv2dGeometry<T>& last = *elements.back();
    last.AcceptVisitor(*this);
    m_startDerivative = start;
}

template <class T> void qv2dDerivativeCalculator<T>::VisitParabola(const qv2dParabola<T>& parabola)
{
    const qv2dPoint<T> s = *parabola.GetStartPoint();
    const qv2dPoint<T> e = *parabola.GetEndPoint();
    const T dy = e.GetY() - s.GetY();
    const T sign = dy > T(0) ? T(1) : (dy < T(0) ? T(-1) : T(0));
    // The vertex sits at the start, so the start tangent is horizontal.
    m_startDerivative = qv2dPoint<T>(sign, T(0));
    m_endDerivative = qv2dPoint<T>(T(2) * (e.GetX() - s.GetX()), dy).GetNormalized();
}

// The tangent is the radius vector turned by 90 degrees, to the left for a sweep of 0 or more and
// to the right for a negative one. Around (0, 0), an arc from (2, 0) to (0, 2) with a sweep of 90
// gives (0, 1) and (-1, 0); from (2, 0) with a negative sweep the start is (0, -1). Normalizing
// takes out the radius.
template <class T> void qv2dDerivativeCalculator<T>::VisitArc(const qv2dArc<T>& arc)
{
    const qv2dPoint<T> c = *arc.GetCenter();
    const qv2dPoint<T> rs = *arc.GetStartPoint() - c;
    const qv2dPoint<T> re = *arc.GetEndPoint() - c;
    if (arc.GetSweepAngle() < T(0))
    {
        m_startDerivative = qv2dPoint<T>(rs.GetY(), -rs.GetX()).GetNormalized();
        m_endDerivative = qv2dPoint<T>(re.GetY(), -re.GetX()).GetNormalized();
    }
    else
    {
        m_startDerivative = qv2dPoint<T>(-rs.GetY(), rs.GetX()).GetNormalized();
        m_endDerivative = qv2dPoint<T>(-re.GetY(), re.GetX()).GetNormalized();
    }
}

// The order of the end points sets the sign: (1, 1) to (4, 5) gives (0.6, 0.8), and the reversed
// line gives (-0.6, -0.8).
template <class T> void qv2dDerivativeCalculator<T>::VisitLine(const qv2dLine<T>& line)
{
    const qv2dPoint<T> d = (*line.GetEndPoint() - *line.GetStartPoint()).GetNormalized();
    m_startDerivative = d;
    m_endDerivative = d;
}

// The member bodies exist only in this source file and the header declares the double version
// extern, so using another T needs an instantiation here as well.
template class qv2dDerivativeCalculator<double>;

} // namespace cadcam
