/*
 * Turns a polyline into a contour of lines and arcs by growing runs of points. TryFitArc extends a
 * run through FitLineOrArc, which prefers a line and otherwise asks FitArcRun for an arc. An arc
 * has to pass through both ends of its run, so its centre is M + lambda w and the search is for
 * one number: CentreRange, PointConstraints and SegmentConstraints each give intervals of lambda,
 * which are intersected. IsRunOnArc then decides whether the counter-clockwise or the clockwise
 * arc covers the run.
 */
#include "foundation/geometry/qv2dArcFitter.h"

#include "foundation/geometry/SquareEquation.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>

namespace cadcam
{

namespace
{

typedef qv2dPoint<double> Point;
typedef misc::qvAutoPointer<qv2dGeometry<double>> ElementPtr;

const double kRadToDeg = 57.29577951308232;

double Dot(const Point& a, const Point& b)
{
    return a.GetX() * b.GetX() + a.GetY() * b.GetY();
}

double Cross(const Point& a, const Point& b)
{
    return a.GetX() * b.GetY() - a.GetY() * b.GetX();
}

qvIntervalVector FullRange()
{
    return qvIntervalVector(-kArcFitInfinity, kArcFitInfinity);
}

// Chord data of a run: P, Q, M = (P + Q) / 2 and the chord's perpendicular w.
struct qvRunChord
{
    // w is the chord turned a quarter turn to the left at full length, so a positive lambda puts
    // the centre left of P to Q. For P = (0, 0) and Q = (2, 0), M is (1, 0) and w is (0, 2).
    qvRunChord(const Point& p, const Point& q)
        : m_p(p), m_q(q), m_m((p + q) * 0.5), m_w(-(q.GetY() - p.GetY()), q.GetX() - p.GetX())
    {
    }

