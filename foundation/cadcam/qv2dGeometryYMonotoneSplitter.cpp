/*
 * Cuts geometry at its turning points in y and builds a contour's right envelope from the pieces.
 * In the splitter the visits append to m_result, which Split sets up first; contours and polylines
 * are walked element by element, so nested ones come out flat. SplitToYMonotone drops the downward
 * pieces and climbs from the lowest start, changing to another piece where one starts further
 * right or the current one ends. Its scan relies on the list being sorted by start height, so the
 * list is sorted again after the pieces are trimmed. Bridge closes the sideways jumps last.
 */
#include "foundation/cadcam/qv2dGeometryYMonotoneSplitter.h"

#include "foundation/cadcam/qv2dContourSplit.h"
#include "foundation/cadcam/qv2dGeometryCopy.h"
#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dDerivativeCalculator.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace cadcam
{

namespace
{

const char* const kNotSupported = "Not supported by qv2dGeometryYMonotoneSplitter!";

} // namespace

template <class T>
misc::qvAutoPointer<qv2dContour<T>>
qv2dGeometryYMonotoneSplitter<T>::Split(const qv2dGeometry<T>& geometry)
{
    // Must exist before the dispatch, because the visits append to it; a fresh contour for each
    // call keeps earlier results unchanged.
    m_result = misc::qvAutoPointer<qv2dContour<T>>(new qv2dContour<T>());
    geometry.AcceptVisitor(*this);
    return m_result;
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dCurve<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dCurve<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dPolyLine<T>& polyline)
{
    VisitPolyLine(polyline);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dClosedContour<T>& contour)
{
    VisitContour(contour);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dContour<T>& contour)
{
    VisitContour(contour);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dContour<T>& contour)
{
    VisitContour(contour);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dSpline<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dSpline<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dEllipse<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dEllipse<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dParabola<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dParabola<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dArc<T>& arc)
{
    VisitArc(arc);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dArc<T>& arc)
{
    VisitArc(arc);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dLine<T>& line)
{
    VisitLine(line);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dLine<T>& line)
{
    VisitLine(line);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dPoint<T>& point)
{
    VisitPoint(point);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dPoint<T>& point)
{
    VisitPoint(point);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(const qv2dGeometry<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::Visit(qv2dGeometry<T>&)
{
    throw misc::qvException(0, kNotSupported, nullptr);
}

template <class T>
void qv2dGeometryYMonotoneSplitter<T>::VisitContour(const qv2dContour<T>& contour)
{
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
    {
        // The const reference leads to the visits of const elements, whichever way the contour
        // itself was passed.
        const qv2dGeometry<T>& readOnly = *element;
        readOnly.AcceptVisitor(*this);
    }
}

template <class T>
void qv2dGeometryYMonotoneSplitter<T>::VisitPolyLine(const qv2dPolyLine<T>& polyline)
{
    const typename qv2dPolyLine<T>::SegmentIterator end = polyline.SegmentsEnd();
    for (typename qv2dPolyLine<T>::SegmentIterator it = polyline.SegmentsBegin(); it != end; it++)
    {
        const misc::qvAutoPointer<qv2dLine<T>> segment = *it;
        const qv2dLine<T>& readOnly = *segment;
        readOnly.AcceptVisitor(*this);
    }
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::VisitArc(const qv2dArc<T>& arc)
{
    // Turning a copy to a positive sweep lets the loop below walk the angles upward only, without
    // reversing the input arc.
    qv2dArc<T> copy(arc);
    const bool reversed = copy.GetSweepAngle() < 0;
    if (reversed)
        copy.Reverse();
    qv2dContour<T> pieces;
    T c = copy.GetStartAngle();
    T rest = copy.GetSweepAngle();
    // A rest below the tolerance is rounding, not a piece.
    while (rest > T(kEnvelopeTolerance))
    {
        // A cut at 450 comes back here as 90, so the quarter is found within one turn.
        while (c >= T(360))
            c -= T(360);
        int quarter = static_cast<int>(c / T(90));
        if (quarter == 4)
        {
            // A quotient of 4 would mean a full turn, which is the same direction as 0.
            c = 0;
            quarter = 0;
        }
        // Cuts fall only at the top (90) and the bottom (270) of the circle.
        const T cut = quarter == 0 ? T(90) : (quarter == 3 ? T(450) : T(270));
        // Start 45 with sweep 270 runs to 90, leaving 225, then to 270, leaving 45, then to 315:
        // pieces of 45, 180 and 45 degrees.
        T end;
        if (cut > c + rest)
        {
            end = c + rest;
            rest = 0;
        }
        else
        {
            end = cut;
            rest -= cut - c;
        }
        // Each piece gets its own centre point, so moving one leaves the others in place.
        misc::qvAutoPointer<qv2dPoint<T>> center(new qv2dPoint<T>(*copy.GetCenter()));
        pieces.PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(
            new qv2dArc<T>(center, copy.GetRadius(), c, std::min(end - c, T(360)))));
        c = end;
    }
    // Puts the pieces back in the input arc's direction of travel.
    if (reversed)
        pieces.Reverse();
    m_result->SpliceBack(pieces);
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::VisitLine(const qv2dLine<T>& line)
{
    m_result->PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(line)));
}

template <class T> void qv2dGeometryYMonotoneSplitter<T>::VisitPoint(const qv2dPoint<T>& point)
{
    m_result->PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dPoint<T>(point)));
}

