/*
 * Turns 2d geometry elements into tagged binary records through a visitor. Write runs two passes
 * over the same element tree: a checking visitor first refuses whatever has no record form, is
 * null, is not finite or is nested too deeply, and then a writing visitor emits tags, counts and
 * doubles. Because the check comes first, an element it refuses leaves nothing in the stream.
 * Contours recurse by handing the same visitor to their elements, so nested records follow their
 * parent's count directly. The two visitors must be changed together: a type the writer learns to
 * emit stays refused until the checker accepts it too.
 */
#include "foundation/tools/qvBO2dGeometry.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBI2dGeometry.h"

#include <cmath>
#include <limits>

namespace cadcam
{
namespace
{

// Carries the refusals of both visitors; the first exception argument is 0 each time, so only the
// text tells one refusal from another.
[[noreturn]] void Fail(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

template <class P> void CheckPresent(const misc::qvAutoPointer<P>& pointer)
{
    if (pointer.IsNull())
        Fail("Accessing QV_NULL pointer");
}

// The reader refuses values that are not finite; so does the writer.
template <class T> void CheckFinite(T value)
{
    if (!std::isfinite(value))
        Fail("2d geometry record holds a value that is not finite");
}

// The null test must come first, since the two coordinate tests dereference the pointer.
template <class T> void CheckPoint(const misc::qvAutoPointer<qv2dPoint<T>>& point)
{
    CheckPresent(point);
    CheckFinite(point->GetX());
    CheckFinite(point->GetY());
}

// Walks an element the way the writer will and refuses what the writer
// could not finish or the reader could not read.
template <class T> class WritabilityChecker : public qv2dGeometryVisitor<T>
{
public:
    // The refusals in this class use the same texts as the writing visitor, so a caller sees the
    // same message whichever pass raises it.
    void Visit(const qv2dCurve<T>&) override { Fail("Please setup a valid Bezier object."); }
    void Visit(qv2dCurve<T>&) override { Fail("Not implemented"); }
    void Visit(const qv2dPolyLine<T>& polyline) override
    {
        // An empty polyline has no valid count, because the writer stores the number of points
        // less one.
        if (polyline.GetPoints().empty())
            Fail("A polyline without points cannot be written");
        // The reader counts a polyline as a nesting level, as it does a contour.
        if (m_depth >= kMax2dGeometryNesting)
            Fail("2d geometry records are nested too deeply");
        for (const auto& point : polyline.GetPoints())
            CheckPoint(point);
    }
    void Visit(qv2dPolyLine<T>& polyline) override
    {
        Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
    }
    void Visit(const qv2dClosedContour<T>& contour) override
    {
        // The cast selects the contour overload; without it this visit would call itself forever.
        // Closed and open contours are checked alike, as only their tags differ in the stream.
        Visit(static_cast<const qv2dContour<T>&>(contour));
    }
    void Visit(qv2dClosedContour<T>& contour) override
    {
        Visit(static_cast<const qv2dContour<T>&>(contour));
    }
    void Visit(const qv2dContour<T>& contour) override
    {
        // Tested before the increment, so exactly as many nested contours as the limit are
        // accepted. With a limit of 2, a contour inside a contour passes, while a third contour,
        // or a polyline inside the second, is refused.
        if (m_depth >= kMax2dGeometryNesting)
            Fail("2d geometry records are nested too deeply");
        ++m_depth;
        for (const auto& element : contour.GetElements())
        {
            CheckPresent(element);
            static_cast<const qv2dGeometry<T>&>(*element).AcceptVisitor(*this);
        }
        // Leaving the contour frees its level, so sibling contours do not add up; only true
        // nesting counts.
        --m_depth;
    }
    void Visit(qv2dContour<T>& contour) override
    {
        Visit(static_cast<const qv2dContour<T>&>(contour));
    }
    void Visit(const qv2dSpline<T>&) override { Fail("Please define << operator for spline."); }
    void Visit(qv2dSpline<T>&) override { Fail("Please define << operator for spline."); }
    void Visit(const qv2dEllipse<T>&) override { Fail("Please define << operator for ellipse."); }
    void Visit(qv2dEllipse<T>&) override { Fail("Please define << operator for ellipse."); }
    void Visit(const qv2dParabola<T>& parabola) override
    {
        CheckPoint(parabola.GetStartPoint());
        CheckPoint(parabola.GetEndPoint());
    }
    void Visit(qv2dParabola<T>& parabola) override
    {
        Visit(static_cast<const qv2dParabola<T>&>(parabola));
    }
    void Visit(const qv2dArc<T>& arc) override
    {
        CheckPoint(arc.GetCenter());
        CheckFinite(arc.GetRadius());
        CheckFinite(arc.GetStartAngle());
        CheckFinite(arc.GetSweepAngle());
    }
    void Visit(qv2dArc<T>& arc) override { Visit(static_cast<const qv2dArc<T>&>(arc)); }
    void Visit(const qv2dLine<T>& line) override
    {
        CheckPoint(line.GetStartPoint());
        CheckPoint(line.GetEndPoint());
    }
    void Visit(qv2dLine<T>& line) override { Visit(static_cast<const qv2dLine<T>&>(line)); }
    void Visit(const qv2dPoint<T>& point) override
    {
        CheckFinite(point.GetX());
        CheckFinite(point.GetY());
    }
    void Visit(qv2dPoint<T>& point) override { Visit(static_cast<const qv2dPoint<T>&>(point)); }
    void Visit(const qv2dGeometry<T>&) override { Fail("Unknown geometric type"); }
    void Visit(qv2dGeometry<T>&) override { Fail("Unknown geometric type"); }

private:
    // Number of contours open around the element being visited. A refusal leaves it raised, which
    // does no harm because CheckWritable makes a new checker for each call.
    int m_depth = 0;
};

} // namespace

template <class T>
qvBO2dGeometry<T>::qvBO2dGeometry(misc::qvBinOutputStream& stream)
    : m_stream(stream), m_basicWriter(stream, false)
{
}

// Writes nothing: it returns normally when the element passes and throws at the first problem
// found.
template <class T> void qvBO2dGeometry<T>::CheckWritable(const qv2dGeometry<T>& geometry)
{
    WritabilityChecker<T> checker;
    geometry.AcceptVisitor(checker);
}

template <class T> void qvBO2dGeometry<T>::Write(const qv2dGeometry<T>& geometry)
{
    // Has to precede the writing pass. A bad element deep inside a contour would otherwise be
    // found only after the contour's tag and count were already out.
    CheckWritable(geometry);
    qvBinGeom visitor(*this);
    geometry.AcceptVisitor(visitor);
}

template <class T> void qvBO2dGeometry<T>::WriteBezier()
{
    Fail("Please setup a valid Bezier object.");
}

template <class T> void qvBO2dGeometry<T>::WriteTag(int32_t tag)
{
    m_basicWriter << static_cast<uint32_t>(tag);
}

// Counts take 32 bits in the stream. The limit is tested before the cast, since 4294967296 would
// otherwise be written as 0.
template <class T> void qvBO2dGeometry<T>::WriteCount(size_t count)
{
    if (count > std::numeric_limits<uint32_t>::max())
        Fail("Too many 2d elements for one record");
    m_basicWriter << static_cast<uint32_t>(count);
}

// Each point carries its own tag, even inside another record. A line is therefore the line tag
// followed by twice the sequence point tag, x, y.
template <class T> void qvBO2dGeometry<T>::WritePoint(const qv2dPoint<T>& point)
{
    WriteTag(QV_2D_POINT);
    m_basicWriter << static_cast<double>(point.GetX());
    m_basicWriter << static_cast<double>(point.GetY());
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dCurve<T>&)
{
    m_writer->WriteBezier();
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dCurve<T>&)
{
    Fail("Not implemented");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dPolyLine<T>& polyline)
{
    const auto& points = polyline.GetPoints();
    if (points.empty())
        Fail("A polyline without points cannot be written");
    m_writer->WriteTag(QV_2D_POLYLINE);
    // Stores the number of segments, not of points: three points give a count of 2 followed by
    // three point records. The empty test above keeps the unsigned subtraction from wrapping.
    m_writer->WriteCount(points.size() - 1);
    for (const auto& point : points)
    {
        CheckPresent(point);
        m_writer->WritePoint(*point);
    }
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dPolyLine<T>& polyline)
{
    Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
}

template <class T>
void qvBO2dGeometry<T>::qvBinGeom::WriteContourBody(const qv2dContour<T>& contour)
{
    // Counts direct elements only. A contour holding a line and a contour of three arcs writes 2,
    // the line record, then the inner tag with its own count of 3.
    m_writer->WriteCount(contour.GetElements().size());
    for (const auto& element : contour.GetElements())
    {
        CheckPresent(element);
        // Elements are written through their const visits, as the element
        // handed to Write is.
        static_cast<const qv2dGeometry<T>&>(*element).AcceptVisitor(*this);
    }
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dClosedContour<T>& contour)
{
    m_writer->WriteTag(QV_2D_CLOSED_CONTOUR);
    WriteContourBody(contour);
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dClosedContour<T>& contour)
{
    // The cast keeps the closed type; casting to the plain contour, as the checker does, would
    // write the wrong tag here.
    Visit(static_cast<const qv2dClosedContour<T>&>(contour));
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dContour<T>& contour)
{
    m_writer->WriteTag(QV_2D_CONTOUR);
    WriteContourBody(contour);
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dContour<T>& contour)
{
    Visit(static_cast<const qv2dContour<T>&>(contour));
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dSpline<T>&)
{
    Fail("Please define << operator for spline.");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dSpline<T>&)
{
    Fail("Please define << operator for spline.");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dEllipse<T>&)
{
    Fail("Please define << operator for ellipse.");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dEllipse<T>&)
{
    Fail("Please define << operator for ellipse.");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dParabola<T>& parabola)
{
    // Both ends are tested before the tag goes out, so a null end cannot leave a tag without its
    // points.
    CheckPresent(parabola.GetStartPoint());
    CheckPresent(parabola.GetEndPoint());
    m_writer->WriteTag(QV_2D_PARABOLA);
    m_writer->WritePoint(*parabola.GetStartPoint());
    m_writer->WritePoint(*parabola.GetEndPoint());
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dParabola<T>& parabola)
{
    Visit(static_cast<const qv2dParabola<T>&>(parabola));
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dArc<T>& arc)
{
    CheckPresent(arc.GetCenter());
    m_writer->WriteTag(QV_2D_ARC);
    m_writer->WritePoint(*arc.GetCenter());
    // The radius and both angles follow the centre record as bare doubles without tags, so their
    // order alone identifies them. The angles are written just as the arc returns them.
    m_writer->m_basicWriter << static_cast<double>(arc.GetRadius());
    m_writer->m_basicWriter << static_cast<double>(arc.GetStartAngle());
    m_writer->m_basicWriter << static_cast<double>(arc.GetSweepAngle());
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dArc<T>& arc)
{
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dLine<T>& line)
{
    CheckPresent(line.GetStartPoint());
    CheckPresent(line.GetEndPoint());
    m_writer->WriteTag(QV_2D_LINE);
    m_writer->WritePoint(*line.GetStartPoint());
    m_writer->WritePoint(*line.GetEndPoint());
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dPoint<T>& point)
{
    // No tag is written here because WritePoint already begins with it.
    m_writer->WritePoint(point);
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dPoint<T>& point)
{
    m_writer->WritePoint(point);
}

// Refuses an element that is presented only as the base type, since there is no tag to write for
// it.
template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(const qv2dGeometry<T>&)
{
    Fail("Unknown geometric type");
}

template <class T> void qvBO2dGeometry<T>::qvBinGeom::Visit(qv2dGeometry<T>&)
{
    Fail("Unknown geometric type");
}

// The member bodies live in this source file, so other files can link only against the double
// form; another element type needs its own instantiation here.
template class qvBO2dGeometry<double>;

} // namespace cadcam
