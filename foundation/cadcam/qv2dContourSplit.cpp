/*
 * Sorts the pieces of contours, polylines, lines and arcs into two outputs according to their side
 * of a directed line. AcceptVisitor picks a Visit overload, containers are walked element by
 * element, and each line or arc goes to a kernel that fills two local lists, which are then
 * appended to the outputs. When a kernel answers false, the option given at construction decides
 * where the element goes. Points, splines and abstract kinds throw. SplitContourAtHeight wraps
 * this for a horizontal cut, where the first output is the part above.
 */
#include "foundation/cadcam/qv2dContourSplit.h"

#include "foundation/cadcam/qv2dContourSplitKernels.h"
#include "foundation/cadcam/qv2dGeometryCopy.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"

#include <algorithm>

namespace intersect
{

namespace
{

// List order is kept, and an empty list leaves the output as it was.
template <class C> void AppendAll(const GeometryPieceList& pieces, C& output)
{
    for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& piece : pieces)
        output.PushBack(piece);
}

} // namespace

// The line is kept by value and the outputs by reference. Nothing is cleared here, so pieces are
// added after whatever the outputs already hold.
template <class T, class C>
qv2dContourSplit<T, C>::qv2dContourSplit(const cadcam::qv2dLine<T>& splitLine, C& firstOutput,
                                         C& secondOutput, unsigned impossibleSplitOption)
    : m_firstOutput(firstOutput), m_secondOutput(secondOutput), m_splitLine(splitLine),
      m_impossibleSplitOption(impossibleSplitOption)
{
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dCurve<T>&)
{
    throw misc::qvException(0, "Unable to copy abstract class", nullptr);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dCurve<T>&)
{
    throw misc::qvException(0, "Unable to copy abstract class", nullptr);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(cadcam::qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dContour<T>& contour)
{
    VisitContour(contour);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dContour<T>& contour)
{
    VisitContour(contour);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dSpline<T>&)
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dSpline<T>&)
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dEllipse<T>& ellipse)
{
    SplitCurve(ellipse);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dEllipse<T>& ellipse)
{
    SplitCurve(ellipse);
}

template <class T, class C>
void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dParabola<T>& parabola)
{
    SplitCurve(parabola);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dParabola<T>& parabola)
{
    SplitCurve(parabola);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dArc<T>& arc)
{
    SplitArc(arc);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dArc<T>& arc)
{
    SplitArc(arc);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dLine<T>& line)
{
    SplitLine(line);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dLine<T>& line)
{
    SplitLine(line);
}

