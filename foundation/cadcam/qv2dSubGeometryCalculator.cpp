/*
 * Cuts a line or arc down to the piece between two parameters, where 0 is the start of the element
 * and 1 its end. GetSubGeometry lets the element call back the matching Visit, which leaves the
 * new piece in m_result, and SplitByIntervals repeats this for each interval.
 */
#include "foundation/cadcam/qv2dSubGeometryCalculator.h"

#include "foundation/cadcam/qv2dCutter.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace intersect
{

namespace
{

void ThrowNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

template <class T>
qv2dSubGeometryCalculator<T>::qv2dSubGeometryCalculator(T t0, T t1)
    : cadcam::qv2dGeometryVisitorParam<T>(&ThrowNotImplemented), m_t0(t0), m_t1(t1)
{
}

template <class T> qv2dSubGeometryCalculator<T>::~qv2dSubGeometryCalculator() = default;

template <class T> void qv2dSubGeometryCalculator<T>::Visit(const cadcam::qv2dLine<T>& line)
{
    misc::qvAutoPointer<cadcam::qv2dPoint<T>> start(
        new cadcam::qv2dPoint<T>(GetPointAtParameter(line, m_t0)));
    misc::qvAutoPointer<cadcam::qv2dPoint<T>> end(
        new cadcam::qv2dPoint<T>(GetPointAtParameter(line, m_t1)));
    m_result = misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dLine<T>(start, end));
}

template <class T> void qv2dSubGeometryCalculator<T>::Visit(const cadcam::qv2dArc<T>& arc)
{
    misc::qvAutoPointer<cadcam::qv2dArc<T>> piece(new cadcam::qv2dArc<T>(arc));
    const T sweep = arc.GetSweepAngle();
    // Adding 360 before the remainder keeps the start angle from going negative when the sweep is
    // negative: start 10, sweep -40 and t0 0.5 give 350. Start 350 with sweep 40 gives 730, which
    // wraps to 10.
    piece->SetStartAngle(std::fmod(sweep * m_t0 + arc.GetStartAngle() + 360, 360));
    // The sign of the sweep is kept, so the piece runs in the arc's direction.
    piece->SetSweepAngle(sweep * (m_t1 - m_t0));
    m_result = piece;
}

misc::qvAutoPointer<cadcam::qv2dGeometry<double>>
GetSubGeometry(const cadcam::qv2dGeometry<double>& element, double t0, double t1)
{
    qv2dSubGeometryCalculator<double> calculator(t0, t1);
    element.AcceptVisitor(calculator);
    return calculator.GetResult();
}

cadcam::qv2dContour<double> SplitByIntervals(const cadcam::qv2dGeometry<double>& element,
                                             const qvIntervalVector& intervals)
{
    cadcam::qv2dContour<double> pieces;
    // No intervals give an empty contour, and a single-point interval still yields a piece, one
    // without extent.
    for (std::size_t i = 0; i < intervals.GetNumberOfIntervals(); ++i)
        pieces.PushBack(GetSubGeometry(element, intervals.GetLow(i), intervals.GetHigh(i)));
    return pieces;
}

void IntersectDoubleIntervals(qvIntervalVector& a, const qvIntervalVector& b, double tolerance)
{
    a.Intersect(b, tolerance);
}

template class qv2dSubGeometryCalculator<double>;

} // namespace intersect
