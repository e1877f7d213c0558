/*
 * Finds which stretches of a line or arc lie outside a region and records them as parameter
 * intervals, with 0 at the element's start and 1 at its end. Classify gets the parameters where
 * the element meets the boundary, tests one point between neighbouring parameters and joins
 * adjacent stretches that survive. The free functions below supply the geometry: they intersect
 * the element being cut (g) with a boundary element (b) and collect the parameters on g.
 * FinishIntersectionParameters then gives the list the sorted form, with both ends included, that
 * the walk in Classify needs.
 */
#include "foundation/cadcam/qv2dCutter.h"

#include "foundation/geometry/SquareEquation.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace intersect
{

namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

void ThrowNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

double Cross(const cadcam::qv2dPoint<double>& a, const cadcam::qv2dPoint<double>& b)
{
    return a.GetX() * b.GetY() - a.GetY() * b.GetX();
}

double Dot(const cadcam::qv2dPoint<double>& a, const cadcam::qv2dPoint<double>& b)
{
    return a.GetX() * b.GetX() + a.GetY() * b.GetY();
}

// A line without length meets a circle in its single point at most.
bool HasNoLength(const cadcam::qv2dLine<double>& line)
{
    const cadcam::qv2dPoint<double>& s = *line.GetStartPoint();
    const cadcam::qv2dPoint<double>& e = *line.GetEndPoint();
    return s.GetX() == e.GetX() && s.GetY() == e.GetY();
}

} // namespace

template <class T>
qv2dCutter<T>::qv2dCutter()
    : cadcam::qv2dGeometryVisitorParam<T>(&ThrowNotImplemented), m_boxValid(false), m_state(0)
{
}

template <class T> qv2dCutter<T>::~qv2dCutter() = default;

template <class T> void qv2dCutter<T>::Visit(const cadcam::qv2dArc<T>& arc)
{
    const cadcam::qv2dArc<T> copy(arc);
    Classify(copy);
}

template <class T> void qv2dCutter<T>::Visit(const cadcam::qv2dLine<T>& line)
{
    const cadcam::qv2dLine<T> copy(line);
    Classify(copy);
}

template <class T> template <class Element> void qv2dCutter<T>::Classify(const Element& element)
{
    // Stays 3 if a call below throws, and also for an element on the boundary, which is kept whole
    // as the interval 0 to 1.
    m_state = 3;
    if (IsOnBoundary(element))
    {
        m_keptIntervals = MakeDoubleInterval(0.0, 1.0);
        return;
    }
    m_keptIntervals.Clear();
    std::vector<T> parameters = GetIntersectionParameters(element);

    // -1 means that no interval is open; it cannot be mistaken for a parameter, since those run
    // from about 0 to 1.
    T currentStart = -1.0;
    T currentEnd = -1.0;
    for (std::size_t i = 1; i < parameters.size(); ++i)
    {
        // No boundary is crossed between neighbouring parameters, so the middle point decides for
        // the whole stretch. An end point would not do, as it may lie on the boundary itself.
        const T middle = (parameters[i - 1] + parameters[i]) * 0.5;
        if (IsInside(GetPointAtParameter(element, middle)))
            continue;
        // Exact comparison is sound here because currentEnd was copied from the list, not
        // computed.
        if (currentEnd == parameters[i - 1])
        {
            // Adjacent surviving pieces become one interval.
            currentEnd = parameters[i];
            // Removes the parameter at which nothing changed, such as a mere touch. For {0, 0.4,
            // 1} with both halves outside, the list becomes {0, 1}, which the state test below
            // relies on. Stepping i back makes the loop go on with the element that follows; i is
            // at least 2 here, because an earlier stretch had to be opened first.
            parameters.erase(parameters.begin() + static_cast<std::ptrdiff_t>(i - 1));
            --i;
            continue;
        }
        if (currentEnd != -1.0)
            m_keptIntervals.AddDoubleInterval(currentStart, currentEnd, 0.0);
        currentStart = parameters[i - 1];
        currentEnd = parameters[i];
    }
    // The loop stores an interval only when the next one opens, so the last one is still pending
    // here.
    if (currentEnd != -1.0)
        m_keptIntervals.AddDoubleInterval(currentStart, currentEnd, 0.0);

    if (m_keptIntervals.GetNumberOfIntervals() == 0)
        m_state = 2;
    else if (m_keptIntervals.GetNumberOfIntervals() == 1 && parameters.size() == 2)
        m_state = 0;
    else
        m_state = 1;
}

cadcam::qv2dPoint<double> GetPointAtParameter(const cadcam::qv2dLine<double>& line, double t)
{
    const cadcam::qv2dPoint<double>& s = *line.GetStartPoint();
    const cadcam::qv2dPoint<double>& e = *line.GetEndPoint();
    return cadcam::qv2dPoint<double>(s.GetX() + t * (e.GetX() - s.GetX()),
                                     s.GetY() + t * (e.GetY() - s.GetY()));
}

