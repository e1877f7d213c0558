/*
 * Applies a 3x3 affine matrix to contours and polylines by building new geometry and only reading
 * the source. TransformContour and TransformPolyLine start with an empty result, hand it with the
 * matrix to a visitor, and let the source elements accept that visitor in order. The matching
 * Visit has a static Create function build the transformed element and appends it to the result.
 * Nested contours and polylines go back through the same two functions, so the nesting is kept.
 * Element kinds that have no transformation raise an exception, which ends the whole call.
 */
#include "foundation/cadcam/qv2dContourTransformationFactory.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

namespace
{

[[noreturn]] void NotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

// Wraps a transformed coordinate pair in a point object of its own, so new geometry is built on
// new points and not on those of the source.
template <class T> misc::qvAutoPointer<qv2dPoint<T>> NewPoint(const qvTPoint2d<T>& point)
{
    return misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(point));
}

} // namespace

template <class T>
qvTPoint2d<T> qv2dTransformationFactory<T>::Transform(const Matrix& m, const qv2dPoint<T>& point)
{
    // The third column is the translation, added after the linear part. With rows (0, -1, 5) and
    // (1, 0, 0), a quarter turn followed by a shift of 5 in x, the point (2, 3) goes to (-3 + 5,
    // 2) = (2, 2).
    const T x = point.GetX();
    const T y = point.GetY();
    return qvTPoint2d<T>(m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>>
qv2dTransformationFactory<T>::CreatePoint(const Matrix& matrix, const qv2dPoint<T>& point)
{
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dPoint<T>(Transform(matrix, point)));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>>
qv2dTransformationFactory<T>::CreateLine(const Matrix& matrix, const qv2dLine<T>& line)
{
    // An affine map keeps straight lines straight, so moving the two end points is enough.
    const misc::qvAutoPointer<qv2dPoint<T>> start =
        NewPoint(Transform(matrix, *line.GetStartPoint()));
    const misc::qvAutoPointer<qv2dPoint<T>> end = NewPoint(Transform(matrix, *line.GetEndPoint()));
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(start, end));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>> qv2dTransformationFactory<T>::CreateArc(const Matrix& m,
                                                                             const qv2dArc<T>& arc)
{
    const qvTPoint2d<T> c = Transform(m, *arc.GetCenter());
    const qvTPoint2d<T> s = Transform(m, *arc.GetStartPoint());
    // Radius and start angle are measured again from the two moved points, so a scaling shows up
    // in the radius and a rotation in the angle. The one radius stands for the whole arc, which
    // presumes a matrix that scales all directions alike.
    const qvTPoint2d<T> radial = s - c;
    const T radius = radial.Length();
    // atan2 gives -180 to 180 degrees; negative angles are lifted by a full turn, so a start point
    // straight below the centre gives 270 and not -90.
    T start = std::atan2(radial.y, radial.x) * static_cast<T>(kRadiansToDegrees);
    if (start < T(0))
        start += static_cast<T>(kFullTurnDegrees);
    T sweep = arc.GetSweepAngle();
    // This is the test for a negative determinant, written without the subtraction. Mirroring x
    // (m00 = -1, m11 = 1) gives 0 > -1: an arc from 0 degrees with sweep 90 then starts at 180
    // with sweep -90 and still ends at 90.
    if (m(1, 0) * m(0, 1) > m(1, 1) * m(0, 0))
        sweep = -sweep;
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dArc<T>(NewPoint(c), radius, start, sweep));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>>
qv2dTransformationFactory<T>::CreateParabola(const Matrix& matrix, const qv2dParabola<T>& parabola)
{
    // Only the start and end points are passed on; the new parabola is defined by them alone.
    const misc::qvAutoPointer<qv2dPoint<T>> start =
        NewPoint(Transform(matrix, *parabola.GetStartPoint()));
    const misc::qvAutoPointer<qv2dPoint<T>> end =
        NewPoint(Transform(matrix, *parabola.GetEndPoint()));
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dParabola<T>(start, end));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>>
qv2dTransformationFactory<T>::CreateEllipse(const Matrix& m, const qv2dEllipse<T>& ellipse)
{
    const qvTPoint2d<T> c = Transform(m, *ellipse.GetCenter());
    // Half extents of the image of (a cos t, b sin t) under the linear part.
    const T a = ellipse.GetSemiAxisX();
    const T b = ellipse.GetSemiAxisY();
    // Each row of the matrix gives one half extent. A quarter turn (0, -1; 1, 0) of semi-axes 3
    // and 1 gives semiX = hypot(0, -1) = 1 and semiY = hypot(3, 0) = 3, so the axes swap.
    const T semiX = std::hypot(m(0, 0) * a, m(0, 1) * b);
    const T semiY = std::hypot(m(1, 0) * a, m(1, 1) * b);
    return misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dEllipse<T>(NewPoint(c), semiX, semiY));
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(const qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dPolyLine<T>& polyline)
{
    // The polyline becomes a single new element of the target; its points are not spliced into the
    // target one by one.
    m_target->PushBack(TransformPolyLine(polyline, m_matrix));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dPolyLine<T>& polyline)
{
    // The cast selects the const overload. Without it the call would resolve to this same function
    // and recurse without end. The other non-const overloads rely on the same cast.
    Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dClosedContour<T>&)
{
    NotImplemented();
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dClosedContour<T>&)
{
    NotImplemented();
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dContour<T>& contour)
{
    // The inner contour gets the same matrix as the outer one, since its elements are not
    // positioned relative to the outer contour.
    m_target->PushBack(TransformContour(contour, m_matrix));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dContour<T>& contour)
{
    Visit(static_cast<const qv2dContour<T>&>(contour));
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(const qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dEllipse<T>& ellipse)
{
    m_target->PushBack(F::CreateEllipse(m_matrix, ellipse));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dEllipse<T>& ellipse)
{
    Visit(static_cast<const qv2dEllipse<T>&>(ellipse));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dParabola<T>& parabola)
{
    m_target->PushBack(F::CreateParabola(m_matrix, parabola));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dParabola<T>& parabola)
{
    Visit(static_cast<const qv2dParabola<T>&>(parabola));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dArc<T>& arc)
{
    m_target->PushBack(F::CreateArc(m_matrix, arc));
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(qv2dArc<T>& arc)
{
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dLine<T>& line)
{
    m_target->PushBack(F::CreateLine(m_matrix, line));
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dPoint<T>& point)
{
    m_target->PushBack(F::CreatePoint(m_matrix, point));
}

template <class T, class F> void qv2dContourTransformationFactory<T, F>::Visit(qv2dPoint<T>& point)
{
    Visit(static_cast<const qv2dPoint<T>&>(point));
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(const qv2dGeometry<T>&)
{
    // A bare qv2dGeometry names no shape to build, so it is refused instead of being left out of
    // the result unnoticed.
    throw misc::qvException(0, "Unable to apply transformation matrix to abstract class", nullptr);
}

template <class T, class F>
void qv2dContourTransformationFactory<T, F>::Visit(qv2dGeometry<T>& geometry)
{
    Visit(static_cast<const qv2dGeometry<T>&>(geometry));
}

template <class T>
misc::qvAutoPointer<qv2dContour<T>> TransformContour(const qv2dContour<T>& contour,
                                                     const qvMatrix<T, 3, 3>& matrix)
{
    misc::qvAutoPointer<qv2dContour<T>> result(new qv2dContour<T>());
    qv2dContourTransformationFactory<T, qv2dTransformationFactory<T>> factory(*result, matrix);
    // The order of the elements is kept, and an empty contour gives an empty result. If a Visit
    // throws, nothing is returned, so the caller does not see a partly filled contour.
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
    {
        const qv2dGeometry<T>& e = *element;
        e.AcceptVisitor(factory);
    }
    return result;
}

template <class T>
misc::qvAutoPointer<qv2dPolyLine<T>> TransformPolyLine(const qv2dPolyLine<T>& polyline,
                                                       const qvMatrix<T, 3, 3>& matrix)
{
    misc::qvAutoPointer<qv2dPolyLine<T>> result(new qv2dPolyLine<T>());
    // The polyline is handed over as the contour target, so the points appended by Visit land in
    // it directly.
    qv2dContourTransformationFactory<T, qv2dTransformationFactory<T>> factory(*result, matrix);
    for (const misc::qvAutoPointer<qv2dPoint<T>>& point : polyline.GetPoints())
    {
        const qv2dPoint<T>& p = *point;
        p.AcceptVisitor(factory);
    }
    return result;
}

template <class T> qv2dContour<T> TranslateContourY(const qv2dContour<T>& contour, T dy)
{
    qvMatrix<T, 3, 3> matrix;
    matrix.SetIdentity();
    // Element (1, 2) is the constant that Transform adds to y: with dy = 5 the point (2, 3) goes
    // to (2, 8). The identity part has determinant 1, so arcs keep their radius and sweep
    // direction.
    matrix(1, 2) = dy;
    return *TransformContour(contour, matrix);
}

// The template bodies live in this source file, so code that includes only the header can link
// just the double versions instantiated here.
template class qv2dTransformationFactory<double>;
template class qv2dContourTransformationFactory<double, qv2dTransformationFactory<double>>;
template misc::qvAutoPointer<qv2dContour<double>>
TransformContour<double>(const qv2dContour<double>&, const qvMatrix<double, 3, 3>&);
template misc::qvAutoPointer<qv2dPolyLine<double>>
TransformPolyLine<double>(const qv2dPolyLine<double>&, const qvMatrix<double, 3, 3>&);
template qv2dContour<double> TranslateContourY<double>(const qv2dContour<double>&, double);

} // namespace cadcam
