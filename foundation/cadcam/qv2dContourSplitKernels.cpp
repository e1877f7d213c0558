/*
 * Cuts one line or arc by a directed segment and hands each piece to the list for its side.
 * SplitLineByLine and SplitArcByLine find the crossings, set aside those that only touch an end of
 * the element, build new pieces at the others and choose lists through IsRightOfLine. Arc cutting
 * rests on GetAngleThrough, which measures between two directions on the side of a third;
 * SplitArcAtPoint turns that into sweeps. Arcs carry their angles in degrees, while SideAngle,
 * PolarAngle and GetAngleThrough work in radians, so results are converted before an arc is built.
 */
#include "foundation/cadcam/qv2dContourSplitKernels.h"

#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/cadcam/qvWMAdapter.h"
#include "foundation/geometry/SquareEquation.h"
#include "foundation/misc/qvSafeMath.h"

#include <cmath>

namespace intersect
{

namespace
{

typedef cadcam::qvTPoint2d<double> Vec;
typedef cadcam::qv2dArc<double> Arc;
typedef cadcam::qv2dLine<double> Line;
typedef cadcam::qv2dPoint<double> Point;
typedef misc::qvAutoPointer<cadcam::qv2dGeometry<double>> GeometryPtr;

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;
const double kDegreesPerRadian = 57.29577951308232;

Vec Plus(const Vec& a, const Vec& b)
{
    return Vec(a.x + b.x, a.y + b.y);
}

Vec Scaled(const Vec& a, double s)
{
    return Vec(a.x * s, a.y * s);
}

double Distance(const Vec& a, const Vec& b)
{
    return (a - b).Length();
}

// Rounding can put a computed angle just outside the ranges the arc accepts.
double ClampStartAngle(double degrees)
{
    if (degrees >= 360.0)
        degrees -= 360.0;
    return degrees < 0.0 ? 0.0 : degrees;
}

double ClampSweep(double degrees)
{
    return degrees > 360.0 ? 360.0 : (degrees < -360.0 ? -360.0 : degrees);
}

misc::qvAutoPointer<Arc> NewArc(const Arc& like, double startAngle, double sweep)
{
    misc::qvAutoPointer<Point> center(new Point(*like.GetCenter()));
    return misc::qvAutoPointer<Arc>(
        new Arc(center, like.GetRadius(), ClampStartAngle(startAngle), ClampSweep(sweep)));
}

bool IsAtArcEnd(const Arc& arc, const Vec& p)
{
    return Distance(p, arc.GetStartPoint()->GetCoordinates()) <= cadcam::kSplitEndTouch ||
           Distance(p, arc.GetEndPoint()->GetCoordinates()) <= cadcam::kSplitEndTouch;
}

// Sweep, in radians, from the arc's start to a point on it.
double SweepToPoint(const Arc& arc, const Vec& p)
{
    const Vec c = arc.GetCenter()->GetCoordinates();
    // With the arc's end as the inner direction, GetAngleThrough returns the turn the arc does not
    // take to reach p. For an arc from 0 to 180 degrees and p at 90 it gives 270, and 360 - 270
    // leaves 90.
    return kTwoPi - GetAngleThrough(arc.GetStartPoint()->GetCoordinates() - c,
                                    arc.GetEndPoint()->GetCoordinates() - c, p - c);
}

// Each piece by its own midpoint: a line that only touches the arc leaves both
// pieces on one side.
void SplitArcOnce(const Arc& arc, const Vec& p, const Line& line, GeometryPieceList& first,
                  GeometryPieceList& second)
{
    const auto pieces = SplitArcAtPoint(arc, p);
    const bool firstRight = IsRightOfLine(line, pieces.first->GetMidPoint());
    const bool secondRight = IsRightOfLine(line, pieces.second->GetMidPoint());
    (firstRight ? second : first).push_back(GeometryPtr(pieces.first));
    (secondRight ? second : first).push_back(GeometryPtr(pieces.second));
}

// The unsigned angle between two directions in radians, exact to rounding.
// The arc pieces are built from it rather than from acos: acos loses digits
// near 0 and pi, and SafeAcos snaps angles below 1.4e-5 to 0, so a split point
// just past the end touch distance would give a piece of the wrong sweep.
double SideAngle(const Vec& u, const Vec& v)
{
    return std::atan2(std::fabs(u.Cross(v)), u.Dot(v));
}

// Polar angle in radians, [0, 2 pi).
double PolarAngle(const Vec& p)
{
    const double angle = std::atan2(p.y, p.x);
    if (angle >= 0)
        return angle;
    const double turned = angle + kTwoPi;
    // A tiny negative angle plus 2 pi can round to 2 pi itself; it becomes 0 to keep the range
    // half-open.
    return turned < kTwoPi ? turned : 0.0;
}

} // namespace

bool IsRightOfLine(const Line& line, const Vec& point)
{
    const Vec l0 = line.GetStartPoint()->GetCoordinates();
    const Vec d = line.GetEndPoint()->GetCoordinates() - l0;
    const Vec v = point - l0;
    // For the line (0, 0) to (1, 0) and the point (0, -1) this is 0 * 0 - (-1) * 1 = 1, so the
    // point is right. A line of zero length gives 0, and every point counts as left.
    return v.x * d.y - v.y * d.x > 0;
}

bool IsRightOfLine(const Line& line, const Point& point)
{
    return IsRightOfLine(line, point.GetCoordinates());
}

void PlaceLineBySide(const Line& element, const Line& line, const Point& m,
                     GeometryPieceList& first, GeometryPieceList& second)
{
    GeometryPtr copy(new Line(element));
    (IsRightOfLine(line, m) ? second : first).push_back(copy);
}

void PlaceArcBySide(const Arc& element, const Line& line, const Point& m, GeometryPieceList& first,
                    GeometryPieceList& second)
{
    GeometryPtr copy(new Arc(element));
    (IsRightOfLine(line, m) ? second : first).push_back(copy);
}

bool SplitLineByLine(const Line& element, const Line& line, GeometryPieceList& first,
                     GeometryPieceList& second)
{
    const Vec s = element.GetStartPoint()->GetCoordinates();
    const Vec e = element.GetEndPoint()->GetCoordinates();
    const Point middle(0.5 * (s.x + e.x), 0.5 * (s.y + e.y));
    std::list<Vec> crossings;
    if (!cadcam::IntersectLineSegments(element, line, crossings))
    {
        PlaceLineBySide(element, line, middle, first, second);
        return true;
    }
    const Vec x = crossings.front();
    // Near an end the line is kept whole and judged by its midpoint, since the touching end lies
    // almost on the splitting line and its side would be down to rounding.
    if (Distance(x, s) <= cadcam::kSplitEndTouch || Distance(x, e) <= cadcam::kSplitEndTouch)
    {
        PlaceLineBySide(element, line, middle, first, second);
        return true;
    }
    GeometryPtr a(new Line(Point(s), Point(x)));
    GeometryPtr b(new Line(Point(x), Point(e)));
    // a holds the start and b lies across the line, so one test places both. An element (0, -1) to
    // (0, 1) cut by (-1, 0) to (1, 0) starts on the right: a goes to second, b to first.
    if (IsRightOfLine(line, s))
    {
        first.push_back(b);
        second.push_back(a);
    }
    else
    {
        first.push_back(a);
        second.push_back(b);
    }
    return true;
}

ArcLineIntersection IntersectArcWithLine(const Arc& arc, const Line& line)
{
    ArcLineIntersection result;
    const Vec c = arc.GetCenter()->GetCoordinates();
    const double r = arc.GetRadius();
    const double alpha = arc.GetStartAngle();
    const double sigma = arc.GetSweepAngle();
    double s = alpha;
    double n = alpha + sigma;
    if (!(sigma > 0))
    {
        // A clockwise arc is turned into the counter-clockwise range [s, n] over the same points:
        // start 30 and sweep -60 give s = 330, n = 390. onArc then lifts an angle of 10 to 370,
        // which falls inside.
        s = std::fmod(alpha + sigma + 360.0, 360.0);
        n = s - sigma;
    }
    auto onArc = [&](const Vec& p)
    {
        const Point center(c);
        const Point at(p);
        const Line radial(center, at);
        double phi = GetLineAngle(radial);
        if (n > 360.0 && phi < s)
            phi += 360.0;
        return s <= phi && phi <= n;
    };
    auto store = [&](const Vec& p)
    {
        result.points.push_back(p);
        result.found = 1;
    };

    const Vec l0 = line.GetStartPoint()->GetCoordinates();
    const Vec d = line.GetEndPoint()->GetCoordinates() - l0;
    const Vec w = l0 - c;
    const double a = d.Dot(d);
    // A point l0 + t d lies on the circle where a t^2 + b t + k = 0. With centre (0, 0), r = 1, l0
    // = (-2, 0) and d = (4, 0), a = 16, b = -16 and k = 3, so t is 0.25 and 0.75: the points (-1,
    // 0) and (1, 0).
    const double b = 2.0 * w.Dot(d);
    const double k = w.Dot(w) - r * r;
    // a is a squared length. A line this short is handled as the point l0, which also keeps the
    // division by a below away from zero.
    if (std::fabs(a) <= cadcam::kSplitTolerance)
    {
        if (std::fabs(w.Length() - r) <= cadcam::kSplitTolerance && onArc(l0))
            store(l0);
        return result;
    }
    const double t0 = -b / (2.0 * a);
    const Vec closest = Plus(w, Scaled(d, t0));
    if (r * r + cadcam::kSplitTolerance < closest.Dot(closest))
        return result;

    SquareEquation equation(a, b, k);
    double t1 = 0;
    double t2 = 0;
    const int kind = equation.Solve(t1, t2);
    if (kind == 0)
    {
        equation.RefineRoot(t1);
        equation.RefineRoot(t2);
        equation.FixRootsNearZero(t1, t2);
    }
    else if (kind != 2)
    {
        return result;
    }
    const double lowest = -cadcam::kSplitTolerance;
    const double highest = 1.0 + cadcam::kSplitTolerance;
    if (lowest <= t1 && t1 <= highest)
    {
        const Vec p1 = Plus(l0, Scaled(d, t1));
        if (onArc(p1))
            store(p1);
    }
    // Equal roots are one tangent point. Storing it twice would send SplitArcByLine down its
    // two-crossing path.
    if (lowest <= t2 && t2 <= highest && !misc::IsEqual(t1, t2))
    {
        const Vec p2 = Plus(l0, Scaled(d, t2));
        if (onArc(p2))
            store(p2);
    }
    return result;
}

std::pair<misc::qvAutoPointer<Arc>, misc::qvAutoPointer<Arc>> SplitArcAtPoint(const Arc& arc,
                                                                              const Vec& point)
{
    const Vec c = arc.GetCenter()->GetCoordinates();
    const Vec s = arc.GetStartPoint()->GetCoordinates() - c;
    const Vec e = arc.GetEndPoint()->GetCoordinates() - c;
    const Vec p = point - c;
    const double sigma = arc.GetSweepAngle();
    // The sweeps are found as magnitudes, so the sign is put back to keep both pieces running the
    // arc's way: a half circle from 0 with sweep -180, cut at 270 degrees, gives 0 with -90 and
    // 270 with -90. The point must differ from both ends, or GetAngleThrough may throw.
    const double sign = sigma > 0 ? 1.0 : (sigma < 0 ? -1.0 : 0.0);
    // Both sweeps are computed before either arc exists.
    const double firstSweep = (kTwoPi - GetAngleThrough(s, e, p)) * sign * kDegreesPerRadian;
    const double secondStart = PolarAngle(p) * kDegreesPerRadian;
    const double secondSweep = (kTwoPi - GetAngleThrough(p, s, e)) * sign * kDegreesPerRadian;
    return std::make_pair(NewArc(arc, arc.GetStartAngle(), firstSweep),
                          NewArc(arc, secondStart, secondSweep));
}

bool SplitArcByLine(const Arc& element, const Line& line, GeometryPieceList& first,
                    GeometryPieceList& second)
{
    const ArcLineIntersection crossings = IntersectArcWithLine(element, line);
    const auto placeWhole = [&]()
    { PlaceArcBySide(element, line, element.GetMidPoint(), first, second); };
    if (crossings.points.empty())
    {
        placeWhole();
        return true;
    }
    if (crossings.points.size() == 1)
    {
        const Vec& p = crossings.points.front();
        if (IsAtArcEnd(element, p))
            placeWhole();
        else
            SplitArcOnce(element, p, line, first, second);
        return true;
    }
    Vec p = crossings.points[0];
    Vec q = crossings.points[1];
    const bool pAtEnd = IsAtArcEnd(element, p);
    const bool qAtEnd = IsAtArcEnd(element, q);
    if (pAtEnd && qAtEnd)
    {
        placeWhole();
        return true;
    }
    if (pAtEnd || qAtEnd)
    {
        SplitArcOnce(element, pAtEnd ? q : p, line, first, second);
        return true;
    }
    // Crossings come in the order of the roots, not along the arc. p must come first on the arc,
    // because q is then cut from the remainder after p.
    if (SweepToPoint(element, p) > SweepToPoint(element, q))
        std::swap(p, q);
    const auto head = SplitArcAtPoint(element, p);
    const Arc rest(*head.second);
    const auto tail = SplitArcAtPoint(rest, q);
    GeometryPtr f(head.first);
    GeometryPtr g(tail.first);
    GeometryPtr h(tail.second);
    // The line is crossed twice, so head and tail share the start's side and the middle is
    // opposite. For an arc from 0 to 180 degrees, radius 1 about the origin, and a line from (-2,
    // 0.5) to (2, 0.5), the cuts fall at 30 and 150 degrees and the middle goes to first.
    if (IsRightOfLine(line, *element.GetStartPoint()))
    {
        first.push_back(g);
        second.push_back(f);
        second.push_back(h);
    }
    else
    {
        first.push_back(f);
        first.push_back(h);
        second.push_back(g);
    }
    return true;
}

bool SplitCurveByLine(const cadcam::qv2dGeometry<double>&, const Line&, GeometryPieceList&,
                      GeometryPieceList&)
{
    throw misc::qvException(0, "Not Implemented yet", nullptr);
}

double GetLineAngle(const Line& line)
{
    const Vec d = line.GetEndPoint()->GetCoordinates() - line.GetStartPoint()->GetCoordinates();
    return std::fmod(std::atan2(d.y, d.x) * kDegreesPerRadian + 360.0, 360.0);
}

double GetAngleBetween(const Vec& u, const Vec& v)
{
    const double c = u.Normalized().Dot(v.Normalized());
    if (std::fabs(c - 1.0) <= cadcam::kSplitTolerance)
        return 0.0;
    if (std::fabs(c + 1.0) <= cadcam::kSplitTolerance)
        return kPi;
    return misc::SafeAcos(c);
}

double GetClockwiseAngle(const Vec& u, const Vec& v)
{
    const Vec un = u.Normalized();
    const Vec vn = v.Normalized();
    const double c = un.Dot(vn);
    if (std::fabs(c - 1.0) <= cadcam::kSplitTolerance)
        return 0.0;
    const double x = misc::SafeAcos(c);
    return un.Cross(vn) > 0 ? kTwoPi - x : x;
}

double GetAngleThrough(const Vec& a, const Vec& inner, const Vec& b)
{
    const double angle = SideAngle(a, b);
    // Opposite directions give pi either way round, so this comes before the inner check, and such
    // a pair does not throw even when inner coincides with one of them.
    if (std::fabs(angle - kPi) <= cadcam::kSplitTolerance)
        return kPi;
    if ((a - inner).Length() <= cadcam::kSplitTolerance ||
        (b - inner).Length() <= cadcam::kSplitTolerance)
        throw misc::qvException(0, "Inner point is equal with start point or end point.", nullptr);
    if ((a - b).Length() <= cadcam::kSplitTolerance)
        return kTwoPi;
    // If inner lies within the smaller angle, its two parts add up to it. With a at 0 and b at 90
    // degrees, inner at 45 gives 45 + 45 = 90; inner at 180 gives 270, so the answer is 360 - 90 =
    // 270.
    if (std::fabs(angle - (SideAngle(a, inner) + SideAngle(b, inner))) <= cadcam::kSplitTolerance)
        return angle;
    return kTwoPi - angle;
}

} // namespace intersect