template class qv2dGeometryYMonotoneSplitter<double>;

misc::qvAutoPointer<qv2dContour<double>>
SplitIntoYMonotonePieces(const qv2dGeometry<double>& geometry)
{
    qv2dGeometryYMonotoneSplitter<double> splitter;
    return splitter.Split(geometry);
}

namespace
{

typedef misc::qvAutoPointer<qv2dGeometry<double>> Piece;
typedef std::vector<Piece> PieceVector;

double StartY(const Piece& piece)
{
    return piece->GetStartPoint()->GetY();
}

double EndY(const Piece& piece)
{
    return piece->GetEndPoint()->GetY();
}

// Stable, so that pieces starting at the same height keep the contour's
// order and the envelope comes out the same every time.
void SortByStartY(PieceVector& pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return StartY(a) < StartY(b); });
}

// The parts of the piece above the height (and lying at it) and below it.
void CutAtHeight(const Piece& piece, double y, qv2dContour<double>& above,
                 qv2dContour<double>& below)
{
    qv2dContour<double> single;
    single.PushBack(piece);
    const qv2dBoundingBox<double>& box = single.GetBoundingBox();
    // The cutting line reaches 1 past the box on each side, so x from 2 to 5 gives 1 to 6. A
    // vertical piece has a box of no width and would otherwise give a line of no length.
    const qv2dLine<double> line(qv2dPoint<double>(box.m_min.x - 1.0, y),
                                qv2dPoint<double>(box.m_max.x + 1.0, y));
    intersect::qv2dContourSplit<double, qv2dContour<double>> split(
        line, above, below, intersect::IMPOSSIBLE_SPLIT_DROP);
    single.AcceptVisitor(split);
}

qvTPoint2d<double> StartTangent(const qv2dGeometry<double>& element)
{
    qv2dDerivativeCalculator<double> calculator;
    element.AcceptVisitor(calculator);
    // Unit length makes the cross product in IsRightOf the sine of the angle between two tangents,
    // whatever the size of the elements.
    return calculator.GetStartDerivative().GetCoordinates().Normalized();
}

// Whether q, starting at height y, lies right of the upper part of the
// current piece there.
bool IsRightOf(const Piece& q, const qv2dContour<double>& upper, double y)
{
    const qvTPoint2d<double> qStart = q->GetStartPoint()->GetCoordinates();
    for (const Piece& s : upper.GetElements())
    {
        const qvTPoint2d<double> sStart = s->GetStartPoint()->GetCoordinates();
        if (std::fabs(sStart.y - y) > kEnvelopeTolerance)
            continue;
        if (std::fabs(sStart.x - qStart.x) <= kEnvelopeTolerance)
        {
            // From one point: q is right only when it turns clockwise away.
            const qvTPoint2d<double> ts = StartTangent(*s);
            // The cross product is negative for a clockwise turn: upward (0,1) against rightward
            // (1,0) gives -1, so q is right. Parallel starts give 0 and keep the current piece.
            const qvTPoint2d<double> tq = StartTangent(*q);
            if (ts.x * tq.y - ts.y * tq.x >= -kEnvelopeTolerance)
                return false;
        }
        else if (qStart.x < sStart.x)
        {
            return false;
        }
    }
    // Also the answer when no part of the current piece starts at this height.
    return true;
}

