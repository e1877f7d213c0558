/*
 * Turns tagged 2d geometry records from a binary stream into point, line, arc, parabola, polyline
 * and contour objects. ReadElement is the hub: it takes a tag, creates the matching object and has
 * the body reader for that type fill it, and those bodies come back to ReadElement for the records
 * they contain. The read operators expect their own tag to have been consumed already. What
 * SetReadTag and SetExpectedTag store serves one record, while m_depth is shared by all nested
 * polyline and contour bodies.
 */
#include "foundation/tools/qvBI2dGeometry.h"

#include "foundation/misc/qvException.h"

#include <cmath>

namespace cadcam
{
namespace
{

// Marked as not returning, so the switch in ReadElement can end a case with this call and no
// break.
[[noreturn]] void Fail(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

// Coordinates and arc values drive box and segment computations; a value that
// is not a number or infinite is refused where it is read.
template <class T> T Finite(T value)
{
    if (!std::isfinite(value))
        Fail("2d geometry record holds a value that is not finite");
    return value;
}

// Keeps the nesting depth of the records being read.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth)
    {
        // The test comes before the increment because the destructor does not run when the
        // constructor throws, and the depth must stay balanced. With the limit of 256, a body
        // entered at depth 255 is accepted and raises it to 256; one nested inside that body is
        // refused.
        if (m_depth >= kMax2dGeometryNesting)
            Fail("2d geometry records are nested too deeply");
        ++m_depth;
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

template <class T>
qvBI2dGeometry<T>::qvBI2dGeometry(misc::qvBinInputStream& stream, bool sizes64, uint32_t version)
    : m_stream(stream), m_basicReader(stream, false, false, sizes64), m_tag(-1), m_tagRead(false),
      m_expectedTag(-1), m_version(version), m_depth(0)
{
}

template <class T> void qvBI2dGeometry<T>::SetReadTag(int32_t tag)
{
    m_tag = tag;
    m_tagRead = true;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qvBI2dGeometry<T>::ReadPointRecord()
{
    // The point comes with its own tag, read by ReadElement. A valid record of another type, such
    // as tag 1 for a line, is read in full first and refused afterwards, because the cast then
    // gives null.
    misc::qvAutoPointer<qv2dGeometry<T>> element;
    ReadElement(element);
    misc::qvAutoPointer<qv2dPoint<T>> point = misc::DynamicPointerCast<qv2dPoint<T>>(element);
    if (point.IsNull())
        Fail("Accessing QV_NULL pointer");
    return point;
}

template <class T>
misc::qvBinInputStream& qvBI2dGeometry<T>::ReadPointSequence(qv2dPolyLine<T>& polyline)
{
    // The count is that of the segments, so 3 stands for 4 points and 0 still stands for one.
    int32_t count = 0;
    m_basicReader >> count;
    if (count < 0)
        Fail("Geometry type is differs from expected geometry type");
    // Points are collected in a local polyline: a failure part way leaves the caller's polyline as
    // it was, and success replaces its former content.
    qv2dPolyLine<T> read;
    // With a 32-bit index, a count of 2147483647 would make the increment overflow before the loop
    // could end.
    for (int64_t i = 0; i <= count; ++i)
    {
        int32_t ignoredTag = 0;
        // The tag has to be consumed to reach the coordinates, but it goes into a local variable
        // so that the tag state used by ReadElement is not disturbed.
        ReadTag(ignoredTag);
        misc::qvAutoPointer<qv2dPoint<T>> point(new qv2dPoint<T>());
        *this >> *point;
        read.AppendPoint(point);
    }
    polyline = read;
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dPolyLine<T>& polyline)
{
    DepthGuard guard(m_depth);
    // Again one record more than the count, and again a wider index: a 32-bit unsigned one could
    // never pass 4294967295. Records go straight into the caller's polyline, so elements it
    // already holds stay in front of the new ones.
    const uint32_t segments = m_basicReader.ReadSize();
    for (uint64_t i = 0; i <= segments; ++i)
    {
        misc::qvAutoPointer<qv2dGeometry<T>> element;
        ReadElement(element);
        misc::qvAutoPointer<qv2dPoint<T>> point = misc::DynamicPointerCast<qv2dPoint<T>>(element);
        // Points are kept as written, near duplicates included, so that the
        // polyline reads back with the count it was written with.
        if (!point.IsNull())
            polyline.AppendPoint(point);
        else
            polyline.PushBack(element);
    }
    return m_stream;
}

template <class T> void qvBI2dGeometry<T>::ReadContourBody(qv2dContour<T>& contour)
{
    DepthGuard guard(m_depth);
    // Unlike in a polyline, this is the exact number of elements, so 0 adds nothing.
    const uint32_t count = m_basicReader.ReadSize();
    for (uint32_t i = 0; i < count; ++i)
    {
        misc::qvAutoPointer<qv2dGeometry<T>> element;
        ReadElement(element);
        contour.PushBack(element);
    }
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dContour<T>& contour)
{
    ReadContourBody(contour);
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dArc<T>& arc)
{
    // The center is a full point record with its tag, while the three numbers after it are bare
    // values. Each is checked before its setter sees it.
    arc.SetCenter(ReadPointRecord());
    T radius = 0;
    T startAngle = 0;
    T sweepAngle = 0;
    m_basicReader >> radius;
    arc.SetRadius(Finite(radius));
    m_basicReader >> startAngle;
    arc.SetStartAngle(Finite(startAngle));
    m_basicReader >> sweepAngle;
    arc.SetSweepAngle(Finite(sweepAngle));
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dParabola<T>& parabola)
{
    misc::qvAutoPointer<qv2dPoint<T>> start = ReadPointRecord();
    misc::qvAutoPointer<qv2dPoint<T>> end = ReadPointRecord();
    parabola.SetStartPoint(start);
    parabola.SetEndPoint(end);
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dLine<T>& line)
{
    misc::qvAutoPointer<qv2dPoint<T>> start = ReadPointRecord();
    misc::qvAutoPointer<qv2dPoint<T>> end = ReadPointRecord();
    line.SetStartPoint(start);
    line.SetEndPoint(end);
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dPoint<T>& point)
{
    T x = 0;
    T y = 0;
    m_basicReader >> x;
    m_basicReader >> y;
    // SetX and SetY mark the point's box for recomputation.
    point.SetX(Finite(x));
    point.SetY(Finite(y));
    return m_stream;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::ReadTag(int32_t& tag)
{
    return m_basicReader >> tag;
}

template <class T> misc::qvBinInputStream& qvBI2dGeometry<T>::operator>>(qv2dBoundingBox<T>& box)
{
    // The two corners are bare coordinate pairs without tags, unlike the end points of a line.
    qv2dPoint<T> a;
    qv2dPoint<T> b;
    *this >> a;
    *this >> b;
    box = qv2dBoundingBox<T>(a.GetCoordinates(), b.GetCoordinates());
    return m_stream;
}

template <class T>
misc::qvBinInputStream&
qvBI2dGeometry<T>::ReadElement(misc::qvAutoPointer<qv2dGeometry<T>>& element)
{
    // A tag handed over with SetReadTag is used as it is: nothing is read and the expected tag is
    // not compared, only cleared below.
    if (!m_tagRead)
    {
        ReadTag(m_tag);
        if (m_expectedTag != -1 && m_expectedTag != m_tag)
        {
            // Dropped before the throw, so that the expectation does not carry over to a later
            // record.
            m_expectedTag = -1;
            Fail("Geometry type is differs from expected geometry type");
        }
    }
    // Both must be reset before the body is read, because the body may call ReadElement again. For
    // a line whose tag came from SetReadTag, a flag still set would make its first point reuse tag
    // 1 instead of reading its own. Nested reads also overwrite m_tag, so after the call it may
    // hold the tag of an inner record.
    m_tagRead = false;
    m_expectedTag = -1;
    switch (m_tag)
    {
    case QV_2D_POINT:
    {
        misc::qvAutoPointer<qv2dPoint<T>> point(new qv2dPoint<T>());
        *this >> *point;
        element = point;
        break;
    }
    case QV_2D_LINE:
    {
        misc::qvAutoPointer<qv2dLine<T>> line(new qv2dLine<T>());
        *this >> *line;
        element = line;
        break;
    }
    case QV_2D_ARC:
    {
        misc::qvAutoPointer<qv2dArc<T>> arc(new qv2dArc<T>());
        *this >> *arc;
        element = arc;
        break;
    }
    case QV_2D_SPLINE:
        Fail("Please define >> operator for spline.");
    case QV_2D_CONTOUR:
    {
        misc::qvAutoPointer<qv2dContour<T>> contour(new qv2dContour<T>());
        // Calls the shared body directly, so an override of the contour read operator does not
        // affect contours read here; points, lines and arcs do go through their virtual operators.
        ReadContourBody(*contour);
        element = contour;
        break;
    }
    case QV_2D_POLYLINE:
    {
        misc::qvAutoPointer<qv2dPolyLine<T>> polyline(new qv2dPolyLine<T>());
        *this >> *polyline;
        element = polyline;
        break;
    }
    case QV_2D_CLOSED_CONTOUR:
    {
        // Written with the body of a contour; read back as a closed contour.
        misc::qvAutoPointer<qv2dClosedContour<T>> contour(new qv2dClosedContour<T>());
        ReadContourBody(*contour);
        element = contour;
        break;
    }
    case QV_2D_PARABOLA:
    {
        // The two new points only satisfy the constructor; the read operator replaces both with
        // the points from the stream.
        misc::qvAutoPointer<qv2dParabola<T>> parabola(
            new qv2dParabola<T>(misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>()),
                                misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>())));
        *this >> *parabola;
        element = parabola;
        break;
    }
    case QV_2D_ELLIPSE:
        Fail("Please define >> operator for ellipse.");
    case QV_2D_BEZIER:
        Fail("Please setup a valid Bezier object.");
    default:
        Fail("Unknown geometric type");
    }
    return m_stream;
}

// The member bodies are visible only in this source, so a further coordinate type needs its own
// instantiation here to link.
template class qvBI2dGeometry<double>;

} // namespace cadcam