cadcam::qv2dPoint<double> GetPointAtParameter(const cadcam::qv2dArc<double>& arc, double t)
{
    const cadcam::qv2dPoint<double>& c = *arc.GetCenter();
    // Rotates the vector from the centre to the start point by the fraction t of the sweep, so a
    // negative sweep runs clockwise. Centre (0, 0), start (2, 0), sweep 90 and t = 0.5 give about
    // (1.41, 1.41).
    const cadcam::qv2dPoint<double> v = *arc.GetStartPoint() - c;
    const double phi = arc.GetSweepAngle() * t * kRadiansPerDegree;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    return cadcam::qv2dPoint<double>(cosPhi * v.GetX() - sinPhi * v.GetY() + c.GetX(),
                                     cosPhi * v.GetY() + sinPhi * v.GetX() + c.GetY());
}

// Inverse of GetPointAtParameter for a point on the arc's circle. Points beyond the arc's end give
// values above 1, which the callers filter out. The sweep must not be zero, since it is a divisor.
double GetArcParameter(const cadcam::qv2dArc<double>& arc, const cadcam::qv2dPoint<double>& point)
{
    const cadcam::qv2dPoint<double> v = point - *arc.GetCenter();
    const double angle =
        std::fmod(std::atan2(v.GetY(), v.GetX()) * kDegreesPerRadian + 360.0, 360.0);
    const double sweep = arc.GetSweepAngle();
    // The period is one full turn measured in parameters; adding it removes negative results when
    // the arc passes 0 degrees. Start 350, sweep 40 and a point at 10 degrees give -340 / 40 =
    // -8.5, and with the period 9 the result is 0.5.
    const double period = 360.0 / std::fabs(sweep);
    return std::fmod((angle - arc.GetStartAngle()) / sweep + period, period);
}

bool IntersectLineArc(const cadcam::qv2dLine<double>& line, const cadcam::qv2dArc<double>& arc,
                      double& t1, double& t2, double& u1, double& u2)
{
    const cadcam::qv2dPoint<double>& p0 = *line.GetStartPoint();
    const cadcam::qv2dPoint<double> d = *line.GetEndPoint() - p0;
    const cadcam::qv2dPoint<double> w = p0 - *arc.GetCenter();
    const double radius = arc.GetRadius();
    // Putting p0 + t * d into the circle equation gives a quadratic in t. For a line from (0, 0)
    // to (10, 0) and a circle of radius 3 around (5, 0) it is 100t² - 100t + 16 = 0, with roots
    // 0.2 and 0.8.
    SquareEquation equation(Dot(d, d), 2.0 * Dot(d, w), Dot(w, w) - radius * radius);
    double root1 = 0.0;
    double root2 = 0.0;
    const int kind = equation.Solve(root1, root2);
    if (kind == 1 || kind == 4)
        return false;
    if (kind == 3)
    {
        // A line without length lying on the circle: its only point is t = 0.
        root1 = 0.0;
        root2 = 0.0;
    }
    // The roots belong to the endless line and the full circle; limiting them to the actual
    // elements is left to AddParameterIfInRange.
    t1 = root1;
    t2 = root2;
    u1 = GetArcParameter(arc, p0 + root1 * d);
    u2 = GetArcParameter(arc, p0 + root2 * d);
    return true;
}

bool IntersectCircles(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b,
                      cadcam::qv2dPoint<double>& p1, cadcam::qv2dPoint<double>& p2)
{
    const cadcam::qv2dPoint<double>& c1 = *a.GetCenter();
    const cadcam::qv2dPoint<double> between = *b.GetCenter() - c1;
    const double r1 = a.GetRadius();
    const double r2 = b.GetRadius();
    const double d = between.Length();
    if (r1 + r2 + cadcam::kCutterZero < d)
        return false;
    const double radiusDifference = std::fabs(r1 - r2);
    // Rejects one circle nested in the other, and coinciding circles, which have no separate
    // crossing points. Concentric circles fail one of these two conditions, so d is not zero in
    // the divisions below.
    if (d < radiusDifference - cadcam::kCutterZero ||
        (d <= cadcam::kCutterZero && radiusDifference <= cadcam::kCutterZero))
        return false;
    // along is the distance from the first centre to the common chord, and height is half the
    // chord. Radii 5 and 5 with d = 6 give along = 3 and height = 4, so centres (0, 0) and (6, 0)
    // meet at (3, 4) and (3, -4).
    const double along = (r1 * r1 + d * d - r2 * r2) / (2.0 * d);
    const double heightSquared = r1 * r1 - along * along;
    // Just apart or just nested within the tolerances above: no common point.
    if (heightSquared < -cadcam::kCutterZero)
        return false;
    // A touch gives the height 0 and so two equal points; the repeated parameter is removed when
    // the list is finished.
    const double height =
        std::fabs(heightSquared) <= cadcam::kCutterZero ? 0.0 : std::sqrt(heightSquared);
    const cadcam::qv2dPoint<double> n(between.GetX() / d, between.GetY() / d);
    const cadcam::qv2dPoint<double> m(-n.GetY(), n.GetX());
    const cadcam::qv2dPoint<double> foot = c1 + along * n;
    p1 = foot + height * m;
    p2 = foot - height * m;
    return true;
}

