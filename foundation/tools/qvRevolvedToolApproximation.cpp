/*
 * Assembles the half profile of a revolved tool, from the tip upwards, out of lines and the stored
 * contours of its arbor and holder. GetProfileContour joins the parts asked for, taking the
 * cutting and non-cutting contours from the derived class, and GetPolygonizedProfile turns the
 * result into a polyline. The line helpers share one convention: a null point is an error, while a
 * line too short to matter is an empty pointer that AppendGeometry leaves out.
 */
#include "foundation/tools/qvRevolvedToolApproximation.h"

#include "foundation/cadcam/qv2dContourSplit.h"
#include "foundation/cadcam/qv2dContourTransformationFactory.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/tools/qvToolCaster.h"
#include "foundation/tools/qvToolTolerances.h"

namespace cadcam
{

namespace
{

const char* const kNullPointerText = "Accessing QV_NULL pointer";

// The source is left unchanged, despite the name; its elements are appended in their order.
template <class T> void MoveElementsToEnd(qv2dContour<T>& target, const qv2dContour<T>& source)
{
    for (const auto& element : source.GetElements())
        target.PushBack(element);
}

} // namespace

template <class T>
qvRevolvedToolApproximation<T>::qvRevolvedToolApproximation(T chordTolerance, T profileTolerance)
    : m_chordTolerance(chordTolerance), m_profileTolerance(profileTolerance)
{
}

template <class T> qvRevolvedToolApproximation<T>::~qvRevolvedToolApproximation() = default;

// Parts that are not asked for are not fetched, so a holder that is not a revolved solid raises an
// error just when withHolder is set. With no flag set the contour is empty.
template <class T>
qv2dContour<T>
qvRevolvedToolApproximation<T>::GetProfileContour(const qvProfilePartFlags& parts) const
{
    qv2dContour<T> result;
    if (parts.withCuttingPart)
        MoveElementsToEnd(result, GetCuttingPartContour());
    if (parts.withNonCuttingPart)
        MoveElementsToEnd(result, GetNonCuttingPartContour());
    if (parts.withArbor)
        MoveElementsToEnd(result, GetArborContour());
    if (parts.withHolder)
        MoveElementsToEnd(result, GetHolderContour());
    return result;
}

template <class T>
typename qvRevolvedToolApproximation<T>::PointPointer
qvRevolvedToolApproximation<T>::ExtendToFluteLength(qv2dContour<T>& contour,
                                                    const PointPointer& start,
                                                    const qvTypedRevolvedTool& tool) const
{
    if (start.IsNull())
        throw misc::qvException(0, kNullPointerText, nullptr);
    // The end point is returned even when the line is too short to be added, so the caller can go
    // on from it. A start of (5, 2) and a flute length of 20 give (5, 20).
    PointPointer end(new qv2dPoint<T>(start->GetX(), static_cast<T>(tool.GetFluteLength())));
    AppendGeometry(contour, MakeLine(start, end));
    return end;
}

template <class T> qv2dContour<T> qvRevolvedToolApproximation<T>::GetArborContour() const
{
    // The stored heights are the arbor's own: a point at height 3 ends up at 43 when the shoulder
    // length is 40.
    const qvRevolvedSolidDefinition<T> solid = GetRevolvedSolid(GetTool().GetArbor());
    return TranslateContourY(solid.GetContour(), static_cast<T>(GetTool().GetShoulderLength()));
}

template <class T> qv2dContour<T> qvRevolvedToolApproximation<T>::GetHolderContour() const
{
    const qvRevolvedSolidDefinition<T> solid = GetRevolvedSolid(GetTool().GetHolder());
    return TranslateContourY(solid.GetContour(),
                             static_cast<T>(GetTool().GetShoulderAndArborHeight()));
}

template <class T>
qv2dPolyLine<T>
qvRevolvedToolApproximation<T>::GetPolygonizedProfile(const qvProfilePartFlags& parts,
                                                      const T& tolerance) const
{
    const qv2dContour<T> contour = GetProfileContour(parts);
    qv2dPolyLine<T> polyline;
    // The polygonizer writes into polyline while it visits the contour, and it gets the tolerance
    // passed in, not m_chordTolerance.
    qv2dGeometryPolygonizer<T> polygonizer(polyline, tolerance);
    contour.AcceptVisitor(polygonizer);
    return polyline;
}

template <class T>
qvRevolvedSolidDefinition<T>
qvRevolvedToolApproximation<T>::GetRevolvedSolid(const qvToolPartDefinition<T>& part) const
{
    const misc::qvAutoPointer<qvSolidDefinition<T>>& solid = part.GetSolidDefinition();
    if (solid.IsNull())
        throw misc::qvException(0, kNullPointerText, nullptr);
    qvRevolvedSolidExtractor<T> extractor;
    solid->AcceptVisitor(extractor);
    return extractor.GetRevolvedSolid();
}

template <class T>
typename qvRevolvedToolApproximation<T>::GeometryPointer
qvRevolvedToolApproximation<T>::MakeLine(const PointPointer& a, const PointPointer& b) const
{
    if (a.IsNull() || b.IsNull())
        throw misc::qvException(0, kNullPointerText, nullptr);
    if (a->Distance(*b) <= kApproximationTolerance)
        return GeometryPointer();
    return GeometryPointer(new qv2dLine<T>(a, b));
}

template <class T>
void qvRevolvedToolApproximation<T>::AppendGeometry(qv2dContour<T>& contour,
                                                    const GeometryPointer& geometry) const
{
    if (!geometry.IsNull())
        contour.PushBack(geometry);
}

template <class T>
qv2dContour<T> qvRevolvedToolApproximation<T>::AppendSide(const PointPointer& start,
                                                          const qvTool& tool) const
{
    const qvTypedRevolvedTool& typed = qvToolCaster::CastToTypedRevolvedTool(tool);
    if (start.IsNull())
        throw misc::qvException(0, kNullPointerText, nullptr);
    qv2dContour<T> side;
    const T shoulderLength = static_cast<T>(typed.GetShoulderLength());
    // Without a shoulder of its own the tool goes straight up at the start radius.
    if (!typed.HasOwnShoulderDefinition())
    {
        AppendGeometry(
            side, MakeLine(start, PointPointer(new qv2dPoint<T>(start->GetX(), shoulderLength))));
        return side;
    }
    const PointPointer fluteEnd = ExtendToFluteLength(side, start, typed);
    // Just the shoulder radius is reduced by the profile tolerance here; start is used as it
    // comes. A shoulder diameter of 16 and a tolerance of 0.1 give 7.9.
    const T shoulderRadius =
        static_cast<T>(typed.GetShoulderDefinition().GetShoulderDiameter() / 2.0) -
        m_profileTolerance;
    const T baseLength = static_cast<T>(typed.GetShoulderDefinition().GetShoulderBaseLength());

    PointPointer current = fluteEnd;
    // From (5, 20), with shoulder radius 8 and base length 25, the side slants out to (8, 25). A
    // base length of 20 or less skips this, and the step below runs level from (5, 20) to (8, 20).
    if (baseLength > fluteEnd->GetY())
    {
        const PointPointer base(new qv2dPoint<T>(shoulderRadius, baseLength));
        AppendGeometry(side, MakeLine(fluteEnd, base));
        current = base;
    }
    // The step out to the shoulder radius is drawn whenever it is not
    // degenerate: the stated condition mixes radii with heights and would
    // leave the profile open for wide shoulders.
    const PointPointer stepEnd(new qv2dPoint<T>(shoulderRadius, current->GetY()));
    const GeometryPointer step = MakeLine(current, stepEnd);
    // After a slanted line current already has the shoulder radius, so the step is empty and
    // current stays.
    if (!step.IsNull())
    {
        AppendGeometry(side, step);
        current = stepEnd;
    }
    AppendGeometry(
        side, MakeLine(current, PointPointer(new qv2dPoint<T>(shoulderRadius, shoulderLength))));
    return side;
}

template <class T>
void qvRevolvedToolApproximation<T>::SplitAtFluteLength(const qv2dContour<T>& profile,
                                                        T fluteLength, qv2dContour<T>& cuttingPart,
                                                        qv2dContour<T>& nonCuttingPart) const
{
    intersect::SplitContourAtHeight(profile, fluteLength, cuttingPart, nonCuttingPart);
}

// The header declares this instantiation extern, so the members are built here; another type needs
// its own line.
template class qvRevolvedToolApproximation<double>;

} // namespace cadcam

qvtoolapproximationException::qvtoolapproximationException(int code,
                                                           const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), "Unknown error.", previous)
{
    // Codes without a case keep the text given to the base class, along with their number.
    switch (code)
    {
    case 2145:
        SetErrorMessage("Invalid Arbor Profile");
        break;
    case 2176:
        SetErrorMessage("Couldn't handle qvLatheTool object");
        break;
    default:
        break;
    }
}

QV_EXCEPTION_CLONE_IMPL(qvtoolapproximationException)
