/*
 * Cuts lines and arcs by a circle, keeping the parts outside it as new pieces. A visit clears the
 * previous result, runs the cut and stores the state and pieces, so both describe only the latest
 * element. For arcs, CutArcByCircle finds the two crossing points, turns them into the angular
 * range covered by the disc, and subtracts that range from the range of the arc. Angles are in
 * degrees, and an arc is handled as counterclockwise until its pieces are finished.
 */
#include "foundation/cadcam/qv2dCutCircleVisitor.h"

#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace intersect
{

namespace
{

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

void ThrowNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

void ThrowNull()
{
    throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

// Angle of the point seen from the centre, in [0, 360).
double AngleFrom(const cadcam::qv2dPoint<double>& centre, double x, double y)
{
    const double dx = x - centre.GetX();
    const double dy = y - centre.GetY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN. acos alone covers 0
    // to 180, so points below the centre are mirrored: the offset (4, -3) gives 36.87 and then
    // 323.13.
    const double cosine = std::max(-1.0, std::min(1.0, dx / length));
    const double angle = std::acos(cosine) * kDegreesPerRadian;
    return dy < 0 ? 360 - angle : angle;
}

// Copies the arc and replaces only its angles, so the piece keeps the centre and radius. The sweep
// passed in is counterclockwise.
misc::qvAutoPointer<cadcam::qv2dArc<double>> MakePiece(const cadcam::qv2dArc<double>& arc,
                                                       double start, double sweep)
{
    misc::qvAutoPointer<cadcam::qv2dArc<double>> piece(new cadcam::qv2dArc<double>(arc));
    piece->SetStartAngle(start);
    piece->SetSweepAngle(sweep);
    return piece;
}

} // namespace

void CutArcByCircle(const cadcam::qv2dArc<double>& arc, const cadcam::qv2dPoint<double>& centre,
                    double radius, int& state, misc::qvAutoPointer<cadcam::qv2dArc<double>>& first,
                    misc::qvAutoPointer<cadcam::qv2dArc<double>>& second)
{
    const double eps = cadcam::kCutCircleTolerance;
    if (arc.GetCenter().IsNull())
        ThrowNull();
    const cadcam::qv2dPoint<double>& c1 = *arc.GetCenter();
    const double bigR = arc.GetRadius();
    const double r = radius;
    const double d = c1.Distance(centre);

    // The whole circle carrying the arc lies inside the disc, so nothing survives, whatever the
    // angles of the arc.
    if (r - eps > d + bigR)
    {
        state = 2;
        return;
    }
    // The disc lies within the arc's circle without reaching it, or the two circles are apart or
    // just touching. Equal circles on one centre also end here, as the rim does not belong to the
    // open disc. For d = 0 either this test or the one above returns, so the divisions by d below
    // have a nonzero divisor.
    if (d <= bigR - r + eps || d >= bigR + r - eps)
    {
        state = 0;
        first = misc::qvAutoPointer<cadcam::qv2dArc<double>>(new cadcam::qv2dArc<double>(arc));
        return;
    }

    const double dx = centre.GetX() - c1.GetX();
    const double dy = centre.GetY() - c1.GetY();
    // (nx, ny) is perpendicular to the line between the centres and has length d, not 1. The
    // factors k and h / d allow for that.
    const double nx = dy;
    const double ny = -dx;
    double ax, ay, bx, by;
    // Rounding can take the radicands just below zero at tangency.
    if (std::fabs(bigR - r) <= eps)
    {
        const double mx = (c1.GetX() + centre.GetX()) / 2;
        const double my = (c1.GetY() + centre.GetY()) / 2;
        // With equal radii the common chord crosses midway between the centres. For radii 5 and d
        // = 6, k = sqrt(25/36 - 0.25) = 0.667, and 0.667 * 6 gives the half chord 4.
        const double k = std::sqrt(std::max(0.0, bigR * bigR / (d * d) - 0.25));
        ax = mx + k * nx;
        ay = my + k * ny;
        bx = mx - k * nx;
        by = my - k * ny;
    }
    else
    {
        // a is the distance from the arc's centre to the chord and h is half the chord. Radii 5
        // and 3 with d = 4 give a = (25 - 9 + 16) / 8 = 4 and h = 3.
        const double a = (bigR * bigR - r * r + d * d) / (2 * d);
        const double h = std::sqrt(std::max(0.0, bigR * bigR - a * a));
        const double basex = c1.GetX() + a / d * dx;
        const double basey = c1.GetY() + a / d * dy;
        ax = basex + h / d * nx;
        ay = basey + h / d * ny;
        bx = basex - h / d * nx;
        by = basey - h / d * ny;
    }

    const double angleA = AngleFrom(c1, ax, ay);
    const double angleB = AngleFrom(c1, bx, by);
    const double f = std::min(angleA, angleB);
    const double g = std::max(angleA, angleB);
    double w = g - f;

    // The crossings split the circle into two stretches, and the middle of the one from f to g
    // tells which is inside the disc. With crossings at 36.87 and 323.13 and the disc to the
    // right, the probe at 180 is outside, so the other stretch is taken: start 323.13, width
    // 73.74.
    const double mid = (f + w / 2) * kRadiansPerDegree;
    const cadcam::qv2dPoint<double> probe(c1.GetX() + bigR * std::cos(mid),
                                          c1.GetY() + bigR * std::sin(mid));
    double i0 = f;
    if (probe.Distance(centre) >= r - eps)
    {
        i0 = std::fmod(g + 360, 360);
        w = 360 - w;
    }
    // A range running past the full turn is moved back to start below zero, here -36.87 to 36.87.
    // Since a1 may exceed 360, the tests below try the range both as it is and shifted by 360.
    if (i0 + w >= cadcam::kCutCircleFullTurn)
        i0 -= 360;
    const double i1 = i0 + w;

    const double sigma = arc.GetSweepAngle();
    const bool clockwise = sigma < 0;
    // A clockwise arc is described from its end: start 30 with sweep -60 becomes a0 = 330 and a1 =
    // 390.
    const double a0 =
        clockwise ? std::fmod(sigma + arc.GetStartAngle() + 360, 360) : arc.GetStartAngle();
    const double a1 = a0 + (clockwise ? -sigma : sigma);

    if ((i0 <= a0 + eps && a1 <= i1 + eps) || (i0 + 360 <= a0 + eps && a1 <= i1 + 360 + eps))
    {
        state = 2;
        return;
    }

    state = 1;
    // The covered range lies within the arc, so a piece remains on each side. For an arc from 300
    // to 420 and a shifted range of 323.13 to 396.87, the pieces start at 300 and 36.87, each with
    // sweep 23.13.
    if (a0 < i0 - eps && i1 < a1 - eps)
    {
        first = MakePiece(arc, a0, i0 - a0);
        second = MakePiece(arc, std::fmod(i1, 360), a1 - i1);
    }
    else if (a0 <= i0 + 360 + eps && i1 + 360 <= a1 + eps)
    {
        first = MakePiece(arc, a0, i0 + 360 - a0);
        second = MakePiece(arc, std::fmod(i1 + 360, 360), a1 - i1 - 360);
    }
    else
    {
        double s = a0;
        double e = a1;
        // A range covering the start of the arc moves s to the range's end; one covering the end
        // moves e back to the range's start. A full circle from 0 cut by -36.87 to 36.87 meets
        // both cases and leaves 36.87 to 323.13 as one piece.
        if (i0 <= s + eps && i1 > s + eps)
            s = i1;
        if (i0 + 360 <= s + eps && i1 + 360 > s + eps)
            s = i1 + 360;
        if (i0 < e - eps && i1 >= e - eps)
            e = i0;
        if (i0 + 360 < e - eps && i1 + 360 >= e - eps)
            e = i0 + 360;
        first = MakePiece(arc, std::fmod(s, 360), e - s);
    }

    if (clockwise)
    {
        // The pieces were built counterclockwise, so they are turned round to run like the arc.
        // first needs no null check, since each branch above sets it.
        first->Reverse();
        if (!second.IsNull())
            second->Reverse();
    }
}

template <class T>
qv2dCutCircleVisitor<T>::qv2dCutCircleVisitor(misc::qvAutoPointer<cadcam::qv2dPoint<T>> centre,
                                              T radius)
    : cadcam::qv2dGeometryVisitorParam<T>(&ThrowNotImplemented), m_centre(centre), m_state(0),
      m_radius(radius)
{
}

template <class T> qv2dCutCircleVisitor<T>::~qv2dCutCircleVisitor() = default;

template <class T> cadcam::qv2dBoundingBox<T> qv2dCutCircleVisitor<T>::GetBoundingBox() const
{
    if (m_centre.IsNull())
        ThrowNull();
    const T x = m_centre->GetX();
    const T y = m_centre->GetY();
    return cadcam::qv2dBoundingBox<T>(cadcam::qvTPoint2d<T>(x - m_radius, y - m_radius),
                                      cadcam::qvTPoint2d<T>(x + m_radius, y + m_radius));
}

template <class T> void qv2dCutCircleVisitor<T>::CutLine(const cadcam::qv2dLine<T>& line)
{
    // Set before anything can throw, so a failed visit leaves state 3 and no pieces from an
    // earlier element.
    m_state = 3;
    m_pieces.Clear();
    if (m_centre.IsNull())
        ThrowNull();
    misc::qvAutoPointer<cadcam::qv2dLine<T>> first;
    misc::qvAutoPointer<cadcam::qv2dLine<T>> second;
    m_state = cadcam::CutGeometryByCircle(line, m_centre, m_radius, first, second);
    // Slivers no longer than the tolerance are dropped here.
    for (const auto& piece : {first, second})
        if (!piece.IsNull() && piece->GetLength() > cadcam::kCutCircleTolerance)
            m_pieces.PushBack(piece);
}

template <class T> void qv2dCutCircleVisitor<T>::CutArc(const cadcam::qv2dArc<T>& arc)
{
    m_state = 3;
    m_pieces.Clear();
    if (m_centre.IsNull())
        ThrowNull();
    // The cut only reads the arc and makes its pieces as copies, so it works
    // on the visited arc itself rather than on a copy of it.
    misc::qvAutoPointer<cadcam::qv2dArc<T>> first;
    misc::qvAutoPointer<cadcam::qv2dArc<T>> second;
    // An arc without a centre throws before the cut sets a state, so the 3 given here is what the
    // handler stores.
    int state = 3;
    try
    {
        CutArcByCircle(arc, *m_centre, m_radius, state, first, second);
    }
    catch (...)
    {
        m_state = state;
        throw;
    }
    m_state = state;
    if (!first.IsNull())
        m_pieces.PushBack(first);
    if (!second.IsNull())
        m_pieces.PushBack(second);
}

template <class T> void qv2dCutCircleVisitor<T>::Visit(const cadcam::qv2dLine<T>& line)
{
    CutLine(line);
}

template <class T> void qv2dCutCircleVisitor<T>::Visit(cadcam::qv2dLine<T>& line)
{
    CutLine(line);
}

template <class T> void qv2dCutCircleVisitor<T>::Visit(const cadcam::qv2dArc<T>& arc)
{
    CutArc(arc);
}

template <class T> void qv2dCutCircleVisitor<T>::Visit(cadcam::qv2dArc<T>& arc)
{
    CutArc(arc);
}

// CutArc passes its pointers by reference to CutArcByCircle, which takes double arcs, so T has to
// be double.
template class qv2dCutCircleVisitor<double>;

} // namespace intersect