bool IntersectArcs(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b, double& t1,
                   double& t2, double& u1, double& u2)
{
    cadcam::qv2dPoint<double> p1;
    cadcam::qv2dPoint<double> p2;
    if (!IntersectCircles(a, b, p1, p2))
        return false;
    t1 = GetArcParameter(a, p1);
    t2 = GetArcParameter(a, p2);
    u1 = GetArcParameter(b, p1);
    u2 = GetArcParameter(b, p2);
    return true;
}

void AddParameterIfInRange(std::vector<double>& parameters, double t, double u)
{
    // The meeting point must lie on both elements, within the tolerance, but only t, the place on
    // the element being cut, is stored.
    if (t + cadcam::kCutterZero >= 0.0 && t <= cadcam::kCutterParameterUpper &&
        u + cadcam::kCutterZero >= 0.0 && u <= cadcam::kCutterParameterUpper)
        parameters.push_back(t);
}

void AddLineLineParameters(std::vector<double>& parameters, const cadcam::qv2dLine<double>& g,
                           const cadcam::qv2dLine<double>& b)
{
    const cadcam::qv2dPoint<double>& p0 = *g.GetStartPoint();
    const cadcam::qv2dPoint<double>& q0 = *b.GetStartPoint();
    const cadcam::qv2dPoint<double> d = *g.GetEndPoint() - p0;
    const cadcam::qv2dPoint<double> e = *b.GetEndPoint() - q0;
    const double h = Cross(d, e);
    if (std::fabs(h) > cadcam::kCutterZero)
    {
        // Solves p0 + t * d = q0 + u * e with cross products. For g from (0, 0) to (4, 0) and b
        // from (1, -1) to (1, 1), h = 8, t = 2 / 8 = 0.25 and u = 4 / 8 = 0.5.
        const double t = -Cross(p0 - q0, e) / h;
        const double u = Cross(q0 - p0, d) / h;
        AddParameterIfInRange(parameters, t, u);
        return;
    }
    // Parallel lines share points only if they lie on one line; otherwise there is nothing to add.
    if (std::fabs(Cross(q0 - p0, d)) > cadcam::kCutterZero)
        return;
    const double lengthSquared = Dot(d, d);
    // A line without length has no parameter to project on.
    if (lengthSquared == 0.0)
        return;
    // On a common line, g can enter or leave b only at b's ends, so these are projected onto g.
    // Their own parameters on b are 0 and 1 by definition. For g from 0 to 10 and b from 2 to 5
    // this adds 0.2 and 0.5.
    AddParameterIfInRange(parameters, Dot(q0 - p0, d) / lengthSquared, 0.0);
    AddParameterIfInRange(parameters, Dot(*b.GetEndPoint() - p0, d) / lengthSquared, 1.0);
}

void AddLineArcParameters(std::vector<double>& parameters, const cadcam::qv2dLine<double>& g,
                          const cadcam::qv2dArc<double>& b)
{
    double t1 = 0.0, t2 = 0.0, u1 = 0.0, u2 = 0.0;
    if (!IntersectLineArc(g, b, t1, t2, u1, u2))
        return;
    AddParameterIfInRange(parameters, t1, u1);
    // A line without length has one meeting point at most, which is already added.
    if (!HasNoLength(g))
        AddParameterIfInRange(parameters, t2, u2);
}

void AddArcLineParameters(std::vector<double>& parameters, const cadcam::qv2dArc<double>& g,
                          const cadcam::qv2dLine<double>& b)
{
    double t1 = 0.0, t2 = 0.0, u1 = 0.0, u2 = 0.0;
    // IntersectLineArc takes the line first, so here the t values belong to the boundary line and
    // the u values to the arc being cut. That is why u is passed as the parameter to store.
    if (!IntersectLineArc(b, g, t1, t2, u1, u2))
        return;
    AddParameterIfInRange(parameters, u1, t1);
    if (!HasNoLength(b))
        AddParameterIfInRange(parameters, u2, t2);
}

void AddArcArcParameters(std::vector<double>& parameters, const cadcam::qv2dArc<double>& g,
                         const cadcam::qv2dArc<double>& b)
{
    double t1 = 0.0, t2 = 0.0, u1 = 0.0, u2 = 0.0;
    if (!IntersectArcs(g, b, t1, t2, u1, u2))
        return;
    AddParameterIfInRange(parameters, t1, u1);
    AddParameterIfInRange(parameters, t2, u2);
}

void FinishIntersectionParameters(std::vector<double>& parameters)
{
    // With both ends in the list, an element that meets no boundary still forms one stretch to
    // test. Sorting has to come before unique, which drops only neighbouring equal values: {0.7,
    // 0.2, 0.2} becomes {0, 0.2, 0.7, 1}.
    parameters.push_back(0.0);
    parameters.push_back(1.0);
    std::sort(parameters.begin(), parameters.end());
    parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());
}

qvIntervalVector MakeDoubleInterval(double a, double b)
{
    return qvIntervalVector(a, b);
}

template class qv2dCutter<double>;

} // namespace intersect