// Throwing here also stops the walk of an enclosing contour; pieces of the elements before the
// point are already in the outputs by then.
template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dPoint<T>&)
{
    throw misc::qvException(0, "Unable to split a point", nullptr);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dPoint<T>&)
{
    throw misc::qvException(0, "Unable to split a point", nullptr);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(const cadcam::qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Unable to copy abstract class", nullptr);
}

template <class T, class C> void qv2dContourSplit<T, C>::Visit(cadcam::qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Unable to copy abstract class", nullptr);
}

template <class T, class C>
void qv2dContourSplit<T, C>::VisitContour(const cadcam::qv2dContour<T>& contour)
{
    // The inner visitor refers to the same outputs, so nested contours are flattened: two lines
    // plus a nested contour of three lines, none of them crossing the split line, add five single
    // elements.
    qv2dContourSplit inner(m_splitLine, m_firstOutput, m_secondOutput, m_impossibleSplitOption);
    for (const misc::qvAutoPointer<cadcam::qv2dGeometry<T>>& element : contour.GetElements())
        element->AcceptVisitor(inner);
}

template <class T, class C>
void qv2dContourSplit<T, C>::VisitPolyLine(const cadcam::qv2dPolyLine<T>& polyline)
{
    qv2dContourSplit inner(m_splitLine, m_firstOutput, m_secondOutput, m_impossibleSplitOption);
    const typename cadcam::qv2dPolyLine<T>::SegmentIterator end = polyline.SegmentsEnd();
    for (typename cadcam::qv2dPolyLine<T>::SegmentIterator it = polyline.SegmentsBegin(); it != end;
         it++)
    {
        // The local pointer holds the segment for as long as it is being split. Each segment is
        // placed as a separate line, so the polyline does not survive as one element.
        const misc::qvAutoPointer<cadcam::qv2dLine<T>> segment = *it;
        inner.SplitLine(*segment);
    }
}

template <class T, class C> void qv2dContourSplit<T, C>::SplitLine(const cadcam::qv2dLine<T>& line)
{
    // The kernel fills these local lists first, so if it throws, neither output has received part
    // of this element.
    GeometryPieceList first;
    GeometryPieceList second;
    if (!SplitLineByLine(line, m_splitLine, first, second))
    {
        HandleImpossibleSplit(line);
        return;
    }
    AppendAll(first, m_firstOutput);
    AppendAll(second, m_secondOutput);
}

template <class T, class C> void qv2dContourSplit<T, C>::SplitArc(const cadcam::qv2dArc<T>& arc)
{
    GeometryPieceList first;
    GeometryPieceList second;
    if (!SplitArcByLine(arc, m_splitLine, first, second))
    {
        HandleImpossibleSplit(arc);
        return;
    }
    AppendAll(first, m_firstOutput);
    AppendAll(second, m_secondOutput);
}

template <class T, class C>
void qv2dContourSplit<T, C>::SplitCurve(const cadcam::qv2dGeometry<T>& curve)
{
    GeometryPieceList first;
    GeometryPieceList second;
    if (!SplitCurveByLine(curve, m_splitLine, first, second))
    {
        HandleImpossibleSplit(curve);
        return;
    }
    AppendAll(first, m_firstOutput);
    AppendAll(second, m_secondOutput);
}

template <class T, class C>
void qv2dContourSplit<T, C>::HandleImpossibleSplit(const cadcam::qv2dGeometry<T>& element)
{
    // The option is a plain unsigned, and a value outside the five cases is noticed here, at the
    // first element that cannot be placed, not at construction.
    switch (m_impossibleSplitOption)
    {
    case IMPOSSIBLE_SPLIT_TO_FIRST:
        cadcam::AppendGeometryCopy(element, m_firstOutput);
        return;
    case IMPOSSIBLE_SPLIT_TO_SECOND:
        cadcam::AppendGeometryCopy(element, m_secondOutput);
        return;
    case IMPOSSIBLE_SPLIT_TO_BOTH:
        cadcam::AppendGeometryCopy(element, m_firstOutput);
        cadcam::AppendGeometryCopy(element, m_secondOutput);
        return;
    case IMPOSSIBLE_SPLIT_DROP:
        return;
    case IMPOSSIBLE_SPLIT_THROW:
        throw misc::qvException(0, "Split geoemtry impossible", nullptr);
    default:
        throw misc::qvException(0, "Unknown type of impossible split option", nullptr);
    }
}

// The member definitions live in this source file, so use with another output type needs its own
// instantiation here.
template class qv2dContourSplit<double, cadcam::qv2dContour<double>>;

void SplitContourAtHeight(const cadcam::qv2dContour<double>& contour, double height,
                          cadcam::qv2dContour<double>& below, cadcam::qv2dContour<double>& above)
{
    // An empty contour returns before its box is read, and both outputs stay as they are.
    if (contour.IsEmpty())
        return;
    // The line reaches past both sides of the contour, and past the axis of a
    // tool profile, so that every element that crosses the height is cut.
    const cadcam::qv2dBoundingBox<double>& box = contour.GetBoundingBox();
    // A profile from x = 5 to x = 20 gets a line from -1 to 21; one from x = -3 to 20 gets -4 to
    // 21. The margin of 1 at each end keeps the line from having zero length when the contour has
    // no width.
    const double left = std::min(0.0, box.m_min.x) - 1.0;
    const double right = box.m_max.x + 1.0;
    const cadcam::qv2dLine<double> line(cadcam::qv2dPoint<double>(left, height),
                                        cadcam::qv2dPoint<double>(right, height));
    // The line runs towards +x, so its left side is up: above must be the first output and below
    // the second. Swapping these or the line's ends would exchange the results.
    qv2dContourSplit<double, cadcam::qv2dContour<double>> split(line, above, below,
                                                                IMPOSSIBLE_SPLIT_TO_SECOND);
    contour.AcceptVisitor(split);
}

} // namespace intersect
