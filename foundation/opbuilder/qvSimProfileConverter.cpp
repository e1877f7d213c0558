/*
 * Converts a parsed profile into a 2D contour by visiting its elements in order. Points and the
 * ends of straight "arcs" gather in m_polyLine; a real arc first has that polyline flushed into
 * m_contour and is then appended itself. ToContour resets both members before the visits, so one
 * converter can handle one profile after another, but not two at the same time. ToPolyLine works
 * on a local polyline and touches neither member.
 */
#include "foundation/opbuilder/qvSimProfileConverter.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace opCollection
{
namespace
{

// Coordinates closer than this count as equal.
const double kPointTolerance = 1e-12;
const double kDegreesPerRadian = 57.29577951308232;
const double kFullTurn = 360.0;

const char* const kInnerPointOnEnd = "Inner point is equal with start point or end point.";
const char* const kNoCircle = "Passed points does not define an circle.";

bool SamePoint(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) <= kPointTolerance && std::fabs(ay - by) <= kPointTolerance;
}

// The direction from the centre in degrees, in [0, 360); the axes are
// snapped so that points written on them give their exact angle.
double DirectionAngle(double dx, double dy)
{
    if (std::fabs(dx) <= kPointTolerance)
        return dy > 0.0 ? 90.0 : 270.0;
    if (std::fabs(dy) <= kPointTolerance)
        return dx > 0.0 ? 0.0 : 180.0;
    double angle = std::atan2(dy, dx) * kDegreesPerRadian;
    // atan2 gives -180 to 180 degrees, so -45 becomes 315.
    if (angle < 0.0)
        angle += kFullTurn;
    return angle;
}

double Wrap(double degrees)
{
    // fmod keeps the sign of its argument: -90 stays -90 and is then lifted to 270.
    double wrapped = std::fmod(degrees, kFullTurn);
    if (wrapped < 0.0)
        wrapped += kFullTurn;
    return wrapped;
}

} // namespace

qvSimProfileConverter::qvSimProfileConverter() : m_polyLine(new cadcam::qv2dPolyLine<double>()) {}

cadcam::qv2dPolyLine<double> qvSimProfileConverter::ToPolyLine(const PointList& points)
{
    cadcam::qv2dPolyLine<double> polyLine;
    for (const std::pair<double, double>& point : points)
        polyLine.AddPoint(cadcam::qv2dPoint<double>(point.first, point.second));
    return polyLine;
}

cadcam::qv2dContour<double> qvSimProfileConverter::ToContour(const qvSimParserProfile& profile)
{
    m_contour.Clear();
    // Also drops points left over from an earlier profile, for example one whose arc threw.
    m_polyLine =
        misc::qvAutoPointer<cadcam::qv2dPolyLine<double>>(new cadcam::qv2dPolyLine<double>());
    for (const misc::qvAutoPointer<qvSimParserProfileInformationStructure>& element : profile)
        static_cast<const qvSimParserProfileInformationStructure&>(*element).Accept(*this);
    // Points after the last arc are still pending here and would otherwise be missing from the
    // contour.
    FlushPolyLine();
    return m_contour;
}

void qvSimProfileConverter::FlushPolyLine()
{
    if (m_polyLine->GetPointCount() < 2)
        return;
    m_contour.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(m_polyLine));
    // The contour was given the pointer itself, so further points go to a new object and cannot
    // alter a piece already handed over.
    m_polyLine =
        misc::qvAutoPointer<cadcam::qv2dPolyLine<double>>(new cadcam::qv2dPolyLine<double>());
}

void qvSimProfileConverter::VisitArc(qvSimParserProfileArc& arc)
{
    VisitArc(static_cast<const qvSimParserProfileArc&>(arc));
}

void qvSimProfileConverter::VisitArc(const qvSimParserProfileArc& arc)
{
    const double sx = arc.GetStartX(), sy = arc.GetStartY();
    const double ex = arc.GetEndX(), ey = arc.GetEndY();
    const double mx = arc.GetMiddleX(), my = arc.GetMiddleY();
    if (SamePoint(sx, sy, mx, my) || SamePoint(ex, ey, mx, my))
        throw misc::qvException(0, kInnerPointOnEnd, nullptr);
    // Two distinct points do not fix a circle. Without this test the cross product would be 0 and
    // the arc would pass as a straight piece without length.
    if (SamePoint(sx, sy, ex, ey))
        throw misc::qvException(0, kNoCircle, nullptr);

    const double ux = mx - sx, uy = my - sy;
    const double vx = ex - sx, vy = ey - sy;
    const double cross = ux * vy - uy * vx;
    const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
    // The cross product divided by the scale is the sine of the angle at the start point, so the
    // test does not depend on the size of the arc. A NaN also takes the straight branch.
    if (!(std::fabs(cross) > kPointTolerance * scale))
    {
        // No circle: the straight piece from start to end, joined to the
        // points around it.
        m_polyLine->AddPoint(cadcam::qv2dPoint<double>(sx, sy));
        m_polyLine->AddPoint(cadcam::qv2dPoint<double>(ex, ey));
        return;
    }
    FlushPolyLine();

    // The centre solves |c - s| = |c - m| = |c - e|, taken relative to s.
    const double uu = ux * ux + uy * uy;
    const double vv = vx * vx + vy * vy;
    const double d = 2.0 * cross;
    // With start (1, 0), middle (0, 1) and end (-1, 0), cross is 2, uu is 2, vv is 4 and d is 4,
    // which gives the centre (0, 0) and radius 1.
    const double cx = sx + (vy * uu - uy * vv) / d;
    const double cy = sy + (ux * vv - vx * uu) / d;
    const double radius = std::hypot(sx - cx, sy - cy);

    const double startAngle = DirectionAngle(sx - cx, sy - cy);
    const double endAngle = DirectionAngle(ex - cx, ey - cy);
    const double middleAngle = DirectionAngle(mx - cx, my - cy);
    const double counterClockwise = Wrap(endAngle - startAngle);
    const double middleOffset = Wrap(middleAngle - startAngle);
    // The middle point picks the direction. From 0 to 180 degrees, a middle at 90 lies inside the
    // counter-clockwise way and gives 180; a middle at 270 does not and gives 180 - 360 = -180.
    const double sweep =
        middleOffset < counterClockwise ? counterClockwise : counterClockwise - kFullTurn;

    misc::qvAutoPointer<cadcam::qv2dPoint<double>> centre(new cadcam::qv2dPoint<double>(cx, cy));
    m_contour.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new cadcam::qv2dArc<double>(centre, radius, startAngle, sweep)));
}

void qvSimProfileConverter::VisitPoint(qvSimParserProfilePoint& point)
{
    // The cast selects the const overload; without it this method would call itself without end.
    VisitPoint(static_cast<const qvSimParserProfilePoint&>(point));
}

void qvSimProfileConverter::VisitPoint(const qvSimParserProfilePoint& point)
{
    m_polyLine->AddPoint(cadcam::qv2dPoint<double>(point.GetX(), point.GetY()));
}

} // namespace opCollection
