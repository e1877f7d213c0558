#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvMatrix.h"

namespace cadcam
{

// Makes the transformed copy of each element kind. A point (x, y) is taken as
// the column (x, y, 1); the third row of the matrix is not used.
template <class T> class qv2dTransformationFactory
{
public:
    typedef qvMatrix<T, 3, 3> Matrix;

    static qvTPoint2d<T> Transform(const Matrix& matrix, const qv2dPoint<T>& point);

    static misc::qvAutoPointer<qv2dGeometry<T>> CreatePoint(const Matrix& matrix,
                                                            const qv2dPoint<T>& point);
    static misc::qvAutoPointer<qv2dGeometry<T>> CreateLine(const Matrix& matrix,
                                                           const qv2dLine<T>& line);
    // A matrix that mirrors (negative determinant) reverses the sweep.
    static misc::qvAutoPointer<qv2dGeometry<T>> CreateArc(const Matrix& matrix,
                                                          const qv2dArc<T>& arc);
    // The axis stays parallel to x: exact under translations and scalings.
    static misc::qvAutoPointer<qv2dGeometry<T>> CreateParabola(const Matrix& matrix,
                                                               const qv2dParabola<T>& parabola);
    // The axes stay parallel to the coordinate axes; the semi-axes become the
    // half extents of the transformed ellipse, exact for scalings, mirrors
    // and quarter turns.
    static misc::qvAutoPointer<qv2dGeometry<T>> CreateEllipse(const Matrix& matrix,
                                                              const qv2dEllipse<T>& ellipse);
};

// Appends to its target a transformed new element for every element it
// visits. A contour target takes any element; a polyline target takes points.
template <class T, class F> class qv2dContourTransformationFactory : public qv2dGeometryVisitor<T>
{
public:
    qv2dContourTransformationFactory(qv2dContour<T>& target, const qvMatrix<T, 3, 3>& matrix)
        : m_target(&target), m_matrix(matrix)
    {
    }

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    qv2dContour<T>* m_target;
    qvMatrix<T, 3, 3> m_matrix;
};

template <class T>
misc::qvAutoPointer<qv2dContour<T>> TransformContour(const qv2dContour<T>& contour,
                                                     const qvMatrix<T, 3, 3>& matrix);
template <class T>
misc::qvAutoPointer<qv2dPolyLine<T>> TransformPolyLine(const qv2dPolyLine<T>& polyline,
                                                       const qvMatrix<T, 3, 3>& matrix);
// Moves every element up by dy.
template <class T> qv2dContour<T> TranslateContourY(const qv2dContour<T>& contour, T dy);

extern template class qv2dTransformationFactory<double>;
extern template class qv2dContourTransformationFactory<double, qv2dTransformationFactory<double>>;
extern template misc::qvAutoPointer<qv2dContour<double>>
TransformContour<double>(const qv2dContour<double>&, const qvMatrix<double, 3, 3>&);
extern template misc::qvAutoPointer<qv2dPolyLine<double>>
TransformPolyLine<double>(const qv2dPolyLine<double>&, const qvMatrix<double, 3, 3>&);
extern template qv2dContour<double> TranslateContourY<double>(const qv2dContour<double>&, double);

} // namespace cadcam
