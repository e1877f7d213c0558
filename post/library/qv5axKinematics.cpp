/*
 * Converts between part positions with a tool orientation and machine positions with two rotary
 * angles. KinematicPosition is the shared model: Compute5axMachinePosition applies it and then the
 * axes matrix, and Compute5axPartPoint undoes both. Compute5axSolutions finds the angle pairs for
 * an orientation, and Compute5axToolOrientation goes the other way. Their axis signs agree because
 * they come from Get5axKinematicAxes. Angles are passed in degrees, except to
 * RotatePointAroundAxis and Compute5axToolOrientation, which take radians.
 */
#include "post/library/qv5axKinematics.h"
#include "post/library/qvPostConstants.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvSafeMath.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "post/library/qvPostException.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

constexpr double kRotationTolerance = 1e-12;
constexpr double kSignTolerance = 1e-12;

Point Add(const Point& a, const Point& b)
{
    return Point(a.x + b.x, a.y + b.y, a.z + b.z);
}
Point Sub(const Point& a, const Point& b)
{
    return Point(a.x - b.x, a.y - b.y, a.z - b.z);
}
Point Mul(const Point& a, double s)
{
    return Point(a.x * s, a.y * s, a.z * s);
}
double Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point Cross(const Point& a, const Point& b)
{
    return Point(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double Norm(const Point& a)
{
    return std::sqrt(Dot(a, a));
}

Point Normalized(const Point& a)
{
    if (a.x == 0.0 && a.y == 0.0 && a.z == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return Mul(a, 1.0 / Norm(a));
}

// The tool-length term: along the spindle, then back by the holder's offset.
Point ToolTerm(const qv5axMachDef& definition, double toolLength)
{
    // Spindle (0, 0, 1), length 100 and a holder offset of (0, 0, 20) give (0, 0, 80).
    Point term = Mul(definition.GetSpindleDirection(), toolLength);
    const qvMachDef::MatrixPointer& holder = definition.GetHolderTransform();
    if (!holder.IsNull())
        term = Sub(term, Point((*holder)(0, 3), (*holder)(1, 3), (*holder)(2, 3)));
    return term;
}

// The position in the part-aligned frame, before the translation axes.
Point KinematicPosition(const qv5axMachDef& definition, const Point& partOrigin, double toolLength,
                        const Point& partPoint, double firstAngle, double secondAngle)
{
    const auto axes = Get5axKinematicAxes(definition);
    const Point& k1 = axes.first;
    const Point& k2 = axes.second;
    const Point& c1 = definition.GetFirstRotaryPoint();
    const Point& c2 = definition.GetSecondRotaryPoint();
    const double th1 = firstAngle * kDegToRad;
    const double th2 = secondAngle * kDegToRad;
    const Point p = Add(partPoint, partOrigin);
    const Point origin;
    switch (definition.GetConfiguration())
    {
    case 0:
        // Both axes turn the part, first axis first, and the tool length does not enter.
        return RotatePointAroundAxis(RotatePointAroundAxis(p, k1, c1, th1), k2, c2, th2);
    case 3:
    {
        const Point t = ToolTerm(definition, toolLength);
        return Add(RotatePointAroundAxis(RotatePointAroundAxis(p, k1, c1, th1), k2, c2, th2), t);
    }
    case 1:
    {
        // Both axes turn the head, so the part point is only shifted. Negated axes and negated
        // angles cancel to a turn by the plain angle. c1 counts from c2 here, and at zero angles
        // head is the origin, leaving p + t.
        const Point t = ToolTerm(definition, toolLength);
        const Point head = RotatePointAroundAxis(
            RotatePointAroundAxis(origin, k2, Add(c2, t), -th2), k1, Add(Add(c1, c2), t), -th1);
        return Sub(Add(p, t), head);
    }
    default:
    {
        // One rotation on each side: the first axis turns the part, the second the head.
        const Point t = ToolTerm(definition, toolLength);
        const Point head = RotatePointAroundAxis(origin, k2, Add(c2, t), -th2);
        return Add(Sub(RotatePointAroundAxis(p, k1, c1, th1), head), t);
    }
    }
}

double SignedAngle(double cosine, const Point& cross, const Point& direction)
{
    const double angle = misc::SafeAcos(cosine);
    // The arc cosine has no sign, so the cross product supplies it. Values within the tolerance
    // count as positive, which keeps a half turn at +180 despite rounding.
    return Dot(cross, direction) < -kSignTolerance ? -angle : angle;
}

} // namespace

std::pair<Point, Point> Get5axKinematicAxes(const qv5axMachDef& definition)
{
    Point k1 = definition.GetFirstRotaryDirection();
    Point k2 = definition.GetSecondRotaryDirection();
    const int32_t configuration = definition.GetConfiguration();
    if (configuration == 1)
    {
        k1 = Mul(k1, -1.0);
        k2 = Mul(k2, -1.0);
    }
    else if (configuration == 2)
        k2 = Mul(k2, -1.0);
    return {k1, k2};
}

Point RotatePointAroundAxis(const Point& point, const Point& direction, const Point& axisPoint,
                            double angleRad)
{
    const Point v = Sub(point, axisPoint);
    const double d = Norm(v);
    // A point on the axis does not move, and d is a divisor below.
    if (d <= kRotationTolerance)
        return point;
    const Point n = Mul(direction, 1.0 / Norm(direction));
    if (Norm(Cross(Mul(v, 1.0 / d), n)) <= kRotationTolerance)
        return point;
    const double along = Dot(n, v);
    const Point w = Sub(v, Mul(n, along));
    // The part along the axis stays and w turns: about z by 90 degrees, w = (1, 0, 0) becomes (0,
    // 1, 0).
    return Add(Add(axisPoint, Mul(n, along)),
               Add(Mul(w, std::cos(angleRad)), Mul(Cross(n, w), std::sin(angleRad))));
}

// Turning about k1 keeps the angle to k1, and turning about k2 keeps the angle to k2. The
// direction between the two turns is therefore a unit vector e with e.k1 = l and e.k2 = o, and e1
// and e2 are its two mirrored choices. The first angle turns t onto e, the second turns e onto the
// spindle.
qvPosted5axTPCreator::qv5axSolutions
Compute5axSolutions(const qv5axMachDef& definition, const Point& toolOrientation,
                    double poleTolerance, double toolPathTolerance, bool preferSmallRotation)
{
    const Point t = Normalized(toolOrientation);
    const auto axes = Get5axKinematicAxes(definition);
    const Point& k1 = axes.first;
    const Point& k2 = axes.second;
    const Point& s = definition.GetSpindleDirection();

    const double poleCos = std::cos(poleTolerance * kDegToRad);
    // This is the squared sine of the tolerance, compared below with the squared sine between two
    // unit directions, so either sense of an axis counts as the pole.
    const double h = 1.0 - poleCos * poleCos;
    qvPosted5axTPCreator::qv5axSolutions result;

    double l = Dot(t, k1);
    const double m = Dot(k1, k2);
    double o = Dot(s, k2);
    const bool firstPole = std::fabs(l * l - 1.0) <= h;
    const bool secondPole = std::fabs(o * o - 1.0) <= h;
    if (firstPole)
        l = l < 0.0 ? -1.0 : 1.0;
    if (secondPole)
        o = o < 0.0 ? -1.0 : 1.0;

    // The squared height of e above the plane of the axes, which must not be parallel. Slightly
    // negative values become 0 below and both solutions coincide; beyond the tolerance the
    // orientation is out of reach.
    const double g2 = 1.0 - (o * o + l * l - 2.0 * l * o * m) / (1.0 - m * m);
    if (g2 < -toolPathTolerance)
        throw qvPostException(5000);
    const Point n = Cross(k1, k2);
    const Point nHat = Normalized(n);

    const double alpha = (l - o * m) / (1.0 - m * m);
    const double beta = (o - l * m) / (1.0 - m * m);
    const double g = g2 >= 0.0 ? std::sqrt(g2) : 0.0;
    const Point common = Add(Mul(k1, alpha), Mul(k2, beta));
    // With k1 = z, k2 = x, the spindle along z and t = (0, 0.5, 0.866), l is 0.866, o is 0 and g
    // is 0.5. So e is (0, +-0.5, 0.866), and the angle pairs are (0, 30) and (180, -30).
    const Point e1 = Add(common, Mul(nHat, g));
    const Point e2 = Sub(common, Mul(nHat, g));

    double first1 = 0.0, first2 = 0.0, second1 = 0.0, second2 = 0.0;
    if (firstPole)
        result.singular = 1;
    else
    {
        const Point k1xt = Cross(k1, t);
        first1 = SignedAngle((Dot(e1, t) - l * l) / (1.0 - l * l), k1xt, e1);
        first2 = SignedAngle((Dot(e2, t) - l * l) / (1.0 - l * l), k1xt, e2);
    }
    if (secondPole)
    {
        // Replaces a first-axis pole and returns before 1 - o * o becomes a zero divisor; the
        // second angles stay 0.
        result.singular = 2;
        first1 *= kRadToDeg;
        first2 *= kRadToDeg;
        result.firstAngle1 = first1;
        result.firstAngle2 = first2;
        return result;
    }
    const Point sxk2 = Cross(s, k2);
    second1 = SignedAngle((Dot(e1, s) - o * o) / (1.0 - o * o), sxk2, e1);
    second2 = SignedAngle((Dot(e2, s) - o * o) / (1.0 - o * o), sxk2, e2);

    result.firstAngle1 = first1 * kRadToDeg;
    result.secondAngle1 = second1 * kRadToDeg;
    result.firstAngle2 = first2 * kRadToDeg;
    result.secondAngle2 = second2 * kRadToDeg;

    if (preferSmallRotation && result.singular == 0)
    {
        const double size1 = mathdef::AngleDifference(result.firstAngle1, 0.0) +
                             mathdef::AngleDifference(result.secondAngle1, 0.0);
        const double size2 = mathdef::AngleDifference(result.firstAngle2, 0.0) +
                             mathdef::AngleDifference(result.secondAngle2, 0.0);
        if (size2 < size1)
        {
            std::swap(result.firstAngle1, result.firstAngle2);
            std::swap(result.secondAngle1, result.secondAngle2);
        }
    }
    return result;
}

Point Compute5axMachinePosition(const qv5axMachDef& definition, const Point& partOrigin,
                                double toolLength, const Point& partPoint, double firstAngle,
                                double secondAngle)
{
    Point position =
        KinematicPosition(definition, partOrigin, toolLength, partPoint, firstAngle, secondAngle);
    if (definition.AreAxesIdentity())
        return position;
    const qvMachDef::MatrixPointer& axes = definition.GetInverseAxesMatrix();
    if (axes.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    cadcam::Transform(position, *axes);
    return position;
}

Point Compute5axToolOrientation(const qv5axMachDef& definition, double firstAngle,
                                double secondAngle)
{
    const auto axes = Get5axKinematicAxes(definition);
    const Point origin;
    // Turning back the second angle and then the first reverses the order used for the part. A
    // direction has no position, so both axes pass through the origin.
    const Point turned = RotatePointAroundAxis(
        RotatePointAroundAxis(definition.GetSpindleDirection(), axes.second, origin, -secondAngle),
        axes.first, origin, -firstAngle);
    return Normalized(turned);
}

Point Compute5axPartPoint(const qv5axMachDef& definition, const Point& partOrigin,
                          double toolLength, const Point& machinePosition, double firstAngle,
                          double secondAngle)
{
    Point position = machinePosition;
    if (!definition.AreAxesIdentity())
    {
        const qvMachDef::MatrixPointer& axes = definition.GetInverseAxesMatrix();
        if (axes.IsNull())
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        cadcam::Transform(position, mathdef::Invert4x4(*axes));
    }
    const auto image = [&](const Point& p)
    { return KinematicPosition(definition, partOrigin, toolLength, p, firstAngle, secondAngle); };
    // The model maps p to R * p + o with R a rotation. The images of the origin and the unit
    // points give o and the columns of R; its inverse is its transpose, so three dot products undo
    // it in each configuration.
    const Point o = image(Point());
    const Point ex = Sub(image(Point(1.0, 0.0, 0.0)), o);
    const Point ey = Sub(image(Point(0.0, 1.0, 0.0)), o);
    const Point ez = Sub(image(Point(0.0, 0.0, 1.0)), o);
    const Point relative = Sub(position, o);
    return Point(Dot(relative, ex), Dot(relative, ey), Dot(relative, ez));
}

} // namespace post