void AppendAll(const qv2dContour<double>& pieces, qv2dContour<double>& target)
{
    for (const Piece& piece : pieces.GetElements())
        target.PushBack(piece);
}

// Horizontal lines across the gaps where the chain jumps sideways.
void Bridge(qv2dContour<double>& chain)
{
    const qv2dContour<double>::ElementList& elements = chain.GetElements();
    // Without this, std::next would step past the end of an empty list.
    if (elements.empty())
        return;
    for (qv2dContour<double>::Position it = elements.begin(); std::next(it) != elements.end(); ++it)
    {
        const qv2dPoint<double> end = *(*it)->GetEndPoint();
        const qv2dPoint<double> start = *(*std::next(it))->GetStartPoint();
        // An end at (3,2) and a next start at (5,2) get a line between them; where the heights
        // differ, no line is added.
        if (std::fabs(start.GetY() - end.GetY()) <= kEnvelopeTolerance &&
            std::fabs(start.GetX() - end.GetX()) > kEnvelopeTolerance)
            it = chain.Insert(std::next(it), Piece(new qv2dLine<double>(end, start)));
    }
}

} // namespace

misc::qvAutoPointer<qv2dContour<double>> SplitToYMonotone(const qv2dContour<double>& contour)
{
    misc::qvAutoPointer<qv2dContour<double>> result(new qv2dContour<double>());
    if (contour.IsEmpty())
        return result;
    const misc::qvAutoPointer<qv2dContour<double>> monotone = SplitIntoYMonotonePieces(contour);

    PieceVector pieces;
    for (const Piece& piece : monotone->GetElements())
    {
        // Level pieces pass as well as rising ones. Of an arc from 0 to 180 degrees only the part
        // up to 90 remains. In a counterclockwise outline the right side runs upward.
        if (StartY(piece) <= EndY(piece) + kEnvelopeTolerance)
            pieces.push_back(piece);
    }
    SortByStartY(pieces);

    std::size_t cursor = 0;
    // Example: A stands at x 0 from y 0 to 10, B at x 5 from y 2 to 4. The chain takes A up to 2,
    // B up to 4, then the rest of A up to 10, and Bridge joins them at heights 2 and 4.
    while (cursor < pieces.size())
    {
        const Piece current = pieces[cursor];
        const double currentEnd = EndY(current);
        bool switched = false;
        for (std::size_t next = cursor + 1; next < pieces.size(); ++next)
        {
            const Piece& q = pieces[next];
            const double y = StartY(q);
            // The list is sorted, so the pieces after this one start no lower and cannot interrupt
            // the current piece either.
            if (y >= currentEnd - kEnvelopeTolerance)
                break;
            qv2dContour<double> upper;
            qv2dContour<double> lower;
            CutAtHeight(current, y, upper, lower);
            if (IsRightOf(q, upper, y))
            {
                // Only the stretch below the change goes out now, which is nothing when both start
                // at the same height. The current piece stays in the list, so its part above the
                // end of q can return to the chain.
                AppendAll(lower, *result);
                cursor = next;
                switched = true;
                break;
            }
        }
        // The new piece must itself be tested against later starts before any of it is output.
        if (switched)
            continue;

        AppendGeometryCopy(*current, *result);
        // Heights up to currentEnd are finished. Leaving out the current piece and keeping just
        // the upper parts of the others prepares the next climb, and the loop ends when nothing is
        // left above.
        PieceVector remaining;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            if (i == cursor)
                continue;
            qv2dContour<double> upper;
            qv2dContour<double> lower;
            CutAtHeight(pieces[i], currentEnd, upper, lower);
            for (const Piece& part : upper.GetElements())
                remaining.push_back(part);
        }
        // Trimmed pieces now start at the cut height, so their old order may no longer hold.
        SortByStartY(remaining);
        pieces.swap(remaining);
        cursor = 0;
    }
    Bridge(*result);
    return result;
}

} // namespace cadcam
