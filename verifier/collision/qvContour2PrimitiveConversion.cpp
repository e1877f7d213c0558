/*
 * Turns a 2D profile, with X as the radius and Y as the height along the axis, into cylinders,
 * cones and arc primitives in a qvPrimitiveVector. The conversion is a visitor: contours are
 * walked element by element, and arcs and lines add primitives. An arc that cannot be held sets a
 * failure flag and point instead of throwing. ConvertContourGeometry answers such a failure by
 * breaking the element into a polyline, and ConvertPolylineProfile by adding one straight segment
 * at the failure and fitting the remaining points again. The other curve kinds throw.
 */
#include "verifier/collision/qvContour2PrimitiveConversion.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dArcFitter.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/misc/qvException.h"
#include "verifier/collision/qvDecompositionTolerances.h"
#include "verifier/collision/qvPrimitiveVector.h"

#include <cmath>

namespace cc
{

namespace
{

[[noreturn]] void ThrowNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

[[noreturn]] void ThrowFailureNotFound()
{
    throw misc::qvException(
        0, "Contour to primitive conversion failed, but could not find point of failure", nullptr);
}

} // namespace

// Profile walk.

qvShapesProfileCreator::qvShapesProfileCreator(qvPrimitiveVector* vector, int tag)
    : m_vector(vector), m_offset(0.0), m_tag(tag)
{
}

void qvShapesProfileCreator::Run(const cadcam::qv2dPolyLine<double>& profile, double offset)
{
    // The offset must be stored before the walk, because OnCylinder and OnCone add it to their
    // base heights.
    m_offset = offset;
    WalkProfile(profile);
}

void qvShapesProfileCreator::OnCylinder(double radius, double heightChange, double baseHeight)
{
    m_vector->AddCylinder(radius, heightChange + kSegmentHeightPad, m_offset + baseHeight, m_tag);
}

void qvShapesProfileCreator::OnCone(double radius1, double radius2, double heightChange,
                                    double baseHeight)
{
    m_vector->AddCone(radius1, radius2, heightChange + kSegmentHeightPad, m_offset + baseHeight,
                      m_tag);
}

// Contour conversion.

qvContour2PrimitiveConversion::qvContour2PrimitiveConversion(qvPrimitiveVector* vector, int tag,
                                                             double offset, bool splitAllowed)
    : m_vector(vector), m_tag(tag), m_offset(offset), m_splitAllowed(splitAllowed), m_failed(false)
{
}

qvContour2PrimitiveConversion::~qvContour2PrimitiveConversion() = default;

void qvContour2PrimitiveConversion::ClearFailed()
{
    m_failed = false;
    m_failurePoint = misc::qvAutoPointer<cadcam::qv2dPoint<double>>();
}

misc::qvAutoPointer<cadcam::qv2dPoint<double>>
qvContour2PrimitiveConversion::GetFailurePoint() const
{
    // The pointer is empty unless a conversion has failed, so the point must be fetched before
    // ClearFailed.
    return m_failed ? m_failurePoint : misc::qvAutoPointer<cadcam::qv2dPoint<double>>();
}

void qvContour2PrimitiveConversion::VisitElements(const cadcam::qv2dContour<double>& contour)
{
    for (const misc::qvAutoPointer<cadcam::qv2dGeometry<double>>& element : contour.GetElements())
    {
        element->AcceptVisitor(*this);
        if (!m_failed)
            continue;
        // Without splitting, the walk stops at the first failure and leaves the flag and the point
        // for the caller. What the earlier elements added stays in the vector.
        if (!m_splitAllowed)
            return;
        // Only the failed element is redone as a polyline. ConvertPolylineProfile uses a
        // conversion of its own with splitting off, so this branch does not nest, and the flag of
        // this object has to be cleared here before the next element is judged.
        cadcam::qv2dPolyLine<double> polyline;
        cadcam::qv2dGeometryPolygonizer<double> polygonizer(polyline, kArcSplitTolerance);
        element->AcceptVisitor(polygonizer);
        ConvertPolylineProfile(polyline, m_offset, m_tag, *m_vector);
        ClearFailed();
    }
}

void qvContour2PrimitiveConversion::ConvertArc(const cadcam::qv2dArc<double>& arc)
{
    if (std::fabs(arc.GetSweepAngle()) > kMaximumArcSweep)
        throw misc::qvException(
            0, "Sweep angle more than 180 degrees is not supported in conversion", nullptr);
    const misc::qvAutoPointer<cadcam::qv2dPoint<double>> start = arc.GetStartPoint();
    const misc::qvAutoPointer<cadcam::qv2dPoint<double>> end = arc.GetEndPoint();
    const double cx = arc.GetCenter()->GetX();
    const double cy = arc.GetCenter()->GetY();
    const double R = arc.GetRadius();
    // An end on the axis side of the centre: no revolved arc kind holds it.
    if (start->GetX() + kConversionExactTolerance < cx ||
        end->GetX() + kConversionExactTolerance < cx)
    {
        // The start point is reported even when it is the end that fails the test. Nothing has
        // been added for this arc yet.
        m_failed = true;
        m_failurePoint = start;
        return;
    }
    // The arguments are the outermost radius, the arc radius, the base height and the two cuts,
    // measured from the lowest point of the full circle. A centre at (8, 10) with R = 2, a start
    // at (8, 8) and an end at (10, 10) give outer radius 10, height 8 plus the offset, and cuts 0
    // and 2.
    m_vector->AddArc(cx + R, R, start->GetY() + m_offset, start->GetY() - cy + R,
                     end->GetY() - cy + R);
}

void qvContour2PrimitiveConversion::ConvertLine(const cadcam::qv2dLine<double>& line)
{
    const cadcam::qv2dPoint<double>& a = *line.GetStartPoint();
    const cadcam::qv2dPoint<double>& b = *line.GetEndPoint();
    // A line with no height sweeps only a flat face, so it adds no primitive.
    if (std::fabs(b.GetY() - a.GetY()) <= kProfileFlatTolerance)
        return;
    // The height keeps its sign, so the line has to run upwards for it to be positive. The pad
    // changes the height only, not the base z.
    const double h = b.GetY() - a.GetY() + kSegmentHeightPad;
    const double z = a.GetY() + m_offset;
    if (std::fabs(a.GetX() - b.GetX()) <= kConversionExactTolerance)
        m_vector->AddCylinder(a.GetX(), h, z, m_tag);
    else
        m_vector->AddCone(a.GetX(), b.GetX(), h, z, m_tag);
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dCurve<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dCurve<double>& curve)
{
    // The cast selects the const overload; without it the call would come back to this method for
    // ever.
    Visit(static_cast<const cadcam::qv2dCurve<double>&>(curve));
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dPolyLine<double>& polyline)
{
    VisitElements(polyline);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dPolyLine<double>& polyline)
{
    VisitElements(polyline);
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dClosedContour<double>& contour)
{
    VisitElements(contour);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dClosedContour<double>& contour)
{
    Visit(static_cast<const cadcam::qv2dClosedContour<double>&>(contour));
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dContour<double>& contour)
{
    VisitElements(contour);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dContour<double>& contour)
{
    VisitElements(contour);
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dSpline<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dSpline<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dEllipse<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dEllipse<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dParabola<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dParabola<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dArc<double>& arc)
{
    ConvertArc(arc);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dArc<double>& arc)
{
    ConvertArc(arc);
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dLine<double>& line)
{
    ConvertLine(line);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dLine<double>& line)
{
    ConvertLine(line);
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dPoint<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dPoint<double>&)
{
    ThrowNotImplemented();
}

void qvContour2PrimitiveConversion::Visit(const cadcam::qv2dGeometry<double>&)
{
    throw misc::qvException(0, "Can't init 2dgeometry", nullptr);
}

void qvContour2PrimitiveConversion::Visit(cadcam::qv2dGeometry<double>&)
{
    throw misc::qvException(0, "Can't init 2dgeometry", nullptr);
}

// Entry points.

void ConvertContourGeometry(const cadcam::qv2dGeometry<double>& geometry, double offset, int tag,
                            qvPrimitiveVector& vector)
{
    // Splitting is allowed here, so a failed arc inside a contour is replaced in place and the
    // walk goes on with the next element.
    qvContour2PrimitiveConversion conversion(&vector, tag, offset, true);
    geometry.AcceptVisitor(conversion);
}

// Adds the primitives for a contour by fitting arcs to its points. An empty contour adds nothing.
// Half the vector's tolerance serves both as the fitting tolerance and as the search distance
// around a failure point. The work is done on the copy P because points are removed from it as
// they are used up. If an exception leaves this function, the primitives added so far remain in
// the vector.
void ConvertPolylineProfile(const cadcam::qv2dContour<double>& contour, double offset, int tag,
                            qvPrimitiveVector& vector)
{
    if (contour.IsEmpty())
        return;
    const double t = vector.GetTolerance() / 2.0;
    qvContour2PrimitiveConversion conversion(&vector, tag, offset, false);
    cadcam::qv2dPolyLine<double> P(contour);
    const cadcam::qv2dArcFitter fitter(kArcFitterMaximumRadius);
    fitter.TryFitArc(P, t)->AcceptVisitor(conversion);
    while (conversion.IsFailed())
    {
        // Drop what the earlier fits took; the polyline then starts at the
        // point nearest the failure.
        const cadcam::qv2dPoint<double> failure = *conversion.GetFailurePoint();
        // A point counts only if it is closer than t, and on a tie the earlier one stays. With t =
        // 0.01 and distances of 0.008 at point 3 and 0.002 at point 4, the first match drops
        // points 0 to 2 and the second drops point 3, so P starts at point 4.
        double best = t;
        bool found = false;
        for (auto it = P.GetPoints().begin(); it != P.GetPoints().end();)
        {
            const double distance = (*it)->Distance(failure);
            if (distance < best)
            {
                // The dropped points belong to primitives already added, and keeping them would
                // convert that stretch twice. The loop relies on the iterator staying valid while
                // points before it are removed.
                while (P.GetPoints().begin() != it)
                    P.RemovePoint(P.GetPoints().begin());
                best = distance;
                found = true;
            }
            ++it;
        }
        if (!found)
            ThrowFailureNotFound();

        // The segment at the failure is taken as it is.
        if (P.GetPointCount() < 2)
            ThrowFailureNotFound();
        // This point is copied, not referenced, because the next statement removes it from P. That
        // removal also shortens P on each round, so the loop must end.
        const cadcam::qv2dPoint<double> a = *P.GetPoints().front();
        P.RemovePoint(P.GetPoints().begin());
        const cadcam::qv2dPoint<double>& b = *P.GetPoints().front();
        if (std::fabs(b.GetY() - a.GetY()) > kProfileFlatTolerance)
        {
            const double h = b.GetY() - a.GetY() + kSegmentHeightPad;
            if (std::fabs(a.GetX() - b.GetX()) <= kProfileFlatTolerance)
                vector.AddCylinder(a.GetX(), h, a.GetY() + offset, tag);
            else
                vector.AddCone(a.GetX(), b.GetX(), h, a.GetY() + offset, tag);
        }
        // The flag has to be cleared before the next fit, or VisitElements would take its first
        // element for a failure.
        conversion.ClearFailed();
        // A single remaining point has no segment left to convert.
        if (P.GetPointCount() < 2)
            break;
        fitter.TryFitArc(P, t)->AcceptVisitor(conversion);
    }
}

} // namespace cc