    Point m_p;
    Point m_q;
    Point m_m;
    Point m_w;
};

qvRunChord MakeChord(qv2dArcFitter::Node first, qv2dArcFitter::Node last)
{
    return qvRunChord(**first, **last);
}

std::string PointText(const Point& point)
{
    std::ostringstream text;
    text << point.GetX() << " " << point.GetY();
    return text.str();
}

} // namespace

// Dividing by a negative a turns the inequality round: 2x - 6 >= 0 gives x from 3 upwards, -2x + 6
// >= 0 gives x up to 3. With a near zero only the sign of b counts.
qvIntervalVector qv2dArcFitter::SolveLinearInequality(double a, double b)
{
    if (std::fabs(a) <= kArcFitZero)
        return b >= 0.0 ? FullRange() : qvIntervalVector();
    if (a > 0.0)
        return qvIntervalVector(-b / a, kArcFitInfinity);
    return qvIntervalVector(-kArcFitInfinity, -b / a);
}

qvIntervalVector qv2dArcFitter::SolveSquareInequality(double a, double b, double c)
{
    double r1 = 0.0;
    double r2 = 0.0;
    SquareEquation equation(a, b, c);
    const int kind = equation.Solve(r1, r2);
    if (r2 < r1)
        std::swap(r1, r2);
    qvIntervalVector result;
    switch (kind)
    {
    case 0:
        // Between two roots the parabola has the opposite sign to a, so an upward one leaves two
        // outer intervals: x^2 - 5x + 6 >= 0 holds up to 2 and from 3. A downward one holds
        // between its roots.
        if (a > 0.0)
        {
            result.AddDoubleInterval(-kArcFitInfinity, r1, 0.0);
            result.AddDoubleInterval(r2, kArcFitInfinity, 0.0);
            return result;
        }
        return qvIntervalVector(r1, r2);
    case 1:
        return c >= 0.0 ? FullRange() : qvIntervalVector();
    case 2:
        if (std::fabs(a) <= kArcFitZero)
            return b > 0.0 ? qvIntervalVector(r1, kArcFitInfinity)
                           : qvIntervalVector(-kArcFitInfinity, r1);
        if (a > 0.0)
            return FullRange();
        return qvIntervalVector(r1, r1);
    case 3:
        return FullRange();
    case 4:
        return c >= 0.0 ? FullRange() : qvIntervalVector();
    default:
        throw misc::qvException(
            0, "Unknown type of solution of square equation in SolveSquareInequality", nullptr);
    }
}

// atan2 answers in -180 to 180 degrees, so the lower half plane is lifted by one turn: (0, -1)
// gives -90 and becomes 270.
double qv2dArcFitter::GetPointAngle(const Point& point)
{
    double angle = std::atan2(point.GetY(), point.GetX()) * kRadToDeg;
    while (angle < 0.0)
        angle += 360.0;
    return angle;
}

void qv2dArcFitter::UniteIntervals(qvIntervalVector& target, const qvIntervalVector& source,
                                   double tolerance)
{
    for (std::size_t i = 0; i < source.GetNumberOfIntervals(); ++i)
        target.AddDoubleInterval(source.GetLow(i), source.GetHigh(i), tolerance);
}

// The last end is not compared with the first start, so an open contour passes. An empty list must
// leave early, because std::next on its begin would step past the end.
bool qv2dArcFitter::IsContourConnected(const qv2dContour<double>& contour)
{
    const qv2dContour<double>::ElementList& elements = contour.GetElements();
    if (elements.empty())
        return true;
    for (auto it = elements.begin(); std::next(it) != elements.end(); ++it)
    {
        const Point end = *(*it)->GetEndPoint();
        const Point start = *(*std::next(it))->GetStartPoint();
        const double distance = (end - start).Length();
        if (distance >= kArcFitConnection)
        {
            std::ostringstream text;
            text << distance;
            platform::OutputDebugString("Result contour isn't connected");
            platform::OutputDebugString(text.str());
            platform::OutputDebugString(PointText(end));
            platform::OutputDebugString(PointText(start));
            return false;
        }
    }
    return true;
}

// The distance from M + lambda w to P must not exceed the maximum radius; squared, that is a
// quadratic in lambda whose roots bound the range. With P = (0, 0), Q = (2, 0) and a squared
// radius of 5 it reads 4 lambda^2 - 4 = 0, so lambda runs from -1 to 1.
qvIntervalVector qv2dArcFitter::CentreRange(Node first, Node last) const
{
    const qvRunChord chord = MakeChord(first, last);
    const Point mp = chord.m_m - chord.m_p;
    double smaller = 0.0;
    double larger = 0.0;
    if (!SolveSquareEquationSorted(Dot(chord.m_w, chord.m_w), 2.0 * Dot(chord.m_w, mp),
                                   Dot(mp, mp) - m_maximumRadius * m_maximumRadius, smaller,
                                   larger))
        return qvIntervalVector();
    return qvIntervalVector(smaller, larger);
}

// Keeps the centres whose distance d to each point g fits the radius r, measured at P: |r -
// tolerance| <= d <= r + tolerance. Both bounds fold into one inequality, (h + lambda mg)^2 <=
// r^2, which is quadratic in lambda. With P = (0, 0), Q = (2, 0), g = (1, 1) and tolerance 0.5, mg
// is -4 and h is -0.25, leaving lambda from -0.375 to about 0.208; at -0.375 r is 1.25 and d is
// 1.75.
qvIntervalVector qv2dArcFitter::PointConstraints(Node first, Node last, double tolerance) const
{
    const qvRunChord chord = MakeChord(first, last);
    const Point& p = chord.m_p;
    const Point& m = chord.m_m;
    const Point& w = chord.m_w;
    const Point mp = m - p;
    const double ww = Dot(w, w);
    qvIntervalVector result = FullRange();
    for (Node node = first;; ++node)
    {
        const Point g = **node;
        const double mg = Dot(p - g, w) / tolerance;
        const double h = (Dot(g, g) - Dot(p, p) - 2.0 * Dot(m, g - p) - tolerance * tolerance) /
                         (2.0 * tolerance);
        result.Intersect(
            SolveSquareInequality(ww - mg * mg, 2.0 * (Dot(w, mp) - h * mg), Dot(mp, mp) - h * h),
            0.0);
        if (node == last)
            break;
    }
    return result;
}

// The signed distance from the centre to a segment's line is delta0 + k lambda, and its size must
// be at least r - tolerance, so that the segment cuts into the circle by no more than the
// tolerance. Squaring loses the sign, so each quadratic is paired with a linear inequality: s1
// takes distances counted positive, s2 those counted negative. A centre passes a segment if it
// lies in s1, s2 or s3, and has to pass them all.
qvIntervalVector qv2dArcFitter::SegmentConstraints(Node first, Node last, double tolerance) const
{
    const qvRunChord chord = MakeChord(first, last);
    const Point& p = chord.m_p;
    const Point& m = chord.m_m;
    const Point& w = chord.m_w;
    const Point pm = p - m;
    const double ww = Dot(w, w);
    qvIntervalVector result = FullRange();
    for (Node node = first; node != last; ++node)
    {
        const Point a = **node;
        const Point b = **std::next(node);
        const Point ab = a - b;
        const double length = ab.Length();
        const double delta0 =
            ((a.GetX() * b.GetY() - a.GetY() * b.GetX()) + (a.GetY() - b.GetY()) * m.GetX() -
             (a.GetX() - b.GetX()) * m.GetY()) /
            length;
        const double k =
            ((a.GetY() - b.GetY()) * w.GetX() - (a.GetX() - b.GetX()) * w.GetY()) / length;

        const double outer = delta0 + tolerance;
        qvIntervalVector s1 = SolveSquareInequality(k * k - ww, 2.0 * (Dot(w, pm) + k * outer),
                                                    outer * outer - Dot(pm, pm));
        s1.Intersect(SolveLinearInequality(k, outer), 0.0);

        const double inner = delta0 - tolerance;
        qvIntervalVector s2 = SolveSquareInequality(k * k - ww, 2.0 * (Dot(w, pm) + k * inner),
                                                    inner * inner - Dot(pm, pm));
        s2.Intersect(SolveLinearInequality(-k, tolerance - delta0), 0.0);

        // Centres whose foot on the line falls outside the segment are not bound by it.
        qvIntervalVector s3;
        const double along = Dot(ab, w);
        // The segment runs parallel to the chord, so the foot stays put whatever lambda is. The
        // foot lies on the bisector, so two ends strictly on the same side of it mean that the
        // foot misses the segment.
        if (std::fabs(along) <= kArcFitZero)
        {
            const double sideA = Cross(a - m, w);
            const double sideB = Cross(b - m, w);
            if ((sideA > 0.0 && sideB > 0.0) || (sideA < 0.0 && sideB < 0.0))
                s3 = FullRange();
        }
        else
        {
            const double lambdaA = Dot(a - m, ab) / along;
            const double lambdaB = Dot(b - m, ab) / along;
            s3.AddDoubleInterval(-kArcFitInfinity, std::min(lambdaA, lambdaB), 0.0);
            s3.AddDoubleInterval(std::max(lambdaA, lambdaB), kArcFitInfinity, 0.0);
        }

        qvIntervalVector segment = s1;
        UniteIntervals(segment, s2, 0.0);
        UniteIntervals(segment, s3, 0.0);
        result.Intersect(segment, 0.0);
    }
    return result;
}

// Checking the nodes is enough for the segments too: the distance to a straight segment is convex,
// so between two nodes it cannot exceed the larger of their distances.
bool qv2dArcFitter::IsLineRun(Node first, Node last, double tolerance) const
{
    const qv2dLine<double> line(*first, *last);
    for (Node node = first;; ++node)
    {
        if (std::sqrt(line.GetSquaredSegmentDistance(**node)) > tolerance + kArcFitZero)
            return false;
        if (node == last)
            return true;
    }
}

bool qv2dArcFitter::IsRunOnArc(const qv2dArc<double>& arc, Node first, Node last,
                               double tolerance) const
{
    const Point c = *arc.GetCenter();
    const double radius = arc.GetRadius();
    const double start = arc.GetStartAngle();
    const double sweep = arc.GetSweepAngle();
    double low = start;
    double high = start + sweep;
    // A clockwise arc becomes a rising interval: start 90 with sweep -270 gives -180 to 90, then
    // 180 to 450.
    if (sweep < 0.0)
    {
        low = start + sweep;
        high = start;
        while (low < 0.0)
        {
            low += 360.0;
            high += 360.0;
        }
    }
    low -= kArcFitAngleSlack;
    high += kArcFitAngleSlack;

    for (Node node = first; node != last; ++node)
    {
        const Point a = **node;
        const Point b = **std::next(node);
        const double alpha = GetPointAngle(a - c);
        double beta = GetPointAngle(b - c);
        while (alpha > beta)
            beta += 360.0;
        // The shorter way round between the two points.
        double spanLow = alpha;
        double spanHigh = beta;
        if (beta - alpha >= 180.0)
        {
            spanLow = beta;
            spanHigh = alpha + 360.0;
        }
        // Moves the span by whole turns to where the arc's interval could hold it: 20 to 40
        // against 180 to 450 becomes 380 to 400, which fits.
        while (high < spanLow)
        {
            spanLow -= 360.0;
            spanHigh -= 360.0;
        }
        while (low > spanLow)
        {
            spanLow += 360.0;
            spanHigh += 360.0;
        }
        if (low - spanLow > kArcFitZero || spanHigh - high > kArcFitZero)
            return false;
        if (std::fabs((a - c).Length() - radius) > tolerance + kArcFitZero ||
            std::fabs((b - c).Length() - radius) > tolerance + kArcFitZero)
            return false;
        if (std::next(node) == last)
            return true;
    }
    return true;
}

bool qv2dArcFitter::FitArcRun(Node first, Node last, double tolerance, ElementPtr& out) const
{
    const qvRunChord chord = MakeChord(first, last);
    const Point pq = chord.m_p - chord.m_q;
    if (4.0 * m_maximumRadius * m_maximumRadius < Dot(pq, pq))
        return false;
    qvIntervalVector centres = CentreRange(first, last);
    centres.Intersect(PointConstraints(first, last, tolerance), 0.0);
    centres.Intersect(SegmentConstraints(first, last, tolerance), 0.0);
    if (centres.IsEmpty())
        return false;
    // CentreRange is bounded, so the middle is finite even where the other constraints reach out
    // to kArcFitInfinity. With several intervals the first one is used.
    const double lambda = 0.5 * (centres.GetLow(0) + centres.GetHigh(0));
    const Point c = chord.m_m + lambda * chord.m_w;
    const double radius = (chord.m_p - c).Length();
    const double alpha = GetPointAngle(chord.m_p - c);
    double beta = GetPointAngle(chord.m_q - c);
    // The sweep comes out above 0 and at most 360: alpha 350 and beta 10 give 370 and a sweep of
    // 20. The same circle run the other way, 20 - 360 = -340, is tried second.
    while (alpha >= beta)
        beta += 360.0;
    const double sweep = beta - alpha;

    const misc::qvAutoPointer<Point> centre(new Point(c));
    const qv2dArc<double> counterClockwise(centre, radius, alpha, sweep);
    if (IsRunOnArc(counterClockwise, first, last, tolerance))
    {
        out = ElementPtr(new qv2dArc<double>(counterClockwise));
        return true;
    }
    const qv2dArc<double> clockwise(centre, radius, alpha, sweep - 360.0);
    if (IsRunOnArc(clockwise, first, last, tolerance))
    {
        out = ElementPtr(new qv2dArc<double>(clockwise));
        return true;
    }
    return false;
}

// An arc is tried only for runs that a line cannot follow. When both fail, out is left as it was.
bool qv2dArcFitter::FitLineOrArc(Node first, Node last, double tolerance, ElementPtr& out) const
{
    if (IsLineRun(first, last, tolerance))
    {
        out = ElementPtr(new qv2dLine<double>(*first, *last));
        return true;
    }
    return FitArcRun(first, last, tolerance, out);
}

// Growing stops at the first node that fails, and the next run starts at the last node that
// fitted, so neighbouring elements meet there: if nodes 0 to 6 fit and 0 to 7 do not, the next
// element begins at 6. A NaN tolerance is refused as well, and a single point yields an empty
// contour.
misc::qvAutoPointer<qv2dContour<double>>
qv2dArcFitter::TryFitArc(const qv2dPolyLine<double>& polyline, double tolerance) const
{
    // The point constraints divide by the tolerance.
    if (!(tolerance > 0.0))
        throw misc::qvException(0, "Arc fitting tolerance must be positive.", nullptr);
    misc::qvAutoPointer<qv2dContour<double>> result(new qv2dContour<double>());
    const qv2dPolyLine<double>::PointList& points = polyline.GetPoints();
    if (points.empty())
        return result;
    const Node last = std::prev(points.end());
    if (points.size() <= 4)
    {
        for (Node node = points.begin(); node != last; ++node)
            result->PushBack(ElementPtr(new qv2dLine<double>(*node, *std::next(node))));
    }
    else
    {
        Node b = points.begin();
        while (b != last)
        {
            const Node next = std::next(b);
            if (next == last)
            {
                result->PushBack(ElementPtr(new qv2dLine<double>(*b, *next)));
                b = next;
                continue;
            }
            Node h = std::next(next);
            Node e = b;
            ElementPtr element;
            while (FitLineOrArc(b, h, tolerance, element))
            {
                e = h;
                if (h == last)
                    break;
                ++h;
            }
            if (e != b)
            {
                // The final refit makes the element end exactly at e.
                FitLineOrArc(b, e, tolerance, element);
                result->PushBack(element);
                b = e;
            }
            else
            {
                result->PushBack(ElementPtr(new qv2dLine<double>(*b, *next)));
                b = next;
            }
        }
    }
    if (!IsContourConnected(*result))
        throw misc::qvException(0, "Result contour in TryFitArc validation failed.", nullptr);
    return result;
}

} // namespace cadcam
